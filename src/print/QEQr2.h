// The material summary (材料集計表): the estimate window's summary grid printed row by row
// as it is shown, one printed row per grid row, with page numbers; it computes nothing.
#pragma once
#include "data/ZaiGridView.h"
#include "print/QEQr1.h"

namespace qe {

class TFrmQr2 : public TFrmQr1 {
  public:
    // grid: the summary rows as the window shows them (its first row is the first row
    // printed), taken when the run starts.
    TFrmQr2(TFrmDbm& dbm, ZaiGridView grid, QObject* parent = nullptr);
    ~TFrmQr2() override;

    // Refuses, before anything is drawn, a layout whose pages have no detail rows for the
    // rows to print: the message is shown and SilentAbort raised.
    void CheckGridRows(const QString& fileName);

    void PrintMyReport(PrintCanvas& canvas);
    void PrintHeadBand(int y);
    void PrintMeisaiRow(int y);
    void PrintFootBand(int y);
    void SetMeisaiLabels();

    // The grid row to print next, from 1.
    int StrCnt = 1;

  protected:
    // A run's start: the output begun, the first page white, the page and row counters reset.
    void StartRun(PrintCanvas& canvas);
    TFrmQr2(TFrmDbm& dbm, ZaiGridView grid, const QString& formName, QObject* parent);

    // Grid rows 1 to RowCount - 1 are the rows of the view.
    int RowCount() const { return int(mGrid.rows.size()) + 1; }
    QString Cell(int row, int column) const;
    int DetailDigit() const { return MisPageNumber > 1 && Pg2DFlg ? 2 : 1; }
    int FootDigit() const { return MisPageNumber > 1 && Pg2FFlg ? 2 : 1; }
    // The rows the run prints, for the refusal of empty pages.
    virtual int PrintedRows() const { return RowCount() - 1; }
    // The cells of row r from column 2 on, by their printing kinds, in the given order.
    void putCells(const DetailLabels& labels, int bandPage, int row, const int* columns, int n);
    void setRowSigns(int row);
    // The detail band of grid row StrCnt at y, its labels filled, coloured by the row's signs.
    void drawRow(int y);
    void clipRows(int y, int height, bool toBottom);

    ZaiGridView mGrid;
};

}  // namespace qe
