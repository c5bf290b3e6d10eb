/*
 * Builds the main window around an MDI area: menus, five tool bars, a status bar and two guide
 * windows. Menu items and tool buttons are kept by name in mActions and start disabled; Wire
 * connects a handler and enables them, while EstimateButtonsOn and SpBtnInit switch the ones that
 * depend on an estimate window. Start-up runs from the constructor through FormCreate to FormShow,
 * which restores the layout saved in the registry. Closing runs through closeEvent to FormClose,
 * which first takes what is typed in the estimate windows, then closes them and writes the layout
 * back.
 */
#include "shell/QEmain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "data/DrvSettings.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "editor/QE50Mis.h"
#include "platform/Choosers.h"
#include "platform/IniFile.h"
#include "platform/Mail.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"
#include "platform/ScopeExit.h"
#include "shell/EnterKeyHook.h"
#include "shell/FileCommands.h"
#include "shell/IconTable.h"
#include "shell/QE50drv.h"
#include "shell/QESpr.h"
#include "shell/ShellFileOps.h"
#include "shell/SiblingTools.h"
#include "widgets/CommandKeys.h"
#include "widgets/ScreenDpi.h"
#include "widgets/Teardown.h"

using namespace Qt::Literals::StringLiterals;
using qe::Msg::confirm;

int gNewCount = 0;
quint8 gPasteReady = 0, gUndoReady = 0;
QString gOffHin;
TFrmMain* FrmMain = nullptr;

namespace {

// The name serves three times: as object name, as key in mActions and to find the icon. The bar
// number counts from 1, so the bar itself is mToolBars[bar - 1].
struct ToolButtonDef {
    int bar;  // 1..5
    const char* name;
    const char* caption;
    bool checkable;
};

// In button order per tool bar; the last button of each bar ends its default band width.
const ToolButtonDef kToolButtons[] = {
    {1, "SpBtn3", "新規", false},         {1, "SpBtn4", "開く", false},
    {1, "SpHyo", "一覧で開く", false},    {1, "SpSave", "上書き保存", false},
    {1, "SpMail", "ﾒｰﾙ送信", false},      {1, "SpPrt", "印刷", false},
    {2, "SpUekai", "上の階層へ", false},  {2, "SpSitakai", "下の階層へ", false},
    {2, "SpHaba", "横幅を最大", false},   {2, "SpTree", "工事階層", true},
    {2, "SpKin", "金額表示", false},      {2, "SpKinSet", "金額設定", false},
    {2, "SpSai", "再計算", false},        {2, "SpDEdit", "入力切換", true},
    {2, "SpPEdit", "明細詳細", false},    {2, "SpFuku", "複合単価", true},
    {2, "SpFuEdit", "複合修正", true},    {2, "SpAuto", "ｵｰﾄﾏｽﾀ", true},
    {2, "SpCalc", "電卓", false},         {3, "SpSort", "ソート", false},
    {3, "SpTanHen", "単価変換", false},   {3, "SpGenHen", "原価変換", false},
    {3, "SpSuHen", "数量変換", false},    {3, "SpMSuHen", "見積数変換", false},
    {3, "SpGSuHen", "原価数変換", false}, {3, "SpKakeHen", "歩掛変換", false},
    {4, "SpBtn24", "雑材率１", false},    {4, "SpBtn25", "雑材率２", false},
    {4, "SpBtn21", "労務費", false},      {4, "SpBtn22", "合計×％", false},
    {4, "SpBtn23", "範囲×％", false},     {4, "SpKinP", "金額×％", false},
    {4, "SpTanP", "単価×％", false},      {4, "SpGenP", "原価×％", false},
    {4, "SpTeiP", "定価×％", false},      {4, "SpKakeP", "歩掛×％", false},
    {4, "SpTMoji", "単価文字", false},    {5, "SpSum", "小計行", false},
    {5, "SpZei", "消費税行", false},      {5, "SpRem", "注釈行", false},
    {5, "SpNyu", "入金行", false},        {5, "SBKake1", "歩掛切換", false},
};

// Buttons that need an estimate window, besides all of ToolBar3, 4 and 5.
const char* const kEstimateButtons[] = {"SpSave",  "SpPrt",    "SpUekai", "SpSitakai", "SpHaba",
                                        "SpKin",   "SpKinSet", "SpSai",   "SpFuku",    "SpMail",
                                        "SpDEdit", "SpTree",   "SpPEdit", "SpFuEdit",  "SpCalc"};

// The position in this list is the tool bar's index in mToolBars. The captions in buildMenus,
// ToolBarItemClick and FormShow depend on the same order.
const char* const kBarItems[] = {"SBStnd", "SBKai", "SBHani", "SBTan", "SBToku"};
const char* const kListKinds[][2] = {
    {"MnList9", "提出先(&C)"},  {"MnList6", "備考(&B)"},        {"MnList7", "工事項目名(&K)"},
    {"MnList8", "単位(&T)"},    {"MnList5", "担当者(&P)"},      {"MnList10", "複合単価式(&F)"},
    {"MnList11", "計算式(&D)"}, {"MnList12", "条件名(&J)"},     {"MnList14", "明細印刷ヘッダ(&A)"},
    {"MnList16", "発注先(&N)"}, {"MnList17", "自社名(&M)"},     {"MnList19", "グループ名(&O)"},
    {"MnList13", "品種(&S)"},   {"MnList15", "セット品番(&E)"}, {"MnList18", "分類(&I)"},
};

QString iniFileName() {
    return qe::programFile(u"QE130.ini"_s);
}

double screenDpi(const QWidget* w) {
    return qe::ScreenDpi(w, true);
}

// Writes left, top, right and bottom as four 32-bit numbers, low byte first. Right and bottom are
// left plus width and top plus height, not QRect::right(), which is one less. A 300 x 200 window
// at (100, 50) gives 100, 50, 400, 250, and createGuide gets its width back as 400 - 100.
QByteArray rectBytes(const QRect& r) {
    QByteArray b(16, '\0');
    const qint32 v[4] = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) b[i * 4 + k] = char((quint32(v[i]) >> (8 * k)) & 0xFF);
    return b;
}

}  // namespace

