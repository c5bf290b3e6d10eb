#include "db/ReadSnapshot.h"

#include <sqlite3.h>

#include <algorithm>

#include "db/FileConn.h"
#include "db/Table.h"

namespace qe::db {

ReadSnapshot::ReadSnapshot(const std::vector<Table*>& tables) {
    try {
        for (Table* t : tables) {
            if (!t || !t->Active() || !t->mConn || !t->mConn->shared()) continue;
            const std::shared_ptr<FileConn>& c = t->mConn;
            if (std::find(mHeld.begin(), mHeld.end(), c) != mHeld.end()) continue;
            if (!sqlite3_get_autocommit(c->db())) continue;  // a transaction holds it already
            // Pooled: a grid takes a snapshot at every move and every page.
            c->step(c->acquire("BEGIN")->st, "begin");
            mHeld.push_back(c);
            c->snapshot = true;
            // The read lock is taken now, not at the walk's first row: every cursor's next
            // read sees the file as it is at this moment.
            c->step(c->acquire("SELECT 1 FROM sqlite_master LIMIT 1")->st, "snapshot");
        }
    } catch (...) {
        release();
        throw;
    }
}

ReadSnapshot::~ReadSnapshot() {
    release();
}

void ReadSnapshot::release() {
    for (const auto& c : mHeld) {
        // Scans left stepping would keep the read lock past the snapshot; they seek again.
        // With none, the cursors' rows and read-ahead stay as valid as any read outside it.
        c->snapshot = false;
        if (c->stepping()) c->beforeWrite();
        // A write transaction begun inside took the file over and ends it itself.
        if (c->txDepth > 0 || sqlite3_get_autocommit(c->db())) continue;
        int rc = SQLITE_ERROR;
        try {
            const auto commit = c->acquire("COMMIT");
            rc = sqlite3_step(commit->st);
        } catch (...) {
        }
        if (rc != SQLITE_DONE) sqlite3_exec(c->db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    mHeld.clear();
}

}  // namespace qe::db
