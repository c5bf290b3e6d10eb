// The version-7 and version-6 estimate files against the work tables of a running data
// module, and the layout tables they are read and written by.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <functional>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "formats/EstimateFormats.h"
#include "formats/EstimateLayouts.h"
#include "formats/OlderEstimate.h"
#include "formats/Qeio6.h"
#include "formats/Qeio7.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "support/QtPrint.h"

using namespace qe;
using namespace qe::formats;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSource = u"FrmMis"_s;
const QString kRead = u"FrmMis_1"_s;
const QString kOther = u"FrmMis_9"_s;

QByteArray readAll(const QString& fileName) {
    QFile f(fileName);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return f.readAll();
}

void writeFile(const QString& fileName, const QByteArray& bytes) {
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << fileName.toStdString();
    f.write(bytes);
}

QByteArray bytesOfSize(int size, int seed) {
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) b[i] = char((i * 31 + seed) & 0xFF);
    return b;
}

// Null, empty and zero read alike: a format writes an unset field as 0.
QString normalised(db::Field& f) {
    if (f.IsNull()) return {};
    if (f.DataType() == db::FieldType::Blob) return QString::fromLatin1(f.AsBytes().toHex());
    const QString s = f.AsString();
    return s == u"0"_s || s == u"False"_s ? QString() : s;
}

// Rows of key in a table, each field the layout names (and the extra ones), in key order.
QStringList rowsOf(const QString& table, const QString& key, const RecordLayout* layout,
                   const QStringList& extra = {}) {
    db::Table t(FrmDbm->DbPrv, table);
    t.Open();
    t.SetRange({key}, {key});
    QStringList names = extra;
    if (layout)
        for (const LayoutField& f : layout->fields)
            if (!f.has(kNotField) && !f.has(kReadOnly)) names << QString::fromLatin1(f.name);
    QStringList rows;
    for (; !t.Eof(); t.Next()) {
        QStringList cells;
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

const QStringList kWorkTables = {u"M10KENMEI.DB"_s, u"M9MEISAI.DB"_s, u"M10KBN.DB"_s,
                                 u"M9memo.db"_s,    u"M7Grid.DB"_s,   u"M10RepName.DB"_s};

class OlderFormatsTest : public test::DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        mRepDir = IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"RepDir"_s, {});
        QDir().mkpath(mRepDir);
    }

    QString path(const QString& name) { return mDir.filePath(name); }

    void appendRow(const QString& table, const test::FieldValues& values) {
        db::Table t(FrmDbm->DbPrv, table);
        t.Open();
        t.Append();
        for (const auto& [name, value] : values) t.FieldByName(name).SetValue(value);
        t.Post();
    }

    // The estimate of every kind of line the formats carry, with its grid, memo and reports.
    void buildFixture(test::EstimateFixture& est) {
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
        est.linkLine(0, 1, u"1"_s, {}, {{u"fHinCD"_s, u"1"_s}, {u"fMei"_s, u"建築工事"_s}});
        est.linkLine(1, 2, u"2"_s, {},
                     {{u"fHinCD"_s, u"2"_s}, {u"fURL"_s, u"http://a.example/1"_s}});
        est.amountLine(2, u"1000"_s, u"800"_s,
                       {{u"fMei"_s, u"鉄骨"_s},
                        {u"fKake"_s, 1.2},
                        {u"fImage"_s, bytesOfSize(600, 3)},
                        {u"fURL"_s, u"http://a.example/2"_s},
                        {u"fDate"_s, 45000.0},
                        {u"fHinSu"_s, 4.0},
                        {u"fBikou2"_s, u"備考その二"_s}});
        est.amountLine(2, u"250.5"_s, {}, {{u"fURL"_s, u"http://a.example/3"_s}});
        est.subtotal(2, 1, 2, {{u"fHinCD"_s, u"9001"_s}});
        est.tax(2, 1, 2, {{u"fHinCD"_s, u"9002"_s}, {u"fKin"_s, u"100"_s}});
        est.payment(1, u"500"_s, {{u"fHinCD"_s, u"9003"_s}});
        est.line(1, {{u"fMei"_s, u"コードのない行"_s}});
        for (int n = 1; n <= 18; ++n)
            appendRow(u"M7Grid.DB"_s, {{u"fMisNo"_s, kSource},
                                       {u"fPHyo"_s, 1},
                                       {u"fNo"_s, n},
                                       {u"fFldName"_s, n == 18 ? u"fEKei3"_s : u"fMei"_s},
                                       {u"fWidth"_s, 40 + n},
                                       {u"fRead"_s, n % 2 == 0},
                                       {u"fTAlign"_s, n % 3}});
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
        appendRow(u"M9memo.db"_s, {{u"fMisNo"_s, kSource}, {u"fPage"_s, 0}, {u"fMemo"_s, mMemo0}});
        appendRow(u"M9memo.db"_s,
                  {{u"fMisNo"_s, kSource}, {u"fPage"_s, 1}, {u"fMemo"_s, u"二頁目"_s}});
        appendRow(u"M10RepName.DB"_s,
                  {{u"fMisNo"_s, kSource}, {u"fGyoNo"_s, 1}, {u"fName"_s, u"見積A"_s}});
        appendRow(u"M10RepName.DB"_s,
                  {{u"fMisNo"_s, kSource}, {u"fGyoNo"_s, 2}, {u"fName"_s, u"rep2"_s}});
        writeFile(mRepDir + u"/見積A.rp5"_s, bytesOfSize(1000, 1));
        writeFile(mRepDir + u"/rep2.rp2"_s, bytesOfSize(100, 2));
        est.window().state = {1, 11, u"メモ1"_s, u"メモ2"_s};
        est.window().Sync();
    }

    void expectSameRows(const FormatLayout& layout) {
        for (int kind : {okHeader1, okHeader2, okHeaderTotals}) {
            const QStringList a = rowsOf(u"M10KENMEI.DB"_s, kSource, layout.kind(kind));
            const QStringList b = rowsOf(u"M10KENMEI.DB"_s, kRead, layout.kind(kind));
            EXPECT_EQ(a, b) << "kind " << kind;
        }
        QStringList source =
            rowsOf(u"M9MEISAI.DB"_s, kSource, layout.kind(okLine), {u"fURL"_s, u"fImage"_s});
        source.removeIf([](const QString& r) { return r.contains(u"fHinCD=|"_s); });
        EXPECT_EQ(source,
                  rowsOf(u"M9MEISAI.DB"_s, kRead, layout.kind(okLine), {u"fURL"_s, u"fImage"_s}));
        EXPECT_EQ(rowsOf(u"M10KBN.DB"_s, kSource, layout.kind(okItem)),
                  rowsOf(u"M10KBN.DB"_s, kRead, layout.kind(okItem)));
    }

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

    QTemporaryDir mDir;
    QString mRepDir;
    QString mMemo0;
};

