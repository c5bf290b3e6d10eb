// The Vantor files (read into the import's staging tables, and written) and the Korvel files
// (written only) against a running data module.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "formats/EstimateFormats.h"
#include "formats/QEioK1.h"
#include "formats/QEioT1.h"
#include "formats/QEioT2.h"
#include "formats/QEioT3.h"
#include "formats/Sibling.h"
#include "formats/SiblingLayouts.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "support/TestFiles.h"

using namespace qe;
using namespace qe::formats;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::bytesOfSize;
using test::normalised;
using test::readAll;
using test::writeFile;

// The tests write the first key's estimate and read files into the second; the third key's staged
// rows must come through each import unharmed.
const QString kSiblingSource = u"FrmMis"_s;
const QString kSiblingKey = u"FrmMis_vtot"_s;
const QString kSiblingOther = u"FrmMis_9"_s;
// M7Grid.DB and M9memo.db are not in this list because they are no staging tables, so the tests
// that care about them count their rows separately.
const QStringList kStaging = {u"P3KENMEI.DB"_s, u"P3MEISAI.DB"_s, u"P2KBN.DB"_s, u"P2RepName.DB"_s,
                              u"P3Memo.DB"_s};

// Rows of key with the fields the layout reads and writes alike, in key order.
QStringList siblingRowsOf(const QString& table, const QString& key, const RecordLayout& layout,
                          const QStringList& leaveOut = {}) {
    db::Table t(FrmDbm->DbPrv, table);
    t.Open();
    // The range gives only the first key field, so it takes in all rows of the estimate whatever
    // their item or line number.
    t.SetRange({key}, {key});
    QStringList names;
    // A field that exists in one direction only has no counterpart in the other table, so it is
    // left out before the rows are compared.
    for (const LayoutField& f : layout.fields)
        if (!f.has(kNotField) && !f.has(kImport) && !f.has(kWriteOnly) &&
            !leaveOut.contains(QString::fromLatin1(f.name)))
            names << QString::fromLatin1(f.name);
    QStringList rows;
    for (; !t.Eof(); t.Next()) {
        QStringList cells;
        // The name goes in front of each value so that a failed comparison shows the field, and
        // expectSameRows filters rows by searching for texts such as fGyoKu=11.
        for (const QString& n : names) cells << n + u'=' + normalised(t.FieldByName(n));
        rows << cells.join(u'|');
    }
    return rows;
}

// Counts rows under the first key field only, so for lines and items it gives the total over the
// whole estimate.
int siblingRowCount(const QString& table, const QString& key) {
    db::Table t(FrmDbm->DbPrv, table);
    t.Open();
    t.SetRange({key}, {key});
    return t.RecordCount();
}

QString cell(const QString& table, const QVariantList& key, const QString& field) {
    db::Table t(FrmDbm->DbPrv, table);
    t.Open();
    return t.FindKey(key) ? t.FieldByName(field).AsString() : u"<none>"_s;
}

// The records of a file, one QByteArray each.
QList<QByteArray> recordsOf(const QByteArray& file, int size) {
    QList<QByteArray> out;
    // An incomplete record at the end would be dropped silently, which is why the tests assert
    // that the file size divides by the record size before they call this.
    for (qsizetype at = 0; at + size <= file.size(); at += size) out << file.mid(at, size);
    return out;
}

// Keeps file order, so an index into the result means the n-th record of that kind. Byte 0 holds
// the kind and is read as unsigned because plain char may be signed.
QList<QByteArray> ofKind(const QByteArray& file, int size, int kind) {
    QList<QByteArray> out;
    for (const QByteArray& r : recordsOf(file, size))
        if (uint8_t(r[0]) == kind) out << r;
    return out;
}

// Reads from any offset, aligned or not; the caller must keep offset + 4 within the record.
qint32 int32At(const QByteArray& rec, int offset) {
    return qFromLittleEndian<qint32>(rec.constData() + offset);
}

// A record of kind with the given bytes put in at their offsets.
QByteArray record(int size, int kind, std::initializer_list<std::pair<int, QByteArray>> parts) {
    // Bytes that no part covers stay zero. Each part replaces as many bytes as it brings, so the
    // record keeps its size as long as the part ends inside it. A plain string literal stops at
    // its first zero byte; parts with zeros inside need the _ba form.
    QByteArray r(size, '\0');
    r[0] = char(kind);
    for (const auto& [offset, bytes] : parts) r.replace(offset, bytes.size(), bytes);
    return r;
}

QByteArray le32(qint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}
QByteArray le16(qint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian<qint16>(v, b.data());
    return b;
}

