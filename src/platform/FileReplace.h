// How every writer of the program replaces a file: the bytes go to a temporary file in the
// folder of the file replaced, which is renamed over it only once it is whole, so a failure never
// leaves a partial file where the good one was. A save onto a symbolic link replaces the regular
// file the link leads to (the link stays a link); a folder, a device, a pipe, a link to one of
// them or a link to nothing is refused before a byte is written. A new file gets the permissions
// of the user's new files (the umask holds); a replaced file keeps its own.
#pragma once
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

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

// Gives the whole file `work` (in the target's folder, written and closed) the replaced file's
// permissions and renames it over the target, durably. False with the reason in *why; work is
// left for the caller to remove.
bool MoveOverTarget(const QString& work, const SaveTarget& target, QString* why = nullptr);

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

    bool isOpen() const { return mFile.isOpen(); }
    // The temporary file, open for writing; and its name, for a writer that opens it itself.
    QFile& file() { return mFile; }
    const QString& workName() const { return mWork; }
    const QString& fileName() const { return mName; }

    // False with why() when the bytes could not all be written.
    bool write(QByteArrayView bytes);
    // Replaces the target with what was written; false with why(), the target as it was.
    bool commit();
    // The reason of the first failure, in Japanese; and the message that names the file.
    const QString& why() const { return mWhy; }
    QString message() const { return UnwritableFileMessage(mName, mWhy); }
    // commit(), the failure raised as AppError(message()).
    void commitOrThrow();

  private:
    bool fail(int error);

    QString mName, mWork, mWhy;
    SaveTarget mTarget;
    QFile mFile;
    bool mCommitted = false;
};

}  // namespace qe
