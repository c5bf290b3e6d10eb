/*
 * Treats a folder of table files as one database: it finds, creates, checks, empties and drops the
 * files, rebuilds their indexes and spans transactions over them. Work on a table's contents goes
 * through connect(), which yields the process's shared FileConn for that file. StartTransaction
 * only raises mTxDepth; a file joins through enlist() before its first write and stays in mTxFiles
 * until the outermost Commit or a Rollback at any depth ends its part. mAborted carries an inner
 * rollback to the outermost Commit, which then fails.
 */
#include "db/Database.h"

#include <stdio.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "db/EngineText.h"
#include "db/FileConn.h"
#include "db/Table.h"
#include "platform/Msg.h"
#include "platform/SystemError.h"

namespace qe::db {

using namespace Qt::Literals::StringLiterals;

namespace {

// Text columns carry the CP932 collation, so comparisons and indexes use it unless an index names
// another. Types not listed, dates among them, are stored as REAL.
const char* sqlType(FieldType t) {
    switch (t) {
        case FieldType::Alpha:
        case FieldType::Memo:
            return "TEXT COLLATE CP932";
        case FieldType::Short:
        case FieldType::LongInt:
        case FieldType::Logical:
        case FieldType::AutoInc:
            return "INTEGER";
        case FieldType::Blob:
            return "BLOB";
        default:
            return "REAL";
    }
}

// Index names carry the table name: index ByName of table ORDERS becomes ORDERS$ByName, and its
// primary key ORDERS$pk. A field the definition does not know raises an error before any SQL is
// run.
QByteArray indexSql(const TableDef& def, const QString& table, const IndexDef& idx, bool primary) {
    if (idx.fields.isEmpty())
        throw AppError(u"テーブル "_s + table + u" のインデックス '"_s + idx.name +
                       u"' にフィールドがありません。"_s);
    QByteArray sql = primary || idx.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    sql += quoteId(table + u'$' + (primary ? u"pk"_s : idx.name)) + " ON " + quoteId(table) + '(';
    for (qsizetype i = 0; i < idx.fields.size(); ++i) {
        const int f = def.fieldIndex(idx.fields[i]);
        if (f < 0) throw AppError(noFieldText(table, idx.fields[i]));
        if (i) sql += ',';
        sql += quoteId(def.fields[size_t(f)].name);
        // CP932NC overrides the column's own CP932 collation for this index; number columns have
        // no case and get no collation.
        if (idx.caseInsensitive && isTextType(def.fields[size_t(f)].type))
            sql += " COLLATE CP932NC";
        if (idx.isDescending(idx.fields[i])) sql += " DESC";
    }
    return sql + ')';
}

// The primary key is made as a separate unique index, not as part of CREATE TABLE, so
// RebuildIndexes can drop and change it like the others.
void createIndexes(FileConn& c, const TableDef& def, const QString& table) {
    if (!def.primaryKey.isEmpty()) {
        IndexDef pk;
        pk.fields = def.primaryKey;
        c.exec(indexSql(def, table, pk, true).constData());
    }
    for (const IndexDef& idx : def.indexes) {
        if (idx.name.isEmpty())
            throw AppError(u"テーブル "_s + table + u" に名前のないインデックスがあります。"_s);
        c.exec(indexSql(def, table, idx, false).constData());
    }
}

// A file that is not there counts as removed; one that is there and cannot be deleted raises an
// error.
void removeOne(const QString& p) {
    if (QFileInfo::exists(p) && !QFile::remove(p))
        throw AppError(u"テーブル "_s + tableFileName(p) +
                       u" のファイルを削除できません。\r\nファイル: "_s +
                       QDir::toNativeSeparators(p));
}

QString journalOf(const QString& path) {
    return path + u"-journal"_s;
}

// The connection is let go before its file disappears, so no later request is handed one that
// still points at the deleted file.
void removeFile(const QString& path) {
    FileConn::forget(path);
    removeOne(path);
    removeOne(journalOf(path));
}

// After a failure, which is what is told: a work file that cannot be removed either waits for the
// next creation of its table.
void removeAfterFailure(const QString& path) {
    try {
        removeFile(path);
    } catch (...) {
    }
}

}  // namespace

Database::Database(const QString& aliasName, const QString& path) : mName(aliasName), mPath(path) {}

Database::~Database() {
    if (mTxDepth > 0) {
        // One Rollback lowers the depth by one only. From depth 3 it would leave 2 and mark the
        // transaction aborted; from 1 it ends it.
        mTxDepth = 1;
        try {
            Rollback();
        } catch (...) {
        }
    }
    // Walks a copy, so the loop holds even if closing a table changes mTables. Clearing mDb leaves
    // no pointer to this object in a table that outlives it.
    for (Table* t : std::vector<Table*>(mTables)) {
        t->Close();
        t->mDb = nullptr;
    }
}

void Database::detach(Table* t) {
    std::erase(mTables, t);
}

void Database::SetPath(const QString& path) {
    // The open tables are noted before the first is closed, since Active() cannot tell afterwards
    // which ones to reopen. All are closed before mPath changes.
    std::vector<Table*> reopen;
    for (Table* t : mTables)
        if (t->Active()) reopen.push_back(t);
    for (Table* t : reopen) t->Close();
    mPath = path;
    std::exception_ptr first;
    for (Table* t : reopen) {
        // Each table has its own try, so one that fails to open does not keep the rest closed. The
        // first error is raised once all have been tried.
        try {
            t->Open();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

// A database without a folder never falls back to the current folder.
void Database::refuseNoPath(const QString& tableFile) const {
    if (!mNoPathMessage.isEmpty()) throw AppError(mNoPathMessage);
    throw AppError(noTableText(tableFile));
}

// An exact match wins, then the first name that differs only in case: "ORDERS.DB" finds
// "Orders.db". With no match the path asked for is returned, so a result does not mean that the
// file exists.
QString Database::FilePath(const QString& tableFile) const {
    const QDir dir(mPath);
    const QString exact = dir.filePath(tableFile);
    if (QFileInfo::exists(exact)) return exact;
    const QString base = QFileInfo(tableFile).fileName();
    const QStringList names = QDir(QFileInfo(exact).path()).entryList(QDir::Files);
    for (const QString& n : names)
        if (n.compare(base, Qt::CaseInsensitive) == 0) return QFileInfo(exact).dir().filePath(n);
    return exact;
}

bool Database::TableExists(const QString& tableFile) const {
    return QFileInfo::exists(FilePath(tableFile));
}

std::shared_ptr<FileConn> Database::connect(const QString& tableFile, bool create) const {
    if (mPath.isEmpty()) refuseNoPath(tableFile);
    // A file already open under the name asked for needs no look into the folder (every cursor
    // and scan connects): get() still checks that it is the same file.
    const QString exact = QDir(mPath).filePath(tableFile);
    return FileConn::get(FileConn::isOpen(exact) ? exact : FilePath(tableFile), create, mScratch,
                         mShared, Exclusive());
}

// The table is made whole under a work name and renamed over its own, so that a run killed while
// it creates a table leaves either no table or the table as it was, never a half-made file.
void Database::CreateTable(const TableDef& def) {
    const QString file = def.fileName.isEmpty() ? def.name + u".DB"_s : def.fileName;
    if (def.fields.empty())
        throw AppError(u"テーブル "_s + file + u" の定義にフィールドがありません。"_s);
    const QString old = FilePath(file);
    // The file found may be spelled differently from the name asked for, so old and path below can
    // be two different files.
    const bool replaces = QFileInfo::exists(old);
    if (replaces && FileConn::users(old) > 0) throw AppError(tableInUseText(old));
    TableDef stored = def;
    stored.fileName = file;
    const QString table = sqlTableName(stored, file);
    // The definition is stored under the SQL table's name, because EmptyTable and RebuildIndexes
    // later take that name from it.
    stored.name = table;
    if (mPath.isEmpty()) refuseNoPath(file);
    const QString path = QDir(mPath).filePath(file);
    const QString work = path + u".new"_s;
    removeFile(work);  // a killed run's
    try {
        auto c = FileConn::get(work, true, mScratch, mShared, Exclusive());
        c->exec("BEGIN");
        QByteArray sql = "CREATE TABLE " + quoteId(table) + '(';
        // SQLite allows one primary key per table, so the first AutoInc field becomes the numbered
        // row id and later ones are plain INTEGER columns.
        bool rowIdTaken = false;
        for (size_t i = 0; i < stored.fields.size(); ++i) {
            const FieldDef& f = stored.fields[i];
            // A name that leads to another position is taken twice: with fields CODE, NAME, CODE,
            // the two CODE entries cannot both find themselves.
            if (stored.fieldIndex(f.name) != int(i))
                throw AppError(u"テーブル "_s + file + u" の定義でフィールド名 '"_s + f.name +
                               u"' が重複しています。"_s);
            if (i) sql += ',';
            sql += quoteId(f.name) + ' ';
            if (f.type == FieldType::AutoInc && !rowIdTaken) {
                sql += "INTEGER PRIMARY KEY AUTOINCREMENT";
                rowIdTaken = true;
            } else {
                sql += sqlType(f.type);
            }
        }
        c->exec((sql + ')').constData());
        // Indexes and the stored definition belong to the same transaction as the table, so the
        // work file never holds one without the others.
        createIndexes(*c, stored, table);
        c->storeDef(stored);
        c->exec("COMMIT");
    } catch (...) {
        removeAfterFailure(work);
        throw;
    }
    // The local connection ended with the try block; this drops the kept one too, so nothing holds
    // the work file open when it is renamed.
    FileConn::forget(work);
    removeOne(journalOf(work));
    if (replaces) {
        FileConn::forget(old);
        // The old file's journal would be played back into the new one.
        removeOne(journalOf(old));
        // The rename replaces a file of the same spelling by itself. One found as "orders.db"
        // while "ORDERS.DB" is created would stay beside the new file, so it is deleted here.
        if (old != path) removeOne(old);
    }
    if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(path).constData()) != 0) {
        // Saved at once, since the clean-up below makes system calls that can overwrite errno.
        const int error = errno;
        removeAfterFailure(work);
        throw AppError(u"テーブル "_s + file + u" のファイルを作成できません。\r\n"_s +
                       SystemErrorText(error) + u"\r\nファイル: "_s +
                       QDir::toNativeSeparators(path));
    }
}

bool Database::TableIsWhole(const QString& tableFile) const {
    try {
        auto c = connect(tableFile);
        if (!c->hasDef()) return false;
        // quick_check answers with the single row "ok" for a sound file and with one row per
        // problem otherwise, so both the text and the absence of a second row are tested.
        const auto check = c->acquire("PRAGMA quick_check");
        // An unfinished statement would keep its read lock on the connection that other cursors
        // share, so it is reset on every way out.
        const ResetOnExit reset{check->st};
        if (!c->step(check->st, "check")) return false;
        const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(check->st, 0));
        return first && std::strcmp(first, "ok") == 0 && !c->step(check->st, "check");
    } catch (const TableBusy&) {
        throw;
    } catch (const AppError&) {
        return false;
    }
}

void Database::DropTable(const QString& tableFile) {
    const QString path = FilePath(tableFile);
    if (!QFileInfo::exists(path)) return;
    // Tested before anything is removed, so a refused drop leaves the file and its journal in
    // place.
    if (FileConn::users(path) > 0) throw AppError(tableInUseText(path));
    removeFile(path);
}

void Database::EmptyTable(const QString& tableFile) {
    auto c = connect(tableFile);
    if (!c->hasDef()) throw AppError(notTableFileText(c->path()));
    c->beforeWrite();
    // Joining the transaction before the DELETE lets a Rollback bring the rows back. Outside a
    // transaction the DELETE is committed on its own.
    if (InTransaction()) enlist(c);
    // Kept prepared: closing an estimate empties its work tables every time.
    c->step(c->acquire("DELETE FROM " + quoteId(c->def().name))->st, "delete");
}

void Database::RebuildIndexes(const QString& tableFile) {
    auto c = connect(tableFile);
    if (!c->hasDef()) throw AppError(notTableFileText(c->path()));
    RebuildIndexes(tableFile, c->def());
}

void Database::RebuildIndexes(const QString& tableFile, const TableDef& def) {
    auto c = connect(tableFile);
    if (!c->hasDef()) throw AppError(notTableFileText(c->path()));
    // Only the key and the indexes are taken from def. The fields stay as stored, because the
    // columns themselves are not altered.
    TableDef stored = c->def();
    stored.primaryKey = def.primaryKey;
    stored.indexes = def.indexes;
    c->beforeWrite();
    c->exec("BEGIN");
    try {
        QStringList names;
        {
            // The names are read to the end before the first DROP, as SQLite refuses to drop an
            // index while a statement is still reading. Indexes without SQL text are SQLite's own
            // and cannot be dropped.
            auto s =
                c->acquire("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL");
            while (c->step(s->st, "indexes"))
                names << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(s->st, 0)));
        }
        for (const QString& n : names) c->exec(("DROP INDEX " + quoteId(n)).constData());
        createIndexes(*c, stored, stored.name);
        c->storeDef(stored);
        c->exec("COMMIT");
    } catch (...) {
        c->exec("ROLLBACK");
        // The rollback restored the definition in the file, so the connection's copy is read again
        // to match it.
        c->loadDef();
        throw;
    }
}

