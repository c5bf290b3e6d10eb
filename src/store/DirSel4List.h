// The estimate browser's list without its window: the readers that take a row's texts and
// amounts from the first records of an estimate file of any version, the 25 logical columns
// with their layout, the filter, the sort, the marks, and the rows behind a Qt model. The
// browser window and the estimate-list report read the list through this model.
#pragma once
#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Currency.h"

class QFileInfo;

namespace qe {

class ReadableDescriptor;
class TFrmDbm;

constexpr int kHyoColCount = 25;  // logical columns 1..25; column 0 is the row number

// Logical columns.
enum HyoCol : int {
    hcNo = 0,
    hcFileName = 1,
    hcMisNo = 2,
    hcKMei = 3,
    hcTei1 = 4,
    hcTei2 = 5,
    hcTeiDate = 6,  // submission date as era yy/mm/dd
    hcTMei = 7,
    hcJyuKu = 8,
    hcMisKu = 9,
    hcCrDate = 10,
    hcEdDate = 11,
    hcPrDate = 12,
    hcFileCreated = 13,
    hcFileWritten = 14,
    hcFolder = 15,
    hcDamaged = 16,  // "1" or empty
    hcTotal = 17,
    hcKBasyo = 18,
    hcKigen = 19,
    hcBikou = 20,
    hcGaiyo = 21,
    hcHarai = 22,
    hcTax = 23,
    hcNet = 24,
    hcCost = 25,
};

constexpr int kHyoGridDefaultWidth = 70;  // the grid's width for a stored width of 0

QString HyoColumnTitle(int col);        // the title row's text; "No." for column 0
QString HyoColumnChooserName(int col);  // how the column chooser lists it
int HyoDefaultWidth(int col);
bool IsHyoAmountColumn(int col);
bool IsHyoDateColumn(int col);

// Indexed by logical column 1..25; element 0 is not used.
using TColVisibleArray = std::array<bool, kHyoColCount + 1>;
using TColOrderArray = std::array<uint8_t, kHyoColCount + 1>;   // display position, 0 none
using TColWidthArray = std::array<uint16_t, kHyoColCount + 1>;  // 0: the grid's default

struct HyoColumnLayout {
    TColVisibleArray HyoColVisible{};
    TColOrderArray HyoColOrder{};
    TColWidthArray HyoColWidth{};
    int HyoSortCol = 1;
    bool HyoSortDesc = false;
};
// Columns 1 to 15 and 17 shown, column k at position k, the default widths. The sort is
// left as it is.
void SetDefaultColumnLayout(HyoColumnLayout& layout);

struct HyoFilter {
    bool SelectFlg = false;  // the filter is on
    int gJyuKu = 0;          // order status, 0 all
    int gMisKu = 0;          // estimate kind, 0 all
    int gTeiCD = 0;          // customer, person, own company; 0 all
    int gTanCD = 0;
    int gSyaCD = 0;
    int32_t gStrYMD = 0;  // yyyymmdd; 0 no date condition
    int32_t gEndYMD = 0;
    bool gFileSelTq9 = true;
    bool gFileSelTq8 = true;
    bool gFileSelTq17 = true;
    QString gExtStr = QStringLiteral(".tq9.tq8.tvl.tqa.tq3.tq4.tq5.tq6.tq7");

    void SyncFilterFlagsFromExtStr();
    void SyncExtStrFromFilterFlags();
};

// The codes of one file that the filter looks at.
struct HyoFileCodes {
    int tgMisKu = 0;
    int32_t tgYMD = 0;  // Western submission date, yyyymmdd
    int tgTeiCD = 0;
    int tgTanCD = 0;
    int tgSyaCD = 0;
    int tgJyuKu = 0;
};
bool MatchFilter(const HyoFilter& filter, const HyoFileCodes& codes);

// Version code of a lower-case extension with its dot (".tq9" 9 ... ".tvl" 3), 0 for none;
// and the record size of a version code, 0 for none.
int HyoVersionCode(QStringView ext);
int HyoRecordSize(int code);

// The person master as a scan needs it: the code of the first row of each name, read once
// per scan instead of searched per file.
class PersonNames {
  public:
    void add(const QString& name, int code);  // a name already present keeps its first code
    std::optional<int> find(const QString& name) const;
    // M10TNT.DB of the data module's table database in its key order; a table that cannot be
    // read gives an empty list, so that every lookup counts as not found.
    static PersonNames Read(TFrmDbm& dbm);

  private:
    QHash<QString, int> mCodes;
};

// An open estimate file seen record by record: the first three records are read ahead in
// one read, later ones on demand. A record that the file does not hold whole is empty.
class HeaderStream {
  public:
    HeaderStream(const ReadableDescriptor& file, qint64 fileSize, int recordSize);
    qint64 size() const { return mSize; }
    int recordSize() const { return mRecordSize; }
    int wholeRecords() const { return int(mSize / mRecordSize); }
    QByteArrayView record(int index);

