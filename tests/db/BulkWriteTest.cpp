// A bulk write on a shared table file: it commits whole or not at all, another program cannot
// write while it runs, and another program's change made before it began is read, never
// overwritten. Other programs are child processes of the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "db/BulkWrite.h"
#include "db/Database.h"
#include "db/Table.h"
#include "platform/Msg.h"
#include "support/ChildProcess.h"

using namespace qe;
using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

TableDef bulkDef() {
    TableDef d;
    d.name = u"M9BULK"_s;
    d.fileName = u"M9BULK.DB"_s;
    d.fields = {{u"fCD"_s, FieldType::LongInt},
                {u"fCount"_s, FieldType::LongInt},
                {u"fMei"_s, FieldType::Alpha, 8}};
    d.primaryKey = {u"fCD"_s};
    return d;
}

// Another program sets row 1's count, waiting for a lock at most a fifth of a second; says
// "done" or "busy".
QE_CHILD(bulkPoke) {
    Database::SetBusyTimeout(200);
    Database db(u"QEVOTBL8"_s, args.value(0));
    Table t(db, u"M9BULK.DB"_s);
    try {
        t.Open();
        if (!t.FindKey({1})) return 3;
        t.Edit();
        t.FieldByName(u"fCount"_s).SetAsInteger(args.value(1).toInt());
        t.Post();
        std::printf("done\n");
    } catch (const TableBusy&) {
        std::printf("busy\n");
    }
    return 0;
}

// Another program's write transaction on the file until the parent closes the input.
QE_CHILD(bulkHold) {
    Database db(u"QEVOTBL8"_s, args.value(0));
    Table t(db, u"M9BULK.DB"_s);
    t.Open();
    Transaction tx(db);
    t.FindKey({2});
    t.Edit();
    t.FieldByName(u"fCount"_s).SetAsInteger(99);
    t.Post();
    std::printf("locked\n");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    tx.Commit();
    return 0;
}

// A table with a field of each kind a value is converted into, keyed by fCD.
TableDef allKindsDef(const QString& name) {
    TableDef def;
    def.name = name;
    def.fileName = name + u".DB"_s;
    def.fields = {{u"fCD"_s, FieldType::LongInt},      {u"fAlpha15"_s, FieldType::Alpha, 15},
                  {u"fAlpha8"_s, FieldType::Alpha, 8}, {u"fAlpha"_s, FieldType::Alpha, 0},
                  {u"fMemo"_s, FieldType::Memo},       {u"fNum"_s, FieldType::Number},
                  {u"fRanged"_s, FieldType::Money},    {u"fShort"_s, FieldType::Short},
                  {u"fFlag"_s, FieldType::Logical},    {u"fDate"_s, FieldType::Timestamp}};
    def.primaryKey = {u"fCD"_s};
    return def;
}

class BulkWriteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<Database>(u"QEVOTBL8"_s, dir.path());
        db->CreateTable(bulkDef());
        Table t(*db, u"M9BULK.DB"_s);
        t.Open();
        Transaction tx(*db);
        for (int cd = 1; cd <= kRows; ++cd) {
            t.Append();
            t.FieldByName(u"fCD"_s).SetAsInteger(cd);
            t.FieldByName(u"fCount"_s).SetAsInteger(cd);
            t.FieldByName(u"fMei"_s).SetAsString(u"row"_s);
            t.Post();
        }
        tx.Commit();
    }
    void TearDown() override {
        db.reset();
        Database::ReleaseIdleFiles();
        Database::SetBusyTimeout(3000);
    }
    // Another program sets row 1's count; its answer.
    QString otherSets(int count) {
        test::Child other(u"bulkPoke"_s, {dir.path(), QString::number(count)});
        const QString said = other.waitForLine(u""_s);
        EXPECT_EQ(other.finish(), 0) << other.output().toStdString();
        return said;
    }
    int countOf(int cd) {
        Table t(*db, u"M9BULK.DB"_s);
        t.Open();
        return t.FindKey({cd}) ? t.FieldByName(u"fCount"_s).AsInteger() : -1;
    }
    QString nameOf(int cd) {
        Table t(*db, u"M9BULK.DB"_s);
        t.Open();
        return t.FindKey({cd}) ? t.FieldByName(u"fMei"_s).AsString() : u"(none)"_s;
    }
    int sumOfCounts() {
        Table t(*db, u"M9BULK.DB"_s);
        t.Open();
        int sum = 0;
        for (t.First(); !t.Eof(); t.Next()) sum += t.FieldByName(u"fCount"_s).AsInteger();
        return sum;
    }

    static constexpr int kRows = 1000;
    static constexpr int kSum = kRows * (kRows + 1) / 2;
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

// A value bound to the i-th field of the insert by the bind of its type.
void BindOne(BulkInsert& add, int i, const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Double:
            add.BindDouble(i, v.toDouble());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            add.BindInt(i, v.toLongLong());
            break;
        case QMetaType::QString:
            add.BindText(i, v.toString());
            break;
        default:
            add.BindNull(i);
    }
}

// Every row's count raised by 1 through a cursor (and row 7's also by key), with a failure
// where the case says.
TEST_F(BulkWriteTest, CommitsEveryRowOrNone) {
    struct Case {
        const char* what;
        int failAt;       // 0: no failure
        bool innerAbort;  // an inner transaction rolls back and its error is swallowed
        int sum;
    };
    const Case cases[] = {
        {"committed", 0, false, kSum + kRows + 1},
        {"failure at row 500", 500, false, kSum},
        {"inner rollback", 0, true, kSum},
    };
    for (const Case& c : cases) {
        Table t(*db, u"M9BULK.DB"_s);
        t.Open();
        try {
            BulkWrite bulk(*db, {u"M9BULK.DB"_s});
            for (t.First(); !t.Eof(); t.Next()) {
                if (t.FieldByName(u"fCD"_s).AsInteger() == c.failAt) throw AppError(u"stop"_s);
                t.Edit();
                t.FieldByName(u"fCount"_s).SetAsInteger(t.FieldByName(u"fCount"_s).AsInteger() + 1);
                t.Post();
            }
            BulkUpdate byKey(t, {u"fCount"_s});
            ASSERT_TRUE(t.FindKey({7}));
            EXPECT_TRUE(byKey(t.GetBookmark(), {9}));
            if (c.innerAbort) {
                Transaction inner(*db);
            }
            bulk.Commit();
            EXPECT_EQ(c.failAt, 0) << c.what;
            EXPECT_FALSE(c.innerAbort) << c.what << ": the commit of a rolled-back scope passed";
        } catch (const AppError&) {
            EXPECT_TRUE(c.failAt != 0 || c.innerAbort) << c.what;
        }
        EXPECT_FALSE(db->InTransaction()) << c.what;
        EXPECT_EQ(sumOfCounts(), c.sum) << c.what;
        if (c.sum != kSum) {
            // Put the rows back for the next case.
            BulkWrite back(*db, {u"M9BULK.DB"_s});
            for (t.First(); !t.Eof(); t.Next()) {
                t.Edit();
                t.FieldByName(u"fCount"_s).SetAsInteger(t.FieldByName(u"fCD"_s).AsInteger());
                t.Post();
            }
            back.Commit();
        }
    }
}

