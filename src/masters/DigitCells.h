// Grid cells that take digits only: the widths and positions of the item text dialogs.
#pragma once
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace qe::masters {

class DigitCells : public QStyledItemDelegate {
  public:
    DigitCells(int maxLength, QObject* parent) : QStyledItemDelegate(parent), mMax(maxLength) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setMaxLength(mMax);
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        }
        return w;
    }

  private:
    int mMax;
};

}  // namespace qe::masters
