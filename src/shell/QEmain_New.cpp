// New estimates, copies and the carry-over of an invoice. New estimates are built in the work
// tables; a copy is the current estimate written to a temporary file and opened as a copy.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTreeWidget>
#include <cstdlib>

#include "data/CalcFields.h"
#include "data/EstimateRows.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "editor/QE50Mis.h"
#include "platform/DateTime.h"
#include "platform/FloatFormat.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "print/PrintRun.h"
#include "printui/PrtDlg1.h"
#include "shell/FileCommands.h"
#include "shell/FormatCommands.h"
#include "shell/MisHostImpl.h"
#include "shell/QEmain.h"
#include "shell/QEmain_p.h"
#include "store/EstimateUpgrade.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;
using namespace qe::shell;

namespace {

// A settings value into a header field; an empty setting leaves the field null.
void setFrom(db::Field& f, const QVariant& v) {
    // Only an invalid or null setting is skipped. A blank text still goes through and becomes 0 in
    // an integer field.
    if (!v.isValid() || v.isNull()) return;
    switch (f.DataType()) {
        case db::FieldType::Short:
        case db::FieldType::LongInt:
            // Read by way of trimmed text, so " 3 " gives 3, while text that is no whole number
            // gives 0.
            f.SetAsInteger(v.toString().trimmed().toInt());
            break;
        case db::FieldType::Number:
        case db::FieldType::Money:
            f.SetAsFloat(v.toDouble());
            break;
        default:
            f.SetAsString(v.toString());
            break;
    }
}

// Writes the window's estimate to the temporary file; the file is removed when this ends.
class TempEstimateFile {
  public:
    // Edits still open in the header, lines and items are posted first, so that the file holds
    // what the user sees. The name is fixed, so two of these objects must not live at the same
    // time: the second would replace the file of the first.
    explicit TempEstimateFile(TFrmMis& window) : mName(programFile(u"~=temp000.tq9"_s)) {
        for (db::Table* t : {&window.TblKen(), &window.TblMei(), &window.TblKbn()})
            PostIfEditing(*t);
        WaitCursor wait;
        const db::QuietControls quiet(window.TblMei());
        // Clears a file left from an earlier run. The destructor does not run when this
        // constructor throws, so a failed write can leave one behind.
        QFile::remove(mName);
        misEngine().WriteEstimateFile(mName, window);
    }
    ~TempEstimateFile() { QFile::remove(mName); }
    // A copy would remove the file at its own end while the other object still offers its name.
    TempEstimateFile(const TempEstimateFile&) = delete;
    TempEstimateFile& operator=(const TempEstimateFile&) = delete;
    const QString& name() const { return mName; }

  private:
    QString mName;
};

}  // namespace

