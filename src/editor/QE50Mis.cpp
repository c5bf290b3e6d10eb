#include "editor/QE50Mis.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "data/Globals.h"
#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "editor/EditorSeam.h"
#include "editor/QE50Mis_p.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/FieldFocus.h"
#include "widgets/Teardown.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

TFrmMis* FrmMis = nullptr;

namespace {

std::vector<TFrmMis*>& windows() {
    static std::vector<TFrmMis*> list;
    return list;
}

// Qt hides a document window for a moment while it maximises, restores or minimises it, and a
// hidden window hands the keyboard on to its next control: the open cell would take its text in
// and close, and the keys typed next would go to that control. The keyboard stays where it is
// instead. Minimised, nothing of the window is left to type into: the window itself holds the
// keyboard, which no control takes for the user leaving it, and shown again it gives the keyboard
// back where it was.
class EstimateSubWindow : public QMdiSubWindow {
  protected:
    void changeEvent(QEvent* event) override {
        if (event->type() != QEvent::WindowStateChange) return QMdiSubWindow::changeEvent(event);
        constexpr Qt::WindowStates sizes = Qt::WindowMinimized | Qt::WindowMaximized;
        const Qt::WindowStates was = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        if (((was ^ windowState()) & sizes) == 0) return QMdiSubWindow::changeEvent(event);
        if (const QWidget* focus = QApplication::focusWidget();
            isMinimized() && focus && isAncestorOf(focus))
            setFocus(Qt::OtherFocusReason);
        const bool keeping = std::exchange(mKeepKeyboard, true);
        QMdiSubWindow::changeEvent(event);
        mKeepKeyboard = keeping;
        if ((was & Qt::WindowMinimized) && !isMinimized() && mdiArea() &&
            mdiArea()->activeSubWindow() == this)
            if (auto* w = qobject_cast<TFrmMis*>(widget())) w->TakeKeyboardBack();
    }
    bool focusNextPrevChild(bool next) override {
        return mKeepKeyboard || QMdiSubWindow::focusNextPrevChild(next);
    }

  private:
    bool mKeepKeyboard = false;
};

}  // namespace

// ---- host and engine seams ----

namespace qe {

void IMisHost::SetPanelText(int, const QString&) {}
QString IMisHost::MemoTitle(int tab) const {
    return tab == 0 || tab == 1 ? mMemoTitles[tab] : QString();
}
void IMisHost::SetMemoTitle(int tab, const QString& title) {
    if (tab == 0 || tab == 1) mMemoTitles[tab] = title;
}

namespace {
IMisHost& defaultHost() {
    static IMisHost host;
    return host;
}
}  // namespace

IMisHost* setMisHost(IMisHost* host) {
    return std::exchange(editorWiring().host, host);
}
IMisHost& misHost() {
    IMisHost* host = editorWiring().host;
    return host ? *host : defaultHost();
}

}  // namespace qe

// ---- creation ----

TFrmMis::TFrmMis(const QString& misNo)
    : mMisNo(misNo),
      mTblKen(FrmDbm->DbPrv, u"M10KENMEI.DB"_s),
      mTblKbn(FrmDbm->DbPrv, u"M10KBN.DB"_s),
      mTblMei(FrmDbm->DbPrv, u"M9MEISAI.DB"_s),
      mTblMem(FrmDbm->DbPrv, u"M9memo.db"_s),
      mTblMLog(FrmDbm->DbPrv, u"M10MisLog.db"_s) {
    setObjectName(misNo);
    setAttribute(Qt::WA_DeleteOnClose);
    mMemoTitles = {u"メモ1"_s, u"メモ2"_s};
    QFont f(u"IPAPGothic"_s);
    f.setPointSize(9);
    setFont(f);
    windows().push_back(this);
    FormCreate();
}

TFrmMis* TFrmMis::Create(QMdiArea* mdi) {
    // The key is closed again by the window's destructor, or here when the window fails.
    const QString key = FrmDbm->OpenEstimates.Open(u"FrmMis"_s);
    TFrmMis* w = nullptr;
    try {
        w = new TFrmMis(key);
    } catch (...) {
        FrmDbm->OpenEstimates.Close(key);
        throw;
    }
    if (mdi) {
        auto* sub = new EstimateSubWindow;
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWidget(w);
        w->mSubWindow = mdi->addSubWindow(sub);
        QObject::connect(mdi, &QMdiArea::subWindowActivated, w, [w](QMdiSubWindow* s) {
            if (s && s == w->mSubWindow) runGuarded([w] { w->FormActivate(); });
        });
    }
    FrmMis = w;
    return w;
}

