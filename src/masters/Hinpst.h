// "複写設定": the paste of the item clipboard to consecutive codes from a chosen start, with
// the fields to write ticked.
#pragma once
#include <QDialog>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qe::masters {

class HinRowTools;

class TFrmHpt : public QDialog {
    Q_OBJECT
  public:
    TFrmHpt(QWidget* owner, HinRowTools& tools);

    QLineEdit* eStrHin = nullptr;  // "複写先品ｺｰﾄﾞ"
    // In the order of the paste's fields: CMei, CTani ... CSyuseibi; all ticked at start.
    std::vector<QCheckBox*> Boxes;
    QCheckBox* CGyoSave = nullptr;  // "複写元の行間隔を維持する"
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    void Button1Click();

  private:
    HinRowTools& mTools;
};

}  // namespace qe::masters
