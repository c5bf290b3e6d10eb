/*
 * Builds the lists of header items and line columns an estimate export can offer, and turns a
 * choice into the lines of a settings file and back. ExpLineColumns filters the layout of the line
 * table, and ExpDefaultLines filters the grid's columns through that result. ReadExportSettings
 * lays the file over the caller's defaults and checks stored keys against the caller's lists,
 * which lets exports with other keys share the layout. encodeList and decodeList mirror each
 * other, heading row and row count included, and have to change together.
 */
#include "store/QEExp_Lists.h"

#include <QSet>
#include <algorithm>
#include <optional>

#include "data/GridLayout.h"
#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "data/myLib50.h"
#include "platform/CodePage.h"
#include "platform/CommaText.h"
#include "platform/SettingsFile.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// Line fields the export never offers: keys, internal codes, texts kept for printing, the
// picture and the formula columns that the line table does not store.
const QStringList& excludedLineFields() {
    static const QStringList k = {u"fMisNo"_s,  u"fSHin"_s,   u"fHikCD"_s,  u"fKake1"_s,
                                  u"fTanStr"_s, u"fKinStr"_s, u"fImage"_s,  u"fRouTan"_s,
                                  u"fRouGen"_s, u"fFSiki1"_s, u"fFSiki2"_s, u"fFTanCD"_s,
                                  u"fHinSu"_s};
    return k;
}

// DelZenkakuSpace edits its argument in place, so this works on a copy and can be used inside an
// expression.
QString withoutZenkakuSpace(QString s) {
    DelZenkakuSpace(s);
    return s;
}

}  // namespace

// The order is the one a default export writes. fKin, fGenka and fZei are filled by
// TEstimateExport from computed amounts, not from the record.
const ExpRows& ExpHeaderItems() {
    static const ExpRows k = {
        {u"見積No."_s, u"fMisNo2"_s},
        {u"提出日付"_s, u"fNengo2"_s},
        {u"提出先ｸﾞﾙｰﾌﾟNo."_s, u"fGrpCD"_s},
        {u"提出先ｸﾞﾙｰﾌﾟ名"_s, u"fGrpMei"_s},
        {u"提出先No."_s, u"fTeiCD"_s},
        {u"提出先上"_s, u"fTei1"_s},
        {u"提出先下"_s, u"fTei2"_s},
        {u"敬称"_s, u"fKeisyo"_s},
        {u"単価区分"_s, u"fTanKu"_s},
        {u"単価率"_s, u"fTRitsu"_s},
        {u"端数"_s, u"fHasu"_s},
        {u"担当者No."_s, u"fTanCD"_s},
        {u"担当者"_s, u"fTMei"_s},
        {u"工事名"_s, u"fKMei"_s},
        {u"工事場所"_s, u"fKBasyo"_s},
        {u"有効期限"_s, u"fKigen"_s},
        {u"備考"_s, u"fBikou"_s},
        {u"概要"_s, u"fGaiyo"_s},
        {u"支払条件"_s, u"fHarai"_s},
        {u"条件名1"_s, u"fJyo1"_s},
        {u"条件名2"_s, u"fJyo2"_s},
        {u"条件名3"_s, u"fJyo3"_s},
        {u"条件名4"_s, u"fJyo4"_s},
        {u"条件名5"_s, u"fJyo5"_s},
        {u"条件名6"_s, u"fJyo6"_s},
        {u"印刷表題"_s, u"fHyodai"_s},
        {u"受注区分"_s, u"fJyuKu"_s},
        {u"労務単価"_s, u"fRoumu1"_s},
        {u"消費税処理"_s, u"fZSyori"_s},
        {u"消費税率"_s, u"fZRitsu"_s},
        {u"消費税端数"_s, u"fZHasu"_s},
        {u"メモ"_s, u"fMemo"_s},
        {u"自社名"_s, u"fSyaCD"_s},
        {u"税抜金額"_s, u"fKin"_s},
        {u"税込金額"_s, u"fGenka"_s},
        {u"消費税"_s, u"fZei"_s},
        {u"前月請求額"_s, u"fZenSei"_s},
        {u"当月入金額"_s, u"fNyukin"_s},
        {u"定価金額"_s, u"fTeiKin"_s},
    };
    return k;
}

