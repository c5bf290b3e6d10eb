// Only one copy of the program runs on one program folder: the lock file "qevo9.0.lock" in
// it. The lock is the system's lock on the open file, which goes with its holder however that
// ends (killed, crashed, the power cut); what the file holds (its holder's number, for people)
// never decides. A file left behind is taken over by the next copy.
//
// A copy refused because another one runs asks the system who runs it: a copy of the same
// user defers to it in silence, one of another user says which user holds the folder.
#pragma once
#include <sys/types.h>

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace qe {

// The process that holds a whole-file lock (flock) on the file of device dev and inode ino,
// as the system's lock list (the text of /proc/locks) names it; 0 when the list names none or
// the holder is not seen from here (another process namespace).
qint64 FlockHolderIn(QByteArrayView procLocks, quint64 dev, quint64 ino);

// The user a process runs as (its effective user, whose rights it has); nothing when the
// system does not show it.
std::optional<uid_t> ProcessUser(qint64 pid);

// The user that holds a lock: the holder process's when the system shows it, else the lock
// file's owner (the file is its maker's, and a copy that took over another user's file would
// be taken for that user only when the system hides its process).
uid_t LockHolderUser(std::optional<uid_t> processUser, uid_t fileOwner);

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
    // the folder is missing and cannot be made or cannot be written, or when another user's
    // copy holds it (naming that user); nothing when a copy of this user holds it.
    std::optional<QString> Refusal() const;
    // After a failed tryAcquire: the user whose copy holds the lock, when another copy does.
    std::optional<uid_t> holderUser() const { return mHolderUser; }
    bool isHeld() const { return mFd >= 0; }
    // Removes the file while still holding it, so that nobody takes a file about to go.
    void release();

    const QString& lockFileName() const { return mFileName; }

  private:
    QString mFileName;
    int mFd = -1;
    int mError = 0;  // of the last failed tryAcquire; 0 when another copy holds the lock
    std::optional<uid_t> mHolderUser;
};

}  // namespace qe
