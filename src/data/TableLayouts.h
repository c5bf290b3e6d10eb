// The layouts of every table the program opens: the estimate work tables, copy buffers, print
// copy and import staging tables, the shared settings tables, the masters and the item master.
// Field order is binding: totals are added and copied by position over 18 consecutive fields.
#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

#include "db/TableDef.h"

namespace qe {

using db::TableDef;

// Work tables of the open estimates (private folder; emptied or rebuilt by the program).
TableDef LayoutKen();    // M10KENMEI.DB  estimate headers
TableDef LayoutWKen();   // M10WKEN.DB    copy buffer of a header
TableDef LayoutMei();    // M9MEISAI.DB   lines
TableDef LayoutWMei();   // M9WMEI.DB     copy buffer of lines
TableDef LayoutKbn();    // M10KBN.DB     construction items
TableDef LayoutWKbn();   // M10WKBN.DB    copy buffer of construction items
TableDef LayoutMem();    // M9memo.db     memo pages
TableDef LayoutGrd();    // M7Grid.DB     line-grid layout per display pattern
TableDef LayoutMLog();   // M10MisLog.db  save history
TableDef LayoutPMei();   // M10PrtMei.DB  print copy of the lines
TableDef LayoutRep();    // M10RepName.DB report layout per print pattern
TableDef LayoutWVtoT();  // M10WVtoT.DB   per-import expense-code pairs
TableDef LayoutKKen();   // P3KENMEI.DB   import staging: headers
TableDef LayoutKMei();   // P3MEISAI.DB   import staging: lines
TableDef LayoutKKbn();   // P2KBN.DB      import staging: construction items
TableDef LayoutKRep();   // P2RepName.DB  import staging: report names
TableDef LayoutKMem();   // P3Memo.DB     import staging: memo pages

// Tables shared by every user of the work folder (QEVOINI8).
TableDef LayoutDrv();      // M11drv.DB   the one settings record
TableDef LayoutHik();      // M9hink.DB   registered item masters
TableDef LayoutVtoT();     // M10VtoT.DB  expense-kind mapping of the import
TableDef LayoutTaniTbl();  // TaniTbl.db  price-book unit codes

// Masters (QEVOTBL8).
TableDef LayoutTis();  // M8TIS.DB     customers
TableDef LayoutGrp();  // M8GRP.DB     customer groups
TableDef LayoutTnt();  // M10TNT.DB    persons in charge
TableDef LayoutBco();  // M6BCO.DB     remarks
TableDef LayoutMbc();  // M8MBC.DB     line remarks
TableDef LayoutKom();  // M6KOM.DB     construction-item names
TableDef LayoutTan();  // M6TANI.DB    units
TableDef LayoutHat();  // M6HAT.db     suppliers
TableDef LayoutSya();  // M10SYA.db    own company
TableDef LayoutKis();  // M9KIS.DB     automatic-calculation formulas
TableDef LayoutFuk();  // M9FUK.DB     compound unit-price formulas
TableDef LayoutHsy();  // M7HINCD.DB   item kinds
TableDef LayoutJMe();  // M7JYOMEI.DB  condition names
TableDef LayoutPrh();  // M8PRH.db     line print headings
TableDef LayoutRki();  // M10Rki.db    eras

// Item master (QEVOHIN8), one set per item-master folder.
TableDef LayoutHin();  // M10HINMEI.DB items
TableDef LayoutHme();  // M9HIMST.DB   item classes
TableDef LayoutSet();  // M9HINSET.DB  set rows

// The layouts by database. Work tables: the builder's twelve in its order, then the five
// staging tables.
const std::vector<TableDef>& WorkTableLayouts();
const std::vector<TableDef>& SharedTableLayouts();
const std::vector<TableDef>& MasterTableLayouts();
const std::vector<TableDef>& ItemMasterLayouts();

// The layout of a table file, whatever the letter case of the name; nullptr when unknown.
const TableDef* Layout(QStringView fileName);

// Work tables emptied at start, in the order the data module empties them.
QStringList StartupEmptiedFiles();

// Amount runs: 18 consecutive fields (nine pairs of amount and cost) that totals are added
// and copied over by position.
inline constexpr int kAmountFieldCount = 18;
// Index of the first field of the run (fKin of headers and lines, fTKin of construction
// items); -1 when the table has no run.
int AmountRunStart(const TableDef& def);

}  // namespace qe
