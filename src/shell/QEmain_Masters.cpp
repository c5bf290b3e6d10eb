// The master editors of the masters menu, and the condition-name and print-heading choosers
// of the estimate window.
#include <QDir>
#include <QMdiArea>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "editor/EditorSeam.h"
#include "editor/MaterialGuide.h"
#include "editor/QE50Mis.h"
#include "masters/QEBco.h"
#include "masters/QEFuk1.h"
#include "masters/QEHLd.h"
#include "masters/QEHOut.h"
#include "masters/QEHat.h"
#include "masters/QEHin.h"
#include "masters/QEJMei.h"
#include "masters/QEKis2.h"
#include "masters/QEKom.h"
#include "masters/QELoadKB.h"
#include "masters/QELoadSK.h"
#include "masters/QEPrh.h"
#include "masters/QERki.h"
#include "masters/QESya.h"
#include "masters/QETani.h"
#include "masters/QETaniKB.h"
#include "masters/QETis.h"
#include "masters/QETnt.h"
#include "masters/TisOut.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "shell/QEmain.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;
using namespace qe::masters;

// Wires the masters menu from two tables, one of plain editors and one of item-master pages, plus
// some single commands, and lends two choosers to the estimate windows through editorWiring().
// Every handler tests FrmDbm when it runs, not here, so a command chosen while there is no data
// module does nothing.
void TFrmMain::WireMasterCommands() {
    // Editors whose master the code guide lists (by its list number) make it read again.
    const struct {
        const char16_t* item;
        // A negative number means that no guide list is read again; 0 is a real list, the one of
        // K8, which is why the handler tests for >= 0.
        int list;
        std::function<std::unique_ptr<QDialog>(QWidget*, db::Database&)> make;
    } editors[] = {
        {u"K9", 2,
         [](QWidget* o, db::Database& db) {
             return std::make_unique<TFrmBco>(o, db, BcoKind::Remarks);
         }},
        {u"MnMbc", 8,
         [](QWidget* o, db::Database& db) {
             return std::make_unique<TFrmBco>(o, db, BcoKind::LineRemarks);
         }},
        {u"K10", 3, [](QWidget* o, db::Database& db) { return std::make_unique<TFrmKom>(o, db); }},
        {u"K11", 4, [](QWidget* o, db::Database& db) { return std::make_unique<TFrmTani>(o, db); }},
        {u"K12", 1, [](QWidget* o, db::Database& db) { return std::make_unique<TFrmTnt>(o, db); }},
        {u"MnHat", 7, [](QWidget* o, db::Database& db) { return std::make_unique<TFrmHat>(o, db); }},
        {u"MnSya", 6, [](QWidget* o, db::Database& db) { return std::make_unique<TFrmSya>(o, db); }},
        {u"K2", -1, [](QWidget* o, db::Database& db) { return std::make_unique<TFrmJMei>(o, db); }},
        {u"KM1", -1, [](QWidget* o, db::Database& db) { return std::make_unique<TFrmPrh>(o, db); }},
        {u"MnTaniKB", -1,
         [](QWidget* o, db::Database&) { return std::make_unique<TFrTaniKB>(o, FrmDbm->DbIni); }},
        {u"MnGengo", -1,
         [](QWidget* o, db::Database& db) { return std::make_unique<TFrmRki>(o, db); }},
        {u"K15", -1, [](QWidget* o, db::Database& db) { return std::make_unique<TFrmKis2>(o, db); }},
        {u"K13", -1,
         [](QWidget* o, db::Database& db) {
             return std::make_unique<TFrmFuk1>(o, db, FrmDbm->TblDrv);
         }},
        {u"K8", 0,
         [](QWidget* o, db::Database& db) {
             return std::make_unique<TFrmTis>(o, db, GetAliasPath(u"QEVOINI8"_s));
         }},
    };
    for (const auto& e : editors) {
        // List and maker are captured by copy, because the editors array is local to this method
        // and gone when the command runs.
        Wire(QString::fromUtf16(e.item), [this, list = e.list, make = e.make] {
            if (!FrmDbm) return;
            const std::unique_ptr<QDialog> editor = make(this, FrmDbm->DbTbl);
            RunModal(*editor);
            // The dialog's result is not looked at, so the lists are read again after a cancel
            // too: for K8 lists 0 and 9, for MnHat list 7 alone, for K2 none.
            if (list >= 0) ReloadGuideList(list);
            // The customers' groups are a list of the code guide of their own.
            if (list == 0) ReloadGuideList(9);
        });
    }
    Wire(u"N24"_s, [this] {
        if (!FrmDbm) return;
        TFrTisExp exporter(this, FrmDbm->TblTis, FrmDbm->TblGrp);
        RunModal(exporter);
    });

    // The item-master screen, on the page of the command.
    const struct {
        const char16_t* item;
        HinPage page;
    } hinItems[] = {
        {u"MnHin", HinPage::Items},   {u"MnBun", HinPage::Classes},
        {u"MnHinKanri", HinPage::Masters}, {u"MnHsy", HinPage::Kinds},
        {u"MnHsy2", HinPage::Kinds},
    };
    for (const auto& h : hinItems)
        Wire(QString::fromUtf16(h.item), [this, page = h.page] { MnHinClick(int(page)); });

    // The item text dialogs may change the current folder through their file dialogs.
    const auto keepFolder = [] {
        // The folder is read when keepFolder() is called, not at wiring. The handlers hold the
        // result in a local declared before their dialog, so it is destroyed after the dialog and
        // also undoes a folder change made while that closes.
        return ScopeExit([folder = QDir::currentPath()] { QDir::setCurrent(folder); });
    };
    Wire(u"K14"_s, [this, keepFolder] {
        if (!FrmDbm) return;
        const auto keep = keepFolder();
        TFrmHOut dialog(this, *FrmDbm);
        RunModal(dialog);
    });
    Wire(u"KI1"_s, [this, keepFolder] {
        if (!FrmDbm) return;
        const auto keep = keepFolder();
        TFrmHLd dialog(this, *FrmDbm);
        // The button's action runs once before the dialog is shown; runGuarded keeps an error in
        // it from stopping the dialog from opening.
        runGuarded([&] { dialog.Button3Click(); });
        RunModal(dialog);
    });
    Wire(u"N15"_s, [this, keepFolder] {
        if (!FrmDbm) return;
        const auto keep = keepFolder();
        TFrLoadKB dialog(this, *FrmDbm);
        RunModal(dialog);
    });
    Wire(u"L1"_s, [this, keepFolder] {
        if (!FrmDbm) return;
        const auto keep = keepFolder();
        TFrLoadSK dialog(this, *FrmDbm);
        RunModal(dialog);
    });

    // The estimate windows' master choosers, while this window lives.
    EditorWiring& choose = editorWiring();
    // The destroyed signal comes from the QObject destructor, when the TFrmMain part is already
    // gone, so the handler captures nothing and only empties the two hooks.
    connect(this, &QObject::destroyed, [] {
        editorWiring().printHeader = nullptr;
        editorWiring().conditionNames = nullptr;
    });
    choose.printHeader = [](TFrmMis& window) -> std::optional<int> {
        if (!FrmDbm) return std::nullopt;
        TFrmPrh chooser(&window, FrmDbm->DbTbl, MasterMode::Choose);
        if (RunModal(chooser) != QDialog::Accepted) return std::nullopt;
        return chooser.Chosen();
    };
    choose.conditionNames = [](TFrmMis& window) {
        if (!FrmDbm) return false;
        TFrmJMei chooser(&window, FrmDbm->DbTbl, MasterMode::Choose, &window.TblKen());
        return RunModal(chooser) == QDialog::Accepted;
    };
}

