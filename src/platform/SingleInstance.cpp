#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include "platform/ProgramFolder.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

SingleInstance::SingleInstance() : SingleInstance(programFolder()) {}

SingleInstance::SingleInstance(const QString& folder)
    : mFileName(QDir(folder).filePath(u"qevo9.0.lock"_s)),
      mLock(std::make_unique<QLockFile>(mFileName)) {
    // Never stale by age: the program holds it for as long as it runs. A lock whose owner
    // process is gone is still recognised as stale and removed.
    mLock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire() {
    if (mLock->isLocked()) return true;
    return mLock->tryLock(0);
}

std::optional<QString> SingleInstance::Refusal() const {
    const QLockFile::LockError error = mLock->error();
    if (error != QLockFile::PermissionError && error != QLockFile::UnknownError)
        return std::nullopt;
    const QString folder = QDir::toNativeSeparators(QFileInfo(mFileName).absolutePath());
    if (!QFileInfo(folder).isDir())
        return u"プログラムフォルダ \"%1\" を作成できません。"_s.arg(folder);
    return u"プログラムフォルダ \"%1\" に書き込めません。"_s.arg(folder);
}

bool SingleInstance::isHeld() const {
    return mLock->isLocked();
}

void SingleInstance::release() {
    mLock->unlock();
}

}  // namespace qe
