// The estimate workbook: the open estimate as a formatted workbook for the customer, a cover
// with the amounts, company and stamp boxes, then ruled detail pages per construction item with
// carry-over and total rows. One writer serves every paper layout; a layout is a constant
// record (TExcelLayout) whose values and named options hold all the layouts' differences.
#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "data/PrintOrder.h"
#include "platform/Currency.h"

namespace qe {

class TFrmDbm;

namespace db {
class Projection;
class Table;
}  // namespace db
namespace xls {
class Book;
class Sheet;
}  // namespace xls

// The export dialog's options, as "M7expexl.dat" keeps them (the print margin is never kept).
struct ExpExlOptions {
    int paper = 0;  // CbPaper, the layout index 0 to 7
    bool keisen = true;
    bool pageBreak = true;
    bool sheet = false;
    bool siki = false;
    bool speed1 = false;
    bool printMargin = false;
    int hyodai = 2;  // CbHyodai: 0 the text below, 1 the estimate's title, 2 the print heading's
    QString hyodaiText;
    QString mMoji[3] = {QStringLiteral("下記の通りお見積り申し上げます。"), {}, {}};
    QString jiyo = QStringLiteral("次　葉　繰　越");
    QString kei = QStringLiteral("合　　計");
    QString zenyo;
    // The settings record's fHinUBFlg: the first "_" of a name becomes a blank where the
    // layout has no 規格 (size and grade) column.
    bool hinUBFlg = true;

    bool operator==(const ExpExlOptions&) const = default;
};

// Longest texts of the dialog's edits.
constexpr int kExpExlMojiLength = 64, kExpExlRowTextLength = 30, kExpExlHyodaiLength = 12;

// "M7expexl.dat" of the settings folder.
QString ExpExlSettingsFile();
// Reads the file over the defaults: a missing file, line or malformed line keeps the defaults
// of what it holds; texts are cut to their edits' lengths. The print margin and hinUBFlg are
// not in the file and keep what into holds.
ExpExlOptions LoadExpExlSettings(const QString& fileName, ExpExlOptions into = {});
// Writes the eight lines (CP932, CR LF), replacing the file safely; AppError when it cannot.
void SaveExpExlSettings(const QString& fileName, const ExpExlOptions& options);

// "消費税" + the rate with at most two decimals + "%".
QString TaxRateText(double rate);
double MmToPoints(double mm);
// Column widths are multiplied by it: 0.95 with the print margin, else 1.
double WidthFactor(const ExpExlOptions& options);

// What a cover cell shows.
enum class CoverText {
    Literal,
    PageNo,
    Hyodai,
    Date,
    Customer1,  // fTei1, or nothing when the layout folds an empty fTei2
    Customer2,  // fTei2 + " " + fKeisyo, or fTei1 + " " + fKeisyo folded
    MisNo2,
    Moji1,
    Moji2,
    Moji3,
    TaxRate,
    Net,
    Tax,
    Gross,
    SyaMei1,
    SyaMei2,
    SyaMei3,
    Yubin,
    Add1,
    Add2,
    Tel,
    Fax,
    TelFax,  // "TEL " + fTel1, blanks, "FAX " + fTel2 in one cell
    TMei,
    Jyo1,
    Jyo2,
    Jyo3,
    Jyo4,
    Jyo5,
    Jyo6,
    KMei,
    KBasyo,
    Kigen,
    Bikou,
    Gaiyo,
    Harai,
};

// Rows and columns from 1 (A = 1), as the layouts number them.
struct CellArea {
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
};

enum class Align { None, Left, Center, Right, Distributed };

struct CoverCell {
    int row = 0, col = 0;
    CoverText text = CoverText::Literal;
    const char16_t* literal = nullptr;
    bool company = false;  // written only when the own company is found
};

// A format or merge of cover cells; fontSize 0 and Align::None leave those alone.
struct CoverFormat {
    CellArea area;
    double fontSize = 0;
    Align align = Align::None;
    bool merge = false;
    bool company = false;
    bool always = false;  // merged with CbSpeed1 too
};

// The cover's last sub-steps, in the order a layout takes them.
enum class CoverStep { Borders, TextFormats, Stamps };

// Edges of every cell of the area as the automation numbers them: 1 left, 2 right, 4 bottom.
struct CoverBorder {
    CellArea area;
    int edge = 4;
    int lineStyle = 1, weight = 2;
};

struct TExcelLayout {
    int paperSize = 9;    // 9 A4, 13 B5
    int orientation = 2;  // 1 portrait, 2 landscape
    double topMargin = 0, leftMargin = 0, rightMargin = 0, bottomMargin = 0;  // points
    double cellFontSize = 0;                                                  // 0: the default
    std::vector<double> columnWidths;                                         // from column A
    int rowsFirst = 0, rowsLater = 0, rowsFirstMargin = 0, rowsLaterMargin = 0;
    int coverRows = 0;
    int firstDetailRow = 0;
    int lastColumn = 0;
    int nameColumn = 2;
    int specColumn = 0;  // with the split only
    int quantityColumn = 0, unitColumn = 0, priceColumn = 0, amountColumn = 0, remarksColumn = 0;
    int nameMergeLast = 0, nameMergeLastSplit = 0;
    int titleColumn = 0, titleMergeFirst = 0, titleMergeLast = 0;
    int sectionMergeFirst = 0, sectionMergeLast = 0;
    std::vector<int> textColumns, textColumnsSplit;
    std::vector<std::pair<int, double>> coverRowHeights;
    double detailRowHeight = 17.25;
    CellArea registrationRange;
    std::optional<std::pair<int, int>> stampAnchor;  // (row, column)
    int headingLastColumn = 0;
    bool coverOnOwnPage = false;

