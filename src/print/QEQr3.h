// The cost detail (原価明細書): every construction item's lines with their costs beside their
// prices, margins, labour factors, rate-based extras, class amounts and master prices, and at
// the foot of every page the item's totals of the lines printed so far.
#pragma once
#include <memory>
#include <vector>

#include "platform/Currency.h"
#include "print/QEQr1.h"

namespace qe {

namespace db {
class Table;
}

class TFrmQr3 : public TFrmQr1 {
  public:
    explicit TFrmQr3(TFrmDbm& dbm, QObject* parent = nullptr);
    ~TFrmQr3() override;

    // Runs the report onto canvas; TblKen on the estimate, TblKbn its items in print order.
    void PrintMyReport(PrintCanvas& canvas);

    bool SelectNextKou();
    void PrintHeadBand(int y);
    void PrintMeisaiRow(int y);
    void PrintFootBand(int y);
    void SetFootLabels();
    void SetMeisaiLabels();
    void SumSubtotalRange();

    // 0: the link lines' labour-factor totals without compound-price rows, 1 with them.
    int16_t BukakeSW = 0;

    // Item totals, reset by SelectNextKou.
    Currency wgKin2, wgKin, wgGen, wgKake1, wgKake2, wgZat1, wgZat2, wgZai1, wgZai2, wgRou1,
        wgRou2, wgKei1, wgKei2, wgTa11, wgTa12, wgTa21, wgTa22, wgTa31, wgTa32, wgTa41, wgTa42,
        wgTa1, wgTa2, wgMas1, wgMas2, wgMas3, wgMas4, wgTeiKin;
    // Totals of the current subtotal row's range.
    Currency wkKake1, wkKake2, wkZat1, wkZat2, wkMas1, wkMas2, wkMas3, wkMas4;

  private:
    // What a subtotal row adds of one factor line.
    struct FactorLine {
        int gyoNo = 0;
        bool link = false;
        Currency k1, k2;  // a link line's factors as the switch takes them
        Currency kake, msu, gsu, mtan, mgen, masTan, masGen, r1, r2, kin;
    };
    // The rows are set in the cursor's order from the item's first line on, so the lines a
    // subtotal covers have mostly been read already: it adds them from here instead of
    // reading them again.
    struct ReadLines {
        bool whole = false;  // every line of the item up to upTo is in lines
        int kouNo = 0;
        int upTo = 0;
        std::vector<FactorLine> lines;
    };
    void rememberLine(db::Table& mei, int K, FactorLine line);
    void addToSubtotal(const FactorLine& line);

    // The estimate's key and amount rounding, read once per run.
    void begin();
    void resetTotals();
    Currency byEstimate(Currency value) const;
    QString amountText(Currency value) const;
    int pattern() const { return EffectivePattern(); }
    // An item prints when its range holds lines, item 0 too.
    bool printsItem(int, bool hasLines) override { return hasLines; }

    std::unique_ptr<db::Table> TblMei9;  // the lines a subtotal row covers
    ReadLines mRead;
    int mKinha = 1;
};

}  // namespace qe