TEST_F(BulkWriteTest, AnotherProgramCannotWriteWhileItRuns) {
    {
        BulkWrite bulk(*db, {u"M9BULK.DB"_s});
        // Nothing written yet: the lock is taken when the scope begins.
        EXPECT_EQ(otherSets(50), u"busy"_s);
        Table t(*db, u"M9BULK.DB"_s);
        t.Open();
        ASSERT_TRUE(t.FindKey({1}));
        t.Edit();
        t.FieldByName(u"fCount"_s).SetAsInteger(t.FieldByName(u"fCount"_s).AsInteger() + 10);
        t.Post();
        bulk.Commit();
    }
    EXPECT_EQ(countOf(1), 11);
    EXPECT_EQ(otherSets(50), u"done"_s);
    EXPECT_EQ(countOf(1), 50);
}

TEST_F(BulkWriteTest, IsRefusedAsBusyBeforeAnythingWhileAnotherProgramWrites) {
    Database::ReleaseIdleFiles();
    test::Child other(u"bulkHold"_s, {dir.path()});
    ASSERT_EQ(other.waitForLine(u"locked"_s), u"locked"_s) << other.output().toStdString();
    Database::SetBusyTimeout(100);
    bool ran = false;
    try {
        BulkWrite bulk(*db, {u"M9BULK.DB"_s});
        ran = true;
        bulk.Commit();
    } catch (const TableBusy& e) {
        EXPECT_TRUE(e.message().contains(u"M9BULK.DB"_s)) << e.what();
    }
    EXPECT_FALSE(ran);
    EXPECT_FALSE(db->InTransaction());
    other.closeInput();
    ASSERT_EQ(other.finish(), 0);
    Database::SetBusyTimeout(3000);
    EXPECT_EQ(countOf(2), 99);
}

// A row shown before the scope began and changed by another program since: a post of what
// was shown is refused; read inside the scope, the other program's value is the one changed.
TEST_F(BulkWriteTest, AChangeMadeBeforeItBeganIsReadNotOverwritten) {
    Table shown(*db, u"M9BULK.DB"_s);
    shown.Open();
    ASSERT_TRUE(shown.FindKey({1}));
    ASSERT_EQ(otherSets(41), u"done"_s);
    BulkWrite bulk(*db, {u"M9BULK.DB"_s});
    shown.Edit();
    shown.FieldByName(u"fCount"_s).SetAsInteger(shown.FieldByName(u"fCount"_s).AsInteger() + 1);
    EXPECT_THROW(shown.Post(), RowChanged);
    shown.Cancel();

    Table t(*db, u"M9BULK.DB"_s);
    t.Open();
    ASSERT_TRUE(t.FindKey({1}));
    t.Edit();
    t.FieldByName(u"fCount"_s).SetAsInteger(t.FieldByName(u"fCount"_s).AsInteger() + 1);
    t.Post();
    bulk.Commit();
    EXPECT_EQ(countOf(1), 42);
}

TEST_F(BulkWriteTest, AKeyedUpdateWritesOnlyItsFieldsAndOnlyInsideTheScope) {
    Table t(*db, u"M9BULK.DB"_s);
    t.Open();
    ASSERT_TRUE(t.FindKey({3}));
    const Bookmark three = t.GetBookmark();
    EXPECT_THROW(BulkUpdate(t, {u"fMei"_s}), AppError);
    {
        BulkWrite bulk(*db, {u"M9BULK.DB"_s});
        BulkUpdate name(t, {u"fMei"_s});
        EXPECT_THROW(BulkUpdate(t, {u"fNone"_s}), AppError);
        EXPECT_THROW(name(three, {u"a"_s, u"b"_s}), AppError);
        // Cut at the field's 8 bytes without splitting a character, as a post cuts.
        EXPECT_TRUE(name(three, {u"あいう123"_s}));
        ASSERT_TRUE(t.FindKey({4}));
        const Bookmark four = t.GetBookmark();
        t.Delete();
        EXPECT_FALSE(name(four, {u"x"_s}));
        bulk.Commit();
        EXPECT_THROW(name(three, {u"late"_s}), AppError);
    }
    EXPECT_EQ(nameOf(3), u"あいう12"_s);
    EXPECT_EQ(countOf(3), 3);
    EXPECT_EQ(countOf(4), -1);
}

// Texts of every kind are stored as a post stores them: ASCII that fits as it is, longer ASCII
// and Japanese cut at the field's bytes, an empty text as empty (not null).
TEST_F(BulkWriteTest, AKeyedUpdateStoresTextsAsAPostStoresThem) {
    struct Case {
        QString value, stored;
    };
    const Case cases[] = {
        {u"abc"_s, u"abc"_s}, {u"12345678"_s, u"12345678"_s},  {u"123456789"_s, u"12345678"_s},
        {u""_s, u""_s},       {u"あいう123"_s, u"あいう12"_s}, {u"ab¥c"_s, u"ab¥c"_s},
    };
    for (const Case& c : cases) {
        Table t(*db, u"M9BULK.DB"_s);
        t.Open();
        ASSERT_TRUE(t.FindKey({3}));
        const Bookmark three = t.GetBookmark();
        {
            BulkWrite bulk(*db, {u"M9BULK.DB"_s});
            EXPECT_TRUE(BulkUpdate(t, {u"fMei"_s})(three, {c.value}));
            bulk.Commit();
        }
        EXPECT_EQ(nameOf(3), c.stored) << c.value.toStdString();
        t.FindKey({3});
        EXPECT_FALSE(t.FieldByName(u"fMei"_s).IsNull()) << c.value.toStdString();
    }
}

