// The item-master workbook: the class sheet, the item sheets with their cells, formulas,
// highlights, locks and protection, the same file under any number locale, and the export
// dialog with its checks, settings and failures that leave the old workbook as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <unistd.h>

#include <cstdio>

#include "data/LayoutFields.h"
#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "db/Database.h"
#include "db/Table.h"
#include "masters/QEHin.h"
#include "masters/UFrmHinmeiExport.h"
#include "hin/UHinmeiExcelCommon.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "support/ChildProcess.h"
#include "support/DataModuleFixture.h"
#include "support/HinMasterFixture.h"
#include "support/MessageScript.h"
#include "support/NumberLocales.h"
#include "support/OutsideTools.h"
#include "support/XlsxReader.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe::masters;

namespace qe::test {

namespace {

using Values = std::vector<std::pair<QString, QVariant>>;

// A file that cannot be opened reads as no bytes, the same as an empty one. The before-and-after
// comparisons of the settings therefore also hold when QE130.ini does not exist yet.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and when it fails it leaves this helper only. The
// failure is recorded, but the calling test runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Opens the item table and the class table before each test and gives the test a temporary folder
// of its own. Tests fill the two tables, export to file() and read the finished workbook back, so
// they check what is in the file and not what the exporter holds in memory.
class HinmeiExport : public HinMasterTest {
  protected:
    void SetUp() override {
        HinMasterTest::SetUp();
        hin().Open();
        bun().Open();
    }
    db::Table& hin() { return dbm().TblHin; }
    db::Table& bun() { return dbm().TblHme; }

    // The C++ type of the value picks the setter: a QString goes in as text, an int as an integer,
    // everything else as a double. Write 87000.0 for a number field and 12005 for a code. Fields
    // that are not listed stay as Append left them, which is how the tests get items with nulls.
    static void add(db::Table& t, const Values& values) {
        t.Append();
        for (const auto& [field, value] : values) {
            db::Field& f = t.FieldByName(field);
            if (value.typeId() == QMetaType::QString)
                f.SetAsString(value.toString());
            else if (value.typeId() == QMetaType::Int)
                f.SetAsInteger(value.toInt());
            else
                f.SetAsFloat(value.toDouble());
        }
        t.Post();
    }
    // Writes the current tables to file() and reads the result back. A second call overwrites the
    // first workbook, but the sheets returned earlier are copies in memory and stay valid. A
    // workbook that cannot be read comes back as no sheets at all, so callers check names or size
    // before they index.
    std::vector<XlsxSheet> exportBook(const QString& password = u"pordav"_s, bool constant = false) {
        HinExportOptions o;
        o.password = password;
        o.constantMemory = constant;
        ExportHinWorkbook(bun(), hin(), file(), o);
        auto sheets = ReadXlsx(file());
        return sheets ? *sheets : std::vector<XlsxSheet>{};
    }
    // The Japanese file name makes the exports that use it go through a path outside ASCII as
    // well.
    QString file() const { return mDir.filePath(u"品名.xlsx"_s); }
    QString iniText() const { return QString::fromUtf8(bytesOf(programFile(u"QE130.ini"_s))); }

