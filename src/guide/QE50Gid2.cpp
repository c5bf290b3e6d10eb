/*
 * Shows the item master as a class list, one class's items, or a kind tree, and writes the chosen
 * item code into the estimate grid. Panel and grid views share two table cursors, one for classes
 * and one for items, and mShowsItems says which is on screen. Class and kind views fill row lists
 * through separate cursors. DisplayMod positions whatever view is active for a given code,
 * ShowView changes views and carries the current item across, and SelectHin delivers the choice. A
 * search filters the item cursor until filterOff.
 */
#include "guide/QE50Gid2.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "editor/QE50Mis.h"
#include "guide/GuideGrids.h"
#include "guide/UFrmRightColIni.h"
#include "guide/ZaiColLayout.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/ImeMode.h"
#include "widgets/NumberEntry.h"
#include "widgets/ScreenDpi.h"
#include "widgets/Teardown.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

TFrmGid2* FrmGid2 = nullptr;

namespace {

// Field names in ItemColumns order, the set against which saved column lines are matched when a
// layout is applied.
QStringList itemFields() {
    QStringList f;
    for (const auto& c : ItemColumns()) f << c.field;
    return f;
}

std::vector<db::ColumnDef> itemColumnDefs() {
    std::vector<db::ColumnDef> cols;
    for (const auto& c : ItemColumns()) {
        db::ColumnDef d{c.field, c.title, c.width, true};
        // Name, part number and unit read as text and go left; the remaining columns are
        // right-aligned.
        const bool text = c.field == u"fMei"_s || c.field == u"fHinban"_s || c.field == u"fTani"_s;
        d.alignment = text ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter;
        cols.push_back(d);
    }
    return cols;
}

QToolButton* button(QWidget* parent, const QString& text, bool checkable = false) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setCheckable(checkable);
    b->setAutoRaise(false);
    return b;
}

}  // namespace

TFrmGid2::TFrmGid2(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(u"FrmGid2"_s);
    setWindowTitle(u"材料ガイド"_s);
    TFrmDbm& dbm = *FrmDbm;
    mTblHme5 = std::make_unique<db::Table>(dbm.DbHin, u"M9HIMST.DB"_s);
    // The same item file is opened three times on purpose. mTblGHin carries the range, filter and
    // position that the panel and grid show, so class loading (mQryHin2) and kind lookups
    // (mQryHin1) can move their own cursors without disturbing it.
    mTblGHin = std::make_unique<db::Table>(dbm.DbHin, u"M10HINMEI.DB"_s);
    mQryHin2 = std::make_unique<db::Table>(dbm.DbHin, u"M10HINMEI.DB"_s);
    mQryHin1 = std::make_unique<db::Table>(dbm.DbHin, u"M10HINMEI.DB"_s);
    mQryHsy1 = std::make_unique<db::Table>(dbm.DbTbl, u"M7HINCD.DB"_s);
    mClassModel = std::make_unique<db::TableModel>(*mTblHme5);
    mClassModel->SetColumns({{u"fCD"_s, u"コード"_s, 40, true, Qt::AlignRight | Qt::AlignVCenter},
                             {u"fMei"_s, u"分類"_s, 200, true}});
    mItemModel = std::make_unique<db::TableModel>(*mTblGHin);
    mItemModel->SetColumns(itemColumnDefs());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The models above have to exist before buildViews, which attaches them to the grids, and the
    // panels have to exist before they are added to the layout.
    buildButtons();
    buildSearchPanel();
    buildViews();
    layout->addWidget(Panel3);
    layout->addWidget(Panel1);
    layout->addWidget(Panel2, 1);
    Panel1->hide();

    // With no item master the guide still comes up, with its class table closed; RefreshItems
    // opens it later.
    if (dbm.ItemMasterAvailable()) {
        mTblHme5->Open();
        mClassKinds = ReadClassKinds(*mTblHme5);
    }
    showClasses();
    ReloadGridLayouts();
    loadPanelWidths();
    SetDBCtrGrdTextWidth();
    FrmGid2 = this;
    resize(560, 260);
}

TFrmGid2::~TFrmGid2() {
    DetachFromEvents(this);
    // Widths are read from the class grid and the tree, so this has to happen while those child
    // widgets still exist.
    runGuarded([this] { savePanelWidths(); });
    // Estimate windows keep a raw pointer to their guide. Those pointing here are cleared so that
    // none is left holding a destroyed window.
    for (TFrmMis* w : TFrmMis::Windows())
        if (w->MaterialGuide == this) w->MaterialGuide = nullptr;
    // The lists' models go before the views that show them.
    for (QAbstractItemView* v :
         std::initializer_list<QAbstractItemView*>{DBCtrGrd2, HinGrd1, HmeGrd1, ZaiGrd1, DbGrdHin1})
        v->setModel(nullptr);
    if (FrmGid2 == this) FrmGid2 = nullptr;
}

