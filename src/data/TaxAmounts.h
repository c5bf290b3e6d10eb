// The estimate's net amount, tax and gross by its tax processing (fZSyori), as the printed
// documents show them. Summaries, exports and the estimate browser take them from here, so
// that a tax-inclusive estimate reads the same everywhere.
#pragma once
#include <optional>

#include "platform/Currency.h"

namespace qe {

namespace db {
class Table;
}

enum ZeiSyori : int {
    kZeiAuto = 1,   // tax computed from the net amount
    kZeiLines = 2,  // tax rows in the lines; fZei holds their total
    kZeiKomi = 3,   // prices include tax; fSouKin is the gross
};

struct TaxAmounts {
    Currency net;
    Currency tax;
    Currency gross;
};

struct HeaderAmounts {
    int zSyori = 0;   // fZSyori
    int zRitsu = 0;   // fZRitsu, per cent
    int zHasu = 0;    // fZHasu, RoundAmount mode of the tax
    Currency kin;     // fKin
    Currency zei;     // fZei
    Currency souKin;  // fSouKin
};

// std::nullopt for a tax processing other than 1, 2 and 3. A result beyond the currency range
// raises AppError.
std::optional<TaxAmounts> CalcHeaderTax(const HeaderAmounts& h);

bool IsKnownTaxProcessing(int zSyori);

// As CalcHeaderTax; an unknown tax processing gives net, tax and gross 0, as the printed
// documents show it, so that no reader makes up its own amounts.
TaxAmounts HeaderTax(const HeaderAmounts& h);

// The amount the estimate's lines add up to: the tax-inclusive total where prices include tax,
// fKin otherwise, whatever the tax processing's net.
Currency LinesAmount(const HeaderAmounts& h);

// The header row's tax values and amounts as stored (fZSyori and fZHasu are text).
HeaderAmounts ReadHeaderAmounts(db::Table& header);
// HeaderTax of the header row the table stands on.
TaxAmounts HeaderTaxOf(db::Table& header);

}  // namespace qe
