/*
 * Takes estimate lines from a separated text file into the line table. The chosen columns, row
 * range and fallback codes travel in InpMeiSettings, whose position list runs parallel to
 * InpMeiFields(), index by index. ReadMeiLoad and WriteMeiLoad keep these settings between runs,
 * and CheckInpMeiSettings fills in and tests them before an import. ReadCsvLines decodes the file
 * and cuts it into records; ImportCsvLines then cuts each record into fields and posts one table
 * row per record. Both steps must be given the same kind, because the quoting rule is applied in
 * each.
 */
#include "store/QEInpMei_Import.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "data/CalcFields.h"
#include "data/EstimateRows.h"
#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "db/TableScope.h"
#include "platform/CodePage.h"
#include "platform/CommaText.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "platform/SettingsFile.h"
#include "platform/TextEncoding.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

constexpr int kMaxGyoNo = 999;
constexpr int kMaxPosition = 999;

// Columns of these types go through InpMeiNumber on import; the others are tested for fit as text.
bool importedNumberType(db::FieldType t) {
    using db::FieldType;
    return t == FieldType::Number || t == FieldType::Short || t == FieldType::LongInt ||
           t == FieldType::Money;
}

// The line table holds these numbers as text.
bool numericText(const QString& f) {
    static const QStringList k = {u"fMSu"_s,  u"fGSu"_s, u"fMTan"_s,
                                  u"fMGen"_s, u"fKin"_s, u"fHinCD"_s};
    return k.contains(f);
}

// True for an empty string too, which lets blank positions and settings through; full-width digits
// fail.
bool digitsOnly(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Blank, unreadable or overflowing text gives 0, which the callers treat as not set or out of
// range.
int toInt(const QString& s) {
    return s.trimmed().toInt();
}

}  // namespace

// The order of the rows is part of the saved settings: positions are stored by index, so inserting
// or moving a row would shift the positions users have saved.
const std::vector<InpMeiField>& InpMeiFields() {
    static const std::vector<InpMeiField> fields = [] {
        const std::pair<const char16_t*, const char16_t*> rows[] = {
            {u"コード", u"fHinCD"},
            {u"品種", u"fHinsyu"},
            {u"品番", u"fHinban"},
            {u"名称", u"fMei"},
            {u"見積数", u"fMSu"},
            {u"原価数", u"fGSu"},
            {u"単位", u"fTani"},
            {u"歩掛", u"fKake"},
            {u"単価", u"fMTan"},
            {u"ﾏｽﾀ単価", u"fMasTan"},
            {u"ﾏｽﾀ原価", u"fMasGen"},
            {u"原価", u"fMGen"},
            {u"ﾏｽﾀ歩掛1", u"fMKake1"},
            {u"ﾏｽﾀ歩掛2", u"fMKake2"},
            {u"備考", u"fBikou"},
            {u"率1", u"fRitsu1"},
            {u"率2", u"fRitsu2"},
            {u"URL", u"fURL"},
            {u"税込単価", u"fSouTan"},
            {u"日付", u"fDate"},
            {u"ﾏｽﾀ歩掛3", u"fMKake3"},
            {u"ﾏｽﾀ歩掛4", u"fMKake4"},
            {u"ﾏｽﾀ歩掛5", u"fMKake5"},
            {u"単価地域名", u"fTiiki"},
            {u"補給率", u"fHokyu"},
            {u"備考２", u"fBikou2"},
            {u"歩掛名称", u"fKaMei0"},
            {u"ﾏｽﾀ歩掛名称１", u"fKaMei1"},
            {u"ﾏｽﾀ歩掛名称２", u"fKaMei2"},
            {u"ﾏｽﾀ歩掛名称３", u"fKaMei3"},
            {u"ﾏｽﾀ歩掛名称４", u"fKaMei4"},
            {u"ﾏｽﾀ歩掛名称５", u"fKaMei5"},
            {u"外部ｺｰﾄﾞ1", u"fExpCD1"},
            {u"外部ｺｰﾄﾞ2", u"fExpCD2"},
            {u"定価", u"fTeiTan"},
        };
        const db::TableDef def = LayoutMei();
        std::vector<InpMeiField> out;
        for (const auto& [label, name] : rows) {
            const QString field = QString::fromUtf16(name);
            const int i = def.fieldIndex(field);
            // A name that the layout doesn't have gives i below 0 and is numeric only if
            // numericText lists it.
            const bool numeric =
                numericText(field) || (i >= 0 && importedNumberType(def.fields[size_t(i)].type));
            out.push_back({QString::fromUtf16(label), field, numeric});
        }
        return out;
    }();
    return fields;
}

QString MeiLoadFileName() {
    return GetAliasPath(u"QEVOINI8"_s) + u"meiload.dat"_s;
}

