// The component printers and the band output of the report form on the recording canvas:
// texts, fitting, overflow capture, pens, pictures, grids, detail-row colours, page ranges,
// the preview spool and a cancel.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <climits>
#include <map>
#include <tuple>

#include "data/Globals.h"
#include "data/QETbl.h"
#include "print/PrintDevices.h"
#include "print/QEQr0.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/QtPrint.h"
#include "support/ReportFormFixture.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// 254 dots per inch: one dot per 0.1 mm, no unprintable margins.
const DeviceValues kTenthDevice{254, 254, 2100, 2970, 0, 0};

// Gives each test a data module and the helpers that bring a report form, a table cursor and a
// label into a known state. Printing takes its input from all three: the form's settings, the line
// TblMei stands on and the label's caption.
class BandOutput : public DataModuleTest {
  protected:
    std::unique_ptr<TFrmQr0> load(const ProLayout& layout) {
        auto form = std::make_unique<TFrmQr0>(dbm());
        // The layout goes through a real file, so tests also cover the way from saved bytes to
        // loaded components. A further load overwrites the same file.
        EXPECT_TRUE(layout.save(u"band.rp8"_s));
        form->FileLoadPro(u"band.rp8"_s, 96);
        return form;
    }
    // The data module's line cursor on a line, as a report walks it.
    void goToLine(EstimateFixture& est, int kouNo, int gyoNo) {
        // The detail printers read the current record of TblMei, so this has to run before a line
        // is drawn. A failed ASSERT leaves only this helper: the test is marked as failed but goes
        // on.
        db::Table& mei = dbm().TblMei;
        if (!mei.Active()) mei.Open();
        ASSERT_TRUE(mei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {est.misNo(), kouNo, gyoNo}));
    }
    // Top 100, height 50 and 10 points are the same for each label made here; expected positions
    // and fitted sizes in the tests start from these numbers.
    static TQELabelEx label(const QString& name, const QString& caption, int left, int width,
                            QEAlign align = QEAlign::Left) {
        TQELabelEx l(name);
        l.SetFont({u"ＭＳ 明朝"_s, 10, 0, clBlack});
        l.SetAlignment(align);
        l.Size().SetLeft(left);
        l.Size().SetTop(100);
        l.Size().SetWidth(width);
        l.Size().SetHeight(50);
        l.SetCaption(caption);
        return l;
    }
};

// Finds the first item whose whole text is equal, not one that merely contains it; nullptr means
// it was not drawn.
const DrawnItem* textOf(const RecordingCanvas& c, const QString& text) {
    for (const DrawnItem& d : c.items())
        if (d.kind == DrawnItem::Text && d.text == text) return &d;
    return nullptr;
}

}  // namespace

TEST_F(BandOutput, NumericCaptionsGetSeparatorsAndTheYenMark) {
    struct Case {
        bool kanma, yen;
        const char16_t* caption;
        const char16_t* shown;
    };
    // The yen mark goes in front of the minus sign, and the sign is not counted as a digit: -123
    // must not become -,123. A caption that is not a number, such as 12A, passes through unchanged
    // under either flag.
    const Case cases[] = {
        {true, true, u"-1234567", u"¥-1,234,567"},
        {true, false, u"12A", u"12A"},
        {true, false, u"-123", u"-123"},
        {false, true, u"12A", u"12A"},
        {true, false, u"-1234.5", u"-1,234.5"},
        // The digits are printed as the value writers made them: no decimal is dropped or
        // rounded, and a zero with decimals stays (the screen's form would show 2,800 and "").
        {true, false, u"2800.0", u"2,800.0"},
        {true, false, u"0.000", u"0.000"},
        {true, true, u"1234.56789", u"¥1,234.56789"},
    };
    TFrmQr0 form(dbm());
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        TQELabelEx l = label(u"KPr11011"_s, QString::fromUtf16(c.caption), 100, 500);
        l.ShowKanma = c.kanma;
        l.ShowYen = c.yen;
        // Both printers draw the same label on one canvas, hence two texts, and they have to agree
        // on the form of the number.
        PrintLabelEx(form, canvas, l, 0, 0, 0);
        PrintMeisaiLabel(form, canvas, l, clNone, false, false, 0, 0, 0);
        ASSERT_EQ(canvas.texts().size(), 2);
        for (const DrawnItem& t : canvas.texts())
            EXPECT_EQ(t.text, QString::fromUtf16(c.shown)) << QString::fromUtf16(c.caption).toStdString();
    }
}

