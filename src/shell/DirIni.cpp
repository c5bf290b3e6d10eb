/*
 * Lets the user choose which columns a list shows, their order and their widths. The dialog works
 * on copies of the caller's arrays, and Execute writes them back only after OK. While it is open,
 * the rows of LDis1 are the real state of visibility and order; ConfirmLayout turns them into
 * FVisible and FOrder at the end. Widths go into FWidth as the user leaves the field or picks
 * another column. Columns count from 1, and the file name column can be moved but not removed.
 */
#include "shell/DirIni.h"

#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Msg.h"
#include "widgets/Choosers.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// A width the grid can show; anything else typed is ignored rather than cut to 16 bits.
constexpr int kMaxColumnWidth = 2000;

QString fileNameItem() {
    return HyoColumnChooserName(hcFileName);
}

}  // namespace

void TShownColumnList::dropEvent(QDropEvent* event) {
    // Drags from other widgets are refused, because onMove understands only rows of this list.
    if (event->source() != this || !onMove) {
        event->ignore();
        return;
    }
    const int from = currentRow();
    QListWidgetItem* target = itemAt(event->position().toPoint());
    // A drop below the last item means the end: with five rows, to becomes 4.
    const int to = target ? row(target) : count() - 1;
    // If the drop were reported as a move, the view would afterwards remove the dragged row
    // itself, although onMove has already placed it.
    event->setDropAction(Qt::IgnoreAction);  // the move is ours, not the view's
    event->accept();
    if (from >= 0) onMove(from, to);
}

bool TFrmHyoIni::Execute(QWidget* AOwner, TColVisibleArray& AVisible, TColWidthArray& AWidth,
                         TColOrderArray& AOrder) {
    TFrmHyoIni dialog(AOwner);
    dialog.SetArrays(AVisible, AWidth, AOrder);
    const int result = qe::RunModal(dialog);
    // On cancel the caller's three arrays stay untouched.
    if (result != QDialog::Accepted) return false;
    AVisible = dialog.FVisible;
    AOrder = dialog.FOrder;
    AWidth = dialog.FWidth;
    return true;
}

