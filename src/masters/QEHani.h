// The code-range dialogs of the item screen: the range alone ("範囲指定"), the move of a range
// to new codes ("品名ｺｰﾄﾞ変更") and the clearing of chosen fields over a range ("ﾃﾞｰﾀ削除").
#pragma once
#include <QDialog>
#include <QString>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qe::masters {

class HinRowTools;

class TFrmHani2 : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmHani2(QWidget* owner);

    // The class the screen shows (1 to 90), 0 for all classes.
    int BunCD = 0;
    QLineEdit* eStrHin = nullptr;
    QLineEdit* eEndHin = nullptr;
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "ｷｬﾝｾﾙ"

    // The range checks; the dialog closes with OK only when they pass.
    virtual void Button1Click();
    int StartCode() const;
    int EndCode() const;

  protected:
    // True when the range passed; the message shown and the edit focused otherwise.
    bool checkRange();
    QVBoxLayout* mBody = nullptr;
};

class TFrmHani3 : public TFrmHani2 {
    Q_OBJECT
  public:
    TFrmHani3(QWidget* owner, HinRowTools& tools);
    QLineEdit* eNewHin = nullptr;
    QCheckBox* cReNum = nullptr;  // "ｺｰﾄﾞを振り直す"
    void Button1Click() override;

  private:
    HinRowTools& mTools;
};

class TFrmHani4 : public TFrmHani2 {
    Q_OBJECT
  public:
    TFrmHani4(QWidget* owner, HinRowTools& tools);
    // In the order of the clear's fields: CMei, CTani ... CHinSyuSei.
    std::vector<QCheckBox*> Boxes;
    void Button1Click() override;

  private:
    HinRowTools& mTools;
};

// "\r\n" + the conversion error of a text that is no whole number, as an error box; false.
bool ReadCode(QLineEdit* edit, int& value);

}  // namespace qe::masters
