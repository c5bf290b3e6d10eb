// The browser's list read from estimate files written here: .tq9 headers through the file
// format's own encoders, the older sizes byte by byte at their offsets.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "data/TaxAmounts.h"
#include "platform/CodePage.h"
#include "platform/DateTime.h"
#include "platform/FixedSlot.h"
#include "store/DirSel4List.h"
#include "store/Qeio8Records.h"
#include "support/DataModuleFixture.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// The values that tq9() and older() write into a file, so that a test changes one of them and
// compares the row. With the defaults, 10 % of 10001 is 1000.1, cut to 1000, which gives the total
// 11,001 seen throughout.
struct Est {
    QString misNo = u"M-0001"_s;
    int yy2 = 2001, wa2 = 1988, mm2 = 5, dd2 = 3;
    int teiCD = 12;
    QString tei1 = u"株式会社　見本建設"_s, tei2 = u"工事部"_s;
    QString kMei = u"見本ビル改修工事"_s, kBasyo = u"東京都千代田区"_s;
    int tanCD = 3;
    QString tMei = u"山田"_s;
    int pHyo = 1, syaCD = 2;
    int yy1 = 2001, mm1 = 4, dd1 = 1;  // the created date of .tq3 files
    int jyuKu = 2, zSyori = 1, zRitsu = 10, zHasu = 2;
    QString kigen = u"30日"_s;
    double souKin = 0;
    double crDate = toTDateTime(QDate(2024, 1, 15));
    double edDate = toTDateTime(QDate(2024, 2, 1));
    // 0 stands for no date; the list shows it as an empty cell.
    double prDate = 0;
    QString bikou = u"備考欄"_s, gaiyo = u"概要欄"_s, harai = u"現金"_s;
    double kin = 10001, genka = 8000, zei = 0;
};

// Gives four records in a fixed order: first header, second header, totals, one line. Each is 859
// bytes long, and the tests on damaged files and on record order cut the bytes at multiples of
// that.
QByteArray tq9(const Est& e) {
    Header1Rec h1;
    h1.fMisNo2 = e.misNo;
    h1.fYY2 = int16_t(e.yy2);
    h1.fWa2 = int16_t(e.wa2);
    h1.fMM2 = int8_t(e.mm2);
    h1.fDD2 = int8_t(e.dd2);
    h1.fTeiCD = int16_t(e.teiCD);
    h1.fTei1 = e.tei1;
    h1.fTei2 = e.tei2;
    h1.fKMei = e.kMei;
    h1.fKBasyo = e.kBasyo;
    h1.fTanCD = int16_t(e.tanCD);
    h1.fTMei = e.tMei;
    h1.fPHyo = int8_t(e.pHyo);
    h1.fSyaCD = int16_t(e.syaCD);
    Header2Rec h2;
    h2.fJyuKu = int8_t(e.jyuKu);
    h2.fZSyori = int8_t(e.zSyori);
    h2.fZRitsu = int16_t(e.zRitsu);
    h2.fZHasu = int8_t(e.zHasu);
    h2.fKigen = e.kigen;
    h2.fSouKin = e.souKin;
    // A date of 0 is not assigned, so the record keeps what a fresh Header2Rec holds.
    if (e.crDate) h2.fCrDate = e.crDate;
    if (e.edDate) h2.fEdDate = e.edDate;
    if (e.prDate) h2.fPrDate = e.prDate;
    HeaderTotalsRec t;
    t.fBikou = e.bikou;
    t.fGaiyo = e.gaiyo;
    t.fHarai = e.harai;
    t.fKin = e.kin;
    t.fGenka = e.genka;
    t.fZei = e.zei;
    t.FormatVersion = 900;
    QByteArray out;
    AppendRecord(out, h1);
    AppendRecord(out, h2);
    AppendRecord(out, t);
    LineRec line;
    line.fHinCD = 1001;
    line.fMei = u"型枠"_s;
    AppendRecord(out, line);
    return out;
}

