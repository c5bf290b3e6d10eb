// How the cells of an item-master workbook the user edited become field values: sheet names,
// blank cells, texts, amounts and whole numbers, each refusal worded with its column's label.
#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "excel/XlsRead.h"
#include "platform/Currency.h"

namespace qe {

// The sheet of the classes, the sheet of one class's items, or a sheet the import passes over.
struct HinSheetName {
    enum Kind { Classes, Items, Other } kind = Other;
    int classNo = 0;  // Items: the class the name gives, not limited to 1..90
};
HinSheetName ParseClassSheetName(const QString& name);

bool VarIsBlank(const xls::ReadCell& cell);
// A decimal integer with an optional sign and nothing else.
std::optional<int> TextToInt(QStringView text);
// The cell as an amount, any sign, not rounded: a number cell as it is, a text read with '.'
// as decimal point and ',' grouping thousands; nothing when it is no number. Blank gives 0.
std::optional<Currency> CellAmount(const xls::ReadCell& cell);
// Empty for a blank cell; else its text with the blanks around it removed (a number gives its
// shortest decimal text).
QString VarToTrimStr(const xls::ReadCell& cell);
// Every cell blank or holding only blanks.
bool IsAllBlank(const std::vector<xls::ReadCell>& cells);

// False, with label + "の文字数が上限を超えています。", when the text is longer than max bytes
// in CP932 (a max below 1 takes any length); and with label + "に使用できない文字があります："
// and the characters named, when it holds one that CP932 cannot hold.
bool CheckAnsiLength(const QString& text, int max, const QString& label, QString& message);

// Halves to the even neighbour, on ten-thousandths: 0 or less decimals give a whole amount,
// 1 to 4 that many decimals, more keep the amount.
Currency RoundCurrencyDecimals(int decimals, Currency amount);

// An amount not below 0, rounded to `decimals` (kept when negative). A number cell is its
// number; a text is read with '.' as decimal point and ',' grouping thousands. A blank cell is 0.
bool ParseCurrencyCell(const xls::ReadCell& cell, const QString& label, int decimals,
                       QString& message, Currency& amount);
// A whole number not below 0 ("12.0" and "1,000" are whole; a blank cell is 0).
bool ParseIntCell(const xls::ReadCell& cell, const QString& label, int& number, QString& message);

}  // namespace qe
