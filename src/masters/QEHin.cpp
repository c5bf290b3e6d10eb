// The item-master screen: pages, grids, opening and closing, counts and view settings.
#include "masters/QEHin.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/CodeEntry.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "db/TableModel.h"
#include "db/TableScope.h"
#include "hin/HinClip.h"
#include "masters/HinIni.h"
#include "masters/HinPicture.h"
#include "masters/SetHin.h"
#include "masters/TaniSel.h"
#include "masters/UFrmHinmeiExport.h"
#include "platform/Color.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/RegistryStore.h"
#include "platform/ScopeExit.h"
#include "widgets/Choosers.h"
#include "widgets/DBNavigator.h"
#include "widgets/FieldFocus.h"
#include "widgets/QEGrid.h"
#include "widgets/ScreenDpi.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

// The destructor clears this pointer only while it still points to the screen being destroyed.
TFrmHin* FrmHin = nullptr;

namespace {

// This file lies under the QEVOHIN8 alias and the next one under QEVOINI8; loadLayouts(),
// saveLayouts() and ResetLayoutClick() all have to pair them the same way.
const QString kHinColFile = u"M9hincol.dat"_s;
const QString kHsyColFile = u"M7hsycol.dat"_s;

struct HinCol {
    const char16_t* field;
    const char16_t* title;
    const char16_t* hint;
    int width;
    bool openAtOnce;  // text columns: the editor opens as the column is entered
    ImeMode ime;
};

// The item grid's columns in design order.
const HinCol kHinCols[] = {
    {u"fCD", u"コード", u"コード番号入力", 50, false, ImeMode::Off},
    {u"fHinban", u"品  番", u"品番 入力（半角６４文字以内）", 120, true, ImeMode::Off},
    {u"fMei", u"品  名", u"品名 入力（４０文字以内）", 220, true, ImeMode::Hiragana},
    {u"fHinSu1", u"数量", u"数量 入力", 50, false, ImeMode::Off},
    {u"fTani", u"単位", u"単位入力／Ｆ１ 単位選択", 40, true, ImeMode::DontCare},
    {u"fTanka", u"単 価", u"単価 入力", 80, false, ImeMode::Off},
    {u"fGenka", u"原 価", u"原価 入力", 80, false, ImeMode::Off},
    {u"fTeika", u"定 価", u"定価 入力", 80, false, ImeMode::Off},
    {u"fKake1", u"歩掛１", u"歩掛１ 入力", 56, false, ImeMode::Off},
    {u"fKake2", u"歩掛２", u"歩掛２ 入力", 56, false, ImeMode::Off},
    {u"fKake3", u"歩掛３", u"歩掛３ 入力", 56, false, ImeMode::Off},
    {u"fKake4", u"歩掛４", u"歩掛４ 入力", 56, false, ImeMode::Off},
    {u"fKake5", u"歩掛５", u"歩掛５ 入力", 56, false, ImeMode::Off},
    {u"fHinsyu", u"品種", u"品種コード 入力／Ｆ１ 品種選択", 44, false, ImeMode::Off},
    {u"fSetFlg", u"セット", u"セット品番設定／１…セット、空白…解除", 48, false, ImeMode::Off},
    {u"fRi1", u"率１", u"率1 入力", 40, false, ImeMode::Off},
    {u"fRi2", u"率２", u"率2 入力", 40, false, ImeMode::Off},
    {u"fHokyu", u"補給率", u"補給率 入力", 50, false, ImeMode::Off},
    {u"fURL", u"URL", u"ＵＲＬ 入力（半角１２８文字以内）", 120, true, ImeMode::Off},
    {u"fImage", u"画像", u"画像　○：有り　　空白：無し", 36, false, ImeMode::Off},
    {u"fTiiki", u"地域名", u"単価地域名 入力（１０文字以内）", 80, true, ImeMode::Hiragana},
    {u"fExpCD1", u"外部コード1", u"外部コード1 入力（半角３２文字以内）", 90, true, ImeMode::Off},
    {u"fExpCD2", u"外部コード2", u"外部コード2 入力（半角１８文字以内）", 90, true, ImeMode::Off},
    {u"fDate1", u"修正日", u"", 80, false, ImeMode::Off},
};

const char16_t* const kRowSelectHint =
    u"行選択モード  行移動 ↑↓ [複数行選択 ： Shift＋↑↓] [離れた行を選択 ： Ctrl＋マウス左クリック] [選択解除 ： Esc]";

// Members of GridColumn not named here keep their defaults; callers set readOnly, lookup and the
// like afterwards.
GridColumn column(const QString& field, const QString& title, const QString& hint, int width,
                  ImeMode ime) {
    GridColumn c;
    c.field = field;
    c.title = title;
    c.hint = hint;
    c.width = width;
    c.ime = ime;
    return c;
}

}  // namespace

int TFrmHin::ScreenDotsPerInch() const {
    return qe::ScreenDots(nullptr);
}

TFrmHin::TFrmHin(QWidget* owner, TFrmDbm& dbm)
    : QDialog(owner),
      Master(dbm, this),
      TblHme(dbm.DbHin, u"M9HIMST.DB"_s),
      TblSet8(dbm.DbHin, u"M9HINSET.DB"_s),
      TblHsy(dbm.DbTbl, u"M7HINCD.DB"_s),
      TblFuku(dbm.DbTbl, u"M9FUK.DB"_s),
      TblHik(dbm.DbIni, u"M9hink.DB"_s),
      mDbm(dbm) {
    setWindowTitle(u"品名管理"_s);
    resize(980, 620);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 0);
    PgcHin = new QTabWidget(this);
    column->addWidget(PgcHin, 1);
    // These four calls add the tabs, and Page() casts the tab index straight to HinPage, so the
    // order of the calls and the values of the enum must agree.
    buildItemsPage();
    buildClassPage();
    buildMastersPage();
    buildKindsPage();

    auto* bottom = new QHBoxLayout;
    DBNav1 = new TDBNavigator(this);
    bottom->addWidget(DBNav1);
    bottom->addStretch();
    Button1 = new QPushButton(u"閉じる"_s, this);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(Button1);
    column->addLayout(bottom);
    // A button press forgets the last key before the button acts, so that an insert from
    // the navigator after a Down still gets its code proposal.
    for (int b = 0; b < TDBNavigator::kButtonCount; ++b)
        connect(DBNav1->Button(NavBtn(b)), &QToolButton::pressed, this, [this] { LastKey = 0; });
    // What the navigator did is typed into next, in the page's grid.
    DBNav1->OnClick = [this](NavBtn) {
        // pageGrid() goes by the tab shown now, so one handler serves all four pages.
        if (TQEGrid* grid = pageGrid(Page())) grid->setFocus();
    };

    StBar1 = new QStatusBar(this);
    StBar1->setSizeGripEnabled(false);
    // Each width is both the panel's minimum and its stretch factor, so extra room is shared 590 :
    // 150 : 50. Panel 0 takes hints and panel 1 the record count.
    for (int width : {590, 150, 50}) {
        auto* panel = new QLabel(StBar1);
        panel->setMinimumWidth(width);
        StBar1->addWidget(panel, width);
        mPanels.push_back(panel);
    }
    column->addWidget(StBar1);

    // The set editor is reached through function members, and their callers test them before
    // calling, so an empty one simply does nothing.
    ShowSetEditor = [this] { OpenSetEditor(this, Master, mDbm); };
    RefreshSetEditor = [] {
        if (FrmSet1) FrmSet1->RefreshTables();
    };
    connect(BtnSet, &QToolButton::clicked, this, [this] {
        runGuarded([&] {
            if (ShowSetEditor) ShowSetEditor();
        });
    });

    AttachRowCommands(*this);

    connect(BtnView, &QToolButton::clicked, this, [this] { runGuarded([&] { ViewClick(); }); });

    // The pages have to be built before this: opening fills the combo boxes, sets BtnPic, applies
    // column layouts and reloads the grids' models.
    openTables();
    wireMasterCommands();
    ShowCount();
    // A click on a tab and Ctrl+Tab check the page being left before they turn it.
    InterceptTabClicks(PgcHin, [this](int page) { turnPage(page); });
    PgcHin->installEventFilter(this);
    // Any other turn (the program's) checks it once the page has turned, and turns back when
    // it refuses.
    connect(PgcHin, &QTabWidget::currentChanged, this, [this](int index) {
        // mTurning marks a turn made by leavePage() or by the turn back below. mPage then stays as
        // it was, so it still names the page whose leaving is in question.
        if (mTurning) return;
        // mPageLeft means turnPage() has already asked the page, and asking twice would repeat its
        // work. On other routes the tab has turned by now, but mPage still names the old page,
        // which leavePage() checks.
        if (!mPageLeft && !leavePage()) {
            mTurning = true;
            const ScopeExit done([this] { mTurning = false; });
            PgcHin->setCurrentIndex(int(mPage));
            return;
        }
        mPage = HinPage(index);
        runGuarded([&] { PgcHinChange(); });
    });
}