// A test fills the source estimate with buildFixture, writes it to a file in mDir, looks at the
// raw records, reads the file under another key, and compares source and staged rows with
// expectSameRows.
class SiblingFormatsTest : public test::DataModuleTest {
  protected:
    // The base class must run first, since everything after it works on FrmDbm.
    void SetUp() override {
        DataModuleTest::SetUp();
        // The report folder comes from the program's own settings file, so buildFixture puts its
        // report files where that setting points.
        mRepDir = IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"RepDir"_s, {});
        QDir().mkpath(mRepDir);
        FrmDbm->TblKKen.Open();
        // The keys of estimates on their way to a window.
        for (const QString& key : {kSiblingSource, kSiblingKey, kSiblingOther, u"FrmMis_2"_s})
            FrmDbm->OpenEstimates.OpenAs(key);
        // Another estimate's staged rows, which no read may touch.
        for (const QString& name : kStaging) appendRow(name, {{u"fMisNo"_s, kSiblingOther}});
    }

    QString path(const QString& name) { return mDir.filePath(name); }

    // Opens the table anew for each row, so the helper leaves no cursor or edit state behind for
    // the code under test.
    void appendRow(const QString& table, const test::FieldValues& values) {
        db::Table t(FrmDbm->DbPrv, table);
        t.Open();
        t.Append();
        for (const auto& [name, value] : values) t.FieldByName(name).SetValue(value);
        t.Post();
    }

    // Exactly one row is expected, so both a deleted row and one added under the wrong key are
    // noticed.
    void expectOtherUntouched() {
        for (const QString& name : kStaging)
            EXPECT_EQ(siblingRowCount(name, kSiblingOther), 1) << name.toStdString();
    }

    // The one estimate behind all write tests. Its values are picked to hit slot edges, gaps and
    // rows that must be left out; the tests' expected record counts and offsets depend on them, so
    // a change here means recounting there.
    void buildFixture(test::EstimateFixture& est) {
        est.header({{u"fMisNo2"_s, u"No.2024-001"_s},
                    {u"fNengo1"_s, u"令和"_s},
                    {u"fYY1"_s, 2024},
                    {u"fMM1"_s, 4},
                    {u"fTeiCD"_s, u"12"_s},
                    {u"fTei1"_s, u"東京都千代田区"_s},
                    {u"fHKu"_s, u"1"_s},
                    {u"fPHyo"_s, u"1"_s},
                    {u"fKMei"_s, u"本社ビル改修工事"_s},
                    {u"fHyodai"_s, u"御見積書"_s},
                    {u"fJyuKu"_s, u"2"_s},
                    {u"fZSyori"_s, u"2"_s},
                    {u"fRoumu1"_s, u"12000"_s},
                    {u"fPPatS1"_s, true},
                    {u"fPPatS3"_s, true},
                    {u"fCrDate"_s, 36526.0},
                    {u"fKeiCD"_s, u"3"_s},
                    {u"fKeisyo"_s, u"様"_s},
                    {u"fKin"_s, 123456.0},
                    {u"fID"_s, 4711.0},
                    {u"fPPatNo"_s, u"A"_s},
                    {u"fRekiKu"_s, u"H"_s},
                    {u"fKinHa"_s, 2}});
        // The jump from 3 to 12 shows that item numbers are stored as such and not taken from
        // their position.
        for (int k : {1, 2, 3, 12})  // and item 0 of the header: five items
            est.item(k, 0, {{u"fTKin"_s, 1000.0 * k}, {u"fPNo"_s, k}});
        // This line links to item 12. In the file its code is 0 and the 12 stands in a separate
        // link slot.
        est.linkLine(0, 1, u"1"_s, {}, {{u"fHinCD"_s, u"12"_s}, {u"fMei"_s, u"建築工事"_s}});
        // The picture of 452 bytes is too long for one version 2 record, so it has to be split and
        // joined again.
        est.amountLine(1, u"1000"_s, u"800"_s,
                       {{u"fMei"_s, u"鉄骨"_s},
                        {u"fHinsyu"_s, 1203},
                        {u"fKake"_s, 1.2},
                        {u"fImage"_s, bytesOfSize(452, 3)},
                        {u"fURL"_s, u"http://a.example/1"_s},
                        {u"fKaMei0"_s, u"第一"_s},
                        {u"fTiiki"_s, u"関東"_s}});
        // Has an address but no picture; in version 2 it shares a text record with the line before
        // it.
        est.amountLine(1, u"250.5"_s, {},
                       {{u"fHinsyu"_s, 1200}, {u"fURL"_s, u"http://a.example/2"_s}});
        est.amountLine(2, u"10"_s, {}, {{u"fURL"_s, u"http://a.example/3"_s}});
        // Payments and the line without a code below are there to be left out of the files; the
        // line counts in the tests rely on it.
        est.payment(1, u"500"_s, {{u"fHinCD"_s, u"9003"_s}});
        est.line(1, {{u"fMei"_s, u"コードのない行"_s}});
        // The formats differ in the columns they take: the Korvel file stops after fMei and fKin,
        // version 2 adds fURL, and version 3 also has fTiiki.
        const QStringList grid = {u"fMei"_s, u"fKin"_s, u"fURL"_s, u"fTiiki"_s, u"fZai"_s};
        for (int n = 1; n <= grid.size(); ++n)
            appendRow(u"M7Grid.DB"_s, {{u"fMisNo"_s, kSiblingSource},
                                       {u"fPHyo"_s, 1},
                                       {u"fNo"_s, n},
                                       {u"fFldName"_s, grid[n - 1]},
                                       {u"fWidth"_s, 40 + n},
                                       {u"fRead"_s, true},
                                       {u"fTAlign"_s, n % 3}});
        // In CP932 this makes 343 + 6 + 400 = 749 bytes. The first kanji takes bytes 344 and 345,
        // so it lies across the edge of a 344-byte piece and must still come back whole.
        mMemo0 = QString(343, u'a') + u"あいう"_s + QString(400, u'b');
        appendRow(u"M9memo.db"_s,
                  {{u"fMisNo"_s, kSiblingSource}, {u"fPage"_s, 0}, {u"fMemo"_s, mMemo0}});
        appendRow(u"M9memo.db"_s,
                  {{u"fMisNo"_s, kSiblingSource}, {u"fPage"_s, 1}, {u"fMemo"_s, u"二頁目"_s}});
        // Rows 1 and 3 leave slot 2 empty, so a writer that closed the gap would put B in the
        // wrong slot.
        appendRow(u"M10RepName.DB"_s,
                  {{u"fMisNo"_s, kSiblingSource}, {u"fGyoNo"_s, 1}, {u"fName"_s, u"A"_s}});
        appendRow(u"M10RepName.DB"_s,
                  {{u"fMisNo"_s, kSiblingSource}, {u"fGyoNo"_s, 3}, {u"fName"_s, u"B"_s}});
        // Each report name gets files with two extensions, so the tests can see which extension a
        // version takes first.
        writeFile(mRepDir + u"/A.rp1"_s, bytesOfSize(1000, 1));
        writeFile(mRepDir + u"/A.rp6"_s, bytesOfSize(10, 1));
        writeFile(mRepDir + u"/B.rp7"_s, bytesOfSize(20, 2));
        writeFile(mRepDir + u"/B.rp3"_s, bytesOfSize(30, 2));
        // The first caption has 13 characters, 26 bytes in CP932, and so is longer than its
        // 16-byte slot in version 3.
        est.window().state = {0, 0, u"メモタブの見出しが長すぎる"_s, u"二"_s, {}};
        // Comes last, so that the window takes up the rows and captions set above before a test
        // hands it to a writer.
        est.window().Sync();
    }

    // What a version carries comes back in the staging tables.
    void expectSameRows(const FormatLayout& layout) {
        // The layout of the version under test chooses the fields, so the same check serves
        // versions that carry different ones.
        for (int kind : {skHeader1, skHeader2, skHeaderTotals})
            EXPECT_EQ(siblingRowsOf(u"M10KENMEI.DB"_s, kSiblingSource, *layout.kind(kind)),
                      siblingRowsOf(u"P3KENMEI.DB"_s, kSiblingKey, *layout.kind(kind)))
                << "kind " << kind;
        // Lines without a code and payments are not written; links come back apart.
        QStringList source = siblingRowsOf(u"M9MEISAI.DB"_s, kSiblingSource, *layout.kind(skLine),
                                           {u"fHinCD"_s, u"fKake"_s});
        // Takes out of the source what the writer leaves out. It matches the name=value text built
        // by siblingRowsOf, so a change of that format would make it remove nothing.
        source.removeIf([](const QString& r) {
            return r.contains(u"fMei=コードのない行"_s) || r.contains(u"fGyoKu=11"_s);
        });
        // Both lists are in key order, so a lost, added or swapped line fails the comparison as
        // well as a changed value.
        EXPECT_EQ(source, siblingRowsOf(u"P3MEISAI.DB"_s, kSiblingKey, *layout.kind(skLine),
                                        {u"fHinCD"_s, u"fKake"_s}));
        EXPECT_EQ(siblingRowsOf(u"M10KBN.DB"_s, kSiblingSource, *layout.kind(skItem)),
                  siblingRowsOf(u"P2KBN.DB"_s, kSiblingKey, *layout.kind(skItem)));
    }

    QTemporaryDir mDir;
    QString mRepDir;
    // Kept as a member so that the tests can compare the joined memo with what buildFixture
    // stored.
    QString mMemo0;
};