// New rows through the table's own insert: values converted and checked as the fields'
// setters and a post would, the shared values bound once, nothing outside the scope.
TEST_F(BulkWriteTest, ABulkInsertWritesRowsAsAPostWouldAndOnlyInsideTheScope) {
    Table t(*db, u"M9BULK.DB"_s);
    t.Open();
    EXPECT_THROW(BulkInsert(t, {u"fCD"_s}), AppError);
    {
        // A scope that ends without its commit leaves nothing.
        BulkWrite bulk(*db, {u"M9BULK.DB"_s});
        BulkInsert add(t, {u"fCD"_s});
        add({3001});
    }
    EXPECT_EQ(countOf(3001), -1);
    {
        BulkWrite bulk(*db, {u"M9BULK.DB"_s});
        BulkInsert add(t, {u"fCD"_s, u"fMei"_s});
        EXPECT_THROW(BulkInsert(t, {u"fNone"_s}), AppError);
        add.Same(u"fCount"_s, 5);
        EXPECT_THROW(add.Same(u"fMei"_s, u"x"_s), AppError);  // a field of every row's own
        // Cut at the field's 8 bytes without splitting a character, as a post cuts.
        add({2001, u"あいう123"_s});
        add({2002, QVariant()});
        EXPECT_THROW(add({2003}), AppError);
        EXPECT_THROW(add({1, u"dup"_s}), KeyViolation);
        // The statement goes on after a refused row, the shared value still bound.
        add({2003, u"x"_s});

        // The field's own rules: a range a screen gave it, a required field left null.
        t.FieldByName(u"fCount"_s).SetMinValue(1);
        t.FieldByName(u"fCount"_s).SetMaxValue(10);
        BulkInsert counted(t, {u"fCD"_s, u"fCount"_s});
        EXPECT_THROW(counted({2004, 11}), AppError);
        counted({2004, 10});
        t.FieldByName(u"fMei"_s).SetRequired(true);
        EXPECT_THROW(counted({2005, 1}), AppError);
        EXPECT_THROW(add({2005, QVariant()}), AppError);
        bulk.Commit();
        EXPECT_THROW(add({2006, u"late"_s}), AppError);
    }
    EXPECT_EQ(nameOf(2001), u"あいう12"_s);
    EXPECT_EQ(countOf(2001), 5);
    EXPECT_EQ(countOf(2003), 5);
    EXPECT_EQ(nameOf(2003), u"x"_s);
    EXPECT_EQ(countOf(2004), 10);
    EXPECT_EQ(countOf(2005), -1);
    Table check(*db, u"M9BULK.DB"_s);
    check.Open();
    ASSERT_TRUE(check.FindKey({2002}));
    EXPECT_TRUE(check.FieldByName(u"fMei"_s).IsNull());
    EXPECT_EQ(sumOfCounts(), kSum + 5 + 5 + 5 + 10);
}

// A row bound value by value is the row the list of values writes, refusals included.
TEST_F(BulkWriteTest, ARowBoundValueByValueIsTheRowOfTheValueList) {
    Table t(*db, u"M9BULK.DB"_s);
    t.Open();
    t.FieldByName(u"fCount"_s).SetMaxValue(100);
    const QVariant null;
    const std::vector<std::pair<QVariant, QVariant>> cases = {
        // fCount, fMei
        {7, u"あいう123"_s},  // cut at 8 bytes on a character boundary
        {7.6, 1234.5678},     // a double rounded into a whole number and into the text
        {qint64(0), qint64(-1234567)},
        {null, null},
        {-3.0, u""_s},      // below the range (0 to 100) a screen gave the field
        {101, u"x"_s},      // and above it
        {1, 123456789.0},   // whole digits too wide for the text
        {1, qint64(123456789)},
        {u"12"_s, u"a"_s},  // a text into a number field
    };
    BulkWrite bulk(*db, {u"M9BULK.DB"_s});
    BulkInsert add(t, {u"fCD"_s, u"fCount"_s, u"fMei"_s});
    int cd = 5000, refused = 0;
    for (const auto& [count, name] : cases) {
        SCOPED_TRACE(count.toString().toStdString() + " " + name.toString().toStdString());
        const int listed = ++cd, bound = ++cd;
        QString listedError = u"<written>"_s, boundError = u"<written>"_s;
        try {
            add({listed, count, name});
        } catch (const AppError& e) {
            listedError = e.message();
        }
        try {
            add.BindInt(0, bound);
            BindOne(add, 1, count);
            BindOne(add, 2, name);
            add.Insert();
        } catch (const AppError& e) {
            boundError = e.message();
        }
        EXPECT_EQ(boundError, listedError);
        Table check(*db, u"M9BULK.DB"_s);
        check.Open();
        const bool written = check.FindKey({listed});
        EXPECT_EQ(check.FindKey({bound}), written);
        if (!written) {
            ++refused;
            continue;
        }
        const QVariant listedCount = check.FieldByName(u"fCount"_s).Value(),
                       listedName = check.FieldByName(u"fMei"_s).Value();
        ASSERT_TRUE(check.FindKey({bound}));
        EXPECT_EQ(check.FieldByName(u"fCount"_s).Value(), listedCount);
        EXPECT_EQ(check.FieldByName(u"fMei"_s).Value(), listedName);
    }
    EXPECT_EQ(refused, 4);
    bulk.Commit();
}