    QTemporaryDir mDir;
};

// The pointer leads into the caller's vector, so that vector must outlive it. A name that is not
// there gives nullptr, hence the ASSERT_TRUE after the lookups.
const XlsxSheet* sheetNamed(const std::vector<XlsxSheet>& sheets, const QString& name) {
    for (const XlsxSheet& s : sheets)
        if (s.name == name) return &s;
    return nullptr;
}

// Keeps the order of the sheets in the workbook, so comparing the list checks the order as well as
// the names.
QStringList names(const std::vector<XlsxSheet>& sheets) {
    QStringList out;
    for (const XlsxSheet& s : sheets) out << s.name;
    return out;
}

}  // namespace

// With no class registered the codes 1 to 90 still stand in column A as numbers, while kind and
// name have no cell at all rather than a zero or an empty text.
TEST_F(HinmeiExport, WithoutClassesOnlyTheClassSheetListsTheNinetyCodes) {
    const auto sheets = exportBook();
    ASSERT_EQ(names(sheets), QStringList{u"分類登録"_s});
    const XlsxSheet& s = sheets[0];
    EXPECT_EQ(s.text(u"A1"_s), u"分類コード"_s);
    EXPECT_EQ(s.text(u"B1"_s), u"品種"_s);
    EXPECT_EQ(s.text(u"C1"_s), u"名称"_s);
    for (int code = 1; code <= 90; ++code) {
        // The titles take row 1, so a code stands one row lower than its number: code 1 in row 2,
        // code 90 in row 91.
        const QString row = QString::number(code + 1);
        ASSERT_TRUE(s.at(u"A"_s + row)) << code;
        EXPECT_TRUE(s.at(u"A"_s + row)->isNumber) << code;
        EXPECT_EQ(s.at(u"A"_s + row)->number, code);
        EXPECT_FALSE(s.at(u"B"_s + row)) << code;
        EXPECT_FALSE(s.at(u"C"_s + row)) << code;
    }
    // Row 91 is the last one, so the filter must end there too.
    EXPECT_FALSE(s.at(u"A92"_s));
    EXPECT_EQ(s.autoFilter, u"A1:C91"_s);
    EXPECT_EQ(s.paneRow, 0);
    // Widths from the longest text: "分類コード" is 10 bytes.
    EXPECT_GE(s.columnWidths.at(0), 10);
}

// Class 12 stands in row 13 of the class sheet. Its own sheet is named after the code and lists
// 12001 to 12999 whether or not such items exist, so that new items can be typed beside their
// codes.
TEST_F(HinmeiExport, AClassFillsItsRowAndGetsASheetOfNineHundredNinetyNineCodes) {
    // Added in the order 12, 3 on purpose. The sheets must come out as 3, 12: by number, not in
    // order of entry and not as texts, where "12" would sort before "3".
    addClassTo(bun(), 12, 150, u"鉄筋"_s);
    addClassTo(bun(), 3, 0, u"型枠"_s);
    const auto sheets = exportBook();
    EXPECT_EQ(names(sheets), (QStringList{u"分類登録"_s, u"3"_s, u"12"_s}));
    const XlsxSheet& c = sheets[0];
    EXPECT_EQ(c.at(u"B13"_s)->number, 150);
    EXPECT_TRUE(c.at(u"B13"_s)->isNumber);
    EXPECT_EQ(c.text(u"C13"_s), u"鉄筋"_s);
    EXPECT_EQ(c.text(u"C4"_s), u"型枠"_s);
    // Row 14 belongs to class 13, which is not registered, so its kind stays without a cell.
    EXPECT_FALSE(c.at(u"B14"_s));

    const XlsxSheet* s = sheetNamed(sheets, u"12"_s);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->text(u"A1"_s), u"コード"_s);
    EXPECT_EQ(s->text(u"V1"_s), u"品名文字数"_s);
    EXPECT_TRUE(s->at(u"A1"_s)->bold);
    EXPECT_TRUE(s->at(u"V1"_s)->bold);
    for (int n = 1; n <= 999; ++n) {
        // Here row is the number Excel shows, while at(row, column) counts both from zero. Item
        // 12001 has n = 1, stands in Excel's row 2 and is read with at(1, 0).
        const int row = n + 1;
        ASSERT_TRUE(s->at(row - 1, 0)) << n;
        EXPECT_EQ(s->at(row - 1, 0)->number, 12000 + n);
        // Columns 1 to 20 are B to U, the fields of the item; column 21 is V with the byte count
        // of the name.
        for (int col = 1; col <= 20; ++col) EXPECT_FALSE(s->at(row - 1, col)) << n << "/" << col;
        const XlsxCell* v = s->at(row - 1, 21);
        ASSERT_TRUE(v) << n;
        // The formula refers to the name in its own row. The file also carries the result, 0 for a
        // missing name, so a reader that does not calculate still finds a number.
        EXPECT_EQ(v->formula, u"LENB(B%1)"_s.arg(row));
        EXPECT_TRUE(v->isNumber);
        EXPECT_EQ(v->number, 0);
    }
    // Index 1000 is Excel's row 1001, just below item 12999 in row 1000.
    EXPECT_FALSE(s->at(1000, 0));
    EXPECT_EQ(s->autoFilter, u"A1:V1000"_s);
    // One frozen column and one frozen row keep the code and the titles in sight while the sheet
    // scrolls.
    EXPECT_EQ(s->paneCol, 1);
    EXPECT_EQ(s->paneRow, 1);
    EXPECT_EQ(s->paneState, u"frozen"_s);
    // Widths of the columns A to V in characters. The tolerance lets a width read back a little
    // larger than the whole number: 7 may come back as 7.71, but not as 7.73.
    const double kWidths[] = {7, 64, 6, 5, 9, 13, 13, 13, 13, 13, 13, 13,
                              7, 20, 5, 5, 9, 9, 13, 13, 13, 10};
    for (int col = 0; col < 22; ++col)
        EXPECT_NEAR(s->columnWidths.at(col), kWidths[col], 0.72) << col;
}

