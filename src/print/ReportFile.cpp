/*
 * Decodes report layout files, runs of fixed-size records, into typed values. ReportFileWalker
 * takes bytes from memory or through a sliding window over an open device; next() fetches a record
 * and decode() picks the method for its kind byte. Records depend on earlier ones: the header sets
 * the version that later decoding tests, image records collect the numbers that picture records
 * look up, and a detail-grid head restarts the column numbering. One walker therefore has to take
 * the records in file order. Free functions choose the format by file name, read header fields for
 * listings and describe paper codes.
 */
#include "print/ReportFile.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/FloatFormat.h"
#include "platform/FolderFile.h"
#include "platform/ReadableFile.h"
#include "print/QEQrFnc.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// A picture beside a layout is a scanned logo or stamp: far below this.
constexpr qint64 kMaxPictureFile = 64 << 20;

// Every offset below is a constant inside the record, so the reads need no range checks.
inline uint8_t u8(const char* r, int off) {
    return uint8_t(r[off]);
}
inline int8_t i8(const char* r, int off) {
    return int8_t(r[off]);
}
inline bool boolean(const char* r, int off) {
    return r[off] != 0;
}
// Low byte first whatever the host: bytes 2C 01 give 0x012C, which is 300. The casts to uint8_t
// keep a byte of 80 or above from being sign-extended into the result.
inline uint16_t u16(const char* r, int off) {
    return uint16_t(uint8_t(r[off]) | (uint8_t(r[off + 1]) << 8));
}
inline int16_t i16(const char* r, int off) {
    return int16_t(u16(r, off));
}
inline int32_t i32(const char* r, int off) {
    uint32_t v;
    // Copied rather than read through a cast pointer, because fields lie at odd offsets where a
    // 32-bit access could be misaligned.
    std::memcpy(&v, r + off, 4);
    return int32_t(v);  // little-endian hosts only, as every other record codec here
}
inline float f32(const char* r, int off) {
    float v;
    std::memcpy(&v, r + off, 4);
    return v;
}
// A text field ends at its first zero byte or, when it has none, at its full width, so the search
// must not run past width into the next field. An empty field gives a null QString.
QString text(const char* r, int off, int width) {
    const char* p = r + off;
    const void* zero = std::memchr(p, 0, size_t(width));
    const int n = zero ? int(static_cast<const char*>(zero) - p) : width;
    return n ? fromCp932(QByteArrayView(p, n)) : QString();
}

// A report-kind or title-source character: a zero byte is 1, a digit its value, anything else
// stops the reading as the original conversion did.
int digitOf(const char* r, int off) {
    const uint8_t c = u8(r, off);
    // Only a zero byte means 1 here; the character "0" passes on to the next line and gives 0.
    if (c == 0) return 1;
    if (c >= '0' && c <= '9') return c - '0';
    throw ReportFileError(
        InvalidIntegerText(fromCp932(QByteArrayView(r + off, 1))));
}

// True for exactly "KPr", the band digit, the page digit and "293": band 2 on page 1 needs
// "KPr21293". A band or page of 10 or more can't match, since its number has two characters and is
// compared with one.
bool isItemPictureText(const QString& t, int band, int page) {
    return t.size() == 8 && t.startsWith(u"KPr"_s) && t.mid(3, 1) == QString::number(band) &&
           t.mid(4, 1) == QString::number(page) && t.endsWith(u"293"_s);
}

// The first four characters as a number, or the conversion error.
uint16_t pictureNumber(const QString& t) {
    const QString head = t.left(4);
    bool ok = !head.isEmpty();
    // Checked by hand because toUInt() also takes surrounding spaces and a plus sign. Four digits
    // reach at most 9999, so the cast to uint16_t loses nothing; a shorter text such as "12"
    // counts with the digits it has.
    for (QChar c : head) ok = ok && c >= u'0' && c <= u'9';
    if (!ok) throw ReportFileError(InvalidIntegerText(head));
    return uint16_t(head.toUInt());
}

// The name changed to end in ".jpg" as ChangeFileExt does: the part after the last "." of the
// last path element is replaced, or ".jpg" appended when there is none.
QString withJpgExtension(const QString& name) {
    const qsizetype delim = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u':'));
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot before the last "\" or ":" belongs to a folder: "a.b\c" has its dot at 1 and the
    // delimiter at 3, so it becomes "a.b\c.jpg". With neither found both are -1, and the extension
    // is appended as well.
    if (dot > delim) return name.left(dot) + u".jpg"_s;
    return name + u".jpg"_s;
}

// Limits line grid pens to styles 0 to 7, with anything higher falling back to 0. gridLook()
// stores its pen styles without this step.
uint8_t gridPenStyle(uint8_t style) {
    return style > 7 ? 0 : style;
}

}  // namespace

