/*
 * Restores the item master from a chosen backup folder, and makes the dated backup that precedes a
 * workbook import. Execute builds the dialog and runs it; the constructor normalises the folders
 * it is given, and the restore button checks them, asks, and leaves the work to RestoreFromBackup.
 * BackupHinMaster shares no state with the dialog: it takes its source from the open database and
 * its target from the configured backup root.
 */
#include "masters/UFrmHinmeiRestore.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/HinMasterFiles.h"
#include "data/QETbl.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

bool TFrmHinmeiRestore::Execute(QWidget* owner, const QString& currentMasterName, bool& doReindex,
                                const QString& backupRoot, const QString& currentMasterPath) {
    doReindex = false;
    TFrmHinmeiRestore dialog(owner, currentMasterName, backupRoot, currentMasterPath);
    // Within the dialog's code accept() is called only after a successful restore, so closing it
    // or giving up after a failure returns false.
    return RunModal(dialog) == QDialog::Accepted;
}

TFrmHinmeiRestore::TFrmHinmeiRestore(QWidget* owner, const QString& currentMasterName,
                                     const QString& backupRoot, const QString& currentMasterPath)
    : QDialog(owner),
      FCurrentMasterName(currentMasterName.trimmed()),
      FCurrentMasterPath(NormalizeFolder(currentMasterPath)),
      FBackupRoot(NormalizeFolder(backupRoot)) {
    setWindowTitle(u"品名バックアップから復元"_s);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* column = new QVBoxLayout(this);
    LblCurrentMaster = new QLabel(
        u"現在使用中のマスタ："_s + (FCurrentMasterName.isEmpty() ? u"未選択"_s : FCurrentMasterName),
        this);
    column->addWidget(LblCurrentMaster);
    GroupBox1 = new QGroupBox(u"復元設定"_s, this);
    auto* group = new QVBoxLayout(GroupBox1);
    group->addWidget(new QLabel(u"バックアップ元フォルダ"_s, GroupBox1));
    auto* row = new QHBoxLayout;
    // FindLatestBackupFolder supplies the first proposal; the user may overwrite it by typing or
    // browsing.
    EdSelectedFolder = new QLineEdit(FindLatestBackupFolder(FBackupRoot), GroupBox1);
    EdSelectedFolder->setMinimumWidth(380);
    BtBrowse = new QPushButton(u"参照"_s, GroupBox1);
    row->addWidget(EdSelectedFolder, 1);
    row->addWidget(BtBrowse);
    group->addLayout(row);
    column->addWidget(GroupBox1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    BtRestore = new QPushButton(u"復元実行"_s, this);
    BtCancel = new QPushButton(u"閉じる"_s, this);
    bottom->addWidget(BtRestore);
    bottom->addWidget(BtCancel);
    column->addLayout(bottom);
    // Keeps Enter in the folder box from pressing a button, which matters most for the restore.
    for (QPushButton* b : {BtBrowse, BtRestore, BtCancel}) b->setAutoDefault(false);
    connect(BtBrowse, &QPushButton::clicked, this, [this] { runGuarded([this] { BtBrowseClick(); }); });
    connect(BtRestore, &QPushButton::clicked, this, [this] { runGuarded([this] { BtRestoreClick(); }); });
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmHinmeiRestore::BtBrowseClick() {
    QString start = NormalizeFolder(EdSelectedFolder->text());
    // A blank box or a folder that is gone starts the chooser at the backup root instead.
    if (start.isEmpty() || !QFileInfo(start).isDir()) start = FBackupRoot;
    const QString chosen = ChooseFolder(this, u"フォルダーを選択して下さい。"_s, start);
    if (!chosen.isEmpty()) EdSelectedFolder->setText(NormalizeFolder(chosen));
}

void TFrmHinmeiRestore::BtRestoreClick() {
    const QString root = FBackupRoot;
    const QString source = NormalizeFolder(EdSelectedFolder->text());
    const QString current = FCurrentMasterPath;
    auto missing = [](const QString& f) { return f.isEmpty() || !QFileInfo(f).isDir(); };
    // All three folders are checked before the question, so nothing has been touched when one is
    // missing. The root is needed as well, since the master in use is backed up before it is
    // replaced.
    if (missing(root)) {
        Msg::warning(u"品名退避フォルダ（HbkDir）が存在しません。初期設定を確認してください。"_s);
        return;
    }
    if (missing(source)) {
        Msg::warning(u"バックアップ元フォルダが存在しません。"_s);
        return;
    }
    if (missing(current)) {
        Msg::warning(u"現在使用中の品名マスタフォルダが存在しません。"_s);
        return;
    }
    if (Msg::confirm(u"品名マスタを復元します。\r\n実行前に「現在使用中のマスタ」を自動バックアップします。\r\nよろしいですか？"_s,
                     MsgButtons::YesNo) != MsgResult::Yes)
        return;
    QString message;
    bool ok = false;
    {
        const WaitCursor wait;
        // Without a data module the call is skipped; ok stays false and message empty, which leads
        // to the general error text below.
        ok = FrmDbm && RestoreFromBackup(*FrmDbm, current, source, root, message);
    }
    if (ok) {
        Msg::info(u"品名マスタの復元が完了しました。"_s);
        accept();
        return;
    }
    // The dialog stays open after a failure, so another backup folder can be tried.
    Msg::error(message.isEmpty() ? u"品名マスタのバックアップから復元に失敗しました。"_s : message);
}

bool BackupHinMaster(TFrmDbm& dbm, QString& backupFolder) {
    // Cleared first and set only after the copy went through, so the caller finds a folder name
    // exactly when the result is true.
    backupFolder.clear();
    const QString root = HinBackupRoot();
    if (!QFileInfo(root).isDir()) {
        Msg::warning(u"退避先フォルダが見つかりません。初期設定の品名退避フォルダを確認してください。"_s);
        return false;
    }
    // The source is the folder the database really has open, not a name passed in by the caller.
    const QString source = NormalizeFolder(dbm.DbHin.Path());
    if (source.isEmpty()) {
        Msg::warning(u"コピー元フォルダ（BDEエイリアスのPATH）が取得できません。"_s);
        return false;
    }
    const WaitCursor wait;
    const QString folder = MakeBackupFolder(root);
    if (folder.isEmpty()) {
        Msg::warning(u"バックアップ先フォルダを作成できませんでした。\r\n"_s +
                     QDir(root).filePath(BuildBackupFolderName(CurrentDateTime())));
        return false;
    }
    // Whatever the copy throws ends here as a message and false; the caller needs to test only the
    // result.
    try {
        CopyBackupFolder(source, folder);
    } catch (...) {
        Msg::error(u"ファイルのコピーができませんでした。コピー先\r\n"_s + folder);
        return false;
    }
    backupFolder = folder;
    return true;
}

}  // namespace qe::masters
