// The estimate file writer and reader against the work tables of a running data module.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/BulkWrite.h"
#include "db/Database.h"
#include "db/Projection.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "platform/ScopeExit.h"
#include "store/Qeio8.h"
#include "store/Qeio8Records.h"
#include "store/Qeio8_Fields.h"
#include "store/StoreSteps.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "support/QtPrint.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::bytesOfSize;
using test::readAll;
using test::writeFile;

using test::AppendRow;
using test::FakeEstimate;
using Values = test::FieldValues;

// Pictures are compared by their head.
QStringList rowsOf(db::Table& source, const QString& key, bool emptyAsNull = false) {
    // The strings carry no fMisNo, as the literal expected rows further down show, so the rows of
    // one estimate stored under two different keys compare equal.
    return test::RowsOf(source, key, emptyAsNull, 40);
}

// The kinds (and tags) of a file's records in order, runs of one kind counted once.
QStringList kindsOf(const QByteArray& file) {
    // Two item records in a row give a single "4", so the expected lists do not change with the
    // number of records in a run. Tagged records count as different kinds when their tags differ,
    // so "8:ren" followed by "8:rep" stays two entries.
    QStringList kinds;
    EstimateFileWalker walker(file);
    EstimateBlock b;
    while (walker.next(b)) {
        QString k = QString::number(b.kind);
        if (b.kind == rkTagged) k += u':' + QString::fromLatin1(b.tagText);
        if (kinds.isEmpty() || kinds.last() != k) kinds << k;
    }
    return kinds;
}

// The helpers append rows to the tables of FrmDbm under an estimate key, and writeFrom turns them
// into a file in mDir. A test then reads that file back under another key and compares rows, or
// looks at the bytes. Tests that expect a refusal also check that the reading key has no rows
// left.
class Qeio8Test : public test::DataModuleTest {
  protected:
    // Whether a key is registered here decides if the reader stores a grid. Reading under "zzz"
    // has to leave TblGrd without rows for it, while reading under "FrmMis" has to fill it.
    void SetUp() override {
        DataModuleTest::SetUp();
        // The keys of estimate windows; "zzz" and "B" are not.
        for (const QString& key : {u"FrmMis"_s, u"FrmMis_1"_s, u"FrmMis_2"_s})
            FrmDbm->OpenEstimates.OpenAs(key);
    }
    // The folder comes from the program's ini file at each call, so the layout file that
    // addRichEstimate puts there is found through the same setting.
    QString repDir() {
        return IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"RepDir"_s, {});
    }
    QString path(const QString& name) { return mDir.filePath(name); }

    // Some fields are left out and must stay so: ReadSetsTheHeaderAsWritten checks what the reader
    // makes of an unset fRoumu2, fPrDate and fPrtColor2. The default fPHyo of "2" is also used, as
    // the display pattern expected in a backup copy.
    void addHeader(const QString& key, const Values& extra = {}) {
        Values v = {
            {u"fMisNo"_s, key},
            {u"fMisNo2"_s, u"No.2024-001"_s},
            {u"fNengo1"_s, u"令和"_s},
            {u"fYY1"_s, 2024},
            {u"fWa1"_s, 6},
            {u"fMM1"_s, 5},
            {u"fDD1"_s, 17},
            {u"fTeiCD"_s, u"12"_s},
            {u"fTei1"_s, u"株式会社ﾃｽﾄ建設"_s},
            {u"fTei2"_s, u"御中"_s},
            {u"fHKu"_s, u"2"_s},
            {u"fTRitsu"_s, 10},
            {u"fHasu"_s, 1},
            {u"fKMei"_s, u"本社改修工事"_s},
            {u"fTanCD"_s, u"3"_s},
            {u"fTMei"_s, u"山田太郎"_s},
            {u"fPHyo"_s, u"2"_s},
            {u"fSyaCD"_s, 1},
            {u"fGrpCD"_s, 4},
            {u"fGrpMei"_s, u"第一営業部"_s},
            {u"fKinHa"_s, 1},
            {u"fTaniPer"_s, 2},
            {u"fRekiKu"_s, u"W"_s},
            {u"fPrtOp"_s, u"ABC"_s},
            {u"fPrtColor1"_s, 255},
            {u"fHyodai"_s, u"御見積書"_s},
            {u"fJyuKu"_s, u"2"_s},
            {u"fZSyori"_s, u"1"_s},
            {u"fZRitsu"_s, 10},
            {u"fZHasu"_s, u"1"_s},
            {u"fJyo2"_s, u"現金"_s},
            {u"fKigen"_s, u"30日"_s},
            {u"fRoumu1"_s, u"1.25"_s},
            {u"fRoumu3"_s, u"0.8"_s},
            {u"fPPatS1"_s, true},
            {u"fPPatS3"_s, true},
            {u"fSouKin"_s, 1100000.0},
            {u"fNyukin"_s, 50000.0},
            {u"fCrDate"_s, 45400.5},
            {u"fEdDate"_s, 45401.25},
            {u"fNyuKu"_s, 1},
            {u"fBuKin2"_s, 10.5},
            {u"fTeiKin"_s, 1200000.0},
            {u"fTanKu"_s, u"1"_s},
            {u"fTMail"_s, u"a@example.jp"_s},
            {u"fPrtInd"_s, 3},
            {u"fKeiCD"_s, u"2"_s},
            {u"fKeisyo"_s, u"様"_s},
            {u"fBikou"_s, u"備考"_s},
            {u"fMemo"_s, u"ﾒﾓ"_s},
            {u"fKin"_s, 1000000.0},
            {u"fGenka"_s, 700000.0},
            {u"fZai"_s, 400000.0},
            {u"fTa3Kin"_s, 12.0},
            {u"fTa4Gen"_s, 7.5},
            {u"fZei"_s, 100000.0},
            {u"fPPatNo"_s, u"1"_s},
            {u"fZPatNo"_s, u"2"_s},
        };
        // The extra values go behind the defaults, so a field named in both is set twice and the
        // later value has to win.
        v.insert(v.end(), extra.begin(), extra.end());
        AppendRow(FrmDbm->TblKen, v);
    }

    // Rewrites one text of an existing line through the data module's cursor.
    void setLineText(const QString& key, int kouNo, int gyoNo, const QString& field,
                     const QString& text) {
        // Leaves TblMei open, which bulkChange relies on when it calls FindKey right afterwards. A
        // failed assertion here ends only this helper; the calling test runs on.
        db::Table& mei = FrmDbm->TblMei;
        mei.Open();
        ASSERT_TRUE(mei.FindKey({key, kouNo, gyoNo}));
        mei.Edit();
        mei.FieldByName(field).SetAsString(text);
        mei.Post();
    }
    void addLine(const QString& key, int kouNo, int gyoNo, const Values& extra = {}) {
        Values v = {{u"fMisNo"_s, key},
                    {u"fKouNo"_s, kouNo},
                    {u"fGyoNo"_s, gyoNo},
                    {u"fHinCD"_s, QString::number(1000 + gyoNo)},
                    {u"fGyoKu"_s, 1},
                    {u"fHinsyu"_s, 2},
                    {u"fMei"_s, u"ｺﾝｸﾘｰﾄ打設 "_s + QString::number(gyoNo)},
                    {u"fMSu"_s, u"12.5"_s},
                    {u"fTani"_s, u"m3"_s},
                    {u"fMTan"_s, u"8000"_s},
                    {u"fKin"_s, u"100000"_s},
                    {u"fGen"_s, 70000.0},
                    {u"fZai"_s, 30000.0},
                    {u"fEGen4"_s, 2.5},
                    {u"fDate"_s, 45402.0},
                    {u"fKaMei3"_s, u"仮名"_s},
                    {u"fHinSu"_s, 3.0}};
        v.insert(v.end(), extra.begin(), extra.end());
        AppendRow(FrmDbm->TblMei, v);
    }

    // The values depend on the item number so that mixed-up items show: item 3 gets the total
    // 3000, the flag 1 and the page number 3.
    void addItem(const QString& key, int kouNo, int parent) {
        AppendRow(FrmDbm->TblKbn, {{u"fMisNo"_s, key},
                                   {u"fKouNo"_s, kouNo},
                                   {u"fFLG"_s, kouNo % 2},
                                   {u"fOKouNo"_s, parent},
                                   {u"fTKin"_s, 1000.0 * kouNo},
                                   {u"fPNo"_s, kouNo},
                                   {u"fLayout"_s, 1},
                                   {u"fPrtFlg"_s, 0},
                                   {u"fTEGen4"_s, 0.5}});
    }

    // Every record kind: lines with pictures and texts, a blank row, items, two grid
    // patterns, memos across a piece boundary, report names with an embedded layout file,
    // save history.
    void addRichEstimate(const QString& key) {
        addHeader(key);
        // Item 0 is its own parent and items 1 to 4 have parent 1. Five items fill one item record
        // of three slots and part of a second, so the step from one record to the next is covered.
        for (int k = 0; k <= 4; ++k) addItem(key, k, k == 0 ? 0 : 1);
        addLine(key, 1, 1, {{u"fImage"_s, bytesOfSize(451, 1)}, {u"fURL"_s, u"http://a/1"_s}});
        // The damaged snapshot test finds this picture by its size of 1000 bytes. With another
        // size here its search fails and the test stops at its assertion.
        addLine(key, 1, 2, {{u"fImage"_s, bytesOfSize(1000, 2)}});
        addLine(key, 1, 3, {{u"fHinCD"_s, u""_s}, {u"fURL"_s, u"http://blank"_s}});
        addLine(key, 1, 4, {{u"fURL"_s, u"http://a/4"_s}, {u"fImage"_s, bytesOfSize(452, 3)}});
        // The null QVariant replaces the default "12.5", so one line has no quantity at all.
        addLine(key, 2, 1, {{u"fURL"_s, u"http://a/21"_s}, {u"fMSu"_s, QVariant()}});
        // A tax line loses its cost shares when it is read. They are zero from the start here,
        // since otherwise the file written after a read would differ from the first one.
        addLine(key, 2, 2, {{u"fGyoKu"_s, 4}, {u"fGen"_s, 0.0}, {u"fZai"_s, 0.0}});
        // Twenty columns in all: the first fifteen become pattern 1 with numbers 1 to 15, the
        // other five pattern 2 with numbers 1 to 5. Only index 1, fMSu, is read-only. Setting the
        // flag on fKin would break the byte comparison, because a read turns it off there.
        QStringList names = {u"fMei"_s, u"fMSu"_s, u"fKin"_s};
        for (int i = 0; i < 17; ++i) names << (i % 2 ? u"fTani"_s : u"fBikou"_s);
        for (int i = 0; i < names.size(); ++i)
            AppendRow(FrmDbm->TblGrd, {{u"fMisNo"_s, key},
                                       {u"fPHyo"_s, i < 15 ? 1 : 2},
                                       {u"fNo"_s, i < 15 ? i + 1 : i - 14},
                                       {u"fFldName"_s, names[i]},
                                       {u"fWidth"_s, 40 + i},
                                       {u"fRead"_s, i == 1},
                                       {u"fTAlign"_s, i % 3}});
        // After 799 one-byte letters the first kanji takes bytes 800 and 801 in CP932, which puts
        // a double-byte character right at the boundary.
        AppendRow(FrmDbm->TblMem, {{u"fMisNo"_s, key},
                                   {u"fPage"_s, 0},
                                   {u"fMemo"_s, QString(799, u'a') + u"漢字の続き"_s}});
        AppendRow(FrmDbm->TblMem, {{u"fMisNo"_s, key}, {u"fPage"_s, 1}, {u"fMemo"_s, u"二"_s}});
        AppendRow(FrmDbm->TblRep,
                  {{u"fMisNo"_s, key}, {u"fGyoNo"_s, 1}, {u"fName"_s, u"見積書A"_s}});
        AppendRow(FrmDbm->TblRep, {{u"fMisNo"_s, key}, {u"fGyoNo"_s, 2}, {u"fName"_s, u"内訳"_s}});
        // The folder has to exist before the layout file is written. Only the first of the two
        // report names has such a file, and it is what gives the estimate its "8:rep" record
        // besides the "8:ren" one.
        QDir().mkpath(repDir());
        writeFile(repDir() + u"/見積書A.rp8"_s, bytesOfSize(2000, 7));
        AppendRow(FrmDbm->TblMLog, {{u"fMisNo"_s, key},
                                    {u"fSaveDate"_s, 45400.25},
                                    {u"fPCName"_s, u"PC-01"_s},
                                    {u"fOldFName"_s, u"/home/a/old.tq9"_s},
                                    {u"fKenEdit"_s, true},
                                    {u"fNewMisKu"_s, u"N"_s},
                                    {u"fPrtMis"_s, u"印刷"_s},
                                    {u"fSaveKin"_s, 1000.0},
                                    {u"fDateTime"_s, 45400.5}});
        // This history row sets just the key and the date, so the other columns pass through file
        // and reader as nulls.
        AppendRow(FrmDbm->TblMLog, {{u"fMisNo"_s, key}, {u"fSaveDate"_s, 45401.0}});
    }

    // The tables are joined in a fixed order so that two keys can be compared as one list. The
    // header is not among them: its fPass holds the path of the file read and so differs between
    // two copies. Tests that need it look at TblKen themselves.
    QStringList estimateRows(const QString& key) {
        QStringList all;
        for (db::Table* t : {&FrmDbm->TblMei, &FrmDbm->TblKbn, &FrmDbm->TblMem, &FrmDbm->TblRep,
                             &FrmDbm->TblMLog, &FrmDbm->TblGrd})
            all << rowsOf(*t, key);
        return all;
    }

    // withWindow false: an estimate held in other tables, without a window's state.
    void writeFrom(const QString& key, const QString& fileName, bool withWindow = true) {
        // The window is built in both modes because its cursors supply the rows. With withWindow
        // false only the pointer is null, so the state set here must not reach the file.
        FakeEstimate window(*FrmDbm, key);
        window.state = {1, 2, u"メモ１"_s, u"メモ２"_s, {}};
        WriteEstimateFileV9(fileName, withWindow ? &window : nullptr, window.TblKen(),
                            window.TblMei(), window.TblKbn());
    }

    // Each test runs on a new fixture object and so gets its own empty folder, which goes away
    // with the object. Tests can therefore list the folder and expect exactly their own files.
    QTemporaryDir mDir;
};

