// The small settings files (column layouts, guide widths, export, amount-setting and browser
// settings), read and written one way. A file that is missing, unreadable, empty or larger
// than any settings file reads as nothing, and the caller keeps its defaults; its decoder
// does the same for content it does not recognise and clamps every number to its range. A
// write replaces the file whole through a temporary file in the same folder; when it fails
// the old file stays as it was, the values in memory are kept, and one message says so (once
// per file until a write to it succeeds again, so that a read-only shared folder does not
// answer every click with the same box).
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace qe {

// No settings file comes near this; a larger one is not ours.
inline constexpr qint64 kSettingsFileCap = 64 * 1024;

// The file's bytes; nullopt when it is missing, unreadable, empty or over the cap.
std::optional<QByteArray> ReadSettingsFile(const QString& path, qint64 cap = kSettingsFileCap);

// Replaces the file (its folder is created). False after the failure policy above.
bool WriteSettingsFile(const QString& path, const QByteArray& bytes);

// CP932 text as its lines: each line ends at LF (a CR before it is no part of the line); the
// last line needs no end, and nothing after the last end is no line.
QStringList Cp932Lines(QByteArrayView bytes);

// The file's lines as above; nullopt as ReadSettingsFile.
std::optional<QStringList> ReadSettingsLines(const QString& path, qint64 cap = kSettingsFileCap);

// The lines in CP932, each ended by CR LF, for a file saved by a command that must not go on
// without it (an OK that then runs an export or an import): the file is replaced as by
// WriteSettingsFile, but a failure raises AppError with the reason and the command stops.
void SaveSettingsLines(const QString& path, const QStringList& lines);

// A whole number of a settings file clamped to [lo, hi]; fallback when text is no number.
int SettingNumber(QStringView text, int fallback, int lo, int hi);

}  // namespace qe
