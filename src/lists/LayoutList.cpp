/*
 * Scans a folder for layout files and reads each candidate's header to decide how it is listed.
 * Extension and report kind filter the files, but an unreadable header skips the kind test; info()
 * then packs an entry into one string for the dialog.
 */
#include "lists/LayoutList.h"

#include <QDir>
#include <QFileInfo>

#include "print/ReportFile.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

QString LayoutListEntry::info() const {
    if (!usable) return u"0"_s;
    return u"1"_s + (fixedPixel ? u"1"_s : u"0"_s) + paperText;
}

std::vector<LayoutListEntry> ListLayoutFiles(const QString& folder, int repKind) {
    std::vector<LayoutListEntry> out;
    if (folder.isEmpty()) return out;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // 3 becomes '3' to compare with the header's character; a kind outside 0 to 9 becomes the null
    // character, which equals no digit.
    const QChar kind = repKind >= 0 && repKind <= 9 ? QChar(u'0' + repKind) : QChar();
    for (const QString& name : names) {
        // The last dot counts: "a.rp8.bak" has the extension ".bak" and is passed over.
        const int dot = name.lastIndexOf(u'.');
        if (dot < 0) continue;
        const QStringView ext = QStringView(name).mid(dot);
        const bool tqp = ext == u".tqp";
        if (!tqp && ext != u".rp8" && ext != u".rp6" && ext != u".rp5" && ext != u".rp4" &&
            ext != u".rp2")
            continue;
        LayoutListEntry e;
        e.fileName = name;
        const auto header = ReadReportFileHeader(dir.filePath(name));
        if (!header) {
            out.push_back(e);
            continue;
        }
        if (header->repKind != kind) continue;
        e.usable = true;
        // An .rp8 with formatVersion 201 leaves the resolution open; 202 and above fix it, as .tqp
        // does at any version.
        e.fixedPixel = !tqp || header->formatVersion >= 202;
        e.paperText =
            PaperCodeName(header->paperCode, header->customWidthMm, header->customLengthMm);
        out.push_back(e);
    }
    return out;
}

QString LayoutFilePath(const QString& folder, const QString& fileName) {
    if (folder.endsWith(u'/')) return folder + fileName;
    return folder + u'/' + fileName;
}

}  // namespace qe
