// The estimate window's command map: which menu items have a command, and the rules that
// enable them each time "見積書" opens, and the calculator command's state. An item without a
// command never becomes enabled.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QUrl>

#include "data/CalcFields.h"
#include "editor/EditorSeam.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "editor/QECalc.h"
#include "platform/Mail.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

void TFrmMis::WireMenuItem(const QString& name, std::function<void()> handler) {
    QAction* a = mMenuItems.at(name);
    mWiredItems.insert(name);
    mHandlers[name] = handler;
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, [h = std::move(handler)] { runGuarded(h); });
}

bool TFrmMis::MenuItemWired(const QString& name) const {
    return mWiredItems.count(name) > 0;
}

bool TFrmMis::RunMenuCommand(const QString& name) {
    if (!MenuItemWired(name)) return false;
    // A tool button runs a range command only where the menu offers it.
    if (mMenuItems.at(u"MnHani1"_s)->menu()->actions().contains(mMenuItems.at(name)) &&
        !rangeApplies())
        return false;
    if (const auto it = mHandlers.find(name); it != mHandlers.end()) {
        it->second();
        return true;
    }
    // Wired by its own unit with a plain connection.
    QAction* a = mMenuItems.at(name);
    const bool was = a->isEnabled();
    a->setEnabled(true);
    a->trigger();
    a->setEnabled(was);
    return true;
}

void TFrmMis::wireCommands() {
    // Items their own units connected while the window was built are the wired ones.
    for (const auto& [name, a] : mMenuItems)
        if (a->isEnabled() && !a->menu()) mWiredItems.insert(name);

    WireMenuItem(u"MnURL1"_s, [this] { MnURL1Click(); });
    WireMenuItem(u"MnMEdit"_s, [this] { MnMEditClick(); });
    WireMenuItem(u"MnPEdit2"_s, [this] { MnMEditClick(); });
    connect(K1, &QMenu::aboutToShow, this, [this] { runGuarded([this] { K1Click(); }); });
    // The states hold while the menu is open; the shortcuts Ctrl+U and Ctrl+D reach the
    // commands, which check for themselves.
    connect(K1, &QMenu::aboutToHide, this, [this] {
        for (const char16_t* n : {u"MnUeKai", u"MnSitaKai"})
            mMenuItems.at(QString::fromUtf16(n))->setEnabled(true);
    });
    mMenuItems.at(u"MnHSet"_s)->setEnabled(bool(PrintHeaderChooserOf()));
    // The condition-name chooser comes with the condition-name master.
    if (ConditionNamesChooserOf()) {
        WireMenuItem(u"MnJyo"_s, [this] { MnJyoClick(); });
        if (BtJyo)
            connect(BtJyo, &QPushButton::clicked, this, [this] { runGuarded([this] { MnJyoClick(); }); });
    }
    if (BtJyo) BtJyo->setEnabled(MenuItemWired(u"MnJyo"_s));
}

void TFrmMis::K1Click() {
    const int page = PgcMis->currentIndex();
    const bool linesPage = page == 1;
    const bool hasLines = linesPage && !mTblMei.IsEmpty();
    const bool browsing = !mTblMei.Editing();
    const QString field = DBGrd1 ? DBGrd1->SelectedField() : QString();
    const int kind = lineKind();
    const int code = lineCode();
    const QString zSyori = mTblKen.FieldByName(u"fZSyori"_s).AsString().trimmed();
    const bool invoice = mTblKen.FieldByName(u"fPHyo"_s).AsString().trimmed() == u"2"_s;
    const int shownItem = CurrentKouNo();

    const bool hani = rangeApplies();
    const bool price = (field == u"fMTan"_s || field == u"fMGen"_s) && kind != 4 && kind != 5 &&
                       IsItemLineNumber(code);
    const std::pair<const char16_t*, bool> rules[] = {
        {u"MnToksyu", linesPage && field == u"fHinCD"_s},
        {u"MnKake", field == u"fKake"_s},
        {u"MnTan", price},
        // Tax rows are entered only where tax is not computed by itself.
        {u"MnZei", zSyori == u"2"_s},
        {u"MnNyu", invoice && mTblKen.FieldByName(u"fNyuKu"_s).AsInteger() == 0},
        {u"MnHani1", hani},
        {u"MnURL1", hasLines},
        {u"MnMEdit", linePropsAllowed()},
        {u"MnTou", hani && IsItemLineNumber(code)},
        // Offered once the print-heading chooser exists.
        {u"MnHSet", linesPage && bool(PrintHeaderChooserOf())},
        {u"MnLayout", linesPage && shownItem != 0},
        {u"MnUeKai", linesPage && browsing && shownItem > 0},
        // Outside table-form input as the tool button, which stands for row-select browsing.
        {u"MnSitaKai", linesPage && browsing && (tableForm() || wEditFLG == 0) && IsLinkNumber(code)},
        {u"MnDEdit", browsing},
        {u"MnKuri", invoice},
        {u"MnZaiTan", page == 2 && BtnTan1 && BtnTan1->isEnabled()},
        {u"MnSuSum", field == u"fMSu"_s},
    };
    for (const auto& [name, on] : rules) enableByRule(QString::fromUtf16(name), on);
}

void TFrmMis::enableByRule(const QString& name, bool on) {
    QAction* a = mMenuItems.at(name);
    bool wired = MenuItemWired(a->objectName()) || MenuItemWired(name);
    // A submenu is a command when one of its items is.
    if (QMenu* m = a->menu()) {
        wired = false;
        for (QAction* child : m->actions())
            if (MenuItemWired(child->objectName())) wired = true;
    }
    a->setEnabled(on && wired);
}

bool TFrmMis::rangeApplies() {
    if (!PgcMis || PgcMis->currentIndex() != 1 || !mTblMei.Active() || mTblMei.IsEmpty())
        return false;
    return wEditFLG == 0 || (tableForm() && !mTblMei.Editing());
}

void TFrmMis::MnURL1Click() {
    if (!mTblMei.Active() || mTblMei.IsEmpty()) return;
    const QString text = mTblMei.FieldByName(u"fURL"_s).AsString().trimmed();
    if (text.isEmpty()) return;
    OpenWebPage(
        text, u"\r\nこのURLは開けません。http または https のアドレスだけを開くことができます。"_s,
        u"\r\nページを開けませんでした。"_s);
}

void TFrmMis::PostCalcUpdate() {
    if (mDestroying || mCalcUpdatePosted) return;
    mCalcUpdatePosted = true;
    // Queued: the focus and the grid's mode have settled by the time it runs. A window deleted
    // first takes its pending call with it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            mCalcUpdatePosted = false;
            if (mDestroying) return;
            qe::runGuarded([this] {
                UpdateCalcCommand();
                ShowRangeCommands();
            });
        },
        Qt::QueuedConnection);
}

void TFrmMis::UpdateCalcCommand() {
    const bool on = !FCalcStartupOff && qe::CanCalc(*this);
    MenuItem(u"MnCalc"_s)->setEnabled(on);
    // The main window's button belongs to the window in front.
    if (FrmMis == this) qe::misHost().EnableAction(u"SpCalc"_s, on);
}
