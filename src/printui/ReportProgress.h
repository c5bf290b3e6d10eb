// A report run started from a print dialog, under the progress window: known globally while it
// lives, its button cancels the form, and a finished preview's pages are shown over the dialog.
#pragma once
#include <QPushButton>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

#include "platform/ScopeExit.h"
#include "print/PrintRun.h"
#include "printui/PrtDlg1.h"
#include "printui/PrtMsg.h"
#include "printui/prPrev2.h"
#include "widgets/Choosers.h"

class QPrinter;

namespace qe {

// Runs `run` under the progress window captioned `caption` with the job line `jobName`; the
// dialog `owner` stays under it (hiding a dialog that runs modally would end it). The shared
// printer's page range and copies are held for this run only. The run's state goes to
// `state`; what it raised comes back, to be raised once the caller has kept the state.
template <class Form>
std::exception_ptr RunReportWithProgress(
    QWidget* owner, QPrinter* printer, const QString& caption, const QString& jobName,
    RunState& state, const std::function<RunState(ReportRunHooks<Form>&)>& run) {
    std::exception_ptr failed;
    auto progress = std::make_unique<TFrmPMsg2>(printer, owner);
    progress->setWindowTitle(caption);
    progress->SetJobName(jobName);
    FrmPMsg2 = progress.get();
    const ScopeExit global([] { FrmPMsg2 = nullptr; });
    progress->show();
    progress->repaint();
    Form* running = nullptr;
    QObject::connect(progress->Button1, &QPushButton::clicked, progress.get(), [&running] {
        if (running) running->Tag = RunState::Cancelled;
    });
    ReportRunHooks<Form> hooks;
    hooks.started = [&](Form& form) { running = &form; };
    hooks.printingPage = [&](int page) {
        if (progress) progress->SetPrintingPage(page);
    };
    hooks.processEvents = [&] {
        if (progress) progress->ProcessEvents();
    };
    hooks.showPreview = [&](const QString& spool, const QStringList& metaPos,
                            const DeviceValues& device) {
        running = nullptr;
        progress.reset();
        FrmPMsg2 = nullptr;
        TFrmPrv2 preview(spool, metaPos, device, owner);
        return RunModal(preview) == TFrmPrv2::kPrintResult;
    };
    try {
        state = run(hooks);
    } catch (...) {
        failed = std::current_exception();
    }
    running = nullptr;
    progress.reset();
    PrtDlg1().Reset();
    return failed;
}

}  // namespace qe
