/*
 * Lets the user choose which columns a list shows, in what order and how wide, and stores the
 * choice in a column file. Setup builds FAllowed, the column definitions that both lists point
 * into by index, and fills the shown list from the file. Button clicks, drops and row changes then
 * edit the shown list and the widths in memory, and refresh brings the buttons, colours and width
 * edit back in line. FOldIX ties the text in the width edit to the row it belongs to, so eHabaExit
 * has to run before the current row or the row order changes. OK and reset write the file first
 * and then run the apply callback.
 */
#include "guide/UFrmRightColIni.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <map>

#include "guide/ZaiColLayout.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "widgets/BlockList.h"
#include "widgets/Teardown.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

TFrmRightColIni::TFrmRightColIni(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"材料ガイドの表示項目設定（共通）"_s);
    QFont f(u"IPAPGothic"_s);
    f.setPointSize(9);
    setFont(f);
    auto* g = new QGridLayout(this);
    LSrc1 = new QListWidget(this);
    auto* shownList = new TBlockList(this);
    shownList->setSelectionMode(QAbstractItemView::SingleSelection);
    shownList->OnDropOn = [this](QListWidgetItem* target) {
        runGuarded([&] {
            moveShown([&] { return DropSelectedBlockOn(*LDis1, target); });
        });
    };
    LDis1 = shownList;
    eHaba = new QLineEdit(this);
    eHaba->installEventFilter(this);
    BtnIn = new QPushButton(u"→"_s, this);
    BtnOut = new QPushButton(u"←"_s, this);
    BtnUp = new QPushButton(u"↑"_s, this);
    BtnDown = new QPushButton(u"↓"_s, this);
    BtnRes = new QPushButton(u"初期化（リセット）"_s, this);
    BtnOk = new QPushButton(u"OK"_s, this);
    BtnCan = new QPushButton(u"キャンセル"_s, this);
    g->addWidget(new QLabel(u"候補"_s, this), 0, 0);
    g->addWidget(new QLabel(u"表示する項目"_s, this), 0, 2);
    g->addWidget(LSrc1, 1, 0, 4, 1);
    g->addWidget(BtnIn, 1, 1);
    g->addWidget(BtnOut, 2, 1);
    g->addWidget(LDis1, 1, 2, 4, 1);
    g->addWidget(BtnUp, 1, 3);
    g->addWidget(BtnDown, 2, 3);
    g->addWidget(new QLabel(u"幅（px）"_s, this), 3, 3);
    g->addWidget(eHaba, 4, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BtnRes);
    bottom->addStretch(1);
    bottom->addWidget(BtnOk);
    bottom->addWidget(BtnCan);
    g->addLayout(bottom, 5, 0, 1, 4);

    auto on = [this](QPushButton* b, std::function<void()> fn) {
        connect(b, &QPushButton::clicked, this, [fn] { runGuarded(fn); });
    };
    on(BtnIn, [this] { BtnInClick(); });
    on(BtnOut, [this] { BtnOutClick(); });
    on(BtnUp, [this] { BtnUpClick(); });
    on(BtnDown, [this] { BtnDownClick(); });
    on(BtnRes, [this] { BtnResClick(); });
    on(BtnOk, [this] { BtnOkClick(); });
    // Edits stay in the lists and FAllowed until OK or reset writes them, so closing here drops
    // them.
    connect(BtnCan, &QPushButton::clicked, this, &QDialog::reject);
    connect(LSrc1, &QListWidget::itemDoubleClicked, this, [this] { BtnInClick(); });
    connect(LDis1, &QListWidget::itemDoubleClicked, this, [this] { BtnOutClick(); });
    connect(LSrc1, &QListWidget::currentRowChanged, this, [this] { refresh(); });
    // The edit still holds the previous row's width when this runs, so it is stored before refresh
    // overwrites it. With 80 typed for row 2 and a click on row 4, eHabaExit gives 80, clamped, to
    // row 2 through FOldIX; refresh then loads row 4's width and sets FOldIX to 4.
    connect(LDis1, &QListWidget::currentRowChanged, this, [this] {
        if (mRefreshing) return;
        eHabaExit();
        refresh();
    });
    connect(eHaba, &QLineEdit::editingFinished, this, [this] { eHabaExit(); });
}