ReportFormat ReportFormatOf(const QString& fileName) {
    const QString ext = QFileInfo(fileName).fileName().section(u'.', -1).toLower();
    // section() returns the whole name when there is no dot, so without this test a file called
    // just "rp8" would count as a 225-byte layout.
    const bool hasExt = QFileInfo(fileName).fileName().contains(u'.');
    if (hasExt)
        for (const char16_t* pro : {u"rp8", u"rp6", u"rp5", u"rp4", u"rp2"})
            if (ext == QStringView(pro)) return ReportFormat::Pro;
    return ReportFormat::Tqp;
}

bool IsPlainPictureName(const QString& name) {
    if (name.isEmpty()) return false;
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u".."_s)) return false;
    // "C:logo.bmp" holds no slash yet still names a place on another drive, so a letter followed
    // by a colon is refused separately.
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter() && name[0].unicode() < 0x80)
        return false;
    return true;
}

std::optional<ReportFileHeaderInfo> ReadReportFileHeader(const QString& fileName) {
    const ReportFormat format = ReportFormatOf(fileName);
    CheckedFile file(fileName);
    if (!OpenToRead(file, kMaxLayoutFile)) return std::nullopt;
    const QByteArray rec = file.read(RecordSizeOf(format));
    // A short read means there is not one whole record, and the fixed offsets below would reach
    // past the buffer.
    if (rec.size() != RecordSizeOf(format)) return std::nullopt;
    const char* r = rec.constData();
    ReportFileHeaderInfo info;
    const int kindAt = format == ReportFormat::Pro ? 3 : 138;
    // Offsets 3 and 138 are the ones header() uses. Here the character is kept as it stands, so a
    // listing can show a file whose kind byte would make header() throw.
    if (r[kindAt] != 0) info.repKind = QChar(uint8_t(r[kindAt]));
    if (format == ReportFormat::Pro) {
        info.paperCode = i16(r, 4);
        // Stored in 0.1 mm: 2100 becomes 210.0. The other format stores millimetres already and
        // needs no division.
        info.customWidthMm = u16(r, 6) / 10.0;
        info.customLengthMm = u16(r, 8) / 10.0;
    } else {
        info.paperCode = i16(r, 1);
        info.customWidthMm = f32(r, 3);
        info.customLengthMm = f32(r, 7);
        info.formatVersion = u16(r, 139);
    }
    return info;
}

QString PaperCodeName(int paperCode, double customWidthMm, double customLengthMm) {
    static const char16_t* const kNames[] = {u"B5",   u"A4",   u"B4",   u"A3",       u"B5横",
                                             u"A4横", u"B4横", u"A3横", u"10×11ｲﾝﾁ", u"15×11ｲﾝﾁ"};
    // The code indexes the table directly, so the range test must stay in step with its ten
    // entries.
    if (paperCode >= 0 && paperCode <= 9) return QString::fromUtf16(kNames[paperCode]);
    if (paperCode == 10)
        return u"ｶｽﾀﾑ "_s + FloatToStr(customWidthMm) + u"×"_s + FloatToStr(customLengthMm);
    return {};
}

bool IsLandscapePaperCode(int paperCode) {
    // These are the four codes whose names in PaperCodeName end in "横".
    return paperCode >= 4 && paperCode <= 7;
}

// The record count is a whole division, which is what drops a short tail: 460 bytes of 225-byte
// records count as 2.
ReportFileWalker::ReportFileWalker(QByteArrayView bytes, ReportFormat format, const QString& folder,
                                   int fPixel)
    : mBytes(bytes),
      mFormat(format),
      mSize(RecordSizeOf(format)),
      mCount(int(bytes.size() / RecordSizeOf(format))),
      mFolder(folder),
      mPixel(fPixel > 0 ? fPixel : 96) {}

// The device's present position becomes record 0, so a caller may have consumed something before
// the layout. The count comes from the size at this moment and is lowered in rec() if the reads
// deliver less.
ReportFileWalker::ReportFileWalker(QIODevice& file, ReportFormat format, const QString& folder,
                                   int fPixel)
    : mFile(&file),
      mFileStart(file.pos()),
      mFormat(format),
      mSize(RecordSizeOf(format)),
      mCount(int((file.size() - file.pos()) / RecordSizeOf(format))),
      mFolder(folder),
      mPixel(fPixel > 0 ? fPixel : 96) {}

