// The import of Vantor files: expense codes from the class ranges, items above 999 renumbered
// with their children and links, over-long names logged, and older versions and other files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "data/Globals.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "formats/QEioT1.h"
#include "formats/QEioT3.h"
#include "formats/ReadVantor.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "store/Qeio8.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "support/VantorFixture.h"

using namespace qe;
using namespace qe::formats;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::VantorFileImportTest;
using test::VantorImportTest;

// Logged for each new code that finds both ranges of its class used up.
const QString kOver =
    u"経費区分1で設定されている品名コードの範囲をこえました。範囲内の最大品名コードで出力します。"_s;

TEST_F(VantorImportTest, ExpenseLinesTakeCodesFromTheirClassRangesInTurn) {
    // Each entry is a range number with its first and last code. Class 1 draws on ranges 1 and 2,
    // which gives it five codes in all.
    test::SetCostClassRanges(dbm(), {{1, 5001, 5003}, {2, 5101, 5102}});
    map(77, 1);
    map(88, 3);  // a class without ranges
    map(99, 9);  // no class at all
    VantorImport import;
    // The array holds the next code to give out, at class number minus one for these classes; 0
    // means that the class has none.
    EXPECT_EQ(import.myKeihiCD[0], 5001);
    EXPECT_EQ(import.myKeihiCD[2], 0);
    struct Case {
        int hinsyu, code;
        const char* hinCD;
        int kind;
    };
    // Codes 11 to 15 use up both ranges. 16 and 17 are new codes without a free number, so both
    // get the last one, 5102. Lines that become expenses take the kind 9900; the others keep their
    // own kind and code.
    const Case cases[] = {
        {77, 11, "5001", 9900}, {77, 12, "5002", 9900}, {77, 13, "5003", 9900},
        {77, 14, "5101", 9900}, {77, 15, "5102", 9900}, {77, 16, "5102", 9900},
        {77, 11, "5001", 9900},  // the same Vantor code keeps its code
        {77, 17, "5102", 9900}, {88, 20, "20", 88},     {99, 21, "21", 99},
        {12, 22, "22", 12},  // no mapping: a material line
    };
    // Codes are given out in row order, so the order of the cases decides which line gets which
    // number.
    int row = 0;
    for (const Case& c : cases)
        stageLine(0, ++row, {{u"fHinsyu"_s, c.hinsyu}, {u"fHinCD"_s, QString::number(c.code)}});
    import.CopyStagingTables();
    row = 0;
    for (const Case& c : cases) {
        ++row;
        EXPECT_EQ(line(0, row, u"fHinCD"_s), QString::fromLatin1(c.hinCD)) << "row " << row;
        EXPECT_EQ(line(0, row, u"fHinsyu"_s), QString::number(c.kind)) << "row " << row;
    }
    // Two overflow messages, for 16 and 17; the repeated 11 adds none, since it already has its
    // code.
    EXPECT_EQ(
        import.log,
        (QStringList{
            kOver, kOver,
            u"経費区分3の品名コードは初期設定で設定されていません。材料明細として出力します。"_s,
            u"経費区分9は経費の分類にありません。材料明細として出力します。"_s}));
    // The counter stops one past the last code, 5102 + 1, however many lines ask for more.
    EXPECT_EQ(import.myKeihiCD[0], 5103);
}

TEST_F(VantorImportTest, AClassWhoseSecondRangeHasNoStartStopsGivingCodes) {
    // Range 3 holds a single code and range 4 has no start, so class 2 can serve one line only.
    // Range 11 has no start either, but there the search goes on to range 12.
    test::SetCostClassRanges(dbm(), {{3, 6001, 6001}, {4, 0, 0}, {11, 0, 0}, {12, 7001, 7001}});
    map(77, 2);  // ranges 3 and 4
    map(66, 5);  // "その他３": ranges 11 and 12
    VantorImport import;
    EXPECT_EQ(import.myKeihiCD[1], 6001);
    // Class 5 breaks the rule of class number minus one: it uses ranges 11 and 12 and so index 5.
    EXPECT_EQ(import.myKeihiCD[5], 7001);
    stageLine(0, 1, {{u"fHinsyu"_s, 77}, {u"fHinCD"_s, u"1"_s}});
    stageLine(0, 2, {{u"fHinsyu"_s, 77}, {u"fHinCD"_s, u"2"_s}});
    stageLine(0, 3, {{u"fHinsyu"_s, 66}, {u"fHinCD"_s, u"3"_s}});
    import.CopyStagingTables();
    EXPECT_EQ(line(0, 1, u"fHinCD"_s), u"6001"_s);
    // With no code left the line keeps its own and is treated as material, unlike an overflow,
    // which repeats the last code.
    EXPECT_EQ(line(0, 2, u"fHinCD"_s), u"2"_s);
    EXPECT_EQ(line(0, 3, u"fHinCD"_s), u"7001"_s);
    EXPECT_EQ(
        import.log,
        QStringList{
            u"経費区分2の品名コードは初期設定で設定されていません。材料明細として出力します。"_s});
}