void TFrmGid2::buildButtons() {
    Panel3 = new QWidget(this);
    auto* row = new QHBoxLayout(Panel3);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    SpBtn1 = button(Panel3, u"分類"_s);
    SpChg = button(Panel3, u"パネル"_s, true);
    SpGrid = button(Panel3, u"一覧"_s, true);
    SpView4 = button(Panel3, u"分類別"_s, true);
    SpView5 = button(Panel3, u"品種別"_s, true);
    SpChg->setChecked(true);
    // Larger pictures on a high-resolution screen, 32 device pixels as the small ones are 16.
    const double ratio = devicePixelRatioF();
    // With ScreenDots at 96 and a ratio of 1.5 the product is 144, just over the limit, so the
    // side becomes int(32 / 1.5 + 0.5) = 21 logical pixels. At a ratio of 1 the product is 96 and
    // the side stays 16.
    const bool large = ScreenDots(this) * ratio > 143;
    const int side = large ? int(32 / ratio + 0.5) : 16;
    // Names are taken in step with the button list of the loop below, so both have to keep the
    // same order.
    const char* pictures[] = {"view-list-icons", "view-list-details", "view-split-left-right",
                              "view-list-tree"};
    int picture = 0;
    for (QToolButton* b : {SpChg, SpGrid, SpView4, SpView5}) {
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(pictures[picture++])));
        b->setIconSize(QSize(side, side));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    mViewButtons = new QButtonGroup(this);
    mViewButtons->setExclusive(true);
    for (QToolButton* b : {SpChg, SpGrid, SpView4, SpView5}) mViewButtons->addButton(b);
    SpBtn4 = button(Panel3, u"＋"_s);
    SpBtn5 = button(Panel3, u"－"_s);
    SpBtn2 = button(Panel3, u"検索"_s);
    SpSortCD = button(Panel3, u"品ｺｰﾄﾞ順"_s, true);
    SpSortHin = button(Panel3, u"品番順"_s, true);
    auto* sorts = new QButtonGroup(this);
    sorts->setExclusive(true);
    sorts->addButton(SpSortCD);
    sorts->addButton(SpSortHin);
    SpSortCD->setChecked(true);
    // Sorting applies to items, and the guide starts on the class list.
    enableSortButtons(false);
    SpeedButton1 = button(Panel3, u"品交換"_s);
    SpeedButton2 = button(Panel3, u"表示設定"_s);
    for (QToolButton* b : {SpBtn1, SpChg, SpGrid, SpView4, SpView5, SpBtn4, SpBtn5, SpBtn2,
                           SpSortCD, SpSortHin, SpeedButton1, SpeedButton2})
        row->addWidget(b);
    row->addStretch(1);

    // Wires a click to a handler through runGuarded. The inner lambda keeps its own copy of f,
    // since the connection outlives this method.
    auto on = [this](QToolButton* b, std::function<void()> f) {
        connect(b, &QToolButton::clicked, this, [f] { runGuarded(f); });
    };
    on(SpBtn1, [this] { SpBtn1Click(); });
    on(SpChg, [this] { ShowView(View::Panel); });
    on(SpGrid, [this] { ShowView(View::Grid); });
    on(SpView4, [this] { ShowView(View::Class); });
    on(SpView5, [this] { ShowView(View::Kind); });
    on(SpBtn4, [this] { SpBtn4Click(); });
    on(SpBtn5, [this] { SpBtn5Click(); });
    on(SpBtn2, [this] { SpBtn2Click(); });
    on(SpSortCD, [this] { SpSortCDClick(); });
    on(SpSortHin, [this] { SpSortHinClick(); });
    // The action belongs to the main window, so its enabled state is asked at the moment of the
    // click instead of being mirrored on this button.
    on(SpeedButton1, [this] {
        if (GuideHostOr(Host).ActionEnabled(u"MnHin"_s))
            GuideHostOr(Host).TriggerAction(u"MnHin"_s);
    });
    on(SpeedButton2, [this] { SpeedButton2Click(); });
}

void TFrmGid2::buildSearchPanel() {
    Panel1 = new QWidget(this);
    auto* g = new QGridLayout(Panel1);
    g->setContentsMargins(4, 2, 4, 2);
    // A maxLength of 0 leaves the line edit at Qt's own limit.
    auto edit = [this](int maxLength) {
        auto* e = new QLineEdit(Panel1);
        if (maxLength > 0) e->setMaxLength(maxLength);
        return e;
    };
    Edit1 = edit(64);
    Edit2 = edit(6);
    Edit3 = edit(6);
    Edit4 = edit(6);
    Edit5 = edit(0);
    Edit6 = edit(0);
    EdMei = edit(0);
    SetImeMode(EdMei, ImeMode::Hiragana);
    for (QLineEdit* price : {Edit5, Edit6}) TakeNumbers(price);
    g->addWidget(new QLabel(u"品番の頭文字"_s, Panel1), 0, 0);
    g->addWidget(Edit1, 0, 1);
    g->addWidget(new QLabel(u"含まれる文字"_s, Panel1), 0, 2);
    g->addWidget(Edit2, 0, 3);
    g->addWidget(Edit3, 0, 4);
    g->addWidget(Edit4, 0, 5);
    g->addWidget(new QLabel(u"単　価"_s, Panel1), 1, 0);
    auto* price = new QHBoxLayout;
    price->addWidget(Edit5);
    price->addWidget(new QLabel(u"～"_s, Panel1));
    price->addWidget(Edit6);
    g->addLayout(price, 1, 1);
    g->addWidget(new QLabel(u"品名"_s, Panel1), 1, 2);
    g->addWidget(EdMei, 1, 3, 1, 3);
    Button3 = new QPushButton(u"条件クリア"_s, Panel1);
    Button2 = new QPushButton(u"終了"_s, Panel1);
    Button1 = new QPushButton(u"検索開始"_s, Panel1);
    Button1->setDefault(true);
    g->addWidget(Button3, 0, 6);
    g->addWidget(Button2, 1, 6);
    g->addWidget(Button1, 0, 7, 2, 1);
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button3Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { runGuarded([this] { SpBtn2Click(); }); });
    // Qt gives a default button its Enter behaviour only inside a dialog, and this form is a plain
    // widget, so Return in a field starts the search through these connections.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, EdMei})
        connect(e, &QLineEdit::returnPressed, this,
                [this] { runGuarded([this] { Button1Click(); }); });
}