const std::vector<TFrmMis*>& TFrmMis::Windows() {
    return windows();
}

void TFrmMis::FormCreate() {
    // The window's cursors see only its own estimate.
    const QString key = misNo();
    // Opened in their ranges: the first row of another estimate (a memo of megabytes) is
    // never read.
    mTblKen.OpenRange({key}, {key});
    mTblKbn.OpenRange({key}, {key});
    mTblMem.OpenRange({key}, {key});
    mTblMei.OpenRange({key, 0}, {key, 0});
    DsrKen.SetDataSet(&mTblKen);
    DsrMei.SetDataSet(&mTblMei);
    DsrMem.SetDataSet(&mTblMem);

    PrevIX = 0;
    MarkSaved();
    FCalcStartupOff = true;
    TakeOver.clear();
    wEditFLG = gDEdit == 1 ? 1 : 0;
    errIX = 999;
    Zai1FLG = Zai2FLG = ZaiMFlg = 0;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PgcMis = new QTabWidget(this);
    layout->addWidget(PgcMis);
    buildMenus();
    buildCoverPage();
    buildLinesPage();
    buildSummaryPage();
    PgcMis->addTab(Tbs1, u"表紙"_s);
    PgcMis->addTab(Tbs2, u"明細"_s);
    PgcMis->addTab(Tbs4, u"材料集計"_s);
    PgcMis->setCurrentIndex(0);
    connect(PgcMis, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == mCurrentPage) return;
        const int leaving = mCurrentPage;
        // A page turned by the tab bar's own keys or wheel: the page being left is checked now.
        if (!std::exchange(mPageChecked, false)) {
            try {
                PgcMisChanging(leaving);
            } catch (...) {
                reportCurrentException();
                // The page being left stays.
                QSignalBlocker block(PgcMis);
                PgcMis->setCurrentIndex(leaving);
                return;
            }
        }
        mCurrentPage = page;
        runGuarded([this] { PgcMisChange(); });
    });
    InterceptTabClicks(PgcMis, [this](int page) { runGuarded([this, page] { ShowPage(page); }); });
    // The document area takes Ctrl+Tab for itself before any field sees the key, so the page
    // keys are this window's shortcuts: they turn the pages wherever the focus is.
    const std::pair<QKeySequence, int> pageKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1}};
    for (const auto& [keys, step] : pageKeys) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, by = step] { turnPage(by); });
    }

    StBar5 = new QStatusBar(this);
    StBar5->setSizeGripEnabled(false);
    for (int width : {110, 110, 110, 342, 190, 50}) {
        auto* panel = new QLabel(StBar5);
        panel->setMinimumWidth(width);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        StBar5->addWidget(panel);
        StBarPanels.push_back(panel);
    }
    layout->addWidget(StBar5);

    mTblMem.AfterEdit = [this](db::Table&) { TblMemAfterEditOrInsert(); };
    mTblMem.AfterInsert = [this](db::Table& t) {
        // As a detail of the header, a new memo row belongs to this estimate.
        t.FieldByName(u"fMisNo"_s).SetAsString(misNo());
        TblMemAfterEditOrInsert();
    };
    mTblMem.BeforePost = [](db::Table& t) {
        if (t.FieldByName(u"fPage"_s).IsNull()) t.FieldByName(u"fPage"_s).SetAsInteger(0);
    };
    connect(&DsrKen, &db::DataSource::stateChanged, this, [this] { DsrKenStateChange(); });
    attachFieldRules();
    attachLineRules();
    attachLineFieldRules();

    wireCommands();
    // Where the keyboard was in this window, for the window to give it back when it is
    // activated again (a document window that loses the keyboard keeps no focus of its own).
    // A cover field the keyboard goes to, by whatever route, is scrolled into sight, as Tab
    // into it scrolls it: what is typed next is seen.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !isAncestorOf(now)) return;
        if (PaBase1 && PaBase1->isAncestorOf(now)) PaScroll1->ensureWidgetVisible(now);
        mKeyboardAt = now;
        mKeyboardInGrid = DBGrd1 && DBGrd1->isAncestorOf(now);
        // Given back by the window's activation, the control was still entered: its text is
        // selected once it has shown it.
        if (std::exchange(mEnteredOnReturn, nullptr) == now)
            if (auto* edit = qobject_cast<QLineEdit*>(now)) edit->selectAll();
    });
    for (QLabel* l : {LKouNo, LKouName, LGyo, LKin, LGen, LTKin}) l->clear();
    mZaiKNos.clear();
    MarkSaved();
    TreeSetFlg = false;
    mMenuItems.at(u"MnCalc"_s)->setEnabled(false);
    PostCalcUpdate();
}

