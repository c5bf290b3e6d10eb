#include "db/TableModel.h"

#include <QSize>
#include <QTimer>
#include <algorithm>

#include "db/Database.h"
#include "platform/Msg.h"

namespace qe::db {

TableModel::TableModel(Table& table, QObject* parent)
    : QAbstractTableModel(parent), mTable(table), mSource(&table) {
    // The row list is replaced on the next read; until then (another program holding the
    // file) the grid keeps what it showed.
    connect(&mSource, &DataSource::dataSetChanged, this, [this] {
        beginResetModel();
        mRowsValid = false;
        endResetModel();
    });
    connect(&mSource, &DataSource::stateChanged, this, [this] {
        if (!mTable.Active()) {
            beginResetModel();
            mRowsValid = false;
            mRows.clear();
            endResetModel();
        }
    });
    connect(&mSource, &DataSource::dataChanged, this, [this](Field*) {
        const int r = CurrentRow();
        if (r >= 0) emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    });
}

void TableModel::SetColumns(std::vector<ColumnDef> columns) {
    beginResetModel();
    mColumns = std::move(columns);
    endResetModel();
}

void TableModel::Reload() {
    beginResetModel();
    mRowsValid = false;
    endResetModel();
}

void TableModel::ensureRows() const {
    if (mRowsValid || mBusy) return;
    try {
        mRows = mTable.Active() ? mTable.RowBookmarks() : std::vector<Bookmark>{};
        mRowsValid = true;
    } catch (const TableBusy&) {
        waitForOthers();
    }
}

void TableModel::waitForOthers() const {
    if (mBusy) return;
    mBusy = true;
    auto* self = const_cast<TableModel*>(this);
    QTimer::singleShot(500, self, [self] {
        self->mBusy = false;
        self->Reload();
    });
}

Field* TableModel::fieldOf(int column) const {
    if (column < 0) return nullptr;
    if (mColumns.empty()) return column < mTable.FieldCount() ? &mTable.Fields(column) : nullptr;
    if (size_t(column) >= mColumns.size()) return nullptr;
    return mTable.FindField(mColumns[size_t(column)].field);
}

int TableModel::CurrentRow() const {
    if (!mTable.Active()) return -1;
    ensureRows();
    const int64_t id = mTable.GetBookmark().rowId;
    if (id == 0) return -1;
    auto it =
        std::find_if(mRows.begin(), mRows.end(), [id](const Bookmark& b) { return b.rowId == id; });
    return it == mRows.end() ? -1 : int(it - mRows.begin());
}

bool TableModel::GotoRow(int row) {
    ensureRows();
    if (row < 0 || size_t(row) >= mRows.size()) return false;
    if (mTable.GetBookmark().rowId == mRows[size_t(row)].rowId) return true;
    mTable.GotoBookmark(mRows[size_t(row)]);
    return true;
}

int TableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    ensureRows();
    return int(mRows.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return mColumns.empty() ? mTable.FieldCount() : int(mColumns.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) {
        if (!mColumns.empty() && size_t(index.column()) < mColumns.size())
            return QVariant::fromValue(mColumns[size_t(index.column())].alignment);
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    ensureRows();
    if (size_t(index.row()) >= mRows.size()) return {};
    Field* f = fieldOf(index.column());
    if (!f) return {};
    if (mBusy) return {};
    QString text;
    try {
        if (mTable.peek(mRows[size_t(index.row())].rowId)) {
            try {
                text = role == Qt::DisplayRole ? f->DisplayText() : f->Text();
            } catch (...) {
                text.clear();  // a display handler that fails shows an empty cell
            }
        }
    } catch (const TableBusy&) {
        waitForOthers();
    }
    mTable.unpeek();
    return text;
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
    if (role == Qt::SizeHintRole) return QSize(c.width, 0);
    return {};
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const bool ro = !mColumns.empty() && size_t(index.column()) < mColumns.size() &&
                    mColumns[size_t(index.column())].readOnly;
    if (!ro) f |= Qt::ItemIsEditable;
    return f;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    Field* f = fieldOf(index.column());
    if (!f) return false;
    try {
        if (!GotoRow(index.row())) return false;
        mTable.Edit();
        f->SetText(value.toString());
    } catch (...) {
        reportCurrentException();  // a refused text has shown its own message already
        return false;
    }
    return true;
}

}  // namespace qe::db
