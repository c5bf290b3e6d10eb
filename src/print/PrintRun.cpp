/*
 * Carries one report from request to drawn pages. RunEstimateReport refuses a missing printer or
 * layout file, then PrintRunScope takes hold of the tables and the printer's orientation and
 * ranges the items. The form of the kind gets its options and the printer's state, loads its
 * layout and draws on a canvas. The order matters: the layout decides the orientation, the
 * orientation decides the device values, and the canvas is opened from those. Putting things back
 * rests on destructors, so a refusal, a cancel or an exception needs no cleanup code of its own.
 */
#include "print/PrintRun.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <algorithm>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "print/PrintDevices.h"
#include "print/QEQr1.h"
#include "print/QEQr1s.h"
#include "print/QEQr2.h"
#include "print/QEQr3.h"
#include "print/QEQr6.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

QChar ReportKindChar(ReportKind kind) {
    // The enum's values are the digits themselves: Order has the value 5 and gives '5'.
    return QChar(u'0' + int(kind));
}

bool PrintOptionSet(const QString& fPrtOp, int i) {
    // A position past the end counts as not set, so a short or empty string is allowed. With
    // "101", position 3 is set and position 4 is not.
    return i >= 1 && i <= fPrtOp.size() && fPrtOp[i - 1] == u'1';
}

ReportOptions ReportOptionsOf(const QString& op, const QVariant& color1, const QVariant& color2) {
    auto colour = [](const QVariant& v, int32_t fallback) {
        if (v.isNull() || !v.isValid()) return fallback;
        const int32_t c = int32_t(v.toLongLong());
        return c == clNone ? fallback : c;
    };
    ReportOptions o;
    o.TateFlg = PrintOptionSet(op, 1);
    // Positions 3 and 11 are stored the other way round: a set character turns the option off. An
    // empty string therefore gives PrintDate and OnlyPrintedItems as true, while the options read
    // directly are false.
    o.PrintDate = !PrintOptionSet(op, 3);
    o.GrpMeiFlg = PrintOptionSet(op, 4);
    // Two characters make three states: without position 6 the value is 0 whatever position 7
    // says, with both it is 1, and with position 6 alone it is 2. RemSW reads positions 8 and 9 in
    // the same way.
    o.FuSW = !PrintOptionSet(op, 6) ? 0 : PrintOptionSet(op, 7) ? 1 : 2;
    // Red is in the low byte, so this fallback is red and the 0x800000 below is navy.
    o.FuColor = colour(color1, 0x0000FF);
    o.RemSW = !PrintOptionSet(op, 8) ? 0 : PrintOptionSet(op, 9) ? 1 : 2;
    o.RemColor = o.RemSW == 0 ? clWindowText : colour(color2, 0x800000);
    o.RemBold = PrintOptionSet(op, 10);
    o.OnlyPrintedItems = !PrintOptionSet(op, 11);
    o.ScaleFlg = PrintOptionSet(op, 12);
    o.BukakeSW = PrintOptionSet(op, 5) ? 1 : 0;
    o.Tree = PrintOptionSet(op, 13);
    // Bold link lines exist in the tree only, so position 14 counts only together with 13. Indent
    // is not part of the string and keeps its default here; the caller sets it.
    o.SouBold = o.Tree && PrintOptionSet(op, 14);
    return o;
}

std::unique_ptr<PrintCanvas> OpenImageFile(const QString& fileName, const QPrinter* printer,
                                           QrOrientation orientation, const DeviceValues& device) {
    // Without a printer the paper is the device's own: A4, or the wider paper of a list.
    const double w = device.physicalWidth * 72.0 / std::max(device.dpiX, 1);
    // Pixels become points, 72 to the inch: 4961 by 7016 pixels at 600 dpi are about 595.3 by
    // 841.9 points, which is A4. The lower bound of 1 keeps a dpi of 0 from dividing by zero.
    const double h = device.physicalHeight * 72.0 / std::max(device.dpiY, 1);
    // The short side goes first because the turn is given separately below; a size that was
    // already landscape would be turned a second time. The fuzzy match lets a rounded size still
    // be recognised as a standard paper.
    const QPageSize size = printer ? printer->pageLayout().pageSize()
                                   : QPageSize(QSizeF(std::min(w, h), std::max(w, h)),
                                               QPageSize::Point, {}, QPageSize::FuzzyMatch);
    const auto turn =
        orientation == QrOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    auto p = std::make_unique<PdfCanvas>(fileName, size, turn, printer ? device.dpiX : 600);
    if (!p->isActive())
        throw FileWriteError(u"\"%1\" に書き込めません。%2"_s.arg(fileName, p->why()), fileName,
                             p->why());
    return p;
}

