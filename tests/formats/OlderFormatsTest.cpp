// The version-7 and version-6 estimate files against the work tables of a running data
// module, and the layout tables they are read and written by.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "data/EstimateRows.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/BulkWrite.h"
#include "formats/EstimateFormats.h"
#include "formats/EstimateLayouts.h"
#include "formats/LayoutFile.h"
#include "formats/OlderEstimate.h"
#include "formats/QEio.h"
#include "formats/Qeio4.h"
#include "formats/Qeio5.h"
#include "formats/Qeio6.h"
#include "formats/Qeio7.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "support/QtPrint.h"
#include "support/TestFiles.h"

using namespace qe;
using namespace qe::formats;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::bytesOfSize;
using test::normalised;
using test::readAll;
using test::writeFile;

// Estimates are written from kSource and read into kRead. kOther serves as a second target, or as
// the bystander whose rows must not change.
const QString kSource = u"FrmMis"_s;
const QString kRead = u"FrmMis_1"_s;
const QString kOther = u"FrmMis_9"_s;

// Rows of key in a table, each field the layout names (and the extra ones), in key order.
QStringList rowsOf(const QString& table, const QString& key, const RecordLayout* layout,
                   const QStringList& extra = {}) {
    // Bounds that name just the first key field take in every row of the estimate, whatever its
    // item or line number.
    db::Table t(FrmDbm->DbPrv, table);
    t.Open();
    t.SetRange({key}, {key});
    // The extra names come first in each row, then the layout's fields. With a null layout the
    // extra names are all that is compared. Fields marked kNotField or kReadOnly are left out.
    QStringList names = extra;
    if (layout)
        for (const LayoutField& f : layout->fields)
            if (!f.has(kNotField) && !f.has(kReadOnly)) names << QString::fromLatin1(f.name);
    QStringList rows;
    for (; !t.Eof(); t.Next()) {
        QStringList cells;
        // Cells are joined by bars with none after the last, so a search for "name=|" finds an
        // empty cell that has another cell behind it.
        for (const QString& n : names) cells << n + u'=' + normalised(t.FieldByName(n));
        rows << cells.join(u'|');
    }
    return rows;
}

int rowCount(const QString& table, const QString& key) {
    db::Table t(FrmDbm->DbPrv, table);
    t.Open();
    t.SetRange({key}, {key});
    return t.RecordCount();
}

// The tables searched for leftovers after a refused read. The estimate's key leads the key of
// each, which is what lets rowCount set its range on that one value.
const QStringList kWorkTables = {u"M10KENMEI.DB"_s, u"M9MEISAI.DB"_s, u"M10KBN.DB"_s,
                                 u"M9memo.db"_s,    u"M7Grid.DB"_s,   u"M10RepName.DB"_s};

// Most tests here build an estimate under kSource, write it to a file in one format, read that
// file under another key and compare the rows of the two keys.
class OlderFormatsTest : public test::DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // The folder for report layout files is taken from the program's own ini file and not from
        // the test's temporary folder; mkpath succeeds as well when it already exists.
        mRepDir = IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"RepDir"_s, {});
        QDir().mkpath(mRepDir);
        // The keys of estimate windows; "zzz" is not.
        for (const QString& key : {kSource, kRead, kOther}) FrmDbm->OpenEstimates.OpenAs(key);
    }

    QString path(const QString& name) { return mDir.filePath(name); }

    // Stores a row under whatever key the values name, which lets a test put rows under kRead or
    // kOther too.
    void appendRow(const QString& table, const test::FieldValues& values) {
        db::Table t(FrmDbm->DbPrv, table);
        t.Open();
        t.Append();
        for (const auto& [name, value] : values) t.FieldByName(name).SetValue(value);
        t.Post();
    }

    // The estimate of every kind of line the formats carry, with its grid, memo and reports.
    void buildFixture(test::EstimateFixture& est) {
        // The print title fPHyo is 2 here. The version-4 test relies on it when it looks for the
        // stored grid under pattern 2.
        est.header({{u"fMisNo2"_s, u"No.2024-001"_s},
                    {u"fNengo1"_s, u"令和"_s},
                    {u"fYY1"_s, 2024},
                    {u"fWa1"_s, 6},
                    {u"fMM1"_s, 4},
                    {u"fDD1"_s, 15},
                    {u"fTeiCD"_s, u"12"_s},
                    {u"fTei1"_s, u"東京都千代田区"_s},
                    {u"fHKu"_s, u"1"_s},
                    {u"fTanCD"_s, u"5"_s},
                    {u"fTMei"_s, u"山田"_s},
                    {u"fPHyo"_s, u"2"_s},
                    {u"fKMei"_s, u"本社ビル改修工事"_s},
                    {u"fYusen"_s, u"1"_s},
                    {u"fKinHa"_s, 2},
                    {u"fTaniPer"_s, 1},
                    {u"fHyodai"_s, u"御見積書"_s},
                    {u"fJyuKu"_s, u"2"_s},
                    {u"fRoumu1"_s, u"12000"_s},
                    {u"fRoumu2"_s, u"2.5"_s},
                    {u"fPPatS1"_s, true},
                    {u"fPPatS2"_s, true},
                    {u"fCrDate"_s, 45396.5},
                    {u"fEdDate"_s, 45397.25},
                    {u"fPrDate"_s, 45398.0},
                    {u"fTanKu"_s, u"1"_s},
                    {u"fKeiCD"_s, u"3"_s},
                    {u"fKeisyo"_s, u"様"_s},
                    {u"fKeiKu"_s, u"1"_s},
                    {u"fKin"_s, 123456.0},
                    {u"fTa3Kin"_s, 77.5},
                    {u"fPPatNo"_s, u"A"_s},
                    {u"fZPatNo"_s, u"1"_s},
                    {u"fGPatNo"_s, u"2"_s}});
        est.item(1, 0, {{u"fTKin"_s, 3000.0}, {u"fPNo"_s, 2}});
        est.item(2, 1, {{u"fTKin"_s, 1000.0}, {u"fTEKei3"_s, 5.0}});
        est.item(3, 2);
        // A link line holds in fHinCD the number of the item it points to, so item 0 leads to item
        // 1, and the next line leads from item 1 to item 2.
        est.linkLine(0, 1, u"1"_s, {}, {{u"fHinCD"_s, u"1"_s}, {u"fMei"_s, u"建築工事"_s}});
        est.linkLine(1, 2, u"2"_s, {},
                     {{u"fHinCD"_s, u"2"_s}, {u"fURL"_s, u"http://a.example/1"_s}});
        // This line carries what tends to differ between the formats: a picture of 600 bytes, a
        // link text, a rate, and fields such as fHinSu that version 6 has no place for.
        est.amountLine(2, u"1000"_s, u"800"_s,
                       {{u"fMei"_s, u"鉄骨"_s},
                        {u"fKake"_s, 1.2},
                        {u"fImage"_s, bytesOfSize(600, 3)},
                        {u"fURL"_s, u"http://a.example/2"_s},
                        {u"fDate"_s, 45000.0},
                        {u"fHinSu"_s, 4.0},
                        {u"fBikou2"_s, u"備考その二"_s}});
        // The third link text. Version 7 stores them in pairs, so an odd number leaves one that
        // has to be written after the last line.
        est.amountLine(2, u"250.5"_s, {}, {{u"fURL"_s, u"http://a.example/3"_s}});
        est.subtotal(2, 1, 2, {{u"fHinCD"_s, u"9001"_s}});
        est.tax(2, 1, 2, {{u"fHinCD"_s, u"9002"_s}, {u"fKin"_s, u"100"_s}});
        // Versions 4 and 3 leave payment lines out. This one and the line without a code are added
        // last to item 1, so dropping them puts no gap between lines that remain.
        est.payment(1, u"500"_s, {{u"fHinCD"_s, u"9003"_s}});
        // With no code in fHinCD this line is not written by any of the formats, and
        // expectSameRows takes it out of the source rows before it compares.
        est.line(1, {{u"fMei"_s, u"コードのない行"_s}});
        // Widths run from 41 to 58 and the flags and alignments alternate, so columns that changed
        // places would show. The name versions 6 and 5 do not carry is put last, which keeps fNo
        // unbroken once it is dropped.
        for (int n = 1; n <= 18; ++n)
            appendRow(u"M7Grid.DB"_s, {{u"fMisNo"_s, kSource},
                                       {u"fPHyo"_s, 1},
                                       {u"fNo"_s, n},
                                       {u"fFldName"_s, n == 18 ? u"fEKei3"_s : u"fMei"_s},
                                       {u"fWidth"_s, 40 + n},
                                       {u"fRead"_s, n % 2 == 0},
                                       {u"fTAlign"_s, n % 3}});
        // A second pattern, under the number the window state below also names. Version 7 and
        // version 6 bring it back, version 5 does not write it.
        for (int n = 1; n <= 3; ++n)
            appendRow(u"M7Grid.DB"_s, {{u"fMisNo"_s, kSource},
                                       {u"fPHyo"_s, 11},
                                       {u"fNo"_s, n},
                                       {u"fFldName"_s, u"fKin"_s},
                                       {u"fWidth"_s, 90},
                                       {u"fRead"_s, false},
                                       {u"fTAlign"_s, 1}});
        // A double-byte character across the 344-byte cut of the writer.
        mMemo0 = QString(343, u'a') + u"あいう"_s + QString(400, u'b');
        // In code page 932 this text has 343 + 6 + 400 = 749 bytes. The first piece stops at 343
        // bytes to keep the character whole, the second takes 344 and the last the remaining 62.
        appendRow(u"M9memo.db"_s, {{u"fMisNo"_s, kSource}, {u"fPage"_s, 0}, {u"fMemo"_s, mMemo0}});
        // The second page shows which pages a format carries: version 7 brings back both, versions
        // 6 and 5 page 0 alone, version 3 page 1 alone.
        appendRow(u"M9memo.db"_s,
                  {{u"fMisNo"_s, kSource}, {u"fPage"_s, 1}, {u"fMemo"_s, u"二頁目"_s}});
        appendRow(u"M10RepName.DB"_s,
                  {{u"fMisNo"_s, kSource}, {u"fGyoNo"_s, 1}, {u"fName"_s, u"見積A"_s}});
        appendRow(u"M10RepName.DB"_s,
                  {{u"fMisNo"_s, kSource}, {u"fGyoNo"_s, 2}, {u"fName"_s, u"rep2"_s}});
        // The rows above hold the names without an extension. The files have two different ones,
        // and version 7 embeds both with their full names.
        writeFile(mRepDir + u"/見積A.rp5"_s, bytesOfSize(1000, 1));
        writeFile(mRepDir + u"/rep2.rp2"_s, bytesOfSize(100, 2));
        // The first four values come back from a version-7 file in TreeViewSW, MeiPatNo and the
        // memo texts; the version-7 test checks the first three.
        est.window().state = {1, 11, u"メモ1"_s, u"メモ2"_s, {}};
        // Comes after the last row and the state, before the window is handed to a writer.
        est.window().Sync();
    }

    // withTexts: the format carries line texts and pictures; noPayments: it leaves out
    // payment lines.
    void expectSameRows(const FormatLayout& layout, bool withTexts = true,
                        bool noPayments = false) {
        // The header is one table row spread over three kinds of record, so the same row is
        // compared three times, each time by the fields of one kind.
        for (int kind : {okHeader1, okHeader2, okHeaderTotals}) {
            const QStringList a = rowsOf(u"M10KENMEI.DB"_s, kSource, layout.kind(kind));
            const QStringList b = rowsOf(u"M10KENMEI.DB"_s, kRead, layout.kind(kind));
            EXPECT_EQ(a, b) << "kind " << kind;
        }
        // Link texts and pictures travel in records of their own and not in the line record, so
        // its layout does not list them and they have to be named here.
        const QStringList extra = withTexts ? QStringList{u"fURL"_s, u"fImage"_s} : QStringList{};
        QStringList source = rowsOf(u"M9MEISAI.DB"_s, kSource, layout.kind(okLine), extra);
        // The bars make the matches exact: "fHinCD=|" fits an empty code and no other, and
        // "|fGyoKu=11|" does not fit 110. Rows are removed from the source side alone, so a line
        // the format should have left out still fails the comparison if it was read.
        source.removeIf([&](const QString& r) {
            return r.contains(u"fHinCD=|"_s) || (noPayments && r.contains(u"|fGyoKu=11|"_s));
        });
        EXPECT_EQ(source, rowsOf(u"M9MEISAI.DB"_s, kRead, layout.kind(okLine), extra));
        EXPECT_EQ(rowsOf(u"M10KBN.DB"_s, kSource, layout.kind(okItem)),
                  rowsOf(u"M10KBN.DB"_s, kRead, layout.kind(okItem)));
    }

    // Colours are not among the compared columns.
    QStringList gridOf(const QString& key) {
        return rowsOf(u"M7Grid.DB"_s, key, nullptr,
                      {u"fPHyo"_s, u"fNo"_s, u"fFldName"_s, u"fWidth"_s, u"fRead"_s, u"fTAlign"_s});
    }
    QString memoOf(const QString& key, int page) {
        db::Table t(FrmDbm->DbPrv, u"M9memo.db"_s);
        t.Open();
        return t.FindKey({key, page}) ? t.FieldByName(u"fMemo"_s).AsString() : u"<none>"_s;
    }
    QString repNameOf(const QString& key, int slot) {
        db::Table t(FrmDbm->DbPrv, u"M10RepName.DB"_s);
        t.Open();
        return t.FindKey({key, slot}) ? t.FieldByName(u"fName"_s).AsString() : u"<none>"_s;
    }

    // Deleted with its files when the test object goes; the layout files in mRepDir lie outside
    // it.
    QTemporaryDir mDir;
    QString mRepDir;
    // Kept from buildFixture so that the tests can compare the memo after it was cut into pieces
    // and joined again.
    QString mMemo0;
};

