// Bringing a construction item (or the whole estimate) to a typed total by scaling the unit
// prices, or the unit costs, of its changeable lines by one factor. No widget code: the dialog
// and its trial run hand in the estimate key, the shown item and the choices.
//
//   KinSetCalc calc(dbm, choice, KinSetRulesOf(dbm, misNo));
//   const double f = calc.CalcRitsu(misNo, kouNo, target);
//   if (f > 0) calc.Adjust(misNo, kouNo, f, target);
#pragma once
#include <QString>
#include <array>
#include <optional>
#include <set>

#include "platform/Currency.h"

namespace qe {

class TFrmDbm;
namespace db {
class Table;
}

// One "金額変更しない" row: 0 stands for an empty edit.
struct KinSetRow {
    int hinsyu = 0;
    int hinCD = 0;
};

struct KinSetChoice {
    int mode = 0;                // 0 unit prices (見積計), 1 unit costs (原価計)
    std::array<int, 6> bands{};  // item index of each price band's rounding list
    std::array<KinSetRow, 5> rows{};
};

// The estimate's rules the adjustment rounds with.
struct KinSetRules {
    int kinHa = 1;    // amount rounding (the window's mKinha)
    int taniPer = 0;  // 1: a "%" unit divides the amounts by 100
    int gSyori = 1;   // 1: costs use the cost quantity
    int tanSyo = 1;   // unit-price decimals
    int hasu = 1;     // unit-price rounding (header fHasu)
    int zRitsu = 0;   // tax rate (header fZRitsu)
    int zHasu = 1;    // tax rounding (header fZHasu)
    int haHin = 0;    // the remainder line's item kind and code (settings fHaHin, fHaHinCD)
    int haHinCD = 0;
};

// The header's rounding and tax, the process-wide decimals and cost rule, and the settings'
// remainder line, for estimate misNo.
KinSetRules KinSetRulesOf(TFrmDbm& dbm, const QString& misNo, int kinHa, int taniPer);

// The current totals of item kouNo (0: the estimate): [0] the estimate amount without tax,
// [1] the cost.
std::array<Currency, 2> KinNowOf(TFrmDbm& dbm, const QString& misNo, int kouNo);

class KinSetCalc {
  public:
    KinSetCalc(TFrmDbm& dbm, const KinSetChoice& choice, const KinSetRules& rules);

    // False when the line matches a used exclusion row and keeps its price.
    bool IsChangeHin(int hinsyu, int hinCD) const;
    // The rounding place of a new price by the band of the old one: -1 for the unit-price
    // decimals (初期設定, or a price outside every band), else the power of ten.
    int GetTankaKeta(double price) const;
    // The old price scaled by factor and rounded at its band's place.
    Currency NewPrice(Currency price, double factor) const;

    // The factor that brings item kouNo of estimate misNo to target; 0 when no factor can
    // (no changeable amount, or the target lies at or below the part that cannot change).
    double CalcRitsu(const QString& misNo, int kouNo, Currency target);
    // The amount of item kouNo (through its link lines) that the factor cannot touch.
    Currency Excluded(const QString& misNo, int kouNo);

    // Scales item kouNo of the estimate with key, and every item below it, by factor; the
    // remainder line takes up what rounding left; the totals are carried up to the header.
    // True when the header's totals were rewritten: a window showing them re-reads its header.
    bool Adjust(const QString& key, int kouNo, double factor, Currency target);

    // The estimate's header as its window holds it (the tax rate and rounding of the
    // subtotals); none: the data module's row.
    db::Table* Header = nullptr;

    // Why the last CalcRitsu gave no factor.
    enum class Stop { None, NothingToChange, BelowFixed };
    Stop LastStop = Stop::None;

    // The remainder line met first (kept for a later run of the same dialog).
    int HasuKouNo = 0;
    int HasuGyoNo = 0;

  private:
    struct PriceWriter;
    // Amount, tax-included amount, material and tax, of a line or an item's lines (cost: cost
    // and material cost only).
    using Parts = std::array<Currency, 4>;
    void ChangeTanka(PriceWriter& writer, const QString& key, int kouNo, int shownKouNo,
                     double factor, std::set<int>& visited);
    void WriteItemTotals(PriceWriter& writer, const QString& key, int kouNo, bool rangeRows,
                         const Parts* known);
    void Remainder(const QString& key, int kouNo, Currency target);
    Currency excluded(const QString& misNo, int kouNo, std::set<int>& visited);
    bool changeable(int hinCD, int hinsyu) const;

    TFrmDbm& mDbm;
    KinSetChoice mChoice;
    KinSetRules mRules;
};

// "kinset.dat": the band choices and the ten exclusion texts (kind, code for rows 1 to 5).
struct KinSetFile {
    std::array<int, 6> bands{};
    std::array<QString, 10> codes;
};
// Nothing when the file is missing, unreadable, over the cap or not two lines of six numbers
// and ten texts.
std::optional<KinSetFile> ReadKinSetFile(const QString& fileName);
// Replaces the file as every settings file is written (platform/SettingsFile.h); false when
// it failed.
bool WriteKinSetFile(const QString& fileName, const KinSetFile& file);

}  // namespace qe