TEST_F(BandOutput, LabelsArePlacedByAlignmentAndAutomaticSizeKeepsTheRightEdge) {
    TFrmQr0 form(dbm());
    RecordingCanvas canvas(kTenthDevice);
    TQELabelEx right = label(u"KPr11015"_s, u"本社ビル改修工事　第二期"_s, 100, 200, QEAlign::Right);
    PrintLabelEx(form, canvas, right, 0, 50, 10);  // frame 110..310, top 150
    right.SetQEAuto(true);
    PrintLabelEx(form, canvas, right, 0, 50, 10);
    const auto texts = canvas.texts();
    ASSERT_EQ(texts.size(), 2);
    const int w = canvas.textSize(right.Caption()).width();
    ASSERT_GT(w, 200);  // longer than its frame
    // The right edge is 110 + 200 = 310. Text wider than the frame keeps that edge and runs out to
    // the left, starting before 110; with automatic size on, the edge stays at 310 too.
    EXPECT_EQ(texts[0].from, QPoint(310 - w, 150));
    EXPECT_EQ(texts[1].from.x() + w, 310);
    // The label asks for ＭＳ 明朝; the canvas is given the family that stands in for it.
    EXPECT_EQ(texts[0].fontFamily, u"IPAMincho"_s);

    // A wrapped label is laid out in its frame.
    TQELabelEx wrap = label(u"KPr11018"_s, u"一行目\r\n二行目"_s, 100, 300, QEAlign::Center);
    // With both offsets zero the expected rectangle is the label's own frame. Centring is handed
    // on as a flag for the text layout instead of being worked out as a start point.
    PrintLabelEx(form, canvas, wrap, 0, 0, 0);
    const DrawnItem& t = canvas.texts().back();
    EXPECT_TRUE(t.inFrame);
    EXPECT_EQ(t.rect, QRect(100, 100, 300, 50));
    EXPECT_TRUE(t.flags & Qt::AlignHCenter);
}

TEST_F(BandOutput, FittingStopsAtThreeAndOnePoints) {
    TFrmQr0 form(dbm());
    TQELabelEx tiny = label(u"KPr21026"_s, u"とても長い品名がここに入ります"_s, 0, 5);
    // No size makes this text fit a width of 5, so the result is the lower limit of each method: 3
    // points for one line, 1 point for wrapped text.
    EXPECT_EQ(FitFontToWidth(form, tiny.Caption(), tiny, 0), 3);
    RecordingCanvas canvas;
    tiny.WordWrap = true;
    EXPECT_EQ(FitFontToRect(form, canvas, tiny.Caption(), tiny), 1);
    TQELabelEx roomy = label(u"KPr21026"_s, u"短い"_s, 0, 1000);
    EXPECT_EQ(FitFontToWidth(form, roomy.Caption(), roomy, 0), 10);
    // A decimal part keeps its own size whatever was fitted before, in preview and print.
    TQELabelEx b = label(u"KPr21027B"_s, u".50"_s, 0, 10);
    // The long text is fitted to 3 points just before the decimal part in each turn, so a size
    // carried over from it would show up as 3 instead of 10.
    for (bool preview : {false, true}) {
        form.PrevFlg = preview;
        EXPECT_EQ(FitFontToWidth(form, tiny.Caption(), tiny, 0), 3);
        EXPECT_EQ(FitFontToWidth(form, b.Caption(), b, 0), 10) << preview;
    }
}