DeviceValues DefaultReportDevice(QrOrientation orientation) {
    // 210 by 297 mm at 600 dpi, rounded: 210 * 600 / 25.4 is 4960.6 and 297 * 600 / 25.4 is
    // 7015.7.
    DeviceValues d{600, 600, 4961, 7016, 0, 0};
    if (orientation == QrOrientation::Landscape) std::swap(d.physicalWidth, d.physicalHeight);
    return d;
}

void TakePrinterState(TFrmQr0& form, const QPrinter* printer) {
    if (!printer) return;
    const QPageLayout pl = printer->pageLayout();
    form.Printer.known = true;
    form.Printer.orientation = pl.orientation() == QPageLayout::Landscape
                                   ? QrOrientation::Landscape
                                   : QrOrientation::Portrait;
    // The full rectangle is the whole sheet with its margins, already turned to the page's
    // orientation, in pixels of the printer's current resolution.
    form.Printer.page = pl.fullRectPixels(printer->resolution()).size();
}

void LoadReportLayout(TFrmQr0& form, const QString& fileName, int pixelsPerInch) {
    static const QStringList kPro = {u"rp8"_s, u"rp6"_s, u"rp5"_s, u"rp4"_s, u"rp2"_s};
    if (kPro.contains(QFileInfo(fileName).suffix().toLower()))
        form.FileLoadPro(fileName, pixelsPerInch);
    else
        form.FileLoad(fileName, pixelsPerInch);
}

