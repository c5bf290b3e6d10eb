/*
 * Finds the layout file behind a report slot's base name and describes it for the dialogs.
 * FindReportFile tries the extensions in turn and fills an entry from the header of the first file
 * that exists; fits and ReportFilePath then work from that entry. File names are matched without
 * regard to case.
 */
#include "print/ReportSlots.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "print/ReportFile.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

QChar normalKind(QChar k) {
    return k == u'0' ? QChar(u'1') : k;
}

}  // namespace

bool ReportFileEntry::fits(QChar repKind) const {
    // The test of found matters because an entry without a file has a null kind, which would equal
    // a null repKind.
    return found && normalKind(kind) == normalKind(repKind);
}

ReportFileEntry FindReportFile(const QString& folder, const QString& baseName) {
    ReportFileEntry e;
    e.baseName = baseName;
    if (baseName.isEmpty() || !IsPlainFileBaseName(baseName) || folder.isEmpty()) return e;
    static const char16_t* const kExtensions[] = {u".rp8", u".rp6", u".rp5",
                                                  u".rp4", u".rp2", u".tqp"};
    const QDir dir(folder);
    QStringList entries;  // read once, when an exact name is missing
    bool listed = false;
    for (const char16_t* ext : kExtensions) {
        QString name = baseName + QString::fromUtf16(ext);
        if (!QFileInfo(dir.filePath(name)).isFile()) {
            // Layout names and extensions were never case-sensitive ("X.RP8").
            if (!listed) {
                entries = dir.entryList(QDir::Files);
                listed = true;
            }
            const auto it = std::find_if(entries.begin(), entries.end(), [&](const QString& f) {
                return f.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (it == entries.end()) continue;
            name = *it;
        }
        const QString path = dir.filePath(name);
        // Taken from the name on disk: for "abc" and a file "ABC.RP8" the extension is ".RP8",
        // while baseName stays "abc".
        e.extension = name.mid(baseName.size());
        const auto header = ReadReportFileHeader(path);
        // The first existing file decides, so an unreadable ".rp8" is not passed over for an
        // ".rp6" beside it.
        if (!header) return e;  // short or unreadable: listed grey
        e.found = true;
        e.kind = header->repKind;
        e.paperText = PaperCodeName(header->paperCode, header->customWidthMm,
                                    header->customLengthMm);
        return e;
    }
    return e;
}

QString ReportFilePath(const QString& folder, const ReportFileEntry& entry) {
    const QString exact = entry.baseName + entry.extension;
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(exact)).isFile()) return dir.filePath(exact);
    // The entry keeps baseName as it was asked for, which may differ in case from the file, so the
    // folder is searched again.
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.compare(exact, Qt::CaseInsensitive) == 0) return dir.filePath(f);
    // With no match the exact path is returned, though no file was found there.
    return dir.filePath(exact);
}

QString ReportFolder() {
    // The default is empty, and FindReportFile returns at once for an empty folder.
    return IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"RepDir"_s, {});
}

QString ReportKindName(QChar kind) {
    switch (kind.unicode()) {
        case u'1':
            return u"見積書"_s;
        case u'2':
            return u"材料集計表"_s;
        case u'3':
            return u"原価明細表"_s;
        case u'5':
            return u"発注書"_s;
        case u'6':
            return u"件名一覧表"_s;
        default:
            return {};
    }
}

}  // namespace qe