// Builds a new estimate directly in the work tables. The new window's name serves as the key
// fMisNo that ties together the header row, the root item and the ten report rows. The header is
// filled from the settings, the era master and the condition names, then the grid layouts are
// loaded and the window is shown. Without a data module it throws before anything is created.
void TFrmMain::New1Click() {
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    TFrmDbm& dbm = *FrmDbm;
    WaitCursor wait;
    const db::TableScope keepJMe(dbm.TblJMe), keepKen(dbm.TblKen), keepKbn(dbm.TblKbn);

    BringGuides();
    if (FrmMis && FrmMis->SubWindow() && FrmMis->SubWindow()->isMaximized())
        mMdi->cascadeSubWindows();

    gMem1Str.clear();
    gMem2Str.clear();
    TFrmMis* w = TFrmMis::Create(mMdi);
    const QString key = w->Name();
    // The counter goes up only at the very end, so a failed attempt does not use up a number: with
    // gNewCount 2 the title ends in 3, and after an error the next attempt ends in 3 again.
    const QString title = u"無題"_s + QString::number(gNewCount + 1);
    w->SetCaption(title);
    w->SetBackUpFName(BackUpName(title));
    // An error in the table work closes the half-built window and is passed on to the caller. The
    // layout and display steps after the block are outside this protection.
    try {
        db::Table& ken = dbm.TblKen;
        ken.Open();
        if (!ken.IndexName().isEmpty()) ken.SetIndexName({});
        ken.Append();
        auto f = [&ken](const char16_t* name) -> db::Field& {
            return ken.FieldByName(QString::fromUtf16(name));
        };
        // Read once, so that year, month and day belong to the same date even when midnight passes
        // in between.
        const QDate today = QDate::currentDate();
        f(u"fMisNo").SetAsString(key);
        setFrom(f(u"fNengo2"), Drv(u"fNengo"_s));
        f(u"fYY2").SetAsInteger(today.year());
        f(u"fMM2").SetAsInteger(today.month());
        f(u"fDD2").SetAsInteger(today.day());
        setFrom(f(u"fWa2"), Drv(u"fWa"_s));
        f(u"fTRitsu").SetAsInteger(100);
        f(u"fHasu").SetAsInteger(1);
        f(u"fKeiCD").SetAsString(u"1"_s);
        f(u"fKeisyo").SetAsString(u"御中"_s);
        setFrom(f(u"fZSyori"), Drv(u"fZSyori"_s));
        setFrom(f(u"fZRitsu"), Drv(u"fZRitsu"_s));
        setFrom(f(u"fZHasu"), Drv(u"fZHasu"_s));
        f(u"fJyuKu").SetAsString(u"1"_s);
        f(u"fPHyo").SetAsString(u"1"_s);
        const QString hyodai = Drv(u"fHyodai1Str"_s).toString();
        f(u"fHyodai").SetAsString(hyodai.isEmpty() ? u"御見積書"_s : hyodai);
        const QVariant taniPer = Drv(u"fTaniPer"_s);
        // Not done with setFrom, because a missing or blank setting must become 1 here: blank
        // gives 1, "3" gives 3.
        f(u"fTaniPer")
            .SetAsInteger(taniPer.isValid() && !taniPer.toString().trimmed().isEmpty()
                              ? taniPer.toString().trimmed().toInt()
                              : 1);
        setFrom(f(u"fKinHa"), Drv(u"fKinHa"_s));
        // The window's copies are read back from the header fields, not from the settings, so the
        // default just applied to fTaniPer reaches the window as well.
        w->mKinha = int8_t(f(u"fKinHa").AsInteger());
        w->mTaniPer = int8_t(f(u"fTaniPer").AsInteger());
        setFrom(f(u"fRekiKu"), Drv(u"fRekiKu"_s));
        // Settings that name the era by its key alone (a fresh install) take its name and year
        // offset from the era master, so that the era list and the year shown agree.
        const QString rekiKu = f(u"fRekiKu").AsString().trimmed();
        // Runs only when an era is wanted (fRekiKu is not "0") but no era name came from the
        // settings. A key found in fMei2 of the era master supplies the name from fMei1 and the
        // offset from fSa1. A blank or unknown key falls back to offset 0 and fRekiKu "0"; a blank
        // one is not even looked up.
        if (rekiKu != u"0"_s && f(u"fNengo2").AsString().trimmed().isEmpty()) {
            const db::TableScope rki(dbm.TblRki);
            if (!rekiKu.isEmpty() && rki->Locate(u"fMei2"_s, {rekiKu})) {
                f(u"fNengo2").SetAsString(rki->FieldByName(u"fMei1"_s).AsString());
                f(u"fWa2").SetAsInteger(rki->FieldByName(u"fSa1"_s).AsInteger());
            } else {
                f(u"fWa2").SetAsInteger(0);
                f(u"fRekiKu").SetAsString(u"0"_s);
            }
        }
        f(u"fPPatNo").SetAsString(u"1"_s);
        f(u"fTanKu").SetAsString(u"1"_s);

        db::Table& jme = dbm.TblJMe;
        jme.Open();
        // Record 1 of TblJMe supplies both the six captions (fMei1 to fMei6) and the six default
        // texts (fDMei1 to fDMei6). Without that record only the built-in captions are written.
        if (jme.FindKey({1})) {
            for (int i = 1; i <= 6; ++i)
                ken.FieldByName(u"fJyo"_s + QString::number(i))
                    .SetAsString(jme.FieldByName(u"fMei"_s + QString::number(i)).AsString());
            // The order is the link to the numbered fields: fKMei takes fDMei1 and fHarai takes
            // fDMei6, so reordering this list would move texts into the wrong fields.
            const char16_t* texts[] = {u"fKMei",  u"fKBasyo", u"fKigen",
                                       u"fBikou", u"fGaiyo",  u"fHarai"};
            for (int i = 0; i < 6; ++i)
                f(texts[i]).SetAsString(
                    jme.FieldByName(u"fDMei"_s + QString::number(i + 1)).AsString());
        } else {
            const char16_t* captions[] = {u"工事名", u"工事場所", u"有効期限",
                                          u"備  考", u"概　要",   u"支払条件"};
            for (int i = 0; i < 6; ++i)
                ken.FieldByName(u"fJyo"_s + QString::number(i + 1))
                    .SetAsString(QString::fromUtf16(captions[i]));
        }
        // The five rates are written in any case, a missing one as 0.
        for (int i = 1; i <= 5; ++i) {
            const QVariant rou = Drv(u"fRou"_s + QString::number(i));
            ken.FieldByName(u"fRoumu"_s + QString::number(i))
                .SetAsFloat(rou.isValid() ? rou.toDouble() : 0);
        }
        setFrom(f(u"fSyaCD"), Drv(u"fSyaCD"_s));
        setFrom(f(u"fYusen"), Drv(u"fYusen"_s));
        // Comes after the last assignment and before the post, while the row is still being
        // edited, because setFrom leaves a field untouched when its setting is missing.
        ZeroNumericNulls(ken);
        ken.Post();

        EnsureRootItem(dbm.TblKbn, key);

        for (const char16_t* name : {u"SpFuku", u"SpFuEdit"})
            if (QAction* a = action(QString::fromUtf16(name))) a->setChecked(false);

        const IniFile ini(programFile(u"QE130.ini"_s));
        db::Table& rep = dbm.TblRep;
        const db::TableScope keepRep(rep);
        for (int n = 1; n <= 10; ++n) {
            // A row already stored under this key and number is overwritten instead of appended a
            // second time. A name missing from the ini file is stored as empty text, so rows 1 to
            // 10 are there either way.
            if (rep.FindKey({key, n})) {
                rep.Edit();
            } else {
                rep.Append();
                rep.FieldByName(u"fMisNo"_s).SetAsString(key);
                rep.FieldByName(u"fGyoNo"_s).SetAsInteger(n);
            }
            rep.FieldByName(u"fName"_s)
                .SetAsString(ini.ReadString(u"ReportFiles"_s, QString::number(n), QString()));
            rep.Post();
        }
    } catch (...) {
        closeWindow(w);
        throw;
    }

    const QDir ini(FrmDbm ? FrmDbm->DbIni.Path() : QString());
    // These calls work on the global FrmMis and not on w, so the new window must be the current
    // one by now. Both layouts, 1 and 2, are loaded before the grid is built from layout 1.
    LoadGridIniData(ini.filePath(u"M8DRV2B.DAT"_s), 1);
    LoadGridIniData(ini.filePath(u"M8DRV2C.DAT"_s), 2);
    CreateMeiGrid(1);
    w->ShowEstimate();
    // Done after ShowEstimate, and only if the tree has a top item, which then carries the
    // window's title.
    if (w->Tree1->topLevelItemCount() > 0) w->Tree1->topLevelItem(0)->setText(0, title);
    ShowChild(mMdi, w->SubWindow());
    // Marked last, after filling and showing, so that the untouched new estimate counts as saved.
    w->MarkSaved();
    EstimateButtonsOn();
    ++gNewCount;
}

