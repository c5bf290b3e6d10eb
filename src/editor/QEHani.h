// The row-range dialogs of the estimate window: the range question of the selection, sort,
// percentage and subtotal commands (TFrmHani1), its filtered base (TFrmHani0) and the quantity
// sum into the line being edited (TFrmHani5). Also the key filter and the grid's selected
// range that the other range dialogs share.
#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <optional>

#include "data/LineRange.h"

class QVBoxLayout;
class TFrmMis;

namespace qe {

// Digits, Backspace, Enter and Esc pass, and the characters of extra; any other key beeps and
// is dropped. With oneDot a '.' passes only while the edit holds none.
class DigitKeyFilter : public QObject {
  public:
    explicit DigitKeyFilter(QObject* parent, QString extra = {}, bool oneDot = false)
        : QObject(parent), mExtra(std::move(extra)), mOneDot(oneDot) {}
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Filters the edit's keys; what an input method or a paste brings is held to the same
    // characters, full-width digits taken as digits.
    void Guard(QLineEdit* edit);

  private:
    QString mExtra;
    bool mOneDot;
};

// The smallest and the largest line number selected in the window's line grid; none when no
// row is selected.
std::optional<LineRange> SelectedLineRange(TFrmMis& window);
// The lines of the shown item.
int ShownLineCount(TFrmMis& window);
// Shows a range problem as its box kind (0 as an error, the others as warnings); false then.
bool ReportRangeProblem(RangeProblem problem);

}  // namespace qe

class TFrmHani1 : public QDialog {
  public:
    explicit TFrmHani1(TFrmMis& window);

    // Fixes the number of lines and hides the choice of the range.
    void SetMaxGyo(int maxGyo);
    void Rg1Click(int item);
    // OK: closes when the range passes the check, else says why and stays.
    void Button1Click();
    // The range after OK, 999 kept as typed.
    qe::LineRange Range() const;

    QLabel* Label1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QGroupBox* Rg1 = nullptr;
    std::array<QRadioButton*, 3> Rg1Items{};
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    int MaxGyo = 0;
    int myCurGyoNo = 0;
};

class TFrmHani0 : public QDialog {
  public:
    explicit TFrmHani0(QWidget* owner);

    void SetMaxGyo(int maxGyo) { mMaxGyo = maxGyo; }
    void CbAll1Click();
    // The check: StrGyo and EndGyo from the edits (a last line of 999 becomes the number of
    // lines); false after the message, with the focus on Edit1.
    bool CheckRange();
    virtual void Button1Click() { CheckRange(); }

    int StrGyo = 0, EndGyo = 0;
    QLabel* Label1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QCheckBox* CbAll1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

  protected:
    QVBoxLayout* mBody = nullptr;  // descendants add their boxes here

  private:
    int mMaxGyo = 0;
};

class TFrmHani5 : public TFrmHani0 {
  public:
    explicit TFrmHani5(TFrmMis& window);

    void CbTaniClick();
    // The sum of the range's quantities into fMSu of the line being edited; closes with OK.
    void Button1Click() override;

    QCheckBox* CbTani = nullptr;
    QLineEdit* EdTani = nullptr;

  private:
    TFrmMis& mWindow;
};

namespace qe {
// The window's "範囲指定": selects the rows of the asked range in the line grid.
void RunHaniSelect(TFrmMis& window);
// The window's "数量合計...".
void RunSuSum(TFrmMis& window);
}  // namespace qe
