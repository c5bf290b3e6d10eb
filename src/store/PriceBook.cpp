#include "store/PriceBook.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "data/QETbl.h"
#include "db/BulkWrite.h"
#include "db/Database.h"
#include "db/Projection.h"
#include "db/ShortKeyHash.h"
#include "db/TableScope.h"
#include "platform/Choosers.h"
#include "platform/CodePage.h"
#include "platform/CommaText.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "platform/SafeTextFile.h"
#include "platform/SettingsFile.h"
#include "platform/TextMatch.h"
#include "store/QEInpMei_Import.h"

namespace qe {

// File-local helpers under a name of their own, since units of a target share batches.
namespace pricebook {

constexpr int kMeiBytes = 80;  // fMei
constexpr int kTaniBytes = 4;  // fTani
constexpr int kClasses = 100;  // item classes 1..99 hold the codes C * 1000 + 1 .. 999

bool isBlank(QChar c) {
    return c.unicode() <= 0x20;
}
QString trimBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.sliced(b, e - b).toString();
}

bool allDigits(QStringView s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// A whole number of at most 9 digits, or nullopt.
std::optional<int> wholeNumber(QStringView s) {
    if (!allDigits(s) || s.size() > 9) return std::nullopt;
    return s.toInt();
}

int wholeOrFail(const QString& text) {
    const auto n = wholeNumber(trimBlanks(text));
    if (!n) throw AppError(u"'%1' は整数ではありません"_s.arg(text));
    return *n;
}

bool isBlankByte(char c) {
    return uchar(c) <= 0x20;
}
QByteArrayView trimBlankBytes(QByteArrayView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlankByte(s[b])) ++b;
    while (e > b && isBlankByte(s[e - 1])) --e;
    return s.sliced(b, e - b);
}
bool isAscii(QByteArrayView s) {
    for (char c : s)
        if (uchar(c) >= 0x80) return false;
    return true;
}
bool isAscii(QStringView s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// A decimal number as the price fields hold it, from its ASCII bytes; nullopt otherwise.
std::optional<double> priceOf(QByteArrayView bytes) {
    const QByteArrayView t = trimBlankBytes(bytes);
    qsizetype i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    int digits = 0, points = 0;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else if (t[i] == '.' && points == 0)
            ++points;
        else
            break;
    }
    if (digits == 0 || i != t.size()) return std::nullopt;
    double v = 0;
    const char* from = t.data() + (t.front() == '+' ? 1 : 0);
    const char* end = t.data() + t.size();
    const auto [stop, ec] = std::from_chars(from, end, v);
    if (ec != std::errc() || stop != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

[[noreturn]] void notAPrice(const QString& text) {
    throw AppError(u"'%1' は浮動小数点数ではありません"_s.arg(text));
}

// The price of a text; the conversion error otherwise.
double priceOrFail(const QString& text) {
    // Only ASCII can be a number: converted without the locale machinery of a text
    // conversion, which a run of 100,000 records would feel.
    if (!isAscii(text)) notAPrice(text);
    const auto v = priceOf(text.toLatin1());
    if (!v) notAPrice(text);
    return *v;
}

// 建設物価 prices are in hundredths, kept to four decimal places.
double hundredths(double v) {
    return std::round(v * 100.0) / 10000.0;
}

QString sixDigits(const QString& s) {
    return s.size() == 6 ? s.left(2) + u'-' + s.mid(2, 2) + u'-' + s.mid(4, 2) : s;
}

QString nowText() {
    return CurrentDateTime().toString(u"yyyy/MM/dd H:mm:ss"_s);
}

// The input file as lines of bytes (line ends removed), with the offset after each line.
struct InputLines {
    QByteArray all;
    std::vector<QByteArrayView> lines;
    std::vector<qint64> ends;
};
InputLines readInput(const QString& fileName) {
    InputLines in;
    CheckedFile f(fileName);
    OpenToReadOrThrow(f, kMaxImportFile);
    in.all = f.readAll();
    const QByteArrayView all(in.all);
    qsizetype at = 0;
    while (at < all.size()) {
        qsizetype nl = all.indexOf('\n', at);
        const qsizetype next = nl < 0 ? all.size() : nl + 1;
        if (nl < 0) nl = all.size();
        qsizetype end = nl;
        if (end > at && all[end - 1] == '\r') --end;
        // A blank line is no record.
        if (end > at) {
            in.lines.push_back(all.sliced(at, end - at));
            in.ends.push_back(next);
        }
        at = next;
    }
    return in;
}

// Free codes of the item classes: which exist, which numbers are taken, and for each class
// the number below which every code is taken.
class FreeCodes {
  public:
    explicit FreeCodes(TFrmDbm& dbm) : mUsed(size_t(kClasses) * 1000, false) {
        mBelow.fill(1);
        db::Projection classes(dbm.DbHin, u"M9HIMST.DB"_s, QString(), {u"fCD"_s});
        classes.Scan({}, {});
        while (classes.Next()) {
            const int c = classes.Integer(0);
            if (c > 0 && c < kClasses) mExists[size_t(c)] = true;
        }
    }
    void markUsed(int code) {
        if (code > 0 && code < kClasses * 1000) mUsed[size_t(code)] = true;
    }
    bool exists(int c) const { return c > 0 && c < kClasses && mExists[size_t(c)]; }
    // The first free code of class c from number `from` on, taken; 0 when there is none.
    int take(int c, int from) {
        int& below = mBelow[size_t(c)];
        const bool fromStart = from <= below;
        for (int n = std::max(from, below); n <= 999; ++n) {
            const int code = c * 1000 + n;
            if (mUsed[size_t(code)]) continue;
            mUsed[size_t(code)] = true;
            if (fromStart) below = n + 1;
            return code;
        }
        if (fromStart) below = 1000;
        return 0;
    }

  private:
    std::vector<bool> mUsed;
    std::array<bool, kClasses> mExists{};
    std::array<int, kClasses> mBelow{};
};

// An entry as a run sees it: its numbers once checked, and whether its fault was shown.
struct RunRow {
    PriceMapRow* row = nullptr;
    bool empty = false;
    bool rangeBad = false;  // a classification range that is no number
    QString fault;          // shown once, when a record first reaches the entry
    bool shown = false;
    int startK = 0, endK = 0;
    int s = 0, e = 0;
};

std::vector<RunRow> runRows(PriceBook book, std::vector<PriceMapRow>& rows) {
    std::vector<RunRow> out;
    for (PriceMapRow& r : rows) {
        RunRow rr;
        rr.row = &r;
        if (book == PriceBook::Kensetsu) {
            const QString a = trimBlanks(r.start), b = trimBlanks(r.end);
            rr.empty = a.isEmpty() && b.isEmpty();
            if (!rr.empty) {
                const auto sa = wholeNumber(a), sb = wholeNumber(b);
                rr.rangeBad = !sa || !sb;
                if (rr.rangeBad) rr.fault = u"\r\n'%1' は整数ではありません"_s.arg(!sa ? a : b);
                rr.startK = sa.value_or(0);
                rr.endK = sb.value_or(0);
            }
        } else {
            rr.empty = r.start.isEmpty() && r.end.isEmpty();
        }
        const QString err = PriceMapClassError(r.hmeS, r.hmeE);
        if (!err.isEmpty()) {
            if (rr.fault.isEmpty()) rr.fault = err;
        } else {
            rr.s = r.hmeS.trimmed().toInt();
            rr.e = r.hmeE.trimmed().toInt();
        }
        out.push_back(rr);
    }
    return out;
}

// True when the entry can give codes; its fault is shown the first time a record reaches it.
bool usable(RunRow& r) {
    if (r.fault.isEmpty()) return true;
    if (!r.shown) {
        r.shown = true;
        Msg::info(r.fault);
    }
    return false;
}

// The item master's numeric fields that a new item gets as 0.
std::vector<db::Field*> zeroFields(db::Table& hin) {
    std::vector<db::Field*> out;
    for (int i = 0; i < hin.FieldCount(); ++i) {
        db::Field& f = hin.Fields(i);
        const auto t = f.DataType();
        if (f.FieldName() == u"fCD"_s || f.FieldName() == u"fColor"_s) continue;
        if (t == db::FieldType::Number || t == db::FieldType::Short ||
            t == db::FieldType::LongInt || t == db::FieldType::Money)
            out.push_back(&f);
    }
    return out;
}

QHash<int, QString> unitTable(TFrmDbm& dbm) {
    QHash<int, QString> units;
    db::Table tani(dbm.DbIni, u"TaniTbl.db"_s);
    if (!tani.Exists()) return units;
    db::Projection p(dbm.DbIni, u"TaniTbl.db"_s, QString(), {u"fCD"_s, u"fTan"_s});
    p.Scan({}, {});
    while (p.Next()) units.insert(p.Integer(0), p.Text(1));
    return units;
}

// One item of a record: its CP932 bytes as read, or its text where the record was read as
// text (fixed-length fields, 積算資料, and lines that do not split as bytes).
struct Item {
    QByteArray bytes;
    QString text;
    bool decoded = false;

    static Item of(QString t) { return {{}, std::move(t), true}; }
    QString str() const { return decoded ? text : fromCp932(bytes); }
};

// The fields of one record.
struct Record {
    Item code, name1, name2, unit, price, region, key;
};

// A CSV line splits the same in bytes as in its text unless a lead byte takes a byte below
// 0x40 into its character (a comma, a quote or a blank among them): then the text's split
// has to be followed. Otherwise every byte below 0x40 stands for itself.
bool splitsAsBytes(QByteArrayView line) {
    const auto* p = reinterpret_cast<const uchar*>(line.data());
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n;) {
        // ASCII bytes lead no character: eight of them at a time.
        uint64_t word = 0;
        if (i + 8 <= n) std::memcpy(&word, p + i, 8);
        if (i + 8 <= n && (word & 0x8080808080808080ULL) == 0) {
            i += 8;
        } else if (isCp932Lead(p[i]) && i + 1 < n) {
            if (p[i + 1] < 0x40) return false;
            i += 2;
        } else {
            ++i;
        }
    }
    return true;
}

// The items of a line that splitsAsBytes, as SplitCsvRecord and trimBlanks give them, in
// bytes. Unquoted items are views of the file's bytes, which outlive the run's records.
void splitBytes(QByteArrayView line, std::vector<QByteArray>& out) {
    out.clear();
    const char* p = line.data();
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (true) {
        if (i < n && p[i] == '"') {
            QByteArray cur;
            ++i;
            while (i < n) {
                if (p[i] == '"') {
                    if (i + 1 < n && p[i + 1] == '"') {
                        cur += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cur += p[i++];
            }
            // Anything between the closing quote and the comma belongs to the item.
            while (i < n && p[i] != ',') cur += p[i++];
            out.push_back(trimBlankBytes(cur).toByteArray());
        } else {
            const void* comma = i < n ? std::memchr(p + i, ',', size_t(n - i)) : nullptr;
            const qsizetype end = comma ? static_cast<const char*>(comma) - p : n;
            const QByteArrayView item = trimBlankBytes(QByteArrayView(p + i, end - i));
            out.push_back(QByteArray::fromRawData(item.data(), item.size()));
            i = end;
        }
        if (i >= n) break;
        ++i;  // the comma
    }
}

// Items whose codes reprice: the item's code and its row.
struct Target {
    int code = 0;
    db::Bookmark row;
};

// An ASCII code of at most 32 bytes (the code fields' size) held in place, so that a look-up
// reads no memory beside the table's.
struct ShortCode {
    std::array<uint64_t, 4> words{};
    qsizetype size = 0;

    static std::optional<ShortCode> of(QByteArrayView b) {
        if (b.size() > qsizetype(sizeof words)) return std::nullopt;
        ShortCode k;
        std::memcpy(k.words.data(), b.data(), size_t(b.size()));
        k.size = b.size();
        return k;
    }
    bool operator==(const ShortCode& o) const {
        return size == o.size && words[0] == o.words[0] && words[1] == o.words[1] &&
               words[2] == o.words[2] && words[3] == o.words[3];
    }
};

// Short codes to their items, by open addressing. Each slot keeps high bits of its code's
// hash beside the entry's number, so that a code that is not there (every new record) is
// mostly settled by the slot alone, and the slots of a large master stay in cache.
class ShortCodeMap {
  public:
    // Keeps the first item given for a code.
    void add(const ShortCode& k, const Target& t) {
        if ((mEntries.size() + 1) * 2 > mSlots.size()) grow();
        const uint64_t h = hash(k);
        for (size_t i = h & mMask;; i = (i + 1) & mMask) {
            Slot& s = mSlots[i];
            if (s.entry == 0) {
                mEntries.push_back({k, t});
                s = {tag(h), uint32_t(mEntries.size())};
                return;
            }
            if (s.tag == tag(h) && mEntries[s.entry - 1].key == k) return;
        }
    }
    const Target* find(const ShortCode& k) const {
        if (mSlots.empty()) return nullptr;
        const uint64_t h = hash(k);
        for (size_t i = h & mMask;; i = (i + 1) & mMask) {
            const Slot& s = mSlots[i];
            if (s.entry == 0) return nullptr;
            if (s.tag == tag(h) && mEntries[s.entry - 1].key == k)
                return &mEntries[s.entry - 1].target;
        }
    }

  private:
    struct Slot {
        uint32_t tag = 0;
        uint32_t entry = 0;  // from 1; 0: empty
    };
    struct Entry {
        ShortCode key;
        Target target;
    };
    static uint32_t tag(uint64_t h) { return uint32_t(h >> 32); }
    static uint64_t hash(const ShortCode& k) {
        uint64_t h = uint64_t(k.size) * 0x9E3779B97F4A7C15ULL;
        for (const uint64_t w : k.words) {
            h ^= w;
            h *= 0xFF51AFD7ED558CCDULL;
            h ^= h >> 32;
        }
        h *= 0xC4CEB9FE1A85EC53ULL;
        return h ^ (h >> 29);
    }
    void grow() {
        const size_t size = std::max<size_t>(64, mSlots.size() * 2);
        mSlots.assign(size, Slot{});
        mMask = size - 1;
        for (size_t e = 0; e < mEntries.size(); ++e) {
            const uint64_t h = hash(mEntries[e].key);
            size_t i = h & mMask;
            while (mSlots[i].entry != 0) i = (i + 1) & mMask;
            mSlots[i] = {tag(h), uint32_t(e + 1)};
        }
    }
    std::vector<Slot> mSlots;
    std::vector<Entry> mEntries;
    size_t mMask = 0;
};

// The code map. Codes of ASCII only (what the books hold) are kept by their bytes, which are
// the same in CP932 and UTF-8; the others by their text.
class CodeMap {
  public:
    void add(std::string_view utf8, int code, db::Bookmark row) {
        if (utf8.empty()) return;  // an item without a code is found by no record
        const QByteArrayView b(utf8.data(), qsizetype(utf8.size()));
        // The first item of the walk answers.
        if (!isAscii(b)) {
            addTo(mText, QString::fromUtf8(b), code, row);
        } else if (const auto k = ShortCode::of(b)) {
            mShort.add(*k, {code, row});
        } else {
            addTo(mLong, b.toByteArray(), code, row);
        }
    }
    const Target* find(const Item& code) const {
        if (!code.decoded && isAscii(code.bytes)) return findAscii(code.bytes);
        const QString text = code.str();
        if (isAscii(text)) return findAscii(text.toLatin1());
        return in(mText, text);
    }

  private:
    const Target* findAscii(QByteArrayView b) const {
        if (const auto k = ShortCode::of(b)) return mShort.find(*k);
        return in(mLong, b.toByteArray());
    }
    template <class Map, class Key>
    static void addTo(Map& map, Key&& key, int code, db::Bookmark row) {
        Target& t = map[std::forward<Key>(key)];
        if (!t.row.isValid()) t = {code, row};  // rows have ids from 1
    }
    template <class Map, class Key>
    static const Target* in(const Map& map, const Key& key) {
        const auto it = map.constFind(key);
        return it == map.constEnd() ? nullptr : &it.value();
    }
    ShortCodeMap mShort;
    QHash<QByteArray, Target> mLong;
    QHash<QString, Target> mText;
};

class Run {
  public:
    Run(PriceBook book, TFrmDbm& dbm, PriceBookSettings& s, PriceBookCounts& counts,
        const PriceBookProgress& progress)
        : mBook(book),
          mDbm(dbm),
          mS(s),
          mCounts(counts),
          mProgress(progress),
          mSep(s.join == 0 ? u"_"_s : s.joinText) {}

    void go(const QString& fileName) {
        mLog << u"更新開始　"_s + nowText();
        if (mBook == PriceBook::Sekisan) mOver << u"品名ｺｰﾄﾞ        読込データ"_s;
        try {
            body(fileName);
        } catch (...) {
            try {
                writeLogs();
            } catch (...) {
            }
            throw;
        }
        writeLogs();
    }

  private:
    void writeLogs() {
        SaveTextLines(PriceBookLogFile(mBook), mLog);
        if (mBook == PriceBook::Sekisan) SaveTextLines(SekisanOverFile(), mOver);
    }

    void body(const QString& fileName) {
        const InputLines in = readInput(fileName);
        if (in.lines.empty()) return;
        const qint64 total = in.all.size();
        size_t first = 0;
        if (mBook == PriceBook::Kensetsu) {
            const QByteArrayView head = in.lines[0];
            mLong =
                mS.kind == 0 ? SplitCsvRecord(fromCp932(head), 0).size() >= 12 : head.size() > 60;
            first = 1;
        }

        // The items and classes are locked before they are read: the codes and rows the run
        // relies on stay as read until it commits.
        db::BulkWrite tx(mDbm.DbHin, {u"M10HINMEI.DB"_s, u"M9HIMST.DB"_s});
        FreeCodes free(mDbm);
        CodeMap byCode;
        {
            const QString codeField = mBook == PriceBook::Kensetsu ? u"fExpCD1"_s : u"fExpCD2"_s;
            // The first item in ix2 order (建設物価) or of the lowest code (積算資料) answers.
            db::Projection p(mDbm.DbHin, u"M10HINMEI.DB"_s,
                             mBook == PriceBook::Kensetsu ? u"ix2"_s : QString(),
                             {codeField, u"fCD"_s});
            p.Scan({}, {});
            while (p.Next()) {
                const int cd = p.Integer(1);
                free.markUsed(cd);
                if (!p.IsNull(0)) byCode.add(p.Bytes(0), cd, db::Bookmark{p.RowId()});
            }
        }
        if (mBook == PriceBook::Kensetsu) mUnits = unitTable(mDbm);
        std::vector<RunRow> rows = runRows(mBook, mS.rows);

        db::TableScope hin(mDbm.TblHin, QString());
        const QString expField = mBook == PriceBook::Kensetsu ? u"fExpCD1"_s : u"fExpCD2"_s;

        // Pass 1: reprice the items that carry a record's code; the rest wait for pass 2.
        const bool rename = mS.hinmei == 0 && (mBook == PriceBook::Sekisan || mLong);
        db::BulkUpdate reprice(
            *hin, rename ? QStringList{u"fTanka"_s, u"fMei"_s} : QStringList{u"fTanka"_s});
        // The records that wait: read again in pass 2 rather than kept.
        std::vector<size_t> work;
        size_t next = first;
        qsizetype given = 0;
        const qsizetype written = reprice.Rows([&](db::Bookmark& row, QVariantList& values) {
            while (next < in.lines.size()) {
                const size_t i = next++;
                ++mCounts.read;
                if (mProgress) mProgress(in.ends[i], total);
                const Record r = record(in.lines[i]);
                const Target* found = byCode.find(r.code);
                if (!found) {
                    work.push_back(i);
                    continue;
                }
                const double repriced = price(r);
                QString renamed;
                if (rename) {
                    renamed = name(r, found->code, in.lines[i]);
                    if (unfit(in.lines[i], u"品名"_s, renamed)) continue;
                }
                values.reserve(2);
                values << repriced;
                if (rename) values << renamed;
                row = found->row;
                ++given;
                return true;
            }
            return false;
        });
        // The rows were found inside the bulk write, which keeps every other writer out.
        if (written != given)
            throw AppError(u"テーブル M10HINMEI の品目が取込み中に見つからなくなりました。"_s);
        mCounts.updated += int(written);

        // Pass 2: new items in the mapped classes, or the log. A new item's other number
        // fields hold 0, its other texts nothing.
        const bool named = mBook == PriceBook::Sekisan || mLong;
        QStringList fields{u"fCD"_s, expField, u"fTanka"_s, u"fTani"_s};
        if (named) fields << u"fMei"_s;
        if (mBook == PriceBook::Sekisan) fields << u"fTiiki"_s;
        db::BulkInsert add(*hin, fields);
        for (const db::Field* f : zeroFields(*hin))
            if (!fields.contains(f->FieldName())) add.Same(f->FieldName(), 0);
        auto w = work.cbegin();
        add.Rows([&](QVariantList& values) {
            while (w != work.cend()) {
                const size_t i = *w++;
                if (mProgress) mProgress(in.ends[i], total);
                const Record r = record(in.lines[i]);
                // Checked before a code is given out, so that a refused record takes none.
                if ((named && unfit(in.lines[i], u"品名"_s, r.name1.str() + mSep + r.name2.str())) ||
                    unfit(in.lines[i], u"単位"_s, r.unit.str()) ||
                    (mBook == PriceBook::Sekisan && unfit(in.lines[i], u"地域名"_s, r.region.str())))
                    continue;
                const int code = newCode(r, rows, free);
                if (code == 0) {
                    mLog << fromCp932(in.lines[i]);
                    ++mCounts.unprocessed;
                    continue;
                }
                values.reserve(fields.size());
                values << code << r.code.str() << price(r);
                if (mBook == PriceBook::Kensetsu) {
                    values << unit(r.unit);
                } else {
                    const QString u = r.unit.str();
                    values << (cp932Length(u) > kTaniBytes ? ToHalfWidth(u) : u);
                }
                if (named) values << name(r, code, in.lines[i]);
                if (mBook == PriceBook::Sekisan) values << r.region.str();
                ++mCounts.added;
                return true;
            }
            return false;
        });
        tx.Commit();
        if (mProgress) mProgress(total, total);
    }

    Record record(QByteArrayView line) {
        Record r;
        if (mBook == PriceBook::Kensetsu && mS.kind == 1) {
            auto at = [&](int pos, int len) {
                if (pos - 1 >= line.size()) return QString();
                return fromCp932(
                    line.sliced(pos - 1, std::min<qsizetype>(len, line.size() - pos + 1)));
            };
            auto name = [&](int pos) {
                QString s = at(pos, 30);
                while (s.endsWith(QChar(0x3000))) s.chop(1);
                return s;
            };
            r.code = Item::of(at(1, 10));
            if (mLong) {
                r.name1 = Item::of(name(11));
                r.name2 = Item::of(name(41));
            }
            r.unit = Item::of(at(mLong ? 74 : 14, 2));
            r.price = Item::of(at(mLong ? 82 : 22, 11));
            return r;
        }
        if (mBook == PriceBook::Kensetsu && splitsAsBytes(line)) {
            splitBytes(line, mItems);
            auto item = [&](int n) {
                return size_t(n) <= mItems.size() ? Item{mItems[size_t(n - 1)], {}, false} : Item{};
            };
            r.code = item(1);
            if (mLong) {
                r.name1 = item(2);
                r.name2 = item(3);
            }
            r.unit = item(mLong ? 7 : 5);
            r.price = item(mLong ? 10 : 8);
            return r;
        }
        const QStringList items = SplitCsvRecord(fromCp932(line), 0);
        auto item = [&](int n) { return Item::of(trimBlanks(items.value(n - 1))); };
        if (mBook == PriceBook::Kensetsu) {
            r.code = item(1);
            if (mLong) {
                r.name1 = item(2);
                r.name2 = item(3);
            }
            r.unit = item(mLong ? 7 : 5);
            r.price = item(mLong ? 10 : 8);
        } else {
            r.code = item(3);
            r.name1 = item(4);
            r.name2 = item(5);
            r.unit = item(6);
            r.price = item(7);
            r.region = item(10);
            r.key = Item::of(item(18).text + item(19).text);
        }
        return r;
    }

    double price(const Record& r) const {
        double v = 0;
        if (r.price.decoded) {
            v = priceOrFail(r.price.text);
        } else {
            const auto p = isAscii(r.price.bytes) ? priceOf(r.price.bytes) : std::nullopt;
            if (!p) notAPrice(r.price.str());
            v = *p;
        }
        return mBook == PriceBook::Kensetsu ? hundredths(v) : v;
    }

    // The large, middle and small class of a 建設物価 code: its first six characters.
    static int bookClass(const Item& code) {
        if (!code.decoded) {
            const QByteArrayView six =
                QByteArrayView(code.bytes).first(std::min<qsizetype>(6, code.bytes.size()));
            int k = 0;
            bool digits = !six.isEmpty();
            for (char c : six) {
                if (c < '0' || c > '9') {
                    digits = false;
                    break;
                }
                k = k * 10 + (c - '0');
            }
            if (digits) return k;
        }
        return wholeOrFail(code.str().left(6));
    }

    // A text the estimate files could not hold (bytes that are no CP932 character): the
    // record goes to the log with the text named, and nothing of it is stored.
    bool unfit(QByteArrayView line, const QString& label, const QString& text) {
        const QString note = unfitNote(text);
        if (note.isEmpty()) return false;
        mLog << fromCp932(line) + u"\t"_s + label + note;
        ++mCounts.unprocessed;
        return true;
    }

    // The unit name of a code; the codes of a book are few, so each is looked up once.
    QString unit(const Item& code) {
        if (code.decoded) return KensetsuUnit(code.text, [this](int n) { return mUnits.value(n); });
        auto it = mUnitOf.find(code.bytes);
        if (it == mUnitOf.end())
            it = mUnitOf
                     .emplace(QByteArray(code.bytes.constData(), code.bytes.size()),
                              KensetsuUnit(code.str(), [this](int n) { return mUnits.value(n); }))
                     .first;
        return it->second;
    }

    // The joined name; 積算資料 converts it to half-width as chosen and lists one that stays
    // too long for the item master.
    QString name(const Record& r, int code, QByteArrayView line) {
        QString n;
        if (r.name1.decoded || r.name2.decoded) {
            n = r.name1.str() + mSep + r.name2.str();
        } else {
            // Decoded in place: one string a record rather than three.
            n.reserve(r.name1.bytes.size() + mSep.size() + r.name2.bytes.size());
            appendCp932(n, r.name1.bytes);
            n += mSep;
            appendCp932(n, r.name2.bytes);
        }
        if (mBook == PriceBook::Kensetsu) return n;
        if (mS.kind == 0 || (mS.kind == 1 && cp932Length(n) > kMeiBytes)) n = ToHalfWidth(n);
        if (cp932Length(n) > kMeiBytes) {
            mOver << QString::number(code) + u'\t' + fromCp932(line);
            ++mCounts.over;
        }
        return n;
    }

    int newCode(const Record& r, std::vector<RunRow>& rows, FreeCodes& free) {
        int k = 0;
        if (mBook == PriceBook::Kensetsu) k = bookClass(r.code);
        for (RunRow& row : rows) {
            if (row.empty) continue;
            if (mBook == PriceBook::Kensetsu) {
                if (row.rangeBad) {
                    usable(row);
                    continue;
                }
                if (k < row.startK || k > row.endK) continue;
            } else if (r.key.text < row.row->start || r.key.text > row.row->end) {
                continue;
            }
            if (!usable(row)) continue;
            int c = row.s, n = 1;
            if (mBook == PriceBook::Sekisan && row.row->last > 0) {
                c = row.row->last / 1000;
                n = row.row->last % 1000 + 1;
            }
            for (; c <= row.e; ++c, n = 1) {
                if (!free.exists(c)) continue;
                if (const int code = free.take(c, n)) {
                    row.row->last = code;
                    return code;
                }
            }
        }
        return 0;
    }

    PriceBook mBook;
    TFrmDbm& mDbm;
    PriceBookSettings& mS;
    PriceBookCounts& mCounts;
    const PriceBookProgress& mProgress;
    QString mSep;
    bool mLong = false;
    QHash<int, QString> mUnits;
    std::unordered_map<QByteArray, QString, db::ShortKeyHash> mUnitOf;  // asked once per record
    std::vector<QByteArray> mItems;
    QStringList mLog, mOver;
};

}  // namespace pricebook

QStringList PriceMapCells(PriceBook book, const PriceMapRow& row, int number) {
    const QString classes = row.hmeS + u" ～ "_s + row.hmeE;
    if (book == PriceBook::Kensetsu)
        return {QString::number(number),
                pricebook::sixDigits(row.start) + u" ～ "_s + pricebook::sixDigits(row.end),
                u"→"_s,
                classes,
                row.start,
                row.end,
                row.hmeS,
                row.hmeE};
    auto shown = [](const QString& key) { return key.left(4) + u'-' + key.mid(4, 5); };
    return {QString::number(number),
            shown(row.start) + u" ～ "_s + shown(row.end),
            u"→"_s,
            classes,
            row.start,
            row.end,
            row.hmeS,
            row.hmeE,
            row.last > 0 ? QString::number(row.last) : QString()};
}

PriceMapRow PriceMapRowOf(PriceBook book, const QStringList& cells) {
    PriceMapRow r;
    r.start = cells.value(4);
    r.end = cells.value(5);
    r.hmeS = cells.value(6);
    r.hmeE = cells.value(7);
    if (book == PriceBook::Sekisan) r.last = pricebook::wholeNumber(cells.value(8)).value_or(0);
    return r;
}

QString SekisanKey(const QString& class2, const QString& tableCode) {
    return (class2 + tableCode + u"00000"_s).left(9);
}

QString PriceMapClassError(const QString& hmeS, const QString& hmeE) {
    const auto s = pricebook::wholeNumber(hmeS.trimmed()),
               e = pricebook::wholeNumber(hmeE.trimmed());
    if (!s || *s < 1 || *s > 99) return u"start Hme error"_s;
    if (!e || *e < 1 || *e > 99) return u"end Hme error"_s;
    if (*s > *e) return u"start Hme > end Hme error"_s;
    return {};
}

QString PriceBookSettingsFile(PriceBook book) {
    return GetAliasPath(u"QEVOHIN8"_s) +
           (book == PriceBook::Kensetsu ? u"hinload_KB.dat"_s : u"hinload_SK.dat"_s);
}

PriceBookSettings ReadPriceBookSettings(PriceBook book, const QString& fileName) {
    PriceBookSettings s;
    QStringList lines = ReadSettingsLines(fileName).value_or(QStringList());
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) return s;
    const QStringList head = fromCommaText(lines[0]);
    if (head.size() == 4) {
        const auto kind = pricebook::wholeNumber(head[0]), hinmei = pricebook::wholeNumber(head[1]),
                   join = pricebook::wholeNumber(head[2]);
        const int kinds = book == PriceBook::Kensetsu ? 1 : 2;
        if (kind && *kind <= kinds && hinmei && *hinmei <= 1 && join && *join <= 1) {
            s.kind = *kind;
            s.hinmei = *hinmei;
            s.join = *join;
            s.joinText = head[3].left(10);
        }
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        PriceMapRow r = PriceMapRowOf(book, fromCommaText(lines[i]));
        r.last = 0;  // codes given out belong to the dialog that gave them
        s.rows.push_back(r);
    }
    return s;
}

void WritePriceBookSettings(PriceBook book, const QString& fileName, const PriceBookSettings& s) {
    QString quoted = s.joinText;
    quoted.replace(u"\""_s, u"\"\""_s);
    QStringList lines{QString::number(s.kind) + u',' + QString::number(s.hinmei) + u',' +
                      QString::number(s.join) + u",\""_s + quoted + u'"'};
    for (size_t i = 0; i < s.rows.size(); ++i)
        lines << toCommaText(PriceMapCells(book, s.rows[i], int(i) + 1));
    SaveSettingsLines(fileName, lines);
}

QString PriceBookLogFile(PriceBook book) {
    return QDir(PrivateWorkFolder())
        .filePath(book == PriceBook::Kensetsu ? u"建設物価未処理データ.txt"_s
                                              : u"積算資料未処理データ.txt"_s);
}

QString SekisanOverFile() {
    return QDir(PrivateWorkFolder()).filePath(u"積算資料品名オーバーデータ.txt"_s);
}

QString KensetsuUnit(const QString& code, const std::function<QString(int)>& units) {
    if (const auto n = pricebook::wholeNumber(code)) return units(*n);
    static const QHash<QString, QString> kLetters = {
        {u"A5"_s, u"柱"_s},   {u"A6"_s, u"穴"_s},   {u"BQ"_s, u"10ha"_s}, {u"BR"_s, u"20ha"_s},
        {u"BS"_s, u"30ha"_s}, {u"BT"_s, u"40ha"_s}, {u"BU"_s, u"50ha"_s}, {u"BV"_s, u"台分"_s},
        {u"K5"_s, u"往復"_s}, {u"K7"_s, u"ｼｰﾄ"_s},  {u"K9"_s, u"冊"_s},   {u"L7"_s, u"部"_s},
        {u"P3"_s, u"cm2"_s},  {u"P6"_s, u"mm"_s},   {u"P7"_s, u"層"_s},   {u"W5"_s, u"測線"_s},
        {u"W6"_s, u"行"_s},   {u"W7"_s, u"梱"_s},   {u"W8"_s, u"柾判"_s}, {u"W9"_s, u"A0"_s},
        {u"X1"_s, u"辺"_s},   {u"X2"_s, u"実面"_s}, {u"X3"_s, u"検体"_s}, {u"X4"_s, u"成分"_s},
        {u"X5"_s, u"包"_s},   {u"X6"_s, u"灯"_s},   {u"X7"_s, u"100ｺ"_s}, {u"X8"_s, u"系統"_s},
        {u"Y2"_s, u"1km2"_s}, {u"Y4"_s, u"車"_s},   {u"Y5"_s, u"継手"_s}, {u"Y7"_s, u"ﾎﾟｯﾄ"_s},
        {u"Y8"_s, u"缶"_s},   {u"Y9"_s, u"段日"_s}, {u"Z1"_s, u"組月"_s}, {u"Z2"_s, u"ct"_s},
        {u"Z3"_s, u"ｶｯﾄ"_s},
    };
    return kLetters.value(code, code);
}

void ImportPriceBook(PriceBook book, TFrmDbm& dbm, const QString& fileName, PriceBookSettings& s,
                     PriceBookCounts& counts, const PriceBookProgress& progress) {
    counts = {};
    pricebook::Run(book, dbm, s, counts, progress).go(fileName);
}

}  // namespace qe
