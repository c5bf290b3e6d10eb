// The browser's readers of estimate file headers: one routine over a table of offsets per
// record size, the summary of texts and amounts, and the read-ahead stream they share.
#include <QDate>
#include <QFileInfo>
#include <cstring>

#include "data/QETbl.h"
#include "data/TaxAmounts.h"
#include "db/Table.h"
#include "platform/CodePage.h"
#include "platform/DateTime.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "store/DirSel4List.h"

namespace qe {

namespace {

// Where the header readers find their fields, per record size. -1: the version has no such
// field.
struct InfoLayout {
    // Size in bytes of one record. readFileInfo compares it with the stream's record size, so a
    // row of offsets is not applied to records of another length.
    int R;
    int misNo, misNoW;
    // The two years are 16-bit and month and day one byte each. The era year shown is yy2 minus
    // wa2.
    int yy2, wa2, mm2, dd2;
    int teiCD, tei1, tei2, teiW;
    int kMei, kMeiW;
    int tanCD, tMei, tMeiW;
    int pHyo, syaCD;
    int jyuKu;                   // second record
    int crDate, edDate, prDate;  // second record
    bool tq3Date;                // fYY1, fMM1, fDD1 at 17, 21, 22 as the created date
};

// These index kInfo, so the order here must match the order of its rows. kV5 and kV4 have the same
// record size and differ only in the three dates.
enum { kV9, kV7, kV6, kV5, kV4, kV3 };
// clang-format off
constexpr InfoLayout kInfo[] = {
    {859, 1, 26, 43, 45, 47, 48, 49, 51, 116, 65, 196, 65, 326, 328, 21, 349, 352, 16, 215, 223, 231, false},
    {844, 1, 12, 27, 29, 31, 32, 33, 35, 99, 64, 177, 64, 305, 307, 20, 327, 330, 15, 592, 600, 608, false},
    {788, 1, 12, 27, 29, 31, 32, 33, 35, 99, 64, 177, 64, 305, 307, 20, 327, 330, 15, 400, 408, 416, false},
    {586, 1, 12, 27, 29, 31, 32, 33, 35, 99, 64, 177, 64, 305, 307, 20, 327, 330, 15, 400, 408, 416, false},
    {586, 1, 12, 27, 29, 31, 32, 33, 35, 99, 64, 177, 64, 305, 307, 20, 327, 330, 15, -1, -1, -1, false},
    {346, 1, 12, 27, 29, 31, 32, 33, 35, 99, 64, 177, 64, 305, 307, 20, 327, 330, 15, -1, -1, -1, true},
};
// clang-format on

// Where the summary reader finds its fields, per version code.
struct SummaryLayout {
    int kBasyo, kBasyoW;                // rkHeader1
    int kigen, kigenW;                  // rkHeader2
    // A souKin of -1 means that no gross is stored, and ReadFileSummary then computes it through
    // CalcTaxAmounts.
    int zSyori, zRitsu, zHasu, souKin;  // rkHeader2
    // gaiyo and harai may be -1, which leaves their texts empty; bikou has an offset in every
    // layout.
    int bikou, gaiyo, harai, textW;     // rkHeaderTotals
    int kin, genka, zei;                // rkHeaderTotals
};
// clang-format off
constexpr SummaryLayout kSum859 = {261, 65, 76, 65, 17, 18, 20, 191, 10, 183, 248, 65, 313, 321, 425};
constexpr SummaryLayout kSum844 = {241, 64, 454, 64, 16, 17, 19, 568, 9, 179, 243, 64, 307, 315, 419};
// Also used for the 586-byte records of version 5, so its offsets must stay inside that smaller
// size: the highest field, zei at 419, ends at byte 427.
constexpr SummaryLayout kSum788 = {241, 64, 262, 64, 16, 17, 19, 376, 9, 179, 243, 64, 307, 315, 419};
constexpr SummaryLayout kSumTq4 = {241, 64, 262, 64, 16, 17, 19, -1, 9, 179, 243, 64, 307, 315, 419};
constexpr SummaryLayout kSum346 = {241, 64, 242, 64, 16, 17, 19, -1, 9, -1, -1, 64, 179, 187, 291};
// clang-format on

const SummaryLayout* summaryLayout(int code) {
    switch (code) {
        case 9:
        case 8:
            return &kSum859;
        case 7:
            return &kSum844;
        case 6:
        case 5:
            return &kSum788;
        case 4:
            return &kSumTq4;
        case 3:
            return &kSum346;
        default:
            return nullptr;
    }
}

// Fields of a record the stream holds whole; every offset of the tables lies inside it.
class Rec {
  public:
    // Keeps only the pointer, so the bytes must outlive this object. Nothing checks an offset
    // against the record's length; a caller must test for -1 first.
    explicit Rec(QByteArrayView bytes) : mP(reinterpret_cast<const uchar*>(bytes.data())) {}
    uint8_t u8(int off) const { return mP[off]; }
    int8_t i8(int off) const { return int8_t(mP[off]); }
    // Built byte by byte with the low byte first, because fields lie at odd offsets such as 43.
    // The bytes E8 07 give 0x07E8, which is 2024.
    int16_t i16(int off) const { return int16_t(uint16_t(mP[off] | mP[off + 1] << 8)); }
    uint16_t u16(int off) const { return uint16_t(mP[off] | mP[off + 1] << 8); }
    double f64(int off) const {
        double v;
        std::memcpy(&v, mP + off, 8);  // little-endian host, as the file
        return v;
    }
    // The slot's bytes up to the first zero or its width, decoded and trimmed of blanks and
    // control characters.
    QString text(int off, int width) const {
        // The search stops at the slot's width because a text that fills its slot has no
        // terminating zero, and reading on would run into the next field.
        const void* zero = std::memchr(mP + off, 0, size_t(width));
        const int n = zero ? int(static_cast<const uchar*>(zero) - (mP + off)) : width;
        return TrimBlanks(fromCp932(QByteArrayView(mP + off, n)));
    }
    static QString TrimBlanks(const QString& s) {
        qsizetype b = 0, e = s.size();
        while (b < e && s[b].unicode() <= 0x20) ++b;
        while (e > b && s[e - 1].unicode() <= 0x20) --e;
        // An untouched string is returned as it is. For a string of blanks only, b reaches e and
        // the result is empty.
        return b == 0 && e == s.size() ? s : s.mid(b, e - b);
    }

