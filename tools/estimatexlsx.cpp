// Writes the estimate workbook of one estimate file through the program's workbook writer,
// headless, so that a workbook can be checked outside the program.
//   estimatexlsx [--layout N] [--borders] [--breaks] [--margins] [--sheets] ESTIMATE OUT.xlsx
// Exit status 0 written, 1 refused or stopped (message and file name on standard error, no file
// written), 2 usage.
#include <QApplication>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <memory>

#include "data/DrvSettings.h"
#include "data/EstimateRows.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Table.h"
#include "excel/ExpExl.h"
#include "formats/EstimateFormats.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"
#include "store/EstimateUpgrade.h"

using namespace Qt::Literals::StringLiterals;

namespace {

void say(const QString& line) {
    const QByteArray utf8 = (line + u'\n').toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
}

int usage() {
    say(u"usage: estimatexlsx [--layout N] [--borders] [--breaks] [--margins] [--sheets] "
        u"ESTIMATE OUT.xlsx"_s);
    return 2;
}

// The message as the program shows it, without the line break it starts with.
QString shown(const QString& text) {
    QString t = text;
    while (t.startsWith(u"\r\n"_s)) t = t.mid(2);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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

    qe::setMessagePresenter([](qe::MsgKind, const QString& text, qe::MsgButtons b) {
        say(shown(text));
        return b == qe::MsgButtons::YesNo || b == qe::MsgButtons::YesNoCancel ? qe::MsgResult::Yes
                                                                              : qe::MsgResult::Ok;
    });
    auto refuse = [&](const QString& why) {
        if (!why.isEmpty()) say(shown(why));
        say(estimate);
        return 1;
    };

    // The program's start-up empties its work tables: never while the program runs here.
    qe::SingleInstance lock;
    if (!lock.tryAcquire())
        return refuse(u"プログラムフォルダ \"%1\" でプログラムが実行中です。"_s.arg(qe::programFolder()));
    try {
        qe::EnsureInstallDefaults();
        const bool firstRun = qe::IniFile(qe::programFile(u"QE130.ini"_s))
                                  .ReadString(u"Path"_s, u"AliasIni"_s, {})
                                  .isEmpty();
        auto dbm = std::make_unique<qe::TFrmDbm>();
        qe::FrmDbm = dbm.get();
        dbm->DataModuleCreate([firstRun] { return firstRun ? 5 : 0; });
        if (dbm->Tag != 0) return refuse(u"The data module did not start."_s);

        const QString key = u"FrmMis"_s;
        const qe::formats::EstimateFormat& format = qe::formats::ReaderFormatFor(estimate);
        if (!format.reader) return refuse(u"This file format is not read."_s);
        qe::EstimateEditorState state;
        const int version = format.reader(estimate, key, &state);
        if (version == 1) return refuse({});
        if (version == 2)
            return refuse(
                u"選択したTivrelのﾌｧｲﾙはﾊﾞｰｼﾞｮﾝが違います。このｱﾌﾟﾘｹｰｼｮﾝでは使用できません。"_s);
        {
            qe::db::Table ken(dbm->DbPrv, u"M10KENMEI.DB"_s);
            ken.Open();
            if (!ken.FindKey({key})) return refuse(format.refusal);
        }
        qe::EnsureRootItem(dbm->TblKbn, key);
        qe::UpgradeEstimate(key, version);
        dbm->SetKouFlgAll(key);

        o.hinUBFlg = qe::DrvValueWritten(dbm->TblDrv, u"fHinUBFlg"_s).toBool();
        qe::TExcelWriter(*dbm, key, o).ExportFile(out);
        dbm.reset();
        qe::FrmDbm = nullptr;
    } catch (const qe::SilentAbort&) {
        return refuse({});
    } catch (const qe::AppError& e) {
        return refuse(e.message());
    } catch (const std::exception& e) {
        return refuse(QString::fromLocal8Bit(e.what()));
    }
    return 0;
}
