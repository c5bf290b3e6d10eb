// Plain routines shared by the whole program: the one rounding of every amount, unit price,
// quantity and tax; two text cleaners; the texts of the input help of the estimate window's
// fields (the window shows them); and the evaluator of the small arithmetic expressions typed
// into numeric cells.
#pragma once
#include <QString>
#include <optional>

#include "platform/Currency.h"

namespace qe {

// Modes 0 and 1 half up, 2 down, 3 up, anything else no rounding; symmetric about zero.
// A negative decimal count rounds to whole units.
double RoundAmount(int mode, int decimals, Currency value);
// RoundAmount of value raised by percent per cent (brought back to a ten-thousandth first).
double RoundWithRate(int mode, int decimals, int percent, Currency value);
// A computed unit price rounded at a position: -1 (or below) at the unit-price decimals,
// p >= 0 to a multiple of 10^p. The value is divided first and rounded once, so that a price
// just under a half of the step never becomes a half by an earlier rounding.
double RoundUnitPrice(int mode, int position, int decimals, double value);
// The band of a unit price for its rounding place: 0 for 0 to 99, 1 for 100 to 999 ... 5 for
// 1,000,000 to lastTop, ends included; -1 outside them (a fraction between two bands is in none).
int UnitPriceBand(double price, double lastTop);

void DelComma(QString& text);
void DelZenkakuSpace(QString& text);

// The input help of an estimate-window field (codes 0..68; empty for codes without text).
QString FieldHelpText(int code);
// The key help of the field. lineEditFlag: the estimate window's wEditFLG is 1; lineBrowse:
// its line data source is in browse state.
QString FieldKeyHelp(int code, bool lineEditFlag, bool lineBrowse);

// 1 when the expression is malformed (unbalanced parentheses, two operators in a row), else 0.
int CheckShiki(const QString& text);
// The value of an expression of numbers, + - * / and parentheses. Division by zero warns and
// makes the part it is in 0; text that cannot be evaluated gives 0.
double CalcShiki(const QString& text);
// The same, but nothing for text that cannot be evaluated, which CalcShiki takes for 0.
std::optional<double> ReadShiki(const QString& text);
// The value of characters first..last (1-based, inclusive) of a text without parentheses;
// "A" + digit stands for a group already evaluated by CalcShiki.
double CalcShikiFlat(const QString& text, int first, int last);

}  // namespace qe