TEST_F(BandOutput, NamesAndRemarksThatDoNotFitGoToOneOverflowRow) {
    EstimateFixture est(dbm());
    est.header();
    const int row = est.amountLine(0, u"1000"_s, {},
                                   {{u"fMei"_s, u"長い長い長い長い長い長い品名です"_s},
                                    {u"fBikou"_s, u"とても長い備考の文章です"_s}});
    const int fits = est.amountLine(0, u"500"_s, {}, {{u"fMei"_s, u"短"_s}});
    TFrmQr0 form(dbm());
    RecordingCanvas canvas;
    // The frames are 150 and 120 wide, different on purpose: the widths stored in the overflow row
    // show which label each came from.
    const TQELabelEx name = label(u"KPr21026"_s, u"長い長い長い長い長い長い品名です"_s, 0, 150);
    const TQELabelEx remark = label(u"KPr21031"_s, u"とても長い備考の文章です"_s, 200, 120);
    // The line that fits is printed first and must add no row. The single record counted below
    // therefore belongs to the other line alone.
    goToLine(est, 0, fits);
    PrintMeisaiLabel(form, canvas, label(u"KPr21026"_s, u"短"_s, 0, 150), clNone, false, false, 0,
                     0, 0);
    goToLine(est, 0, row);
    // Name and remark are printed with the cursor on the same line, so the second overflow has to
    // join the row the first one made, not add another.
    PrintMeisaiLabel(form, canvas, name, clNone, false, false, 0, 0, 0);
    PrintMeisaiLabel(form, canvas, remark, clNone, false, false, 0, 0, 0);
    db::Table& pm = dbm().TblPMei;
    if (!pm.Active()) pm.Open();
    ASSERT_EQ(pm.RecordCount(), 1);
    pm.First();
    EXPECT_EQ(pm.FieldByName(u"fGyoNo"_s).AsInteger(), row);
    EXPECT_EQ(pm.FieldByName(u"fMei"_s).AsString(), u"長い長い長い長い長い長い品名です"_s);
    EXPECT_EQ(pm.FieldByName(u"fFName1"_s).AsString(), u"ＭＳ 明朝"_s);
    EXPECT_EQ(pm.FieldByName(u"fFSize1"_s).AsInteger(), 10);
    // The overflow row keeps the full text with the font and the frame width it was meant for: 150
    // for the name here, 120 for the remark in fOverP4. The second font name stays empty, as no
    // second name line overflowed.
    EXPECT_EQ(pm.FieldByName(u"fOverP1"_s).AsInteger(), 150);
    EXPECT_EQ(pm.FieldByName(u"fOverP4"_s).AsInteger(), 120);
    EXPECT_TRUE(pm.FieldByName(u"fFName2"_s).AsString().isEmpty());
}

TEST_F(BandOutput, ThinPensWidenOnFineDevicesOnly) {
    TFrmQr0 form(dbm());
    // Indexed by width less one: at 600 dpi a pen of 3 becomes 15, while a pen of 4 is already
    // past the thin ones and stays 4. At 150 dpi the widths 1 to 4 stay as they are.
    const int expect600[] = {6, 10, 15, 4};
    for (int dpi : {600, 150}) {
        RecordingCanvas canvas({dpi, dpi, 4961, 7016, 0, 0});
        for (int w = 1; w <= 4; ++w) {
            // Scaling replaces the canvas's pen, so each width starts from a fresh one; otherwise
            // the next turn would scale a scaled pen.
            canvas.setPen(QPen(Qt::black, w));
            ScalePenWidth(form, canvas, true);
            EXPECT_EQ(canvas.pen().width(), dpi == 600 ? expect600[w - 1] : w) << dpi << " " << w;
        }
    }
}

TEST_F(BandOutput, ADetailPictureKeepsItsProportionsAndOthersStretch) {
    TFrmQr0 form(dbm());
    RecordingCanvas canvas(kTenthDevice);
    TQEImageEx picture;
    picture.Picture = QImage(200, 100, QImage::Format_RGB32);
    picture.Picture.fill(Qt::red);
    picture.Size().SetLeft(100);
    picture.Size().SetTop(100);
    picture.Size().SetWidth(400);
    picture.Size().SetHeight(400);
    // The two calls differ only in the component's name, so it is the name that selects between
    // keeping the proportions and stretching.
    picture.Name = u"IPr212"_s;
    PrintImageEx(form, canvas, picture, 0, 0);
    picture.Name = u"IPr112"_s;
    PrintImageEx(form, canvas, picture, 0, 0);
    ASSERT_EQ(canvas.items().size(), 2);
    // The 200 x 100 picture is doubled to 400 x 200 to fill the width, then centred in the height:
    // 100 + (400 - 200) / 2 = 200 for the top.
    EXPECT_EQ(canvas.items()[0].rect, QRect(100, 200, 400, 200));
    EXPECT_EQ(canvas.items()[1].rect, QRect(100, 100, 400, 400));
}

TEST_F(BandOutput, GridRowLinesRoundTheRemainingHeight) {
    TFrmQr0 form(dbm());
    RecordingCanvas canvas(kTenthDevice);
    TQELineGridEx grid;
    grid.SetColCount(1);
    grid.SetRowCount(3);
    grid.Size().SetLeft(0);
    grid.Size().SetTop(0);
    grid.Size().SetWidth(500);
    grid.Size().SetHeight(100);
    PrintLineGridEx(form, canvas, grid, false, 20, 0);
    // Keeps only the lines between rows: vertical lines have differing y values, and the outer
    // edges lie at 20 and 120 because the grid is drawn 20 lower. Subtracting 20 gives positions
    // within the grid.
    QList<int> ys;
    for (const DrawnItem& d : canvas.items())
        if (d.kind == DrawnItem::Line && d.from.y() == d.to.y() && d.from.y() != 20 &&
            d.from.y() != 120)
            ys << d.from.y() - 20;
    // A height of 100 does not divide evenly by three. The second line lies at 67; adding a
    // rounded row height of 33 twice would put it at 66 and leave the difference to the last row.
    EXPECT_EQ(ys, (QList<int>{33, 67}));
}

