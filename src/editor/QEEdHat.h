// Small dialogs of the estimate window that write one text into many lines of the shown item:
// the supplier (TFrEdHat, also into the items its link lines carry), the unit-price and amount
// texts (TFrEdTanStr) and a replace in the names (TFrHinHen1); and the paste question (TFrmPst).
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "data/LineRange.h"

class TFrmMis;

namespace qe::db {
class TableScope;
}

class TFrEdHat : public QDialog {
  public:
    explicit TFrEdHat(TFrmMis& window);
    ~TFrEdHat() override;

    void DbHat5Click();
    // Leaving the code: a code not in the supplier master is refused (false, after the message).
    bool EdHatCDExit();
    // OK: the supplier into the item lines of the range.
    void Button2Click();

    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *EdHatCD = nullptr;
    QComboBox* DbHat5 = nullptr;
    QCheckBox* CbOpt1 = nullptr;
    QPushButton *Button2 = nullptr, *Button1 = nullptr;

  private:
    TFrmMis& mWindow;
    std::unique_ptr<qe::db::TableScope> mHat;  // the supplier table, put back as it was
};

class TFrEdTanStr : public QDialog {
  public:
    explicit TFrEdTanStr(TFrmMis& window);
    void Button2Click();

    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *EdTanStr = nullptr, *EdKinStr = nullptr;
    QPushButton *Button2 = nullptr, *Button1 = nullptr;

  private:
    TFrmMis& mWindow;
};

class TFrHinHen1 : public QDialog {
  public:
    explicit TFrHinHen1(TFrmMis& window);
    void CkAllClick();
    void Button1Click();

    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *EdOldMei = nullptr, *EdNewMei = nullptr;
    QCheckBox *CkAll = nullptr, *Cb1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

  private:
    TFrmMis& mWindow;
    int strGyo = 1, endGyo = 0;
    bool errFlg = false;
};

class TFrmPst : public QDialog {
  public:
    explicit TFrmPst(QWidget* owner);
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
};

namespace qe {
void RunEdHat(TFrmMis& window);
void RunEdTanStr(TFrmMis& window);
void RunHinHen(TFrmMis& window);
// The paste question on the last line: true pastes after it, false (also a closed window)
// before the selected line.
bool AskPasteAfterLastLine(QWidget* owner);
}  // namespace qe