// The path is FrmMis to a.tq9, to the rows of FrmMis_1, to b.tq9, to the rows of FrmMis_2. Equal
// files show that the first read lost nothing the writer stores, and equal rows show that the
// second read gave the same result.
TEST_F(Qeio8Test, WriteReadWriteGivesTheSameBytes) {
    addRichEstimate(u"FrmMis"_s);
    writeFrom(u"FrmMis"_s, path(u"a.tq9"_s));
    EstimateEditorState state;
    // The reader returns 900 for a file it has taken and 1 for one it has refused. The editor
    // state does not go into the tables; it comes back through the third argument.
    ASSERT_EQ(ReadEstimateFileV9(path(u"a.tq9"_s), u"FrmMis_1"_s, &state), 900);
    EXPECT_EQ(state.TreeViewSW, 1);
    EXPECT_EQ(state.MeiPatNo, 2);
    EXPECT_EQ(state.gMem1Str, u"メモ１"_s);
    {
        FakeEstimate window(*FrmDbm, u"FrmMis_1"_s);
        // Without the state from the first read the second file would carry different editor bytes
        // in its header, and the comparison below would fail.
        window.state = state;
        WriteEstimateFileV9(path(u"b.tq9"_s), window);
    }
    const QByteArray a = readAll(path(u"a.tq9"_s));
    EXPECT_EQ(a.size() % kEstimateRecordSize, 0);
    EXPECT_TRUE(a == readAll(path(u"b.tq9"_s)));
    ASSERT_EQ(ReadEstimateFileV9(path(u"b.tq9"_s), u"FrmMis_2"_s), 900);
    EXPECT_EQ(estimateRows(u"FrmMis_1"_s), estimateRows(u"FrmMis_2"_s));
    EXPECT_EQ(kindsOf(a), (QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"8:jpg"_s, u"3"_s,
                                       u"8:jpg"_s, u"3"_s, u"8:jpg"_s, u"7"_s, u"3"_s, u"7"_s,
                                       u"4"_s, u"5"_s, u"6"_s, u"8:ren"_s, u"8:rep"_s, u"9"_s}));
}

// Each row of key in source bound once from the full row and once from a scan of the bound
// columns, both encoded: the bytes of every pair. Blank rows (no fHinCD) are not written.
template <class Rec, class Bind, class Encode>
std::vector<std::pair<QByteArray, QByteArray>> encodedBothWays(db::Table& source,
                                                               const QString& key, Bind bind,
                                                               Encode encode) {
    // The same bind function runs with three visitors: ColumnNames collects the columns it asks
    // for, FromFields reads them from the full row, and FromProjection reads them from a scan of
    // just those columns. A column bound differently by one of them shows up as differing bytes.
    db::Table rows(source.GetDatabase(), source.TableName());
    rows.Open();
    rows.SetRange({key}, {key});
    store::FieldCache fields(rows);
    store::FromFields full{fields};
    store::ColumnNames names;
    Rec probe;
    bind(names, probe);
    // The scan can be built only after the names have been collected, since they are its column
    // list.
    db::Projection scan(source.GetDatabase(), source.TableName(), {}, names.names);
    scan.Scan({key}, {key});
    store::FromProjection part{scan};
    std::vector<std::pair<QByteArray, QByteArray>> out;
    for (; !rows.Eof(); rows.Next()) {
        // Both cursors cover the same key range and move one row at a time, blank rows included,
        // because the scan has already advanced before the skip below. If the scan ends early the
        // result is too short, and the callers' size checks fail.
        if (!scan.Next()) break;
        // The item table has no fHinCD, so FindField gives null there and no item is skipped.
        const db::Field* code = rows.FindField(u"fHinCD"_s);
        if (code && code->AsString().trimmed().isEmpty()) continue;
        Rec a, b;
        // Both sources go back to their first column before a row is bound, because the bind
        // function asks for the columns in the same order every time.
        fields.rewind();
        bind(full, a);
        part.rewind();
        bind(part, b);
        out.emplace_back(encode(a), encode(b));
    }
    // The scan must be used up together with the cursor. A row left over here would mean that the
    // two ranges differ.
    EXPECT_FALSE(scan.Next());
    return out;
}