// One item with a value in each field, one with little more than a name, one on the last row of
// the sheet and one of a class that is not registered. Between them they show where a value lands,
// what a null leaves behind and where a sheet ends.
TEST_F(HinmeiExport, ItemFieldsGoOutAsTheTableHoldsThem) {
    addClassTo(bun(), 12, 150, u"鉄筋"_s);
    // The fields are listed in the order of the columns A to U. The numbers all differ, and so do
    // the texts, so two columns changed round would show up in the comparison below.
    add(hin(), {{u"fCD"_s, 12005},
                {u"fMei"_s, u"異形棒鋼ＳＤ３４５"_s},
                {u"fHinSu1"_s, 1.5},
                {u"fTani"_s, u"t"_s},
                {u"fTanka"_s, 98000.5},
                {u"fGenka"_s, 87000.0},
                {u"fTeika"_s, 120000.0},
                {u"fKake1"_s, 0.1234},
                {u"fKake2"_s, 2.0},
                {u"fKake3"_s, 3.0},
                {u"fKake4"_s, 4.0},
                {u"fKake5"_s, 5.5},
                {u"fHinsyu"_s, 150},
                {u"fHinban"_s, u"SD345-D13"_s},
                {u"fRi1"_s, 80},
                {u"fRi2"_s, 95},
                {u"fHokyu"_s, 1.05},
                {u"fURL"_s, u"https://example.jp/a"_s},
                {u"fTiiki"_s, u"関東"_s},
                {u"fExpCD1"_s, u"X-1"_s},
                {u"fExpCD2"_s, u"Y-2"_s}});
    // Apart from code and name this item keeps its nulls; it lands in row 7.
    add(hin(), {{u"fCD"_s, 12006}, {u"fMei"_s, u"丸鋼"_s}});
    add(hin(), {{u"fCD"_s, 12999}, {u"fMei"_s, QString(40, QChar(u'鉄'))}});
    add(hin(), {{u"fCD"_s, 13001}, {u"fMei"_s, u"次の分類"_s}});  // no sheet of its own
    const auto sheets = exportBook();
    const XlsxSheet* s = sheetNamed(sheets, u"12"_s);
    ASSERT_TRUE(s);

    // The kind of cell matters as much as its content: a null text pointer asks for a number cell,
    // otherwise number is not looked at.
    struct Expect {
        const char16_t* ref;
        const char16_t* text;  // nullptr: a number
        double number;
    };
    // Item 12005 is the fifth of its class and so stands in row 6. V6 is the byte count of the
    // name: nine full-width characters at two bytes each make 18.
    const Expect kFull[] = {
        {u"A6", nullptr, 12005},      {u"B6", u"異形棒鋼ＳＤ３４５", 0}, {u"C6", nullptr, 1.5},
        {u"D6", u"t", 0},             {u"E6", nullptr, 98000.5},        {u"F6", nullptr, 87000},
        {u"G6", nullptr, 120000},     {u"H6", nullptr, 0.1234},         {u"I6", nullptr, 2},
        {u"J6", nullptr, 3},          {u"K6", nullptr, 4},              {u"L6", nullptr, 5.5},
        {u"M6", nullptr, 150},        {u"N6", u"SD345-D13", 0},         {u"O6", nullptr, 80},
        {u"P6", nullptr, 95},         {u"Q6", nullptr, 1.05},           {u"R6", u"https://example.jp/a", 0},
        {u"S6", u"関東", 0},          {u"T6", u"X-1", 0},               {u"U6", u"Y-2", 0},
        {u"V6", nullptr, 18},
    };
    for (const Expect& e : kFull) {
        const QString ref = QString::fromUtf16(e.ref);
        const XlsxCell* c = s->at(ref);
        ASSERT_TRUE(c) << ref.toStdString();
        // Checked apart from the value, because a number written as text could look right and
        // still not calculate in the sheet.
        EXPECT_EQ(c->isNumber, e.text == nullptr) << ref.toStdString();
        if (e.text)
            EXPECT_EQ(c->text, QString::fromUtf16(e.text)) << ref.toStdString();
        else
            EXPECT_DOUBLE_EQ(c->number, e.number) << ref.toStdString();
    }
    // The item with nulls: its name, then empty cells, and the name's byte count.
    EXPECT_EQ(s->text(u"B7"_s), u"丸鋼"_s);
    // Columns C to U of row 7: a null leaves no cell, so it can be told from a real zero.
    for (int col = 2; col <= 20; ++col) EXPECT_FALSE(s->at(6, col)) << col;
    EXPECT_EQ(s->at(u"V7"_s)->number, 4);
    // Forty full-width characters are eighty bytes.
    EXPECT_EQ(s->at(u"V1000"_s)->number, 80);
    EXPECT_EQ(s->at(u"V1000"_s)->formula, u"LENB(B1000)"_s);
}

// The exporter takes whichever tables it is handed. Here the item table lacks most of the usual
// fields: their columns must stay empty instead of stopping the export, and the remaining fields
// must still reach their own columns.
TEST_F(HinmeiExport, AnItemTableOfOtherFieldsGivesEmptyCellsAndLongTextsAreCut) {
    // An item master of another layout: the name without a byte limit, most fields missing.
    QDir().mkpath(mDir.filePath(u"other"_s));
    // A folder and a database of its own keep these tables apart from those of the data module,
    // which the fixture has already opened.
    db::Database other(u"OTHER"_s, mDir.filePath(u"other"_s));
    auto def = layout::table(u"M10HINMEI.DB"_s);
    // The name is a memo so that it can hold 40000 characters; a text field of fixed length could
    // not carry them as far as the export.
    def.fields = {layout::required(layout::longInt(u"fCD"_s)), layout::memo(u"fMei"_s),
                  layout::alpha(u"fTani"_s, 4), layout::number(u"fTanka"_s)};
    def.primaryKey = {u"fCD"_s};
    db::Table items(other, def);
    items.CreateTable();
    items.Open();
    db::Table classes(other, LayoutHme());
    classes.CreateTable();
    classes.Open();
    add(classes, {{u"fCD"_s, 1}, {u"fHinsyu"_s, 100}, {u"fMei"_s, u"土工"_s}});
    // Item 1001 is number 1 of class 1 and so lands in row 2. Its name is longer than the 32767
    // characters an Excel cell can hold.
    add(items, {{u"fCD"_s, 1001}, {u"fMei"_s, QString(40000, u'x')}, {u"fTanka"_s, 12.0}});
    ExportHinWorkbook(classes, items, file(), {});
    const auto sheets = ReadXlsx(file());
    ASSERT_TRUE(sheets);
    const XlsxSheet* s = sheetNamed(*sheets, u"1"_s);
    ASSERT_TRUE(s);
    // The name is cut to 32000 characters, and the byte count beside it is that of the cut text,
    // not of the 40000 in the table. With one byte per letter both come to 32000.
    EXPECT_EQ(s->text(u"B2"_s).size(), 32000);
    EXPECT_EQ(s->at(u"V2"_s)->number, 32000);
    EXPECT_EQ(s->at(u"E2"_s)->number, 12);
    for (const char16_t* missing : {u"C2", u"G2", u"O2", u"P2", u"Q2", u"R2", u"S2", u"T2", u"U2"})
        EXPECT_FALSE(s->at(QString::fromUtf16(missing))) << QString::fromUtf16(missing).toStdString();
}