// The older sizes at their offsets: 844 (.tq7), 788 (.tq6), 586 (.tq5 and .tq4), 346.
QByteArray older(int R, bool tq5, const Est& e) {
    // R is the record size. The arrays get their full, zeroed length first, because the
    // FixedRecord objects write into them at fixed offsets. The first byte of each record is its
    // kind, 0 to 3. tq5 matters for size 586 alone, which .tq5 and .tq4 share.
    QByteArray a(R, '\0'), b(R, '\0'), c(R, '\0'), line(R, '\0');
    a[0] = 0;
    b[0] = 1;
    c[0] = 2;
    line[0] = 3;
    FixedRecord h1(a), h2(b), t(c);
    h1.putText(1, 12, e.misNo);
    h1.putI16(27, int16_t(e.yy2));
    h1.putI16(29, int16_t(e.wa2));
    h1.putI8(31, int8_t(e.mm2));
    h1.putI8(32, int8_t(e.dd2));
    h1.putI16(33, int16_t(e.teiCD));
    h1.putText(35, 64, e.tei1);
    h1.putText(99, 64, e.tei2);
    h1.putText(177, 64, e.kMei);
    h1.putText(241, 64, e.kBasyo);
    h1.putI16(305, int16_t(e.tanCD));
    h1.putText(307, 20, e.tMei);
    h1.putI8(327, int8_t(e.pHyo));
    h1.putI16(330, int16_t(e.syaCD));
    // This size keeps its created date in the first record, as year, month and day; the others
    // that have one keep it in the second.
    if (R == 346) {
        h1.putI16(17, int16_t(e.yy1));
        h1.putU8(21, uint8_t(e.mm1));
        h1.putU8(22, uint8_t(e.dd1));
    }
    h2.putI8(15, int8_t(e.jyuKu));
    h2.putU8(16, uint8_t(e.zSyori));
    h2.putU16(17, uint16_t(e.zRitsu));
    h2.putU8(19, uint8_t(e.zHasu));
    h2.putText(R == 844 ? 454 : R == 346 ? 242 : 262, 64, e.kigen);
    // -1 marks a layout without this slot: .tq4 and the 346-byte files. For them e.souKin is
    // dropped without notice, so a test that sets it must expect the row of a file without a gross
    // amount.
    const int souKin = R == 844 ? 568 : R == 788 || tq5 ? 376 : -1;
    if (souKin > 0) h2.putF64(souKin, e.souKin);
    // Three doubles of 8 bytes in a row: created, edited, printed. As with the gross amount, .tq4
    // and the 346-byte files have none.
    const int dates = R == 844 ? 592 : R == 788 || tq5 ? 400 : -1;
    if (dates > 0) {
        h2.putF64(dates, e.crDate);
        h2.putF64(dates + 8, e.edDate);
        h2.putF64(dates + 16, e.prDate);
    }
    t.putText(9, 64, e.bikou);
    // The smallest size lacks these two texts of 64 bytes, so its amounts below lie 128 bytes
    // earlier, for example 179 instead of 307.
    if (R != 346) {
        t.putText(179, 64, e.gaiyo);
        t.putText(243, 64, e.harai);
    }
    t.putF64(R == 346 ? 179 : 307, e.kin);
    t.putF64(R == 346 ? 187 : 315, e.genka);
    t.putF64(R == 346 ? 291 : 419, e.zei);
    return a + b + c + line;
}

// .tq8 files are written like .tq9. An extension not named here, such as .tq3, .tqa or .tvl, gets
// the 346-byte layout.
QByteArray estimateBytes(const QString& ext, const Est& e) {
    if (ext == u".tq9" || ext == u".tq8") return tq9(e);
    if (ext == u".tq7") return older(844, false, e);
    if (ext == u".tq6") return older(788, false, e);
    if (ext == u".tq5") return older(586, true, e);
    if (ext == u".tq4") return older(586, false, e);
    return older(346, false, e);
}

// The nine extensions the list takes. EveryRecordSizeGivesTheSameRowTexts expects nine rows, so a
// new entry changes that count too.
const QString kAllExt[] = {u".tq9"_s, u".tq8"_s, u".tq7"_s, u".tq6"_s, u".tq5"_s,
                           u".tq4"_s, u".tq3"_s, u".tqa"_s, u".tvl"_s};

class BrowserList : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    EstimateList list;
    int serial = 0;

    // Without a name the file gets the next number, est0001 first, so tests can tell rows apart by
    // the order of writing. A given name is used as it stands, and ext is then ignored.
    QString write(const QByteArray& bytes, const QString& ext = u".tq9"_s, QString name = {}) {
        if (name.isEmpty()) name = u"est%1"_s.arg(++serial, 4, 10, QChar(u'0')) + ext;
        const QString path = dir.filePath(name);
        // Closes when the function returns, so the bytes are on disk before a caller hands the
        // path to the list.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    bool add(const QByteArray& bytes, const QString& ext = u".tq9"_s) {
        return list.AddFileRow(write(bytes, ext));
    }
    // Without a row, reads the row added last. Row 0 holds the column titles, and files count from
    // 1.
    QString cell(int col, int row = -1) const {
        return list.GetCellByLogical(col, row < 0 ? list.allFileCnt() : row);
    }
    QStringList column(int col) const {
        QStringList out;
        for (int r = 1; r <= list.allFileCnt(); ++r) out << list.GetCellByLogical(col, r);
        return out;
    }
};

}  // namespace

// ---- amounts

struct TaxCase {
    // 1: the tax comes on top of kin, 10001 + 1000. 2: kin already contains zei, so the net is
    // 110000 - 10000. 3: souKin is the gross, and the tax in it is 110000 * 10 / 110 = 10000. For
    // other values the three amounts are 0, although kin and zei are set.
    int zSyori;
    double kin, zei, souKin;
    const char16_t *total, *tax, *net;
};
// 10 %, rounding mode 2 (truncation).
const TaxCase kTaxCases[] = {
    {1, 10001, 0, 0, u"11,001", u"1,000", u"10,001"},
    {2, 110000, 10000, 0, u"110,000", u"10,000", u"100,000"},
    {3, 100000, 0, 110000, u"110,000", u"10,000", u"100,000"},
    // An unknown tax processing shows what the printed documents show.
    {0, 5000, 300, 0, u"0", u"0", u"0"},
    {7, 5000, 300, 0, u"0", u"0", u"0"},
};

