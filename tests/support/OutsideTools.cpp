/*
 * Runs outside programs as child processes and hands back their exit status and merged output. The
 * Python helpers and the LibreOffice conversion all end in RunTool, which waits for the child.
 * There, no result means that the program did not start, while status -1 means that it was killed
 * or crashed.
 */
#include "support/OutsideTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

std::optional<ToolResult> RunTool(const QString& program, const QStringList& args, int timeoutMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted()) return std::nullopt;
    ToolResult r;
    // On a timeout the status keeps its default of -1. The second wait lets the killed child end,
    // so that what it had printed can still be read.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.output = QString::fromUtf8(p.readAll());
        return r;
    }
    // An exit code means something only after a normal exit, so a crash gives -1 too.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAll());
    return r;
}

QString SystemPython() {
    const QString system = u"/usr/bin/python3"_s;
    return QFile::exists(system) ? system : QStandardPaths::findExecutable(u"python3"_s);
}

std::optional<ToolResult> RunPython(const QString& script, const QStringList& args) {
    const QString python = SystemPython();
    if (python.isEmpty()) return std::nullopt;
    return RunTool(python, QStringList{u"-c"_s, script} + args);
}

// The script is appended to this prologue as it stands, so its top-level lines must begin in the
// first column. Under -c, sys.argv[0] is "-c" itself, hence args[0] arrives as sys.argv[1].
std::optional<ToolResult> RunOpenpyxl(const QString& script, const QStringList& args) {
    return RunPython(
        uR"(import sys
try:
    import openpyxl
except ImportError:
    sys.exit(77)
wb = openpyxl.load_workbook(sys.argv[1])
)"_s + script,
        args);
}

std::optional<QString> PythonPasswordHash(const QString& password, const QString& salt,
                                          const QString& spinCount) {
    const auto r = RunPython(
        uR"(import base64, hashlib, sys
h = hashlib.sha512(base64.b64decode(sys.argv[2]) + sys.argv[1].encode("utf-16-le")).digest()
for i in range(int(sys.argv[3])):
    h = hashlib.sha512(h + i.to_bytes(4, "little")).digest()
print(base64.b64encode(h).decode())
)"_s,
        {password, salt, spinCount});
    if (!r || r->status != 0) return std::nullopt;
    return r->output.trimmed();
}

QString SofficeConvert(const QString& file, const QString& format, const QString& outDir,
                       ToolResult* result, const QString& inFilter) {
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty()) return {};
    // The profile must outlive the run; RunTool waits for soffice, so the folder is removed only
    // afterwards.
    QTemporaryDir profile;
    QStringList args{u"-env:UserInstallation=file://"_s + profile.path(), u"--headless"_s};
    if (!inFilter.isEmpty()) args << u"--infilter="_s + inFilter;
    args << u"--convert-to"_s << format << u"--outdir"_s << outDir << file;
    const std::optional<ToolResult> r = RunTool(soffice, args, 180000);
    if (result) *result = r.value_or(ToolResult{});
    // A format may carry a filter after a colon: "csv:..." gives the suffix csv, and a.b.xlsx
    // becomes a.b.csv.
    const QString suffix = format.section(u':', 0, 0);
    const QString written =
        QDir(outDir).filePath(QFileInfo(file).completeBaseName() + u'.' + suffix);
    return r && r->status == 0 && QFileInfo::exists(written) ? written : QString();
}

}  // namespace qe::test
