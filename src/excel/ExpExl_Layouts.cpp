// The paper layouts of the estimate workbook as constant records.
#include "excel/ExpExl.h"

namespace qe {

namespace {

using T = CoverText;
constexpr int B = 2, C = 3, D = 4, E = 5, F = 6, G = 7, H = 8, I = 9, J = 10;

CoverCell cell(int row, int col, T text, bool company = false) {
    return {row, col, text, nullptr, company};
}
CoverCell literal(int row, int col, const char16_t* text) {
    return {row, col, T::Literal, text, false};
}
CellArea area(int row1, int col1, int row2, int col2) {
    return {row1, col1, row2, col2};
}
CellArea at(int row, int col) {
    return {row, col, row, col};
}
CoverFormat font(CellArea a, double size, bool company = false) {
    return {a, size, Align::None, false, company};
}
CoverFormat alignedCover(CellArea a, Align how, bool company = false) {
    return {a, 0, how, false, company};
}
CoverFormat merge(CellArea a, bool company = false) {
    return {a, 0, Align::None, true, company};
}

// A4 landscape, remarks in I:J; layout 0 splits the name into B:C and D.
TExcelLayout a4Landscape() {
    TExcelLayout l;
    l.paperSize = 9;
    l.orientation = 2;
    l.topMargin = 40;
    l.leftMargin = 40;
    l.rightMargin = 40;
    l.bottomMargin = 57;
    l.columnWidths = {1.13, 11, 23, 28, 11, 5, 10, 14, 4, 19.13};
    l.rowsFirst = 8;
    l.rowsLater = 24;
    l.rowsFirstMargin = 6;
    l.rowsLaterMargin = 22;
    l.coverRows = 20;
    l.firstDetailRow = 21;
    l.lastColumn = J;
    l.specColumn = D;
    l.quantityColumn = E;
    l.unitColumn = F;
    l.priceColumn = G;
    l.amountColumn = H;
    l.remarksColumn = I;
    l.nameMergeLast = D;
    l.nameMergeLastSplit = C;
    l.titleColumn = D;
    l.titleMergeFirst = D;
    l.titleMergeLast = G;
    l.sectionMergeFirst = B;
    l.sectionMergeLast = C;
    l.textColumns = {B, D, F, I};
    l.textColumnsSplit = {B, D, F, I};
    l.coverRowHeights = {{1, 10.5},  {2, 30.75}, {3, 13.5},  {4, 17.25}, {5, 18},   {6, 15},
                         {7, 13.5},  {8, 14.25}, {9, 19.5},  {10, 18.75}, {11, 24},  {12, 13.5},
                         {13, 15},   {14, 19.5}, {15, 13.5}, {16, 13.5}, {17, 21},  {31, 10.5}};
    l.detailRowHeight = 17.25;
    l.registrationRange = area(5, I, 5, J);
    l.stampAnchor = std::make_pair(15, I);
    l.headingLastColumn = J;
    l.titleFontSize = 26;
    l.titleRowHeight = 30.75;
    l.ruleLastColumn = I;
    l.remarksMergeFirst = I;
    l.remarksMergeLast = J;
    l.foldCustomer = true;
    l.coverCells = {
        cell(1, J, T::PageNo),
        cell(2, D, T::Hyodai),
        cell(2, J, T::Date),
        cell(4, B, T::Customer1),
        cell(5, B, T::Customer2),
        literal(4, I, u"No."),
        cell(4, J, T::MisNo2),
        cell(6, B, T::Moji1),
        cell(7, B, T::Moji2),
        cell(8, B, T::Moji3),
        literal(9, B, u"税抜金額"),
        cell(10, B, T::TaxRate),
        literal(11, B, u"税込金額"),
        cell(9, C, T::Net),
        cell(10, C, T::Tax),
        cell(11, C, T::Gross),
        cell(8, H, T::SyaMei2, true),
        cell(9, H, T::SyaMei1, true),
        cell(10, H, T::SyaMei3, true),
        cell(11, G, T::Yubin, true),
        cell(11, H, T::Add1, true),
        cell(12, I, T::Add2, true),
        cell(13, H, T::Tel, true),
        cell(13, J, T::Fax, true),
        literal(14, H, u"担当："),
        cell(14, I, T::TMei),
        cell(18, B, T::Jyo1),
        cell(18, C, T::KMei),
        cell(19, B, T::Jyo2),
        cell(19, C, T::KBasyo),
        cell(20, B, T::Jyo3),
        cell(20, C, T::Kigen),
        cell(18, E, T::Jyo4),
        cell(18, F, T::Bikou),
        cell(19, E, T::Jyo5),
        cell(19, F, T::Gaiyo),
        cell(20, E, T::Jyo6),
        cell(20, F, T::Harai),
    };
    l.coverFormats = {
        alignedCover(at(1, J), Align::Right),
        font(at(2, D), 26),
        merge(area(2, D, 2, G)),
        alignedCover(at(2, D), Align::Center),
        alignedCover(at(2, J), Align::Right),
        font(area(4, B, 5, B), 14),
        alignedCover(at(4, I), Align::Right),
        alignedCover(at(4, J), Align::Left),
        font(area(9, C, 10, C), 16),
        font(at(11, C), 20),
        font(at(9, H), 14, true),
        merge(area(8, H, 8, J), true),
        merge(area(9, H, 9, J), true),
        merge(area(10, H, 10, J), true),
        font(at(11, G), 10, true),
        alignedCover(at(11, G), Align::Right, true),
        merge(area(11, H, 11, J), true),
        merge(area(12, I, 12, J), true),
        font(area(13, H, 13, J), 10, true),
        merge(area(13, H, 13, I), true),
        alignedCover(at(14, H), Align::Right),
        merge(area(14, I, 14, J)),
        merge(area(18, C, 18, D)),
        merge(area(19, C, 19, D)),
        merge(area(20, C, 20, D)),
        merge(area(18, F, 18, J)),
        merge(area(19, F, 19, J)),
        merge(area(20, F, 20, J)),
        merge(area(4, B, 4, D)),
        merge(area(5, B, 5, D)),
        merge(area(6, B, 6, D)),
        merge(area(7, B, 7, D)),
        merge(area(8, B, 8, D)),
    };
    l.coverBorders = {
        {area(5, B, 5, D), 4, 0, 3},
        {area(9, B, 11, C), 4, 0, 2},
        {area(18, B, 18, J), 4, 2, 2},
        {area(19, B, 19, J), 4, 2, 2},
    };
    l.coverTextAreas = {area(4, B, 8, B),  at(4, J),          area(8, H, 11, H), at(12, I),
                        at(14, I),         area(18, C, 20, C), area(18, F, 20, F)};
    return l;
}

// B5 landscape, remarks in I; layout 7 splits the name into B:C and D.
TExcelLayout b5Landscape() {
    TExcelLayout l;
    l.paperSize = 13;
    l.orientation = 2;
    l.topMargin = 34;
    l.leftMargin = 40;
    l.rightMargin = 40;
    l.bottomMargin = 28;
    l.cellFontSize = 11;
    l.columnWidths = {1.13, 8, 19, 27, 8.25, 4.25, 9.38, 11.5, 19};
    l.rowsFirst = 7;
    l.rowsLater = 21;
    l.rowsFirstMargin = 5;
    l.rowsLaterMargin = 19;
    l.coverRows = 16;
    l.firstDetailRow = 17;
    l.lastColumn = I;
    l.specColumn = D;
    l.quantityColumn = E;
    l.unitColumn = F;
    l.priceColumn = G;
    l.amountColumn = H;
    l.remarksColumn = I;
    l.nameMergeLast = D;
    l.nameMergeLastSplit = C;
    l.titleColumn = D;
    l.titleMergeFirst = D;
    l.titleMergeLast = G;
    l.sectionMergeFirst = B;
    l.sectionMergeLast = C;
    l.textColumns = {B, F, I};
    l.textColumnsSplit = {B, D, F, I};
    l.coverRowHeights = {{2, 28.5},  {3, 17.25}, {4, 17.25}, {5, 15}, {6, 13.5},
                         {7, 13.5},  {8, 18.75}, {9, 18.75}, {10, 24}};
    l.detailRowHeight = 17.25;
    l.registrationRange = area(4, H, 4, I);
    l.headingLastColumn = I;
    l.titleFontSize = 24;
    l.titleRowHeight = 28.5;
    l.headingFontSize = 10;
    l.pageEndFontSize = 10;
    l.ruleLastColumn = I;
    l.coverCells = {
        cell(1, I, T::PageNo),
        cell(2, D, T::Hyodai),
        cell(2, I, T::Date),
        cell(3, B, T::Customer1),
        literal(3, H, u"No."),
        cell(3, I, T::MisNo2),
        cell(4, B, T::Customer2),
        cell(5, B, T::Moji1),
        cell(6, B, T::Moji2),
        cell(7, B, T::Moji3),
        cell(7, G, T::SyaMei2, true),
        literal(8, B, u"税抜金額"),
        cell(8, C, T::Net),
        cell(8, G, T::SyaMei1, true),
        cell(9, B, T::TaxRate),
        cell(9, C, T::Tax),
        cell(9, G, T::SyaMei3, true),
        literal(10, B, u"税込金額"),
        cell(10, C, T::Gross),
        cell(10, F, T::Yubin, true),
        cell(10, G, T::Add1, true),
        cell(11, H, T::Add2, true),
        cell(12, G, T::Tel, true),
        cell(12, I, T::Fax, true),
        literal(13, G, u"担当："),
        cell(13, H, T::TMei),
        cell(14, B, T::Jyo1),
        cell(14, C, T::KMei),
        cell(14, E, T::Jyo4),
        cell(14, F, T::Bikou),
        cell(15, B, T::Jyo2),
        cell(15, C, T::KBasyo),
        cell(15, E, T::Jyo5),
        cell(15, F, T::Gaiyo),
        cell(16, B, T::Jyo3),
        cell(16, C, T::Kigen),
        cell(16, E, T::Jyo6),
        cell(16, F, T::Harai),
    };
    l.coverFormats = {
        alignedCover(at(1, I), Align::Right),
        font(at(2, D), 24),
        alignedCover(at(2, D), Align::Center),
        merge(area(2, D, 2, G)),
        font(at(2, I), 10),
        alignedCover(at(2, I), Align::Right),
        font(at(3, B), 14),
        merge(area(3, B, 3, D)),
        font(at(3, H), 10),
        alignedCover(at(3, H), Align::Right),
        font(at(3, I), 10),
        alignedCover(at(3, I), Align::Left),
        font(at(4, B), 14),
        merge(area(4, B, 4, D)),
        font(area(5, B, 7, B), 10),
        merge(area(5, B, 5, D)),
        merge(area(6, B, 6, D)),
        merge(area(7, B, 7, D)),
        font(at(7, G), 10, true),
        merge(area(7, G, 7, I), true),
        font(at(8, B), 10),
        alignedCover(area(8, B, 10, B), Align::Distributed),
        font(area(8, C, 9, C), 16),
        font(at(8, G), 14, true),
        merge(area(8, G, 8, I), true),
        font(at(9, B), 9),
        font(area(9, G, 11, I), 10, true),
        merge(area(9, G, 9, I), true),
        font(at(10, B), 11),
        font(at(10, C), 20),
        font(at(10, F), 9, true),
        alignedCover(at(10, F), Align::Right, true),
        merge(area(10, E, 10, F), true),
        merge(area(10, G, 10, I), true),
        merge(area(11, H, 11, I), true),
        font(area(12, G, 12, I), 9, true),
        merge(area(12, G, 12, H), true),
        font(area(13, G, 13, H), 10, true),
        alignedCover(at(13, G), Align::Right),
        font(at(13, H), 10, true),
        merge(area(13, H, 13, I)),
        font(area(14, B, 15, I), 10, true),
        merge(area(14, C, 14, D)),
        merge(area(14, F, 14, I)),
        merge(area(15, C, 15, D)),
        merge(area(15, F, 15, I)),
        merge(area(16, C, 16, D)),
        merge(area(16, F, 16, I)),
    };
    l.coverBorders = {
        {area(4, B, 4, D), 4, 0, 3},
        {area(8, B, 10, C), 4, 0, 2},
        {area(14, B, 15, I), 4, 2, 2},
    };
    l.coverTextAreas = {area(3, B, 7, B), at(3, I),          area(7, G, 10, G), at(11, H),
                        at(13, H),        area(14, C, 16, C), area(14, F, 16, F)};
    return l;
}

}  // namespace

const TExcelLayout* ExcelLayout(int index) {
    static const TExcelLayout a4 = a4Landscape(), b5 = b5Landscape();
    switch (index) {
        case 0:
        case 1:
            return &a4;
        case 5:
        case 7:
            return &b5;
        default:
            return nullptr;
    }
}

bool SplitsSpec(int index) {
    return index == 0 || index == 7;
}

}  // namespace qe
