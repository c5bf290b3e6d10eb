/*
 * Checks that Projection, which reads chosen columns of a table by position, agrees with an
 * ordinary Table cursor over the same file. The fixture fills a small table in a temporary folder;
 * each test builds its own Projection on it, calls Scan with a pair of bounds and steps with Next.
 * The tests compare values column by column, the errors for bad names, non-numeric text and a
 * write in mid-walk, and the reuse of one Projection over several scans.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "db/Database.h"
#include "db/Projection.h"
#include "db/Table.h"
#include "platform/Msg.h"

using namespace qe;
using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// MeiIX4 puts fGyoKu where the primary key has fGyoNo, so a range on it selects by kind within an
// item.
TableDef projectedLinesDef() {
    TableDef d;
    d.name = u"M9MEISAI"_s;
    d.fileName = u"M9MEISAI.DB"_s;
    d.fields = {{u"fMisNo"_s, FieldType::Alpha, 12}, {u"fKouNo"_s, FieldType::Short},
                {u"fGyoNo"_s, FieldType::Short},     {u"fHinCD"_s, FieldType::Alpha, 16},
                {u"fGyoKu"_s, FieldType::Short},     {u"fMei"_s, FieldType::Alpha, 20},
                {u"fMSu"_s, FieldType::Alpha, 11},   {u"fKin"_s, FieldType::Alpha, 15},
                {u"fGen"_s, FieldType::Number},      {u"fBuKin"_s, FieldType::Money},
                {u"fFlag"_s, FieldType::Logical},    {u"fImage"_s, FieldType::Blob}};
    d.primaryKey = {u"fMisNo"_s, u"fKouNo"_s, u"fGyoNo"_s};
    IndexDef byKind;
    byKind.name = u"MeiIX4"_s;
    byKind.fields = {u"fMisNo"_s, u"fKouNo"_s, u"fGyoKu"_s};
    d.indexes = {byKind};
    return d;
}

// A column's position here is the number passed to the Projection getters: fGyoNo is 0, fImage is
// 8. fMisNo and fKouNo are left out although the ranges are given on them, so bounds must work on
// fields that are not projected.
const QStringList kColumns = {u"fGyoNo"_s, u"fGyoKu"_s, u"fMei"_s,  u"fMSu"_s,  u"fKin"_s,
                              u"fGen"_s,   u"fBuKin"_s, u"fFlag"_s, u"fImage"_s};

class ProjectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<Database>(u"QEVOPRV"_s, dir.path());
        db->SetScratch(true);
        db->CreateTable(projectedLinesDef());
        Table t(*db, u"M9MEISAI.DB"_s);
        t.Open();
        // Item 1 of A: numbers as text and as floats, nulls, blanks, a wide blank, kinds out
        // of row order; item 2 one row; item 3 none; estimate B after it.
        struct Row {
            const char16_t* mis;
            int kou, gyo, kind;
            // A null mei or kin leaves the field unset, a different case from the empty string.
            // mSu is set without such a check.
            const char16_t *mei, *mSu, *kin;
            double gen;
            bool nullGen;
        };
        const Row rows[] = {
            {u"A", 1, 1, 0, u"鉄筋", u"2", u"1234.5", 10.25, false},
            {u"A", 1, 2, 5, u"小計", u"1", u"  99.9999 ", 0, true},
            {u"A", 1, 3, 4, nullptr, u"", nullptr, 0, true},
            {u"A", 1, 4, 0, u"", u"3.5", u"　", -7.5, false},
            {u"A", 1, 5, 5, u"x", u"4", u"-0.00005", 1e9, false},
            {u"A", 2, 1, 0, u"only", u"1", u"1", 1, false},
            {u"B", 1, 1, 0, u"other", u"1", u"5", 5, false},
        };
        for (const Row& r : rows) {
            t.Append();
            t.FieldByName(u"fMisNo"_s).SetAsString(QString::fromUtf16(r.mis));
            t.FieldByName(u"fKouNo"_s).SetAsInteger(r.kou);
            t.FieldByName(u"fGyoNo"_s).SetAsInteger(r.gyo);
            t.FieldByName(u"fGyoKu"_s).SetAsInteger(r.kind);
            if (r.mei) t.FieldByName(u"fMei"_s).SetAsString(QString::fromUtf16(r.mei));
            t.FieldByName(u"fMSu"_s).SetAsString(QString::fromUtf16(r.mSu));
            if (r.kin) t.FieldByName(u"fKin"_s).SetAsString(QString::fromUtf16(r.kin));
            if (!r.nullGen) t.FieldByName(u"fGen"_s).SetAsFloat(r.gen);
            // Odd rows get a money value even where fGen stays null: in item 1, row 1 gets 10.25 /
            // 4 = 2.5625, row 3 gets 0, and rows 2 and 4 stay unset.
            if (r.gyo % 2) t.FieldByName(u"fBuKin"_s).SetAsFloat(r.gen / 4);
            if (r.gyo != 3) t.FieldByName(u"fFlag"_s).SetAsBoolean(r.kind == 5);
            // The explicit length of 6 keeps the zero byte inside the literal, where a read up to
            // a terminator would stop short. The row number appended makes the images of rows 2
            // and 4 differ.
            if (r.gyo % 2 == 0)
                t.FieldByName(u"fImage"_s).SetAsBytes(QByteArray("\xff\xd8\0jpg", 6) + char(r.gyo));
            t.Post();
        }
    }
    void TearDown() override {
        db.reset();
        Database::ReleaseIdleFiles();
    }

    // Every column of every row of the range, read both ways, must agree.
    void expectSame(const QString& index, const QVariantList& from, const QVariantList& to,
                    int expectedRows) {
        Table t(*db, u"M9MEISAI.DB"_s);
        t.SetIndexName(index);
        t.Open();
        // Empty bounds mean the whole table: the cursor then gets no range, while Scan takes the
        // empty lists as they are.
        if (!from.isEmpty()) t.SetRange(from, to);
        Projection p(*db, u"M9MEISAI.DB"_s, index, kColumns);
        p.Scan(from, to);
        int n = 0;
        for (t.First(); !t.Eof(); t.Next(), ++n) {
            ASSERT_TRUE(p.Next()) << "row " << n;
            EXPECT_EQ(p.RowId(), t.GetBookmark().rowId);
            for (int c = 0; c < kColumns.size(); ++c) {
                const Field& f = t.FieldByName(kColumns[c]);
                const QString what = kColumns[c] + u" of row "_s + QString::number(n);
                EXPECT_EQ(p.IsNull(c), f.IsNull()) << qPrintable(what);
                EXPECT_EQ(p.Text(c), f.AsString()) << qPrintable(what);
                EXPECT_EQ(p.Value(c), f.Value()) << qPrintable(what);
                if (f.DataType() == FieldType::Blob) {
                    const std::string_view b = p.Blob(c);
                    EXPECT_EQ(QByteArray(b.data(), qsizetype(b.size())), f.AsBytes())
                        << qPrintable(what);
                    continue;
                }
                EXPECT_EQ(p.Boolean(c), f.AsBoolean()) << qPrintable(what);
                // trimmed() also strips the wide blank, so fKin of row 4 counts as blank just as a
                // null does.
                const bool blank = f.IsNull() || f.AsString().trimmed().isEmpty();
                EXPECT_EQ(p.IsBlank(c), blank) << qPrintable(what);
                if (blank) {
                    EXPECT_EQ(p.Amount(c), Currency()) << qPrintable(what);
                    continue;
                }
                if (kColumns[c] == u"fMei"_s) continue;  // names are no numbers
                EXPECT_EQ(p.Amount(c), f.AsCurrency()) << qPrintable(what);
                EXPECT_EQ(p.Float(c), f.AsFloat()) << qPrintable(what);
                if (f.DataType() == FieldType::Short || f.DataType() == FieldType::Logical) {
                    EXPECT_EQ(p.Integer(c), f.AsInteger()) << qPrintable(what);
                    EXPECT_EQ(p.LargeInt(c), f.AsLargeInt()) << qPrintable(what);
                }
            }
        }
        // The loop ends with the cursor, so without this a projection returning extra rows would
        // pass. The fixed count then catches both readers being wrong in the same way.
        EXPECT_FALSE(p.Next());
        EXPECT_EQ(n, expectedRows);
    }

    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

TEST_F(ProjectionTest, ReadsWhatTheFullCursorReads) {
    struct Case {
        const char* what;
        QString index;
        QVariantList from, to;
        int rows;
    };
    // Bounds shorter than the key take in the rows sharing that prefix: items 1 to 2 of A give 5 +
    // 1 = 6. In item 1 the kinds run 0, 5, 4, 0, 5, so kinds 4 to 5 find rows 2, 3 and 5, and kind
    // 0 finds rows 1 and 4.
    const Case cases[] = {
        {"whole table", {}, {}, {}, 7},
        {"one item", {}, {u"A"_s, 1}, {u"A"_s, 1}, 5},
        {"one row", {}, {u"A"_s, 2}, {u"A"_s, 2}, 1},
        {"empty range", {}, {u"A"_s, 3}, {u"A"_s, 3}, 0},
        {"rows 2 to 4", {}, {u"A"_s, 1, 2}, {u"A"_s, 1, 4}, 3},
        {"items 1 to 2", {}, {u"A"_s, 1}, {u"A"_s, 2}, 6},
        {"keys given as text", {}, {u"A"_s, u"1"_s}, {u"A"_s, u"1"_s}, 5},
        {"second index, kinds 4 to 5", u"MeiIX4"_s, {u"A"_s, 1, 4}, {u"A"_s, 1, 5}, 3},
        {"second index, kind 0", u"MeiIX4"_s, {u"A"_s, 1, 0}, {u"A"_s, 1, 0}, 2},
        {"second index, no such kind", u"MeiIX4"_s, {u"A"_s, 1, 7}, {u"A"_s, 1, 9}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSame(c.index, c.from, c.to, c.rows);
    }
}

TEST_F(ProjectionTest, RefusesNonNumbersAndAWriteDuringTheWalk) {
    Projection p(*db, u"M9MEISAI.DB"_s, {}, {u"fMei"_s, u"fKin"_s});
    p.Scan({u"A"_s, 1}, {u"A"_s, 1});
    ASSERT_TRUE(p.Next());
    EXPECT_EQ(p.Amount(1), Currency::parse(u"1234.5"));
    EXPECT_THROW(p.Amount(0), AppError);  // "鉄筋" is no number
    EXPECT_THROW(p.Integer(0), AppError);

    // B lies outside the range being walked, yet the write makes the next step throw: a change to
    // the table counts, not just one to the rows scanned.
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    ASSERT_TRUE(t.FindKey({u"B"_s, 1, 1}));
    t.Edit();
    t.FieldByName(u"fKin"_s).SetAsString(u"6"_s);
    t.Post();
    EXPECT_THROW(p.Next(), AppError);

    EXPECT_THROW(Projection(*db, u"M9MEISAI.DB"_s, {}, {u"fNone"_s}), AppError);
    EXPECT_THROW(Projection(*db, u"M9MEISAI.DB"_s, u"NoIndex"_s, {u"fKin"_s}), AppError);
}

// One walker scanned again and again, over ranges of every shape in turn, finds for each the
// rows a cursor finds; a walk ended early holds nothing and the next scan reads anew.
TEST_F(ProjectionTest, OneWalkerServesScanAfterScanOfAnyShape) {
    struct Case {
        QVariantList from, to;
    };
    // The whole table and item 1 of A come again at the end, after narrower ranges, so bounds left
    // over from an earlier scan would show as wrong row ids.
    const Case cases[] = {
        {{}, {}},
        {{u"A"_s, 1}, {u"A"_s, 1}},
        {{u"A"_s, 2}, {u"A"_s, 2}},
        {{u"A"_s, 1}, {u"A"_s, 2}},
        {{u"A"_s, 1, 2}, {u"A"_s, 1, 4}},
        {{u"A"_s, 1, 5}, {u"A"_s, 1, 5}},
        {{u"B"_s}, {u"B"_s}},
        {{}, {}},
        {{u"A"_s, 1}, {u"A"_s, 1}},
    };
    Projection p(*db, u"M9MEISAI.DB"_s, {}, {u"fMei"_s});
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Table t(*db, u"M9MEISAI.DB"_s);
        t.Open();
        if (!c.from.isEmpty()) t.SetRange(c.from, c.to);
        std::vector<int64_t> expected;
        for (t.First(); !t.Eof(); t.Next()) expected.push_back(t.GetBookmark().rowId);
        p.Scan(c.from, c.to);
        std::vector<int64_t> got;
        while (p.Next()) got.push_back(p.RowId());
        EXPECT_EQ(got, expected) << "scan " << i;
    }

    p.Scan({u"A"_s, 1}, {u"A"_s, 1});
    ASSERT_TRUE(p.Next());
    // Four rows of item 1 are still unread here. After Close, Next answers false rather than
    // throwing, and the edit below does not disturb the following Scan.
    p.Close();
    EXPECT_FALSE(p.Next());
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    ASSERT_TRUE(t.FindKey({u"A"_s, 1, 1}));
    t.Edit();
    t.FieldByName(u"fMei"_s).SetAsString(u"変更"_s);
    t.Post();
    // The full key selects just the edited row, so its new text shows that this scan read the row
    // after the edit.
    p.Scan({u"A"_s, 1, 1}, {u"A"_s, 1, 1});
    ASSERT_TRUE(p.Next());
    EXPECT_EQ(p.Text(0), u"変更"_s);
}

}  // namespace
