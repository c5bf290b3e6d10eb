// The item-master screen's management of item masters: the list page's rules, the switch
// through the master choice, a new or emptied master, the copy dialog, backup and restore.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

#include "data/HinMasterFiles.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "db/TableModel.h"
#include "db/TableScope.h"
#include "masters/QEFld3.h"
#include "masters/QEHin.h"
#include "masters/SetHin.h"
#include "masters/UFrmHinmeiRestore.h"
#include "platform/Choosers.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "platform/ScopeExit.h"
#include "platform/Trash.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

// An empty folder stays empty, so callers can still test for it; "C:/a" becomes "C:/a/".
QString withSeparator(const QString& folder) {
    const QString f = NormalizeFolder(folder);
    return f.isEmpty() || f.endsWith(u'/') ? f : f + u'/';
}

// The folder checks of the list page and the switch; the warning names the missing table.
bool checkMasterFolder(const QString& folder) {
    // The item table is checked first and the loop stops at the first file missing, so one warning
    // is shown even when both are gone. Each text ends in an opening quote that is closed after
    // the full path.
    for (const auto& [file, text] :
         {std::pair{u"M10HINMEI.DB"_s, u"品名マスタが見つかりません。'"_s},
          std::pair{u"M9HIMST.DB"_s, u"品名分類ファイルが見つかりません。'"_s}}) {
        if (HasFile(folder, file)) continue;
        Msg::warning(text + withSeparator(folder) + file + u"'"_s);
        return false;
    }
    return true;
}

// Call this from inside a catch handler only: the bare throw raises the exception being handled
// again to sort it by type, and with none in flight it would end the program.
QString engineMessages() {
    try {
        throw;
    } catch (const AppError& e) {
        return e.message() + u"\r\n"_s;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what()) + u"\r\n"_s;
    } catch (...) {
        return u"Unknown error\r\n"_s;
    }
}

}  // namespace

void TFrmHin::wireMasterCommands() {
    for (QPushButton* b : {BtnNew, BtnCopyMaster, BtnPath, BtnBackup, BtnRestore})
        b->setEnabled(true);
    Combo2->setEnabled(true);
    connect(BtnPath, &QPushButton::clicked, this, [this] { runGuarded([this] { PathClick(); }); });
    connect(BtnNew, &QPushButton::clicked, this, [this] { runGuarded([this] { NewClick(); }); });
    connect(BtnCopyMaster, &QPushButton::clicked, this,
            [this] { runGuarded([this] { CopyMasterClick(); }); });
    connect(BtnBackup, &QPushButton::clicked, this, [this] { runGuarded([this] { BackupClick(); }); });
    connect(BtnRestore, &QPushButton::clicked, this,
            [this] { runGuarded([this] { RestoreClick(); }); });
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the fallback
    // in Combo2Change does not start another switch. It also fires when the same entry is picked
    // again, hence the index test.
    connect(Combo2, &QComboBox::activated, this, [this](int index) {
        if (index == oldItemIndex) return;
        runGuarded([this] { Combo2Change(); });
    });
    attachListRules();
}

void TFrmHin::attachListRules() {
    // An empty path is let through, so a master can be listed before its folder is chosen.
    // Otherwise checkMasterFolder has already shown the reason, and the abort adds no message of
    // its own.
    TblHik.BeforePost = [](db::Table& t) {
        const QString folder = t.FieldByName(u"fPath"_s).AsString().trimmed();
        if (folder.isEmpty()) return;
        if (!checkMasterFolder(folder)) throw SilentAbort{};
    };
    TblHik.BeforeDelete = [](db::Table& t) {
        // The last row is refused, which keeps the list from becoming empty.
        if (t.RecordCount() > 1) return;
        Msg::warning(
            u"このレコードは削除できません。見積書を作成するには、少なくとも１件の品名マスタが必要です。"_s);
        throw SilentAbort{};
    };
    TblHik.AfterPost = [this](db::Table&) { afterListChange(); };
    TblHik.AfterDelete = [this](db::Table&) { afterListChange(); };
}

