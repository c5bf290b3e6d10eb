// Opening a file that a user or another file named, for reading: only a regular file of at
// most a given size, so that a pipe cannot hang the program, a device cannot feed it without
// end and a folder is refused in the program's own words. Every reader of such a file opens it
// here.
#pragma once
#include <QFile>
#include <QString>

namespace qe {

// Bounds of the files the program reads, far above what the program writes.
constexpr qint64 kMaxEstimateFile = qint64(2) << 30;
constexpr qint64 kMaxLayoutFile = qint64(64) << 20;
constexpr qint64 kMaxSettingsFile = qint64(16) << 20;
constexpr qint64 kMaxImportFile = qint64(1) << 30;
constexpr qint64 kMaxPictureBytes = qint64(64) << 20;

// A file that OpenToRead opened: it reads through the very descriptor that was checked, so a
// file put under the name afterwards is never read, and it keeps its name for messages (a
// QFile opened on a descriptor forgets it).
class CheckedFile : public QFile {
  public:
    explicit CheckedFile(const QString& name) : QFile(name), mName(name) {}
    QString fileName() const override { return mName; }

  private:
    QString mName;
};

// Opens file read-only when its name is a regular file of at most maxBytes, without waiting on
// a pipe: the name is opened once and what was opened is checked. False with the refusal
// ("ファイル "name" を開けません。" and why) in *why (when given) otherwise; file stays closed.
// extra: further open flags (Unbuffered).
bool OpenToRead(CheckedFile& file, qint64 maxBytes, QString* why = nullptr,
                QIODevice::OpenMode extra = {});
// The same rule for a reader of a few records at known places (the estimate list's scan of
// thousands of files): the file is opened once and read through its descriptor, which closes
// with the object.
class ReadableDescriptor {
  public:
    // Not open, with the refusal in *why (when given), unless fileName may be read.
    ReadableDescriptor(const QString& fileName, qint64 maxBytes, QString* why = nullptr);
    ~ReadableDescriptor();
    ReadableDescriptor(const ReadableDescriptor&) = delete;
    ReadableDescriptor& operator=(const ReadableDescriptor&) = delete;

    bool isOpen() const { return mFd >= 0; }
    qint64 size() const { return mSize; }  // as the check saw it
    // Up to size bytes from offset; fewer only at the file's end, -1 on an error.
    qint64 readAt(qint64 offset, char* data, qint64 size) const;

  private:
    int mFd = -1;
    qint64 mSize = 0;
};
// OpenToRead, the refusal raised as AppError.
void OpenToReadOrThrow(CheckedFile& file, qint64 maxBytes);
// The whole file through OpenToRead; AppError with the refusal.
QByteArray ReadWholeFile(const QString& fileName, qint64 maxBytes);

}  // namespace qe
