/*
 * Keeps a grid's column list in three forms and converts between them: the built-in table of
 * column kinds, fixed-size records in a pattern file, and numbered rows in M7Grid.DB. Field names
 * tie the forms together, and GridKindIndex decides which names count when a file or a stored
 * layout is read. A load goes from file bytes to PatternColumn entries, gains read-only, colour
 * and alignment values in writePattern, and ends in WriteRows. FixData500 bypasses that path so
 * that rows move with their stored values and numbers.
 */
#include "data/GridLayout.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "db/Table.h"
#include "platform/FixedSlot.h"
#include "platform/Msg.h"
#include "platform/SettingsFile.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

const char16_t* const kTableName = u"M7Grid.DB";
constexpr int kLastNo = std::numeric_limits<int16_t>::max();

}  // namespace

// Built on the first call and then shared, so the returned reference stays valid. Other code here
// subscripts the list with the result of GridKindIndex, and a field left out of it disappears from
// layouts when they are read.
const std::vector<GridKind>& GridKinds() {
    static const std::vector<GridKind> kinds = {
        {u"行番号", u"fGyoNo", 28},
        {u"品ｺｰﾄﾞ", u"fHinCD", 46},
        {u"名称", u"fMei", 244},
        {u"見積数", u"fMSu", 58},
        {u"原価数", u"fGSu", 58},
        {u"単位", u"fTani", 28},
        {u"単価", u"fMTan", 70},
        {u"原価", u"fMGen", 70},
        {u"金額", u"fKin", 70},
        {u"原価金額", u"fGen", 70},
        {u"歩掛", u"fKake", 46},
        {u"歩区", u"fKake1", 30},
        {u"歩掛名称", u"fKaMei0", 92},
        {u"品番", u"fHinban", 100},
        {u"品種", u"fHinsyu", 34},
        {u"行区分", u"fGyoKu", 22},
        {u"備考", u"fBikou", 184},
        {u"備考２", u"fBikou2", 184},
        {u"材料費", u"fZai", 64},
        {u"材料費原価", u"fZGen", 64},
        {u"労務費", u"fRoumu", 64},
        {u"労務費原価", u"fRGen", 64},
        {u"諸経費", u"fKeihi", 64},
        {u"諸経費原価", u"fKGen", 64},
        {u"その他", u"fEKei", 64},
        {u"その他原価", u"fEGen", 64},
        {u"その他１", u"fEKei1", 64},
        {u"その他１原価", u"fEGen1", 64},
        {u"その他２", u"fEKei2", 64},
        {u"その他２原価", u"fEGen2", 64},
        {u"その他３", u"fEKei3", 64},
        {u"その他３原価", u"fEGen3", 64},
        {u"その他４", u"fEKei4", 64},
        {u"その他４原価", u"fEGen4", 64},
        {u"発注先ｺｰﾄﾞ", u"fHatCD", 34},
        {u"発注先名", u"fHatMei", 184},
        {u"率１", u"fRitsu1", 34},
        {u"率２", u"fRitsu2", 34},
        {u"URL", u"fURL", 244},
        {u"画像", u"fImage", 28},
        {u"税込単価", u"fSouTan", 70},
        {u"税込金額", u"fSouKin", 70},
        {u"日付", u"fDate", 70},
        {u"単価地域名", u"fTiiki", 70},
        {u"補給率", u"fHokyu", 46},
        {u"ﾏｽﾀ単価", u"fMasTan", 70},
        {u"ﾏｽﾀ原価", u"fMasGen", 70},
        {u"ﾏｽﾀ歩掛１", u"fMKake1", 60},
        {u"ﾏｽﾀ歩掛２", u"fMKake2", 60},
        {u"ﾏｽﾀ歩掛３", u"fMKake3", 60},
        {u"ﾏｽﾀ歩掛４", u"fMKake4", 60},
        {u"ﾏｽﾀ歩掛５", u"fMKake5", 60},
        {u"ﾏｽﾀ歩掛名称１", u"fKaMei1", 92},
        {u"ﾏｽﾀ歩掛名称２", u"fKaMei2", 92},
        {u"ﾏｽﾀ歩掛名称３", u"fKaMei3", 92},
        {u"ﾏｽﾀ歩掛名称４", u"fKaMei4", 92},
        {u"ﾏｽﾀ歩掛名称５", u"fKaMei5", 92},
        {u"外部ｺｰﾄﾞ１", u"fExpCD1", 92},
        {u"外部ｺｰﾄﾞ２", u"fExpCD2", 92},
        {u"複合単価ｺｰﾄﾞ", u"fFTanCD", 46},
        {u"複合単価式(単価)", u"fFSiki1", 184},
        {u"複合単価式(原価)", u"fFSiki2", 184},
        {u"定価", u"fTeiTan", 70},
        {u"定価金額", u"fTeiKin", 70},
        {u"見積数×歩掛", u"fBuKin", 70},
        {u"原価数×歩掛", u"fBuGen", 70},
    };
    return kinds;
}