// ---- Bands ----

namespace {
// A layout of one head label on the first and the following pages and a detail band of
// quantity, unit price, amount, name lines and remark.
ProLayout detailLayout() {
    ProLayout layout;
    layout.label(1, 1, u"一頁目"_s, 100, 100, 500, 80);
    layout.label(1, 2, u"続き"_s, 100, 100, 500, 80);
    // The labels start at 200, 400 and so on up to 1400, and at 190 wide they do not touch.
    int left = 0;
    for (int code : {26, 150, 323, 27, 29, 30, 31})
        layout.dataLabel(2, 1, code, left += 200, 0, 190, 60);
    // Added after the data labels on purpose: it shows which font state they leave behind for a
    // fixed label.
    layout.label(2, 1, u"|"_s, 1800, 0, 20, 60);
    return layout;
}

// Fills the detail labels so that each one prints.
void fillDetail(TFrmQr0& form) {
    // Each caption is the label's own code, so a drawn text tells which label it came from. The
    // form must have been loaded from detailLayout, since the labels found are used without a null
    // check.
    for (int code : {26, 150, 323, 27, 29, 30, 31})
        form.FindLabel(DataLabelName(21, code))->SetCaption(QString::number(code));
}

struct Look {
    QColor colour;
    bool bold;
};
// Keyed by the drawn text, so a later text replaces an equal earlier one and each canvas should
// hold one drawn line only. Looking up a text that was not drawn yields an invalid colour, which
// equals none of the expected ones.
std::map<QString, Look> looks(const RecordingCanvas& c) {
    std::map<QString, Look> out;
    for (const DrawnItem& d : c.texts()) out[d.text] = {d.textColor, d.bold};
    return out;
}
}  // namespace

TEST_F(BandOutput, APageRangePrintsOnlyItsSheetsWhileAPreviewShowsAll) {
    auto form = load(detailLayout());
    auto run = [&](PrintCanvas& canvas, bool preview) {
        form->PrevFlg = preview;
        // Zero means no limit at either end, so the preview walks through all six pages, while the
        // printer run is limited to pages 3 and 4.
        form->Qr0_PrinterSettings_FirstPage = preview ? 0 : 3;
        form->Qr0_PrinterSettings_LastPage = preview ? 0 : 4;
        form->BeginOutput(canvas);
        for (int p = 1; p <= 6; ++p) {
            form->MisPageNumber = form->PrtPageNumber = p;
            const uint16_t last = form->Qr0_PrinterSettings_LastPage;
            if (last != 0 && p > last) break;
            const uint16_t first = form->Qr0_PrinterSettings_FirstPage;
            // BeginOutput already provides the first sheet, so a new one is asked for only after
            // the first page in the range. With first = 3, pages 2 and 3 ask for none and page 4
            // does; page 5 ends the loop. That makes two sheets.
            if (p > 1 && (preview || first == 0 || p > first)) form->PrintNewPage();
            form->DrawMyBand(QrParent::Band1, 1, p == 1 ? 1 : 2, 0);
        }
        return form->EndOutput();
    };
    RecordingCanvas printer;
    ASSERT_TRUE(run(printer, false));
    EXPECT_EQ(printer.pageCount(), 2);
    // The head band was drawn for pages 1 to 4, yet only two texts arrive: DrawMyBand itself holds
    // back the pages before the range.
    ASSERT_EQ(printer.texts().size(), 2);
    EXPECT_EQ(printer.texts()[0].page, 0);
    EXPECT_EQ(printer.texts()[1].page, 1);

    PictureCanvas preview(RecordingCanvas::defaultDevice(), u"prv.dat"_s);
    ASSERT_TRUE(run(preview, true));
    EXPECT_EQ(form->MetaPos.size(), 6);
}

