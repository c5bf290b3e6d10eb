// The data module's seam (platform/Choosers.h tells how the seams go): the labour-factor
// question that a calculation may have to ask. The engine and the editor ask it through
// ChooseKake, so that they run in tests without a window; the main window wires the dialog
// TFrSelKake in, tests answer in dataChoosers().kake.
#pragma once
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/Choosers.h"
#include "platform/Currency.h"

namespace qe {

namespace db {
class Table;
}

struct KakeRequest {
    int16_t myHsyCD = 0;  // item kind whose factor names are listed
    int TblMeiSW = 0;     // 4: the line is the current row of FrmDbm->TblMei4, else line's
    db::Table* line = nullptr;  // the line whose code, name and factors the dialog shows
    QString myHinCD;      // not used by the dialog; kept for callers
    QString msg1;         // LbMsg1 and LbMsg2; empty leaves the dialog's own text
    QString msg2;
    bool cancelVisible = true;  // false: only OK closes the dialog
};

struct KakeChoice {
    bool accepted = false;  // OK (false: cancelled or no chooser installed)
    int row = 0;            // the grid's current row, 1 to 5
    int16_t SelCD = 0;      // the row number, 0 when the row's value cell was empty
    Currency SelValue;
    Currency MasValue;
    QString SelName;
    bool makeDefault = false;  // "ﾃﾞﾌｫﾙﾄにする" was checked
};

using KakeQuestion = std::function<KakeChoice(const KakeRequest& request)>;

// The questions; resetChoosers() empties them.
struct DataChoosers {
    KakeQuestion kake;
};
inline DataChoosers& dataChoosers() {
    return SeamOf<DataChoosers>();
}

// The dialogs the main window puts in at its start, asked when no question member answers.
struct DataWiring {
    KakeQuestion kake;
};
DataWiring& dataWiring();

// Asks dataChoosers().kake, else the wired dialog; without either the question counts as
// cancelled.
KakeChoice ChooseKake(const KakeRequest& request);

}  // namespace qe