// A number bound to a text field is written as the field's number setters write it: decimals
// rounded to the room left, whole digits that do not fit refused with the range message.
TEST_F(BulkWriteTest, ANumberBoundToATextFieldIsWrittenAsItsSettersWriteIt) {
    const struct {
        QVariant value;
        const char16_t* stored;  // nullptr: refused
    } cases[] = {
        {1234.5678, u"1234.568"}, {-12345.675, u"-12345.7"},       {12345678.4, u"12345678"},
        {-1234567, u"-1234567"},  {qint64(12345678), u"12345678"}, {123456789, nullptr},
        {99999999.5, nullptr},    {-12345678.0, nullptr},
    };
    Table t(*db, u"M9BULK.DB"_s);
    t.Open();
    int cd = 2100;
    for (const auto& c : cases) {
        const std::string what = c.value.toString().toStdString();
        const QString refusal =
            c.value.toString() + u" はフィールド 'fMei' の有効な値ではありません"_s;
        // Through the field's setter, for comparison.
        t.Append();
        t.FieldByName(u"fCD"_s).SetAsInteger(++cd);
        try {
            t.FieldByName(u"fMei"_s).SetValue(c.value);
            EXPECT_EQ(t.FieldByName(u"fMei"_s).AsString(), QString::fromUtf16(c.stored)) << what;
        } catch (const AppError& e) {
            EXPECT_FALSE(c.stored) << what << " was refused by the setter";
            EXPECT_EQ(e.message(), refusal) << what;
        }
        t.Cancel();
        BulkWrite bulk(*db, {u"M9BULK.DB"_s});
        try {
            BulkInsert(t, {u"fCD"_s, u"fMei"_s})({cd, c.value});
            EXPECT_TRUE(c.stored) << what << " was inserted";
        } catch (const AppError& e) {
            EXPECT_FALSE(c.stored) << what << " was refused by the insert";
            EXPECT_EQ(e.message(), refusal) << what;
        }
        ASSERT_TRUE(t.FindKey({3}));
        const Bookmark three = t.GetBookmark();
        try {
            BulkUpdate(t, {u"fMei"_s})(three, {c.value});
            EXPECT_TRUE(c.stored) << what << " was updated";
        } catch (const AppError& e) {
            EXPECT_FALSE(c.stored) << what << " was refused by the update";
            EXPECT_EQ(e.message(), refusal) << what;
        }
        bulk.Commit();
        EXPECT_EQ(nameOf(cd), c.stored ? QString::fromUtf16(c.stored) : u"(none)"_s) << what;
        EXPECT_EQ(nameOf(3), c.stored ? QString::fromUtf16(c.stored) : u"row"_s) << what;
        if (!c.stored) continue;
        BulkWrite undo(*db, {u"M9BULK.DB"_s});
        BulkUpdate(t, {u"fMei"_s})(three, {u"row"_s});
        undo.Commit();
    }
}

// A value bound by itself into any kind of field is stored, to the byte, as the list of values
// stores it, and refused with the same message; into a text field also as the field's setter
// and a post store it. Awkward values: either zero, halves, shortest digits past fifteen, widths
// at and past the field's, the ends of the integer ranges, infinities and NaN, texts of
// double-byte, half-width, unmapped and surrogate characters, the empty text and null.
TEST_F(BulkWriteTest, AValueBoundByItselfIsStoredAsTheListAndTheSetterStoreIt) {
    const TableDef def = allKindsDef(u"M9BULKV"_s);
    db->CreateTable(def);
    Table t(*db, u"M9BULKV.DB"_s);
    t.Open();
    t.FieldByName(u"fRanged"_s).SetMinValue(-1000);
    t.FieldByName(u"fRanged"_s).SetMaxValue(1000);
    const double inf = std::numeric_limits<double>::infinity();
    const QVariant values[] = {
        0.0, -0.0, 1.5, -0.25, 0.1, 0.05, 2.675, 1e-5, 1e-7, 0.1 + 0.2, 1.0 / 3, 123.45, -999.5,
        1000.0, 1000.5, 1234.5678, 12345678.0, -1234567.0, -12345678.0, 99999999.5, 9999999.95,
        123456789012.5, 99999999999999.9, 999999999999999.0, 1e15, -1e15, 9007199254740993.0,
        1e21, 1.5e-300, inf, -inf, std::nan(""),
        qint64(0), qint64(-1), qint64(32767), qint64(32768), qint64(-32769), qint64(12345678),
        qint64(-1234567), qint64(-12345678), qint64(123456789012345), qint64(1234567890123456),
        std::numeric_limits<qint64>::min(),
        u""_s, u"abc"_s, u"12"_s, u"1234567890123456"_s, u"あいう123"_s, u"あいうえおか"_s,
        u"ｱｲｳｴｵｶｷｸｹｺ"_s, u"表\U0001F004x"_s, u"é\u00a9ab"_s, u"a\r\n\tb"_s, u"1.5"_s, u"T"_s,
        QVariant(),
    };
    const auto describe = [](const QString& field, const QVariant& v) {
        return (field + u" "_s + v.typeName() + u" "_s + v.toString()).toStdString();
    };
    const int kinds = int(def.fields.size()) - 1;
    const int n = int(std::size(values));
    std::map<int, QString> setterError, listedError, boundError;
    // Through each text field's setter and a post, for comparison.
    for (int f = 1; f <= kinds; ++f) {
        if (!isTextType(def.fields[size_t(f)].type)) continue;
        for (int k = 0; k < n; ++k) {
            const int cd = f * 1000 + k;
            t.Append();
            t.FieldByName(u"fCD"_s).SetAsInteger(cd);
            try {
                t.Fields(f).SetValue(values[k]);
                t.Post();
            } catch (const AppError& e) {
                setterError[cd] = e.message();
                t.Cancel();
            }
        }
    }
    {
        BulkWrite bulk(*db, {u"M9BULKV.DB"_s});
        for (int f = 1; f <= kinds; ++f) {
            BulkInsert add(t, {u"fCD"_s, def.fields[size_t(f)].name});
            for (int k = 0; k < n; ++k) {
                const int cd = f * 1000 + k;
                try {
                    add({100000 + cd, values[k]});
                } catch (const AppError& e) {
                    listedError[cd] = e.message();
                }
                try {
                    add.BindInt(0, 200000 + cd);
                    BindOne(add, 1, values[k]);
                    add.Insert();
                } catch (const AppError& e) {
                    boundError[cd] = e.message();
                }
            }
        }
        bulk.Commit();
    }
    Table check(*db, u"M9BULKV.DB"_s);
    check.Open();
    int written = 0;
    for (int f = 1; f <= kinds; ++f) {
        const bool text = isTextType(def.fields[size_t(f)].type);
        for (int k = 0; k < n; ++k) {
            const int cd = f * 1000 + k;
            SCOPED_TRACE(describe(def.fields[size_t(f)].name, values[k]));
            EXPECT_EQ(boundError[cd], listedError[cd]);
            if (text) {
                EXPECT_EQ(boundError[cd], setterError[cd]);
            }
            const auto stored = [&](int code) -> std::optional<std::pair<QVariant, QByteArray>> {
                if (!check.FindKey({code})) return std::nullopt;
                return std::pair{check.Fields(f).Value(), check.Fields(f).AsBytes()};
            };
            const auto bound = stored(200000 + cd);
            EXPECT_EQ(bound.has_value(), boundError[cd].isEmpty());
            EXPECT_EQ(bound, stored(100000 + cd));
            if (text) {
                EXPECT_EQ(bound, stored(cd));
            }
            written += bound.has_value();
        }
    }
    EXPECT_GT(written, n * kinds / 2);
}

