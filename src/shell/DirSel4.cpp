/*
 * Builds the estimate browser's window and drives its folder tree, grid and paging.
 * DisplayQEFiles2 collects the folder's paths once into LFilesList; LoadNextPage and LoadPrevPage
 * then turn a stretch of it into rows of List, the model behind the grid. The cursors fileIx and
 * filePrevIx are indexes into LFilesList, not row numbers, and decide which paging buttons are
 * enabled. A page change keeps to one order: emptyRows, load, finishPage, UpdateButtons,
 * UpdateStatus. FIgnoreTreeChange keeps selections made by code in the tree from being taken as
 * the user choosing a folder.
 */
#include "shell/DirSel4.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "data/QETbl.h"
#include "db/Table.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "shell/DirIni.h"
#include "shell/DirSelB.h"
#include "widgets/Teardown.h"
#include "widgets/WaitCursor.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

TFrmHyo4* FrmHyo4 = nullptr;

namespace {

// Every file of root and, with sub-folders, of every folder below it, in path order so that
// pages stay the same from one scan to the next. Links to folders are not followed and a
// folder reached twice (a bind mount of its own parent) is read once, so a loop ends.
std::vector<QFileInfo> listFiles(const QString& root, bool subFolders) {
    std::vector<QFileInfo> files;
    std::set<std::pair<dev_t, ino_t>> visited;
    // An explicit stack in place of recursion, so deep trees cost no call depth. The order folders
    // come off it does not matter, as the result is sorted at the end.
    std::vector<QString> pending{root};
    while (!pending.empty()) {
        const QString folder = pending.back();
        pending.pop_back();
        struct stat st {};
        // A folder that has vanished or cannot be reached is skipped and the rest of the scan goes
        // on. stat follows links, so a root that is itself a link is still read.
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0) continue;
        // Device and inode together identify a folder whatever path led to it; insert reports
        // false when the pair is already there.
        if (!visited.insert({st.st_dev, st.st_ino}).second) continue;
        QDir::Filters what = QDir::Files | QDir::Hidden | QDir::System;
        if (subFolders) what |= QDir::Dirs | QDir::NoDotAndDotDot;
        const QFileInfoList entries = QDir(folder).entryInfoList(what, QDir::Unsorted);
        for (const QFileInfo& e : entries) {
            if (e.isDir()) {
                // isDir is also true for a link to a folder. Such a link is dropped here and does
                // not land among the files either.
                if (!e.isSymLink()) pending.push_back(e.filePath());
            } else {
                files.push_back(e);
            }
        }
    }
    // Compares the whole path by character code, so upper case sorts before lower case. The page
    // cursors are positions in this order; the column the user sorts by plays no part in it.
    std::sort(files.begin(), files.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.filePath() < b.filePath(); });
    return files;
}

// The list's cells: damaged rows in their warning colours, marked rows and the current cell
// highlighted, amounts right-aligned, the row numbers on the title colour.
class HyoDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the whole cell itself without calling the base class, so the style's own focus frame
    // and selection drawing do not appear. The first matching case sets the colours: the
    // row-number column, then damage, then mark or selection.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QPalette& pal = option.palette;
        QColor bg = pal.color(QPalette::Base), fg = pal.color(QPalette::Text);
        const QVariant damagedBg = index.data(Qt::BackgroundRole);
        if (index.column() == 0) {
            bg = pal.color(QPalette::Button);
            fg = pal.color(QPalette::ButtonText);
        } else if (damagedBg.isValid()) {
            // Damage wins over the highlight, so a damaged row that is marked shows its mark in
            // column 0 alone. The model has to supply the foreground whenever it supplies a
            // background, since the text colour is read without a check.
            bg = damagedBg.value<QColor>();
            fg = index.data(Qt::ForegroundRole).value<QColor>();
        } else if (index.data(EstimateList::MarkedRole).toBool() ||
                   (option.state & QStyle::State_Selected)) {
            bg = pal.color(QPalette::Highlight);
            fg = pal.color(QPalette::HighlightedText);
        }
        // Column 0 took the title colour above, whatever the row's state. A mark replaces it here,
        // while merely being the current cell does not.
        if (index.column() == 0 && index.data(EstimateList::MarkedRole).toBool()) {
            bg = pal.color(QPalette::Highlight);
            fg = pal.color(QPalette::HighlightedText);
        }
        p->save();
        p->fillRect(option.rect, bg);
        p->setPen(fg);
        p->setFont(option.font);
        const QRect r = option.rect.adjusted(4, 2, -4, 0);
        const int align = index.data(Qt::TextAlignmentRole).toInt();
        // With ElideNone the text stays whole, without an ellipsis, and the painter clips it at
        // the rectangle's edge.
        p->drawText(
            r, (align & Qt::AlignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideNone, r.width()));
        p->restore();
    }
};

}  // namespace

