/*
 * Lets the user choose, order and size the columns of the item grid. SetViewMod loads the grid's
 * visible columns into LDis1 and their widths into kHaba, and it must run first because it also
 * shows the OK button. The buttons, double clicks and drops then work on the dialog's own lists
 * and widths, and BtnViewOkClick turns these into a layout for the host. Until then the grid is
 * untouched, so cancelling has nothing to undo. The entry text joins the lists to the table
 * through EntryIndex, and the table's order numbers both LSrc1 and kHaba.
 */
#include "masters/HinIni.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "platform/Msg.h"
#include "widgets/BlockList.h"
#include "widgets/QEGrid.h"
#include "widgets/Teardown.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

// The table must have exactly kEntries rows: one too many fails to compile, while a missing one
// leaves an entry with null pointers.
struct Entry {
    const char16_t* text;
    const char16_t* field;
    int width;  // pixels at 96 dots per inch
};

// Entries map to fields by this table, whatever the item table's field order.
const Entry kEntryTable[TFrmHIni::kEntries] = {
    {u"コード", u"fCD", 46},        {u"品番", u"fHinban", 100},    {u"品名", u"fMei", 364},
    {u"数量", u"fHinSu1", 50},      {u"単位", u"fTani", 40},       {u"単価", u"fTanka", 50},
    {u"原価", u"fGenka", 50},       {u"定価", u"fTeika", 50},      {u"歩掛１", u"fKake1", 50},
    {u"歩掛２", u"fKake2", 50},     {u"歩掛３", u"fKake3", 50},    {u"歩掛４", u"fKake4", 50},
    {u"歩掛５", u"fKake5", 50},     {u"品種", u"fHinsyu", 46},     {u"セット", u"fSetFlg", 46},
    {u"率１", u"fRi1", 34},         {u"率２", u"fRi2", 34},        {u"補給率", u"fHokyu", 46},
    {u"URL", u"fURL", 388},         {u"画像", u"fImage", 28},      {u"地域名", u"fTiiki", 76},
    {u"外部コード1", u"fExpCD1", 196}, {u"外部コード2", u"fExpCD2", 196}, {u"修正日", u"fDate1", 96},
};

// BtnOutClick refuses to take this entry out of the shown list.
const QString kCodeEntry = u"コード"_s;

}  // namespace

int TFrmHIni::EntryIndex(const QString& text) {
    for (int i = 0; i < kEntries; ++i)
        if (text == QString::fromUtf16(kEntryTable[i].text)) return i;
    return -1;
}

QString TFrmHIni::EntryField(int index) {
    return index >= 0 && index < kEntries ? QString::fromUtf16(kEntryTable[index].field) : QString();
}

// Scales the 96 dpi width and rounds down: 50 becomes 62 at 120 dpi. Unlike EntryField it doesn't
// check the index, which must lie within the table.
int TFrmHIni::DefaultWidth(int index, int dpi) {
    return kEntryTable[index].width * dpi / 96;
}

