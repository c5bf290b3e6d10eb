// The browser's column chooser: which of the 25 list columns are shown, in which order and
// how wide. Works on copies of the browser's arrays and gives them back only on "OK".
#pragma once
#include <QDialog>
#include <QListWidget>
#include <functional>

#include "store/DirSel4List.h"

class QLineEdit;
class QPushButton;
class QToolButton;

// The shown list: a column dragged onto another moves to its place, onto empty space to the
// end; only drags that start in this list are taken.
class TShownColumnList : public QListWidget {
  public:
    explicit TShownColumnList(QWidget* parent) : QListWidget(parent) {}
    std::function<void(int from, int to)> onMove;

  protected:
    void dropEvent(QDropEvent* event) override;
};

class TFrmHyoIni : public QDialog {
  public:
    // Shows the dialog modally on the three arrays; true after "OK", when the arrays hold the
    // new layout. The modal run goes through the shared choosers.
    static bool Execute(QWidget* AOwner, qe::TColVisibleArray& AVisible, qe::TColWidthArray& AWidth,
                        qe::TColOrderArray& AOrder);

    explicit TFrmHyoIni(QWidget* parent = nullptr);

    QListWidget* LSrc1 = nullptr;
    TShownColumnList* LDis1 = nullptr;
    QToolButton *BtnIn = nullptr, *BtnOut = nullptr, *BtnUp = nullptr, *BtnDown = nullptr;
    QLineEdit* eHaba = nullptr;
    QPushButton *BtnRes = nullptr, *BtnViewOk = nullptr, *BtnCan = nullptr;

    qe::TColVisibleArray FVisible{};
    qe::TColOrderArray FOrder{};
    qe::TColWidthArray FWidth{};
    int FCurrentCol = 0;

    void SetArrays(const qe::TColVisibleArray& v, const qe::TColWidthArray& w,
                   const qe::TColOrderArray& o);
    void FillShown();
    void BtnInClick();
    void BtnOutClick();
    void BtnUpClick();
    void BtnDownClick();
    void BtnResClick();
    void MoveShown(int from, int to);
    void ListClick();      // after a click in either list: the current column and its width
    void eHabaExit();      // a typed width of 1 to 2000 replaces the current column's
    void ConfirmLayout();  // what "OK" does to the dialog's arrays
    void UpdateButtons();

  private:
    static int ColumnOfName(const QString& name);
    int ShownRow(int col) const;
    void EnsureFileNameShown();
    void SelectShown(int row);
    void ShowWidth();
};