int GridKindIndex(const QString& field) {
    const auto& k = GridKinds();
    for (size_t i = 0; i < k.size(); ++i)
        if (field == QStringView(k[i].field)) return int(i);
    return -1;
}

int GridKindIndexByName(const QString& displayName) {
    const auto& k = GridKinds();
    for (size_t i = 0; i < k.size(); ++i)
        if (displayName == QStringView(k[i].displayName)) return int(i);
    return -1;
}

QString GridKindName(const QString& field) {
    const int i = GridKindIndex(field);
    return i < 0 ? QString() : QString::fromUtf16(GridKinds()[size_t(i)].displayName);
}

bool GridFieldReadOnly(const QString& field) {
    static const QStringList kReadOnly = {
        u"fGen"_s,    u"fGyoKu"_s,  u"fZai"_s,    u"fZGen"_s,   u"fRoumu"_s,
        u"fRGen"_s,   u"fKeihi"_s,  u"fKGen"_s,   u"fEKei"_s,   u"fEGen"_s,
        u"fEKei1"_s,  u"fEGen1"_s,  u"fEKei2"_s,  u"fEGen2"_s,  u"fKake1"_s,
        u"fTeiKin"_s, u"fFTanCD"_s, u"fFSiki1"_s, u"fFSiki2"_s, u"fBuKin"_s,
        u"fBuGen"_s,  u"fEKei3"_s,  u"fEGen3"_s,  u"fEKei4"_s,  u"fEGen4"_s};
    return kReadOnly.contains(field);
}

// Gives only 0 or 2: fMei is left-aligned, while fKin and any field not listed are centred.
int GridTitleAlign(const QString& field) {
    static const QStringList kLeft = {u"fMei"_s, u"fBikou"_s, u"fBikou2"_s, u"fHatMei"_s};
    return kLeft.contains(field) ? 0 : 2;
}

QString GridPatternFileName(int pattern) {
    switch (pattern) {
        case 1:
            return u"M8DRV2B.DAT"_s;
        case 2:
            return u"M8DRV2C.DAT"_s;
        case 4:
            return u"M8DRV2E.DAT"_s;
        default:
            if (pattern >= 11 && pattern <= 15)
                return u"M8DRV2B"_s + QString::number(pattern) + u".DAT"_s;
            return {};
    }
}

std::vector<PatternColumn> DefaultGridPattern(int pattern) {
    QStringList fields = {u"fGyoNo"_s, u"fHinCD"_s,  u"fMei"_s,    u"fMSu"_s,   u"fGSu"_s,
                          u"fTani"_s,  u"fMTan"_s,   u"fMGen"_s,   u"fKin"_s,   u"fGen"_s,
                          u"fKake"_s,  u"fHinban"_s, u"fHinsyu"_s, u"fGyoKu"_s, u"fBikou"_s};
    if (pattern == 4) fields << u"fFTanCD"_s << u"fFSiki1"_s << u"fFSiki2"_s;
    std::vector<PatternColumn> out;
    // The index is not tested here, so each name above has to be in GridKinds; a -1 would turn
    // into a huge subscript.
    for (const QString& f : fields) out.push_back({f, GridKinds()[size_t(GridKindIndex(f))].width});
    return out;
}

// ---- pattern files ----

namespace {

int widthOrDefault(int kind, int width) {
    return width > 0 ? width : GridKinds()[size_t(kind)].width;
}

}  // namespace

