// The list engine on a recording canvas: condition texts, column geometry, page breaks, the
// page range, pens, and the rows of the members with their words and lookups.
#include <gtest/gtest.h>

#include <QDate>

#include "ListFixture.h"
#include "print/QEQrFnc.h"
#include "support/MessageScript.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Fills the master tables, sends each list through EngineRun and reads back what the recording
// canvas holds. The earlier tests append plain customers and vary range, columns, paper and
// resolution; the later ones append a few chosen rows and look for the words they lead to. A run
// sets the range, then the device, then prints, and it stops before printing if the device is
// refused, so run() is asserted before list fields or drawn items are read. Expected positions are
// in device dots: 236 is the 10 mm side margin at 600 dpi, taken off both left and right.
class ListEngine : public DataModuleTest {
  protected:
    // Customers 1..n (and optionally some beyond 200).
    void customers(int n, int from = 1) {
        // The second argument is the first code, not an offset: customers(3, 300) appends 300, 301
        // and 302.
        for (int i = from; i < from + n; ++i)
            AddRow(dbm().TblTis, {{u"fTeiCD", i}, {u"fTei1", u"客%1"_s.arg(i)}});
    }
};

// Counts the texts on one page, numbered from 0, that read wholly as an integer. Names such as 客1,
// the P.1 label and the slashed date fail the conversion, which leaves the customer codes in the
// lists built by customers().
int rowCodeTexts(const RecordingCanvas& c, int page) {
    int n = 0;
    for (const DrawnItem& i : c.items()) {
        bool ok = false;
        if (i.kind == DrawnItem::Text && i.page == page) {
            i.text.toInt(&ok);
            if (ok) ++n;
        }
    }
    return n;
}

// Codes 1 to 37 and 300 to 302 make 40 records, so a count tells which part was selected: 1 to 200
// finds 37, and 300 with an open end finds 3. An end of 0 is taken as 9999, and 0 to 9999 reads as
// 全件, the same as 0 to 0.
TEST_F(ListEngine, ConditionTextTellsTheRangeAndTheCount) {
    customers(37);
    customers(3, 300);
    struct Case {
        int32_t str, end;
        const char16_t* text;
        int32_t endAfter;
    };
    const Case cases[] = {
        {1, 200, u"[範囲指定：1 ～ 200  件数：37]", 200},
        {0, 0, u"[範囲指定：全件  件数：40]", 9999},
        {0, 9999, u"[範囲指定：全件  件数：40]", 9999},
        {300, 0, u"[範囲指定：300 ～ 9999  件数：3]", 9999},
    };
    for (const Case& c : cases) {
        EngineRun r(dbm(), ListForm::TFrmQrTis1);
        ASSERT_TRUE(r.run(c.str, c.end, 2, A4Device()));  // one page
        EXPECT_EQ(r.list.Jyoken(), QString::fromUtf16(c.text)) << c.str << "-" << c.end;
        // HaniSet writes the end it really used back into its argument, and EngineRun keeps that
        // value; 0 comes back as 9999 while 200 stays 200.
        EXPECT_EQ(r.endWritten, c.endAfter);
        // The text is looked for on the canvas too, where a single page must carry it exactly
        // once.
        EXPECT_EQ(TextsOf(*r.canvas, QString::fromUtf16(c.text)).size(), 1);
    }
}

// Three items carry fSetFlg 1 and one carries 0, while TblSet holds a single row. The expected 3
// therefore counts flagged items, not set rows. An open end becomes 99999 here instead of 9999,
// and this form's text ends in a space that the comparison includes.
TEST_F(ListEngine, SetListCountsSetItemsAgainstItsOwnDefaultEnd) {
    for (int cd : {1001, 1002, 1003})
        AddRow(dbm().TblHin, {{u"fCD", cd}, {u"fMei", u"セット"_s}, {u"fSetFlg", u"1"_s}});
    AddRow(dbm().TblHin, {{u"fCD", 1004}, {u"fMei", u"単品"_s}, {u"fSetFlg", u"0"_s}});
    AddRow(dbm().TblSet, {{u"fCD", 1001}, {u"fGyo", 1}, {u"fHinCD", 1004}, {u"fbai", 1.0}});
    EngineRun r(dbm(), ListForm::TFrmQrSet1);
    ASSERT_TRUE(r.run(0, 0, 1, A4Device()));
    EXPECT_EQ(r.list.Jyoken(), u"[範囲指定：全件  件数：3] "_s);
    EXPECT_EQ(r.endWritten, 99999);
}