TableDef Database::ReadTableDef(const QString& tableFile) const {
    auto c = connect(tableFile);
    if (!c->hasDef()) throw AppError(notTableFileText(c->path()));
    return c->def();
}

void Database::SetFieldCaptions(const QString& tableFile, std::map<QString, QString> captions) {
    // Replaces all captions of the file at once. The file name is matched without regard to case,
    // the field names exactly.
    mCaptions[tableFile.toUpper()] = std::move(captions);
}

QString Database::FieldCaption(const QString& tableFile, const QString& field) const {
    const auto table = mCaptions.find(tableFile.toUpper());
    if (table == mCaptions.end()) return {};
    const auto it = table->second.find(field);
    return it == table->second.end() ? QString() : it->second;
}

void Database::CloseTables() {
    for (Table* t : std::vector<Table*>(mTables)) t->Close();
}

// Takes no lock yet: a file is locked only when enlist() adds it.
void Database::StartTransaction() {
    ++mTxDepth;
}

void Database::enlist(const std::shared_ptr<FileConn>& conn) {
    if (std::find(mTxFiles.begin(), mTxFiles.end(), conn) != mTxFiles.end()) return;
    // txDepth counts the Database objects whose transactions share this connection. If two of them
    // write the same file it reaches 2, and only the one that brings it back to 0 ends the SQLite
    // transaction.
    if (conn->txDepth == 0) {
        // A read snapshot on the file gives way: the write must not fail because a walk reads.
        if (!sqlite3_get_autocommit(conn->db())) conn->exec("COMMIT");
        // IMMEDIATE takes the write lock now, so a conflict with another program shows at the
        // first write and not halfway through or at the commit.
        conn->exec("BEGIN IMMEDIATE");
    }
    // Counted only once BEGIN has succeeded, so a busy file leaves the count and the list as they
    // were.
    ++conn->txDepth;
    mTxFiles.push_back(conn);
}