// QWidget deletes the child widgets after this class's own members are gone, and a late signal
// from them would reach handlers that use FAllowed. The detaching therefore belongs here, at the
// start of destruction.
TFrmRightColIni::~TFrmRightColIni() {
    DetachFromEvents(this);
}

// Entries of allowed are "field=title" and those of defaultWidths "field=width". Field names match
// without regard to case.
void TFrmRightColIni::Setup(const QString& layoutFileName, const QStringList& allowed,
                            std::function<void()> onApplyNow, const QString& requireFieldName,
                            const QStringList& defaultWidths) {
    FLayoutFileName = layoutFileName;
    FOnApplyNow = std::move(onApplyNow);
    FRequireFieldName = requireFieldName;
    std::map<QString, int> widths;
    for (const QString& pair : defaultWidths) {
        const QString name = pair.section(u'=', 0, 0).trimmed().toUpper();
        bool ok = false;
        const int w = pair.section(u'=', 1).trimmed().toInt(&ok);
        // A missing, non-numeric, zero or negative width becomes 50, the same value a column
        // without an entry gets below.
        widths[name] = ok && w > 0 ? w : 50;
    }
    FAllowed.clear();
    LSrc1->clear();
    for (const QString& pair : allowed) {
        const QString name = pair.section(u'=', 0, 0).trimmed();
        if (name.isEmpty()) continue;
        // Takes everything after the first "=", so a title may itself contain that sign. An empty
        // title falls back to the field name.
        QString title = pair.section(u'=', 1).trimmed();
        if (title.isEmpty()) title = name;
        const auto it = widths.find(name.toUpper());
        FAllowed.push_back(
            std::make_unique<TColDef>(name, it == widths.end() ? 50 : it->second, title));
        auto* item = new QListWidgetItem(title, LSrc1);
        // Rows carry an index into FAllowed, not a pointer. Reordering or erasing definitions
        // while the lists hold rows would make them point at the wrong column.
        item->setData(Qt::UserRole, int(FAllowed.size() - 1));
    }

    LDis1->clear();
    // By position, then by title in the order the system's texts sort (CP932 bytes).
    auto byKey = [](const std::pair<int, QString>& a, const std::pair<int, QString>& b) {
        return a.first != b.first ? a.first < b.first : compareCp932(a.second, b.second) < 0;
    };
    std::map<std::pair<int, QString>, TColDef*, decltype(byKey)> shown(byKey);
    if (const auto lines = ReadZaiColFile(FLayoutFileName)) {
        for (const ZaiColLine& l : *lines) {
            if (!l.visible) continue;
            for (const auto& d : FAllowed)
                if (d->FieldName.compare(l.field, Qt::CaseInsensitive) == 0) {
                    // A width of zero or less in the file leaves the default in place.
                    if (l.width > 0) d->WidthPx = ClampColumnWidth(l.width);
                    shown.emplace(std::pair{l.position, d->CaptionText}, d.get());
                }
        }
    }
    // A field listed twice is shown once, at its lowest position: NAME at 2, CODE at 1 and NAME at
    // 5 give CODE, NAME.
    for (const auto& [key, def] : shown)
        if (ShownFields().indexOf(def->FieldName) < 0) addShown(def);
    // With no file, or none of its visible lines naming an allowed column, the allowed columns are
    // shown in their given order.
    if (LDis1->count() == 0)
        for (const auto& d : FAllowed) addShown(d.get());
    keepRequiredFirst();
    refresh();
}

// Gives null for no item or an index outside FAllowed, so callers can pass currentItem()
// unchecked.
TColDef* TFrmRightColIni::defOf(const QListWidgetItem* item) const {
    if (!item) return nullptr;
    const int i = item->data(Qt::UserRole).toInt();
    return i >= 0 && size_t(i) < FAllowed.size() ? FAllowed[size_t(i)].get() : nullptr;
}

