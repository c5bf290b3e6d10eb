#include "db/FileConn.h"

#include "db/Database.h"
#include "db/EngineText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "platform/CodePage.h"
#include "platform/Msg.h"

namespace qe::db {

using namespace Qt::Literals::StringLiterals;

namespace {

std::map<QString, std::shared_ptr<FileConn>>& registry() {
    static std::map<QString, std::shared_ptr<FileConn>> files;
    return files;
}

int gBusyTimeoutMs = 3000;
std::function<void(bool)>& busyHook() {
    static std::function<void(bool)> hook;
    return hook;
}

int collateCp932(void*, int la, const void* a, int lb, const void* b) {
    return compareCp932Utf8(static_cast<const char*>(a), la, static_cast<const char*>(b), lb,
                            false);
}
int collateCp932NoCase(void*, int la, const void* a, int lb, const void* b) {
    return compareCp932Utf8(static_cast<const char*>(a), la, static_cast<const char*>(b), lb, true);
}

const char* typeName(FieldType t) {
    switch (t) {
        case FieldType::Alpha:
            return "Alpha";
        case FieldType::Number:
            return "Number";
        case FieldType::Short:
            return "Short";
        case FieldType::LongInt:
            return "LongInt";
        case FieldType::Money:
            return "Money";
        case FieldType::Logical:
            return "Logical";
        case FieldType::Date:
            return "Date";
        case FieldType::Time:
            return "Time";
        case FieldType::Timestamp:
            return "Timestamp";
        case FieldType::Memo:
            return "Memo";
        case FieldType::Blob:
            return "Blob";
        case FieldType::AutoInc:
            return "AutoInc";
    }
    return "Alpha";
}

FieldType typeFromName(const QString& n) {
    static const FieldType all[] = {FieldType::Alpha,   FieldType::Number, FieldType::Short,
                                    FieldType::LongInt, FieldType::Money,  FieldType::Logical,
                                    FieldType::Date,    FieldType::Time,   FieldType::Timestamp,
                                    FieldType::Memo,    FieldType::Blob,   FieldType::AutoInc};
    for (FieldType t : all)
        if (n == QLatin1StringView(typeName(t))) return t;
    throw AppError(u"テーブルの定義に不明なフィールド型 '"_s + n + u"' があります。"_s);
}

}  // namespace

Stmt::~Stmt() {
    if (st && conn) conn->giveBack(this);
}

std::shared_ptr<FileConn> FileConn::get(const QString& path, bool create, bool scratch, bool shared,
                                        bool exclusive) {
    exclusive = exclusive && !(shared && !scratch);
    auto& files = registry();
    auto it = files.find(path);
    // A file no other program opens is replaced only by our own code, which forgets it first:
    // a held connection needs no look at the folder (every cursor and scan connects).
    if (it != files.end() && exclusive && it->second->mExclusive && it->second->mScratch == scratch)
        return it->second;
    struct stat sb {};
    const QByteArray native = QFile::encodeName(path);
    const bool exists = ::stat(native.constData(), &sb) == 0;
    if (it != files.end()) {
        // The open descriptor pins the inode, so another inode means a replaced file.
        if (exists && it->second->mDev == sb.st_dev && it->second->mIno == sb.st_ino) {
            if (it->second->mScratch != scratch) {
                it->second->mScratch = scratch;
                it->second->setDurability(scratch);
            }
            it->second->mShared = shared && !scratch;
            it->second->setExclusive(exclusive);
            return it->second;
        }
        files.erase(it);
    }
    if (!exists && !create) throw AppError(noTableText(path));
    if (!exists) createEmpty(native);

    std::shared_ptr<FileConn> c(new FileConn);
    c->mPath = path;
    c->mScratch = scratch;
    c->mShared = shared && !scratch;
    int rc = sqlite3_open_v2(
        native.constData(), &c->mDb,
        SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) c->fail(rc, "open");
    sqlite3_extended_result_codes(c->mDb, 1);
    sqlite3_busy_handler(c->mDb, &FileConn::busyWait, c.get());
    sqlite3_create_collation(c->mDb, "CP932", SQLITE_UTF8, nullptr, collateCp932);
    sqlite3_create_collation(c->mDb, "CP932NC", SQLITE_UTF8, nullptr, collateCp932NoCase);
    c->setDurability(scratch);
    // Grids, lookups and walks read the masters again and again; their pages stay valid
    // while no one writes the file (checked at every lock), so keep a large master whole.
    if (!scratch) c->exec("PRAGMA cache_size=-65536");
    c->setExclusive(exclusive);
    if (::stat(native.constData(), &sb) != 0) {
        // A created file appears on the first write; make it now so that it can be found.
        c->exec("PRAGMA user_version=0");
        c->exec("BEGIN IMMEDIATE");
        c->exec("COMMIT");
        ::stat(native.constData(), &sb);
    }
    c->mDev = sb.st_dev;
    c->mIno = sb.st_ino;
    c->loadDef();
    if (c->mHasDef || create) files[path] = c;
    return c;
}

// Both keep a rollback journal on disk, so that a process killed in the middle of a write
// leaves a file that the next open rolls back whole. A scratch file is never synced (a power cut
// may still damage it; the program's start rebuilds such a table) and keeps its journal file,
// emptied, between writes.
void FileConn::setDurability(bool scratch) {
    exec(scratch ? "PRAGMA journal_mode=TRUNCATE" : "PRAGMA journal_mode=DELETE");
    exec(scratch ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL");
}

// Taken at the next lock; given up at the next read after it is switched off.
void FileConn::setExclusive(bool exclusive) {
    if (mExclusive == exclusive) return;
    exec(exclusive ? "PRAGMA locking_mode=EXCLUSIVE" : "PRAGMA locking_mode=NORMAL");
    mExclusive = exclusive;
}

void FileConn::createEmpty(const QByteArray& nativePath) {
    // The umask (and a folder's default ACL) applies here, as to any new file.
    const int fd =
        ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) ::close(fd);
}

void FileConn::releaseIdle() {
    auto& files = registry();
    for (auto it = files.begin(); it != files.end();)
        it = it->second.use_count() == 1 ? files.erase(it) : std::next(it);
}

void FileConn::forget(const QString& path) {
    registry().erase(path);
}

bool FileConn::isOpen(const QString& path) {
    return registry().count(path) > 0;
}

int FileConn::users(const QString& path) {
    auto& files = registry();
    auto it = files.find(path);
    return it == files.end() ? 0 : int(it->second.use_count()) - 1;
}

void FileConn::setBusyTimeout(int ms) {
    gBusyTimeoutMs = ms;
}

int FileConn::busyTimeout() {
    return gBusyTimeoutMs;
}

void FileConn::setBusyHook(std::function<void(bool)> hook) {
    busyHook() = std::move(hook);
}

// Another program holds the file: short sleeps, so that a lock given up is taken at once,
// with the hook told once that a wait is on (a progress cursor), until the timeout.
int FileConn::busyWait(void* self, int count) {
    auto* c = static_cast<FileConn*>(self);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (count == 0 || !c->mWaiting) {
        c->mWaitStart = now;
        if (!c->mWaiting && busyHook()) busyHook()(true);
        c->mWaiting = true;
    }
    if (now - c->mWaitStart >= gBusyTimeoutMs) return 0;
    sqlite3_sleep(std::min(1 << std::min(count, 4), 10));
    return 1;
}

void FileConn::endWait() {
    if (!mWaiting) return;
    mWaiting = false;
    if (busyHook()) busyHook()(false);
}

FileConn::~FileConn() {
    for (const auto& [sql, list] : mPool)
        for (sqlite3_stmt* s : list) sqlite3_finalize(s);
    sqlite3_close_v2(mDb);
}

std::unique_ptr<Stmt> FileConn::acquire(const QByteArray& sql) {
    auto s = std::make_unique<Stmt>();
    s->conn = this;
    s->sql = sql;
    auto it = mPool.find(sql);
    if (it != mPool.end() && !it->second.empty()) {
        s->st = it->second.back();
        it->second.pop_back();
        return s;
    }
    int rc = sqlite3_prepare_v3(mDb, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &s->st, nullptr);
    endWait();
    if (rc != SQLITE_OK) {
        s->st = nullptr;
        fail(rc, sql.constData());
    }
    return s;
}

void FileConn::giveBack(Stmt* s) {
    sqlite3_reset(s->st);
    sqlite3_clear_bindings(s->st);
    removeStepper(s);
    auto& list = mPool[s->sql];
    if (list.size() < 4)
        list.push_back(s->st);
    else
        sqlite3_finalize(s->st);
    s->st = nullptr;
}

void FileConn::exec(const char* sql) {
    // A transaction's own statements run at every write: kept prepared rather than parsed.
    static const QByteArray kKept[] = {"BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
    for (const QByteArray& kept : kKept) {
        if (std::strcmp(sql, kept.constData()) != 0) continue;
        step(acquire(kept)->st, sql);
        return;
    }
    char* err = nullptr;
    int rc = sqlite3_exec(mDb, sql, nullptr, nullptr, &err);
    sqlite3_free(err);
    endWait();
    if (rc != SQLITE_OK) fail(rc, sql);
}

bool FileConn::step(sqlite3_stmt* st, const char* what) {
    const int rc = sqlite3_step(st);
    endWait();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(rc, what);
}

// The step (what) is left out of the message: the user reads the cause and the code.
void FileConn::fail(int rc, const char* /*what*/) const {
    if ((rc & 0xff) == SQLITE_CONSTRAINT) throw KeyViolation(keyViolationText(mPath));
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw TableBusy(QFileInfo(mPath).fileName());
    throw AppError(engineErrorText(rc, mPath));
}

void FileConn::beforeWrite(Stmt* keep) {
    bool kept = false;
    for (Stmt* s : mSteppers) {
        if (s == keep)
            kept = true;
        else
            sqlite3_reset(s->st);
    }
    mSteppers.clear();
    if (kept) mSteppers.push_back(keep);
    mVersion = nextVersion();
}

uint64_t FileConn::nextVersion() {
    static std::atomic<uint64_t> clock{0};
    return ++clock;
}

void FileConn::removeStepper(Stmt* s) {
    auto it = std::find(mSteppers.begin(), mSteppers.end(), s);
    if (it != mSteppers.end()) mSteppers.erase(it);
}

// Built once per definition: cursors open and close often.
const FileConn::SqlNames& FileConn::sqlNames() {
    if (mNamesBuilt) return mNames;
    SqlNames& n = mNames;
    n = SqlNames{};
    n.table = quoteId(mDef.name);
    n.selectHead = "SELECT rowid";
    QByteArray cols, marks;
    for (size_t i = 0; i < mDef.fields.size(); ++i) {
        const QByteArray q = quoteId(mDef.fields[i].name);
        n.quoted.push_back(q);
        n.selectHead += ',' + q;
        cols += (i ? "," : "") + q;
        // Bytes, not the collation: texts that differ only where CP932 has no character
        // compare equal in it.
        n.rowCheck += " AND " + q + " IS ? COLLATE BINARY";
        marks += i ? ",?" : "?";
        if (mDef.fields[i].type == FieldType::AutoInc && n.autoIncField < 0)
            n.autoIncField = int(i);
    }
    n.selectHead += " FROM " + n.table;
    n.insertSql = "INSERT INTO " + n.table + '(' + cols + ") VALUES(" + marks + ')';
    n.fieldIndex = FieldIndexOf(mDef);
    mNamesBuilt = true;
    return mNames;
}

// A file that another program holds is not taken for a foreign file: the lock is reported.
void FileConn::loadDef() {
    mHasDef = false;
    mNamesBuilt = false;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(mDb, "SELECT value FROM qe_meta WHERE key='def'", -1, &st, nullptr);
    endWait();
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) fail(rc, "definition");
        return;  // not one of our table files (or a new one)
    }
    rc = sqlite3_step(st);
    endWait();
    if (rc == SQLITE_ROW) {
        mDef =
            defFromJson(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                          sqlite3_column_bytes(st, 0)));
        mHasDef = true;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(rc, "definition");
}