TEST_F(OlderFormatsTest, Version7FileReadsBackEveryFieldItCarries) {
    test::EstimateFixture est(dbm(), kSource);
    buildFixture(est);
    WriteEstimateFileV7(path(u"a.tq7"_s));
    const QByteArray file = readAll(path(u"a.tq7"_s));
    ASSERT_EQ(file.size() % 844, 0);

    EstimateEditorState state;
    EXPECT_EQ(ReadEstimateFileV7(path(u"a.tq7"_s), kRead, &state), 703);
    expectSameRows(LayoutV7());
    EXPECT_EQ(state.TreeViewSW, 1);
    EXPECT_EQ(state.MeiPatNo, 11);
    EXPECT_EQ(state.gMem1Str, u"メモ1"_s);
    EXPECT_EQ(gridOf(kSource), gridOf(kRead));
    EXPECT_EQ(memoOf(kRead, 0), mMemo0);
    EXPECT_EQ(memoOf(kRead, 1), u"二頁目"_s);
    EXPECT_EQ(repNameOf(kRead, 1), u"見積A"_s);
    EXPECT_EQ(repNameOf(kRead, 2), u"rep2"_s);

    // The embedded layout files, in slot order, each whole.
    RecordWalker walker(file, FindEstimateFormat(u".tq7"_s)->tagged());
    Block b;
    QStringList reps;
    while (walker.next(b))
        if (b.tag == Tag::Rep) {
            reps << fromCp932(b.name);
            EXPECT_FALSE(b.truncated);
        }
    EXPECT_EQ(reps, (QStringList{u"見積A.rp5"_s, u"rep2.rp2"_s}));
}

// The kinds of a file's records in order ("8jpg" for a tagged record with its tag).
QStringList kindsOf(const QByteArray& file, const EstimateFormat& format) {
    QStringList kinds;
    for (qsizetype at = 0; at + format.recordSize <= file.size(); at += format.recordSize) {
        const int kind = uint8_t(file[at]);
        kinds << QString::number(kind) + (kind == format.taggedKind
                                              ? QString::fromLatin1(file.constData() + at + 1, 3)
                                              : QString());
    }
    return kinds;
}