// ---- the folder tree

TFolderTree::TFolderTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    // The order of the two roots matters: MoveTo starts from top-level item 1, which has to be
    // "/".
    addFolder(nullptr, QDir::homePath(), QDir::homePath());
    addFolder(nullptr, u"/"_s, u"/"_s);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { fill(item); });
}

// Each item carries its path in UserRole and a "filled" flag in UserRole + 1. A real folder gets
// the expand arrow before anyone knows whether it has sub-folders; fill takes the arrow away if it
// finds none.
QTreeWidgetItem* TFolderTree::addFolder(QTreeWidgetItem* parent, const QString& path,
                                        const QString& caption) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, caption);
    item->setData(0, Qt::UserRole, path);
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    const bool link = QFileInfo(path).isSymLink();
    // A link is shown as a leaf: opening it would lead back into the tree.
    item->setChildIndicatorPolicy(link ? QTreeWidgetItem::DontShowIndicator
                                       : QTreeWidgetItem::ShowIndicator);
    item->setData(0, Qt::UserRole + 1, link);  // filled: a link has nothing to fill
    return item;
}

// Reads one level of folders, once per item. The flag is set before reading, so a later expansion
// returns at once, and folders created afterwards do not appear under an item already filled.
void TFolderTree::fill(QTreeWidgetItem* item) {
    if (item->data(0, Qt::UserRole + 1).toBool()) return;
    item->setData(0, Qt::UserRole + 1, true);
    const QString path = item->data(0, Qt::UserRole).toString();
    const QFileInfoList dirs = QDir(path).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QFileInfo& d : dirs) addFolder(item, d.absoluteFilePath(), d.fileName());
    if (dirs.isEmpty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

// Walks down from "/" one path part at a time, comparing each part with the captions. For
// "/home/a" it fills "/", finds "home", fills that, finds "a" and selects it. An empty part list,
// from "/", selects the root item itself.
bool TFolderTree::MoveTo(const QString& folder) {
    const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QTreeWidgetItem* item = topLevelItem(1);  // "/"
    const QStringList parts = target.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // Children have to exist before they can be searched. The setExpanded below also leads to
        // fill through the signal, which then finds the flag set and does nothing.
        fill(item);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (item->child(i)->text(0) == part) next = item->child(i);
        // Branches opened so far stay open and the current item is unchanged. A path leading
        // through a link also ends here, because a link item has no children.
        if (!next) return false;
        item->setExpanded(true);
        item = next;
    }
    setCurrentItem(item);
    scrollToItem(item);
    return true;
}

QString TFolderTree::SelectedFolder() const {
    const QTreeWidgetItem* item = currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

// ---- the grid

THyoGrid::THyoGrid(TFrmHyo4& owner, QWidget* parent) : QTableView(parent), mOwner(owner) {}

// The browser hears of the press before the grid moves its current cell. Rows are passed counting
// from 1, so model row 0 arrives as 1. A press on empty space goes to the grid alone, with its
// modifiers intact.
void THyoGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid()) {
        const Qt::KeyboardModifiers keys = event->modifiers();
        runGuarded([&] { mOwner.GridMouseDown(at.row() + 1, at.column(), keys); });
        // Marks take Ctrl and Shift; the grid itself selects one cell only.
        QMouseEvent plain(event->type(), event->position(), event->scenePosition(),
                          event->globalPosition(), event->button(), event->buttons(),
                          Qt::NoModifier);
        QTableView::mousePressEvent(&plain);
        return;
    }
    QTableView::mousePressEvent(event);
}

void THyoGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    runGuarded([&] { mOwner.GridMouseUp(event->button()); });
}

void THyoGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        // click() goes the same way as the button itself and does nothing while the button is
        // disabled.
        mOwner.btnDelete->click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();  // the dialog's default button
        return;
    }
    QTableView::keyPressEvent(event);
}

// ---- the window

TFrmHyo4::TFrmHyo4(QWidget* parent) : QDialog(parent), mSettings(GetAliasPath(u"QEVOINI8"_s)) {
    setWindowTitle(u"見積書一覧"_s);
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto button = [this](const QString& caption) {
        auto* b = new QPushButton(caption, this);
        // Without this, a dialog button that gets the focus becomes the default, and Enter would
        // press it in place of btnOpen.
        b->setAutoDefault(false);
        return b;
    };
    btnOpen = button(u"開く(&O)"_s);
    btnOpen->setDefault(true);
    btnFolder = button(u"フォルダ変更(&F)..."_s);
    btnDelete = button(u"削除(&E)"_s);
    btnKen = button(u"表示設定(&V)..."_s);
    btnClear = button(u"全て表示(&A)"_s);
    btnPrt = button(u"印刷(&P)..."_s);
    btnPrt->setEnabled(false);
    BtExpCsv = button(u"CSVファイル出力"_s);
    // btnPlay turns to the next page and btnEnd to the previous one, as their captions say; btnEnd
    // does not jump to the last page.
    btnPlay = button(u"次へ"_s);
    btnEnd = button(u"前へ"_s);
    btnClose = button(u"閉じる(&C)"_s);
    Button1 = button(u"工事名検索(&K)"_s);
    Button2 = button(u"提出先名検索(&T)"_s);
    btnViewSet = button(u"一覧画面設定"_s);
    BtnIniHaba = button(u"表示を初期値に"_s);
    lbSort = new QLabel(u"ファイル名順"_s, this);
    StHyoji1 = new QLabel(this);
    StHyoji1->setAutoFillBackground(true);
    {
        QPalette p = StHyoji1->palette();
        p.setColor(QPalette::Window, QColor(0, 128, 0));
        p.setColor(QPalette::WindowText, Qt::white);
        StHyoji1->setPalette(p);
    }
    StHyoji1->hide();
    eFldName = new QComboBox(this);
    eFldName->setEditable(true);
    eFldName->setMaxVisibleItems(12);
    eFldName->setInsertPolicy(QComboBox::NoInsert);
    eFldName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ToolButtonTree = new QToolButton(this);
    ToolButtonTree->setCheckable(true);
    ToolButtonTree->setToolTip(u"ツリー表示"_s);
    ToolButtonTree->setIcon(
        QIcon::fromTheme(u"view-list-tree"_s, style()->standardIcon(QStyle::SP_DirOpenIcon)));
    CbSubFld = new QCheckBox(u"サブフォルダ内も表示"_s, this);
    CbSubFld->setChecked(true);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    ShellTreeView1 = new TFolderTree(Splitter1);
    StrGrd1 = new THyoGrid(*this, Splitter1);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setChildrenCollapsible(false);
    ShellTreeView1->hide();
    StrGrd1->setModel(&List);
    StrGrd1->setItemDelegate(new HyoDelegate(StrGrd1));
    StrGrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    StrGrd1->setSelectionBehavior(QAbstractItemView::SelectItems);
    StrGrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StrGrd1->setWordWrap(false);
    StrGrd1->verticalHeader()->hide();
    StrGrd1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StrGrd1->verticalHeader()->setDefaultSectionSize(
        std::max(16, StrGrd1->fontMetrics().height() + 4));
    StrGrd1->horizontalHeader()->setSectionsClickable(true);
    StrGrd1->horizontalHeader()->setHighlightSections(false);
    StrGrd1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Mouse events over the titles are delivered to the header's viewport, so a filter on the
    // header itself would not see them.
    StrGrd1->horizontalHeader()->viewport()->installEventFilter(this);
    // On a display the key goes to the box, which hands it to its line edit past any filter
    // there; a key sent to the line edit itself comes by the line edit's own filter.
    eFldName->installEventFilter(this);
    eFldName->lineEdit()->installEventFilter(this);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    Panel0 = new QLabel(StatusBar1);
    Panel1 = new QLabel(StatusBar1);
    Panel0->setMinimumWidth(700);
    StatusBar1->addWidget(Panel0, 1);
    StatusBar1->addWidget(Panel1);

    auto* top = new QHBoxLayout;
    top->addWidget(ToolButtonTree);
    top->addWidget(eFldName, 1);
    top->addWidget(btnFolder);
    top->addWidget(CbSubFld);
    auto* bar = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{btnOpen, btnDelete, btnKen, btnClear, Button1,
                                                      Button2, btnViewSet, BtnIniHaba})
        bar->addWidget(w);
    bar->addStretch();
    auto* bar2 = new QHBoxLayout;
    bar2->addWidget(new QLabel(u"並び順："_s, this));
    bar2->addWidget(lbSort);
    bar2->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{btnEnd, btnPlay, btnPrt, BtExpCsv, btnClose})
        bar2->addWidget(w);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 0);
    main->addWidget(StHyoji1);
    main->addLayout(top);
    main->addLayout(bar);
    main->addWidget(Splitter1, 1);
    main->addLayout(bar2);
    main->addWidget(StatusBar1);
    resize(1000, 640);

    auto on = [this](QAbstractButton* b, std::function<void()> f) {
        // clicked comes from the user and not from setChecked, so applyViewState and UpdateButtons
        // can change CbSubFld without setting off CbSubFldClick.
        connect(b, &QAbstractButton::clicked, this, [f = std::move(f)] { runGuarded(f); });
    };
    on(btnOpen, [this] { btnOpenClick(); });
    on(btnFolder, [this] { btnFolderClick(); });
    on(btnDelete, [this] { BtnDeleteClick(); });
    on(btnKen, [this] { btnKenClick(); });
    on(btnClear, [this] { btnClearClick(); });
    on(BtExpCsv, [this] { BtExpCsvClick(); });
    on(btnPrt, [this] { btnPrtClick(); });
    on(btnPlay, [this] { btnPlayClick(true); });
    on(btnEnd, [this] { btnPlayClick(false); });
    on(Button1, [this] { Button1Click(); });
    on(Button2, [this] { Button2Click(); });
    on(btnViewSet, [this] { BtnViewSetClick(); });
    on(BtnIniHaba, [this] { BtnIniHabaClick(); });
    on(CbSubFld, [this] { CbSubFldClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ToolButtonTree, &QToolButton::clicked, this,
            [this](bool down) { runGuarded([&] { ToolButtonTreeClick(down); }); });
    // Choosing from the list raises activated; Enter or leaving the box raises editingFinished.
    // One entry can raise both, so eFldNameClick has to cope with a second call. setEditText
    // raises neither.
    connect(eFldName, &QComboBox::activated, this,
            [this] { runGuarded([this] { eFldNameClick(); }); });
    connect(eFldName->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { runGuarded([this] { eFldNameClick(); }); });
    connect(StrGrd1, &QTableView::doubleClicked, this,
            [this] { runGuarded([this] { btnOpenClick(); }); });
    connect(StrGrd1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { runGuarded([&] { TitleClick(section); }); });
    connect(StrGrd1->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                // Keeps a width the user drags in the layout. Column 0 is left out, and so is size
                // 0, which the header reports for a hidden section. A drag to 2500 is stored as
                // 2000, well inside uint16_t.
                const int k = List.GridToLog(section);
                if (k > 0 && size > 0)
                    List.layout.HyoColWidth[size_t(k)] = uint16_t(std::min(size, 2000));
            });
    // The flag starts out true, so selection changes before the end of WMStartScan are ignored and
    // cannot start a scan of their own.
    connect(ShellTreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        if (!FIgnoreTreeChange)
            runGuarded([this] { ShellTreeView1Change(ShellTreeView1->SelectedFolder()); });
    });

    // The settings and the folder history; the layout takes effect at once.
    mSettings.Load(List, mView);
    eFldName->addItems(mSettings.FolderHistory());
    applyViewState();
    applyGridWidths();
    SetSortLabel();
}

