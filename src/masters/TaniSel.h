// The small list from which a unit or an item kind is chosen for the item grid's current row.
// A choice is written into the row at once; every way out but OK puts the old value back.
#pragma once
#include <QDialog>
#include <QString>

class QListWidget;
class QPushButton;

namespace qe::db {
class Table;
}

namespace qe::masters {

// Unit: stored in the item by its name; Kind: by its code.
enum class SelKind { Unit, Kind };

class TFrmSel1 : public QDialog {
    Q_OBJECT
  public:
    // items: the item table on its current row; list: the units or the kinds.
    TFrmSel1(QWidget* owner, db::Table& items, SelKind kind, db::Table& list);

    QListWidget* DBLook1 = nullptr;
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "ｷｬﾝｾﾙ"
    QString OldTani;
    int16_t OldHinsyu = 0;

    // Chooses the entry of that row of the list, as a click does.
    void Choose(int row);
    void reject() override;

  private:
    db::Table& mItems;
    SelKind mKind;
    QString mField;
};

}  // namespace qe::masters
