// Record layout of estimate files (".tq9", ".tq8", undo snapshots, backup copies): one plain
// struct per record kind with its encoder and decoder, the cutters of the tagged blocks, and a
// walk that splits a file's bytes into records and blocks without reading past the end.
// Values keep the file's types; converting them to and from table fields is the reader's and
// the writer's business.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/FileNames.h"  // IsPlainFileBaseName, used by the readers and writers
#include "store/RecordWalker.h"

namespace qe {

constexpr int kEstimateRecordSize = 859;
constexpr int kJpgPiece = kTaggedPiece;  // picture bytes a "jpg" record carries
constexpr int kRepPiece = kTaggedPiece;  // layout-file bytes of a "rep" record (first: 450 - name)
constexpr int kMemoPiece = 800;   // memo bytes an rkMemo record carries
constexpr int kRenTextMax = 800;  // text bytes of one "ren" record
constexpr int kItemsPerRecord = 3;
constexpr int kGridEntriesPerRecord = 17;
constexpr int kLineTextsPerRecord = 2;
constexpr int32_t kNoColor = 0x1FFFFFFF;

enum EstimateRecordKind : uint8_t {
    rkHeader1 = 0,
    rkHeader2 = 1,
    rkHeaderTotals = 2,
    rkLine = 3,
    rkItem = 4,
    rkGridLayout = 5,
    rkMemo = 6,
    rkLineText = 7,
    rkTagged = 8,
    rkSaveHistory = 9,
};

// 900 for ".tq9", 801 for ".tq8" (case ignored), 0 for any other name.
int FormatVersion(const QString& fileName);
// Only whole records make a readable file; an empty file is one.
inline bool IsEstimateFileSize(qint64 size) {
    return size >= 0 && size % kEstimateRecordSize == 0;
}
// The program never makes item numbers outside 0 to 999 (link codes are 1 to 999, a paste stops
// at 999); 1000 is the parent of items out of use. A file with others is damaged: it would
// decide how long a walk over the items runs.
inline bool IsItemNumber(qint64 no) {
    return no >= 0 && no <= 999;
}
inline bool IsItemParent(qint64 no) {
    return IsItemNumber(no) || no == 1000;
}

// Fields with a rule of their own are optional: std::nullopt is the table's null. Encoding
// writes the rule's null value (0, 1 or kNoColor); decoding gives std::nullopt only for a
// stored 0 of a field that is read when non-zero (dates included).

struct Header1Rec {
    QString fMisNo2;
    QString fNengo1;
    int16_t fYY1 = 0;
    int16_t fWa1 = 0;
    int8_t fMM1 = 0;
    int8_t fDD1 = 0;
    QString fNengo2;
    int16_t fYY2 = 0;
    int16_t fWa2 = 0;
    int8_t fMM2 = 0;
    int8_t fDD2 = 0;
    std::optional<int16_t> fTeiCD;
    QString fTei1;
    QString fTei2;
    std::optional<int8_t> fHKu;
    int16_t fTRitsu = 0;
    std::optional<int8_t> fHasu;
    QString fJyo1;
    QString fKMei;
    QString fKBasyo;
    std::optional<int16_t> fTanCD;
    QString fTMei;
    std::optional<int8_t> fPHyo;
    int16_t fSyaCD = 0;
    QString fTAdd1;
    QString fTAdd2;
    QString fTTel1;
    QString fTTel2;
    QString fTYubin;
    int16_t fGrpCD = 0;
    QString fGrpMei;
    // Editor state of the window the estimate was saved from; zero when saved from no window.
    int8_t TreeViewSW = 0;  // 1: construction-item tree hidden
    uint16_t MeiPatNo = 0;  // line display pattern
    QString gMem1Str;       // memo tab captions
    QString gMem2Str;
    std::optional<int8_t> fYusen;  // null is written as 1
    int8_t fKinHa = 0;
    int8_t fTaniPer = 0;
    QString fRekiKu;  // one character
    QString fPrtOp;
    std::optional<int32_t> fPrtColor1;  // null is written as kNoColor
    std::optional<int32_t> fPrtColor2;

    void decode(const char* rec, int size);
    void encode(char* rec, int size) const;
};

struct Header2Rec {
    QString fHyodai;
    std::optional<int8_t> fJyuKu;
    std::optional<int8_t> fZSyori;
    int16_t fZRitsu = 0;
    std::optional<int8_t> fZHasu;
    QString fJyo2;
    QString fJyo3;
    QString fJyo4;
    QString fJyo5;
    QString fJyo6;
    QString fKigen;
    std::array<std::optional<double>, 5> fRoumu;  // fRoumu1 .. fRoumu5
    std::array<bool, 10> fPPatS{};                // fPPatS1 .. fPPatS10
    double fSouKin = 0;
    double fZenSei = 0;
    double fNyukin = 0;
    std::optional<double> fCrDate;
    std::optional<double> fEdDate;
    std::optional<double> fPrDate;
    int8_t fNyuKu = 0;
    double fBuKin2 = 0;
    double fBuGen2 = 0;
    double fTeiKin = 0;
    std::optional<int8_t> fTanKu;
    QString fTTel;
    QString fTMail;
    int16_t fPrtInd = 0;

