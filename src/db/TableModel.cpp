#include "db/TableModel.h"

#include <QTimer>
#include <algorithm>
#include <optional>
#include <utility>

#include "db/Database.h"
#include "db/FileConn.h"
#include "db/ReadSnapshot.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"

namespace qe::db {

namespace {

TableModel::BusyNotice& busyNotice() {
    static TableModel::BusyNotice notice;
    return notice;
}

// A grid's reads wait for another program's lock only briefly: the window must not freeze for
// the whole wait of a command.
auto briefWait() {
    const int saved = FileConn::busyTimeout();
    FileConn::setBusyTimeout(std::min(saved, TableModel::kBriefWaitMs));
    return ScopeExit([saved] { FileConn::setBusyTimeout(saved); });
}

const std::shared_ptr<const std::vector<Bookmark>>& noRows() {
    static const auto none = std::make_shared<const std::vector<Bookmark>>();
    return none;
}

}  // namespace

void TableModel::SetBusyNotice(BusyNotice notice) {
    busyNotice() = std::move(notice);
}

TableModel::TableModel(Table& table, QObject* parent)
    : QAbstractTableModel(parent), mTable(table), mSource(&table), mRows(noRows()) {
    // The row list is replaced on the next read; until then (another program holding the
    // file) the grid keeps what it showed.
    connect(&mSource, &DataSource::dataSetChanged, this, [this] { Reload(); });
    connect(&mSource, &DataSource::stateChanged, this, [this] {
        dropCache();
        if (!mTable.Active()) {
            beginResetModel();
            mRowsValid = false;
            mRows = noRows();
            mInsertAt = -1;
            endResetModel();
            return;
        }
        followState();
    });
    connect(&mSource, &DataSource::dataChanged, this, [this](Field*) {
        dropCache();
        const int r = CurrentRow();
        if (r >= 0) emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    });
}

// The source says goodbye as it goes; the model's members are gone by then.
TableModel::~TableModel() {
    disconnect(&mSource, nullptr, this, nullptr);
}

void TableModel::SetColumns(std::vector<ColumnDef> columns) {
    beginResetModel();
    dropCache();
    mColumns = std::move(columns);
    endResetModel();
}

void TableModel::Reload() {
    beginResetModel();
    mRowsValid = false;
    mTextsStale = true;  // let go once the rows are read again
    mInsertAt = -1;      // placed again with the rows
    endResetModel();
}

void TableModel::ensureRows() const {
    if (mRowsValid || mBusy) return;
    try {
        const auto brief = briefWait();
        mRows = mTable.Active() ? mTable.SharedRowBookmarks() : noRows();
        mRowsValid = true;
        if (std::exchange(mTextsStale, false)) dropCache();
        mInsertAt = mTable.State() == DataSetState::Insert ? insertPosition() : -1;
        if (std::exchange(mSaidBusy, false) && busyNotice())
            busyNotice()(mTable.TableName(), false);
    } catch (const TableBusy&) {
        waitForOthers();
    }
}

// An appended row stands at the end; an inserted one before the row the cursor stood on,
// which the cursor keeps while inserting.
int TableModel::insertPosition() const {
    const int64_t id = mTable.GetBookmark().rowId;
    if (mTable.Appending() || id == 0) return int(mRows->size());
    const int at = storedRowOf(id);
    return at < 0 ? int(mRows->size()) : at;
}

int TableModel::storedRowOf(int64_t id) const {
    const auto it = std::find_if(mRows->begin(), mRows->end(),
                                 [id](const Bookmark& b) { return b.rowId == id; });
    return it == mRows->end() ? -1 : int(it - mRows->begin());
}

// The row being inserted comes and goes with the cursor's insert state. A post also changes
// the row set, which the reset that follows it shows.
void TableModel::followState() {
    ensureRows();
    if (!mRowsValid) return;
    const bool inserting = mTable.State() == DataSetState::Insert;
    if (inserting == (mInsertAt >= 0)) return;
    const bool was = std::exchange(mReshaping, true);
    const ScopeExit restore([this, was] { mReshaping = was; });
    if (inserting) {
        const int at = insertPosition();
        beginInsertRows({}, at, at);
        mInsertAt = at;
        endInsertRows();
    } else {
        const int at = mInsertAt;
        beginRemoveRows({}, at, at);
        mInsertAt = -1;
        endRemoveRows();
    }
}

void TableModel::waitForOthers() const {
    if (mBusy) return;
    mBusy = true;
    if (!std::exchange(mSaidBusy, true) && busyNotice()) busyNotice()(mTable.TableName(), true);
    auto* self = const_cast<TableModel*>(this);
    QTimer::singleShot(kRetryMs, self, [self] {
        self->mBusy = false;
        self->Reload();
    });
}

Field* TableModel::fieldOf(int column) const {
    if (column < 0) return nullptr;
    if (mColumns.empty()) return column < mTable.FieldCount() ? &mTable.Fields(column) : nullptr;
    if (size_t(column) >= mColumns.size()) return nullptr;
    // Positions, not pointers: the fields are made anew each time the table opens.
    if (mFieldIndex.size() != mColumns.size()) {
        mFieldIndex.clear();
        for (const ColumnDef& c : mColumns) {
            const Field* f = mTable.FindField(c.field);
            int at = -1;
            for (int i = 0; f && i < mTable.FieldCount() && at < 0; ++i)
                if (&mTable.Fields(i) == f) at = i;
            mFieldIndex.push_back(at);
        }
    }
    const int at = mFieldIndex[size_t(column)];
    return at >= 0 && at < mTable.FieldCount() ? &mTable.Fields(at) : nullptr;
}

int TableModel::CurrentRow() const {
    if (!mTable.Active()) return -1;
    ensureRows();
    if (mInsertAt >= 0 && mTable.State() == DataSetState::Insert) return mInsertAt;
    const int64_t id = mTable.GetBookmark().rowId;
    if (id == 0) return -1;
    // The view asks for every cell it draws: the answer of last time is checked first.
    if (mLastCurrent >= 0 && size_t(mLastCurrent) < mRows->size() &&
        (*mRows)[size_t(mLastCurrent)].rowId == id)
        return shown(mLastCurrent);
    mLastCurrent = storedRowOf(id);
    return mLastCurrent < 0 ? -1 : shown(mLastCurrent);
}

bool TableModel::GotoRow(int row) {
    ensureRows();
    if (row < 0 || row >= rowCount()) return false;
    const int at = stored(row);
    if (at < 0) return mTable.State() == DataSetState::Insert;
    // A copy: posting the row being left resets the row list.
    const Bookmark target = (*mRows)[size_t(at)];
    // While inserting, the cursor still names the row it stood on; going there leaves the
    // new row, posting or cancelling it.
    if (mTable.State() != DataSetState::Insert && mTable.GetBookmark().rowId == target.rowId)
        return true;
    // The row being left goes first. What its post does may show other rows (a link line's
    // post shows the linked item's lines): the row asked for is none of them then, and the
    // cursor stays where the post left it.
    if (mTable.Editing()) {
        mTable.CheckBrowseMode();
        ensureRows();
        if (storedRowOf(target.rowId) < 0) return false;
    }
    mTable.GotoBookmark(target);
    return true;
}

int TableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    ensureRows();
    return int(mRows->size()) + (mInsertAt >= 0 ? 1 : 0);
}

int TableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return mColumns.empty() ? mTable.FieldCount() : int(mColumns.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) {
        if (!mColumns.empty() && size_t(index.column()) < mColumns.size())
            return int(mColumns[size_t(index.column())].alignment);  // a view reads it as int
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    ensureRows();
    if (index.row() >= rowCount()) return {};
    const int at = stored(index.row());
    const bool current = at >= 0 && (*mRows)[size_t(at)].rowId == mTable.GetBookmark().rowId;
    if ((mBusy || mTextsStale) && at >= 0 && !current) {
        // Another program holds the file: the texts shown before stay until it lets go.
        if (role != Qt::DisplayRole) return {};
        const QString* texts = shownTexts(size_t(at));
        return texts ? texts[index.column()] : QString();
    }
    if (at < 0) {
        // The row being inserted lives in the cursor's buffer only.
        if (mTable.State() != DataSetState::Insert) return QString();
        mTable.unpeek();
        return cellText(index.column(), role == Qt::DisplayRole);
    }
    const int64_t rowId = (*mRows)[size_t(at)].rowId;
    QString text;
    try {
        const auto brief = briefWait();
        if (role == Qt::DisplayRole && rowId != mTable.GetBookmark().rowId) {
            fitSlots();
            const QString* texts = shownTexts(size_t(at));
            if (!texts) {
                readPage(at);
                texts = shownTexts(size_t(at));
            }
            return texts[index.column()];
        }
        if (mTable.peek(rowId)) text = cellText(index.column(), role == Qt::DisplayRole);
    } catch (const TableBusy&) {
        waitForOthers();
    }
    mTable.unpeek();
    return text;
}

