// The percentage and labour-cost dialogs of the estimate window: each computes one number from
// the shown item's lines and hands it back in RetKin; the window writes it into the current
// cell. None of them changes a line itself.
#pragma once
#include <QDialog>
#include <array>
#include <vector>

#include "data/LineRange.h"
#include "data/LineTools.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFrmMis;

namespace qe {

// The posted lines of the window's shown item, in line order.
std::vector<ToolLine> ShownToolLines(TFrmMis& window);
// The header's unit-price rounding at the unit-price decimals.
ToolRounding PriceRounding(TFrmMis& window);

// 範囲×％: a range total times a percentage or a labour unit price.
class TFrmKei1 : public QDialog {
  public:
    explicit TFrmKei1(TFrmMis& window);
    void SetRange(const LineRange& range);
    void Combo1Change();
    void CbRou1Change();
    void Edit3Change();
    void Button3Click();
    void OkClick();

    QLabel *LStrGyo = nullptr, *LEndGyo = nullptr, *LSu = nullptr, *LSiki = nullptr,
           *LKin = nullptr;
    QComboBox *Combo1 = nullptr, *CbRou1 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* Button3 = nullptr;
    double RetKin = 0;
    int myIndex = 0;

  private:
    TFrmMis& mWindow;
    LineRange mRange;
    RangeTotals mTotals{};
    std::array<double, 5> myRoum{};
};

// 合計×％: a total of the whole item times a percentage.
class TFrmKei2 : public QDialog {
  public:
    explicit TFrmKei2(TFrmMis& window);
    void SetActiveMei();
    void Combo1Change();
    void Edit3Change();
    void OkClick();

    QComboBox* Combo1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit3 = nullptr;
    QLabel* LKin = nullptr;
    double RetKin = 0;

  private:
    TFrmMis& mWindow;
    ItemTotals mTotals{};
};

// 金額×％ ... 歩掛×: one value of the line times a percentage or a factor.
class TFrmKei3 : public QDialog {
  public:
    enum class Use { Amount, UnitPrice, Cost, ListPrice, Factor };
    TFrmKei3(TFrmMis& window, Use use);
    void Combo1Change();
    void EditChange();
    void OkClick();

    QLabel *LTitle = nullptr, *Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
    double RetKin = 0;

  private:
    bool percent() const;
    Use mUse;
    TFrmMis& mWindow;
};

// 労務費: a labour-factor total of the item times a labour unit price.
class TFrmRoum1 : public QDialog {
  public:
    explicit TFrmRoum1(TFrmMis& window);
    void RoumKeisan();
    void Combo1Change();
    void Combo2Change();
    void EditChange();
    void OkClick();

    QComboBox *Combo1 = nullptr, *Combo2 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QLabel* LKin = nullptr;
    double RetKin = 0;

  private:
    TFrmMis& mWindow;
    LabourTotals mTotals{};
    std::array<double, 5> mPrices{};
};

// The commands: each opens its dialog and on OK writes RetKin into the current cell.
void RunKei1(TFrmMis& window);
void RunKei2(TFrmMis& window);
void RunKei3(TFrmMis& window, TFrmKei3::Use use);
void RunRoum1(TFrmMis& window);

}  // namespace qe
