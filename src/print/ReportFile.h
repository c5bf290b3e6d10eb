// Report layout files as written by the layout editor: fixed records whose byte 0 is the kind,
// 225 bytes with lengths in 0.1 mm (".rp8", ".rp6", ".rp5", ".rp4", ".rp2") or 193 bytes with
// lengths as millimetre floats (every other extension). One walker decodes both into the values
// the reader takes, record by record; the loaders and the dump tool stand on it.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QIODevice>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "platform/Msg.h"

namespace qe {

enum class ReportFormat { Pro, Tqp };  // 225-byte and 193-byte records

inline constexpr int kProRecordSize = 225;
inline constexpr int kTqpRecordSize = 193;

// The extension rule: ".rp8", ".rp6", ".rp5", ".rp4" and ".rp2" in any case are 225-byte files.
ReportFormat ReportFormatOf(const QString& fileName);
inline int RecordSizeOf(ReportFormat f) {
    return f == ReportFormat::Pro ? kProRecordSize : kTqpRecordSize;
}

// A picture name from a layout file names a file in the layout's own folder only: not empty,
// no "/", "\" or "..", no drive letter.
bool IsPlainPictureName(const QString& name);

// The reader stopped: a report-kind or title-source byte that is not a digit, or a picture text
// that does not start with a number. What was read before the record stays read.
class ReportFileError : public AppError {
  public:
    using AppError::AppError;
};

using Tenth = int32_t;  // a length in 0.1 mm

struct RfPen {
    uint8_t width = 0;
    uint8_t style = 0;
};
// Left, top, right, bottom, row lines, column lines.
enum RfPenIndex { rpLeft, rpTop, rpRight, rpBottom, rpHor, rpVer, rpCount };

struct RfFrame {
    uint8_t Band = 0;
    uint8_t Page = 0;
    Tenth Left = 0, Top = 0, Width = 0, Height = 0;
};

struct RfHeader {
    uint16_t FormatVersion = 0;
    int RepKind = 1;
    int16_t PaperCode = 0;
    Tenth CustomWidth = 0, CustomLength = 0;
    Tenth LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;  // right, bottom: Pro
    Tenth PgHHeight[2] = {}, PgCHeight[2] = {}, PgDHeight[2] = {}, PgFHeight[2] = {};
    bool UseCBand = false;
    uint16_t PgGyo[2] = {};
    uint16_t PgSta = 0, PgInt = 0, PgPat = 0;
    int8_t rSu1 = 0, rSyo0 = 0;
    bool rSyousu = false;
    int8_t rSu0 = 0, rTan0 = 0, rKin0 = 0;
    QString rJiyoM1, rJiyoM2, rZenM1;
    int HeadSW = 1;
    QString gTitle2;
    // Pro only from here.
    uint8_t rRuiKu = 0;
    bool UseHead2 = false, UseGHead2 = false, UseDetail2 = false, UseFoot2 = false;
    uint8_t YearStyle = 0;
    QChar DateSeparator = u'/';
    QString YMDFormat1, YMDFormat2;  // after this header (they carry over between headers)
    bool HyosiSW = false;
};

struct RfTexts {
    QString TextA, TextB, TextC;
    bool hasRepStr = false;  // kind 1 of a 225-byte file
    QString rRepStr;
};

struct RfShape : RfFrame {
    int32_t BrushColor = 0;
    uint8_t BrushStyle = 0;
    int32_t PenColor = 0;
    uint8_t PenStyle = 0, PenWidth = 0, Shape = 0;
    uint16_t Order = 0;
};

struct RfImage : RfFrame {
    enum Source { ItemPicture, Numbered, File };
    QString Picture;                                              // the text as stored
    bool AutoSize = false, Stretch = false, Transparent = false;  // Transparent: Pro only
    uint16_t Order = 0;
    Source source = File;
    uint16_t PictureNo = 0;  // Numbered
    QString PictureFile;     // File: the name in the layout's folder
    bool fileRead = false;   // File: the name was plain and the file could be read
    QByteArray fileBytes;
};

struct RfLabel : RfFrame {
    QString Caption;
    uint8_t Alignment = 0;
    QString FontName;
    int32_t FontSize = 0;
    uint8_t FontStyle = 0;
    uint16_t Order = 0;
    bool hasFontColor = false;  // Pro only
    int32_t FontColor = 0;
};

struct RfDataLabel : RfFrame {
    uint16_t PrintItemCode = 0;
    uint8_t Alignment = 0;
    QString FontName;
    int32_t FontSize = 0;
    uint8_t FontStyle = 0;
    uint16_t Order = 0;
    bool QEAuto = false, ShowYen = false, ShowKanma = false;
    int8_t FontSpace = 0;
    bool WordWrap = false;
    // Pro only.
    int32_t FontColor = 0;
    uint16_t HsyCD = 0, NameSuffix = 0;
};

struct RfGridLook : RfFrame {
    int32_t BrushColor = 0;
    uint8_t BrushStyle = 0;
    RfPen pens[rpCount];
    uint8_t ColCount = 0, RowCount = 0;  // as stored
    uint16_t Order = 0;
};

struct RfLineGrid : RfGridLook {
    std::vector<uint16_t> ColLines;  // the first min(max(ColCount, 1), 20) - 1 positions
    int colLinePpi = 96;             // the screen resolution the positions are measured at
};

struct RfMeisaiColumn {
    uint16_t Guard = 0;
    uint16_t ColWidth = 0;  // 0.1 mm
    int ColIndex = 0;       // the detail grid's column that receives the width
};

struct RfMeisaiColumns {
    std::vector<RfMeisaiColumn> entries;  // up to the first guard above 999
    bool afterHead = false;               // false: no head record came before
};

struct RfHiroiGrid : RfGridLook {
    int16_t EvenColWidth = 0, OddColWidth = 0;
};

struct RfPattern {
    QString Name;  // empty: not defined
    uint16_t PgHHeight = 0, PgCHeight = 0, PgDHeight = 0, PgFHeight = 0, PgGyo = 0;
    bool UseHead = false, UseGHead = false, UseDetail = false, UseFoot = false;
};

struct RfPatterns {
    RfPattern patterns[5];  // page digits 3 to 7
};

struct RfPicture {
    uint16_t PictureNo = 0;
    int32_t ByteCount = 0;
    QByteArray bytes;   // what the file held of the count
    bool Used = false;  // an earlier picture slot asked for this number
    int continuationRecords = 0;
};

struct RfRuiKu {
    uint8_t value = 0;
};

struct RfSkipped {};

using RfBody =
    std::variant<RfSkipped, RfHeader, RfTexts, std::vector<RfShape>, std::vector<RfImage>, RfLabel,
                 std::vector<RfDataLabel>, std::vector<RfLineGrid>, RfGridLook, RfMeisaiColumns,
                 RfHiroiGrid, RfPatterns, RfPicture, RfRuiKu>;

struct ReportRecord {
    int index = 0;  // position in the file, from 0
    int kind = 0;
    RfBody body;  // a kind-10 head record is an RfGridLook
};

// The first record of a layout file, as the lists of layout files show it.
struct ReportFileHeaderInfo {
    QChar repKind = u'1';  // the report-kind character; a zero byte is "1"
    int16_t paperCode = 0;
    double customWidthMm = 0, customLengthMm = 0;
    uint16_t formatVersion = 0;  // .tqp only
};
// Nothing when the file cannot be opened or holds less than one record.
std::optional<ReportFileHeaderInfo> ReadReportFileHeader(const QString& fileName);
// "B5", "A4", ... "B5横" ..., "10×11ｲﾝﾁ", "ｶｽﾀﾑ 210×297" for code 10; empty for other codes.
QString PaperCodeName(int paperCode, double customWidthMm, double customLengthMm);
// Codes 4 to 7 print in landscape, every other code in portrait; the paper stays the printer's.
bool IsLandscapePaperCode(int paperCode);

class ReportFileWalker {
  public:
    // The bytes are not copied: they must outlive the walker.
    // folder: where picture files named by the layout are looked for (empty: none is read);
    // fPixel: the screen's pixels per inch (0 is taken as 96).
    ReportFileWalker(QByteArrayView bytes, ReportFormat format, const QString& folder = {},
                     int fPixel = 96);
    // Reads the records of an open file a few at a time, from where it stands to the size it
    // has now: a large layout is never held whole. The file must stay open while walking; a
    // file that ends early ends the walk there.
    ReportFileWalker(QIODevice& file, ReportFormat format, const QString& folder = {},
                     int fPixel = 96);