// With a file behind it, the returned pointer leads into mWindow and holds only until a call that
// refills the window. Callers must finish with one record, or take what they need from it, before
// asking for another.
const char* ReportFileWalker::rec(int index) {
    if (index >= mCount) return nullptr;
    if (!mFile) return mBytes.data() + qsizetype(index) * mSize;
    const qsizetype held = mWindow.size() / mSize;
    if (index < mWindowFirst || index >= mWindowFirst + held) {
        // Records are read in order: a window small enough to stay in the cache is refilled.
        constexpr int kWindowRecords = 256;
        const int want = std::min(kWindowRecords, mCount - index);
        mWindowFirst = index;
        mWindow.resize(qsizetype(want) * mSize);
        const qint64 at = mFileStart + qint64(index) * mSize;
        // The seek is skipped when the device already stands at the record, the usual case when
        // windows follow each other. A failed seek counts as a failed read.
        const qint64 got = mFile->pos() == at || mFile->seek(at)
                               ? mFile->read(mWindow.data(), mWindow.size())
                               : -1;
        // Only whole records are kept: a read that stops in the middle of one drops that part, and
        // an error (-1) keeps none.
        const int whole = got > 0 ? int(got / mSize) : 0;
        mWindow.resize(qsizetype(whole) * mSize);
        // A short read lowers the count for good. If 256 records were wanted from index 256 and 10
        // came, mCount becomes 266 and the walk ends there instead of trying again.
        if (whole < want) mCount = index + whole;
        if (index >= mCount) return nullptr;
    }
    return mWindow.constData() + qsizetype(index - mWindowFirst) * mSize;
}

// The pointer must come from the current window; after a refill mWindowFirst no longer belongs to
// it and the index would be wrong.
int ReportFileWalker::indexOf(const char* r) const {
    return mFile ? mWindowFirst + int((r - mWindow.constData()) / mSize)
                 : int((r - mBytes.data()) / mSize);
}

QString ReportFileWalker::fontName(const char* r, int off) const {
    const char* p = r + off;
    const void* zero = std::memchr(p, 0, 32);
    const QByteArrayView bytes(p, zero ? static_cast<const char*>(zero) - p : 32);
    // The raw bytes are compared so that a repeated name skips the code page conversion. The null
    // test marks the state before the first name, which an empty name would otherwise seem to
    // match.
    if (bytes != mFontBytes || mFontBytes.isNull()) {
        mFontBytes = bytes.toByteArray();
        mFont = text(r, off, 32);
    }
    return mFont;
}

// Brings both formats to one unit: a width of 210 mm is stored as 2100 in one and as 210.0 in the
// other, and both come out as 2100.
Tenth ReportFileWalker::length(const char* r, int off) const {
    if (mFormat == ReportFormat::Pro) return u16(r, off);
    // Millimetres to 0.1 mm; the product of a float and 10 is exact in double precision.
    return RoundOff(double(f32(r, off)) * 10.0);
}

bool ReportFileWalker::next(ReportRecord& record) {
    if (mNext >= mCount) return false;
    const int index = mNext;
    const char* r = rec(index);
    if (!r) return false;
    // The kind and index are taken before decode(), because picture() may refill the window and
    // leave r pointing at other data.
    const int kind = u8(r, 0);
    RfBody body;
    try {
        body = decode(r, kind);
    } catch (...) {
        mNext = mCount;  // the reading ends at the record that stopped it
        throw;
    }
    // The caller's record is filled only after decoding succeeded, so an exception leaves it as it
    // was.
    record.index = index;
    record.kind = kind;
    record.body = std::move(body);
    // picture() has already moved mNext past its continuations: at index 10 with two of them it
    // stands at 13, and index + 1 would walk picture bytes as records. For other kinds mNext still
    // equals index and moves on by one.
    mNext = std::max(mNext, index + 1);
    return true;
}

RfBody ReportFileWalker::decode(const char* r, int kind) {
    const bool pro = mFormat == ReportFormat::Pro;
    // Starts as RfSkipped, the variant's first alternative. A kind that is unknown, or that
    // belongs to the other format, keeps it and is still reported by next().
    RfBody body;
    switch (kind) {
        case 0:
            body = header(r);
            break;
        case 1:
        case 2:
        case 3:
            body = texts(r, kind);
            break;
        case 4:
            body = shapes(r);
            break;
        case 5:
            body = images(r);
            break;
        case 6:
            body = label(r);
            break;
        case 7:
            body = dataLabels(r);
            break;
        case 8:
            body = lineGrids(r);
            break;
        case 9:
            if (!pro) body = RfRuiKu{u8(r, 1)};
            break;
        case 10:
            if (pro) {
                // Kind 10 covers two layouts told apart by byte 1: zero is the grid's head,
                // anything else a record of column widths.
                if (u8(r, 1) == 0)
                    body = meisaiHead(r);
                else
                    body = meisaiColumns(r);
            }
            break;
        case 12:
            if (pro) body = hiroiGrid(r);
            break;
        case 15:
            if (pro) body = patterns(r);
            break;
        case 16:
            if (pro) body = picture(r);  // moves mNext past its continuation records
            break;
        default:
            break;
    }
    return body;
}