TEST_F(BrowserList, AmountsFollowTheTaxProcessingForEveryVersion) {
    for (const QString& ext : kAllExt)
        for (const TaxCase& c : kTaxCases) {
            // For .tq4 and the 346-byte files older() stores no gross amount, yet case 3 expects
            // the same row: 100000 plus 10 % is also 110,000.
            Est e;
            e.zSyori = c.zSyori;
            e.kin = c.kin;
            e.zei = c.zei;
            e.souKin = c.souKin;
            ASSERT_TRUE(add(estimateBytes(ext, e), ext));
            EXPECT_EQ(cell(hcTotal), QString::fromUtf16(c.total)) << ext.toStdString() << c.zSyori;
            EXPECT_EQ(cell(hcTax), QString::fromUtf16(c.tax)) << ext.toStdString() << c.zSyori;
            EXPECT_EQ(cell(hcNet), QString::fromUtf16(c.net)) << ext.toStdString() << c.zSyori;
            EXPECT_EQ(cell(hcCost), u"8,000"_s) << ext.toStdString();
            EXPECT_EQ(cell(hcDamaged), QString()) << ext.toStdString();
        }
}

TEST_F(BrowserList, ATaxInclusiveEstimateShowsTheNetThePrintedDocumentsShow) {
    // Line amounts rounded one by one add up to a net a yen off; the documents take the net
    // out of the gross.
    Est e;
    e.zSyori = 3;
    // One yen below the net expected. Were the stored amount shown, the cell would read 99,999;
    // the net comes from 110000 - 10000 instead.
    e.kin = 99999;
    e.souKin = 110000;
    ASSERT_TRUE(add(tq9(e)));
    EXPECT_EQ(cell(hcTotal), u"110,000"_s);
    EXPECT_EQ(cell(hcTax), u"10,000"_s);
    EXPECT_EQ(cell(hcNet), u"100,000"_s);
}

TEST(CalcTaxAmounts, TakesATaxInclusiveEstimateWithoutGrossAsNetPlusTax) {
    const Currency kin = Currency::parse(u"100000");
    // An empty gross amount makes the function add the tax to the net: 100000 + 10000. The tax is
    // exact here, so the rounding mode has no effect.
    const TaxAmounts komi = CalcTaxAmounts(3, 1, 10, kin, {});
    EXPECT_EQ(komi.gross, Currency::parse(u"110000"));
    EXPECT_EQ(komi.tax, Currency::parse(u"10000"));
    EXPECT_EQ(komi.net, kin);
    // An unknown tax processing gives 0 even when a gross amount is passed in.
    const TaxAmounts other = CalcTaxAmounts(0, 1, 10, kin, Currency::parse(u"5"));
    EXPECT_EQ(other.tax, Currency());
    EXPECT_EQ(other.gross, Currency());
}

// ---- rows from every version

TEST_F(BrowserList, EveryRecordSizeGivesTheSameRowTexts) {
    for (const QString& ext : kAllExt) {
        ASSERT_TRUE(add(estimateBytes(ext, Est{}), ext)) << ext.toStdString();
        const QString v = ext;
        const std::string s = ext.toStdString();
        EXPECT_EQ(cell(hcFileName),
                  QFileInfo(list.GetFullPathFromRow(list.allFileCnt())).fileName());
        EXPECT_EQ(cell(hcMisNo), u"M-0001"_s) << s;
        EXPECT_EQ(cell(hcKMei), u"見本ビル改修工事"_s) << s;
        EXPECT_EQ(cell(hcTei1), u"株式会社　見本建設"_s) << s;
        EXPECT_EQ(cell(hcTei2), u"工事部"_s) << s;
        // The year shown is the western year less the era's base, 2001 - 1988 = 13.
        EXPECT_EQ(cell(hcTeiDate), u"13/05/03"_s) << s;
        EXPECT_EQ(cell(hcTMei), u"山田"_s) << s;
        EXPECT_EQ(cell(hcJyuKu), u"受注"_s) << s;
        EXPECT_EQ(cell(hcMisKu), u"見積書"_s) << s;
        EXPECT_EQ(cell(hcFolder), QFileInfo(dir.path()).absoluteFilePath()) << s;
        EXPECT_EQ(cell(hcDamaged), QString()) << s;
        EXPECT_EQ(cell(hcTotal), u"11,001"_s) << s;
        EXPECT_EQ(cell(hcKBasyo), u"東京都千代田区"_s) << s;
        EXPECT_EQ(cell(hcKigen), u"30日"_s) << s;
        EXPECT_EQ(cell(hcBikou), u"備考欄"_s) << s;
        // True for .tqa and .tvl as well as .tq3: estimateBytes() gives them the same layout,
        // which has no room for the two texts below.
        const bool tq3 = HyoVersionCode(v) == 3;
        EXPECT_EQ(cell(hcGaiyo), tq3 ? QString() : u"概要欄"_s) << s;
        EXPECT_EQ(cell(hcHarai), tq3 ? QString() : u"現金"_s) << s;
        // Created, edited, printed: none in .tq4 files; .tq3 files show their own date.
        const bool dates = v != u".tq4" && !tq3;
        EXPECT_EQ(cell(hcCrDate), dates ? u"2024/01/15"_s : tq3 ? u"2001/04/01"_s : QString()) << s;
        EXPECT_EQ(cell(hcEdDate), dates ? u"2024/02/01"_s : QString()) << s;
        EXPECT_EQ(cell(hcPrDate), QString()) << s;
        EXPECT_FALSE(cell(hcFileWritten).isEmpty()) << s;
    }
    EXPECT_EQ(list.allFileCnt(), 9);
}

