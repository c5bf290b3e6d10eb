// The overflow-text editor over rows a print left in M10PrtMei.DB: which columns show, the frame
// boxes, the buttons while a row is edited, and the write-back into the line.
#include <QAction>
#include <QImage>

#include "EditorFixture.h"
#include "data/QETbl.h"
#include "editor/BulkChange.h"
#include "editor/PrtOver.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

// Each overflow row is tied to its line by estimate name, fKouNo 0 and line number. The tests
// write both records straight into the tables before they open the editor, then read the line back
// to see what the editor did to it.
class PrtOverTest : public EditorTest {
  protected:
    // A line of the estimate and the overflow row the print recorded for it.
    void overflow(TFrmMis& w, int gyoNo, const FieldValues& row) {
        // The stored name starts as 元の名 whatever name the overflow row carries, so an untouched
        // line can be told from one that was written back.
        AppendRow(dbm().TblMei, {{u"fMisNo"_s, w.Name()},
                                 {u"fKouNo"_s, 0},
                                 {u"fGyoNo"_s, gyoNo},
                                 {u"fGyoKu"_s, 0},
                                 {u"fHinCD"_s, u"1001"_s},
                                 {u"fMei"_s, u"元の名"_s}});
        FieldValues all = {{u"fMisNo"_s, w.Name()},
                           {u"fKouNo"_s, 0},
                           {u"fGyoNo"_s, gyoNo},
                           {u"fHinCD"_s, u"1001"_s}};
        all.insert(all.end(), row.begin(), row.end());
        AppendRow(dbm().TblPMei, all);
    }
    QString lineName(TFrmMis& w, int gyoNo) {
        // A table object of its own reads the stored record, not the window's current row, and a
        // marker text keeps a missing line apart from one with an empty name.
        db::Table mei(dbm().DbPrv, u"M9MEISAI.DB"_s);
        mei.Open();
        return mei.FindKey({w.Name(), 0, gyoNo}) ? mei.FieldByName(u"fMei"_s).AsString()
                                                 : u"<none>"_s;
    }
    // The number counts hidden columns too, since it indexes the model's full column list; -1
    // means that the model has no such field.
    static int column(TFrPrtOver& d, const QString& field) {
        const auto& cols = d.Model()->Columns();
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].field == field) return int(i);
        return -1;
    }
};

struct JoinCase {
    const char16_t *mei, *mei2, *mei3, *joined;
};