TEST_F(Qeio8Test, RecordsReadThroughAScanAreTheRecordsOfTheFullRow) {
    addRichEstimate(u"FrmMis"_s);
    // Stored values the two reads could take differently: padded, wide-blank, empty and null
    // numbers in text fields, texts left null, big and negative doubles, a cut CP932 text.
    addLine(u"FrmMis"_s, 3, 1,
            {{u"fMSu"_s, u" 3.5 "_s},
             {u"fGSu"_s, u"　"_s},
             {u"fKin"_s, u""_s},
             {u"fMTan"_s, u"-0.0001"_s},
             {u"fMGen"_s, QVariant()},
             {u"fMei"_s, QVariant()},
             {u"fHinSu"_s, 1e15},
             {u"fRitsu1"_s, -2.5},
             {u"fKake"_s, 0.333333333333333},
             {u"fTanStr"_s, u"㎡当り"_s},
             {u"fBikou"_s, QString(60, u'漢')}});
    addLine(u"FrmMis"_s, 3, 2, {{u"fDate"_s, QVariant()}, {u"fHinsyu"_s, QVariant()}});
    AppendRow(FrmDbm->TblKbn, {{u"fMisNo"_s, u"FrmMis"_s},
                               {u"fKouNo"_s, 9},
                               {u"fOKouNo"_s, 0},
                               {u"fTKin"_s, -0.5},
                               {u"fTEGen4"_s, 123456789.125}});
    const auto line = [](const LineRec& r) {
        QByteArray out;
        AppendRecord(out, r);
        return out;
    };
    // A record holds several items, so each slot is encoded alone to compare items one by one.
    const auto item = [](const ItemSlot& r) {
        QByteArray out;
        AppendItemRecords(out, {r});
        return out;
    };
    const auto lines = encodedBothWays<LineRec>(
        FrmDbm->TblMei, u"FrmMis"_s, [](auto& v, auto& r) { store::BindLine(v, r); }, line);
    const auto items = encodedBothWays<ItemSlot>(
        FrmDbm->TblKbn, u"FrmMis"_s, [](auto& v, auto& r) { store::BindItem(v, r); }, item);
    // The rich estimate has six lines, one of them blank, which leaves five, and two more are
    // added above. Its five items and the added item 9 make six.
    ASSERT_EQ(lines.size(), 7u);
    ASSERT_EQ(items.size(), 6u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].first == lines[i].second) << "line " << i;
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_TRUE(items[i].first == items[i].second) << "item " << i;
}

// The reader inserts lines without the cursor; the undo restore appends them through it. Both
// must give the same rows and refuse the same values with the same message.
TEST_F(Qeio8Test, LinesInsertedInBulkAreTheRowsTheCursorAppends) {
    // Builds a line of item 1 in which everything the callback does not set keeps the record's
    // initial value.
    const auto rec = [](int gyo, const std::function<void(LineRec&)>& set) {
        LineRec r;
        r.fKouNo = 1;
        r.fGyoNo = int16_t(gyo);
        set(r);
        return r;
    };
    const std::vector<LineRec> lines = {
        rec(1, [](LineRec&) {}),  // every optional value missing, every text empty
        rec(2,
            [](LineRec& r) {
                r.fHinCD = 1001;
                r.fGyoKu = 1;
                r.fHinsyu = 9901;
                r.fHinban = u"ABC-1"_s;
                r.fMei = QString(60, u'漢');  // cut to the field at a character boundary
                r.fMSu = 3.5;
                r.fGSu = -0.0001;
                r.fKake = 0.333333333333333;
                r.fMTan = 12345.6789;
                r.fMGen = 0.0;
                r.fKin = 1e9;
                r.fGen = -2.5;
                r.fZai = 1e15;
                r.fEGen4 = 123456789.125;
                r.fTani = u"㎡"_s;
                r.fTanStr = u"㎡当り"_s;
                r.fRitsu1 = -32768;
                r.fKake1 = 127;
                r.fDate = 45000.5;
                r.fKaMei[5] = u"ｶﾅ"_s;
                r.fHinSu = 7;
            }),
        rec(3,
            [](LineRec& r) {
                r.fHinCD = -5;
                r.fMSu = 0.1 + 0.2;
                r.fKin = 1e-12;
            }),
    };
    // Stores the records under the key in one of two ways, through the cursor or in bulk. Inside
    // this test the name hides the helper that reads a file.
    const auto readAll = [&](const QString& key, bool bulk, const std::vector<LineRec>& recs) {
        db::Transaction tx(FrmDbm->DbPrv);
        // Only the bulk way needs the hold, hence the optional. It is opened inside the
        // transaction and committed before it. When a read throws, neither commit is reached,
        // which is how a refused line leaves no row.
        std::optional<db::BulkWrite> hold;
        if (bulk) hold.emplace(FrmDbm->DbPrv, QStringList{u"M9MEISAI.DB"_s});
        auto cursor = store::OwnCursor(FrmDbm->TblMei);
        store::LineReader reader(*cursor);
        if (bulk) reader.insertInBulk(key);
        for (const LineRec& r : recs) reader.read(key, r);
        if (hold) hold->Commit();
        tx.Commit();
    };
    readAll(u"C"_s, false, lines);
    readAll(u"B"_s, true, lines);
    const QStringList appended = rowsOf(FrmDbm->TblMei, u"C"_s);
    // Checked first, so that two empty lists cannot pass as equal below.
    ASSERT_EQ(appended.size(), 3);
    EXPECT_EQ(rowsOf(FrmDbm->TblMei, u"B"_s), appended);

    // A number too wide for its text field: the same refusal, and no row stays.
    const auto refusal = [&](const QString& key, bool bulk) {
        // Gives the text of the refusal, or a marker if the value was accepted. The check against
        // the marker below keeps two accepted values from counting as the same message.
        try {
            readAll(key, bulk, {rec(1, [](LineRec& r) { r.fKin = 1e30; })});
        } catch (const AppError& e) {
            return e.message();
        }
        return u"<accepted>"_s;
    };
    const QString message = refusal(u"D"_s, false);
    EXPECT_NE(message, u"<accepted>"_s);
    EXPECT_EQ(refusal(u"E"_s, true), message);
    EXPECT_TRUE(rowsOf(FrmDbm->TblMei, u"E"_s).isEmpty());
}