// A range without records is no failure: run() returns true, yet not even the column heads are
// drawn.
TEST_F(ListEngine, AnEmptyRangePrintsNothing) {
    customers(3);
    EngineRun r(dbm(), ListForm::TFrmQrTis1);
    ASSERT_TRUE(r.run(500, 600, 1, A4Device()));
    EXPECT_EQ(r.list.RecordCount(), 0);
    EXPECT_TRUE(r.canvas->items().isEmpty());
}

// The paper's 4960 dots less two margins of 236 and one gap of 118 leave 4370, so each column gets
// 2185.
TEST_F(ListEngine, TwoColumnsOnA4At600DpiAreEachWideAsTheRest) {
    customers(3);
    EngineRun r(dbm(), ListForm::TFrmQrTis1);
    ASSERT_TRUE(r.run(0, 0, 2, A4Device()));
    EXPECT_EQ(r.list.ColOffX, 118);
    EXPECT_EQ(r.list.ColWidth, 2185);
    // Both columns get their head; the second head sits one column and gap further right.
    const auto heads = TextsOf(*r.canvas, u"提出先上段"_s);
    ASSERT_EQ(heads.size(), 2);
    EXPECT_EQ(heads[1].from.x() - heads[0].from.x(), 2185 + 118);
    // Clip and text shift together by 2185 + 118 = 2303 dots; if only the text moved, the second
    // column would be cut at the first one's bounds.
    EXPECT_EQ(heads[1].clip.left(), 236 + 2185 + 118);
    EXPECT_EQ(heads[1].clip.width(), 2185);
}

// Two records cannot fill even the first of the three columns, but the heads are expected over all
// three, and on one page only.
TEST_F(ListEngine, ColumnsAfterTheLastRecordStillGetTheirHeads) {
    customers(2);
    EngineRun r(dbm(), ListForm::TFrmQrTis1);
    ASSERT_TRUE(r.run(0, 0, 3, A4Device()));
    EXPECT_EQ(TextsOf(*r.canvas, u"ｺｰﾄﾞ"_s).size(), 3);
    EXPECT_EQ(r.canvas->pageCount(), 1);
}

// Rows start at 579 dots and are 224 high; the limit is the page height less 236. A sheet
// 1487 high puts the limit at 1251: the third row would end exactly on it.
TEST_F(ListEngine, ARowEndingExactlyAtTheLimitMovesToTheNextColumn) {
    customers(6);
    struct Case {
        int height;
        int rowsPerColumn;
    };
    // At 1488 the limit is 1252, one dot past the third row's end at 1251, so that row stays. At
    // 1487 the two coincide and it moves. Six customers then give 2 × 2 = 4 codes on the first
    // page, or 2 × 3 = 6.
    for (const Case& c : {Case{1487, 2}, Case{1488, 3}}) {
        EngineRun r(dbm(), ListForm::TFrmQrTis1);
        DeviceValues d = A4Device();
        d.physicalHeight = c.height;
        ASSERT_TRUE(r.run(0, 0, 2, d));
        const auto third = TextsOf(*r.canvas, u"3"_s);
        ASSERT_FALSE(third.isEmpty());
        // The first column starts at 236 and the second at 2539, so 2185 separates codes at their
        // left edges.
        const bool secondColumn = third[0].from.x() > 2185;
        EXPECT_EQ(secondColumn, c.rowsPerColumn == 2) << c.height;
        EXPECT_EQ(rowCodeTexts(*r.canvas, 0), 2 * c.rowsPerColumn) << c.height;
    }
}

