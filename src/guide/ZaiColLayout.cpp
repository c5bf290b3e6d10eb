/*
 * Keeps the item columns' names, titles, default widths and default order in one table, and reads
 * and writes the small settings files that override them. The calls about item columns fill in
 * that table's data and the required column, then hand over to the general overloads of the same
 * names. The panel widths are parsed and formatted here. Reading answers nullopt when a file
 * cannot be opened, is too large or does not parse.
 */
#include "guide/ZaiColLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <map>

#include "platform/CodePage.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// QSaveFile replaces the target only on commit(), so a failed open or a short write leaves the old
// file intact and returns false. The folder is made first because QSaveFile does not create it.
bool writeReplacing(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

std::optional<QString> readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // A settings file is a few hundred bytes; anything large is not one of ours.
    if (file.size() > 64 * 1024) return std::nullopt;
    return fromCp932(file.readAll());
}

QStringList itemFieldNames() {
    QStringList f;
    for (const auto& c : ItemColumns()) f << c.field;
    return f;
}

std::vector<GridColumnLayout> itemDefaults(const QStringList& fields) {
    std::vector<GridColumnLayout> d;
    for (const QString& f : fields) {
        // A field that ItemColumns() does not know keeps this 50 and is still shown.
        int width = 50;
        for (const auto& c : ItemColumns())
            if (c.field == f) width = c.width;
        d.push_back({f, true, width});
    }
    return d;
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
        // The five fKake columns stand between fTeika and fHinsyu. The order matters:
        // DefaultZaiColLines() numbers positions from it, fCD 0 to fHinsyu 12.
        for (int i = 1; i <= 5; ++i) c.push_back({u"fKake%1"_s.arg(i), u"歩掛%1"_s.arg(i), 70});
        c.push_back({u"fHinsyu"_s, u"品種"_s, 40});
        return c;
    }();
    return columns;
}

std::optional<std::vector<ZaiColLine>> ReadZaiColFile(const QString& path) {
    return ReadZaiColFile(path, itemFieldNames());
}

std::vector<ZaiColLine> DefaultZaiColLines() {
    std::vector<ZaiColLine> lines;
    int pos = 0;
    for (const auto& c : ItemColumns()) lines.push_back({c.field, true, c.width, pos++});
    return lines;
}

std::vector<GridColumnLayout> ApplyZaiColLines(const std::vector<ZaiColLine>& lines,
                                               const QStringList& fields) {
    return ApplyZaiColLines(lines, itemDefaults(fields), QString::fromUtf16(kRequiredItemColumn));
}

std::vector<ZaiColLine> LinesFromGrid(const std::vector<GridColumnLayout>& columns) {
    return LinesFromGrid(columns, QString::fromUtf16(kRequiredItemColumn));
}

QString LayoutSignature(const std::vector<GridColumnLayout>& columns) {
    return LayoutSignature(columns, QString::fromUtf16(kRequiredItemColumn));
}

std::optional<std::pair<int, int>> ReadPanelWidths(const QString& path) {
    const auto text = readText(path);
    if (!text) return std::nullopt;
    // Only the first line counts, and trimming drops its CR: "180,240" gives 180 and 240. An empty
    // file splits into one part and is refused.
    const QStringList v = text->section(u'\n', 0, 0).trimmed().split(u',');
    if (v.size() != 2) return std::nullopt;
    bool ok1 = false, ok2 = false;
    const int a = v[0].trimmed().toInt(&ok1), b = v[1].trimmed().toInt(&ok2);
    if (!ok1 || !ok2) return std::nullopt;
    return std::pair{ClampColumnWidth(a), ClampColumnWidth(b)};
}

bool WritePanelWidths(const QString& path, int classListWidth, int treeWidth) {
    // Digits and a comma are the same bytes in Latin-1 and CP932, so no code page conversion is
    // needed.
    return writeReplacing(path, u"%1,%2\r\n"_s.arg(ClampColumnWidth(classListWidth))
                                    .arg(ClampColumnWidth(treeWidth))
                                    .toLatin1());
}

}  // namespace qe