// An empty FRequireFieldName matches no column, because Setup skips entries without a name.
bool TFrmRightColIni::isRequired(const TColDef* def) const {
    return def && def->FieldName.compare(FRequireFieldName, Qt::CaseInsensitive) == 0;
}

void TFrmRightColIni::addShown(TColDef* def) {
    auto* item = new QListWidgetItem(def->CaptionText, LDis1);
    for (size_t i = 0; i < FAllowed.size(); ++i)
        if (FAllowed[i].get() == def) item->setData(Qt::UserRole, int(i));
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // The required column gets no drag flag, which keeps it from being dragged off the top row.
    if (!isRequired(def)) flags |= Qt::ItemIsDragEnabled;
    item->setFlags(flags);
}

QStringList TFrmRightColIni::ShownFields() const {
    QStringList out;
    for (int i = 0; i < LDis1->count(); ++i)
        if (const TColDef* d = defOf(LDis1->item(i))) out << d->FieldName;
    return out;
}

// Puts the required column in row 0, adding it if it was absent. Its row is deleted and made anew,
// so an item pointer to it taken before the call is no longer valid.
void TFrmRightColIni::keepRequiredFirst() {
    if (FRequireFieldName.isEmpty()) return;
    TColDef* required = nullptr;
    for (const auto& d : FAllowed)
        if (isRequired(d.get())) required = d.get();
    if (!required) return;
    const QSignalBlocker block(LDis1);
    // Runs backwards because taking a row shifts the ones after it.
    for (int i = LDis1->count() - 1; i >= 0; --i)
        if (isRequired(defOf(LDis1->item(i)))) delete LDis1->takeItem(i);
    addShown(required);
    // addShown appends, so the new row is the last one and is moved from there to the top.
    LDis1->insertItem(0, LDis1->takeItem(LDis1->count() - 1));
}

// Run after a change to the shown list or to either current row. Candidates already shown stay in
// the left list, drawn in the disabled colour, and BtnIn refuses them.
void TFrmRightColIni::refresh() {
    mRefreshing = true;
    const QStringList shown = ShownFields();
    for (int i = 0; i < LSrc1->count(); ++i) {
        const TColDef* d = defOf(LSrc1->item(i));
        LSrc1->item(i)->setForeground(palette().color(
            shown.contains(d->FieldName) ? QPalette::Disabled : QPalette::Active, QPalette::Text));
    }
    const TColDef* src = defOf(LSrc1->currentItem());
    BtnIn->setEnabled(src && !shown.contains(src->FieldName));
    const int row = LDis1->currentRow();
    const TColDef* dis = defOf(LDis1->currentItem());
    const bool movable = dis && !isRequired(dis);
    BtnOut->setEnabled(movable);
    // With the required column in row 0, row 1 is the highest place for a movable one, so moving
    // up starts at row 2.
    BtnUp->setEnabled(movable && row > 1);
    BtnDown->setEnabled(movable && row < LDis1->count() - 1);
    eHaba->setText(dis ? QString::number(dis->WidthPx) : QString());
    // From here on the text in the edit belongs to this row; -1 means it belongs to none.
    FOldIX = row;
    mRefreshing = false;
}

void TFrmRightColIni::BtnInClick() {
    TColDef* d = defOf(LSrc1->currentItem());
    if (!d || ShownFields().contains(d->FieldName)) return;
    addShown(d);
    refresh();
}

void TFrmRightColIni::BtnOutClick() {
    const int row = LDis1->currentRow();
    if (row < 0 || isRequired(defOf(LDis1->item(row)))) return;
    delete LDis1->takeItem(row);
    // Rows below the removed one have moved up, so FOldIX and the buttons are worked out again.
    refresh();
}