// Editing the row of the master in use re-points the database; fHikCD stays as it is.
void TFrmHin::afterListChange() {
    ShowCount();
    const QVariant hik = mDbm.SettingsField(u"fHikCD"_s);
    // After a delete the cursor stands on another row or on none, so the row is tested before it
    // is compared with the setting.
    if (!hik.isValid() || hik.isNull() || TblHik.Eof() || TblHik.IsEmpty()) return;
    if (TblHik.FieldByName(u"fCD"_s).AsInteger() != hik.toInt()) return;
    const QString folder = TblHik.FieldByName(u"fPath"_s).AsString().trimmed();
    if (!HasFile(folder, u"M10HINMEI.DB"_s) || !HasFile(folder, u"M9HIMST.DB"_s)) return;
    // An edit that leaves the folder alone, such as a new name, must not close and reopen the
    // items.
    if (SameFolder(folder, mDbm.DbHin.Path()) && TblHin.Active()) return;
    // Taken before the switch, since OpenHinDatabase changes the path even when it fails.
    const QString previous = mDbm.DbHin.Path();
    if (!OpenHinDatabase(folder) && !previous.isEmpty()) OpenHinDatabase(previous);
    Combo1Fill();
    Combo1Change();
}

// Empty when no master is set, the list is closed or the code has no row; callers have to allow
// for that.
QString TFrmHin::GetCurrentHinPath() {
    const QVariant hik = mDbm.SettingsField(u"fHikCD"_s);
    if (!hik.isValid() || hik.isNull() || !TblHik.Active()) return {};
    const db::TableScope scope(TblHik);
    if (!TblHik.Locate(u"fCD"_s, {hik.toInt()})) return {};
    return withSeparator(TblHik.FieldByName(u"fPath"_s).AsString());
}

// Call this before the item tables are closed, emptied or copied. A row that cannot be posted ends
// the whole command by exception, with nothing done yet.
void TFrmHin::postPendingItems() {
    for (TQEGrid* g : {DBGrd5, DBGrd3})
        if (!g->PostPendingRow()) throw SilentAbort{};
}

void TFrmHin::closeItemTables() {
    for (db::Table* t : {&TblHin, &TblHin2, &TblHme, &TblSet8}) {
        // An edit still open here is dropped, not saved; Combo2Change therefore posts pending rows
        // before it gets this far.
        if (t->Editing()) t->Cancel();
        t->Close();
    }
}

// On failure the item tables are left closed and the database stays pointed at the new folder.
// Going back to the earlier folder is the caller's task, so note its path before calling.
bool TFrmHin::OpenHinDatabase(const QString& folder) {
    closeItemTables();
    try {
        mDbm.setItemMasterFolder(NormalizeFolder(folder));
        TblHme.Open();
        TblHin.Open();
        TblHin2.Open();
        // A master may lack the set table; its cursor then stays closed and the switch still
        // succeeds.
        if (TblSet8.Exists()) TblSet8.Open();
        Master.AttachItemRules();
        attachClassRules();
    } catch (...) {
        // The text must be fetched while the exception is being handled. It is shown last, when
        // the grids already reflect the closed tables.
        const QString text = engineMessages();
        closeItemTables();
        ModHin->Reload();
        ModHme->Reload();
        Msg::error(text);
        return false;
    }
    ModHin->Reload();
    ModHme->Reload();
    return true;
}

