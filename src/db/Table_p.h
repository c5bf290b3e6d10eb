// What the units of db::Table (Table.cpp and its Table_*.cpp files) share.
#pragma once
#include <sqlite3.h>

#include <QFileInfo>
#include <QString>
#include <cstdint>

#include "db/EngineText.h"

namespace qe::db {

enum Notify { StateChange, DataChange, DataSetChange, UpdateData, FocusField };

// A row another cursor or program deleted, named by its table.
inline QString rowDeleted(const QString& path) {
    return QStringLiteral("テーブル %1 のレコードまたはキーが削除されています。")
        .arg(QFileInfo(path).fileName());
}

// What the pager knows of the file's changes, as of the connection's last lock: another
// program's commit moves it on.
inline uint32_t dataVersion(sqlite3* db) {
    unsigned int v = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &v);
    return v;
}

}  // namespace qe::db