void TFrmGid2::buildViews() {
    Panel2 = new QWidget(this);
    auto* l = new QVBoxLayout(Panel2);
    l->setContentsMargins(0, 0, 0, 0);
    mStack = new QStackedWidget(Panel2);
    l->addWidget(mStack);

    DBCtrGrd2 = new PanelGrid(mStack);
    DBCtrGrd2->SetColCount(2);
    DBCtrGrd2->SetRowCount(4);
    HinGrd1 = new ItemGrid(mStack);

    PaGid4 = new QWidget(mStack);
    auto* l4 = new QVBoxLayout(PaGid4);
    l4->setContentsMargins(0, 0, 0, 0);
    mSplitter2 = new QSplitter(PaGid4);
    HmeGrd1 = new ItemGrid(mSplitter2);
    HmeGrd1->horizontalHeader()->setSectionsMovable(false);
    HmeGrd1->setModel(mClassModel.get());
    HmeGrd1->setSelectionBehavior(QAbstractItemView::SelectRows);
    HmeGrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    HmeGrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HmeGrd1->verticalHeader()->hide();
    HmeGrd1->verticalHeader()->setDefaultSectionSize(HmeGrd1->fontMetrics().height() + 4);
    ZaiGrd1 = new ItemGrid(mSplitter2);
    // This grid and DbGrdHin1 show rows held in memory, not a table cursor. That is why
    // CurrentCode and SelectHin ask the row lists for codes in the class and kind views.
    ZaiGrd1->setModel(&mZaiRows);
    mSplitter2->setStretchFactor(1, 1);
    l4->addWidget(mSplitter2);

    PaGid5 = new QWidget(mStack);
    auto* l5 = new QVBoxLayout(PaGid5);
    l5->setContentsMargins(0, 0, 0, 0);
    mSplitter1 = new QSplitter(PaGid5);
    TreeView1 = new QTreeWidget(mSplitter1);
    TreeView1->setHeaderHidden(true);
    DbGrdHin1 = new ItemGrid(mSplitter1);
    DbGrdHin1->setModel(&mKindRows);
    DbGrdHin1->horizontalHeader()->setSectionsClickable(true);
    mSplitter1->setStretchFactor(1, 1);
    l5->addWidget(mSplitter1);

    for (QWidget* w :
         {static_cast<QWidget*>(DBCtrGrd2), static_cast<QWidget*>(HinGrd1), PaGid4, PaGid5})
        mStack->addWidget(w);
    mStack->setCurrentWidget(DBCtrGrd2);

    auto choose = [this] { runGuarded([this] { SelectHin(); }); };
    auto escape = [this] { focusMain(); };
    DBCtrGrd2->OnChoose = choose;
    DBCtrGrd2->OnEscape = escape;
    for (ItemGrid* g : {HinGrd1, ZaiGrd1, DbGrdHin1}) {
        g->OnChoose = choose;
        g->OnEscape = escape;
        g->OnLayoutMouseUp = [this, g] { runGuarded([this, g] { gridMouseUp(g); }); };
    }
    // Keeps the table cursor on the row the user moves to, so CurrentCode can read the record
    // directly. The comparison leaves the cursor alone when syncListViews has just set the view
    // from that same row.
    auto follow = [this](int row) {
        db::TableModel* m = mShowsItems ? mItemModel.get() : mClassModel.get();
        if (m->CurrentRow() != row) m->GotoRow(row);
    };
    DBCtrGrd2->OnRowChanged = follow;
    HinGrd1->OnRowChanged = follow;
    // setModel gives a view a new selection model, so this connection has to come after HmeGrd1
    // received its model; replacing the model later would lose it.
    connect(HmeGrd1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                runGuarded([this, current] {
                    // The class model is shared with the panel and grid, so a row change in this
                    // grid while its page is not the active view must not move the class cursor or
                    // reload items.
                    if (mView != View::Class || !current.isValid()) return;
                    mClassModel->GotoRow(current.row());
                    loadClassItems();
                });
            });
    DbGrdHin1->OnTitleClick = [this](int column) { DbGrdHin1TitleClick(column); };
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        runGuarded([this, item] {
            // The current item is null when the tree loses its selection; the rows already listed
            // are then left as they are.
            if (item) SetQueryHinMod(item->data(0, Qt::UserRole).toInt());
        });
    });
    TreeView1->installEventFilter(this);
    HmeGrd1->OnEscape = escape;
    // Choosing a class here does not deliver anything. Its items are already loaded by the row
    // change, so the keyboard just moves over to them.
    HmeGrd1->OnChoose = [this] { ZaiGrd1->setFocus(); };
}

QString TFrmGid2::LayoutFile() const {
    return QDir(FrmDbm->DbIni.Path()).filePath(u"M8zaicol2.dat"_s);
}

QString TFrmGid2::PanelWidthFile() const {
    return QDir(FrmDbm->DbIni.Path()).filePath(u"M8zaicol1.dat"_s);
}

// Reports how many columns the panel is divided into, not how many item fields there are.
int TFrmGid2::itemColumnCount() const {
    return DBCtrGrd2->ColCount();
}

// ---- which list the panel and grid views show ----

void TFrmGid2::showClasses() {
    // Set before the views are touched, because syncListViews picks its model by this flag.
    mShowsItems = false;
    DBCtrGrd2->setModel(mClassModel.get());
    DBCtrGrd2->SetTwoLines(false);
    HinGrd1->setModel(mClassModel.get());
    // HinGrd1 serves both lists, and an item layout works on the same column positions, so
    // visibility and widths are set afresh for the two class columns.
    for (int c = 0; c < mClassModel->columnCount(); ++c) HinGrd1->setColumnHidden(c, false);
    HinGrd1->setColumnWidth(0, 40);
    HinGrd1->setColumnWidth(1, 300);
    mClassModel->Reload();
    syncListViews();
}

void TFrmGid2::showItems() {
    // Model and layout are exchanged only on the change from classes to items. A later call just
    // reloads the rows, so column changes made by the user in the grid stay in place.
    if (!mShowsItems) {
        mShowsItems = true;
        DBCtrGrd2->setModel(mItemModel.get());
        HinGrd1->setModel(mItemModel.get());
        loadGridLayout(HinGrd1);
        FLastRightGridLayoutSignature =
            HinGrd1->isVisible() ? LayoutSignature(HinGrd1->Layout()) : QString();
    }
    mItemModel->Reload();
    syncListViews();
}

// Carries the position from the table to the views, the opposite direction of the follow handler
// in buildViews. Both views are set, so a switch between panel and grid lands on the same row.
void TFrmGid2::syncListViews() {
    db::TableModel* m = mShowsItems ? mItemModel.get() : mClassModel.get();
    const int row = m->CurrentRow();
    DBCtrGrd2->SetCurrentRow(row);
    HinGrd1->SetCurrentRow(row);
}