TEST_F(OlderFormatsTest, WriterPutsRecordsInTheirOrder) {
    test::EstimateFixture est(dbm(), kSource);
    buildFixture(est);
    WriteEstimateFileV7(path(u"a.tq7"_s));
    // Pictures follow their line, a pair of link texts follows the second line's pictures, a
    // text left over follows the last line; memo page 0 in three pieces, page 1 in one; the
    // layout files of slots 1 and 2.
    const QStringList expected =
        u"0 1 2 3 3 3 3 8jpg 8jpg 7 3 3 3 7 4 4 5 5 6 6 6 6 "
        u"8rep 8rep 8rep 8rep"_s.split(u' ');
    EXPECT_EQ(kindsOf(readAll(path(u"a.tq7"_s)), *FindEstimateFormat(u".tq7"_s)), expected);
}

TEST_F(OlderFormatsTest, AnEmptyEstimateIsThreeRecordsAndTheListKeySkipsGrids) {
    test::EstimateFixture est(dbm(), kSource);
    est.header();
    db::Table kbn(FrmDbm->DbPrv, u"M10KBN.DB"_s);
    kbn.Open();
    if (kbn.FindKey({kSource, 0})) kbn.Delete();  // no construction item either
    appendRow(u"M7Grid.DB"_s, {{u"fMisNo"_s, kSource},
                               {u"fPHyo"_s, 1},
                               {u"fNo"_s, 1},
                               {u"fFldName"_s, u"fMei"_s},
                               {u"fWidth"_s, 100}});
    est.window().Sync();
    WriteEstimateFileV7(path(u"a.tq7"_s));
    EXPECT_EQ(readAll(path(u"a.tq7"_s)).size(), 4 * 844);
    EXPECT_EQ(ReadEstimateFileV7(path(u"a.tq7"_s), u"zzz"_s), 703);
    EXPECT_EQ(rowCount(u"M10KENMEI.DB"_s, u"zzz"_s), 1);
    EXPECT_EQ(rowCount(u"M7Grid.DB"_s, u"zzz"_s), 0);
    writeFile(path(u"empty.tq7"_s), {});
    EXPECT_EQ(ReadEstimateFileV7(path(u"empty.tq7"_s), kRead), 0);
    for (const QString& t : kWorkTables) EXPECT_EQ(rowCount(t, kRead), 0) << t.toStdString();
}

TEST_F(OlderFormatsTest, Version6FileReadsBackWhatVersion6Carries) {
    test::EstimateFixture est(dbm(), kSource);
    buildFixture(est);
    WriteEstimateFileV6(path(u"a.tq6"_s));
    ASSERT_EQ(readAll(path(u"a.tq6"_s)).size() % 788, 0);
    EXPECT_EQ(ReadEstimateFileV6(path(u"a.tq6"_s), kRead), 600);
    expectSameRows(LayoutV6());
    // fEKei3 is no column of version 6; the pattern's other columns come back in order.
    QStringList grid = gridOf(kSource);
    grid.removeIf([](const QString& r) { return r.contains(u"fEKei3"_s); });
    EXPECT_EQ(grid, gridOf(kRead));
    EXPECT_EQ(memoOf(kRead, 0), mMemo0);
    EXPECT_EQ(memoOf(kRead, 1), u"<none>"_s);  // page 1 is not carried
    // What a version-6 line does not carry reads as 0, not empty.
    db::Table t(FrmDbm->DbPrv, u"M9MEISAI.DB"_s);
    t.Open();
    ASSERT_TRUE(t.FindKey({kRead, 2, 1}));
    for (const QString& name : {u"fBuKin"_s, u"fEKei3"_s, u"fHinSu"_s}) {
        EXPECT_FALSE(t.FieldByName(name).IsNull()) << name.toStdString();
        EXPECT_EQ(t.FieldByName(name).AsFloat(), 0.0) << name.toStdString();
    }
}

