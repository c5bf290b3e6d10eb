/*
 * Builds the rule-driven parts of the item workbook: formulas that turn bad input red, the column
 * locks, and the password and file place read from QE130.ini. AddHighlight has HighlightFormula
 * turn a column's rule into a formula and attaches that to the sheet; ProtectSheet sets the locks
 * before it switches protection on.
 */
#include "hin/UHinmeiExcelCommon.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "excel/XlsBook.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

constexpr int kLastColumn = 16383;  // XFD

}  // namespace

QString ColumnLetter(int column) {
    QString out;
    // 28 gives B from 27 % 26 = 1, then n = 27 / 26 = 1 gives A, so AB; without the minus 1, 26
    // would not come out as Z.
    for (int n = column; n > 0; n = (n - 1) / 26) out.prepend(QChar(u'A' + (n - 1) % 26));
    return out;
}

QString HighlightFormula(const HinSheetColumn& column, const QString& x) {
    // The reference is relative to row 2, the first row of the formatted range, so Excel moves it
    // down for each further row.
    const QString c = x + u'2';
    switch (column.rule) {
        case HinRule::None:
            return {};
        case HinRule::Length:
            return u"=LENB(%1)>%2"_s.arg(c).arg(column.limit);
        case HinRule::Number:
            return u"=AND(%1<>\"\",NOT(ISNUMBER(%1)))"_s.arg(c);
        case HinRule::Range:
            return u"=AND(%1<>\"\",OR(NOT(ISNUMBER(%1)),%1<%2,%1>%3))"_s.arg(c).arg(column.limit).arg(
                column.max);
        case HinRule::Kind:
            // 0 passes as a kind, 50 and 9950 turn red, and an empty cell stays plain.
            return u"=AND(%1<>\"\",OR(NOT(ISNUMBER(%1)),AND(%1<>0,OR(%1<100,%1>9900))))"_s.arg(c);
        case HinRule::Whole:
            return u"=AND(%1<>\"\",OR(NOT(ISNUMBER(%1)),INT(%1)<>(%1),%1<0,%1>999))"_s.arg(c);
    }
    return {};
}

void AddHighlight(xls::Sheet& sheet, int col, const HinSheetColumn& column) {
    const QString formula = HighlightFormula(column, ColumnLetter(col + 1));
    if (formula.isEmpty()) return;
    xls::CellFormat red;
    red.fillColor = kHinHighlightFill;
    // Rows count from 0 here, so 1 to 999 are the sheet's rows 2 to 1000; ColumnLetter counts from
    // 1, hence its col + 1.
    sheet.AddConditionalFormat({1, col, kHinLastRow - 1, col}, formula, red);
}

QString HinmeiExcelPassword() {
    const QString pw = IniFile(programFile(u"QE130.ini"_s))
                           .ReadString(u"HinmeiExcel"_s, u"Password"_s, {})
                           .left(8);
    return pw.isEmpty() ? u"pordav"_s : pw;
}

HinmeiExcelPlace HinmeiExcelInitialPlace() {
    const IniFile ini(programFile(u"QE130.ini"_s));
    QString dir = ini.ReadString(u"HinmeiExcel"_s, u"HinDir"_s,
                                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const QString file = ini.ReadString(u"HinmeiExcel"_s, u"HinFile"_s, kHinDefaultFile);
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = programFolder();
    return {QDir::cleanPath(dir), file};
}

xls::CellFormat UnlockedFormat() {
    xls::CellFormat f;
    f.locked = false;
    return f;
}

void ProtectSheet(xls::Sheet& sheet, const QString& password) {
    // Excel cells are locked unless told otherwise, so starting at index 1 leaves column A locked.
    sheet.SetColumnFormat(1, kLastColumn, UnlockedFormat());
    xls::SheetProtection p;
    p.password = password;
    p.formatCells = p.formatColumns = p.formatRows = true;
    p.sort = p.autoFilter = true;
    sheet.Protect(p);
}

}  // namespace qe::masters
