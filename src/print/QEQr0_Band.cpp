// The drawing half of the report base form: bands, form-level grids and page changes on the
// run's output canvas.
#include <algorithm>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "print/PrintDevices.h"
#include "print/QEQr0.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// The fifth character of a component name is its page digit: a name starting "KPr21" gives 1. A
// shorter name or a non-digit there gives -1, which matches no page.
int pageDigit(const QString& name) {
    return name.size() > 4 && name[4].isDigit() ? name[4].digitValue() : -1;
}

// Bounds an index for the per-page arrays: values outside 1 to 7 go to the unused slot 0 instead
// of reading past the eight elements.
size_t digit(int d) {
    return d >= 1 && d <= 7 ? size_t(d) : size_t(0);
}

}  // namespace

// Keeps only a pointer, so the canvas must outlive the drawing calls and EndOutput. PhyW and PhyH
// taken here size the white fill of each new page.
void TFrmQr0::BeginOutput(PrintCanvas& canvas) {
    myCanvas = &canvas;
    const DeviceValues d = canvas.device();
    PhyW = d.physicalWidth;
    PhyH = d.physicalHeight;
    PhyOffX = d.offsetX;
    PhyOffY = d.offsetY;
    PPIX = d.dpiX;
    PPIY = d.dpiY;
    MetaPos.clear();
}

bool TFrmQr0::EndOutput() {
    if (!myCanvas) return false;
    // finish comes before MetaPos is read, because the last page is ended only here and its offset
    // would otherwise be absent.
    const bool ok = myCanvas->finish();
    if (auto* pictures = dynamic_cast<PictureCanvas*>(myCanvas)) MetaPos = pictures->MetaPos();
    return ok;
}

void TFrmQr0::SetReferenceDevice(const DeviceValues& device) {
    mReference = RecordingCanvas(device);
}

int TFrmQr0::EffectivePattern() const {
    // Patterns 1 and 2 are a first page and its continuation: LayoutNo 1 on page 3 gives 2, while
    // LayoutNo 5 stays 5 on every page. The clamp lets callers index the per-page arrays without a
    // check.
    const int l = MisPageNumber > 1 && LayoutNo <= 2 ? 2 : LayoutNo;
    return std::clamp(l, 1, 7);
}

bool TFrmQr0::gateClosed() const {
    // With a first page of 3, pages 1 and 2 run through the drawing calls but put nothing out. A
    // preview is not held back, and 0 means no lower limit.
    return !PrevFlg && Qr0_PrinterSettings_FirstPage != 0 &&
           PrtPageNumber < Qr0_PrinterSettings_FirstPage;
}

void TFrmQr0::DrawMyBand(QrParent Sender, int16_t BandType, int16_t sPage, int sPosY) {
    drawBand(Sender, BandType, sPage, sPosY, false);
}

void TFrmQr0::DrawMyBand2(QrParent Sender, int16_t BandType, int16_t sPage, int sPosY) {
    drawBand(Sender, BandType, sPage, sPosY, true);
}