// Lines read several to a statement are the rows the cursor appends, in short and full groups;
// a picture goes onto the line read last and a long text onto its line while their group is
// not yet written; at a refused line the lines before it are written, none after, with the
// cursor's message.
TEST_F(Qeio8Test, LinesReadInGroupsAreTheRowsTheCursorAppends) {
    constexpr int g = db::BulkInsert::kGroup;
    const auto line = [](int gyo) {
        LineRec r;
        r.fKouNo = int16_t(1 + gyo % 3);
        r.fGyoNo = int16_t(gyo);
        r.fHinCD = gyo % 4 ? 1000 + gyo : 0;
        r.fGyoKu = int8_t(gyo % 5 == 0 ? 4 : gyo % 2);  // tax lines carry no cost shares
        r.fMei = QString(gyo % 30 + 1, u'漢');             // past the field's bytes from 20 on
        if (gyo % 3) r.fMSu = gyo * 0.25;
        if (gyo % 7) r.fKin = gyo * 1000.5;
        r.fGen = -gyo;
        r.fZai = gyo * 3.0;
        r.fTani = gyo % 2 ? u"㎡"_s : QString();
        r.fKaMei[size_t(gyo % 6)] = u"ｶﾅ"_s;
        return r;
    };
    // The index refusedAt counts from 0 and is therefore also the number of lines before the
    // refused one, which is the number of rows that must be kept.
    struct Case {
        const char* what;
        int lines;
        int refusedAt;  // -1: none
        bool picture;   // onto the last line, then a long text onto the first
    };
    // The sizes lie around the group size g: below it, exactly on it, and past two full groups. In
    // the last case the refused line has index g and opens the second group, so nothing is waiting
    // when it arrives.
    const Case cases[] = {
        {"one line", 1, -1, true},
        {"a short group", g - 1, -1, false},
        {"a full group", g, -1, true},
        {"two groups and a short one", 2 * g + 3, -1, true},
        {"a refused line in the second group", 2 * g + 3, g + 2, false},
        {"a refused line first in a group", 2 * g, g, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The arrays are indexed by the loop's bool: 0 is the result of the cursor, 1 that of the
        // groups.
        QString said[2];
        QStringList rows[2];
        int kept[2] = {0, 0};
        for (const bool group : {false, true}) {
            const QString key = group ? u"G"_s : u"C"_s;
            db::Transaction tx(FrmDbm->DbPrv);
            db::BulkWrite hold(FrmDbm->DbPrv, QStringList{u"M9MEISAI.DB"_s});
            auto cursor = store::OwnCursor(FrmDbm->TblMei);
            store::LineReader reader(*cursor);
            if (group) reader.insertInGroups(key);
            try {
                for (int k = 0; k < c.lines; ++k) {
                    LineRec r = line(k + 1);
                    if (k == c.refusedAt) r.fKin = 1e30;
                    reader.read(key, r);
                }
                if (c.picture) {
                    // The picture call names no line and goes onto the one read last. The text
                    // names its line: the first has gyo 1 and so item 1 + 1 % 3 = 2, which gives
                    // the 2 and 1 passed here.
                    reader.readImage(bytesOfSize(500, 7));
                    reader.readText(key, {2, 1, u"fURL"_s, u"http://a/1"_s});
                }
                // A group that is not full stays with the reader until it is flushed. Without this
                // call the case of one line would find no row.
                reader.flush();
            } catch (const AppError& e) {
                said[group] = e.message();
                // The transaction is still committed after a refusal, so the count below sees
                // exactly what a refused line leaves behind.
                reader.flush();
            }
            // A separate cursor counts the rows while the reader still exists and before the
            // commit, so the lines must already be in the table at this point.
            auto check = store::OwnCursor(FrmDbm->TblMei);
            check->SetRange({key}, {key});
            kept[group] = check->RecordCount();
            hold.Commit();
            tx.Commit();
            rows[group] = rowsOf(FrmDbm->TblMei, key);
        }
        EXPECT_EQ(said[1], said[0]);
        // No message may appear without a refused line, and one must appear with it. Comparing the
        // two messages alone would also pass if neither way refused anything.
        EXPECT_EQ(said[1].isEmpty(), c.refusedAt < 0);
        EXPECT_EQ(kept[1], c.refusedAt < 0 ? c.lines : c.refusedAt);
        EXPECT_EQ(kept[1], kept[0]);
        EXPECT_EQ(rows[1], rows[0]);
        if (c.picture) {
            // The picture must be on one line only, so all the others show null. With a single
            // line that makes 0 nulls.
            EXPECT_EQ(rows[1].filter(u"fImage=<null>"_s).size(), c.lines - 1);
            EXPECT_EQ(rows[1].filter(u"fURL=http://a/1"_s).size(), 1);
        }
        // The next case uses the same two keys and line numbers, so the rows of this one must be
        // gone before it starts.
        for (const QString& key : {u"G"_s, u"C"_s}) {
            db::Transaction tx(FrmDbm->DbPrv);
            auto t = store::OwnCursor(FrmDbm->TblMei);
            t->SetRange({key}, {key});
            t->DeleteRange();
            tx.Commit();
        }
    }
}

TEST_F(Qeio8Test, ReadSetsTheHeaderAsWritten) {
    addRichEstimate(u"FrmMis"_s);
    writeFrom(u"FrmMis"_s, path(u"a.tq9"_s));
    ASSERT_EQ(ReadEstimateFileV9(path(u"a.tq9"_s), u"zzz"_s), 900);
    db::Table& ken = FrmDbm->TblKen;
    ken.Open();
    ASSERT_TRUE(ken.FindKey({u"zzz"_s}));
    EXPECT_EQ(ken.FieldByName(u"fTei1"_s).AsString(), u"株式会社ﾃｽﾄ建設"_s);
    EXPECT_EQ(ken.FieldByName(u"fJyuKu"_s).AsString(), u"2"_s);
    EXPECT_EQ(ken.FieldByName(u"fRoumu1"_s).AsFloat(), 1.25);
    // The header never set fRoumu2, and both a null and a 0 are accepted as unset. The colour
    // below was not set either and must come back as kNoColor, not as 0.
    EXPECT_TRUE(ken.FieldByName(u"fRoumu2"_s).IsNull() ||
                ken.FieldByName(u"fRoumu2"_s).AsFloat() == 0);
    EXPECT_TRUE(ken.FieldByName(u"fPrDate"_s).IsNull());  // stored 0: no date
    EXPECT_EQ(ken.FieldByName(u"fPrtColor2"_s).AsInteger(), kNoColor);
    // The header remembers the path of the file it was read from, not the path it may have been
    // stored under before.
    EXPECT_EQ(ken.FieldByName(u"fPass"_s).AsString(), path(u"a.tq9"_s));
    EXPECT_TRUE(rowsOf(FrmDbm->TblGrd, u"zzz"_s).isEmpty());  // only windows get a grid
    db::Table& mem = FrmDbm->TblMem;
    mem.Open();
    ASSERT_TRUE(mem.FindKey({u"zzz"_s, 0}));
    EXPECT_EQ(mem.FieldByName(u"fMemo"_s).AsString(), QString(799, u'a') + u"漢字の続き"_s);
}

// Without a window the estimate still has its header, lines and items. The state that writeFrom
// fills in must not show up, so the bytes for it stay zero, and there are no history records of
// kind 9.
TEST_F(Qeio8Test, DetachedModeWritesNoEditorStateAndNoHistory) {
    addRichEstimate(u"FrmMis"_s);
    writeFrom(u"FrmMis"_s, path(u"a.TQ8"_s), false);
    const QByteArray a = readAll(path(u"a.TQ8"_s));
    ASSERT_GE(a.size(), 3 * kEstimateRecordSize);
    EXPECT_EQ(a.mid(592, 3), QByteArray(3, '\0'));    // tree switch, display pattern
    EXPECT_EQ(a.mid(598, 34), QByteArray(34, '\0'));  // memo captions
    // The number is stored in two bytes, low byte first: 801 is 0x21 followed by 0x03, and 0x03 *
    // 256 + 0x21 gives 801 again. The shift binds tighter than the bitwise or, so no parentheses
    // are needed.
    EXPECT_EQ(uint8_t(a[2 * kEstimateRecordSize + 466]) | uint8_t(a[2 * kEstimateRecordSize + 467])
                                                              << 8,
              801);
    EXPECT_FALSE(kindsOf(a).contains(u"9"_s));
}

TEST_F(Qeio8Test, ABadlySizedFileIsRefusedWithoutARow) {
    struct Case {
        const char16_t* name;
        int size;
        const char16_t* message;
    };
    // The version in the message follows the extension, in upper or lower case. The sizes 858 and
    // 860 lie one byte on either side of 859, and the last file is empty.
    const Case cases[] = {{u"x.tq8", 1000, u"TivrelV8のファイルではありません"},
                          {u"x.TQ9", 1000, u"TivrelV9のファイルではありません"},
                          {u"y.tq9", 858, u"TivrelV9のファイルではありません"},
                          {u"z.tq9", 860, u"TivrelV9のファイルではありません"},
                          {u"e.tq9", 0, u"TivrelV9のファイルではありません"}};
    for (const Case& c : cases) {
        const QString file = path(QString::fromUtf16(c.name));
        writeFile(file, QByteArray(c.size, '\3'));
        // The script has to exist before the read, because it takes the message the reader shows.
        // A new one for each case keeps the count at one.
        test::MessageScript messages;
        EXPECT_EQ(ReadEstimateFileV9(file, u"FrmMis"_s), 1) << file.toStdString();
        ASSERT_EQ(messages.shown().size(), 1u) << file.toStdString();
        // The refusal names the file.
        EXPECT_EQ(messages.shown()[0].text,
                  QString::fromUtf16(c.message) + u"\r\n"_s + QDir::toNativeSeparators(file));
        EXPECT_EQ(messages.shown()[0].buttons, MsgButtons::YesOnly);
        EXPECT_TRUE(rowsOf(FrmDbm->TblMei, u"FrmMis"_s).isEmpty()) << file.toStdString();
        EXPECT_TRUE(rowsOf(FrmDbm->TblKen, u"FrmMis"_s).isEmpty()) << file.toStdString();
    }
}

// One field of one record of a good file changed.
struct RecordEdit {
    const char* what;
    int record;
    int offset;
    QByteArray bytes;
    const char16_t* detail;  // part of the detail shown after the file's name
};

// Copies the number's bytes as they lie in memory, to be put over a number in the file. The
// integer helpers below do the same; the file keeps its integers low byte first.
QByteArray doubleBytes(double d) {
    return QByteArray(reinterpret_cast<const char*>(&d), sizeof d);
}
QByteArray int32Bytes(qint32 v) {
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

QByteArray int16Bytes(int16_t v) {
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

TEST_F(Qeio8Test, ADamagedFileIsRefusedByNameWithWhatIsWrongAndLeavesNoRow) {
    addRichEstimate(u"A"_s);
    writeFrom(u"A"_s, path(u"a.tq9"_s));
    const QByteArray good = readAll(path(u"a.tq9"_s));
    // Records: 0-2 the header, 3 line 1-1, 4 its picture, 5 line 1-2 ...; items 0-2 in the
    // first item record, 3 and 4 in the second.
    int itemRecord = 0;
    {
        // Lines, pictures and texts come before the items, so the position of the first item
        // record is looked up instead of being a constant. 0 can mean "not found yet" because
        // record 0 belongs to the header.
        EstimateFileWalker walker(good);
        EstimateBlock b;
        while (walker.next(b))
            if (b.kind == rkItem && itemRecord == 0) itemRecord = b.index;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // In an item record the numbers start at byte 1 and the parents at byte 10, two bytes a slot,
    // and the totals at byte 16, eight bytes a slot. So 16 + 8 is the total of the second slot,
    // reported as fTKin[1]. The message about the picture counts records from 1: record 4 here is
    // called 5 there.
    const RecordEdit edits[] = {
        {"NaN amount", 3, 235, doubleBytes(nan),
         u"'nan' はフィールド 'fKin' の金額として正しくありません"},
        {"infinite price", 3, 187, doubleBytes(-inf), u"フィールド 'fMTan'"},
        {"beyond currency", 1, 191, doubleBytes(1e15), u"フィールド 'fSouKin'"},
        {"item total", itemRecord, 16 + 8, doubleBytes(nan), u"フィールド 'fTKin[1]'"},
        {"item number", itemRecord, 1 + 2, int16Bytes(1000), u"工事項目番号 1000 が"},
        {"negative item", itemRecord, 1 + 4, int16Bytes(-5), u"工事項目番号 -5 が"},
        {"parent", itemRecord, 10 + 2, int16Bytes(1001), u"親項目 1001 が"},
        {"line item", 3, 1, int16Bytes(32767), u"工事項目 32767 が 0～999 の範囲外"},
        {"duplicate line", 5, 3, int16Bytes(1), u"工事項目 1 の明細 1 が重複しています"},
        {"duplicate item", itemRecord, 1 + 2, int16Bytes(2), u"工事項目 2 が重複しています"},
        {"second header", 3, 0, QByteArray(1, '\0'), u"見積ヘッダーが２つあります"},
        // A picture that claims more than the file holds would swallow the lines after it.
        {"picture past the end", 4, 6, int32Bytes(0x7fffffff),
         u"レコード 5: 画像の大きさ 2147483647 バイトがファイルの終わりを越えています"},
    };
    int n = 0;
    for (const RecordEdit& e : edits) {
        QByteArray bad = good;
        bad.replace(qsizetype(e.record) * kEstimateRecordSize + e.offset, e.bytes.size(), e.bytes);
        // Each damaged file gets its own name, so the name in the message proves that it speaks of
        // this file.
        const QString file = path(u"bad%1.tq9"_s.arg(++n));
        writeFile(file, bad);
        test::MessageScript messages;
        EXPECT_EQ(ReadEstimateFileV9(file, u"FrmMis_2"_s), 1) << e.what;
        ASSERT_EQ(messages.shown().size(), 1u) << e.what;
        const QStringList text = messages.shown()[0].text.split(u"\r\n"_s);
        ASSERT_EQ(text.size(), 3) << e.what;
        EXPECT_EQ(text[0], u"TivrelV9のファイルではありません"_s);
        EXPECT_EQ(text[1], file);
        EXPECT_TRUE(text[2].contains(QString::fromUtf16(e.detail)))
            << e.what << ": " << text[2].toStdString();
        EXPECT_EQ(messages.shown()[0].buttons, MsgButtons::YesOnly);
        // The damaged items stand behind good lines in the file, so this also shows that lines
        // already read do not stay when a later record is refused.
        EXPECT_TRUE(estimateRows(u"FrmMis_2"_s).isEmpty()) << e.what;
        EXPECT_TRUE(rowsOf(FrmDbm->TblKen, u"FrmMis_2"_s).isEmpty()) << e.what;
    }
    // A report-slot number that is no number.
    {
        // In the list of report names each entry starts with a slot number of three digits. The
        // search finds the entry of slot 2 together with the line break before it, and at + 2
        // steps over that break. Three characters replace three, so the length stays the same.
        QByteArray bad = good;
        const qsizetype at = bad.indexOf("\r\n002");
        ASSERT_GT(at, 0);
        bad.replace(at + 2, 3, "ab2");
        writeFile(path(u"ren.tq9"_s), bad);
        test::MessageScript messages;
        EXPECT_EQ(ReadEstimateFileV9(path(u"ren.tq9"_s), u"FrmMis_2"_s), 1);
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_TRUE(messages.shown()[0].text.endsWith(u"'ab2' は整数として正しくありません"_s))
            << messages.shown()[0].text.toStdString();
        EXPECT_TRUE(estimateRows(u"FrmMis_2"_s).isEmpty());
    }
    // The undamaged file is still taken under the same key, so the refusals came from the edits,
    // and none of them left anything that stops a later read.
    EXPECT_EQ(ReadEstimateFileV9(path(u"a.tq9"_s), u"FrmMis_2"_s), 900);
}

TEST_F(Qeio8Test, AFileChangedDuringTheReadIsRefusedAndLeavesNoRow) {
    addRichEstimate(u"A"_s);
    writeFrom(u"A"_s, path(u"a.tq9"_s));
    const qint64 size = QFileInfo(path(u"a.tq9"_s)).size();
    struct Case {
        const char* what;
        qint64 newSize;
    };
    for (const Case c :
         {Case{"cut short", size - kEstimateRecordSize}, Case{"grown", size + 859}}) {
        // QFile::copy does not overwrite an existing file, so the copy of the previous case is
        // removed first.
        QFile::remove(path(u"b.tq9"_s));
        QFile::copy(path(u"a.tq9"_s), path(u"b.tq9"_s));
        // Another computer resizes the file after the first line has been stored.
        storeSteps().readerStep = [&](const EstimateBlock& b) {
            if (b.kind != rkLine) return;
            QFile other(path(u"b.tq9"_s));
            ASSERT_TRUE(other.open(QIODevice::ReadWrite));
            other.resize(c.newSize);
            storeSteps().readerStep = nullptr;
        };
        test::MessageScript messages;
        EXPECT_EQ(ReadEstimateFileV9(path(u"b.tq9"_s), u"FrmMis_2"_s), 1) << c.what;
        // Clears the hook even if no line was reached, so that it cannot act in a later read.
        storeSteps().readerStep = nullptr;
        ASSERT_EQ(messages.shown().size(), 1u) << c.what;
        EXPECT_EQ(messages.shown()[0].text, u"TivrelV9のファイルではありません\r\n"_s +
                                                path(u"b.tq9"_s) +
                                                u"\r\n読み込み中にファイルが変更されました"_s);
        EXPECT_TRUE(estimateRows(u"FrmMis_2"_s).isEmpty()) << c.what;
        EXPECT_TRUE(rowsOf(FrmDbm->TblKen, u"FrmMis_2"_s).isEmpty()) << c.what;
    }
}

// One row is longer than a memo record can hold, so the writer splits it and the reader has to
// join the pieces again, separately for each page.
TEST_F(Qeio8Test, ManyMemoPiecesJoinIntoOneRowAPage) {
    addHeader(u"A"_s);
    addItem(u"A"_s, 0, 0);
    // Page 0: 40 pieces, a double-byte character cut at every boundary; page 1: one piece.
    QString page0;
    for (int i = 0; i < 40; ++i) page0 += QString(799, u'x') + u"漢"_s;
    page0 += u"終わり"_s;
    // Each round adds 799 one-byte letters and one two-byte character, 801 bytes. The three
    // closing characters add 6, which makes 32046 bytes.
    ASSERT_EQ(toCp932(page0).size(), 40 * 801 + 6);
    AppendRow(FrmDbm->TblMem, {{u"fMisNo"_s, u"A"_s}, {u"fPage"_s, 0}, {u"fMemo"_s, page0}});
    AppendRow(FrmDbm->TblMem, {{u"fMisNo"_s, u"A"_s}, {u"fPage"_s, 1}, {u"fMemo"_s, u"二頁"_s}});
    writeFrom(u"A"_s, path(u"a.tq9"_s));
    ASSERT_EQ(ReadEstimateFileV9(path(u"a.tq9"_s), u"B"_s), 900);
    db::Table mem(FrmDbm->DbPrv, u"M9memo.db"_s);
    mem.Open();
    mem.SetRange({u"B"_s}, {u"B"_s});
    EXPECT_EQ(mem.RecordCount(), 2);
    ASSERT_TRUE(mem.FindKey({u"B"_s, 0}));
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of 32000 bytes.
    EXPECT_TRUE(mem.FieldByName(u"fMemo"_s).AsString() == page0);
    ASSERT_TRUE(mem.FindKey({u"B"_s, 1}));
    EXPECT_EQ(mem.FieldByName(u"fMemo"_s).AsString(), u"二頁"_s);
}

TEST_F(Qeio8Test, ATaxLineIsReadWithoutCostShares) {
    addHeader(u"A"_s);
    addItem(u"A"_s, 0, 0);
    addLine(u"A"_s, 1, 1,
            {{u"fGyoKu"_s, 4}, {u"fGen"_s, 9.0}, {u"fZai"_s, 8.0}, {u"fEGen2"_s, 7.0}});
    writeFrom(u"A"_s, path(u"a.tq9"_s));
    ASSERT_EQ(ReadEstimateFileV9(path(u"a.tq9"_s), u"B"_s), 900);
    db::Table& mei = FrmDbm->TblMei;
    mei.Open();
    ASSERT_TRUE(mei.FindKey({u"B"_s, 1, 1}));
    // These three had values in the source (9, 8 and 7) and must come back as 0. The default 2.5
    // in fEGen4 is not among the shares that are dropped and has to survive.
    for (const char16_t* name : {u"fGen", u"fZai", u"fEGen2"})
        EXPECT_EQ(mei.FieldByName(QString::fromUtf16(name)).AsFloat(), 0)
            << QString::fromUtf16(name).toStdString();
    EXPECT_EQ(mei.FieldByName(u"fEGen4"_s).AsFloat(), 2.5);
    EXPECT_EQ(mei.FieldByName(u"fSHin"_s).AsInteger(), 1001);
}

TEST_F(Qeio8Test, AGridPatternEndsWithTheFileAndKinIsNeverReadOnly) {
    addHeader(u"A"_s);
    AppendRow(FrmDbm->TblGrd, {{u"fMisNo"_s, u"A"_s},
                               {u"fPHyo"_s, 1},
                               {u"fNo"_s, 1},
                               {u"fFldName"_s, u"fKin"_s},
                               {u"fRead"_s, true}});
    AppendRow(FrmDbm->TblGrd,
              {{u"fMisNo"_s, u"A"_s}, {u"fPHyo"_s, 2}, {u"fNo"_s, 1}, {u"fFldName"_s, u"fMei"_s}});
    writeFrom(u"A"_s, path(u"a.tq9"_s));
    // Stale rows under the reading key: pattern 1 has three columns, the file one.
    for (int no = 1; no <= 3; ++no)
        AppendRow(FrmDbm->TblGrd, {{u"fMisNo"_s, u"FrmMis"_s},
                                   {u"fPHyo"_s, 1},
                                   {u"fNo"_s, no},
                                   {u"fFldName"_s, u"fTani"_s}});
    // A column that is no column kind is not taken; a width of 0 is the kind's default.
    QByteArray file = readAll(path(u"a.tq9"_s));
    // The length 5 is given explicitly because the text contains a zero byte, which would
    // otherwise end it. Taking the zero along matches the whole name, and the equal length leaves
    // the rest of the record in place.
    file.replace(QByteArray("fMei\0", 5), QByteArray("fXyz\0", 5));
    writeFile(path(u"a.tq9"_s), file);
    ASSERT_EQ(ReadEstimateFileV9(path(u"a.tq9"_s), u"FrmMis"_s), 900);
    // One row is left: the old rows 2 and 3 are gone although the file has no columns for them,
    // pattern 2 lost its only column with the unknown name, fKin is no longer read-only, and its
    // missing width became 70.
    EXPECT_EQ(rowsOf(FrmDbm->TblGrd, u"FrmMis"_s),
              (QStringList{u"fPHyo=1|fNo=1|fFldName=fKin|fWidth=70|fRead=False|fCColor=<null>|"
                           u"fFColor=<null>|fTAlign=0"_s}));
}

// Slots 0 and 11 lie outside the range, and slot 4 is a valid number with a path in its name. Only
// slot 5 may arrive, and the bad entries must not make the reader refuse the file.
TEST_F(Qeio8Test, ReportNamesOutsideTheSlotsOrWithAPathAreIgnored) {
    addHeader(u"A"_s);
    AppendRow(FrmDbm->TblRep, {{u"fMisNo"_s, u"A"_s}, {u"fGyoNo"_s, 0}, {u"fName"_s, u"zero"_s}});
    AppendRow(FrmDbm->TblRep, {{u"fMisNo"_s, u"A"_s}, {u"fGyoNo"_s, 4}, {u"fName"_s, u"../x"_s}});
    AppendRow(FrmDbm->TblRep, {{u"fMisNo"_s, u"A"_s}, {u"fGyoNo"_s, 5}, {u"fName"_s, u"良い"_s}});
    AppendRow(FrmDbm->TblRep, {{u"fMisNo"_s, u"A"_s}, {u"fGyoNo"_s, 11}, {u"fName"_s, u"11"_s}});
    writeFrom(u"A"_s, path(u"a.tq9"_s));
    ASSERT_EQ(ReadEstimateFileV9(path(u"a.tq9"_s), u"B"_s), 900);
    EXPECT_EQ(rowsOf(FrmDbm->TblRep, u"B"_s), (QStringList{u"fGyoNo=5|fName=良い"_s}));
}

TEST_F(Qeio8Test, AFailedWriteLeavesTheOldFileAndSaysSo) {
    addHeader(u"A"_s);
    addItem(u"A"_s, 0, 0);
    addLine(u"A"_s, 1, 1, {{u"fMSu"_s, u"12,5"_s}});  // not a number: the write stops
    const QString target = path(u"a.tq9"_s);
    writeFile(target, "old");
    EXPECT_THROW(writeFrom(u"A"_s, target), AppError);
    EXPECT_EQ(readAll(target), QByteArray("old"));
    // Besides the unchanged old file nothing may remain, so the work file of the stopped write is
    // gone as well.
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), QStringList{u"a.tq9"_s});

    // The line is a number again, so the two failures that follow can come only from the file
    // system.
    setLineText(u"A"_s, 1, 1, u"fMSu"_s, u"12.5"_s);
    // Renaming over a file needs write permission on the folder, not on the file, so the system
    // alone would let a save replace a read-only target. The writer has to refuse by itself.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    EXPECT_THROW(writeFrom(u"A"_s, target), AppError);
    EXPECT_EQ(readAll(target), QByteArray("old"));
    EXPECT_THROW(writeFrom(u"A"_s, path(u"missing/a.tq9"_s)), AppError);
}

TEST_F(Qeio8Test, ASaveReplacesTheWorkFileAKilledSaveLeftAndWaitsForNoOtherSave) {
    addHeader(u"A"_s);
    addItem(u"A"_s, 0, 0);
    const QString target = path(u"a.tq9"_s);
    writeFile(target, "old");
    // Only the owner may read and write the old file. The new file takes its place through a
    // rename and would have default permissions unless they were carried over, which the check for
    // 0600 covers.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    writeFile(target + u".tmp"_s, QByteArray(5000, 'x'));  // a save killed half way
    writeFrom(u"A"_s, target);
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), QStringList{u"a.tq9"_s});
    // Three header records and one item record. The 5000 bytes of the old work file must not show
    // through behind them.
    EXPECT_EQ(QFileInfo(target).size(), 3 * kEstimateRecordSize + kEstimateRecordSize);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Another program saving the same file holds its work file.
    QFile other(target + u".tmp"_s);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // A flock lock belongs to the opened file, not to the process, so this second descriptor
    // within the test blocks the save just as another program would.
    ASSERT_EQ(::flock(other.handle(), LOCK_EX | LOCK_NB), 0);
    const QByteArray saved = readAll(target);
    EXPECT_THROW(writeFrom(u"A"_s, target), AppError);
    EXPECT_EQ(readAll(target), saved);
    // The refused save must not remove the work file either, since the other program is still
    // writing it.
    EXPECT_TRUE(QFileInfo::exists(target + u".tmp"_s));
}

