// The browser's commands: status texts, opening, the folder and its tree, the filter and
// layout dialogs, marks, and the list commands (delete to the trash, the two name searches,
// the CSV list).
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>

#include "data/QETbl.h"
#include "db/Table.h"
#include "lists/QEPg7.h"
#include "platform/CsvWriter.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "platform/SystemError.h"
#include "platform/TextMatch.h"
#include "platform/Trash.h"
#include "shell/DirIni.h"
#include "shell/DirSel4.h"
#include "shell/DirSelB.h"
#include "widgets/Choosers.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// A name from a master of the table database by its code; empty when there is none.
QString masterName(const QString& table, const QString& key, int code,
                   std::initializer_list<const char16_t*> names, bool* found = nullptr) {
    // The flag is cleared before anything can return, so a caller sees false both when there is no
    // table database and when no record has the code.
    if (found) *found = false;
    if (!FrmDbm) return {};
    db::Table t(FrmDbm->DbTbl, table);
    t.Open();
    QString name;
    if (t.Locate(key, {code})) {
        // Found means the record exists, even if its name fields are all blank. The fields are
        // tried in the order given: with fTei1 blank and fTei2 filled, the result is fTei2.
        if (found) *found = true;
        for (const char16_t* field : names) {
            name = t.FieldByName(QString::fromUtf16(field)).AsString();
            if (!name.isEmpty()) break;
        }
    }
    t.Close();
    return name;
}

}  // namespace

// ---- status

void TFrmHyo4::UpdateStatus() {
    // Reads the filter, the search texts and the counts and changes none of them, so callers set
    // those first and call this afterwards.
    const HyoFilter& f = List.filter;
    QString counts = u"全ファイル数＝"_s + QString::number(LFilesList.size()) +
                     u" : 対象ファイル数＝"_s + QString::number(fileCnt);
    QString text;
    if (!f.SelectFlg) {
        text = u"全て表示"_s;
        StHyoji1->hide();
    } else {
        if (f.gJyuKu != 0) {
            text += u"（受注区分："_s;
            static const char16_t* const kJyu[] = {u"未定） ", u"受注） ", u"失注） ", u"請求前） ",
                                                   u"請求済） "};
            // The codes count from 1 and the texts from 0: code 3 takes kJyu[2]. The range test
            // keeps a code outside 1 to 5 from indexing past the table.
            if (f.gJyuKu >= 1 && f.gJyuKu <= 5) text += QString::fromUtf16(kJyu[f.gJyuKu - 1]);
        }
        if (f.gMisKu != 0) {
            text += u"（見積区分："_s;
            static const char16_t* const kMis[] = {u"見積） ", u"請求） ", u"その他） "};
            if (f.gMisKu >= 1 && f.gMisKu <= 3) text += QString::fromUtf16(kMis[f.gMisKu - 1]);
        }
        if (f.gStrYMD != 0) {
            const auto n = [](int v) { return QString::number(v); };
            // The dates are yyyymmdd numbers. For 20240315, dividing by 10000 gives 2024, 20240315
            // / 100 % 100 gives 3 and % 100 gives 15.
            text += u"（提出日："_s + n(f.gStrYMD / 10000) + u"/"_s + n(f.gStrYMD / 100 % 100) +
                    u"/"_s + n(f.gStrYMD % 100) + u"～"_s + n(f.gEndYMD / 10000) + u" /"_s +
                    n(f.gEndYMD / 100 % 100) + u"/"_s + n(f.gEndYMD % 100) + u"） "_s;
        }
        if (f.gTeiCD != 0) {
            bool found = false;
            const QString name =
                masterName(u"M8TIS.DB"_s, u"fTeiCD"_s, f.gTeiCD, {u"fTei1", u"fTei2"}, &found);
            text += u"（提出先："_s;
            if (found) text += name + u"） "_s;
        }
        if (f.gTanCD != 0)
            text += u"（担当："_s + masterName(u"M10TNT.DB"_s, u"fTanCD"_s, f.gTanCD, {u"fTMei"}) +
                    u"） "_s;
        if (f.gSyaCD != 0)
            text += u"（自社："_s + masterName(u"M10SYA.db"_s, u"fCD"_s, f.gSyaCD, {u"fMei1"}) +
                    u"） "_s;
        if (!gKMei.isEmpty()) {
            text += u"（工事名："_s + gKMei + u"）"_s;
            // The hit count is the number of rows left in the list, so the rows must already be
            // narrowed when this runs; filterRows removes them first.
            counts += u" : 検索結果＝"_s + QString::number(List.allFileCnt());
        }
        if (!gTMei.isEmpty()) {
            text += u"（提出先名："_s + gTMei + u"）"_s;
            counts += u" : 検索結果＝"_s + QString::number(List.allFileCnt());
        }
        QStringList kinds;
        if (f.gFileSelTq9) kinds << u"tq9"_s;
        if (f.gFileSelTq8) kinds << u"tq8"_s;
        if (f.gFileSelTq17) kinds << u"tq1-7"_s;
        if (!kinds.isEmpty()) text += u"（ファイルの種類："_s + kinds.join(u"、"_s) + u"）"_s;
        // SelectFlg can be on with no condition set. The text is then the same as without a
        // filter, and the banner is hidden.
        if (text.isEmpty()) {
            text = u"全て表示"_s;
            StHyoji1->hide();
        } else {
            StHyoji1->setText(u"　表示設定中　"_s + text);
            StHyoji1->show();
        }
    }
    // Added after the banner was filled, so the reading limit shows in Panel0 but not in StHyoji1.
    if (maxCnt > 0)
        text += u"　１回の読込件数最大"_s + QString::number(maxCnt) +
                u"件（次のファイル…次へ、前のファイル…前へ）"_s;
    Panel0->setText(text);
    Panel1->setText(counts);
}

