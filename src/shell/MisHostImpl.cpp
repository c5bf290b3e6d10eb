/*
 * Passes the estimate windows' requests on to the main window, and keeps the undo and paste flags
 * in globals that need no window. Most calls go through main(), which gives null once the main
 * window is gone, so that late calls from its children do nothing. Construction replaces both the
 * current host and the labour-factor callback, and destruction puts the earlier ones back.
 */
#include "shell/MisHostImpl.h"

#include <QAction>

#include "editor/QE50Mis.h"
#include "platform/Choosers.h"
#include "shell/FileCommands.h"
#include "shell/QEmain.h"
#include "shell/QEmain_p.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

// Members are initialised in the order of their declaration, so the chooser exists before the
// callback that uses it is published. std::exchange puts the new callback in and hands back the
// old one in one step.
MainMisHost::MainMisHost(TFrmMain& main)
    : QObject(&main),
      mMain(main),
      mPrevious(setMisHost(this)),
      mKakeChooser(&main),
      mPreviousKake(std::exchange(dataWiring().kake, [this](const KakeRequest& request) {
          return mKakeChooser.ChooseKake(request);
      })) {}

MainMisHost::~MainMisHost() {
    // A host installed after this one stays in place.
    if (&misHost() == this) setMisHost(mPrevious);
    // The callback captures this object and must not stay behind when it is destroyed.
    dataWiring().kake = std::move(mPreviousKake);
}

// The main window is gone once its destructor has run, while its children still are.
TFrmMain* MainMisHost::main() const {
    // Only addresses are compared, so the test works even when the window's destructor has already
    // run.
    return FrmMain == &mMain ? &mMain : nullptr;
}

void MainMisHost::SetPanelText(int panel, const QString& text) {
    if (TFrmMain* m = main()) m->SetPanelText(panel, text);
}

// Tabs other than 0 and 1 have no title: reading gives an empty string and setting does nothing.
QString MainMisHost::MemoTitle(int tab) const {
    if (tab == 0) return mMain.gMem1Str;
    if (tab == 1) return mMain.gMem2Str;
    return {};
}

void MainMisHost::SetMemoTitle(int tab, const QString& title) {
    if (tab == 0) mMain.gMem1Str = title;
    if (tab == 1) mMain.gMem2Str = title;
}

void MainMisHost::DisplayKakeKu() {
    if (TFrmMain* m = main()) m->DisplayKakeKu();
}

void MainMisHost::ClearUndo() {
    gUndoReady = 0;
}

void MainMisHost::SetUndoReady() {
    gUndoReady = 1;
}

bool MainMisHost::UndoReady() const {
    return gUndoReady != 0;
}

void MainMisHost::SetPasteReady() {
    gPasteReady = 1;
}

bool MainMisHost::PasteReady() const {
    return gPasteReady != 0;
}

void MainMisHost::CheckAction(const QString& name, bool on) {
    TFrmMain* m = main();
    // setChecked emits toggled but not triggered, so a handler connected to triggered does not
    // run. An unknown name is ignored.
    if (QAction* a = m ? m->action(name) : nullptr) a->setChecked(on);
}

void MainMisHost::SpBtnInit() {
    if (TFrmMain* m = main()) m->SpBtnInit();
}

void MainMisHost::HideGuides() {
    if (TFrmMain* m = main()) m->HideGuides();
}

bool MainMisHost::AutoMasterOn() const {
    const TFrmMain* m = main();
    const QAction* a = m ? m->action(u"SpAuto"_s) : nullptr;
    return a && a->isChecked();
}

void MainMisHost::SetAutoMaster(bool on) {
    const TFrmMain* m = main();
    if (QAction* a = m ? m->action(u"SpAuto"_s) : nullptr) a->setChecked(on);
}

void MainMisHost::New1Click() {
    if (TFrmMain* m = main()) m->New1Click();
}

void MainMisHost::Open1Click() {
    if (TFrmMain* m = main()) m->Open1Click();
}

void MainMisHost::Exit1Click() {
    // close() sends a close event first, which may still refuse to close the window.
    if (TFrmMain* m = main()) m->close();
}

QString MainMisHost::OffHin() const {
    return gOffHin;
}

void MainMisHost::EnableAction(const QString& name, bool on) {
    TFrmMain* m = main();
    QAction* a = m ? m->action(name) : nullptr;
    // A command of a later unit stays disabled until it is wired.
    if (a) a->setEnabled(on && m->Wired(name));
}

void MainMisHost::TriggerAction(const QString& name) {
    TFrmMain* m = main();
    QAction* a = m ? m->action(name) : nullptr;
    if (a && a->isEnabled()) a->trigger();
}

void MainMisHost::CodeRegistered(int list, int code) {
    if (TFrmMain* m = main()) m->ReloadGuideList(list, code);
}

TFrmMis* MainMisHost::OpenAsNewEstimate(const QString& key) {
    TFrmMain* m = main();
    if (!m) return IMisHost::OpenAsNewEstimate(key);
    // The number is only proposed here; the counter goes up once the window is shown. With
    // gNewCount at 2 the title ends in 3, and the counter then becomes 3.
    const QString title = u"無題"_s + QString::number(gNewCount + 1);
    TFrmMis* w = TFrmMis::AdoptRows(key, m->mdiArea(), title);
    if (m->TreeViewSW == 1) w->Tree1->hide();
    // The estimate window takes the main window's pattern first, because the grid below is made
    // from the pattern that window then reports.
    w->CheckMeiPat(m->MeiPatNo);
    m->CreateMeiGrid(w->GetMeisaiPattern());
    shell::ShowChild(m->mdiArea(), w->SubWindow());
    ++gNewCount;
    return w;
}

}  // namespace qe
