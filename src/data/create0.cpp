/*
 * Keeps the work-table definitions in one static list, built on first use, and creates them in
 * that order in the database object given to the constructor.
 */
#include "data/create0.h"

#include "data/TableLayouts.h"
#include "db/Database.h"

namespace qe {

const std::vector<db::TableDef>& TFrCreate1::Layouts() {
    static const std::vector<db::TableDef> layouts{
        LayoutKen(), LayoutWKen(), LayoutMei(),  LayoutWMei(), LayoutKbn(), LayoutWKbn(),
        LayoutMem(), LayoutGrd(),  LayoutMLog(), LayoutPMei(), LayoutRep(), LayoutWVtoT(),
    };
    return layouts;
}

void TFrCreate1::CreateData0() {
    for (const db::TableDef& def : Layouts()) mWork.CreateTable(def);
}

}  // namespace qe
