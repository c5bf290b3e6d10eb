/*
 * Exports the item table to a text file and imports items from one, as fixed-length records or as
 * tab or comma separated lines, with the settings of both directions kept in small comma-text
 * files. HOutRange and CheckHOutNumbers test the export settings, and HOutBytes builds the whole
 * output before ExportHinText replaces the file. PreviewHinText measures an input file,
 * CheckHLdSettings tests the import settings, and ImportHinText matches fields to them by index
 * and posts inside one transaction. Widths, positions and code limits stay text in the settings
 * and go through wholeNumber when used.
 */
#include "store/HinText.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/TableScope.h"
#include "platform/CodePage.h"
#include "platform/CommaText.h"
#include "platform/CsvWriter.h"
#include "platform/DateTime.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "platform/SettingsFile.h"
#include "platform/TextEncoding.h"
#include "store/QEExp_Write.h"
#include "store/QEInpMei_Import.h"

namespace qe {

namespace {

// Upper limit for widths, positions and the export record length read from a settings file; larger
// numbers are lowered to it.
constexpr int kMaxSetting = 999;
constexpr int kMaxFieldBytes = 256;
// Multiples of 1000 inside this range are not used as item codes; the import steps over them.
constexpr int kItemCodeMin = 1001, kItemCodeMax = 90999;

bool digitsOnly(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// A whole number of at most 9 digits, or nullopt.
std::optional<int> wholeNumber(const QString& text) {
    const QString s = text.trimmed();
    // Nine digits reach 999999999, which an int holds; a tenth could overflow. "-1", "1.5" and an
    // empty text give nullopt, and callers supply their own default or refuse.
    if (!digitsOnly(s) || s.size() > 9) return std::nullopt;
    return s.toInt();
}

QString clampedNumber(const QString& text) {
    // "1200" becomes "999", "007" becomes "7", and a text that is no number becomes "0".
    return QString::number(std::min(wholeNumber(text).value_or(0), kMaxSetting));
}

// Blanks and control characters, as the system trims them.
bool isBlank(QChar c) {
    // The full-width space U+3000 lies above this limit and stays; ImportHinText removes it
    // separately from the ends of names.
    return c.unicode() <= 0x20;
}
QString trimRight(QString s) {
    while (!s.isEmpty() && isBlank(s.back())) s.chop(1);
    return s;
}
QString trimBoth(const QString& s) {
    int b = 0;
    while (b < s.size() && isBlank(s[b])) ++b;
    return trimRight(s.mid(b));
}

QStringList fileLines(const QString& fileName) {
    // A file that cannot be read gives no lines, which ReadHOut and ReadHLd answer with their
    // defaults. Empty lines at the end are dropped so that they do not count in the size tests
    // there.
    QStringList lines = ReadSettingsLines(fileName).value_or(QStringList());
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

bool isNumericField(const QString& field) {
    static const QStringList k = {u"fCD"_s,     u"fTanka"_s,  u"fGenka"_s, u"fKake1"_s,
                                  u"fKake2"_s,  u"fKake3"_s,  u"fKake4"_s, u"fKake5"_s,
                                  u"fHinsyu"_s, u"fHokyu"_s,  u"fRi1"_s,   u"fRi2"_s,
                                  u"fTeika"_s,  u"fHinSu1"_s, u"fHikCD"_s};
    return k.contains(field);
}
bool isFloatField(const QString& field) {
    return isNumericField(field) && field != u"fCD"_s && field != u"fHinsyu"_s &&
           field != u"fRi1"_s && field != u"fRi2"_s && field != u"fHikCD"_s;
}

}  // namespace

// ---- Export ----

const std::vector<HOutField>& HOutFields() {
    // The order is the default column order of the export, and the numbers are default widths in
    // bytes. ReadHOut finds entries by field name, so a label may change without losing saved
    // settings.
    static const std::vector<HOutField> k = {
        {u"ｺｰﾄﾞ"_s, u"fCD"_s, 5},           {u"品名"_s, u"fMei"_s, 80},
        {u"単位"_s, u"fTani"_s, 4},          {u"単価"_s, u"fTanka"_s, 10},
        {u"原価"_s, u"fGenka"_s, 10},        {u"歩掛１"_s, u"fKake1"_s, 10},
        {u"歩掛２"_s, u"fKake2"_s, 10},      {u"歩掛３"_s, u"fKake3"_s, 10},
        {u"歩掛４"_s, u"fKake4"_s, 10},      {u"歩掛５"_s, u"fKake5"_s, 10},
        {u"品種"_s, u"fHinsyu"_s, 4},        {u"品番"_s, u"fHinban"_s, 64},
        {u"ﾏｽﾀ管理No."_s, u"fHikCD"_s, 4},   {u"URL"_s, u"fURL"_s, 128},
        {u"地域名"_s, u"fTiiki"_s, 20},      {u"外部ｺｰﾄﾞ1"_s, u"fExpCD1"_s, 32},
        {u"外部ｺｰﾄﾞ2"_s, u"fExpCD2"_s, 18},  {u"補給率"_s, u"fHokyu"_s, 10},
        {u"率１"_s, u"fRi1"_s, 10},          {u"率２"_s, u"fRi2"_s, 10},
        {u"定価"_s, u"fTeika"_s, 10},        {u"数量"_s, u"fHinSu1"_s, 10},
        {u"修正日"_s, u"fDate1"_s, 10},
    };
    return k;
}

HOutSettings DefaultHOutSettings() {
    HOutSettings s;
    int sum = 0;
    for (const auto& f : HOutFields()) {
        s.rows.push_back({f.label, QString::number(f.width), f.field});
        sum += f.width;
    }
    // The widths add up to 489; 2 more for the line end make a record length of 491.
    s.recLen = QString::number(sum + 2);
    return s;
}

QString HOutFileName() {
    return GetAliasPath(u"QEVOINI8"_s) + u"hinstrV6.dat"_s;
}

HOutSettings ReadHOut(const QString& fileName) {
    const HOutSettings defaults = DefaultHOutSettings();
    const QStringList lines = fileLines(fileName);
    if (lines.isEmpty()) return defaults;
    HOutSettings s = defaults;
    const QStringList head = fromCommaText(lines[0]);
    if (head.size() < 5) return defaults;
    const auto kind = wholeNumber(head[2]), gyoKu = wholeNumber(head[4]);
    if (!kind || *kind > 2 || !gyoKu || *gyoKu > 1) return defaults;
    for (const QString& code : {head[0], head[1]})
        if (!code.isEmpty() && (!digitsOnly(code) || code.size() > 5)) return defaults;
    if (!head[3].isEmpty() && !wholeNumber(head[3])) return defaults;
    s.start = head[0];
    s.end = head[1];
    s.kind = *kind;
    s.recLen = head[3].isEmpty() ? QString() : clampedNumber(head[3]);
    s.gyoKu = *gyoKu;
    if (lines.size() < 4) return s;  // the grid keeps its defaults

    const QStringList labels = fromCommaText(lines[1]);
    const QStringList widths = fromCommaText(lines[2]);
    const QStringList names = fromCommaText(lines[3]);
    s.rows.clear();
    QStringList seen;
    // Element 0 of the three lists is the row heading, so a column has the same index in each of
    // them and the first real one is 1.
    for (int i = 1; i < labels.size(); ++i) {
        if (labels[i].isEmpty()) break;
        const QString name = names.value(i);
        const auto known = std::find_if(HOutFields().begin(), HOutFields().end(),
                                        [&](const HOutField& f) { return f.field == name; });
        // An unknown field name or a second column of the same field is dropped without affecting
        // the others. The label then comes from HOutFields, not from the file.
        if (known == HOutFields().end() || seen.contains(name)) continue;
        const QString w = widths.value(i).trimmed();
        // Unlike an unknown name, a missing or unreadable width discards everything read so far,
        // the head line included.
        if (!wholeNumber(w)) return defaults;
        seen << name;
        s.rows.push_back({known->label, clampedNumber(w), name});
    }
    if (s.rows.empty()) s.rows = defaults.rows;
    return s;
}

void WriteHOut(const QString& fileName, const HOutSettings& s) {
    // The names start with an empty text to keep their indexes level with the other two lists,
    // which start with a heading.
    QStringList labels{u"項目名"_s}, widths{u"ﾊﾞｲﾄ数"_s}, names{QString()};
    for (const auto& r : s.rows) {
        labels << r.label;
        widths << r.width;
        names << r.field;
    }
    SaveSettingsLines(
        fileName,
        {toCommaText({s.start, s.end, QString::number(s.kind), s.recLen, QString::number(s.gyoKu)}),
         toCommaText(labels), toCommaText(widths), toCommaText(names)});
}

int HOutWidthSum(const HOutSettings& s) {
    int sum = 0;
    for (const auto& r : s.rows) sum += wholeNumber(r.width).value_or(0);
    return sum;
}

int HOutLimit(const HOutSettings& s) {
    const int len = wholeNumber(s.recLen).value_or(0);
    // A blank record length is answered with 0. Otherwise gyoKu 0 reserves two bytes for CR LF:
    // 491 leaves 489 for the fields.
    if (s.recLen.trimmed().isEmpty()) return 0;
    return s.gyoKu == 0 ? len - 2 : len;
}

std::optional<CodeRange> HOutRange(const HOutSettings& s) {
    CodeRange r;
    // With both codes blank the range keeps the defaults of CodeRange. If one is filled, a blank
    // one counts as 0: blank to 2000 runs from 0, while 2000 to blank ends at 0 and is refused
    // below.
    if (!s.start.trimmed().isEmpty() || !s.end.trimmed().isEmpty()) {
        r.start = wholeNumber(s.start).value_or(0);
        r.end = wholeNumber(s.end).value_or(0);
    }
    if (r.end < r.start) {
        Msg::error(u"品ｺｰﾄﾞ範囲設定の誤り"_s, MsgButtons::YesOnly);
        return std::nullopt;
    }
    return r;
}

bool CheckHOutNumbers(const HOutSettings& s) {
    if (s.kind != 0) return true;
    QStringList values;
    for (const auto& r : s.rows) values << r.width;
    values << s.recLen;
    for (const QString& v : values)
        if (!wholeNumber(v)) {
            Msg::error(u"\r\n'%1' は整数ではありません"_s.arg(v));
            return false;
        }
    return true;
}

QByteArray HOutBytes(TFrmDbm& dbm, const HOutSettings& s, const CodeRange& range) {
    // In this export fHikCD is a setting and not taken from the item row, so it is read once and
    // repeated in each record.
    const QVariant hik = dbm.SettingsField(u"fHikCD"_s);
    const QString hikText = hik.isValid() ? QString::number(hik.toInt()) : QString();
    std::vector<int> widths;
    for (const auto& r : s.rows) widths.push_back(wholeNumber(r.width).value_or(0));
    const int recLen = wholeNumber(s.recLen).value_or(0);
    // Bytes for the fields without the line end. With a blank record length it is 0 or less, which
    // switches the filling below off.
    const int limit = s.gyoKu == 0 ? recLen - 2 : recLen;

    auto fieldText = [&](db::Table& t, const QString& name) -> QString {
        if (name == u"fHikCD"_s) return hikText;
        db::Field& f = t.FieldByName(name);
        if (f.IsNull()) return {};
        if (name == u"fDate1"_s) return formatDate(f.AsDateTime());
        if (isFloatField(name)) return FloatToStr(f.AsFloat());
        return TabField(f.AsString());
    };

    QByteArray out;
    db::TableScope hin(dbm.TblHin, QString());
    hin->SetRange({range.start}, {range.end});
    for (hin->First(); !hin->Eof(); hin->Next()) {
        if (s.kind == 0) {
            QByteArray rec;
            for (size_t i = 0; i < s.rows.size(); ++i) {
                // Widths count CP932 bytes, not characters, so the text is converted before it is
                // cut and filled: "AB" in a width of 5 gets three blanks.
                QByteArray v = cutCp932(toCp932(fieldText(*hin, s.rows[i].field)), widths[i]);
                v.append(widths[i] - v.size(), ' ');
                rec += v;
            }
            // Short records are filled up, longer ones are not cut. Columns of 10 bytes with
            // record length 20 and gyoKu 0 get 8 blanks to reach 18, and CR LF makes 20.
            if (rec.size() < limit) rec.append(limit - rec.size(), ' ');
            if (s.gyoKu == 0) rec += "\r\n";
            out += rec;
        } else {
            QStringList values;
            for (const auto& r : s.rows) {
                const QString v = fieldText(*hin, r.field);
                values << (s.kind == 2 ? CsvField(v) : v);
            }
            out += toCp932(values.join(s.kind == 2 ? u',' : u'\t'));
            out += "\r\n";
        }
    }
    return out;
}

void ExportHinText(TFrmDbm& dbm, const HOutSettings& s, const CodeRange& range,
                   const QString& fileName) {
    // An exception while the table is read leaves an existing file as it was, because nothing has
    // been written yet.
    const QByteArray bytes = HOutBytes(dbm, s, range);
    QString error;
    if (!ReplaceFileBytes(fileName, bytes, &error)) throw FileWriteError(fileName, error);
}

// ---- Import ----

const std::vector<HLdField>& HLdFields() {
    // The order is part of the saved format and of the import: settings hold positions and widths
    // by index, entry 0 is the item code, and entries 2 to 4 are the three name parts. Moving an
    // entry would shift the meaning of saved files.
    static const std::vector<HLdField> k = {
        {u"コード"_s, u"fCD"_s},         {u"品番"_s, u"fHinban"_s},
        {u"品名"_s, u"fMei"_s},          {u"品名２"_s, u"fMei2"_s},
        {u"品名３"_s, u"fMei3"_s},       {u"単位"_s, u"fTani"_s},
        {u"単価"_s, u"fTanka"_s},        {u"原価"_s, u"fGenka"_s},
        {u"歩掛１"_s, u"fKake1"_s},      {u"歩掛２"_s, u"fKake2"_s},
        {u"歩掛３"_s, u"fKake3"_s},      {u"歩掛４"_s, u"fKake4"_s},
        {u"歩掛５"_s, u"fKake5"_s},      {u"品種"_s, u"fHinsyu"_s},
        {u"URL"_s, u"fURL"_s},           {u"地域名"_s, u"fTiiki"_s},
        {u"外部ｺｰﾄﾞ1"_s, u"fExpCD1"_s},  {u"外部ｺｰﾄﾞ2"_s, u"fExpCD2"_s},
        {u"補給率"_s, u"fHokyu"_s},      {u"率１"_s, u"fRi1"_s},
        {u"率２"_s, u"fRi2"_s},          {u"定価"_s, u"fTeika"_s},
        {u"数量"_s, u"fHinSu1"_s},       {u"修正日"_s, u"fDate1"_s},
    };
    return k;
}

HLdSettings DefaultHLdSettings() {
    HLdSettings s;
    for (size_t i = 0; i < HLdFields().size(); ++i) {
        s.positions << QString();
        s.widths << QString();
    }
    return s;
}

QString HLdFileName() {
    return GetAliasPath(u"QEVOINI8"_s) + u"hinload.dat"_s;
}

HLdSettings ReadHLd(const QString& fileName) {
    const HLdSettings defaults = DefaultHLdSettings();
    const QStringList lines = fileLines(fileName);
    if (lines.size() < 2) return defaults;
    HLdSettings s = defaults;
    QStringList head = fromCommaText(lines[0]);
    if (head.size() < 9) return defaults;
    for (QString& h : head) h = trimBoth(h);
    for (int i : {0, 1, 3, 4})
        if (!head[i].isEmpty() && !wholeNumber(head[i])) return defaults;
    for (int i : {2, 5, 6, 7})
        if (head[i] != u"0"_s && head[i] != u"1"_s) return defaults;
    s.recStart = head[0];
    s.recEnd = head[1];
    s.codeMode = head[2].toInt();
    s.hinCD1 = head[3];
    s.hinCD2 = head[4];
    s.tani = head[5] == u"1"_s;
    s.csvKind = head[6].toInt();
    s.join = head[7].toInt();
    s.joinText = head[8].left(10);
    QStringList* columns[] = {&s.positions, &s.widths};
    // The second line holds the positions and the third the widths. The third may be missing, as
    // WriteHLd can leave it out, and its entries then stay blank.
    for (int c = 0; c < 2 && c + 1 < lines.size(); ++c) {
        const QStringList v = fromCommaText(lines[c + 1]);
        for (int i = 0; i < s.positions.size(); ++i) {
            const QString x = trimBoth(v.value(i + 1));
            if (x.isEmpty()) continue;
            if (!wholeNumber(x)) return defaults;
            (*columns[c])[i] = clampedNumber(x);
        }
    }
    return s;
}

void WriteHLd(const QString& fileName, const HLdSettings& s, bool withWidths) {
    QStringList lines{toCommaText({s.recStart, s.recEnd, QString::number(s.codeMode), s.hinCD1,
                                   s.hinCD2, s.tani ? u"1"_s : u"0"_s,
                                   QString::number(s.csvKind), QString::number(s.join),
                                   s.joinText})};
    lines << toCommaText(QStringList{u"位置"_s} + s.positions);
    if (withWidths) lines << toCommaText(QStringList{u"ﾊﾞｲﾄ数"_s} + s.widths);
    SaveSettingsLines(fileName, lines);
}

int HLdKindOf(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    // 1 stands for tab separated, 2 for comma separated, and 0 for fixed-length records, the
    // answer for any other suffix.
    if (suffix == u"txt"_s) return 1;
    if (suffix == u"csv"_s) return 2;
    return 0;
}

HLdPreview PreviewHinText(const QString& fileName, int& sepCount) {
    HLdPreview p;
    const QString text = LoadTextFileAutoEncoding(fileName);
    p.codePage = DetectedCodePage;
    // CR LF stands first in the pattern; otherwise one line end would split twice and add an empty
    // line.
    QStringList lines = text.split(QRegularExpression(u"\r\n|\r|\n"_s));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    p.lines = lines.mid(0, 5);
    p.kind = HLdKindOf(fileName);
    if (p.lines.isEmpty()) return p;

    // Sets sepCount when the preview lines all have the same nonzero number of separators, as in
    // three lines with four tabs each. Otherwise the caller's value stays, and for a CSV file
    // itemCount is then based on that.
    auto takeOver = [&](QChar sep) {
        const int n = int(p.lines[0].count(sep));
        if (n == 0) return;
        for (int i = 1; i < p.lines.size(); ++i)
            if (p.lines[i].count(sep) != n) return;
        sepCount = n;
    };
    takeOver(u'\t');
    if (p.kind == 2) takeOver(u',');
    if (p.kind == 1) p.itemCount = int(p.lines[0].count(u'\t')) + 1;
    if (p.kind == 2) p.itemCount = sepCount + 1;
    if (p.kind == 0) {
        // Bytes of the last preview line as the file holds them, and its line end.
        CheckedFile f(fileName);
        if (OpenToRead(f, kMaxImportFile)) {
            const QByteArray all = f.readAll();
            const QList<QByteArray> raw = all.split('\n');
            const int last = int(std::min<qsizetype>(p.lines.size(), raw.size())) - 1;
            QByteArray line = raw.value(last);
            if (line.endsWith('\r')) line.chop(1);
            // Two bytes are added for the line end: a 489-byte line gives 491, and a file of 4910
            // bytes then counts 10 records.
            p.recLen = int(line.size()) + 2;
            p.recordCount = p.recLen > 0 ? int(all.size() / p.recLen) : 0;
        }
    }
    return p;
}

bool CheckHLdSettings(const HLdSettings& s, int* focus) {
    // The number tells the caller which control to focus: 0 for the record range, 1 and 2 for the
    // first and last code, 3 for the code position.
    auto fail = [focus](int control) {
        if (focus) *focus = control;
        return false;
    };
    const int recStart = s.recStart.trimmed().isEmpty() ? 1 : wholeNumber(s.recStart).value_or(0);
    const int recEnd = s.recEnd.trimmed().isEmpty() ? 999999 : wholeNumber(s.recEnd).value_or(0);
    if (recEnd < recStart) {
        Msg::error(u"入力ﾚｺｰﾄﾞ範囲設定の誤り"_s, MsgButtons::YesOnly);
        return fail(0);
    }
    if (s.codeMode == 0) {
        const auto code = [](const QString& t, int empty) {
            // A blank code takes the matching end of the permitted range; an unreadable one
            // becomes -1 and fails the range test.
            return t.trimmed().isEmpty() ? empty : wholeNumber(t).value_or(-1);
        };
        int start = code(s.hinCD1, kItemCodeMin);
        const int end = code(s.hinCD2, kItemCodeMax);
        for (int i : {0, 1})
            if (const int c = i == 0 ? start : end; c < 1000 || c > kItemCodeMax) {
                Msg::error(u"品ｺｰﾄﾞは 1001 から 90999 の値が許されます"_s, MsgButtons::YesOnly);
                return fail(1 + i);
            }
        // ImportHinText makes the same step. 2000 to 2000 becomes 2001 to 2000 and is refused as
        // an empty range.
        if (start % 1000 == 0) ++start;
        if (start > end) {
            Msg::error(u"品ｺｰﾄﾞ範囲設定の誤り"_s, MsgButtons::YesOnly);
            return fail(1);
        }
    } else {
        const QString p = s.positions.value(0);
        if (p.isEmpty() || p == u"0"_s) {
            Msg::error(u"入力ファイルの品ｺｰﾄﾞ位置が設定されていません"_s, MsgButtons::YesOnly);
            return fail(3);
        }
    }
    return true;
}

namespace {

// One input record: the texts of the mapped fields, or nothing for a field the record lacks.
using RecordReader = std::function<std::optional<QString>(int row)>;

bool mapped(const QString& p) {
    return !p.isEmpty() && p != u"0"_s;
}

}  // namespace

HLdResult ImportHinText(TFrmDbm& dbm, const QString& fileName, int kind, int codePage,
                        const HLdSettings& s, const HLdProgress& progress) {
    HLdResult res;
    if (codePage == 65002) codePage = 65001;
    const int recStart = s.recStart.trimmed().isEmpty() ? 1 : wholeNumber(s.recStart).value_or(1);
    const int recEnd =
        s.recEnd.trimmed().isEmpty() ? 999999 : wholeNumber(s.recEnd).value_or(999999);
    // These values stand when codes come from the file. The counter then assigns no code but still
    // moves with each posted record, so the end value limits how many are posted.
    int counter = 1001, codeEnd = 99999;
    if (s.codeMode == 0) {
        counter = s.hinCD1.trimmed().isEmpty() ? kItemCodeMin : wholeNumber(s.hinCD1).value_or(0);
        codeEnd = s.hinCD2.trimmed().isEmpty() ? kItemCodeMax : wholeNumber(s.hinCD2).value_or(0);
        if (counter % 1000 == 0) ++counter;
    }
    const auto& fields = HLdFields();
    const int n = int(fields.size());
    std::vector<int> pos(size_t(n), 0), width(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        pos[size_t(i)] = mapped(s.positions.value(i)) ? wholeNumber(s.positions.value(i)).value_or(0) : 0;
        width[size_t(i)] = std::min(wholeNumber(s.widths.value(i)).value_or(0), kMaxFieldBytes);
    }
    // One mapped name part is enough for fMei to be rebuilt from the parts.
    bool joinName = false;
    for (int i = 2; i <= 4; ++i) joinName = joinName || pos[size_t(i)] > 0;
    const QString sep = s.join == 0 ? u"_"_s : s.joinText;

    CheckedFile f(fileName);
    OpenToReadOrThrow(f, kMaxImportFile);
    const QByteArray all = f.readAll();
    f.close();

    // The records as byte blocks (fixed-length) or decoded lines (delimited).
    std::vector<QByteArray> blocks;
    QStringList lines;
    // Records are cut by length alone, line ends included in the count, and an incomplete rest is
    // dropped: 1000 bytes at 491 give two blocks and 18 bytes left over.
    if (kind == 0) {
        const auto len = wholeNumber(s.recLen);
        if (!len) throw AppError(u"'%1' は整数ではありません"_s.arg(s.recLen));
        if (*len > 0)
            for (qsizetype at = 0; at + *len <= all.size(); at += *len)
                blocks.push_back(all.mid(at, *len));
    } else {
        lines = DecodeWithCodePage(codePage, all).split(QRegularExpression(u"\r\n|\r|\n"_s));
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    }
    const int total = kind == 0 ? int(blocks.size()) : int(lines.size());

    db::TableScope hin(dbm.TblHin, QString());
    db::Table taniTbl(dbm.DbIni, u"TaniTbl.db"_s);
    std::optional<db::TableScope> tan;
    if (s.tani) tan.emplace(taniTbl, QString());
    db::Transaction tx(dbm.DbHin);
    int recNo = recStart;
    int at = recStart - 1;  // 0-based index of the next record
    // Stops at whichever comes first: codes used up, input at its end, or the last wanted record
    // passed. Both record limits are included, so 3 to 5 reads indexes 2, 3 and 4.
    for (; counter <= codeEnd && at < total && recNo <= recEnd; ++at) {
        ++res.read;
        QStringList items;
        QByteArray block;
        if (kind == 0) {
            block = blocks[size_t(at)];
        } else {
            const QString& line = lines[at];
            if (progress) progress(res.read, line);
            items = kind == 2 ? SplitCsvRecord(line, s.csvKind == 1 ? 0 : 1)
                              : line.split(u'\t');
        }
        // A nullopt and an empty text differ: outside the name parts, the first leaves the table's
        // field as it is and the second overwrites it.
        auto text = [&](int i) -> std::optional<QString> {
            if (kind == 0) {
                const int p = pos[size_t(i)], w = width[size_t(i)];
                if (p < 1 || w < 1) return std::nullopt;
                // Position 6 with width 80 takes bytes 5 to 84 counted from 0; a block that ends
                // sooner gives what is there. The cut is made before decoding, because widths
                // count bytes.
                QByteArray v = block.mid(std::min<qsizetype>(p - 1, block.size()), w);
                const qsizetype nul = v.indexOf('\0');
                if (nul >= 0) v.truncate(nul);
                return trimBoth(DecodeWithCodePage(codePage, v));
            }
            const int p = pos[size_t(i)];
            if (p < 1 || p > items.size()) return std::nullopt;
            QString v = trimRight(items[p - 1]);
            return isNumericField(fields[size_t(i)].field) ? trimBoth(v) : v;
        };

        int code = counter;
        if (s.codeMode == 1) {
            const auto c = text(0);
            code = c ? wholeNumber(*c).value_or(0) : 0;
            // A missing, unreadable or out-of-range code skips the record, as does a multiple of
            // 1000. recNo still moves on, so the record counts towards recEnd.
            if (!c || code < kItemCodeMin || code > kItemCodeMax || code % 1000 == 0) {
                ++res.skipped;
                ++recNo;
                if (kind != 0) res.skippedLines << lines[at];
                continue;
            }
        }

        // A text the estimate files could not hold is named and its record passed over.
        bool refused = false;
        // Checks the whole record before a row is opened for editing, so a refused one changes
        // nothing in the table. The loop does not stop at the first unfit field, so each is
        // reported.
        for (int i = 1; i < n; ++i) {
            const auto v = text(i);
            const QString note = v ? unfitNote(*v) : QString();
            if (note.isEmpty()) continue;
            refused = true;
            res.skippedLines << (kind == 0 ? u"%1件目 "_s : u"%1行目 "_s).arg(at + 1) +
                                    fields[size_t(i)].label + note;
        }
        if (refused) {
            ++res.skipped;
            ++recNo;
            continue;
        }

        // An existing item is overwritten in the mapped fields, also when the code comes from the
        // counter and not from the file.
        if (hin->FindKey({code})) {
            hin->Edit();
        } else {
            hin->Append();
            hin->FieldByName(u"fCD"_s).SetAsInteger(code);
        }
        QString parts[3];
        for (int i = 1; i < n; ++i) {
            auto v = text(i);
            if (!v) continue;
            const QString& name = fields[size_t(i)].field;
            // Here the input holds a unit number, replaced by its name from TaniTbl. A number that
            // is unreadable, above 32767 or not in the table gives an empty unit.
            if (name == u"fTani"_s && s.tani && !v->isEmpty()) {
                const auto unit = wholeNumber(*v);
                *v = unit && *unit <= 32767 && (*tan)->FindKey({*unit})
                         ? (*tan)->FieldByName(u"fTan"_s).AsString()
                         : QString();
            }
            if (name == u"fMei"_s || name == u"fMei2"_s || name == u"fMei3"_s ||
                name == u"fTiiki"_s)
                while (v->endsWith(QChar(0x3000))) v->chop(1);
            if (i >= 2 && i <= 4)
                parts[i - 2] = *v;
            else
                hin->FieldByName(name).SetAsString(*v);
        }
        if (joinName) {
            QString name = parts[0];
            if (!parts[1].isEmpty()) name += sep + parts[1];
            // With the separator "_", parts A, B and C give "A_B_C"; without B the separator is
            // doubled to "A__C", which keeps the gap of the middle part visible.
            if (!parts[2].isEmpty()) name += sep + (parts[1].isEmpty() ? sep + parts[2] : parts[2]);
            hin->FieldByName(u"fMei"_s).SetAsString(name);
        }
        // Reached, among others, by fields the input lacks in a new row, so that numeric columns
        // are not stored as null.
        for (const auto& fd : fields)
            if (isNumericField(fd.field) && hin->FieldByName(fd.field).IsNull())
                hin->FieldByName(fd.field).SetAsInteger(0);
        hin->Post();
        ++res.posted;
        ++recNo;
        // Advances for posted records only, so skipped ones leave no gap in the codes. 1999 is
        // followed by 2001.
        ++counter;
        if (counter % 1000 == 0) ++counter;
    }
    tx.Commit();
    return res;
}

}  // namespace qe
