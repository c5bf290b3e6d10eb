// Lines into the item master: the automatic master's price protection and skipped lines, the
// switch, and the registration dialog's checks and writes.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>

#include "EditorFixture.h"
#include "data/AutoMaster.h"
#include "data/QETbl.h"
#include "editor/QEHen1.h"
#include "support/EstimateFixture.h"
#include "support/HinMasterFixture.h"

namespace qe::test {

namespace {

// Checks the two ways a line gets into the item master. Lines typed by typeLine() go through
// RegisterLineInMaster, called directly or by posting with the switch on; lines stored by
// addLine() go through the dialog TFrmHen1, with its messages caught by a MessageScript. Both ways
// end in the same master table, which master() and hasMaster() read back through a table of their
// own. SetUp stores the item classes and settings that decide which codes are accepted.
class MasterRegistrationTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // A code belongs to the class of its thousands: 1001 to class 1, 90500 to class 90. Class
        // 5 is left out, so 5001 has no class.
        for (int cls : {1, 90}) AddHinClass(dbm().DbHin, cls, 0, u"分類"_s);
        // Lines with the same fHikCD belong to this item master; the price case with 2 must leave
        // the master alone.
        setDrv(u"fHikCD"_s, 1);
        // The colour the automatic master puts on an item it writes. The dialog does not set it,
        // which tells the two ways apart.
        setDrv(u"fAColor"_s, 255);
    }
    void setDrv(const QString& field, const QVariant& value) {
        db::Table& drv = dbm().TblDrv;
        drv.Open();
        drv.First();
        drv.Edit();
        drv.FieldByName(field).SetValue(value);
        drv.Post();
    }
    void masterRow(int code, const FieldValues& values) {
        FieldValues all = {{u"fCD"_s, code}};
        all.insert(all.end(), values.begin(), values.end());
        AppendRow(dbm().TblHin, all);
    }
    // A table opened just for this check sees what is stored and leaves the position and state of
    // dbm().TblHin alone.
    bool hasMaster(int code) {
        db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        hin.Open();
        return hin.FindKey({code});
    }
    QVariant master(int code, const QString& field) {
        db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        hin.Open();
        // A missing row gives an invalid value, which reads as null, 0 or an empty text. A test
        // that expects one of these has to check another field too, such as fMei, to know that the
        // row is there.
        return hin.FindKey({code}) ? hin.FieldByName(field).Value() : QVariant();
    }
    // A line of the window being typed: the code first (it fills the line from the master),
    // then the line's own values.
    void typeLine(TFrmMis& w, const QString& code, const FieldValues& values) {
        // Lines go to item 0, the same place where addLine() stores its rows.
        w.SetMeisai(0);
        w.TblMei().Append();
        w.TblMei().FieldByName(u"fHinCD"_s).SetAsString(code);
        // Set after the code and before the caller's values, so that a case can still replace the
        // 1. The row is left unposted: the caller posts or cancels it.
        SetFields(w.TblMei(), {{u"fHikCD"_s, 1}});
        SetFields(w.TblMei(), values);
    }
    // Stores the row without the window, so call SetMeisai afterwards to show it.
    void addLine(TFrmMis& w, int gyoNo, const FieldValues& values) {
        FieldValues all = {
            {u"fMisNo"_s, w.Name()}, {u"fKouNo"_s, 0}, {u"fGyoNo"_s, gyoNo}, {u"fGyoKu"_s, 0}};
        all.insert(all.end(), values.begin(), values.end());
        AppendRow(dbm().TblMei, all);
    }
};

struct PriceCase {
    const char* what;
    int tRitsu;
    int kind;
    const char16_t* quantity;
    const char16_t* unit;
    int hikCD;
    // Whether the line's 800 and 600 replace the master's 500 and 400.
    bool pricesWritten;
    // Whether the item is written at all. An item can be touched, with a new name, while its
    // prices are protected.
    bool touched;
};