// All or nothing: a missing or empty file, or one bad value, gives the defaults instead of
// half-read settings.
InpMeiSettings ReadMeiLoad(const QString& fileName) {
    InpMeiSettings s;
    const int n = int(InpMeiFields().size());
    for (int i = 0; i < n; ++i) s.positions << QString();
    // Copied after the blanks are added, so the defaults also hold one position per import field.
    const InpMeiSettings defaults = s;
    const QStringList lines = ReadSettingsLines(fileName).value_or(QStringList());
    if (lines.isEmpty()) return defaults;
    const QStringList pos = fromCommaText(lines[0]);
    for (int i = 0; i < n; ++i) {
        // Entry 0 is the label WriteMeiLoad puts in front, hence i + 1. A line with too few
        // entries yields blanks for the rest.
        const QString p = pos.value(i + 1).trimmed();
        if (!digitsOnly(p)) return defaults;
        s.positions[i] = p;
    }
    // The second line may be missing or empty; the positions then count and the other settings
    // keep their defaults.
    if (lines.size() > 1 && !lines[1].isEmpty()) {
        const QStringList v = lines[1].split(u',');
        if (v.size() != 5) return defaults;
        for (const QString& x : v)
            if (!digitsOnly(x.trimmed())) return defaults;
        s.start = v[0].trimmed();
        s.end = v[1].trimmed();
        s.kind = std::clamp(toInt(v[2]), 0, 1);
        s.hinCD = v[3].trimmed();
        s.hsyCD = v[4].trimmed();
    }
    return s;
}

// Writes the two lines ReadMeiLoad expects: the label and the positions, then five values in fixed
// order. The second line is joined without quoting, so a comma inside a value would change the
// count and make the next read fall back to the defaults.
void WriteMeiLoad(const QString& fileName, const InpMeiSettings& s) {
    QStringList pos{u"位置"_s};
    pos += s.positions;
    SaveSettingsLines(
        fileName,
        {toCommaText(pos),
         QStringList{s.start, s.end, QString::number(s.kind), s.hinCD, s.hsyCD}.join(u',')});
}

// Kind 0 honours quotes; any other kind cuts at every comma and keeps quotes as text. With kind 0,
// a,"b,""c""", gives three fields: a, then b,"c" and an empty one.
QStringList SplitCsvRecord(QStringView line, int kind) {
    QStringList out;
    if (kind != 0) {
        for (const QStringView f : line.split(u',')) out << f.toString();
        return out;
    }
    QString cur;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        cur.clear();
        // A quote opens a quoted field only as its first character; later in a plain field it is
        // ordinary text. Without a closing quote the field takes the rest of the line.
        if (i < n && line[i] == u'"') {
            ++i;
            while (i < n) {
                if (line[i] == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        cur += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cur += line[i++];
            }
            // Anything between the closing quote and the comma belongs to the field.
            while (i < n && line[i] != u',') cur += line[i++];
        } else {
            while (i < n && line[i] != u',') cur += line[i++];
        }
        out << cur;
        // Tested before the comma is skipped, so a trailing comma brings one more round and an
        // empty last field, and an empty line gives one empty field.
        if (i >= n) break;
        ++i;  // the comma
    }
    return out;
}

// Reads the leading run of digits, commas, one point and a leading minus, and ignores what
// follows: "1,234.5678円" gives "1234.567". No value means too many digits, while an empty string
// means no number was found.
std::optional<QString> InpMeiNumber(const QString& value) {
    QString run;
    bool point = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if ((c >= u'0' && c <= u'9') || c == u',')
            run += c;
        else if (c == u'.' && !point)
            point = true, run += c;
        else if (c == u'-' && i == 0)
            run += c;
        else
            break;
    }
    run.remove(u',');
    const bool minus = run.startsWith(u'-');
    if (minus) run.remove(0, 1);
    QString intPart = run, frac;
    if (const qsizetype p = run.indexOf(u'.'); p >= 0) {
        intPart = run.left(p);
        // Decimals past the third are cut off, not rounded.
        frac = run.mid(p + 1).left(3);
    }
    if (intPart.isEmpty() && frac.isEmpty()) return QString();  // no digit at all
    while (intPart.size() > 1 && intPart.startsWith(u'0')) intPart.remove(0, 1);
    // Counted after leading zeros are gone, so "0000000012" passes as 12 while ten significant
    // digits are refused.
    if (intPart.size() > 9) return std::nullopt;
    // ".5" becomes "0.5".
    if (intPart.isEmpty()) intPart = u"0"_s;
    QString out = minus ? u"-"_s + intPart : intPart;
    if (point) out += u'.' + frac;
    return out;
}

