/*
 * Checks the table layouts field by field against literal expectations: order, type, size, keys,
 * indexes and file names. Tests about single tables look a layout up by file name and compare it
 * with a constant table of cases, while tests about general rules walk pointers gathered from the
 * four layout lists. Positions matter as much as names here, because the amount and settings
 * fields are addressed as a start position plus an offset. The tests share no changing state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "data/TableLayouts.h"
#include "data/create0.h"

using namespace Qt::Literals::StringLiterals;
using qe::db::FieldType;
using qe::db::TableDef;

namespace {

// The result points into the four lists instead of copying them, so it is good only while those
// lists stay alive and are not resized.
std::vector<const TableDef*> allLayouts() {
    std::vector<const TableDef*> all;
    // Taking the address of each call works only because the functions return references, and the
    // braces need all four lists to have one type.
    for (const auto* list : {&qe::WorkTableLayouts(), &qe::SharedTableLayouts(),
                             &qe::MasterTableLayouts(), &qe::ItemMasterLayouts()})
        for (const auto& def : *list) all.push_back(&def);
    return all;
}

// Throws for an unknown file instead of asserting, because ASSERT macros can only be used in
// functions that return void. The exception ends the running test with the file name in its text.
const TableDef& layoutOf(const QString& fileName) {
    const TableDef* def = qe::Layout(fileName);
    if (!def) throw std::runtime_error("no layout " + fileName.toStdString());
    return *def;
}

// Position k of every run holds the same kind: header, construction item, line.
struct RunSlot {
    const char16_t* header;
    const char16_t* item;
    const char16_t* line;
};
// Row k belongs to offset k in the run, so rows must not be reordered. A row too many does not
// compile; a row too few leaves null names, which then fail the comparison.
const RunSlot kAmountRun[qe::kAmountFieldCount] = {
    {u"fKin", u"fTKin", u"fKin"},        {u"fGenka", u"fTGen", u"fGen"},
    {u"fZai", u"fTZai", u"fZai"},        {u"fZGen", u"fTZGen", u"fZGen"},
    {u"fRKin", u"fTRou", u"fRoumu"},     {u"fRGen", u"fTRGen", u"fRGen"},
    {u"fKKin", u"fTKei", u"fKeihi"},     {u"fKGen", u"fTKGen", u"fKGen"},
    {u"fTa0Kin", u"fTEKei", u"fEKei"},   {u"fTa0Gen", u"fTEGen", u"fEGen"},
    {u"fTa1Kin", u"fTEKei1", u"fEKei1"}, {u"fTa1Gen", u"fTEGen1", u"fEGen1"},
    {u"fTa2Kin", u"fTEKei2", u"fEKei2"}, {u"fTa2Gen", u"fTEGen2", u"fEGen2"},
    {u"fTa3Kin", u"fTEKei3", u"fEKei3"}, {u"fTa3Gen", u"fTEGen3", u"fEGen3"},
    {u"fTa4Kin", u"fTEKei4", u"fEKei4"}, {u"fTa4Gen", u"fTEGen4", u"fEGen4"},
};

// One table to check. The member pointer selects which of the three spellings in RunSlot applies,
// so a single loop serves headers, items and lines.
struct RunCase {
    const char16_t* file;
    int start;  // 0-based position of the run's first field
    const char16_t* RunSlot::*column;
};
// Tables of one kind share a start: 47 for headers, 19 for lines, 4 for construction items.
// Inserting a field before the run in any of these layouts shifts its start and fails the test.
const RunCase kRuns[] = {
    {u"M10KENMEI.DB", 47, &RunSlot::header}, {u"M10WKEN.DB", 47, &RunSlot::header},
    {u"P3KENMEI.DB", 47, &RunSlot::header},  {u"M9MEISAI.DB", 19, &RunSlot::line},
    {u"M9WMEI.DB", 19, &RunSlot::line},      {u"P3MEISAI.DB", 19, &RunSlot::line},
    {u"M10KBN.DB", 4, &RunSlot::item},       {u"M10WKBN.DB", 4, &RunSlot::item},
    {u"P2KBN.DB", 4, &RunSlot::item},
};

TEST(TableLayouts, AmountRunsLineUpPositionByPosition) {
    for (const auto& c : kRuns) {
        const auto& def = layoutOf(QString::fromUtf16(c.file));
        // Asserted, not just expected, because the loop below indexes the fields from this start.
        // A mismatch leaves the test at once, so tables later in kRuns are not checked in that
        // run.
        ASSERT_EQ(qe::AmountRunStart(def), c.start) << def.fileName.toStdString();
        // At k = 4, M9MEISAI.DB must have fRoumu at position 19 + 4 = 23, while M10KBN.DB must
        // have fTRou at 4 + 4 = 8. The message counts positions from 1.
        for (int k = 0; k < qe::kAmountFieldCount; ++k)
            EXPECT_EQ(def.fields[size_t(c.start + k)].name,
                      QString::fromUtf16(kAmountRun[k].*c.column))
                << def.fileName.toStdString() << " position " << k + 1;
    }
}

// The same offset can differ in type between kinds of table, so code that walks the run cannot
// assume one type: the amount at offset 0 is 15 characters of text in a line but money in a
// header.
TEST(TableLayouts, AmountRunTypesAreTextThenNumbersForLinesAndMoneyFirstForHeaders) {
    const auto& mei = qe::LayoutMei();
    const int m = qe::AmountRunStart(mei);
    EXPECT_EQ(mei.fields[size_t(m)].type, FieldType::Alpha);
    EXPECT_EQ(mei.fields[size_t(m)].size, 15);
    // Starts at 1 because offset 0 is the text amount checked above.
    for (int k = 1; k < qe::kAmountFieldCount; ++k)
        EXPECT_EQ(mei.fields[size_t(m + k)].type, FieldType::Number) << k;

    const auto& ken = qe::LayoutKen();
    const int h = qe::AmountRunStart(ken);
    EXPECT_EQ(ken.fields[size_t(h)].type, FieldType::Money);
    EXPECT_EQ(ken.fields[size_t(h + 1)].type, FieldType::Money);
    // Starts at 2 because fKin and fGenka, the first two of the header's run, are the money
    // fields.
    for (int k = 2; k < qe::kAmountFieldCount; ++k)
        EXPECT_EQ(ken.fields[size_t(h + k)].type, FieldType::Number) << k;
}

// A layout without the run answers -1, since 0 would be a valid position. A caller has to test for
// it before adding an offset.
TEST(TableLayouts, PrintCopyHasNoAmountRun) {
    EXPECT_EQ(qe::AmountRunStart(qe::LayoutPMei()), -1);
    EXPECT_EQ(qe::AmountRunStart(qe::LayoutHin()), -1);
}

// A field added to or dropped from one of these layouts fails here even if no other test names it,
// so the count has to be changed together with the layout.
TEST(TableLayouts, FieldCountsMatchTheTables) {
    struct Count {
        const char16_t* file;
        size_t fields;
    };
    const Count counts[] = {
        {u"M10KENMEI.DB", 114}, {u"M9MEISAI.DB", 71}, {u"M10KBN.DB", 37},    {u"M10PrtMei.DB", 52},
        {u"M9memo.db", 3},      {u"M7Grid.DB", 9},    {u"M10RepName.DB", 3}, {u"M10WVtoT.DB", 2},
        {u"M10HINMEI.DB", 31},  {u"M9HIMST.DB", 3},   {u"M9HINSET.DB", 7},   {u"M8TIS.DB", 12},
        {u"M10SYA.db", 12},     {u"M9KIS.DB", 16},    {u"M7JYOMEI.DB", 14},  {u"M8PRH.db", 24},
        {u"M10Rki.db", 3},
    };
    for (const auto& c : counts)
        EXPECT_EQ(layoutOf(QString::fromUtf16(c.file)).fields.size(), c.fields)
            << QString::fromUtf16(c.file).toStdString();
}

// A work buffer must match its table in field order as well as in names, types and sizes, because
// the comparison goes position by position.
TEST(TableLayouts, CopyBuffersHaveTheFieldsOfTheirTables) {
    const std::pair<TableDef, TableDef> pairs[] = {{qe::LayoutKen(), qe::LayoutWKen()},
                                                   {qe::LayoutMei(), qe::LayoutWMei()},
                                                   {qe::LayoutKbn(), qe::LayoutWKbn()}};
    for (const auto& [table, buffer] : pairs) {
        // Both field lists are indexed with the same i below, so unequal lengths must stop the
        // test first.
        ASSERT_EQ(table.fields.size(), buffer.fields.size());
        for (size_t i = 0; i < table.fields.size(); ++i) {
            EXPECT_EQ(table.fields[i].name, buffer.fields[i].name);
            EXPECT_EQ(table.fields[i].type, buffer.fields[i].type);
            EXPECT_EQ(table.fields[i].size, buffer.fields[i].size);
        }
        EXPECT_EQ(table.primaryKey, buffer.primaryKey);
        // Only the number of indexes is compared; their names and fields may differ between table
        // and buffer.
        EXPECT_EQ(table.indexes.size(), buffer.indexes.size());
    }
}

// Names are compared in lower case, so fMei and fmei in one layout would count as a repeat.
TEST(TableLayouts, EveryLayoutHasUniqueFieldNames) {
    for (const auto* def : allLayouts()) {
        QSet<QString> seen;
        for (const auto& field : def->fields) {
            EXPECT_FALSE(seen.contains(field.name.toLower()))
                << def->fileName.toStdString() << " repeats " << field.name.toStdString();
            seen.insert(field.name.toLower());
        }
    }
}

// Keys and indexes refer to fields by name, so renaming a field in a layout without its key or
// index shows up here as a negative fieldIndex.
TEST(TableLayouts, EveryKeyAndIndexNamesExistingFields) {
    for (const auto* def : allLayouts()) {
        for (const auto& name : def->primaryKey)
            EXPECT_GE(def->fieldIndex(name), 0)
                << def->fileName.toStdString() << " key " << name.toStdString();
        // Created anew for each table: index names have to be unique within a table, ignoring
        // case, but two tables may use the same one.
        QSet<QString> indexNames;
        for (const auto& index : def->indexes) {
            EXPECT_FALSE(index.name.isEmpty()) << def->fileName.toStdString();
            EXPECT_FALSE(indexNames.contains(index.name.toLower())) << index.name.toStdString();
            indexNames.insert(index.name.toLower());
            EXPECT_FALSE(index.fields.isEmpty());
            for (const auto& name : index.fields)
                EXPECT_GE(def->fieldIndex(name), 0)
                    << def->fileName.toStdString() << " " << index.name.toStdString() << " "
                    << name.toStdString();
            // descFields only marks which of the index's own fields run downwards, so a name that
            // is missing from fields would mark nothing.
            for (const auto& name : index.descFields)
                EXPECT_TRUE(index.fields.contains(name)) << index.name.toStdString();
        }
    }
}

// Layouts are looked up by file name alone, ignoring case and without saying which list is meant.
// Two entries with the same name would therefore leave one of them out of reach.
TEST(TableLayouts, FileNamesAreUniqueAcrossDatabases) {
    QSet<QString> seen;
    for (const auto* def : allLayouts()) {
        EXPECT_FALSE(seen.contains(def->fileName.toLower())) << def->fileName.toStdString();
        seen.insert(def->fileName.toLower());
        // This comparison does respect case, so a table's name must be spelled exactly as its file
        // name begins.
        EXPECT_TRUE(def->fileName.startsWith(def->name));
    }
}

struct FieldCase {
    const char16_t* file;
    const char16_t* field;
    FieldType type;
    int size;  // alpha only
};
// A field name does not fix its type or size: fMei holds 80 characters in M9MEISAI.DB but 4 in
// M6TANI.DB, and fTanCD is text in M10KENMEI.DB but a number in M10TNT.DB. The 0 given as size for
// other types is a filler that is not compared.
const FieldCase kFields[] = {
    {u"M10KENMEI.DB", u"fMisNo", FieldType::Alpha, 12},
    {u"M10KENMEI.DB", u"fTeiCD", FieldType::Alpha, 4},
    {u"M10KENMEI.DB", u"fTanCD", FieldType::Alpha, 3},
    {u"M10KENMEI.DB", u"fMisNo2", FieldType::Alpha, 25},
    {u"M10KENMEI.DB", u"fPass", FieldType::Alpha, 255},
    {u"M10KENMEI.DB", u"fSeiMei", FieldType::Alpha, 42},
    {u"M10KENMEI.DB", u"fRoumu5", FieldType::Alpha, 6},
    {u"M10KENMEI.DB", u"fTMail", FieldType::Alpha, 32},
    {u"M10KENMEI.DB", u"fPrtColor1", FieldType::LongInt, 0},
    {u"M10KENMEI.DB", u"fInstDate", FieldType::Timestamp, 0},
    {u"M9MEISAI.DB", u"fHinCD", FieldType::Alpha, 16},
    {u"M9MEISAI.DB", u"fMei", FieldType::Alpha, 80},
    {u"M9MEISAI.DB", u"fMSu", FieldType::Alpha, 11},
    {u"M9MEISAI.DB", u"fMTan", FieldType::Alpha, 13},
    {u"M9MEISAI.DB", u"fMGen", FieldType::Alpha, 13},
    {u"M9MEISAI.DB", u"fURL", FieldType::Alpha, 128},
    {u"M9MEISAI.DB", u"fExpCD2", FieldType::Alpha, 18},
    {u"M9MEISAI.DB", u"fTiiki", FieldType::Alpha, 20},
    {u"M9MEISAI.DB", u"fSHin", FieldType::LongInt, 0},
    {u"M9MEISAI.DB", u"fImage", FieldType::Blob, 0},
    {u"M10KBN.DB", u"fPrtSouFlg", FieldType::Logical, 0},
    {u"M9memo.db", u"fMemo", FieldType::Memo, 0},
    {u"M7Grid.DB", u"fFldName", FieldType::Alpha, 8},
    {u"M10MisLog.db", u"fOldFName", FieldType::Alpha, 128},
    {u"M10MisLog.db", u"fDateTime", FieldType::Timestamp, 0},
    {u"M10PrtMei.DB", u"fFName6", FieldType::Alpha, 32},
    {u"M10RepName.DB", u"fName", FieldType::Alpha, 255},
    {u"M10HINMEI.DB", u"fMei", FieldType::Alpha, 80},
    {u"M10HINMEI.DB", u"fSetFlg", FieldType::Alpha, 1},
    {u"M10HINMEI.DB", u"fSymbol", FieldType::Alpha, 8},
    {u"M10HINMEI.DB", u"fDate1", FieldType::Date, 0},
    {u"M9HIMST.DB", u"fMei", FieldType::Alpha, 100},
    {u"M9HINSET.DB", u"fbai", FieldType::Number, 0},
    {u"M7HINCD.DB", u"fKakeMei5", FieldType::Alpha, 32},
    {u"M9hink.DB", u"fPath", FieldType::Alpha, 255},
    {u"M6BCO.DB", u"fBikou", FieldType::Alpha, 64},
    {u"M8MBC.DB", u"fBikou", FieldType::Alpha, 30},
    {u"M6TANI.DB", u"fMei", FieldType::Alpha, 4},
    {u"M10TNT.DB", u"fTanCD", FieldType::LongInt, 0},
    {u"M10SYA.db", u"fTNo", FieldType::Alpha, 48},
    {u"M9KIS.DB", u"fSiki1", FieldType::Alpha, 36},
    {u"M9FUK.DB", u"fSiki2", FieldType::Alpha, 60},
    {u"M8PRH.db", u"fGyoM", FieldType::Alpha, 3},
    {u"M7JYOMEI.DB", u"fDMei6", FieldType::Alpha, 64},
    {u"M10Rki.db", u"fMei2", FieldType::Alpha, 1},
    {u"TaniTbl.db", u"fTan", FieldType::Alpha, 4},
};

TEST(TableLayouts, FieldsHaveTheirTypesAndByteSizes) {
    for (const auto& c : kFields) {
        const auto& def = layoutOf(QString::fromUtf16(c.file));
        const int i = def.fieldIndex(QString::fromUtf16(c.field));
        const std::string what =
            def.fileName.toStdString() + " " + QString::fromUtf16(c.field).toStdString();
        // A missing field gives a negative index, which would turn into a huge one in the size_t
        // casts below.
        ASSERT_GE(i, 0) << what;
        EXPECT_EQ(def.fields[size_t(i)].type, c.type) << what;
        if (c.type == FieldType::Alpha) {
            EXPECT_EQ(def.fields[size_t(i)].size, c.size) << what;
        }
    }
}

// The list comparison covers order and length, so a table that is added, dropped or moved in the
// builder fails until the expected list is changed too.
TEST(TableLayouts, BuilderMakesTheTwelveWorkTablesInItsOrder) {
    const QStringList expected = {u"M10KENMEI.DB"_s, u"M10WKEN.DB"_s,    u"M9MEISAI.DB"_s,
                                  u"M9WMEI.DB"_s,    u"M10KBN.DB"_s,     u"M10WKBN.DB"_s,
                                  u"M9memo.db"_s,    u"M7Grid.DB"_s,     u"M10MisLog.db"_s,
                                  u"M10PrtMei.DB"_s, u"M10RepName.DB"_s, u"M10WVtoT.DB"_s};
    QStringList files;
    for (const auto& def : qe::TFrCreate1::Layouts()) files << def.fileName;
    EXPECT_EQ(files, expected);
    // The mapping itself is a shared table the builder never touches.
    EXPECT_FALSE(files.contains(u"M10VtoT.DB"_s));
}

// Guards data that must outlive a restart: a file that is only in the shared or master lists fails
// here. The names are compared with case, unlike in Layout, so the startup list must use the
// layouts' own spelling.
TEST(TableLayouts, StartupEmptiesOnlyWorkTables) {
    for (const auto& file : qe::StartupEmptiedFiles()) {
        bool inWork = false;
        for (const auto& def : qe::WorkTableLayouts()) inWork |= def.fileName == file;
        EXPECT_TRUE(inWork) << file.toStdString();
    }
}

// The extension is part of the name, so M9MEISAI alone finds nothing. A hit returns the layout
// with its own spelling, whatever case was asked for.
TEST(TableLayouts, LookupIgnoresLetterCaseAndRefusesUnknownFiles) {
    ASSERT_NE(qe::Layout(u"m9meisai.db"), nullptr);
    EXPECT_EQ(qe::Layout(u"m9meisai.db")->fileName, u"M9MEISAI.DB"_s);
    EXPECT_EQ(qe::Layout(u"M10kenmei.DB")->fileName, u"M10KENMEI.DB"_s);
    EXPECT_EQ(qe::Layout(u"M9MEISAI"), nullptr);
    EXPECT_EQ(qe::Layout(u"M99NONE.DB"), nullptr);
}

// Indexes are addressed by position here, and the number in a name is not that position: MeiIX5 is
// at 3. Case sensitivity belongs to each index, and direction to each field within an index.
TEST(TableLayouts, NamedIndexesOfTheWorkTables) {
    const auto& mei = qe::LayoutMei();
    ASSERT_EQ(mei.indexes.size(), 4u);
    EXPECT_EQ(mei.indexes[3].name, u"MeiIX5"_s);
    EXPECT_TRUE(mei.indexes[3].caseInsensitive);
    EXPECT_FALSE(mei.indexes[0].caseInsensitive);
    const auto& kbn = qe::LayoutKbn();
    EXPECT_EQ(kbn.indexes[1].fields, (QStringList{u"fMisNo"_s, u"fPrtCD"_s}));
    EXPECT_TRUE(kbn.indexes[1].caseInsensitive);
    const auto& hin = qe::LayoutHin();
    EXPECT_TRUE(hin.indexes[1].isDescending(u"fDate1"_s));
    EXPECT_FALSE(hin.indexes[1].isDescending(u"fCD"_s));
}

TEST(TableLayouts, SettingsRunsAreConsecutive) {
    const auto& drv = qe::LayoutDrv();
    // The ASSERT inside leaves only this lambda, so a missing first field fails its own run and
    // the following runs are still checked. The list must not be empty, since its first name fixes
    // the start.
    const auto expectRun = [&](const QStringList& names) {
        const int start = drv.fieldIndex(names.first());
        ASSERT_GE(start, 0);
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(drv.fields[size_t(start + i)].name, names[i]);
    };
    QStringList bun;
    // Start and end names alternate, giving fBunS1, fBunE1, fBunS2 and so on, so fBunE3 has to be
    // five places after fBunS1.
    for (int i = 1; i <= 10; ++i) bun << u"fBunS%1"_s.arg(i) << u"fBunE%1"_s.arg(i);
    expectRun(bun);
    expectRun({u"fRou1"_s, u"fRou2"_s, u"fRou3"_s, u"fRou4"_s, u"fRou5"_s});
    // Each base must form nine consecutive fields, but the three runs need not follow one another.
    for (const auto& base : {u"fMCol"_s, u"fMBold"_s, u"fMBCol"_s}) {
        QStringList run;
        for (int i = 1; i <= 9; ++i) run << base + QString::number(i);
        expectRun(run);
    }
}

}  // namespace
