// Fields and grid cells that take digits only: the widths and positions of the item text dialogs.
#pragma once
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace qe::masters {

// The pattern also matches an empty text, so an emptied edit still counts as acceptable input. The
// validator is a child of the edit and is destroyed with it.
inline void MakeDigitsOnly(QLineEdit* e, int maxLength) {
    e->setMaxLength(maxLength);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
}

inline QLineEdit* DigitsEdit(QWidget* parent, int maxLength) {
    auto* e = new QLineEdit(parent);
    MakeDigitsOnly(e, maxLength);
    return e;
}

class DigitCells : public QStyledItemDelegate {
  public:
    DigitCells(int maxLength, QObject* parent) : QStyledItemDelegate(parent), mMax(maxLength) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // The base class chooses the editor from the cell's value type. Only a line edit takes the
        // limit; another editor is returned as it came.
        if (auto* e = qobject_cast<QLineEdit*>(w)) MakeDigitsOnly(e, mMax);
        return w;
    }

  private:
    int mMax;
};

}  // namespace qe::masters