TFrmMis::~TFrmMis() {
    DetachFromEvents(this);
    // FormDestroy: a closed estimate leaves nothing behind in the work tables.
    const QString& key = mMisNo;
    std::erase(windows(), this);
    // FrmMis never points at a window on its way out: the window activated next takes over.
    if (FrmMis == this) FrmMis = windows().empty() ? nullptr : windows().back();
    mDestroying = true;
    delete PgcMis;  // the bound controls go before their data sources
    PgcMis = nullptr;
    try {
        for (db::Table* t : {&mTblKen, &mTblKbn, &mTblMei, &mTblMem, &mTblMLog}) t->Close();
        if (misEngine().DeleteMitsumoriFile) misEngine().DeleteMitsumoriFile(key);
    } catch (...) {
        reportCurrentException();
    }
    if (FrmDbm) FrmDbm->OpenEstimates.Close(key);
}

void TFrmMis::ShowEstimate() {
    const QString key = misNo();
    if (!mTblKen.FindKey({key})) mTblKen.First();
    if (!mTblKbn.FindKey({key, 0})) mTblKbn.First();
    mKinha = int8_t(mTblKen.FieldByName(u"fKinHa"_s).AsInteger());
    mTaniPer = int8_t(mTblKen.FieldByName(u"fTaniPer"_s).AsInteger());
    mTblMem.First();
    SetLabel();
    DisplayKeisanSettei();
    BuildTree();
    SetTeikaGridHeader();
    if (!mTblMem.IsEmpty() && mTblMem.FieldByName(u"fPage"_s).AsInteger() == 1) {
        QSignalBlocker block(TabCtl1);
        TabCtl1->setCurrentIndex(1);
        mCurrentMemoTab = 1;
    }
    FormActivate();
    // Freshly shown: nothing edited since the file (a recalculation on opening included).
    MarkSaved();
    ClearEditFlags();
}

qe::EstimateEditorState TFrmMis::editorState() const {
    EstimateEditorState s;
    s.TreeViewSW = Tree1 && Tree1->isHidden() ? 1 : 0;
    s.MeiPatNo = GetMeisaiPattern();
    s.gMem1Str = TabCtl1 ? TabCtl1->tabText(0) : QString();
    s.gMem2Str = TabCtl1 ? TabCtl1->tabText(1) : QString();
    return s;
}

// ---- activation and pages ----

void TFrmMis::TakeKeyboardBack() {
    const QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus)) return;
    if (QWidget* w = mKeyboardAt; w && w->isVisible() && w->isEnabled())
        w->setFocus(Qt::ActiveWindowFocusReason);
    else if (mKeyboardInGrid && DBGrd1 && DBGrd1->isVisible())
        DBGrd1->TakeKeyboard();
}

void TFrmMis::MoveKeyboardTo(QWidget* control) {
    mKeyboardAt = control;
    mKeyboardInGrid = false;
    // An inactive window only notes where its keyboard is to be; its activation gives it there.
    mEnteredOnReturn = control->isActiveWindow() ? nullptr : control;
    control->setFocus(Qt::TabFocusReason);
}

void TFrmMis::FormActivate() {
    if (isVisible()) TakeKeyboardBack();
    if (auto* e = qobject_cast<TDBEdit*>(focusWidget()); e && e->OnEnter) e->OnEnter();
    // Undo never reaches across windows.
    if (FrmMis != this) misHost().ClearUndo();
    FrmMis = this;
    if (DBGrd1 && DBGrd1->hasFocus()) {
        DBGrd1ColEnter();
        DsrMeiStateChange();
    }
    mMenuItems.at(u"MnAuto"_s)->setChecked(misHost().AutoMasterOn());
    misHost().CheckAction(u"SpDEdit"_s, tableForm());
    misHost().CheckAction(u"SpFuEdit"_s, mMenuItems.at(u"MnFuEdit"_s)->isChecked());
    misHost().SetMemoTitle(0, TabCtl1->tabText(0));
    misHost().SetMemoTitle(1, TabCtl1->tabText(1));
    FCalcStartupOff = false;
    PostCalcUpdate();
}

