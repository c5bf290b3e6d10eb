// The main window's command map for the estimate window: the tool bars forward to the current
// window's own commands, each gated by the column the line grid stands on.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "editor/QE50Mis.h"
#include "shell/QEmain.h"
#include "widgets/Choosers.h"
#include "widgets/Image1.h"

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Gate { Window, LinesPage, PriceColumn, CodeColumn, KakeColumn };

struct Forward {
    const char16_t* button;
    const char16_t* item;  // the estimate window's menu item
    Gate gate;
};

const Forward kForwards[] = {
    {u"SpUekai", u"MnUeKai", Gate::Window},
    {u"SpSitakai", u"MnSitaKai", Gate::Window},
    {u"SpHaba", u"MnYokoMax", Gate::Window},
    {u"SpKin", u"K6", Gate::Window},
    {u"SpKinSet", u"MnKin", Gate::Window},
    // The window's own item as sender: the recalculation asks its options.
    {u"SpSai", u"K11", Gate::Window},
    {u"SpDEdit", u"MnDEdit", Gate::Window},
    {u"SpPEdit", u"MnMEdit", Gate::LinesPage},
    {u"SpFuku", u"MnFuk", Gate::Window},
    {u"SpFuEdit", u"MnFuEdit", Gate::Window},
    {u"SpCalc", u"MnCalc", Gate::Window},
    {u"SpSort", u"MnHani1_1", Gate::Window},
    {u"SpTanHen", u"MnHani1_2", Gate::Window},
    {u"SpGenHen", u"MnHani1_3", Gate::Window},
    {u"SpSuHen", u"MnHani1_4", Gate::Window},
    {u"SpMSuHen", u"MnHani1_5", Gate::Window},
    {u"SpGSuHen", u"MnHani1_6", Gate::Window},
    {u"SpKakeHen", u"MnHani1_7", Gate::Window},
    {u"SpBtn24", u"MnZatu1", Gate::PriceColumn},
    {u"SpBtn25", u"MnZatu2", Gate::PriceColumn},
    {u"SpBtn21", u"MnRoumu", Gate::PriceColumn},
    {u"SpBtn22", u"MnGouP", Gate::PriceColumn},
    {u"SpBtn23", u"MnHaniP", Gate::PriceColumn},
    {u"SpKinP", u"MnKinP", Gate::Window},
    {u"SpTanP", u"MnTanP", Gate::Window},
    {u"SpGenP", u"MnGenP", Gate::Window},
    {u"SpTeiP", u"MnTeiP", Gate::Window},
    {u"SpKakeP", u"MnKakeP", Gate::Window},
    {u"SpTMoji", u"MnTMoji", Gate::Window},
    {u"SpSum", u"MnSyou", Gate::CodeColumn},
    {u"SpZei", u"MnZei", Gate::CodeColumn},
    {u"SpRem", u"MnRem", Gate::CodeColumn},
    {u"SpNyu", u"MnNyu", Gate::CodeColumn},
    {u"SBKake1", u"MnKake", Gate::KakeColumn},
};

bool gateOpen(Gate gate, TFrmMis& w) {
    const QString field = w.DBGrd1 ? w.DBGrd1->SelectedField() : QString();
    switch (gate) {
        case Gate::Window:
            return true;
        case Gate::LinesPage:
            return w.PgcMis && w.PgcMis->currentIndex() == 1;
        case Gate::PriceColumn:
            return field == u"fMTan"_s || field == u"fMGen"_s;
        case Gate::CodeColumn:
            return field == u"fHinCD"_s;
        case Gate::KakeColumn:
            return field == u"fKake"_s;
    }
    return false;
}

}  // namespace

void TFrmMain::WireEstimateCommands() {
    for (const Forward& f : kForwards) {
        const QString button = QString::fromUtf16(f.button);
        const QString item = QString::fromUtf16(f.item);
        mForwards[button] = item;
        QAction* b = action(button);
        Wire(button, [b, item, gate = f.gate] {
            TFrmMis* w = FrmMis;
            if (!w || !gateOpen(gate, *w)) return;
            // A check button and its menu item show the same state.
            if (QAction* target = w->MenuItem(item); target && b->isCheckable())
                target->setChecked(b->isChecked());
            w->RunMenuCommand(item);
        });
        b->setEnabled(false);  // enabled with an estimate window whose item has a command
    }
    Wire(u"MnGazo"_s, [this] { MnImageClick(); })->setEnabled(LinePictureAvailable());
    Wire(u"MnTree"_s, [this] { MnTreeClick(); });
    Wire(u"SpTree"_s, [this] { MnTreeClick(); });
}

bool TFrmMain::EstimateInFront() const {
    const QMdiSubWindow* active = mMdi->currentSubWindow();
    return FrmMis && active && active->widget() == FrmMis;
}

void TFrmMain::ShowTreeState() {
    // A check action flips itself on a click; both show the tree's state instead.
    const bool shown = EstimateInFront() && FrmMis->TreeShown();
    action(u"MnTree"_s)->setChecked(shown);
    action(u"SpTree"_s)->setChecked(shown);
}

void TFrmMain::MnTreeClick() {
    if (FrmMis) FrmMis->ToggleTree();
    ShowTreeState();
}

bool TFrmMain::LinePictureAvailable() const {
    return EstimateInFront() && FrmMis->PgcMis && FrmMis->PgcMis->currentWidget() == FrmMis->Tbs2 &&
           FrmMis->TblMei().Active();
}

void TFrmMain::MnImageClick() {
    if (!LinePictureAvailable()) return;
    TFrmMis* w = FrmMis;
    qe::TFrImage dialog(this);
    // A store is posted at once while the line grid selects whole rows.
    dialog.DrawImage({&w->TblMei(), [w] { return w->DBGrd1 && !w->DBGrd1->Editing(); },
                      [w] { w->MarkChanged(); }});
    dialog.setWindowTitle(w->TblMei().FieldByName(u"fMei"_s).AsString());
    qe::RunModal(dialog);
}

QString TFrmMain::ForwardTarget(const QString& name) const {
    const auto it = mForwards.find(name);
    return it == mForwards.end() ? QString() : it->second;
}

bool TFrmMain::Wired(const QString& name) const {
    if (!mWired.count(name)) return false;
    const QString target = ForwardTarget(name);
    return target.isEmpty() || (FrmMis && FrmMis->MenuItemWired(target));
}
