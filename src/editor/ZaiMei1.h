// "材料集計　集計明細表示": the lines behind one row of the material summary, from the print
// copy the summary left, with the estimate window's line properties one button away.
#pragma once
#include <QDialog>
#include <QPushButton>
#include <QTableView>
#include <functional>

#include "db/Table.h"
#include "db/TableModel.h"

class TFrmMis;

class TFrZaiMei : public QDialog {
    Q_OBJECT
  public:
    explicit TFrZaiMei(TFrmMis& window);
    ~TFrZaiMei() override;  // FormClose

    // The lines the summary put into grid row myRow (fOverP1); for a lump-sum row only its
    // lump-sum lines. The row number alone decides: the row's code, kind and prices are the
    // same for all its lines by construction.
    void SetZairyoMode(int myRow, bool mySikiFlg);
    // "編集" and a double click: the window shows the line, its properties dialog opens, and
    // the list row takes the line's values when that dialog was confirmed.
    void BtEditClick();
    bool TblZMeiFilterRecord(qe::db::Table& t) const;

    // The stored numbers as the list shows them: "#,##0.###" for quantities, "#,##0.#" for
    // prices and amounts; an empty text and "0" are shown as stored.
    static QString QuantityText(const QString& stored);
    static QString PriceText(const QString& stored);

    // Opens the line-properties dialog on the window's current line; true when it was
    // confirmed. The window's own command unless a test puts another here.
    std::function<bool()> EditLine;

    qe::db::Table& TblZMei() { return mTblZMei; }
    qe::db::TableModel* Model() const { return mModel; }
    bool gSikiFlg = false;
    int gRow = 0;
    QPushButton *BtEdit = nullptr, *BtClose = nullptr;
    QTableView* DBGrid1 = nullptr;

  private:
    TFrmMis& mWindow;
    qe::db::Table mTblZMei;
    qe::db::TableModel* mModel = nullptr;
};