TEST_F(BandOutput, NegativeNumbersAndCommentLinesTakeTheirColours) {
    EstimateFixture est(dbm());
    est.header();
    // The unit price is the only one of the three numbers meant to be negative; fKin is set to 100
    // so that the amount must stay black.
    const int negative = est.amountLine(0, u"-1000"_s, {}, {{u"fMTan"_s, u"-1000"_s}, {u"fMSu"_s, u"1"_s}, {u"fKin"_s, u"100"_s}});
    const int comment = est.comment(0, u"注記"_s);
    auto form = load(detailLayout());
    fillDetail(*form);
    // Colours are stored with red in the lowest byte and blue in the highest, the reverse of the
    // usual RGB notation.
    form->FuColor = 0x0000FF;  // red
    form->RemColor = 0xFF0000;  // blue
    RecordingCanvas canvas;
    form->BeginOutput(canvas);

    form->FuSW = 2;
    // The captions are the plain codes 26 to 323 and none is negative, so the colour has to come
    // from the record under the cursor.
    goToLine(est, 0, negative);
    form->DrawMyBand2(QrParent::Band2, 2, 1, 1000);
    auto l = looks(canvas);
    EXPECT_EQ(l[u"29"_s].colour, QColor(Qt::red));
    EXPECT_EQ(l[u"27"_s].colour, QColor(Qt::black));
    EXPECT_EQ(l[u"30"_s].colour, QColor(Qt::black));
    EXPECT_EQ(l[u"26"_s].colour, QColor(Qt::black));

    // A new canvas and the negative colour switched off keep the first half of the test out of the
    // second.
    RecordingCanvas remarks;
    form->BeginOutput(remarks);
    form->FuSW = 0;
    form->RemSW = 2;
    form->RemBold = true;
    goToLine(est, 0, comment);
    form->DrawMyBand2(QrParent::Band2, 2, 1, 1000);
    l = looks(remarks);
    // Name labels take the comment colour and the bold face; quantity and remark, checked below,
    // do not.
    for (const char16_t* c : {u"26", u"150", u"323"}) {
        EXPECT_EQ(l[QString::fromUtf16(c)].colour, QColor(Qt::blue)) << QString::fromUtf16(c).toStdString();
        EXPECT_TRUE(l[QString::fromUtf16(c)].bold);
    }
    EXPECT_EQ(l[u"27"_s].colour, QColor(Qt::black));
    EXPECT_FALSE(l[u"31"_s].bold);
}

TEST_F(BandOutput, TopLevelItemLinesAreBoldOnlyBelowCode1000) {
    EstimateFixture est(dbm());
    est.header();
    // The two codes lie on either side of the limit: 999 still prints bold, 1000 no longer does.
    const int item = est.amountLine(0, u"100"_s, {}, {{u"fHinCD"_s, u"999"_s}});
    const int goods = est.amountLine(0, u"100"_s, {}, {{u"fHinCD"_s, u"1000"_s}});
    auto form = load(detailLayout());
    fillDetail(*form);
    form->SouBold = true;
    // The bold line comes first and the form is used again, so a weight that was not reset would
    // show in the second turn.
    for (const auto& [gyo, bold] : {std::pair{item, true}, std::pair{goods, false}}) {
        RecordingCanvas canvas;
        form->BeginOutput(canvas);
        goToLine(est, 0, gyo);
        form->DrawMyBand2(QrParent::Band2, 2, 1, 1000);
        auto l = looks(canvas);
        EXPECT_EQ(l[u"26"_s].bold, bold) << gyo;
        // The fixed label after the data labels carries the weight over.
        EXPECT_EQ(l[u"|"_s].bold, bold) << gyo;
    }
}

TEST_F(BandOutput, AFollowingPageWithoutItsOwnDetailBandBorrowsAndShiftsTheGrid) {
    ProLayout layout;
    layout.meisaiGrid(2, 1, 0, 0, 1000, 1600, 2, 20, 0);
    layout.patterns(3, 300, 0, 80, 200, 10);
    auto form = load(layout);
    const QrControl* c = form->FindComponent(u"MPr210"_s);
    ASSERT_NE(c, nullptr);
    // The loaded position is counted from the sheet's edge: 500 of head band, 0 within the detail
    // band and 100 of margin. The left side is 0 plus the same margin.
    EXPECT_EQ(c->meisaiGrid->Size().Top(), 500 + 0 + 100);
    EXPECT_EQ(c->meisaiGrid->Size().Left(), 100);
    RecordingCanvas canvas(kTenthDevice);
    form->BeginOutput(canvas);
    // Pattern 3 has no grid of its own, only its measures: a head of 300 and ten rows of 80.
    // PrintMeisaiGrid changes the grid of pattern 1 to these, so its row count and height differ
    // afterwards.
    form->LayoutNo = 3;
    form->MisPageNumber = form->PrtPageNumber = 2;
    form->PrintMeisaiGrid(3);
    EXPECT_EQ(c->meisaiGrid->RowCount(), 10);
    EXPECT_EQ(c->meisaiGrid->Size().Height(), 10 * 80);
    int rowLines = 0, top = INT_MAX;
    for (const DrawnItem& d : canvas.items())
        if (d.kind == DrawnItem::Line) {
            top = std::min(top, d.from.y());
            if (d.from.y() == d.to.y()) ++rowLines;
        }
    EXPECT_EQ(rowLines, 9 + 2);           // rows and the top and bottom edges
    // The head band is 200 shorter than pattern 1's, so the grid moves up from 600 to 400.
    EXPECT_EQ(top, 600 + (300 - 500));  // moved to pattern 3's head band
}