// Tries the fixed labels, then the configured expense names, then GridKindName, and last falls
// back to the field name itself.
QString LineFieldLabel(const QString& field) {
    static const QHash<QString, QString> k = {
        {u"fKouNo"_s, u"工事"_s},       {u"fHinCD"_s, u"コード"_s},
        {u"fMKake1"_s, u"ﾏｽﾀ歩掛1"_s},  {u"fMKake2"_s, u"ﾏｽﾀ歩掛2"_s},
        {u"fMKake3"_s, u"ﾏｽﾀ歩掛3"_s},  {u"fMKake4"_s, u"ﾏｽﾀ歩掛4"_s},
        {u"fMKake5"_s, u"ﾏｽﾀ歩掛5"_s},  {u"fRitsu1"_s, u"率1"_s},
        {u"fRitsu2"_s, u"率2"_s},       {u"fExpCD1"_s, u"外部ｺｰﾄﾞ1"_s},
        {u"fExpCD2"_s, u"外部ｺｰﾄﾞ2"_s},
    };
    if (const auto it = k.constFind(field); it != k.cend()) return *it;
    // The expense classes carry the names the settings give them.
    for (int i = 1; i <= 4 && FrmDbm; ++i) {
        // For i = 2 both fEKei2 and fEGen2 take their name from fBunMei2, the second with 原価
        // appended. An empty setting falls through to GridKindName.
        const bool kei = field == u"fEKei"_s + QString::number(i);
        if (!kei && field != u"fEGen"_s + QString::number(i)) continue;
        const QString name = FrmDbm->SettingsField(u"fBunMei"_s + QString::number(i)).toString();
        if (!name.isEmpty()) return kei ? name : name + u"原価"_s;
    }
    const QString kind = GridKindName(field);
    return kind.isEmpty() ? field : kind;
}

ExpRows ExpLineColumns(const FieldLabeler& label) {
    ExpRows rows;
    for (const db::FieldDef& f : LayoutMei().fields) {
        if (excludedLineFields().contains(f.name)) continue;
        rows.push_back({withoutZenkakuSpace(label(f.name)), f.name});
        // The supplier name is found through the code when lines are written, so its column is
        // added by hand right behind the code.
        if (f.name == u"fHatCD"_s)
            rows.push_back({withoutZenkakuSpace(label(u"fHatMei"_s)), u"fHatMei"_s});
    }
    return rows;
}

ExpRows ExpDefaultLines(const std::vector<GridColumnState>& grid, const FieldLabeler& label) {
    QSet<QString> offered;
    for (const ExpRow& r : ExpLineColumns(label)) offered.insert(r.key);
    ExpRows rows;
    QSet<QString> taken;
    for (const GridColumnState& c : grid) {
        // fKouNo is offered to the user but left out of the default choice. A field that the grid
        // shows twice keeps its first position.
        if (c.fieldName == u"fKouNo"_s || !offered.contains(c.fieldName) ||
            taken.contains(c.fieldName))
            continue;
        taken.insert(c.fieldName);
        rows.push_back({withoutZenkakuSpace(label(c.fieldName)), c.fieldName});
    }
    return rows;
}

ExportSettings ExpDefaults(const std::vector<GridColumnState>& grid, const FieldLabeler& label) {
    ExportSettings s;
    s.header = ExpHeaderItems();
    s.lines = ExpDefaultLines(grid, label);
    return s;
}

// ---- the settings file ----

namespace {

// The title and key columns of a list as the file holds them: the heading row first, and one
// empty placeholder row for an empty list.
void encodeList(QStringList& out, int section, const ExpRows& rows) {
    // Row 0 is the heading with an empty key and is counted: three items make 4 rows, and an empty
    // list makes 2.
    QStringList titles{u"項目名"_s}, keys{QString()};
    for (const ExpRow& r : rows) titles << r.title, keys << r.key;
    if (rows.empty()) titles << QString(), keys << QString();
    // Section 2 with 4 rows gives 2004. decodeList reads three digits after the section digit, so
    // a list may have at most 999 rows with its heading.
    out << QString::number(section * 1000 + int(titles.size()));
    out << toCommaText(titles) << toCommaText(keys);
}

// On failure value is set to 0, so the result must be tested before value is used.
bool wholeNumber(QStringView s, int& value) {
    bool ok = false;
    value = s.trimmed().toInt(&ok);
    return ok;
}

// Strips characters of code 32 and below at both ends, as the file's keys are trimmed.
QString trimControl(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a].unicode() <= 32) ++a;
    while (b > a && s[b - 1].unicode() <= 32) --b;
    return s.mid(a, b - a);
}

