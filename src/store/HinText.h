// Items exchanged with other programs as text: the export of the item master as fixed-length
// records, tab-separated or CSV text with its settings file "hinstrV6.dat", and the import of
// such files into the item master with its settings file "hinload.dat". Widths, positions and
// record lengths count bytes of the file.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qe {

class TFrmDbm;

// ---- Export ----

struct HOutField {
    QString label;
    QString field;
    int width;  // the field's byte size: the default width of a fixed-length record
};
// The 23 fields an export can write, in the table's order.
const std::vector<HOutField>& HOutFields();

struct HOutRow {
    QString label;
    QString width;  // as typed
    QString field;
};

struct HOutSettings {
    QString start, end;           // code range as typed
    int kind = 0;                 // 0 fixed-length .dat, 1 tab .txt, 2 CSV .csv
    QString recLen = QStringLiteral("491");  // as typed
    int gyoKu = 0;                // 0 CR LF, 1 none
    std::vector<HOutRow> rows;    // output order
};
HOutSettings DefaultHOutSettings();

// "hinstrV6.dat" in the folder of QEVOINI8.
QString HOutFileName();
// Malformed content reads as the defaults; unknown or repeated field names are dropped;
// widths and the record length clamp to 0..999.
HOutSettings ReadHOut(const QString& fileName);
void WriteHOut(const QString& fileName, const HOutSettings& s);  // replaced safely

// Sum of the non-empty widths and the limit the record allows (0 for an empty length).
int HOutWidthSum(const HOutSettings& s);
int HOutLimit(const HOutSettings& s);

// The inclusive code range, or nullopt after "品ｺｰﾄﾞ範囲設定の誤り".
struct CodeRange {
    int start = 0, end = 99999;
};
std::optional<CodeRange> HOutRange(const HOutSettings& s);
// For a fixed-length export every width and the record length must be whole numbers; false
// after "'x' は整数ではありません".
bool CheckHOutNumbers(const HOutSettings& s);

// The file's bytes for the items from range.start to range.end.
QByteArray HOutBytes(TFrmDbm& dbm, const HOutSettings& s, const CodeRange& range);
// The file replaces its target whole; AppError when it cannot be written.
void ExportHinText(TFrmDbm& dbm, const HOutSettings& s, const CodeRange& range,
                   const QString& fileName);

// ---- Import ----

struct HLdField {
    QString label;
    QString field;
};
// The 24 rows of the mapping grid; fMei2 and fMei3 only feed the joined name.
const std::vector<HLdField>& HLdFields();

struct HLdSettings {
    QString recStart, recEnd;  // record range as typed
    int codeMode = 0;          // 0 numbered from hinCD1..hinCD2, 1 code taken from the file
    QString hinCD1, hinCD2;
    bool tani = false;  // unit codes to names through TaniTbl.db
    int csvKind = 0;    // 0 quotes are characters, 1 fields may be quoted
    int join = 0;       // 0 "_", 1 joinText
    QString joinText;
    QString recLen;          // fixed-length record length in bytes, line end included; not saved
    QStringList positions;   // one per HLdFields() row; "" or "0": not read
    QStringList widths;      // fixed-length only
};
HLdSettings DefaultHLdSettings();

// "hinload.dat" in the folder of QEVOINI8.
QString HLdFileName();
// Malformed content reads as the defaults; positions and widths clamp to 0..999.
HLdSettings ReadHLd(const QString& fileName);
void WriteHLd(const QString& fileName, const HLdSettings& s, bool withWidths);

// 0 fixed-length, 1 tab-separated (".txt"), 2 CSV (".csv"); the extension is compared
// case-sensitively.
int HLdKindOf(const QString& fileName);

struct HLdPreview {
    int codePage = 0;  // as detected; the import reads 65002 as 65001
    QStringList lines;  // up to 5
    int kind = 0;
    int itemCount = 0;   // delimited: items of a line
    int recLen = 0;      // fixed-length: proposed record length in bytes
    int recordCount = 0; // fixed-length: file size / proposed length
};
// sepCount is the remembered separator count of the dialog, updated as the dialog does.
HLdPreview PreviewHinText(const QString& fileName, int& sepCount);

struct HLdResult {
    int read = 0, posted = 0, skipped = 0;
    // The lines of records passed over for their code, and each text a record was passed over
    // for since it holds a character CP932 cannot hold ("3行目 品名に使用できない文字があります：
    // 「한」(U+D55C)").
    QStringList skippedLines;
};
// Called before each delimited record with the read count and the line.
using HLdProgress = std::function<void(int count, const QString& line)>;

// The checks of "入力" with their messages; false after one, with the control to focus in
// *focus: 0 record range start, 1 code start, 2 code end, 3 the code row's position.
bool CheckHLdSettings(const HLdSettings& s, int* focus = nullptr);

// Reads the file into the item master in one transaction: an error (a value a field refuses)
// rolls the whole run back and passes on.
HLdResult ImportHinText(TFrmDbm& dbm, const QString& fileName, int kind, int codePage,
                        const HLdSettings& s, const HLdProgress& progress = {});

}  // namespace qe