void TFrmGid2::setCodeOrder() {
    db::Table& t = *mTblGHin;
    if (!t.Active()) {
        t.Open();
    }
    // Ranges and key searches here are given item codes, which fits the unnamed key order only, so
    // a part-number index has to go first. setChecked does not emit clicked, so the sort handler
    // does not run.
    if (!t.IndexName().isEmpty()) {
        SpSortCD->setChecked(true);
        t.SetIndexName(QString());
    }
    // Shown kinds of items without one come from their class.
    if (db::Field* f = t.FindField(u"fHinsyu"_s)) {
        f->OnGetText = [this](db::Field& field, QString& text, bool) {
            const int own = field.AsInteger();
            const int code = field.DataSet().FieldByName(u"fCD"_s).AsInteger();
            text = QString::number(ShownKind(own, code, mClassKinds));
        };
    }
}

void TFrmGid2::enableSortButtons(bool on) {
    SpSortCD->setEnabled(on);
    SpSortHin->setEnabled(on);
}

void TFrmGid2::filterOff() {
    // The filter callback tests mSearch before using it, so it can still be called safely between
    // this reset and the removal of the filter.
    mSearch.reset();
    if (mTblGHin->Filtered()) {
        mTblGHin->SetFiltered(false);
        mTblGHin->OnFilterRecord = nullptr;
        if (mShowsItems) mItemModel->Reload();
    }
}

bool TFrmGid2::locateClass(int classCode) {
    if (!mTblHme5->Active()) mTblHme5->Open();
    // Moves the class cursor and brings the visible class list along. In the class view, setting a
    // different current row also reloads the items through the row-change connection.
    const bool found = mTblHme5->FindKey({classCode});
    if (!mShowsItems) syncListViews();
    if (mView == View::Class)
        HmeGrd1->setCurrentIndex(mClassModel->index(mClassModel->CurrentRow(), 0));
    return found;
}

// Gives an item code or, when the panel or grid is on the class list, a class code; callers check
// mShowsItems to tell them apart. A closed or empty table gives 0.
int TFrmGid2::CurrentCode() const {
    switch (mView) {
        case View::Class:
            return mZaiRows.Code(ZaiGrd1->CurrentRow());
        case View::Kind:
            return mKindRows.Code(DbGrdHin1->CurrentRow());
        default: {
            db::Table& t = mShowsItems ? *mTblGHin : *mTblHme5;
            if (!t.Active() || (t.Eof() && t.Bof())) return 0;
            return t.FieldByName(u"fCD"_s).AsInteger();
        }
    }
}

// ---- DisplayMod ----

void TFrmGid2::DisplayMod(int tCode) {
    // Takes three sorts of number: 0 for the class list, 1 to 90 for a class, anything else for an
    // item, whose class is the code divided by 1000. Each call ends a running search first, even
    // when the list then stays as it is.
    filterOff();
    if (!FrmDbm->ItemMasterAvailable()) return;
    if (tCode == 0) {
        if (!mShowsItems) return;
        savePanelWidths();
        // A closed item table also makes the two sort handlers return at once while classes are
        // shown. setCodeOrder opens it again.
        mTblGHin->Close();
        mTblGHin->SetIndexName(QString());
        showClasses();
        if (HinGrd1->isVisible()) ReloadGridLayouts();
        enableSortButtons(false);
        SpSortCD->setChecked(true);
        return;
    }
    if (tCode >= 1 && tCode <= 90) {
        // The kind tree is not arranged by class, so a class code has no place to go in this view.
        if (mView == View::Kind) {
            QApplication::beep();
            return;
        }
        locateClass(tCode);
        if (mView == View::Class) return;
        // When the class is already listed and the cursor stands in it, the list is left alone so
        // the user keeps the current row. For class 12 the range has to start at 12000 and the
        // current code has to lie in 12000 to 12999.
        const bool classShown = mShowsItems && mTblGHin->Active() && mTblGHin->HasRange() &&
                                mTblGHin->RangeStart().value(0).toInt() == tCode * 1000;
        if (classShown && CurrentCode() / 1000 == tCode) return;
        setCodeOrder();
        mTblGHin->SetRange({tCode * 1000}, {tCode * 1000 + 999});
        // Has to come before showItems, which sets the flag tested here.
        if (!mShowsItems) savePanelWidths();
        showItems();
        enableSortButtons(true);
        SpChg->setEnabled(true);
        return;
    }
    const int cls = tCode / 1000;
    if (mView == View::Class) {
        if (locateClass(cls)) {
            // The row-change connection does not fire if the class was already current, so the
            // items are loaded explicitly before the row of the code is looked up.
            loadClassItems();
            ZaiGrd1->SetCurrentRow(mZaiRows.RowOfCode(tCode));
            LastHmeCD = cls;
        }
        return;
    }
    if (mView == View::Kind) {
        const int kind = kindOfItem(tCode);
        if (kind != 0) {
            if (QTreeWidgetItem* node = nodeOfKind(kind)) {
                // Selecting another node loads its items through currentItemChanged. For the node
                // already selected no signal comes, so the load is called directly; either way the
                // rows are ready for the line that looks up the code.
                if (TreeView1->currentItem() != node)
                    TreeView1->setCurrentItem(node);
                else
                    SetQueryHinMod(kind);
                DbGrdHin1->SetCurrentRow(mKindRows.RowOfCode(tCode));
            }
        }
        return;
    }
    setCodeOrder();
    mTblGHin->SetRange({cls * 1000}, {cls * 1000 + 999});
    // Follows the range, so the cursor ends on the wanted item within its class and showItems
    // picks that row up.
    mTblGHin->FindKey({tCode});
    showItems();
    locateClass(cls);
    enableSortButtons(true);
    SpChg->setEnabled(true);
}