// The rules are compared as text with the formulas expected here, so a changed limit in the
// exporter has to be changed in this table too.
TEST_F(HinmeiExport, HighlightsColourTheCellsThatTheImportWouldRefuse) {
    addClassTo(bun(), 12, 150, u"鉄筋"_s);
    const auto sheets = exportBook();
    struct Case {
        const char16_t* sheet;
        const char16_t* range;
        const char16_t* formula;
    };
    // A formula is written for the first row of its range and Excel shifts it for the others: in
    // row 5 the rule for B tests B5. In column M of an item sheet 0 passes, 50 is coloured and 100
    // to 9900 pass; the kind on the class sheet has no exception for 0. In O and P 80.5 is
    // coloured because INT(80.5) is 80, and so is 1000.
    const Case kRules[] = {
        {u"12", u"B2:B1000", u"LENB(B2)>80"},
        {u"12", u"D2:D1000", u"LENB(D2)>4"},
        {u"12", u"U2:U1000", u"LENB(U2)>18"},
        {u"12", u"C2:C1000", u"AND(C2<>\"\",NOT(ISNUMBER(C2)))"},
        {u"12", u"M2:M1000", u"AND(M2<>\"\",OR(NOT(ISNUMBER(M2)),AND(M2<>0,OR(M2<100,M2>9900))))"},
        {u"12", u"O2:O1000", u"AND(O2<>\"\",OR(NOT(ISNUMBER(O2)),INT(O2)<>(O2),O2<0,O2>999))"},
        {u"12", u"P2:P1000", u"AND(P2<>\"\",OR(NOT(ISNUMBER(P2)),INT(P2)<>(P2),P2<0,P2>999))"},
        {u"分類登録", u"A2:A1000", u"AND(A2<>\"\",NOT(ISNUMBER(A2)))"},
        {u"分類登録", u"B2:B1000", u"AND(B2<>\"\",OR(NOT(ISNUMBER(B2)),B2<100,B2>9900))"},
        {u"分類登録", u"C2:C1000", u"LENB(C2)>100"},
    };
    for (const Case& c : kRules) {
        const XlsxSheet* s = sheetNamed(sheets, QString::fromUtf16(c.sheet));
        ASSERT_TRUE(s);
        const QString range = QString::fromUtf16(c.range);
        // Looked up by range, so the order in which the exporter adds its rules does not matter.
        const auto it = std::find_if(s->highlights.begin(), s->highlights.end(),
                                     [&](const XlsxHighlight& h) { return h.range == range; });
        // The iterator is used right below, so a missing rule has to end the test here.
        ASSERT_NE(it, s->highlights.end()) << range.toStdString();
        EXPECT_EQ(it->type, u"expression"_s);
        EXPECT_EQ(it->formula, QString::fromUtf16(c.formula)) << range.toStdString();
        EXPECT_EQ(it->fill, u"FFC7CE"_s) << range.toStdString();
    }
    // The table above names some of the item sheet's rules; the totals catch one that was dropped
    // or added elsewhere.
    EXPECT_EQ(sheetNamed(sheets, u"12"_s)->highlights.size(), 19u);
    EXPECT_EQ(sheets[0].highlights.size(), 3u);
}