  private:
    const ReadableDescriptor& mFile;
    qint64 mSize;
    int mRecordSize;
    QByteArray mAhead;
    QByteArray mOther;
};

// What the summary reader takes from the first header records of each kind. An amount
// whose stored value is not a sound number stays std::nullopt.
struct HyoFileSummary {
    QString kBasyo, kigen, bikou, gaiyo, harai;
    std::optional<Currency> total, tax, net, cost;
    int zSyori = 0, zRitsu = 0, zHasu = 0;
};

// False when none of the three header records was found, or the version code is unknown.
bool ReadFileSummary(HeaderStream& stream, int code, HyoFileSummary& out);

struct TaxAmounts;
// The amounts of a file whose records carry no tax-inclusive total: a tax-inclusive
// estimate is then taken as its net plus computed tax. AppError beyond the currency range.
TaxAmounts CalcTaxAmounts(int zSyori, int zHasu, int zRitsu, Currency kin, Currency zei);

// One file row: the texts of logical columns 1..25, kept whether shown or not.
struct HyoRow {
    std::array<QString, kHyoColCount + 1> cells;
    int64_t ymd = -1;  // Western submission date for the sort; -1 when not read
    bool marked = false;
};

class EstimateList : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Role { MarkedRole = Qt::UserRole + 1, LogicalColumnRole };

    explicit EstimateList(QObject* parent = nullptr);

    HyoColumnLayout layout;
    HyoFilter filter;
    bool BackUpFlg = false;  // the backup list: only "~=" files
    QString RootPath;

    // ---- column layout
    void BuildColumnMap();
    void ApplyColumnLayout();          // the map, the widths, then the model is reset
    int LogToGrid(int logCol) const;   // 0 when not shown
    int GridToLog(int gridCol) const;  // 0 for the row-number column
    int GridColCount() const { return mGridCols; }
    int GridColumnWidth(int gridCol) const;

    // ---- cells, in grid rows: row 0 is the title row, rows 1.. the files
    int GridRowCount() const;  // the title row and at least one (empty) data row
    int allFileCnt() const { return int(mRows.size()); }
    QString GetCellByLogical(int logCol, int row) const;
    void SetCellByLogical(int logCol, int row, const QString& text);
    QString GetFullPathFromRow(int row) const;

    // ---- scan
    // Empties the list and reads the person master once for the files to come; rows are
    // added without per-row model signals until EndScan.
    void BeginScan(PersonNames persons);
    void EndScan();
    // One file becomes one row unless it is skipped by its name, its kind or the filter.
    // A file that cannot be read is listed with its damaged flag; nothing here ends a scan.
    bool AddFileRow(const QString& path);
    bool AddFileRow(const QFileInfo& info);
    bool FFilteredOut = false;
    HyoFileCodes tg;  // the codes of the file last read

    // ---- sort, removal, marks
    void SortList(int col);
    // A click on the title of a grid column: the same column again flips the direction.
    void TitleClick(int gridCol);
    void RemoveRow(int row);
    bool IsMarked(int row) const;
    void SetMarked(int row, bool marked);
    void ClearMarks();
    int MarkAnchor = 0;  // the row last clicked in the row-number column
    std::vector<int> MarkedRows() const;

    // ---- QAbstractTableModel: rows are the data rows, columns the grid columns
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    using InfoReader = bool (EstimateList::*)(const QString&, HeaderStream&);
    bool ReadFileInfoV9(const QString& path, HeaderStream& stream);
    bool ReadFileInfoV7(const QString& path, HeaderStream& stream);
    bool ReadFileInfoV6(const QString& path, HeaderStream& stream);
    bool ReadFileInfoV5(const QString& path, HeaderStream& stream);
    bool ReadFileInfoV3(const QString& path, HeaderStream& stream);
    bool readFileInfo(int layout, const QString& path, HeaderStream& stream);
    void readFile(const QFileInfo& info, int code);
    void setCell(int logCol, const QString& text) { mNew.cells[size_t(logCol)] = text; }
    HyoRow* rowAt(int row);
    const HyoRow* rowAt(int row) const;

    // Each row on its own, so that a sort moves pointers instead of rows of 26 texts.
    std::vector<std::unique_ptr<HyoRow>> mRows;
    HyoRow mNew;  // the row being read
    int mCode = 0;
    PersonNames mPersons;
    bool mScanning = false;
    std::array<int, kHyoColCount + 1> mLogToGrid{};
    std::array<int, kHyoColCount + 1> mGridToLog{};
    int mGridCols = 1;
};

}  // namespace qe