// The order of the build steps matters: buildToolBars reads the texts of the menu items and ends
// in applyBands, which sets the check mark of MnCaps, so the menus must exist first. FormCreate
// comes last because it works on buttons, panels and menu items together.
TFrmMain::TFrmMain(qe::IShellDataModule* dbm, QWidget* parent) : QMainWindow(parent), mDbm(dbm) {
    setObjectName(u"FrmMain"_s);
    setWindowTitle(u"Tivrel for Windows Ver.9"_s);
    mMdi = new QMdiArea(this);
    mMdi->setBackground(palette().brush(QPalette::Dark));  // clBtnShadow
    setCentralWidget(mMdi);
    buildMenus();
    buildToolBars();
    buildStatusBar();
    // The signal also comes with a null window when no child is active any more; MergeMenus then
    // gets a null pointer.
    connect(mMdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
        MergeMenus(s ? qobject_cast<TFrmMis*>(s->widget()) : nullptr);
        ShowTreeState();
    });
    FrmMain = this;
    try {
        WireEstimateCommands();
        if (qe::FrmDbm) WireMasterCommands();
        if (qe::FrmDbm) WireListCommands();
        FormCreate();
    } catch (...) {
        // No destructor runs for a window that was never made.
        Release();
        throw;
    }
}

TFrmMain::~TFrmMain() {
    Release();
}

void TFrmMain::Release() {
    // Children closed while the base class tears down must not reach members already gone:
    // nothing of this window hears them any more, and the estimate windows close first, while
    // this window is still whole.
    qe::DetachFromEvents(this);
    std::vector<QPointer<QMdiSubWindow>> open;  // a closing window may take another with it
    for (QMdiSubWindow* s : mMdi->subWindowList()) open.emplace_back(s);
    // A window that went away with an earlier one has left a null pointer here, and deleting null
    // does nothing.
    for (const QPointer<QMdiSubWindow>& s : open) delete s.data();
    // Another main window may have set the global since; only this window's own entry is cleared.
    if (FrmMain == this) FrmMain = nullptr;
}

// An unknown name gives null, yet most callers use the result without a test. A name passed as a
// literal must therefore have been added by buildMenus or buildToolBars before.
QAction* TFrmMain::action(const QString& name) const {
    const auto it = mActions.find(name);
    return it == mActions.end() ? nullptr : it->second;
}

// Connects, enables and records the name, so that Wired can later tell a command with a handler
// from a bare menu item. Each call adds a connection: wiring the same name twice would run both
// handlers on one click.
QAction* TFrmMain::Wire(const QString& name, std::function<void()> handler) {
    QAction* a = action(name);
    if (!a) return nullptr;
    connect(a, &QAction::triggered, this, [h = std::move(handler)] { qe::runGuarded(h); });
    a->setEnabled(true);
    mWired.insert(name);
    return a;
}

// Names must be unique over menus and tool bars, since a second item of the same name would
// replace the first in mActions. The action belongs to its menu, so one taken off again with
// removeAction still exists and can still be found by name.
QAction* TFrmMain::addItem(QMenu* menu, const QString& name, const QString& caption,
                           const QKeySequence& shortcut) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    a->setEnabled(false);  // commands are enabled as they are wired
    mActions[name] = a;
    return a;
}

