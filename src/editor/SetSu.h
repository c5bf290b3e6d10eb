// The question "ｾｯﾄ数入力" asked when a set item's code is entered on a line, and the seam
// through which the estimate window asks it, so that tests answer without a dialog.
#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

class TFrmSetSu : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmSetSu(QWidget* parent = nullptr);
    ~TFrmSetSu() override;

    // False when the key is dropped (after a beep): only digits, one ".", Backspace, Enter
    // and Esc are taken.
    bool eSuKeyPress(QChar key);
    // Closes with OK when eSu holds a number; otherwise shows the conversion error and stays.
    void Button2Click();
    // The number of sets once the dialog was confirmed.
    double SetCount() const { return mSetCount; }

    QLineEdit* eSu = nullptr;
    QPushButton* Button1 = nullptr;  // "ｷｬﾝｾﾙ"
    QPushButton* Button2 = nullptr;  // "OK"

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    double mSetCount = 0;
};

namespace qe {

// The set count, asked through choosers().setCount or with TFrmSetSu; false when cancelled.
bool AskSetCount(double& count);

}  // namespace qe
