// What the writer, the reader and the snapshots share: the output file and the file names.
#include "store/Qeio8.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <functional>

#include "data/QETbl.h"
#include "platform/FileReplace.h"
#include "platform/Msg.h"
#include "platform/SystemError.h"
#include "store/Qeio8_Fields.h"
#include "store/StoreSteps.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace store {

namespace {

QByteArray nativePath(const QString& fileName) {
    return QFile::encodeName(fileName);
}

const QString kNotCreated = u"ファイル \"%1\" を作成できません。%2"_s;
const QString kNotWritten = u"ファイル \"%1\" に書き込めません。%2"_s;

}  // namespace

RecordFile::RecordFile(const QString& fileName) : mName(fileName) {
    QString why;
    const std::optional<SaveTarget> target = ResolveSaveTarget(fileName, &why);
    if (!target) throw FileWriteError(fileName, why);
    mTarget = *target;
    mWork = mTarget.path + u".tmp"_s;
    const QByteArray work = nativePath(mWork);
    bool held = false;  // the work file at its name, locked by this save
    try {
        for (int attempt = 0; mFd < 0; ++attempt) {
            mFd = ::open(work.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (mFd < 0) fail(kNotCreated, WhyNotCreated(errno));
            if (const auto& opened = storeSteps().workFileOpened) opened();
            if (::flock(mFd, LOCK_EX | LOCK_NB) != 0) {
                ::close(mFd);
                mFd = -1;
                fail(kNotCreated, u"他のプログラムが保存中です。"_s);
            }
            if (HeldFileIsAt(mFd, work)) break;
            ::close(mFd);
            mFd = -1;
            if (attempt == 8)
                fail(kNotCreated, u"他のプログラムが保存中です。"_s);
        }
        held = true;
        // What a killed save left behind is written over. The work file may be one a killed save
        // left with other permissions: it gets the replaced file's, or a new file's of the user.
        if (::ftruncate(mFd, 0) != 0 ||
            ::fchmod(mFd, mode_t(mTarget.exists ? 0600 : NewFileMode())) != 0)
            fail(kNotCreated, SystemErrorText(errno));
        mBuf.reserve(kFlushAt + 64 * kEstimateRecordSize);
    } catch (...) {
        // No destructor follows a failed constructor: the descriptor, and with it the lock, is
        // let go here, so that a later save of the same file is not refused as someone else's.
        if (mFd >= 0) {
            if (held) ::unlink(work.constData());
            ::close(mFd);
            mFd = -1;
        }
        throw;
    }
}

RecordFile::~RecordFile() {
    if (mFd < 0) return;
    if (!mCommitted) ::unlink(nativePath(mWork).constData());
    ::close(mFd);
}

void RecordFile::fail(const QString& what, const QString& why) const {
    throw FileWriteError(what.arg(mName, why), mName, why);
}

void RecordFile::flush() {
    if (!WriteAllTo(mFd, mBuf)) fail(kNotWritten, SystemErrorText(errno));
    mBuf.resize(0);
}

void RecordFile::commit() {
    flush();
    if (::fsync(mFd) != 0) fail(kNotWritten, SystemErrorText(errno));
    if (QString why; !MoveOverTarget(mWork, mTarget, &why)) fail(kNotWritten, why);
    mCommitted = true;
    // Work files of saves that were killed, of files of the same kind.
    if (const QFileInfo target(mTarget.path); !target.suffix().isEmpty())
        RemoveUnheldWorkFiles(target.absolutePath(), {u"*."_s + target.suffix() + u".tmp"_s});
}

std::unique_ptr<db::Table> OwnCursor(db::Table& source) {
    auto table = std::make_unique<db::Table>(source.GetDatabase(), source.TableName());
    table->Open();
    return table;
}

}  // namespace store

QString UndoSnapshotFile(int n) {
    // A folder of their own: the item-master screen keeps files of the same names.
    return PrivateWorkFolder() + u"/undo/temp00"_s + QString::number(n) + u".dat"_s;
}

QString BackupCopyFile(const QString& backUpFName) {
    return gBackupDir + u"~="_s + backUpFName + u".tq9"_s;
}

}  // namespace qe