TFrmHyo4::~TFrmHyo4() {
    DetachFromEvents(this);
    StrGrd1->setModel(nullptr);  // the list goes before the grid
    // Another browser may have taken the global in the meantime; it is cleared only if it still
    // points here.
    if (FrmHyo4 == this) FrmHyo4 = nullptr;
}

// Converts the model's row, counted from 0, to a grid row counted from 1. With no current cell it
// falls back to row 1 if files are listed, otherwise to 0.
int TFrmHyo4::CurrentRow() const {
    const QModelIndex i = StrGrd1->currentIndex();
    return i.isValid() ? i.row() + 1 : (List.allFileCnt() > 0 ? 1 : 0);
}

void TFrmHyo4::SetCurrentRow(int row) {
    if (row < 1 || row > List.allFileCnt()) return;
    // Keeps the column the user was in, but not the row-number column, and not beyond the last one
    // shown. With 5 grid columns, a current column of 7 becomes 4; no current cell gives -1 and so
    // becomes 1.
    const int col = std::max(1, StrGrd1->currentIndex().column());
    StrGrd1->setCurrentIndex(List.index(row - 1, std::min(col, List.GridColCount() - 1)));
}

void TFrmHyo4::applyViewState() {
    ToolButtonTree->setChecked(mView.treeShown);
    ShellTreeView1->setVisible(mView.treeShown);
    if (mView.treeShown) {
        // The tree and the sub-folder option exclude each other. mView.subFolders is left as it
        // is, so the user's choice returns once the tree is hidden.
        CbSubFld->setChecked(false);
        CbSubFld->setEnabled(false);
        if (mView.treeWidth > 0)
            Splitter1->setSizes({mView.treeWidth, std::max(1, width() - mView.treeWidth)});
    } else {
        CbSubFld->setEnabled(true);
        CbSubFld->setChecked(mView.subFolders);
    }
}