TEST_F(SiblingFormatsTest, VersionOneFileReadsBackWhatItCarries) {
    test::EstimateFixture est(dbm(), kSiblingSource);
    buildFixture(est);
    // The value 3 has no counterpart in the file: it is written as 1. The source is set to 1
    // further down, before expectSameRows, because that is what comes back.
    est.setHeader({{u"fZSyori"_s, u"3"_s}});
    est.window().Sync();
    WriteVantorV1(path(u"a.vr1"_s), est.window());
    const QByteArray file = readAll(path(u"a.vr1"_s));
    ASSERT_EQ(file.size() % 514, 0);
    // The version number lies at offset 328 of the first record, and the reader returns the same
    // number after a successful import.
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 328), 100);
    // Tax-inclusive prices are written as 1; two report names in their slots.
    const QByteArray h2 = ofKind(file, 514, 1).value(0);
    EXPECT_EQ(h2[16], 1);
    EXPECT_EQ(h2.mid(20, 2), "A\0"_ba);
    // Name slots are 32 bytes apart: slot 1 at 20, slot 2 at 52, slot 3 at 84. The zero after the
    // letter checks that the slot is padded.
    EXPECT_EQ(h2.mid(84, 2), "B\0"_ba);
    // The link to item 12 lies in its own slot.
    const QList<QByteArray> lines = ofKind(file, 514, 3);
    // One link line, two lines under item 1 and one under item 2 make four.
    ASSERT_EQ(lines.size(), 4);  // no payment, no line without a code
    EXPECT_EQ(int32At(lines[0], 7), 0);
    EXPECT_EQ(int32At(lines[0], 387), 12);
    // buildFixture gave this line no code of its own, so 1001 comes from the fixture's amountLine.
    EXPECT_EQ(int32At(lines[1], 7), 1001);
    EXPECT_EQ(ofKind(file, 514, 4).size(), 3);  // five items, two a record
    EXPECT_EQ(ofKind(file, 514, 6).size(), 3);  // 746 memo bytes in 344-byte pieces

    // A write-protected file imports.
    QFile::setPermissions(path(u"a.vr1"_s), QFileDevice::ReadOwner);
    est.setHeader({{u"fZSyori"_s, u"1"_s}});
    // The result is the version number on success, 1 for a refused file and 0 for an empty one.
    EXPECT_EQ(ReadVantorV1(path(u"a.vr1"_s), kSiblingKey), 100);
    expectSameRows(LayoutVR1());
    // The link is split on reading: the code becomes 0 and the target item goes to fCKouNo.
    EXPECT_EQ(cell(u"P3MEISAI.DB"_s, {kSiblingKey, 0, 1}, u"fHinCD"_s), u"0"_s);
    EXPECT_EQ(cell(u"P3MEISAI.DB"_s, {kSiblingKey, 0, 1}, u"fCKouNo"_s), u"12"_s);
    EXPECT_EQ(cell(u"P3MEISAI.DB"_s, {kSiblingKey, 0, 1}, u"fSHin"_s), u"0"_s);
    EXPECT_EQ(cell(u"P3MEISAI.DB"_s, {kSiblingKey, 1, 1}, u"fBuMei"_s), u"第一"_s);
    // The class 1203 of the source arrives as 12003, and 1200 on the next line as 12100.
    EXPECT_EQ(cell(u"P3MEISAI.DB"_s, {kSiblingKey, 1, 1}, u"fZHsyCD"_s), u"12003"_s);
    EXPECT_EQ(cell(u"P3MEISAI.DB"_s, {kSiblingKey, 1, 2}, u"fZHsyCD"_s), u"12100"_s);
    EXPECT_EQ(cell(u"P3KENMEI.DB"_s, {kSiblingKey}, u"fPass"_s), path(u"a.vr1"_s));
    EXPECT_EQ(cell(u"P2RepName.DB"_s, {kSiblingKey, 1}, u"fName"_s), u"A"_s);
    EXPECT_EQ(cell(u"P2RepName.DB"_s, {kSiblingKey, 3}, u"fName"_s), u"B"_s);
    // Version 1 puts the memo directly into M9memo.db under the new key; version 3 stages it in
    // P3Memo.DB instead.
    EXPECT_EQ(cell(u"M9memo.db"_s, {kSiblingKey, 0}, u"fMemo"_s), mMemo0);
    expectOtherUntouched();

    // The skip flag passes over lines and items, not the header.
    EXPECT_EQ(ReadVantorV1(path(u"a.vr1"_s), u"FrmMis_2"_s, nullptr, true), 100);
    // A fresh key is used, so the zero counts below cannot be disturbed by the rows of the first
    // import.
    EXPECT_EQ(siblingRowCount(u"P3KENMEI.DB"_s, u"FrmMis_2"_s), 1);
    EXPECT_EQ(siblingRowCount(u"P3MEISAI.DB"_s, u"FrmMis_2"_s), 0);
    EXPECT_EQ(siblingRowCount(u"P2KBN.DB"_s, u"FrmMis_2"_s), 0);
}