TEST_F(OlderFormatsTest, Version6CutsReportNamesAndKeepsRatesOnlyAbove999) {
    test::EstimateFixture est(dbm(), kSource);
    est.header();
    // 31 single bytes, then double-byte characters: 64 bytes in all.
    const QString longName = QString(31, u'r') + QString(16, u'漢') + u"x"_s;
    ASSERT_EQ(cp932Length(longName), 64);
    appendRow(u"M10RepName.DB"_s,
              {{u"fMisNo"_s, kSource}, {u"fGyoNo"_s, 7}, {u"fName"_s, longName}});
    est.amountLine(1, u"10"_s, {}, {{u"fHinCD"_s, u"500"_s}, {u"fKake"_s, 1.2}});
    est.amountLine(1, u"10"_s, {}, {{u"fHinCD"_s, u"1500"_s}, {u"fKake"_s, 1.2}});
    est.window().Sync();
    WriteEstimateFileV6(path(u"a.tq6"_s));
    WriteEstimateFileV7(path(u"a.tq7"_s));

    const QByteArray v6 = readAll(path(u"a.tq6"_s));
    double kake[2];
    std::memcpy(&kake[0], v6.constData() + 3 * 788 + 177, 8);
    std::memcpy(&kake[1], v6.constData() + 4 * 788 + 177, 8);
    EXPECT_EQ(kake[0], 0.0);
    EXPECT_EQ(kake[1], 1.2);
    // The 32-byte slot keeps the single bytes; the double-byte character is not split.
    EXPECT_EQ(QByteArray(v6.constData() + 2 * 788 + 458, 32), QByteArray(31, 'r') + '\0');

    ReadEstimateFileV6(path(u"a.tq6"_s), kRead);
    EXPECT_EQ(repNameOf(kRead, 7), QString(31, u'r'));
    ReadEstimateFileV7(path(u"a.tq7"_s), kOther);
    EXPECT_EQ(repNameOf(kOther, 7), longName);
}

// Record builders for hostile files.
struct Records {
    int size;
    QByteArray bytes;
    char* add(int kind) {
        bytes.append(QByteArray(size, '\0'));
        char* r = bytes.data() + bytes.size() - size;
        r[0] = char(kind);
        return r;
    }
    char* header() {
        add(okHeader1);
        add(okHeader2);
        char* t = add(okHeaderTotals);
        qToLittleEndian<quint16>(703, t + 453);
        return t;
    }
    char* line(int kouNo, int gyoNo, int hinCD) {
        char* r = add(okLine);
        qToLittleEndian<qint16>(qint16(kouNo), r + 1);
        qToLittleEndian<qint16>(qint16(gyoNo), r + 3);
        qToLittleEndian<qint32>(hinCD, r + 5);
        return r;
    }
};

TEST_F(OlderFormatsTest, HostileFileReadsWithoutHarmToAnyEstimate) {
    test::EstimateFixture other(dbm(), kOther, false);
    other.header({{u"fKMei"_s, u"別の見積"_s}});
    other.amountLine(0, u"100"_s);
    appendRow(u"M9memo.db"_s, {{u"fMisNo"_s, kOther}, {u"fPage"_s, 0}, {u"fMemo"_s, u"x"_s}});
    QStringList before;
    for (const QString& t : kWorkTables) before << rowsOf(t, kOther, nullptr, {u"fMisNo"_s});

    Records f{844, {}};
    f.header();
    std::memcpy(f.bytes.data() + 844 + 20, "../x", 4);  // report name 1
    std::memcpy(f.bytes.data() + 844 + 84, "ok", 2);    // report name 2
    f.line(0, 1, 1001);
    char* text = f.add(okLineText);  // a line text that names another field
    qToLittleEndian<qint16>(1, text + 5);
    std::memcpy(text + 9, "fKin", 4);
    std::memcpy(text + 35, "999", 3);
    char* grid = f.add(okGridLayout);
    grid[1] = 1;
    std::memcpy(grid + 18, "fMisNo", 6);
    grid[2] = 1;
    std::memcpy(grid + 26, "fMei", 4);
    qToLittleEndian<qint16>(32000, grid + 156);
    grid[342] = 9;  // alignment 9
    char* memo = f.add(okMemo);
    memo[1] = 7;
    std::memcpy(memo + 2, "page seven", 10);
    char* jpg = f.add(okTagged);
    std::memcpy(jpg + 1, "jpg", 3);
    qToLittleEndian<qint32>(-5, jpg + 5);
    jpg = f.add(okTagged);
    std::memcpy(jpg + 1, "jpg", 3);
    qToLittleEndian<qint32>(0x7FFFFFFF, jpg + 5);
    writeFile(path(u"h.tq7"_s), f.bytes);

    EXPECT_EQ(ReadEstimateFileV7(path(u"h.tq7"_s), kRead), 703);
    test::EstimateFixture read(dbm(), kRead, false);
    EXPECT_EQ(read.lineText(0, 1, u"fKin"_s), u"0"_s);
    EXPECT_EQ(read.lineText(0, 1, u"fURL"_s), QString());
    EXPECT_EQ(repNameOf(kRead, 1), u"<none>"_s);
    EXPECT_EQ(repNameOf(kRead, 2), u"ok"_s);
    EXPECT_EQ(gridOf(kRead),
              (QStringList{u"fPHyo=1|fNo=1|fFldName=fMei|fWidth=2000|fRead=|fTAlign="_s}));
    EXPECT_EQ(rowCount(u"M9memo.db"_s, kRead), 0);

    QStringList after;
    for (const QString& t : kWorkTables) after << rowsOf(t, kOther, nullptr, {u"fMisNo"_s});
    EXPECT_EQ(before, after);
}

