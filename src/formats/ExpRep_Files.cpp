// The file side of the extraction: which files carry report files, reading them, and writing
// them where only the chosen folder can receive them.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "formats/EstimateFormats.h"
#include "formats/ExpRep.h"
#include "store/RecordWalker.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "platform/SafeTextFile.h"
#include "store/Qeio8Records.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

// The result holds a version number and a format together or neither: a listed extension counts
// only if FindEstimateFormat knows it and its format has tagged blocks. ReadReportFiles relies on
// this and tests the format alone.
ReportSource ReportSourceFor(const QString& fileName) {
    static const struct {
        const char16_t* ext;
        int verNo;
    } kSources[] = {{u".tq9", 9}, {u".tq8", 8}, {u".tq7", 7},  {u".tq6", 6},
                    {u".tq5", 5}, {u".tq4", 5}, {u".vr3", 53}, {u".vr2", 52}};
    // suffix() gives the part after the last dot, so "Plan.old.TQ8" becomes ".tq8" and yields 8.
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty()) return {};
    const QString ext = u'.' + suffix.toLower();
    for (const auto& s : kSources) {
        if (ext != QStringView(s.ext)) continue;
        const EstimateFormat* format = FindEstimateFormat(ext);
        if (format && format->hasTaggedBlocks()) return {s.verNo, format};
    }
    return {};
}

std::vector<EmbeddedReportFile> ReadReportFiles(const QString& fileName) {
    std::vector<EmbeddedReportFile> out;
    const ReportSource source = ReportSourceFor(fileName);
    if (!source.format) return out;
    CheckedFile file(fileName);
    OpenToReadOrThrow(file, kMaxEstimateFile);
    const QByteArray bytes = file.readAll();
    // readAll returns what it got before a failure, so the error is asked for here; without this a
    // partly read file could be walked as if it were whole.
    if (file.error() != QFileDevice::NoError)
        throw AppError(u"ファイル \"%1\" を読み込めません。%2"_s.arg(QDir::toNativeSeparators(fileName),
                                                            file.errorString()));
    RecordWalker walker(bytes, source.format->tagged());
    if (!walker.sizeValid())
        throw AppError(source.format->refusal + u"\r\n"_s + QDir::toNativeSeparators(fileName));
    EstimateBlock b;
    while (walker.next(b)) {
        if (b.tag != BlockTag::Rep) continue;
        const QString name = fromCp932(b.name);
        // PathInFolder makes the same test again, since the list handed to ExtractReportFiles need
        // not come from here.
        if (!IsPlainFileBaseName(name)) continue;
        out.push_back({name, b.data});
    }
    return out;
}

QString PathInFolder(const QString& folder, const QString& name) {
    // An empty folder is refused too, because QDir would take it as the current directory.
    if (!IsPlainFileBaseName(name) || folder.isEmpty()) return {};
    return QDir(folder).filePath(name);
}

void WriteReportFile(const QString& path, const QByteArray& content) {
    QString why;
    if (!ReplaceFileBytes(path, content, &why))
        throw AppError(
            u"\"%1\" に書き込めません。\r\n%2"_s.arg(QDir::toNativeSeparators(path), why));
}

// A failed write throws out of the loop, so files already written stay and no count is returned.
// If two ticked entries share a name, the second finds the first one's file and asks overwrite
// about it.
int ExtractReportFiles(const std::vector<EmbeddedReportFile>& files, const QString& folder,
                       const std::function<bool(const QString& name)>& ticked,
                       const std::function<bool(const QString& path)>& overwrite) {
    int written = 0;
    for (const EmbeddedReportFile& f : files) {
        if (!ticked(f.name)) continue;
        const QString path = PathInFolder(folder, f.name);
        if (path.isEmpty()) continue;
        if (QFileInfo::exists(path) && !overwrite(path)) continue;
        WriteReportFile(path, f.content);
        ++written;
    }
    return written;
}

// The result is in the Delphi form that QtFilter takes: "a.rpt" with version 7 gives
// "ﾚﾎﾟｰﾄﾌｧｲﾙ(*.rpt)|*.rpt", and a name without a suffix gives "(*)|*" after the label. Versions 8,
// 9, 52 and 53 get the full-width label.
QString ReportSaveFilter(int myVerNo, const QString& name) {
    const QString suffix = QFileInfo(name).suffix();
    const QString ext = suffix.isEmpty() ? QString() : u'.' + suffix;
    const QString label = myVerNo >= 5 && myVerNo <= 7 ? u"ﾚﾎﾟｰﾄﾌｧｲﾙ"_s : u"レポートファイル"_s;
    return label + u"(*"_s + ext + u")|*"_s + ext;
}

}  // namespace qe::formats
