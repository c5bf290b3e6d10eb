// Rules on the rows every estimate has, shared by the new estimate, the open, the load repair,
// the cover page and Save As: numeric nulls, the root construction item, the one estimate that
// holds a file, and the balance and rows an invoice carries over to the next one.
#pragma once
#include <QDateTime>
#include <QString>

#include "platform/Currency.h"

namespace qe {

namespace db {
class Field;
class Table;
}  // namespace db

// Every null field of the current row (in edit or insert state) of the kinds small integer,
// integer, float and currency becomes 0; the print colours fPrtColor1 and fPrtColor2 stay
// null ("no colour chosen").
void ZeroNumericNulls(db::Table& t);
// Whether ZeroNumericNulls makes the field 0 when it is null.
bool ZeroedWhenNull(const db::Field& f);

// Appends the root construction item (item 0, in use, its own parent, numeric fields 0) of
// estimate misNo to the item table unless it is there. kbn is opened when closed and left on
// its primary index, on the root row.
void EnsureRootItem(db::Table& kbn, const QString& misNo);

// One file is held by one estimate: when an estimate in the header table ken other than `except`
// belongs to fileName (its fPass leads to that file by any path), says "ﾌｧｲﾙ … は既に開かれて
// います" and gives true. ken is held and put back.
bool RefuseFileHeld(db::Table& ken, const QString& fileName, const QString& except = {});

// The amount an invoice bills, from its header row: the gross by its tax processing fZSyori
// ("1" the total fKin with its tax at fZRitsu per cent rounded by fZHasu to whole units, "2"
// the total, "3" the tax-inclusive total fSouKin), 0 for any other processing.
Currency BilledAmount(db::Table& header);
// The carry-over of the header row (in edit state) to the next invoice: the balance fZenSei
// becomes the previous balance less the payments plus the billed amount; payments go to 0.
void CarryOverBalance(db::Table& header);

// The carry-over of estimate key (the rows of an opened copy of an invoice) into the next
// one, on the header, line and item tables (each held and put back): the header carries the
// balance over and starts as a new order made at now (status "4", second date today, no edit
// or print date). deleteSW 0 removes every line and every item but the root; otherwise the
// item links (codes up to 999) and headings (91000) stay, numbered from 1 in each item in
// their order, and the other lines go. False, with nothing changed, when there is no header.
bool CarryOverEstimate(db::Table& ken, db::Table& mei, db::Table& kbn, const QString& key,
                       int deleteSW, const QDateTime& now);

}  // namespace qe