TEST_F(SiblingFormatsTest, VersionTwoCarriesPicturesTextsAndReportFiles) {
    test::EstimateFixture est(dbm(), kSiblingSource);
    buildFixture(est);
    WriteVantorV2(path(u"a.vr2"_s), est.window());
    const QByteArray file = readAll(path(u"a.vr2"_s));
    ASSERT_EQ(file.size() % 539, 0);
    QStringList kinds;
    // Kind 11 serves for pictures, report names and report files, so its three-letter tag is added
    // to tell them apart.
    for (const QByteArray& r : recordsOf(file, 539))
        kinds << QString::number(uint8_t(r[0])) +
                     (uint8_t(r[0]) == 11 ? QString::fromLatin1(r.mid(1, 3)) : QString());
    // A 452-byte picture in two chunks; a pair of texts, then the last one alone; names of
    // slots 1 and 3 in one "ren" record; A.rp1 before A.rp6, B.rp3 (B.rp7 is version 3's).
    EXPECT_EQ(kinds.join(u' '),
              u"0 1 2 3 3 11jpg 11jpg 3 10 3 10 4 4 4 5 6 6 6 11ren 11rep 11rep "
              u"11rep 11rep"_s);
    // The first two records of kind 11 are the picture's chunks, so index 2 is the list of report
    // names.
    const QByteArray ren = ofKind(file, 539, 11)[2];
    // Each entry is a three-digit slot, the name and a line end: 6 + 6 bytes here, and the
    // thirteenth byte is the closing zero.
    EXPECT_EQ(ren.mid(9, 13), "001A\r\n003B\r\n\0"_ba);

    EXPECT_EQ(ReadVantorV2(path(u"a.vr2"_s), kSiblingKey), 200);
    expectSameRows(LayoutVR2());
    db::Table mei(FrmDbm->DbPrv, u"P3MEISAI.DB"_s);
    mei.Open();
    ASSERT_TRUE(mei.FindKey({kSiblingKey, 1, 1}));
    // Equal bytes show that the two chunks were joined in order and that the padding of the last
    // one was cut off.
    EXPECT_EQ(mei.FieldByName(u"fImage"_s).AsBytes(), bytesOfSize(452, 3));
    EXPECT_EQ(mei.FieldByName(u"fURL"_s).AsString(), u"http://a.example/1"_s);
    EXPECT_EQ(cell(u"P3MEISAI.DB"_s, {kSiblingKey, 2, 1}, u"fURL"_s), u"http://a.example/3"_s);
    EXPECT_EQ(cell(u"P2RepName.DB"_s, {kSiblingKey, 3}, u"fName"_s), u"B"_s);
    // Grid columns that version 2 carries, under the header's pattern.
    EXPECT_EQ(cell(u"M7Grid.DB"_s, {kSiblingKey, 1, 3}, u"fFldName"_s), u"fURL"_s);
    // The fourth column of the source is fTiiki, which version 2 does not take; version 3 brings
    // it back under this same key.
    EXPECT_EQ(cell(u"M7Grid.DB"_s, {kSiblingKey, 1, 4}, u"fFldName"_s), u"<none>"_s);
    expectOtherUntouched();

    // A temporary file's name is not kept as the estimate's origin.
    QFile::copy(path(u"a.vr2"_s), path(u"~=a.vr2"_s));
    EXPECT_EQ(ReadVantorV2(path(u"~=a.vr2"_s), u"FrmMis_2"_s), 200);
    EXPECT_EQ(cell(u"P3KENMEI.DB"_s, {u"FrmMis_2"_s}, u"fPass"_s), QString());
    EXPECT_EQ(cell(u"P3KENMEI.DB"_s, {kSiblingKey}, u"fPass"_s), path(u"a.vr2"_s));
}