// Switches to the master chosen in the list. The folder is checked and pending rows are posted
// before any table closes, and the setting is written only once the new tables are open. A failure
// sets Combo2Tag to 1, which puts the old entry back and skips the notifications at the end.
void TFrmHin::Combo2Change() {
    const WaitCursor wait;
    Combo2Tag = 0;
    ResetFlg = true;  // the column layouts are not saved should the window close in between
    // The code is read from the first four characters of the entry, so "12  ABC" gives 12.
    const int code = Combo2->currentText().left(4).trimmed().toInt();
    if (!TblHik.Active() || !TblHik.Locate(u"fCD"_s, {code})) return;
    const QString name = TblHik.FieldByName(u"fMei"_s).AsString().trimmed();
    const QString folder = TblHik.FieldByName(u"fPath"_s).AsString().trimmed();
    if (folder.isEmpty()) {
        Msg::warning(u"品名マスタが見つかりません。（パス未設定）M10HINMEI.DB"_s);
        Combo2Tag = 1;
    } else if (!checkMasterFolder(folder)) {
        Combo2Tag = 1;
    } else {
        postPendingItems();
        const QString previous = mDbm.DbHin.Path();
        // OpenHinDatabase opens just this screen's tables, so the others open on the database are
        // noted here for reopening if the switch falls back.
        std::vector<db::Table*> wasOpen;
        for (db::Table* t : mDbm.DbHin.Tables())
            if (t->Active()) wasOpen.push_back(t);
        if (OpenHinDatabase(folder)) {
            db::Table& drv = mDbm.TblDrv;
            const db::TableScope scope(drv);
            drv.First();
            drv.Edit();
            // Written after the tables opened, so a failed switch leaves the setting on the old
            // master.
            drv.FieldByName(u"fHikCD"_s).SetAsInteger(code);
            drv.Post();
            ResetFlg = false;
        } else {
            // The program never runs on a master whose tables did not open.
            if (!previous.isEmpty() && OpenHinDatabase(previous))
                for (db::Table* t : wasOpen) {
                    try {
                        // Tables that OpenHinDatabase has already reopened are skipped, and one
                        // that fails does not keep the rest from being tried.
                        if (!t->Active()) t->Open();
                    } catch (...) {
                    }
                }
            Combo2Tag = 1;
        }
    }
    if (Combo2Tag == 1) {
        if (oldItemIndex >= 0 && oldItemIndex < Combo2->count()) Combo2->setCurrentIndex(oldItemIndex);
        return;
    }
    // From here on this entry is the one a later failed switch returns to.
    oldItemIndex = Combo2->currentIndex();
    if (RefreshSetEditor) RefreshSetEditor();
    if (MasterSwitched) MasterSwitched(name);
    Combo1Fill();
    Combo1Change();
    ShowCount();
}

void TFrmHin::PathClick() {
    if (!TblHik.Active()) return;
    QString start = TblHik.IsEmpty() ? QString() : NormalizeFolder(TblHik.FieldByName(u"fPath"_s).AsString());
    // A folder that no longer exists is not offered as the starting point.
    if (!start.isEmpty() && !QFileInfo(start).isDir()) start.clear();
    const QString chosen = ChooseFolder(this, u"フォルダを選択して下さい。"_s, start);
    if (chosen.isEmpty()) return;
    // The row is left in edit, not posted; the folder check in BeforePost runs when the row is
    // posted.
    if (!TblHik.Editing()) TblHik.Edit();
    TblHik.FieldByName(u"fPath"_s).SetAsString(withSeparator(chosen));
    ModHik->Reload();
}