TEST_F(OlderFormatsTest, Version7FileReadsBackEveryFieldItCarries) {
    test::EstimateFixture est(dbm(), kSource);
    buildFixture(est);
    WriteEstimateFileV7(path(u"a.tq7"_s), est.window());
    const QByteArray file = readAll(path(u"a.tq7"_s));
    // The later steps walk the file record by record, so a length that is no multiple of 844 ends
    // the test here.
    ASSERT_EQ(file.size() % 844, 0);

    EstimateEditorState state;
    // A successful read returns the format's number, here 703. A refused file gives 1 and an empty
    // file 0, as other tests show.
    EXPECT_EQ(ReadEstimateFileV7(path(u"a.tq7"_s), kRead, &state), 703);
    expectSameRows(LayoutV7());
    EXPECT_EQ(state.TreeViewSW, 1);
    EXPECT_EQ(state.MeiPatNo, 11);
    EXPECT_EQ(state.gMem1Str, u"メモ1"_s);
    EXPECT_EQ(gridOf(kSource), gridOf(kRead));
    EXPECT_EQ(memoOf(kRead, 0), mMemo0);
    EXPECT_EQ(memoOf(kRead, 1), u"二頁目"_s);
    // The stored names come back without the extensions that the embedded files keep.
    EXPECT_EQ(repNameOf(kRead, 1), u"見積A"_s);
    EXPECT_EQ(repNameOf(kRead, 2), u"rep2"_s);

    // The embedded layout files, in slot order, each whole.
    RecordWalker walker(file, FindEstimateFormat(u".tq7"_s)->tagged());
    // Walks the raw file, because the rows read back say nothing about the embedded files. Blocks
    // with another tag, such as the picture's, are passed over.
    Block b;
    QStringList reps;
    while (walker.next(b))
        if (b.tag == Tag::Rep) {
            // The block holds its name as code page 932 bytes, so it is converted before the
            // comparison.
            reps << fromCp932(b.name);
            EXPECT_FALSE(b.truncated);
        }
    EXPECT_EQ(reps, (QStringList{u"見積A.rp5"_s, u"rep2.rp2"_s}));
}

// The kinds of a file's records in order ("8jpg" for a tagged record with its tag).
QStringList kindsOf(const QByteArray& file, const EstimateFormat& format) {
    QStringList kinds;
    // The condition lets in whole records alone: a partial one at the end is ignored, and an empty
    // file gives an empty list.
    for (qsizetype at = 0; at + format.recordSize <= file.size(); at += format.recordSize) {
        // Taken as unsigned, since a plain char could make a kind above 127 negative.
        const int kind = uint8_t(file[at]);
        // For a tagged record the three bytes after the kind are appended, which turns kind 8
        // followed by "jpg" into "8jpg".
        kinds << QString::number(kind) + (kind == format.taggedKind
                                              ? QString::fromLatin1(file.constData() + at + 1, 3)
                                              : QString());
    }
    return kinds;
}