TEST_F(BandOutput, APreviewSpoolsEachPageAtItsOffset) {
    auto form = load(detailLayout());
    form->PrevFlg = true;
    PictureCanvas preview(RecordingCanvas::defaultDevice(), u"prv.dat"_s);
    form->BeginOutput(preview);
    for (int p = 1; p <= 3; ++p) {
        form->MisPageNumber = form->PrtPageNumber = p;
        // BeginOutput opens the first page, so only the later ones need PrintNewPage; asking
        // before page 1 as well would add an empty page and a fourth offset.
        if (p > 1) form->PrintNewPage();
        form->DrawMyBand(QrParent::Band1, 1, p == 1 ? 1 : 2, 0);
    }
    ASSERT_TRUE(form->EndOutput());
    const QStringList pos = form->MetaPos;
    ASSERT_EQ(pos.size(), 3);
    EXPECT_EQ(pos[0], u"0"_s);
    // The offsets mark where pages start, so the second length is the difference of two offsets.
    // The third page has no following offset and runs to the end of the file, which is why the
    // file must be larger than both lengths together.
    const qint64 len1 = pos[1].toLongLong(), len2 = pos[2].toLongLong() - len1;
    EXPECT_GT(len1, 0);
    EXPECT_GT(len2, 0);
    EXPECT_GT(QFile(u"prv.dat"_s).size(), len1 + len2);
    for (int k = 0; k < 3; ++k) {
        QPicture page = PictureCanvas::ReadSpoolPage(u"prv.dat"_s, pos, k);
        EXPECT_FALSE(page.isNull()) << k;
        QImage img(100, 100, QImage::Format_RGB32);
        QPainter painter(&img);
        EXPECT_TRUE(painter.isActive());
        // Playing the page back shows that the bytes cut out of the spool form a complete picture,
        // not just a non-empty one.
        page.play(&painter);
    }
    // An index past the last offset and a page whose end lies beyond the file both give an empty
    // picture instead of a partial one.
    EXPECT_TRUE(PictureCanvas::ReadSpoolPage(u"prv.dat"_s, pos, 3).isNull());
    EXPECT_TRUE(PictureCanvas::ReadSpoolPage(u"prv.dat"_s, {u"0"_s, u"999999999"_s}, 0).isNull());
}

TEST_F(BandOutput, ACancelDrawsNothingMoreAndLeavesNoImageFile) {
    auto form = load(detailLayout());
    form->PrevFlg = true;
    form->OutputFileFlg = true;
    auto run = [&](PrintCanvas& canvas) {
        // The form is used for two runs and the first leaves it cancelled; without this reset the
        // second would draw nothing from the start and would not test a cancel in mid-run.
        form->Tag = RunState::Running;
        form->BeginOutput(canvas);
        form->MisPageNumber = form->PrtPageNumber = 1;
        form->DrawMyBand(QrParent::Band1, 1, 1, 0);
        form->Tag = RunState::Cancelled;  // the progress window's cancel
        form->MisPageNumber = form->PrtPageNumber = 2;
        form->PrintNewPage();
        form->DrawMyBand(QrParent::Band1, 1, 2, 0);
        // The run ends without finishing its output.
    };
    RecordingCanvas seen;
    run(seen);
    // The page and the band asked for after the cancel leave no trace: one sheet with the one text
    // of page 1.
    EXPECT_EQ(seen.pageCount(), 1);
    ASSERT_EQ(seen.texts().size(), 1);
    EXPECT_EQ(seen.texts()[0].text, u"一頁目"_s);
    {
        // The inner block destroys the PDF canvas before the file is looked for, so whatever
        // closing the canvas does to the file has happened by then.
        PdfCanvas pdf(u"image.pdf"_s, QPageSize(QPageSize::A4), QPageLayout::Portrait, 600);
        ASSERT_TRUE(pdf.isActive());
        run(pdf);
    }
    EXPECT_FALSE(QFile::exists(u"image.pdf"_s));
}