void TFrmHin::NewClick() {
    // The list's row being edited is left first, as a move in the list leaves it: a refused
    // folder is said once and nothing is asked or made.
    if (!DBGrd6->PostPendingRow()) throw SilentAbort{};
    const QString chosen = ChooseFolder(
        this, u"品名マスタを新規作成するフォルダを選択して下さい。"_s, programFolder());
    if (chosen.isEmpty()) return;
    const QString folder = NormalizeFolder(chosen);
    // The item table alone decides whether the folder already holds a master. Without it a new one
    // is made at once; with it the user must first agree to lose the content.
    if (!HasFile(folder, u"M10HINMEI.DB"_s)) {
        const WaitCursor wait;
        CreateHinMaster(folder);
        return;
    }
    if (!SameFolder(folder, GetCurrentHinPath())) {
        if (showMessage(MsgKind::Confirmation,
                        u"品名マスタが既に存在します。この品名マスタの内容を全て削除しますか？"_s,
                        MsgButtons::OkCancel) != MsgResult::Ok)
            return;
        const WaitCursor wait;
        // Only the item master's own files go, and into the trash, so they can be recovered.
        for (const QString& name : HinMasterFiles()) {
            const QString file = FileInFolder(folder, name);
            if (!QFileInfo::exists(file)) continue;
            // The file is released first, since one still held open may refuse to be moved or
            // deleted.
            db::ReleaseTableFile(file);
            // Permanent deletion is tried only when the trash refuses the file. If both fail, the
            // exception stops the command before a new master is created over the remains.
            if (!MoveToTrash(file) && !QFile::remove(file))
                throw AppError(u"Cannot delete the file.\r\nFile: "_s + file);
            // A leftover journal could be taken for that of the new file with the same name.
            QFile::remove(file + u"-journal"_s);
        }
        CreateHinMaster(folder);
        return;
    }
    if (Msg::warning(
            u"指定したフォルダの品名マスタは現在使用中です。使用中の品名マスタの内容を全て削除しますか？。"_s,
            MsgButtons::OkCancel) != MsgResult::Ok)
        return;
    const WaitCursor wait;
    // The master in use is emptied in place, not deleted, because its tables are open. Posting
    // first leaves no half-edited row that could be written into the emptied tables.
    postPendingItems();
    {
        // Set rows go with the items: kept ones would attach to new items of the same codes.
        db::Transaction tx(mDbm.DbHin);
        for (const QString& name : HinMasterTables())
            if (mDbm.DbHin.TableExists(name)) mDbm.DbHin.EmptyTable(name);
        tx.Commit();
    }
    // The database module has its own cursors on the same tables, so both sets must reread. Closed
    // ones, such as a missing set table, are passed over.
    for (db::Table* t : {&TblHin, &TblHin2, &TblHme, &TblSet8, &mDbm.TblHin, &mDbm.TblHin2,
                         &mDbm.TblHme, &mDbm.TblSet})
        if (t->Active()) t->Refresh();
    ModHin->Reload();
    ModHme->Reload();
    if (RefreshSetEditor) RefreshSetEditor();
    Combo1Fill();
    Combo1Change();
}

void TFrmHin::CopyMasterClick() {
    postPendingItems();
    // The item cursors stay closed while the copy dialog runs.
    for (db::Table* t : {&TblHin, &TblHin2}) t->Close();
    // Runs on every way out, exceptions included. Errors are swallowed because one escaping during
    // unwinding would end the program; Combo1Change applies the class filter again to the reopened
    // table.
    const ScopeExit reopen([this] {
        try {
            TblHin.Open();
            TblHin2.Open();
        } catch (...) {
        }
        ModHin->Reload();
        try {
            Combo1Change();
            ShowCount();
        } catch (...) {
        }
    });
    TFrmFld3 dialog(this, GetCurrentHinPath());
    RunModal(dialog);
}

void TFrmHin::BackupClick() {
    const QString root = HinBackupRoot();
    if (!QFileInfo(root).isDir()) {
        Msg::warning(
            u"退避先フォルダが見つかりません。初期設定の品名退避フォルダを確認してください。"_s);
        return;
    }
    if (Msg::info(u"品名、分類、セット品番ファイルを退避フォルダにコピーします。"_s,
                  MsgButtons::OkCancel) != MsgResult::Ok)
        return;
    // Posted before the copy, so that the backup holds the row being edited.
    postPendingItems();
    QString folder;
    bool copied = false;
    {
        const WaitCursor wait;
        folder = MakeBackupFolder(root);
        if (!folder.isEmpty()) {
            try {
                CopyBackupFolder(GetCurrentHinPath(), folder);
                copied = true;
            } catch (...) {
            }
        } else {
            // No folder could be made; this path only serves the error message below.
            folder = QDir(root).filePath(BuildBackupFolderName(CurrentDateTime()));
        }
    }
    if (copied)
        Msg::info(u"ファイルのコピーが終了しました。コピー先\r\n"_s + folder);
    else
        Msg::error(u"ファイルのコピーができませんでした。コピー先\r\n"_s + folder);
    Combo1Change();
}