RfHeader ReportFileWalker::header(const char* r) {
    RfHeader h;
    if (mFormat == ReportFormat::Pro) {
        // The two reads that can throw come first, so a bad byte stops the header before the date
        // formats or mVersion have changed.
        h.RepKind = digitOf(r, 3);
        h.HeadSW = digitOf(r, 180);
        h.FormatVersion = u16(r, 1);
        h.PaperCode = i16(r, 4);
        h.CustomWidth = u16(r, 6);
        h.CustomLength = u16(r, 8);
        h.LeftMargin = u16(r, 10);
        h.TopMargin = u16(r, 12);
        h.RightMargin = u16(r, 14);
        h.BottomMargin = u16(r, 16);
        h.PgHHeight[0] = u16(r, 18);
        h.PgHHeight[1] = u16(r, 20);
        h.UseCBand = boolean(r, 34);
        // The heights count only while the band is in use; a stale value behind a cleared flag is
        // read as 0.
        h.PgCHeight[0] = h.UseCBand ? u16(r, 22) : 0;
        h.PgCHeight[1] = h.UseCBand ? u16(r, 24) : 0;
        h.PgDHeight[0] = u16(r, 26);
        h.PgDHeight[1] = u16(r, 28);
        h.PgFHeight[0] = u16(r, 30);
        h.PgFHeight[1] = u16(r, 32);
        h.PgGyo[0] = u16(r, 35);
        h.PgGyo[1] = u16(r, 37);
        h.PgSta = u16(r, 41);
        h.PgInt = u16(r, 43);
        h.PgPat = u16(r, 45);
        h.rSu1 = i8(r, 48);
        h.rSyo0 = i8(r, 49);
        h.rSyousu = boolean(r, 50);
        h.rSu0 = i8(r, 51);
        h.rTan0 = i8(r, 52);
        h.rKin0 = i8(r, 53);
        h.rJiyoM1 = text(r, 54, 30);
        h.rJiyoM2 = text(r, 84, 30);
        h.rZenM1 = text(r, 114, 30);
        h.gTitle2 = text(r, 181, 12);
        h.rRuiKu = u8(r, 193);
        h.UseHead2 = boolean(r, 194);
        h.UseGHead2 = boolean(r, 195);
        h.UseDetail2 = boolean(r, 196);
        h.UseFoot2 = boolean(r, 197);
        h.YearStyle = u8(r, 198);
        const uint8_t sep = u8(r, 199);
        // A single byte is converted by itself; a zero byte, or one that converts to nothing,
        // gives "/".
        const QString s = sep ? fromCp932(QByteArrayView(r + 199, 1)) : u"/"_s;
        h.DateSeparator = s.isEmpty() ? QChar(u'/') : s[0];
        const QString sp(h.DateSeparator);
        // The formats live in members so that they carry over from an earlier header. With style 0
        // and "/" they become "yyyy/mm/dd" and "yyyy"; a style above 3 changes neither.
        switch (h.YearStyle) {
            case 0:
                mYmd1 = u"yyyy"_s + sp + u"mm"_s + sp + u"dd"_s;
                mYmd2 = u"yyyy"_s;
                break;
            case 1:
                mYmd1 = u"yy"_s + sp + u"mm"_s + sp + u"dd"_s;
                mYmd2 = u"yy"_s;
                break;
            case 2:
                mYmd1 = u"ee"_s + sp + u"mm"_s + sp + u"dd"_s;
                mYmd2 = u"ee"_s;
                break;
            case 3:
                // Style 3 sets only the first format. The second keeps its former value, "yyyy" if
                // the header before had style 0, or the initial "mm/dd" if none set it.
                mYmd1 = u"mm"_s + sp + u"dd"_s;
                break;
            default:
                break;
        }
        h.YMDFormat1 = mYmd1;
        h.YMDFormat2 = mYmd2;
    } else {
        h.RepKind = digitOf(r, 138);
        h.HeadSW = digitOf(r, 177);
        h.FormatVersion = u16(r, 139);
        h.PaperCode = i16(r, 1);
        h.CustomWidth = length(r, 3);
        h.CustomLength = length(r, 7);
        h.LeftMargin = length(r, 11);
        h.TopMargin = length(r, 15);
        h.PgSta = u16(r, 19);
        h.PgInt = u16(r, 21);
        h.PgPat = u16(r, 23);
        h.rSu1 = i8(r, 26);
        h.rSyo0 = i8(r, 27);
        h.rSyousu = boolean(r, 28);
        h.rSu0 = i8(r, 29);
        h.rTan0 = i8(r, 30);
        h.rKin0 = i8(r, 31);
        h.PgGyo[0] = u16(r, 32);
        h.PgGyo[1] = u16(r, 34);
        // This format stores one detail height, which serves both pages.
        h.PgDHeight[0] = h.PgDHeight[1] = length(r, 36);
        h.PgHHeight[0] = length(r, 40);
        h.PgHHeight[1] = length(r, 44);
        h.rJiyoM1 = text(r, 48, 30);
        h.rJiyoM2 = text(r, 78, 30);
        h.rZenM1 = text(r, 108, 30);
        h.gTitle2 = text(r, 178, 12);
    }
    h.HyosiSW = h.PgGyo[0] == 0;
    // Later records are read by this version: images() tests 800, dataLabels() 200 and lineGrids()
    // 202. Until a header has been walked it is 0, so they take the branch for old files.
    mVersion = h.FormatVersion;
    return h;
}

