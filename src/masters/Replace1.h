// "置換": a text replaced by another in the names, part numbers and units of the selected items.
#pragma once
#include <QDialog>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qe::masters {

class HinRowTools;

class TFrmRpl : public QDialog {
    Q_OBJECT
  public:
    TFrmRpl(QWidget* owner, HinRowTools& tools, std::vector<int> codes);

    QLineEdit* eOldMoji = nullptr;
    QLineEdit* eNewMoji = nullptr;
    QCheckBox* cMoji = nullptr;  // "大文字と小文字を区別する(&C)"
    QCheckBox* cHinmei = nullptr;
    QCheckBox* cHinban = nullptr;
    QCheckBox* cTani = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    void Button1Click();

  private:
    HinRowTools& mTools;
    std::vector<int> mCodes;
};

}  // namespace qe::masters