// Two saves of one file, the second opening its work file before the first renames it over
// the target: whatever the second does next, the target is one whole version at every moment.
TEST_F(Qeio8Test, ASaveThatOpenedTheWorkFileBeforeAnotherSaveRenamedItNeverWritesTheTarget) {
    const QString target = path(u"a.tq9"_s);
    const QByteArray first(3 * kEstimateRecordSize, 'A'), second(2 * kEstimateRecordSize, 'B');
    struct Case {
        const char* name;
        bool secondCommits;
        QByteArray after;
    };
    for (const Case& c : {Case{"commits", true, second}, Case{"gives up", false, first}}) {
        SCOPED_TRACE(c.name);
        writeFile(target, "old");
        bool ran = false;
        // The hook runs while b is being opened and carries out a complete save of its own. That
        // save opens a work file too and calls the hook again; the flag stops it there, otherwise
        // the calls would never end.
        storeSteps().workFileOpened = [&] {
            if (std::exchange(ran, true)) return;
            store::RecordFile a(target);
            a.buf() = first;
            a.commit();
        };
        {
            store::RecordFile b(target);
            storeSteps().workFileOpened = nullptr;
            EXPECT_TRUE(ran);
            // The first save is complete and visible although b is already open. From here on b
            // must not write into the file that was renamed to the target.
            EXPECT_EQ(readAll(target), first);
            b.buf() = second;
            // Without a commit the end of the scope drops b, which must leave the first save's
            // content and no work file.
            if (c.secondCommits) b.commit();
            EXPECT_EQ(readAll(target), c.secondCommits ? second : first);
        }
        EXPECT_EQ(readAll(target), c.after);
        EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), QStringList{u"a.tq9"_s});
    }
}

