// Writes a small legacy .xls (BIFF8 records in a compound file) with numbers and texts, so that
// the reader of that kind can be tested without a spreadsheet program.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

namespace qe::test {

class BiffSheet {
  public:
    explicit BiffSheet(QString name) : mName(std::move(name)) {}
    void number(int row, int col, double value);
    void text(int row, int col, const QString& value);
    // The extent the sheet's dimensions record claims (rows, columns), whatever its cells: a
    // reader that lays the sheet out as a grid takes memory for all of it.
    void claimExtent(quint32 rows, int columns) {
        mClaimedRows = rows;
        mClaimedColumns = columns;
    }

  private:
    friend class BiffBook;
    struct Cell {
        int row, col;
        bool isText;
        double number;
        QString text;
    };
    QString mName;
    std::vector<Cell> mCells;
    quint32 mClaimedRows = 0;
    int mClaimedColumns = 0;
};

class BiffBook {
  public:
    BiffSheet& addSheet(const QString& name);
    // The Workbook stream alone, and the whole file.
    QByteArray stream() const;
    void save(const QString& fileName) const;
    // A Workbook stream, as stream() gave it or altered, in a compound file.
    static void saveStream(const QByteArray& workbook, const QString& fileName);

  private:
    std::deque<BiffSheet> mSheets;
};

}  // namespace qe::test
