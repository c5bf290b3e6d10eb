/*
 * Looks up and stores database folders by alias, passing each call straight to the ini file it
 * holds.
 */
#include "platform/AliasList.h"

#include "platform/ProgramFolder.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {
// One constant, so that reading and writing use the same key.
const QString kPathKey = u"PATH"_s;
}

AliasList::AliasList() : mIni(programFile(u"aliases.ini"_s)) {}

AliasList::AliasList(const QString& fileName) : mIni(fileName) {}

bool AliasList::exists(const QString& alias) const {
    return mIni.ValueExists(alias, kPathKey);
}

QString AliasList::path(const QString& alias) const {
    return mIni.ReadString(alias, kPathKey, QString());
}

void AliasList::setPath(const QString& alias, const QString& path) {
    mIni.WriteString(alias, kPathKey, path);
}

}  // namespace qe
