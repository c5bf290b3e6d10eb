// The tools and help menus of the main window: repairs, the master copy, sibling programs.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QUrl>

#include "data/HinMasterFiles.h"
#include "platform/Choosers.h"
#include "platform/IniFile.h"
#include "platform/Mail.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "platform/ScopeExit.h"
#include "shell/QEmain.h"
#include "shell/ShellFileOps.h"
#include "shell/SiblingTools.h"

using namespace Qt::Literals::StringLiterals;
using qe::MsgButtons;
using qe::MsgResult;
namespace Msg = qe::Msg;

namespace {
// A missing key gives an empty string, which the caller must replace with a default.
QString iniValue(const QString& key) {
    return qe::IniFile(qe::programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, key, {});
}

// True means the warning has already been shown, so callers only have to return.
bool refuseWhileEstimateOpen(const TFrmMain& w) {
    if (!w.mdiArea()->subWindowList().isEmpty()) {
        Msg::warning(
            u"\r\n表示中の見積書があります。修復作業を行うには全ての見積書を閉じてください。"_s);
        return true;
    }
    return false;
}
}  // namespace

// Built once and kept for the whole run, so the returned reference stays valid. A table with a
// second index, such as TblTis, has two entries: the unnamed one on fTeiCD and "ix2" on fCD2 and
// fTeiCD. MnMIndex1Click works through them in this order.
const std::vector<qe::MasterIndex>& TFrmMain::MasterIndexes() {
    static const std::vector<qe::MasterIndex> indexes = {
        {u"TblBco"_s, {}, {u"fBikCD"_s}, true, false},
        {u"TblFuk"_s, {}, {u"fCD"_s}, true, false},
        {u"TblHat"_s, {}, {u"fCD"_s}, true, false},
        {u"TblJMe"_s, {}, {u"fCD"_s}, true, false},
        {u"TblKis"_s, {}, {u"fCD1"_s, u"fCD2"_s}, true, false},
        {u"TblKom"_s, {}, {u"fCD"_s}, true, false},
        {u"TblPrh"_s, {}, {u"fCD"_s}, true, false},
        {u"TblSya"_s, {}, {u"fCD"_s}, true, false},
        {u"TblTan"_s, {}, {u"fCode"_s}, true, false},
        {u"TblTis"_s, {}, {u"fTeiCD"_s}, true, false},
        {u"TblTis"_s, u"ix2"_s, {u"fCD2"_s, u"fTeiCD"_s}, false, false},
        {u"TblTnt"_s, {}, {u"fTanCD"_s}, true, false},
        {u"TblHsy"_s, {}, {u"fCD"_s}, true, false},
        {u"TblGrp"_s, {}, {u"fCD"_s}, true, false},
        {u"TblMbc"_s, {}, {u"fBikCD"_s}, true, false},
        {u"TblRki"_s, {}, {u"fMei2"_s}, true, false},
        {u"TblRki"_s, u"ix2"_s, {u"fSa1"_s}, false, true},
    };
    return indexes;
}

// The open estimates and the confirmation are checked before anything is closed, so backing out
// changes nothing. After that the order matters: tables closed, settings reopened, work tables
// rebuilt.
void TFrmMain::S1Click() {
    if (!mDbm || refuseWhileEstimateOpen(*this)) return;
    if (Msg::confirm(u"\r\n作業フォルダを修復しますか？"_s) != MsgResult::Yes) return;
    mDbm->SessionTableClose(0);
    mDbm->ReopenSettings();
    mDbm->RebuildWorkTables();
    Msg::info(u"\r\n修復が終了しました。作業を続ける場合は一度Tivrelを終了してください。"_s);
}