RfTexts ReportFileWalker::texts(const char* r, int kind) const {
    RfTexts t;
    t.TextA = text(r, 1, 64);
    t.TextB = text(r, 65, 64);
    t.TextC = text(r, 129, 64);
    // The fourth text exists only in this case; hasRepStr lets the reader tell an empty one from a
    // record that has no such field.
    if (kind == 1 && mFormat == ReportFormat::Pro) {
        t.hasRepStr = true;
        t.rRepStr = text(r, 193, 32);
    }
    return t;
}

std::vector<RfShape> ReportFileWalker::shapes(const char* r) const {
    std::vector<RfShape> out;
    const bool pro = mFormat == ReportFormat::Pro;
    const int slotCount = pro ? 7 : 6;
    // Slots are filled from the front and a band of 0 ends them, so a later slot is not looked at.
    // The record stores field by field, not slot by slot: an offset is the field's start plus the
    // slot number times the element size, so Left of slot 2 in a 225-byte record is at 15 + 2 * 2
    // = 19.
    for (int i = 0; i < slotCount && u8(r, 1 + i) != 0; ++i) {
        RfShape s;
        s.Band = u8(r, 1 + i);
        if (pro) {
            s.Page = u8(r, 8 + i);
            s.Left = length(r, 15 + 2 * i);
            s.Top = length(r, 29 + 2 * i);
            s.Width = length(r, 43 + 2 * i);
            s.Height = length(r, 57 + 2 * i);
            s.BrushColor = i32(r, 71 + 4 * i);
            s.BrushStyle = u8(r, 99 + i);
            s.PenColor = i32(r, 106 + 4 * i);
            s.PenStyle = u8(r, 134 + i);
            s.PenWidth = u8(r, 141 + i);
            s.Shape = u8(r, 148 + i);
            s.Order = u16(r, 155 + 2 * i);
        } else {
            s.Page = u8(r, 7 + i);
            s.Left = length(r, 13 + 4 * i);
            s.Top = length(r, 37 + 4 * i);
            s.Width = length(r, 61 + 4 * i);
            s.Height = length(r, 85 + 4 * i);
            s.BrushColor = i32(r, 109 + 4 * i);
            s.BrushStyle = u8(r, 133 + i);
            s.PenColor = i32(r, 139 + 4 * i);
            s.PenStyle = u8(r, 163 + i);
            s.PenWidth = u8(r, 169 + i);
            s.Shape = u8(r, 175 + i);
            s.Order = u16(r, 181 + 2 * i);
        }
        out.push_back(s);
    }
    return out;
}

