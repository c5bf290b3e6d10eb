#include "shell/StartUp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "platform/SingleInstance.h"
#include "shell/MessageBoxPresenter.h"
#include "shell/QESpr.h"
#include "shell/QEmain.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

int RunProgram(QApplication& app, const StartUpHooks& hooks) {
    SingleInstance lock;
    if (!lock.tryAcquire()) {
        // Another copy of this user is the one the user sees; another user's copy, and a
        // folder the program cannot write, are said.
        const std::optional<QString> why = lock.Refusal();
        if (!why) return 0;
        Msg::error(u"\r\n"_s + *why);
        return 1;
    }

    // Owned here, not by a window, so that every way out frees them in order: the main
    // window first, then the data module, the splash, and the lock last.
    std::unique_ptr<TFrmSpr> splash = std::make_unique<TFrmSpr>();
    FrmSpr = splash.get();
    const ScopeExit clearSplash([] { FrmSpr = nullptr; });
    splash->show();
    // The window system maps the window in its own time and a paint before that is lost: the
    // splash is painted once it can be seen, before the slow start of the data module.
    QElapsedTimer waited;
    waited.start();
    while (splash->windowHandle() && !splash->windowHandle()->isExposed() &&
           waited.elapsed() < 2000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    splash->repaint();
    QGuiApplication::sync();

    setApplicationTitle(u"Tivrel9"_s);
    // What escapes the data module's start, the main window's creation or the loop is shown
    // like any other error and ends the program; the scopes above free what was made.
    try {
        std::unique_ptr<IShellDataModule> dbm =
            hooks.createDataModule ? hooks.createDataModule(*splash) : nullptr;
        // A data module that did not start has said why; the start failed.
        if (!dbm || dbm->Tag() != 0) return 1;

        TFrmMain main(dbm.get());
        if (hooks.mainWindowCreated) hooks.mainWindowCreated(main);
        // Without a window manager (a bare X server) maximising does nothing; the screen's
        // size stands in for it.
        if (const QScreen* screen = main.screen()) main.resize(screen->availableGeometry().size());
        main.showMaximized();
        splash.reset();
        FrmSpr = nullptr;
        // The program gives its window the keyboard itself: a bare X server has no window
        // manager to do it.
        main.activateWindow();
        return hooks.runLoop ? hooks.runLoop() : app.exec();
    } catch (...) {
        reportCurrentException();
        return 1;
    }
}

}  // namespace qe