// Reads one list section starting at lines[i] ("1nnn" or "2nnn"); nullopt when damaged.
std::optional<ExpRows> decodeList(const QStringList& lines, qsizetype& i,
                                  const QStringList& allowed) {
    int rowCount = 0;
    // "2004" gives 4. Fewer than 2 rows cannot occur in a written file, since even an empty list
    // has its heading and placeholder.
    if (!wholeNumber(QStringView(lines[i]).mid(1, 3), rowCount) || rowCount < 2)
        return std::nullopt;
    ++i;
    QStringList titles, keys;
    // When the file ends early the lists stay empty, value(r) below returns empty strings, and the
    // section yields no rows.
    if (i < lines.size()) titles = fromCommaText(lines[i++]);
    if (i < lines.size()) keys = fromCommaText(lines[i++]);
    ExpRows rows;
    QSet<QString> seen;
    for (int r = 1; r < rowCount; ++r) {
        const QString key = trimControl(keys.value(r));
        // The placeholder row has an empty key and is dropped here, which turns it back into an
        // empty list.
        if (key.isEmpty() || !allowed.contains(key) || seen.contains(key)) continue;
        seen.insert(key);
        rows.push_back({titles.value(r), key});
    }
    return rows;
}

}  // namespace

QStringList EncodeExportSettings(const ExportSettings& s) {
    QStringList out;
    out << QString::number(s.kind) + u',' + (s.hyousi ? u'1' : u'0');
    // An empty header list gets no section, not even a placeholder; the line list always gets one.
    if (!s.header.empty()) encodeList(out, 1, s.header);
    encodeList(out, 2, s.lines);
    return out;
}

ExportSettings ReadExportSettings(const QString& fileName, const ExportSettings& defaults,
                                  const QStringList& headerKeys, const QStringList& lineKeys) {
    const auto bytes = ReadSettingsFile(fileName);
    if (!bytes) return defaults;
    const QString text = fromCp932(*bytes);
    QStringList lines = text.split(u"\r\n"_s);
    // Without any CR LF the split leaves one element, so the text is split again at plain line
    // feeds.
    if (lines.size() == 1) lines = text.split(u'\n');

    ExportSettings s = defaults;
    if (lines.isEmpty() || lines[0].isEmpty()) return defaults;
    const qsizetype comma = lines[0].indexOf(u',');
    // The kind is clamped, so 7 becomes 3; an unreadable number rejects the whole file. A line
    // that starts with the comma keeps the default kind.
    if (comma > 0) {
        int kind = 0;
        if (!wholeNumber(QStringView(lines[0]).left(comma), kind)) return defaults;
        s.kind = std::clamp(kind, 0, kExpKindCount - 1);
    }
    // A first line without a comma is taken as the flag alone. An empty flag keeps the default,
    // and a text other than "1" switches the header off.
    const QString flag = comma >= 0 ? lines[0].mid(comma + 1) : lines[0];
    if (!flag.isEmpty()) s.hyousi = flag == u"1"_s;

    // The sections are expected in the order 1, 2. Damage in either returns defaults, not s, so a
    // half-read choice never gets out.
    qsizetype i = 1;
    if (i < lines.size() && lines[i].startsWith(u'1')) {
        auto rows = decodeList(lines, i, headerKeys);
        if (!rows) return defaults;
        s.header = *rows;
    }
    if (i < lines.size() && lines[i].startsWith(u'2')) {
        auto rows = decodeList(lines, i, lineKeys);
        if (!rows) return defaults;
        s.lines = *rows;
    }
    return s;
}

bool WriteExportSettings(const QString& fileName, const ExportSettings& s) {
    QString text;
    // The last line ends with CR LF too; reading then finds an empty final element, which neither
    // section test accepts.
    for (const QString& line : EncodeExportSettings(s)) text += line + u"\r\n"_s;
    return WriteSettingsFile(fileName, toCp932(text));
}

QString ExpMeiFileName() {
    return GetAliasPath(u"QEVOINI8"_s) + u"ExpMei50.dat"_s;
}

}  // namespace qe
