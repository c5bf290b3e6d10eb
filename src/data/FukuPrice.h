// The compound unit price of one line: the formula row of its item kind, the labour factor that
// a "T" of a formula stands for, and the value "複合単価に変更" computes. Line entry, the formula
// lines, the recalculation and the change dialog share these, so that they agree.
#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace qe {

namespace db {
class Table;
}
class IEstimateContext;
class TFrmDbm;

// A row of the compound-formula master, texts trimmed.
struct FukuFormula {
    QString siki1, maru1;  // unit price and its rounding digit (empty: the rounding bands)
    QString siki2, maru2;  // unit cost
};

// The formula of an item kind (M7HINCD fFTanCD, then M9FUK); nullopt when either row is missing.
std::optional<FukuFormula> FukuFormulaOfKind(TFrmDbm& dbm, int hinsyu);

// The labour factor (1 to 5) a "T" of formula stands for on line: 1 with none of fMKake1 to
// fMKake5 set, its number with one set, and with several the labour-factor chooser's answer
// (tblMeiSW as in KakeRequest); nullopt when that question was cancelled.
std::optional<int> FukuFactorOf(db::Table& line, const QString& formula, int tblMeiSW = 0);

// formula with every "T" replaced by the letter of factor (C, D, Q, R, S for 1 to 5); any other
// factor leaves it as it is.
QString WithFukuFactor(QString formula, int factor);

// "複合単価に変更": the compound value of the current line of est, from the unit-price formula
// (unitPrice) or the cost formula, with master values (tankaSW 0) or input values (2). 0 when
// the line's kind has no formula; nullopt when the factor question was cancelled.
std::optional<double> ChgFukuValue(TFrmDbm& dbm, IEstimateContext& est, bool unitPrice,
                                   int16_t tankaSW);

}  // namespace qe
