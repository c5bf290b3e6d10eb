// Opening estimate files: the open command, the open routine with its step-by-step upgrades of
// older files, the tax-rate and era questions, and the readers of each file extension.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <map>

#include "data/EstimateRows.h"
#include "data/Globals.h"
#include "data/GridLayout.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "editor/QE50Mis.h"
#include "formats/EstimateFormats.h"
#include "masters/QERki.h"
#include "platform/DateTime.h"
#include "platform/Msg.h"
#include "shell/FileCommands.h"
#include "shell/Kuri1.h"
#include "shell/QEmain.h"
#include "shell/QEmain_p.h"
#include "shell/ShellSeam.h"
#include "store/EstimateUpgrade.h"
#include "store/Qeio8.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;
using namespace qe::shell;

namespace qe {

namespace {

// The first entry gathers every listed extension except .tw4, so a .tw4 file shows only under the
// last entry.
const QString kOpenFilter =
    u"Tivrel ﾌｧｲﾙ (*.tq9 *.tq8 *.tq7 *.tq6 *.tq5 *.tq4 *.tq3 *.tqa *.tvl);;Tivrel 9 (*.tq9);;"
    u"Tivrel 8 (*.tq8);;Tivrel 7 (*.tq7);;Tivrel 6 (*.tq6);;"
    u"Tivrel 1-5 (*.tq5 *.tq4 *.tq3 *.tqa *.tvl);;TivrelDOSﾌｧｲﾙ(*.tw4)"_s;

// The map is kept in shellWiring(), so every caller shares one set of readers. Keys are lower-case
// extensions with their dot, and the empty key holds the reader for all others.
std::map<QString, EstimateReader>& readers() {
    return shellWiring().readers;
}

// The returned reader holds a reference to the format, not a copy, so the format must live at
// least as long as the reader's entry in the map.
EstimateReader readerOf(const formats::EstimateFormat& format) {
    return [&format](const QString& fileName, const QString& key, EstimateEditorState* state) {
        return formats::ReadAsOpened(format, fileName, key, state);
    };
}

// Clearing first also drops any reader put in through SetEstimateReader.
void defaultReaders() {
    auto& t = readers();
    t.clear();
    // The extensions with a reader of their own; every other one goes to version 3.
    for (const QString& ext :
         {u".tw4"_s, u".tq9"_s, u".tq8"_s, u".tq7"_s, u".tq6"_s, u".tq5"_s, u".tq4"_s})
        t[ext] = readerOf(formats::ReaderFormatFor(u"x"_s + ext));
    // GetEstimateReader falls back to this entry, so .tq3, .tqa and .tvl all reach it.
    t[QString()] = readerOf(formats::ReaderFormatFor(u"x.tq3"_s));
}

}  // namespace

// A chooser set in choosers() answers instead of the dialog. A cancelled dialog gives -1, so
// callers can tell it from a chosen item, whose index comes from the dialog.
int ChooseCarryOver() {
    if (const auto& f = choosers().carryOver) return f();
    TFrKuri1 dialog(FrmMain);
    return RunModal(dialog) == QDialog::Accepted ? dialog.ItemIndex() : -1;
}

// The era is appended before the dialog runs, so the editor opens with it already entered. Nothing
// is returned, so the caller can't tell whether the user kept it.
void EditEra(const QString& fMei1, int fSa1) {
    if (const auto& f = choosers().editEra) return f(fMei1, fSa1);
    if (!FrmDbm) return;
    masters::TFrmRki editor(FrmMain, FrmDbm->DbTbl);
    editor.AppendEra(fMei1, fSa1);
    RunModal(editor);
}

QStringList CommandLine() {
    if (const auto& f = choosers().commandLine) return f();
    return QCoreApplication::arguments();
}

// The defaults go in before the new reader. Otherwise the map would no longer be empty, later
// calls would skip defaultReaders, and the other extensions would be left without a reader.
void SetEstimateReader(const QString& extension, EstimateReader reader) {
    if (readers().empty()) defaultReaders();
    readers()[extension.toLower()] = std::move(reader);
}

EstimateReader GetEstimateReader(const QString& extension) {
    if (readers().empty()) defaultReaders();
    const auto it = readers().find(extension.toLower());
    return it != readers().end() ? it->second : readers()[QString()];
}

void ResetEstimateReaders() {
    defaultReaders();
}

}  // namespace qe

