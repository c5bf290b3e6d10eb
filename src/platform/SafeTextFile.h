// Text that leaves the program line by line: into memory (a mail body) or into a CP932 file
// that replaces its target only when the whole text was written; and the same for bytes.
#pragma once
#include <QString>
#include <QStringList>

#include "platform/FileReplace.h"

namespace qe {

class TextSink {
  public:
    virtual ~TextSink() = default;
    // One line without its end; the sink ends it.
    virtual void AddLine(const QString& line) = 0;
};

class LinesSink : public TextSink {
  public:
    void AddLine(const QString& line) override { lines << line; }
    QStringList lines;
};

// Lines in CP932, each ended by CR LF, that replace the target (FileReplace.h) on Commit.
// Without Commit (an error on the way) the target stays as it was.
class SafeTextFile : public TextSink {
  public:
    explicit SafeTextFile(const QString& fileName);  // AppError when it cannot be created
    void AddLine(const QString& line) override;
    void Commit();  // AppError when the file could not be written whole

  private:
    ReplacingFile mFile;
};

// The lines through a SafeTextFile.
void SaveTextLines(const QString& fileName, const QStringList& lines);

// Bytes that replace a file only when all of them were written (FileReplace.h). False with the
// reason in *error when they could not be.
bool ReplaceFileBytes(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);

// A copy of a file that replaces the target only once it was written whole. False with the
// message in *error ("ファイル "…" を開けません。" or "… を作成できません。" and the reason).
bool CopyFileOver(const QString& from, const QString& to, QString* error = nullptr);

}  // namespace qe
