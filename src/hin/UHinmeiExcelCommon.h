// The item-master workbook as the export writes it and the import reads it: the class sheet and
// the item sheets with their columns, highlight rules, locks and protection.
#pragma once
#include <QString>
#include <array>
#include <cstdint>

namespace qe::xls {
class Sheet;
struct CellFormat;
}  // namespace qe::xls

namespace qe::masters {

// What makes a cell of a column show red: nothing, a text longer than `limit` CP932 bytes, a
// value that is no number, a kind (0 or 100..9900), a whole number 0..999, a number outside
// min..max.
enum class HinRule : uint8_t { None, Length, Number, Kind, Whole, Range };

struct HinSheetColumn {
    const char16_t* header;
    const char16_t* field;  // nullptr: the column holds no field
    double width;           // characters
    HinRule rule;
    int limit = 0;  // Length: bytes; Range: the minimum
    int max = 0;    // Range: the maximum
};

// The columns A to V of an item sheet.
inline constexpr std::array<HinSheetColumn, 22> kHinItemColumns = {{
    {u"コード", u"fCD", 7, HinRule::None},
    {u"品名", u"fMei", 64, HinRule::Length, 80},
    {u"数量", u"fHinSu1", 6, HinRule::Number},
    {u"単位", u"fTani", 5, HinRule::Length, 4},
    {u"単価", u"fTanka", 9, HinRule::Number},
    {u"原価", u"fGenka", 13, HinRule::Number},
    {u"定価", u"fTeika", 13, HinRule::Number},
    {u"歩掛1", u"fKake1", 13, HinRule::Number},
    {u"歩掛2", u"fKake2", 13, HinRule::Number},
    {u"歩掛3", u"fKake3", 13, HinRule::Number},
    {u"歩掛4", u"fKake4", 13, HinRule::Number},
    {u"歩掛5", u"fKake5", 13, HinRule::Number},
    {u"品種", u"fHinsyu", 7, HinRule::Kind},
    {u"品番", u"fHinban", 20, HinRule::Length, 64},
    {u"率1", u"fRi1", 5, HinRule::Whole},
    {u"率2", u"fRi2", 5, HinRule::Whole},
    {u"補給率", u"fHokyu", 9, HinRule::None},
    {u"URL", u"fURL", 9, HinRule::Length, 128},
    {u"地域名", u"fTiiki", 13, HinRule::Length, 20},
    {u"外部コード1", u"fExpCD1", 13, HinRule::Length, 32},
    {u"外部コード2", u"fExpCD2", 13, HinRule::Length, 18},
    {u"品名文字数", nullptr, 10, HinRule::None},
}};

// The columns A to C of the class sheet; its widths follow its texts.
inline constexpr std::array<HinSheetColumn, 3> kHinClassColumns = {{
    {u"分類コード", u"fCD", 0, HinRule::Number},
    {u"品種", u"fHinsyu", 0, HinRule::Range, 100, 9900},
    {u"名称", u"fMei", 0, HinRule::Length, 100},
}};

inline const QString kHinClassSheet = QStringLiteral("分類登録");
inline const QString kHinDefaultFile = QStringLiteral("品名マスタ保管.xlsx");
inline constexpr int kHinClassCount = 90;
inline constexpr int kHinItemsPerClass = 999;
// Highlight rules cover the rows of the item numbers 1 to 999 (rows 2 to 1000).
inline constexpr int kHinLastRow = 1000;
// The fill of a highlighted cell: red 255, green 199, blue 206 (colour value 13551615).
inline constexpr uint32_t kHinHighlightFill = 0xFFC7CE;
// What a cell takes of a text, as the workbook holds it.
inline constexpr int kHinMaxText = 32000;

// class × 1000 + number.
inline int MakeHinCD(int hinClass, int number) {
    return hinClass * 1000 + number;
}

// 1 gives A, 26 Z, 27 AA (bijective base 26); below 1 the empty text.
QString ColumnLetter(int column);

// The rule's formula for the column's cell in row 2 ("=LENB(B2)>80").
QString HighlightFormula(const HinSheetColumn& column, const QString& letter);

// Puts the column's rule on rows 2 to 1000 of column `col` (from 0), filling with the red.
void AddHighlight(xls::Sheet& sheet, int col, const HinSheetColumn& column);

// The password of the sheets: [HinmeiExcel] Password of "QE130.ini", at most 8 characters,
// "pordav" when missing or empty.
QString HinmeiExcelPassword();

// The workbook the export and the import propose: [HinmeiExcel] HinDir and HinFile of
// "QE130.ini" (the user's documents and kHinDefaultFile by default); a folder that does not
// exist gives the program folder. Read only: the export writes them after a save.
struct HinmeiExcelPlace {
    QString dir, file;
};
HinmeiExcelPlace HinmeiExcelInitialPlace();

// Column A locked and every other column unlocked, then the sheet protected: the cells,
// objects and scenarios; formatting, sorting and filtering stay allowed, inserting and
// deleting rows and columns and inserting hyperlinks do not.
void ProtectSheet(xls::Sheet& sheet, const QString& password);

// The format of a written cell that the user may edit.
xls::CellFormat UnlockedFormat();

}  // namespace qe::masters