void TFrmHyo4::applyGridWidths() {
    QHeaderView* h = StrGrd1->horizontalHeader();
    // Without the blocker each resize would reach the sectionResized handler and be written back
    // into the layout as if the user had dragged it.
    const QSignalBlocker block(h);
    for (int c = 0; c < List.GridColCount(); ++c) h->resizeSection(c, List.GridColumnWidth(c));
}

// The table is indexed by logical column number, so 13 gives "作成日時順". It needs an entry for every
// number up to kHyoColCount; a new column needs its label here. Numbers outside 2 to kHyoColCount
// read as file-name order.
void TFrmHyo4::SetSortLabel() {
    static const char16_t* const kLabels[] = {
        nullptr,           nullptr,         u"見積No.順",    u"工事名順",   u"提出先（上）順",
        u"提出先（下）順", u"提出日順",     u"担当者順",     u"受注区分順", u"見積区分順",
        u"見積作成日順",   u"見積修正日順", u"見積印刷日順", u"作成日時順", u"更新日時順",
        u"フォルダ名順",   u"警告順",       u"合計金額順",   u"工事場所順", u"有効期限順",
        u"備考順",         u"概要順",       u"支払条件順",   u"消費税順",   u"税別金額順",
        u"原価金額順"};
    const int col = List.layout.HyoSortCol;
    lbSort->setText(col >= 2 && col <= kHyoColCount ? QString::fromUtf16(kLabels[col])
                                                    : u"ファイル名順"_s);
}

void TFrmHyo4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events come again whenever a hidden window reappears; the flag limits the sizing and
    // the first scan to the first one.
    if (mStarted) return;
    mStarted = true;
    if (const QScreen* s = screen(); s && y() < s->availableGeometry().top())
        resize(width(), s->availableGeometry().height() - 50);
    // The first scan runs once the window is on screen.
    QTimer::singleShot(0, this, [this] { runGuarded([this] { WMStartScan(); }); });
}

