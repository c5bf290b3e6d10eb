/*
 * Carries grid column layouts between small text files and the grid. On the way in, lines are
 * parsed into field, visibility, width and position, then merged with the default columns, which
 * decide what columns exist. On the way out, LinesFromGrid makes the lines that WriteZaiColFile
 * stores. Files hold widths independent of the screen scale: reading multiplies by dpiRatio and
 * writing divides by it. Field names are matched without regard to case.
 */
#include "data/GridColumnFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/CodePage.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

int toIntOr(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

int indexOfField(const QStringList& fields, const QString& name) {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QStringList fieldsOf(const std::vector<GridColumnLayout>& columns) {
    QStringList f;
    for (const auto& c : columns) f << c.field;
    return f;
}

int scaled(int width, double ratio) {
    // The negated test also catches a NaN ratio, and such a ratio leaves the width as it is. The
    // clamp below comes before the rounding so that the result fits an int.
    if (!(ratio > 0) || !std::isfinite(ratio)) return width;
    return int(std::lround(std::clamp(width * ratio, -1e6, 1e6)));
}

}  // namespace

int ClampColumnWidth(int width) {
    return std::clamp(width, kMinColumnWidth, kMaxColumnWidth);
}

std::optional<std::vector<ZaiColLine>> ReadZaiColFile(const QString& path,
                                                      const QStringList& fields,
                                                      double dpiRatio) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // A column file is a few hundred bytes; anything large is not one of ours.
    if (file.size() > 64 * 1024) return std::nullopt;
    const QString text = fromCp932(file.readAll());
    std::vector<ZaiColLine> lines;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        const QStringList v = line.split(u',');
        // Parts after the fourth are ignored, while a line with fewer than four is skipped without
        // failing the file.
        if (v.size() < 4) continue;
        ZaiColLine l;
        l.field = v[0].trimmed();
        if (indexOfField(fields, l.field) < 0) continue;
        l.visible = toIntOr(v[1], 0) == 1;
        // At a ratio of 1.5 a stored 50 becomes 75. An unreadable width counts as 50 before
        // scaling.
        l.width = scaled(toIntOr(v[2], 50), dpiRatio);
        l.position = toIntOr(v[3], -1);
        lines.push_back(l);
    }
    // A file without one usable line is treated like a missing file, so ReadGridColumns shows the
    // default columns and does not hide them all.
    if (lines.empty()) return std::nullopt;
    return lines;
}

bool WriteZaiColFile(const QString& path, const std::vector<ZaiColLine>& lines, double dpiRatio) {
    QString out;
    // The inverse of the reading scale: 75 at 1.5 goes back to 50. An unusable ratio leaves widths
    // unscaled, as in scaled. The width limits are applied after this, to the value that is
    // stored.
    const double back = dpiRatio > 0 && std::isfinite(dpiRatio) ? 1.0 / dpiRatio : 1.0;
    for (const auto& l : lines)
        out += u"%1,%2,%3,%4\r\n"_s.arg(l.field)
                   .arg(l.visible ? 1 : 0)
                   .arg(ClampColumnWidth(scaled(l.width, back)))
                   .arg(l.position);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the target only on commit, so a failed open or a short write leaves the
    // previous file in place.
    QSaveFile file(path);
    const QByteArray bytes = toCp932(out);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

std::vector<ZaiColLine> DefaultColumnLines(const std::vector<GridColumnLayout>& defaults) {
    std::vector<ZaiColLine> lines;
    int pos = 0;
    for (const auto& c : defaults) lines.push_back({c.field, true, c.width, pos++});
    return lines;
}

std::vector<GridColumnLayout> ApplyZaiColLines(const std::vector<ZaiColLine>& lines,
                                               const std::vector<GridColumnLayout>& defaults,
                                               const QString& requiredField) {
    const QStringList fields = fieldsOf(defaults);
    std::vector<GridColumnLayout> cols;
    // Every column starts hidden at its default width, so one the lines do not mention stays
    // hidden.
    for (const auto& d : defaults) cols.push_back({d.field, false, d.width});
    // Keyed as position, then name, so equal positions fall back to the name; a repeated
    // key (the same column listed twice at one place) counts once.
    std::map<std::pair<int, QString>, int> shown;
    for (const auto& l : lines) {
        const int i = indexOfField(fields, l.field);
        if (i < 0) continue;
        // The width is taken from hidden columns too, and when a field is listed twice the later
        // width wins.
        cols[size_t(i)].width = ClampColumnWidth(l.width);
        if (l.visible) shown.emplace(std::pair{l.position, fields[i].toUpper()}, i);
    }
    std::vector<GridColumnLayout> out;
    std::vector<bool> taken(cols.size(), false);
    const int required = requiredField.isEmpty() ? -1 : indexOfField(fields, requiredField);
    // The required column comes first and is visible whatever the lines say about it.
    if (required >= 0) {
        cols[size_t(required)].visible = true;
        out.push_back(cols[size_t(required)]);
        taken[size_t(required)] = true;
    }
    // The map runs by ascending position: B at 3, C at 1 and A at 3 come out as C, A, B. The taken
    // flags skip the required column and keep a column listed at two positions only at the lower
    // one.
    for (const auto& [key, i] : shown) {
        if (taken[size_t(i)]) continue;
        taken[size_t(i)] = true;
        cols[size_t(i)].visible = true;
        out.push_back(cols[size_t(i)]);
    }
    // Hidden columns follow in default order, so the result holds each default column exactly
    // once.
    for (size_t i = 0; i < cols.size(); ++i)
        if (!taken[i]) out.push_back(cols[i]);
    return out;
}

std::vector<ZaiColLine> LinesFromGrid(const std::vector<GridColumnLayout>& columns,
                                      const QString& requiredField) {
    std::vector<ZaiColLine> lines;
    int pos = 0;
    for (const auto& c : columns) {
        if (c.field.isEmpty()) continue;
        const bool required =
            !requiredField.isEmpty() && c.field.compare(requiredField, Qt::CaseInsensitive) == 0;
        // Hidden columns still use up a number: visible, hidden, visible gives 0, -1, 2. The gap
        // does no harm, because ApplyZaiColLines only sorts by position.
        const int position = required ? 0 : (c.visible ? pos : -1);
        lines.push_back({c.field, c.visible || required, ClampColumnWidth(c.width), position});
        ++pos;
    }
    return lines;
}

// Two layouts give the same text when order, visibility and clamped widths agree, so comparing
// signatures shows whether a layout changed. Widths beyond a limit count as equal to that limit.
QString LayoutSignature(const std::vector<GridColumnLayout>& columns,
                        const QString& requiredField) {
    QString sig;
    for (const auto& l : LinesFromGrid(columns, requiredField))
        sig += u"%1=%2,%3,%4;"_s.arg(l.field).arg(l.visible ? 1 : 0).arg(l.width).arg(l.position);
    return sig;
}

std::vector<GridColumnLayout> ReadGridColumns(const QString& path,
                                              const std::vector<GridColumnLayout>& defaults,
                                              const QString& requiredField, double dpiRatio) {
    const auto lines = ReadZaiColFile(path, fieldsOf(defaults), dpiRatio);
    // The defaults serve twice: as the lines when the file gives none, and as the set of columns
    // to merge into.
    return ApplyZaiColLines(lines ? *lines : DefaultColumnLines(defaults), defaults,
                            requiredField);
}

}  // namespace qe