    void decode(const char* rec, int size);
    void encode(char* rec, int size) const;
};

struct HeaderTotalsRec {
    std::optional<int8_t> fKeiCD;
    QString fKeisyo;
    std::optional<int8_t> fKeiKu;
    QString fBikou;
    QString fMemo;
    QString fSeiMei;
    QString fGaiyo;
    QString fHarai;
    double fKin = 0;
    double fGenka = 0;
    double fZai = 0;
    double fZGen = 0;
    double fRKin = 0;
    double fRGen = 0;
    double fKKin = 0;
    double fKGen = 0;
    double fTa0Kin = 0;
    double fTa0Gen = 0;
    double fTa1Kin = 0;
    double fTa1Gen = 0;
    double fTa2Kin = 0;
    double fTa2Gen = 0;
    double fZei = 0;
    double fBuKin = 0;
    double fBuGen = 0;
    uint16_t FormatVersion = 0;
    QString fPPatNo;  // one character each
    QString fZPatNo;
    QString fGPatNo;
    double fTa3Kin = 0;
    double fTa3Gen = 0;
    double fTa4Kin = 0;
    double fTa4Gen = 0;

    void decode(const char* rec, int size);
    void encode(char* rec, int size) const;
};

struct LineRec {
    int16_t fKouNo = 0;
    int16_t fGyoNo = 0;
    int32_t fHinCD = 0;
    int8_t fGyoKu = 0;
    int16_t fHinsyu = 0;
    QString fHinban;
    QString fMei;
    std::optional<double> fMSu;
    std::optional<double> fGSu;
    QString fTani;
    std::optional<double> fKake;
    std::optional<double> fMTan;
    double fMasTan = 0;
    std::optional<double> fMGen;
    double fMasGen = 0;
    double fMKake1 = 0;
    double fMKake2 = 0;
    std::optional<double> fKin;
    std::optional<double> fGen;
    double fZai = 0;
    double fZGen = 0;
    double fRoumu = 0;
    double fRGen = 0;
    double fKeihi = 0;
    double fKGen = 0;
    double fEKei = 0;
    double fEGen = 0;
    double fEKei1 = 0;
    double fEGen1 = 0;
    double fEKei2 = 0;
    double fEGen2 = 0;
    QString fBikou;
    int16_t fRitsu1 = 0;
    int16_t fRitsu2 = 0;
    int8_t fKake1 = 0;
    QString fTanStr;
    QString fKinStr;
    int16_t fHikCD = 0;
    int16_t fHatCD = 0;
    double fSouTan = 0;
    double fSouKin = 0;
    std::optional<double> fDate;
    double fMKake3 = 0;
    double fMKake4 = 0;
    double fMKake5 = 0;
    QString fTiiki;
    double fHokyu = 0;
    QString fBikou2;
    std::array<QString, 6> fKaMei;  // fKaMei0 .. fKaMei5
    QString fExpCD1;
    QString fExpCD2;
    double fTeiTan = 0;
    double fTeiKin = 0;
    double fRouTan = 0;
    double fRouGen = 0;
    double fBuKin = 0;
    double fBuGen = 0;
    double fEKei3 = 0;
    double fEGen3 = 0;
    double fEKei4 = 0;
    double fEGen4 = 0;
    double fHinSu = 0;

    void decode(const char* rec, int size);
    void encode(char* rec, int size) const;
};

struct ItemSlot {
    int16_t fKouNo = 0;
    int8_t fFLG = 0;
    int16_t fOKouNo = 0;
    double fTKin = 0;
    double fTGen = 0;
    double fTZai = 0;
    double fTZGen = 0;
    double fTRou = 0;
    double fTRGen = 0;
    double fTKei = 0;
    double fTKGen = 0;
    double fTEKei = 0;
    double fTEGen = 0;
    double fTEKei1 = 0;
    double fTEGen1 = 0;
    double fTEKei2 = 0;
    double fTEGen2 = 0;
    double fTKake1 = 0;
    double fTKake2 = 0;
    double fTZei = 0;
    int16_t fPNo = 0;
    double fRouTan = 0;
    double fRouGen = 0;
    int16_t fLayout = 0;
    double fTSouKin = 0;
    double fTNyukin = 0;
    double fTKakeF1 = 0;
    double fTKakeF2 = 0;
    double fTTeiKin = 0;
    int8_t fPrtFlg = 0;
    double fTEKei3 = 0;
    double fTEGen3 = 0;
    double fTEKei4 = 0;
    double fTEGen4 = 0;
};

// One to three items; a slot after the first whose fKouNo is 0 ends the list.
struct ItemRec {
    std::vector<ItemSlot> items;