// Checks the order in the file itself; reading it back would not show it, because rowsOf lists the
// rows by key.
TEST_F(OlderFormatsTest, WriterPutsRecordsInTheirOrder) {
    test::EstimateFixture est(dbm(), kSource);
    buildFixture(est);
    WriteEstimateFileV7(path(u"a.tq7"_s), est.window());
    // Pictures follow their line, a pair of link texts follows the second line's pictures, a
    // text left over follows the last line; memo page 0 in three pieces, page 1 in one; the
    // layout files of slots 1 and 2.
    const QStringList expected =
        u"0 1 2 3 3 3 3 8jpg 8jpg 7 3 3 3 7 4 4 5 5 6 6 6 6 "
        u"8rep 8rep 8rep 8rep"_s.split(u' ');
    // The seven line records are item 0's link, item 1's link and payment, and the four lines of
    // item 2. The first line of item 2 has the picture, whose 600 bytes take two tagged records.
    EXPECT_EQ(kindsOf(readAll(path(u"a.tq7"_s)), *FindEstimateFormat(u".tq7"_s)), expected);
}

// Header records are written whatever the estimate holds; other kinds appear when there are rows
// for them.
TEST_F(OlderFormatsTest, AnEmptyEstimateIsThreeRecordsAndTheListKeySkipsGrids) {
    test::EstimateFixture est(dbm(), kSource);
    est.header();
    db::Table kbn(FrmDbm->DbPrv, u"M10KBN.DB"_s);
    kbn.Open();
    // The delete depends on the search, since it acts on the row the cursor stands on.
    if (kbn.FindKey({kSource, 0})) kbn.Delete();  // no construction item either
    // One column is enough for a grid record, which becomes the fourth record of the file.
    appendRow(u"M7Grid.DB"_s, {{u"fMisNo"_s, kSource},
                               {u"fPHyo"_s, 1},
                               {u"fNo"_s, 1},
                               {u"fFldName"_s, u"fMei"_s},
                               {u"fWidth"_s, 100}});
    est.window().Sync();
    WriteEstimateFileV7(path(u"a.tq7"_s), est.window());
    // Three header records and the one for the grid: 4 * 844 = 3376 bytes.
    EXPECT_EQ(readAll(path(u"a.tq7"_s)).size(), 4 * 844);
    // The key "zzz" is not among the open estimates. The header is stored under it, while the grid
    // record in the file is passed over.
    EXPECT_EQ(ReadEstimateFileV7(path(u"a.tq7"_s), u"zzz"_s), 703);
    EXPECT_EQ(rowCount(u"M10KENMEI.DB"_s, u"zzz"_s), 1);
    EXPECT_EQ(rowCount(u"M7Grid.DB"_s, u"zzz"_s), 0);
    // A file of no bytes is not refused as damaged: the result is 0, and no table gains a row.
    writeFile(path(u"empty.tq7"_s), {});
    EXPECT_EQ(ReadEstimateFileV7(path(u"empty.tq7"_s), kRead), 0);
    for (const QString& t : kWorkTables) EXPECT_EQ(rowCount(t, kRead), 0) << t.toStdString();
}

TEST_F(OlderFormatsTest, Version6FileReadsBackWhatVersion6Carries) {
    test::EstimateFixture est(dbm(), kSource);
    buildFixture(est);
    WriteEstimateFileV6(path(u"a.tq6"_s), est.window());
    // Version 6 has shorter records than version 7, 788 bytes against 844, and the length check
    // depends on it.
    ASSERT_EQ(readAll(path(u"a.tq6"_s)).size() % 788, 0);
    EXPECT_EQ(ReadEstimateFileV6(path(u"a.tq6"_s), kRead), 600);
    // Called with its defaults, because version 6 still carries link texts, pictures and payment
    // lines.
    expectSameRows(LayoutV6());
    // fEKei3 is no column of version 6; the pattern's other columns come back in order.
    QStringList grid = gridOf(kSource);
    // The dropped column was number 18 of 18, so the numbers of the other columns still match
    // without renumbering.
    grid.removeIf([](const QString& r) { return r.contains(u"fEKei3"_s); });
    EXPECT_EQ(grid, gridOf(kRead));
    EXPECT_EQ(memoOf(kRead, 0), mMemo0);
    EXPECT_EQ(memoOf(kRead, 1), u"<none>"_s);  // page 1 is not carried
    // What a version-6 line does not carry reads as 0, not empty.
    db::Table t(FrmDbm->DbPrv, u"M9MEISAI.DB"_s);
    t.Open();
    ASSERT_TRUE(t.FindKey({kRead, 2, 1}));
    for (const QString& name : {u"fBuKin"_s, u"fEKei3"_s, u"fHinSu"_s}) {
        // Null and zero are tested apart, as the rule is about a stored 0 and not about an empty
        // field.
        EXPECT_FALSE(t.FieldByName(name).IsNull()) << name.toStdString();
        EXPECT_EQ(t.FieldByName(name).AsFloat(), 0.0) << name.toStdString();
    }
}

TEST_F(OlderFormatsTest, Version6CutsReportNamesAndKeepsRatesOnlyAbove999) {
    test::EstimateFixture est(dbm(), kSource);
    est.header();
    // 31 single bytes, then double-byte characters: 64 bytes in all.
    const QString longName = QString(31, u'r') + QString(16, u'漢') + u"x"_s;
    // 31 single bytes, 16 characters of two bytes and one more byte make 31 + 32 + 1 = 64.
    ASSERT_EQ(cp932Length(longName), 64);
    appendRow(u"M10RepName.DB"_s,
              {{u"fMisNo"_s, kSource}, {u"fGyoNo"_s, 7}, {u"fName"_s, longName}});
    // Two lines with the same rate and codes on either side of 999; the code alone decides whether
    // version 6 keeps the rate.
    est.amountLine(1, u"10"_s, {}, {{u"fHinCD"_s, u"500"_s}, {u"fKake"_s, 1.2}});
    est.amountLine(1, u"10"_s, {}, {{u"fHinCD"_s, u"1500"_s}, {u"fKake"_s, 1.2}});
    est.window().Sync();
    // Both files come from the same window, so the differences below are due to the formats.
    WriteEstimateFileV6(path(u"a.tq6"_s), est.window());
    WriteEstimateFileV7(path(u"a.tq7"_s), est.window());

    const QByteArray v6 = readAll(path(u"a.tq6"_s));
    double kake[2];
    // Records 0 to 2 are the header, so the two lines are records 3 and 4. The rate lies 177 bytes
    // into its record, the first one at 3 * 788 + 177 = 2541. memcpy is used because such an
    // offset need not be aligned for a double.
    std::memcpy(&kake[0], v6.constData() + 3 * 788 + 177, 8);
    std::memcpy(&kake[1], v6.constData() + 4 * 788 + 177, 8);
    // The line with code 500 loses its rate of 1.2 in the file, the one with 1500 keeps it.
    EXPECT_EQ(kake[0], 0.0);
    EXPECT_EQ(kake[1], 1.2);
    // The 32-byte slot keeps the single bytes; the double-byte character is not split.
    EXPECT_EQ(QByteArray(v6.constData() + 2 * 788 + 458, 32), QByteArray(31, 'r') + '\0');

    // The two versions are read under different keys, so that the cut name and the whole name can
    // be checked side by side.
    ReadEstimateFileV6(path(u"a.tq6"_s), kRead);
    EXPECT_EQ(repNameOf(kRead, 7), QString(31, u'r'));
    ReadEstimateFileV7(path(u"a.tq7"_s), kOther);
    EXPECT_EQ(repNameOf(kOther, 7), longName);
}

// Record builders for hostile files.
struct Records {
    // Builds a file from zeroed records of one size, so a test sets just the bytes it cares about.
    int size;
    QByteArray bytes;
    // Appends a record and returns a pointer into the buffer. The next add may move the buffer, so
    // a record has to be filled in before another one is added.
    char* add(int kind) {
        bytes.append(QByteArray(size, '\0'));
        char* r = bytes.data() + bytes.size() - size;
        r[0] = char(kind);
        return r;
    }
    // The three header records in the order a reader expects. The number 703 at offset 453 belongs
    // to the version-7 totals record, so this suits records of 844 bytes.
    char* header() {
        add(okHeader1);
        add(okHeader2);
        char* t = add(okHeaderTotals);
        qToLittleEndian<quint16>(703, t + 453);
        return t;
    }
    // Sets the key and code of a line: item number at offset 1, line number at 3, both 16 bits,
    // and the code in 32 bits at 5. The version-3 cases use the same offsets with shorter records.
    char* line(int kouNo, int gyoNo, int hinCD) {
        char* r = add(okLine);
        qToLittleEndian<qint16>(qint16(kouNo), r + 1);
        qToLittleEndian<qint16>(qint16(gyoNo), r + 3);
        qToLittleEndian<qint32>(hinCD, r + 5);
        return r;
    }
};

