// The purchase order (発注書) for one supplier: the item rows of the supplier's material
// summary, numbered, under the supplier's code and name, with the running totals of amount,
// cost amount and man-hours at the foot of every page.
#pragma once
#include "platform/Currency.h"
#include "print/QEQr2.h"

namespace qe {

class TFrmQr6 : public TFrmQr2 {
  public:
    // supplier: the text of the window's supplier choice (code, a blank, the name).
    TFrmQr6(TFrmDbm& dbm, ZaiGridView grid, QString supplier, QObject* parent = nullptr);
    ~TFrmQr6() override;

    void PrintMyReport(PrintCanvas& canvas);
    void PrintHeadBand(int y);
    void PrintMeisaiRow(int y);
    void PrintFootBand(int y);
    void SetMeisaiLabels();
    void SetFootLabels();

    int GyoNo = 1;
    int16_t PrtHinsyu = 0;
    Currency wRuiKin, wRuiGen, wRuiKou;  // over every row printed so far
    Currency wPageKin;                   // the rows of the current page

  protected:
    int PrintedRows() const override;

  private:
    enum class RowKind { Heading, NoCode, Item };
    RowKind kindOf(int row) const;
    // Passes heading rows and rows without code from StrCnt on; false at the grid's end.
    bool skipToItem();
    bool itemsAfter(int row) const;

    QString mSupplier;
};

}  // namespace qe
