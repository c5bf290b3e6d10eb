// Writes the estimate workbook of one estimate file through the program's workbook writer,
// headless, so that a workbook can be checked outside the program.
//   estimatexlsx [--layout N] [--borders] [--breaks] [--margins] [--sheets] ESTIMATE OUT.xlsx
// Exit status 0 written, 1 refused or stopped (message and file name on standard error, no file
// written), 2 usage.
#include <QApplication>
#include <QFileInfo>
#include <QString>

#include "ToolSession.h"
#include "data/DrvSettings.h"
#include "data/QETbl.h"
#include "excel/ExpExl.h"
#include "platform/Msg.h"
#include "platform/ProgramStart.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using qe::tools::Say;

int usage() {
    Say(u"usage: estimatexlsx [--layout N] [--borders] [--breaks] [--margins] [--sheets] "
        u"ESTIMATE OUT.xlsx"_s);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qe::UseCNumbers();
    QStringList args = app.arguments().mid(1);

    qe::ExpExlOptions o;
    o.keisen = o.pageBreak = o.sheet = o.printMargin = false;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--layout"_s) {
            bool ok = false;
            o.paper = i + 1 < args.size() ? args[++i].toInt(&ok) : -1;
            if (!ok || o.paper < 0 || o.paper > 7) return usage();
        } else if (a == u"--borders"_s) {
            o.keisen = true;
        } else if (a == u"--breaks"_s) {
            o.pageBreak = true;
        } else if (a == u"--margins"_s) {
            o.printMargin = true;
        } else if (a == u"--sheets"_s) {
            o.sheet = true;
        } else if (a.startsWith(u"--"_s)) {
            return usage();
        } else {
            files << a;
        }
    }
    if (files.size() != 2) return usage();
    const QString estimate = QFileInfo(files[0]).absoluteFilePath();
    const QString out = QFileInfo(files[1]).absoluteFilePath();

    qe::tools::SayMessages();

    try {
        qe::tools::EstimateSession session;
        if (const auto refused = session.Open(estimate, u"FrmMis"_s))
            return qe::tools::Refuse(refused->why, refused->file);
        qe::TFrmDbm& dbm = session.dbm();
        o.hinUBFlg = qe::DrvValueWritten(dbm.TblDrv, u"fHinUBFlg"_s).toBool();
        qe::TExcelWriter(dbm, u"FrmMis"_s, o).ExportFile(out);
    } catch (...) {
        return qe::tools::RefuseCurrentException(estimate);
    }
    return 0;
}