void TFrmHyo4::WMStartScan() {
    mStarted = true;
    // Remembers the first root the browser was started with; a value already there is kept.
    if (FStartupRootPath.isEmpty() && !RootPath.trimmed().isEmpty())
        FStartupRootPath = FolderWithSlash(RootPath.trimmed());
    // With no settings file yet the layout is reset to its initial state, and the widgets set from
    // it in the constructor have to be brought into line again.
    if (!QFile::exists(mSettings.settingsPath())) {
        eFldName->setEditText(RootPath);
        mSettings.ResetLayout(List, mView);
        applyViewState();
        applyGridWidths();
        SetSortLabel();
    }
    DisplayQEFiles2();
    if (mView.treeShown) {
        // The scan above has already moved the tree, but the flag must still be true for this
        // move. It drops below, and from then on a selection in the tree counts as the user's.
        FIgnoreTreeChange = true;
        ShellTreeView1->MoveTo(RootPath);
        ShellTreeView1->setFocus();
    }
    FIgnoreTreeChange = false;
}

void TFrmHyo4::setPanel0(const QString& text) {
    Panel0->setText(text);
    // Only the status bar paints: the scan never lets other events in.
    StatusBar1->repaint();
}

bool TFrmHyo4::folderExists(const QString& folder) const {
    return !folder.trimmed().isEmpty() && QFileInfo(folder).isDir();
}

void TFrmHyo4::emptyRows() {
    fileCnt = 0;
    // A search narrows the rows present; a new list holds them all again, and the status
    // must not name a search that no longer applies.
    gKMei.clear();
    gTMei.clear();
    // Without an open database the list starts with an empty set of person names, so files can
    // still be listed.
    List.BeginScan(FrmDbm ? PersonNames::Read(*FrmDbm) : PersonNames());
}

void TFrmHyo4::finishPage() {
    // Sorts the rows of this page only. Which files belong to the page was settled by path order,
    // so sorting does not move a file from one page to another.
    if (List.allFileCnt() > 1) List.SortList(List.layout.HyoSortCol);
    List.EndScan();
    applyGridWidths();
    SetSortLabel();
    if (List.allFileCnt() > 0) SetCurrentRow(1);
}

void TFrmHyo4::DisplayQEFiles2() {
    const QString ext = List.filter.gExtStr;
    // Runs on every way out, exceptions included, so the backup mode's extension cannot stay in
    // the user's filter. After a normal pass EndScan has therefore run twice.
    const ScopeExit restore([this, ext] {
        List.filter.gExtStr = ext;
        List.EndScan();
    });
    if (BackUpFlg) List.filter.gExtStr = u".tq9"_s;
    const WaitCursor wait;
    fileCnt = 0;
    fileIx = 0;
    filePrevIx = -1;
    if (!RootPath.trimmed().isEmpty()) RootPath = FolderWithSlash(RootPath.trimmed());
    eFldName->setEditText(RootPath);
    if (!folderExists(RootPath)) {
        // Emptying the path list also switches paging off: with n = 0 and fileIx = 0,
        // UpdateButtons finds no next page.
        LFilesList.clear();
        emptyRows();
        List.EndScan();
        setPanel0(u"フォルダが存在しません。フォルダを選択してください。"_s);
        UpdateButtons();
        return;
    }
    if (mView.treeShown) {
        // The old value is put back instead of false, because during the first scan the flag has
        // to stay true until WMStartScan ends.
        const bool ignore = FIgnoreTreeChange;
        FIgnoreTreeChange = true;
        ShellTreeView1->MoveTo(RootPath);
        FIgnoreTreeChange = ignore;
    }
    emptyRows();
    const bool sub = CbSubFld->isChecked() && !mView.treeShown;
    setPanel0(u"ファイル検索スタート"_s);
    // Files of every kind are collected here; the extension is tested later, as each page is
    // loaded.
    LFilesList = listFiles(FolderWithoutSlash(RootPath), sub);
    setPanel0(u"表示準備中"_s);
    LoadNextPage();
    finishPage();
    List.filter.gExtStr = ext;
    UpdateButtons();
    UpdateStatus();
}

namespace {

// Takes names with a three-character extension whose last four characters occur in extStr, which
// can thus hold several extensions in a row. "A.TQ9" is looked up as ".tq9", so extStr itself has
// to be lower case.
bool listedKind(const QFileInfo& info, const QString& extStr) {
    const QString name = info.fileName();
    if (name.size() < 4 || name[name.size() - 4] != u'.') return false;
    return extStr.contains(name.right(4).toLower());
}

}  // namespace