TEST_F(BrowserList, AFullTextSlotWithoutZeroByteIsCutAtTheSlotWidth) {
    for (const QString& ext : kAllExt) {
        // The width of the estimate number's slot, 26 characters in the newer files and 12 in the
        // older. The text fills it whole, which leaves no place for a zero byte.
        const int width = ext == u".tq9" || ext == u".tq8" ? 26 : 12;
        Est e;
        e.misNo = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s.left(width);
        QByteArray bytes = estimateBytes(ext, e);
        // The slot begins at byte 1, after the record's kind, so this is the first byte behind it.
        // A reader that looked for a zero byte instead of the width would add the Z to the number.
        bytes[1 + width] = 'Z';  // the byte after the slot is not a terminator
        ASSERT_TRUE(add(bytes, ext));
        EXPECT_EQ(cell(hcMisNo), e.misNo) << ext.toStdString();
    }
}

TEST_F(BrowserList, TextsAreTrimmedOfBlanksAndControlsButNotOfFullWidthSpaces) {
    Est e;
    // Blanks, the tab and the CR go at both ends. The full-width space stops the trimming at the
    // end, although blanks follow it.
    e.kMei = u" \t工事\u3000 \r"_s;
    ASSERT_TRUE(add(tq9(e)));
    EXPECT_EQ(cell(hcKMei), u"工事\u3000"_s);
}

TEST_F(BrowserList, TheSubmissionDateShowsTheEraYearAndZeroWithoutAYear) {
    Est e;
    // Without this rule 0 - 1988 would give a negative year; month and day are still shown.
    e.yy2 = 0;
    ASSERT_TRUE(add(tq9(e)));
    EXPECT_EQ(cell(hcTeiDate), u"00/05/03"_s);
}

// ---- damaged files

struct DamageCase {
    // One way to damage a sound .tq9 file, with what its row still shows. A null total means an
    // empty cell, which is not the same as the "0" of a file without usable totals.
    const char* what;
    std::function<QByteArray(QByteArray)> make;
    bool texts;             // columns 2 to 7 were read
    const char16_t* total;  // nullptr: empty
};

TEST_F(BrowserList, ADamagedFileGivesAMarkedRowAndTheScanGoesOn) {
    // 859 bytes are exactly one record, and its texts are shown. One stray byte more, 860, leaves
    // those columns empty. Both lack the totals record and show a total of 0.
    const DamageCase cases[] = {
        {"empty", [](QByteArray) { return QByteArray(); }, false, u"0"},
        {"one record", [](QByteArray b) { return b.left(859); }, true, u"0"},
        {"860 bytes", [](QByteArray b) { return b.left(860); }, false, u"0"},
        {"first record of kind 1",
         [](QByteArray b) {
             b[0] = 1;
             return b;
         },
         false, u"0"},  // the first record read as the second: no tax processing
        {"NaN amount",
         [](QByteArray b) {
             const double nan = std::numeric_limits<double>::quiet_NaN();
             // The totals are the third record, and their amount lies 313 bytes into it. An amount
             // that is no number leaves the cell empty instead of showing 0.
             std::memcpy(b.data() + 2 * 859 + 313, &nan, 8);
             return b;
         },
         true, nullptr},
        {"huge amount",
         [](QByteArray b) {
             // Finite, unlike the NaN above, but far beyond what an amount can hold; it is treated
             // the same way.
             const double huge = 1e300;
             std::memcpy(b.data() + 2 * 859 + 313, &huge, 8);
             return b;
         },
         true, nullptr},
    };
    for (const DamageCase& c : cases) {
        // Starts the list anew, so that the rows of the case before are gone and the count below
        // is 2 each time.
        list.BeginScan({});
        ASSERT_TRUE(add(c.make(tq9(Est{})))) << c.what;
        // A sound file right after the damaged one shows that neither the mark nor old values
        // carry over to the next row.
        ASSERT_TRUE(add(tq9(Est{}))) << c.what;
        list.EndScan();
        ASSERT_EQ(list.allFileCnt(), 2) << c.what;
        EXPECT_EQ(cell(hcDamaged, 1), u"1"_s) << c.what;
        EXPECT_EQ(cell(hcFileName, 1).isEmpty(), false) << c.what;
        EXPECT_EQ(cell(hcMisNo, 1), c.texts ? u"M-0001"_s : QString()) << c.what;
        EXPECT_EQ(cell(hcTMei, 1), c.texts ? u"山田"_s : QString()) << c.what;
        EXPECT_EQ(cell(hcTotal, 1), c.total ? QString::fromUtf16(c.total) : QString()) << c.what;
        EXPECT_EQ(cell(hcDamaged, 2), QString()) << c.what;
        EXPECT_EQ(cell(hcTotal, 2), u"11,001"_s) << c.what;
    }
}

