// The amounts of one line record from its quantities and prices, and its labour-factor
// quantities: what the estimate window runs whenever a quantity, price or unit of a line is
// assigned, and what the full recalculation runs for every line. No widget code: the window
// hands in its cursors and the estimate's rules.
#pragma once
#include <QString>
#include <array>
#include <functional>

#include "data/TableLayouts.h"
#include "platform/Currency.h"

namespace qe {

namespace db {
class Table;
}
class TFrmDbm;

struct LineCalcRules {
    QString misNo;    // the estimate the line belongs to (a new line has no fMisNo yet)
    int kinHa = 0;    // amount rounding mode (mKinha)
    int taniPer = 0;  // 1: a unit of "%" divides the amounts of item lines by 100 (mTaniPer)
    int gSyori = 1;   // 1: cost amounts use the cost quantity; else the quantity
};

// Recomputes the amounts of the current record of mei, which must be in edit or insert state.
// A link line takes the totals of its construction item, looked up on kbn (kbn keeps its
// position); an item line has its amount split into the cost classes by dbm.
// Every number goes through the checked writer: a product beyond a field or beyond the
// currency range raises the range error and the field keeps its value.
void MeisaiKinCalc(db::Table& mei, db::Table& kbn, const LineCalcRules& rules, TFrmDbm& dbm);

// fBuKin := fMSu x fKake and fBuGen := fGSu x fKake (to four decimals), for item lines only.
void MeisaiBuKakeCalc(db::Table& mei);

// One line amount: the product brought to a ten-thousandth, then rounded to whole units by
// the amount rounding mode.
Currency LineAmount(int kinHa, Currency a, Currency b);

// The amounts of a priced line from its quantity q, cost quantity g0 and unit prices, before
// the per-cent rule.
struct LineAmounts {
    Currency kin, souKin, teiKin, gen;
};
LineAmounts LineAmountsOf(const LineCalcRules& rules, Currency q, Currency g0, Currency tan,
                          Currency souTan, Currency teiTan, Currency cost);

// What a link line takes from the totals of its item: its cost classes (the amount run from
// the third on), the quantities of the labour factors, the tax and the payment.
struct LinkItemTotals {
    std::array<Currency, kAmountFieldCount> run{};  // fTKin, fTGen, then the cost classes
    double kake1 = 0, kake2 = 0, kakeF1 = 0, kakeF2 = 0;
    Currency zei, nyukin;
};
struct LinkLineParts {
    std::array<Currency, kAmountFieldCount> run{};  // from the third on
    double masTan = 0, masGen = 0, kake4 = 0, kake5 = 0;
    Currency zei, tanStr;
};
LinkLineParts LinkPartsOf(const LineCalcRules& rules, Currency q, Currency g0,
                          const LinkItemTotals& item);

// The trimmed unit is the per-cent unit ("%" or "％").
bool IsPercentUnit(const QString& unit);

}  // namespace qe

namespace qe {

// The field rules of a line cursor: quantities, prices and the list price recompute the
// amounts and the labour-factor quantities, the unit the amounts, the factor the labour-factor
// quantities. rules is asked at every run (the estimate's rounding may change).
void AttachLineCalc(db::Table& mei, db::Table& kbn, std::function<LineCalcRules()> rules,
                    TFrmDbm& dbm);

}  // namespace qe