// Shows the item-master screen modally, then brings tables and guides in line with what was done
// there. The setting fHikCD is read before and after; a difference means that another item master
// was chosen.
void TFrmMain::MnHinClick(int pageIndex) {
    if (!FrmDbm) return;
    TFrmDbm& dbm = *FrmDbm;
    HinPage page = HinPage(pageIndex);
    const QVariant hik = dbm.SettingsField(u"fHikCD"_s);
    // A missing setting counts as 0 here and in the comparison at the end, so one that is absent
    // both times is not taken for a switch.
    const int hikCD = hik.isValid() ? hik.toInt() : 0;
    if (page == HinPage::Items || page == HinPage::Classes) {
        const db::TableScope list(dbm.TblHik);
        // The item and class pages need at least one item master registered in TblHik. With none,
        // the page is changed to the one for registering it; the other pages skip this test.
        if (dbm.TblHik.IsEmpty()) {
            Msg::warning(u"品名ﾏｽﾀが品名管理ﾌｧｲﾙに登録されていません。使用する品名ﾏｽﾀを品名管理ﾌｧｲﾙ に登録してください。"_s);
            page = HinPage::Masters;
        }
    }
    {
        TFrmHin screen(this, dbm);
        FrmHin = &screen;
        screen.OpenEstimateCount = [this] { return int(mdiArea()->subWindowList().size()); };
        screen.CloseGuides = [this] {
            // Two passes, because a window may refuse to close: the first asks the visible guides,
            // the second looks again, and one guide still visible makes the answer false.
            for (auto& g : mGuides)
                if (g && g->window()->isVisible()) g->window()->close();
            for (auto& g : mGuides)
                if (g && g->window()->isVisible()) return false;
            return true;
        };
        screen.MasterSwitched = [this](const QString& name) {
            if (!mGuides[1]) return;
            mGuides[1]->window()->setWindowTitle(u"材料 ガイドﾞ ["_s + name + u"]"_s);
            if (auto* guide = dynamic_cast<qe::IMaterialGuide*>(mGuides[1].get())) guide->RefreshItems();
        };
        // The guides are made afresh on the restored master.
        screen.MasterRestored = [this] {
            for (int g : {0, 1})
                if (mGuides[g]) writeGuideBounds(g);
        };
        screen.SetPage(page);
        screen.PgcHinChange();
        RunModal(screen);
        FrmHin = nullptr;
    }
    dbm.TblHme.Close();
    ReloadGuideList(5);  // the code guide's list of item kinds
    const QVariant now = dbm.SettingsField(u"fHikCD"_s);
    const bool switched = (now.isValid() ? now.toInt() : 0) != hikCD;
    const bool guideShown = mGuides[1] && mGuides[1]->window()->isVisible();
    // With fHikCD 2 before and 3 after, TblHin is closed even while the guide is visible, since
    // its rows belong to the former master. With 2 both times it is closed when the guide is
    // hidden, and only refreshed when the guide is visible and the table open.
    if (!guideShown || switched) {
        dbm.TblHin.Close();
    } else if (dbm.TblHin.Active()) {
        dbm.TblHin.Refresh();
    }
    // A hidden guide comes back as it was left, so it reads the master now as a shown one does.
    if (auto* guide = dynamic_cast<qe::IMaterialGuide*>(mGuides[1].get())) {
        if (switched) guide->DisplayMod(0);
        guide->RefreshItems();
    }
}