TEST_F(BrowserList, TheSummaryOfAFileCutShortStillGivesWhatItsWholeRecordsHold) {
    ASSERT_TRUE(add(tq9(Est{}).left(860)));
    EXPECT_EQ(cell(hcDamaged), u"1"_s);
    // The main columns stay empty because of the one byte too many, while the summary columns
    // below are filled from the record that is whole.
    for (int col = hcMisNo; col <= hcPrDate; ++col) EXPECT_EQ(cell(col), QString()) << col;
    EXPECT_EQ(cell(hcKBasyo), u"東京都千代田区"_s);
    // The cost belongs to the totals record, which is cut off, so it shows 0.
    EXPECT_EQ(cell(hcCost), u"0"_s);
}

TEST_F(BrowserList, AFileThatCannotBeOpenedIsListedAsDamaged) {
    const QString path = dir.filePath(u"folder.tq9"_s);
    ASSERT_TRUE(QDir().mkpath(path));  // a folder cannot be read as a file
    // True means a row was added: a file that cannot be read is shown with its mark and not passed
    // over.
    ASSERT_TRUE(list.AddFileRow(path));
    EXPECT_EQ(cell(hcDamaged), u"1"_s);
    EXPECT_EQ(cell(hcFileName), u"folder.tq9"_s);
}

// ---- what is listed

TEST_F(BrowserList, NamesKindsAndTheBackupListDecideWhatIsListed) {
    const QByteArray good = tq9(Est{});
    // A name beginning with ~= is left out of the normal list and taken in the backup list, where
    // ordinary names are left out in turn.
    EXPECT_FALSE(list.AddFileRow(write(good, {}, u"~=work.tq9"_s)));
    // Capitals in the extension make no difference.
    EXPECT_TRUE(list.AddFileRow(write(good, {}, u"UPPER.TQ9"_s)));
    EXPECT_FALSE(list.AddFileRow(write(good, {}, u"note.txt"_s)));
    EXPECT_FALSE(list.AddFileRow(write(good, {}, u"odd.tqz"_s)));
    list.filter.gFileSelTq8 = false;
    // Needed after a change of the flags: it carries them over into the extension text. Without it
    // the text would still stand for the old choice.
    list.filter.SyncExtStrFromFilterFlags();
    EXPECT_FALSE(list.AddFileRow(write(good, {}, u"old.tq8"_s)));
    list.BackUpFlg = true;
    EXPECT_TRUE(list.AddFileRow(dir.filePath(u"~=work.tq9"_s)));
    EXPECT_FALSE(list.AddFileRow(dir.filePath(u"UPPER.TQ9"_s)));
    // Refused files leave no row behind, and the rows stand in the order they were added.
    EXPECT_EQ(column(hcFileName), (QStringList{u"UPPER.TQ9"_s, u"~=work.tq9"_s}));
}

struct FilterCase {
    const char* what;
    HyoFilter filter;
    bool listed;
};

TEST_F(BrowserList, TheFilterKeepsOnlyMatchingFiles) {
    // Switches the filter on and lets the caller set its condition. Conditions not set keep their
    // defaults and let the file pass, so each case tests one.
    auto f = [](auto set) {
        HyoFilter x;
        x.SelectFlg = true;
        set(x);
        return x;
    };
    // The file: kind 1, 2001-05-03, customer 12, person 3, company 2, status 0.
    const FilterCase cases[] = {
        {"status 1 takes a stored 0", f([](HyoFilter& x) { x.gJyuKu = 1; }), true},
        {"status 2", f([](HyoFilter& x) { x.gJyuKu = 2; }), false},
        {"kind", f([](HyoFilter& x) { x.gMisKu = 2; }), false},
        {"dates around", f([](HyoFilter& x) {
             // Dates are compared as numbers of the form yyyymmdd, and both ends count: the file's
             // own day as start and end still lists it.
             x.gStrYMD = 20010503;
             x.gEndYMD = 20010503;
         }),
         true},
        {"dates after", f([](HyoFilter& x) {
             x.gStrYMD = 20010504;
             x.gEndYMD = 20011231;
         }),
         false},
        {"customer", f([](HyoFilter& x) { x.gTeiCD = 12; }), true},
        {"other customer", f([](HyoFilter& x) { x.gTeiCD = 13; }), false},
        {"company", f([](HyoFilter& x) { x.gSyaCD = 3; }), false},
        {"off", HyoFilter{}, true},
    };
    Est e;
    e.jyuKu = 0;
    const QString path = write(tq9(e));
    for (const FilterCase& c : cases) {
        EstimateList l;
        l.filter = c.filter;
        EXPECT_EQ(l.AddFileRow(path), c.listed) << c.what;
        // Tells a file the filter kept out from one that was listed; the other reasons for leaving
        // a file out are tested above.
        EXPECT_EQ(l.FFilteredOut, !c.listed) << c.what;
        if (c.listed) {
            EXPECT_EQ(l.GetCellByLogical(hcJyuKu, 1), u"未定"_s) << c.what;
        }
    }
}

