// A cursor on one table file: its fields and layout, opening and closing, the index, range
// and filter it is set to, and the notices to the controls bound to it.
#include "db/Table.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdint>

#include "db/DataSource.h"
#include "db/Database.h"
#include "db/FileConn.h"
#include "db/Filter.h"
#include "db/ShortKeyHash.h"
#include "db/Table_p.h"
#include "platform/Msg.h"

namespace qe::db {

using namespace Qt::Literals::StringLiterals;

// construction

namespace {

// Qt hashes a text under eight characters slowly, and nearly every field name is that short and
// asked for once per row by reports, exports and posts, some of them for fields a table lacks.
// What a name last gave in a table is kept in a small table of hints: a found field counts when
// it has that very name, an absent one until any table lays out its fields again.
struct FieldHint {
    const void* table = nullptr;
    int index = -1;          // -1: the table has no such field
    quint64 generation = 0;  // for an absent field: the layout count it was asked at
    QString name;            // for an absent field: the name asked for
};
constexpr size_t kFieldHints = 1024;
thread_local FieldHint tFieldHints[kFieldHints];
std::atomic<quint64> gFieldLayouts{1};

// Two places a name's hint may be in, so that two names of one table rarely push each other out.
std::pair<size_t, size_t> fieldHintSlots(const void* table, const QString& name) {
    const quint64 h =
        (ShortKeyHash{}(name) ^ (reinterpret_cast<uintptr_t>(table) >> 4)) * 1099511628211ull;
    return {size_t(h) % kFieldHints, size_t(h >> 32) % kFieldHints};
}

}  // namespace

Table::Table(Database& db, const QString& tableName) : mDb(&db), mTableName(tableName) {
    mDb->attach(this);
}

Table::Table(Database& db, const TableDef& def)
    : mDb(&db),
      mTableName(def.fileName.isEmpty() ? def.name + u".DB"_s : def.fileName),
      mDef(def),
      mHasDef(true) {
    mDb->attach(this);
    makeFields();
}

Table::~Table() {
    try {
        Close();
    } catch (...) {
    }
    for (DataSource* s : mSources) s->tableGone();
    if (mDb) mDb->detach(this);
}

void Table::needDb() const {
    if (!mDb)
        throw AppError(u"テーブル "_s + mTableName + u" のデータベースが指定されていません。"_s);
}

void Table::SetTableName(const QString& tableName) {
    if (Active())
        throw AppError(u"テーブル "_s + mTableName +
                       u" が開いているため、この操作は実行できません。"_s);
    if (tableName.compare(mTableName, Qt::CaseInsensitive) == 0) return;
    mTableName = tableName;
    mHasDef = false;
}

bool Table::Exists() const {
    needDb();
    return mDb->TableExists(mTableName);
}

void Table::CreateTable() {
    needDb();
    if (Active())
        throw AppError(u"テーブル "_s + mTableName +
                       u" が開いているため、この操作は実行できません。"_s);
    if (!mHasDef) throw AppError(u"テーブル "_s + mTableName + u" の定義がありません。"_s);
    TableDef def = mDef;
    def.fileName = mTableName;
    mDb->CreateTable(def);
}

void Table::EmptyTable() {
    needDb();
    if (Active()) {
        checkBrowse();
        beginWrite();
        mConn->exec(("DELETE FROM " + mSqlTable).constData());
        setEmpty();
        notify(DataSetChange);
    } else {
        mDb->EmptyTable(mTableName);
    }
}

void Table::makeFields() {
    // Handlers attached to fields survive a close and reopen as long as the layout is the same.
    bool same = mFields.size() == mDef.fields.size();
    for (size_t i = 0; same && i < mFields.size(); ++i)
        same = mFields[i]->FieldName() == mDef.fields[i].name &&
               mFields[i]->DataType() == mDef.fields[i].type &&
               mFields[i]->Size() == mDef.fields[i].size;
    if (same) return;
    gFieldLayouts.fetch_add(1, std::memory_order_relaxed);  // absent fields are asked again
    mFields.clear();
    for (size_t i = 0; i < mDef.fields.size(); ++i) {
        mFields.push_back(std::make_unique<Field>(*this, int(i), mDef.fields[i]));
        if (mDb) mFields.back()->SetDisplayLabel(mDb->FieldCaption(mTableName, mDef.fields[i].name));
    }
    mFieldIndex = mConn ? mConn->sqlNames().fieldIndex : FieldIndexOf(mDef);
    mBuf.clear(mFields.size());
    mChanged.assign(mFields.size(), false);
}

// open / close

void Table::Open() {
    openIn(nullptr);
}

void Table::OpenRange(const QVariantList& startValues, const QVariantList& endValues) {
    const Range range{startValues, endValues};
    if (Active())
        SetRange(startValues, endValues);
    else
        openIn(&range);
}

void Table::openIn(const Range* range) {
    if (Active()) return;
    needDb();
    auto conn = mDb->connect(mTableName);
    if (!conn->hasDef()) throw AppError(notTableFileText(conn->path()));
    mConn = conn;
    mRowList = {};
    mDef = mConn->def();
    mHasDef = true;
    makeFields();
    if (!hasIndex(mIndexName)) {
        mConn.reset();
        throw AppError(noIndexText(mTableName, mIndexName));
    }
    const FileConn::SqlNames& names = mConn->sqlNames();
    mSqlTable = names.table;
    mSelectHead = names.selectHead;
    mPeekSqlCount = 0;
    mInsertSql = names.insertSql;
    mRowCheck = names.rowCheck;
    mQuoted = names.quoted;
    mAutoIncField = names.autoIncField;
    buildOrder();
    mRangeActive = false;
    if (range) {
        try {
            takeRange(range->start, range->end);
        } catch (...) {
            mConn.reset();
            throw;
        }
    }
    mState = DataSetState::Browse;
    mModified = false;
    notify(StateChange);
    std::vector<Bind> binds;
    QByteArray sql = mSelectHead;
    if (const QByteArray where = rangeWhere(binds); !where.isEmpty()) sql += " WHERE " + where;
    sql += orderBy(false);
    if (openStepper(sql, binds, false))
        landOn(true, false);
    else
        setEmpty();
    fire(AfterScroll);
    notify(DataSetChange);
}

void Table::Close() {
    if (!Active()) return;
    if (Editing()) {
        mBuf = mOld;
        mModified = false;
    }
    endScan();
    mInsert.reset();
    mUpdate.reset();
    mByRowId.reset();
    mFindKey.reset();
    mConn.reset();
    mRowList = {};
    mState = DataSetState::Inactive;
    mRangeActive = false;
    mRowId = 0;
    mEof = mBof = true;
    mBuf.clear(mFields.size());
    notify(StateChange);
}

void Table::checkActive() const {
    if (!Active())
        throw AppError(u"テーブル "_s + mTableName +
                       u" が閉じているため、この操作は実行できません。"_s);
}

// What the bound controls still hold (a grid's open cell) is the row's before the choice
// between posting and cancelling, as Post takes it: a move must not drop a typed value.
void Table::checkBrowse() {
    checkActive();
    if (Editing()) {
        notify(UpdateData);
        if (mModified)
            postRow();
        else
            Cancel();
    }
}

void Table::SetIndexName(const QString& indexName) {
    if (indexName.compare(mIndexName, Qt::CaseInsensitive) == 0) return;
    if (!Active()) {
        mIndexName = indexName;
        return;
    }
    checkBrowse();
    if (!hasIndex(indexName)) throw AppError(noIndexText(mTableName, indexName));
    mIndexName = indexName;
    mRangeActive = false;
    buildOrder();  // the current row stays; the next move seeks from its key in the new order
    if (mRowId != 0) {
        mEof = mBof = false;
    } else {
        First();
    }
    notify(DataSetChange);
}

void Table::takeRange(const QVariantList& startValues, const QVariantList& endValues) {
    std::vector<Bind> dummy;
    keyOf(startValues, mRangeStart, dummy);
    keyOf(endValues, mRangeEnd, dummy);
    rangeChanged();
    mRangeStartValues = startValues;
    mRangeEndValues = endValues;
    mRangeActive = true;
}

void Table::SetRange(const QVariantList& startValues, const QVariantList& endValues) {
    checkBrowse();
    takeRange(startValues, endValues);
    First();
    notify(DataSetChange);
}

void Table::CancelRange() {
    checkBrowse();
    if (!mRangeActive) return;
    mRangeActive = false;
    endScan();
    if (mRowId == 0) First();
    mEof = mBof = mRowId == 0;
    notify(DataSetChange);
}

void Table::SetFilter(const QString& filter) {
    if (filter.trimmed().isEmpty()) {
        mFilter.reset();
    } else {
        if (!mHasDef) {
            needDb();
            mDef = mDb->ReadTableDef(mTableName);
            mHasDef = true;
            makeFields();
        }
        mFilter = FilterExpr::parse(filter, mDef);
    }
    mFilterText = filter;
    if (Active() && mFiltered) First();
}

void Table::SetFiltered(bool filtered) {
    if (filtered == mFiltered) return;
    mFiltered = filtered;
    if (Active()) {
        First();
        notify(DataSetChange);
    }
}

// fields

Field* Table::FindField(const QString& name) {
    if (!mHasDef && mDb && !mTableName.isEmpty() && mDb->TableExists(mTableName)) {
        mDef = mDb->ReadTableDef(mTableName);
        mHasDef = true;
        makeFields();
    }
    const auto [first, second] = fieldHintSlots(this, name);
    for (const size_t slot : {first, second}) {
        const FieldHint& hint = tFieldHints[slot];
        if (hint.table != this) continue;
        if (hint.index >= 0) {
            if (size_t(hint.index) < mFields.size() &&
                mFields[size_t(hint.index)]->FieldName() == name)
                return mFields[size_t(hint.index)].get();
        } else if (hint.generation == gFieldLayouts.load(std::memory_order_relaxed) &&
                   hint.name == name) {
            return nullptr;
        }
    }
    // Another name of this table keeps its place.
    FieldHint& hint = tFieldHints[tFieldHints[first].table == this ? second : first];
    if (mFieldIndex) {
        const auto it = mFieldIndex->find(name);
        if (it != mFieldIndex->end()) {
            hint.table = this;
            hint.index = it->second;
            hint.name.clear();
            return mFields[size_t(it->second)].get();
        }
    }
    const int i = mDef.fieldIndex(name);
    if (i < 0 || size_t(i) >= mFields.size()) {
        hint.table = this;
        hint.index = -1;
        hint.generation = gFieldLayouts.load(std::memory_order_relaxed);
        hint.name = QString(name.constData(), name.size());  // the caller's text may be borrowed
        return nullptr;
    }
    return mFields[size_t(i)].get();
}

Field& Table::FieldByName(const QString& name) {
    Field* f = FindField(name);
    if (!f) throw AppError(noFieldText(mTableName, name));
    return *f;
}

QStringList Table::FieldNames() const {
    QStringList out;
    for (const FieldDef& f : mDef.fields) out << f.name;
    return out;
}

void Table::setCell(int i, Cell c, const QByteArray& bytes) {
    if (mState != DataSetState::Edit && mState != DataSetState::Insert)
        throw AppError(u"テーブル "_s + mTableName + u" は編集中でも挿入中でもありません。"_s);
    const size_t k = size_t(i);
    const Cell old = mBuf.cells[k];
    const bool oldChanged = mChanged[k];
    const bool oldModified = mModified;
    if (c.kind == Cell::Text || c.kind == Cell::Blob) {
        c.off = int(mBuf.arena.size());
        c.len = int(bytes.size());
        mBuf.arena += bytes;
    }
    mBuf.cells[k] = c;
    mChanged[k] = true;
    mModified = true;
    Field& f = *mFields[k];
    if (f.OnValidate) {
        try {
            f.OnValidate(f);
        } catch (...) {
            mBuf.cells[k] = old;
            mChanged[k] = oldChanged;
            mModified = oldModified;
            throw;
        }
    }
    if (f.OnChange) f.OnChange(f);
    notify(DataChange, &f);
}

// notifications

void Table::EnableControls() {
    if (mDisableCount == 0) return;
    if (--mDisableCount == 0 && mPendingNotify) {
        mPendingNotify = false;
        notify(DataSetChange);
    }
}

void Table::notify(int what, Field* field) {
    if (mSources.empty()) return;
    if (mDisableCount > 0) {
        // Asking the controls for their text changes nothing they show.
        if (what != UpdateData) mPendingNotify = true;
        return;
    }
    for (DataSource* s : std::vector<DataSource*>(mSources)) {
        if (!s->Enabled()) continue;
        switch (what) {
            case StateChange:
                emit s->stateChanged();
                break;
            case DataChange:
                emit s->dataChanged(field);
                break;
            case DataSetChange:
                emit s->dataSetChanged();
                break;
            case UpdateData:
                emit s->updateData();
                break;
            case FocusField:
                emit s->focusControl(field);
                break;
        }
    }
}

}  // namespace qe::db