// One file carries several odd values at once. It still reads, each of them is dropped or brought
// into range, and the rows of another estimate stay as they were.
TEST_F(OlderFormatsTest, HostileFileReadsWithoutHarmToAnyEstimate) {
    test::EstimateFixture other(dbm(), kOther, false);
    other.header({{u"fKMei"_s, u"別の見積"_s}});
    other.amountLine(0, u"100"_s);
    appendRow(u"M9memo.db"_s, {{u"fMisNo"_s, kOther}, {u"fPage"_s, 0}, {u"fMemo"_s, u"x"_s}});
    QStringList before;
    // Lists just the key of each row, so the comparison at the end covers how many rows the
    // estimate has in the tables and not what is in them.
    for (const QString& t : kWorkTables) before << rowsOf(t, kOther, nullptr, {u"fMisNo"_s});

    Records f{844, {}};
    f.header();
    // The report names start at offset 20 of the second header record and lie 64 bytes apart. The
    // name with a path in it is not stored, while the plain one after it is.
    std::memcpy(f.bytes.data() + 844 + 20, "../x", 4);  // report name 1
    std::memcpy(f.bytes.data() + 844 + 84, "ok", 2);    // report name 2
    f.line(0, 1, 1001);
    char* text = f.add(okLineText);  // a line text that names another field
    qToLittleEndian<qint16>(1, text + 5);
    std::memcpy(text + 9, "fKin", 4);
    std::memcpy(text + 35, "999", 3);
    char* grid = f.add(okGridLayout);
    grid[1] = 1;
    // fMisNo is a column of the table but not one a grid may show. It is dropped, and fMei, which
    // stands second in the record, is stored as number 1.
    std::memcpy(grid + 18, "fMisNo", 6);
    grid[2] = 1;
    std::memcpy(grid + 26, "fMei", 4);
    // The width 32000 comes back as 2000, the upper limit of the reader. The alignment 9 comes
    // back empty.
    qToLittleEndian<qint16>(32000, grid + 156);
    grid[342] = 9;  // alignment 9
    char* memo = f.add(okMemo);
    // A memo under page number 7 is passed over and leaves no row.
    memo[1] = 7;
    std::memcpy(memo + 2, "page seven", 10);
    char* jpg = f.add(okTagged);
    std::memcpy(jpg + 1, "jpg", 3);
    // A negative length does not stop the read: the result is still the version number.
    qToLittleEndian<qint32>(-5, jpg + 5);
    // A picture that claims more than the file holds would take what follows it: the file is
    // refused as damaged, by name, and keeps nothing.
    {
        // Works on a copy, so the records built so far stay as they are for the second half of the
        // test.
        Records past = f;
        char* big = past.add(okTagged);
        std::memcpy(big + 1, "jpg", 3);
        // The largest signed 32-bit number, 2147483647, which the message quotes back as the
        // picture's size.
        qToLittleEndian<qint32>(0x7FFFFFFF, big + 5);
        past.line(0, 1, 1002);
        writeFile(path(u"past.tq7"_s), past.bytes);
        // Collects the messages while it is in scope, so the test can check their number and
        // wording.
        test::MessageScript messages;
        EXPECT_EQ(ReadEstimateFileV7(path(u"past.tq7"_s), kRead), 1);
        // The checks below take the first text from the list, so the test stops here if there is
        // none.
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts()[0].startsWith(
            u"TivrelV7のファイルではありません\r\n"_s +
            QDir::toNativeSeparators(path(u"past.tq7"_s))));
        EXPECT_TRUE(messages.texts()[0].endsWith(
            u"画像の大きさ 2147483647 バイトがファイルの終わりを越えています"_s))
            << messages.texts()[0].toStdString();
        // The header and the line came before the picture in the file, so this shows that rows
        // already read are taken back.
        for (const QString& t : kWorkTables) EXPECT_EQ(rowCount(t, kRead), 0) << t.toStdString();
    }
    writeFile(path(u"h.tq7"_s), f.bytes);

    EXPECT_EQ(ReadEstimateFileV7(path(u"h.tq7"_s), kRead), 703);
    test::EstimateFixture read(dbm(), kRead, false);
    // Neither the foreign field nor fURL received the text "999": the amount stays 0 and the link
    // text is empty.
    EXPECT_EQ(read.lineText(0, 1, u"fKin"_s), u"0"_s);
    EXPECT_EQ(read.lineText(0, 1, u"fURL"_s), QString());
    EXPECT_EQ(repNameOf(kRead, 1), u"<none>"_s);
    EXPECT_EQ(repNameOf(kRead, 2), u"ok"_s);
    EXPECT_EQ(gridOf(kRead),
              (QStringList{u"fPHyo=1|fNo=1|fFldName=fMei|fWidth=2000|fRead=|fTAlign="_s}));
    EXPECT_EQ(rowCount(u"M9memo.db"_s, kRead), 0);

    // Built in the same way as the list taken before the reads, so the two can be compared
    // directly.
    QStringList after;
    for (const QString& t : kWorkTables) after << rowsOf(t, kOther, nullptr, {u"fMisNo"_s});
    EXPECT_EQ(before, after);
}

// Every case must return 1, show one message and leave the six tables without a row under the key.
TEST_F(OlderFormatsTest, RefusedFilesLeaveNothingUnderTheKey) {
    test::MessageScript messages;
    // The value 845 in recordSize is a marker: the records are then built with 844 bytes and one
    // byte is appended. The expected text also decides whether the file is read as version 6 or 7.
    struct Case {
        const char* name;
        int recordSize;
        std::function<void(Records&)> build;
        QString text;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"844 bytes as version 6", 844, [](Records& r) { r.add(okHeader1); },
         u"TivrelV6のファイルではありません"_s},
        {"845 bytes", 845, [](Records& r) { r.add(okHeader1); },
         u"TivrelV7のファイルではありません"_s},
        {"an amount that is no number", 844,
         [nan](Records& r) {
             // A full header goes first, so that the amount is what the file is refused for.
             r.header();
             std::memcpy(r.line(0, 1, 1) + 233, &nan, 8);
         },
         u"TivrelV7のファイルではありません"_s},
        {"an amount beyond the currency range", 844,
         [](Records& r) {
             r.header();
             // A finite double, so it is the range of the currency and not the test for NaN that
             // refuses it.
             const double big = 1e300;
             std::memcpy(r.line(0, 1, 1) + 249, &big, 8);
         },
         u"TivrelV7のファイルではありません"_s},
        {"an item number beyond 999", 844,
         [](Records& r) {
             r.header();
             char* item = r.add(okItem);
             qToLittleEndian<qint16>(1000, item + 1);
         },
         u"TivrelV7のファイルではありません"_s},
        {"a line stored twice", 844,
         [](Records& r) {
             r.header();
             r.line(0, 1, 1);
             r.line(0, 1, 2);
         },
         u"TivrelV7のファイルではありません"_s},
        {"a code too large for its field", 844,
         [](Records& r) {
             char* h1 = r.add(okHeader1);
             // The byte 12 would become the two characters "12"; the file is refused instead of
             // the code being cut.
             h1[163] = char(12);  // fHKu holds one character
             r.add(okHeader2);
             r.add(okHeaderTotals);
         },
         u"TivrelV7のファイルではありません"_s},
    };
    for (const Case& c : cases) {
        // The script lives as long as the whole test, so it is emptied before each case to keep
        // the count of one message right.
        messages.clear();
        Records r{c.recordSize == 845 ? 844 : c.recordSize, {}};
        c.build(r);
        if (c.recordSize == 845) r.bytes.append('\0');
        // A file of 844 bytes is one whole record to version 7 but leaves 56 bytes over for
        // version 6, which is why the first case is refused.
        const bool v6 = c.text.contains(u"V6"_s);
        const QString file = path(v6 ? u"x.tq6"_s : u"x.tq7"_s);
        writeFile(file, r.bytes);
        const int result = v6 ? ReadEstimateFileV6(file, kRead) : ReadEstimateFileV7(file, kRead);
        EXPECT_EQ(result, 1) << c.name;
        // A damaged file is named after the format's text, with what is wrong.
        ASSERT_EQ(messages.texts().size(), 1) << c.name;
        const QString shown = messages.texts()[0];
        // Two forms are accepted: the format's text alone, or that text followed by a line break,
        // the file and the reason.
        EXPECT_TRUE(shown == c.text || shown.startsWith(c.text + u"\r\n"_s + file))
            << c.name << " " << shown.toStdString();
        for (const QString& t : kWorkTables)
            EXPECT_EQ(rowCount(t, kRead), 0) << c.name << " " << t.toStdString();
    }
}

