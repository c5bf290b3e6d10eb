// Only one copy of the program runs on one program folder: the lock file "qevo9.0.lock" in
// it. A lock left by a copy that has died is taken over.
#pragma once
#include <QString>
#include <memory>
#include <optional>

class QLockFile;

namespace qe {

class SingleInstance {
  public:
    SingleInstance();  // the program folder
    explicit SingleInstance(const QString& folder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another live copy holds the lock, or when the lock file cannot be made.
    bool tryAcquire();
    // After a failed tryAcquire: why, naming the folder, when no other copy holds the lock but
    // the folder is missing and cannot be made or cannot be written; nothing when another copy
    // holds it.
    std::optional<QString> Refusal() const;
    bool isHeld() const;
    void release();

    const QString& lockFileName() const { return mFileName; }

  private:
    QString mFileName;
    std::unique_ptr<QLockFile> mLock;
};

}  // namespace qe