// The label positions are in 0.1 mm and follow the paper width after conversion to whole units.
// One more dot, 4961, already turns 2099 into 2100 and moves the date from 1481 to 1482; the page
// label keeps 249 to its right.
TEST_F(ListEngine, DateAndPageKeepTheirDistanceFromTheRightEdge) {
    customers(1);
    struct Case {
        int width, height;
        int dateLeft;
    };
    // 4960 dots are 2099 in 0.1 mm, the design's width; landscape A4 is 2970: 871 further.
    for (const Case& c : {Case{4960, 7015, 1481}, Case{4961, 7016, 1482}, Case{7016, 4961, 2352}}) {
        EngineRun r(dbm(), ListForm::TFrmQrTis1);
        ASSERT_TRUE(r.run(0, 0, 1, {600, 600, c.width, c.height, 0, 0}));
        EXPECT_EQ(r.list.Label(u"fDate"_s)->Size().Left(), c.dateLeft) << c.width;
        EXPECT_EQ(r.list.Label(u"fPage"_s)->Size().Left(), c.dateLeft + 249) << c.width;
        const auto date = TextsOf(*r.canvas, QDate::currentDate().toString(u"yyyy/MM/dd"_s));
        ASSERT_EQ(date.size(), 1);
        EXPECT_EQ(date[0].from.x(), 236 + TenthMmToDotX(600, c.dateLeft));
    }
}

// Selected pages keep their own numbers but go out from the first sheet: P.3 lands on canvas page
// 0 and P.5 on page 2.
TEST_F(ListEngine, APageRangePrintsOnlyItsPagesFromTheFirstSheet) {
    customers(14);  // two rows a page: 7 pages
    DeviceValues d = A4Device();
    d.physicalHeight = 1487;
    EngineRun r(dbm(), ListForm::TFrmQrTis1);
    r.list.FirstPage = 3;
    r.list.LastPage = 5;
    ASSERT_TRUE(r.run(0, 0, 1, d));
    EXPECT_EQ(r.canvas->pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        const auto label = TextsOf(*r.canvas, u"P.%1"_s.arg(p + 3));
        ASSERT_EQ(label.size(), 1) << p;
        EXPECT_EQ(label[0].page, p);
    }
    // Rows 1 to 4 belong to pages 1 and 2 and row 11 opens page 6, so these texts would show a
    // page printed on either side of the range.
    for (const char16_t* gone : {u"P.1", u"P.2", u"P.6", u"1", u"4", u"11"})
        EXPECT_TRUE(TextsOf(*r.canvas, QString::fromUtf16(gone)).isEmpty());
    // Pages 1 and 2 use up rows 1 to 4, which makes row 5 the first on page 3, the first sheet
    // printed.
    EXPECT_EQ(TextsOf(*r.canvas, u"5"_s)[0].page, 0);

    EngineRun preview(dbm(), ListForm::TFrmQrTis1);
    // With PrevFlg set the same range is ignored and all seven pages are drawn.
    preview.list.PrevFlg = true;
    preview.list.FirstPage = 3;
    preview.list.LastPage = 5;
    ASSERT_TRUE(preview.run(0, 0, 1, d));
    EXPECT_EQ(preview.canvas->pageCount(), 7);
}

TEST_F(ListEngine, HeadAndColumnEndLinesAreWidenedOnFineDevicesRowLinesNever) {
    customers(2);
    struct Case {
        int dpi;
        int head, row;
    };
    for (const Case& c : {Case{600, 6, 1}, Case{96, 1, 1}}) {
        EngineRun r(dbm(), ListForm::TFrmQrTis1);
        // Multiplying before dividing keeps the fraction until the end: 600 dpi gives 4960 by 7015
        // dots and 96 dpi gives 793 by 1122.
        const int w = c.dpi * 210 * 10 / 254, h = c.dpi * 297 * 10 / 254;
        ASSERT_TRUE(r.run(0, 0, 1, {c.dpi, c.dpi, w, h, 0, 0}));
        QList<int> widths;
        for (const DrawnItem& i : r.canvas->items())
            if (i.kind == DrawnItem::Line) widths << i.penWidth;
        // Two head lines, a line under each of the two rows, the column's end line.
        ASSERT_EQ(widths.size(), 5) << c.dpi;
        // The order matters as well as the widths, since the list follows the drawing order: head,
        // head, row, row, column end.
        EXPECT_EQ(widths, (QList<int>{c.head, c.head, c.row, c.row, c.head})) << c.dpi;
    }
}