// The window's grid of versions 4 and 3: 20 columns, three of which no such file carries.
std::vector<GridColumnState> windowColumns() {
    std::vector<GridColumnState> columns;
    for (int i = 0; i < 20; ++i) {
        GridColumnState c;
        // Columns 3, 7 and 11 are the three that get lost. Of the 17 that remain, the ten even
        // ones are fKin and the other seven fMei.
        c.fieldName = i == 3    ? u"fBikou2"_s
                      : i == 7  ? u"fHokyu"_s
                      : i == 11 ? u"fDate"_s
                      : i % 2   ? u"fMei"_s
                                : u"fKin"_s;
        c.width = 100 + i;
        // Set for every column, so that a reader which makes fKin editable by its own rule can be
        // told from one that copies the flag.
        c.readOnly = true;
        c.color = 0x123456;
        c.fontColor = 0x654321;
        c.titleAlign = i % 3;
        columns.push_back(c);
    }
    return columns;
}

// The rows are compared by the version-5 layout, and what that layout leaves out is checked by
// name afterwards.
TEST_F(OlderFormatsTest, Version5FileReadsBackWhatVersion5Carries) {
    test::EstimateFixture est(dbm(), kSource);
    buildFixture(est);
    WriteEstimateFileV5(path(u"a.tq5"_s), est.window());
    const QByteArray file = readAll(path(u"a.tq5"_s));
    ASSERT_EQ(file.size() % 586, 0);
    EXPECT_EQ(ReadEstimateFileV5(path(u"a.tq5"_s), kRead), 500);
    expectSameRows(LayoutV5());
    // Pattern 1 without the column version 5 does not carry; pattern 11 is not written.
    QStringList grid = gridOf(kSource);
    // The bar after 11 keeps the search to that pattern; rows of pattern 1 print "fPHyo=1|" and
    // stay.
    grid.removeIf(
        [](const QString& r) { return r.contains(u"fEKei3"_s) || r.contains(u"fPHyo=11|"_s); });
    EXPECT_EQ(grid, gridOf(kRead));
    EXPECT_EQ(memoOf(kRead, 0), mMemo0);
    EXPECT_EQ(memoOf(kRead, 1), u"<none>"_s);
    EXPECT_EQ(repNameOf(kRead, 1), u"見積A"_s);
    // A link line keeps no rate, whatever its field holds.
    EXPECT_EQ(test::EstimateFixture(dbm(), kRead, false).lineFloat(0, 1, u"fKake"_s), 0.0);

    // Another extension is the reduced sub-version: no memo, no supplier codes.
    WriteEstimateFileV5(path(u"b.TQ5"_s), est.window());
    EXPECT_EQ(readAll(path(u"b.TQ5"_s)), file);
    WriteEstimateFileV5(path(u"c.dat"_s), est.window());
    // The format is looked up by .tq5 because the records have the same shape whatever the file is
    // called.
    const QStringList kinds = kindsOf(readAll(path(u"c.dat"_s)), *FindEstimateFormat(u".tq5"_s));
    EXPECT_FALSE(kinds.contains(u"6"_s));
    // The full file does have memo records, so their absence from the reduced one means something.
    EXPECT_TRUE(kindsOf(file, *FindEstimateFormat(u".tq5"_s)).contains(u"6"_s));
}

TEST_F(OlderFormatsTest, Version5WritesPatternOneAgainForPrintTitleThreeAndDropsStaleRows) {
    test::EstimateFixture est(dbm(), kSource);
    est.header({{u"fPHyo"_s, u"3"_s}});
    // Twelve columns for pattern 1 against a single one for pattern 3, so the counts after reading
    // show which of the two was written.
    for (int n = 1; n <= 12; ++n)
        appendRow(u"M7Grid.DB"_s, {{u"fMisNo"_s, kSource},
                                   {u"fPHyo"_s, 1},
                                   {u"fNo"_s, n},
                                   {u"fFldName"_s, u"fMei"_s},
                                   {u"fWidth"_s, 50 + n}});
    appendRow(u"M7Grid.DB"_s, {{u"fMisNo"_s, kSource},
                               {u"fPHyo"_s, 3},
                               {u"fNo"_s, 1},
                               {u"fFldName"_s, u"fKin"_s},
                               {u"fWidth"_s, 10}});
    // 20 stale rows of pattern 1 under the key the file is read into.
    for (int n = 1; n <= 20; ++n)
        appendRow(u"M7Grid.DB"_s, {{u"fMisNo"_s, kRead},
                                   {u"fPHyo"_s, 1},
                                   {u"fNo"_s, n},
                                   {u"fFldName"_s, u"fKin"_s},
                                   {u"fWidth"_s, 9}});
    est.window().Sync();
    WriteEstimateFileV5(path(u"a.tq5"_s), est.window());
    // The header's three records, one item record and two grid records, although pattern 1 is the
    // only one of the two patterns whose columns are written.
    EXPECT_EQ(kindsOf(readAll(path(u"a.tq5"_s)), *FindEstimateFormat(u".tq5"_s)),
              u"0 1 2 4 5 5"_s.split(u' '));
    ReadEstimateFileV5(path(u"a.tq5"_s), kRead);
    db::Table t(FrmDbm->DbPrv, u"M7Grid.DB"_s);
    t.Open();
    // Two key values on each side narrow the range to a single pattern of the estimate.
    t.SetRange({kRead, 1}, {kRead, 1});
    EXPECT_EQ(t.RecordCount(), 12);
    t.SetRange({kRead, 3}, {kRead, 3});
    EXPECT_EQ(t.RecordCount(), 12);  // pattern 1 as pattern 3, the stored pattern 3 unwritten
    t.SetRange({kRead, 1}, {kRead, 1});
    // The stale rows were all fKin, so one of them left in pattern 1 would fail here.
    for (; !t.Eof(); t.Next()) EXPECT_EQ(t.FieldByName(u"fFldName"_s).AsString(), u"fMei"_s);
}

TEST_F(OlderFormatsTest, Version4FileReadsBackWithTheWindowsGrid) {
    test::EstimateFixture est(dbm(), kSource);
    buildFixture(est);
    // Versions 4 and 3 take the grid from the window's columns, not from the rows that
    // buildFixture put in the grid table.
    est.window().columns = windowColumns();
    WriteEstimateFileV4(path(u"a.tq4"_s), est.window());
    const QByteArray file = readAll(path(u"a.tq4"_s));
    ASSERT_EQ(file.size() % 586, 0);
    // 17 kept columns: one grid record; no payment line.
    const QStringList kinds = kindsOf(file, *FindEstimateFormat(u".tq4"_s));
    EXPECT_EQ(kinds.count(u"5"_s), 1);
    // The fixture has eight lines; the payment and the line without a code are left out.
    EXPECT_EQ(kinds.count(u"3"_s), 6);

    // Taken before the read, so the check holds whatever the table already had under this key.
    const QStringList gridBefore = gridOf(kRead);
    EstimateEditorState state;
    EXPECT_EQ(ReadEstimateFileV4(path(u"a.tq4"_s), kRead, &state), 400);
    expectSameRows(LayoutV4(), true, true);
    EXPECT_EQ(memoOf(kRead, 0), mMemo0);
    EXPECT_EQ(gridOf(kRead), gridBefore);  // the reader stores no layout
    ASSERT_EQ(state.gridColumns.size(), 17u);
    std::vector<GridColumnState> kept = windowColumns();
    // Removes the same three names the writer leaves out, which gives the expected columns in
    // their order.
    std::erase_if(kept, [](const GridColumnState& c) {
        return c.fieldName == u"fBikou2"_s || c.fieldName == u"fHokyu"_s ||
               c.fieldName == u"fDate"_s;
    });
    for (size_t i = 0; i < kept.size(); ++i) {
        const GridColumnState& c = state.gridColumns[i];
        EXPECT_EQ(c.fieldName, kept[i].fieldName) << i;
        EXPECT_EQ(c.width, kept[i].width) << i;  // 96-dpi pixels, never scaled
        // All columns were written as read-only, yet fKin comes back editable: the reader sets
        // this from the field name.
        EXPECT_EQ(c.readOnly, c.fieldName != u"fKin"_s) << i;
        EXPECT_EQ(c.titleAlign, kept[i].titleAlign) << i;
    }
    // The colours are in the file, though not read back.
    const qsizetype gridAt = kinds.indexOf(u"5"_s) * 586;
    // Records have one length, so the position of the grid record in the list times 586 is its
    // offset in the file.
    EXPECT_EQ(qFromLittleEndian<qint32>(file.constData() + gridAt + 188), 0x123456);

    // The open routine makes them the layout of the pattern the window opens with.
    StoreFileGridColumns(kRead, state.gridColumns);
    db::Table t(FrmDbm->DbPrv, u"M7Grid.DB"_s);
    t.Open();
    t.SetRange({kRead, 2}, {kRead, 2});  // the fixture's print title is 2
    // The reader returns the columns in the state and stores nothing; the rows appear after this
    // separate call.
    EXPECT_EQ(t.RecordCount(), 17);
    // The cursor stands on the first row of the range, which is column 0 with its width of 100.
    EXPECT_EQ(t.FieldByName(u"fWidth"_s).AsInteger(), 100);

    // The list's key takes no grid.
    EstimateEditorState list;
    // Reads the same file, so the empty list is due to the key and not to what the file holds.
    ReadEstimateFileV4(path(u"a.tq4"_s), u"zzz"_s, &list);
    EXPECT_TRUE(list.gridColumns.empty());
}

