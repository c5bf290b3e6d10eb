// The grid's item delegate, which the grid's units share: it makes the cell editors, draws the
// cells, and tells a text the user changed from one the cell only showed.
#pragma once
#include <QStyledItemDelegate>

#include "widgets/QEGrid.h"

namespace qe {

class TQEGrid::Delegate : public QStyledItemDelegate {
  public:
    explicit Delegate(TQEGrid* grid) : QStyledItemDelegate(grid), mGrid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Changed since the editor opened (an entry taken from a list of choices is put in without
    // the line edit's changed mark).
    static bool Changed(const QLineEdit* e);
    // Changed, or back to what it showed by the user's own undo.
    static bool Touched(const QLineEdit* e);
    // A text put in for the user (a choice made elsewhere) is a change the user made.
    static void Touch(QLineEdit* e);
    // The editor's text is the field's now.
    static void Settled(QLineEdit* e);
    // The marks an editor carries over to the one that stands in its place.
    static bool TouchedMark(const QLineEdit* e);
    static void SetMarks(QLineEdit* e, bool modified, bool touched);

  protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override;

  private:
    const GridColumn* column(const QModelIndex& index) const;
    TQEGrid* mGrid;
};

}  // namespace qe