// An item's own kind wins, and one of 0 falls back to the kind of its class. Item 12034 with 0
// takes what mClassKinds holds for class 12. A code that is not found is treated like an item with
// 0.
int TFrmGid2::kindOfItem(int code) {
    int own = 0;
    db::TableScope items(*mQryHin1, QString());
    if (items->FindKey({code})) own = items->FieldByName(u"fHinsyu"_s).AsInteger();
    return ShownKind(own, code, mClassKinds);
}

// ---- choosing ----

void TFrmGid2::SelectHin() {
    QAbstractItemModel* shown = nullptr;
    int row = -1;
    switch (mView) {
        case View::Panel:
            shown = DBCtrGrd2->model();
            row = DBCtrGrd2->CurrentRow();
            break;
        case View::Grid:
            shown = HinGrd1->model();
            row = HinGrd1->CurrentRow();
            break;
        case View::Class:
            shown = &mZaiRows;
            row = ZaiGrd1->CurrentRow();
            break;
        case View::Kind:
            shown = &mKindRows;
            row = DbGrdHin1->CurrentRow();
            break;
    }
    // With nothing to choose, the keyboard still goes back to the estimate window.
    if (!shown || shown->rowCount() == 0 || row < 0) {
        focusMain();
        return;
    }
    // On the class list a choice opens that class instead of delivering a code. GotoRow comes
    // first so the class code is read from the chosen row.
    if ((mView == View::Panel || mView == View::Grid) && !mShowsItems) {
        mClassModel->GotoRow(row);
        DisplayMod(mTblHme5->FieldByName(u"fCD"_s).AsInteger());
        return;
    }
    if (!FrmMis || !FrmMis->DBGrd1) return;
    TFrmMis& mis = *FrmMis;
    // QWidget::focusWidget remembers the last focused child even while another window has the
    // keyboard, so this works while the guide is active. A code is delivered only if that child is
    // the detail grid or inside it, with fHinCD as the selected field.
    const QWidget* active = mis.focusWidget();
    const bool onGrid = active && (active == mis.DBGrd1 || mis.DBGrd1->isAncestorOf(active));
    if (!onGrid || mis.DBGrd1->SelectedField() != u"fHinCD"_s) return;
    // The part below reads the code from the table record in these two views, so the cursor has to
    // stand on the chosen row.
    if (mView == View::Panel || mView == View::Grid) mItemModel->GotoRow(row);
    const int code = mView == View::Class  ? mZaiRows.Code(row)
                     : mView == View::Kind ? mKindRows.Code(row)
                                           : mTblGHin->FieldByName(u"fCD"_s).AsInteger();
    mis.KouFLG = 2;
    db::Table& mei = mis.TblMei();
    if (!mei.Editing()) mei.Edit();
    if (IsTypedItemCode(code)) mis.ClearTakeOverState();
    // The choice replaces a code typed into the open cell.
    mis.DBGrd1->ChooseValue(u"fHinCD"_s, QString::number(code));
    if (mis.DBGrd1->OnColEnter) mis.DBGrd1->OnColEnter();
    focusMain();
}

bool TFrmGid2::eventFilter(QObject* watched, QEvent* event) {
    // The tree is a plain QTreeWidget without the OnEscape hook of the item grids, so Esc is
    // caught here. Returning true keeps the tree from handling it as well.
    if (watched == TreeView1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        focusMain();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmGid2::focusMain() {
    GuideHostOr(Host).ActivateMain();
    if (FrmMis) FrmMis->TakeKeyboardBack();
}

void TFrmGid2::focusCurrentList() {
    switch (mView) {
        case View::Panel:
            DBCtrGrd2->setFocus();
            break;
        case View::Grid:
            HinGrd1->setFocus();
            break;
        case View::Class:
            ZaiGrd1->setFocus();
            break;
        case View::Kind:
            DbGrdHin1->setFocus();
            break;
    }
}

// ---- search ----

void TFrmGid2::Button1Click() {
    SpSortCD->setEnabled(true);
    QString bad;
    const auto search =
        ItemSearch::Parse(Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text(), Edit5->text(),
                          Edit6->text(), EdMei->text(), &bad);
    // A number that cannot be read ends any earlier search and names the offending text, so old
    // results do not stay on screen looking like the answer.
    if (!search) {
        filterOff();
        Msg::error(u"\r\n'%1' は有効な浮動小数点数ではありません"_s.arg(bad));
        return;
    }
    if (search->Empty()) {
        filterOff();
        return;
    }
    if (!FrmDbm->ItemMasterAvailable()) return;
    SpChg->setEnabled(true);
    setCodeOrder();
    // A class range would hide matches from other classes, so the search runs over the whole
    // master.
    mTblGHin->CancelRange();
    // Stored before the filter is switched on, because the callback rejects every record while
    // mSearch is empty.
    mSearch = *search;
    mClassKinds = ReadClassKinds(*mTblHme5);
    mTblGHin->OnFilterRecord = [this](db::Table& t) {
        return mSearch && mSearch->Matches(t.FieldByName(u"fHinban"_s).AsString(),
                                           t.FieldByName(u"fMei"_s).AsString(),
                                           t.FieldByName(u"fTanka"_s).AsFloat());
    };
    mTblGHin->SetFiltered(true);
    mTblGHin->First();
    showItems();
    // The class and kind views have their own rows and would not show the filtered table. The
    // switch to the grid is made by hand because ShowView may call DisplayMod for the current
    // item, and that would end the search just started.
    if (mView == View::Class || mView == View::Kind) {
        SpGrid->setChecked(true);
        mView = View::Grid;
        mStack->setCurrentWidget(HinGrd1);
        loadGridLayout(HinGrd1);
        SpBtn1->setEnabled(true);
    }
    SpSortHin->setEnabled(true);
    syncListViews();
}

std::vector<int> TFrmGid2::SearchHinban(const QString& text) {
    // Only the leading part-number text is replaced; whatever stands in the other search fields
    // still narrows the result.
    Edit1->setText(text);
    mTblGHin->DisableControls();
    // Notifications are switched back on along both paths, so a failing search does not leave the
    // lists cut off from the table.
    try {
        Button1Click();
    } catch (...) {
        mTblGHin->EnableControls();
        throw;
    }
    mTblGHin->EnableControls();
    std::vector<int> codes;
    // No search is set after unreadable numbers or when all fields are blank, so blank input gives
    // an empty result, not the whole master.
    if (!mSearch) return codes;
    // Read through the list's rows, so the cursor stays on the row the lists show.
    for (int r = 0; r < mItemModel->rowCount(); ++r)
        codes.push_back(mItemModel->Value(r, u"fCD"_s).toInt());
    return codes;
}

void TFrmGid2::ShowList() {
    show();
    raise();
    activateWindow();
    focusCurrentList();
}

void TFrmGid2::SpChgClick() {
    if (SpChg->isEnabled()) ShowView(View::Panel);
}

void TFrmGid2::RefreshItems() {
    if (!FrmDbm->ItemMasterAvailable()) return;
    // A guide made while there was no item master has its class list yet to open.
    if (mTblHme5->Active())
        mTblHme5->Refresh();
    else
        mTblHme5->Open();
    mClassKinds = ReadClassKinds(*mTblHme5);
    mClassModel->Reload();
    if (mTblGHin->Active()) {
        mTblGHin->Refresh();
        mItemModel->Reload();
    }
    syncListViews();
    // Read before the row lists are rebuilt, since in the class and kind views it comes from those
    // rows. If the item is gone after the reload, the first row is taken.
    const int code = CurrentCode();
    if (mView == View::Class) {
        loadClassItems();
        ZaiGrd1->SetCurrentRow(std::max(0, mZaiRows.RowOfCode(code)));
    } else if (mView == View::Kind && mKind != 0) {
        SetQueryHinMod(mKind);
        DbGrdHin1->SetCurrentRow(std::max(0, mKindRows.RowOfCode(code)));
    }
}

void TFrmGid2::Button3Click() {
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, EdMei}) e->clear();
    // With all fields blank the search takes its empty branch, which just removes the filter.
    Button1Click();
}