TEST_F(OlderFormatsTest, Version4WindowGridOf18ColumnsTakesTwoRecords) {
    test::EstimateFixture est(dbm(), kSource);
    est.header();
    std::vector<GridColumnState> columns = windowColumns();
    // A copy of a column that is carried, so 18 columns remain after the three are left out, one
    // more than a record holds.
    columns.push_back(columns[0]);
    est.window().columns = columns;
    est.window().Sync();
    WriteEstimateFileV4(path(u"a.tq4"_s), est.window());
    const QByteArray file = readAll(path(u"a.tq4"_s));
    EXPECT_EQ(kindsOf(file, *FindEstimateFormat(u".tq4"_s)).count(u"5"_s), 2);
    EstimateEditorState state;
    ReadEstimateFileV4(path(u"a.tq4"_s), kRead, &state);
    // All 18 come back, the repeated one included: columns with the same name are not merged.
    EXPECT_EQ(state.gridColumns.size(), 18u);
}

TEST_F(OlderFormatsTest, Version3FileReadsBackWhatVersion3Carries) {
    test::EstimateFixture est(dbm(), kSource);
    buildFixture(est);
    // A double-byte character at bytes 343 and 344: two memo pieces, the character whole.
    const QString memo1 = QString(343, u'a') + u"あ"_s;
    ASSERT_EQ(cp932Length(memo1), 345);
    // buildFixture has already stored page 1, so its row is edited; a second row with that key is
    // not wanted.
    db::Table mem(FrmDbm->DbPrv, u"M9memo.db"_s);
    mem.Open();
    ASSERT_TRUE(mem.FindKey({kSource, 1}));
    mem.Edit();
    mem.FieldByName(u"fMemo"_s).SetAsString(memo1);
    mem.Post();
    est.window().columns = windowColumns();
    WriteEstimateFileV3(path(u"a.tq3"_s), est.window());
    const QByteArray file = readAll(path(u"a.tq3"_s));
    ASSERT_EQ(file.size() % 346, 0);
    // There is no record of kind 7 or 8, so link texts and pictures are not carried, and the rows
    // are compared without them.
    EXPECT_EQ(kindsOf(file, *FindEstimateFormat(u".tq3"_s)),
              u"0 1 2 3 3 3 3 3 3 4 4 5 6 6"_s.split(u' '));

    EstimateEditorState state;
    EXPECT_EQ(ReadEstimateFileV3(path(u"a.tq3"_s), kRead, &state), 300);
    expectSameRows(LayoutV3(), false, true);
    // Version 3 takes page 1 of the memo where versions 6 and 5 take page 0.
    EXPECT_EQ(memoOf(kRead, 1), memo1);
    EXPECT_EQ(memoOf(kRead, 0), u"<none>"_s);
    EXPECT_EQ(state.gridColumns.size(), 17u);
    EXPECT_EQ(rowCount(u"M9MEISAI.DB"_s, kRead), 6);

    // Tax processing 3 is stored as 1; .tvl and .tqa are the reduced sub-version, .TVL not.
    est.header({{u"fZSyori"_s, u"3"_s}, {u"fSyaCD"_s, 7}});
    est.setLine(2, 1, {{u"fHatCD"_s, 4}});
    est.window().Sync();
    // Each file is checked before the next is written, so it does no harm if b.tvl and b.TVL are
    // one file on a system that ignores case in names.
    for (const char* name : {"b.tq3", "b.tvl", "b.TVL"}) {
        const QString f = path(QString::fromLatin1(name));
        WriteEstimateFileV3(f, est.window());
        const QByteArray b = readAll(f);
        const bool reduced = QLatin1StringView(name) == "b.tvl";
        // Offset 16 of the second record holds the tax processing, in the reduced form as well.
        EXPECT_EQ(b[346 + 16], 1) << name;
        // The code 7 from the header lies at offset 330 of the first record; the reduced form
        // writes 0 in its place.
        EXPECT_EQ(qFromLittleEndian<qint16>(b.constData() + 330), reduced ? 0 : 7) << name;
        EXPECT_EQ(kindsOf(b, *FindEstimateFormat(u".tq3"_s)).contains(u"6"_s), !reduced) << name;
    }
    // What the file lost stays lost: the estimate had 3, and the copy read from the file has 1.
    ReadEstimateFileV3(path(u"b.tq3"_s), kOther);
    EXPECT_EQ(test::EstimateFixture(dbm(), kOther, false).headerText(u"fZSyori"_s), u"1"_s);
}

TEST_F(OlderFormatsTest, RefusedOlderFilesOfVersions5To3LeaveNoRows) {
    test::MessageScript messages;
    struct Case {
        const char* name;
        QString file;
        QByteArray bytes;
        QString text;
    };
    // The records are whole and of known kinds; it is their order alone that gets the file
    // refused.
    Records linesFirst{346, {}};
    linesFirst.line(0, 1, 1001);
    linesFirst.add(okHeader1);
    linesFirst.add(okHeader2);
    linesFirst.add(okHeaderTotals);
    Records itemFirst{346, {}};
    itemFirst.add(okItem);
    // The first three sizes are one byte more than whole records: 586 + 1, 3 * 586 + 1 and 346 +
    // 1.
    const Case cases[] = {
        {"587 bytes", u"x.tq5"_s, QByteArray(587, '\0'), u"TivrelV5のファイルではありません"_s},
        {"586 * 3 + 1 bytes", u"x.tq4"_s, QByteArray(586 * 3 + 1, '\0'),
         u"TivrelV4のファイルではありません"_s},
        {"347 bytes", u"x.tq3"_s, QByteArray(347, '\0'), u"Tivrelのファイルではありません"_s},
        {"a line before the header", u"x.tq3"_s, linesFirst.bytes,
         u"Tivrelのファイルではありません"_s},
        {"an item without a header", u"x.tvl"_s, itemFirst.bytes,
         u"Tivrelのファイルではありません"_s},
    };
    for (const Case& c : cases) {
        messages.clear();
        const QString file = path(c.file);
        writeFile(file, c.bytes);
        // The reader is chosen by the file's extension, as when a file is opened, so this also
        // covers .tvl being read as version 3.
        EXPECT_EQ(ReaderFormatFor(file).reader(file, kRead, nullptr), 1) << c.name;
        ASSERT_EQ(messages.texts().size(), 1) << c.name;
        EXPECT_TRUE(messages.texts()[0].startsWith(c.text + u"\r\n"_s +
                                                   QDir::toNativeSeparators(file)))
            << c.name << ": " << messages.texts()[0].toStdString();
        for (const QString& t : kWorkTables)
            EXPECT_EQ(rowCount(t, kRead), 0) << c.name << " " << t.toStdString();
    }
}

// MBF reals as the DOS edition stores them: least significant byte first, or (BE) reversed.
QByteArray mbfSingle(float v) {
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    quint32 w = 0;
    // Moves the parts of an IEEE single: the exponent gains 2 and goes to the top byte, the sign
    // drops to bit 23, and the 23 fraction bits stay. For 1.0 the exponent 127 becomes 129, which
    // gives 0x81000000. Zero is stored as four zero bytes.
    if (v != 0) w = ((((bits >> 23) & 0xFF) + 2) << 24) | ((bits >> 31) << 23) | (bits & 0x7FFFFF);
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(w, b.data());
    return b;
}