TFrmHIni::TFrmHIni(HinColumnsHost& screen) : QDialog(screen.ColumnsOwner()), mScreen(screen) {
    setWindowTitle(u"表示中の品名項目設定"_s);
    mDpi = mScreen.ScreenDotsPerInch();
    // A host that reports no usable resolution gets 96, and this must be settled before defaults()
    // scales the widths.
    if (mDpi <= 0) mDpi = 96;
    defaults();

    auto* g = new QGridLayout(this);
    LSrc1 = new QListWidget(this);
    for (const Entry& e : kEntryTable) LSrc1->addItem(QString::fromUtf16(e.text));
    LDis1 = new TBlockList(this);
    LDis1->OnDropOn = [this](QListWidgetItem* target) { DropOn(target); };
    eHaba = new QLineEdit(this);
    eHaba->installEventFilter(this);
    BtnIn = new QPushButton(u"→"_s, this);
    BtnOut = new QPushButton(u"←"_s, this);
    BtnUp = new QPushButton(u"↑"_s, this);
    BtnDown = new QPushButton(u"↓"_s, this);
    for (QPushButton* b : {BtnIn, BtnOut, BtnUp, BtnDown}) {
        b->setEnabled(false);
        // An auto-default button with the focus would take Enter in place of OK.
        b->setAutoDefault(false);
    }
    BtnRes = new QPushButton(u"初期状態に戻す"_s, this);
    BtnRes->setAutoDefault(false);
    BtnViewOk = new QPushButton(u"OK"_s, this);
    BtnViewOk->setDefault(true);
    BtnViewOk->hide();
    BtnCan = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    BtnCan->setAutoDefault(false);
    g->addWidget(new QLabel(u"品名項目"_s, this), 0, 0);
    g->addWidget(new QLabel(u"表示する品名項目"_s, this), 0, 2);
    g->addWidget(LSrc1, 1, 0, 5, 1);
    g->addWidget(BtnIn, 2, 1);
    g->addWidget(BtnOut, 3, 1);
    g->addWidget(LDis1, 1, 2, 5, 1);
    g->addWidget(new QLabel(u"順序の変更"_s, this), 1, 3);
    g->addWidget(BtnUp, 2, 3);
    g->addWidget(BtnDown, 3, 3);
    g->addWidget(new QLabel(u"項目の幅"_s, this), 4, 3);
    g->addWidget(eHaba, 5, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BtnRes);
    bottom->addStretch(1);
    bottom->addWidget(BtnViewOk);
    bottom->addWidget(BtnCan);
    g->addLayout(bottom, 6, 0, 1, 4);

    auto on = [this](QPushButton* b, void (TFrmHIni::*fn)()) {
        connect(b, &QPushButton::clicked, this, [this, fn] { runGuarded([&] { (this->*fn)(); }); });
    };
    on(BtnIn, &TFrmHIni::BtnInClick);
    on(BtnOut, &TFrmHIni::BtnOutClick);
    on(BtnUp, &TFrmHIni::BtnUpClick);
    on(BtnDown, &TFrmHIni::BtnDownClick);
    on(BtnRes, &TFrmHIni::BtnResClick);
    on(BtnViewOk, &TFrmHIni::BtnViewOkClick);
    connect(BtnCan, &QPushButton::clicked, this, &QDialog::reject);
    // Clicking the row that is already current doesn't emit currentRowChanged, so both signals are
    // connected.
    connect(LSrc1, &QListWidget::itemClicked, this, [this] { LSrc1Click(); });
    connect(LSrc1, &QListWidget::currentRowChanged, this, [this] { LSrc1Click(); });
    connect(LSrc1, &QListWidget::itemDoubleClicked, this, [this] { BtnInClick(); });
    connect(LDis1, &QListWidget::itemClicked, this, [this] { LDis1Click(); });
    connect(LDis1, &QListWidget::currentRowChanged, this, [this] { LDis1Click(); });
    connect(LDis1, &QListWidget::itemDoubleClicked, this, [this] { BtnOutClick(); });
    connect(eHaba, &QLineEdit::editingFinished, this, [this] { eHabaExit(); });
}

void TFrmHIni::defaults() {
    for (int i = 0; i < kEntries; ++i) kHaba[size_t(i)] = int16_t(DefaultWidth(i, mDpi));
}

void TFrmHIni::SetViewMod() {
    setWindowTitle(u"表示中の品名項目設定"_s);
    BtnViewOk->show();
    LDis1->clear();
    TQEGrid& grid = mScreen.ItemGrid();
    const QHeaderView& header = *grid.horizontalHeader();
    for (int visual = 0; visual < grid.ColumnCount(); ++visual) {
        // Walking the visual positions keeps the order in which the columns stand on screen: if
        // logical column 2 was dragged to the front, visual 0 yields 2.
        const int logical = header.logicalIndex(visual);
        if (logical < 0 || grid.isColumnHidden(logical)) continue;
        // The entry texts contain no spaces, so a title spaced out as "単 価" has to lose its blank
        // to match "単価".
        const QString title = QString(grid.Columns()[size_t(logical)].title).remove(u' ');
        LDis1->addItem(title);
        if (const int i = EntryIndex(title); i >= 0) kHaba[size_t(i)] = int16_t(grid.ColumnWidth(logical));
    }
    paintSource();
}

bool TFrmHIni::chosen(const QString& entry) const {
    return !LDis1->findItems(entry, Qt::MatchExactly).isEmpty();
}

// The entries already shown are greyed.
void TFrmHIni::paintSource() {
    // Call this after entries join or leave LDis1; reordering doesn't affect it. Grey rows can
    // still be selected, and LSrc1Click is what keeps BtnIn off for them.
    const QBrush grey = palette().brush(QPalette::Disabled, QPalette::Text);
    for (int i = 0; i < LSrc1->count(); ++i) {
        QListWidgetItem* item = LSrc1->item(i);
        item->setForeground(chosen(item->text()) ? grey : palette().brush(QPalette::Text));
    }
}

void TFrmHIni::LSrc1Click() {
    const QListWidgetItem* item = LSrc1->currentItem();
    BtnIn->setEnabled(item && !chosen(item->text()));
}

void TFrmHIni::BtnInClick() {
    const QListWidgetItem* item = LSrc1->currentItem();
    // A double click arrives here without using the button, so its enabled state is tested to keep
    // a shown entry from being added twice.
    if (!item || !BtnIn->isEnabled()) return;
    LDis1->addItem(item->text());
    BtnIn->setEnabled(false);
    paintSource();
}