// Ctrl+F4 closes the window, as any document window of the desktop; no field takes it.
void TFrmMis::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F4 &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        event->accept();
        if (mSubWindow)
            mSubWindow->close();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFrmMis::turnPage(int step) {
    const int count = PgcMis->count();
    int page = PgcMis->currentIndex();
    for (int i = 1; i < count; ++i) {
        page = (page + step + count) % count;
        if (PgcMis->isTabEnabled(page)) break;
    }
    runGuarded([&] { ShowPage(page); });
}

void TFrmMis::ShowPage(int page) {
    if (page == PgcMis->currentIndex()) return;
    PgcMisChanging(mCurrentPage);
    if (page == 1 && !ItemShown()) SetMeisai(0);
    mPageChecked = true;
    PgcMis->setCurrentIndex(page);
    mPageChecked = false;
}

void TFrmMis::NewAction() {
    const QLineEdit* cell = DBGrd1 ? DBGrd1->InplaceEditor() : nullptr;
    if (!cell || !cell->isModified()) errIX = 999;
}

void TFrmMis::TakeTyped() {
    NewAction();
    for (const auto& [name, edit] : mEdits)
        if (edit->Pending() && !edit->UpdateRecord()) {
            if (edit->isVisible()) edit->setFocus();
            throw SilentAbort{};
        }
    // A set's code ends its entry at the set's question, answered or not, and the command
    // goes on: with the set's lines, or with the line as it was before the code.
    mSetEntry = SetEntry::None;
    if (DBGrd1 && !DBGrd1->TakeEditorText() && mSetEntry == SetEntry::None) {
        DBGrd1->TakeKeyboard();
        throw SilentAbort{};
    }
    if (DBMemo1) DBMemo1->UpdateRecord();
}

void TFrmMis::PgcMisChanging(int leaving) {
    TakeTyped();
    if (leaving == 0) {
        PrevIX = 0;
        if (mTblKen.Editing()) mTblKen.Post();
        if (mTblMem.Editing()) mTblMem.Post();
    } else if (leaving == 1 && mTblMei.Editing()) {
        // An untouched inserted line is dropped; a typed one without a code is refused by
        // the post and keeps the page.
        const QString code = mTblMei.FieldByName(u"fHinCD"_s).AsString().trimmed();
        if (mTblMei.State() != db::DataSetState::Insert || !code.isEmpty() || mTblMei.Modified())
            mTblMei.Post();
        else
            mTblMei.Cancel();
    }
}

void TFrmMis::PgcMisChange() {
    misHost().ClearUndo();
    PostCalcUpdate();
    if (mCurrentPage == 1) {
        // The lines chosen before are let go; the cursor's line is drawn as the cursor at once.
        DBGrd1->SelectCursorOnly();
        if (!ItemShown()) SetMeisai(0);
        if (CurrentKouNo() == 0) LKouName->setText(mTblKen.FieldByName(u"fKMei"_s).AsString());
        showGridHelp();
        if (Tree1->topLevelItemCount() > 0) {
            if (!Tree1->currentItem()) Tree1->setCurrentItem(Tree1->topLevelItem(0));
            const QString kMei = mTblKen.FieldByName(u"fKMei"_s).AsString();
            const QString misNo2 = mTblKen.FieldByName(u"fMisNo2"_s).AsString();
            if (!kMei.isEmpty())
                Tree1->topLevelItem(0)->setText(0, kMei);
            else if (!misNo2.isEmpty())
                Tree1->topLevelItem(0)->setText(0, misNo2);
        }
        DsrMeiStateChange();
        // The lines page is for typing lines: the keyboard goes to the grid.
        if (isVisible()) DBGrd1->TakeKeyboard();
    } else if (mCurrentPage == 2) {
        ZaiPageShown();
        misHost().SetPanelText(0, {});
        misHost().SetPanelText(1, {});
    }
}

// ---- memo pages ----

void TFrmMis::TabCtl1Changing() {
    DBMemo1->UpdateRecord();
    if (mTblMem.Editing()) mTblMem.Post();
}

void TFrmMis::TabCtl1Change() {
    const int page = TabCtl1->currentIndex();
    if (!mTblMem.Locate(u"fMisNo;fPage"_s, {misNo(), page})) {
        mTblMem.Append();
        mTblMem.FieldByName(u"fMisNo"_s).SetAsString(misNo());
        mTblMem.FieldByName(u"fPage"_s).SetAsInteger(page);
    }
}

// A memo title's slot in the estimate file, in CP932 bytes.
constexpr int kMemoTitleBytes = 16;