// A cell or row of the page being left that refuses keeps the page, said once.
void TFrmHin::turnPage(int page) {
    // The open cell's text goes into the row first, so that the row is then judged with what was
    // typed. A refusal by the cell skips the second check.
    if (!pageGrid(mPage)->TakeEditorText() || !leavePage()) return;
    // Tells the currentChanged handler that the check is done. If the page is the current one
    // already, no signal comes and the flag is simply dropped at the end of the scope.
    mPageLeft = true;
    const ScopeExit done([this] { mPageLeft = false; });
    PgcHin->setCurrentIndex(page);
}

// Ctrl+Tab and Ctrl+Shift+Tab turn to the next or previous page that is enabled, as the page
// control would.
bool TFrmHin::eventFilter(QObject* watched, QEvent* event) {
    if (watched != PgcHin || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* k = static_cast<QKeyEvent*>(event);
    // False lets the tab control handle the key itself, as with a plain Tab or when there is no
    // second page.
    if ((k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) ||
        !(k->modifiers() & Qt::ControlModifier) || PgcHin->count() < 2)
        return false;
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier; both step
    // backwards.
    const int step = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier) ? -1 : 1;
    const int count = PgcHin->count();
    for (int page = PgcHin->currentIndex(), pass = 0; pass < count; ++pass) {
        // Adding count keeps the left side of % from going negative: with four pages, stepping
        // back from page 0 gives (0 - 1 + 4) % 4 = 3. Disabled pages are passed over, and count
        // passes at most bring the search back to where it began.
        page = (page + step + count) % count;
        if (!PgcHin->isTabEnabled(page)) continue;
        turnPage(page);
        break;
    }
    // The key is consumed even when the page refused to be left; otherwise the tab control would
    // go on to turn the page itself.
    return true;
}

// A refusal while the page is left brings the refused row's page to front itself: that turn
// is no page change of the user's.
bool TFrmHin::leavePage() {
    mTurning = true;
    const ScopeExit done([this] { mTurning = false; });
    // PgcHinChanging() refuses by throwing, and the result of runGuarded() carries that to the
    // callers as false.
    return runGuarded([&] { PgcHinChanging(mPage); });
}

TFrmHin::~TFrmHin() {
    // The tab control is a child widget and is destroyed after this body has run, so the filter
    // comes off while the screen is still whole.
    PgcHin->removeEventFilter(this);
    if (FrmHin == this) FrmHin = nullptr;
    // Covers a screen that is destroyed without passing through done(); after done() closeWindow()
    // returns at once. An exception leaving a destructor would end the program, so it is dropped
    // here.
    try {
        closeWindow();
    } catch (...) {
    }
}

void TFrmHin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The screen opens with the keyboard in the grid of its page.
    if (!event->spontaneous() && !focusWidget())
        if (TQEGrid* grid = pageGrid(Page())) grid->setFocus();
    // A window that would start above the screen takes the work area's height less 50.
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // The frame's top includes the title bar, while resize() below sets the height without the
        // frame.
        if (frameGeometry().top() < area.top()) {
            resize(width(), area.height() - 50);
            move(x(), area.top());
        }
    }
}

