// What an accepted code writes into a line: an item of the item master with its prices at the
// customer's rate, a link line carrying the totals of its construction item, or a heading,
// subtotal, tax, comment or payment row. The estimate window calls it from the validation of
// the code field; it runs on any line cursor, so tests drive it without a window.
#pragma once
#include <QString>

namespace qe {

namespace db {
class Table;
}
class TFrmDbm;

struct LineFillContext {
    QString misNo;
    int kouNo = 0;  // the construction item whose lines the cursor shows
    int row = 0;    // the line's row (fGyoNo, or the row a new line will take)
    int mode = 1;   // code-entry mode (KouFLG): 0 link line, else item code
    bool takeOverAccepted = false;
    bool editState = false;  // a code entered again on an existing line
    bool protectOn = false;  // "品名マスター呼び出し時、上書き項目を制限" is checked
    QString protectedFields;  // the settings' list of fields an item lookup must not overwrite
    bool fukuMode = false;    // "複合単価(&F)" is checked
    bool fukuBulk = false;    // "複合単価一括修正(&P)" is checked
    // Set by the fill: the item is a set (fSetFlg "1"). The line holds what an item line holds
    // up to its part number and waits for its children (SetExpand.h); the caller asks the
    // number of sets.
    bool setItem = false;
};

// The validation of fHinCD on the current record of mei (edit or insert state). kbn is looked
// up for link lines, ken stands on the estimate's header. ctx.mode becomes 2 for item codes and
// special rows; ctx.setItem tells a set. Every assignment to a quantity, price or unit runs
// that field's validation.
void FillLineFromCode(db::Table& mei, db::Table& kbn, db::Table& ken, LineFillContext& ctx,
                      TFrmDbm& dbm);

// The labour-factor choice for the line's item kind: on OK the line takes the chosen factor,
// its number and name, and a checked "default" box makes it the default (gKakeKu and the
// settings' fKakeKu). Returns the chosen number, 0 when cancelled.
int SelectLineKake(db::Table& mei, TFrmDbm& dbm);

// The line's picture := the picture of the item master row hin stands on.
void CopyItemImage(db::Table& mei, db::Table& hin);

}  // namespace qe