// Locking works cell by cell once a sheet is protected: the codes in column A cannot be
// overwritten, while the columns beside them stay open for editing.
TEST_F(HinmeiExport, CodesAreLockedEverythingElseOpenAndEverySheetProtected) {
    addClassTo(bun(), 12, 150, u"鉄筋"_s);
    add(hin(), {{u"fCD"_s, 12001}, {u"fMei"_s, u"丸鋼"_s}, {u"fTanka"_s, 5.0}});
    const auto sheets = exportBook();
    ASSERT_EQ(sheets.size(), 2u);
    for (const XlsxSheet& s : sheets) {
        SCOPED_TRACE(s.name.toStdString());
        // Class 12 is row 13 of the class sheet; item 12001 row 2 of its sheet.
        const QString row = s.name == u"12"_s ? u"2"_s : u"13"_s;
        // The cells must exist before their lock is read, since at() gives a null pointer for a
        // missing one.
        for (const QString& ref : {u"A1"_s, u"A"_s + row, u"B1"_s, u"B"_s + row})
            ASSERT_TRUE(s.at(ref)) << ref.toStdString();
        EXPECT_TRUE(s.at(u"A1"_s)->locked);
        EXPECT_TRUE(s.at(u"A"_s + row)->locked);
        EXPECT_FALSE(s.at(u"B1"_s)->locked);
        EXPECT_FALSE(s.at(u"B"_s + row)->locked);
        // Column A has no open format; every column from B on has.
        for (const XlsxColumn& c : s.columns) EXPECT_EQ(c.locked, c.first == 0) << c.first;
        ASSERT_FALSE(s.columns.empty());
        // Column indexes count from zero, so 16383 is XFD, the last column of a sheet. The open
        // format must reach that far, or cells to the right of the data would be locked.
        EXPECT_EQ(s.columns.back().last, 16383);
        EXPECT_EQ(s.protection.at(u"objects"_s), u"1"_s);
        EXPECT_EQ(s.protection.at(u"scenarios"_s), u"1"_s);
        // In the protection element "0" means that the action is not blocked. Sorting, filtering
        // and formatting therefore stay possible on the protected sheet.
        for (const char16_t* allowed :
             {u"formatCells", u"formatColumns", u"formatRows", u"sort", u"autoFilter"})
            EXPECT_EQ(s.protection.at(QString::fromUtf16(allowed)), u"0"_s);
        // These actions are blocked by default, so a missing attribute is the refusal.
        for (const char16_t* refused : {u"insertColumns", u"insertRows", u"insertHyperlinks",
                                        u"deleteColumns", u"deleteRows"})
            EXPECT_EQ(s.protection.count(QString::fromUtf16(refused)), 0u);
    }
    const XlsxSheet& item = sheets[1];
    EXPECT_FALSE(item.at(u"E2"_s)->locked);
    // The byte count is open too, although it is a formula.
    EXPECT_FALSE(item.at(u"V2"_s)->locked);
}

TEST_F(HinmeiExport, ThePasswordIsASettingWithTheOldDefault) {
    // Exports under the password and gives back the hash stored with the class sheet, or an empty
    // string when the workbook could not be read. Equal hashes stand for equal passwords here, as
    // the file does not hold the password itself.
    auto hash = [this](const QString& password) {
        const auto sheets = exportBook(password);
        return sheets.empty() ? QString() : sheets[0].protection.at(u"password"_s);
    };
    const QString pordav = hash(u"pordav"_s);
    ASSERT_FALSE(pordav.isEmpty());
    EXPECT_EQ(HinmeiExcelPassword(), u"pordav"_s);
    IniFile ini(programFile(u"QE130.ini"_s));
    ini.WriteString(u"HinmeiExcel"_s, u"Password"_s, u"kanrisha99"_s);
    // Ten characters were written and the first eight come back.
    EXPECT_EQ(HinmeiExcelPassword(), u"kanrisha"_s);  // at most 8 characters
    EXPECT_NE(hash(HinmeiExcelPassword()), pordav);
    // A setting without text counts as no setting: the default applies again instead of a sheet
    // protected without a password.
    ini.WriteString(u"HinmeiExcel"_s, u"Password"_s, QString());
    EXPECT_EQ(hash(HinmeiExcelPassword()), pordav);
}

TEST_F(HinmeiExport, TheStructureIsLockedUnderTheSheetsPassword) {
    addClassTo(bun(), 12, 150, u"鉄筋"_s);
    // Both ways of writing the file have to add the workbook's own protection.
    for (const bool constant : {false, true}) {
        // The sheets returned are not needed; the protection of the workbook is read from the file
        // itself.
        exportBook(u"kanri"_s, constant);
        const auto p = ReadWorkbookProtection(file());
        ASSERT_TRUE(p) << constant;
        EXPECT_EQ(p->at(u"lockStructure"_s), u"1"_s);
        EXPECT_EQ(p->at(u"workbookAlgorithmName"_s), u"SHA-512"_s);
        // The hash is the password's: python's SHA-512 spun from the same salt agrees.
        const auto hash = PythonPasswordHash(u"kanri"_s, p->at(u"workbookSaltValue"_s),
                                             p->at(u"workbookSpinCount"_s));
        ASSERT_TRUE(hash) << "no python3";
        EXPECT_EQ(p->at(u"workbookHashValue"_s), *hash);
    }
}

TEST_F(HinmeiExport, BothModesWriteTheSameCells) {
    addClassTo(bun(), 12, 150, u"鉄筋"_s);
    // The upper end of the ranges: class 90 is the last code, 9900 the highest kind and 90999 the
    // last item of the last sheet.
    addClassTo(bun(), 90, 9900, u"雑"_s);
    add(hin(), {{u"fCD"_s, 12001}, {u"fMei"_s, u"丸鋼"_s}, {u"fTanka"_s, 5.0}, {u"fRi1"_s, 3}});
    add(hin(), {{u"fCD"_s, 90999}, {u"fMei"_s, u"端"_s}, {u"fHinban"_s, u"Z"_s}});
    const auto plain = exportBook();
    // Overwrites the workbook of the call before, whose sheets have already been read into memory.
    const auto constant = exportBook(u"pordav"_s, true);
    ASSERT_EQ(names(plain), names(constant));
    for (size_t i = 0; i < plain.size(); ++i) {
        const XlsxSheet &a = plain[i], &b = constant[i];
        // Equal counts come first. Together with finding every cell of a in b, this rules out
        // extra cells in b, which the loop over a alone would not notice.
        ASSERT_EQ(a.cells.size(), b.cells.size()) << a.name.toStdString();
        for (const auto& [pos, cell] : a.cells) {
            const XlsxCell* o = b.at(pos.first, pos.second);
            ASSERT_TRUE(o);
            EXPECT_EQ(cell.isNumber, o->isNumber);
            EXPECT_EQ(cell.number, o->number);
            EXPECT_EQ(cell.text, o->text);
            EXPECT_EQ(cell.formula, o->formula);
            EXPECT_EQ(cell.locked, o->locked);
        }
        EXPECT_EQ(a.highlights.size(), b.highlights.size());
        EXPECT_EQ(a.protection, b.protection);
        EXPECT_EQ(a.autoFilter, b.autoFilter);
    }
}