// A value bound by itself into a keyed update, into any kind of field, is stored, to the byte,
// as the QVariant of the same value is stored by a keyed update, and refused with the same
// message; alone and several rows to a statement. Awkward values: either zero, halves, shortest
// digits past fifteen, widths at and past the field's, infinities and NaN, Latin-1 texts
// beyond ASCII, control characters, the empty text.
TEST_F(BulkWriteTest, AValueBoundByItselfIsUpdatedAsTheListUpdatesIt) {
    const TableDef def = allKindsDef(u"M9BULKU"_s);
    db->CreateTable(def);
    Table t(*db, u"M9BULKU.DB"_s);
    t.Open();
    t.FieldByName(u"fRanged"_s).SetMinValue(-1000);
    t.FieldByName(u"fRanged"_s).SetMaxValue(1000);
    const double inf = std::numeric_limits<double>::infinity();
    // Numbers first: a refused text ends a run of rows.
    const QVariant values[] = {
        0.0, -0.0, 1.5, -0.25, 0.1, 0.05, 2.675, 1e-5, 1e-7, 0.1 + 0.2, 1.0 / 3, 123.45, -999.5,
        1000.0, 1000.5, 1234.5678, 12345678.0, -12345678.0, 99999999.5, 9999999.95,
        123456789012.5, 99999999999999.9, 999999999999999.0, 1e15, -1e15, 9007199254740993.0,
        1e21, 1.5e-300, inf, -inf, std::nan(""),
        u""_s, u"12"_s, u"12345678"_s, u"123456789"_s, u"1234567890123456"_s, u"-0.5"_s,
        u" 7 "_s, u"1.5"_s, u"1e3"_s, u"T"_s, u"abc"_s, u"a\r\n\tb"_s, u"\u00e9\u00a9ab"_s,
        u"\u00ff\u00ff\u00ff\u00ff\u00ff"_s,
    };
    const int kinds = int(def.fields.size()) - 1;
    const int n = int(std::size(values));
    const auto bindOne = [](BulkUpdate::Values& v, const QVariant& value) {
        if (value.typeId() == QMetaType::Double)
            v.Double(0, value.toDouble());
        else
            v.Latin1(0, value.toString().toLatin1().toStdString());
    };
    std::map<int, Bookmark> rowOf;
    std::map<int, QString> listedError, boundError;
    std::map<int, QString> runError[2];  // per field, from a source: listed, bound
    {
        BulkWrite bulk(*db, {u"M9BULKU.DB"_s});
        BulkInsert add(t, {u"fCD"_s});
        // Per field and value: updated from the list (1), by itself (2), then both from a
        // source (3, 4).
        for (int f = 1; f <= kinds; ++f)
            for (int k = 0; k < n; ++k)
                for (int way = 1; way <= 4; ++way) {
                    const int cd = way * 100000 + f * 1000 + k;
                    rowOf[cd] = add({cd});
                }
        for (int f = 1; f <= kinds; ++f) {
            BulkUpdate update(t, {def.fields[size_t(f)].name});
            for (int k = 0; k < n; ++k) {
                const int cd = f * 1000 + k;
                try {
                    update(rowOf.at(100000 + cd), {values[k]});
                } catch (const AppError& e) {
                    listedError[cd] = e.message();
                }
                try {
                    update.Rows(
                        1, [&](size_t) { return rowOf.at(200000 + cd).rowId; },
                        [&](size_t, BulkUpdate::Values& v) { bindOne(v, values[k]); });
                } catch (const AppError& e) {
                    boundError[cd] = e.message();
                }
            }
            try {
                int k = 0;
                update.Rows([&](Bookmark& row, QVariantList& v) {
                    if (k == n) return false;
                    row = rowOf.at(300000 + f * 1000 + k);
                    v = {values[k++]};
                    return true;
                });
            } catch (const AppError& e) {
                runError[0][f] = e.message();
            }
            try {
                update.Rows(
                    size_t(n), [&](size_t k) { return rowOf.at(400000 + f * 1000 + int(k)).rowId; },
                    [&](size_t k, BulkUpdate::Values& v) { bindOne(v, values[k]); });
            } catch (const AppError& e) {
                runError[1][f] = e.message();
            }
        }
        bulk.Commit();
    }
    Table check(*db, u"M9BULKU.DB"_s);
    check.Open();
    int written = 0;
    for (int f = 1; f <= kinds; ++f) {
        EXPECT_EQ(runError[1][f], runError[0][f]) << def.fields[size_t(f)].name.toStdString();
        for (int k = 0; k < n; ++k) {
            const int cd = f * 1000 + k;
            SCOPED_TRACE((def.fields[size_t(f)].name + u" "_s + values[k].typeName() + u" "_s +
                          values[k].toString())
                             .toStdString());
            EXPECT_EQ(boundError[cd], listedError[cd]);
            const auto stored = [&](int code) -> std::pair<QVariant, QByteArray> {
                EXPECT_TRUE(check.FindKey({code}));
                return {check.Fields(f).Value(), check.Fields(f).AsBytes()};
            };
            EXPECT_EQ(stored(200000 + cd), stored(100000 + cd));
            EXPECT_EQ(stored(400000 + cd), stored(300000 + cd));
            written += listedError[cd].isEmpty() && !check.Fields(f).IsNull();
        }
    }
    EXPECT_GT(written, n * kinds / 2);
}

}  // namespace