    // The named options in which the layouts differ.
    double titleFontSize = 24;
    double titleRowHeight = 28.5;
    double headingFontSize = 0;  // the heading row's columns B to the last; 0 leaves them
    double pageEndFontSize = 0;  // the page-end text; 0 leaves it
    int ruleLastColumn = 0;      // last column of the inner column rules and page-end edges
    int remarksMergeFirst = 0, remarksMergeLast = 0;  // a merged remarks block; 0 none
    bool foldCustomer = false;  // an empty fTei2 moves fTei1 down to the second line
    std::vector<CoverCell> coverCells;
    std::vector<CoverFormat> coverFormats;  // after the cells, in order
    std::vector<CoverBorder> coverBorders;
    std::vector<CellArea> coverTextAreas;  // given "@" after the values
    std::vector<CellArea> coverMergedTextAreas;  // the same, only when merges are made
    std::vector<CoverStep> coverSteps = {CoverStep::Borders, CoverStep::TextFormats,
                                         CoverStep::Stamps};
    double coverSheetFontSize = 0;  // sheet 1 only, before the cover; 0 none
    int telFaxBlanks = 1;           // between the telephone and "FAX" of CoverText::TelFax
    Align registrationAlign = Align::None;  // set on the range after its number, in any case

    // The detail pages.
    int sectionOffset = 1;  // rows from the title down to the section name
    double pageNoFontSize = 0, pageNoRowHeight = 0;    // 0 leaves them
    double sectionFontSize = 0, sectionRowHeight = 0;  // the section-merge columns
    int headingFontLastColumn = 0;                     // 0: the last column
    double pageEndSumFontSize = 0;                     // the page end's running sum
    double lineFontSize = 0;  // the rows under the heading row to the page end, B to the last
    bool heightToRowAfterEnd = true;  // the detail row height reaches the spare row
};

// The layout record of index 0 to 7; nullptr for an index without a layout.
const TExcelLayout* ExcelLayout(int index);
// Whether the index splits a name into name and 規格 (size and grade).
bool SplitsSpec(int index);

// The print heading that heads an item's pages.
struct PrintHeading {
    QString hinM, hin2M, suM, taniM, tanM, kinM, biM, hyoM, moji1, moji2;
};

// The header's date as the estimate window shows it: the era's name, the year in the era, the
// month and the day ("令和8年12月15日"); a year of 0 or none is left out.
QString CoverDateText(db::Table& ken);

// One run of the writer over one estimate of the data module.
class TExcelWriter {
  public:
    // dateText: the estimate window's date as shown; empty: CoverDateText of the header.
    TExcelWriter(TFrmDbm& dbm, const QString& misNo, const ExpExlOptions& options,
                 QString dateText = {});

    // The whole workbook in memory. Stops with a message and SilentAbort on a line number
    // that does not read or a sheet of more breaks than a workbook holds.
    void Build(xls::Book& book);
    // Build and Book::Save: the file is replaced only when whole.
    void ExportFile(const QString& fileName);

    // Chooses the item's print heading into Heading(); ReadPrhFlg tells whether the record
    // was found. firstHinCD: the item's first line's code, nullopt without lines.
    void FindPrintHeading(const ItemInUse& item, const std::optional<QString>& firstHinCD);
    bool ReadPrhFlg() const { return mReadPrhFlg; }
    int HeadingCode() const { return mHeadingCode; }
    const PrintHeading& Heading() const { return mHeading; }
    // The column headings of Heading() in row (from 1).
    void WriteHeadingRow(xls::Sheet& sheet, int row);

    // The own company's registration number, trimmed; empty without one.
    QString GetRegistrationNo();

  private:
    struct Line;
    struct Company;
    void setup(xls::Sheet& sheet);
    void cover(xls::Sheet& sheet);
    void items(xls::Book& book, xls::Sheet* sheet);
    std::vector<Line> readLines(db::Projection& lines, int kouNo);
    void writeLine(xls::Sheet& sheet, int row, const Line& line, Currency& sum);
    void writeRegistrationNo(xls::Sheet& first);

    TFrmDbm& mDbm;
    QString mMisNo;
    ExpExlOptions mOptions;
    QString mDateText;
    const TExcelLayout* mLayout = nullptr;
    bool mSplit = false;
    int mZSyori = 0;
    bool mReadPrhFlg = false;
    int mHeadingCode = 0;
    PrintHeading mHeading;
    int mPage = 1;
};

}  // namespace qe
