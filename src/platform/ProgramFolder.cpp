#include "platform/ProgramFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace qe {

using namespace Qt::Literals::StringLiterals;

QString programFolder() {
    // Read every time: tests point QEVO_HOME at a fresh folder after start-up.
    QString folder = qEnvironmentVariable("QEVO_HOME");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 u"/Norvane Software/QEVO"_s;
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    QDir().mkpath(folder);
    return folder;
}

QString programFile(const QString& name) {
    return programFolder() + u'/' + name;
}

}  // namespace qe