TEST_F(BrowserList, ADamagedFileIsListedWhateverTheFilter) {
    list.filter.SelectFlg = true;
    // The file's own kind is 1, so a sound file would be kept out here.
    list.filter.gMisKu = 2;
    EXPECT_TRUE(add(tq9(Est{}).left(859)));
    EXPECT_EQ(cell(hcDamaged), u"1"_s);
}

TEST_F(BrowserList, ThePersonNameGivesTheCodeForTheFilter) {
    PersonNames persons;
    persons.add(u"山田"_s, 7);
    persons.add(u"山田"_s, 9);  // a later row of the same name does not count
    // A name may also lead to code 0, which is a result of its own and not the same as a name not
    // found.
    persons.add(u"鈴木"_s, 0);
    Est noCode;
    noCode.tanCD = 0;
    Est stored;  // code 3, name 山田
    Est zeroInMaster;
    zeroInMaster.tanCD = 0;
    zeroInMaster.tMei = u"鈴木"_s;
    const QString a = write(tq9(noCode)), b = write(tq9(stored)), c = write(tq9(zeroInMaster));
    // With a person filter the code found by name counts, not the stored one: file b stores 3 but
    // its name leads to 7, so it is listed for 7 and not for 3.
    struct Case {
        QString path;
        int gTanCD;
        bool listed;
    } cases[] = {
        {a, 7, true}, {a, 9, false}, {b, 7, true}, {b, 3, false}, {c, 0, true}, {c, 7, false},
    };
    for (const Case& k : cases) {
        EstimateList l;
        l.filter.SelectFlg = true;
        l.filter.gTanCD = k.gTanCD;
        // 2 is the status Est stores by default, so this added condition lets file c pass.
        l.filter.gJyuKu = k.gTanCD == 0 ? 2 : 0;  // keeps the filter on without a person
        l.BeginScan(persons);
        EXPECT_EQ(l.AddFileRow(k.path), k.listed) << k.path.toStdString() << " " << k.gTanCD;
        l.EndScan();
    }
    // Without a person filter a stored code stays.
    EstimateList l;
    l.BeginScan(persons);
    ASSERT_TRUE(l.AddFileRow(b));
    // The stored code is kept when there is one. File a stores 0, so the name supplies 7.
    EXPECT_EQ(l.tg.tgTanCD, 3);
    ASSERT_TRUE(l.AddFileRow(a));
    EXPECT_EQ(l.tg.tgTanCD, 7);
}

class PersonTable : public test::DataModuleTest {};

TEST_F(PersonTable, IsReadOnceInKeyOrderAndTheFirstRowOfANameCounts) {
    db::Table& t = dbm().TblTnt;
    t.Open();
    // Appended out of order on purpose: in key order the codes are 2, 4, 5, so 山田 is met first at
    // 4, not at the 5 added first.
    for (auto [code, name] : {std::pair{5, u"山田"_s}, {2, u"佐藤"_s}, {4, u"山田"_s}}) {
        t.Append();
        t.FieldByName(u"fTanCD"_s).SetAsInteger(code);
        t.FieldByName(u"fTMei"_s).SetAsString(name);
        t.Post();
    }
    // Puts the cursor on code 2. The last check finds it there again, so reading the names must
    // not move it.
    t.First();
    const PersonNames names = PersonNames::Read(dbm());
    EXPECT_EQ(names.find(u"山田"_s), 4);
    EXPECT_EQ(names.find(u"佐藤"_s), 2);
    EXPECT_EQ(names.find(u"田中"_s), std::nullopt);
    EXPECT_EQ(t.FieldByName(u"fTanCD"_s).AsInteger(), 2);  // the module's cursor stays
}

// ---- layout