// A count of 0 would otherwise have nothing to divide the width by. Taken as 1 it leaves no gap,
// so the column is the paper less both margins, 4488 dots.
TEST_F(ListEngine, ZeroColumnsAreTakenAsOne) {
    customers(2);
    EngineRun r(dbm(), ListForm::TFrmQrTis1);
    ASSERT_TRUE(r.run(0, 0, 0, A4Device()));
    EXPECT_EQ(r.list.ColMax, 1);
    EXPECT_EQ(r.list.ColWidth, 4960 - 472);
}

TEST_F(ListEngine, APaperTooSmallForOneRowIsRefusedBeforeAnyOutput) {
    customers(2);
    MessageScript messages;
    EngineRun r(dbm(), ListForm::TFrmQrTis1);
    DeviceValues d = A4Device();
    d.physicalHeight = 1039;  // rows from 579, 224 high, limit 803: the first row ends on it
    EXPECT_FALSE(r.run(0, 0, 1, d));
    EXPECT_EQ(messages.texts(), QStringList{u"\r\n用紙が小さすぎるため印刷できません。"_s});
    EXPECT_TRUE(r.canvas->items().isEmpty());
}

// ---- Rows of the members ----

TEST_F(ListEngine, PersonsListPrintsTelephoneAndMailOtherKindsLeaveThemOut) {
    AddRow(dbm().TblTnt, {{u"fTanCD", 1}, {u"fTMei", u"山田"_s}, {u"fTel", u"03-1111"_s},
                          {u"fMail", u"y@example.jp"_s}});
    AddRow(dbm().TblBco, {{u"fBikCD", 1}, {u"fBikou", u"備考一"_s}});
    // The last argument chooses the master within the same form: 5 prints persons from TblTnt, 6
    // prints remarks from TblBco.
    EngineRun persons(dbm(), ListForm::TFrmQrTnt21, 5);
    ASSERT_TRUE(persons.run(0, 0, 1, A4Device()));
    const QStringList p = AllTexts(*persons.canvas);
    for (const QString& t : {u"担当者マスターリスト"_s, u"担当者名"_s, u"電話"_s, u"メール"_s,
                             u"1"_s, u"山田"_s, u"03-1111"_s, u"y@example.jp"_s})
        EXPECT_TRUE(p.contains(t)) << t.toStdString();

    EngineRun remarks(dbm(), ListForm::TFrmQrTnt21, 6);
    ASSERT_TRUE(remarks.run(0, 0, 1, A4Device()));
    const QStringList r = AllTexts(*remarks.canvas);
    EXPECT_TRUE(r.contains(u"備考マスターリスト"_s));
    EXPECT_TRUE(r.contains(u"備考一"_s));
    EXPECT_FALSE(r.contains(u"電話"_s));
    EXPECT_FALSE(r.contains(u"メール"_s));
}

TEST_F(ListEngine, RoundingWordOnlyForItsThreeValues) {
    const std::pair<int, const char16_t*> hasu[] = {
        {1, u"四捨五入"}, {2, u"切り捨て"}, {3, u"切り上げ"}, {4, nullptr}};
    for (const auto& [v, w] : hasu) AddRow(dbm().TblTis, {{u"fTeiCD", 10 + v}, {u"fHasu", v}});
    EngineRun r(dbm(), ListForm::TFrmQrTis1);
    ASSERT_TRUE(r.run(0, 0, 1, A4Device()));
    QStringList rows;
    // The x bound keeps the rounding column and leaves out the codes 11 to 14 further left; the y
    // bound drops the date and page label, which also lie beyond it.
    for (const DrawnItem& i : r.canvas->items())
        if (i.kind == DrawnItem::Text && i.from.x() > 236 + TenthMmToDotX(600, 1400) &&
            i.from.y() > 300 && !i.text.isEmpty())
            rows << i.text;
    // Per row: the digit, then its word where it has one; the head's "端数処理" comes first.
    EXPECT_EQ(rows, (QStringList{u"端数処理"_s, u"1"_s, u"四捨五入"_s, u"2"_s, u"切り捨て"_s,
                                 u"3"_s, u"切り上げ"_s, u"4"_s}));
}

