// The material summary of an estimate: every line of the chosen construction items multiplied
// up by the link quantities above it, lines of one code and price merged into rows, grouped by
// item kind with kind, group, expense-class and grand totals. No widgets: the summary page,
// the chart, the print and the export read the rows and the two totals lists it returns.
#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "platform/Currency.h"

namespace qe {

class TFrmDbm;

// The conditions of the summary, kept by the estimate window.
struct ZaiConditions {
    int Zai1FLG = 0;      // 1: labour hours from the cost quantity
    int Zai2FLG = 0;      // 1: compound-price lines at their master prices
    int ZaiMFlg = 0;      // 1: the same code and price under another name is another row
    int ZaiCD1 = 0;       // lines of this code are never merged (0: none)
    QStringList ZaiKNos;  // chosen construction items; empty: all items
};

enum class ZaiMode { Meisai = 0, Hinsyu = 1, HinDai = 2 };

struct ZaiRequest {
    QString misNo;
    ZaiConditions cond;
    ZaiMode mode = ZaiMode::Meisai;
    int hatCD = 0;    // only this supplier's lines; 0: every line
    int kinHa = 0;    // amount rounding of the estimate
    int taniPer = 0;  // 1: "%" rows divide their amounts by 100
    int gSyori = 1;   // 1: cost amounts from the cost quantity
    // Key of the print copy of the summarized lines (window name + "z"); empty: none written.
    QString printKey;
};

// The expense-class ranges and names of the settings record.
struct ZaiClassRanges {
    struct Range {
        bool set = false;
        double start = 0, end = 0;
    };
    std::array<Range, 15> ranges;   // 1 to 14
    std::array<QString, 5> bunMei;  // fBunMei1 to fBunMei4 (index 1 to 4)
    static ZaiClassRanges Load(TFrmDbm& dbm);
};
// The expense class of an item code: 1 labour, 2 expenses, 3 to 6 the named classes, 7 other;
// a code in no range is class 5.
int GetBunruiNo(const ZaiClassRanges& r, double code);
// Column 1 of a class subtotal row.
QString ZaiClassLabel(const ZaiClassRanges& r, int bunrui);

enum class ZaiRowKind {
    Heading,        // major group (code G x 100), or a kind row standing in for it
    Kind,           // item kind
    Item,           // merged lines
    ClassSubtotal,  // expense class subtotal
    KindTotal,      // "小　分　類  計"
    GroupTotal,     // "品  種  小  計"
    MaterialTotal,  // "材　料　費　小　計"
    ExpenseTotal,   // "経　費　合　計"
    GrandTotal,     // "合　  　    計"
};

struct ZaiSums {
    Currency kin, gen, teiKin, hours;
    ZaiSums& operator+=(const ZaiSums& o) {
        kin += o.kin;
        gen += o.gen;
        teiKin += o.teiKin;
        hours += o.hours;
        return *this;
    }
};

struct ZaiRow {
    ZaiRowKind kind = ZaiRowKind::Heading;
    QString code;  // column 0
    QString name;  // column 1
    bool hasSums = false;
    ZaiSums sums;  // columns 6, 8, 11, 18 (9 and 10 follow)
    // Item rows only.
    double msu = 0, gsu = 0;  // effective quantity and cost quantity
    QString tani;
    Currency tan, gen;  // unit price and unit cost
    double masTan = 0, masGen = 0, teiTan = 0;
    QString hinban, expCD1, expCD2, hatMei;
    int hatCD = 0;
    int hinsyu = 0;
    bool lumpSum = false;
    int lineCount = 0;
};

struct ZaiSummaryResult {
    std::vector<ZaiRow> rows;  // grid rows 1, 2, ...
    // Three texts (amount, cost, amount - cost) per slot: 0 materials, 1 labour, 2 expenses,
    // 3 to 6 the named classes, 7 other; empty where nothing occurred.
    QStringList classTotals;
    // Three texts per material group, in group order.
    QStringList groupTotals;
    int lines = 0;  // summarized lines (0: the grid stays empty)
    Currency totalKin, totalGen;
    // LKouNo2 and LKouName2; the name stays unset where the labels keep theirs.
    QString kouNoLabel;
    std::optional<QString> kouNameLabel;
};

// Runs the summary over the data module's tables; each is put back as it was found. Writes
// the print copy under printKey (its old rows are removed first).
ZaiSummaryResult BuildZaiSummary(TFrmDbm& dbm, const ZaiRequest& request);

// The 22 cells of a row as the summary grid shows them.
QStringList ZaiRowCells(const ZaiRow& row);
// "0.0" when the amount is 0, else the profit rate "##0.0".
QString ZaiProfitRate(Currency kin, Currency gen);

}  // namespace qe