// The list is cleared first, so a false return leaves it empty rather than with the caller's old
// columns.
bool ReadGridPattern(const QString& fileName, std::vector<PatternColumn>& columns) {
    columns.clear();
    const auto bytes = ReadSettingsFile(fileName);
    if (!bytes) return false;
    // A file of 300 bytes gives two records: the first whole, the second with 80 bytes of data and
    // 140 zeros.
    for (qsizetype at = 0; at < bytes->size(); at += kPatternRecordSize) {
        // A last record cut short reads as zeros, as a record read past the end would.
        QByteArray record = bytes->mid(at, kPatternRecordSize);
        record.append(kPatternRecordSize - record.size(), '\0');
        const FixedRecord r(record);
        // Names take 9 bytes each from offset 0 and widths 2 bytes each from 180: slot 3 has its
        // name at 27 and its width at 186.
        for (int slot = 0; slot < kPatternSlots; ++slot) {
            const QString name = r.text(slot * 9, 9);
            // Ends this record only; the next record is still read.
            if (name.isEmpty()) break;
            const int kind = GridKindIndex(name);
            // Skipping an unknown name does not shift the later widths, because each width is
            // addressed by its slot.
            if (kind < 0) continue;
            columns.push_back({name, widthOrDefault(kind, r.i16(180 + 2 * slot))});
        }
    }
    // A file that names no column is no pattern: the defaults stand.
    return !columns.empty();
}

// Splits the list into groups of 20: 25 columns give two records, 440 bytes, with slots 0 to 4
// used in the second. The unused slots keep their zeros, and the empty name in slot 5 is where
// ReadGridPattern stops.
QByteArray EncodeGridPattern(const std::vector<PatternColumn>& columns) {
    QByteArray out;
    for (size_t first = 0; first < columns.size(); first += kPatternSlots) {
        QByteArray record(kPatternRecordSize, '\0');
        FixedRecord r(record);
        for (size_t i = first; i < std::min(columns.size(), first + kPatternSlots); ++i) {
            const int slot = int(i - first);
            // At most 8 of the 9 bytes are filled, so the last one stays zero and ends the name.
            r.putText(slot * 9, 8, columns[i].field);
            // Clamped before the cast: 40000 is stored as 32767, whereas the cast alone would wrap
            // to -25536 and be read back as the default width.
            r.putI16(180 + 2 * slot,
                     int16_t(std::clamp(columns[i].width, int(INT16_MIN), int(INT16_MAX))));
        }
        out += record;
    }
    return out;
}

bool WriteGridPattern(const QString& fileName, const std::vector<PatternColumn>& columns) {
    return WriteSettingsFile(fileName, EncodeGridPattern(columns));
}

// ---- layout rows ----

