// The report layout files an estimate's ticked print patterns name, as the older and sibling
// writers embed them: for each slot the first of the format's extensions found in the layout
// folder, read whole.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace qe::db {
class Table;
}

namespace qe::formats {

// fileName is the CP932 name with its extension; names that are no plain base name, or whose
// CP932 form is longer than a length byte can say, are passed over.
void ForEachEmbeddedReport(
    db::Table& header, db::Table& reportNames, const QString& key, const QStringList& extensions,
    const std::function<void(const QByteArray& fileName, const QByteArray& content)>& each);

}  // namespace qe::formats