    void decode(const char* rec, int size);
    void encode(char* rec, int size) const;  // throws std::invalid_argument beyond 3 items
};

struct GridEntry {
    int8_t fPHyo = 0;
    QString fFldName;
    int16_t fWidth = 0;
    bool fRead = false;
    int32_t fCColor = 0;
    int32_t fFColor = 0;
    uint8_t fTAlign = 0;
};

// Up to 17 columns; the first entry with an empty field name ends the list.
struct GridLayoutRec {
    std::vector<GridEntry> entries;

    void decode(const char* rec, int size);
    void encode(char* rec, int size) const;  // throws std::invalid_argument beyond 17
};

struct MemoRec {
    int8_t fPage = 0;
    QByteArray fMemo;  // CP932 bytes of one piece (at most 800); pieces are joined as bytes

    void decode(const char* rec, int size);
    void encode(char* rec, int size) const;  // throws std::invalid_argument beyond 800 bytes
};

struct LineTextEntry {
    int16_t fKouNo = 0;
    int16_t fGyoNo = 0;
    QString field;  // the line field the text belongs to: "fURL"
    QString text;
};

// One or two entries; an entry with an empty text ends the list.
struct LineTextRec {
    std::vector<LineTextEntry> entries;

    void decode(const char* rec, int size);
    void encode(char* rec, int size) const;  // throws std::invalid_argument beyond 2
};

struct SaveHistoryRec {
    double fSaveDate = 0;
    QString fPCName;
    QString fOldFName;
    bool fKenEdit = false;
    bool fMeiEdit = false;
    QString fNewMisKu;  // one character
    QString fPrtMis;    // the whole 130-byte slot; the reader keeps at most 65 bytes
    QString fPrtTa;
    double fSaveKin = 0;
    std::optional<double> fDateTime;

    void decode(const char* rec, int size);
    void encode(char* rec, int size) const;
};

// Encodes one record at the end of out.
template <class Rec>
void AppendRecord(QByteArray& out, const Rec& rec) {
    const qsizetype at = out.size();
    out.resize(at + kEstimateRecordSize);
    rec.encode(out.data() + at, kEstimateRecordSize);
}

// The chunked kinds, cut as the writer cuts them.
void AppendItemRecords(QByteArray& out, const std::vector<ItemSlot>& items);
void AppendGridLayoutRecords(QByteArray& out, const std::vector<GridEntry>& columns);
void AppendMemoRecords(QByteArray& out, int8_t page, QByteArrayView memoCp932);

// Tagged blocks. A picture or layout file above 2 GB throws std::invalid_argument; a layout
// file name must be 1 to 255 bytes.
void AppendJpgBlock(QByteArray& out, QByteArrayView picture);
struct ReportNameEntry {
    int16_t fGyoNo = 0;
    QString fName;
};
void AppendRenBlocks(QByteArray& out, const std::vector<ReportNameEntry>& names);
void AppendRepBlock(QByteArray& out, QByteArrayView fileNameCp932, QByteArrayView content);

// The non-empty lines of a "ren" text, CP932 bytes without their line ends.
std::vector<QByteArray> SplitReportNameText(QByteArrayView text);
// "003name" -> {3, "name"}; std::nullopt when the first three characters are not digits.
std::optional<ReportNameEntry> ParseReportNameLine(QByteArrayView line);

// The walk over a .tq9 or .tq8 file (and its undo and backup copies).
inline constexpr TaggedLayout kEstimateTagged{kEstimateRecordSize, rkTagged, 4, 6, 10};
class EstimateFileWalker : public RecordWalker {
  public:
    explicit EstimateFileWalker(QByteArrayView file) : RecordWalker(file, kEstimateTagged) {}
};

// The fields of a block as (name, printable value) in layout order: texts decoded, control
// characters escaped as \r \n \t \\, integers in decimal, doubles with up to 15 significant
// digits, booleans 0/1. Fields are those of the stored bytes, before any read rule.
struct DumpField {
    QString name;
    QString value;
};
std::vector<DumpField> DumpRecord(const EstimateBlock& block);
// The same fields as the dump tool prints them, "  name = value\n" each, appended to out.
void DumpRecordLines(const EstimateBlock& block, QString& out);
// The first double of a block that cannot be an amount (NaN, infinite, or beyond the range of a
// currency value), with its stored value; std::nullopt when every one fits. Only the stored
// bytes are looked at, before any read rule.
std::optional<DumpField> UnfitNumber(const EstimateBlock& block);

}  // namespace qe
