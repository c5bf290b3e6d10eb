// "印刷で枠に入りきらない項目の編集": the line texts that did not fit their frames when the
// estimate was printed, edited in the printing font over a box as wide as the frame on paper;
// a confirmed row is written back into the estimate's line.
#pragma once
#include <QDialog>
#include <QPushButton>
#include <QTableView>

#include "db/Table.h"
#include "db/TableModel.h"

class TFrmMis;

class TFrPrtOver : public QDialog {
    Q_OBJECT
  public:
    // FormCreate: opens the print copy of the lines.
    explicit TFrPrtOver(TFrmMis& window);
    ~TFrPrtOver() override;  // FormClose

    // The rows of the window's estimate; the second and third name columns only when a row
    // has such a part.
    void SetEditKoumoku();
    void BtPostClick();
    void btCancelClick();
    void BtCloseClick();
    // Shows the row's line in the estimate window.
    void BtMeiClick();

    // The text number of a field (1 fMei, 2 fMei2, 3 fMei3, 4 fBikou, 5 fBikou2, 6 fHinban),
    // 0 for any other.
    static int TextNumber(const QString& field);
    // The frame's width on screen: fOverP (0.1 mm) at dpi, plus 5 pixels of margin.
    static int FrameBoxPixels(int overP, double dpi);
    // The line's name from the printed parts: empty parts add nothing.
    static QString JoinName(const QString& mei, const QString& mei2, const QString& mei3);

    // The text number painted for a cell (0: drawn plainly).
    int CellTextNumber(const QModelIndex& index) const;
    double Dpi() const;
    void SetDpi(double dpi) { mDpi = dpi; }

    qe::db::Table& TblPMei() { return mTblPMei; }
    qe::db::TableModel* Model() const { return mModel; }
    QTableView* DBGrid1 = nullptr;
    QPushButton *BtMei = nullptr, *BtPost = nullptr, *btCancel = nullptr, *BtClose = nullptr;

  private:
    void TblPMeiAfterPost();
    void DsrPMeiStateChange();
    void DsrPMeiDataChange();
    void updateReadOnly();

    TFrmMis& mWindow;
    qe::db::Table mTblPMei;
    qe::db::TableModel* mModel = nullptr;
    double mDpi = 0;
};
