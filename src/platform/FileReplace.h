// How every writer of the program replaces a file: the bytes go to a temporary file in the
// folder of the file replaced, which is renamed over it only once it is whole, so a failure never
// leaves a partial file where the good one was. A save onto a symbolic link replaces the regular
// file the link leads to (the link stays a link); a folder, a device, a pipe, a link to one of
// them or a link to nothing is refused before a byte is written. A new file gets the permissions
// of the user's new files (the umask holds); a replaced file keeps its own.
#pragma once
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/Msg.h"

namespace qe {

// Where a save of a name lands.
struct SaveTarget {
    QString path;  // the regular file replaced, or the new file
    bool exists = false;
    unsigned mode = 0;   // the replaced file's permission bits
    unsigned group = 0;  // and its group
};

// The target of a save of fileName; nothing, with the reason in *why, when it is refused.
std::optional<SaveTarget> ResolveSaveTarget(const QString& fileName, QString* why = nullptr);

// The permissions a new file of the user gets: 0666 less the process's umask.
unsigned NewFileMode();

// "ファイル "name" を作成できません。" and the reason.
QString UnwritableFileMessage(const QString& fileName, const QString& why);

// Why a new file could not be made in its folder, for errno value `error`: the folder's state
// where that is the cause, else the system's reason (a full disk says so).
QString WhyNotCreated(int error);

// A file that could not be created or written: the message names it, and the reason alone is
// kept for a caller that names another file (the estimate a work file stands for).
class FileWriteError : public AppError {
  public:
    // UnwritableFileMessage(fileName, why).
    FileWriteError(const QString& fileName, const QString& why);
    FileWriteError(const QString& message, const QString& fileName, const QString& why)
        : AppError(message), mFileName(fileName), mWhy(why) {}
    const QString& fileName() const { return mFileName; }
    const QString& why() const { return mWhy; }

  private:
    QString mFileName, mWhy;
};

// Gives the whole file `work` (in the target's folder, written and closed) the replaced file's
// permissions and renames it over the target, durably. False with the reason in *why; work is
// left for the caller to remove.
bool MoveOverTarget(const QString& work, const SaveTarget& target, QString* why = nullptr);

// How a replacement that keeps the previous version ended.
enum class KeptReplace {
    Replaced,     // the work file has the target's name, the previous version the kept name
    KeptExists,   // another file has the kept name already: nothing was done
    NotKept,      // the kept name could not be made (the reason in *why)
    NotReplaced,  // the work file could not take the target's place (the reason in *why)
};

// Renames the whole work file over the existing target (MoveOverTarget) and keeps the file it
// replaces under the name `kept` in the same folder without copying a byte: as a second name
// (a hard link) made first, so that a file is always at the target's name, or, where the file
// system has no hard links, by renaming the target to `kept` and back should the work file
// not take its place. A `kept` that is only a second name of the target itself (a replacement
// cut short left it) is taken away first; any other file there is never touched. Whatever
// fails, the target is as it was, nothing new is at `kept`, and work is left for the caller.
KeptReplace ReplaceKeepingPrevious(const QString& work, const SaveTarget& target,
                                   const QString& kept, QString* why = nullptr);

// Writes to an open file descriptor through the system's own calls, buffered, and keeps the
// reason of the first write that failed (a full disk, a quota), which a QFile forgets.
class WriteDevice : public QIODevice {
  public:
    explicit WriteDevice(int fd);  // owns fd; open for writing
    ~WriteDevice() override;
    // Writes out what is buffered; false with error() set.
    bool flushOut();
    // errno of the first failed write; 0 while every write went through.
    int error() const { return mError; }
    int handle() const { return mFd; }
    bool isSequential() const override { return true; }
    void close() override;

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

  private:
    static constexpr qsizetype kBuffer = 1 << 16;
    int mFd = -1;
    int mError = 0;
    QByteArray mPending;
};

// A rename that never replaces a file: false with errno, EEXIST when `to` is there.
bool RenameNoReplace(const QByteArray& from, const QByteArray& to);

// Writes all of bytes to fd, again where the system wrote part; false with errno.
bool WriteAllTo(int fd, QByteArrayView bytes);

// Whether the open file fd is still the one at path (a locked work file that another writer
// renamed away is not).
bool HeldFileIsAt(int fd, const QByteArray& nativePath);

// Removes the work files (names matching one of patterns, in folder) that no writer holds: a
// writer keeps its work file locked until it is renamed, so an unlocked one was left by a run
// that was killed.
void RemoveUnheldWorkFiles(const QString& folder, const QStringList& patterns);
// The work files a replacement of fileName leaves when its run is killed; removed when no writer
// holds them. Every replacement of a file does this first.
void RemoveStaleReplacements(const QString& fileName);

// The temporary file of one replacement. Without commit() (an error on the way) the target stays
// as it was and the temporary file goes with the object.
class ReplacingFile {
  public:
    explicit ReplacingFile(const QString& fileName);  // not open, with why(), when refused
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool isOpen() const { return mFile && mFile->isOpen(); }
    // The temporary file, open for writing; and its name, for a writer that opens it itself.
    QIODevice& device() { return *mFile; }
    const QString& workName() const { return mWork; }
    const QString& fileName() const { return mName; }

    // False with why() when the bytes could not all be written.
    bool write(QByteArrayView bytes);
    // Replaces the target with what was written; false with why(), the target as it was.
    bool commit();
    // The reason of the first failure, in Japanese; and the message that names the file.
    const QString& why() const { return mWhy; }
    QString message() const { return UnwritableFileMessage(mName, mWhy); }
    // commit(), the failure raised as FileWriteError(message()).
    void commitOrThrow();

  private:
    bool fail(int error);

    QString mName, mWork, mWhy;
    SaveTarget mTarget;
    std::unique_ptr<WriteDevice> mFile;
    bool mCommitted = false;
};

}  // namespace qe