// Shared path of the up and down buttons and of drops; move does the actual reordering and returns
// whether anything changed.
void TFrmRightColIni::moveShown(const std::function<bool()>& move) {
    // The width typed for the entry goes to it before the rows change under the edit.
    eHabaExit();
    // The old row number means nothing once rows move. With -1, the eHabaExit set off by
    // setCurrentItem below stores nothing until refresh sets the row again.
    FOldIX = -1;
    QListWidgetItem* current = LDis1->currentItem();
    // Narrows the selection to the current row, since the move functions act on the selected
    // block.
    LDis1->clearSelection();
    if (current) current->setSelected(true);
    bool moved = false;
    {
        // The rows pass through other current rows while they move: nothing may follow those.
        const QSignalBlocker block(LDis1);
        moved = move();
    }
    // A drop above the required column lands below it.
    if (moved) keepRequiredFirst();
    if (current) LDis1->setCurrentItem(current);
    refresh();
}

void TFrmRightColIni::BtnUpClick() {
    const int row = LDis1->currentRow();
    if (row <= 1 || isRequired(defOf(LDis1->item(row)))) return;
    moveShown([this] { return MoveSelectedBlock(*LDis1, true); });
}

void TFrmRightColIni::BtnDownClick() {
    const int row = LDis1->currentRow();
    if (row < 0 || row >= LDis1->count() - 1 || isRequired(defOf(LDis1->item(row)))) return;
    moveShown([this] { return MoveSelectedBlock(*LDis1, false); });
}

// Stores the typed width in the column at FOldIX, which may differ from the current row. Empty,
// non-numeric or zero text leaves the stored width as it was; a clamped value is written back so
// the user sees what was kept.
void TFrmRightColIni::eHabaExit() {
    if (FOldIX < 0 || FOldIX >= LDis1->count()) return;
    TColDef* d = defOf(LDis1->item(FOldIX));
    bool ok = false;
    const int w = eHaba->text().toInt(&ok);
    if (!d || !ok || w <= 0) return;
    d->WidthPx = ClampColumnWidth(w);
    eHaba->setText(QString::number(d->WidthPx));
}

// Swallows other keys with a beep. Text can also arrive without a key press, such as a paste from
// the context menu, so eHabaExit still has to check the number.
bool TFrmRightColIni::eventFilter(QObject* watched, QEvent* event) {
    if (watched == eHaba && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const int key = k->key();
        const bool allowed = (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Backspace ||
                             key == Qt::Key_Return || key == Qt::Key_Enter ||
                             key == Qt::Key_Escape || key == Qt::Key_Tab ||
                             key == Qt::Key_Backtab || key == Qt::Key_Left ||
                             key == Qt::Key_Right || key == Qt::Key_Delete;
        if (!allowed) {
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Writes hidden columns too, in FAllowed order; the position carries the display order. With CODE
// required, NAME shown second and PRICE hidden, the positions are 0, 1 and -1.
bool TFrmRightColIni::saveFile() const {
    const QStringList shown = ShownFields();
    std::vector<ZaiColLine> lines;
    for (const auto& d : FAllowed) {
        const int at = shown.indexOf(d->FieldName);
        const bool required = isRequired(d.get());
        lines.push_back({d->FieldName, at >= 0 || required, d->WidthPx, required ? 0 : at});
    }
    return WriteZaiColFile(FLayoutFileName, lines);
}

void TFrmRightColIni::BtnOkClick() {
    // Takes in a width still being typed before the file is written.
    eHabaExit();
    keepRequiredFirst();
    // A layout that was not written is not applied; the dialog stays open.
    if (!saveFile()) return;
    // Comes after the save because the callback reloads the grids from the column file.
    if (FOnApplyNow) FOnApplyNow();
    accept();
}

// Takes effect without waiting for OK: the file is replaced and the callback run, so a later
// cancel does not bring the earlier layout back.
void TFrmRightColIni::BtnResClick() {
    QFile::remove(FLayoutFileName);
    for (const auto& d : FAllowed) d->WidthPx = d->DefaultWidthPx;
    LDis1->clear();
    for (const auto& d : FAllowed) addShown(d.get());
    keepRequiredFirst();
    saveFile();
    if (FOnApplyNow) FOnApplyNow();
    refresh();
}

}  // namespace qe
