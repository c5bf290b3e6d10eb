// Fields and grid cells that take digits only: the widths and positions of the item text dialogs;
// and how a field whose value was refused keeps the keyboard, its page in front.
#pragma once
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTabWidget>

#include "widgets/NumberEntry.h"

namespace qe {

inline void MakeDigitsOnly(QLineEdit* e, int maxLength) {
    e->setMaxLength(maxLength);
    TakeNumbers(e, QStringLiteral("[0-9]*"));
}

// The page controls around a widget turn to the pages that hold it, so that what is said about
// the widget stands beside it.
inline void ShowPagesOf(QWidget* w) {
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        QWidget* stack = p->parentWidget();
        if (auto* pages = qobject_cast<QTabWidget*>(stack ? stack->parentWidget() : nullptr))
            if (const int i = pages->indexOf(p); i >= 0) pages->setCurrentIndex(i);
    }
}

// A field whose value was refused keeps the keyboard with its text selected, its page in
// front, so the value typed next replaces it.
inline void KeepRefused(QLineEdit* e) {
    ShowPagesOf(e);
    e->setFocus();
    e->selectAll();
}

inline QLineEdit* DigitsEdit(QWidget* parent, int maxLength) {
    auto* e = new QLineEdit(parent);
    MakeDigitsOnly(e, maxLength);
    return e;
}

// A titled box holding a code range as two digits-only fields, "from ～ to".
inline QGroupBox* DigitsRangeBox(const QString& title, QWidget* parent, int maxLength,
                                 QLineEdit*& from, QLineEdit*& to) {
    auto* box = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(box);
    from = DigitsEdit(box, maxLength);
    to = DigitsEdit(box, maxLength);
    row->addWidget(from);
    row->addWidget(new QLabel(QStringLiteral("～"), box));
    row->addWidget(to);
    return box;
}

class DigitCells : public QStyledItemDelegate {
  public:
    DigitCells(int maxLength, QObject* parent) : QStyledItemDelegate(parent), mMax(maxLength) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* e = qobject_cast<QLineEdit*>(w)) MakeDigitsOnly(e, mMax);
        return w;
    }

  private:
    int mMax;
};

}  // namespace qe
