// A list's run from its print dialog: what the run tells its caller (the form that runs, the
// page being printed, the finished preview), and the progress window over the run, known
// globally while it lives, whose button cancels the form.
#pragma once
#include <QPageLayout>
#include <QPushButton>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

#include "platform/ProgramFolder.h"
#include "print/PrintDevices.h"
#include "print/PrintRun.h"
#include "printui/PrtDlg1.h"
#include "printui/ReportProgress.h"
#include "widgets/Choosers.h"

class QCheckBox;
class QGroupBox;
class QVBoxLayout;
class QLabel;
class QListWidget;
class QPrinter;

namespace qe {

class PrintCanvas;
class TFrmQr0;
enum class QrOrientation : uint8_t;
struct DeviceValues;

// The screen resolution a list dialog works with: pixels when above 0 (tests), else the
// screen's own as the environment reports it.
int ListScreenDpi(int pixels = 0);
QPageLayout::Orientation ListPageOrientation(QrOrientation orientation);

// The widgets a list dialog shows its layouts with, added to box: the report-file box with its
// list and paper label, the options box with "fit to the printer's paper", and the grid box
// whose pixel choice names the other screen resolution (off on any other screen).
struct LayoutChooserWidgets {
    QGroupBox *files = nullptr, *options = nullptr, *grid = nullptr;
    QListWidget* list = nullptr;
    QLabel* paper = nullptr;
    QCheckBox *fitPaper = nullptr, *fPixel = nullptr;
};
LayoutChooserWidgets AddLayoutChooser(QWidget& dialog, QVBoxLayout& box, int screenPixels);

// The choice to print into a PDF file instead of the printer, added to box: while it is
// checked the print button reads "出力(&P)" and the preview is off.
QCheckBox* AddImageFileChoice(QWidget& dialog, QVBoxLayout& box, QPushButton& print,
                              QPushButton& preview);
// The file a print of the dialog writes: empty without the choice; when the choice is checked,
// the file the user names (empty when cancelled: `cancelled` is set then).
QString ListImageFile(QWidget* dialog, const QCheckBox& choice, const QString& docTitle,
                      bool& cancelled);

// A list dialog's layout list: the files of one kind from the report folder, the unusable
// ones greyed; returns each entry's info string. With none, print and preview are off.
QStringList FillLayoutList(QListWidget& list, int kind, QPushButton& print, QPushButton& preview);
// The chosen entry: print and preview only for a usable layout, its paper named, and the
// pixel choice offered where the layout leaves it open on a 96 or 120 dpi screen.
void ShowLayoutChoice(const QString& info, int screenPixels, QPushButton& print,
                      QPushButton& preview, QLabel& paper, QCheckBox& fPixel,
                      const QCheckBox* imageFile = nullptr);

// A layout whose first or following pages hold no rows would never get through a list: the
// message is shown and SilentAbort raised before anything is drawn.
void CheckListPatternRows(const TFrmQr0& form, const QString& fileName);

// Where a run draws when its caller gives no canvas: the preview's spool "prv.dat", the PDF
// imageFile when one is named, or the printer with its copies and document name. AppError when
// none can be opened.
std::unique_ptr<PrintCanvas> OpenListOutput(QPrinter* printer, bool preview, int copies,
                                            const QString& docName, const DeviceValues& device,
                                            const QString& imageFile, QrOrientation orientation);
// A run asked for the printer (neither preview nor file) while there is none: the message is
// shown and SilentAbort raised.
void RefuseWithoutPrinter(const QPrinter* printer, bool preview, const QString& imageFile,
                          bool canvasGiven);

// Prints the form's pages on target; a failure or a cancel aborts the printer's job (owned:
// the output the run opened, nullptr for a caller's canvas). False when cancelled.
template <class Form>
bool PrintListPages(Form& form, PrintCanvas& target, PrintCanvas* owned) {
    auto abortJob = [&] {
        if (auto* p = dynamic_cast<PrinterCanvas*>(owned)) p->abort();
    };
    try {
        form.PrintMyReport(target);
    } catch (...) {
        abortJob();
        throw;
    }
    if (form.Tag != RunState::Cancelled) return true;
    abortJob();
    return false;
}

// Prints a layout-driven list form that is ready to run: on the printer's device (turned as the
// layout asks) or the layout's default one, onto the hooks' canvas, the printer or the preview
// spool, whose pages go to the hooks' preview.
template <class Form>
RunState PrintLayoutList(Form& form, QPrinter* printer, bool preview, int copies,
                         const QString& docName, const QString& imageFile,
                         const ReportRunHooks<Form>& hooks) {
    using namespace Qt::Literals::StringLiterals;
    DeviceValues device = DefaultReportDevice(form.Qr0_Page_Orientation);
    if (printer) {
        printer->setPageOrientation(ListPageOrientation(form.Qr0_Page_Orientation));
        device = PrinterCanvas::deviceOf(*printer);
    }
    // The image file's pages have no unprintable margins.
    if (preview || !imageFile.isEmpty()) device.offsetX = device.offsetY = 0;
    form.SetReferenceDevice(device);
    form.OnPrintingPage = hooks.printingPage;
    form.ProcessEvents = hooks.processEvents;
    if (hooks.started) hooks.started(form);

    std::unique_ptr<PrintCanvas> owned;
    PrintCanvas* given = hooks.canvas ? hooks.canvas(device) : nullptr;
    if (hooks.canvas && !given) throw AppError(u"印刷の出力先がありません"_s);
    if (!given)
        owned = OpenListOutput(printer, preview, copies, docName, device, imageFile,
                               form.Qr0_Page_Orientation);
    PrintCanvas& target = given ? *given : *owned;
    if (!PrintListPages(form, target, owned.get())) return RunState::Cancelled;
    if (preview && !given && hooks.showPreview) {
        owned.reset();
        if (hooks.showPreview(programFile(u"prv.dat"_s), form.MetaPos, device))
            return RunState::PrintAgain;
    }
    return RunState::Running;
}

// The print dialog's copies and page range (none for all pages) into a list's request.
template <class Request>
void TakeCopiesAndRange(Request& request, const TPrtDlg1& dlg) {
    request.copies = dlg.Copies;
    if (!dlg.AllPages) {
        request.fromPage = dlg.FromPage;
        request.toPage = dlg.ToPage;
    }
}

// The screen resolution a list lays its layout out at: the screen's (pixels when above 0), or
// the other of 96 and 120 when the offered pixel choice is checked.
int ListLayoutPixels(int screenPixels, const QCheckBox& fPixel);

}  // namespace qe
