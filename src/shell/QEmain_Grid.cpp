// The main window's line-grid layout routines, on the current estimate window, and the merge
// of that window's menus into the menu bar.
#include <QAction>
#include <QMenuBar>

#include "data/GridLayout.h"
#include "data/QETbl.h"
#include "editor/QE50Mis.h"
#include "shell/QEmain.h"

using namespace Qt::Literals::StringLiterals;
using qe::FrmDbm;

void TFrmMain::LoadGridIniData(const QString& myFileName, int myPHyo) {
    if (!FrmMis || !FrmDbm) return;
    qe::grid::LoadIniFile(FrmDbm->DbPrv, FrmMis->misNo(), myFileName, myPHyo);
}

bool TFrmMain::CreateMeiGrid(int myPHyo) {
    return FrmMis && FrmMis->CreateMeiGrid(myPHyo);
}

void TFrmMain::SaveGridData(int myPHyo) {
    if (FrmMis) FrmMis->SaveGridData(myPHyo);
}

void TFrmMain::FixGridData500() {
    if (FrmMis && FrmDbm) qe::grid::FixData500(FrmDbm->DbPrv, FrmMis->misNo());
}

void TFrmMain::MergeMenus(TFrmMis* window) {
    for (const QPointer<QAction>& a : mMergedMenus)
        if (a) menuBar()->removeAction(a);
    mMergedMenus.clear();
    if (!window) return;
    // The main window's commands on the window's own menus; the window's menus die with it.
    if (!window->MenuItemWired(u"MnCopy2"_s))
        window->WireMenuItem(u"MnCopy2"_s, [this, window] { MnCopy2Click(*window); });
    if (!window->MenuItemWired(u"MnKuri"_s))
        window->WireMenuItem(u"MnKuri"_s, [this, window] {
            if (window->TblKen().FieldByName(u"fPHyo"_s).AsString().trimmed() == u"2"_s)
                MnKuriClick(*window);
        });
    // After the file menu, as the window's groups 1 and 2 follow group 0.
    const QList<QAction*> bar = menuBar()->actions();
    QAction* before = bar.size() > 1 ? bar[1] : nullptr;
    for (QMenu* m : window->MergedMenus()) {
        menuBar()->insertAction(before, m->menuAction());
        mMergedMenus.push_back(m->menuAction());
    }
}