void TFrmQr0::drawBand(QrParent sender, int16_t bandType, int16_t sPage, int sPosY,
                       bool detailRules) {
    if (gateClosed() || !myCanvas) return;
    PrintCanvas& canvas = *myCanvas;
    const int code = bandType * 10 + sPage;
    const int X = RoundOff(Qr0_Page_LeftMargin);

    int32_t colour = clNone;
    bool bold = false;
    db::Table& mei = mDbm.TblMei;
    const bool gridRow = detailRules && bandType == 2 && GridRowSigns.has_value();
    const bool lineRules =
        gridRow || (detailRules && bandType == 2 && mei.Active() && !mei.Eof());
    // A row's own values only colour or embolden it under these options.
    const bool marked = RemSW == 1 || RemSW == 2 || FuSW == 1 || FuSW == 2 || SouBold;
    bool comment = false;
    Currency su, tan, kin;
    int kouNo = 0;
    int64_t hinCD = 0;
    if (gridRow) {
        // Only the sign is tested below, so the smallest negative raw value stands for any
        // negative amount.
        su = Currency::fromRaw(GridRowSigns->su ? -1 : 0);
        tan = Currency::fromRaw(GridRowSigns->tan ? -1 : 0);
        kin = Currency::fromRaw(GridRowSigns->kin ? -1 : 0);
        hinCD = 1000;
        if (FuSW == 1 && (su.raw() < 0 || tan.raw() < 0 || kin.raw() < 0)) colour = FuColor;
    } else if (lineRules && marked) {
        // Row kind 6 marks a remark line, which follows the RemSW rules.
        comment = int(LineFieldValue(mei, u"fGyoKu"_s).toDouble()) == 6;
        su = LineFieldValue(mei, u"fMSu"_s);
        tan = LineFieldValue(mei, u"fMTan"_s);
        kin = LineFieldValue(mei, u"fKin"_s);
        kouNo = int(LineFieldValue(mei, u"fKouNo"_s).toDouble());
        hinCD = int64_t(LineFieldValue(mei, u"fHinCD"_s).toDouble());
        // RemSW 1 styles the whole remark row. It runs before the negative test, which needs
        // colour still at clNone, so the remark colour wins on a row that is both.
        if (comment && RemSW == 1) {
            bold = RemBold;
            colour = RemColor;
        }
        if (FuSW == 1 && colour == clNone && (su.raw() < 0 || tan.raw() < 0 || kin.raw() < 0))
            colour = FuColor;
    }

    for (const QrControl& c : BandComponents(sender, code)) {
        if (Tag == RunState::Cancelled) break;
        switch (c.kind) {
            case QrKind::Label: {
                const TQELabelEx& l = *c.label;
                // Only a caption of exactly one space is skipped here; an empty one still goes on
                // to the print function.
                if (l.Caption() == u" "_s) break;
                if (!detailRules) {
                    PrintLabelEx(*this, canvas, l, 0, sPosY, X);
                    break;
                }
                if (lineRules && marked) {
                    // The three characters after the page digit are the item number: "KPr21027"
                    // gives 27. Text that is no number gives 0, which matches no item below.
                    const int item = l.Name.mid(5, 3).toInt();
                    if (comment && RemSW == 2) {
                        // RemSW 2 marks just the name labels of a remark row. Both values are set
                        // again for each label, since they outlive the loop pass and would carry
                        // over to the next one.
                        const bool nameLine = item == 26 || item == 150 || item == 323;
                        bold = nameLine && RemBold;
                        colour = nameLine ? RemColor : clNone;
                    } else if (!comment && FuSW == 2) {
                        // FuSW 2 colours only the figure that is negative: quantity -2, price 500
                        // and amount -1000 colour items 27 and 30 and leave 29 plain.
                        const bool negative = (item == 27 && su.raw() < 0) ||
                                              (item == 29 && tan.raw() < 0) ||
                                              (item == 30 && kin.raw() < 0);
                        colour = negative ? FuColor : clNone;
                    }
                    if (SouBold && l.Name.startsWith(u"KPr2"_s) && kouNo == 0 &&
                        !IsItemLineNumber(hinCD))
                        bold = true;
                }
                PrintMeisaiLabel(*this, canvas, l, colour, bold, ScaleFlg, 0, sPosY, X);
                break;
            }
            case QrKind::Shape:
                PrintShapeEx(*this, canvas, *c.shape, sPosY, X);
                break;
            case QrKind::Image:
                PrintImageEx(*this, canvas, *c.image, sPosY, X);
                break;
            case QrKind::LineGrid:
                PrintLineGridEx(*this, canvas, *c.lineGrid, true, sPosY, X);
                break;
            case QrKind::MeisaiGrid:
                PrintMeisaiGridEx(*this, canvas, *c.meisaiGrid, true, sPosY, X);
                break;
            case QrKind::HiroiGrid:
                break;
        }
    }
}