  private:
    const uchar* mP;
};

QString yymmdd(int64_t value) {
    // Expects the year times 10000 plus the month times 100 plus the day: year 6, April 1 comes in
    // as 60401 and is shown as 06/04/01.
    return FormatFloat(u"00/00/00", double(value));
}

QString jyuKuText(int v) {
    switch (v) {
        // 0 and 1 share one text, while a value outside 0 to 5 gives an empty cell.
        case 0:
        case 1:
            return u"未定"_s;
        case 2:
            return u"受注"_s;
        case 3:
            return u"失注"_s;
        case 4:
            return u"請求前"_s;
        case 5:
            return u"請求済"_s;
        default:
            return {};
    }
}

QString misKuText(int v) {
    switch (v) {
        case 1:
            return u"見積書"_s;
        case 2:
            return u"請求書"_s;
        case 3:
            return u"その他"_s;
        default:
            return {};
    }
}

QString amountText(const std::optional<Currency>& v) {
    // An unknown amount gives an empty text, so it can be told from a stored zero.
    return v ? FormatFloat(u"#,##0", v->toDouble()) : QString();
}

}  // namespace

// ---- version codes

int HyoVersionCode(QStringView ext) {
    // The comparison is exact, so the caller must lower the case first: ".TQ9" would give 0. Three
    // extensions share code 3.
    static const struct {
        const char16_t* ext;
        int code;
    } kCodes[] = {{u".tq9", 9}, {u".tq8", 8}, {u".tq7", 7}, {u".tq6", 6}, {u".tq5", 5},
                  {u".tq4", 4}, {u".tq3", 3}, {u".tqa", 3}, {u".tvl", 3}};
    for (const auto& c : kCodes)
        if (ext == QStringView(c.ext)) return c.code;
    return 0;
}

int HyoRecordSize(int code) {
    switch (code) {
        case 9:
        case 8:
            return 859;
        case 7:
            return 844;
        case 6:
            return 788;
        // Versions 5 and 4 have the same record size, so the size alone cannot tell them apart;
        // the version code has to be carried along.
        case 5:
        case 4:
            return 586;
        case 3:
            return 346;
        default:
            return 0;
    }
}

// ---- person names

void PersonNames::add(const QString& name, int code) {
    // QHash::insert would replace the code of a name already present. The test keeps the first
    // one, so the order of the calls decides which of two persons with the same name is found.
    if (!mCodes.contains(name)) mCodes.insert(name, code);
}

std::optional<int> PersonNames::find(const QString& name) const {
    const auto it = mCodes.constFind(name);
    if (it == mCodes.cend()) return std::nullopt;
    return *it;
}

PersonNames PersonNames::Read(TFrmDbm& dbm) {
    PersonNames names;
    try {
        // A cursor of our own, so that the data module's person table keeps its place.
        db::Table t(dbm.DbTbl, dbm.TblTnt.TableName());
        t.Open();
        db::Field& code = t.FieldByName(u"fTanCD"_s);
        db::Field& name = t.FieldByName(u"fTMei"_s);
        for (t.First(); !t.Eof(); t.Next()) {
            names.add(name.AsString(), code.AsInteger());
        }
    } catch (const AppError&) {
        // An error halfway through drops the names already read as well, so a scan works with the
        // whole list or with none.
        return {};
    }
    return names;
}

// ---- stream

HeaderStream::HeaderStream(const ReadableDescriptor& file, qint64 fileSize, int recordSize)
    : mFile(file), mSize(fileSize), mRecordSize(recordSize) {
    // With 859-byte records this is at most 2577 bytes. The record size must be above zero, as
    // wholeRecords divides by it.
    const qint64 want = std::min<qint64>(fileSize, 3 * qint64(recordSize));
    if (want > 0) {
        mAhead.resize(want);
        const qint64 got = mFile.readAt(0, mAhead.data(), want);
        // After a short read the buffer shrinks to what arrived, and after a failed one it is
        // empty. record() then fetches the records that are not wholly in it one at a time.
        mAhead.resize(got < 0 ? 0 : got);
    }
}

QByteArrayView HeaderStream::record(int index) {
    const qint64 at = qint64(index) * mRecordSize;
    // Only whole records count. In a file of 2000 bytes with 859-byte records, record 1 ends at
    // 1718 and is served; record 2 would end at 2577 and comes back empty.
    if (index < 0 || at + mRecordSize > mSize) return {};
    if (at + mRecordSize <= mAhead.size()) return QByteArrayView(mAhead).sliced(at, mRecordSize);
    // One buffer serves all records past the read-ahead, so a view returned from here holds only
    // until the next such call. Views into mAhead last as long as the stream.
    mOther.resize(mRecordSize);
    if (mFile.readAt(at, mOther.data(), mRecordSize) != mRecordSize) return {};
    return mOther;
}

// ---- amounts

TaxAmounts CalcTaxAmounts(int zSyori, int zHasu, int zRitsu, Currency kin, Currency zei) {
    // Without a stored gross, a tax-inclusive estimate is its net plus computed tax.
    HeaderAmounts h;
    // Only the tax-inclusive kind is changed, because HeaderTax would otherwise need a gross that
    // these files do not store.
    h.zSyori = zSyori == kZeiKomi ? int(kZeiAuto) : zSyori;
    h.zRitsu = zRitsu;
    h.zHasu = zHasu;
    h.kin = kin;
    h.zei = zei;
    return HeaderTax(h);
}

bool ReadFileSummary(HeaderStream& stream, int code, HyoFileSummary& out) {
    out = {};
    const SummaryLayout* L = summaryLayout(code);
    // An unknown code or a stream cut to another record size is refused before any record is
    // looked at, since the offsets would point at the wrong fields.
    if (!L || HyoRecordSize(code) != stream.recordSize()) return false;
    QByteArray h1, h2, tot;  // copies: the stream reuses its buffer past the read-ahead
    const int n = stream.wholeRecords();
    // The three kinds may come in any order. The loop ends once each has been found, usually
    // within the read-ahead; a file that lacks one kind is walked to its last whole record.
    for (int i = 0; i < n && (h1.isEmpty() || h2.isEmpty() || tot.isEmpty()); ++i) {
        const QByteArrayView r = stream.record(i);
        if (r.isEmpty()) break;
        QByteArray* slot = nullptr;
        // The first byte of a record tells its kind; other kinds are passed over.
        switch (uint8_t(r[0])) {
            case 0:
                slot = &h1;
                break;
            case 1:
                slot = &h2;
                break;
            case 2:
                slot = &tot;
                break;
            default:
                break;
        }
        // The first record of a kind wins; later ones of the same kind are ignored.
        if (slot && slot->isEmpty()) *slot = r.toByteArray();
    }
    // One record found is enough for success. The texts of a missing one stay empty and its
    // numbers zero.
    if (h1.isEmpty() && h2.isEmpty() && tot.isEmpty()) return false;

    if (!h1.isEmpty()) out.kBasyo = Rec(h1).text(L->kBasyo, L->kBasyoW);
    if (!h2.isEmpty()) {
        const Rec r(h2);
        out.kigen = r.text(L->kigen, L->kigenW);
        out.zSyori = r.u8(L->zSyori);
        out.zRitsu = r.u16(L->zRitsu);
        out.zHasu = r.u8(L->zHasu);
    }
    if (!tot.isEmpty()) {
        const Rec r(tot);
        out.bikou = r.text(L->bikou, L->textW);
        if (L->gaiyo >= 0) out.gaiyo = r.text(L->gaiyo, L->textW);
        if (L->harai >= 0) out.harai = r.text(L->harai, L->textW);
    }
    // A stored NaN or a value beyond the currency range raises AppError here: the amounts
    // that need it stay unknown and the row shows as damaged.
    auto amount = [](const QByteArray& rec, int off) {
        // A missing record counts as an amount of zero, not as unknown. Only a stored value that
        // cannot be converted leaves the result without a number.
        return rec.isEmpty() ? Currency() : Currency::fromDouble(Rec(rec).f64(off));
    };
    try {
        const Currency kin = amount(tot, L->kin);
        TaxAmounts t;
        // The stored gross is used only when both records are there. Versions 4 and 3, or a file
        // lacking either record, take the other branch, where the gross is computed.
        if (code >= 5 && L->souKin >= 0 && !h2.isEmpty() && !tot.isEmpty()) {
            HeaderAmounts h{out.zSyori, out.zRitsu, out.zHasu, kin, {}, {}};
            // The tax and the gross are read only for the kind of estimate that uses them, so an
            // unsound number in an unused field does not cost the row its amounts.
            if (out.zSyori == kZeiLines) h.zei = amount(tot, L->zei);
            if (out.zSyori == kZeiKomi) h.souKin = amount(h2, L->souKin);
            t = HeaderTax(h);
        } else {
            const Currency zei = out.zSyori == kZeiLines ? amount(tot, L->zei) : Currency();
            t = CalcTaxAmounts(out.zSyori, out.zHasu, out.zRitsu, kin, zei);
        }
        // Assigned only after the calculation has succeeded, so the three are either all known or
        // all unknown.
        out.total = t.gross;
        out.tax = t.tax;
        out.net = t.net;
    } catch (const AppError&) {
    }
    // A separate try, so that a bad cost leaves the total standing and a bad total leaves the
    // cost.
    try {
        out.cost = amount(tot, L->genka);
    } catch (const AppError&) {
    }
    return true;
}

// ---- header readers

bool EstimateList::ReadFileInfoV9(const QString& path, HeaderStream& s) {
    return readFileInfo(kV9, path, s);
}
bool EstimateList::ReadFileInfoV7(const QString& path, HeaderStream& s) {
    return readFileInfo(kV7, path, s);
}
bool EstimateList::ReadFileInfoV6(const QString& path, HeaderStream& s) {
    return readFileInfo(kV6, path, s);
}
bool EstimateList::ReadFileInfoV5(const QString& path, HeaderStream& s) {
    // Both layouts pass the record size check in readFileInfo, so a wrong choice would go
    // unnoticed there. mCode must hold this file's code before the call.
    return readFileInfo(mCode == 4 ? kV4 : kV5, path, s);  // .tq4 files carry no dates
}
bool EstimateList::ReadFileInfoV3(const QString& path, HeaderStream& s) {
    return readFileInfo(kV3, path, s);
}

bool EstimateList::readFileInfo(int layout, const QString& /*path*/, HeaderStream& s) {
    const InfoLayout& L = kInfo[layout];
    // The file must be an exact number of records long: with 859-byte records 1718 bytes pass and
    // 1719 do not. ReadFileSummary is less strict and still reads the whole records of such a
    // file.
    if (s.recordSize() != L.R || s.size() == 0 || s.size() % L.R != 0) return false;
    const QByteArrayView first = s.record(0);
    if (first.isEmpty() || first[0] != 0) return false;
    QByteArray copy = first.toByteArray();
    const Rec r(copy);

    const int yy2 = r.i16(L.yy2), wa2 = r.i16(L.wa2), mm2 = r.i8(L.mm2), dd2 = r.i8(L.dd2);
    tg.tgMisKu = r.i8(L.pHyo);
    // As one number the date can be compared and sorted directly: 2024, 4, 1 gives 20240401. A
    // blank date gives 0, which differs from the -1 of a row not read.
    tg.tgYMD = yy2 * 10000 + mm2 * 100 + dd2;
    tg.tgTeiCD = r.i16(L.teiCD);
    tg.tgTanCD = r.i16(L.tanCD);
    tg.tgSyaCD = r.i16(L.syaCD);
    mNew.ymd = tg.tgYMD;

    setCell(hcMisNo, r.text(L.misNo, L.misNoW));
    setCell(hcKMei, r.text(L.kMei, L.kMeiW));
    setCell(hcTei1, r.text(L.tei1, L.teiW));
    setCell(hcTei2, r.text(L.tei2, L.teiW));
    const QString tMei = r.text(L.tMei, L.tMeiW);
    setCell(hcTMei, tMei);
    // The year 2024 with wa2 at 2018 gives era year 6. A year of 0 skips the subtraction, which
    // would otherwise make the value negative.
    setCell(hcTeiDate, yymmdd(int64_t(yy2 == 0 ? 0 : yy2 - wa2) * 10000 + mm2 * 100 + dd2));

    // The name is looked up when the file holds no person code, and also while filtering by
    // person, where the master's code then replaces the stored one. A name not found, or found
    // with code 0, leaves the stored code. This has to come before MatchFilter.
    if (tg.tgTanCD == 0 || (filter.SelectFlg && filter.gTanCD > 0))
        if (const auto code = mPersons.find(tMei); code && *code != 0) tg.tgTanCD = *code;

    if (L.tq3Date) {
        const int y = r.i16(17), m = r.u8(21), d = r.u8(22);
        // Each part is checked against its own range, so an unset date with zeros leaves the cell
        // empty.
        if (y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31)
            setCell(hcCrDate, yymmdd(int64_t(y) * 10000 + m * 100 + d));
    }

    // The cells filled from the first record stay, so a file without a second record is listed as
    // damaged but still with its texts.
    if (s.wholeRecords() < 2) return false;
    const QByteArrayView second = s.record(1);
    if (second.isEmpty()) return false;
    const Rec r2(second);
    tg.tgJyuKu = r2.i8(L.jyuKu);

    // The filter waits until here because the order status comes from the second record. A file
    // that failed earlier is never filtered out and shows up as damaged; FFilteredOut lets
    // readFile tell the two false results apart.
    if (filter.SelectFlg && !MatchFilter(filter, tg)) {
        FFilteredOut = true;
        return false;
    }
    if (L.crDate >= 0) {
        const int cols[] = {hcCrDate, hcEdDate, hcPrDate};
        const int offs[] = {L.crDate, L.edDate, L.prDate};
        for (int i = 0; i < 3; ++i) {
            const double v = r2.f64(offs[i]);
            // A stored 0 stands for no date and gives an empty cell.
            setCell(cols[i], v != 0 ? formatDate(v) : QString());
        }
    }
    return true;
}

// ---- one file, one row

void EstimateList::readFile(const QFileInfo& info, int code) {
    const QString path = info.filePath();
    // Read where the records lie: the readers take a few records, and a buffered read would
    // fetch more.
    const ReadableDescriptor file(path, kMaxEstimateFile);
    if (!file.isOpen()) {
        // Nothing else can be read, so the row keeps only this flag and whatever was set before
        // the call.
        setCell(hcDamaged, u"1"_s);
        return;
    }
    HeaderStream stream(file, file.size(), HyoRecordSize(code));  // the size the check saw
    InfoReader reader = nullptr;
    switch (code) {
        case 9:
        case 8:
            reader = &EstimateList::ReadFileInfoV9;
            break;
        case 7:
            reader = &EstimateList::ReadFileInfoV7;
            break;
        case 6:
            reader = &EstimateList::ReadFileInfoV6;
            break;
        case 5:
        case 4:
            reader = &EstimateList::ReadFileInfoV5;
            break;
        default:
            reader = &EstimateList::ReadFileInfoV3;
            break;
    }
    const bool ok = (this->*reader)(path, stream);
    // The row is not wanted, so the summary is not read. Neither this method nor the readers clear
    // the flag; it must be false on entry.
    if (FFilteredOut) return;
    if (ok) {
        setCell(hcMisKu, misKuText(tg.tgMisKu));
        setCell(hcJyuKu, jyuKuText(tg.tgJyuKu));
    } else {
        // Reading goes on after this, because the summary may still find texts and amounts in a
        // file whose header was refused.
        setCell(hcDamaged, u"1"_s);
    }
    HyoFileSummary sum;
    if (!ReadFileSummary(stream, code, sum)) {
        setCell(hcDamaged, u"1"_s);
        // Zero instead of unknown: with no summary at all the four amounts are shown as 0, next to
        // the damaged flag.
        sum.total = sum.tax = sum.net = sum.cost = Currency();
    }
    setCell(hcKBasyo, sum.kBasyo);
    setCell(hcKigen, sum.kigen);
    setCell(hcBikou, sum.bikou);
    setCell(hcGaiyo, sum.gaiyo);
    setCell(hcHarai, sum.harai);
    // Tax and net need no test of their own, as ReadFileSummary sets them together with the total.
    if (!sum.total || !sum.cost) setCell(hcDamaged, u"1"_s);
    setCell(hcTotal, amountText(sum.total));
    setCell(hcTax, amountText(sum.tax));
    setCell(hcNet, amountText(sum.net));
    setCell(hcCost, amountText(sum.cost));
}

}  // namespace qe