void TFrmHin::buildItemsPage() {
    Tbs1 = new QWidget;
    PgcHin->addTab(Tbs1, u"品名編集"_s);
    auto* page = new QVBoxLayout(Tbs1);
    page->setContentsMargins(2, 2, 2, 2);

    auto* tools = new QHBoxLayout;
    // The hint doubles as the button's text. An empty hint, used for BtnRpl alone, gives a button
    // labelled 置換 with an empty tooltip.
    auto tool = [&](const QString& hint, bool toggle) {
        auto* b = new QToolButton(Tbs1);
        b->setToolTip(hint);
        b->setText(hint.isEmpty() ? u"置換"_s : hint);
        b->setCheckable(toggle);
        b->setAutoRaise(true);
        tools->addWidget(b);
        return b;
    };
    BtnRowSel = tool(u"行選択"_s, true);
    BtnHani = tool(u"範囲指定"_s, false);
    BtnCut = tool(u"切り取り"_s, false);
    BtnCopy = tool(u"ｺﾋﾟｰ"_s, false);
    BtnPaste = tool(u"貼り付け"_s, false);
    BtnClear = tool(u"ﾃﾞｰﾀ削除"_s, false);
    BtnAll = tool(u"すべて選択"_s, false);
    BtnTanka = tool(u"単価変更"_s, false);
    BtnGenka = tool(u"原価変更"_s, false);
    BtnTeika = tool(u"定価変更"_s, false);
    BtnKake = tool(u"歩掛１変更"_s, false);
    BtnRpl = tool(QString(), false);
    BtnCode = tool(u"ｺｰﾄﾞ変更"_s, false);
    BtnAuto = tool(u"ｵｰﾄﾏｽﾀ表示"_s, true);
    BtnPic = tool(u"画像表示切替"_s, true);
    BtnSet = tool(u"ｾｯﾄ品番"_s, false);
    BtnView = tool(u"表示設定"_s, false);
    BtnReset = tool(u"表示を初期状態に戻す"_s, false);
    tools->addStretch();
    page->addLayout(tools);

    auto* row2 = new QHBoxLayout;
    auto button = [&](const QString& caption) {
        auto* b = new QPushButton(caption, Tbs1);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in
        // the dialog would then trigger one of them.
        b->setAutoDefault(false);
        row2->addWidget(b);
        return b;
    };
    BtnFind = button(u"品ｺｰﾄﾞ又は品番入力"_s);
    BtnBackup = button(u"品名ﾊﾞｯｸｱｯﾌﾟ"_s);
    BtnRestore = button(u"品名バックアップから復元"_s);
    BtnSort = button(u"修正日でソート"_s);
    BtnExcelOut = button(u"Excelに出力"_s);
    BtnExcelIn = button(u"Excelから入力"_s);
    row2->addSpacing(12);
    row2->addWidget(new QLabel(u"品名マスタ"_s, Tbs1));
    Combo2 = new QComboBox(Tbs1);
    Combo2->setMaxVisibleItems(16);
    Combo2->setMinimumWidth(180);
    row2->addWidget(Combo2);
    row2->addWidget(new QLabel(u"分類"_s, Tbs1));
    Combo1 = new QComboBox(Tbs1);
    Combo1->setMaxVisibleItems(16);
    Combo1->setMinimumWidth(180);
    row2->addWidget(Combo1);
    row2->addStretch();
    page->addLayout(row2);

    // Tools of later work stand disabled until they are there.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             BtnBackup, BtnRestore})
        b->setEnabled(false);
    Combo2->setEnabled(false);  // switching masters comes with their management
    const std::pair<QToolButton*, HinRowTool> toolButtons[] = {
        {BtnHani, HinRowTool::Range},    {BtnCut, HinRowTool::Cut},
        {BtnCopy, HinRowTool::Copy},     {BtnPaste, HinRowTool::Paste},
        {BtnClear, HinRowTool::Clear},   {BtnAll, HinRowTool::SelectAll},
        {BtnTanka, HinRowTool::Tanka},   {BtnGenka, HinRowTool::Genka},
        {BtnTeika, HinRowTool::Teika},   {BtnKake, HinRowTool::Kake},
        {BtnRpl, HinRowTool::Replace},   {BtnCode, HinRowTool::CodeMove},
    };
    // The init-capture copies the tool into the lambda: the click comes long after the loop's
    // bindings and the local array are gone.
    for (const auto& [button, tool] : toolButtons)
        connect(button, &QToolButton::clicked, this, [this, tool = tool] { runGuarded([&] { rowTool(tool); }); });
    RefreshToolButtons();

    DBGrd5 = new TQEGrid(Tbs1);
    ModHin = new db::TableModel(TblHin, DBGrd5);
    DBGrd5->SetModel(ModHin);
    DBGrd5->SetEditing(true);
    DBGrd5->SetNewRowsAtStart(true);
    auto* gridRow = new QHBoxLayout;
    gridRow->setSpacing(2);
    gridRow->addWidget(DBGrd5, 1);
    PnImage = new THinPicture(Tbs1, TblHin, LoadSW);
    PnImage->setFixedWidth(220);
    PnImage->hide();
    gridRow->addWidget(PnImage);
    page->addLayout(gridRow, 1);
    connect(BtnPic, &QToolButton::toggled, this, [this](bool on) {
        PnImage->setVisible(on);
        if (on) PnImage->ShowPicture();
    });

    // mHinColumns becomes the full set of columns in design order. It is not given to the grid
    // here; applyHinLayout() picks and orders from it once a layout is loaded.
    for (const HinCol& c : kHinCols) {
        GridColumn g = column(QString::fromUtf16(c.field), QString::fromUtf16(c.title),
                              QString::fromUtf16(c.hint), c.width, c.ime);
        g.halfWidth = HalfWidthCodeField(g.field);
        if (g.field == u"fImage"_s) {
            g.readOnly = true;
            g.titleAlign = 2;
        } else {
            g.titleAlign = 0;
        }
        if (g.field == u"fDate1"_s) g.readOnly = true;
        if (g.field == u"fSetFlg"_s) g.pickList = {u"解除"_s, u"1 セット"_s};
        // The field name is captured by value because g is moved into mHinColumns at the end of
        // the pass.
        if (g.field == u"fTani"_s || g.field == u"fHinsyu"_s)
            g.onEllipsis = [this, f = g.field] { PickerClick(f); };
        // The two code columns, fCD and fHinsyu, count as numbers here too and are right-aligned
        // with the amounts.
        const bool number = g.field.startsWith(u"fKake"_s) || g.field == u"fTanka"_s ||
                            g.field == u"fGenka"_s || g.field == u"fTeika"_s ||
                            g.field == u"fHinSu1"_s || g.field == u"fHokyu"_s ||
                            g.field == u"fRi1"_s || g.field == u"fRi2"_s ||
                            g.field == u"fHinsyu"_s || g.field == u"fCD"_s;
        g.rightAligned = number;
        mHinColumns.push_back(std::move(g));
    }
    // The text columns open their editor as soon as they are entered.
    DBGrd5->OnColEnter = [this] {
        const QString f = DBGrd5->SelectedField();
        bool atOnce = false;
        for (const HinCol& c : kHinCols)
            if (f == QString::fromUtf16(c.field)) atOnce = c.openAtOnce;
        // In row-select mode the grid is not editable, so no column may open its editor there. A
        // field missing from kHinCols leaves atOnce false.
        DBGrd5->SetAlwaysShowEditor(atOnce && !mRowSelect);
    };
    DBGrd5->OnHint = [this](const QString& hint) {
        if (!mRowSelect && Page() == HinPage::Items) ShowHint(hint);
    };
    DBGrd5->OnKeyDown = [this](QKeyEvent& e) { return itemKey(e); };
    DBGrd5->OnKeyPress = [this](QKeyEvent& e) {
        // The set flag takes 1 or a blank, so other printable characters are refused with a beep.
        // Backspace, Tab, Enter and Esc pass, as do keys that carry no text.
        if (DBGrd5->SelectedField() != u"fSetFlg"_s || mRowSelect) return false;
        const QString t = e.text();
        if (t.isEmpty()) return false;
        const QChar c = t.front();
        if (c == u'\b' || c == u'\t' || c == u'\r' || c == u'\x1b' || c == u' ' || c == u'1')
            return false;
        QApplication::beep();
        return true;
    };
    DBGrd5->OnDrawColumnCell = [this](QStyleOptionViewItem& o, const QModelIndex& index) {
        // Selected rows in row-select mode are painted white on black, and the return keeps the
        // item's own colour from overriding that. Both Text and HighlightedText are set because
        // the style uses one or the other depending on the cell's state.
        if (mRowSelect && DBGrd5->selectionModel() &&
            DBGrd5->selectionModel()->isRowSelected(index.row(), {})) {
            o.backgroundBrush = QBrush(Qt::black);
            o.palette.setColor(QPalette::Text, Qt::white);
            o.palette.setColor(QPalette::HighlightedText, Qt::white);
            o.palette.setColor(QPalette::Highlight, Qt::black);
            return;
        }
        // The current cell keeps its normal colours, so its highlight stays readable whatever
        // colour the item has.
        if (!mAutoColors || index == DBGrd5->currentIndex()) return;
        // The colour comes from the row's own fColor field, which is not a column of the grid; a
        // null value leaves the text as it was.
        const QVariant color = ModHin->Value(index.row(), u"fColor"_s);
        if (!color.isValid() || color.isNull()) return;
        o.palette.setColor(QPalette::Text, TColorToQColor(int32_t(color.toLongLong())));
    };

    connect(BtnRowSel, &QToolButton::toggled, this,
            [this](bool on) { runGuarded([&] { SetRowSelect(on); }); });
    connect(BtnAuto, &QToolButton::toggled, this, [this](bool on) { SetAutoColors(on); });
    connect(BtnReset, &QToolButton::clicked, this,
            [this] { runGuarded([this] { ResetLayoutClick(); }); });
    connect(BtnFind, &QPushButton::clicked, this, [this] { runGuarded([this] { FindClick(); }); });
    connect(BtnSort, &QPushButton::clicked, this, [this] { runGuarded([this] { SortClick(); }); });
    connect(BtnExcelOut, &QPushButton::clicked, this, [this] {
        runGuarded([this] {
            TFrmHinmeiExport dialog(this, mDbm);
            // The size has to be settled before the move, since the centring below uses the
            // dialog's own rectangle.
            dialog.adjustSize();
            if (const QScreen* sc = dialog.screen())
                dialog.move(sc->availableGeometry().center() - dialog.rect().center());
            RunModal(dialog);
        });
    });
    connect(BtnExcelIn, &QPushButton::clicked, this, [this] { runGuarded([this] { ExcelInClick(); }); });
    connect(Combo1, &QComboBox::activated, this, [this] { runGuarded([this] { Combo1Change(); }); });

    // The order matters: mPopupActions is indexed by the enum in popupOpening(), and kRowSelItem
    // points at the row-select entry. An item added or moved here must be added or moved there as
    // well.
    const struct {
        const char16_t* caption;
        int tool;  // a HinRowTool, or -1 insert, -2 row select
    } items[] = {
        {u"元に戻す(&U)", int(HinRowTool::Undo)},   {u"切り取り(&T)", int(HinRowTool::Cut)},
        {u"コピー(&C)", int(HinRowTool::Copy)},     {u"貼り付け(&P)", int(HinRowTool::Paste)},
        {u"削除(&D)", int(HinRowTool::Delete)},     {u"行挿入(&I)", -1},
        {u"すべて選択(&A)", int(HinRowTool::SelectAll)}, {u"行選択(&S)", -2},
        {u"範囲指定(&H)", int(HinRowTool::Range)},
    };
    PopupMenu1 = new QMenu(this);
    for (const auto& item : items) {
        QAction* a = PopupMenu1->addAction(QString::fromUtf16(item.caption));
        const int tool = item.tool;
        if (tool == -2) a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, tool] {
            runGuarded([&] {
                if (tool == -1)
                    InsertClick();
                else if (tool == -2)
                    SetRowSelect(!mRowSelect);
                else
                    rowTool(HinRowTool(tool));
            });
        });
        mPopupActions.push_back(a);
    }
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { popupOpening(); });
    DBGrd5->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrd5->SetEditorMenu(true);  // the open cell has the grid's menu too
    connect(DBGrd5, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(DBGrd5->viewport()->mapToGlobal(p)); });
}