void TFrmMain::buildMenus() {
    auto guarded = [this](const QString& name, std::function<void()> f) {
        Wire(name, std::move(f));
    };

    QMenu* file = menuBar()->addMenu(u"ファイル(&F)"_s);
    addItem(file, u"New1"_s, u"新規作成(&N)"_s, QKeySequence(u"Ctrl+N"_s));
    addItem(file, u"Open1"_s, u"開く(&O)..."_s, QKeySequence(u"Ctrl+O"_s));
    addItem(file, u"Open2"_s, u"一覧表で開く(&I)..."_s);
    addItem(file, u"MnReadVantor"_s, u"Vantorのファイルを開く..."_s);
    file->addSeparator();
    // The estimate window's own file and copy commands, as its merged menu shows them.
    addItem(file, u"Save1"_s, u"上書き保存(&S)"_s, QKeySequence(u"Ctrl+S"_s));
    addItem(file, u"SaveAs1"_s, u"名前を付けて保存(&A)..."_s);
    addItem(file, u"N11"_s, u"見積書変換(&C)..."_s);
    // The estimate window's N15; this window's N15 is the price-book import.
    addItem(file, u"MisN15"_s, u"レポートファイルを展開(&R)..."_s);
    // The copy and the carry-over are the main window's commands, offered in the estimate
    // window's edit and estimate menus; here they would share their access keys with
    // "エクセルファイル出力(&F)..." and "一覧表で開く(&I)...".
    for (QAction* a : {addItem(file, u"MnCopy2"_s, u"見積書を複製(&F)"_s),
                       addItem(file, u"MnKuri"_s, u"請求繰越処理(&I)..."_s)})
        file->removeAction(a);
    file->addSeparator();
    addItem(file, u"MnExp"_s, u"見積書テキスト出力(&E)..."_s);
    // The estimate window's N16; this window's N16 is the support page.
    addItem(file, u"MisN16"_s, u"エクセルファイル出力(&F)..."_s);
    addItem(file, u"MnInpMei"_s, u"見積明細テキスト入力(&T)..."_s);
    addItem(file, u"MnExp2"_s, u"発注書テキスト出力(&H)..."_s);
    addItem(file, u"MnExp3"_s, u"材料集計表テキスト出力(&Z)..."_s);
    addItem(file, u"Print1"_s, u"プリンタ設定(&U)..."_s);
    addItem(file, u"PrintSetup1"_s, u"印刷(&P)..."_s, QKeySequence(u"Ctrl+P"_s));
    addItem(file, u"Send1"_s, u"送信(&D)..."_s);
    file->addSeparator();
    addItem(file, u"Exit1"_s, u"終了(&X)"_s);
    // Goes through closeEvent, so leaving by the menu asks the same questions as closing the
    // window.
    guarded(u"Exit1"_s, [this] { close(); });

    QMenu* hin = menuBar()->addMenu(u"品名管理(&K)"_s);
    addItem(hin, u"MnHin"_s, u"品名編集(&H)"_s, QKeySequence(u"Ctrl+H"_s));
    addItem(hin, u"MnBun"_s, u"分類登録(&B)"_s);
    addItem(hin, u"MnHinKanri"_s, u"品名マスタ管理(&M)"_s);
    addItem(hin, u"MnHsy"_s, u"品種登録(&S)"_s);
    hin->addSeparator();
    addItem(hin, u"KI1"_s, u"品名テキストファイル入力(&I)..."_s);
    addItem(hin, u"K14"_s, u"品名テキストファイル出力(&O)..."_s);
    hin->addSeparator();
    addItem(hin, u"N15"_s, u"建設物価ファイル入力(&K)..."_s);
    addItem(hin, u"L1"_s, u"積算資材単価ファイル入力(&L)..."_s);

    QMenu* mst = menuBar()->addMenu(u"マスタ登録(&N)"_s);
    const char* const masters[][2] = {
        {"K8", "提出先(&C)"},
        {"K9", "備考(&B)"},
        {"K10", "工事項目名(&K)"},
        {"K11", "単位(&T)"},
        {"K12", "担当者(&P)"},
        {"K13", "複合単価式(&F)"},
        {"K15", "計算式(&D)"},
        {"K2", "条件名(&J)"},
        {"KM1", "明細印刷ヘッダ(&A)"},
        {"MnHsy2", "品種(&S)"},
        {"MnHat", "発注先(&H)"},
        {"MnSya", "自社名(&M)"},
        {"MnTaniKB", "建設物価単位(&G)"},
        {"MnMbc", "明細備考(&N)"},
        {"MnGengo", "元号(&W)"},
        {"MnVtoT", "Vantor経費読込設定..."},
        {"N24", "提出先テキスト出力(&E)..."},
    };
    for (const auto& m : masters) addItem(mst, QString::fromUtf8(m[0]), QString::fromUtf8(m[1]));
    mst->addSeparator();
    addItem(mst, u"Minit1"_s, u"初期設定(&I)..."_s);
    // Without the data module the item stays disabled, as addItem left it. The handler tests the
    // pointer again because it runs much later than this line.
    if (qe::FrmDbm)
        guarded(u"Minit1"_s, [this] {
            // The settings lay every estimate's grid out again: what is typed goes first.
            if (!qe::FrmDbm || !TakeTypedInEstimates()) return;
            // The era editor of the masters menu, once it is there.
            TFrmDrv::Execute(this, *qe::FrmDbm, [this] {
                // Looked up at the time of the call, so an era editor wired after this menu was
                // built is still found.
                if (Wired(u"MnGengo"_s)) action(u"MnGengo"_s)->trigger();
            });
        });

    QMenu* rep = menuBar()->addMenu(u"帳票(&R)"_s);
    for (const auto& l : kListKinds) addItem(rep, QString::fromUtf8(l[0]), QString::fromUtf8(l[1]));
    rep->addSeparator();
    addItem(rep, u"K3"_s, u"品名マスタ(&H)"_s);
    rep->addSeparator();
    addItem(rep, u"MnLstGen"_s, u"原価明細表(&G)"_s);
    addItem(rep, u"MnLstZai"_s, u"材料集計表(&Z)"_s);
    addItem(rep, u"MnLstHat"_s, u"発注書(&L)"_s);

    QMenu* view = menuBar()->addMenu(u"表示(&V)"_s);
    QMenu* bars = view->addMenu(u"ツールバー(&T)"_s);
    const char* const barCaptions[] = {"標準のボタン(&S)", "階層移動(&K)", "範囲処理(&C)",
                                       "単価・原価処理(&T)", "特殊行(&G)"};
    for (int i = 0; i < 5; ++i) {
        QAction* a =
            addItem(bars, QString::fromUtf8(kBarItems[i]), QString::fromUtf8(barCaptions[i]));
        a->setCheckable(true);
        a->setChecked(true);
        guarded(a->objectName(), [this, i] { ToolBarItemClick(i); });
    }
    bars->addSeparator();
    addItem(bars, u"MnCaps"_s, u"ボタンの文字(&M)"_s)->setCheckable(true);
    guarded(u"MnCaps"_s, [this] { CaptionsClick(); });
    addItem(bars, u"MnBarInit"_s, u"標準に戻す(&I)"_s);
    guarded(u"MnBarInit"_s, [this] { ResetLayoutClick(); });
    addItem(view, u"MnStBar"_s, u"ステータスバー(&S)"_s)->setCheckable(true);
    guarded(u"MnStBar"_s, [this] { StatusBarClick(); });
    view->addSeparator();
    addItem(view, u"MnTree"_s, u"工事階層(&K)"_s)->setCheckable(true);
    addItem(view, u"MnGazo"_s, u"明細の画像(&G)"_s);
    view->addSeparator();
    addItem(view, u"MIGide1"_s, u"コードガイド 表示(&G)"_s, QKeySequence(u"Ctrl+F1"_s))
        ->setCheckable(true);
    addItem(view, u"MIGide2"_s, u"材料ガイド  表示(&Z)"_s, QKeySequence(u"Ctrl+F2"_s))
        ->setCheckable(true);
    addItem(view, u"MnAutoG"_s, u"ガイド自動表示(&A)"_s)->setCheckable(true);
    guarded(u"MnAutoG"_s, [this] { AutoGuideClick(); });
    connect(view, &QMenu::aboutToShow, this, [this] { ViewMenuShow(); });

    mWindowMenu = menuBar()->addMenu(u"ウィンドウ(&W)"_s);
    // WindowMenuShow keeps the first three entries of this menu and throws away the rest. A
    // further fixed item needs that number changed as well.
    addItem(mWindowMenu, u"Cascade1"_s, u"重ねて表示(&C)"_s);
    guarded(u"Cascade1"_s, [this] { mMdi->cascadeSubWindows(); });
    addItem(mWindowMenu, u"Tile1"_s, u"並べて表示(&T)"_s);
    guarded(u"Tile1"_s, [this] { mMdi->tileSubWindows(); });
    addItem(mWindowMenu, u"ArrangeIcons1"_s, u"アイコンの整列(&A)"_s);
    guarded(u"ArrangeIcons1"_s, [this] {
        // Minimised children line up along the bottom edge.
        int x = 0;
        for (QMdiSubWindow* w : mMdi->subWindowList())
            if (w->isMinimized()) {
                // Each icon sits on the bottom edge and starts where the one before it ends: two
                // icons 160 wide stand at x 0 and 160.
                w->move(x, mMdi->viewport()->height() - w->height());
                x += w->width();
            }
    });
    connect(mWindowMenu, &QMenu::aboutToShow, this, [this] { WindowMenuShow(); });

    QMenu* tools = menuBar()->addMenu(u"ツール(&T)"_s);
    addItem(tools, u"N2"_s, u"レーポートエディタ(&R)"_s);
    guarded(u"N2"_s, [this] { N2Click(); });
    tools->addSeparator();
    addItem(tools, u"K1"_s, u"マスタ変換(&M)"_s);
    guarded(u"K1"_s, [this] { SiblingClick(u"TessrimV901.exe"_s); });
    addItem(tools, u"A1"_s, u"マスタ一括変換(&A)..."_s);
    guarded(u"A1"_s, [this] { SiblingClick(u"TessrimV910.exe"_s); });
    addItem(tools, u"F1"_s, u"見積書一括変換(&F)..."_s);
    guarded(u"F1"_s, [this] { SiblingClick(u"BrocaneV910.exe"_s); });
    tools->addSeparator();
    addItem(tools, u"S1"_s, u"作業フォルダ修復(&S)"_s);
    addItem(tools, u"B1"_s, u"バックアップファイルから復元(&B)..."_s);
    addItem(tools, u"MnMIndex1"_s, u"マスタインデックスファイル修復(&I)"_s);
    addItem(tools, u"C1"_s, u"全マスタファイルのコピー(&C)"_s);
    // These commands work on the data module's files; without it they are not wired and stay grey.
    if (mDbm) {
        guarded(u"S1"_s, [this] { S1Click(); });
        guarded(u"MnMIndex1"_s, [this] { MnMIndex1Click(); });
        guarded(u"C1"_s, [this] { C1Click(); });
    }

    QMenu* help = menuBar()->addMenu(u"ヘルプ(&H)"_s);
    addItem(help, u"SearchforHelpOn1"_s, u"トピックの検索(&H)"_s);
    guarded(u"SearchforHelpOn1"_s, [this] { SearchforHelpOn1Click(); });
    addItem(help, u"N16"_s, u"サポート ホームページ(&S)"_s);
    guarded(u"N16"_s, [this] { N16Click(); });
    help->addSeparator();
    addItem(help, u"About1"_s, u"バージョン情報(&A)"_s);
    guarded(u"About1"_s, [this] { About1Click(); });
}