// Opens a file as a copy, retitles its window and returns it, or null if the file did not open. An
// empty srcCaption keeps the title given on opening. The caller keeps ownership of the file on
// disk.
TFrmMis* TFrmMain::CopyQevoFile(const QString& myFileName, const QString& srcCaption,
                                const QString& newCaption) {
    OpenDialog1FileName = myFileName;
    TFrmMis* w = OpenEstimateFile(2);
    if (!w) return nullptr;
    if (!srcCaption.isEmpty()) {
        QString title;
        // Looks for the first free number. With newCaption "コピー" and a source titled A it tries
        // "コピー1 ～ A", then "コピー2 ～ A" if another window has the first. The window itself is left
        // out of the comparison. When all 499 are taken, the last title tried is used.
        for (int i = 1; i <= 499; ++i) {
            title = newCaption + QString::number(i) + u" ～ "_s + srcCaption;
            const auto& windows = TFrmMis::Windows();
            const bool taken = std::any_of(windows.begin(), windows.end(), [&](TFrmMis* o) {
                return o != w && o->Caption() == title;
            });
            if (!taken) break;
        }
        w->SetCaption(title);
    }
    // Derived from the final title, so it must follow SetCaption.
    w->SetBackUpFName(BackUpName(w->Caption()));
    return w;
}