// An exponent has one byte here, so this is meant for the moderate values the tests use and checks
// no range.
QByteArray mbfDouble(double v, bool bigEndian = false) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    quint64 m = 0;
    if (v != 0) {
        // The exponent changes its bias from 1023 to 129, and the 52 fraction bits move up by 3 to
        // fill 55. For 10.0 that is 1026 - 1023 + 129 = 132, or 0x84 in the top byte.
        const quint64 exp = ((bits >> 52) & 0x7FF) - 1023 + 129;
        const quint64 frac = (bits & 0xFFFFFFFFFFFFFull) << 3;
        m = (exp << 56) | ((bits >> 63) << 55) | frac;
    }
    QByteArray b(8, '\0');
    qToLittleEndian<quint64>(m, b.data());
    // Reversed, the exponent byte comes first; the test of damaged files relies on that.
    if (bigEndian) std::reverse(b.begin(), b.end());
    return b;
}

// A DOS edition file: a header, the estimate's item with a link line of quantity 2 and amount
// 1000, item 1 with a line of price texts and a comment.
struct DosFile {
    QByteArray bytes;
    // The pointer is good until the next call, which may move the buffer.
    char* add() {
        bytes.append(QByteArray(256, '\0'));
        return bytes.data() + bytes.size() - 256;
    }
    // Copies without a bounds check, so the caller has to keep offset plus length within the 256
    // bytes of a record.
    void put(char* r, int at, const QByteArray& b) { std::memcpy(r + at, b.constData(), b.size()); }
    DosFile() {
        // Numbers in the three header records are stored high byte first, those in the item and
        // line records below low byte first.
        char* h1 = add();
        put(h1, 0, "D-01");
        h1[226] = 1;                          // fPHyo: the title becomes "御見積書"
        qToBigEndian<qint16>(80, h1 + 243);   // a tax rate of 8 per cent in tenths
        qToBigEndian<qint16>(2024, h1 + 12);  // fYY1
        char* h2 = add();
        h2[114] = 2;                           // fKeiCD: "様"
        put(h2, 170, mbfDouble(12000, true));  // fRoumu1
        char* h3 = add();
        // With an amount of 1000 and 300 in the second field, the reader is expected to work out
        // an fZai of 1000 - 300 = 700.
        put(h3, 0, mbfDouble(1000, true));  // fKin
        put(h3, 16, mbfDouble(300, true));  // fRKin
        char* item0 = add();
        item0[0] = 'y';
        char* link = add();
        // The kind byte at offset 0 stays 0 for this line, and the code 1 is the number of the
        // item it points to.
        qToLittleEndian<qint16>(1, link + 1);  // a link to item 1
        put(link, 23, toCp932(u"建築工事"_s));
        // The quantity of 2 divides the line's amounts: item 1 gets 1000 / 2 = 500 as its total
        // and 800 / 2 = 400 as its cost.
        put(link, 63, mbfSingle(2));
        put(link, 67, mbfSingle(2));
        put(link, 119, mbfDouble(1000));
        put(link, 128, mbfDouble(800));
        char* item1 = add();
        item1[0] = 'y';
        qToLittleEndian<qint16>(1, item1 + 1);
        // Two spaces where a number is expected must read as 0.
        item1[112] = ' ';
        item1[113] = ' ';
        char* texts = add();
        texts[0] = 7;
        qToLittleEndian<qint16>(1001, texts + 1);
        // The price text has nine characters in two places: eight at offset 79 and the ninth at
        // 119. The reader joins them to "123456789".
        put(texts, 79, "12345678");
        put(texts, 119, "9");
        put(texts, 95, "abc");
        char* comment = add();
        comment[0] = 6;
        qToLittleEndian<qint16>(25002, comment + 1);
        // The 60 characters run from offset 23 to 82 and so cover offset 63, where a link line has
        // its quantity. They must come back as text, with the quantity 0.
        put(comment, 23, QByteArray(60, 'c'));
        // A comment of another code: its text runs over the bytes of the numbers.
        char* other = add();
        other[0] = 6;
        qToLittleEndian<qint16>(1001, other + 1);
        // Filled with 0xFF, the bytes at those offsets would make a real with the exponent 0xFF,
        // which is refused elsewhere. The file still has to read, so the numbers of a comment line
        // must not be decoded.
        put(other, 23, QByteArray(64, char(0xFF)));
    }
};

TEST_F(OlderFormatsTest, DosFileReadsUnderTheGivenKeyWithItemTotalsFromTheirLinks) {
    DosFile dos;
    writeFile(path(u"a.tw4"_s), dos.bytes);
    // Success is 0 for this format; the newer ones return their version number.
    EXPECT_EQ(ReaderFormatFor(path(u"a.tw4"_s)).reader(path(u"a.tw4"_s), kRead, nullptr), 0);
    test::EstimateFixture est(dbm(), kRead, false);
    EXPECT_EQ(est.headerText(u"fMisNo2"_s), u"D-01"_s);
    // The file stores the rate as 80 tenths, and the header shows it as 8.
    EXPECT_EQ(est.headerText(u"fZRitsu"_s), u"8"_s);
    EXPECT_EQ(est.headerText(u"fHyodai"_s), u"御見積書"_s);
    EXPECT_EQ(est.headerText(u"fKeisyo"_s), u"様"_s);
    EXPECT_EQ(est.headerText(u"fRoumu1"_s), u"12000"_s);
    EXPECT_EQ(est.headerText(u"fPPatNo"_s), u"1"_s);
    // The header keeps the path of the file the estimate was read from.
    EXPECT_EQ(est.headerText(u"fPass"_s), path(u"a.tw4"_s));
    EXPECT_EQ(est.headerFloat(u"fZai"_s), 700.0);
    // The link line of quantity 2 and amount 1000: item 1's total is 500.
    EXPECT_EQ(est.lineText(0, 1, u"fHinCD"_s), u"1"_s);
    EXPECT_EQ(est.lineText(0, 1, u"fMei"_s), u"建築工事"_s);
    EXPECT_EQ(est.lineText(0, 1, u"fKin"_s), u"1000"_s);
    EXPECT_EQ(est.itemFloat(1, u"fTKin"_s), 500.0);
    EXPECT_EQ(est.itemFloat(1, u"fTGen"_s), 400.0);
    EXPECT_EQ(est.itemValue(1, u"fFLG"_s).toInt(), 1);
    EXPECT_EQ(est.itemValue(1, u"fPNo"_s).toInt(), 0);  // two spaces
    // Price texts from their split bytes, no numbers; the comment's code mapped.
    EXPECT_EQ(est.lineText(1, 1, u"fTanStr"_s), u"123456789"_s);
    EXPECT_EQ(est.lineText(1, 1, u"fKinStr"_s), u"abc"_s);
    // The price texts sit beside the numeric amount, which stays 0.
    EXPECT_EQ(est.lineText(1, 1, u"fKin"_s), u"0"_s);
    EXPECT_EQ(est.lineText(1, 2, u"fHinCD"_s), u"91003"_s);
    EXPECT_EQ(est.lineText(1, 2, u"fMei"_s), QString(60, u'c'));
    EXPECT_EQ(est.lineText(1, 2, u"fMSu"_s), u"0"_s);
    EXPECT_EQ(est.lineText(1, 3, u"fKin"_s), u"0"_s);
}

TEST_F(OlderFormatsTest, DamagedDosFilesAreRefusedWithNoRows) {
    test::MessageScript messages;
    DosFile exponent;
    // The third header record starts at 2 * 256 = 512 and opens with this amount.
    exponent.bytes[512] = char(0xFF);  // fKin's exponent byte, stored first
    // The first case is one byte short of a record; the second has whole records but one too few
    // for the header.
    const std::pair<const char*, QByteArray> cases[] = {
        {"255 bytes", QByteArray(255, '\0')},
        {"two records", QByteArray(512, '\0')},
        {"an MBF exponent of 0xFF", exponent.bytes},
    };
    for (const auto& [name, bytes] : cases) {
        messages.clear();
        writeFile(path(u"x.tw4"_s), bytes);
        EXPECT_EQ(ReadTw4File(path(u"x.tw4"_s), kRead), 1) << name;
        ASSERT_EQ(messages.texts().size(), 1) << name;
        EXPECT_TRUE(messages.texts()[0].startsWith(u"Tivrelのファイルではありません"_s)) << name;
        for (const QString& t : kWorkTables)
            EXPECT_EQ(rowCount(t, kRead), 0) << name << " " << t.toStdString();
    }
}