void TFrmMain::buildToolBars() {
    for (int i = 0; i < 5; ++i) {
        auto* bar = new QToolBar(this);
        bar->setObjectName(u"ToolBar%1"_s.arg(i + 1));
        bar->setWindowTitle(
            action(QString::fromUtf8(kBarItems[i]))->text().remove(u"(&"_s).section(u')', 1));
        // BandLayout holds just order, row breaks, visibility and width. A bar that floated or
        // stood at another edge could not be described by it, so neither is allowed.
        bar->setAllowedAreas(Qt::TopToolBarArea);
        bar->setFloatable(false);
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        mToolBars[i] = bar;
    }
    for (const ToolButtonDef& d : kToolButtons) {
        const QString name = QString::fromUtf8(d.name);
        QAction* a =
            mToolBars[d.bar - 1]->addAction(qe::toolButtonIcon(name), QString::fromUtf8(d.caption));
        a->setObjectName(name);
        a->setCheckable(d.checkable);
        a->setEnabled(false);
        mActions[name] = a;
        // The filter on the button lets eventFilter hold back its tool-tip while captions are
        // shown.
        if (QWidget* b = mToolBars[d.bar - 1]->widgetForAction(a)) {
            b->setObjectName(name);
            b->installEventFilter(this);
        }
    }
    // ガイド, captions and the status texts follow SpAuto without an estimate window.
    QAction* autoBtn = action(u"SpAuto"_s);
    autoBtn->setEnabled(true);
    // The toggled signal also comes when code changes the button, not just on a click, so the
    // panel and the check mark stay in step either way.
    connect(autoBtn, &QAction::toggled, this, [this](bool down) {
        SetPanelText(2, down ? u"ｵｰﾄﾏｽﾀ ON"_s : QString());
        // The current estimate window's check mark follows the button.
        if (QAction* item = FrmMis ? FrmMis->MenuItem(u"MnAuto"_s) : nullptr)
            item->setChecked(down);
    });
    // Bands are given in display order, not by number. The only row break is at the last place, so
    // ToolBar5 ends the first row and ToolBar4 has the second to itself.
    applyBands(BandLayout{{1, 2, 3, 5, 4},
                          {false, false, false, false, true},
                          {true, true, true, true, true},
                          {171, 366, 190, 281, 1020}});
}

void TFrmMain::buildStatusBar() {
    auto* bar = statusBar();
    bar->setObjectName(u"StBar1"_s);
    bar->setSizeGripEnabled(false);
    const int widths[5] = {600, 320, 80, 200, 50};
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(bar);
        l->setObjectName(u"Panel%1"_s.arg(i));
        l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        // A tenth of the designed width keeps a panel from vanishing in a narrow window. The space
        // beyond that is shared by the stretch factors: the first panel has 600 of 1250 parts,
        // about 48 percent.
        l->setMinimumWidth(widths[i] / 10);
        // The panels share the bar in the proportions of their designed widths.
        bar->addWidget(l, widths[i]);
        mPanels[i] = l;
    }
    mStatus = bar;
}

// A panel number outside 0 to 4 is ignored here, and PanelText answers it with an empty string.
void TFrmMain::SetPanelText(int panel, const QString& text) {
    if (panel >= 0 && panel < 5) mPanels[panel]->setText(text);
}
QString TFrmMain::PanelText(int panel) const {
    return panel >= 0 && panel < 5 ? mPanels[panel]->text() : QString();
}
QWidget* TFrmMain::StBar1() const {
    return mStatus;
}

// Zero stands for no number chosen and shows the word for selection instead; 2 shows "歩掛 2".
void TFrmMain::DisplayKakeKu() {
    SetPanelText(3, qe::gKakeKu == 0 ? u"歩掛 選択"_s : u"歩掛 "_s + QString::number(qe::gKakeKu));
}

// Works in both directions: with no current estimate window the same loop switches the buttons
// off. A button whose command was not wired stays off even with a window open.
void TFrmMain::EstimateButtonsOn() {
    for (const char* n : kEstimateButtons) {
        const QString name = QString::fromUtf8(n);
        // The calculator follows the estimate window's grid, not the window alone.
        if (name == u"SpCalc"_s) continue;
        action(name)->setEnabled(FrmMis && Wired(name));
    }
    // Ctrl+P works without opening the menu first.
    action(u"PrintSetup1"_s)->setEnabled(FrmMis && Wired(u"PrintSetup1"_s));
    ShowTreeState();
}

void TFrmMain::SpBtnInit() {
    for (const char* n : kEstimateButtons) action(QString::fromUtf8(n))->setEnabled(false);
    action(u"PrintSetup1"_s)->setEnabled(false);
    action(u"SpTree"_s)->setChecked(false);
    // These are indexes into mToolBars, so 2, 3 and 4 mean ToolBar3, ToolBar4 and ToolBar5. SpAuto
    // is in neither list and keeps working without an estimate window.
    for (int bar : {2, 3, 4})
        for (QAction* a : mToolBars[bar]->actions()) a->setEnabled(false);
}

