// The range sort of the estimate window: the lines of a range reordered by kind, code, unit
// price and unit cost, optionally folding equal lines into one.
#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "data/LineRange.h"

class TFrmMis;

class TFrmSort1 : public QDialog {
  public:
    explicit TFrmSort1(TFrmMis& window);

    // The range shown in the labels; a last line above the number of lines becomes that number.
    void SetRange(const qe::LineRange& range);
    qe::LineRange Range() const { return mRange; }
    // 範囲変更: asks again with a fresh range dialog.
    void Button3Click();
    // OK: sorts (and folds) inside one undoable change, then closes.
    void Button1Click();

    QLabel *LStrGyo = nullptr, *LEndGyo = nullptr;
    QCheckBox* CBox1 = nullptr;
    QPushButton *Button3 = nullptr, *Button1 = nullptr, *Button2 = nullptr;

  private:
    TFrmMis& mWindow;
    qe::LineRange mRange;
};

namespace qe {
// The window's "ソート": the range from the grid's selection, asked with the range dialog, then
// the sort dialog.
void RunSort(TFrmMis& window);
}  // namespace qe