// The unknown value 5 comes second on purpose: a word left over from the row before would then be
// drawn again.
TEST_F(ListEngine, FormulaTargetWordIsEmptyForAnUnknownValueAfterAWordedOne) {
    AddRow(dbm().TblKis, {{u"fCD1", 1}, {u"fCD2", 1}, {u"fSyuTai", 2}, {u"fKeiKu", 3}});
    AddRow(dbm().TblKis, {{u"fCD1", 1}, {u"fCD2", 2}, {u"fSyuTai", 5}, {u"fKeiKu", 4}});
    EngineRun r(dbm(), ListForm::TFrmQrKis2);
    ASSERT_TRUE(r.run(0, 0, 1, A4Device()));
    EXPECT_EQ(TextsOf(*r.canvas, u"2.材料"_s).size(), 1);
    EXPECT_EQ(TextsOf(*r.canvas, u"3.自動計算"_s).size(), 1);
    // The second row draws no target word at all.
    int words = 0;
    // Matching by x position instead of by text catches any word in that column, not just a
    // repeated 2.材料.
    for (const DrawnItem& i : r.canvas->items())
        if (i.kind == DrawnItem::Text && i.from.x() == 236 + TenthMmToDotX(600, 582) &&
            !i.text.isEmpty())
            ++words;
    EXPECT_EQ(words, 2);  // the head's "範囲" and the first row's word
}

TEST_F(ListEngine, ItemKindsNameOnlyExistingFormulasFormulasRangeOnTheItemKind) {
    AddRow(dbm().TblFuk, {{u"fCD", 3}, {u"fMei", u"式三"_s}});
    AddRow(dbm().TblHsy, {{u"fCD", 1}, {u"fMei", u"種一"_s}, {u"fFTanCD", 3}});
    AddRow(dbm().TblHsy, {{u"fCD", 2}, {u"fMei", u"種二"_s}, {u"fFTanCD", 9}});
    for (auto form : {ListForm::TFrmQrHsy1, ListForm::TFrQrHsyB41}) {
        EngineRun r(dbm(), form);
        // 8598 by 6071 dots are 364 by 257 mm at 600 dpi, B4 landscape.
        ASSERT_TRUE(r.run(0, 0, 1, {600, 600, 8598, 6071, 0, 0}));
        EXPECT_EQ(TextsOf(*r.canvas, u"式三"_s).size(), 1);
        EXPECT_EQ(TextsOf(*r.canvas, u"9"_s).size(), 1);  // the number, and no name beside it
    }
    for (int cd2 : {1, 500, 9999})
        AddRow(dbm().TblKis, {{u"fCD1", 1}, {u"fCD2", cd2}, {u"fSyuTai", 1}, {u"fKeiKu", 1}});
    AddRow(dbm().TblKis, {{u"fCD1", 2}, {u"fCD2", 1}, {u"fSyuTai", 1}, {u"fKeiKu", 1}});
    EngineRun kis(dbm(), ListForm::TFrmQrKis2);
    // The range 1 to 1 applies to fCD1 alone: fCD2 values of 1, 500 and 9999 all count, while the
    // row with fCD1 2 does not, giving 3.
    ASSERT_TRUE(kis.run(1, 1, 1, A4Device()));
    EXPECT_EQ(kis.list.Jyoken(), u"[範囲指定：1 ～ 1  件数：3]"_s);
}