std::vector<RfImage> ReportFileWalker::images(const char* r) {
    std::vector<RfImage> out;
    const bool pro = mFormat == ReportFormat::Pro;
    const int slotCount = pro ? 4 : 3;
    for (int i = 0; i < slotCount && u8(r, 1 + i) != 0; ++i) {
        RfImage m;
        m.Band = u8(r, 1 + i);
        if (pro) {
            m.Page = u8(r, 5 + i);
            m.Left = length(r, 9 + 2 * i);
            m.Top = length(r, 17 + 2 * i);
            m.Width = length(r, 25 + 2 * i);
            m.Height = length(r, 33 + 2 * i);
            m.Picture = text(r, 41 + 32 * i, 32);
            m.AutoSize = boolean(r, 169 + i);
            m.Stretch = boolean(r, 173 + i);
            m.Order = u16(r, 177 + 2 * i);
            m.Transparent = boolean(r, 185 + i);
        } else {
            m.Page = u8(r, 4 + i);
            m.Left = length(r, 7 + 4 * i);
            m.Top = length(r, 19 + 4 * i);
            m.Width = length(r, 31 + 4 * i);
            m.Height = length(r, 43 + 4 * i);
            m.Picture = text(r, 55 + 32 * i, 32);
            m.AutoSize = boolean(r, 151 + i);
            m.Stretch = boolean(r, 154 + i);
            m.Order = u16(r, 157 + 2 * i);
        }
        // This test has to come before the numbered case, since a "KPr" text does not start with
        // digits and pictureNumber() would throw on it.
        if (isItemPictureText(m.Picture, m.Band, m.Page)) {
            m.source = RfImage::ItemPicture;
        } else if (pro && mVersion >= 800) {
            // From version 800 the text starts with the number of a picture kept in the layout
            // itself, in a kind 16 record, so no file is looked for.
            m.source = RfImage::Numbered;
            try {
                m.PictureNo = pictureNumber(m.Picture);
            } catch (const ReportFileError&) {
                // The slots before this one were read, as the form kept them.
                if (!out.empty())
                    mPartial = ReportRecord{indexOf(r), 5, std::move(out)};
                // The exception still reaches next(), which ends the walk; the slots saved above
                // stay available through partial(). Their numbers have not been added to
                // mPictureNos.
                throw;
            }
        } else {
            // The 193-byte format appends ".bmp" to whatever is stored. The other keeps a name
            // ending in ".bmp" and forces ".jpg" on the rest, so "logo" and "logo.gif" both become
            // "logo.jpg".
            m.source = RfImage::File;
            if (!pro)
                m.PictureFile = m.Picture + u".bmp"_s;
            else if (m.Picture.endsWith(u".bmp"_s, Qt::CaseInsensitive))
                m.PictureFile = m.Picture;
            else
                m.PictureFile = withJpgExtension(m.Picture);
            // The name comes from the layout, so it is checked before it is joined to the folder.
            // When it is refused or the file can't be read, the slot is still returned, with
            // fileRead false.
            if (!mFolder.isEmpty() && IsPlainPictureName(m.PictureFile)) {
                if (auto bytes = ReadFileInFolder(mFolder, m.PictureFile, kMaxPictureFile)) {
                    m.fileBytes = std::move(*bytes);
                    m.fileRead = true;
                }
            }
        }
        out.push_back(std::move(m));
    }
    // Numbers are collected only once the whole record has been read.
    for (const RfImage& m : out)
        if (m.source == RfImage::Numbered) mPictureNos.insert(m.PictureNo);
    return out;
}

RfLabel ReportFileWalker::label(const char* r) const {
    RfLabel l;
    l.Band = u8(r, 1);
    l.Page = u8(r, 2);
    if (mFormat == ReportFormat::Pro) {
        l.Left = length(r, 3);
        l.Top = length(r, 5);
        l.Width = length(r, 7);
        l.Height = length(r, 9);
        l.Caption = text(r, 11, 128);
        l.Alignment = u8(r, 139);
        l.FontName = fontName(r, 140);
        l.FontSize = i32(r, 172);
        l.FontStyle = u8(r, 176);
        l.Order = u16(r, 177);
        l.hasFontColor = true;
        l.FontColor = i32(r, 180);
    } else {
        l.Left = length(r, 3);
        l.Top = length(r, 7);
        l.Width = length(r, 11);
        l.Height = length(r, 15);
        l.Caption = text(r, 19, 128);
        l.Alignment = u8(r, 147);
        l.FontName = fontName(r, 148);
        l.FontSize = i32(r, 180);
        l.FontStyle = u8(r, 184);
        l.Order = u16(r, 185);
    }
    return l;
}

std::vector<RfDataLabel> ReportFileWalker::dataLabels(const char* r) const {
    std::vector<RfDataLabel> out;
    const bool pro = mFormat == ReportFormat::Pro;
    for (int i = 0; i < 3 && u8(r, 1 + i) != 0; ++i) {
        RfDataLabel d;
        d.Band = u8(r, 1 + i);
        d.Page = u8(r, 4 + i);
        if (pro) {
            d.Left = length(r, 7 + 2 * i);
            d.Top = length(r, 13 + 2 * i);
            d.Width = length(r, 19 + 2 * i);
            d.Height = length(r, 25 + 2 * i);
            d.PrintItemCode = u16(r, 31 + 2 * i);
            d.Alignment = u8(r, 37 + i);
            d.FontName = fontName(r, 40 + 32 * i);
            d.FontSize = i32(r, 136 + 4 * i);
            d.FontStyle = u8(r, 148 + i);
            d.Order = u16(r, 151 + 2 * i);
            d.QEAuto = boolean(r, 157 + i);
            d.ShowYen = boolean(r, 160 + i);
            d.ShowKanma = boolean(r, 163 + i);
            d.FontSpace = i8(r, 166 + i);
            const uint8_t wrap = u8(r, 169 + i);
            // Values 0 and 2 mean no wrapping; 1 and everything from 3 up turn it on.
            d.WordWrap = wrap == 1 || wrap >= 3;
            d.FontColor = i32(r, 172 + 4 * i);
            d.HsyCD = u16(r, 184 + 2 * i);
            d.NameSuffix = u16(r, 190 + 2 * i);
        } else {
            d.Left = length(r, 7 + 4 * i);
            d.Top = length(r, 19 + 4 * i);
            d.Width = length(r, 31 + 4 * i);
            d.Height = length(r, 43 + 4 * i);
            // The item code is one byte here and two in the 225-byte record, so codes above 255
            // can't occur in this format.
            d.PrintItemCode = u8(r, 55 + i);
            d.Alignment = u8(r, 58 + i);
            d.FontName = fontName(r, 61 + 32 * i);
            d.FontSize = i32(r, 157 + 4 * i);
            d.FontStyle = u8(r, 169 + i);
            d.Order = u16(r, 172 + 2 * i);
            // Older records are not read for these flags. The yen and comma settings follow from
            // the item code instead, and QEAuto, FontSpace and WordWrap keep their defaults.
            if (mVersion >= 200) {
                d.QEAuto = boolean(r, 178 + i);
                d.ShowYen = boolean(r, 181 + i);
                d.ShowKanma = boolean(r, 184 + i);
                d.FontSpace = i8(r, 187 + i);
                d.WordWrap = boolean(r, 190 + i);
            } else {
                d.ShowYen = IsYenCode(d.PrintItemCode);
                d.ShowKanma = IsKanmaCode(d.PrintItemCode);
            }
        }
        out.push_back(d);
    }
    return out;
}

