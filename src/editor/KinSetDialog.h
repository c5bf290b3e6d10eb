// The target-amount dialog of the estimate window, its preview of a trial run, and the find and
// zero-line dialogs of the same menu.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <array>
#include <memory>

#include "data/HinFind.h"
#include "data/KinSet.h"

class TFrmMis;

class TFrmKin : public QDialog {
  public:
    explicit TFrmKin(TFrmMis& window);

    void SetInitValue(const QString& tMisNo, int tKouNo);
    void Combo1Change();
    void Button3Click();
    // OK: adjusts the estimate; the dialog closes when something changed.
    void Button1Click();
    // 試算 (newWindow false) and 新規見積書 (true).
    void BtCalcClick(bool newWindow);

    QComboBox* Combo1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    std::array<QComboBox*, 6> ComboT{};
    std::array<QLineEdit*, 5> EdHsyCD{}, EdHinCD{};
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *BtCalc = nullptr,
                *BtNew = nullptr;

    // The estimate key of the trial copy.
    static QString TrialKey();

  private:
    bool CheckInput();
    void SaveKinSet();
    qe::KinSetChoice choice() const;
    qe::Currency target() const;
    // The factor for the shown item, or 0 after saying why nothing can change.
    double factor(qe::KinSetCalc& calc);
    qe::KinSetCalc makeCalc();
    void adjust(qe::KinSetCalc& calc, double f);
    QString kinsetFile() const;

    TFrmMis& mWindow;
    QString mMisNo;
    int mKouNo = 0;
    std::array<qe::Currency, 2> KinNow{};
    int HasuKouNo = 0, HasuGyoNo = 0;
};

// The preview of a trial run: the estimate's lines beside their new prices.
class TFrSisan : public QDialog {
  public:
    TFrSisan(TFrmMis& window, QWidget* owner);

    void SetViewMod7(QTreeWidgetItem* node, int kouNo);
    void SetMeisai7(int kouNo);
    void SetMeisaiGrid();
    void BtDspClick();
    void TreeView1Change();

    int16_t TankaSW = 0;
    QTreeWidget* TreeView1 = nullptr;
    QTableWidget* MeiGrd1 = nullptr;
    QLineEdit *EdOldKin = nullptr, *EdNewKin = nullptr, *EdHasu = nullptr;
    QLineEdit *EdOldKin2 = nullptr, *EdNewKin2 = nullptr, *EdHasu2 = nullptr;
    QLabel *StTan = nullptr, *LKouNo7 = nullptr, *LKouName7 = nullptr;
    QLabel *Label1 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QPushButton *BtDsp = nullptr, *Button1 = nullptr, *Button2 = nullptr;

  private:
    TFrmMis& mWindow;
    std::vector<std::unique_ptr<int>> mNodeData;
};

class TFrHinFnd : public QDialog {
  public:
    explicit TFrHinFnd(TFrmMis& window);

    void Rg1Click();
    void BtNextClick();
    void BtPrevClick();

    QLineEdit* EdMei = nullptr;
    QCheckBox* Cb1 = nullptr;
    QRadioButton *Rg1Shown = nullptr, *Rg1Whole = nullptr;
    QPushButton *BtNext = nullptr, *BtPrev = nullptr, *Button2 = nullptr;
    int findCnt() const { return mFinder.findCnt; }

  private:
    void step(bool forward);
    void show(const qe::LinePos& hit);

    TFrmMis& mWindow;
    qe::HinFinder mFinder;
};

// Which lines the zero-line deletion removes.
class TFrDelMei : public QDialog {
  public:
    explicit TFrDelMei(QWidget* owner);
    void CbSuClick();

    QCheckBox *CbSu = nullptr, *CbTan = nullptr;
    QPushButton *BtOk = nullptr, *Button2 = nullptr;
};

namespace qe {
// The estimate window's commands 金額設定 and 品名検索.
void RunKinSet(TFrmMis& window);
void RunHinFind(TFrmMis& window);
}  // namespace qe
