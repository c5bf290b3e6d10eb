// The layout lists by database and the lookup by file name.
#include "data/TableLayouts.h"

#include "data/create0.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

const std::vector<TableDef>& WorkTableLayouts() {
    // Built on the first call and kept until the program ends, so the pointers that Layout returns
    // into these lists stay valid.
    static const std::vector<TableDef> layouts = [] {
        std::vector<TableDef> all = TFrCreate1::Layouts();
        // The staging layouts come after the builder's own; callers get them in this order.
        for (auto* make : {LayoutKKen, LayoutKMei, LayoutKKbn, LayoutKRep, LayoutKMem})
            all.push_back(make());
        return all;
    }();
    return layouts;
}

const std::vector<TableDef>& SharedTableLayouts() {
    static const std::vector<TableDef> layouts{LayoutDrv(), LayoutHik(), LayoutVtoT(),
                                               LayoutTaniTbl()};
    return layouts;
}

const std::vector<TableDef>& MasterTableLayouts() {
    static const std::vector<TableDef> layouts{
        LayoutTis(), LayoutGrp(), LayoutTnt(), LayoutBco(), LayoutMbc(),
        LayoutKom(), LayoutTan(), LayoutHat(), LayoutSya(), LayoutKis(),
        LayoutFuk(), LayoutHsy(), LayoutJMe(), LayoutPrh(), LayoutRki(),
    };
    return layouts;
}

const std::vector<TableDef>& ItemMasterLayouts() {
    static const std::vector<TableDef> layouts{LayoutHin(), LayoutHme(), LayoutSet()};
    return layouts;
}

// Searches the four lists in turn and returns the first match.
const TableDef* Layout(QStringView fileName) {
    for (const auto* list :
         {&WorkTableLayouts(), &SharedTableLayouts(), &MasterTableLayouts(), &ItemMasterLayouts()})
        for (const auto& def : *list)
            if (def.fileName.compare(fileName, Qt::CaseInsensitive) == 0) return &def;
    return nullptr;
}

// M10WVtoT.DB and the P2 and P3 staging files are not in this list.
QStringList StartupEmptiedFiles() {
    return {u"M10KENMEI.DB"_s, u"M10KBN.DB"_s,    u"M9MEISAI.DB"_s,   u"M9memo.db"_s,
            u"M7Grid.DB"_s,    u"M10MisLog.db"_s, u"M10RepName.DB"_s, u"M10WKEN.DB"_s,
            u"M9WMEI.DB"_s,    u"M10WKBN.DB"_s,   u"M10PrtMei.DB"_s};
}

int AmountRunStart(const TableDef& def) {
    // Construction items name the first field fTKin; fKin is tried only when that is missing.
    int start = def.fieldIndex(u"fTKin"_s);
    if (start < 0) start = def.fieldIndex(u"fKin"_s);
    // The run must fit: the header's starts at index 47, and 47 + 18 = 65 is within its 114
    // fields.
    if (start < 0 || start + kAmountFieldCount > int(def.fields.size())) return -1;
    // The first field may be text (lines); the other seventeen are always numbers.
    for (int i = start + 1; i < start + kAmountFieldCount; ++i) {
        // The name alone is not enough: the print copy has fKin at index 16, but fBikou two fields
        // on is text, so it gives -1.
        const auto type = def.fields[size_t(i)].type;
        if (type != db::FieldType::Number && type != db::FieldType::Money) return -1;
    }
    return start;
}

}  // namespace qe