// Prices are kept back at a rate other than 100, on a price text line and for a single lump sum.
// The blanks around the unit do not hide a lump sum, and with a quantity of 2 the price counts as
// a unit price again.
const PriceCase kPriceCases[] = {
    {"rate 100", 100, 0, u"2", u"m", 1, true, true},
    {"rate 90", 90, 0, u"2", u"m", 1, false, true},
    {"price text", 100, 7, u"2", u"m", 1, false, true},
    {"one lump sum", 100, 0, u"1", u" 式 ", 1, false, true},
    {"two lump sums", 100, 0, u"2", u"式", 1, true, true},
    {"other item master", 100, 0, u"2", u"m", 2, false, false},
};

TEST_F(MasterRegistrationTest, AutomaticMasterProtectsPricesAndStillWritesNames) {
    for (const PriceCase& c : kPriceCases) {
        TFrmMis* w = NewEstimate({{u"fTRitsu"_s, c.tRitsu}});
        masterRow(
            1001,
            {{u"fMei"_s, u"旧名"_s}, {u"fTani"_s, u"m"_s}, {u"fTanka"_s, 500}, {u"fGenka"_s, 400}});
        typeLine(*w, u"1001"_s,
                 {{u"fGyoKu"_s, c.kind},
                  {u"fMei"_s, u"新名"_s},
                  {u"fMSu"_s, QString::fromUtf16(c.quantity)},
                  {u"fTani"_s, QString::fromUtf16(c.unit)},
                  {u"fMTan"_s, u"800"_s},
                  {u"fMGen"_s, u"600"_s},
                  {u"fHikCD"_s, c.hikCD}});
        // Works on the line while it is still being typed; the Cancel after it shows that the
        // master does not need the line to be posted.
        RegisterLineInMaster(dbm(), w->TblMei(), w->TblKen());
        w->TblMei().Cancel();
        EXPECT_EQ(master(1001, u"fMei"_s).toString(), c.touched ? u"新名"_s : u"旧名"_s) << c.what;
        EXPECT_EQ(master(1001, u"fTanka"_s).toDouble(), c.pricesWritten ? 800 : 500) << c.what;
        EXPECT_EQ(master(1001, u"fGenka"_s).toDouble(), c.pricesWritten ? 600 : 400) << c.what;
        // Colour and date mark an item that was written, even where its prices were kept back.
        if (c.touched) {
            EXPECT_EQ(master(1001, u"fColor"_s).toInt(), 255) << c.what;
            EXPECT_FALSE(master(1001, u"fDate1"_s).isNull()) << c.what;
        }
        delete w;
        dbm().TblHin.Open();
        // The next case appends code 1001 again, so the old row has to go first.
        dbm().TblHin.EmptyTable();
    }
}

TEST_F(MasterRegistrationTest, AutomaticMasterSkipsCodesOutsideItsRangeAndWithoutClass) {
    TFrmMis* w = NewEstimate();
    // 90500 has its class and is refused for its range alone; 5001 is refused because class 5 is
    // missing.
    for (const char16_t* code : {u"90500", u"999", u"5001"}) {
        typeLine(*w, QString::fromUtf16(code), {{u"fMei"_s, u"名"_s}, {u"fMTan"_s, u"10"_s}});
        RegisterLineInMaster(dbm(), w->TblMei(), w->TblKen());
        w->TblMei().Cancel();
        EXPECT_FALSE(hasMaster(QString::fromUtf16(code).toInt()))
            << QString::fromUtf16(code).toStdString();
    }
}