namespace grid {

namespace {

std::unique_ptr<db::Table> openRows(db::Database& prv, const QString& key, int pattern) {
    auto t = std::make_unique<db::Table>(prv, QString::fromUtf16(kTableName));
    t->Open();
    t->SetRange({key, pattern}, {key, pattern});
    return t;
}

// Deletes the rows numbered from no up to kLastNo. The range stays set on the table afterwards, so
// a caller that goes on using the table must cancel it first.
void deleteFrom(db::Table& t, const QString& key, int pattern, int no) {
    // WriteRows gets here with 32768 after a full 32767 rows; nothing can lie beyond, and the
    // range would run backwards.
    if (no > kLastNo) return;
    t.SetRange({key, pattern, no}, {key, pattern, kLastNo});
    t.DeleteRange();
}

// The row as stored; colours that were never set read as the column defaults.
GridColumnState rawColumn(db::Table& t) {
    GridColumnState c;
    c.fieldName = t.FieldByName(u"fFldName"_s).AsString();
    // Left as stored, even 0 or less: ReadRows puts in the default, FixData500 does not.
    c.width = t.FieldByName(u"fWidth"_s).AsInteger();
    c.readOnly = t.FieldByName(u"fRead"_s).AsBoolean();
    const db::Field& color = t.FieldByName(u"fCColor"_s);
    const db::Field& font = t.FieldByName(u"fFColor"_s);
    // NULL has to be told from 0, because 0 is a colour of its own (black).
    c.color = color.IsNull() ? kColumnColor : int32_t(color.AsInteger());
    c.fontColor = font.IsNull() ? kColumnFontColor : int32_t(font.AsInteger());
    c.titleAlign = t.FieldByName(u"fTAlign"_s).AsInteger();
    return c;
}

// All seven fields of a column, on a row in edit or insert state.
void putColumn(db::Table& t, const GridColumnState& c) {
    t.FieldByName(u"fFldName"_s).SetAsString(c.fieldName);
    t.FieldByName(u"fWidth"_s).SetAsInteger(std::clamp(c.width, int(INT16_MIN), int(INT16_MAX)));
    t.FieldByName(u"fRead"_s).SetAsBoolean(c.readOnly);
    t.FieldByName(u"fCColor"_s).SetAsInteger(c.color);
    t.FieldByName(u"fFColor"_s).SetAsInteger(c.fontColor);
    t.FieldByName(u"fTAlign"_s).SetAsInteger(c.titleAlign);
}

}  // namespace

std::vector<GridColumnState> ReadRows(db::Database& prv, const QString& key, int pattern) {
    std::vector<GridColumnState> out;
    auto t = openRows(prv, key, pattern);
    for (t->First(); !t->Eof(); t->Next()) {
        const int kind = GridKindIndex(t->FieldByName(u"fFldName"_s).AsString());
        if (kind < 0) continue;
        GridColumnState c = rawColumn(*t);
        c.width = widthOrDefault(kind, c.width);
        out.push_back(c);
    }
    return out;
}

// Counts rows whose field is unknown too, so it can be true where ReadRows returns nothing.
bool HasRows(db::Database& prv, const QString& key, int pattern) {
    return !openRows(prv, key, pattern)->IsEmpty();
}

// Overwrites in place and then trims: 3 columns over 5 stored rows edit rows 1 to 3 and delete 4
// and 5. An empty list deletes the rows from 1 up.
void WriteRows(db::Database& prv, const QString& key, int pattern,
               const std::vector<GridColumnState>& columns) {
    db::Table t(prv, QString::fromUtf16(kTableName));
    t.Open();
    int no = 1;
    for (const GridColumnState& c : columns) {
        if (no > kLastNo) break;
        if (t.FindKey({key, pattern, no})) {
            t.Edit();
        } else {
            t.Append();
            t.FieldByName(u"fMisNo"_s).SetAsString(key);
            t.FieldByName(u"fPHyo"_s).SetAsInteger(pattern);
            t.FieldByName(u"fNo"_s).SetAsInteger(no);
        }
        putColumn(t, c);
        t.Post();
        ++no;
    }
    deleteFrom(t, key, pattern, no);
}

namespace {

// A pattern file holds just names and widths; read-only state, colours and alignment are derived
// here, so values stored earlier in the rows are lost.
void writePattern(db::Database& prv, const QString& key, int pattern,
                  const std::vector<PatternColumn>& file) {
    std::vector<GridColumnState> columns;
    columns.reserve(file.size());
    for (const PatternColumn& p : file) {
        GridColumnState c;
        c.fieldName = p.field;
        c.width = p.width;
        c.readOnly = GridFieldReadOnly(p.field);
        c.color = kColumnColor;
        c.fontColor = kColumnFontColor;
        c.titleAlign = GridTitleAlign(p.field);
        columns.push_back(c);
    }
    WriteRows(prv, key, pattern, columns);
}

}  // namespace

void LoadIniFile(db::Database& prv, const QString& key, const QString& fileName, int pattern) {
    std::vector<PatternColumn> file;
    // Returning before writePattern matters: an empty list passed on would delete the stored rows.
    if (!ReadGridPattern(fileName, file) || file.empty()) return;
    writePattern(prv, key, pattern, file);
}

void LoadIniFileOrDefaults(db::Database& prv, const QString& key, const QString& fileName,
                           int pattern) {
    std::vector<PatternColumn> file;
    if (!ReadGridPattern(fileName, file) || file.empty()) file = DefaultGridPattern(pattern);
    writePattern(prv, key, pattern, file);
}

// Copies the pattern-3 rows to memory, deletes the rows of both patterns, then appends the copies
// as pattern 1. A second call does nothing, since row (key, 3, 1) is gone after the first.
void FixData500(db::Database& prv, const QString& key) {
    db::Table t(prv, QString::fromUtf16(kTableName));
    t.Open();
    if (!t.FindKey({key, 3, 1})) return;
    // The rows keep their numbers, gaps included.
    struct Moved {
        int no;
        GridColumnState column;
    };
    std::vector<Moved> moved;
    t.SetRange({key, 3}, {key, 3});
    for (t.First(); !t.Eof(); t.Next()) {
        // rawColumn and not ReadRows, so rows with an unknown field and widths of 0 or less move
        // unchanged.
        moved.push_back({t.FieldByName(u"fNo"_s).AsInteger(), rawColumn(t)});
    }
    t.DeleteRange();
    deleteFrom(t, key, 1, 1);
    // deleteFrom left its range on pattern 1; it is lifted before rows are appended.
    t.CancelRange();
    for (const Moved& m : moved) {
        t.Append();
        t.FieldByName(u"fMisNo"_s).SetAsString(key);
        t.FieldByName(u"fPHyo"_s).SetAsInteger(1);
        t.FieldByName(u"fNo"_s).SetAsInteger(m.no);
        putColumn(t, m.column);
        t.Post();
    }
}

}  // namespace grid

}  // namespace qe
