// One run of a layout-driven report of the open estimate: the tables it reads held and put
// back, the report form created with the dialog's options, the output chosen (printer,
// preview spool or image file) and the layout's orientation applied to the printer for the
// run only.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Color.h"
#include "data/ZaiGridView.h"
#include "platform/Currency.h"
#include "print/PrintCanvas.h"
#include "print/QEQr0.h"

class QPrinter;

namespace qe {

class TFrmDbm;

// The report kinds of the layout files and the print dialogs; the main window's list
// commands map onto them.
enum class ReportKind : int { Estimate = 1, Material = 2, Cost = 3, Order = 5 };
// The kind character of a layout file ('0' counts as '1'); nothing for other characters.
QChar ReportKindChar(ReportKind kind);

enum class PrintRoute { Printer, Preview, ImageFile };

// The options of the print dialog as the forms take them.
struct ReportOptions {
    bool TateFlg = false;    // keep the printer's own orientation
    bool PrintDate = true;   // print the submission date
    bool GrpMeiFlg = false;  // group repeated names
    bool ScaleFlg = false;   // fit data texts
    uint16_t FuSW = 0;       // negative numbers: 0 off, 1 whole line, 2 number only
    int32_t FuColor = 0x0000FF;
    uint16_t RemSW = 0;      // comment lines: 0 off, 1 whole line, 2 text only
    int32_t RemColor = clWindowText;
    bool RemBold = false;
    bool OnlyPrintedItems = false;  // item 0 lists only items not excluded from printing
    int16_t BukakeSW = 0;    // cost detail: link lines' factors with compound-price rows
    bool Tree = false;       // the estimate as a tree with summary pages
    bool SouBold = false;    // the tree's top-level link lines in bold
    Currency Indent;         // the tree's indentation step in millimetres
};

struct PrintRequest {
    ReportKind kind = ReportKind::Estimate;
    PrintRoute route = PrintRoute::Preview;
    QString layoutFile;  // the whole path
    QString outputFile;  // the image file
    QString jobTitle;
    ReportOptions options;
    int fromPage = 0, toPage = 0;  // 0: no bound
    int copies = 1;
    // Material summary and purchase order: the summary rows as the window shows them, and
    // the supplier choice's text (code, a blank, the name).
    ZaiGridView grid;
    QString supplier;
    // The estimate window printed (its print title and material-summary choice); none for a
    // run without a window.
    IEstimateContext* estimate = nullptr;
};

// What a report run asks of the windows around it, for any report form; every hook may be
// empty (a headless run).
template <class Form>
struct ReportRunHooks {
    // The form is about to run: the progress window takes it for its cancel.
    std::function<void(Form& form)> started;
    std::function<void(int page)> printingPage;
    std::function<void()> processEvents;
    // The pages of a finished preview run; true when the preview asked for a real print.
    std::function<bool(const QString& spool, const QStringList& metaPos, const DeviceValues& device)>
        showPreview;
    // Draws the run on this canvas (owned by the caller) instead of the route's device, given
    // the device values the route would have: a list of what was drawn without pixels.
    std::function<PrintCanvas*(const DeviceValues& device)> canvas;
};
using PrintRunHooks = ReportRunHooks<TFrmQr0>;

// The print options an estimate stores: fPrtOp's 15 characters ("1" set, a missing one "0")
// and the two colours (null or clNone: red and navy).
ReportOptions ReportOptionsOf(const QString& fPrtOp, const QVariant& fPrtColor1,
                              const QVariant& fPrtColor2);
// The character i (from 1) of fPrtOp as set or not.
bool PrintOptionSet(const QString& fPrtOp, int i);

// The printer's orientation as a run found it, put back on every exit (nullptr: no printer).
class PrinterOrientationScope {
  public:
    explicit PrinterOrientationScope(QPrinter* printer);
    ~PrinterOrientationScope();
    PrinterOrientationScope(const PrinterOrientationScope&) = delete;
    PrinterOrientationScope& operator=(const PrinterOrientationScope&) = delete;

  private:
    QPrinter* mPrinter;
    int mOrientation = 0;  // QPageLayout::Orientation
};

// The tables a run reads, held for it and put back on every exit: the data module's header
// on the estimate; its items marked in use, numbered in print order, ranged, filtered ("fFLG
// = 1", and not "fPrtFlg = 1" with OnlyPrintedItems) and on the first; the lines on the primary
// index with the first item's range; the print headings, memo pages and suppliers open; the
// estimate's overflow rows removed. The printer's orientation is put back too.
class PrintRunScope {
  public:
    // The cost detail also keeps the controls of the item classes quiet while it runs.
    PrintRunScope(TFrmDbm& dbm, const QString& misNo, const ReportOptions& options,
                  QPrinter* printer = nullptr, ReportKind kind = ReportKind::Estimate);
    ~PrintRunScope();
    PrintRunScope(const PrintRunScope&) = delete;
    PrintRunScope& operator=(const PrintRunScope&) = delete;

  private:
    struct Held;
    std::unique_ptr<Held> mHeld;
};

// Gives a form the dialog's options that its kind takes.
void ApplyReportOptions(TFrmQr0& form, const ReportOptions& options,
                        ReportKind kind = ReportKind::Estimate);

// A4 at 600 dpi in the orientation, without unprintable margins: the device of a run without
// a printer.
DeviceValues DefaultReportDevice(QrOrientation orientation);

// The image-file route of every print dialog: a PDF on the printer's paper (without a printer,
// the paper of the device the run lays out on) turned as the report asks, replacing fileName only once it is whole. AppError when
// the file cannot be written.
std::unique_ptr<PrintCanvas> OpenImageFile(const QString& fileName, const QPrinter* printer,
                                           QrOrientation orientation, const DeviceValues& device);

// Runs the report. printer: the shared printer (nullptr: no printer queue; a print is then
// refused with "\r\nプリンタが見つかりません"). Messages for refused layouts are shown and
// SilentAbort raised; table and output errors propagate. Done, Cancelled or PrintAgain.
RunState RunEstimateReport(TFrmDbm& dbm, const QString& misNo, QPrinter* printer,
                           const PrintRequest& request, const PrintRunHooks& hooks = {});

// What the layout loader checks the layout's orientation against: the printer's orientation
// and page (nothing without a printer).
void TakePrinterState(TFrmQr0& form, const QPrinter* printer);

// Loads a layout file by its extension: ".rp8", ".rp6", ".rp5", ".rp4", ".rp2" in any case
// through FileLoadPro, anything else through FileLoad.
void LoadReportLayout(TFrmQr0& form, const QString& fileName, int pixelsPerInch);

}  // namespace qe