void TFrmGid2::SpBtn2Click() {
    // Opens or closes the search panel, resizing the window so the lists keep their space.
    // isHidden tells whether the panel itself was hidden, whereas isVisible would also be false
    // while the whole guide is not shown. Closing the panel ends the search.
    if (Panel1->isHidden()) {
        Panel1->show();
        resize(width(), height() + Panel1->sizeHint().height());
        Edit1->setFocus();
        return;
    }
    filterOff();
    const int h = Panel1->height();
    Panel1->hide();
    resize(width(), std::max(minimumHeight(), height() - h));
    focusCurrentList();
}

// ---- views ----

void TFrmGid2::SpBtn1Click() {
    DisplayMod(0);
}

void TFrmGid2::ShowView(View view) {
    // Indexed by the View value, so the order here has to follow that enumeration.
    QAbstractButton* buttonOf[] = {SpChg, SpGrid, SpView4, SpView5};
    buttonOf[int(view)]->setChecked(true);
    const bool fromSideViews = mView == View::Class || mView == View::Kind;
    // CurrentCode depends on mView, so the item to carry across is read before the view changes.
    // On the class list 0 is kept, so a class code is not mistaken for an item.
    const int code = fromSideViews || mShowsItems ? CurrentCode() : 0;
    if (view == View::Panel || view == View::Grid) {
        // savePanelWidths does nothing unless mView is still the class or kind view, so it has to
        // run before the assignment.
        if (fromSideViews) savePanelWidths();
        mView = view;
        mStack->setCurrentWidget(view == View::Panel ? static_cast<QWidget*>(DBCtrGrd2) : HinGrd1);
        if (view == View::Grid) ReloadGridLayouts();
        SpBtn1->setEnabled(true);
        enableSortButtons(mShowsItems);
        SpBtn4->setEnabled(view == View::Panel);
        SpBtn5->setEnabled(view == View::Panel);
        // The item the class or kind view was on is shown in the lists.
        if (fromSideViews && IsTypedItemCode(code)) DisplayMod(code);
        syncListViews();
        focusCurrentList();
        return;
    }
    savePanelWidths();
    if (view == View::Class) {
        // From item 12034 the class is 12. From the class list, code is 0 and CurrentCode returns
        // the class itself, hence the divisor of 1.
        const int cls =
            IsTypedItemCode(code) ? code / 1000 : CurrentCode() / (mShowsItems ? 1000 : 1);
        mView = View::Class;
        mStack->setCurrentWidget(PaGid4);
        loadGridLayout(ZaiGrd1);
        FLastRightGridLayoutSignature = LayoutSignature(ZaiGrd1->Layout());
        if (cls > 0) locateClass(cls);
        HmeGrd1->setCurrentIndex(mClassModel->index(std::max(0, mClassModel->CurrentRow()), 0));
        loadClassItems();
        if (IsTypedItemCode(code)) ZaiGrd1->SetCurrentRow(mZaiRows.RowOfCode(code));
        if (ZaiGrd1->CurrentRow() < 0) ZaiGrd1->SetCurrentRow(0);
        HmeGrd1->setColumnWidth(0, HmeGrd1->fontMetrics().horizontalAdvance(u"ｺｰﾄﾞ"_s) + 8);
        ZaiGrd1->setFocus();
    } else {
        // Listing a kind goes through the item master with a test per record, which can take a
        // while.
        const WaitCursor wait;
        int kind = 0;
        if (mView == View::Class) {
            kind = code ? kindOfItem(code) : 0;
        } else if (mView == View::Kind) {
            kind = mKind;
        } else if (mTblHme5->Active() && !(mTblHme5->Eof() && mTblHme5->Bof())) {
            // From the lists, the kind of the current class is the starting point and the current
            // item's own kind replaces it unless that is 0.
            kind = mTblHme5->FieldByName(u"fHinsyu"_s).AsInteger();
            if (mShowsItems && mTblGHin->Active() && !(mTblGHin->Eof() && mTblGHin->Bof())) {
                const int own = mTblGHin->FieldByName(u"fHinsyu"_s).AsInteger();
                if (own != 0) kind = own;
            }
        }
        mView = View::Kind;
        mStack->setCurrentWidget(PaGid5);
        CreateTreeView();
        loadGridLayout(DbGrdHin1);
        FLastRightGridLayoutSignature = LayoutSignature(DbGrdHin1->Layout());
        if (kind != 0) {
            // A kind without a node falls back to the first one in the tree. Selecting the node
            // loads the rows, so the item's row can be looked up only after this.
            QTreeWidgetItem* node = nodeOfKind(kind);
            if (!node && TreeView1->topLevelItemCount() > 0) node = TreeView1->topLevelItem(0);
            if (node) TreeView1->setCurrentItem(node);
        }
        if (code > 0) DbGrdHin1->SetCurrentRow(mKindRows.RowOfCode(code));
        DbGrdHin1->setFocus();
    }
    // Class list, panel column and sort buttons act on the panel and grid; returning to one of
    // those views sets them again.
    for (QToolButton* b : {SpBtn1, SpBtn4, SpBtn5}) b->setEnabled(false);
    enableSortButtons(false);
}

