// Reading workbooks that users edited in a spreadsheet program: .xlsx through our own walk of
// its zip and XML parts, .xls through FreeXL. The kind comes from the file's first bytes, so a
// renamed file still reads. Limits are checked before anything large is allocated, since the
// file comes from outside.
#pragma once
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace qe {
class BusyWait;
}

namespace qe::xls {

enum class CellKind : uint8_t { Empty, Number, Text, Truth, Error, Date };

struct ReadCell {
    CellKind kind = CellKind::Empty;
    double number = 0;  // Number; Date: the day serial; Truth: 1 or 0
    QString text;       // Text; Error: its code ("#N/A" ...)

    bool isBlank() const { return kind == CellKind::Empty; }
    // The cell's value as text: a number in its shortest form, a truth as "TRUE"/"FALSE", a
    // date as "yyyy/MM/dd" (with the time when it has one).
    QString asText() const;
    QDateTime date() const;  // Date only: the moment of its serial (1900 system)
};

struct ReadSheet {
    QString name;
    struct Row {
        int index = 0;                               // from 0
        std::vector<std::pair<int, ReadCell>> cells;  // (column from 0, cell), ascending
    };
    std::vector<Row> rows;  // ascending; only rows with a cell that is not empty

    // An empty cell when the file has none there.
    const ReadCell& at(int row, int col) const;
    // One past the last row that holds a cell; 0 for an empty sheet.
    int rowEnd() const { return rows.empty() ? 0 : rows.back().index + 1; }
};

// What a refused file says, with its name.
QString UnreadableWorkbookMessage(const QString& fileName);

// Every sheet in workbook order, one at a time, so that a caller that keeps only what it
// parses holds one sheet's cells at once. The file is opened once and read through that
// descriptor. Raises AppError (UnreadableWorkbookMessage) for a file that is not a workbook,
// an encrypted or damaged one, and one past the limits. With wait, the thread's events go on
// while the .xls reader runs, and its cancel ends the read with SilentAbort.
void ForEachSheet(const QString& fileName, const std::function<void(ReadSheet&)>& visit,
                  BusyWait* wait = nullptr);
// The same with the number of sheets, known before the first is read.
void ForEachSheet(const QString& fileName, const std::function<void(ReadSheet&, int count)>& visit,
                  BusyWait* wait = nullptr);
std::vector<ReadSheet> ReadWorkbook(const QString& fileName);

// Whether cells under a number format show a date or time: a format code by its date and time
// letters, a built-in format by its id.
bool IsDateFormat(const QString& code);
bool IsBuiltInDateFormat(int id);

// Excel's day serial (1900 system, with its 29 February 1900) and the moment it stands for.
QDateTime SerialToDateTime(double serial, bool base1904 = false);
double DateTimeToSerial(const QDateTime& moment);

}  // namespace qe::xls