TEST_F(VantorImportTest, AnItemAboveNineHundredNinetyNineMovesWithChildrenAndEveryLink) {
    stageItem(1, 0);
    stageItem(1000, 0);
    stageItem(1001, 1000);
    stageItem(1002, 1000);
    stageLine(0, 1, {{u"fCKouNo"_s, 1}});
    stageLine(0, 2, {{u"fCKouNo"_s, 1000}});
    stageLine(1, 1, {{u"fCKouNo"_s, 1000}});
    // The code equals an item number being moved, but the line is no link, so it must keep its
    // 1000.
    stageLine(1, 2, {{u"fHinCD"_s, u"1000"_s}, {u"fHinsyu"_s, 5}});  // a material line
    stageLine(1000, 1, {{u"fCKouNo"_s, 1001}});
    stageLine(1000, 2, {{u"fCKouNo"_s, 1002}});
    stageLine(1000, 3, {{u"fHinCD"_s, u"77"_s}});
    stageLine(1001, 1, {{u"fHinCD"_s, u"78"_s}});
    VantorImport import;
    import.CopyStagingTables();
    EXPECT_FALSE(import.Stopped());
    // 1000 -> 2, 1001 -> 3, 1002 -> 4.
    EXPECT_EQ(work(u"M10WKBN.DB"_s, {kVantorKey, 2}, u"fOKouNo"_s), u"0"_s);
    // The parent moves along with its children: fOKouNo was 1000 and must now name item 2.
    EXPECT_EQ(work(u"M10WKBN.DB"_s, {kVantorKey, 3}, u"fOKouNo"_s), u"2"_s);
    EXPECT_EQ(work(u"M10WKBN.DB"_s, {kVantorKey, 4}, u"fOKouNo"_s), u"2"_s);
    for (int gone : {1000, 1001, 1002})
        EXPECT_EQ(work(u"M10WKBN.DB"_s, {kVantorKey, gone}, u"fKouNo"_s), u"<none>"_s) << gone;
    EXPECT_EQ(line(0, 1, u"fHinCD"_s), u"1"_s);
    EXPECT_EQ(line(0, 2, u"fHinCD"_s), u"2"_s);
    EXPECT_EQ(line(1, 1, u"fHinCD"_s), u"2"_s);
    EXPECT_EQ(line(1, 2, u"fHinCD"_s), u"1000"_s);
    EXPECT_EQ(line(1, 2, u"fHinsyu"_s), u"5"_s);
    // The lines of item 1000 are found under item 2, and their links to 1001 and 1002 have become
    // 3 and 4.
    EXPECT_EQ(line(2, 1, u"fHinCD"_s), u"3"_s);
    EXPECT_EQ(line(2, 2, u"fHinCD"_s), u"4"_s);
    EXPECT_EQ(line(2, 3, u"fHinCD"_s), u"77"_s);
    EXPECT_EQ(line(3, 1, u"fHinCD"_s), u"78"_s);
    EXPECT_TRUE(import.log.isEmpty()) << import.log.join(u'\n').toStdString();
}

TEST_F(VantorImportTest, NoFreeItemNumberStopsTheImport) {
    {
        // One transaction for all 999 rows; the block closes the table and the transaction before
        // the import starts.
        db::Transaction tx(dbm().DbPrv);
        db::Table t(dbm().DbPrv, u"P2KBN.DB"_s);
        t.Open();
        // Every number from 1 to 999 is taken, so item 1000 has nowhere to go.
        for (int k = 1; k <= 999; ++k)
            test::AppendRow(t, {{u"fMisNo"_s, kVantorKey}, {u"fKouNo"_s, k}, {u"fOKouNo"_s, 0}});
        tx.Commit();
    }
    stageItem(1000, 0);
    VantorImport import;
    import.CopyStagingTables();
    EXPECT_TRUE(import.Stopped());
    EXPECT_EQ(import.log, QStringList{u"工事項目が９９９を超えています。"_s});
}