void TFrmMain::FormCreate() {
    gNewCount = 0;
    // Tells FormShow that the command line has not been handled yet; FormShow sets it back to 0.
    CreateSW = 1;
    // Without a data module the reader answers every field with an invalid QVariant.
    const qe::DrvSettings settings = qe::LoadDrvSettings(
        [this](const QString& name) { return mDbm ? mDbm->SettingsField(name) : QVariant(); });
    qe::ApplyDrvSettings(settings);
    gOffHin = settings.offHin;
    gPasteReady = 0;
    gUndoReady = 0;
    if (mDbm) qe::gBackupDir = mDbm->BackupDir();

    const QString datDir = qe::IniFile(iniFileName()).ReadString(u"Path"_s, u"DatDir"_s, {});
    // A folder that is missing or not a directory is passed over, and the current directory stays
    // as it was.
    if (!datDir.isEmpty() && QFileInfo(datDir).isDir()) QDir::setCurrent(datDir);

    SpBtnInit();
    const qe::RegistryStore reg;
    const bool autoG = reg.ReadInteger(u"AutoG"_s, 0) != 0;
    action(u"MnAutoG"_s)->setChecked(autoG);
    // A guide item needs both automatic display off and a factory that can make the guide.
    // AutoGuideClick applies the same test when the setting changes.
    action(u"MIGide1"_s)->setEnabled(!autoG && mGuideFactories[0] != nullptr);
    action(u"MIGide2"_s)->setEnabled(!autoG && mGuideFactories[1] != nullptr);

    DisplayKakeKu();
    qe::InstallEnterKeyHook(this);
    qe::KeepCommandKeys();  // also for a field that no entry rule was made for yet
    statusBar()->setVisible(reg.ReadInteger(u"StBar"_s, 1) != 0);
    // Setting the check mark from code emits toggled but not triggered, so a handler connected
    // through Wire does not run here.
    action(u"SpDEdit"_s)->setChecked(qe::gDEdit == 1);
    // 144 dpi is a scale of 150 percent; from there on the large images are used.
    setLargeImages(screenDpi(this) >= 144);
}

// Icon sizes are given to Qt in device-independent pixels, hence the division: large images at a
// ratio of 1.5 get 36 / 1.5 = 24, small ones at 1.0 stay at 18.
void TFrmMain::setLargeImages(bool large) {
    // Image sizes are device pixels, as the image lists were.
    const double dpr = devicePixelRatioF();
    const int side = qRound((large ? 36 : 18) / dpr);
    for (QToolBar* bar : mToolBars) bar->setIconSize(QSize(side, side));
}

void TFrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again each time the window is hidden and shown; the start-up work must run
    // once.
    if (!mShown) {
        mShown = true;
        qe::runGuarded([this] { FormShow(); });
    }
}

// Handles a file named on the command line first, then lays out the tool bars as saved at the last
// exit. Each registry value may be missing, and then the present state stands.
void TFrmMain::FormShow() {
    if (CreateSW == 1) {
        const QStringList args = qe::CommandLine();
        if (args.size() >= 2) {
            static const QStringList kinds = {u".tq9"_s, u".tq8"_s, u".tq7"_s, u".tq6"_s,
                                              u".tq5"_s, u".tq4"_s, u".tq3"_s, u".tqa"_s,
                                              u".tvl"_s, u".tw4"_s};
            // The ending is compared without regard to case: "A.TQ9" gives "tq9" and matches
            // ".tq9". The open routine gets 1 as its second value only when a fourth entry exists
            // and is exactly "1".
            const QString suffix = QFileInfo(args[1]).suffix().toLower();
            if (!suffix.isEmpty() && kinds.contains(u'.' + suffix) && mOpenRoutine)
                mOpenRoutine(args[1], args.size() >= 4 && args[3] == u"1"_s ? 1 : 0);
        }
        CreateSW = 0;
    }
    const qe::RegistryStore reg;
    const QByteArray width = reg.ReadBinaryData(u"BarWidth"_s);
    // The width value decides whether a saved layout exists at all: unless it has ten bytes, the
    // other three values are not even read.
    if (width.size() == 10) {
        const QByteArray vis = reg.ReadBinaryData(u"BarVisible"_s);
        const QByteArray brk = reg.ReadBinaryData(u"BarBreak"_s);
        const QByteArray name = reg.ReadBinaryData(u"BarName"_s);
        // Starting from the present bands means that a value of the wrong length, or a bar number
        // outside 1 to 5, leaves that part unchanged. Numbers that occur twice are caught in
        // applyBands.
        BandLayout layout = currentBands();
        for (int i = 0; i < 5; ++i) {
            if (brk.size() == 5) layout.brk[i] = brk[i] == 1;
            if (vis.size() == 5) layout.visible[i] = vis[i] == 1;
            if (name.size() == 5 && name[i] >= 1 && name[i] <= 5) layout.name[i] = name[i];
            // Two bytes per band, low byte first: 366 is stored as 110 and 1, read back as 110 + 1
            // * 256. The casts keep a byte above 127 from turning negative.
            layout.width[i] = quint8(width[2 * i]) | (quint8(width[2 * i + 1]) << 8);
        }
        applyBands(layout);
    }
    // CaptionsClick toggles, so this call relies on the captions still being off.
    if (reg.ReadInteger(u"BarCaps"_s, 0) != 0) CaptionsClick();
    for (int i = 0; i < 5; ++i)
        action(QString::fromUtf8(kBarItems[i]))->setChecked(!mToolBars[i]->isHidden());
}