TEST_F(SiblingFormatsTest, VersionThreeStagesBothMemoPagesAndTheCaptions) {
    test::EstimateFixture est(dbm(), kSiblingSource);
    buildFixture(est);
    WriteVantorV3(path(u"a.vr3"_s), est.window());
    const QByteArray file = readAll(path(u"a.vr3"_s));
    ASSERT_EQ(file.size() % 729, 0);
    const QByteArray h1 = ofKind(file, 729, 0).value(0);
    // The caption is cut to 16 bytes between characters; the next slot stays whole.
    EXPECT_EQ(fromCp932(h1.mid(501, 16)).remove(QChar(0)), u"メモタブの見出し"_s);
    // The slots follow each other without a gap: 501 + 16 = 517 for the second caption, and 517 +
    // 16 = 533 for the field after it.
    EXPECT_EQ(h1.mid(517, 3), toCp932(u"二"_s) + '\0');
    EXPECT_EQ(h1[533], 'H');
    double created = 0;
    // Copied byte by byte because the double need not be aligned inside the record.
    std::memcpy(&created, ofKind(file, 729, 1).value(0).constData() + 192, 8);
    EXPECT_EQ(created, 36526.0);
    const QList<QByteArray> memo = ofKind(file, 729, 6);
    ASSERT_EQ(memo.size(), 4);
    // Byte 1 is the page: three pieces for the long first page, then one for the second.
    EXPECT_EQ(QList<int>({memo[0][1], memo[1][1], memo[2][1], memo[3][1]}),
              QList<int>({0, 0, 0, 1}));
    // Report files in version 3's order: B.rp7 before B.rp3.
    QStringList reps;
    for (const QByteArray& r : ofKind(file, 729, 11))
        if (r.mid(1, 3) == "rep" && uint8_t(r[9]) < 20)
            reps << QString::fromLatin1(r.mid(10, uint8_t(r[9])));
    EXPECT_EQ(reps, (QStringList{u"A.rp1"_s, u"B.rp7"_s}));

    EstimateEditorState state;
    EXPECT_EQ(ReadVantorV3(path(u"a.vr3"_s), kSiblingKey, &state), 300);
    expectSameRows(LayoutVR3());
    // The tab captions have no staging table; they come back through the state passed to the
    // reader, already cut to 16 bytes.
    EXPECT_EQ(state.gMem1Str, u"メモタブの見出し"_s);
    EXPECT_EQ(cell(u"P3KENMEI.DB"_s, {kSiblingKey}, u"fID"_s), u"4711"_s);
    EXPECT_EQ(cell(u"P3Memo.DB"_s, {kSiblingKey, 0}, u"fMemo"_s), mMemo0);
    EXPECT_EQ(cell(u"P3Memo.DB"_s, {kSiblingKey, 1}, u"fMemo"_s), u"二頁目"_s);
    // The memo must stay in staging and not reach the working memo table.
    EXPECT_EQ(siblingRowCount(u"M9memo.db"_s, kSiblingKey), 0);
    EXPECT_EQ(cell(u"M7Grid.DB"_s, {kSiblingKey, 1, 4}, u"fFldName"_s), u"fTiiki"_s);
    expectOtherUntouched();
}

