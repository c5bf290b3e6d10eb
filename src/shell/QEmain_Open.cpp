// Opening estimate files: the open command, the open routine with its step-by-step upgrades of
// older files, the tax-rate and era questions, and the readers of each file extension.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <map>

#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "editor/QE50Mis.h"
#include "platform/DateTime.h"
#include "platform/Msg.h"
#include "shell/FileCommands.h"
#include "shell/Kuri1.h"
#include "shell/QEmain.h"
#include "shell/QEmain_p.h"
#include "store/Qeio8.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;
using namespace qe::shell;

namespace qe {

namespace {

// The colour value that stands for no colour.
constexpr int kNoColor = 536870911;

const QString kOpenFilter =
    u"Tivrel ﾌｧｲﾙ (*.tq9 *.tq8 *.tq7 *.tq6 *.tq5 *.tq4 *.tq3 *.tqa *.tvl);;Tivrel 9 (*.tq9);;"
    u"Tivrel 8 (*.tq8);;Tivrel 7 (*.tq7);;Tivrel 6 (*.tq6);;"
    u"Tivrel 1-5 (*.tq5 *.tq4 *.tq3 *.tqa *.tvl);;TivrelDOSﾌｧｲﾙ(*.tw4)"_s;

FileCommandHooks defaultHooks() {
    FileCommandHooks h;
    h.chooseOpenFile = [](const QString& folder) {
        QFileDialog dialog(FrmMain, QString(), folder, kOpenFilter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::ReadOnly, false);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    h.chooseSaveFile = [](const QString& folder, const QString& proposedName, const QString& filter,
                          const QString& defaultSuffix) {
        QFileDialog dialog(FrmMain, QString(), folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        dialog.selectFile(proposedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    h.inputQuery = [](const QString& title, const QString& prompt, QString& text) {
        bool ok = false;
        const QString r =
            QInputDialog::getText(FrmMain, title, prompt, QLineEdit::Normal, text, &ok);
        if (ok) text = r;
        return ok;
    };
    h.chooseCarryOver = [] {
        TFrKuri1 dialog(FrmMain);
        return dialog.exec() == QDialog::Accepted ? dialog.ItemIndex() : -1;
    };
    // The era editor belongs to the masters; until it is there the question changes nothing.
    h.editEra = [](const QString&, int) {};
    h.commandLine = [] { return QCoreApplication::arguments(); };
    return h;
}

// Older and sibling formats are read by their own unit; until it is there they are refused.
int refuseFormat(const QString& fileName, const QString&, EstimateEditorState*) {
    Msg::warning(u"\r\n"_s + FileNameOf(fileName) +
                 u" は読み込めません。この形式のﾌｧｲﾙにはまだ対応していません"_s);
    return 1;
}

std::map<QString, EstimateReader>& readers() {
    static std::map<QString, EstimateReader> table;
    return table;
}

void defaultReaders() {
    auto& t = readers();
    t.clear();
    t[u".tq9"_s] = ReadEstimateFileV9;
    t[u".tq8"_s] = ReadEstimateFileV9;
    for (const QString& ext : {u".tw4"_s, u".tq7"_s, u".tq6"_s, u".tq5"_s, u".tq4"_s, QString()})
        t[ext] = refuseFormat;
}

}  // namespace

FileCommandHooks& fileCommandHooks() {
    static FileCommandHooks hooks = defaultHooks();
    return hooks;
}

void resetFileCommandHooks() {
    fileCommandHooks() = defaultHooks();
}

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

void RecalcItemTotals(const QString& misNo) {
    // Children before parents: each item's total is final before its link line is read.
    std::map<int, std::vector<int>> children;
    {
        db::Table kbn(FrmDbm->DbPrv, u"M10KBN.DB"_s);
        kbn.Open();
        kbn.SetRange({misNo}, {misNo});
        for (kbn.First(); !kbn.Eof(); kbn.Next()) {
            const int no = kbn.FieldByName(u"fKouNo"_s).AsInteger();
            if (no != 0) children[kbn.FieldByName(u"fOKouNo"_s).AsInteger()].push_back(no);
        }
    }
    std::vector<int> order;
    QSet<int> visited;
    std::function<void(int)> walk = [&](int parent) {
        visited.insert(parent);
        for (int child : children[parent])
            if (!visited.contains(child)) walk(child);
        order.push_back(parent);
    };
    walk(0);
    for (int kouNo : order) FrmDbm->KouKinCalc(misNo, kouNo);
}

}  // namespace qe

void TFrmMain::Open1Click() {
    const QString chosen = fileCommandHooks().chooseOpenFile(QDir::currentPath());
    OpenDialog1FileName.clear();
    if (chosen.isEmpty()) return;
    OpenDialog1FileName = QFileInfo(chosen).absoluteFilePath();
    OpenEstimateFile(0);
    QDir::setCurrent(QFileInfo(OpenDialog1FileName).absolutePath());
}

void TFrmMain::SetCreateDate(db::Table& myTblKen) {
    const int yy = myTblKen.FieldByName(u"fYY1"_s).AsInteger();
    const int mm = myTblKen.FieldByName(u"fMM1"_s).AsInteger();
    const int dd = myTblKen.FieldByName(u"fDD1"_s).AsInteger();
    if (yy < 1 || yy > 9999 || mm < 1 || mm > 12 || dd < 1 || dd > 31) return;
    // A day beyond the month's end runs on into the next month, as the date encoding did not;
    // such a date is left alone.
    const QDate date(yy, mm, dd);
    if (!date.isValid()) return;
    myTblKen.FieldByName(u"fCrDate"_s).SetAsDateTime(toTDateTime(date));
}

bool TFrmMain::SetRekiKubun(db::Table& myTblKen) {
    db::Table& rki = FrmDbm->TblRki;
    const db::TableScope held(rki);
    const QString nengo2 = myTblKen.FieldByName(u"fNengo2"_s).AsString();
    const int yy2 = myTblKen.FieldByName(u"fYY2"_s).AsInteger();
    const int wa2 = myTblKen.FieldByName(u"fWa2"_s).AsInteger();
    QString s;
    int offset = 0;
    if (nengo2.isEmpty() && yy2 > 999) s = u"0"_s;
    if (s.isEmpty() && wa2 == 0 && nengo2.isEmpty()) s = u"0"_s;
    if (s.isEmpty() && yy2 - wa2 > 999) s = u"0"_s;
    if (s.isEmpty() && rki.Locate(u"fMei1"_s, {nengo2})) {
        s = rki.FieldByName(u"fMei2"_s).AsString();
        offset = rki.FieldByName(u"fSa1"_s).AsInteger();
    }
    if (s.isEmpty() && rki.Locate(u"fSa1"_s, {wa2})) {
        s = rki.FieldByName(u"fMei2"_s).AsString();
        offset = rki.FieldByName(u"fSa1"_s).AsInteger();
    }
    if (s.isEmpty()) return false;
    if (!myTblKen.Editing()) myTblKen.Edit();
    myTblKen.FieldByName(u"fRekiKu"_s).SetAsString(s);
    myTblKen.FieldByName(u"fYY2"_s).SetAsInteger(yy2 - wa2 + offset);
    myTblKen.FieldByName(u"fWa2"_s).SetAsInteger(offset);
    myTblKen.Post();
    return true;
}

int TFrmMain::CheckRekiKubun() {
    const QString rekiKu = FrmDbm->TblKen.FieldByName(u"fRekiKu"_s).AsString();
    if (rekiKu == u"0"_s) return 0;
    const db::TableScope rki(FrmDbm->TblRki);
    return !rekiKu.isEmpty() && rki->Locate(u"fMei2"_s, {rekiKu}) ? 0 : 2;
}

TFrmMis* TFrmMain::OpenEstimateFile(int mode) {
    if (!FrmDbm) throw AppError(u"The data module is not running"_s);
    TFrmDbm& dbm = *FrmDbm;
    WaitCursor wait;
    const db::TableScope keepKen(dbm.TblKen), keepMei(dbm.TblMei), keepKbn(dbm.TblKbn);
    const db::TableScope keepMem(dbm.TblMem), keepLog(dbm.TblMLog), keepRep(dbm.TblRep);
    const QString fileName = OpenDialog1FileName;

    // Every open estimate is checked, not only those after the cursor's row.
    db::Table& ken = dbm.TblKen;
    if (!ken.IndexName().isEmpty()) ken.SetIndexName({});
    const QString wanted = fileName.toUpper();
    for (ken.First(); !ken.Eof(); ken.Next()) {
        const QString pass = ken.FieldByName(u"fPass"_s).AsString();
        if (!pass.isEmpty() && pass.toUpper() == wanted) {
            Msg::warning(u"ﾌｧｲﾙ "_s + FileNameOf(fileName) + u" は既に開かれています"_s,
                         MsgButtons::YesOnly);
            return nullptr;
        }
    }

    for (int guide : {1, 2})
        if ((guide == 1 ? CreateGide1() : CreateGide2()) && !action(u"MnAutoG"_s)->isChecked())
            GuideItemClick(guide);
    QCoreApplication::processEvents();

    if (!mMdi->subWindowList().isEmpty() && FrmMis && FrmMis->SubWindow() &&
        FrmMis->SubWindow()->isMaximized())
        mMdi->cascadeSubWindows();

    gMem1Str.clear();
    gMem2Str.clear();
    TFrmMis* w = TFrmMis::Create(mMdi);
    const QString key = w->Name();
    const QString ext = u'.' + QFileInfo(fileName).suffix().toLower();
    int version = 0;
    QString title;
    bool shown = false;
    try {
        EstimateEditorState state;
        version = GetEstimateReader(ext)(fileName, key, &state);
        if (version == 1) {
            closeWindow(w);
            return nullptr;
        }
        if (version == 2) {
            Msg::warning(
                u"選択したTivrelのﾌｧｲﾙはﾊﾞｰｼﾞｮﾝが違います。このｱﾌﾟﾘｹｰｼｮﾝでは使用できません。"_s);
            closeWindow(w);
            return nullptr;
        }
        TreeViewSW = qint16(state.TreeViewSW);
        MeiPatNo = qint16(state.MeiPatNo);
        gMem1Str = state.gMem1Str;
        gMem2Str = state.gMem2Str;
        const int V = version;

        db::Table& kbn = dbm.TblKbn;
        kbn.Open();
        kbn.SetIndexName({});
        if (!kbn.FindKey({key, 0})) {
            kbn.Append();
            kbn.FieldByName(u"fMisNo"_s).SetAsString(key);
            kbn.FieldByName(u"fKouNo"_s).SetAsInteger(0);
            kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
            kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
            ZeroNumericNulls(kbn);
            kbn.Post();
        }

        if (V >= 100 && V <= 109) {
            dbm.SetKingakuHasu(key);
            HeaderOn(key);
            dbm.RecordChk(0);
        }
        if (V >= 600 && TreeViewSW == 1) w->Tree1->hide();
        if (V >= 600) w->CheckMeiPat(MeiPatNo);
        if (V < 600) {
            db::Table& h = HeaderOn(key);
            h.Edit();
            h.FieldByName(u"fYusen"_s).SetAsString(Drv(u"fYusen"_s).toString());
            h.FieldByName(u"fTanKu"_s).SetAsString(u"1"_s);
            if (V < 500) SetCreateDate(h);
            h.Post();
            // Items that hung under 999 in the old files are out of use under 1000.
            std::vector<int> moved;
            kbn.Open();
            kbn.SetIndexName({});
            kbn.SetRange({key}, {key});
            for (kbn.First(); !kbn.Eof(); kbn.Next())
                if (kbn.FieldByName(u"fOKouNo"_s).AsInteger() == 999)
                    moved.push_back(kbn.FieldByName(u"fKouNo"_s).AsInteger());
            kbn.CancelRange();
            for (int no : moved) {
                kbn.SetIndexName({});
                if (!kbn.FindKey({key, no})) continue;
                kbn.Edit();
                kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(1000);
                kbn.Post();
                kbn.SetIndexName(u"KbnIX2"_s);
                dbm.SetKouFlg(key, no, 0);
                kbn.SetIndexName({});
            }
            kbn.Open();
            kbn.SetIndexName({});
            kbn.FindKey({key, 0});
        }
        {
            db::Table& h = HeaderOn(key);
            const db::Field& cr = h.FieldByName(u"fCrDate"_s);
            const db::Field& ed = h.FieldByName(u"fEdDate"_s);
            const double crDate = cr.IsNull() ? 0 : cr.AsDateTime();
            const double edDate = ed.IsNull() ? 0 : ed.AsDateTime();
            if (crDate == 0 && edDate != 0) {
                h.Edit();
                h.FieldByName(u"fCrDate"_s).SetAsDateTime(edDate);
                h.Post();
            }
        }
        if (V < 500) {
            HeaderOn(key);
            dbm.BuKakeKeiSet(0);
        }
        if (V < 700) {
            db::Table& h = HeaderOn(key);
            h.Edit();
            h.FieldByName(u"fKinHa"_s).SetAsInteger(gKinHa);
            h.FieldByName(u"fTaniPer"_s).SetAsInteger(gTaniPer);
            h.Post();
            dbm.SetBukakeGoukei(key);
            dbm.BukakeSyoukeiPageCalc(key);
            dbm.SetZeroToNewField(key);
        }
        if (V < 703) dbm.SetBukakeTanka(key);
        if (V < 800) {
            SetRekiKubun(HeaderOn(key));
            db::Table& h = HeaderOn(key);
            h.Edit();
            h.FieldByName(u"fPrtColor1"_s).SetAsInteger(kNoColor);
            h.FieldByName(u"fPrtColor2"_s).SetAsInteger(kNoColor);
            h.Post();
        }

        HeaderOn(key);
        const int reki = CheckRekiKubun();
        dbm.SetKouFlgAll(key);

        title = TitleOf(fileName);
        w->SetBackUpFName(BackUpName(title));
        if (mode == 1) {
            const QStringList args = fileCommandHooks().commandLine();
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
            w->TblKen().FindKey({key});
            w->TblKbn().FindKey({key, 0});
            if (misEngine().FullRecalc) misEngine().FullRecalc(*w);
            gUndoReady = 0;
            HeaderOn(key);
        }
        if (V >= 500) {
            if (V == 500 && HeaderOn(key).FieldByName(u"fPHyo"_s).AsString().trimmed() == u"3"_s)
                FixGridData500();
            if (!CreateMeiGrid(w->GetMeisaiPattern())) {
                LoadGridIniData(QDir(dbm.DbIni.Path()).filePath(u"M8DRV2B.DAT"_s), 1);
                CreateMeiGrid(1);
            }
        } else {
            if (misEngine().GridDataToFileMod) misEngine().GridDataToFileMod(*w);
            const db::TableScope grd(dbm.TblGrd);
            if (grd->FindKey({key, 2, 1})) grd->Delete();
        }

        w->ShowEstimate();
        shown = true;
        if (mode == 1) {
            w->SaveFlg = true;
            w->ShowPage(1);
            w->ShowPage(0);
        }
        if (ext == u".tw4"_s) {
            w->ShowPage(1);
            w->ShowPage(0);
        }
        for (const char16_t* name : {u"SpSave", u"SpPrt", u"SpHaba", u"SpKin", u"SpSai", u"SpFuku",
                                     u"SpMail", u"SpDEdit", u"SpFuEdit"})
            if (QAction* a = action(QString::fromUtf16(name))) a->setEnabled(true);
        ShowChild(mMdi, w->SubWindow());

        // Questions about the opened estimate come once it is on screen.
        const QVariant rate = Drv(u"fZRitsu"_s);
        db::Table& h = HeaderOn(key);
        // Without a rate in the settings there is nothing to change the estimate's rate to.
        if (rate.isValid() && rate.toInt() != h.FieldByName(u"fZRitsu"_s).AsInteger() &&
            Msg::confirm(u"\r\n消費税率が現在の値と違います。消費税率を変更しますか？"_s) ==
                MsgResult::Yes) {
            h.Edit();
            h.FieldByName(u"fZRitsu"_s).SetAsInteger(rate.toInt());
            h.Post();
            w->TblKen().Refresh();
            db::Field& zRitsu = w->TblKen().FieldByName(u"fZRitsu"_s);
            if (zRitsu.OnValidate) zRitsu.OnValidate(zRitsu);
        }
        if (reki == 2 &&
            Msg::confirm(
                u"元号ファイルに登録されていない元号が使用されています。この元号を登録しますか？"_s) ==
                MsgResult::Yes) {
            db::Table& hh = HeaderOn(key);
            fileCommandHooks().editEra(hh.FieldByName(u"fNengo2"_s).AsString(),
                                       hh.FieldByName(u"fWa2"_s).AsInteger());
            w->SetRekiComboBox();
        }
    } catch (...) {
        // A window whose estimate never came up whole is not left behind.
        if (!shown) closeWindow(w);
        throw;
    }
    return w;
}