TEST_F(MasterRegistrationTest, AutomaticMasterAppendsANewItemWithZeroedNumbers) {
    TFrmMis* w = NewEstimate();
    // fKake1 = 2 says which factor fKake belongs to, so 1.25 must land in factor 2 of the item and
    // of the line.
    typeLine(*w, u"1234"_s,
             {{u"fMei"_s, u"新品"_s},
              {u"fTani"_s, u"〃"_s},
              {u"fMSu"_s, u"3"_s},
              {u"fMTan"_s, u"120"_s},
              {u"fMGen"_s, u"100"_s},
              {u"fKake1"_s, 2},
              {u"fKake"_s, 1.25},
              {u"fRitsu1"_s, 80}});
    RegisterLineInMaster(dbm(), w->TblMei(), w->TblKen());
    // Read before the Cancel, which would throw the change away.
    EXPECT_EQ(w->TblMei().FieldByName(u"fMKake2"_s).AsFloat(), 1.25);  // the line follows
    w->TblMei().Cancel();
    EXPECT_EQ(master(1234, u"fMei"_s).toString(), u"新品"_s);
    EXPECT_EQ(master(1234, u"fTani"_s).toString(), QString());  // "〃" is never a unit
    EXPECT_EQ(master(1234, u"fTanka"_s).toDouble(), 120);
    EXPECT_EQ(master(1234, u"fKake2"_s).toDouble(), 1.25);
    EXPECT_EQ(master(1234, u"fKake3"_s).toDouble(), 0);
    EXPECT_EQ(master(1234, u"fRi1"_s).toInt(), 80);
    EXPECT_EQ(master(1234, u"fHinSu1"_s), QVariant(0.0));
}

TEST_F(MasterRegistrationTest, AnUnchangedItemIsLeftAsItWas) {
    TFrmMis* w = NewEstimate();
    // The date is a marker: any write to the item would replace 40000.
    masterRow(1001, {{u"fMei"_s, u"同名"_s},
                     {u"fTani"_s, u"m"_s},
                     {u"fTanka"_s, 800},
                     {u"fGenka"_s, 600},
                     {u"fDate1"_s, 40000.0}});
    typeLine(*w, u"1001"_s,
             {{u"fMei"_s, u"同名"_s},
              {u"fTani"_s, u"m"_s},
              {u"fMSu"_s, u"2"_s},
              {u"fMTan"_s, u"800"_s},
              {u"fMGen"_s, u"600"_s}});
    RegisterLineInMaster(dbm(), w->TblMei(), w->TblKen());
    w->TblMei().Cancel();
    EXPECT_EQ(master(1001, u"fDate1"_s).toDouble(), 40000.0);
    EXPECT_TRUE(master(1001, u"fColor"_s).isNull());
    // The comparison must not leave the master table in edit.
    EXPECT_FALSE(dbm().TblHin.Editing());
}

TEST_F(MasterRegistrationTest, APictureOfTheSameSizeButOtherBytesIsCopied) {
    TFrmMis* w = NewEstimate();
    masterRow(1001, {{u"fMei"_s, u"絵"_s}, {u"fImage"_s, QByteArray("AAAA")}});
    // Both pictures have four bytes, so comparing the sizes alone would miss the change.
    typeLine(*w, u"1001"_s, {{u"fImage"_s, QByteArray("ABCD")}});
    RegisterLineInMaster(dbm(), w->TblMei(), w->TblKen());
    w->TblMei().Cancel();
    EXPECT_EQ(master(1001, u"fImage"_s).toByteArray(), QByteArray("ABCD"));
}

TEST_F(MasterRegistrationTest, PostingWithTheSwitchOnWritesTheMaster) {
    TFrmMis* w = NewEstimate();
    w->MnAutoClick();
    EXPECT_TRUE(mHost.AutoMasterOn());
    EXPECT_TRUE(w->MenuItem(u"MnAuto"_s)->isChecked());
    typeLine(*w, u"1001"_s, {{u"fMei"_s, u"投稿品"_s}, {u"fMSu"_s, u"2"_s}, {u"fMTan"_s, u"50"_s}});
    // Nothing calls RegisterLineInMaster here; posting the line has to do it.
    w->TblMei().Post();
    EXPECT_EQ(master(1001, u"fMei"_s).toString(), u"投稿品"_s);

    // The same click turns the switch off. Code 1002 is valid and has its class, so only the
    // switch can keep it out of the master.
    w->MnAutoClick();
    EXPECT_FALSE(mHost.AutoMasterOn());
    EXPECT_FALSE(w->MenuItem(u"MnAuto"_s)->isChecked());
    typeLine(*w, u"1002"_s, {{u"fMei"_s, u"未登録"_s}, {u"fMSu"_s, u"1"_s}});
    w->TblMei().Post();
    EXPECT_FALSE(hasMaster(1002));
}