namespace {

QString decodeFile(const QString& fileName, int* codePage) {
    QString text = LoadTextFileAutoEncoding(fileName);
    int cp = DetectedCodePage;
    // The caller gets the code page as detected, before 65002 is mapped to 65001 and before 0
    // falls back to 932.
    if (codePage) *codePage = cp;
    if (cp == 65002) cp = 65001;
    if (cp == 0 || cp == 65001) {
        // For these code pages the file is read again as raw bytes, up to kMaxImportFile, and the
        // result replaces the text loaded above.
        CheckedFile f(fileName);
        OpenToReadOrThrow(f, kMaxImportFile);
        text = DecodeWithCodePage(cp == 0 ? 932 : 65001, f.readAll());
    }
    return text;
}

// The records of the text, one per line. With fields in quotes (kind 0) a line break inside
// a quoted field, as spreadsheet programs save a cell of several lines, stays in its record
// as a blank per character, as the CSV writer writes one.
QStringList splitLines(const QString& text, int kind = 0) {
    if (kind != 0 || !text.contains(u'"')) {
        // "\r\n" stands first in the pattern so that it counts as one break. The empty piece after
        // a final break is dropped, but blank lines in between stay, which keeps row numbers in
        // step with the file.
        QStringList lines = text.split(QRegularExpression(u"\r\n|\n|\r"_s));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    QStringList lines;
    QString cur;
    bool quoted = false, fieldStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    // Both quotes are kept, since SplitCsvRecord turns the pair into one later.
                    cur += u"\"\""_s;
                    ++i;
                    continue;
                }
                // The closing quote still goes on to be copied below, because SplitCsvRecord needs
                // to see it.
                quoted = false;
            }
            cur += c == u'\r' || c == u'\n' ? QChar(u' ') : c;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            lines << cur;
            cur.clear();
            fieldStart = true;
        } else {
            // Same rule as in SplitCsvRecord: a quote in mid-field, as in 5"x, must not open a
            // quoted part, or the following lines would be drawn into this record.
            quoted = fieldStart && c == u'"';
            fieldStart = c == u',';
            cur += c;
        }
    }
    // The last record may lack a line break; an unclosed quote makes the rest of the text one
    // record.
    if (!cur.isEmpty()) lines << cur;
    return lines;
}

}  // namespace

InpMeiPreview PreviewCsvFile(const QString& fileName) {
    InpMeiPreview p;
    p.lines = splitLines(decodeFile(fileName, &p.codePage)).mid(0, 10);
    // The field count is set only when the first two records agree: two commas in each give 3.
    if (p.lines.size() >= 2) {
        const auto c0 = p.lines[0].count(u','), c1 = p.lines[1].count(u',');
        if (c0 == c1 && c0 > 0) p.fieldCount = int(c0) + 1;
    }
    return p;
}

QStringList ReadCsvLines(const QString& fileName, int kind) {
    return splitLines(decodeFile(fileName, nullptr), kind);
}

// Changes s as it goes: blank bounds are filled in even if a later test fails. The first failure
// is shown to the user and ends the check.
bool CheckInpMeiSettings(InpMeiSettings& s) {
    auto refuse = [](const QString& text) {
        Msg::error(text);
        return false;
    };
    bool any = false;
    for (const QString& p : s.positions) {
        if (p.trimmed().isEmpty()) continue;
        any = true;
        const int v = toInt(p);
        // digitsOnly also turns away forms that toInt accepts, such as "+5".
        if (!digitsOnly(p.trimmed()) || v < 1 || v > kMaxPosition)
            return refuse(u"\r\n項目位置は1～999の範囲で入力してください。"_s);
    }
    if (!any) return refuse(u"\r\n入力ファイルの項目位置を設定してください。"_s);
    // Must come before the comparison, since a blank end would read as 0 and lie below any start.
    if (s.start.trimmed().isEmpty()) s.start = u"1"_s;
    if (s.end.trimmed().isEmpty()) s.end = u"999"_s;
    if (toInt(s.start) > toInt(s.end))
        return refuse(u"\r\n入力レコードの開始行が終了行より大きい。"_s);
    const int hin = toInt(s.hinCD);
    if (!IsItemCode(hin))
        return refuse(u"\r\n品ｺｰﾄﾞは1001～90999の範囲で入力して下さい。"_s);
    const int hsy = toInt(s.hsyCD);
    // A blank code reads as 0 and is refused too, because the import writes this value into lines
    // without a usable one.
    if (hsy < 100 || hsy > 9999)
        return refuse(u"\r\n品種ｺｰﾄﾞは100～9999の範囲で入力して下さい。"_s);
    return true;
}