// One estimate page put into a PDF as a report draws it: head band with the estimate-wide
// codes, the form-level detail grid, detail rows filled line by line, the foot band. With
// QE_PDF_OUT set the page is written there to be looked at.
TEST_F(BandOutput, FillsAFixtureLayoutFromAnEstimateIntoAPdf) {
    EstimateFixture est(dbm());
    est.header({{u"fHyodai"_s, u"御　見　積　書"_s},
                {u"fTei1"_s, u"株式会社ノルヴァン建設"_s},
                {u"fKeisyo"_s, u"御中"_s},
                {u"fKMei"_s, u"本社ビル改修工事"_s},
                {u"fKin"_s, 1234500.0},
                {u"fZSyori"_s, u"1"_s},
                {u"fZRitsu"_s, 10}});
    // Keeps the line numbers in printing order for goToLine. The two amounts add up to 1,234,500,
    // the same sum as fKin in the header.
    const int rows[] = {
        est.amountLine(0, u"1000000"_s, {}, {{u"fMei"_s, u"外壁改修工事"_s}, {u"fMSu"_s, u"1"_s},
                                             {u"fTani"_s, u"式"_s}, {u"fMTan"_s, u"1000000"_s}}),
        est.amountLine(0, u"234500"_s, {}, {{u"fMei"_s, u"屋上防水工事　ウレタン塗膜"_s},
                                            {u"fMSu"_s, u"120.5"_s}, {u"fTani"_s, u"m2"_s},
                                            {u"fMTan"_s, u"1946"_s}}),
        est.comment(0, u"※ 足場は別途"_s),
    };
    db::Table& ken = dbm().TblKen;
    if (!ken.Active()) ken.Open();
    // The head band's captions are not set by this test. They are filled while the band is drawn,
    // so TblKen has to stand on this estimate first.
    ASSERT_TRUE(ken.Locate(u"fMisNo"_s, {est.misNo()}));

    ProLayout layout;
    layout.header().u16(18, 800);  // an 80-mm head band
    layout.dataLabel(1, 1, 0, 600, 100, 800, 120, QEAlign::Center, 0, u"ＭＳ 明朝"_s, 24)
        .u8(148, 1);
    layout.dataLabel(1, 1, 4, 0, 300, 900, 80, QEAlign::Left, 0, u"ＭＳ 明朝"_s, 14);
    layout.dataLabel(1, 1, 6, 900, 300, 200, 80, QEAlign::Left, 0, u"ＭＳ 明朝"_s, 14);
    layout.label(1, 1, u"工事名"_s, 0, 420, 200, 60, 0, u"ＭＳ ゴシック"_s, 10);
    layout.dataLabel(1, 1, 15, 200, 420, 900, 60);
    layout.label(1, 1, u"御見積金額"_s, 0, 520, 300, 80, 0, u"ＭＳ ゴシック"_s, 14);
    layout.dataLabel(1, 1, 13, 300, 520, 600, 80, QEAlign::Right, 0, u"ＭＳ ゴシック"_s, 14)
        .u8(160, 1)
        .u8(163, 1);
    layout.shape(1, 1, 0, 610, 900, 0, 0, 3);  // a line under the amount
    // Each heading is inset by 20 on both sides of its column. The columns start at 0, 800, 1000,
    // 1150 and 1400, which must match the grid widths set further down; together they make the
    // grid's 1700.
    for (const auto& [caption, left, width] :
         {std::tuple{u"名　称"_s, 0, 800}, std::tuple{u"数量"_s, 800, 200},
          std::tuple{u"単位"_s, 1000, 150}, std::tuple{u"単価"_s, 1150, 250},
          std::tuple{u"金額"_s, 1400, 300}})
        layout.label(1, 1, caption, left + 20, 420 + 240, width - 40, 60, 0, u"ＭＳ ゴシック"_s, 9);
    layout.meisaiGrid(2, 1, 0, 0, 1700, 80 * 20, 5, 20, 0);
    layout.dataLabel(2, 1, 26, 20, 10, 760, 60);
    layout.dataLabel(2, 1, 27, 820, 10, 160, 60, QEAlign::Right).u8(163, 1);
    layout.dataLabel(2, 1, 28, 1020, 10, 110, 60, QEAlign::Center);
    layout.dataLabel(2, 1, 29, 1170, 10, 210, 60, QEAlign::Right).u8(163, 1);
    layout.dataLabel(2, 1, 30, 1420, 10, 260, 60, QEAlign::Right).u8(163, 1);
    layout.label(3, 1, u"株式会社ノルヴァン　見積システム"_s, 0, 20, 1700, 60, 0,
                 u"ＭＳ Ｐゴシック"_s, 8)
        .u8(139, 2);
    auto form = load(layout);
    // Column widths of the fixture grid: name, quantity, unit, price, amount.
    ASSERT_EQ(form->Children(QrParent::Form).size(), 1u);
    // The grid is a child of the form itself, not of the detail band, because it is drawn once per
    // page while the band repeats for each line.
    const QrControl* grid = &form->Children(QrParent::Form).front();
    ASSERT_EQ(grid->kind, QrKind::MeisaiGrid);
    const double widths[] = {800, 200, 150, 250, 300};
    for (int i = 0; i < 5; ++i) grid->meisaiGrid->SetColWidth(i, widths[i]);

    const QString out = qEnvironmentVariableIsSet("QE_PDF_OUT") ? qEnvironmentVariable("QE_PDF_OUT")
                                                                : u"report.pdf"_s;
    PdfCanvas pdf(out, QPageSize(QPageSize::A4), QPageLayout::Portrait, 600);
    ASSERT_TRUE(pdf.isActive());
    // The recorder takes over the PDF's device values, so both passes work out the same positions
    // and texts, and the checks at the end can read them from the recorder.
    RecordingCanvas rec(pdf.device());
    for (PrintCanvas* canvas : {static_cast<PrintCanvas*>(&pdf), static_cast<PrintCanvas*>(&rec)}) {
        form->BeginOutput(*canvas);
        form->MisPageNumber = form->PrtPageNumber = 1;
        const int top = form->Qr0_Page_TopMargin;
        form->DrawMyBand2(QrParent::Band1, 1, 1, top);
        form->FillLineGrid(2, 1, top + form->PgHHeight[1]);
        // The first row starts right below the head band; y then moves on by one row height per
        // line, so the texts stay in step with the grid's rows.
        int y = top + form->PgHHeight[1];
        for (int gyo : rows) {
            // The cursor must move before the captions are set, as names, quantity, price and
            // amount are read from the current record.
            goToLine(est, 0, gyo);
            // The labels are shared by all lines. Without blanking them, the comment line would
            // repeat the quantity, price and amount of the line before it.
            for (int code : {26, 27, 28, 29, 30})
                form->FindLabel(DataLabelName(21, code))->SetCaption(u" "_s);
            form->FindLabel(DataLabelName(21, 26))
                ->SetCaption(dbm().TblMei.FieldByName(u"fMei"_s).AsString());
            form->FindLabel(DataLabelName(21, 28))
                ->SetCaption(dbm().TblMei.FieldByName(u"fTani"_s).AsString());
            SetQuantityLabel(*form, 21, 27, false, 1, 1);
            SetPriceLabel(*form, 21, 29, false, 1, 1, 0, 1);
            const QString kin = dbm().TblMei.FieldByName(u"fKin"_s).AsString();
            // An empty or zero amount leaves the blank set above, so a comment line prints no 0.
            if (!kin.isEmpty() && kin != u"0"_s) form->FindLabel(DataLabelName(21, 30))->SetCaption(kin);
            form->DrawMyBand2(QrParent::Band2, 2, 1, y);
            y += form->GyoHeight;
        }
        form->PrintMeisaiGrid(1);
        // The foot band goes below all 20 rows of the grid, although only three of them are
        // filled.
        form->DrawMyBand2(QrParent::Band2, 3, 1, top + form->PgHHeight[1] + 20 * form->GyoHeight);
        ASSERT_TRUE(form->EndOutput());
    }
    EXPECT_TRUE(textOf(rec, u"御　見　積　書"_s));
    // The tax is 123,450, added to the header's sum when the label is drawn.
    EXPECT_TRUE(textOf(rec, u"¥1,357,950"_s));  // 1,234,500 with 10 % tax
    EXPECT_TRUE(textOf(rec, u"1,946"_s));
    EXPECT_TRUE(textOf(rec, u"120.5"_s));
    EXPECT_TRUE(textOf(rec, u"※ 足場は別途"_s));
    EXPECT_GT(QFile(out).size(), 1000);
}
