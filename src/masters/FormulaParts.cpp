/*
 * Gives a formula master its symbol panel and checks formula input in two stages. DropFormulaKey
 * judges single key presses while a formula column is selected, and AttachFormulaText judges the
 * whole text when it is set on the field. The second stage also covers text that did not come
 * through the key filter. The panel is painted by its own delegate from the panel's palette, and
 * it passes focus on to the widget given to SetFocusTarget.
 */
#include "masters/FormulaParts.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyledItemDelegate>

#include "data/SikiCheck.h"
#include "db/Field.h"
#include "masters/MasterForm.h"
#include "platform/Msg.h"
#include "platform/NumberText.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

// Paints the whole cell itself without calling the base class, so no selection or focus mark is
// drawn. Both colours come from the Base and Text roles of the palette that TSymbolPanel sets.
class SymbolDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Letters centred two pixels below the cell top; names two pixels in from the left and
    // top, on the panel's colour.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        p->save();
        p->fillRect(option.rect, option.palette.color(QPalette::Base));
        p->setPen(option.palette.color(QPalette::Text));
        p->setFont(option.font);
        const QRect text = option.rect.adjusted(2, 2, -2, 0);
        const int align = index.column() == 0 ? int(Qt::AlignHCenter | Qt::AlignTop)
                                              : int(Qt::AlignLeft | Qt::AlignTop);
        p->drawText(index.column() == 0 ? option.rect.adjusted(0, 2, 0, 0) : text,
                    align | Qt::TextSingleLine, index.data().toString());
        p->restore();
    }
};

}  // namespace

TSymbolPanel::TSymbolPanel(const std::vector<Symbol>& symbols, QWidget* parent)
    : QTableWidget(int(symbols.size()), 2, parent) {
    setObjectName(u"StrGrd1"_s);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalHeaderLabels({QString(), u"計算式記号"_s});
    verticalHeader()->hide();
    // One line a row, so that the whole list stands beside the grid.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The four extra pixels leave room for the two-pixel offset at which SymbolDelegate starts the
    // text.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    horizontalHeader()->setStyleSheet(
        u"QHeaderView::section { background-color: navy; color: white; }"_s);
    setColumnWidth(0, 24);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::darkGreen);
    pal.setColor(QPalette::Text, Qt::white);
    setPalette(pal);
    setItemDelegate(new SymbolDelegate(this));
    for (int r = 0; r < int(symbols.size()); ++r) {
        setItem(r, 0, new QTableWidgetItem(symbols[size_t(r)].letter));
        setItem(r, 1, new QTableWidgetItem(symbols[size_t(r)].name));
    }
    setFixedWidth(190);
}

// Letter(1) reads table row 0. A row outside the list has no item and gives an empty string.
QString TSymbolPanel::Letter(int row) const {
    const QTableWidgetItem* i = item(row - 1, 0);
    return i ? i->text() : QString();
}

QString TSymbolPanel::Name(int row) const {
    const QTableWidgetItem* i = item(row - 1, 1);
    return i ? i->text() : QString();
}

void TSymbolPanel::SetName(int row, const QString& name) {
    if (QTableWidgetItem* i = item(row - 1, 1)) i->setText(name);
}

void TSymbolPanel::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
    // The NoFocus policy stops clicks and Tab, but a setFocus call can still bring focus here. The
    // target is a plain pointer that the panel doesn't own, so it must stay alive while the panel
    // can take focus.
    if (mFocusTarget) mFocusTarget->setFocus();
}

void TSymbolPanel::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    horizontalHeader()->resizeSection(1, viewport()->width() - columnWidth(0));
}

void PlaceBesideGrid(TFrmMaster& form, QWidget* side) {
    auto* row = new QWidget(&form);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // replaceWidget hands the old layout item to the caller, which has to delete it. That item is
    // only the layout's wrapper, so DBGrd1 itself survives and can move into the new row, where
    // stretch 1 gives it the spare width.
    QLayoutItem* old = form.layout()->replaceWidget(form.DBGrd1, row);
    delete old;
    h->addWidget(form.DBGrd1, 1);
    h->addWidget(side);
}

void AttachFormulaText(db::Field& field, QStringView letters) {
    // The handler keeps only a view of the letters, so the characters behind it must live as long
    // as the handler.
    field.OnSetText = [letters](db::Field& f, const QString& text) {
        if (text.isEmpty()) {
            f.Clear();
            return;
        }
        // Typed through an input method, the letters and signs come in full width.
        const QString upper = HalfWidthAsciiText(text).toUpper();
        // A true result means the formula is refused. The throw leaves before SetAsString, which
        // is how the field keeps its old value.
        if (SikiCheck(upper, letters)) {
            Msg::error(u"\r\n"_s + f.DisplayLabel() + u"入力の誤り"_s);
            throw SilentAbort{};
        }
        f.SetAsString(upper);
    };
}

bool DropFormulaKey(const TQEGrid& grid, const QKeyEvent& event, const QStringList& formulaFields,
                    QStringView keyLetters) {
    if (!formulaFields.contains(grid.SelectedField())) return false;
    const auto mods = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods & Qt::ControlModifier) {
        // Copy, paste and cut by keyboard would bring in unchecked characters.
        const int k = event.key();
        // With Ctrl held, only C, V and X are dropped; other combinations go on to the grid
        // without the letter check.
        if (k != Qt::Key_C && k != Qt::Key_V && k != Qt::Key_X) return false;
        QApplication::beep();
        return true;
    }
    const QString text = event.text();
    // Keys that produce no text, such as the arrows and function keys, are left to the grid.
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    if (c == u'\b' || c == u'\t' || c == u'\r' || c == u'\n' || c == QChar(27)) return false;
    if (FormulaKeyAllowed(c, keyLetters)) return false;
    QApplication::beep();
    return true;
}

}  // namespace qe::masters