TEST(PrtOverRules, NamePartsJoinWithUnderscoresSkippingEmptyOnes) {
    // The gap case A, empty, C must give A_C, not A__C, and three empty parts give an empty name
    // without a stray underscore.
    const JoinCase cases[] = {
        {u"A", u"B", u"", u"A_B"}, {u"A", u"", u"", u"A"}, {u"A", u"B", u"C", u"A_B_C"},
        {u"A", u"", u"C", u"A_C"}, {u"", u"", u"", u""},
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(TFrPrtOver::JoinName(QString::fromUtf16(c.mei), QString::fromUtf16(c.mei2),
                                       QString::fromUtf16(c.mei3)),
                  QString::fromUtf16(c.joined))
            << QString::fromUtf16(c.joined).toStdString();
}

TEST(PrtOverRules, FrameWidthBecomesScreenPixelsWithAMarginAndIsClamped) {
    // The width comes in tenths of a millimetre: 300 / 254 * 96 = 113.4, rounded to 113, plus 5.
    // At 192 dpi, 226.8 rounds to 227 and the margin stays 5, which gives 232.
    EXPECT_EQ(TFrPrtOver::FrameBoxPixels(300, 96), 118);  // 30.0 mm: 113 + 5
    EXPECT_EQ(TFrPrtOver::FrameBoxPixels(0, 96), 5);
    EXPECT_EQ(TFrPrtOver::FrameBoxPixels(-40, 96), 5);
    EXPECT_EQ(TFrPrtOver::FrameBoxPixels(32767, 96), 1592);  // 420 mm at most
    EXPECT_EQ(TFrPrtOver::FrameBoxPixels(300, 192), 232);
}

TEST_F(PrtOverTest, ShowsOnlyThisEstimatesRowsAndTheNamePartsInUse) {
    TFrmMis* w = NewEstimate();
    overflow(*w, 1,
             {{u"fMei"_s, u"長い名"_s}, {u"fFName1"_s, u"ＭＳ 明朝"_s}, {u"fOverP1"_s, 300}});
    // One row that uses the third name part is enough to show that column for the whole grid,
    // while fMei2 stays hidden because neither row fills it.
    overflow(*w, 2, {{u"fMei"_s, u"別"_s}, {u"fMei3"_s, u"三"_s}, {u"fMei3Flg"_s, true}});
    // This row has the same fKouNo and fGyoNo as the first one, so only the estimate name keeps it
    // out of the grid.
    AppendRow(dbm().TblPMei, {{u"fMisNo"_s, u"FrmMis_7"_s}, {u"fKouNo"_s, 0}, {u"fGyoNo"_s, 1}});
    TFrPrtOver d(*w);
    d.SetEditKoumoku();
    EXPECT_EQ(d.Model()->rowCount(), 2);
    EXPECT_TRUE(d.DBGrid1->isColumnHidden(column(d, u"fMei2"_s)));
    EXPECT_FALSE(d.DBGrid1->isColumnHidden(column(d, u"fMei3"_s)));
    // Row 1's name overflowed; the current row and texts that fit are drawn plainly.
    d.DBGrid1->setCurrentIndex(d.Model()->index(1, 0));
    EXPECT_EQ(d.CellTextNumber(d.Model()->index(0, column(d, u"fMei"_s))), 1);
    EXPECT_EQ(d.CellTextNumber(d.Model()->index(0, column(d, u"fBikou"_s))), 0);
    EXPECT_EQ(d.CellTextNumber(d.Model()->index(1, column(d, u"fMei"_s))), 0);
    // Only the recorded rows: nothing is added.
    EXPECT_THROW(d.TblPMei().Append(), SilentAbort);
    EXPECT_FALSE(d.TblPMei().Editing());
    EXPECT_EQ(d.Model()->rowCount(), 2);
}

TEST_F(PrtOverTest, TheFrameBoxIsPaintedBehindTheOverflowingText) {
    TFrmMis* w = NewEstimate();
    overflow(*w, 1, {{u"fMei"_s, u"長"_s}, {u"fFName1"_s, u"ＭＳ 明朝"_s}, {u"fOverP1"_s, 300}});
    overflow(*w, 2, {{u"fMei"_s, u"短"_s}});
    TFrPrtOver d(*w);
    // A fixed dpi makes the expected box width 118 pixels on whatever screen the test runs.
    d.SetDpi(96);
    d.SetEditKoumoku();
    d.DBGrid1->setCurrentIndex(d.Model()->index(1, 0));
    d.resize(1024, 300);
    const QImage image = d.DBGrid1->grab().toImage();
    const QRect cell = d.DBGrid1->visualRect(d.Model()->index(0, column(d, u"fMei"_s)));
    // visualRect answers in viewport coordinates, but the grab covers the whole grid with its
    // header, so the corner has to be mapped first.
    const QPoint origin = d.DBGrid1->viewport()->mapTo(d.DBGrid1, cell.topLeft());
    const QColor box(0xF0, 0xE6, 0x8C);  // TColor 9234160
    int boxPixels = 0;
    // The scan runs along one pixel line near the cell's bottom edge, under the glyphs, which
    // would otherwise cover part of the box and lower the count.
    for (int x = origin.x(); x < origin.x() + cell.width(); ++x)
        if (image.pixelColor(x, origin.y() + cell.height() - 2) == box) ++boxPixels;
    EXPECT_EQ(boxPixels, 118);
    const QRect plain = d.DBGrid1->visualRect(d.Model()->index(1, column(d, u"fMei"_s)));
    const QPoint p = d.DBGrid1->viewport()->mapTo(d.DBGrid1, plain.topLeft());
    EXPECT_NE(image.pixelColor(p.x() + 2, p.y() + plain.height() - 2), box);
}

TEST_F(PrtOverTest, AnEstimateWithoutOverflowShowsAnEmptyGrid) {
    TFrmMis* w = NewEstimate();
    TFrPrtOver d(*w);
    d.SetEditKoumoku();
    EXPECT_EQ(d.Model()->rowCount(), 0);
    EXPECT_TRUE(d.DBGrid1->isColumnHidden(column(d, u"fMei2"_s)));
    EXPECT_TRUE(d.DBGrid1->isColumnHidden(column(d, u"fMei3"_s)));
}

TEST_F(PrtOverTest, ConfirmedRowIsJoinedIntoTheLineAndMarksTheEstimateChanged) {
    TFrmMis* w = NewEstimate();
    overflow(*w, 1,
             {{u"fMei"_s, u"前"_s},
              {u"fMei2"_s, u"後"_s},
              {u"fMei2Flg"_s, true},
              {u"fBikou"_s, u"備考"_s},
              {u"fFName1"_s, u"ＭＳ ゴシック"_s}});
    // Both kinds of change mark are cleared here, so the ones found at the end can come only from
    // the posted row.
    w->MarkSaved();
    w->ClearEditFlags();
    TFrPrtOver d(*w);
    d.SetEditKoumoku();
    EXPECT_TRUE(d.BtClose->isEnabled());
    EXPECT_FALSE(d.BtPost->isEnabled());
    // Editing a cell puts the row in edit state, and the close button stays off until that row is
    // posted or cancelled.
    ASSERT_TRUE(d.Model()->setData(d.Model()->index(0, column(d, u"fMei2"_s)), u"後半"_s));
    EXPECT_FALSE(d.BtClose->isEnabled());
    EXPECT_TRUE(d.BtPost->isEnabled());
    EXPECT_TRUE(d.btCancel->isEnabled());
    d.BtPostClick();
    EXPECT_TRUE(d.BtClose->isEnabled());
    EXPECT_EQ(lineName(*w, 1), u"前_後半"_s);
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_TRUE(w->EditMeiFlg());
    EXPECT_TRUE(UndoAvailable(*w));  // the write-back can be undone
}

TEST_F(PrtOverTest, CancelledRowLeavesTheLineAlone) {
    TFrmMis* w = NewEstimate();
    overflow(*w, 1, {{u"fMei"_s, u"前"_s}});
    w->MarkSaved();
    TFrPrtOver d(*w);
    d.SetEditKoumoku();
    ASSERT_TRUE(d.Model()->setData(d.Model()->index(0, column(d, u"fMei"_s)), u"短"_s));
    d.btCancelClick();
    EXPECT_EQ(lineName(*w, 1), u"元の名"_s);
    EXPECT_FALSE(w->SaveFlg());
    EXPECT_TRUE(d.BtClose->isEnabled());
}

TEST_F(PrtOverTest, ShowLineMovesTheWindowToTheRowsLine) {
    TFrmMis* w = NewEstimate();
    overflow(*w, 1, {{u"fMei"_s, u"一"_s}});
    overflow(*w, 2, {{u"fMei"_s, u"二"_s}});
    w->SetMeisai(0);
    mHost.modal = [&](QDialog& dialog) {
        auto& d = static_cast<TFrPrtOver&>(dialog);
        d.DBGrid1->setCurrentIndex(d.Model()->index(1, column(d, u"fMei"_s)));
        d.BtMeiClick();
        return int(QDialog::Accepted);
    };
    w->MnPrtOverClick();
    EXPECT_EQ(w->TblMei().FieldByName(u"fGyoNo"_s).AsInteger(), 2);
    EXPECT_TRUE(w->MenuItem(u"MnPrtOver"_s)->isEnabled());
}

}  // namespace

}  // namespace qe::test