// ---- opening

void TFrmHyo4::btnOpenClick() {
    // The dialog is accepted only for a row that is not marked damaged, has a full path and names
    // an existing file; otherwise it stays open.
    if (List.allFileCnt() == 0) {
        QApplication::beep();
        return;
    }
    const int row = CurrentRow();
    if (!List.GetCellByLogical(hcDamaged, row).trimmed().isEmpty()) {
        Msg::warning(u"この見積書は破損している可能性があります。"_s);
        return;
    }
    const QString path = List.GetFullPathFromRow(row);
    if (path.isEmpty()) {
        Msg::warning(u"ファイルパスを生成できません（フォルダ名／ファイル名が空です）。"_s);
        return;
    }
    if (!QFileInfo(path).isFile()) {
        Msg::warning(u"ファイルが見つかりません：\r\n"_s + path);
        return;
    }
    // The box's text goes into the history before the box is cleared below, as it would be lost
    // afterwards.
    mSettings.AddFolderHistory(eFldName->currentText(),
                               FStartupRootPath.isEmpty() ? RootPath : FStartupRootPath);
    {
        // Clearing and refilling the box would emit its change signals for folders nobody chose,
        // so they are held back until the block ends.
        const QSignalBlocker block(eFldName);
        eFldName->clear();
        eFldName->addItems(mSettings.FolderHistory());
        eFldName->setCurrentIndex(0);
    }
    accept();
}

// Accepting and rejecting both end here. mClosed lets the settings be saved once even if this is
// called again, and with BackUpFlg set they are not saved at all.
void TFrmHyo4::done(int result) {
    if (!mClosed) {
        mClosed = true;
        if (!BackUpFlg) SaveHyoSettings();
    }
    QDialog::done(result);
}

void TFrmHyo4::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);  // rejects, which saves
}

// Takes the present state of the widgets into mView before writing. A hidden tree is stored with
// width 0.
bool TFrmHyo4::SaveHyoSettings() {
    mView.subFolders = CbSubFld->isChecked();
    mView.treeShown = ToolButtonTree->isChecked();
    mView.treeWidth = mView.treeShown ? ShellTreeView1->width() : 0;
    return mSettings.SaveHyoSettings(List, mView);
}

// ---- folder

void TFrmHyo4::newRoot(const QString& folder) {
    // Shared by the typed folder and the tree. The work name search is dropped before the status
    // is built, since the newly read list is no longer its result.
    RootPath = FolderWithSlash(folder);
    eFldName->setEditText(RootPath);
    gKMei.clear();
    UpdateStatus();
    DisplayQEFiles2();
}