std::vector<RfLineGrid> ReportFileWalker::lineGrids(const char* r) const {
    std::vector<RfLineGrid> out;
    const bool pro = mFormat == ReportFormat::Pro;
    for (int i = 0; i < 2 && u8(r, 1 + i) != 0; ++i) {
        RfLineGrid g;
        g.Band = u8(r, 1 + i);
        g.Page = u8(r, 3 + i);
        // Starts of the field groups that both formats lay out alike, so that the code after the
        // branch can serve both.
        int pens, counts, order, lines;
        if (pro) {
            g.Left = length(r, 5 + 2 * i);
            g.Top = length(r, 9 + 2 * i);
            g.Width = length(r, 13 + 2 * i);
            g.Height = length(r, 17 + 2 * i);
            g.BrushColor = i32(r, 21 + 4 * i);
            g.BrushStyle = u8(r, 29 + i);
            pens = 39, counts = 63, order = 67, lines = 71;
            g.colLinePpi = 96;
        } else {
            g.Left = length(r, 5 + 4 * i);
            g.Top = length(r, 13 + 4 * i);
            g.Width = length(r, 21 + 4 * i);
            g.Height = length(r, 29 + 4 * i);
            g.BrushColor = i32(r, 37 + 4 * i);
            g.BrushStyle = u8(r, 45 + i);
            pens = 55, counts = 79, order = 83, lines = 87;
            // Before version 202 the column positions are taken as measured at the resolution
            // passed to the constructor, from then on at 96.
            g.colLinePpi = mVersion >= 202 ? 96 : mPixel;
        }
        for (int p = 0; p < rpCount; ++p) {
            // A pen takes four bytes: the widths of both slots, then their styles. In a 225-byte
            // record the top pen (1) of slot 1 has its width at 39 + 4 + 1 = 44 and its style at
            // 46. Six pens fill 24 bytes, ending just where the counts begin, so rpCount can't
            // change without breaking the layout.
            g.pens[p].width = u8(r, pens + 4 * p + i);
            g.pens[p].style = gridPenStyle(u8(r, pens + 4 * p + 2 + i));
        }
        g.ColCount = u8(r, counts + i);
        g.RowCount = u8(r, counts + 2 + i);
        g.Order = u16(r, order + 2 * i);
        // The count is clamped before the lines are read: a stored 0 or 250 would reach
        // outside the slot's 19 positions.
        const int columns = std::clamp(int(g.ColCount), 1, 20);
        // A grid of n columns has n - 1 inner lines: 5 gives four, 0 gives none and 250 gives 19.
        // The step of 38 bytes is the slot's 19 two-byte positions. ColCount itself keeps the
        // stored value, so readers should go by the size of ColLines.
        for (int j = 0; j < columns - 1; ++j) g.ColLines.push_back(u16(r, lines + 38 * i + 2 * j));
        out.push_back(std::move(g));
    }
    return out;
}

namespace {
// Fills what the detail grid head and the kind 12 grid have in common. Left, Top, Width and Height
// are left to the callers, which read the same offsets as unsigned and as signed values.
void gridLook(RfGridLook& g, const char* r) {
    g.Band = u8(r, 2);
    g.Page = u8(r, 3);
    g.BrushColor = i32(r, 12);
    g.BrushStyle = u8(r, 16);
    for (int p = 0; p < rpCount; ++p) {
        // One grid per record here, so width and style alternate: the sixth pen is at 31 and 32,
        // right before the column count at 33.
        g.pens[p].width = u8(r, 21 + 2 * p);
        g.pens[p].style = u8(r, 22 + 2 * p);
    }
    g.ColCount = u8(r, 33);
    g.RowCount = u8(r, 34);
    g.Order = u16(r, 35);
}
}  // namespace

