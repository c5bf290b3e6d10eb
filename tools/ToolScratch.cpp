#include "ToolScratch.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace qe::tools {

namespace {

// "qevo-<tool>-<pid>-"; the random rest comes from QTemporaryDir.
QString prefixOf(const QString& tool) {
    return u"qevo-"_s + tool + u'-';
}

bool processGone(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

// The name of the run's new folder, once the folders of runs that are gone are removed.
QString newFolderTemplate(const QString& tool) {
    RemoveLeftScratch(tool);
    return QDir::tempPath() + u'/' + prefixOf(tool) +
           QString::number(QCoreApplication::applicationPid()) + u"-XXXXXX"_s;
}

}  // namespace

void RemoveLeftScratch(const QString& tool) {
    const QString prefix = prefixOf(tool);
    const QDir temp(QDir::tempPath());
    const QFileInfoList entries =
        temp.entryInfoList({prefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isDir() || entry.ownerId() != ::geteuid()) continue;
        bool numeric = false;
        const qint64 pid =
            entry.fileName().mid(prefix.size()).section(u'-', 0, 0).toLongLong(&numeric);
        if (!numeric || pid == QCoreApplication::applicationPid()) continue;
        const QString folder = entry.absoluteFilePath();
        SingleInstance run(folder);
        // A number still in use may have been given to another process since the run was
        // killed: the run's lock tells, as it tells another copy of the program. Without a
        // lock the run may be making its folder just now.
        if (!processGone(pid) && (!QFileInfo::exists(run.lockFileName()) || !run.tryAcquire()))
            continue;
        QDir(folder).removeRecursively();
    }
}

ToolScratch::ToolScratch(const QString& tool) : mDir(newFolderTemplate(tool)) {
    if (!mDir.isValid()) return;
    mLock = std::make_unique<SingleInstance>(mDir.path());
    mLock->tryAcquire();
}

}  // namespace qe::tools