namespace {

// A row of rows(): code 5000 + n, a name that the field's 8 bytes cut, a null name at every
// seventh row.
QVariantList rowOf(int n) {
    return {5000 + n, n % 7 == 3 ? QVariant() : QVariant(u"あいう"_s + QString::number(100 + n))};
}

}  // namespace

// Rows from a source, several to a statement, are the rows that one insert each would write;
// a refused row (a duplicate, a value out of range, a failing source) leaves the rows before it
// written and none after, as one insert each would.
TEST_F(BulkWriteTest, RowsFromASourceAreWrittenAsOneInsertEachWouldWriteThem) {
    Table t(*db, u"M9BULK.DB"_s);
    t.Open();
    const int n = 2 * BulkInsert::kGroup + 5;  // two groups and a short one
    {
        BulkWrite bulk(*db, {u"M9BULK.DB"_s});
        BulkInsert add(t, {u"fCD"_s, u"fMei"_s});
        add.Same(u"fCount"_s, 4);
        int k = 0;
        const qsizetype written = add.Rows([&](QVariantList& v) {
            if (k == n) return false;
            v = rowOf(k++);
            return true;
        });
        EXPECT_EQ(written, n);
        // A shared value changed after a group was written holds for the rows after it.
        add.Same(u"fCount"_s, 6);
        k = 0;
        const qsizetype more = add.Rows([&](QVariantList& v) {
            if (k == BulkInsert::kGroup) return false;
            v = {6000 + k++, u"x"_s};
            return true;
        });
        EXPECT_EQ(more, BulkInsert::kGroup);
        bulk.Commit();
        // Nothing is taken once the scope has ended.
        bool once = true;
        const auto late = [&](QVariantList& v) {
            v = {6999, u"late"_s};
            return std::exchange(once, false);
        };
        EXPECT_THROW(add.Rows(late), AppError);
    }
    EXPECT_EQ(countOf(6999), -1);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(countOf(5000 + i), 4);
        EXPECT_EQ(nameOf(5000 + i),
                  i % 7 == 3 ? QString() : (u"あいう"_s + QString::number(100 + i)).left(5));
    }
    EXPECT_EQ(countOf(6000), 6);
    EXPECT_EQ(countOf(6000 + BulkInsert::kGroup - 1), 6);
    EXPECT_EQ(sumOfCounts(), kSum + 4 * n + 6 * BulkInsert::kGroup);

    // Where the refused row stands: in a full group, in the short group at the end.
    enum Refusal { Duplicate, OutOfRange, SourceFails };
    struct Case {
        const char* what;
        Refusal refusal;
        int refusedAt;
        int rows;
    };
    const Case cases[] = {
        {"a duplicate in a group", Duplicate, BulkInsert::kGroup + 3, 3 * BulkInsert::kGroup},
        {"a duplicate in the short group", Duplicate, BulkInsert::kGroup + 2,
         BulkInsert::kGroup + 4},
        {"an out-of-range value in a group", OutOfRange, 5, 2 * BulkInsert::kGroup},
        {"a failing source", SourceFails, BulkInsert::kGroup + 7, 3 * BulkInsert::kGroup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool range = c.refusal == OutOfRange, source = c.refusal == SourceFails;
        QString oneByOne, grouped;
        // The same rows one insert each, rolled back, and then from a source, committed.
        for (const bool group : {false, true}) {
            Table u(*db, u"M9BULK.DB"_s);
            u.Open();
            if (range) u.FieldByName(u"fCount"_s).SetMaxValue(100);
            BulkWrite bulk(*db, {u"M9BULK.DB"_s});
            BulkInsert add(u, {u"fCD"_s, u"fCount"_s});
            const auto row = [&](int k) -> QVariantList {
                if (source && k == c.refusedAt) throw AppError(u"no more"_s);
                return {k == c.refusedAt && !range ? 1 : 7000 + k,
                        k == c.refusedAt && range ? 101 : 1};
            };
            QString said;
            try {
                if (group) {
                    int k = 0;
                    add.Rows([&](QVariantList& v) {
                        if (k == c.rows) return false;
                        v = row(k++);
                        return true;
                    });
                } else {
                    for (int k = 0; k < c.rows; ++k) add(row(k));
                }
            } catch (const AppError& e) {
                said = e.message();
                EXPECT_EQ(dynamic_cast<const KeyViolation*>(&e) != nullptr, !range && !source);
            }
            if (group) {
                grouped = said;
                bulk.Commit();
            } else {
                oneByOne = said;
            }
        }
        EXPECT_FALSE(grouped.isEmpty());
        EXPECT_EQ(grouped, oneByOne);
        EXPECT_EQ(countOf(7000 + c.refusedAt - 1), 1);
        EXPECT_EQ(countOf(7000 + c.refusedAt), -1);
        EXPECT_EQ(countOf(7000 + c.refusedAt + 1), -1);
        EXPECT_EQ(sumOfCounts(), kSum + 4 * n + 6 * BulkInsert::kGroup + c.refusedAt);
        // Clear for the next case.
        Transaction tx(*db);
        Table u(*db, u"M9BULK.DB"_s);
        u.Open();
        u.SetRange({7000}, {7999});
        u.DeleteRange();
        tx.Commit();
    }
}