void TFrmHyo4::btnFolderClick() {
    const QString chosen =
        ChooseFolder(this, u"見積書の保管フォルダを選択して下さい。"_s, eFldName->currentText());
    // An empty answer means nothing was chosen; the root and the list stay as they are.
    if (chosen.isEmpty()) return;
    RootPath = FolderWithSlash(chosen);
    DisplayQEFiles2();
}

void TFrmHyo4::eFldNameClick() {
    // A missing folder's message takes the focus from the box, whose end of editing would take
    // the same text again under it.
    if (mTakingFolder) return;
    mTakingFolder = true;
    // Clears the flag on each way out, including the early returns below and an exception; left
    // set, it would make the box ignore later entries.
    const ScopeExit done([this] { mTakingFolder = false; });
    const QString text = eFldName->currentText();
    // Both sides get their closing slash first, so "/data/a" and "/data/a/" count as the same
    // folder and the list is not read again.
    if (FolderWithSlash(text.trimmed()) == FolderWithSlash(RootPath.trimmed())) return;
    const QString folder = FolderWithoutSlash(text);
    if (folder.isEmpty()) return;
    if (QFileInfo(folder).isDir()) {
        newRoot(folder);
        return;
    }
    Msg::warning(u"指定されたフォルダが見つかりません。\r\n"_s + folder);
    // The box goes back to the folder whose files are listed, so the two do not disagree.
    eFldName->setEditText(RootPath);
}

