// The grid model over a table cursor. Rows are the cursor's rows in its current order (range
// and filter applied), fetched lazily: the model keeps only the row bookmarks and reads a row
// when a view asks for it, through the fields' display handlers, without moving the cursor.
// A row being inserted is a row of the model too, shown from the cursor's buffer: at the end
// when it was appended, else before the row the cursor stood on. Posting puts it in its place
// in the order; cancelling removes it.
// While another program holds the table file, the grid keeps the rows and texts it showed, says
// so through the busy notice and reads again shortly, instead of showing an empty table; its
// reads wait only briefly for the lock, so that the window does not freeze.
#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "db/DataSource.h"
#include "db/Table.h"

namespace qe::db {

struct ColumnDef {
    QString field;
    QString title;
    int width = 64;  // pixels at 96 dots per inch
    bool readOnly = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // A read-only column showing what the field's value names elsewhere (the name of a code
    // in another table); `field` is then the key field.
    std::function<QString(const Field& key)> lookup = nullptr;
};

class TableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TableModel(Table& table, QObject* parent = nullptr);
    ~TableModel() override;

    // Told when a grid starts and stops waiting for another program's lock on a table file
    // (the status panel says so); one for the process.
    using BusyNotice = std::function<void(const QString& tableFile, bool busy)>;
    static void SetBusyNotice(BusyNotice notice);
    // How long a grid's read waits for another program's lock before it keeps what it showed.
    static constexpr int kBriefWaitMs = 100;
    static constexpr int kRetryMs = 500;

    Table& GetTable() const { return mTable; }
    DataSource& Source() { return mSource; }
    // With no columns set, every field is a column titled with its name.
    void SetColumns(std::vector<ColumnDef> columns);
    const std::vector<ColumnDef>& Columns() const { return mColumns; }
    // The tables the columns' lookups read: a page of rows and its lookups are then read as of
    // one moment, with one read lock per file instead of one per cell.
    void SetReadTogether(std::vector<Table*> tables) { mReadTogether = std::move(tables); }
    // Makes a column editable or not while the grid stays where it is.
    void SetColumnReadOnly(int column, bool readOnly);
    // Whether the current row takes typing into a field its column lets be typed into (a row
    // whose kind keeps some fields to itself); empty: every such field does.
    std::function<bool(const QString& field)> CurrentRowTakes;

    // The row of the cursor's current record (-1 when none), and moving the cursor there.
    // While a row is inserted, it is the current row. False when the post of the row left
    // showed other rows, among which the cursor stays.
    int CurrentRow() const;
    bool GotoRow(int row);
    // The row being inserted, -1 when none.
    int InsertRow() const { return mInsertAt; }
    // The new row is being added or taken away: a view that moves its current row meanwhile
    // only follows, the cursor is already where it belongs.
    bool Reshaping() const { return mReshaping; }
    void Reload();  // re-reads the row list
    // Reads the texts of the page of rows from `row` on now rather than at the view's first
    // ask, with `alongside` (what the caller keeps of the current row, which is drawn from the
    // cursor) in the same read: one read lock per file, as of one moment. A busy file is
    // handled as at a view's ask.
    void ReadPageFrom(int row, const std::function<void()>& alongside = {});
    // A field of a row, whether a column shows it or not; invalid when there is none.
    QVariant Value(int row, const QString& field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Moves the cursor to the row, puts it into edit state and stores the text through the
    // field's text handler; posting is left to the cursor's next move or to the caller.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  private:
    void ensureRows() const;
    int insertPosition() const;
    // The index in mRows of the stored row with this id; -1 when it is not among them.
    int storedRowOf(int64_t id) const;
    void followState();
    // The index in mRows of a model row; -1 for the row being inserted or none.
    int stored(int row) const {
        if (mInsertAt < 0 || row < mInsertAt) return row;
        return row == mInsertAt ? -1 : row - 1;
    }
    int shown(int storedRow) const {
        return mInsertAt < 0 || storedRow < mInsertAt ? storedRow : storedRow + 1;
    }
    void waitForOthers() const;
    Field* fieldOf(int column) const;
    QString cellText(int column, bool display) const;
    // The slots' strings stay allocated, to be written over: a grid that follows a moving
    // range drops its cache at every move.
    void dropCache() const {
        mSlotOf.clear();
        mSlotRow.clear();
        mNextSlot = 0;
        mFieldIndex.clear();
    }
    void fitSlots() const;
    void readPage(int row) const;
    // The texts read of a row (an index in mRows), nullptr when not read.
    const QString* shownTexts(size_t row) const {
        if (row >= mSlotOf.size() || mSlotOf[row] < 0) return nullptr;
        return &mSlotTexts[size_t(mSlotOf[row]) * size_t(columnCount())];
    }
    QString* takeSlot(size_t row) const;

    Table& mTable;
    DataSource mSource;
    std::vector<ColumnDef> mColumns;
    std::vector<Table*> mReadTogether;
    // Shared with the table's list of them: never null.
    mutable std::shared_ptr<const std::vector<Bookmark>> mRows;
    mutable bool mRowsValid = false;
    mutable bool mBusy = false;      // another program holds the file: read again shortly
    mutable bool mSaidBusy = false;  // the busy notice was given and not yet taken back
    // The row list was asked to be read again: the texts are those shown until it is.
    mutable bool mTextsStale = false;
    mutable int mLastCurrent = -1;  // index in mRows
    mutable int mInsertAt = -1;
    bool mReshaping = false;  // model row of the row being inserted, -1 when none
    // The shown texts of rows other than the current one, read once per row: a view asks for
    // every cell, and the row is fetched for the first of them only. Only the pages around the
    // view are kept, in slots taken in turn, so that a long scroll lets go of the oldest rows
    // and allocates no row lists.
    static constexpr size_t kPage = 64;
    static constexpr size_t kSlots = 4 * kPage;
    mutable std::vector<int> mSlotOf;         // by row; -1: not read yet
    mutable std::vector<size_t> mSlotRow;     // by slot: the row it holds
    mutable std::vector<QString> mSlotTexts;  // by slot, then column
    mutable size_t mNextSlot = 0;
    mutable std::vector<int> mFieldIndex;  // by column; -1: no such field
};

}  // namespace qe::db