RfGridLook ReportFileWalker::meisaiHead(const char* r) {
    RfGridLook g;
    gridLook(g, r);
    g.Left = u16(r, 4);
    g.Top = u16(r, 6);
    g.Width = u16(r, 8);
    g.Height = u16(r, 10);
    mHaveGrid = true;
    // Column records that follow number their widths from 0 again, so a second head starts a new
    // grid instead of continuing the last one.
    mColIndex = 0;
    return g;
}

// Column numbers run on across records: three full ones after a head give columns 0 to 8. They
// have to be walked in order, because a column's number is not stored.
RfMeisaiColumns ReportFileWalker::meisaiColumns(const char* r) {
    RfMeisaiColumns c;
    c.afterHead = mHaveGrid;
    for (int i = 0; i < 3; ++i) {
        const uint16_t guard = u16(r, 2 + 2 * i);
        // The first guard above 999 ends the record, even if a later one is in range: guards 5,
        // 1000, 7 give one entry. mColIndex moves on only for accepted entries, so the next record
        // continues without a gap.
        if (guard > 999) break;
        c.entries.push_back({guard, u16(r, 8 + 2 * i), mColIndex++});
    }
    return c;
}

RfHiroiGrid ReportFileWalker::hiroiGrid(const char* r) const {
    RfHiroiGrid g;
    gridLook(g, r);
    // Signed here, unlike in meisaiHead(), so stored bytes FF FF read as -1 and not as 65535.
    g.Left = i16(r, 4);
    g.Top = i16(r, 6);
    g.Width = i16(r, 8);
    g.Height = i16(r, 10);
    g.EvenColWidth = i16(r, 45);
    g.OddColWidth = i16(r, 47);
    return g;
}

RfPatterns ReportFileWalker::patterns(const char* r) const {
    RfPatterns ps;
    for (int p = 0; p < 5; ++p) {
        RfPattern& x = ps.patterns[p];
        // Five names of 24 bytes take up 1 to 120, after which the numbers and flags follow as
        // arrays indexed by pattern. All five are returned; an empty name marks one that is not
        // defined.
        x.Name = text(r, 1 + 24 * p, 24);
        x.PgHHeight = u16(r, 121 + 2 * p);
        x.PgCHeight = u16(r, 131 + 2 * p);
        x.PgDHeight = u16(r, 141 + 2 * p);
        x.PgFHeight = u16(r, 151 + 2 * p);
        x.PgGyo = u16(r, 161 + 2 * p);
        x.UseHead = boolean(r, 176 + p);
        x.UseGHead = boolean(r, 181 + p);
        x.UseDetail = boolean(r, 186 + p);
        x.UseFoot = boolean(r, 191 + p);
    }
    return ps;
}

// Joins a picture that is spread over consecutive records, each carrying up to 216 bytes from
// offset 7. 500 bytes take 216 + 216 + 68, that is this record and two continuations.
RfPicture ReportFileWalker::picture(const char* r) {
    constexpr int kChunk = 216;
    RfPicture p;
    p.PictureNo = u16(r, 1);
    p.ByteCount = i32(r, 3);
    // Looks only at image records walked so far; a slot further on in the file that asks for this
    // number does not count.
    p.Used = mPictureNos.contains(p.PictureNo);
    // The position must be worked out before the loop calls rec(), which may refill the window
    // that r points into.
    mNext = indexOf(r) + 1;
    // A count of zero or less leaves no data and claims no continuation, so the next record is
    // decoded in its own right.
    if (p.ByteCount <= 0) return p;
    // The count is only believed as far as the file goes: nothing larger than what the
    // remaining records can hold is ever reserved.
    const int64_t available = int64_t(1 + (mCount - mNext)) * kChunk;
    // With two records left after this one, available is 3 * 216 = 648, so a stored count of 1000
    // is cut to 648. ByteCount keeps the stored value, and a reader can tell a truncated picture
    // by comparing it with the size of bytes.
    int64_t remaining = std::min<int64_t>(p.ByteCount, available);
    p.bytes.reserve(qsizetype(remaining));
    const char* cur = r;
    for (;;) {
        const int take = int(std::min<int64_t>(remaining, kChunk));
        // Continuations are recognised by position alone: their first seven bytes, the kind byte
        // included, are passed over without a check.
        p.bytes.append(cur + 7, take);
        remaining -= take;
        // The order matters: the next record is fetched only while bytes are still due, so a
        // picture of exactly 216 bytes claims no continuation. A null from rec() means the file
        // ended early, and what was gathered is returned.
        if (remaining <= 0 || !(cur = rec(mNext))) break;
        ++mNext;
        ++p.continuationRecords;
    }
    return p;
}

}  // namespace qe
