/*
 * Keeps a data source and the table it follows pointing at each other: SetDataSet takes it off the
 * old table's list before joining the new one.
 */
#include "db/DataSource.h"

#include <algorithm>

#include "db/Table.h"

namespace qe::db {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::DataSource(Table* table, QObject* parent) : QObject(parent) {
    SetDataSet(table);
}

DataSource::~DataSource() {
    SetDataSet(nullptr);
}

void DataSource::SetDataSet(Table* table) {
    if (table == mTable) return;
    if (mTable) std::erase(mTable->mSources, this);
    mTable = table;
    if (mTable) mTable->mSources.push_back(this);
    emit dataSetChanged();
}

}  // namespace qe::db
