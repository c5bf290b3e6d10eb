// Only one copy of the program runs on one program folder: the lock file "qevo9.0.lock" in
// it. A lock left by a copy that has died is taken over.
#pragma once
#include <QString>
#include <memory>

class QLockFile;

namespace qe {

class SingleInstance {
  public:
    SingleInstance();  // the program folder
    explicit SingleInstance(const QString& folder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another live copy holds the lock.
    bool tryAcquire();
    bool isHeld() const;
    void release();

    const QString& lockFileName() const { return mFileName; }

  private:
    QString mFileName;
    std::unique_ptr<QLockFile> mLock;
};

}  // namespace qe