void TFrmMain::MnMIndex1Click() {
    if (!mDbm || refuseWhileEstimateOpen(*this)) return;
    if (Msg::confirm(
            u"\r\nマスタファイルのインデックスを修復し、Tivrelを終了します。処理を行いますか？"_s) !=
        MsgResult::Yes)
        return;
    mDbm->SessionTableClose(1);
    QString failure;
    // The first failure ends the loop, so the indexes after it in the list are not rebuilt.
    // AppError is caught separately because its message is already a QString, while other
    // exceptions carry UTF-8 bytes.
    try {
        for (const qe::MasterIndex& index : MasterIndexes()) mDbm->RebuildIndex(index);
    } catch (const qe::AppError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The program ends either way; a failed index must not be reported as repaired.
    if (failure.isEmpty())
        Msg::info(u"\r\n修復処理終了。\r\nTivrelを終了します。"_s);
    else
        Msg::error(u"\r\nマスタファイルのインデックスを修復できませんでした。\r\n"_s + failure +
                   u"\r\nTivrelを終了します。"_s);
    close();
}

void TFrmMain::C1Click() {
    if (!mDbm) return;
    const QString hsy = u"TblHsy"_s;
    // The state is noted before closing, so a table that was already closed is not opened at the
    // end.
    const bool hsyOpen = mDbm->IsTableOpen(hsy);
    mDbm->SetTableOpen(hsy, false);
    // Runs on every way out, including the early returns below, so the table is not left closed
    // when the user cancels. Nothing may escape from it, as it can run while another exception is
    // unwinding.
    const qe::ScopeExit reopen([this, hsy, hsyOpen] {
        try {
            if (hsyOpen) mDbm->SetTableOpen(hsy, true);
        } catch (...) {
            // A table that cannot be opened again says so where it is next used.
        }
    });

    QString root = iniValue(u"HbkDir"_s);
    if (root.isEmpty()) root = qe::programFolder();
    QString rootDir = root;
    // "D:\Backup\\" becomes "D:\Backup", while a lone "/" stays because one character is always
    // kept. Only the paths use the trimmed form; the messages show the folder as it was set.
    while (rootDir.size() > 1 && (rootDir.endsWith(u'/') || rootDir.endsWith(u'\\')))
        rootDir.chop(1);
    if (!QFileInfo(rootDir).isDir()) {
        Msg::warning(
            u"退避先フォルダが見つかりません。初期設定の品名退避フォルダを確認してください。"_s);
        return;
    }
    if (Msg::confirm(
            u"品名、分類、セット品番、各種マスタファイルを退避フォルダにコピーします。\r\nコピー先 "_s +
                root,
            MsgButtons::OkCancel) != MsgResult::Ok)
        return;
    // The name's first character is dropped so that "h" or "m" can take its place. As the time is
    // read once, both folders of a copy end in the same stamp and can be matched.
    const QString stamp = qe::BuildBackupFolderName(qe::CurrentDateTime()).mid(1);
    auto sources = [](const QString& folder, const QStringList& patterns) {
        QStringList out;
        for (const QString& p : patterns) out << QDir(folder).filePath(p);
        return out;
    };
    const QString hinFolder = mDbm->ItemMasterFolder();
    const QString mstFolder = mDbm->MasterFolder();
    // An empty folder counts as a failure, because QDir would take it as the current folder and
    // the patterns would pick up files there.
    bool ok = !hinFolder.isEmpty() && !mstFolder.isEmpty();
    if (ok)
        ok = SHCopyFile(this, sources(hinFolder, {u"m*h*.*"_s, u"hin.*"_s}),
                        QDir(rootDir).filePath(u"h"_s + stamp));
    // The master files are copied only after the item files succeeded. If this second copy fails,
    // the error is shown but the "h" folder from the first remains.
    if (ok)
        ok = SHCopyFile(
            this, sources(mstFolder, {u"*6*.*"_s, u"*7*.*"_s, u"*8*.*"_s, u"*9*.*"_s, u"*10*.*"_s}),
            QDir(rootDir).filePath(u"m"_s + stamp));
    if (ok)
        Msg::info(u"ファイルのコピーが終了しました。コピー先\r\n"_s + root);
    else
        Msg::error(u"ファイルのコピーができませんでした。コピー先\r\n"_s + root);
}

void TFrmMain::N2Click() {
    qe::startSibling(u"LayvorV9.exe"_s);
}

void TFrmMain::SiblingClick(const QString& program) {
    // A missing program is reported before the question, so the program is not closed for it.
    if (!QFileInfo(qe::siblingPath(program)).isFile()) {
        qe::startSibling(program);
        return;
    }
    if (Msg::confirm(u"\r\nTivrelを終了してから変換処理を行います。続行しますか？"_s) !=
        MsgResult::Yes)
        return;
    // The sibling starts only after this window has been asked to close, as the question
    // announced.
    close();
    qe::startSibling(program);
}

// The file is looked for first, so a missing help file and one that fails to open get different
// messages.
void TFrmMain::SearchforHelpOn1Click() {
    const QString help = qe::siblingPath(u"qevo_V9help.chm"_s);
    if (!QFileInfo(help).isFile()) {
        Msg::info(u"\r\nヘルプファイルが見つかりません。\r\n"_s + help);
        return;
    }
    if (!qe::openUrl(QUrl::fromLocalFile(help)))
        Msg::error(u"\r\nヘルプファイルを開けませんでした。\r\n"_s + help);
}

// The address is trimmed, so a setting of blanks only counts as not set. The two texts passed on
// cover an invalid address and a page that fails to open.
void TFrmMain::N16Click() {
    const QString address = qe::IniFile(qe::programFile(u"QE130.ini"_s))
                                .ReadString(u"Help"_s, u"SupportURL"_s, {})
                                .trimmed();
    if (address.isEmpty()) {
        Msg::info(u"\r\nサポート ホームページのアドレスは設定されていません。"_s);
        return;
    }
    qe::OpenWebPage(address, u"\r\nサポート ホームページのアドレスが正しくありません。"_s,
                    u"\r\nサポート ホームページを開けませんでした。"_s);
}