// Needed before a restore replaces the master's files. It throws when a window stays open, so a
// caller's next line runs only once the others are closed.
void TFrmHin::CloseOtherWindows() {
    if (CloseGuides && !CloseGuides()) {
        Msg::warning(u"材料ガイド画面が終了できないため、リストアを中止します。\r\n材料ガイド画面を閉じてから再実行してください。"_s);
        throw SilentAbort{};
    }
    QApplication::processEvents();
    auto others = [this] {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == this || !w->isVisible() || w->isAncestorOf(this)) continue;
            // Menus and tooltips are top-level widgets to Qt too, but not screens that have to be
            // closed.
            if (qobject_cast<QMenu*>(w) || w->windowType() == Qt::ToolTip) continue;
            bool ancestor = false;
            // isAncestorOf does not look beyond a window's border, so the windows owning this
            // dialog are found by walking up its parents.
            for (QWidget* p = parentWidget(); p && !ancestor; p = p->parentWidget())
                ancestor = p->window() == w;
            if (!ancestor) out << w;
        }
        return out;
    };
    // Closing one window may bring up another, so the list is taken afresh each round. It ends
    // when a round closes nothing, or after ten.
    for (int round = 0; round < 10; ++round) {
        bool closed = false;
        for (QWidget* w : others()) {
            // close() stands first in the expression; the other way round, one success would skip
            // closing the remaining windows.
            closed = w->close() || closed;
            QApplication::processEvents();
        }
        if (!closed) break;
    }
    if (!others().isEmpty()) {
        Msg::warning(u"他画面が終了できないため、リストアを中止します。\r\n開いている画面を閉じてから再実行してください。"_s);
        throw SilentAbort{};
    }
}

void TFrmHin::RestoreClick() {
    if (OpenEstimateCount && OpenEstimateCount() > 0) {
        Msg::warning(u"開いている見積りはすべて閉じてください。"_s);
        return;
    }
    const QString current = NormalizeFolder(GetCurrentHinPath());
    if (current.isEmpty() || !QFileInfo(current).isDir()) {
        Msg::warning(u"現在使用中の品名マスタのパスが取得できません。"_s);
        return;
    }
    QString name = u"未選択"_s;
    if (const QVariant hik = mDbm.SettingsField(u"fHikCD"_s); hik.isValid() && TblHik.Active()) {
        const db::TableScope scope(TblHik);
        if (TblHik.Locate(u"fCD"_s, {hik.toInt()}))
            name = TblHik.FieldByName(u"fMei"_s).AsString().trimmed();
    }
    // Rows in edit are posted while the old tables are still in place; a refusal cancels the
    // restore.
    if (!FormCloseQuery()) return;
    CloseOtherWindows();
    QString root = HinBackupRoot();
    // Without a backup folder the dialog starts from the program folder.
    if (!QFileInfo(root).isDir()) root = programFolder();
    bool reindex = false;
    const bool restored =
        TFrmHinmeiRestore::Execute(this, name, reindex, withSeparator(root), current);
    if (restored) {
        if (MasterRestored) MasterRestored();
        if (RefreshSetEditor) RefreshSetEditor();
    }
    // Done whether or not a restore took place, as the dialog may have closed these tables. Each
    // is tried by itself, so one failure does not leave the others shut.
    for (db::Table* t : {&TblHme, &TblHin, &TblHin2}) {
        try {
            if (!t->Active()) t->Open();
        } catch (...) {
        }
    }
    ModHin->Reload();
    ModHme->Reload();
    Combo1Fill();
    Combo1Change();
    ShowCount();
}

}  // namespace qe::masters
