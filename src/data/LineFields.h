// What each line field accepts when typed and what the grid shows for it: formulas and ranges
// of quantities and prices, the tax-inclusive unit price, codes of units, item names,
// suppliers and item kinds, and the display forms of numbers and row ranges. The rules run on
// an estimate's line cursor; the window answers the few questions about its screen.
#pragma once
#include <QString>
#include <cstdint>

namespace qe {

namespace db {
class Table;
}
class IEstimateContext;
class TFrmDbm;

// The window as the field rules see it.
class ILineFieldHost {
  public:
    virtual ~ILineFieldHost() = default;
    virtual bool TableForm() const = 0;          // "表形式で入力(&N)" is checked
    virtual bool FukuBulk() const = 0;           // "複合単価一括修正(&P)" is checked
    virtual int CodeMode() const = 0;            // KouFLG: 0 a link line is being entered
    virtual bool CostQuantityShown() const = 0;  // the grid has an fGSu column
    virtual int InsGyoNo() const = 0;            // row of the line being inserted
    // errIX: the grid column of a refused entry, 999 when none is pending.
    virtual void SetErrIX(int column) = 0;
    virtual int ColumnOf(const QString& field) const = 0;
    virtual QString Label(const QString& field) const = 0;
    // An item kind or supplier was accepted (the code guide and an open line-properties
    // dialog follow it). kindName is empty for a kind that is not in the master.
    virtual void KindEntered(int kind, const QString& kindName) {
        (void)kind;
        (void)kindName;
    }
    virtual void SupplierEntered(int code) { (void)code; }
};

// Attaches the typed-text and display rules to the estimate's line cursor. The amount rules
// (AttachLineCalc) stay as they are: a stored quantity or price still recomputes the line.
void AttachLineFieldRules(IEstimateContext& est, ILineFieldHost& host, TFrmDbm& dbm);

// False when table-form input is on and the field of this line may not be typed into.
bool CanEditMeiField(db::Table& mei, const QString& field, bool tableForm);
// False for a field of this line whose typed text table-form input ignores: its cell takes no
// typing, so that nothing the user typed is dropped without a word.
bool LineFieldTakesTyping(db::Table& mei, const QString& field, bool tableForm);
// A line that gets a value before it has a code takes the settings' default code and kind.
void SetDefaultHinCD(db::Table& mei, TFrmDbm& dbm);
// Recomputes the unit price and cost of a composite-price line from its kind's formula.
void RecalcFukuTanka(IEstimateContext& est, int16_t priceSwitch, TFrmDbm& dbm);

// A composite formula with its letters spelled out ("A*C" with factor 2 chosen is "単価*歩1";
// "T" stands for the chosen factor kake1).
QString SpellFukuFormula(const QString& formula, int kake1);
// What the composite-price columns show for a line: which 0 the formula number (fFTanCD),
// 1 and 2 the unit-price and cost formulas (fFSiki1, fFSiki2), looked up through the line's
// item kind. Empty on other lines and for a kind or formula that is not in the masters.
QString FukuColumnText(TFrmDbm& dbm, int gyoKu, int hinsyu, int kake1, int which);

// A typed number: commas removed when asked, a leading operator continuing the field's current
// value ("*3" on 2.5 is 7.5, on an empty field 0). False for a malformed formula.
bool EvalTypedNumber(const QString& typed, const QString& current, bool removeCommas,
                     double& value);

}  // namespace qe
