#include "data/create0.h"

#include "data/TableLayouts.h"

namespace qe {

const std::vector<db::TableDef>& CreateData0Layouts() {
    static const std::vector<db::TableDef> layouts{
        LayoutKen(), LayoutWKen(), LayoutMei(),  LayoutWMei(), LayoutKbn(), LayoutWKbn(),
        LayoutMem(), LayoutGrd(),  LayoutMLog(), LayoutPMei(), LayoutRep(), LayoutWVtoT(),
    };
    return layouts;
}

}  // namespace qe