TEST_F(SiblingFormatsTest, GridColumnsOfTheOtherProductAreRenamedOrDropped) {
    // Column names stand 8 bytes apart from offset 1, so fKin at 25 is the fourth column.
    QByteArray grid = record(514, 5, {{1, "fBuMei"}, {9, "fSiyo"}, {17, "fMisNo"}, {25, "fKin"}});
    // The read-only flags take one byte per column from offset 171, so index 3 belongs to fKin.
    grid[171 + 3] = 1;  // fKin read-only: never kept
    // Byte 327 of the header gives the pattern 2, which shows up as fPHyo in both rows below.
    writeFile(path(u"g.vr1"_s), record(514, 0, {{328, le16(100)}, {327, "\x02"}}) + grid);
    EXPECT_EQ(ReadVantorV1(path(u"g.vr1"_s), kSiblingKey), 100);
    db::Table t(FrmDbm->DbPrv, u"M7Grid.DB"_s);
    t.Open();
    t.SetRange({kSiblingKey}, {kSiblingKey});
    QStringList names;
    for (; !t.Eof(); t.Next())
        names << t.FieldByName(u"fFldName"_s).AsString() + u'/' +
                     t.FieldByName(u"fPHyo"_s).AsString() + u'/' +
                     t.FieldByName(u"fRead"_s).AsString();
    // fBuMei is renamed to fKaMei0, fSiyo and fMisNo are dropped, and fKin stays under its own
    // name.
    EXPECT_EQ(names, (QStringList{u"fKaMei0/2/False"_s, u"fKin/2/False"_s}));
    // The estimate list's key takes no grid.
    EXPECT_EQ(ReadVantorV1(path(u"g.vr1"_s), u"zzz"_s), 100);
    EXPECT_EQ(siblingRowCount(u"M7Grid.DB"_s, u"zzz"_s), 0);
}