// A save that fails once its work file is open lets go of it: no descriptor stays open, and
// the next save of the same file goes through.
TEST_F(Qeio8Test, ASaveThatFailsAfterOpeningItsWorkFileLetsGoOfIt) {
    const QString target = path(u"a.tq9"_s);
    writeFile(target, "old");
    // Counts the entries Linux lists for the process's open descriptors. The listing itself needs
    // one for the folder, but it is included in both counts and cancels out.
    const auto openDescriptors = [] {
        return QDir(u"/proc/self/fd"_s)
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
            .size();
    };
    const qsizetype before = openDescriptors();
    {
        storeSteps().workFileOpened = [] { throw AppError(u"interrupted"_s); };
        // The hook must be gone before the second save below, which would otherwise throw as well.
        // The guard also clears it when the test leaves the block early.
        const ScopeExit unhook([] { storeSteps().workFileOpened = nullptr; });
        EXPECT_THROW(store::RecordFile out(target), AppError);
    }
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(readAll(target), QByteArray("old"));
    // A descriptor left open by the failed save would still hold the lock on the work file, and
    // this save would be refused.
    store::RecordFile again(target);
    again.buf() = "new";
    again.commit();
    EXPECT_EQ(readAll(target), QByteArray("new"));
}

TEST_F(Qeio8Test, ASaveRemovesTheWorkFilesOfKilledSavesOfItsKindButNotOnesBeingWritten) {
    const QString target = path(u"a.tq9"_s);
    // Of these only b.tq9.tmp may go. c.tq9.tmp is locked below, notes.txt.tmp belongs to another
    // kind of file, and d.tq9 is a finished file.
    for (const QString& name : {u"b.tq9.tmp"_s, u"c.tq9.tmp"_s, u"notes.txt.tmp"_s, u"d.tq9"_s})
        writeFile(path(name), "left");
    QFile busy(path(u"c.tq9.tmp"_s));  // another program's save in progress
    ASSERT_TRUE(busy.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(busy.handle(), LOCK_EX | LOCK_NB), 0);
    store::RecordFile out(target);
    out.buf() = "new";
    out.commit();
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files),
              (QStringList{u"a.tq9"_s, u"c.tq9.tmp"_s, u"d.tq9"_s, u"notes.txt.tmp"_s}));
    EXPECT_EQ(readAll(target), QByteArray("new"));
}