// Opens the file as a copy and turns that copy into the carried-over estimate; the source window
// is not touched. DeleteSW is handed on to CarryOverEstimate.
void TFrmMain::KurikosiQevoFile(const QString& myFileName, const QString& srcCaption,
                                qint16 DeleteSW) {
    TFrmMis* w = CopyQevoFile(myFileName, srcCaption, u"繰越"_s);
    if (!w) return;
    const QString key = w->Name();
    TFrmDbm& dbm = *FrmDbm;
    WaitCursor wait;
    // When this returns false, the copy stays open under its carry-over title and the refresh and
    // recalculation below are skipped.
    if (!CarryOverEstimate(dbm.TblKen, dbm.TblMei, dbm.TblKbn, key, DeleteSW,
                           QDateTime::currentDateTime()))
        return;

    // The carry-over worked through the data module's tables, so the window's own ones are read
    // again and set back on this estimate's header and its item 0 before the recalculation.
    w->TblKen().Refresh();
    w->TblKen().FindKey({key});
    w->TblKbn().FindKey({key, 0});
    if (misEngine().FullRecalc) misEngine().FullRecalc(*w);
    // The carried-over estimate starts as a fresh copy: nothing to save or undo yet.
    w->MarkSaved();
    w->ClearEditFlags();
    misHost().ClearUndo();

    // Read a second time because the recalculation can change the header's totals, which the
    // labels show.
    w->TblKen().Refresh();
    w->SetLabel();
    w->SetMeisai(0);
    w->BuildTree();
}

void TFrmMain::MnCopy2Click(TFrmMis& window) {
    // Must outlive the next call, which opens the file; the file is removed when this method ends.
    const TempEstimateFile temp(window);
    CopyQevoFile(temp.name(), window.Caption(), u"コピー"_s);
}

void TFrmMain::MnKuriClick(TFrmMis& window) {
    // Asked before the temporary file is written, so a negative answer leaves nothing behind.
    const int deleteSW = ChooseCarryOver();
    if (deleteSW < 0) return;
    const TempEstimateFile temp(window);
    KurikosiQevoFile(temp.name(), window.Caption(), qint16(deleteSW));
}