void TFrmHin::buildClassPage() {
    Tbs2 = new QWidget;
    PgcHin->addTab(Tbs2, u"分類登録"_s);
    auto* page = new QHBoxLayout(Tbs2);
    DBGrd3 = new TQEGrid(Tbs2);
    ModHme = new db::TableModel(TblHme, DBGrd3);
    DBGrd3->SetModel(ModHme);
    DBGrd3->SetEditing(true);
    DBGrd3->SetStartColumn(0);  // a new row starts on its code
    DBGrd3->SetNewRowsAtStart(true);
    DBGrd3->SetColumns({
        column(u"fCD"_s, u"コード"_s, u"コード（１～９０）入力"_s, 50, ImeMode::Off),
        column(u"fHinsyu"_s, u"品種"_s, u"品種コード番号 入力"_s, 50, ImeMode::Off),
        column(u"fMei"_s, u"名  称"_s, u"分類名称 入力（５０文字以内）"_s, 300, ImeMode::Hiragana),
    });
    // A page's grid also moves while another page is shown (a restore reloads them all):
    // only the shown page's hint stands in the panel.
    DBGrd3->OnHint = [this](const QString& h) {
        if (Page() == HinPage::Classes) ShowHint(h);
    };
    DBGrd3->OnColEnter = [this] { DBGrd3->SetAlwaysShowEditor(DBGrd3->SelectedField() == u"fMei"_s); };
    page->addWidget(DBGrd3, 3);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(u"品種コード表"_s, Tbs2));
    DBGrd4 = new TQEGrid(Tbs2);
    // This list and the grid on the kinds page are two models over the same TblHsy, so they share
    // its cursor. A double-click below reads the kind from that cursor.
    ModHsyList = new db::TableModel(TblHsy, DBGrd4);
    DBGrd4->SetModel(ModHsyList);
    DBGrd4->SetEditing(false);
    GridColumn code = column(u"fCD"_s, u"コード"_s, {}, 50, ImeMode::Off);
    GridColumn name = column(u"fMei"_s, u"名　称"_s, {}, 180, ImeMode::Hiragana);
    code.readOnly = name.readOnly = true;
    DBGrd4->SetColumns({code, name});
    // A kind chosen from the list goes into the class row being edited.
    DBGrd4->OnDblClick = [this] {
        runGuarded([this] {
            // Nothing is copied unless the class grid stands on its kind column and the list has a
            // current row.
            if (DBGrd3->SelectedField() != u"fHinsyu"_s || !TblHme.Active() || TblHsy.Eof()) return;
            // A row already being edited keeps its other changes. The kind is only entered here;
            // posting is left to the grid.
            if (!TblHme.Editing()) TblHme.Edit();
            TblHme.FieldByName(u"fHinsyu"_s).SetAsInteger(TblHsy.FieldByName(u"fCD"_s).AsInteger());
            DBGrd3->setFocus();
        });
    };
    right->addWidget(DBGrd4, 1);
    page->addLayout(right, 2);
}

void TFrmHin::buildMastersPage() {
    Tbs4 = new QWidget;
    PgcHin->addTab(Tbs4, u"品名マスタ管理"_s);
    auto* page = new QVBoxLayout(Tbs4);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(u"現在使用中のマスタ ："_s, Tbs4));
    LHik = new QLabel(Tbs4);
    top->addWidget(LHik);
    top->addStretch();
    BtnNew = new QPushButton(u"新規作成"_s, Tbs4);
    BtnCopyMaster = new QPushButton(u"品名ﾏｽﾀ ｺﾋﾟｰ"_s, Tbs4);
    BtnPath = new QPushButton(u"ﾊﾟｽ参照..."_s, Tbs4);
    for (QPushButton* b : {BtnNew, BtnCopyMaster, BtnPath}) {
        b->setEnabled(false);  // the management of item masters comes with its own work
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    page->addLayout(top);
    DBGrd6 = new TQEGrid(Tbs4);
    ModHik = new db::TableModel(TblHik, DBGrd6);
    DBGrd6->SetModel(ModHik);
    DBGrd6->SetEditing(true);
    DBGrd6->SetStartColumn(0);  // a new row starts on its code
    DBGrd6->SetNewRowsAtStart(true);
    DBGrd6->SetColumns({
        column(u"fCD"_s, u"コード"_s, u"品名マスタ番号（数字４桁以内 重複はできません。）"_s, 50,
               ImeMode::Off),
        column(u"fMei"_s, u"名  称"_s, u"マスタ名称（全角１６文字以内）"_s, 200, ImeMode::Hiragana),
        column(u"fPath"_s, u"パス情報"_s, u"品名マスタのパス情報（２５５文字以内）"_s, 400,
               ImeMode::Off),
    });
    DBGrd6->OnHint = [this](const QString& h) {
        if (Page() == HinPage::Masters) ShowHint(h);
    };
    DBGrd6->OnColEnter = [this] { DBGrd6->SetAlwaysShowEditor(DBGrd6->SelectedField() != u"fCD"_s); };
    page->addWidget(DBGrd6, 1);
}

void TFrmHin::buildKindsPage() {
    Tbs3 = new QWidget;
    PgcHin->addTab(Tbs3, u"品種登録"_s);
    auto* page = new QVBoxLayout(Tbs3);
    auto* split = new QSplitter(Qt::Vertical, Tbs3);
    DBGrd1 = new TQEGrid(split);
    ModHsy = new db::TableModel(TblHsy, DBGrd1);
    DBGrd1->SetModel(ModHsy);
    DBGrd1->SetEditing(true);
    DBGrd1->SetStartColumn(0);  // a new row starts on its code
    DBGrd1->SetNewRowsAtStart(true);
    // fFTanCD appears twice: once as the editable number and once as a read-only column that shows
    // the formula's name through a lookup. Code that matches columns by field name therefore has
    // to tell them apart by lookup.
    mHsyColumns = {
        column(u"fCD"_s, u"コード"_s, u"品種コード番号（数字４桁以内 重複はできません。）"_s, 50,
               ImeMode::Off),
        column(u"fMei"_s, u"名　称"_s, u"品種名称（１５文字以内）"_s, 150, ImeMode::Hiragana),
        column(u"fRi1"_s, u"雑材率１"_s, u"雑材率 １ 入力 ０～９９９（単位％）"_s, 60,
               ImeMode::Off),
        column(u"fRi2"_s, u"雑材率２"_s, u"雑材率 ２ 入力 ０～９９９（単位％）"_s, 60,
               ImeMode::Off),
        column(u"fFTanCD"_s, u"式Ｎｏ"_s, u"複合単価の計算式Ｎｏ入力"_s, 50, ImeMode::Off),
        column(u"fFTanCD"_s, u"複合単価式"_s, u"複合単価計算式を選択"_s, 120, ImeMode::Off),
    };
    mHsyColumns.back().readOnly = true;
    // Turns the stored number into the name from TblFuku. The search moves that table's cursor,
    // which DBGrd2 shows too, so it runs inside a TableScope. A null number, a closed table or an
    // unknown number gives an empty cell.
    mHsyColumns.back().lookup = [this](const db::Field& key) -> QString {
        if (key.IsNull() || !TblFuku.Active()) return {};
        const db::TableScope fuku(TblFuku);
        return TblFuku.FindKey({key.AsInteger()}) ? TblFuku.FieldByName(u"fMei"_s).AsString()
                                                  : QString();
    };
    for (int i = 1; i <= 5; ++i) {
        const QString n = QString::number(i);
        mHsyColumns.push_back(
            column(u"fKakeMei"_s + n, u"歩掛名称"_s + n,
                   u"歩掛名称"_s + QString(QChar(0xFF10 + i)) + u"（１６文字以内）"_s, 90,
                   ImeMode::Hiragana));
    }
    mHsyColumns.push_back(column(u"fHokyu"_s, u"補給率"_s, u"補給率 入力"_s, 50, ImeMode::Off));
    DBGrd1->SetColumns(mHsyColumns);
    DBGrd1->OnHint = [this](const QString& h) {
        if (Page() == HinPage::Kinds) ShowHint(h);
    };
    // The count in the status bar is not tied to the table, so it is refreshed after each change
    // that can add or remove a kind.
    TblHsy.AfterPost = [this](db::Table&) { ShowCount(); };
    TblHsy.AfterDelete = [this](db::Table&) { ShowCount(); };
    DBGrd1->OnColEnter = [this] {
        const QString f = DBGrd1->SelectedField();
        DBGrd1->SetAlwaysShowEditor(f == u"fMei"_s || f.startsWith(u"fKakeMei"_s));
    };

    DBGrd2 = new TQEGrid(split);
    ModFuku = new db::TableModel(TblFuku, DBGrd2);
    DBGrd2->SetModel(ModFuku);
    DBGrd2->SetEditing(false);
    GridColumn no = column(u"fCD"_s, u"式Ｎｏ"_s, {}, 50, ImeMode::Off);
    GridColumn nm = column(u"fMei"_s, u"名  称"_s, {}, 150, ImeMode::Hiragana);
    GridColumn fm = column(u"fSiki1"_s, u"計算式"_s, {}, 400, ImeMode::Off);
    no.readOnly = nm.readOnly = fm.readOnly = true;
    DBGrd2->SetColumns({no, nm, fm});
    DBGrd2->OnDblClick = [this] {
        runGuarded([this] {
            // Both fFTanCD columns carry this field name, so a double-click on a formula works
            // from the number as well as from the name column.
            if (DBGrd1->SelectedField() != u"fFTanCD"_s || !TblHsy.Active() || TblFuku.Eof()) return;
            if (!TblHsy.Editing()) TblHsy.Edit();
            TblHsy.FieldByName(u"fFTanCD"_s).SetAsInteger(TblFuku.FieldByName(u"fCD"_s).AsInteger());
            DBGrd1->setFocus();
        });
    };
    page->addWidget(split);
}