// Each test starts from the full estimate under FrmMis. The usual course is to save snapshot 1,
// call bulkChange, call undo and compare state() with the value taken before.
class UndoTest : public Qeio8Test {
  protected:
    void SetUp() override {
        Qeio8Test::SetUp();
        addRichEstimate(u"FrmMis"_s);
        db::Table& mei = FrmDbm->TblMei;  // a blank row does not live through an undo
        mei.Open();
        ASSERT_TRUE(mei.FindKey({u"FrmMis"_s, 1, 3}));
        mei.Delete();
    }
    // A bulk change: prices, a deleted line, totals and the customer's name.
    void bulkChange() {
        setLineText(u"FrmMis"_s, 1, 2, u"fMTan"_s, u"9999"_s);
        db::Table& mei = FrmDbm->TblMei;
        ASSERT_TRUE(mei.FindKey({u"FrmMis"_s, 1, 4}));
        mei.Delete();
        db::Table& ken = FrmDbm->TblKen;
        ken.Open();
        ASSERT_TRUE(ken.FindKey({u"FrmMis"_s}));
        ken.Edit();
        ken.FieldByName(u"fKin"_s).SetAsFloat(2.0);
        ken.FieldByName(u"fTei1"_s).SetAsString(u"新しい客"_s);
        ken.Post();
    }
    QStringList state() {
        // What an undo restores: the lines, the items and two totals of the header. The customer's
        // name is kept out and has its own function, because an undo leaves it as it is.
        QStringList s =
            rowsOf(FrmDbm->TblMei, u"FrmMis"_s, true) + rowsOf(FrmDbm->TblKbn, u"FrmMis"_s, true);
        db::Table& ken = FrmDbm->TblKen;
        ken.Open();
        ken.FindKey({u"FrmMis"_s});
        s.replaceInStrings(QRegularExpression(u"fSHin=\\d*\\|"_s),
                           {});  // set from fHinCD on reading
        s << ken.FieldByName(u"fKin"_s).AsString() << ken.FieldByName(u"fSouKin"_s).AsString();
        return s;
    }
    QString customer() {
        db::Table& ken = FrmDbm->TblKen;
        ken.Open();
        ken.FindKey({u"FrmMis"_s});
        return ken.FieldByName(u"fTei1"_s).AsString();
    }
    void undo() {
        FakeEstimate window(*FrmDbm, u"FrmMis"_s);
        // Snapshot 2 takes the present state before the restore from snapshot 1 overwrites it.
        // Afterwards 2 becomes the new 1, so the next undo leads back to the state before this
        // one. The old file 1 is removed first because QFile::copy does not overwrite.
        SaveUndoSnapshot(window, 2);
        RestoreUndoSnapshot(window);
        QFile::remove(UndoSnapshotFile(1));
        ASSERT_TRUE(QFile::copy(UndoSnapshotFile(2), UndoSnapshotFile(1)));
    }
};

TEST_F(UndoTest, TwoUndosActAsARedo) {
    const QStringList before = state();
    {
        FakeEstimate window(*FrmDbm, u"FrmMis"_s);
        SaveUndoSnapshot(window, 1);
    }
    bulkChange();
    const QStringList after = state();
    // If the change had no effect, the comparisons after the two undos would prove nothing.
    ASSERT_NE(before, after);
    undo();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(customer(), u"新しい客"_s);  // only totals and billing come back
    undo();
    EXPECT_EQ(state(), after);
}

TEST_F(UndoTest, AnUndoLeavesTheOtherEstimatesInTheTablesAlone) {
    // Estimates before and after the undone one in key order.
    for (const QString& key : {u"A"_s, u"Z"_s}) {
        addItem(key, 0, 0);
        addLine(key, 1, 1);
    }
    const QStringList others = rowsOf(FrmDbm->TblMei, u"A"_s) + rowsOf(FrmDbm->TblKbn, u"A"_s) +
                               rowsOf(FrmDbm->TblMei, u"Z"_s) + rowsOf(FrmDbm->TblKbn, u"Z"_s);
    const QStringList before = state();
    {
        FakeEstimate window(*FrmDbm, u"FrmMis"_s);
        SaveUndoSnapshot(window, 1);
    }
    bulkChange();
    undo();
    EXPECT_EQ(state(), before);
    // The restore has to replace the rows of its own key only. A range reaching one row too far at
    // either end would change A or Z.
    EXPECT_EQ(rowsOf(FrmDbm->TblMei, u"A"_s) + rowsOf(FrmDbm->TblKbn, u"A"_s) +
                  rowsOf(FrmDbm->TblMei, u"Z"_s) + rowsOf(FrmDbm->TblKbn, u"Z"_s),
              others);
}

TEST_F(UndoTest, SnapshotFromThePostedHeaderHoldsTheSameEstimate) {
    {
        FakeEstimate window(*FrmDbm, u"FrmMis"_s);
        SaveUndoSnapshot(window, 1);
        SaveUndoSnapshot2(window, 2);
    }
    const QByteArray a = readAll(UndoSnapshotFile(1));
    // The two functions must give the same bytes while the header has no unposted changes. A
    // snapshot starts with kind 1 and has no records of kinds 0 and 5.
    EXPECT_TRUE(a == readAll(UndoSnapshotFile(2)));
    EXPECT_EQ(kindsOf(a).first(), u"1"_s);
    EXPECT_FALSE(kindsOf(a).contains(u"0"_s) || kindsOf(a).contains(u"5"_s));
}