void TFrmGid2::SpBtn4Click() {
    const int c = DBCtrGrd2->ColCount();
    // Steps through 1 to 5 columns and wraps, so 5 is followed by 1; SpBtn5Click goes the other
    // way round.
    DBCtrGrd2->SetColCount(c >= 5 ? 1 : c + 1);
    FormResize();
}

void TFrmGid2::SpBtn5Click() {
    const int c = DBCtrGrd2->ColCount();
    DBCtrGrd2->SetColCount(c <= 1 ? 5 : c - 1);
    FormResize();
}

void TFrmGid2::SpSortCDClick() {
    if (!mTblGHin->Active()) return;
    // The code is noted before the order changes, so the list comes back on the same item.
    const int code = mTblGHin->FieldByName(u"fCD"_s).AsInteger();
    mTblGHin->SetIndexName(QString());
    mTblGHin->FindKey({code});
    mItemModel->Reload();
    syncListViews();
    focusCurrentList();
}

void TFrmGid2::SpSortHinClick() {
    if (!mTblGHin->Active()) return;
    // The place is kept by part number alone, which does not tell apart items sharing one.
    const QString hinban = mTblGHin->FieldByName(u"fHinban"_s).AsString();
    // The class range belongs to the code order; by part number the search or the whole
    // master is listed.
    mTblGHin->CancelRange();
    mTblGHin->SetIndexName(u"ix2"_s);
    mTblGHin->FindNearest({hinban});
    mItemModel->Reload();
    syncListViews();
    focusCurrentList();
}

void TFrmGid2::loadClassItems() {
    // Cleared first, so a closed or empty class table leaves an empty list instead of the items of
    // the previous class.
    mZaiRows.Clear();
    if (!mTblHme5->Active() || (mTblHme5->Eof() && mTblHme5->Bof())) return;
    const int cls = mTblHme5->FieldByName(u"fCD"_s).AsInteger();
    db::TableScope items(*mQryHin2, QString());
    // A class owns a block of a thousand codes: class 7 covers 7000 to 7999.
    items->SetRange({cls * 1000}, {cls * 1000 + 999});
    mZaiRows.Load(*items, mClassKinds);
    if (mZaiRows.rowCount() > 0) ZaiGrd1->SetCurrentRow(0);
}

// ---- kind view ----

void TFrmGid2::CreateTreeView() {
    std::vector<std::pair<int, QString>> kinds;
    {
        db::TableScope hsy(*mQryHsy1, QString());
        for (hsy->First(); !hsy->Eof(); hsy->Next())
            kinds.emplace_back(hsy->FieldByName(u"fCD"_s).AsInteger(),
                               hsy->FieldByName(u"fMei"_s).AsString());
    }
    // Clearing and refilling would otherwise report current-item changes and start item loads for
    // a half-built tree.
    const QSignalBlocker block(TreeView1);
    TreeView1->clear();
    for (const KindNode& top : BuildKindTree(kinds)) {
        auto* item = new QTreeWidgetItem(TreeView1, {top.caption});
        // The kind code travels with the node; nodeOfKind and the selection handler both read it
        // from this role.
        item->setData(0, Qt::UserRole, top.code);
        for (const KindNode& child : top.children) {
            auto* c = new QTreeWidgetItem(item, {child.caption});
            c->setData(0, Qt::UserRole, child.code);
        }
    }
    TreeView1->expandAll();
}

// Walks parents before their children and returns the first node with the code, or null when the
// tree has none.
QTreeWidgetItem* TFrmGid2::nodeOfKind(int kind) const {
    QTreeWidgetItemIterator it(TreeView1);
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == kind) return *it;
    return nullptr;
}

void TFrmGid2::SetQueryHinMod(int myHsyCD) {
    mKind = myHsyCD;
    mClassKinds = ReadClassKinds(*mTblHme5);
    db::TableScope items(*mQryHin1, QString());
    // An item belongs to the kind if its own kind matches, or if it has 0 and its class has that
    // kind. With class 12 set to kind 3, item 12034 with 0 is listed under 3, while an item of
    // class 12 with own kind 5 is not.
    mKindRows.Load(*items, mClassKinds, [this, myHsyCD](db::Table& t) {
        const int own = t.FieldByName(u"fHinsyu"_s).AsInteger();
        if (own == myHsyCD) return true;
        if (own != 0) return false;
        const auto it = mClassKinds.find(t.FieldByName(u"fCD"_s).AsInteger() / 1000);
        return it != mClassKinds.end() && it->second == myHsyCD;
    });
    if (mKindRows.rowCount() > 0) DbGrdHin1->SetCurrentRow(0);
}