void TFrmQr0::drawFormGrids(bool meisai) {
    if (gateClosed() || !myCanvas) return;
    const int L = EffectivePattern();
    const int D = PgDetailNo[size_t(L)];
    for (const QrControl& c : mForm) {
        if (meisai ? c.kind != QrKind::MeisaiGrid : c.kind != QrKind::LineGrid) continue;
        const int p = pageDigit(c.name());
        int shift = 0;
        if (MisPageNumber <= 1) {
            // The first page takes the grids of page digit 1, whatever the pattern; later pages
            // take those of the digit that serves the pattern.
            if (p != 1) continue;
        } else {
            if (p != D) continue;
            if (!UseDetail[size_t(L)]) {
                // The grid of D(L) moves to L's position and takes L's rows.
                const int64_t height = int64_t(PgGyo[size_t(L)]) * GyoHeight;
                if (meisai) {
                    // This changes the grid object itself, so the new row count and height remain
                    // after the call.
                    c.meisaiGrid->SetRowCount(PgGyo[size_t(L)]);
                    c.meisaiGrid->Size().SetHeight(height);
                } else {
                    c.lineGrid->SetRowCount(PgGyo[size_t(L)]);
                    c.lineGrid->Size().SetHeight(height);
                }
                // The grid was laid out below D's heads, so it moves by the difference: heads of
                // 300 + 100 for L against 500 + 100 for D give -200, which is 20 mm up.
                shift = RoundOff(double(PgHHeight[size_t(L)]) + PgCHeight[size_t(L)] -
                                 PgHHeight[digit(D)] - PgCHeight[digit(D)]);
            }
        }
        // Unlike the bands, which stop only on Cancelled, form grids are drawn only while Tag is
        // Running.
        if (Tag != RunState::Running) continue;
        if (meisai)
            PrintMeisaiGridPage(*this, *myCanvas, *c.meisaiGrid, false, shift, 0);
        else
            PrintLineGridEx(*this, *myCanvas, *c.lineGrid, false, shift, 0);
    }
}

void TFrmQr0::PrintLineGrid(int16_t sPage) {
    (void)sPage;
    drawFormGrids(false);
}

void TFrmQr0::PrintMeisaiGrid(int16_t sPage) {
    (void)sPage;
    drawFormGrids(true);
}

void TFrmQr0::FillLineGrid(int16_t BandType, int16_t sPage, int sPosY) {
    if (gateClosed() || !myCanvas) return;
    const int L = EffectivePattern();
    const int D = PgDetailNo[size_t(L)];
    const QString code = QString::number(BandType * 10 + sPage);
    for (const QrControl& c : mForm) {
        if (Tag == RunState::Cancelled) break;
        if (c.kind != QrKind::MeisaiGrid && c.kind != QrKind::LineGrid) continue;
        // Band and page digits are compared as text, so band 2 on page 1 takes the grids with "21"
        // as fourth and fifth characters.
        if (c.name().mid(3, 2) != code) continue;
        int shift = 0;
        if (MisPageNumber >= 2 && BandType == 2 && !UseDetail[size_t(L)]) {
            // The height of a borrowed detail grid comes from D's detail band height times L's row
            // count. Widening first keeps the product from overflowing an int.
            const int64_t height = int64_t(PgDHeight[digit(D)]) * PgGyo[size_t(L)];
            if (c.meisaiGrid) {
                c.meisaiGrid->SetRowCount(PgGyo[size_t(L)]);
                c.meisaiGrid->Size().SetHeight(height);
            } else {
                c.lineGrid->SetRowCount(PgGyo[size_t(L)]);
                c.lineGrid->Size().SetHeight(height);
            }
            const int d2 = L == 2 ? PgDetailNo[1] : PgDetailNo[2];
            // The heads are looked up through PgHeadNo and PgGHeadNo, so a pattern that uses
            // another's head band is measured by that band's height.
            shift = RoundOff(double(PgHHeight[digit(PgHeadNo[size_t(L)])]) +
                             PgCHeight[digit(PgGHeadNo[size_t(L)])] - PgHHeight[digit(d2)] -
                             PgCHeight[digit(d2)]);
        }
        // The kind test above leaves two cases, so a null meisaiGrid means the line grid is set.
        if (c.meisaiGrid)
            FillMeisaiGridBack(*this, *myCanvas, *c.meisaiGrid, sPosY, shift, 0);
        else
            FillLineGridBack(*this, *myCanvas, *c.lineGrid, sPosY, shift, 0);
    }
}

// Neither page counter is advanced here and the first-page gate is not tested; the caller must do
// both.
void TFrmQr0::PrintNewPage() {
    if (Tag == RunState::Cancelled || !myCanvas) return;
    PrintCanvas& canvas = *myCanvas;
    // An aborted job gets no more page feeds; the drawing goes on unseen until Tag is seen.
    if (!canvas.aborted()) canvas.newPage();
    if (auto* pictures = dynamic_cast<PictureCanvas*>(myCanvas)) MetaPos = pictures->MetaPos();
    canvas.setBrush(QBrush(Qt::white));
    // The fill covers the whole physical page, so it must precede the page's bands or it would
    // paint over them.
    canvas.fillRect(QRect(0, 0, PhyW, PhyH));
    if (OnPrintingPage) OnPrintingPage(PrtPageNumber);
}

}  // namespace qe