TEST_F(SiblingFormatsTest, ReportNameLinesAreCheckedAndABadOneRefusesTheFile) {
    const QByteArray head = record(539, 0, {{328, le16(200)}});
    auto ren = [](const QByteArray& text) { return record(539, 11, {{1, "ren"}, {9, text}}); };
    // The third entry has a valid slot but a name that leads out of the folder: only that entry is
    // skipped, and the import goes on.
    writeFile(path(u"r.vr2"_s), head + ren("001A\r\n003B\r\n004../../x\r\n"));
    EXPECT_EQ(ReadVantorV2(path(u"r.vr2"_s), kSiblingKey), 200);
    EXPECT_EQ(siblingRowCount(u"P2RepName.DB"_s, kSiblingKey), 2);
    EXPECT_EQ(cell(u"P2RepName.DB"_s, {kSiblingKey, 3}, u"fName"_s), u"B"_s);

    test::MessageScript messages;
    // Here the slot itself is no three-digit number, which refuses the whole file, the good first
    // entry included.
    writeFile(path(u"bad.vr2"_s), head + ren("001A\r\n0x1C\r\n"));
    EXPECT_EQ(ReadVantorV2(path(u"bad.vr2"_s), u"FrmMis_2"_s), 1);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(u"VantorV2のファイルではありません"_s));
    for (const QString& name : kStaging) EXPECT_EQ(siblingRowCount(name, u"FrmMis_2"_s), 0);
    expectOtherUntouched();
}

TEST_F(SiblingFormatsTest, DamagedFilesAreRefusedWithTheirVersionsText) {
    // The readers share one signature, so a pointer can hold them all. Default arguments do not
    // apply through a pointer, hence the explicit nullptr and false in the call.
    struct Case {
        QString name;
        QByteArray bytes;
        int (*read)(const QString&, const QString&, EstimateEditorState*, bool);
        QString text;
    };
    const QByteArray h = record(514, 0, {{328, le16(100)}});
    // The damage in turn: one byte missing, an item number of 70000, the same line of item 1
    // twice, a link to item 2 where only item 1 exists, and an infinite amount.
    const Case cases[] = {
        {u"short.vr1"_s, h.left(513), ReadVantorV1, u"VantorV1のファイルではありません"_s},
        {u"item.vr1"_s, h + record(514, 4, {{1, le32(70000)}}), ReadVantorV1,
         u"VantorV1のファイルではありません"_s},
        {u"line.vr3"_s,
         record(729, 0, {}) + record(729, 3, {{1, le32(1)}, {5, le16(1)}}) +
             record(729, 3, {{1, le32(1)}, {5, le16(1)}}),
         ReadVantorV3, u"VantorV3のファイルではありません"_s},
        // A link to an item the file does not hold.
        {u"link.vr1"_s, h + record(514, 4, {{1, le32(1)}}) + record(514, 3, {{387, le32(2)}}),
         ReadVantorV1, u"VantorV1のファイルではありません"_s},
        {u"amount.vr2"_s, record(539, 0, {}) + record(539, 3, {{187, "\0\0\0\0\0\0\xf0\x7f"_ba}}),
         ReadVantorV2, u"VantorV2のファイルではありません"_s},
    };
    for (const Case& c : cases) {
        // A new script for each case, so that the count of one message belongs to this file alone.
        test::MessageScript messages;
        writeFile(path(c.name), c.bytes);
        EXPECT_EQ(c.read(path(c.name), kSiblingKey, nullptr, false), 1) << c.name.toStdString();
        ASSERT_EQ(messages.texts().size(), 1) << c.name.toStdString();
        EXPECT_TRUE(messages.texts()[0].startsWith(c.text)) << c.name.toStdString();
        // Every refusal names its file, a file of no whole number of records too.
        EXPECT_TRUE(messages.texts()[0].startsWith(c.text + u"\r\n"_s +
                                                   QDir::toNativeSeparators(path(c.name))))
            << messages.texts()[0].toStdString();
        // Some files start with good records, so this also checks that nothing read before the
        // damage stays in the staging tables.
        for (const QString& name : kStaging)
            EXPECT_EQ(siblingRowCount(name, kSiblingKey), 0)
                << c.name.toStdString() << name.toStdString();
    }
    // No record at all is an empty file, not a damaged one.
    writeFile(path(u"empty.vr1"_s), {});
    EXPECT_EQ(ReadVantorV1(path(u"empty.vr1"_s), kSiblingKey), 0);
}