// A second reader, independent of the one in the test support, has to understand the file in the
// same way.
TEST_F(HinmeiExport, OpenpyxlSeesFormulasPanesAndProtection) {
    // The system's python carries the distribution's openpyxl.
    QString python = u"/usr/bin/python3"_s;
    if (!QFile::exists(python)) python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty()) GTEST_SKIP() << "no python3";
    addClassTo(bun(), 12, 150, u"鉄筋"_s);
    add(hin(), {{u"fCD"_s, 12001}, {u"fMei"_s, u"丸鋼"_s}});
    exportBook();
    // Exit code 77 stands for a missing openpyxl and skips the test. Any other failure of the
    // script ends with a different code and fails it.
    const QString script = uR"(import sys
try:
    import openpyxl
except ImportError:
    sys.exit(77)
wb = openpyxl.load_workbook(sys.argv[1])
print(",".join(wb.sheetnames))
ws = wb["12"]
print(ws["V2"].value, ws.freeze_panes, ws.auto_filter.ref, ws.protection.sheet)
print(ws["A2"].protection.locked, ws["B2"].protection.locked)
print(len(ws.conditional_formatting), wb["分類登録"]["B13"].value)
)"_s;
    QProcess p;
    // With -c the script itself takes the place of argv[0], so the workbook arrives as
    // sys.argv[1].
    p.start(python, {u"-c"_s, script, file()});
    ASSERT_TRUE(p.waitForFinished(60000));
    if (p.exitCode() == 77) GTEST_SKIP() << "no openpyxl";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Line by line: the sheet names; the byte count formula, the first cell that scrolls, the
    // filter and the protection; A2 locked and B2 open; the 19 highlights and the kind of class
    // 12.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
              u"分類登録,12\n=LENB(B2) B2 A1:V1000 True\nTrue False\n19 150\n"_s);
}

// The item workbook of one class with decimals in its items, written by a test program started
// under the caller's locale: args are a folder for the tables and the workbook to write.
QE_CHILD(hinWorkbookOfDecimals) {
    // An exception must not leave the child without a trace: its text goes to the output, which
    // the parent prints when the exit status is not 0.
    try {
        db::Database folder(u"DECIMALS"_s, args.value(0));
        db::Table classes(folder, LayoutHme()), items(folder, LayoutHin());
        classes.CreateTable();
        classes.Open();
        items.CreateTable();
        items.Open();
        AddHinClass(classes, 12, 150, u"鉄筋"_s);
        AppendHinItem(items, 12005, {});
        // The item stays open between AppendHinItem and Post, so the fields are set within that
        // one insert. Every value here has decimals, as whole numbers would look the same with a
        // comma as with a point.
        SetHinFields(items, {{u"fHinSu1", 1.5},
                             {u"fTanka", 98000.5},
                             {u"fKake1", 0.1234},
                             {u"fHokyu", 1.05},
                             {u"fGenka", -87000.25}});
        items.Post();
        // A password's salt is drawn anew for every file; without one the workbook part is
        // the same every time.
        HinExportOptions o;
        o.password.clear();
        ExportHinWorkbook(classes, items, args.value(1), o);
    } catch (...) {
        std::printf("failed: %s\n", currentExceptionText().toUtf8().constData());
        return 1;
    }
    return 0;
}

// The workbook writer prints numbers through the C library: a test program, started as the
// program and the tools start, writes the same workbook byte for byte under a decimal-comma
// locale as under C, and openpyxl reads the same numbers from it.
TEST_F(HinmeiExport, TheWorkbookIsTheSameWhateverTheNumberLocale) {
    // The callback runs once for each locale and returns the workbook it wrote, or an empty name
    // for a failed run. The run number keeps tables and workbooks of different runs apart.
    const auto first = WriteUnderEveryNumberLocale([&](const NumberLocale& l, int run) {
        const QString tables = mDir.filePath(u"tables%1"_s.arg(run));
        const QString out = mDir.filePath(u"book%1.xlsx"_s.arg(run));
        EXPECT_TRUE(QDir().mkpath(tables));
        ::test::Child child(u"hinWorkbookOfDecimals"_s, {tables, out}, l.environment);
        const int status = child.finish(120000);
        EXPECT_EQ(status, 0) << child.output().toStdString();
        return status == 0 ? out : QString();
    });
    ASSERT_TRUE(first);
    // Sheet 1 is the class sheet, so sheet 2 is the one of class 12.
    const QByteArray sheet = XlsxPart(first->file, "xl/worksheets/sheet2.xml");
    // The raw text of the part is searched because a number printed with a comma, such as 98000,5,
    // would break the file for other readers. The page margin covers a number that does not come
    // from a cell.
    for (const char* written :
         {"<v>98000.5</v>", "<v>0.1234</v>", "<v>-87000.25</v>", "<pageMargins left=\"0.7\""})
        EXPECT_TRUE(sheet.contains(written)) << written;
    EXPECT_TRUE(first->numbers.contains(u"1.05"_s)) << first->numbers.join(u' ').toStdString();
}

