// "印刷レイアウト選択": the print layout of the shown construction item (its fLayout: 0 none of
// its own, 3 to 7 the layout number), written into the window's item row on OK.
#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TFrmMis;

namespace qe {

class TFrmLay : public QDialog {
  public:
    // FormCreate: the item's name and its layout chosen. The window's item table stands on
    // the shown item's row.
    explicit TFrmLay(TFrmMis& window);
    // OK: stores the choice in the item row, posts it and closes.
    void BtOkClick();

    QLineEdit* EdKouMei = nullptr;
    QComboBox* CbLayout = nullptr;  // "使用しない", "3" ... "7"
    QPushButton *BtOk = nullptr, *BtCancel = nullptr;

  private:
    TFrmMis& mWindow;
};

// Shows TFrmLay for the shown item; true after OK. False without showing it when the item has
// no row.
bool RunSelLayout(TFrmMis& window);

}  // namespace qe