TEST_F(BrowserList, TheDefaultLayoutShowsSixteenColumnsAndKeepsTheHiddenOnes) {
    ASSERT_TRUE(add(tq9(Est{}).left(859)));
    // The sixteen columns shown and the fixed column 0.
    EXPECT_EQ(list.GridColCount(), 17);
    EXPECT_EQ(list.columnCount(), 17);
    // A hidden column has no place in the grid and gives 0. Its text stays readable by its logical
    // number, as the checks below show.
    EXPECT_EQ(list.LogToGrid(hcDamaged), 0);
    EXPECT_EQ(list.GridToLog(16), hcTotal);
    EXPECT_EQ(list.GetCellByLogical(hcDamaged, 1), u"1"_s);
    EXPECT_EQ(list.GetCellByLogical(hcDamaged, 0), u"警告"_s);
    EXPECT_EQ(list.GetCellByLogical(hcNo, 0), u"No."_s);
    const QModelIndex i = list.index(0, 1);
    // The row is damaged but has no colour while the warning column is hidden; the colours come
    // once that column is shown. Row 0 of the model is row 1 of the list, as the titles are not
    // part of the model.
    EXPECT_FALSE(list.data(i, Qt::BackgroundRole).isValid());

    list.layout.HyoColVisible[hcDamaged] = true;
    // A change in the layout takes effect with this call, which works out the grid's columns
    // again.
    list.ApplyColumnLayout();
    EXPECT_EQ(list.GridColCount(), 18);
    EXPECT_EQ(list.data(list.index(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(255, 69, 0));
    EXPECT_EQ(list.data(list.index(0, 1), Qt::ForegroundRole).value<QColor>(),
              QColor(255, 250, 240));
    EXPECT_EQ(list.headerData(list.LogToGrid(hcDamaged), Qt::Horizontal).toString(), u"警告"_s);
}

TEST_F(BrowserList, ColumnsTakeTheirPositionsAndAClashGoesAfterTheExactlyPlacedOnes) {
    HyoColumnLayout& L = list.layout;
    L.HyoColVisible.fill(false);
    for (int k : {1, 2, 3, 4}) L.HyoColVisible[k] = true;
    L.HyoColOrder.fill(0);
    L.HyoColOrder[1] = 1;
    // Columns 2 and 3 both ask for place 3. Column 2 gets it, and column 3 moves behind to place
    // 4, which gives the order 1, 4, 2, 3.
    L.HyoColOrder[2] = 3;
    L.HyoColOrder[3] = 3;
    L.HyoColOrder[4] = 2;
    // A width of 0 would make a column that is shown invisible; applying the layout puts the
    // default width in its place.
    L.HyoColWidth[3] = 0;
    list.ApplyColumnLayout();
    EXPECT_EQ(list.GridColCount(), 5);
    const int want[] = {0, 1, 4, 2, 3};
    for (int g = 1; g < 5; ++g) EXPECT_EQ(list.GridToLog(g), want[g]) << g;
    EXPECT_EQ(L.HyoColWidth[3], kHyoGridDefaultWidth);
    EXPECT_EQ(list.GridColumnWidth(list.LogToGrid(1)), 300);
}

// ---- sort

TEST_F(BrowserList, AmountsSortAsNumbersAndASecondClickReverses) {
    // Compared as text, "10,000" would come before "9".
    for (double kin : {10000.0, 9.0, -500.0, -1000.0}) {
        Est e;
        e.zSyori = 2;  // tax rows in the lines: the total is fKin
        e.kin = kin;
        ASSERT_TRUE(add(tq9(e)));
    }
    ASSERT_EQ(column(hcTotal), (QStringList{u"10,000"_s, u"9"_s, u"-500"_s, u"-1,000"_s}));
    // The mark belongs to the file and not to the row number: ascending order moves the 9 yen from
    // row 2 to row 3, and the mark goes with it.
    list.SetMarked(2, true);  // the row of 9 yen
    const int grid = list.LogToGrid(hcTotal);
    list.TitleClick(grid);
    EXPECT_EQ(column(hcTotal), (QStringList{u"-1,000"_s, u"-500"_s, u"9"_s, u"10,000"_s}));
    EXPECT_EQ(list.MarkedRows(), std::vector<int>{3});
    list.TitleClick(grid);
    EXPECT_TRUE(list.layout.HyoSortDesc);
    EXPECT_EQ(column(hcTotal), (QStringList{u"10,000"_s, u"9"_s, u"-500"_s, u"-1,000"_s}));
    // A click on another column begins in ascending order again, whatever the direction was
    // before.
    list.TitleClick(list.LogToGrid(hcFileName));
    EXPECT_FALSE(list.layout.HyoSortDesc);
    EXPECT_EQ(list.layout.HyoSortCol, hcFileName);
    EXPECT_EQ(column(hcFileName).first(), u"est0001.tq9"_s);
}

TEST_F(BrowserList, SubmissionDatesSortByTheirWesternYear) {
    struct Era {
        int yy, wa;
    };
    // The years shown are 05, 63 and 13. Sorted by that text, 2023 would come first; by western
    // year the order is 1988, 2001, 2023.
    for (Era d : {Era{2023, 2018}, Era{1988, 1925}, Era{2001, 1988}}) {
        Est e;
        e.yy2 = d.yy;
        e.wa2 = d.wa;
        ASSERT_TRUE(add(tq9(e)));
    }
    list.SortList(hcTeiDate);
    EXPECT_EQ(column(hcTeiDate), (QStringList{u"63/05/03"_s, u"13/05/03"_s, u"05/05/03"_s}));
}

TEST_F(BrowserList, OtherDatesSortByTheYearTheirTextShows) {
    for (QDate d : {QDate(2024, 3, 1), QDate(1999, 12, 31), QDate(2024, 2, 29)}) {
        Est e;
        e.crDate = toTDateTime(d);
        ASSERT_TRUE(add(tq9(e)));
    }
    Est none;
    // A file without a created date has an empty cell, which sorts before all dates.
    none.crDate = 0;
    ASSERT_TRUE(add(tq9(none)));
    list.SortList(hcCrDate);
    EXPECT_EQ(column(hcCrDate),
              (QStringList{QString(), u"1999/12/31"_s, u"2024/02/29"_s, u"2024/03/01"_s}));
}

// ---- rows

TEST_F(BrowserList, RemovingARowMovesTheRestUpAndTheLastLeavesAnEmptyRow) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(add(tq9(Est{})));
    list.SetMarked(3, true);
    list.RemoveRow(2);
    EXPECT_EQ(column(hcFileName), (QStringList{u"est0001.tq9"_s, u"est0003.tq9"_s}));
    EXPECT_TRUE(list.IsMarked(2));
    // Row 1 twice, because the remaining file moves up into it after the first call.
    list.RemoveRow(1);
    list.RemoveRow(1);
    EXPECT_EQ(list.allFileCnt(), 0);
    // The title row and one empty row remain, although the file count is 0.
    EXPECT_EQ(list.GridRowCount(), 2);
    EXPECT_EQ(list.GetCellByLogical(hcFileName, 1), QString());
}

TEST_F(BrowserList, TheFullPathOfARowJoinsItsFolderOrTheRootAndItsName) {
    ASSERT_TRUE(add(tq9(Est{})));
    const QString folder = QFileInfo(dir.path()).absoluteFilePath();
    EXPECT_EQ(list.GetFullPathFromRow(1), folder + u"/est0001.tq9"_s);
    // Row 0 holds the titles and row 2 lies past the last file; neither names a file, so the path
    // is empty.
    EXPECT_EQ(list.GetFullPathFromRow(0), QString());
    EXPECT_EQ(list.GetFullPathFromRow(2), QString());
    // Without a folder in the row, RootPath takes its place; its closing slash is not doubled.
    // With neither, the path is empty, not a bare file name.
    list.SetCellByLogical(hcFolder, 1, QString());
    list.RootPath = u"/data/estimates/"_s;
    EXPECT_EQ(list.GetFullPathFromRow(1), u"/data/estimates/est0001.tq9"_s);
    list.RootPath.clear();
    EXPECT_EQ(list.GetFullPathFromRow(1), QString());
    // A name that is already a full path is returned as it is, without a folder or root.
    list.SetCellByLogical(hcFileName, 1, u"/elsewhere/x.tq9"_s);
    EXPECT_EQ(list.GetFullPathFromRow(1), u"/elsewhere/x.tq9"_s);
}

TEST_F(BrowserList, CellsOutOfRangeReadEmptyAndWriteNothing) {
    ASSERT_TRUE(add(tq9(Est{})));
    // Column 26 lies past the last column, and row 5 past the single file. Both writes are dropped
    // without an error.
    list.SetCellByLogical(26, 1, u"x"_s);
    list.SetCellByLogical(hcMisNo, 5, u"x"_s);
    EXPECT_EQ(list.GetCellByLogical(26, 1), QString());
    EXPECT_EQ(list.GetCellByLogical(hcMisNo, -1), QString());
    EXPECT_EQ(list.GetCellByLogical(hcMisNo, 2), QString());
    EXPECT_EQ(list.GetCellByLogical(hcMisNo, 1), u"M-0001"_s);
}

TEST_F(BrowserList, TheSummaryTakesTheFirstRecordOfEachKindWhereverItLies) {
    // Totals after the lines, beyond the records read ahead, and a second set of totals.
    const QByteArray bytes = tq9(Est{});
    const QByteArray h1 = bytes.left(859), h2 = bytes.mid(859, 859),
                     totals = bytes.mid(2 * 859, 859);
    const QByteArray line = bytes.mid(3 * 859, 859);
    // A second totals record that differs in its amount alone. If the last one counted, the total
    // would be 777 + 77 = 854.
    QByteArray later = totals;
    const double other = 777;
    std::memcpy(later.data() + 313, &other, 8);
    ASSERT_TRUE(add(h1 + h2 + line + line + line + totals + later));
    EXPECT_EQ(cell(hcTotal), u"11,001"_s);
    EXPECT_EQ(cell(hcBikou), u"備考欄"_s);
    // Records in an unusual order, or twice, do not mark the file as damaged.
    EXPECT_EQ(cell(hcDamaged), QString());
}
