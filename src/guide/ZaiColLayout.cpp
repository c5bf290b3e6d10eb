#include "guide/ZaiColLayout.h"

#include <algorithm>
#include <map>

#include "platform/CodePage.h"
#include "platform/SettingsFile.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

std::optional<QString> readText(const QString& path) {
    const auto bytes = ReadSettingsFile(path);
    if (!bytes) return std::nullopt;
    return fromCp932(*bytes);
}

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

}  // namespace

const std::vector<ItemColumnDef>& ItemColumns() {
    static const std::vector<ItemColumnDef> columns = [] {
        std::vector<ItemColumnDef> c = {
            {u"fCD"_s, u"コード"_s, 50},    {u"fMei"_s, u"品名"_s, 300},
            {u"fHinban"_s, u"品番"_s, 150}, {u"fTani"_s, u"単位"_s, 40},
            {u"fTanka"_s, u"単価"_s, 70},   {u"fGenka"_s, u"原価"_s, 70},
            {u"fTeika"_s, u"定価"_s, 70},
        };
        for (int i = 1; i <= 5; ++i) c.push_back({u"fKake%1"_s.arg(i), u"歩掛%1"_s.arg(i), 70});
        c.push_back({u"fHinsyu"_s, u"品種"_s, 40});
        return c;
    }();
    return columns;
}

int ClampColumnWidth(int width) {
    return std::clamp(width, kMinColumnWidth, kMaxColumnWidth);
}

std::optional<std::vector<ZaiColLine>> ReadZaiColFile(const QString& path) {
    const auto text = readText(path);
    if (!text) return std::nullopt;
    QStringList known;
    for (const auto& c : ItemColumns()) known << c.field;
    std::vector<ZaiColLine> lines;
    bool anyKnown = false;
    for (const QString& raw : text->split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        const QStringList v = line.split(u',');
        if (v.size() < 4) continue;
        ZaiColLine l;
        l.field = v[0].trimmed();
        l.visible = toIntOr(v[1], 0) == 1;
        l.width = toIntOr(v[2], 50);
        l.position = toIntOr(v[3], -1);
        anyKnown = anyKnown || indexOfField(known, l.field) >= 0;
        lines.push_back(l);
    }
    if (!anyKnown) return std::nullopt;
    return lines;
}

bool WriteZaiColFile(const QString& path, const std::vector<ZaiColLine>& lines) {
    QString out;
    for (const auto& l : lines)
        out += u"%1,%2,%3,%4\r\n"_s.arg(l.field)
                   .arg(l.visible ? 1 : 0)
                   .arg(ClampColumnWidth(l.width))
                   .arg(l.position);
    return WriteSettingsFile(path, toCp932(out));
}

std::vector<ZaiColLine> DefaultZaiColLines() {
    std::vector<ZaiColLine> lines;
    int pos = 0;
    for (const auto& c : ItemColumns()) lines.push_back({c.field, true, c.width, pos++});
    return lines;
}

std::vector<GridColumnLayout> ApplyZaiColLines(const std::vector<ZaiColLine>& lines,
                                               const QStringList& fields) {
    std::vector<GridColumnLayout> cols;
    for (const QString& f : fields) {
        int width = 50;
        for (const auto& c : ItemColumns())
            if (c.field == f) width = c.width;
        cols.push_back({f, false, width});
    }
    // Keyed as position, then name, so equal positions fall back to the name; a repeated
    // key (the same column listed twice at one place) counts once.
    std::map<std::pair<int, QString>, int> shown;
    for (const auto& l : lines) {
        const int i = indexOfField(fields, l.field);
        if (i < 0) continue;
        cols[size_t(i)].width = ClampColumnWidth(l.width);
        if (l.visible) shown.emplace(std::pair{l.position, fields[i].toUpper()}, i);
    }
    std::vector<GridColumnLayout> out;
    std::vector<bool> taken(cols.size(), false);
    const int required = indexOfField(fields, QString::fromUtf16(kRequiredItemColumn));
    if (required >= 0) {
        cols[size_t(required)].visible = true;
        out.push_back(cols[size_t(required)]);
        taken[size_t(required)] = true;
    }
    for (const auto& [key, i] : shown) {
        if (taken[size_t(i)]) continue;
        taken[size_t(i)] = true;
        cols[size_t(i)].visible = true;
        out.push_back(cols[size_t(i)]);
    }
    for (size_t i = 0; i < cols.size(); ++i)
        if (!taken[i]) out.push_back(cols[i]);
    return out;
}

std::vector<ZaiColLine> LinesFromGrid(const std::vector<GridColumnLayout>& columns) {
    std::vector<ZaiColLine> lines;
    int pos = 0;
    for (const auto& c : columns) {
        if (c.field.isEmpty()) continue;
        const bool required =
            c.field.compare(QString::fromUtf16(kRequiredItemColumn), Qt::CaseInsensitive) == 0;
        const int position = required ? 0 : (c.visible ? pos : -1);
        lines.push_back({c.field, c.visible || required, ClampColumnWidth(c.width), position});
        ++pos;
    }
    return lines;
}

QString LayoutSignature(const std::vector<GridColumnLayout>& columns) {
    QString sig;
    for (const auto& l : LinesFromGrid(columns))
        sig += u"%1=%2,%3,%4;"_s.arg(l.field).arg(l.visible ? 1 : 0).arg(l.width).arg(l.position);
    return sig;
}

std::optional<std::pair<int, int>> ReadPanelWidths(const QString& path) {
    const auto text = readText(path);
    if (!text) return std::nullopt;
    const QStringList v = text->section(u'\n', 0, 0).trimmed().split(u',');
    if (v.size() != 2) return std::nullopt;
    bool ok1 = false, ok2 = false;
    const int a = v[0].trimmed().toInt(&ok1), b = v[1].trimmed().toInt(&ok2);
    if (!ok1 || !ok2) return std::nullopt;
    return std::pair{ClampColumnWidth(a), ClampColumnWidth(b)};
}

bool WritePanelWidths(const QString& path, int classListWidth, int treeWidth) {
    return WriteSettingsFile(path, u"%1,%2\r\n"_s.arg(ClampColumnWidth(classListWidth))
                                       .arg(ClampColumnWidth(treeWidth))
                                       .toLatin1());
}

}  // namespace qe