void FileConn::storeDef(const TableDef& def) {
    exec("CREATE TABLE IF NOT EXISTS qe_meta(key TEXT PRIMARY KEY, value TEXT)");
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(mDb, "INSERT OR REPLACE INTO qe_meta(key, value) VALUES('def', ?)",
                                -1, &st, nullptr);
    if (rc != SQLITE_OK) fail(rc, "meta");
    const QByteArray json = defToJson(def).toUtf8();
    sqlite3_bind_text(st, 1, json.constData(), int(json.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(st);
    endWait();
    if (rc != SQLITE_DONE) {
        sqlite3_finalize(st);
        fail(rc, "meta");
    }
    sqlite3_finalize(st);
    mDef = def;
    mHasDef = true;
    mNamesBuilt = false;
}

QByteArray quoteId(const QString& name) {
    QByteArray q = name.toUtf8();
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

QString sqlTableName(const TableDef& def, const QString& fileName) {
    if (!def.name.isEmpty()) return def.name;
    const QString base = QFileInfo(fileName).fileName();
    const qsizetype dot = base.indexOf(u'.');
    return dot < 0 ? base : base.left(dot);
}

QString defToJson(const TableDef& def) {
    QJsonObject o;
    o[u"name"_s] = def.name;
    o[u"fileName"_s] = def.fileName;
    QJsonArray fields;
    for (const FieldDef& f : def.fields)
        fields.append(QJsonObject{{u"name"_s, f.name},
                                  {u"type"_s, QString::fromLatin1(typeName(f.type))},
                                  {u"size"_s, f.size},
                                  {u"required"_s, f.required}});
    o[u"fields"_s] = fields;
    o[u"primaryKey"_s] = QJsonArray::fromStringList(def.primaryKey);
    QJsonArray idx;
    for (const IndexDef& i : def.indexes)
        idx.append(QJsonObject{{u"name"_s, i.name},
                               {u"fields"_s, QJsonArray::fromStringList(i.fields)},
                               {u"caseInsensitive"_s, i.caseInsensitive},
                               {u"descending"_s, i.descending},
                               {u"descFields"_s, QJsonArray::fromStringList(i.descFields)},
                               {u"unique"_s, i.unique}});
    o[u"indexes"_s] = idx;
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

static QStringList toStrings(const QJsonValue& v) {
    QStringList out;
    for (const QJsonValue& e : v.toArray()) out << e.toString();
    return out;
}

TableDef defFromJson(const QString& json) {
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    TableDef def;
    def.name = o[u"name"_s].toString();
    def.fileName = o[u"fileName"_s].toString();
    for (const QJsonValue& v : o[u"fields"_s].toArray()) {
        const QJsonObject f = v.toObject();
        def.fields.push_back({f[u"name"_s].toString(), typeFromName(f[u"type"_s].toString()),
                              f[u"size"_s].toInt(), f[u"required"_s].toBool()});
    }
    def.primaryKey = toStrings(o[u"primaryKey"_s]);
    for (const QJsonValue& v : o[u"indexes"_s].toArray()) {
        const QJsonObject i = v.toObject();
        IndexDef d;
        d.name = i[u"name"_s].toString();
        d.fields = toStrings(i[u"fields"_s]);
        d.caseInsensitive = i[u"caseInsensitive"_s].toBool();
        d.descending = i[u"descending"_s].toBool();
        d.descFields = toStrings(i[u"descFields"_s]);
        d.unique = i[u"unique"_s].toBool();
        def.indexes.push_back(d);
    }
    return def;
}

}  // namespace qe::db