// Opening, in the order the users know: rules, font, settings, layouts, lists, then items.
void TFrmHin::openTables() {
    Master.OldHinCD = 0;
    Master.OldSetFlg.clear();
    mOldBunCD = 0;
    FClearDate = false;
    UndoSw = 0;
    // A missing file is skipped for these side tables. The item tables are opened without this
    // test, and what their opening throws ends in the catch of openItemTables().
    if (mDbm.TblTan.Exists()) mDbm.TblTan.Open();
    if (TblHsy.Exists()) TblHsy.Open();
    if (TblFuku.Exists()) TblFuku.Open();
    // closeWindow() deletes these two as well; they go here too in case an earlier run did not get
    // that far.
    QFile::remove(HinWorkFile(u"temphin.dat"_s));
    QFile::remove(HinWorkFile(u"temphinset.dat"_s));
    attachOtherRules();

    loadFont();
    RegistryStore reg;
    const bool pic = reg.ReadInteger(u"HinPic"_s, 0) != 0;
    // toggled fires only on a change, so a stored 0 leaves the picture pane hidden as it was
    // built.
    BtnPic->setChecked(pic);
    const int dpi = reg.ReadInteger(u"HinDPI"_s, 96);
    // saveDPI is later a divisor, so zero and negative values from the registry become 96.
    saveDPI = int16_t(dpi <= 0 ? 96 : dpi);
    loadLayouts();

    if (TblHik.Exists()) TblHik.Open();
    // The list and the label are filled after TblHik is opened, since both read the master's name
    // from it.
    Combo2Fill();
    LHikRefresh();
    openItemTables();
    // If the pane was switched on above, its first picture was asked for before the item tables
    // were open, so it is asked for again now.
    PnImage->ShowPicture();
}

void TFrmHin::openItemTables() {
    // Either the item tables all come up or none stays open: a failure at one of these steps
    // closes the four tables, empties the class list and shows the error. The screen itself stays,
    // with the tables of the other two pages as they were opened.
    try {
        TblHme.Open();
        TblHin.Open();
        TblHin2.Open();
        if (TblSet8.Exists()) TblSet8.Open();
        Master.AttachItemRules();
        attachClassRules();
        ModHin->Reload();
        ModHme->Reload();
        Combo1Fill();
        // Filling the combo does not emit activated, so the filter and code limits for the chosen
        // entry have to be applied by hand.
        Combo1Change();
    } catch (...) {
        TblHin.Close();
        TblHin2.Close();
        TblHme.Close();
        TblSet8.Close();
        ModHin->Reload();
        ModHme->Reload();
        Combo1->clear();
        Msg::error(u"\r\n品名マスタ読込エラー。品名管理ファイルを正しく設定してください。"_s);
    }
}

void TFrmHin::loadFont() {
    const QVariant name = mDbm.SettingsField(u"fHinFont"_s);
    const QVariant size = mDbm.SettingsField(u"fHinFSize"_s);
    QFont font = DBGrd5->font();
    const QString face = name.isValid() ? name.toString().trimmed() : QString();
    const int points = size.isValid() ? size.toInt() : 0;
    // The size counts only together with a font name. Without a name the grid takes the page's
    // font and the stored size is ignored.
    if (!face.isEmpty()) {
        font.setFamily(face);
        if (points >= 1) font.setPointSize(points);
        DBGrd5->setFont(font);
    } else {
        DBGrd5->setFont(Tbs1->font());
        font = DBGrd5->font();
    }
    // Goes on to the write-back when either value is missing, for example a stored name with size
    // 0.
    if (!face.isEmpty() && points >= 1) return;
    // What the grid really uses is written back, so the settings name it from now on.
    db::Table& drv = mDbm.TblDrv;
    const db::TableScope scope(drv);
    drv.First();
    // The settings table must have a row and both fields; otherwise the font is used without being
    // recorded.
    if (drv.Eof() || !drv.FindField(u"fHinFont"_s) || !drv.FindField(u"fHinFSize"_s)) return;
    drv.Edit();
    drv.FieldByName(u"fHinFont"_s).SetAsString(DBGrd5->font().family());
    // pointSize() is -1 for a font whose size was set in pixels, and the stored size has to be at
    // least 1 to be accepted next time.
    drv.FieldByName(u"fHinFSize"_s).SetAsInteger(qMax(1, DBGrd5->font().pointSize()));
    drv.Post();
}

void TFrmHin::loadLayouts() {
    std::vector<GridColumnLayout> defaults;
    for (const GridColumn& c : mHinColumns) defaults.push_back({c.field, true, c.width});
    const int dpi = ScreenDotsPerInch();
    // Widths were saved in pixels of the screen they were set on. Saved at 96 and opened at 144
    // dots per inch, the ratio is 1.5, which is passed on to ReadGridColumns().
    const double ratio = double(dpi) / double(saveDPI > 0 ? saveDPI : 96);
    const QString hinFile = GetAliasPath(u"QEVOHIN8"_s) + kHinColFile;
    // Without a file the design layout applies: all columns, in the order of kHinCols, with their
    // widths unscaled.
    mHinLayout = QFile::exists(hinFile) ? ReadGridColumns(hinFile, defaults, u"fCD"_s, ratio)
                                        : defaults;
    applyHinLayout();

    const QString hsyFile = GetAliasPath(u"QEVOINI8"_s) + kHsyColFile;
    // buildKindsPage() has already given DBGrd1 its design columns, so there is nothing more to
    // do.
    if (!QFile::exists(hsyFile)) return;
    std::vector<GridColumnLayout> hsyDefaults;
    // The lookup column shares its field name with the number column, so it stays out of the
    // defaults here and out of the matching below.
    for (size_t i = 0; i < mHsyColumns.size(); ++i)
        if (!mHsyColumns[i].lookup) hsyDefaults.push_back({mHsyColumns[i].field, true, mHsyColumns[i].width});
    const auto hsy = ReadGridColumns(hsyFile, hsyDefaults, u"fCD"_s, ratio);
    // Only widths are taken over for the kinds grid; order and visibility in the file have no
    // effect on it.
    for (const GridColumnLayout& l : hsy)
        for (GridColumn& c : mHsyColumns)
            if (c.field == l.field && !c.lookup) c.width = l.width;
    DBGrd1->SetColumns(mHsyColumns);
}

void TFrmHin::applyHinLayout() {
    std::vector<GridColumn> shown;
    const QFont f = DBGrd5->font();
    // The layout decides order, visibility and width, and mHinColumns supplies the rest. A layout
    // entry whose field matches no column drops out, and a column the layout does not name is not
    // shown.
    for (const GridColumnLayout& l : mHinLayout) {
        if (!l.visible) continue;
        for (const GridColumn& c : mHinColumns)
            if (c.field == l.field) {
                // A copy is changed, so mHinColumns keeps the design width for the next layout.
                GridColumn g = c;
                g.width = l.width;
                shown.push_back(std::move(g));
            }
    }
    DBGrd5->SetColumns(std::move(shown));
    // A new row starts on its code, wherever the layout puts that column.
    DBGrd5->SetStartColumn(std::max(DBGrd5->FindColumn(u"fCD"_s), 0));
    DBGrd5->horizontalHeader()->setFont(f);
}

void TFrmHin::SetHinLayout(std::vector<GridColumnLayout> layout) {
    mHinLayout = std::move(layout);
    applyHinLayout();
}

// The item grid laid out again keeps what its open cell holds; a refusal keeps the dialog shut.
void TFrmHin::takeItemCell() {
    if (DBGrd5->TakeEditorText()) return;
    DBGrd5->TakeKeyboard();
    // The exception unwinds the click that called this, so ViewClick() and ResetLayoutClick() stop
    // before they change anything.
    throw SilentAbort{};
}