void Database::Commit() {
    if (mTxDepth == 0) return;
    if (--mTxDepth > 0) return;
    if (mAborted) {
        // An inner scope rolled everything back; what the outer one wrote since must not
        // stand alone, and its commit must not look like success.
        mAborted = false;
        rollbackFiles();
        throw AppError(u"途中の処理が失敗したため、変更をすべて取り消しました。"_s);
    }
    // The list is emptied before any file is committed, so the next transaction starts clean even
    // if an error is raised below.
    auto files = std::move(mTxFiles);
    mTxFiles.clear();
    std::exception_ptr first;
    for (auto& c : files) {
        if (--c->txDepth > 0) continue;
        c->hold = 0;
        try {
            c->beforeWrite();
            c->exec("COMMIT");
        } catch (...) {
            // A file that fails is rolled back and the remaining files are still committed; the
            // caller gets the first error after the loop.
            if (!first) first = std::current_exception();
            try {
                c->exec("ROLLBACK");
            } catch (...) {
            }
        }
    }
    if (first) std::rethrow_exception(first);
}

// SQLite cannot undo part of a transaction: a rollback at any depth undoes all of it, and
// an enclosing scope learns of it at its commit.
void Database::Rollback() {
    if (mTxDepth == 0) return;
    rollbackFiles();
    // At depth 2 this leaves 1 and sets mAborted, so the outer Commit raises an error; at depth 1
    // it leaves 0 and clears the flag.
    mAborted = --mTxDepth > 0;
}