TEST_F(ListEngine, SetListPrintsAHeadingRowBeforeItsMembers) {
    AddRow(dbm().TblHin, {{u"fCD", 1001}, {u"fMei", u"浴室セット"_s}, {u"fSetFlg", u"1"_s}});
    AddRow(dbm().TblHin, {{u"fCD", 10}, {u"fMei", u"浴槽"_s}, {u"fHinSu1", 2.5}});
    AddRow(dbm().TblHin, {{u"fCD", 11}, {u"fMei", u"水栓"_s}, {u"fHinSu1", 7.0}});
    AddRow(dbm().TblSet, {{u"fCD", 1001}, {u"fGyo", 1}, {u"fHinCD", 10}, {u"fbai", 3.0}, {u"fKu1", 1}});
    AddRow(dbm().TblSet, {{u"fCD", 1001}, {u"fGyo", 2}, {u"fHinCD", 11}, {u"fbai", 0.5}, {u"fKu1", 0}});
    // Item 99 has no row in TblHin, so although fKu1 is 1 there is no quantity to take and the
    // multiplier 1.0 remains.
    AddRow(dbm().TblSet, {{u"fCD", 1001}, {u"fGyo", 3}, {u"fHinCD", 99}, {u"fbai", 1.0}, {u"fKu1", 1}});
    EngineRun r(dbm(), ListForm::TFrmQrSet1);
    ASSERT_TRUE(r.run(0, 0, 1, A4Device()));
    // Four rows: the heading and three members, one row line under each.
    int rowLines = 0;
    for (const DrawnItem& i : r.canvas->items())
        if (i.kind == DrawnItem::Line && i.penWidth == 1) ++rowLines;
    EXPECT_EQ(rowLines, 4);
    const QStringList t = AllTexts(*r.canvas);
    EXPECT_EQ(t.count(u"1001"_s), 1);
    EXPECT_TRUE(t.contains(u"浴室セット"_s));
    EXPECT_TRUE(t.contains(u"2.5"_s));   // the item's quantity, not fBai 3
    EXPECT_EQ(TextsOf(*r.canvas, u"3"_s).size(), 1);  // the third row's number only
    EXPECT_TRUE(t.contains(u"0.5"_s));   // fKu1 0: the set row's own multiplier
    EXPECT_TRUE(t.contains(u"水栓"_s));
    // Item 11 has quantity 7, but its set row has fKu1 0 and must print 0.5 in its place.
    EXPECT_FALSE(t.contains(u"7"_s));
    // Item 99 does not exist: no name, and fBai stays.
    EXPECT_TRUE(t.contains(u"99"_s));
    EXPECT_TRUE(t.contains(u"1"_s));
}

TEST_F(ListEngine, LandscapeCustomerListNamesOnlyExistingGroups) {
    AddRow(dbm().TblGrp, {{u"fCD", 3}, {u"fMei", u"関東"_s}});
    AddRow(dbm().TblTis, {{u"fTeiCD", 1}, {u"fCD2", 3}});
    AddRow(dbm().TblTis, {{u"fTeiCD", 2}, {u"fCD2", 4}});
    AddRow(dbm().TblTis, {{u"fTeiCD", 3}, {u"fCD2", 0}});
    EngineRun r(dbm(), ListForm::TFrQrTisB41);
    // Four columns are asked for, but this form allows one, so ColMax must come back as 1.
    ASSERT_TRUE(r.run(0, 0, 4, {600, 600, 8598, 6071, 0, 0}));
    EXPECT_EQ(r.list.ColMax, 1);
    // The first row's group line; the others stay blank.
    const auto named = TextsOf(*r.canvas, u"関東"_s);
    ASSERT_EQ(named.size(), 1);
    // The two distances are converted separately and then added; converting their sum in one step
    // can differ by a dot through rounding.
    EXPECT_EQ(named[0].from.y(), TenthMmToDotY(600, 52 + 137 + 100) + TenthMmToDotY(600, 84));
    EXPECT_EQ(named[0].from.x(), 236 + TenthMmToDotX(600, 127));
    // No clip on the single-column form: rows may use the whole width.
    for (const DrawnItem& i : r.canvas->items()) EXPECT_TRUE(i.clip.isNull());
}

}  // namespace