// Returns the layout as it stands on screen, or the order last applied while the window is not
// visible, since positions mean nothing then.
TFrmMain::BandLayout TFrmMain::currentBands() const {
    // Visible bands in reading order (row by row, left to right) as the user may have dragged
    // them; hidden ones keep the place they were given.
    std::array<QToolBar*, 5> order = mBandOrder;
    if (isVisible()) {
        layout()->activate();  // geometries of a layout changed since the last paint
        std::vector<QToolBar*> shown;
        for (QToolBar* b : order)
            if (!b->isHidden()) shown.push_back(b);
        std::stable_sort(shown.begin(), shown.end(), [](QToolBar* a, QToolBar* b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        // Only the places of visible bars are filled anew. With the order 1, 2, 3, 5, 4, bar 3
        // hidden and bar 5 dragged to the front, the reading order 5, 1, 2, 4 gives 5, 1, 3, 2, 4.
        size_t k = 0;
        for (QToolBar*& b : order)
            if (!b->isHidden()) b = shown[k++];
    }
    BandLayout l;
    for (int i = 0; i < 5; ++i) {
        // The number follows the seven letters of "ToolBar": "ToolBar3" gives 3.
        l.name[i] = order[i]->objectName().mid(7).toInt();
        l.brk[i] = i > 0 && toolBarBreak(order[i]);
        l.visible[i] = !order[i]->isHidden();
        l.width[i] = order[i]->width();
    }
    return l;
}

// Takes all five bars out and adds them again in the given order. Names are checked first, because
// the saved bytes may repeat a number.
void TFrmMain::applyBands(const BandLayout& layout) {
    BandLayout l = layout;
    // A band list that does not name each tool bar once would lose a tool bar.
    std::array<int, 5> sorted = l.name;
    std::sort(sorted.begin(), sorted.end());
    // For 1, 1, 3, 5, 4 the sorted list differs, so the order applied last is kept, or the plain 1
    // to 5 on the first call. Breaks and visibility are still taken from the given layout, place
    // by place.
    if (sorted != std::array<int, 5>{1, 2, 3, 4, 5})
        for (int i = 0; i < 5; ++i)
            l.name[i] = mBandOrder[i] ? mBandOrder[i]->objectName().mid(7).toInt() : i + 1;
    for (QToolBar* b : mToolBars) removeToolBar(b);
    for (int i = 0; i < 5; ++i) {
        QToolBar* b = mToolBars[l.name[i] - 1];
        mBandOrder[i] = b;
        if (i > 0 && l.brk[i]) addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, b);
        // removeToolBar hides a bar, so its visibility must be set after it is added again.
        b->setVisible(l.visible[i]);
    }
    setCaptions(mCaptions);  // a tool bar added again takes the window's button style
}

bool TFrmMain::captionsShown() const {
    return mCaptions;
}

// The one place that changes mCaptions, keeping the menu's check mark, the window's style and each
// bar's style in step. Setting the check mark does not emit triggered, so CaptionsClick is not
// called back from here.
void TFrmMain::setCaptions(bool on) {
    action(u"MnCaps"_s)->setChecked(on);
    mCaptions = on;
    setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    for (QToolBar* bar : mToolBars) {
        bar->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        for (QAction* a : bar->actions())
            if (QWidget* b = bar->widgetForAction(a)) b->setMinimumSize(25, 25);
    }
}

// The click has already flipped the item's own check mark; setCaptions sets it again from
// mCaptions, so the two cannot drift apart.
void TFrmMain::CaptionsClick() {
    setCaptions(!mCaptions);
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
    // Tool-tips of the tool bars only while their captions are off.
    if (event->type() == QEvent::ToolTip && qobject_cast<QToolButton*>(watched) && mCaptions)
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// Qt flips the check mark before it emits triggered, so isChecked already holds the wanted state.
void TFrmMain::ToolBarItemClick(int position) {
    if (position < 0 || position > 4) return;
    mToolBars[position]->setVisible(action(QString::fromUtf8(kBarItems[position]))->isChecked());
}

void TFrmMain::StatusBarClick() {
    statusBar()->setVisible(statusBar()->isHidden());
}

void TFrmMain::ResetLayoutClick() {
    if (mCaptions) setCaptions(false);
    applyBands(BandLayout{{1, 2, 3, 5, 4},
                          {false, false, false, false, true},
                          {true, true, true, true, true},
                          {171, 366, 190, 281, 1020}});
    for (const char* n : kBarItems) action(QString::fromUtf8(n))->setChecked(true);
    qe::RegistryStore reg;
    for (int g : {1, 0}) {
        if (!mGuides[g]) continue;
        // The old guide must go first, since createGuide refuses while one exists. With the stored
        // rectangle deleted too, the new guide takes its default place. A guide that was not there
        // is not made.
        mGuides[g].reset();
        reg.DeleteValue(g == 1 ? u"Gide2Rect"_s : u"Gide1Rect"_s);
        if (createGuide(g)) mGuides[g]->window()->show();
    }
}

void TFrmMain::AutoGuideClick() {
    const bool on = action(u"MnAutoG"_s)->isChecked();
    action(u"MIGide1"_s)->setEnabled(!on && mGuideFactories[0] != nullptr);
    action(u"MIGide2"_s)->setEnabled(!on && mGuideFactories[1] != nullptr);
}

void TFrmMain::ReloadGuideList(int list, std::optional<int> code) {
    if (mGuides[0]) mGuides[0]->ReloadList(list, code);
}

void TFrmMain::setGuideFactory(int guide, qe::GuideFactory factory) {
    if (guide < 1 || guide > 2) return;
    mGuideFactories[guide - 1] = std::move(factory);
    const QString item = guide == 1 ? u"MIGide1"_s : u"MIGide2"_s;
    Wire(item, [this, guide] { GuideItemClick(guide); });
    // Must follow Wire, which enables the item whatever the automatic display says.
    action(item)->setEnabled(!action(u"MnAutoG"_s)->isChecked());
}

// Works as a switch: a visible guide is closed, a hidden or missing one is shown. The number
// counts from 1, the arrays from 0.
void TFrmMain::GuideItemClick(int guide) {
    const int g = guide - 1;
    if (mGuides[g] && mGuides[g]->window()->isVisible()) {
        mGuides[g]->window()->close();
        return;
    }
    // The result is of no use here, as it is false both when the guide already exists and when
    // none could be made; the pointer tested next tells the two apart.
    createGuide(g);
    if (!mGuides[g]) return;
    // A guide is shown beside the typing, not in its place: the keyboard stays where it was.
    QWidget* window = mGuides[g]->window();
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
}

// Shows guides that were just made or that HideGuides took away with the estimate windows. With
// automatic display on they are created but left hidden. GuideItemClick is called just for a guide
// that is not visible, so its switch can only open it.
void TFrmMain::BringGuides() {
    const bool automatic = action(u"MnAutoG"_s)->isChecked();
    for (int guide : {1, 2}) {
        const bool created = guide == 1 ? CreateGide1() : CreateGide2();
        const auto& g = mGuides[size_t(guide - 1)];
        if ((created || mGuidesWentWithEstimates) && !automatic && g && !g->window()->isVisible())
            GuideItemClick(guide);
    }
    mGuidesWentWithEstimates = false;
}

void TFrmMain::HideGuides() {
    for (const auto& g : mGuides)
        if (g && g->window()->isVisible()) {
            // Hidden rather than destroyed, so it keeps its place and BringGuides can show the
            // same window again.
            g->window()->hide();
            mGuidesWentWithEstimates = true;
        }
}

QRect qe::OntoAvailableScreen(const QRect& r, const QList<QRect>& available) {
    if (available.isEmpty()) return r;
    // Touching one screen by a single pixel is enough for the rectangle to be left as it is.
    for (const QRect& a : available)
        if (a.intersects(r)) return r;
    const QRect& a = available.first();
    // Limiting the size to the screen keeps the lower bound of each clamp from passing the upper
    // one. On a 1920 x 1040 screen at (0, 0), a 400 x 300 window stored at (2500, 100) moves to
    // left 1919 - 400 + 1 = 1520 and keeps top 100.
    QRect out(r.topLeft(), r.size().boundedTo(a.size()).expandedTo(QSize(1, 1)));
    out.moveLeft(std::clamp(out.left(), a.left(), a.right() - out.width() + 1));
    out.moveTop(std::clamp(out.top(), a.top(), a.bottom() - out.height() + 1));
    return out;
}

bool TFrmMain::CreateGide1() {
    return createGuide(0);
}
bool TFrmMain::CreateGide2() {
    return createGuide(1);
}

// True only when this call made the guide; BringGuides uses that to decide whether to show it. The
// guide is placed but not shown here.
bool TFrmMain::createGuide(int g) {
    if (mGuides[g] || !mGuideFactories[g]) return false;
    mGuides[g].reset(mGuideFactories[g](this));
    if (!mGuides[g]) return false;
    QWidget* w = mGuides[g]->window();
    // Stored bounds are in 96-dpi units, which are Qt's device-independent pixels.
    const QByteArray r =
        qe::RegistryStore().ReadBinaryData(g == 0 ? u"Gide1Rect"_s : u"Gide2Rect"_s);
    // Reads back what rectBytes wrote. Each byte is made unsigned first, as a negative char would
    // otherwise spread ones over the higher bytes; the final cast restores negative positions on a
    // screen left of the main one.
    auto int32At = [&r](int i) {
        return qint32(quint32(quint8(r[i])) | quint32(quint8(r[i + 1])) << 8 |
                      quint32(quint8(r[i + 2])) << 16 | quint32(quint8(r[i + 3])) << 24);
    };
    // A value of another length, or one whose right equals its left, counts as no stored place.
    if (r.size() == 16 && int32At(8) - int32At(0) != 0) {
        QList<QRect> available;
        for (const QScreen* s : QGuiApplication::screens()) available << s->availableGeometry();
        w->setGeometry(qe::OntoAvailableScreen(
            QRect(int32At(0), int32At(4), int32At(8) - int32At(0), int32At(12) - int32At(4)),
            available));
    } else {
        // By default a guide stands with its lower edge on the top of the status bar, level with
        // the window's left side.
        const QPoint statusTop = statusBar()->mapToGlobal(QPoint(0, 0));
        int left = mapToGlobal(QPoint(0, 0)).x();
        // The material guide stands right of the work area's middle.
        if (g == 1 && screen()) {
            const QRect area = screen()->availableGeometry();
            // For a guide 600 wide on a work area 1920 wide from 0, this gives (1920 - 600) / 2 +
            // 200 = 860.
            left = area.left() + (area.width() - w->frameGeometry().width()) / 2 + 200;
        }
        w->move(left, statusTop.y() - w->frameGeometry().height());
    }
    return true;
}

// Saves the place and then destroys the guide, so the column count has to be read before the
// reset. A guide that was never made leaves its stored place untouched.
void TFrmMain::writeGuideBounds(int g) {
    if (!mGuides[g]) return;
    qe::RegistryStore reg;
    const QWidget* w = mGuides[g]->window();
    reg.WriteBinaryData(g == 0 ? u"Gide1Rect"_s : u"Gide2Rect"_s, rectBytes(w->geometry()));
    if (g == 1) reg.WriteInteger(u"Gide2Col"_s, mGuides[g]->itemColumnCount());
    mGuides[g].reset();
}

bool TFrmMain::estimateOpen() const {
    return !mMdi->subWindowList().isEmpty();
}

// These states are worked out each time the menu opens, because guides and the status bar can
// change without a click in this menu.
void TFrmMain::ViewMenuShow() {
    action(u"MnTree"_s)->setEnabled(estimateOpen() && mWired.count(u"MnTree"_s));
    ShowTreeState();
    action(u"MnGazo"_s)->setEnabled(LinePictureAvailable());
    for (int g = 0; g < 2; ++g)
        action(g == 0 ? u"MIGide1"_s : u"MIGide2"_s)
            ->setChecked(mGuides[g] && mGuides[g]->window()->isVisible());
    action(u"MnStBar"_s)->setChecked(!statusBar()->isHidden());
}

void TFrmMain::WindowMenuShow() {
    // A copy of the list, so removing entries does not shift the ones still to come. Everything
    // from index 3 on is the separator and window entries of the last opening.
    const QList<QAction*> items = mWindowMenu->actions();
    for (int i = 3; i < items.size(); ++i) {
        mWindowMenu->removeAction(items[i]);
        items[i]->deleteLater();
    }
    const QList<QMdiSubWindow*> children = mMdi->subWindowList();
    if (children.isEmpty()) return;
    mWindowMenu->addSeparator();
    int n = 0;
    for (QMdiSubWindow* w : children) {
        // The ampersand stands before the number, so windows 1 to 9 have their own digit as access
        // key; from "&10" on the key is the first digit again.
        QAction* a = mWindowMenu->addAction(u"&%1 %2"_s.arg(++n).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == mMdi->activeSubWindow());
        // The window may be gone by the time its entry is chosen; the guarded pointer is null then
        // and the click does nothing.
        connect(a, &QAction::triggered, this, [this, p = QPointer<QMdiSubWindow>(w)] {
            if (p) mMdi->setActiveSubWindow(p);
        });
    }
}

void TFrmMain::closeEvent(QCloseEvent* event) {
    if (!mClosing) {
        // FormClose lets events run, so a second close event can arrive meanwhile; the flag keeps
        // FormClose from starting again inside itself. It is cleared only when the exit is
        // refused.
        mClosing = true;
        // Starts as true, so the window still closes if FormClose breaks off with an error before
        // giving its answer.
        bool closing = true;
        qe::runGuarded([this, &closing] { closing = FormClose(); });
        if (!closing) {
            mClosing = false;
            event->ignore();
            return;
        }
    }
    event->accept();
}

// Makes one estimate window accept the text still being typed; false means it refused and now
// stands in front. A child that is no estimate window has nothing to take and counts as done.
bool TFrmMain::takeTypedIn(QMdiSubWindow* child) {
    auto* w = qobject_cast<TFrmMis*>(child->widget());
    if (!w) return true;
    const auto forward = [this, child] {
        if (child->isMinimized()) child->showNormal();
        if (mMdi->activeSubWindow() != child) mMdi->setActiveSubWindow(child);
    };
    // A window behind comes forward before its field says why it refuses: the box stands over
    // the field it is about, and gives the keyboard back to it.
    const qe::MessagePresenter box = qe::setMessagePresenter({});
    const qe::ScopeExit restore([&box] { qe::setMessagePresenter(box); });
    if (box)
        qe::setMessagePresenter([&](qe::MsgKind kind, const QString& text, qe::MsgButtons buttons) {
            forward();
            return box(kind, text, buttons);
        });
    if (qe::runGuarded([w] { w->TakeTyped(); })) return true;
    // Needed even after the message, as a refusal may come without any box having been shown.
    forward();
    return false;
}

bool TFrmMain::TakeTypedInEstimates() {
    // The window in front first: the one the user looks at says its refusal.
    QList<QMdiSubWindow*> children = mMdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    // Qt lists the window activated last at the end, so the list is turned round.
    std::reverse(children.begin(), children.end());
    for (QMdiSubWindow* child : children)
        if (!takeTypedIn(child)) return false;
    return true;
}

// Returning false leaves the program running, and nothing has been saved or deleted by then. The
// layout, the guides and the old backups are dealt with only after the last child window is gone.
bool TFrmMain::FormClose() {
    // What every estimate window holds is taken before any of them closes: one whose field
    // refuses it stops the exit, said once over that window, the field keeping the keyboard.
    // An estimate window whose save question is cancelled stays open and is asked again.
    if (!TakeTypedInEstimates()) return false;
    while (!mMdi->subWindowList().isEmpty()) {
        QMdiSubWindow* child = mMdi->activeSubWindow();
        if (!child) child = mMdi->subWindowList().constFirst();
        // Asked again for each window, because events handled between two closings may have
        // brought new typing.
        if (!takeTypedIn(child)) return false;
        child->close();
        QCoreApplication::processEvents();
        // processEvents alone does not reliably carry out deferred deletions. Sending them here
        // takes a closed child off the list before the loop looks at it again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (mDbm) {
        const QDir work(mDbm->WorkFolder());
        QFile::remove(work.filePath(u"temp001.dat"_s));
        QFile::remove(work.filePath(u"temp002.dat"_s));
    }
    writeGuideBounds(0);
    writeGuideBounds(1);

    qe::RegistryStore reg;
    // Read while the window is still visible, since currentBands can see where the user dragged
    // the bars only then.
    const BandLayout l = currentBands();
    QByteArray brk(5, 0), vis(5, 0), name(5, 0), width(10, 0);
    for (int i = 0; i < 5; ++i) {
        brk[i] = l.brk[i] ? 1 : 0;
        vis[i] = l.visible[i] ? 1 : 0;
        name[i] = char(l.name[i]);
        // Low byte first, the order in which FormShow puts the two together.
        width[2 * i] = char(l.width[i] & 0xFF);
        width[2 * i + 1] = char((l.width[i] >> 8) & 0xFF);
    }
    reg.WriteBinaryData(u"BarBreak"_s, brk);
    reg.WriteBinaryData(u"BarVisible"_s, vis);
    reg.WriteBinaryData(u"BarWidth"_s, width);
    reg.WriteBinaryData(u"BarName"_s, name);
    reg.WriteInteger(u"AutoG"_s, action(u"MnAutoG"_s)->isChecked() ? 1 : 0);
    reg.WriteInteger(u"StBar"_s, statusBar()->isHidden() ? 0 : 1);
    reg.WriteInteger(u"BarCaps"_s, captionsShown() ? 1 : 0);

    // Without a data module this is 0, which DeleteOldBackups turns into its own ten days.
    const int bkDay = mDbm ? mDbm->SettingsField(u"fBkDay"_s).toInt() : 0;
    DeleteOldBackups(qe::gBackupDir, bkDay, qe::CurrentDate());
    qe::ShellDelete({qe::programFile(u"_QSQ*.DB"_s)});
    return true;
}

void TFrmMain::DeleteOldBackups(const QString& dir, int fBkDay, const QDate& today) {
    // An empty path would make QDir look in the current directory and delete matching files there.
    if (dir.isEmpty()) return;
    // A keep time below one day would remove the backups of the running day.
    const int keepDays = fBkDay > 0 ? fBkDay : 10;
    // Ages are measured against the start of the day. With ten days kept and today the 20th, a
    // file made on the 9th at 15:00 runs out on the 19th at 15:00 and is deleted; one made on the
    // 10th at 9:00 lasts until the 20th at 9:00 and stays.
    const QDateTime midnight(today, QTime(0, 0));
    for (const QString& f : qe::MatchFiles(QDir(dir).filePath(u"~=*.tq9"_s))) {
        const QFileInfo info(f);
        QDateTime created = info.birthTime();
        // Not every file system records a creation time; the last change stands in for it.
        if (!created.isValid()) created = info.lastModified();
        if (midnight > created.addDays(keepDays)) QFile::remove(f);
    }
}

bool TFrmMain::CheckFileName(const QString& myFileName) {
    return qe::CheckFileName(myFileName);
}
// The window argument of this and the next two functions is accepted but not passed on.
bool TFrmMain::SHCopyFile(QWidget*, const QStringList& nameFrom, const QString& nameTo) {
    return qe::ShellCopy(nameFrom, nameTo);
}
bool TFrmMain::SHRenameFile(QWidget*, const QString& nameFrom, const QString& nameTo) {
    return qe::ShellRename(nameFrom, nameTo);
}
bool TFrmMain::SHDeleteFile(QWidget*, const QStringList& nameFrom) {
    return qe::ShellDelete(nameFrom);
}
int TFrmMain::QEVOSendMail2(const QStringList& myMailText, const QString& mySubject, int myMailType,
                            const QString& myFile) {
    return qe::QEVOSendMail2(myMailText, mySubject, myMailType, myFile);
}

void TFrmMain::About1Click() {
    TFrmSpr about(this);
    // The global points to a local object, so it must be cleared again before this function
    // returns.
    FrmSpr = &about;
    about.execAbout();
    FrmSpr = nullptr;
}