TEST_F(SiblingFormatsTest, KorvelFileHoldsItsRecordsAndCutsMemoBetweenCharacters) {
    test::EstimateFixture est(dbm(), kSiblingSource);
    buildFixture(est);
    est.setHeader({{u"fZSyori"_s, u"3"_s}});
    db::Table mem(FrmDbm->DbPrv, u"M9memo.db"_s);
    mem.Open();
    ASSERT_TRUE(mem.FindKey({kSiblingSource, 0}));
    mem.Edit();
    mem.FieldByName(u"fMemo"_s).SetAsString(QString(449, u'a') + u"あ"_s);  // 451 bytes
    mem.Post();
    // The header and memo were changed after buildFixture's own Sync, so the window has to take
    // them up again before the write.
    est.window().Sync();
    WriteKorvelFile(path(u"a.kv1"_s), est.window());
    const QByteArray file = readAll(path(u"a.kv1"_s));
    ASSERT_EQ(file.size() % 546, 0);
    EXPECT_EQ(ofKind(file, 546, 1).value(0)[16], 1);
    // The version is at offset 328 as in Vantor version 1, but in the record of kind 1 and not in
    // the first one.
    EXPECT_EQ(qFromLittleEndian<quint16>(ofKind(file, 546, 1).value(0).constData() + 328), 100);
    const QList<QByteArray> lines = ofKind(file, 546, 3);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(int32At(lines[0], 7), 0);
    // The link slot is at 419 here, against 387 in Vantor version 1, and holds 0 for a line
    // without a link.
    EXPECT_EQ(int32At(lines[0], 419), 12);
    EXPECT_EQ(int32At(lines[1], 7), 1001);
    EXPECT_EQ(int32At(lines[1], 419), 0);
    const QList<QByteArray> items = ofKind(file, 546, 4);
    // Four items fit in a record, so 0, 1, 2 and 3 fill the first and 12 starts the second.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(int32At(items[1], 1), 12);  // five items: the second record holds one
    EXPECT_EQ(int32At(items[1], 5), 0);
    const QList<QByteArray> memo = ofKind(file, 546, 6);
    ASSERT_EQ(memo.size(), 2);
    // A piece holds 450 bytes. The two-byte kanji would start at the last of them, so it moves to
    // the second record and a zero fills the place.
    EXPECT_EQ(memo[0].mid(1, 450), QByteArray(449, 'a') + '\0');
    EXPECT_EQ(memo[1].mid(1, 3), toCp932(u"あ"_s) + '\0');
    // Grid columns of the smaller edition only.
    const QByteArray grid = ofKind(file, 546, 5).value(0);
    EXPECT_EQ(grid.mid(1, 5), "fMei\0"_ba);
    EXPECT_EQ(grid.mid(9, 5), "fKin\0"_ba);
    EXPECT_EQ(grid[17], '\0');
}

TEST_F(SiblingFormatsTest, AFailedWriteLeavesTheTargetUnchanged) {
    test::EstimateFixture est(dbm(), kSiblingSource);
    buildFixture(est);
    // The failure comes from a line's value, so the header has already been accepted when the
    // writer gives up.
    est.amountLine(2, u"abc"_s);  // a quantity that is no number
    est.window().Sync();
    writeFile(path(u"a.kv1"_s), "old");
    writeFile(path(u"a.vr1"_s), "old");
    EXPECT_THROW(WriteKorvelFile(path(u"a.kv1"_s), est.window()), AppError);
    EXPECT_THROW(WriteVantorV1(path(u"a.vr1"_s), est.window()), AppError);
    // The old content must still be there, so a writer may not empty or replace the target before
    // all records are made.
    EXPECT_EQ(readAll(path(u"a.kv1"_s)), "old");
    EXPECT_EQ(readAll(path(u"a.vr1"_s)), "old");
}

TEST_F(SiblingFormatsTest, EveryLayoutFieldLiesInsideItsRecordWithoutOverlaps) {
    for (const FormatLayout* format : SiblingLayouts()) {
        for (const RecordLayout* kind : format->kinds) {
            // A version that lacks a record kind has a null entry in its place.
            if (!kind) continue;
            // Collected anew for each kind, because every kind lays out the whole record for
            // itself.
            std::vector<std::pair<int, int>> spans;
            for (const LayoutField& f : kind->fields) {
                // The entries of one field stand side by side, so a 4-byte field at 1 with two
                // entries ends at 9.
                const int end = f.offset + f.width * kind->entries;
                // Offset 0 belongs to the kind byte.
                EXPECT_GE(f.offset, 1) << format->name << " " << f.name;
                EXPECT_LE(end, format->recordSize) << format->name << " " << f.name;
                // The writer's and the import's field share their slot on purpose.
                if (!f.has(kImport) || std::strcmp(f.name, "fBuMei") != 0)
                    for (int e = 0; e < kind->entries; ++e)
                        spans.push_back({f.offset + e * f.width, f.offset + (e + 1) * f.width});
            }
            // Once sorted by start, only neighbours need comparing. Spans 1-5 and 5-7 may touch;
            // 1-5 and 4-6 would fail.
            std::sort(spans.begin(), spans.end());
            for (size_t i = 1; i < spans.size(); ++i)
                EXPECT_LE(spans[i - 1].second, spans[i].first)
                    << format->name << " kind " << int(kind->kind) << " at " << spans[i].first;
        }
    }
}

}  // namespace