// OpenEstimateFile takes no name but reads OpenDialog1FileName, so the member must be set before
// the call. It is cleared first, so a cancelled dialog leaves it empty.
void TFrmMain::Open1Click() {
    const QString chosen =
        ChooseOpenFile({.parent = this, .folder = QDir::currentPath(), .filter = kOpenFilter});
    OpenDialog1FileName.clear();
    if (chosen.isEmpty()) return;
    OpenDialog1FileName = QFileInfo(chosen).absoluteFilePath();
    OpenEstimateFile(0);
    // The dialog starts in the current folder, so this makes the next one open where this file
    // was. It also happens when the file was refused, but not when opening threw.
    QDir::setCurrent(QFileInfo(OpenDialog1FileName).absolutePath());
}

void TFrmMain::SetCreateDate(db::Table& myTblKen) {
    qe::SetCreateDate(myTblKen);
}

bool TFrmMain::SetRekiKubun(db::Table& myTblKen) {
    return qe::SetRekiKubun(myTblKen);
}

// Reads the row TblKen stands on, so HeaderOn must have run first. The result is 0 for "0" or for
// a value found as fMei2 in the era table, and 2 for anything else, an empty value included.
int TFrmMain::CheckRekiKubun() {
    const QString rekiKu = FrmDbm->TblKen.FieldByName(u"fRekiKu"_s).AsString();
    if (rekiKu == u"0"_s) return 0;
    const db::TableScope rki(FrmDbm->TblRki);
    return !rekiKu.isEmpty() && rki->Locate(u"fMei2"_s, {rekiKu}) ? 0 : 2;
}