void TFrmMis::SpTabMeiClick() {
    const int tab = TabCtl1->currentIndex();
    const QString n = QString::number(tab + 1);
    QString title = TabCtl1->tabText(tab);
    if (!qe::InputText(this, u"メモ欄"_s + n + u"のタイトル名入力"_s,
                       u"メモ欄"_s + n + u"のタイトル名（漢字8文字以内）を入力して下さい"_s, title,
                       kMemoTitleBytes))
        return;
    TabCtl1->setTabText(tab, cutToCp932Bytes(title, kMemoTitleBytes));
}

// ---- status bar ----

void TFrmMis::DisplayKeisanSettei() {
    const int kinHa = mTblKen.FieldByName(u"fKinHa"_s).AsInteger();
    const int taniPer = mTblKen.FieldByName(u"fTaniPer"_s).AsInteger();
    StBarPanels[3]->setText(u"[金額端数："_s + mis::HasuName(kinHa) + u"] [単位が％の場合、"_s +
                            (taniPer != 0 ? u"金額＝数量×単価÷100]"_s : u"金額＝数量×単価]"_s));
}

// ---- totals check ----

bool TFrmMis::CheckKoujiGoukei() {
    const int r = misEngine().CheckGoukei ? misEngine().CheckGoukei(misNo()) : -1;
    if (r == -1) return false;
    const QString head =
        r == 0 ? u"総合計と明細の合計が違います。"_s
               : u"工事項目計（コード= "_s + QString::number(r) + u"）と明細の合計が違います。"_s;
    Msg::error(head + u"\r\n"_s + u"明細を修正するか再計算を行ってください。"_s);
    return true;
}

// ---- closing ----

bool TFrmMis::FormClose() {
    // What is typed goes to the tables first; a refusal keeps the window and its field.
    TakeTyped();
    // A copy that cannot be written is reported; it does not keep the window open.
    runGuarded([this] { FlushBackupCopy(); });
    // A line typed and not posted is a change of the estimate too.
    if (mSaveFlg || (mTblMei.Editing() && mTblMei.Modified())) {
        const MsgResult answer =
            Msg::confirm(u"\r\n'"_s + Caption() + u"'"_s + u" は変更されています。保存しますか？"_s,
                         MsgButtons::YesNoCancel);
        if (answer == MsgResult::Cancel) return false;
        if (answer == MsgResult::Yes) {
            if (mTblKen.Editing()) mTblKen.Post();
            if (CheckKoujiGoukei()) return false;
            // A save that did not happen keeps the window and its edits.
            if (Save1Click() != SaveResult::Saved) return false;
        } else {
            if (mTblKen.Editing()) mTblKen.Cancel();
            if (mTblMei.Editing()) mTblMei.Cancel();
        }
    }
    if (PgcMis->currentIndex() == 0) focusEdit(u"EditMisNo2"_s);
    if (windows().size() == 1 && windows().front() == this) {
        misHost().SpBtnInit();
        misHost().HideGuides();
        misHost().SetPanelText(0, {});
        misHost().SetPanelText(1, {});
        FrmMis = nullptr;
    }
    return true;
}

void TFrmMis::closeEvent(QCloseEvent* event) {
    bool accept = false;
    try {
        accept = FormClose();
    } catch (...) {
        reportCurrentException();
    }
    if (accept)
        event->accept();
    else
        event->ignore();
}

// The rows of a trial copy become a new window's estimate.
TFrmMis* TFrmMis::AdoptRows(const QString& key, QMdiArea* mdi, const QString& caption) {
    TFrmMis* w = Create(mdi);
    try {
        FrmDbm->RenameEstimateRows(key, w->misNo());
        db::Table ken(FrmDbm->DbPrv, u"M10KENMEI.DB"_s);
        ken.Open();
        if (ken.FindKey({w->misNo()})) {
            ken.Edit();
            ken.FieldByName(u"fPass"_s).SetAsString(QString());
            ken.Post();
        }
    } catch (...) {
        w->close();
        delete w;
        throw;
    }
    w->SetCaption(caption);
    w->SetBackUpFName(caption + u' ' + CurrentDateTime().toString(u"MMdd_hhmmss"_s));
    w->ShowEstimate();
    if (w->Tree1->topLevelItemCount() > 0) w->Tree1->topLevelItem(0)->setExpanded(true);
    w->MarkChanged(TFrmMis::Changed::Unsaved);  // closing it asks whether to save
    return w;
}