// Rows bound value by value and taken in groups are the rows that one insert each writes: short
// and full groups, values converted, cut and refused alike; at a refused value, a required field
// left null or a duplicate key, the rows before it are written and none after, with the same
// message. Flush gives the last row written.
TEST_F(BulkWriteTest, RowsTakenInGroupsAreTheRowsOneInsertEachWrites) {
    constexpr int g = BulkInsert::kGroup;
    enum Refusal { None, OutOfRange, RequiredNull, Duplicate };
    struct Case {
        const char* what;
        int rows;
        Refusal refusal;
        int at;  // the refused row
    };
    const Case cases[] = {
        {"one row", 1, None, -1},
        {"a short group", g - 1, None, -1},
        {"a full group", g, None, -1},
        {"two groups and a short one", 2 * g + 3, None, -1},
        {"a value out of range in a group", 2 * g, OutOfRange, g + 4},
        {"a value out of range first in a group", 2 * g, OutOfRange, g},
        {"a required field null", g + 5, RequiredNull, 3},
        {"a duplicate in a full group", 2 * g, Duplicate, g + 2},
        {"a duplicate in the short group at the end", g + 5, Duplicate, g + 3},
    };
    const auto bindRow = [](BulkInsert& add, int base, int k, const Case& c) {
        add.BindInt(0, c.refusal == Duplicate && k == c.at ? 1 : base + k);
        if (c.refusal == OutOfRange && k == c.at)
            add.BindInt(1, 101);
        else if (k % 5 == 2)
            add.BindNull(1);
        else if (k % 2)
            add.BindDouble(1, k + 0.5);  // rounded into the whole number
        else
            add.BindInt(1, k);
        if (c.refusal == RequiredNull && k == c.at)
            add.BindNull(2);
        else if (k % 4 == 1)
            add.BindText(2, u""_s);
        else if (k % 3 == 0)
            add.BindDouble(2, 1234.5678 + k);  // a number into the text
        else
            add.BindText(2, u"あいう"_s + QString::number(100 + k));  // cut at 8 bytes
    };
    const auto rowsFrom = [&](int base, int count) {
        QStringList rows;
        Table t(*db, u"M9BULK.DB"_s);
        t.Open();
        for (int k = 0; k < count; ++k)
            rows << (t.FindKey({base + k}) ? t.FieldByName(u"fCount"_s).AsString() + u"|"_s +
                                                 t.FieldByName(u"fMei"_s).AsString() +
                                                 (t.FieldByName(u"fMei"_s).IsNull() ? u"<null>"_s
                                                                                    : u""_s)
                                           : u"(none)"_s);
        return rows;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString said[2];
        qint64 lastCode = 0;
        for (const bool group : {false, true}) {
            const int base = group ? 8000 : 7000;
            Table t(*db, u"M9BULK.DB"_s);
            t.Open();
            t.FieldByName(u"fCount"_s).SetMaxValue(100);
            t.FieldByName(u"fMei"_s).SetRequired(c.refusal == RequiredNull);
            BulkWrite bulk(*db, {u"M9BULK.DB"_s});
            BulkInsert add(t, {u"fCD"_s, u"fCount"_s, u"fMei"_s});
            if (group) add.InGroups();
            try {
                for (int k = 0; k < c.rows; ++k) {
                    bindRow(add, base, k, c);
                    if (group)
                        add.Add();
                    else
                        add.Insert();
                }
                if (group) {
                    const Bookmark last = add.Flush();
                    t.GotoBookmark(last);
                    lastCode = t.FieldByName(u"fCD"_s).AsInteger();
                }
            } catch (const AppError& e) {
                said[group] = e.message();
                EXPECT_EQ(dynamic_cast<const KeyViolation*>(&e) != nullptr,
                          c.refusal == Duplicate);
            }
            bulk.Commit();
        }
        EXPECT_EQ(said[1], said[0]);
        EXPECT_EQ(said[1].isEmpty(), c.refusal == None);
        const QStringList one = rowsFrom(7000, c.rows), grouped = rowsFrom(8000, c.rows);
        EXPECT_EQ(grouped, one);
        const int written = c.refusal == None ? c.rows : c.at;
        EXPECT_EQ(one.count(u"(none)"_s), c.rows - written);
        if (written > 0) {
            EXPECT_NE(grouped[written - 1], u"(none)"_s);
        }
        if (c.refusal == None) {
            EXPECT_EQ(lastCode, 8000 + c.rows - 1);
        }
        EXPECT_EQ(countOf(1), 1);
        // Clear for the next case.
        Transaction tx(*db);
        Table u(*db, u"M9BULK.DB"_s);
        u.Open();
        u.SetRange({7000}, {8999});
        u.DeleteRange();
        tx.Commit();
    }
    EXPECT_EQ(sumOfCounts(), kSum);
}

// A row of a group is refused unless each of its fields was bound since the row before: the
// group cannot take a value from another row. The rows before it are written.
TEST_F(BulkWriteTest, ARowTakenInAGroupNeedsEachOfItsFieldsBound) {
    Table t(*db, u"M9BULK.DB"_s);
    t.Open();
    BulkWrite bulk(*db, {u"M9BULK.DB"_s});
    BulkInsert add(t, {u"fCD"_s, u"fCount"_s});
    add.InGroups();
    add.BindInt(0, 7001);
    add.BindInt(1, 5);
    add.Add();
    add.BindInt(0, 7002);
    try {
        add.Add();
        ADD_FAILURE() << "a row with a field not bound was taken";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"テーブル "_s + t.TableName() +
                                   u" の一括追加で、フィールド 2 個に値が 1 個指定されました。"_s);
    }
    bulk.Commit();
    EXPECT_EQ(countOf(7001), 5);
    EXPECT_EQ(countOf(7002), -1);
}

// A keyed row bound value by value counts a field bound twice once: a field left unbound is
// refused, not written as null, and the rows before it are written.
TEST_F(BulkWriteTest, AKeyedRowBoundByItselfNeedsEachOfItsFieldsBound) {
    Table t(*db, u"M9BULK.DB"_s);
    t.Open();
    std::vector<int64_t> rows;
    for (const int cd : {1, 2}) {
        ASSERT_TRUE(t.FindKey({cd}));
        rows.push_back(t.GetBookmark().rowId);
    }
    BulkWrite bulk(*db, {u"M9BULK.DB"_s});
    BulkUpdate update(t, {u"fCount"_s, u"fMei"_s});
    try {
        update.Rows(
            rows.size(), [&](size_t r) { return rows[r]; },
            [&](size_t r, BulkUpdate::Values& v) {
                v.Double(0, 50 + double(r));
                if (r == 0)
                    v.Latin1(1, "new");
                else
                    v.Double(0, 70);
            });
        ADD_FAILURE() << "a row with a field not bound was written";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"テーブル "_s + t.TableName() +
                                   u" のキーによる一括更新で、フィールド 2 個に値が 1 個指定されました。"_s);
    }
    bulk.Commit();
    EXPECT_EQ(countOf(1), 50);
    EXPECT_EQ(nameOf(1), u"new"_s);
    EXPECT_EQ(countOf(2), 2);
    EXPECT_EQ(nameOf(2), u"row"_s);
}

