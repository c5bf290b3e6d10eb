// The paper layouts of the estimate workbook as constant records.
#include "excel/ExpExl.h"

namespace qe {

namespace {

using T = CoverText;
// Column numbers count from A = 1, so B is 2 and K is 11. A has no name here because no layout
// puts anything in it: each width list starts with a narrow 1.13 for A as a left gap.
constexpr int B = 2, C = 3, D = 4, E = 5, F = 6, G = 7, H = 8, I = 9, J = 10, K = 11;

// Builds a cell whose text is worked out when the cover is written, so the literal pointer stays
// null. Pass company = true for a cell that must stay blank when the own company is not found.
CoverCell cell(int row, int col, T text, bool company = false) {
    return {row, col, text, nullptr, company};
}
// Stores the pointer, not a copy of the characters. The records live until the program ends, so
// text must be a string literal or something that lives as long.
CoverCell literal(int row, int col, const char16_t* text) {
    return {row, col, T::Literal, text, false};
}
// Row comes before column in both corners, and both corners belong to the area: area(4, B, 8, B)
// is B4:B8. All four are plain ints, so the compiler does not notice a swapped pair.
CellArea area(int row1, int col1, int row2, int col2) {
    return {row1, col1, row2, col2};
}
CellArea at(int row, int col) {
    return {row, col, row, col};
}
// Changes the size alone: Align::None and merge = false leave the other properties of the area as
// earlier entries set them. That is why one cell can have a font, an alignment and a merge entry
// side by side.
CoverFormat font(CellArea a, double size, bool company = false) {
    return {a, size, Align::None, false, company};
}
// The counterpart of font: size 0 leaves the font alone and only the horizontal alignment is set.
CoverFormat alignedCover(CellArea a, Align how, bool company = false) {
    return {a, 0, how, false, company};
}
// An ordinary merge leaves always at false, so it is dropped when CbSpeed1 is on. A cover has to
// stay readable without the merges made here; use mergeAlways where it would not.
CoverFormat merge(CellArea a, bool company = false) {
    return {a, 0, Align::None, true, company};
}
// Spells out the sixth member, always, so the merge is made with CbSpeed1 as well. The fifth,
// company, stays false, so the merge does not depend on the own company either.
CoverFormat mergeAlways(CellArea a) {
    return {a, 0, Align::None, true, false, true};
}
// One merge a row over columns col1..col2 of rows row1..row2.
void mergeRows(std::vector<CoverFormat>& to, int row1, int row2, int col1, int col2,
               bool company = false) {
    // Both rows are included: rows 4 to 8 over B to D append five entries, B4:D4 down to B8:D8,
    // and the rows stay separate from one another. A row1 greater than row2 appends nothing.
    for (int r = row1; r <= row2; ++r) to.push_back(merge(area(r, col1, r, col2), company));
}

// A4 landscape, remarks in I:J; layout 0 splits the name into B:C and D.
TExcelLayout a4Landscape() {
    // Layouts 0 and 1 share this record, so it holds the values for both forms of the name;
    // SplitsSpec decides which of them count.
    TExcelLayout l;
    l.paperSize = 9;
    l.orientation = 2;
    // Margins are in points, 72 to the inch: 40 is about 14 mm and 57 about 20 mm.
    l.topMargin = 40;
    l.leftMargin = 40;
    l.rightMargin = 40;
    l.bottomMargin = 57;
    // Ten widths for A to J, as many as lastColumn. Adding or removing a column means changing
    // this list, lastColumn and the column numbers below together.
    l.columnWidths = {1.13, 11, 23, 28, 11, 5, 10, 14, 4, 19.13};
    // The first page has room for 8 rows below the cover and later pages for 24. The margin pair
    // is two rows smaller on both, 6 and 22.
    l.rowsFirst = 8;
    l.rowsLater = 24;
    l.rowsFirstMargin = 6;
    l.rowsLaterMargin = 22;
    // The details follow the cover directly: 20 cover rows, first detail row 21. Moving one of the
    // two numbers alone opens a gap or lets the details run into the cover.
    l.coverRows = 20;
    l.firstDetailRow = 21;
    l.lastColumn = J;
    l.specColumn = D;
    l.quantityColumn = E;
    l.unitColumn = F;
    l.priceColumn = G;
    l.amountColumn = H;
    l.remarksColumn = I;
    // Without the split the name takes B:D. With it the name has to end at C, because D then holds
    // the size and grade text of specColumn.
    l.nameMergeLast = D;
    l.nameMergeLastSplit = C;
    l.titleColumn = D;
    l.titleMergeFirst = D;
    l.titleMergeLast = G;
    l.sectionMergeFirst = B;
    l.sectionMergeLast = C;
    l.textColumns = {B, D, F, I};
    l.textColumnsSplit = {B, D, F, I};
    // Pairs of row and height, not a full list: rows 18 to 20 have no entry. A pair may also name
    // a row below the cover, as row 31 does here.
    l.coverRowHeights = {{1, 10.5},  {2, 30.75}, {3, 13.5},  {4, 17.25}, {5, 18},   {6, 15},
                         {7, 13.5},  {8, 14.25}, {9, 19.5},  {10, 18.75}, {11, 24},  {12, 13.5},
                         {13, 15},   {14, 19.5}, {15, 13.5}, {16, 13.5}, {17, 21},  {31, 10.5}};
    l.detailRowHeight = 17.25;
    // I5:J5, directly below the estimate number in row 4.
    l.registrationRange = area(5, I, 5, J);
    // Row first, then column. Row 15 lies below the 担当 line in row 14 and above the conditions,
    // which start in row 18.
    l.stampAnchor = std::make_pair(15, I);
    l.headingLastColumn = J;
    l.titleFontSize = 26;
    l.titleRowHeight = 30.75;
    // The remarks are one merged block over I:J, so the inner column rules end at I, one column
    // before lastColumn; a rule counted up to J would refer to a column inside the block.
    l.ruleLastColumn = I;
    l.remarksMergeFirst = I;
    l.remarksMergeLast = J;
    // Customer1 and Customer2 both depend on this flag. With an empty fTei2, B4 stays blank and B5
    // shows fTei1 with fKeisyo, so the name stands next to the line ruled under row 5.
    l.foldCustomer = true;
    // Amount labels stand in B9:B11 with their values beside them in C9:C11. The 担当 label and the
    // name next to it are not marked company, so they are written even when the own company is not
    // found.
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
    // Applied in order after the cells are written. Each merge here starts at the cell that holds
    // the text, since a merged block shows the value of its upper left cell. H13:I13 stops before
    // J because J13 holds the fax number.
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
    // An edge applies to each cell of its area, so B9:C11 with edge 4 gives three lines, one under
    // each amount row. Rows 18 and 19 are ruled but row 20 is not: the lines separate the three
    // rows of conditions.
    l.coverBorders = {
        {area(5, B, 5, D), 4, 0, 3},
        {area(9, B, 11, C), 4, 0, 2},
        {area(18, B, 18, J), 4, 2, 2},
        {area(19, B, 19, J), 4, 2, 2},
    };
    // "@" is Excel's text format. The areas hold names, numbers used as codes and free text; the
    // amounts in C9:C11 are left out so that they are not formatted as text.
    l.coverTextAreas = {area(4, B, 8, B),  at(4, J),          area(8, H, 11, H), at(12, I),
                        at(14, I),         area(18, C, 20, C), area(18, F, 20, F)};
    return l;
}

// B5 landscape, remarks in I; layout 7 splits the name into B:C and D.
TExcelLayout b5Landscape() {
    // Layouts 5 and 7 share this record. foldCustomer and stampAnchor keep their defaults, so the
    // customer's two lines stay in their own rows and there is no anchor for stamps.
    TExcelLayout l;
    l.paperSize = 13;
    l.orientation = 2;
    l.topMargin = 34;
    l.leftMargin = 40;
    l.rightMargin = 40;
    l.bottomMargin = 28;
    // Sets a cell font size for the layout, where the A4 records leave 0 and keep the default.
    l.cellFontSize = 11;
    // Nine widths, A to I: the remarks have a single wide column here instead of the two that the
    // A4 landscape form merges.
    l.columnWidths = {1.13, 8, 19, 27, 8.25, 4.25, 9.38, 11.5, 19};
    l.rowsFirst = 7;
    l.rowsLater = 21;
    l.rowsFirstMargin = 5;
    l.rowsLaterMargin = 19;
    // Four cover rows fewer than A4, so the details start at 17, again directly after the cover.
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
    // D is listed only for the split form, where it holds the size and grade text. Without the
    // split D lies inside the name merge B:D.
    l.textColumns = {B, F, I};
    l.textColumnsSplit = {B, D, F, I};
    l.coverRowHeights = {{2, 28.5},  {3, 17.25}, {4, 17.25}, {5, 15}, {6, 13.5},
                         {7, 13.5},  {8, 18.75}, {9, 18.75}, {10, 24}};
    l.detailRowHeight = 17.25;
    // H4:I4, below the estimate number in row 3.
    l.registrationRange = area(4, H, 4, I);
    l.headingLastColumn = I;
    l.titleFontSize = 24;
    l.titleRowHeight = 28.5;
    l.headingFontSize = 10;
    l.pageEndFontSize = 10;
    // The remarks are one column, so the rules run to the last column and the remarks merge stays
    // at 0, meaning none.
    l.ruleLastColumn = I;
    // The customer starts in row 3 and the conditions in row 14, so the row numbers of the A4
    // cover do not carry over. A cell moved here needs its entries in coverFormats, coverBorders
    // and coverTextAreas moved with it.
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
    // Later entries win where areas overlap, so an entry for a single cell has to follow one for a
    // wider area around it. The sizes differ by cell: net and tax are 16 points, the gross amount
    // 20.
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
    // As on A4, the last row of conditions, 16, is left without a line below it.
    l.coverBorders = {
        {area(4, B, 4, D), 4, 0, 3},
        {area(8, B, 10, C), 4, 0, 2},
        {area(14, B, 15, I), 4, 2, 2},
    };
    // The amounts in C8:C10 are left out of the text areas.
    l.coverTextAreas = {area(3, B, 7, B), at(3, I),          area(7, G, 10, G), at(11, H),
                        at(13, H),        area(14, C, 16, C), area(14, F, 16, F)};
    return l;
}

// The portrait covers of layouts 2 to 4 share their cells: title, customer on two lines,
// amounts in B:C, the own company from row 8 in E, conditions from row 15 in B:C. last is the
// column of the page number, date and estimate number.
std::vector<CoverCell> portraitCoverCells(int last, bool telFaxApart) {
    // The date stands in H whatever last is. With last = I, the layout that asks for it merges
    // H2:I2, so the date still reaches the last column. The "No." label is placed at last - 1: H4
    // for I, G4 for H.
    std::vector<CoverCell> c = {
        cell(1, last, T::PageNo),
        cell(2, D, T::Hyodai),
        cell(2, H, T::Date),
        cell(4, B, T::Customer1),
        cell(5, B, T::Customer2),
        literal(4, last - 1, u"No."),
        cell(4, last, T::MisNo2),
        cell(6, B, T::Moji1),
        cell(7, B, T::Moji2),
        cell(8, B, T::Moji3),
        literal(9, B, u"税抜金額"),
        cell(10, B, T::TaxRate),
        literal(11, B, u"税込金額"),
        cell(9, C, T::Net),
        cell(10, C, T::Tax),
        cell(11, C, T::Gross),
        cell(8, E, T::SyaMei2, true),
        cell(9, E, T::SyaMei1, true),
        cell(10, E, T::SyaMei3, true),
        cell(11, D, T::Yubin, true),
        cell(11, E, T::Add1, true),
        cell(12, G, T::Add2, true),
    };
    // Apart, the telephone is in E13 and the fax in H13, and the layout must not merge across H.
    // Otherwise E13 holds both numbers, with telFaxBlanks blanks between them, and can be merged
    // to the last column.
    if (telFaxApart) {
        c.push_back(cell(13, E, T::Tel, true));
        c.push_back(cell(13, H, T::Fax, true));
    } else {
        c.push_back(cell(13, E, T::TelFax, true));
    }
    c.push_back(literal(14, F, u"担当："));
    c.push_back(cell(14, G, T::TMei));
    // The two arrays run in parallel: an entry belongs to the one at the same index in the other,
    // and both must keep the six elements the loop counts.
    const T labels[] = {T::Jyo1, T::Jyo2, T::Jyo3, T::Jyo4, T::Jyo5, T::Jyo6};
    const T values[] = {T::KMei, T::KBasyo, T::Kigen, T::Bikou, T::Gaiyo, T::Harai};
    for (int i = 0; i < 6; ++i) {
        // The six conditions are stacked one to a row: i = 0 gives B15 and C15, i = 5 gives B20
        // and C20. The landscape covers put the last three beside the first three instead.
        c.push_back(cell(15 + i, B, labels[i]));
        c.push_back(cell(15 + i, C, values[i]));
    }
    return c;
}

// Fills in what the three portrait records have in common, given their last column. It reads
// nothing from l and overwrites what it sets, so a layout that needs another value for one of
// these fields must assign it after this call. Widths, row counts, title merge, text columns,
// remarks column and registration range are left to the caller.
void portraitCoverRest(TExcelLayout& l, int last) {
    l.coverBorders = {
        {area(5, B, 5, D), 4, 0, 3},
        {area(9, B, 11, C), 4, 0, 2},
        {area(15, B, 19, E), 4, 2, 2},
    };
    l.coverTextAreas = {area(4, B, 8, B), at(4, last),       area(8, E, 11, E),
                        at(12, G),        at(14, G),         area(15, C, 20, C)};
    // Column G is to the right of the conditions, whose value merges end at E, so the anchor does
    // not fall on their text.
    l.stampAnchor = std::make_pair(15, G);
    l.foldCustomer = true;
    l.coverRows = 20;
    l.firstDetailRow = 21;
    l.lastColumn = last;
    l.headingLastColumn = last;
    l.ruleLastColumn = last;
    l.quantityColumn = E;
    l.unitColumn = F;
    l.priceColumn = G;
    l.amountColumn = H;
    // No portrait layout splits the name: specColumn stays 0 and SplitsSpec is false for 2 to 4.
    // Both limits are therefore the same.
    l.nameMergeLast = l.nameMergeLastSplit = D;
    l.titleColumn = D;
    l.sectionMergeFirst = B;
    l.sectionMergeLast = C;
    // Keeps the detail row height off the spare row after the page end, unlike the landscape
    // records that use the default.
    l.heightToRowAfterEnd = false;
}

// ExportA4PortraitRemarks with its page setup SetupA4PortraitRemarks: A4 portrait, remarks in I.
TExcelLayout a4PortraitRemarks() {
    TExcelLayout l;
    l.paperSize = 9;
    l.orientation = 1;
    l.topMargin = 57;
    l.leftMargin = 40;
    l.rightMargin = 40;
    l.bottomMargin = 57;
    // Nine widths, with 11.5 for the remarks in I.
    l.columnWidths = {1.13, 10.25, 18.5, 15.5, 7.38, 4.25, 8, 9.88, 11.5};
    // The upright page has room for 24 rows below the cover and 39 on later pages; the margin pair
    // takes two off each.
    l.rowsFirst = 24;
    l.rowsLater = 39;
    l.rowsFirstMargin = 22;
    l.rowsLaterMargin = 37;
    // Sets the stamp anchor, amounts, borders and text areas for a table ending in I. The remarks
    // column is not part of the shared values and is set next.
    portraitCoverRest(l, I);
    l.remarksColumn = I;
    l.titleMergeFirst = D;
    l.titleMergeLast = E;
    l.textColumns = l.textColumnsSplit = {B, F, I};
    l.coverRowHeights = {{1, 13.5},  {2, 28.5},  {3, 13.5},  {4, 17.25}, {5, 18},
                         {6, 13.5},  {7, 13.5},  {8, 13.5},  {9, 18.75}, {10, 18.75},
                         {11, 24},   {14, 18},   {15, 13.5}, {16, 13.5}, {17, 13.5},
                         {18, 13.5}};
    l.detailRowHeight = 17.25;
    l.registrationRange = area(5, H, 5, I);
    // The section name stands two rows below the title instead of one: a title in row 45 has its
    // name in row 47.
    l.sectionOffset = 2;
    l.coverCells = portraitCoverCells(I, true);
    l.coverFormats = {
        alignedCover(at(1, I), Align::Right),
        font(at(2, D), 24),
        merge(area(2, D, 2, E)),
        alignedCover(at(2, D), Align::Center),
        alignedCover(at(2, H), Align::Right),
        mergeAlways(area(2, H, 2, I)),
        alignedCover(at(2, I), Align::Right),
        font(area(4, B, 5, B), 14),
    };
    mergeRows(l.coverFormats, 4, 8, B, D);
    l.coverFormats.insert(l.coverFormats.end(), {
                                                    alignedCover(at(4, H), Align::Right),
                                                    alignedCover(at(4, I), Align::Left),
                                                    font(at(11, B), 14),
                                                    font(area(9, C, 10, C), 16),
                                                    font(at(11, C), 20),
                                                    font(at(9, E), 14, true),
                                                });
    // The company's three name lines and the first address line each get a block from E to the
    // last column.
    mergeRows(l.coverFormats, 8, 11, E, I, true);
    // Two blocks in row 13, E:G and H:I, because this layout keeps telephone and fax apart; one
    // block over the whole row would hide the fax number in H13.
    l.coverFormats.insert(l.coverFormats.end(), {
                                                    font(area(13, E, 13, H), 10, true),
                                                    merge(area(13, E, 13, G), true),
                                                    merge(area(13, H, 13, I), true),
                                                    font(at(11, D), 10, true),
                                                    alignedCover(at(11, D), Align::Right, true),
                                                    alignedCover(at(14, F), Align::Right),
                                                    merge(area(14, G, 14, H)),
                                                });
    // Six separate blocks for the condition values, matching the rows that portraitCoverCells
    // fills.
    mergeRows(l.coverFormats, 15, 20, C, E);
    // Stamps are placed first here, while a4Portrait keeps the default order with the stamps last.
    l.coverSteps = {CoverStep::Stamps, CoverStep::Borders, CoverStep::TextFormats};
    return l;
}

// ExportA4Portrait with its page setup SetupA4Portrait: A4 portrait without line remarks.
TExcelLayout a4Portrait() {
    TExcelLayout l;
    l.paperSize = 9;
    l.orientation = 1;
    l.topMargin = 57;
    l.leftMargin = 40;
    l.rightMargin = 40;
    l.bottomMargin = 57;
    // Eight widths. The 11.5 that the other A4 portrait form gives to the remarks is spread over C
    // to H, so the total stays nearly the same: 86.51 against 86.39.
    l.columnWidths = {1.13, 10.25, 21, 18, 8, 5, 9.25, 13.88};
    // The margin pair is three rows smaller here, 21 and 36, not two as in the other layouts.
    l.rowsFirst = 24;
    l.rowsLater = 39;
    l.rowsFirstMargin = 21;
    l.rowsLaterMargin = 36;
    // With the last column H there is no remarks column: remarksColumn stays 0 and H holds the
    // amounts.
    portraitCoverRest(l, H);
    l.titleMergeFirst = D;
    l.titleMergeLast = E;
    l.textColumns = l.textColumnsSplit = {B, F};
    l.coverRowHeights = {{1, 13.5},  {2, 28.5},  {3, 13.5},  {4, 17.25}, {5, 18},
                         {6, 13.5},  {7, 13.5},  {8, 13.5},  {9, 21},    {10, 18.75},
                         {11, 24},   {14, 18},   {15, 13.5}, {16, 13.5}, {17, 13.5},
                         {18, 13.5}};
    l.detailRowHeight = 16.5;
    l.registrationRange = area(5, G, 5, H);
    l.sectionOffset = 2;
    // Two blanks instead of the default one between the telephone number and "FAX", since both
    // stand in E13.
    l.telFaxBlanks = 2;
    l.coverCells = portraitCoverCells(H, false);
    l.coverFormats = {
        alignedCover(at(1, H), Align::Right),
        font(at(2, D), 24),
        merge(area(2, D, 2, E)),
        alignedCover(at(2, D), Align::Center),
        alignedCover(at(2, H), Align::Right),
        font(area(4, B, 5, B), 14),
    };
    mergeRows(l.coverFormats, 4, 8, B, D);
    l.coverFormats.insert(l.coverFormats.end(), {
                                                    alignedCover(at(4, G), Align::Right),
                                                    alignedCover(at(4, H), Align::Left),
                                                    font(at(11, B), 14),
                                                    font(area(9, C, 10, C), 16),
                                                    font(at(11, C), 20),
                                                    font(at(9, E), 14, true),
                                                });
    mergeRows(l.coverFormats, 8, 11, E, H, true);
    // Telephone and fax are a single text in E13, so one block over E:H holds them.
    l.coverFormats.insert(l.coverFormats.end(), {
                                                    merge(area(12, G, 12, H), true),
                                                    font(area(13, E, 13, G), 10, true),
                                                    merge(area(13, E, 13, H), true),
                                                    font(at(11, D), 10, true),
                                                    alignedCover(at(11, D), Align::Right, true),
                                                    alignedCover(at(14, F), Align::Right),
                                                    merge(area(14, G, 14, H)),
                                                });
    mergeRows(l.coverFormats, 15, 20, C, E);
    return l;
}

// ExportB5Portrait with its page setup SetupB5Portrait: narrow B5 portrait without line
// remarks, 10 points on sheet 1, 11-point detail rows.
TExcelLayout b5Portrait() {
    TExcelLayout l;
    l.paperSize = 13;
    l.orientation = 1;
    l.topMargin = 57;
    l.leftMargin = 28;
    l.rightMargin = 28;
    l.bottomMargin = 57;
    // The narrower paper takes its width mostly from D, 10 against 18 on A4, while the amounts in
    // H get 14.5.
    l.columnWidths = {1.13, 10.5, 17.5, 10, 7.5, 4, 7.5, 14.5};
    l.rowsFirst = 17;
    l.rowsLater = 30;
    l.rowsFirstMargin = 15;
    l.rowsLaterMargin = 28;
    portraitCoverRest(l, H);
    // The title stands in D under a merge that starts in C.
    l.titleMergeFirst = C;
    l.titleMergeLast = G;
    l.textColumns = l.textColumnsSplit = {B, F};
    l.coverRowHeights = {{1, 13.5},  {2, 26.25}, {3, 14.25}, {4, 15.75}, {5, 15.75},
                         {6, 13.5},  {7, 13.5},  {8, 13.5},  {9, 18},    {10, 17.25},
                         {11, 21},   {12, 13.5}, {13, 13.5}, {14, 13.5}, {15, 13.5},
                         {16, 13.5}, {17, 13.5}, {18, 13.5}};
    l.detailRowHeight = 18.75;
    l.registrationRange = area(5, G, 5, H);
    // Set on sheet 1 before the cover is written, so the sizes in coverFormats still win for the
    // cells they name; the other cover cells stay at 10 points.
    l.coverSheetFontSize = 10;
    l.titleFontSize = 22;
    l.titleRowHeight = 26.25;
    // The options from here to lineFontSize are 0 in most layouts, which leaves the parts of a
    // detail page as they are. This one sets page number, section name, headings, lines and page
    // end to 11 points one by one.
    l.pageNoFontSize = 11;
    l.pageNoRowHeight = 18.75;
    l.sectionFontSize = 11;
    l.sectionRowHeight = 18.75;
    l.headingFontSize = 11;
    // Limits the heading size to B:D; at 0 it would run to the last column.
    l.headingFontLastColumn = D;
    l.pageEndFontSize = 11;
    l.pageEndSumFontSize = 11;
    l.lineFontSize = 11;
    l.telFaxBlanks = 1;
    l.coverCells = portraitCoverCells(H, false);
    l.coverFormats = {
        alignedCover(at(1, H), Align::Right),
        font(at(2, D), 22),
        merge(area(2, C, 2, G)),
        alignedCover(at(2, D), Align::Center),
        alignedCover(at(2, H), Align::Right),
        font(area(4, B, 5, B), 12),
    };
    mergeRows(l.coverFormats, 4, 8, B, D);
    // Unlike on A4, net and tax have different sizes here, 15 and 14, and the gross amount has 18.
    l.coverFormats.insert(l.coverFormats.end(), {
                                                    alignedCover(at(4, G), Align::Right),
                                                    alignedCover(at(4, H), Align::Left),
                                                    font(at(11, B), 12),
                                                    font(at(9, C), 15),
                                                    font(at(10, C), 14),
                                                    font(at(11, C), 18),
                                                    font(at(9, E), 14, true),
                                                    font(at(11, D), 9, true),
                                                    alignedCover(at(11, D), Align::Right, true),
                                                    font(area(13, E, 13, G), 9, true),
                                                });
    mergeRows(l.coverFormats, 8, 11, E, H, true);
    // The condition values get 11 points of their own, because sheet 1 starts at 10.
    l.coverFormats.insert(l.coverFormats.end(), {
                                                    merge(area(12, G, 12, H), true),
                                                    merge(area(13, E, 13, H), true),
                                                    alignedCover(at(14, F), Align::Right),
                                                    merge(area(14, G, 14, H)),
                                                    font(area(15, C, 20, C), 11),
                                                });
    mergeRows(l.coverFormats, 15, 20, C, E);
    l.coverSteps = {CoverStep::Stamps, CoverStep::Borders, CoverStep::TextFormats};
    return l;
}

// ExportB5LandscapeCover with its page setup SetupB5LandscapeCover: B5 landscape, remarks in K,
// the cover alone on the first page and every detail page with its full page head.
TExcelLayout b5LandscapeCover() {
    TExcelLayout l;
    l.paperSize = 13;
    l.orientation = 2;
    l.topMargin = 34;
    l.leftMargin = 40;
    l.rightMargin = 40;
    l.bottomMargin = 28;
    l.cellFontSize = 11;
    // Eleven widths, A to K. D is a mere 1.75 wide and serves as a gap between the condition
    // labels in C and the values in E.
    l.columnWidths = {1.13, 14.25, 10.75, 1.75, 9, 6, 8.5, 4, 11, 13.5, 26.5};
    // The cover has a page to itself, so the first detail page has as much room as the later ones
    // and both counts are equal.
    l.rowsFirst = l.rowsLater = 20;
    l.rowsFirstMargin = l.rowsLaterMargin = 18;
    l.coverRows = 28;
    l.coverOnOwnPage = true;
    // The cover ends at 28 and the details start at 30, so row 29 stays between them. In the other
    // layouts the details start in the very next row.
    l.firstDetailRow = 30;
    l.lastColumn = K;
    l.quantityColumn = G;
    l.unitColumn = H;
    l.priceColumn = I;
    l.amountColumn = J;
    l.remarksColumn = K;
    // The name has no size and grade column beside it and runs over B:F in either case.
    l.nameMergeLast = l.nameMergeLastSplit = F;
    // Page titles stand in H under a merge that starts in E.
    l.titleColumn = H;
    l.titleMergeFirst = E;
    l.titleMergeLast = J;
    l.sectionMergeFirst = B;
    l.sectionMergeLast = C;
    l.textColumns = l.textColumnsSplit = {B, H, K};
    l.coverRowHeights = {{1, 30.75}, {2, 13.5},  {3, 17.25}, {4, 17.25}, {5, 15},
                         {6, 15},    {7, 15},    {8, 18},    {9, 18},    {10, 27},
                         {11, 12},   {12, 13.5}, {13, 18},   {14, 18},   {15, 18},
                         {16, 18},   {17, 18},   {18, 18},   {19, 15},   {20, 14.25},
                         {21, 18.75}, {22, 14.25}, {23, 8},  {24, 14.25}, {25, 14.25},
                         {26, 14.25}, {27, 14.25}};
    l.detailRowHeight = 17.5;
    l.heightToRowAfterEnd = false;
    // E19:J19, in the row above the company's names. It is centred below because those names are
    // centred as well.
    l.registrationRange = area(19, E, 19, J);
    l.registrationAlign = Align::Center;
    l.stampAnchor = std::make_pair(25, K);
    l.headingLastColumn = K;
    l.ruleLastColumn = K;
    l.foldCustomer = true;
    l.titleFontSize = 24;
    l.titleRowHeight = 28.5;
    // The customer stands at the left, with the amounts, conditions and company rows below in the
    // middle columns. Company names are written to H and addresses to I, although their merges
    // start further left; coverMergedTextAreas below exists for that.
    l.coverCells = {
        cell(1, H, T::Hyodai),
        cell(1, K, T::Date),
        cell(3, B, T::Customer1),
        cell(4, B, T::Customer2),
        literal(12, B, u"No."),
        cell(12, C, T::MisNo2),
        cell(5, B, T::Moji1),
        cell(6, B, T::Moji2),
        cell(7, B, T::Moji3),
        literal(8, E, u"税抜金額"),
        cell(9, E, T::TaxRate),
        literal(10, E, u"税込金額"),
        cell(8, G, T::Net),
        cell(9, G, T::Tax),
        cell(10, G, T::Gross),
        cell(20, H, T::SyaMei2, true),
        cell(21, H, T::SyaMei1, true),
        cell(22, H, T::SyaMei3, true),
        cell(24, E, T::Yubin, true),
        cell(24, I, T::Add1, true),
        cell(25, I, T::Add2, true),
        cell(26, F, T::Tel, true),
        cell(26, I, T::Fax, true),
        literal(27, F, u"担当："),
        cell(27, G, T::TMei),
    };
    const T labels[] = {T::Jyo1, T::Jyo2, T::Jyo3, T::Jyo4, T::Jyo5, T::Jyo6};
    const T values[] = {T::KMei, T::KBasyo, T::Kigen, T::Bikou, T::Gaiyo, T::Harai};
    // Same pairing by index as on the portrait covers, but labels go to C and values to E, in rows
    // 13 to 18.
    for (int i = 0; i < 6; ++i) l.coverCells.push_back(cell(13 + i, C, labels[i]));
    for (int i = 0; i < 6; ++i) l.coverCells.push_back(cell(13 + i, E, values[i]));
    l.coverFormats = {
        font(at(1, H), 26),
        merge(area(1, E, 1, J)),
        alignedCover(at(1, H), Align::Center),
        alignedCover(at(1, K), Align::Right),
        font(area(3, B, 4, B), 14),
    };
    mergeRows(l.coverFormats, 3, 7, B, G);
    l.coverFormats.insert(l.coverFormats.end(),
                          {
                              alignedCover(at(12, B), Align::Right),
                              alignedCover(at(12, C), Align::Left),
                              font(area(5, B, 7, B), 10),
                              font(area(8, E, 9, E), 12),
                              font(at(10, E), 14),
                              mergeAlways(area(8, G, 8, I)),
                              mergeAlways(area(9, G, 9, I)),
                              mergeAlways(area(10, G, 10, I)),
                              font(area(8, G, 9, G), 16),
                              font(at(10, G), 20),
                              font(at(21, H), 14, true),
                              font(at(24, E), 10, true),
                              font(area(26, E, 26, H), 10, true),
                              alignedCover(area(20, H, 22, H), Align::Center, true),
                          });
    mergeRows(l.coverFormats, 20, 22, E, J, true);
    // The merges up to row 26 belong to the company cells. G27:I27 does not, because the name
    // beside 担当 is written without the company too.
    l.coverFormats.insert(
        l.coverFormats.end(),
        {
            merge(area(24, D, 24, E), true),
            merge(area(24, F, 24, J), true),
            merge(area(25, G, 25, J), true),
            merge(area(26, E, 26, G), true),
            merge(area(26, H, 26, J), true),
            // The postal code stays in E24; its merge starts in D, which carries the alignment.
            alignedCover(at(24, D), Align::Right, true),
            alignedCover(at(24, I), Align::Center, true),
            alignedCover(at(25, I), Align::Center, true),
            alignedCover(at(26, F), Align::Center, true),
            alignedCover(at(26, I), Align::Center, true),
            alignedCover(at(27, F), Align::Right),
            merge(area(27, G, 27, I)),
        });
    mergeRows(l.coverFormats, 13, 18, E, J);
    // Here the area includes the last condition, row 18, so that row has a line below it as well.
    l.coverBorders = {
        {area(4, B, 4, G), 4, 0, 3},
        {area(8, E, 10, I), 4, 0, 2},
        {area(13, C, 18, J), 4, 0, 2},
    };
    l.coverTextAreas = {area(3, B, 7, B),   at(12, C),          area(13, E, 18, E),
                        area(20, H, 22, H), area(24, I, 25, I), at(27, G)};
    // A merged block takes its format from its upper left cell. The texts were written to H20:H22,
    // I24 and I25, but their blocks start at E, F and G, so these first cells need the text format
    // too. Without merges they are ordinary empty cells and are left alone.
    l.coverMergedTextAreas = {area(20, E, 22, E), at(24, F), at(25, G)};
    l.coverSteps = {CoverStep::Stamps, CoverStep::Borders, CoverStep::TextFormats};
    return l;
}

}  // namespace

const TExcelLayout* ExcelLayout(int index) {
    // All six records are built together on the first call and live until the program ends.
    // Callers get a pointer into them that stays valid and must not be deleted.
    static const TExcelLayout a4 = a4Landscape(), a4PortR = a4PortraitRemarks(),
                              a4Port = a4Portrait(), b5Port = b5Portrait(), b5 = b5Landscape(),
                              b5Cover = b5LandscapeCover();
    // Eight indexes lead to six records. 0 and 1 return the same address, as do 5 and 7, so the
    // pointer does not tell a split layout from an unsplit one; ask SplitsSpec with the index.
    switch (index) {
        case 0:
        case 1:
            return &a4;
        case 2:
            return &a4PortR;
        case 3:
            return &a4Port;
        case 4:
            return &b5Port;
        case 5:
        case 7:
            return &b5;
        case 6:
            return &b5Cover;
        // An index such as -1 or 8 ends here, so the result has to be checked before it is used.
        default:
            return nullptr;
    }
}

bool SplitsSpec(int index) {
    // Must name only indexes whose record has a specColumn and a shorter nameMergeLastSplit; for
    // the others specColumn is 0, which is no column. An index without a layout gives false.
    return index == 0 || index == 7;
}

}  // namespace qe
