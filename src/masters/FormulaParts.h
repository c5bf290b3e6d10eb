// What the two formula masters share: the symbol panel beside the grid, the key filter of the
// formula columns and the upper-casing check of a typed formula.
#pragma once
#include <QStringList>
#include <QStringView>
#include <QTableWidget>

class QKeyEvent;

namespace qe {
class TQEGrid;
namespace db {
class Field;
}
}  // namespace qe

namespace qe::masters {

class TFrmMaster;

// A two-column list of the formula letters and their meanings under the heading "計算式記号".
// It only shows: the keyboard stays in the grid.
class TSymbolPanel : public QTableWidget {
    Q_OBJECT
  public:
    struct Symbol {
        QString letter;
        QString name;
    };
    TSymbolPanel(const std::vector<Symbol>& symbols, QWidget* parent);
    // Rows from 1, as the list numbers them.
    QString Letter(int row) const;
    QString Name(int row) const;
    void SetName(int row, const QString& name);
    // The grid that gets the focus back whenever the panel would take it.
    void SetFocusTarget(QWidget* target) { mFocusTarget = target; }

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* mFocusTarget = nullptr;
};

// Puts side to the right of the editor's grid.
void PlaceBesideGrid(TFrmMaster& form, QWidget* side);

// A typed formula is stored in upper case when the check of the master's letters passes;
// otherwise "\r\n" + the field's title + "入力の誤り" and the field keeps its value. An empty
// text empties the field.
void AttachFormulaText(db::Field& field, QStringView letters);

// True when a key typed into one of the formula columns is to be dropped (with a beep): any
// character but the operators, digits, the master's letters, Backspace, Tab, Enter and Esc,
// and the clipboard's control keys.
bool DropFormulaKey(const TQEGrid& grid, const QKeyEvent& event, const QStringList& formulaFields,
                    QStringView keyLetters);

}  // namespace qe::masters