// ---- the dialog ----

class HinmeiExportDialog : public HinmeiExport {
  protected:
    // Builds a new dialog, which takes its starting file name from the settings as they are at
    // that moment.
    std::unique_ptr<TFrmHinmeiExport> open() {
        return std::make_unique<TFrmHinmeiExport>(nullptr, dbm());
    }
};

TEST_F(HinmeiExportDialog, StartsFromTheSettingsAndWritesThemAfterASuccess) {
    {
        auto dlg = open();
        // No settings yet: the documents folder (or the program folder) and the default name.
        EXPECT_EQ(dlg->InitialFile(), u"品名マスタ保管.xlsx"_s);
        EXPECT_TRUE(dlg->EdFile->text().endsWith(u"/品名マスタ保管.xlsx"_s));
    }
    addClassTo(bun(), 12, 150, u"鉄筋"_s);
    MessageScript msgs;
    auto dlg = open();
    // Typed without an extension: the file written, the stored name and the name offered next time
    // must all be out.xlsx.
    dlg->EdFile->setText(mDir.filePath(u"out"_s));
    dlg->BtnExportClick();
    EXPECT_EQ(msgs.texts(), QStringList{u"EXCEL出力が完了しました。"_s});
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->ProgressBar->value(), 100);
    EXPECT_TRUE(QFile::exists(mDir.filePath(u"out.xlsx"_s)));
    const IniFile ini(programFile(u"QE130.ini"_s));
    // Folder and file name are stored under separate keys, the folder with its closing slash; the
    // next dialog joins them again.
    EXPECT_EQ(ini.ReadString(u"HinmeiExcel"_s, u"HinDir"_s, {}), mDir.path() + u'/');
    EXPECT_EQ(ini.ReadString(u"HinmeiExcel"_s, u"HinFile"_s, {}), u"out.xlsx"_s);
    auto again = open();
    EXPECT_EQ(again->EdFile->text(), mDir.filePath(u"out.xlsx"_s));
}

// Another extension is replaced, a missing one is added, and one already right keeps its capitals.
// The second case writes over the a.xlsx of the first, and the message about completion is still
// the only one shown.
TEST_F(HinmeiExportDialog, WorkbookNamesEndInXlsx) {
    const std::pair<const char16_t*, const char16_t*> kNames[] = {
        {u"a.xls", u"a.xlsx"}, {u"a", u"a.xlsx"}, {u"A.XLSX", u"A.XLSX"}};
    for (const auto& [typed, written] : kNames) {
        MessageScript msgs;
        auto dlg = open();
        dlg->EdFile->setText(mDir.filePath(QString::fromUtf16(typed)));
        dlg->BtnExportClick();
        const QString in = QString::fromUtf16(typed), out = QString::fromUtf16(written);
        EXPECT_EQ(msgs.texts(), QStringList{u"EXCEL出力が完了しました。"_s}) << in.toStdString();
        EXPECT_TRUE(QFile::exists(mDir.filePath(out))) << in.toStdString();
        // The file must not appear under the name as it was typed. The third case is left out, as
        // both names are the same there.
        if (in != out) {
            EXPECT_FALSE(QFile::exists(mDir.filePath(in))) << in.toStdString();
        }
    }
}

TEST_F(HinmeiExportDialog, RefusesWhatCannotBeWrittenBeforeAnythingStarts) {
    writeBytes(mDir.filePath(u"busy.xlsx"_s), "old workbook");
    // LibreOffice marks a document it has open with a file of this name beside it. The workbook
    // itself could still be written, so the lock file is the one sign that it is in use.
    writeBytes(mDir.filePath(u".~lock.busy.xlsx#"_s), "lock");
    struct Case {
        QString typed;
        QString message;
    };
    // A bare file name is refused because it names no folder. The last case shows that the name
    // gets its extension before the check for a file in use; looking for "busy" alone would find
    // no lock.
    const Case kCases[] = {
        {u"   "_s, u"出力ファイルを指定してください。"_s},
        {u"a.xlsx"_s, u"出力先フォルダが見つかりません。"_s},
        {mDir.filePath(u"none/a.xlsx"_s), u"出力先フォルダが見つかりません。"_s},
        {mDir.filePath(u"busy.xlsx"_s), u"ファイルが使用中です。"_s},
        {mDir.filePath(u"busy"_s), u"ファイルが使用中です。"_s},  // the same file, named short
    };
    const QString iniBefore = iniText();
    for (const Case& c : kCases) {
        MessageScript msgs;
        auto dlg = open();
        dlg->EdFile->setText(c.typed);
        dlg->BtnExportClick();
        EXPECT_EQ(msgs.texts(), QStringList{c.message}) << c.typed.toStdString();
        EXPECT_NE(dlg->result(), QDialog::Accepted);
        // Still at 0, so the refusal came before the export began.
        EXPECT_EQ(dlg->ProgressBar->value(), 0) << c.typed.toStdString();
    }
    EXPECT_EQ(bytesOf(mDir.filePath(u"busy.xlsx"_s)), "old workbook");
    EXPECT_EQ(iniText(), iniBefore);
}