void TFrmHin::ViewClick() {
    takeItemCell();
    // Widths the user dragged count as the grid's own before the dialog reads them.
    for (GridColumnLayout& l : mHinLayout)
        if (const int i = DBGrd5->FindColumn(l.field); i >= 0) l.width = DBGrd5->ColumnWidth(i);
    TFrmHIni dialog(*this);
    dialog.SetViewMod();
    RunModal(dialog);
}

void TFrmHin::saveLayouts() {
    for (GridColumnLayout& l : mHinLayout) {
        // A hidden column is not in the grid and gives -1; it keeps the width it had last, so it
        // comes back with that width when shown again.
        const int i = DBGrd5->FindColumn(l.field);
        if (i >= 0) l.width = DBGrd5->ColumnWidth(i);
    }
    WriteZaiColFile(GetAliasPath(u"QEVOHIN8"_s) + kHinColFile, LinesFromGrid(mHinLayout, u"fCD"_s));
    std::vector<GridColumnLayout> hsy;
    for (int i = 0; i < DBGrd1->ColumnCount(); ++i) {
        const GridColumn& c = DBGrd1->Columns()[size_t(i)];
        // The lookup column is left out, since its field name would stand in the file twice.
        if (!c.lookup) hsy.push_back({c.field, true, DBGrd1->ColumnWidth(i)});
    }
    WriteZaiColFile(GetAliasPath(u"QEVOINI8"_s) + kHsyColFile, LinesFromGrid(hsy, u"fCD"_s));
}

void TFrmHin::ResetLayoutClick() {
    takeItemCell();
    const QString hinFile = GetAliasPath(u"QEVOHIN8"_s) + kHinColFile;
    if (!QFile::exists(hinFile)) return;
    QFile::remove(hinFile);
    QFile::remove(GetAliasPath(u"QEVOINI8"_s) + kHsyColFile);
    Msg::warning(u"表示を有効にするには一旦画面を閉じてください。"_s);
    // Makes closeWindow() skip saveLayouts(), which would otherwise write the present layout
    // straight back into the files just deleted. The grid on screen stays unchanged until the
    // screen is opened again.
    ResetFlg = true;
}

void TFrmHin::closeWindow() {
    if (mClosed) return;
    // Set before the work starts, so that the destructor does not repeat it after done(), even
    // when a step below throws.
    mClosed = true;
    // The set editor reads this screen's tables: it goes first.
    if (FrmSet1 && FrmSet1->parent() == this) delete FrmSet1;
    if (!ResetFlg) saveLayouts();
    RegistryStore reg;
    reg.WriteInteger(u"HinPic"_s, BtnPic->isChecked() ? 1 : 0);
    reg.WriteInteger(u"HinDPI"_s, ScreenDotsPerInch());
    mClassTx.reset();
    for (db::Table* t : {&TblHin, &TblHin2, &TblHme, &TblSet8, &TblHsy, &TblFuku, &TblHik}) {
        // After done() the rows have been posted by FormCloseQuery(), so there is normally nothing
        // to cancel. When the screen is destroyed directly, an unposted edit is discarded here.
        if (t->Editing()) t->Cancel();
        t->Close();
    }
    // This is the data module's own table, apart from the screen's TblHin closed above; it stays
    // open and is refreshed to follow the edits made here.
    if (mDbm.TblHin.Active()) mDbm.TblHin.Refresh();
    for (const QString& name :
         {u"temphin.dat"_s, u"temphinset.dat"_s, u"setundo1.dat"_s, u"setundo2.dat"_s})
        QFile::remove(HinWorkFile(name));
}

bool TFrmHin::FormCloseQuery() {
    if (FrmSet1 && FrmSet1->parent() == this && !FrmSet1->FormCloseQuery()) return false;
    // The shown page first: a refusal on another page then turns to it from a page whose row
    // is posted, which leaving says nothing more about.
    if (!pageGrid(Page())->PostPendingRow()) return false;
    // The shown page is asked a second time here, which costs nothing because its row has just
    // been posted.
    for (HinPage p : {HinPage::Items, HinPage::Classes, HinPage::Masters, HinPage::Kinds})
        if (!pageGrid(p)->PostPendingRow()) return false;
    return true;
}

// QDialog's accept(), reject() and the window's close box all end in done(), so this is the one
// gate for closing. Returning before QDialog::done() keeps the dialog open.
void TFrmHin::done(int result) {
    if (!FormCloseQuery()) return;
    closeWindow();
    QDialog::done(result);
}

TQEGrid* TFrmHin::pageGrid(HinPage page) const {
    switch (page) {
        case HinPage::Items: return DBGrd5;
        case HinPage::Classes: return DBGrd3;
        case HinPage::Masters: return DBGrd6;
        case HinPage::Kinds: return DBGrd1;
    }
    return DBGrd5;
}

db::Table* TFrmHin::pageTable(HinPage page) {
    switch (page) {
        case HinPage::Items: return &TblHin;
        case HinPage::Classes: return &TblHme;
        case HinPage::Masters: return &TblHik;
        case HinPage::Kinds: return &TblHsy;
    }
    return nullptr;
}

void TFrmHin::SetPage(HinPage page) {
    // Asking for the shown page does nothing. A real turn goes through the currentChanged handler,
    // which may refuse it, so callers should read Page() afterwards.
    if (PgcHin->currentIndex() == int(page)) return;
    PgcHin->setCurrentIndex(int(page));
}

HinPage TFrmHin::Page() const {
    return HinPage(PgcHin->currentIndex());
}

void TFrmHin::PgcHinChange() {
    mPage = Page();
    TQEGrid* grid = pageGrid(mPage);
    // The keyboard follows to the page's grid: the focus of the page left would otherwise
    // pass to the first button of the new one.
    if (QWidget* page = PgcHin->currentWidget();
        page && !page->isAncestorOf(QApplication::focusWidget()))
        grid->setFocus();
    // The navigator acts on the table of the page shown, so it has to be pointed at that table
    // with each turn.
    DBNav1->SetDataSource(&grid->Model()->Source());
    DBNav1->SetConfirmDelete(mPage != HinPage::Classes);
    grid->SetConfirmDelete(mPage != HinPage::Classes);
    // A grid without a current column reports a negative index; the first column's hint is then
    // used, and none at all if the grid has no columns.
    const int col = std::max(0, grid->SelectedIndex());
    if (col < grid->ColumnCount()) ShowHint(grid->Columns()[size_t(col)].hint);
    // A pending item row the post refuses stays as it is, and so do the rows around it.
    if (mPage == HinPage::Items && TblHin.Active() && DBGrd5->PostPendingRow()) {
        const QVariant hik = mDbm.SettingsField(u"fHikCD"_s);
        // When the settings name a master that is in the list, the class chosen in Combo1 is
        // applied afresh. Otherwise the class list is rebuilt and stands on all classes.
        if (TblHik.Active() && hik.isValid() && TblHik.Locate(u"fCD"_s, {hik.toInt()})) {
            Combo1Change();
        } else {
            if (Combo2->count() > 0) Combo2->setCurrentIndex(0);
            Combo1Fill();
        }
    }
    if (mPage == HinPage::Masters) LHikRefresh();
    ShowCount();
}

void TFrmHin::PgcHinChanging(HinPage leaving) {
    // The list is read from its table: a row being edited there is posted first.
    if (leaving == HinPage::Masters) {
        // Combo2Fill() walks the same table, which it could not do over a row still being edited.
        // The throw tells leavePage() that the page refuses.
        if (!DBGrd6->PostPendingRow()) throw SilentAbort{};
        Combo2Fill();
    }
    // Goes through the button so that its toggled signal runs SetRowSelect() and the navigator and
    // grid return to cell mode as well.
    if (leaving == HinPage::Items && mRowSelect) BtnRowSel->setChecked(false);
    // Classes may have been added, renamed or deleted. The refilled list stands on entry 0, so the
    // items page comes back with all classes.
    if (leaving == HinPage::Classes) Combo1Fill();
}

void TFrmHin::ShowHint(const QString& hint) {
    // A column without a hint, such as 修正日, leaves the previous text standing.
    if (!hint.isEmpty()) mPanels[0]->setText(hint);
}

QString TFrmHin::PanelText(int panel) const {
    return panel >= 0 && size_t(panel) < mPanels.size() ? mPanels[size_t(panel)]->text() : QString();
}

