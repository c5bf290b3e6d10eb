// The baselines' plain SQLite connection to a table file. The store's text collations are
// given by plain byte order, so that raw statements may touch indexed text columns.
#pragma once
#include <sqlite3.h>

#include <QString>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qe::bench {

inline int RawByteOrder(void*, int na, const void* a, int nb, const void* b) {
    const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
    return c != 0 ? c : na - nb;
}

struct Raw {
    sqlite3* db = nullptr;
    explicit Raw(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db);
        for (const char* name : {"CP932", "CP932NC"})
            sqlite3_create_collation(db, name, SQLITE_UTF8, nullptr, RawByteOrder);
    }
    ~Raw() { sqlite3_close(db); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        return st;
    }
    void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

}  // namespace qe::bench
