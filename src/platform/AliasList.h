// The database aliases (QEVOINI8, QEVOTBL8, QEVOHIN8) that an installer would have defined:
// "aliases.ini" in the program folder, one section per alias with its folder under PATH.
#pragma once
#include <QString>
#include <QStringList>

#include "platform/IniFile.h"

namespace qe {

class AliasList {
  public:
    AliasList();  // "aliases.ini" in the program folder
    explicit AliasList(const QString& fileName);

    const QString& fileName() const { return mIni.fileName(); }

    bool exists(const QString& alias) const;
    // The PATH of the alias as written; empty when the alias is not defined.
    QString path(const QString& alias) const;
    void setPath(const QString& alias, const QString& path);

  private:
    IniFile mIni;
};

}  // namespace qe