// Reads forward from fileIx until maxCnt rows are accepted or the list ends. Entries of another
// kind, or refused by AddFileRow, do not count, so a page can span more paths than it has rows.
// Expects fileCnt to be 0, as emptyRows leaves it. With maxCnt 0 it reads everything and leaves
// the cursors alone.
void TFrmHyo4::LoadNextPage() {
    const int n = int(LFilesList.size());
    int i = maxCnt > 0 ? std::max(0, fileIx) : 0;
    bool stopped = false;
    for (; i < n; ++i) {
        if (!listedKind(LFilesList[size_t(i)], List.filter.gExtStr)) continue;
        if (!List.AddFileRow(LFilesList[size_t(i)])) continue;
        ++fileCnt;
        if (maxCnt > 0 && fileCnt >= maxCnt) {
            stopped = true;
            break;
        }
    }
    if (maxCnt > 0) {
        // The order matters, as fileIx still holds this page's start. With 5 accepted files and
        // maxCnt 2, the second page starts at 2 and stops at 3, giving filePrevIx = 1 and fileIx =
        // 4. The third runs out, giving filePrevIx = 3 and fileIx = 6, past the end.
        filePrevIx = fileIx - 1;
        fileIx = stopped ? i + 1 : n + 1;
    }
}

// The mirror of LoadNextPage: reads backward from filePrevIx, so rows are added in reverse and
// finishPage has to sort them.
void TFrmHyo4::LoadPrevPage() {
    const int n = int(LFilesList.size());
    int i = std::min(filePrevIx, n - 1);
    bool stopped = false;
    for (; i >= 0; --i) {
        if (!listedKind(LFilesList[size_t(i)], List.filter.gExtStr)) continue;
        if (!List.AddFileRow(LFilesList[size_t(i)])) continue;
        ++fileCnt;
        if (maxCnt > 0 && fileCnt >= maxCnt) {
            stopped = true;
            break;
        }
    }
    if (maxCnt > 0) {
        // fileIx is taken before filePrevIx changes, so the next page starts just after this one.
        // Going back from the third page above reads 3 and 2, giving fileIx = 4 and filePrevIx =
        // 1. Reaching the start without filling the page gives -1: nothing before it.
        fileIx = filePrevIx + 1;
        filePrevIx = stopped ? i - 1 : -1;
    }
}

// Turns the page within the paths already collected; the folder is not read again, so files added
// since the last scan do not show up.
void TFrmHyo4::btnPlayClick(bool next) {
    const ScopeExit restore([this, ext = List.filter.gExtStr] {
        List.filter.gExtStr = ext;
        List.EndScan();
        // Painting was switched off while the rows change; if loading throws, this is what lets
        // the grid paint again.
        StrGrd1->setUpdatesEnabled(true);
    });
    if (BackUpFlg) List.filter.gExtStr = u".tq9"_s;
    const WaitCursor wait;
    StrGrd1->setUpdatesEnabled(false);
    emptyRows();
    if (next)
        LoadNextPage();
    else
        LoadPrevPage();
    finishPage();
    StrGrd1->setUpdatesEnabled(true);
    StrGrd1->viewport()->update();
    UpdateButtons();
    UpdateStatus();
}

void TFrmHyo4::UpdateButtons() {
    // Judges by the text in the first row's first data column: empty means there is nothing to
    // open or print.
    const bool rows = !List.GetCellByLogical(List.GridToLog(1), 1).isEmpty();
    btnOpen->setEnabled(rows);
    btnPrt->setEnabled(rows);
    if (mView.treeShown) {
        CbSubFld->setChecked(false);
        CbSubFld->setEnabled(false);
    } else {
        CbSubFld->setEnabled(true);
    }
    const int n = int(LFilesList.size());
    // fileIx equals n when a page filled exactly at the last entry, and n + 1 when it ran out;
    // both mean no next page. Paths left over may all be of another kind, so an enabled button can
    // still lead to an empty page.
    btnPlay->setEnabled(maxCnt > 0 && fileIx <= n - 1);
    // A page that starts after the first entry has one before it, even at index 0.
    btnEnd->setEnabled(maxCnt > 0 && filePrevIx >= 0);
}