TFrmHyoIni::TFrmHyoIni(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"一覧で開く表示設定画面"_s);
    LSrc1 = new QListWidget(this);
    LDis1 = new TShownColumnList(this);
    LDis1->setDragEnabled(true);
    LDis1->setAcceptDrops(true);
    LDis1->setDragDropMode(QAbstractItemView::InternalMove);
    LDis1->onMove = [this](int from, int to) { MoveShown(from, to); };
    // Row k - 1 of LSrc1 holds column k for the dialog's whole life. The handlers compute column
    // numbers from rows by this rule, so the list must not be sorted or filtered.
    for (int k = 1; k <= kHyoColCount; ++k) LSrc1->addItem(HyoColumnChooserName(k));

    auto arrow = [this](Qt::ArrowType type) {
        auto* b = new QToolButton(this);
        b->setArrowType(type);
        b->setEnabled(false);
        return b;
    };
    BtnIn = arrow(Qt::RightArrow);
    BtnOut = arrow(Qt::LeftArrow);
    BtnUp = arrow(Qt::UpArrow);
    BtnDown = arrow(Qt::DownArrow);
    eHaba = new QLineEdit(this);
    eHaba->setMaxLength(5);
    BtnRes = new QPushButton(u"初期値に戻す"_s, this);
    BtnViewOk = new QPushButton(u"OK"_s, this);
    BtnViewOk->setDefault(true);
    BtnCan = new QPushButton(u"キャンセル"_s, this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"項目一覧"_s, this), 0, 0);
    grid->addWidget(new QLabel(u"表示対象"_s, this), 0, 2);
    grid->addWidget(LSrc1, 1, 0, 4, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(BtnIn);
    middle->addWidget(BtnOut);
    middle->addStretch();
    grid->addLayout(middle, 1, 1, 4, 1);
    grid->addWidget(LDis1, 1, 2, 4, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(u"順序の変更"_s, this));
    right->addWidget(BtnUp);
    right->addWidget(BtnDown);
    right->addSpacing(12);
    right->addWidget(new QLabel(u"項目の幅"_s, this));
    right->addWidget(eHaba);
    right->addStretch();
    grid->addLayout(right, 1, 3, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnRes);
    buttons->addStretch();
    buttons->addWidget(BtnViewOk);
    buttons->addWidget(BtnCan);
    grid->addLayout(buttons, 5, 0, 1, 4);

    // The handler is captured by value, so the connection holds its own copy after the constructor
    // has returned.
    auto guarded = [](auto f) { return [f] { runGuarded(f); }; };
    connect(BtnIn, &QToolButton::clicked, this, guarded([this] { BtnInClick(); }));
    connect(BtnOut, &QToolButton::clicked, this, guarded([this] { BtnOutClick(); }));
    connect(BtnUp, &QToolButton::clicked, this, guarded([this] { BtnUpClick(); }));
    connect(BtnDown, &QToolButton::clicked, this, guarded([this] { BtnDownClick(); }));
    connect(BtnRes, &QPushButton::clicked, this, guarded([this] { BtnResClick(); }));
    connect(BtnViewOk, &QPushButton::clicked, this, [this] {
        // This must come before accept, since Execute reads the arrays as soon as the modal run
        // ends.
        ConfirmLayout();
        accept();
    });
    connect(BtnCan, &QPushButton::clicked, this, &QDialog::reject);
    connect(LSrc1, &QListWidget::itemClicked, this, [this] {
        // ListClick prefers a selected row of the shown list, so that selection has to go first;
        // otherwise the column clicked here would not become the current one.
        LDis1->clearSelection();
        LDis1->setCurrentRow(-1);
        ListClick();
    });
    connect(LDis1, &QListWidget::itemClicked, this, [this] { ListClick(); });
    connect(LSrc1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // A double click toggles the column: a hidden one is added, a shown one is taken out,
        // except the file name.
        const int col = LSrc1->row(item) + 1;
        if (ShownRow(col) < 0)
            BtnInClick();
        else if (col != hcFileName) {
            delete LDis1->takeItem(ShownRow(col));
            EnsureFileNameShown();
            UpdateButtons();
        }
    });
    connect(LDis1, &QListWidget::itemDoubleClicked, this, [this] { BtnOutClick(); });
    connect(LSrc1, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(LDis1, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(eHaba, &QLineEdit::editingFinished, this, [this] { eHabaExit(); });
}

void TFrmHyoIni::SetArrays(const TColVisibleArray& v, const TColWidthArray& w,
                           const TColOrderArray& o) {
    FVisible = v;
    FWidth = w;
    FOrder = o;
    // No column is current yet. This blanks the width field and keeps eHabaExit from storing its
    // text under a column chosen earlier.
    FCurrentCol = 0;
    FillShown();
    EnsureFileNameShown();
    UpdateButtons();
    ShowWidth();
}

// The shown list stores names and not numbers, so this is the way back from a row to its column.
// It needs distinct chooser names, as the first match wins. An unknown name gives 0, which is no
// valid column.
int TFrmHyoIni::ColumnOfName(const QString& name) {
    const QString n = name.trimmed();
    for (int k = 1; k <= kHyoColCount; ++k)
        if (HyoColumnChooserName(k).compare(n, Qt::CaseInsensitive) == 0) return k;
    return 0;
}

int TFrmHyoIni::ShownRow(int col) const {
    for (int i = 0; i < LDis1->count(); ++i)
        if (ColumnOfName(LDis1->item(i)->text()) == col) return i;
    return -1;
}

// If at least one column has an order from 1 to the count, the visible columns are listed by
// order, and equal orders by column number: orders 2, 1, 2 for columns 1, 2, 3 give the rows 2, 1,
// 3. In that case a visible column with an order outside the range gets no row. If no column has a
// usable order, the visible ones follow by number.
void TFrmHyoIni::FillShown() {
    LDis1->clear();
    bool anyPlaced = false;
    for (int k = 1; k <= kHyoColCount; ++k)
        anyPlaced = anyPlaced || (FOrder[size_t(k)] >= 1 && FOrder[size_t(k)] <= kHyoColCount);
    if (anyPlaced) {
        for (int j = 1; j <= kHyoColCount; ++j)
            for (int k = 1; k <= kHyoColCount; ++k)
                if (FVisible[size_t(k)] && FOrder[size_t(k)] == j)
                    LDis1->addItem(HyoColumnChooserName(k));
    } else {
        for (int k = 1; k <= kHyoColCount; ++k)
            if (FVisible[size_t(k)]) LDis1->addItem(HyoColumnChooserName(k));
    }
}

// Run after every change of the rows: it puts a missing file name column at the top and renews the
// grey marks, which depend on all rows.
void TFrmHyoIni::EnsureFileNameShown() {
    if (ShownRow(hcFileName) < 0) LDis1->insertItem(0, fileNameItem());
    // Columns already shown are greyed in the list of all columns.
    for (int k = 1; k <= kHyoColCount; ++k)
        LSrc1->item(k - 1)->setForeground(ShownRow(k) >= 0
                                              ? palette().color(QPalette::Disabled, QPalette::Text)
                                              : palette().color(QPalette::Text));
}

void TFrmHyoIni::SelectShown(int row) {
    LDis1->setCurrentRow(row);
    // UpdateButtons asks for the row to be selected as well as current, so the arrows stay usable
    // for repeated moves.
    if (QListWidgetItem* item = LDis1->item(row)) item->setSelected(true);
}

void TFrmHyoIni::UpdateButtons() {
    const int src = LSrc1->currentRow();
    const int dis = LDis1->currentRow();
    const bool srcSelected = src >= 0 && LSrc1->item(src)->isSelected();
    const bool disSelected = dis >= 0 && LDis1->item(dis)->isSelected();
    BtnIn->setEnabled(srcSelected && ShownRow(src + 1) < 0);
    BtnOut->setEnabled(disSelected && ColumnOfName(LDis1->item(dis)->text()) != hcFileName);
    BtnUp->setEnabled(disSelected && dis > 0);
    BtnDown->setEnabled(disSelected && dis < LDis1->count() - 1);
}

void TFrmHyoIni::BtnInClick() {
    const int src = LSrc1->currentRow();
    // The double click comes here without passing the button's enabled state, so the conditions
    // are tested again.
    if (src < 0 || ShownRow(src + 1) >= 0) return;
    LDis1->addItem(HyoColumnChooserName(src + 1));
    EnsureFileNameShown();
    UpdateButtons();
}

void TFrmHyoIni::BtnOutClick() {
    const int dis = LDis1->currentRow();
    if (dis < 0 || ColumnOfName(LDis1->item(dis)->text()) == hcFileName) return;
    delete LDis1->takeItem(dis);
    // After a removal the list makes a neighbouring row current. Clearing that keeps a second
    // click from removing a column the user did not pick.
    LDis1->setCurrentRow(-1);
    EnsureFileNameShown();
    UpdateButtons();
}

void TFrmHyoIni::MoveShown(int from, int to) {
    if (from < 0 || from >= LDis1->count()) return;
    // The check of from has already shown that the list is not empty, so the upper bound is at
    // least 0.
    to = std::clamp(to, 0, LDis1->count() - 1);
    // The item is taken out before it is inserted, so to counts in the shortened list and is also
    // the final row. Moving A from 0 to 2 in A B C D leaves B C D and then gives B C A D.
    if (from != to) LDis1->insertItem(to, LDis1->takeItem(from));
    SelectShown(to);
    EnsureFileNameShown();
    UpdateButtons();
}

void TFrmHyoIni::BtnUpClick() {
    const int dis = LDis1->currentRow();
    if (dis > 0) MoveShown(dis, dis - 1);
}

void TFrmHyoIni::BtnDownClick() {
    const int dis = LDis1->currentRow();
    if (dis >= 0 && dis < LDis1->count() - 1) MoveShown(dis, dis + 1);
}

// Loads the defaults into the dialog's copies only, so cancelling still discards them. The rows
// appear by column number, and ConfirmLayout later derives the orders from the rows.
void TFrmHyoIni::BtnResClick() {
    HyoColumnLayout defaults;
    SetDefaultColumnLayout(defaults);
    FVisible = defaults.HyoColVisible;
    FOrder = defaults.HyoColOrder;
    FWidth = defaults.HyoColWidth;
    LDis1->clear();
    for (int k = 1; k <= kHyoColCount; ++k)
        if (FVisible[size_t(k)]) LDis1->addItem(HyoColumnChooserName(k));
    EnsureFileNameShown();
    UpdateButtons();
    ShowWidth();
}

void TFrmHyoIni::ListClick() {
    // The text in the field still belongs to the previous column, so it is stored before
    // FCurrentCol changes and ShowWidth overwrites it.
    eHabaExit();
    const int dis = LDis1->currentRow();
    const int src = LSrc1->currentRow();
    if (dis >= 0 && LDis1->item(dis)->isSelected())
        FCurrentCol = ColumnOfName(LDis1->item(dis)->text());
    else if (src >= 0)
        FCurrentCol = src + 1;
    else
        FCurrentCol = 0;
    UpdateButtons();
    ShowWidth();
}

void TFrmHyoIni::ShowWidth() {
    eHaba->setText(FCurrentCol > 0 ? QString::number(FWidth[size_t(FCurrentCol)]) : QString());
}

void TFrmHyoIni::eHabaExit() {
    if (FCurrentCol < 1 || FCurrentCol > kHyoColCount) return;
    bool ok = false;
    const int w = eHaba->text().trimmed().toInt(&ok);
    // Empty, non-numeric or out-of-range text leaves the stored width as it was: 120 is taken, 0
    // and 2001 are not.
    if (ok && w >= 1 && w <= kMaxColumnWidth) FWidth[size_t(FCurrentCol)] = uint16_t(w);
}

// Rebuilds visibility and order from the rows alone: the column in the third row gets order 3, and
// a column without a row ends up hidden with order 0.
void TFrmHyoIni::ConfirmLayout() {
    // A width typed just before confirming is taken over first.
    eHabaExit();
    FVisible.fill(false);
    FOrder.fill(0);
    EnsureFileNameShown();
    for (int i = 0; i < LDis1->count(); ++i) {
        const int k = ColumnOfName(LDis1->item(i)->text());
        if (k == 0) continue;
        FVisible[size_t(k)] = true;
        FOrder[size_t(k)] = uint8_t(i + 1);
    }
    // The file name column stays visible with a valid order even if its row could not be matched
    // by name.
    FVisible[hcFileName] = true;
    if (FOrder[hcFileName] == 0) FOrder[hcFileName] = 1;
}
