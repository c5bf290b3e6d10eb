/*
 * Walks ten print pattern slots and hands the layout file of each ticked one to a callback. The
 * header tells which slots are ticked, the name table gives the base name, and the extensions are
 * tried in the caller's order. A slot without a usable file is skipped, but a failed read throws
 * and ends the walk.
 */
#include "formats/EmbeddedReports.h"

#include <QFile>
#include <QFileInfo>

#include "db/Table.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "platform/ReadableFile.h"
#include "store/Qeio8Records.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

// The caller must have header on the estimate's record already: key is used only to search
// reportNames, whose cursor moves with each ticked slot.
void ForEachEmbeddedReport(
    db::Table& header, db::Table& reportNames, const QString& key, const QStringList& extensions,
    const std::function<void(const QByteArray& fileName, const QByteArray& content)>& each) {
    if (extensions.isEmpty()) return;
    QString repDir = IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"RepDir"_s, {});
    if (repDir.isEmpty()) return;  // no layout folder: nothing to look for (not the root)
    if (!repDir.endsWith(u'/') && !repDir.endsWith(u'\\')) repDir += u'/';
    for (int slot = 1; slot <= 10; ++slot) {
        if (!header.FieldByName(u"fPPatS"_s + QString::number(slot)).AsBoolean()) continue;
        if (!reportNames.FindKey({key, slot})) continue;
        const QString name = reportNames.FieldByName(u"fName"_s).AsString();
        if (name.isEmpty() || !IsPlainFileBaseName(name)) continue;
        for (const QString& ext : extensions) {
            const QString path = repDir + name + ext;
            if (!QFileInfo(path).isFile()) continue;
            const QByteArray fileName = toCp932(name + ext);
            // This gives up the whole slot, so extensions later in the list are not tried.
            if (fileName.size() > 255) break;  // its length byte cannot say so
            CheckedFile file(path);
            OpenToReadOrThrow(file, kMaxLayoutFile);
            // The whole file at once: a short read is an error, never a loop.
            const QByteArray content = file.readAll();
            if (file.error() != QFileDevice::NoError || content.size() != file.size())
                throw AppError(u"ファイル \"%1\" を読み込めません。%2"_s.arg(path, file.errorString()));
            each(fileName, content);
            break;
        }
    }
}

}  // namespace qe::formats