// Reads no file: it checks the tables themselves, so an offset or name mistyped in a layout is
// reported with its format, kind and field.
TEST_F(OlderFormatsTest, EveryLayoutTableFitsItsRecordAndNamesFieldsOfItsTable) {
    for (const FormatLayout* format : AllLayouts()) {
        for (int kind = 0; kind < int(format->kinds.size()); ++kind) {
            const RecordLayout* l = format->kind(kind);
            ASSERT_NE(l, nullptr) << format->name << " kind " << kind;
            EXPECT_EQ(l->kind, kind);
            QSet<QString> tableFields;
            // A kind without a table leaves the set of names empty, so each of its fields then has
            // to carry kNotField.
            if (*l->table) {
                db::Table t(FrmDbm->DbPrv, QString::fromLatin1(l->table));
                t.Open();
                for (const QString& n : t.FieldNames()) tableFields.insert(n);
            }
            std::vector<std::pair<int, int>> taken;  // byte ranges of every entry of every field
            for (const LayoutField& f : l->fields) {
                const std::string where =
                    std::string(format->name) + " kind " + std::to_string(kind) + " " + f.name;
                // Offset 0 belongs to the byte that holds the record's kind.
                EXPECT_GE(f.offset, 1) << where;
                EXPECT_GT(f.width, 0) << where;
                // A field of a repeated record has its entries side by side, entry e at offset + e
                // * width, so this is the end of the last one.
                EXPECT_LE(f.offset + f.width * l->entries, format->recordSize) << where;
                if (!f.has(kNotField)) {
                    EXPECT_TRUE(tableFields.contains(QString::fromLatin1(f.name))) << where;
                }
                for (int e = 0; e < l->entries; ++e) {
                    const int a = f.offset + e * f.width, b = a + f.width;
                    // The ranges include their start and exclude their end, so fields may touch
                    // but not share a byte. The list also holds the earlier entries of the same
                    // field.
                    for (const auto& [x, y] : taken) EXPECT_TRUE(b <= x || a >= y) << where;
                    taken.emplace_back(a, b);
                }
            }
            if (l->entries > 1) {
                EXPECT_GE(l->endsAt, 0) << format->name << " kind " << kind;
            }
        }
    }
}

TEST_F(OlderFormatsTest, ExtensionTableChoosesReadersAsTheOpenRoutineDoes) {
    struct Case {
        const char* file;
        const char* extension;
    };
    const Case cases[] = {{"a.TQ7", ".tq7"}, {"a.tq6", ".tq6"}, {"a.tq9", ".tq9"},
                          {"a.TQ8", ".tq8"}, {"a.tw4", ".tw4"}, {"a.vr2", ".tq3"},
                          {"a.txt", ".tq3"}, {"a", ".tq3"}};
    // Case is ignored here, and an unknown or absent extension falls back to the version-3 reader.
    for (const Case& c : cases)
        EXPECT_EQ(ReaderFormatFor(QString::fromLatin1(c.file)).extension,
                  QString::fromLatin1(c.extension))
            << c.file;
    EXPECT_EQ(FindEstimateFormat(u".TQ7"_s), nullptr);  // the extraction compares exactly
    EXPECT_EQ(FindEstimateFormat(u".tq6"_s)->recordSize, 788);
}

// Lines and items go in without a cursor where the format's row hook allows it; a format whose
// hook does the same through another function takes the cursor, and both store the same rows.
TEST_F(OlderFormatsTest, LinesAndItemsReadWithoutACursorEqualTheCursorsRows) {
    test::EstimateFixture est(dbm(), kSource);
    buildFixture(est);
    // Values at the edges: a long double-byte text, a negative fraction, a large amount with
    // decimals and an explicit 0, which must stay distinct from an empty field.
    est.line(3, {{u"fMei"_s, QString(40, u'漢')},
                 {u"fMSu"_s, -0.5},
                 {u"fZai"_s, 123456789.25},
                 {u"fTani"_s, u"ｍ"_s},
                 {u"fHinSu"_s, 0.0}});
    est.tax(3, 1, 1, {{u"fHinCD"_s, u"9004"_s}, {u"fKin"_s, u"-7"_s}, {u"fZai"_s, 5.0}});
    // Enough lines for full groups of rows and a short one, the bulk rows' statements.
    for (int k = 0; k < 2 * db::BulkInsert::kGroup + 3; ++k)
        est.line(3, {{u"fMei"_s, QString(k % 25 + 1, u'材')},
                     {u"fMSu"_s, k * 0.5},
                     {u"fZai"_s, k % 3 ? 10.0 * k : 0.0}});
    est.window().columns = windowColumns();
    est.window().Sync();
    // Does what the format's own hook does, but through another function, so the reader does not
    // recognise it and falls back to the cursor. The plus sign turns the lambda into a plain
    // function pointer, which gives both lambdas the same type for the choice below.
    const auto zeroing = +[](db::Table& row) { ZeroNumericNulls(row); };
    // For a format without a hook: a hook that does nothing still makes the reader take the
    // cursor.
    const auto nothing = +[](db::Table&) {};
    struct Case {
        const char* file;
        const LayoutFileFormat& format;
    };
    const Case cases[] = {{"a.tq7", FormatV7()},
                          {"a.tq6", FormatV6()},
                          {"a.tq5", FormatV5()},
                          {"a.tq4", FormatV4()},
                          {"a.tq3", FormatV3()}};
    // Keys are numbered from 10 and used once, which keeps them clear of FrmMis_1 and FrmMis_9 and
    // keeps the rows of one read out of the next.
    int n = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = path(QString::fromLatin1(c.file));
        WriteLayoutFile(c.format, file, est.window());
        // A copy that differs from the format in its two hooks and nothing else, so any difference
        // in the rows comes from the way they were stored.
        LayoutFileFormat byCursor = c.format;
        byCursor.beforeLinePost = c.format.beforeLinePost ? zeroing : nothing;
        byCursor.beforeItemPost = c.format.beforeItemPost ? zeroing : nothing;
        const QString bulkKey = u"FrmMis_%1"_s.arg(n++), cursorKey = u"FrmMis_%1"_s.arg(n++);
        EXPECT_EQ(ReadLayoutFile(c.format, file, bulkKey, nullptr), c.format.version);
        EXPECT_EQ(ReadLayoutFile(byCursor, file, cursorKey, nullptr), c.format.version);
        for (db::Table* table : {&FrmDbm->TblMei, &FrmDbm->TblKbn}) {
            const QStringList bulk = test::RowsOf(*table, bulkKey);
            // Guards the comparison below, which two empty lists would also pass.
            EXPECT_GE(bulk.size(), 4) << table->TableName().toStdString();
            EXPECT_EQ(bulk, test::RowsOf(*table, cursorKey)) << table->TableName().toStdString();
        }
        // A row already under the key that the file has too: only the table finds it, and
        // both ways refuse the file alike, keeping nothing of it.
        for (const auto& [table, row] :
             {std::pair{u"M9MEISAI.DB"_s, test::FieldValues{{u"fKouNo"_s, 0}, {u"fGyoNo"_s, 1}}},
              std::pair{u"M10KBN.DB"_s, test::FieldValues{{u"fKouNo"_s, 1}}}}) {
            QStringList shown;
            // as_const gives both pointers the same type, which the list in braces needs.
            for (const LayoutFileFormat* format : {&c.format, &std::as_const(byCursor)}) {
                const QString key = u"FrmMis_%1"_s.arg(n++);
                test::FieldValues values = row;
                // The row is given the key of this read, so it collides with the first line or
                // with item 1 of the file.
                values.push_back({u"fMisNo"_s, key});
                appendRow(table, values);
                test::MessageScript messages;
                EXPECT_EQ(ReadLayoutFile(*format, file, key, nullptr), 1);
                // Both reads add to one list, so the two texts expected below are one from each
                // way.
                shown << messages.texts();
                EXPECT_EQ(rowCount(u"M10KENMEI.DB"_s, key), 0);
                // The one row left is the row that was there before; the file's own lines and
                // items are gone.
                EXPECT_EQ(rowCount(u"M9MEISAI.DB"_s, key) + rowCount(u"M10KBN.DB"_s, key), 1);
            }
            ASSERT_EQ(shown.size(), 2);
            EXPECT_TRUE(shown[0].contains(table)) << shown[0].toStdString();
            // The two reads used different keys, so equal texts also mean that the key is not part
            // of the message.
            EXPECT_EQ(shown[0], shown[1]);
        }
    }
}

}  // namespace