// Connects the file commands, menu items and tool buttons sharing one handler where they do the
// same. The handlers look up FrmMis when they run, so they act on the estimate window current at
// that moment.
void TFrmMain::WireFileCommands() {
    new MainMisHost(*this);
    setOpenRoutine([this](const QString& file, int mode) {
        // Made absolute at once, while a relative name still resolves against the caller's current
        // folder.
        OpenDialog1FileName = QFileInfo(file).absoluteFilePath();
        OpenEstimateFile(mode);
    });
    for (const char16_t* name : {u"New1", u"SpBtn3"})
        Wire(QString::fromUtf16(name), [this] { New1Click(); });
    for (const char16_t* name : {u"Open1", u"SpBtn4"})
        Wire(QString::fromUtf16(name), [this] { Open1Click(); });
    for (const char16_t* name : {u"Open2", u"SpHyo"})
        Wire(QString::fromUtf16(name), [this] { Open2Click(); });
    Wire(u"B1"_s, [this] { B1Click(); });
    for (const char16_t* name : {u"Save1", u"SpSave"})
        Wire(QString::fromUtf16(name), [] {
            if (FrmMis) FrmMis->Save1Click();
        });
    Wire(u"SaveAs1"_s, [] {
        if (FrmMis) FrmMis->SaveAs1Click();
    });
    Wire(u"MnCopy2"_s, [this] {
        if (FrmMis) MnCopy2Click(*FrmMis);
    });
    // The carry-over is offered only for fPHyo "2". New1Click writes "1", so a new estimate does
    // not qualify until that field changes.
    auto invoice = [] {
        return FrmMis && FrmMis->TblKen().FieldByName(u"fPHyo"_s).AsString().trimmed() == u"2"_s;
    };
    Wire(u"MnKuri"_s, [this, invoice] {
        // Tested again here, because the enabled state is brought up to date only when the menu
        // opens and may be stale.
        if (invoice()) MnKuriClick(*FrmMis);
    });
    Wire(u"MnExp"_s, [] {
        if (FrmMis) FrmMis->MnExpClick();
    });
    Wire(u"MisN16"_s, [] {
        if (FrmMis) FrmMis->N16Click();
    });
    // The import adds to the item shown on the lines page, while no line is being edited.
    auto linesBrowsing = [] {
        return FrmMis && FrmMis->PgcMis && FrmMis->PgcMis->currentIndex() == 1 &&
               !FrmMis->TblMei().Editing();
    };
    Wire(u"MnInpMei"_s, [linesBrowsing] {
        if (linesBrowsing()) FrmMis->MnInpMeiClick();
    });
    // The summary exports: on the summary page, the purchase order once a supplier is chosen.
    auto summaryPage = [] {
        return FrmMis && FrmMis->PgcMis && FrmMis->PgcMis->currentIndex() == 2;
    };
    auto supplierChosen = [summaryPage] {
        // Index 0 does not count as a supplier, and an empty combo box reports -1, hence the test
        // for more than 0.
        return summaryPage() && FrmMis->CbHat && FrmMis->CbHat->currentIndex() > 0;
    };
    Wire(u"MnExp2"_s, [supplierChosen] {
        if (supplierChosen()) FrmMis->MnExp2Click();
    });
    Wire(u"MnExp3"_s, [summaryPage] {
        if (summaryPage()) FrmMis->MnExp3Click();
    });
    // Sets the starting state; later changes come from the handler run when the menu opens.
    action(u"MnExp2"_s)->setEnabled(supplierChosen());
    action(u"MnExp3"_s)->setEnabled(summaryPage());
    for (const char16_t* name : {u"Send1", u"SpMail"})
        Wire(QString::fromUtf16(name), [] {
            if (FrmMis) FrmMis->Send1Click();
        });
    // The printer settings need no estimate; the print dialog prints the current one.
    Wire(u"Print1"_s, [this] { qe::PrtDlg1().Execute(this); });
    for (const char16_t* name : {u"PrintSetup1", u"SpPrt"})
        Wire(QString::fromUtf16(name), [] {
            if (FrmMis) FrmMis->PrintSetup1Click();
        });
    action(u"PrintSetup1"_s)->setEnabled(FrmMis != nullptr);
    action(u"SpPrt"_s)->setEnabled(FrmMis != nullptr);
    action(u"SpSave"_s)->setEnabled(FrmMis != nullptr);
    shell::WireFormatCommands(*this);
    action(u"SpMail"_s)->setEnabled(FrmMis != nullptr);
    // The estimate's commands follow the current estimate window each time the menu opens.
    for (QObject* o : action(u"Save1"_s)->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o))
            connect(menu, &QMenu::aboutToShow, this,
                    [this, invoice, linesBrowsing, summaryPage, supplierChosen] {
                        for (const char16_t* name :
                             {u"Save1", u"SaveAs1", u"MnCopy2", u"MnExp", u"MisN16", u"Send1",
                              u"PrintSetup1"})
                            action(QString::fromUtf16(name))->setEnabled(FrmMis != nullptr);
                        action(u"MnKuri"_s)->setEnabled(invoice());
                        action(u"MnInpMei"_s)->setEnabled(linesBrowsing());
                        action(u"MnExp2"_s)->setEnabled(supplierChosen());
                        action(u"MnExp3"_s)->setEnabled(summaryPage());
                    });
    WireReportLists();
}

// Wires the three report commands. The handlers repeat the conditions that enable their items,
// since those are evaluated only here and when the menu opens.
void TFrmMain::WireReportLists() {
    // The cost detail and the material summary need an estimate window; the purchase order
    // also its summary page with a supplier chosen.
    auto orderReady = [] {
        return FrmMis && FrmMis->PgcMis && FrmMis->Tbs4 &&
               FrmMis->PgcMis->currentWidget() == FrmMis->Tbs4 && FrmMis->SupplierChosen();
    };
    Wire(u"MnLstGen"_s, [] {
        if (FrmMis) FrmMis->PrintReportClick(qe::ReportKind::Cost);
    });
    Wire(u"MnLstZai"_s, [] {
        if (FrmMis) FrmMis->MnLstZaiClick();
    });
    Wire(u"MnLstHat"_s, [orderReady] {
        if (orderReady()) FrmMis->PrintReportClick(qe::ReportKind::Order);
    });
    auto enable = [this, orderReady] {
        action(u"MnLstGen"_s)->setEnabled(FrmMis != nullptr);
        action(u"MnLstZai"_s)->setEnabled(FrmMis != nullptr);
        action(u"MnLstHat"_s)->setEnabled(orderReady());
    };
    enable();
    // An action can sit on tool bars as well as menus; the cast picks out the menus, whose opening
    // renews the enabled state.
    for (QObject* o : action(u"MnLstGen"_s)->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o)) connect(menu, &QMenu::aboutToShow, this, enable);
}
