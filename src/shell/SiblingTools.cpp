/*
 * Turns a program name into an absolute path and starts it, reporting failures to the user.
 * Launcher and folder are read from the shared wiring at each call, so a replacement takes effect
 * with the next start.
 */
#include "shell/SiblingTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "platform/Msg.h"
#include "shell/ShellSeam.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {
ProcessLauncher& launcher() {
    return shellWiring().launcher;
}
QString& folder() {
    return shellWiring().siblingFolder;
}
}  // namespace

ProcessLauncher setProcessLauncher(ProcessLauncher l) {
    // After the swap the parameter holds the previous launcher, which is what the caller gets
    // back.
    std::swap(launcher(), l);
    return l;
}

QString setSiblingFolder(const QString& f) {
    QString old = folder();
    folder() = f;
    return old;
}

QString siblingPath(const QString& name) {
    const QString dir = folder().isEmpty() ? QCoreApplication::applicationDirPath() : folder();
    return QDir(dir).absoluteFilePath(name);
}

bool startSibling(const QString& name) {
    const QString path = siblingPath(name);
    if (!QFileInfo(path).isFile()) {
        Msg::error(u"\r\nプログラムが見つかりません。\r\n"_s + path);
        return false;
    }
    // An empty launcher tests false. A detached start reports only that the program began, not how
    // it ended.
    const bool started = launcher() ? launcher()(path, {}) : QProcess::startDetached(path, {});
    if (!started) Msg::error(u"\r\nプログラムを起動できませんでした。\r\n"_s + path);
    return started;
}

}  // namespace qe