// ---- the registration dialog ----

TEST_F(MasterRegistrationTest, DialogRegistersACodeTheAutomaticMasterNeverWrites) {
    TFrmMis* w = NewEstimate();
    // Factor 3 is chosen with 1.5 while fMKake3 holds 1.2, so the dialog has to show and store
    // 1.5.
    addLine(*w, 1,
            {{u"fHinCD"_s, u"1001"_s},
             {u"fMei"_s, u"登録品"_s},
             {u"fTani"_s, u"個"_s},
             {u"fMTan"_s, u"300"_s},
             {u"fMGen"_s, u"200"_s},
             {u"fMKake3"_s, 1.2},
             {u"fKake1"_s, 3},
             {u"fKake"_s, 1.5},
             {u"fHinsyu"_s, 4}});
    AppendRow(dbm().TblHsy, {{u"fCD"_s, 4}, {u"fMei"_s, u"鉄筋類"_s}});
    // Comes after the rows are stored, so that the dialog finds them in the window.
    w->SetMeisai(0);
    MessageScript msgs;
    TFrmHen1 dialog(*w);
    EXPECT_EQ(dialog.eGyoNo->text(), u"1"_s);
    EXPECT_EQ(dialog.Box(u"HinsyuMei"_s)->text(), u"鉄筋類"_s);
    EXPECT_EQ(dialog.Box(u"fMei"_s)->text(), u"登録品"_s);
    EXPECT_EQ(dialog.Box(u"fMKake3"_s)->text(), u"1.5000"_s);  // the line's own factor
    EXPECT_EQ(dialog.Box(u"fMKake1"_s)->text(), QString());
    // RegisterLineInMaster refuses this code, but the dialog takes codes up to 90999.
    dialog.eHinCD->setText(u"90500"_s);
    dialog.Button1Click();
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join(u'|').toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(master(90500, u"fMei"_s).toString(), u"登録品"_s);
    EXPECT_EQ(master(90500, u"fTanka"_s).toDouble(), 300);
    EXPECT_EQ(master(90500, u"fKake3"_s).toDouble(), 1.5);  // over the copied master factor
    EXPECT_EQ(master(90500, u"fHinsyu"_s).toInt(), 4);
    // A null colour would also come from a missing row; the name checked above rules that out.
    EXPECT_TRUE(master(90500, u"fColor"_s).isNull());
    EXPECT_FALSE(master(90500, u"fDate1"_s).isNull());
}

struct Refusal {
    const char16_t* row;
    const char16_t* code;
    const char16_t* message;
};