QVariant TableModel::Value(int row, const QString& field) const {
    ensureRows();
    if (row < 0 || row >= rowCount()) return {};
    Field* f = mTable.FindField(field);
    if (!f) return {};
    const int at = stored(row);
    if (at < 0) {
        if (mTable.State() != DataSetState::Insert) return {};
        mTable.unpeek();
        return f->IsNull() ? QVariant() : f->Value();
    }
    QVariant v;
    if (mTable.peek((*mRows)[size_t(at)].rowId)) v = f->IsNull() ? QVariant() : f->Value();
    mTable.unpeek();
    return v;
}

void TableModel::ReadPageFrom(int row, const std::function<void()>& alongside) {
    ensureRows();
    if (!mRowsValid || mBusy) return;
    try {
        const auto brief = briefWait();
        std::vector<Table*> held{&mTable};
        held.insert(held.end(), mReadTogether.begin(), mReadTogether.end());
        const ReadSnapshot once(held);
        fitSlots();
        const int64_t current = mTable.GetBookmark().rowId;
        for (int r = std::max(row, 0); r < rowCount(); ++r) {
            const int at = stored(r);
            if (at < 0 || (*mRows)[size_t(at)].rowId == current) continue;
            if (!shownTexts(size_t(at))) readPage(at);
            break;
        }
        if (alongside) alongside();
    } catch (const TableBusy&) {
        waitForOthers();
    }
}

void TableModel::fitSlots() const {
    if (mSlotOf.size() == mRows->size()) return;
    mSlotOf.assign(mRows->size(), -1);
    mSlotRow.clear();
    mNextSlot = 0;
}

// A view asks row after row: the rows from `row` on that are not read yet come in one read.
// Rows here are indexes in mRows.
void TableModel::readPage(int row) const {
    const int64_t current = mTable.GetBookmark().rowId;
    std::vector<int64_t> ids;
    std::vector<size_t> rows;  // by position in ids
    ids.reserve(kPage);
    rows.reserve(kPage);
    for (size_t r = size_t(row); r < mRows->size() && ids.size() < kPage; ++r) {
        if (mSlotOf[r] >= 0 || (*mRows)[r].rowId == current) continue;
        ids.push_back((*mRows)[r].rowId);
        rows.push_back(r);
    }
    const int n = columnCount();
    std::optional<ReadSnapshot> once;
    if (!mReadTogether.empty() && !ids.empty()) {
        std::vector<Table*> held{&mTable};
        held.insert(held.end(), mReadTogether.begin(), mReadTogether.end());
        once.emplace(held);
    }
    // The rows come in the order asked for, one that is gone left out.
    size_t next = 0;
    mTable.peekRows(ids, [&](int64_t id) {
        while (next < ids.size() && ids[next] != id) ++next;
        if (next == ids.size()) next = size_t(std::find(ids.begin(), ids.end(), id) - ids.begin());
        if (next == ids.size()) return;
        QString* texts = takeSlot(rows[next++]);
        for (int c = 0; c < n; ++c) texts[c] = cellText(c, true);
    });
    // A row that is gone shows empty cells rather than being asked for again.
    if (mSlotOf[size_t(row)] < 0) {
        QString* texts = takeSlot(size_t(row));
        for (int c = 0; c < n; ++c) texts[c] = QString();
    }
}

