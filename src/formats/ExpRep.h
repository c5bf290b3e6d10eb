// The report layout files an estimate file carries: listed from the file on disk, and written
// out into a folder or one by one; the dialog is in formatsui/ExpRepDlg.h.
#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace qe::formats {

struct EstimateFormat;

// The source format of a file, by its extension compared without regard to case: myVerNo 9,
// 8, 7, 6, 5 (".tq5" and ".tq4"), 53 (".vr3"), 52 (".vr2"); 0 and no format for any file
// that carries no report files.
struct ReportSource {
    int myVerNo = 0;
    const EstimateFormat* format = nullptr;
};
ReportSource ReportSourceFor(const QString& fileName);

struct EmbeddedReportFile {
    QString name;        // a plain base name
    QByteArray content;  // what the file holds of it, never more than its stated size
};

// The report files of the file in their order; names that are no plain base name (a folder
// part, "..", a drive) are passed over. Nothing for a file of no such format. AppError for a
// file that cannot be read or is no whole number of its records.
std::vector<EmbeddedReportFile> ReadReportFiles(const QString& fileName);

// name inside folder, or empty when name is no plain base name.
QString PathInFolder(const QString& folder, const QString& name);
// Writes the file through a temporary file renamed over the target; AppError on failure.
void WriteReportFile(const QString& path, const QByteArray& content);

// Writes every file whose name is ticked into folder, asking overwrite(path) before
// replacing an existing file (false skips that file only). Returns the files written.
int ExtractReportFiles(const std::vector<EmbeddedReportFile>& files, const QString& folder,
                       const std::function<bool(const QString& name)>& ticked,
                       const std::function<bool(const QString& path)>& overwrite);

// The save dialog's filter for a report file of that name in a file of myVerNo.
QString ReportSaveFilter(int myVerNo, const QString& name);

}  // namespace qe::formats