void TFrmHIni::BtnOutClick() {
    QListWidgetItem* item = LDis1->currentItem();
    if (!item || item->text() == kCodeEntry) return;
    // The item is deleted next, so the pointer to it must go first.
    if (mWidthItem == item) mWidthItem = nullptr;
    delete LDis1->takeItem(LDis1->row(item));
    paintSource();
    // The edit and the button are reset after the removal, since takeItem can move the current row
    // and so run LDis1Click, which fills and enables them again. eHabaExit ignores the emptied
    // edit.
    eHaba->clear();
    BtnOut->setEnabled(false);
    // The entry just removed may be the current one in LSrc1 and can now be added again.
    LSrc1Click();
}

void TFrmHIni::LDis1Click() {
    QListWidgetItem* item = LDis1->currentItem();
    // Remembers which entry the edit's number belongs to, so that eHabaExit stores the width
    // there.
    mWidthItem = item;
    if (!item) {
        for (QPushButton* b : {BtnOut, BtnUp, BtnDown}) b->setEnabled(false);
        return;
    }
    const int i = EntryIndex(item->text());
    eHaba->setText(QString::number(kHaba[size_t(std::max(i, 0))]));
    const int row = LDis1->row(item);
    BtnOut->setEnabled(item->text() != kCodeEntry);
    // The first row can't go up and the last can't go down, so this method also runs after each
    // successful move.
    BtnUp->setEnabled(row > 0);
    BtnDown->setEnabled(row < LDis1->count() - 1);
}

void TFrmHIni::BtnUpClick() {
    if (MoveSelectedBlock(*LDis1, true)) LDis1Click();
}

void TFrmHIni::BtnDownClick() {
    if (MoveSelectedBlock(*LDis1, false)) LDis1Click();
}

void TFrmHIni::DropOn(QListWidgetItem* target) {
    if (DropSelectedBlockOn(*LDis1, target)) LDis1Click();
}

// Digits only; an empty edit changes nothing; the width stays within what a column can use.
void TFrmHIni::eHabaExit() {
    if (!mWidthItem || eHaba->text().isEmpty()) return;
    const int i = EntryIndex(mWidthItem->text());
    if (i < 0) return;
    bool ok = false;
    const qint64 typed = eHaba->text().toLongLong(&ok);
    // A number too long for 64 bits fails to convert and leaves the old width in place.
    if (!ok) return;
    // The limits also keep the value within int16_t: 5 becomes 8 and 99999 becomes 2000. The
    // result is written back so that the edit shows the width really kept.
    kHaba[size_t(i)] = int16_t(std::clamp<qint64>(typed, 8, 2000));
    eHaba->setText(QString::number(kHaba[size_t(i)]));
}

TFrmHIni::~TFrmHIni() {
    DetachFromEvents(this);
}

bool TFrmHIni::eventFilter(QObject* watched, QEvent* event) {
    if (watched == eHaba && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool allowed = (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Backspace ||
                             key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
                             key == Qt::Key_Tab || key == Qt::Key_Backtab;
        // Without a current entry there is no width to edit, so each key press is swallowed. Keys
        // off the list, such as V in Ctrl+V, are swallowed too.
        if (!LDis1->currentItem() || !allowed) {
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmHIni::BtnResClick() {
    LDis1->clear();
    // Clearing the list deleted its items, so the old pointer must not be used again. The reset
    // changes only the dialog; the grid follows on OK.
    mWidthItem = nullptr;
    for (const Entry& e : kEntryTable) LDis1->addItem(QString::fromUtf16(e.text));
    defaults();
    eHaba->clear();
    paintSource();
    LDis1Click();
}

void TFrmHIni::BtnViewOkClick() {
    // Takes in a width still standing in the edit. Running it again with the same text changes
    // nothing.
    eHabaExit();
    std::vector<GridColumnLayout> layout;
    auto has = [&](const QString& field) {
        return std::any_of(layout.begin(), layout.end(), [&](const auto& l) { return l.field == field; });
    };
    for (int r = 0; r < LDis1->count(); ++r) {
        const int i = EntryIndex(LDis1->item(r)->text());
        // A title outside the table has no field and is skipped, as is a repeated one, so a field
        // keeps its first position.
        if (i < 0 || has(EntryField(i))) continue;
        layout.push_back({EntryField(i), true, kHaba[size_t(i)]});
    }
    // With no column left to show, the dialog stays open and the host's layout remains as it was.
    if (layout.empty()) {
        Msg::error(u"\r\n品名項目の設定に失敗しました。"_s);
        return;
    }
    // Fields not chosen follow as hidden columns with their old widths, so they aren't lost from
    // the layout. From fCD, fMei, fTani with 単位 and コード chosen, the result is fTani, fCD, then
    // fMei hidden. The loop reads the host's own layout by reference, so it must finish before
    // SetHinLayout replaces it.
    for (const GridColumnLayout& l : mScreen.HinLayout())
        if (!has(l.field)) layout.push_back({l.field, false, l.width});
    mScreen.SetHinLayout(std::move(layout));
    accept();
}

}  // namespace qe::masters