// Rows by key from a source, several to a statement, are written as one update each would write
// them: a row given twice keeps its later values, a row that is gone is not counted, and at a
// refused value or a failing source the rows before it are written and none after.
TEST_F(BulkWriteTest, KeyedRowsFromASourceAreWrittenAsOneUpdateEachWouldWriteThem) {
    constexpr int g = BulkUpdate::kGroup;
    struct Change {
        int cd;
        QVariant count;  // "x" is refused; a null QVariant makes the source fail
    };
    const auto run = [](int from, int n) {
        std::vector<Change> changes;
        for (int cd = from; cd < from + n; ++cd) changes.push_back({cd, 10 * cd});
        return changes;
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;
        int gone;  // a row deleted first, or 0
    };
    std::vector<Case> cases = {
        {"two groups and a short one", run(1, 2 * g + 5), 0},
        {"a row twice in a group", {{5, 1}, {6, 2}, {5, 3}, {7, 4}}, 0},
        {"a row that is gone", run(100, g + 3), 105},
        {"rows out of order without a gap", {{42, 1}, {40, 2}, {43, 3}, {41, 4}}, 0},
        {"rows with a row between them left alone", {{30, 1}, {32, 2}, {34, 3}}, 0},
        {"rows out of order and apart", {{9, 1}, {3, 2}, {60, 3}, {4, 4}}, 0},
        {"a refused value in a group", run(200, 2 * g), 0},
        {"a failing source", run(300, 2 * g), 0},
    };
    cases[6].changes[size_t(g + 3)].count = u"x"_s;
    cases[7].changes[size_t(g + 7)].count = QVariant();
    // Each row's count and name, in key order.
    const auto table = [this] {
        Table t(*db, u"M9BULK.DB"_s);
        t.Open();
        QStringList rows;
        for (t.First(); !t.Eof(); t.Next())
            rows << t.FieldByName(u"fCD"_s).AsString() + u':' +
                        t.FieldByName(u"fCount"_s).AsString() + u':' +
                        t.FieldByName(u"fMei"_s).AsString();
        return rows;
    };
    const QStringList before = table();
    std::map<int, Bookmark> rowOf;
    {
        Table t(*db, u"M9BULK.DB"_s);
        t.Open();
        for (t.First(); !t.Eof(); t.Next())
            rowOf[t.FieldByName(u"fCD"_s).AsInteger()] = t.GetBookmark();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct Result {
            qsizetype found = 0;
            QString said;
            QStringList rows;
        } results[3];
        // One update each, then from a source, then from a source that binds each value by
        // itself; all rolled back.
        for (const int mode : {0, 1, 2}) {
            const bool grouped = mode > 0;
            Result& r = results[mode];
            Table t(*db, u"M9BULK.DB"_s);
            t.Open();
            BulkWrite bulk(*db, {u"M9BULK.DB"_s});
            if (c.gone) {
                ASSERT_TRUE(t.FindKey({c.gone}));
                t.Delete();
            }
            BulkUpdate update(t, {u"fCount"_s, u"fMei"_s});
            const auto valuesOf = [&](const Change& k, Bookmark& row, QVariantList& values) {
                if (!k.count.isValid()) throw AppError(u"no more"_s);
                row = rowOf.at(k.cd);
                values = {k.count, u"m"_s + QString::number(k.cd)};
            };
            try {
                if (mode == 2) {
                    r.found = update.Rows(
                        c.changes.size(), [&](size_t i) { return rowOf.at(c.changes[i].cd).rowId; },
                        [&](size_t i, BulkUpdate::Values& v) {
                            const Change& k = c.changes[i];
                            if (!k.count.isValid()) throw AppError(u"no more"_s);
                            if (k.count.typeId() == QMetaType::QString)
                                v.Latin1(0, k.count.toString().toStdString());
                            else
                                v.Double(0, k.count.toDouble());
                            v.Latin1(1, "m" + std::to_string(k.cd));
                        });
                } else if (grouped) {
                    size_t next = 0;
                    r.found = update.Rows([&](Bookmark& row, QVariantList& values) {
                        if (next == c.changes.size()) return false;
                        valuesOf(c.changes[next++], row, values);
                        return true;
                    });
                } else {
                    for (const Change& k : c.changes) {
                        Bookmark row;
                        QVariantList values;
                        valuesOf(k, row, values);
                        r.found += update(row, values) ? 1 : 0;
                    }
                }
            } catch (const AppError& e) {
                r.said = e.message();
            }
            r.rows = table();
        }
        for (const int mode : {1, 2}) {
            SCOPED_TRACE(mode);
            EXPECT_EQ(results[mode].said, results[0].said);
            EXPECT_EQ(results[mode].rows, results[0].rows);
            if (results[0].said.isEmpty()) {
                EXPECT_EQ(results[mode].found, results[0].found);
            }
            EXPECT_NE(results[mode].rows, before);
        }
    }
    EXPECT_EQ(table(), before);
    // Nothing is taken once the scope has ended.
    Table t(*db, u"M9BULK.DB"_s);
    t.Open();
    BulkWrite bulk(*db, {u"M9BULK.DB"_s});
    BulkUpdate update(t, {u"fCount"_s});
    bulk.Commit();
    bool once = true;
    EXPECT_THROW(update.Rows([&](Bookmark& row, QVariantList& values) {
        row = {1};
        values = {5};
        return std::exchange(once, false);
    }),
                 AppError);
    EXPECT_EQ(countOf(1), 1);
}