void Database::rollbackFiles() {
    auto files = std::move(mTxFiles);
    mTxFiles.clear();
    for (auto& c : files) {
        if (--c->txDepth > 0) continue;
        c->hold = 0;
        c->beforeWrite();
        // After some errors, such as a full disk, SQLite has already rolled back by itself;
        // autocommit is then on again and there is nothing left to undo.
        if (!sqlite3_get_autocommit(c->db()))
            sqlite3_exec(c->db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Database::SetBusyTimeout(int ms) {
    FileConn::setBusyTimeout(ms);
}

void Database::SetBusyHook(std::function<void(bool)> hook) {
    FileConn::setBusyHook(std::move(hook));
}

TableBusy::TableBusy(const QString& tableFile)
    : AppError(u"テーブル "_s + tableFile +
               u" は他のコンピュータが書き込み中のため使用できません。\r\n"
               u"しばらく待ってからもう一度実行してください。"_s),
      mTableFile(tableFile) {}

RowChanged::RowChanged(const QString& tableFile, Refused refused)
    : AppError(u"テーブル "_s + tableFile +
               u" のこのレコードは、読み込んだ後に他のコンピュータで変更されています。\r\n"_s +
               (refused == Refused::Post
                    ? u"入力した内容は残してあります。最新の内容を読み込んでからもう一度登録してください。"_s
                : refused == Refused::Delete
                    ? u"削除していません。最新の内容を読み込んでからもう一度実行してください。"_s
                    : u"変更していません。最新の内容を読み込んでからもう一度実行してください。"_s)),
      mTableFile(tableFile) {}

void Database::ReleaseIdleFiles() {
    FileConn::releaseIdle();
}

}  // namespace qe::db