// The oldest slot, let go by the row that held it, for `row`'s texts.
QString* TableModel::takeSlot(size_t row) const {
    const size_t n = size_t(columnCount());
    if (mSlotTexts.size() != kSlots * n) {
        mSlotTexts.assign(kSlots * n, QString());
        mSlotRow.clear();
        mNextSlot = 0;
        std::fill(mSlotOf.begin(), mSlotOf.end(), -1);
    }
    const size_t slot = mNextSlot;
    mNextSlot = (mNextSlot + 1) % kSlots;
    if (slot < mSlotRow.size()) {
        if (mSlotRow[slot] < mSlotOf.size()) mSlotOf[mSlotRow[slot]] = -1;
        mSlotRow[slot] = row;
    } else {
        mSlotRow.push_back(row);
    }
    mSlotOf[row] = int(slot);
    return &mSlotTexts[slot * n];
}

// The text of a column on the row being peeked.
QString TableModel::cellText(int column, bool display) const {
    Field* f = fieldOf(column);
    if (!f) return {};
    try {
        if (const auto& lookup = mColumns.empty() ? nullptr : mColumns[size_t(column)].lookup)
            return lookup(*f);
        return display ? f->DisplayText() : f->Text();
    } catch (...) {
        return {};  // a display handler that fails shows an empty cell
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal) return QAbstractTableModel::headerData(section, o, role);
    if (mColumns.empty()) {
        if (role == Qt::DisplayRole && section < mTable.FieldCount())
            return mTable.Fields(section).FieldName();
        return {};
    }
    if (section < 0 || size_t(section) >= mColumns.size()) return {};
    const ColumnDef& c = mColumns[size_t(section)];
    if (role == Qt::DisplayRole) return c.title;
    return {};
}

void TableModel::SetColumnReadOnly(int column, bool readOnly) {
    if (column < 0 || size_t(column) >= mColumns.size() ||
        mColumns[size_t(column)].readOnly == readOnly)
        return;
    mColumns[size_t(column)].readOnly = readOnly;
    if (rowCount() > 0) emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // A column of no field of the table (a name another table holds) takes no typing.
    const bool ro = !mColumns.empty() && size_t(index.column()) < mColumns.size() &&
                    (mColumns[size_t(index.column())].readOnly ||
                     mColumns[size_t(index.column())].lookup || !fieldOf(index.column()));
    if (ro) return f;
    if (CurrentRowTakes && index.row() == CurrentRow())
        if (const Field* field = fieldOf(index.column());
            field && !CurrentRowTakes(field->FieldName()))
            return f;
    return f | Qt::ItemIsEditable;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    if (!(flags(index) & Qt::ItemIsEditable)) return false;
    Field* f = fieldOf(index.column());
    if (!f) return false;
    try {
        // An editor left open on another row hands back its text when the cursor moves away
        // (a row appended by code): unchanged, it must not pull the cursor back.
        if (index.row() != CurrentRow() && value.toString() == data(index, Qt::EditRole).toString())
            return true;
        if (!GotoRow(index.row())) return false;
        // An editor that closes with the text it was given changes nothing.
        if (!mTable.Editing() && value.toString() == f->Text()) return true;
        mTable.Edit();
        f->SetText(value.toString());
    } catch (...) {
        reportCurrentException();  // a refused text has shown its own message already
        return false;
    }
    return true;
}

}  // namespace qe::db