void TFrmHin::ShowCount() {
    const HinPage page = Page();
    db::Table* t = pageTable(page);
    QString text;
    // A closed table cannot be counted, so the panel says that the file is closed.
    if (!t || !t->Active()) {
        text = u"ファイルは閉じています"_s;
    } else if (page == HinPage::Items) {
        // The class filter is set on TblHin alone, so the first number belongs to the chosen class
        // and the second, from TblHin2, to the whole master.
        text = u"登録件数 "_s + QString::number(TblHin.RecordCount()) + u"／"_s +
               QString::number(TblHin2.Active() ? TblHin2.RecordCount() : 0) + u" 件"_s;
    } else {
        text = u"登録件数 "_s + QString::number(t->RecordCount()) + u" 件"_s;
    }
    mPanels[1]->setText(text);
}

void TFrmHin::Combo2Fill() {
    Combo2->clear();
    if (!TblHik.Active()) return;
    const QVariant hik = mDbm.SettingsField(u"fHikCD"_s);
    int chosen = -1;
    const db::TableScope scope(TblHik);
    for (TblHik.First(); !TblHik.Eof(); TblHik.Next()) {
        const int code = TblHik.FieldByName(u"fCD"_s).AsInteger();
        // The code is padded or cut to four characters and followed by a blank, so 12 gives "12",
        // three blanks and the name.
        Combo2->addItem(QString::number(code).leftJustified(4, u' ', true) + u" "_s +
                        TblHik.FieldByName(u"fMei"_s).AsString());
        // If no code matches the settings, chosen stays -1 and the combo keeps the first entry,
        // which Qt selects when items are added to an empty list.
        if (hik.isValid() && hik.toInt() == code) chosen = Combo2->count() - 1;
    }
    if (chosen >= 0) Combo2->setCurrentIndex(chosen);
    oldItemIndex = Combo2->currentIndex();
}

void TFrmHin::LHikRefresh() {
    const QVariant hik = mDbm.SettingsField(u"fHikCD"_s);
    // This text stays when the settings name no master, when TblHik is closed or when the code is
    // not in it.
    QString text = u"未選択"_s;
    if (hik.isValid() && TblHik.Active()) {
        const db::TableScope scope(TblHik);
        if (TblHik.Locate(u"fCD"_s, {hik.toInt()}))
            text = TblHik.FieldByName(u"fCD"_s).AsString() + u" "_s +
                   TblHik.FieldByName(u"fMei"_s).AsString();
    }
    LHik->setText(text);
}

void TFrmHin::Combo1Fill() {
    Combo1->clear();
    if (!TblHme.Active()) return;
    Combo1->addItem(u"0  全分類"_s);
    // The list is read through the data module's table, not through this screen's TblHme, so the
    // class grid does not move.
    db::Table& hme = mDbm.TblHme;
    const db::TableScope scope(hme, {});
    // The code takes exactly two places here because ChosenClass() reads it back from the first
    // two characters of the entry.
    for (hme.First(); !hme.Eof(); hme.Next())
        Combo1->addItem(hme.FieldByName(u"fCD"_s).AsString().leftJustified(2, u' ', true) + u" "_s +
                        hme.FieldByName(u"fMei"_s).AsString());
    Combo1->setCurrentIndex(0);
}

int TFrmHin::ChosenClass() const {
    bool ok = false;
    // "12 ..." gives 12, "5  ..." gives 5 after trimming, and the all-classes entry gives 0. An
    // empty combo fails to convert and counts as 0 too.
    const int c = Combo1->currentText().left(2).trimmed().toInt(&ok);
    return ok ? c : 0;
}

void TFrmHin::setCodeRange(int lo, int hi) {
    // The limits on the field are separate from the filter: the filter decides which rows show,
    // these decide which codes may be entered.
    db::Field& f = TblHin.FieldByName(u"fCD"_s);
    f.SetMinValue(lo);
    f.SetMaxValue(hi);
}

void TFrmHin::Busy(bool on) {
    // Works as a stack, so nested calls keep the wait cursor until the outermost one ends. An
    // "off" without a matching "on" is ignored.
    if (on)
        mBusy.push_back(std::make_unique<WaitCursor>());
    else if (!mBusy.empty())
        mBusy.pop_back();
}

void TFrmHin::ItemsReloaded() {
    // Master receives this screen in the initializer list, before the pages and their models are
    // built, hence the test.
    if (ModHin) ModHin->Reload();
}

void TFrmHin::CountChanged() {
    ShowCount();
}

void TFrmHin::SetRowsChanged() {
    if (RefreshSetEditor) RefreshSetEditor();
}

void TFrmHin::SetCreated() {
    if (ShowSetEditor) ShowSetEditor();
}

void TFrmHin::Combo1Change() {
    if (!TblHin.Active()) return;
    const int c = ChosenClass();
    // Class 12 covers 12001 to 12999; no class covers 1001 to 90999, the same span TFrmHani2
    // allows.
    const int lo = c > 0 ? c * 1000 + 1 : 1001;
    const int hi = c > 0 ? c * 1000 + 999 : 90999;
    // The edited row has to be posted before the filter changes under it. If it is refused, the
    // throw leaves the old filter and code limits in force.
    if (!DBGrd5->PostPendingRow()) throw SilentAbort{};
    TblHin.CancelRange();
    // The new filter replaces the old one in place: the table is never walked unfiltered.
    TblHin.SetFilter(u"fCD >= %1 AND fCD <= %2"_s.arg(lo).arg(hi));
    TblHin.SetFiltered(true);
    setCodeRange(lo, hi);
    ModHin->Reload();
    ShowCount();
    // With UndoSw at 0 neither the menu nor Ctrl+Z offers a row undo, so a change of class ends
    // what could be undone.
    UndoSw = 0;
}

void TFrmHin::FindClick() {
    if (!TblHin.Active()) return;
    QString text;
    if (!InputText(this, u"品コード入力"_s, u"品コード又は品番を入力してください"_s, text)) return;
    const QString entry = text.trimmed();
    if (entry.isEmpty()) return;
    bool digits = true;
    for (QChar ch : entry) digits = digits && ch >= u'0' && ch <= u'9';
    int code = 0;
    // Up to nine digits with a value of at most 99999 count as a code: "00123" is code 123.
    // "123456" is too large and is looked up as a product number, as is text with a character that
    // is no digit.
    const bool isCode = digits && entry.size() <= 9 && entry.toLongLong() <= 99999;
    if (isCode) {
        code = entry.toInt();
    } else {
        db::Table& byNumber = mDbm.TblHin2;
        // The product number is only a way to the code: it is looked up in the data module's table
        // under index ix2, and the screen's own table is then positioned by code.
        const db::TableScope scope(byNumber, u"ix2"_s);
        if (byNumber.IsEmpty()) return;
        byNumber.FindNearest({entry});
        code = byNumber.FieldByName(u"fCD"_s).AsInteger();
    }
    if (TblHin.Editing()) TblHin.Post();
    // The item may belong to another class than the one shown, so the class filter has to go
    // before the search.
    TblHin.SetFiltered(false);
    TblHin.SetFilter({});
    // Codes 1 to 1000 are link-line numbers, not item codes: the all-classes range holds.
    setCodeRange(1001, 90999);
    // SortClick() is a toggle, so calling it while sorted returns to the key order, which the
    // search by code below needs.
    if (mSorted) SortClick();
    TblHin.FindNearest({code});
    ModHin->Reload();
    // Matches the lifted filter. setCurrentIndex() does not emit activated, so Combo1Change() does
    // not run and the position just found is kept.
    Combo1->setCurrentIndex(0);
    ShowCount();
    // The cursor goes to the column that was searched by; a column hidden by the layout gives -1
    // and the current one stays.
    const int col = DBGrd5->FindColumn(isCode ? u"fCD"_s : u"fHinban"_s);
    if (col >= 0) DBGrd5->SetSelectedIndex(col);
    DBGrd5->setFocus();
}

bool TFrmHin::SortedByDate() const {
    return mSorted;
}

void TFrmHin::SortClick() {
    if (!TblHin.Active()) return;
    // The edited row is posted before the index changes, since the change reorders the rows around
    // it.
    if (TblHin.Editing()) TblHin.Post();
    mSorted = !mSorted;
    // An empty index name means the table's key order, that is, by code.
    TblHin.SetIndexName(mSorted ? u"ix3"_s : QString());
    BtnSort->setText(mSorted ? u"修正日でソートを解除"_s : u"修正日でソート"_s);
    RefreshToolButtons();
    TblHin.First();
    ModHin->Reload();
}

