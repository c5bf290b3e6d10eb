// Only one copy of the program runs on one program folder: the lock file "qevo9.0.lock" in
// it. The lock is the system's lock on the open file, which goes with its holder however that
// ends (killed, crashed, the power cut); what the file holds (its holder's number, for people)
// never decides. A file left behind is taken over by the next copy.
#pragma once
#include <QString>
#include <optional>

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
    bool isHeld() const { return mFd >= 0; }
    // Removes the file while still holding it, so that nobody takes a file about to go.
    void release();

    const QString& lockFileName() const { return mFileName; }

  private:
    QString mFileName;
    int mFd = -1;
    int mError = 0;  // of the last failed tryAcquire; 0 when another copy holds the lock
};

}  // namespace qe