TEST_F(VantorImportTest, NamesLongerThanTheFieldInBytesAreLoggedOnce) {
    // Name and size text joined: 41 kanji and the underscore are 83 bytes, though far
    // fewer than 80 characters.
    const QString forty = QString(40, u'漢');
    stageLine(0, 1, {{u"fMei"_s, forty}, {u"fHinCD"_s, u"5"_s}});
    stageLine(
        0, 2,
        {{u"fMei"_s, QString(20, u'漢')}, {u"fSiyo"_s, QString(21, u'漢')}, {u"fHinCD"_s, u"6"_s}});
    stageLine(0, 3, {{u"fMei"_s, u"鉄骨"_s}, {u"fSiyo"_s, u"H-200  "_s}, {u"fBuMei"_s, u"第一"_s}});
    // The smallest overflow: 78 bytes of kanji and the three of "_AB" make 81.
    stageLine(0, 4,
              {{u"fMei"_s, QString(39, u'漢')}, {u"fSiyo"_s, u"AB"_s}, {u"fHinCD"_s, u"7"_s}});
    stageLine(0, 5, {{u"fGyoKu"_s, 10}});
    VantorImport import;
    import.CopyStagingTables();
    // The title and column heads come once, before the first long name; the log shows each name
    // uncut.
    EXPECT_EQ(import.log,
              (QStringList{u"品名文字数オーバー"_s, u"工事\t行\t品コード\t品名\t仕様"_s,
                           u"0\t2\t6\t"_s + QString(20, u'漢') + u'_' + QString(21, u'漢'),
                           u"0\t4\t7\t"_s + QString(39, u'漢') + u"_AB"_s}));
    EXPECT_EQ(line(0, 1, u"fMei"_s), forty);
    // 40 + 1 + 38 = 79 bytes: another kanji would make 81, so the cut leaves one byte unused.
    EXPECT_EQ(line(0, 2, u"fMei"_s), QString(20, u'漢') + u'_' + QString(19, u'漢'));
    // The blanks after the size text are trimmed before the join.
    EXPECT_EQ(line(0, 3, u"fMei"_s), u"鉄骨_H-200"_s);
    EXPECT_EQ(line(0, 3, u"fKaMei0"_s), u"第一"_s);
    EXPECT_EQ(line(0, 5, u"fGyoKu"_s), u"0"_s);
}

TEST_F(VantorFileImportTest, OlderVersionsTakeTheSettingsRoundingAndOtherFilesAreRefused) {
    const QString file = writeEstimate(WriteVantorV1, u"b.vr1"_s);
    // Set after the file is written, so the 3 and 1 found in the work header can only come from
    // the settings at import time.
    gKinHa = 3;
    gTaniPer = 1;
    VantorImport import;
    EXPECT_TRUE(import.ImportVantorFile(file));
    EXPECT_EQ(import.myVerNo, 100);
    db::Table ken(dbm().DbPrv, u"M10WKEN.DB"_s);
    ken.Open();
    ASSERT_TRUE(ken.FindKey({kVantorKey}));
    EXPECT_EQ(ken.FieldByName(u"fKinHa"_s).AsInteger(), 3);
    EXPECT_EQ(ken.FieldByName(u"fTaniPer"_s).AsInteger(), 1);
    EXPECT_EQ(ken.FieldByName(u"fPrtColor2"_s).AsInteger(), 0x800000);
    // The import leaves its temporary file behind, so the test removes it.
    QFile::remove(import.myTempName);

    // A second import starts from empty work rows.
    const QString other = mDir.filePath(u"c.txt"_s);
    // The content is the same good file, so it is the name that gets it refused.
    QFile::copy(file, other);
    test::MessageScript messages;
    VantorImport refused;
    EXPECT_FALSE(refused.ImportVantorFile(other));
    EXPECT_TRUE(refused.Stopped());
    EXPECT_TRUE(refused.myTempName.isEmpty());
    ASSERT_EQ(messages.texts().size(), 1);
    // The first import's header row is gone although the second was refused, so the work rows are
    // cleared before the file is judged.
    EXPECT_FALSE(ken.FindKey({kVantorKey}));
}

}  // namespace