TEST_F(OlderFormatsTest, RefusedFilesLeaveNothingUnderTheKey) {
    test::MessageScript messages;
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
             r.header();
             std::memcpy(r.line(0, 1, 1) + 233, &nan, 8);
         },
         u"TivrelV7のファイルではありません"_s},
        {"an amount beyond the currency range", 844,
         [](Records& r) {
             r.header();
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
             h1[163] = char(12);  // fHKu holds one character
             r.add(okHeader2);
             r.add(okHeaderTotals);
         },
         u"TivrelV7のファイルではありません"_s},
    };
    for (const Case& c : cases) {
        messages.clear();
        Records r{c.recordSize == 845 ? 844 : c.recordSize, {}};
        c.build(r);
        if (c.recordSize == 845) r.bytes.append('\0');
        const bool v6 = c.text.contains(u"V6"_s);
        const QString file = path(v6 ? u"x.tq6"_s : u"x.tq7"_s);
        writeFile(file, r.bytes);
        const int result = v6 ? ReadEstimateFileV6(file, kRead) : ReadEstimateFileV7(file, kRead);
        EXPECT_EQ(result, 1) << c.name;
        // A damaged file is named after the format's text, with what is wrong.
        ASSERT_EQ(messages.texts().size(), 1) << c.name;
        const QString shown = messages.texts()[0];
        EXPECT_TRUE(shown == c.text || shown.startsWith(c.text + u"\r\n"_s + file))
            << c.name << " " << shown.toStdString();
        for (const QString& t : kWorkTables)
            EXPECT_EQ(rowCount(t, kRead), 0) << c.name << " " << t.toStdString();
    }
}

TEST_F(OlderFormatsTest, EveryLayoutTableFitsItsRecordAndNamesFieldsOfItsTable) {
    for (const FormatLayout* format : AllLayouts()) {
        for (int kind = 0; kind < int(format->kinds.size()); ++kind) {
            const RecordLayout* l = format->kind(kind);
            ASSERT_NE(l, nullptr) << format->name << " kind " << kind;
            EXPECT_EQ(l->kind, kind);
            QSet<QString> tableFields;
            if (*l->table) {
                db::Table t(FrmDbm->DbPrv, QString::fromLatin1(l->table));
                t.Open();
                for (const QString& n : t.FieldNames()) tableFields.insert(n);
            }
            std::vector<std::pair<int, int>> taken;  // byte ranges of every entry of every field
            for (const LayoutField& f : l->fields) {
                const std::string where =
                    std::string(format->name) + " kind " + std::to_string(kind) + " " + f.name;
                EXPECT_GE(f.offset, 1) << where;
                EXPECT_GT(f.width, 0) << where;
                EXPECT_LE(f.offset + f.width * l->entries, format->recordSize) << where;
                if (!f.has(kNotField)) {
                    EXPECT_TRUE(tableFields.contains(QString::fromLatin1(f.name))) << where;
                }
                for (int e = 0; e < l->entries; ++e) {
                    const int a = f.offset + e * f.width, b = a + f.width;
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
    for (const Case& c : cases)
        EXPECT_EQ(ReaderFormatFor(QString::fromLatin1(c.file)).extension,
                  QString::fromLatin1(c.extension))
            << c.file;
    EXPECT_EQ(FindEstimateFormat(u".TQ7"_s), nullptr);  // the extraction compares exactly
    EXPECT_EQ(FindEstimateFormat(u".tq6"_s)->recordSize, 788);
}

}  // namespace
