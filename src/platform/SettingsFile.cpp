/*
 * Reads small settings files as bytes or CP932 lines and writes them back by whole-file
 * replacement. Reading is silent: each failure becomes nullopt, and the reason is dropped.
 * WriteSettingsFile shows a message, using a process-wide set of paths to hold back repeats, while
 * SaveSettingsLines throws and doesn't touch that set.
 */
#include "platform/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "platform/SafeTextFile.h"

namespace qe {

namespace {

// The files whose last write failed and was reported.
QSet<QString>& reported() {
    static QSet<QString> paths;
    return paths;
}

}  // namespace

std::optional<QByteArray> ReadSettingsFile(const QString& path, qint64 cap) {
    CheckedFile file(path);
    if (!OpenToRead(file, cap)) return std::nullopt;
    if (file.size() <= 0 || file.size() > cap) return std::nullopt;
    // Asks for one byte more than the cap so that a file that grew after the size check is
    // noticed: with a cap of 65536, getting 65537 bytes rejects it.
    QByteArray bytes = file.read(cap + 1);
    if (bytes.isEmpty() || bytes.size() > cap || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool WriteSettingsFile(const QString& path, const QByteArray& bytes) {
    // The absolute path makes a relative and a full spelling of one file share an entry.
    const QString key = QFileInfo(path).absoluteFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString why;
    if (ReplaceFileBytes(path, bytes, &why)) {
        // Forgetting the path lets the next failure be reported again.
        reported().remove(key);
        return true;
    }
    if (!reported().contains(key)) {
        reported().insert(key);
        Msg::error(u"\r\nファイル \"%1\" を作成できません。%2"_s.arg(QDir::toNativeSeparators(path), why));
    }
    return false;
}

// Splitting before decoding is sound because CP932 trail bytes start at 0x40 and can't be mistaken
// for LF or CR. "a\r\n\r\nb" gives "a", an empty line and "b".
QStringList Cp932Lines(QByteArrayView bytes) {
    QStringList lines;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype nl = bytes.indexOf('\n', at);
        const qsizetype next = nl < 0 ? bytes.size() : nl + 1;
        qsizetype end = nl < 0 ? bytes.size() : nl;
        // A CR is dropped only before an LF, so one that ends the data without an LF stays in the
        // line. end > at keeps an empty line from looking at the byte before it.
        if (nl >= 0 && end > at && bytes[end - 1] == '\r') --end;
        lines << fromCp932(bytes.sliced(at, end - at));
        at = next;
    }
    return lines;
}

std::optional<QStringList> ReadSettingsLines(const QString& path, qint64 cap) {
    const auto bytes = ReadSettingsFile(path, cap);
    if (!bytes) return std::nullopt;
    return Cp932Lines(*bytes);
}

void SaveSettingsLines(const QString& path, const QStringList& lines) {
    SaveTextLines(path, lines);
}

int SettingNumber(QStringView text, int fallback, int lo, int hi) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // The fallback is clamped too, and a number too big for int counts as no number. With range 10
    // to 300, "500" gives 300 and "abc" with fallback 5 gives 10. lo must not exceed hi.
    return std::clamp(ok ? v : fallback, lo, hi);
}

}  // namespace qe