TEST_F(UndoTest, ADamagedOrMissingSnapshotChangesNothing) {
    {
        FakeEstimate window(*FrmDbm, u"FrmMis"_s);
        SaveUndoSnapshot(window, 1);
    }
    const QByteArray good = readAll(UndoSnapshotFile(1));
    bulkChange();
    const QStringList after = state();
    QByteArray duplicate = good;
    // The record at index 2 now stands in the file twice. The size is still a whole number of
    // records, so the repetition itself has to be noticed.
    duplicate.insert(2 * kEstimateRecordSize,
                     good.mid(2 * kEstimateRecordSize, kEstimateRecordSize));
    QByteArray cutPicture;  // ends inside the picture of 1000 bytes
    // Looks for a tagged record whose length field at byte 6 is 1000, stored low byte first as e8
    // 03 00 00. The file is cut right after that record, which again leaves whole records only.
    for (qsizetype at = 0; at < good.size() && cutPicture.isEmpty(); at += kEstimateRecordSize)
        if (good[at] == char(rkTagged) && good.mid(at + 6, 4) == QByteArray("\xe8\x03\0\0", 4))
            cutPicture = good.left(at + kEstimateRecordSize);
    ASSERT_FALSE(cutPicture.isEmpty());
    // In order: one byte too short, the first record missing, a record repeated, and a picture
    // whose rest is missing.
    const QByteArray damaged[] = {good.left(good.size() - 1), good.mid(kEstimateRecordSize),
                                  duplicate, cutPicture};
    for (const QByteArray& bytes : damaged) {
        writeFile(UndoSnapshotFile(1), bytes);
        FakeEstimate window(*FrmDbm, u"FrmMis"_s);
        EXPECT_THROW(RestoreUndoSnapshot(window), AppError) << bytes.size();
        // The tables must still hold the changed estimate. A restore that deleted rows before it
        // had checked the file would fail here.
        EXPECT_EQ(state(), after);
    }
    QFile::remove(UndoSnapshotFile(1));
    FakeEstimate window(*FrmDbm, u"FrmMis"_s);
    EXPECT_THROW(RestoreUndoSnapshot(window), AppError);
    EXPECT_EQ(state(), after);
}

// A backup copy onto a full disk says so, naming the copy; the copy before it stays whole and
// nothing is left beside it.
TEST_F(UndoTest, ABackupCopyOntoAFullDiskSaysSoNamingTheCopy) {
    test::SmallDisk disk(1 << 20);
    if (!disk.ok()) GTEST_SKIP() << disk.reason();
    const QString savedDir = gBackupDir;
    // Declared after the disk and so run before the disk goes away: the global folder never points
    // to a disk that no longer exists, even when the test ends early.
    const ScopeExit putBack([&] { gBackupDir = savedDir; });
    gBackupDir = disk.path() + u'/';
    FakeEstimate window(*FrmDbm, u"FrmMis"_s);
    window.backUpFName = u"見積A 0102_030405"_s;
    const QString copy = BackupCopyFile(window.backUpFName);
    SaveBackupCopy(window, u"FrmMis"_s);
    const QByteArray before = readAll(copy);
    ASSERT_TRUE(disk.leave(0));
    // The line is changed so that the second copy would have other content. Otherwise the
    // comparison with the first copy could not tell which of them is there.
    setLineText(u"FrmMis"_s, 1, 1, u"fMTan"_s, u"4321"_s);
    try {
        SaveBackupCopy(window, u"FrmMis"_s);
        ADD_FAILURE() << "written";
    } catch (const FileWriteError& e) {
        EXPECT_EQ(e.fileName(), copy);
        EXPECT_EQ(e.message(),
                  u"ファイル \"%1\" に書き込めません。ディスクの空きが足りません。"_s.arg(copy));
    }
    EXPECT_EQ(readAll(copy), before);
    // Only the file that fills the disk and the earlier copy may be there. Hidden files are listed
    // too, so a work file left behind would show.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u".filler"_s, QFileInfo(copy).fileName()}));
}

// While nothing was written since the backup copy, the snapshot is that copy under a second
// name; any write since, or a copy replaced on disk, makes it write its own.
TEST_F(UndoTest, ASnapshotTakesTheBackupCopyOnlyWhileItHoldsTheEstimate) {
    // Equal inode numbers mean one file under two names, which tells a link from a copy with the
    // same bytes. The result is 0 if the file cannot be examined.
    const auto inode = [](const QString& file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    // Uses a new window object on the same estimate, so whether the backup copy still fits cannot
    // depend on the window that wrote it.
    const auto snapshot = [] {
        FakeEstimate window(*FrmDbm, u"FrmMis"_s);
        SaveUndoSnapshot(window, 1);
    };
    FakeEstimate window(*FrmDbm, u"FrmMis"_s);
    window.backUpFName = u"見積A 0102_030405"_s;
    const QString copy = BackupCopyFile(window.backUpFName);

    // Taken: an undo from it brings the estimate back as a written snapshot does.
    const QStringList before = state();
    // As in the program, only the window's cursors are open.
    for (db::Table* t : {&FrmDbm->TblKen, &FrmDbm->TblMei, &FrmDbm->TblKbn}) t->Close();
    SaveBackupCopy(window, u"FrmMis"_s);
    snapshot();
    EXPECT_EQ(inode(UndoSnapshotFile(1)), inode(copy));
    // The snapshot shares its file with the backup copy. The undo must restore from it just as
    // well, although a backup copy also contains records that a snapshot of its own lacks.
    bulkChange();
    undo();
    EXPECT_EQ(state(), before);

    // A line written after the copy: the snapshot holds the line as it is now.
    SaveBackupCopy(window, u"FrmMis"_s);
    setLineText(u"FrmMis"_s, 1, 1, u"fMTan"_s, u"4321"_s);
    const QStringList edited = state();
    snapshot();
    EXPECT_NE(inode(UndoSnapshotFile(1)), inode(copy));
    // A snapshot of its own starts with kind 1, whereas a backup copy starts with kind 0. So this
    // is neither the copy nor a duplicate of it.
    EXPECT_EQ(kindsOf(readAll(UndoSnapshotFile(1))).first(), u"1"_s);
    bulkChange();
    undo();
    EXPECT_EQ(state(), edited);

    // A copy replaced on disk, a copy of another estimate, a header being edited: not taken.
    SaveBackupCopy(window, u"FrmMis"_s);
    const QByteArray bytes = readAll(copy);
    QFile::remove(copy);
    // Same name and same bytes, yet a different file from the one that was saved, so it must not
    // be used.
    writeFile(copy, bytes);
    snapshot();
    EXPECT_NE(inode(UndoSnapshotFile(1)), inode(copy));
    SaveBackupCopy(window, u"FrmMis"_s);
    // With the header in edit mode its values are not final, even though nothing has been posted
    // since the copy. Cancel drops the edit again for the steps that follow.
    window.TblKen().Edit();
    SaveUndoSnapshot(window, 1);
    window.TblKen().Cancel();
    EXPECT_NE(inode(UndoSnapshotFile(1)), inode(copy));
    // The latest backup copy now belongs to Z. A snapshot of FrmMis must not take it, although
    // nothing was written after it.
    addItem(u"Z"_s, 0, 0);
    FakeEstimate other(*FrmDbm, u"Z"_s);
    other.backUpFName = u"見積Z 0102_030405"_s;
    SaveBackupCopy(other, u"Z"_s);
    snapshot();
    EXPECT_NE(inode(UndoSnapshotFile(1)), inode(BackupCopyFile(other.backUpFName)));
}

TEST_F(UndoTest, BackupCopyHoldsTheWindowsGridAndNoReportsOrHistory) {
    FakeEstimate window(*FrmDbm, u"FrmMis"_s);
    window.backUpFName = u"見積A 0102_030405"_s;
    // The grid of the copy comes from these two columns of the window, not from the twenty rows
    // that TblGrd holds for the same key; the entry count below shows it.
    window.columns = {{u"fMei"_s, 120, false, 0x00FFEEDD, 0x000000FF, 2},
                      {u"fKin"_s, 80, true, 0, 0, 1}};
    SaveBackupCopy(window, u"FrmMis"_s);
    const QByteArray copy = readAll(BackupCopyFile(window.backUpFName));
    EXPECT_TRUE(BackupCopyFile(window.backUpFName).endsWith(u"/~=見積A 0102_030405.tq9"_s));
    EXPECT_EQ(kindsOf(copy),
              (QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"8:jpg"_s, u"3"_s, u"8:jpg"_s, u"3"_s,
                           u"8:jpg"_s, u"7"_s, u"3"_s, u"7"_s, u"4"_s, u"5"_s, u"6"_s}));
    EstimateFileWalker walker(copy);
    EstimateBlock b;
    while (walker.next(b))
        if (b.kind == rkGridLayout) {
            GridLayoutRec grid;
            grid.decode(b.rec, kEstimateRecordSize);
            ASSERT_EQ(grid.entries.size(), 2u);
            EXPECT_EQ(grid.entries[0].fPHyo, 2);  // the header's display pattern
            EXPECT_EQ(grid.entries[0].fCColor, 0x00FFEEDD);
            // The copy keeps the flag as the window has it, even on fKin, which comes out of a
            // read without it.
            EXPECT_TRUE(grid.entries[1].fRead);
        }

    SaveBackupCopy(window, u"nobody"_s);
    // For a key without an estimate nothing may remain under this name, although a full copy stood
    // there a moment ago.
    EXPECT_TRUE(readAll(BackupCopyFile(window.backUpFName)).isEmpty());
    // A name that already starts with "~=" is that of a backup copy, and no copy is made of it.
    window.backUpFName = u"~=work 0102_030405"_s;
    SaveBackupCopy(window, u"FrmMis"_s);
    EXPECT_FALSE(QFileInfo::exists(BackupCopyFile(window.backUpFName)));
}

}  // namespace