// Mode 1 takes the target path and title from the command line, mode 2 empties the stored path,
// and mode 0 leaves it alone. The result is null when the file is refused; an error closes the
// unfinished window and is thrown on.
TFrmMis* TFrmMain::OpenEstimateFile(int mode) {
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    TFrmDbm& dbm = *FrmDbm;
    WaitCursor wait;
    const db::TableScope keepKen(dbm.TblKen), keepMei(dbm.TblMei), keepKbn(dbm.TblKbn);
    const db::TableScope keepMem(dbm.TblMem), keepLog(dbm.TblMLog), keepRep(dbm.TblRep);
    // A local copy is used from here on, since the events processed below could run a command that
    // changes the member.
    const QString fileName = OpenDialog1FileName;

    if (RefuseFileHeld(dbm.TblKen, fileName)) return nullptr;

    BringGuides();
    QCoreApplication::processEvents();

    if (!mMdi->subWindowList().isEmpty() && FrmMis && FrmMis->SubWindow() &&
        FrmMis->SubWindow()->isMaximized())
        mMdi->cascadeSubWindows();

    gMem1Str.clear();
    gMem2Str.clear();
    // The window comes before the reading because its number is the key that the reader and all
    // later steps use.
    TFrmMis* w = TFrmMis::Create(mMdi);
    const QString key = w->misNo();
    // "Job.v2.TQ9" gives ".tq9". A name without an extension gives ".", which has no entry of its
    // own and so goes to the fallback reader.
    const QString ext = u'.' + QFileInfo(fileName).suffix().toLower();
    int version = 0;
    QString title;
    bool shown = false;
    try {
        EstimateEditorState state;
        // Results 1 and 2 are refusals, the first closed without a message here and the second
        // with a warning. Other values are the file's version, compared below with 500 and 600.
        version = GetEstimateReader(ext)(fileName, key, &state);
        if (version == 1) {
            closeWindow(w);
            return nullptr;
        }
        if (version == 2) {
            Msg::warning(formats::OtherVersionText() + u"\r\n"_s +
                         QDir::toNativeSeparators(fileName));
            closeWindow(w);
            return nullptr;
        }
        // The shared values are taken over only after the refusals, so a refused file never
        // changes the tree switch or the pattern number.
        TreeViewSW = qint16(state.TreeViewSW);
        MeiPatNo = qint16(state.MeiPatNo);
        gMem1Str = state.gMem1Str;
        gMem2Str = state.gMem2Str;
        const int V = version;

        db::Table& kbn = dbm.TblKbn;
        EnsureRootItem(kbn, key);

        if (V >= 600 && TreeViewSW == 1) w->Tree1->hide();
        if (V >= 600) w->CheckMeiPat(MeiPatNo);
        UpgradeEstimate(key, V);

        HeaderOn(key);
        // The answer is kept for the question at the end, but read here while the header table
        // stands on this estimate.
        const int reki = CheckRekiKubun();
        dbm.SetKouFlgAll(key);

        title = TitleOf(fileName);
        w->SetBackUpFName(BackUpName(title));
        // args[0] is the program, so args[2] is its second argument. The path is stored only if
        // that file exists; otherwise the field is cleared, though the title still comes from the
        // argument.
        if (mode == 1) {
            const QStringList args = CommandLine();
            const QString target = args.size() > 2 ? args[2] : QString();
            db::Table& h = HeaderOn(key);
            h.Edit();
            if (!target.isEmpty() && QFileInfo::exists(target))
                h.FieldByName(u"fPass"_s).SetAsString(QFileInfo(target).absoluteFilePath());
            else
                h.FieldByName(u"fPass"_s).Clear();
            h.Post();
            title = TitleOf(target);
            w->SetBackUpFName(BackUpName(title));
        } else if (mode == 2) {
            db::Table& h = HeaderOn(key);
            h.Edit();
            h.FieldByName(u"fPass"_s).SetAsString(QString());
            h.Post();
        }
        w->SetCaption(title);

        const bool recalc =
            HeaderOn(key).FieldByName(u"fKeiKu"_s).AsString() == u"1"_s || mode == 1;
        if (recalc) {
            // The window's own tables are put on the header and on row 0, the key's root item,
            // before the recalculation is handed the window.
            w->TblKen().FindKey({key});
            w->TblKbn().FindKey({key, 0});
            if (misEngine().FullRecalc) misEngine().FullRecalc(*w);
            gUndoReady = 0;
            HeaderOn(key);
        }
        if (V >= 500) {
            if (V == 500 && HeaderOn(key).FieldByName(u"fPHyo"_s).AsString().trimmed() == u"3"_s)
                FixGridData500();
            // If the grid can't be built from the window's pattern, the settings in M8DRV2B.DAT
            // are loaded for pattern 1 and that grid is built instead.
            if (!CreateMeiGrid(w->GetMeisaiPattern())) {
                LoadGridIniData(QDir(dbm.DbIni.Path()).filePath(u"M8DRV2B.DAT"_s), 1);
                CreateMeiGrid(1);
            }
        } else {
            // The grid a version-4 or version-3 file carried becomes the window's, whole; the
            // window keeps its own when the file had none.
            if (!state.gridColumns.empty()) {
                grid::WriteRows(dbm.DbPrv, key, w->GetMeisaiPattern(), state.gridColumns);
                w->CreateMeiGrid(w->GetMeisaiPattern(), TFrmMis::ColumnsFrom::OlderFile);
            }
            if (misEngine().GridDataToFileMod) misEngine().GridDataToFileMod(*w);
            const db::TableScope grd(dbm.TblGrd);
            if (grd->FindKey({key, 2, 1})) grd->Delete();
        }

        w->ShowEstimate();
        // From here on an error, for instance in one of the questions below, leaves the window
        // open.
        shown = true;
        if (mode == 1) {
            w->MarkChanged(TFrmMis::Changed::Unsaved);
            w->ShowPage(1);
            w->ShowPage(0);
        }
        if (ext == u".tw4"_s) {
            w->ShowPage(1);
            w->ShowPage(0);
        }
        EstimateButtonsOn();
        ShowChild(mMdi, w->SubWindow());

        // Questions about the opened estimate come once it is on screen.
        const QVariant rate = Drv(u"fZRitsu"_s);
        // With 10 in the settings and 8 in the estimate the question appears, and Yes writes 10.
        // Equal rates ask nothing, because the conditions stop before the confirm.
        db::Table& h = HeaderOn(key);
        // Without a rate in the settings there is nothing to change the estimate's rate to.
        if (rate.isValid() && rate.toInt() != h.FieldByName(u"fZRitsu"_s).AsInteger() &&
            Msg::confirm(u"\r\n消費税率が現在の値と違います。消費税率を変更しますか？"_s) ==
                MsgResult::Yes) {
            h.Edit();
            h.FieldByName(u"fZRitsu"_s).SetAsInteger(rate.toInt());
            h.Post();
            // The rate was posted through the data module's table, so the window's table must
            // reread the row. Its OnValidate is then called by hand, since no edit in the window's
            // own field would set it off.
            w->TblKen().Refresh();
            db::Field& zRitsu = w->TblKen().FieldByName(u"fZRitsu"_s);
            if (zRitsu.OnValidate) zRitsu.OnValidate(zRitsu);
        }
        if (reki == 2 &&
            Msg::confirm(
                u"元号ファイルに登録されていない元号が使用されています。この元号を登録しますか？"_s) ==
                MsgResult::Yes) {
            db::Table& hh = HeaderOn(key);
            EditEra(hh.FieldByName(u"fNengo2"_s).AsString(), hh.FieldByName(u"fWa2"_s).AsInteger());
            // Runs after the era editor however it was closed, so an era added there can appear in
            // the window's list.
            w->SetRekiComboBox();
        }
    } catch (...) {
        // A window whose estimate never came up whole is not left behind.
        if (!shown) closeWindow(w);
        throw;
    }
    return w;
}