    // The next record that the format reads or skips; false at the end (a short tail is
    // ignored). Raises ReportFileError for a record that stops the reading; the walk ends there.
    bool next(ReportRecord& record);

    // The slots of the record that stopped the reading that were read before the slot that
    // stopped it; nothing when none was.
    const std::optional<ReportRecord>& partial() const { return mPartial; }

    ReportFormat format() const { return mFormat; }
    int recordCount() const { return mCount; }

  private:
    // The bytes of a record; nullptr past the records the file still holds.
    const char* rec(int index);
    int indexOf(const char* r) const;
    RfBody decode(const char* r, int kind);
    RfHeader header(const char* r);
    RfTexts texts(const char* r, int kind) const;
    std::vector<RfShape> shapes(const char* r) const;
    std::vector<RfImage> images(const char* r);
    RfLabel label(const char* r) const;
    std::vector<RfDataLabel> dataLabels(const char* r) const;
    std::vector<RfLineGrid> lineGrids(const char* r) const;
    RfGridLook meisaiHead(const char* r);
    RfMeisaiColumns meisaiColumns(const char* r);
    RfHiroiGrid hiroiGrid(const char* r) const;
    RfPatterns patterns(const char* r) const;
    RfPicture picture(const char* r);
    Tenth length(const char* r, int off) const;
    // A font name: nearly every component of a layout names one of a few fonts, each decoded
    // once and shared while the same name follows.
    QString fontName(const char* r, int off) const;

    QByteArrayView mBytes;
    QIODevice* mFile = nullptr;  // read into mWindow, which holds records from mWindowFirst on
    qint64 mFileStart = 0;
    QByteArray mWindow;
    int mWindowFirst = 0;
    ReportFormat mFormat;
    int mSize;
    int mCount;
    int mNext = 0;
    QString mFolder;
    int mPixel;
    uint16_t mVersion = 0;
    QString mYmd1 = QStringLiteral("yy/mm/dd"), mYmd2 = QStringLiteral("mm/dd");
    QSet<uint16_t> mPictureNos;
    std::optional<ReportRecord> mPartial;
    bool mHaveGrid = false;
    int mColIndex = 0;
    mutable QByteArray mFontBytes;
    mutable QString mFont;
};

}  // namespace qe