void TFrmHyo4::ShellTreeView1Change(const QString& folder) {
    if (FIgnoreTreeChange || folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    if (FolderWithSlash(folder) == FolderWithSlash(RootPath)) return;
    // Reading the new folder may move the tree; the flag keeps such a move from starting another
    // reading from inside this one.
    FIgnoreTreeChange = true;
    newRoot(folder);
    FIgnoreTreeChange = false;
}

void TFrmHyo4::ToolButtonTreeClick(bool down) {
    ToolButtonTree->setChecked(down);
    // Set before the check box is changed, because CbSubFldClick returns at once while the tree is
    // shown. Tree and subfolders exclude each other: the box is cleared either way and can be
    // ticked only without the tree.
    mView.treeShown = down;
    CbSubFld->setChecked(false);
    CbSubFld->setEnabled(!down);
    mView.subFolders = false;
    ShellTreeView1->setVisible(down);
    if (down) {
        // A tree last stored with width 0 would open invisible. In a splitter 1000 wide it gets
        // 400 and the list 600; in one narrower than 400 the list still gets 1.
        if (ShellTreeView1->width() < 1 || Splitter1->sizes().value(0) < 1)
            Splitter1->setSizes({400, std::max(1, Splitter1->width() - 400)});
        // MoveTo selects a folder in the tree, and the flag keeps that from being taken as the
        // user's choice.
        FIgnoreTreeChange = true;
        ShellTreeView1->MoveTo(RootPath);
        ShellTreeView1->setFocus();
        FIgnoreTreeChange = false;
    }
    gKMei.clear();
    UpdateStatus();
    DisplayQEFiles2();
}

void TFrmHyo4::CbSubFldClick() {
    if (mView.treeShown) return;
    mView.subFolders = CbSubFld->isChecked();
    gKMei.clear();
    UpdateStatus();
    DisplayQEFiles2();
}

// ---- filter and layout

void TFrmHyo4::btnKenClick() {
    // The dialog writes its entries into List.filter itself when confirmed. SelectFlg is not its
    // business and is set here, or the conditions would not show in the status.
    TFrmSibo dialog(List.filter, this);
    if (RunModal(dialog) != QDialog::Accepted) return;
    List.filter.SelectFlg = true;
    gKMei.clear();
    gTMei.clear();
    UpdateStatus();
    SaveHyoSettings();
    DisplayQEFiles2();
}

void TFrmHyo4::btnClearClick() {
    HyoFilter& f = List.filter;
    f.SelectFlg = false;
    f.gJyuKu = f.gMisKu = 0;
    f.gStrYMD = f.gEndYMD = 0;
    f.gTeiCD = f.gTanCD = f.gSyaCD = 0;
    f.gFileSelTq9 = f.gFileSelTq8 = f.gFileSelTq17 = true;
    // The string form has to follow the flags: TFrmSibo sets the flags from it when it opens and
    // would otherwise bring back the old file kinds.
    f.SyncExtStrFromFilterFlags();
    gKMei.clear();
    gTMei.clear();
    UpdateStatus();
    SaveHyoSettings();
    DisplayQEFiles2();
}

void TFrmHyo4::BtnViewSetClick() {
    HyoColumnLayout& L = List.layout;
    // A false result ends here, with nothing applied or saved.
    if (!TFrmHyoIni::Execute(this, L.HyoColVisible, L.HyoColWidth, L.HyoColOrder)) return;
    List.ApplyColumnLayout();
    applyGridWidths();
    StrGrd1->viewport()->update();
    DisplayQEFiles2();
    SaveHyoSettings();
}

void TFrmHyo4::BtnIniHabaClick() {
    mSettings.ResetLayout(List, mView);
    applyViewState();
    applyGridWidths();
    SetSortLabel();
    DisplayQEFiles2();
}

void TFrmHyo4::TitleClick(int gridCol) {
    // Logical column 0 cannot be sorted by.
    if (List.GridToLog(gridCol) == 0) return;
    List.ClearMarks();
    // The anchor is a row number, and after sorting that number would stand for another estimate.
    List.MarkAnchor = 0;
    List.TitleClick(gridCol);
    SetSortLabel();
}

// ---- marks

void TFrmHyo4::GridMouseDown(int row, int col, Qt::KeyboardModifiers keys) {
    // Marks are set in column 0 alone. A click in another column, on the title (row 0) or below
    // the last row removes them all.
    if (col != 0 || row < 1 || row > List.allFileCnt()) {
        List.ClearMarks();
        List.MarkAnchor = 0;
        StrGrd1->viewport()->update();
        return;
    }
    const int anchor = List.MarkAnchor;
    if ((keys & Qt::ShiftModifier) && anchor > 0) {
        // Works in both directions: with the anchor at 3 and a click on 7, or the reverse, rows 3
        // to 7 are marked. Marks outside the range stay.
        for (int r = std::min(anchor, row); r <= std::max(anchor, row); ++r)
            List.SetMarked(r, true);
    } else {
        // Ctrl adds this row to the marks; a plain click leaves it as the only one.
        List.SetMarked(row, true);
        if (!(keys & Qt::ControlModifier))
            for (int r = 1; r <= List.allFileCnt(); ++r)
                if (r != row) List.SetMarked(r, false);
    }
    SetCurrentRow(row);
    // The clicked row is the start of the next Shift range, also after a Shift click.
    List.MarkAnchor = row;
    StrGrd1->viewport()->update();
}

void TFrmHyo4::GridMouseUp(Qt::MouseButton button) {
    for (int c = 1; c < List.GridColCount(); ++c) {
        const int w = StrGrd1->columnWidth(c);
        const int k = List.GridToLog(c);
        // A column with width 0 keeps its stored width, so it comes back at its old size when
        // shown again. Widths above 2000 are stored as 2000.
        if (k > 0 && w > 0) List.layout.HyoColWidth[size_t(k)] = uint16_t(std::min(w, 2000));
    }
    if (button == Qt::LeftButton && !BackUpFlg) SaveHyoSettings();
    StrGrd1->viewport()->update();
}

bool TFrmHyo4::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the folder box takes the folder; it must not reach the default button.
    if ((watched == eFldName || watched == eFldName->lineEdit()) &&
        event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true ends the key here; passed on, it would also press the dialog's
            // default button.
            runGuarded([this] { eFldNameClick(); });
            return true;
        }
    }
    // Column widths dragged in the title row are kept as soon as the mouse is let go.
    if (watched == StrGrd1->horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            List.ClearMarks();
            List.MarkAnchor = 0;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto button = static_cast<QMouseEvent*>(event)->button();
            runGuarded([&] { GridMouseUp(button); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- list commands

void TFrmHyo4::BtnDeleteClick() {
    if (List.allFileCnt() == 0) return;
    const int row = CurrentRow();
    const QString name = List.GetCellByLogical(hcFileName, row).trimmed();
    if (name.isEmpty()) return;
    if (Msg::confirm(u"\r\nファイル '"_s + name + u"'"_s + u" を削除しますか？"_s,
                     MsgButtons::YesNo) != MsgResult::Yes)
        return;
    const QString path = List.GetFullPathFromRow(row);
    if (path.isEmpty()) return;
    // The one file named, never a pattern; the trash where there is one.
    if (!MoveToTrash(path) && ::unlink(QFile::encodeName(path).constData()) != 0) {
        // errno is read straight after the failed unlink, before another call can change it.
        const QString why = SystemErrorText(errno);
        Msg::error(
            u"ファイル \"%1\" を削除できません。%2"_s.arg(QDir::toNativeSeparators(path), why));
        return;
    }
    // The row goes only once the file is gone; a refusal or an error above leaves the list
    // unchanged.
    List.RemoveRow(row);
    UpdateButtons();
}

void TFrmHyo4::filterRows(int col1, int col2, const QString& text) {
    // Runs from the bottom up because removing a row moves those below it. With row 4 removed, the
    // old row 5 takes its number but has already been tested.
    for (int row = List.allFileCnt(); row >= 1; --row) {
        QString cell = List.GetCellByLogical(col1, row);
        // The two parts are joined before the test, so a name split over both columns is found
        // too.
        if (col2 > 0) cell += List.GetCellByLogical(col2, row);
        if (!ContainsText(cell, text, MatchRule::AsciiCaseFold)) List.RemoveRow(row);
    }
    UpdateButtons();
    UpdateStatus();
}

void TFrmHyo4::Button1Click() {
    QString text = gKMei;
    if (!InputText(this, u"工事名検索"_s, u"工事名に含まれる文字を入力して下さい。"_s, text) ||
        text.isEmpty())
        return;
    // Without this UpdateStatus would report that everything is shown. The search works on the
    // rows now in the list and reads no folder; cancelling or an empty text changes nothing.
    List.filter.SelectFlg = true;
    gTMei.clear();
    gKMei = text;
    filterRows(hcKMei, 0, text);
}

void TFrmHyo4::Button2Click() {
    QString text = gTMei;
    if (!InputText(this, u"提出先名検索"_s, u"提出先名上、下に含まれる文字を入力して下さい。"_s,
                   text) ||
        text.isEmpty())
        return;
    List.filter.SelectFlg = true;
    // One search text is kept at a time, so the status names the latest search.
    gKMei.clear();
    gTMei = text;
    filterRows(hcTei1, hcTei2, text);
}

void TFrmHyo4::BtExpCsvClick() {
    if (List.allFileCnt() == 0) return;
    const QString path = ChooseSaveFile({.parent = this,
                                         .folder = QDir::currentPath(),
                                         .proposed = u"見積一覧.csv"_s,
                                         .filter = u"CSV ファイル (*.csv)"_s,
                                         .defaultSuffix = u"csv"_s});
    if (path.isEmpty()) return;
    CsvWriter csv;
    QStringList line{u"No"_s};
    // Titles and cells both go through GridToLog, so the file has the columns in the order of the
    // grid and each value stands under its own title. Column 0 is replaced by the row number.
    for (int c = 1; c < List.GridColCount(); ++c) line << HyoColumnTitle(List.GridToLog(c));
    csv.AddLine(line);
    for (int row = 1; row <= List.allFileCnt(); ++row) {
        line = {QString::number(row)};
        for (int c = 1; c < List.GridColCount(); ++c)
            line << List.GetCellByLogical(List.GridToLog(c), row);
        csv.AddLine(line);
    }
    csv.Save(path);
    Msg::info(u"処理終了"_s);
}

// ---- the estimate list

void TFrmHyo4::btnPrtClick() {
    // The list dialog takes the database module by reference, so without one it cannot be opened.
    if (!FrmDbm) return;
    TFrmPg7 dialog(*FrmDbm, List, eFldName->currentText(), this);
    RunModal(dialog);
}