namespace {

QPageLayout::Orientation pageOrientation(QrOrientation o) {
    return o == QrOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The estimate's tables as the report reads them: the header on the estimate, its items in
// print order with the range, filter and index of the run, the lines on the primary index.
void prepareTables(TFrmDbm& d, const QString& misNo, const ReportOptions& options,
                   ReportKind kind) {
    db::Table& ken = d.TblKen;
    if (!ken.Locate(u"fMisNo"_s, {misNo}))
        throw AppError(u"見積データが見つかりません"_s);
    d.SetKouFlgAll(misNo);
    db::Table& kbn = d.TblKbn;
    // A range or filter left from earlier use would hide items from the steps below, so both are
    // dropped before the order is settled.
    kbn.CancelRange();
    kbn.SetFiltered(false);
    // Only the setting "0" has the items numbered anew and read through KbnIX3; with other values
    // they are read through KbnIX2 without that numbering.
    if (d.SettingsField(u"fJyun"_s).toString() == u"0"_s) {
        d.TblMei.CancelRange();
        int16_t counter = 0;
        d.SetKbnIndex(0, counter);
        kbn.SetIndexName(u"KbnIX3"_s);
    } else {
        kbn.SetIndexName(u"KbnIX2"_s);
    }
    // The range's keys belong to the index in force, so the index is chosen first. Equal ends keep
    // just this estimate's items.
    kbn.SetRange({misNo}, {misNo});
    // An item whose flag was never written (null) is not excluded from printing.
    const bool onlyPrinted = options.OnlyPrintedItems && kind == ReportKind::Estimate;
    // Leaving out excluded items is for the estimate alone; the other kinds list each item in use
    // even when OnlyPrintedItems is set.
    kbn.SetFilter(onlyPrinted ? u"(fFLG = 1) and (fPrtFlg <> 1)"_s : u"fFLG = 1"_s);
    kbn.SetFiltered(true);
    kbn.First();
    db::Table& mei = d.TblMei;
    mei.SetIndexName(QString());
    // An estimate without a matching item ranges its lines on item number 0.
    const int kouNo = kbn.Eof() ? 0 : kbn.FieldByName(u"fKouNo"_s).AsInteger();
    mei.SetRange({misNo, kouNo}, {misNo, kouNo});
    d.DeletePrtMeiFile(misNo);
}

}  // namespace

PrinterOrientationScope::PrinterOrientationScope(QPrinter* printer) : mPrinter(printer) {
    if (mPrinter) mOrientation = int(mPrinter->pageLayout().orientation());
}

PrinterOrientationScope::~PrinterOrientationScope() {
    if (mPrinter) mPrinter->setPageOrientation(QPageLayout::Orientation(mOrientation));
}

// What a run borrows, kept together so that one destructor returns it. Members are destroyed in
// reverse order: the orientation first, then the quiet controls, then the tables, so the controls'
// guard ends while the scope on its table still stands.
struct PrintRunScope::Held {
    Held(TFrmDbm& d, QPrinter* printer, bool quietClasses)
        : ken(d.TblKen, {}), kbn(d.TblKbn), mei(d.TblMei), prh(d.TblPrh), mem(d.TblMem),
          hat(d.TblHat), pmei(d.TblPMei), hme(d.TblHme), quiet(d.TblHme, quietClasses),
          orientation(printer) {}
    db::TableScope ken, kbn, mei, prh, mem, hat, pmei, hme;
    db::QuietControls quiet;
    PrinterOrientationScope orientation;
};

PrintRunScope::PrintRunScope(TFrmDbm& dbm, const QString& misNo, const ReportOptions& options,
                             QPrinter* printer, ReportKind kind)
    : mHeld(std::make_unique<Held>(dbm, printer, kind == ReportKind::Cost)) {
    // The tables are already held when this changes them. If it throws, for instance on an unknown
    // estimate, the destructor of this class does not run, but mHeld is a finished member and is
    // destroyed, which puts everything back.
    prepareTables(dbm, misNo, options, kind);
}

// Defined here because the unique_ptr needs the complete Held to delete it, and the header only
// declares that type.
PrintRunScope::~PrintRunScope() = default;

// Options a kind does not take are left alone, so the form keeps its own defaults for them. An
// order gets the first three only, a material summary also the date and negative-number settings.
// OnlyPrintedItems is not passed on, since the table filter has already applied it.
void ApplyReportOptions(TFrmQr0& form, const ReportOptions& o, ReportKind kind) {
    form.TateFlg = o.TateFlg;
    form.GrpMeiFlg = o.GrpMeiFlg;
    form.ScaleFlg = o.ScaleFlg;
    if (kind != ReportKind::Order) {
        form.PrintDate = o.PrintDate;
        form.FuSW = o.FuSW;
        form.FuColor = o.FuColor;
    }
    if (kind == ReportKind::Estimate || kind == ReportKind::Cost) {
        form.RemSW = o.RemSW;
        form.RemColor = o.RemColor;
        form.RemBold = o.RemBold;
    }
    if (kind == ReportKind::Estimate && o.Tree) {
        form.mySouFlg = true;
        form.myIndent = o.Indent;
        form.SouBold = o.SouBold;
    }
    // Decided by the form's type instead of kind, because the field belongs to TFrmQr3.
    if (auto* cost = dynamic_cast<TFrmQr3*>(&form)) cost->BukakeSW = o.BukakeSW;
}

RunState RunEstimateReport(TFrmDbm& d, const QString& misNo, QPrinter* printer,
                           const PrintRequest& request, const PrintRunHooks& hooks) {
    // Preview and image file run without a printer; only this route needs one, and the dereference
    // at OpenPrinterCanvas relies on this test. Both refusals come before the scope, so the tables
    // are still untouched while the message is shown.
    if (request.route == PrintRoute::Printer && !printer) {
        Msg::warning(u"\r\nプリンタが見つかりません"_s);
        throw SilentAbort{};
    }
    if (!QFileInfo::exists(request.layoutFile)) {
        Msg::warning(u"\r\nレポートファイルが見つかりません"_s);
        throw SilentAbort{};
    }

    // Declared before the form and the canvas, so it is destroyed after them and they end while
    // the tables are still held.
    const PrintRunScope held(d, misNo, request.options, printer, request.kind);

    // The form of the kind, with its own run and its own refusal of empty pages.
    std::unique_ptr<TFrmQr1> made;
    // Both calls go to the concrete form class through a bare pointer taken before the form moves
    // into made. Moving the unique_ptr does not move the object, so the pointer holds for as long
    // as made owns the form.
    std::function<void(PrintCanvas&)> print;
    std::function<void(const QString&)> check;
    switch (request.kind) {
        case ReportKind::Estimate:
            if (request.options.Tree) {
                TFrmQr1s::ResetOwnPageFlags(d, misNo);
                auto f = std::make_unique<TFrmQr1s>(d);
                print = [p = f.get()](PrintCanvas& c) { p->PrintMyReport(c); };
                check = [p = f.get()](const QString& n) { p->CheckPatternRows(n); };
                made = std::move(f);
            } else {
                auto f = std::make_unique<TFrmQr1>(d);
                print = [p = f.get()](PrintCanvas& c) { p->PrintMyReport(c); };
                check = [p = f.get()](const QString& n) { p->CheckPatternRows(n); };
                made = std::move(f);
            }
            break;
        case ReportKind::Cost: {
            auto f = std::make_unique<TFrmQr3>(d);
            print = [p = f.get()](PrintCanvas& c) { p->PrintMyReport(c); };
            check = [p = f.get()](const QString& n) { p->CheckPatternRows(n); };
            made = std::move(f);
            break;
        }
        case ReportKind::Material: {
            auto f = std::make_unique<TFrmQr2>(d, request.grid);
            print = [p = f.get()](PrintCanvas& c) { p->PrintMyReport(c); };
            check = [p = f.get()](const QString& n) { p->CheckGridRows(n); };
            made = std::move(f);
            break;
        }
        case ReportKind::Order: {
            auto f = std::make_unique<TFrmQr6>(d, request.grid, request.supplier);
            print = [p = f.get()](PrintCanvas& c) { p->PrintMyReport(c); };
            check = [p = f.get()](const QString& n) { p->CheckGridRows(n); };
            made = std::move(f);
            break;
        }
    }
    // Reached when kind holds a number outside the enumerators, such as 4 cast from an integer.
    if (!made) throw AppError(u"この種類のレポートは印刷できません"_s);
    TFrmQr1& form = *made;
    // An image file counts as a preview too: PrevFlg is true for both routes off the printer, and
    // OutputFileFlg tells them apart.
    form.PrevFlg = request.route != PrintRoute::Printer;
    form.OutputFileFlg = request.route == PrintRoute::ImageFile;
    form.OutputFileName = request.outputFile;
    ApplyReportOptions(form, request.options, request.kind);
    // Clamped before narrowing to 16 bits, where 70000 would wrap to 4464. Here it becomes 999,
    // and a negative page becomes 0, no bound.
    form.Qr0_PrinterSettings_FirstPage = uint16_t(std::clamp(request.fromPage, 0, 999));
    form.Qr0_PrinterSettings_LastPage = uint16_t(std::clamp(request.toPage, 0, 999));
    TakePrinterState(form, printer);
    form.Estimate = request.estimate;
    LoadReportLayout(form, request.layoutFile, ScreenPixelsPerInch());
    // Needs the loaded layout, and comes before a canvas is opened, so a refused layout starts no
    // print job and no output file.
    check(QFileInfo(request.layoutFile).fileName());

    // The device of the run: the printer in the layout's orientation, or A4 at 600 dpi.
    DeviceValues device = DefaultReportDevice(form.Qr0_Page_Orientation);
    if (printer) {
        // Turned before the device is read, because the page's width and height change places with
        // it. The scope above turns the printer back.
        printer->setPageOrientation(pageOrientation(form.Qr0_Page_Orientation));
        device = PrinterCanvas::deviceOf(*printer);
    }
    form.SetReferenceDevice(device);
    form.OnPrintingPage = hooks.printingPage;
    form.ProcessEvents = hooks.processEvents;
    if (hooks.started) hooks.started(form);

    std::unique_ptr<PrintCanvas> canvas;
    PrintCanvas* given = nullptr;
    // With a canvas from the hook the route's own device is not opened. A null answer is an error
    // and does not fall back to the route. The margins are cleared in a copy, since device is used
    // again below.
    if (hooks.canvas) {
        DeviceValues d = device;
        // The image file's pages have no unprintable margins.
        if (request.route == PrintRoute::ImageFile) d.offsetX = d.offsetY = 0;
        given = hooks.canvas(d);
        if (!given) throw AppError(u"印刷の出力先がありません"_s);
    }
    if (!given) switch (request.route) {
        case PrintRoute::Printer:
            canvas = OpenPrinterCanvas(*printer, request.copies, request.jobTitle);
            break;
        case PrintRoute::Preview: {
            auto p = std::make_unique<PictureCanvas>(device, programFile(u"prv.dat"_s));
            if (!p->isActive())
                throw AppError(u"\"%1\" に書き込めません。"_s.arg(programFile(u"prv.dat"_s)));
            canvas = std::move(p);
            break;
        }
        case PrintRoute::ImageFile:
            canvas = OpenImageFile(request.outputFile, printer, form.Qr0_Page_Orientation, device);
            break;
    }

    PrintCanvas& target = given ? *given : *canvas;
    try {
        print(target);
    } catch (...) {
        // A report that fails midway must not go out as a finished job, so the printer canvas is
        // aborted before it is destroyed. The cast gives null for the other canvases and for a run
        // on the hook's canvas, which leaves canvas empty.
        if (auto* p = dynamic_cast<PrinterCanvas*>(canvas.get())) p->abort();
        throw;
    }
    // A cancel is no exception: the print call returns normally and the form's Tag tells.
    if (form.Tag == RunState::Cancelled) {
        if (auto* p = dynamic_cast<PrinterCanvas*>(canvas.get())) p->abort();
        return RunState::Cancelled;
    }
    if (request.route == PrintRoute::Preview && hooks.showPreview && !given) {
        const QString spool = programFile(u"prv.dat"_s);
        // Lets go of the spool before the preview opens it. target refers to this canvas and may
        // not be used from here on. The tables stay held, and the printer turned, for as long as
        // showPreview runs.
        canvas.reset();
        if (hooks.showPreview(spool, form.MetaPos, device)) return RunState::PrintAgain;
    }
    return RunState::Running;
}

}  // namespace qe