// Posts row by row and returns the number added. A refused value ends the import by exception, and
// rows already posted are not taken back here.
int ImportCsvLines(TFrmDbm& dbm, const QString& misNo, int kouNo, const QStringList& lines,
                   const InpMeiSettings& s, int kake1) {
    db::TableScope mei(dbm.TblMei, QString());
    // Narrows the table to this fMisNo and fKouNo, so that Last lands on their last line. If that
    // is 5, the import goes on with 6; an empty range starts at 1.
    mei->SetRange({misNo, kouNo}, {misNo, kouNo});
    mei->Last();
    // After the highest line number, so that a gap in the numbers never collides.
    int gyoNo = mei->Eof() && mei->Bof() ? 1 : mei->FieldByName(u"fGyoNo"_s).AsInteger() + 1;

    struct Feed {
        db::Field* field;
        int position;
        bool numeric;
        const InpMeiField* def;
    };
    std::vector<Feed> feeds;
    for (size_t i = 0; i < InpMeiFields().size(); ++i) {
        // A blank or missing position reads as 0 and leaves the column out.
        const int p = toInt(s.positions.value(qsizetype(i)));
        if (p < 1) continue;
        const InpMeiField& f = InpMeiFields()[i];
        feeds.push_back({&mei->FieldByName(f.field), p, f.numeric, &f});
    }
    const int defHin = toInt(s.hinCD), defHsy = toInt(s.hsyCD);
    // Rows count from 1, so row 1 is lines[0]. An end of 999 with 40 records stops after the 40th.
    const int start = std::max(1, toInt(s.start)), end = toInt(s.end);
    int added = 0;
    for (int row = start; row <= end && row <= lines.size(); ++row) {
        // Tested before Append, so no half-made row is left. With 997 as the last number, two
        // records fit and the third brings the warning.
        if (gyoNo > kMaxGyoNo) {
            Msg::warning(u"\r\n行番号が超えました。全てのデータを変換できませんでした。"_s);
            break;
        }
        const QStringList values = SplitCsvRecord(lines[row - 1], s.kind);
        auto refuse = [&](const InpMeiField& f, const QString& why) {
            // Drops the row under construction before the exception leaves the function.
            mei->Cancel();
            Msg::error(u"\r\n入力ファイルの%1行目の「%2」%3"_s.arg(row).arg(f.label, why));
            throw SilentAbort{};
        };
        mei->Append();
        mei->FieldByName(u"fMisNo"_s).SetAsString(misNo);
        mei->FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
        mei->FieldByName(u"fGyoNo"_s).SetAsInteger(gyoNo);
        for (const Feed& f : feeds) {
            // A record too short for this position leaves the column as Append made it.
            if (values.size() < f.position) continue;
            QString v = values[f.position - 1];
            if (f.numeric) {
                const auto n = InpMeiNumber(v);
                // refuse always throws, so n holds a value on the next line.
                if (!n) refuse(*f.def, u"は桁数が多すぎます。"_s);
                v = *n;
            } else if (const QString note = unfitNote(v); !note.isEmpty()) {
                refuse(*f.def, note);
            } else if (!f.field->HoldsWhole(v)) {
                refuse(*f.def, u"は長すぎます。"_s);
            }
            // An empty value isn't written; the defaults below fill in the columns that need one.
            if (!v.isEmpty()) f.field->SetAsString(v);
        }
        db::Field& hinCD = mei->FieldByName(u"fHinCD"_s);
        const int hin = LineCodeNumber(hinCD.AsString());
        if (!IsItemCode(hin)) hinCD.SetAsString(QString::number(defHin));
        db::Field& hinsyu = mei->FieldByName(u"fHinsyu"_s);
        if (hinsyu.IsNull() || hinsyu.AsInteger() < 100 || hinsyu.AsInteger() > 9999)
            hinsyu.SetAsInteger(defHsy);
        // Taken from fHinCD after the fallback code is in place; set earlier, it could differ from
        // the code stored.
        mei->FieldByName(u"fSHin"_s).SetAsInteger(LineCodeNumber(hinCD.AsString()));
        mei->FieldByName(u"fKake1"_s).SetAsInteger(kake1 == 0 ? 1 : kake1);
        ZeroNumericNulls(*mei);
        // These columns hold their numbers as text, so a blank is replaced by "0" here. fHinCD
        // needs no such step, having received its code above.
        for (const char16_t* name : {u"fMSu", u"fGSu", u"fMTan", u"fMGen", u"fKin"}) {
            db::Field& f = mei->FieldByName(QString::fromUtf16(name));
            if (f.AsString().isEmpty()) f.SetAsString(u"0"_s);
        }
        mei->Post();
        ++gyoNo;
        ++added;
    }
    return added;
}

}  // namespace qe