void TFrmHin::RefreshToolButtons() {
    // Without an OnRowTool handler these buttons would have nothing to call, so they stay disabled
    // until one is set and this method runs again.
    const bool tools = bool(OnRowTool);
    for (QToolButton* b : {BtnHani, BtnCut, BtnCopy, BtnPaste, BtnClear, BtnAll, BtnTanka,
                           BtnGenka, BtnTeika, BtnKake, BtnRpl, BtnCode})
        b->setEnabled(tools);
    // The loop below only turns buttons off, so it must follow the first one. When the sort is
    // lifted, the first loop alone gives them back.
    if (!mSorted) return;
    for (QToolButton* b : {BtnCopy, BtnHani, BtnPaste, BtnClear, BtnTanka, BtnGenka, BtnTeika,
                           BtnKake, BtnRpl, BtnCode})
        b->setEnabled(false);
}

void TFrmHin::InsertClick() {
    // Clears a Down pressed earlier, as the navigator's buttons do, so that the new row counts as
    // an insert and not as an append by key.
    LastKey = 0;
    // The grid cannot be edited in row-select mode, and the new row is to be typed into.
    if (mRowSelect) BtnRowSel->setChecked(false);
    if (!TblHin.Active()) return;
    if (TblHin.Editing()) TblHin.Post();
    TblHin.Insert();
    DBGrd5->setFocus();
}

void TFrmHin::SetRowSelect(bool on) {
    // The button and the menu item show the mode in force, whatever came of the asking.
    const ScopeExit show([this] {
        // Without the blocker setChecked() would emit toggled and enter this method again. The
        // menu action needs none: it is connected through triggered, which setChecked() does not
        // emit.
        const QSignalBlocker quiet(BtnRowSel);
        BtnRowSel->setChecked(mRowSelect);
        mPopupActions[kRowSelItem]->setChecked(mRowSelect);
    });
    if (on == mRowSelect) return;
    // Rows are selected whole only once the row being edited is posted; a refusal, said by
    // the grid, keeps cell mode.
    if (on && !DBGrd5->PostPendingRow()) throw SilentAbort{};
    mRowSelect = on;
    // The open editor goes first, before editing is switched off. After a return to cell mode a
    // text column opens its editor again when it is next entered.
    DBGrd5->SetAlwaysShowEditor(false);
    DBGrd5->SetEditing(!on);
    const int w = DBNav1->width();
    if (on) {
        DBNav1->SetVisibleButtons({NavBtn::First, NavBtn::Prior, NavBtn::Next, NavBtn::Last});
        // Four of the nine buttons remain, so the bar shrinks in proportion and the other branch
        // reverses it: 270 becomes 120 and then 270 again.
        DBNav1->setFixedWidth(w * 4 / 9);
        ShowHint(QString::fromUtf16(kRowSelectHint));
    } else {
        DBNav1->SetVisibleButtons({NavBtn::First, NavBtn::Prior, NavBtn::Next, NavBtn::Last,
                                   NavBtn::Insert, NavBtn::Delete, NavBtn::Edit, NavBtn::Post,
                                   NavBtn::Cancel});
        DBNav1->setFixedWidth(w * 9 / 4);
        const int col = DBGrd5->SelectedIndex();
        if (col >= 0 && col < DBGrd5->ColumnCount()) ShowHint(DBGrd5->Columns()[size_t(col)].hint);
    }
    DBGrd5->viewport()->update();
}

void TFrmHin::SetAutoColors(bool on) {
    mAutoColors = on;
    // Called from code, this sets the button, whose toggled signal calls the method once more; the
    // test ends it there because the state then agrees.
    if (BtnAuto->isChecked() != on) BtnAuto->setChecked(on);
    DBGrd5->viewport()->update();
}

void TFrmHin::PickerClick(const QString& field) {
    if (!TblHin.Active()) return;
    const bool unit = field == u"fTani"_s;
    // The units table may not have been opened at the start, when its file did not exist, so it is
    // opened on demand.
    if (unit && !mDbm.TblTan.Active()) mDbm.TblTan.Open();
    TFrmSel1 picker(this, TblHin, unit ? SelKind::Unit : SelKind::Kind,
                    unit ? mDbm.TblTan : TblHsy);
    RunModal(picker);
    DBGrd5->viewport()->update();
}

// In row-select mode the row tools act; in cell mode the same commands act on the cell text.
void TFrmHin::rowTool(HinRowTool tool) {
    // Recorded before SetRowSelect(true) below changes the mode, so the handler can still tell
    // that the command was given in cell mode.
    RowToolFromCellMode = !mRowSelect;
    if (!mRowSelect) {
        // The six commands that make sense for text act on the cell and return. The others, such
        // as the range or price tools, need whole rows, so they switch the mode and go on to
        // OnRowTool.
        switch (tool) {
            case HinRowTool::Undo: DBGrd5->Undo(); return;
            case HinRowTool::Cut: DBGrd5->CutToClipBoard(); return;
            case HinRowTool::Copy: DBGrd5->CopyToClipBoard(); return;
            case HinRowTool::Paste: DBGrd5->PasteFromClipboard(); return;
            case HinRowTool::Delete: DBGrd5->ClearSelection(); return;
            case HinRowTool::SelectAll: DBGrd5->SelectAll(); return;
            default:
                SetRowSelect(true);  // a refusal stops the tool here
                break;
        }
    }
    if (OnRowTool) OnRowTool(tool);
}

bool TFrmHin::itemKey(QKeyEvent& e) {
    // Each key replaces the last one, so a Down counts only while it is the most recent key.
    LastKey = 0;
    const QString field = DBGrd5->SelectedField();
    if (e.key() == Qt::Key_F1 && (field == u"fTani"_s || field == u"fHinsyu"_s)) {
        PickerClick(field);
        return true;
    }
    // The keypad's Down appends a row as the arrow key does, and gets no proposal either.
    if (e.key() == Qt::Key_Down && (e.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Only notes the key; returning false lets the grid carry out the move or append the row.
        LastKey = 40;
        return false;
    }
    // In cell mode these combinations belong to the cell's editor, so they are passed on
    // untouched.
    if (!mRowSelect || e.modifiers() != Qt::ControlModifier) return false;
    switch (e.key()) {
        case Qt::Key_Delete:
            rowTool(HinRowTool::Delete);
            return true;
        case Qt::Key_C:
            rowTool(HinRowTool::Copy);
            return true;
        case Qt::Key_V:
            rowTool(HinRowTool::Paste);
            return true;
        case Qt::Key_X:
            rowTool(HinRowTool::Cut);
            return true;
        case Qt::Key_Z:
            // With nothing to undo the key is reported as not handled.
            if (UndoSw <= 0) return false;
            rowTool(HinRowTool::Undo);
            return true;
        default:
            return false;
    }
}

// The pop-up's items, as its opening finds the grid.
void TFrmHin::popupOpening() {
    // The values are positions in mPopupActions and follow the item table in buildItemsPage(). The
    // assertion below covers the row-select entry alone; the others have to be kept in step by
    // hand.
    enum { Undo, Cut, Copy, Paste, Del, Ins, All, RowSel, Range };
    static_assert(RowSel == kRowSelItem);
    auto set = [this](int i, bool on) { mPopupActions[size_t(i)]->setEnabled(on); };
    // A row can be inserted from the menu only while no other row is being edited or inserted.
    const bool browsing = TblHin.Active() && TblHin.State() == db::DataSetState::Browse;
    const bool tools = bool(OnRowTool);
    mPopupActions[RowSel]->setChecked(mRowSelect);
    set(RowSel, true);
    set(Range, tools);
    if (mRowSelect) {
        set(Undo, tools && UndoSw > 0);
        for (int i : {Cut, Copy, Del, All, Paste}) set(i, tools);
        set(Ins, browsing);
        // Comes after the general settings because it overrides them: in date order the commands
        // that move or change rows are off, while undo, select all and range keep their state.
        if (mSorted)
            for (int i : {Cut, Copy, Paste, Del, Ins}) set(i, false);
        return;
    }
    // Null when no cell is open for editing; undo, paste, cut, copy, delete and select all then
    // have no text to work on and are greyed.
    QLineEdit* e = DBGrd5->InplaceEditor();
    set(Undo, e && DBGrd5->CanUndo());
    set(Paste, e && QApplication::clipboard() && !QApplication::clipboard()->text().isEmpty());
    const bool selected = e && DBGrd5->SelLength() > 0;
    for (int i : {Cut, Copy, Del}) set(i, selected);
    set(All, e != nullptr);
    set(Ins, browsing);
}

}  // namespace qe::masters