TEST_F(MasterRegistrationTest, DialogRefusesBadRowsCodesAndClassesAndStaysOpen) {
    TFrmMis* w = NewEstimate();
    // Two rows, so that row 3 is just out of range. Row 2 is a special line and is refused even
    // with a valid code.
    addLine(*w, 1, {{u"fHinCD"_s, u"1001"_s}, {u"fMei"_s, u"品"_s}});
    addLine(*w, 2, {{u"fHinCD"_s, u"91001"_s}, {u"fGyoKu"_s, 5}});
    w->SetMeisai(0);
    // 1000 and 91000 lie just outside the range on either side, and an empty code fails as a
    // number before its range matters.
    const Refusal cases[] = {
        {u"3", u"1001", u"\r\n行番号は 1 から 2 までの値が許されます"},
        {u"1", u"1000", u"\r\n品コードは 1001 から 90999 までの値が許されます"},
        {u"1", u"91000", u"\r\n品コードは 1001 から 90999 までの値が許されます"},
        {u"1", u"5001",
         u"このコードが属する分類 '5' がありません。分類 '5' を先に登録してください"},
        {u"2", u"1001", u"\r\n工事項目及び特殊行の明細は品名マスターに登録できません"},
        {u"1", u"", u"\r\n'' は整数値ではありません"},
    };
    for (const Refusal& c : cases) {
        // A new script and dialog for each case, so the list must hold exactly one message.
        MessageScript msgs;
        TFrmHen1 dialog(*w);
        dialog.eGyoNo->setText(QString::fromUtf16(c.row));
        dialog.eHinCD->setText(QString::fromUtf16(c.code));
        dialog.Button1Click();
        EXPECT_EQ(msgs.texts(), QStringList{QString::fromUtf16(c.message)})
            << QString::fromUtf16(c.code).toStdString();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    // Several cases typed 1001, and none of them may have written it.
    EXPECT_FALSE(hasMaster(1001));
}

TEST_F(MasterRegistrationTest, DialogAsksBeforeOverwritingAnExistingItem) {
    TFrmMis* w = NewEstimate();
    masterRow(1001, {{u"fMei"_s, u"既存"_s}});
    addLine(*w, 1, {{u"fHinCD"_s, u"1001"_s}, {u"fMei"_s, u"上書き"_s}});
    w->SetMeisai(0);
    // Cancel comes first because the master row is stored only once: after Ok the old name would
    // be gone.
    for (MsgResult answer : {MsgResult::Cancel, MsgResult::Ok}) {
        MessageScript msgs;
        msgs.answer(answer);
        TFrmHen1 dialog(*w);
        // The code box is not filled here; the dialog opens with the line's own code, 1001.
        dialog.Button1Click();
        ASSERT_EQ(msgs.shown().size(), 1u);
        EXPECT_EQ(msgs.shown()[0].text,
                  u"品コード 1001 の品名マスターがすでに存在します。上書きしますか？"_s);
        const bool ok = answer == MsgResult::Ok;
        EXPECT_EQ(dialog.result() == QDialog::Accepted, ok);
        EXPECT_EQ(master(1001, u"fMei"_s).toString(), ok ? u"上書き"_s : u"既存"_s);
    }
}

TEST_F(MasterRegistrationTest, ChangingTheRowMovesTheWindowsLineAndWarnsOnSpecialRows) {
    TFrmMis* w = NewEstimate();
    addLine(*w, 1, {{u"fHinCD"_s, u"1001"_s}, {u"fMei"_s, u"一"_s}});
    addLine(*w, 2, {{u"fHinCD"_s, u"91001"_s}, {u"fGyoKu"_s, 5}, {u"fMei"_s, u"小計"_s}});
    w->SetMeisai(0);
    MessageScript msgs;
    TFrmHen1 dialog(*w);
    dialog.eGyoNo->setText(u"2"_s);
    // setText does not leave the box, so the exit handler is called by hand.
    dialog.eGyoNoExit();
    // The window moves to the special row in spite of the warning; only registering it is refused.
    EXPECT_EQ(w->TblMei().FieldByName(u"fGyoNo"_s).AsInteger(), 2);
    EXPECT_EQ(dialog.Box(u"fMei"_s)->text(), u"小計"_s);
    EXPECT_EQ(msgs.texts(),
              QStringList{u"\r\n工事項目及び特殊行の明細は品名ﾏｽﾀに登録できません"_s});
    // Cleared so that the next check sees the range message alone.
    msgs.clear();
    dialog.eGyoNo->setText(u"9"_s);
    dialog.eGyoNoExit();
    EXPECT_EQ(dialog.eGyoNo->text(), u"2"_s);  // the current row is put back
    EXPECT_EQ(msgs.texts(), QStringList{u"\r\n行番号は 1 から 2 までの値が許されます"_s});
}

TEST_F(MasterRegistrationTest, RowAndCodeBoxesTakeDigitsOnly) {
    TFrmMis* w = NewEstimate();
    addLine(*w, 1, {{u"fHinCD"_s, u"1001"_s}});
    w->SetMeisai(0);
    TFrmHen1 dialog(*w);
    // The box opens with the line's code, which would use up part of the five digits.
    dialog.eHinCD->clear();
    for (QChar c : u"12a-3456"_s) {
        // Sent as key presses, since setText would pass by the key handling under test. The key
        // code is 0 because the text carries the character.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(dialog.eHinCD, &press);
    }
    EXPECT_EQ(dialog.eHinCD->text(), u"12345"_s);  // letters dropped, five digits at most
}

}  // namespace

}  // namespace qe::test
