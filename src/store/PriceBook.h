// The imports of the published price books 建設物価 and 積算資料 into the item master: the
// readers of their files, the user's table that maps book classifications to item classes,
// its settings files "hinload_KB.dat" and "hinload_SK.dat", and the logs of a run. Items
// that carry a record's code are repriced; the others become new items numbered into the
// mapped classes, and what finds no place goes to the log, as does a record whose text holds
// bytes that are no CP932 character, with that text named.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qe {

class TFrmDbm;

enum class PriceBook { Kensetsu, Sekisan };  // 建設物価, 積算資料

// One entry of the mapping table.
struct PriceMapRow {
    // 建設物価: six digits, large, middle and small class ("010203"); 積算資料: the key of nine
    // characters, class 2 and table code ("0012XY000").
    QString start, end;
    QString hmeS, hmeE;  // item classes as typed
    int last = 0;        // 積算資料: the last code this entry gave out while the dialog is open
};

struct PriceBookSettings {
    // 建設物価: 0 CSV, 1 fixed-length. 積算資料: half-width names 0 always, 1 when too long,
    // 2 never.
    int kind = 0;
    int hinmei = 0;  // 0 names are updated, 1 kept
    int join = 0;    // 0 "_", 1 joinText
    QString joinText;
    std::vector<PriceMapRow> rows;
};

// The grid's cells of an entry: number, the range as shown, "→", the classes as shown, then
// the hidden start, end, class start and class end (and for 積算資料 the last code given).
QStringList PriceMapCells(PriceBook book, const PriceMapRow& row, int number);
PriceMapRow PriceMapRowOf(PriceBook book, const QStringList& cells);

// The key of 積算資料 edits: class 2 and table code followed by zeros, cut to 9 characters.
QString SekisanKey(const QString& class2, const QString& tableCode);

// The check of an entry's class range: "start Hme error", "end Hme error" or
// "start Hme > end Hme error"; empty when it is sound.
QString PriceMapClassError(const QString& hmeS, const QString& hmeE);

// "hinload_KB.dat" or "hinload_SK.dat" in the folder of QEVOHIN8.
QString PriceBookSettingsFile(PriceBook book);
// A missing file reads as the defaults; line 1 counts only with its four items; each further
// line is one entry as written (checked when a run reaches it).
PriceBookSettings ReadPriceBookSettings(PriceBook book, const QString& fileName);
void WritePriceBookSettings(PriceBook book, const QString& fileName, const PriceBookSettings& s);

// The run's files, in the program's private folder.
QString PriceBookLogFile(PriceBook book);   // records without a place or refused
QString SekisanOverFile();                  // names too long for the item master

// A unit code of 建設物価 as a unit name: whole numbers through TaniTbl.db (units), letter
// codes through the book's fixed table, anything else as it stands.
QString KensetsuUnit(const QString& code, const std::function<QString(int)>& units);

struct PriceBookCounts {
    int read = 0, updated = 0, added = 0, unprocessed = 0, over = 0;
};
// Told the bytes read so far and the file's size.
using PriceBookProgress = std::function<void(qint64 done, qint64 total)>;

// Runs an import in one transaction of the item master. counts follow the run; the logs are
// written also when it stops. A malformed price or code stops the run with the conversion
// error (AppError) and nothing is stored. 積算資料 entries remember the codes they gave out in
// s.rows, so that the next run goes on after them.
void ImportPriceBook(PriceBook book, TFrmDbm& dbm, const QString& fileName, PriceBookSettings& s,
                     PriceBookCounts& counts, const PriceBookProgress& progress = {});

}  // namespace qe
