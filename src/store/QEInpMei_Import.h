// The CSV line import: which CSV column feeds which line field, its settings file
// "meiload.dat", the split of a record, the number rule of the numeric edit, the preview of a
// file and the loop that appends the records as lines of one construction item.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qe {

class TFrmDbm;

struct InpMeiField {
    QString label;  // display label without full-width spaces
    QString field;
    bool numeric;  // IsNumericField: number types and the numeric text fields
};
// The 35 fields a CSV column can feed, in the line table's order.
const std::vector<InpMeiField>& InpMeiFields();

struct InpMeiSettings {
    QStringList positions;  // one per field of InpMeiFields(): "" or the CSV column (1-based)
    QString start, end;     // rows as typed; empty means 1 and 999
    int kind = 0;           // 0 fields may be quoted, 1 commas only
    QString hinCD, hsyCD;   // default item code and item-kind code as typed
};

// "meiload.dat" in the folder of QEVOINI8.
QString MeiLoadFileName();
// A missing or damaged file reads as the defaults (no positions, start and end empty); a
// missing second line keeps the defaults of start, end, kind and codes.
InpMeiSettings ReadMeiLoad(const QString& fileName);
void WriteMeiLoad(const QString& fileName, const InpMeiSettings& s);  // replaced safely

// The fields of one record: kind 0 takes a field in double quotes without them ("" is one
// quote; an unclosed quote runs to the end of the line), kind 1 splits at every comma.
QStringList SplitCsvRecord(QStringView line, int kind);

// The numeric edit's rule for a CSV value (3 decimals, 9 integer digits, minus allowed): the
// leading run of digits, commas, one point and a leading minus, commas dropped, decimals
// after the third cut, leading zeros dropped, a leading point given a 0. Empty when nothing
// of a number leads the value; nullopt when the integer part has more than 9 digits.
std::optional<QString> InpMeiNumber(const QString& value);

// What the file choice shows: the code page found, the first ten lines and the field count.
struct InpMeiPreview {
    int codePage = 0;  // as detected (65002 for UTF-8 without mark)
    QStringList lines;
    int fieldCount = 1;
};
InpMeiPreview PreviewCsvFile(const QString& fileName);
// The whole file's records in its code page (UTF-8 without mark read as UTF-8, nothing detected
// as CP932), one per line; with quoted fields (kind 0) a record goes on over the line breaks
// inside a quoted field, each of them a blank.
QStringList ReadCsvLines(const QString& fileName, int kind = 0);

// The input checks of "入力" with their messages; false after a message.
bool CheckInpMeiSettings(InpMeiSettings& s);

// Appends the records of lines (rows start..end, 1-based) to item kouNo of estimate misNo,
// numbered from the item's highest line number + 1, through the data module's line table.
// Returns the number of lines added. Stops with its warning at line 999; a refused value
// (a number too long, a text longer than its field or holding a character CP932 cannot hold,
// named) shows its message with the CSV row and
// raises SilentAbort; a value the field refuses raises the conversion error. Lines added
// before a failure stay.
int ImportCsvLines(TFrmDbm& dbm, const QString& misNo, int kouNo, const QStringList& lines,
                   const InpMeiSettings& s, int kake1);

}  // namespace qe