TEST_F(HinmeiExportDialog, AFailureInTheMiddleLeavesTheOldWorkbookAndTheSettings) {
    // Two classes are needed: the failure has to come after one sheet has already been built, or
    // it would not be in the middle.
    addClassTo(bun(), 3, 100, u"土工"_s);
    addClassTo(bun(), 12, 150, u"鉄筋"_s);
    add(hin(), {{u"fCD"_s, 3001}, {u"fMei"_s, u"掘削"_s}});
    add(hin(), {{u"fCD"_s, 12001}, {u"fMei"_s, u"丸鋼"_s}});
    const QString target = mDir.filePath(u"old.xlsx"_s);
    writeBytes(target, "old workbook");
    const QString iniBefore = iniText();
    {
        MessageScript msgs;
        auto dlg = open();
        dlg->EdFile->setText(target);
        // The scan of class 12 fails; class 3 went well before it.
        dlg->TblHin.AfterScroll = [](db::Table& t) {
            if (t.HasRange() && t.RangeStart().value(0).toInt() == 12001)
                throw AppError(u"読み取りエラー"_s);
        };
        // The exception leaves BtnExportClick, and runGuarded turns it into the message that is
        // compared below.
        runGuarded([&] { dlg->BtnExportClick(); });
        dlg->TblHin.AfterScroll = nullptr;
        ASSERT_EQ(msgs.texts().size(), 1);
        // The message nests from the outside in: the step of the export, then the class and the
        // stage it was in, then the text of the original error.
        EXPECT_EQ(msgs.texts()[0],
                  u"\r\nEXCEL操作エラー（分類別シート出力）: 分類別シート出力エラー（分類=12 "
                  u"工程=全コード行データ構築（Variant配列））: 読み取りエラー"_s);
        EXPECT_NE(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(dlg->ProgressBar->value(), 100);
    }
    EXPECT_EQ(bytesOf(target), "old workbook");
    // Hidden files are counted too, so a temporary file left behind by the broken export would
    // show up beside old.xlsx.
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(iniText(), iniBefore);
}

TEST_F(HinmeiExportDialog, AReadOnlyFolderIsRefusedAndASaveIntoItLeavesTheOldWorkbook) {
    addClassTo(bun(), 12, 150, u"鉄筋"_s);
    const QString target = mDir.filePath(u"old.xlsx"_s);
    writeBytes(target, "old workbook");
    const QString iniBefore = iniText();
    // Without write permission on the folder no file in it can be created or replaced, even though
    // old.xlsx itself may be writable.
    QFile::setPermissions(mDir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Some users, root above all, are not bound by permissions. The test would prove nothing for
    // them, so it gives the permission back, which the temporary folder needs for its removal, and
    // skips.
    if (::access(QFile::encodeName(mDir.path()).constData(), W_OK) == 0) {
        QFile::setPermissions(mDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
        GTEST_SKIP() << "permissions do not bind this user";
    }
    {
        MessageScript msgs;
        auto dlg = open();
        dlg->EdFile->setText(target);
        dlg->BtnExportClick();
        EXPECT_EQ(msgs.texts(), QStringList{u"ファイルが使用中です。"_s});
        // Called directly, past the check behind the button, so that the save itself meets the
        // read-only folder and has to report it.
        EXPECT_THROW(dlg->ExportHinWorkbook(target), AppError);
    }
    QFile::setPermissions(mDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
    EXPECT_EQ(bytesOf(target), "old workbook");
    EXPECT_EQ(iniText(), iniBefore);
}

TEST_F(HinmeiExportDialog, TheItemScreenOpensItCentredOnTheScreen) {
    addClassTo(bun(), 12, 150, u"鉄筋"_s);
    MessageScript msgs;
    ChoosersScope scope;
    QPoint centre, screenCentre;
    // Takes the place of the modal loop, in which the test would hang. The position is read while
    // the dialog is open, then the export is run and its result handed back to the item screen.
    choosers().runModal = AnswerDialogs<TFrmHinmeiExport>([&](TFrmHinmeiExport& d) {
        centre = d.geometry().center();
        screenCentre = d.screen()->availableGeometry().center();
        d.EdFile->setText(mDir.filePath(u"画面から"_s));
        d.BtnExportClick();
        return d.result();
    });
    TFrmHin screen(nullptr, dbm());
    // click() does nothing on a disabled button, and the checks below would then fail without
    // showing why.
    ASSERT_TRUE(screen.BtnExcelOut->isEnabled());
    screen.BtnExcelOut->click();
    // Centres are whole pixels, so halving an odd width or height can move each coordinate by one.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 2);
    EXPECT_TRUE(QFile::exists(mDir.filePath(u"画面から.xlsx"_s)));
    EXPECT_EQ(msgs.texts(), QStringList{u"EXCEL出力が完了しました。"_s});
}

}  // namespace qe::test