void TFrmGid2::DbGrdHin1TitleClick(int column) {
    // Sorting moves rows, so the current item is remembered by code and found again afterwards.
    const int code = mKindRows.Code(DbGrdHin1->CurrentRow());
    mKindRows.SortBy(column);
    DbGrdHin1->SetCurrentRow(std::max(0, mKindRows.RowOfCode(code)));
}

// ---- layouts ----

ItemGrid* TFrmGid2::visibleItemGrid() const {
    // Null means that no item layout is on screen: the panel view, or the grid while it shows
    // classes.
    switch (mView) {
        case View::Grid:
            return mShowsItems ? HinGrd1 : nullptr;
        case View::Class:
            return ZaiGrd1;
        case View::Kind:
            return DbGrdHin1;
        default:
            return nullptr;
    }
}

void TFrmGid2::loadGridLayout(ItemGrid* grid) {
    // The saved layout describes item columns and must not be applied while this grid shows the
    // two class columns.
    if (grid == HinGrd1 && !mShowsItems) return;
    std::optional<std::vector<ZaiColLine>> lines = ReadZaiColFile(LayoutFile());
    // The file is read on every load because the three item grids share it; a change saved from
    // one reaches another when that one is next loaded. If it cannot be read, the defaults are
    // applied and written out.
    if (!lines) {
        grid->ApplyLayout(ApplyZaiColLines(DefaultZaiColLines(), itemFields()));
        saveGridLayout(grid);
        return;
    }
    grid->ApplyLayout(ApplyZaiColLines(*lines, itemFields()));
}

void TFrmGid2::saveGridLayout(ItemGrid* grid) {
    WriteZaiColFile(LayoutFile(), LinesFromGrid(grid->Layout()));
}

void TFrmGid2::ReloadGridLayouts() {
    for (ItemGrid* g : {HinGrd1, ZaiGrd1, DbGrdHin1}) loadGridLayout(g);
    const ItemGrid* shown = visibleItemGrid();
    FLastRightGridLayoutSignature = shown ? LayoutSignature(shown->Layout()) : QString();
}

void TFrmGid2::gridMouseUp(ItemGrid* grid) {
    if (grid == HinGrd1 && !mShowsItems) return;
    const QString sig = LayoutSignature(grid->Layout());
    // A mouse release may be a plain click, so the file is written only when the layout differs
    // from the one last loaded or saved. An empty signature is not saved.
    if (sig.isEmpty() || sig == FLastRightGridLayoutSignature) return;
    saveGridLayout(grid);
    FLastRightGridLayoutSignature = sig;
}

void TFrmGid2::loadPanelWidths() {
    // Without a stored pair the class list gets 180 and the kind tree 160. The item side gets at
    // least 100: with a window width of 200 and a list of 180, the remaining 20 is raised to 100.
    const auto widths = ReadPanelWidths(PanelWidthFile()).value_or(std::pair{180, 160});
    mSplitter2->setSizes({widths.first, std::max(100, width() - widths.first)});
    mSplitter1->setSizes({widths.second, std::max(100, width() - widths.second)});
}

void TFrmGid2::savePanelWidths() {
    // In the other views the two splitter pages are not on show, so their widths are not worth
    // storing.
    if (mView != View::Class && mView != View::Kind) return;
    if (!FrmDbm) return;
    WritePanelWidths(PanelWidthFile(), HmeGrd1->width(), TreeView1->width());
}

void TFrmGid2::SpeedButton2Click() {
    TFrmRightColIni dialog(this);
    QStringList allowed, defaults;
    for (const auto& c : ItemColumns()) {
        // The dialog takes its columns as name=value strings, titles in one list and default
        // widths in the other. Its callback reapplies the saved layout to all three item grids.
        allowed << c.field + u"="_s + c.title;
        defaults << c.field + u"="_s + QString::number(c.width);
    }
    dialog.Setup(
        LayoutFile(), allowed, [this] { ReloadGridLayouts(); },
        QString::fromUtf16(kRequiredItemColumn), defaults);
    qe::RunModal(dialog);
}

// ---- sizes, fonts, window ----

void TFrmGid2::SetDBCtrGrdTextWidth() {
    DBCtrGrd2->SelectColor = mySelectColor;
    DBCtrGrd2->FontColor = myFontColor;
    QPalette p = DBCtrGrd2->palette();
    p.setColor(QPalette::Base, QColor(0, 128, 128));
    DBCtrGrd2->setPalette(p);
    // Room for five digits in the current font, plus two pixels.
    DBCtrGrd2->SetCodeWidth(DBCtrGrd2->fontMetrics().horizontalAdvance(u"99999"_s) + 2);
}

void TFrmGid2::SetDBGridFont() {
    for (ItemGrid* g : {HmeGrd1, ZaiGrd1, DbGrdHin1}) {
        g->setFont(Panel2->font());
        g->horizontalHeader()->setFont(Panel2->font());
    }
}

void TFrmGid2::FormResize() {
    const int h = DBCtrGrd2->viewport()->height();
    // Rows follow the height: 100 pixels with lines of 22 give 4. A height of 20 or less gives one
    // row, and the lower bound of 1 on the line height avoids a division by zero.
    DBCtrGrd2->SetRowCount(h <= 20 ? 1 : h / std::max(1, DBCtrGrd2->LineHeight()));
}

void TFrmGid2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TFrmGid2::closeEvent(QCloseEvent* event) {
    const bool autoG = GuideHostOr(Host).ActionChecked(u"MnAutoG"_s);
    // While the automatic guide is switched on and the estimate window shows its page with index
    // 1, closing is refused and the guide stays open.
    if (autoG && FrmMis && FrmMis->PgcMis && FrmMis->PgcMis->currentIndex() == 1) {
        event->ignore();
        return;
    }
    event->accept();
}

void TFrmGid2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The main window's menu mark follows the actual showing and hiding, so it stays right
    // whichever way the guide was opened or closed.
    GuideHostOr(Host).CheckAction(u"MIGide2"_s, true);
}

void TFrmGid2::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    GuideHostOr(Host).CheckAction(u"MIGide2"_s, false);
}

}  // namespace qe
