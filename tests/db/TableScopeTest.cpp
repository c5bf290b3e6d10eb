// The one way to hold a table, and reads that fail instead of ending early while another
// connection locks the file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>
#include <vector>

#include "db/DataSource.h"
#include "db/Database.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "db/TableScope.h"
#include "platform/Msg.h"

using namespace qe;
using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

TableDef rowsDef() {
    TableDef d;
    d.name = u"M9MEISAI"_s;
    d.fileName = u"M9MEISAI.DB"_s;
    d.fields = {{u"fMisNo"_s, FieldType::Alpha, 12},
                {u"fKouNo"_s, FieldType::Short},
                {u"fGyoNo"_s, FieldType::Short},
                {u"fHinCD"_s, FieldType::Alpha, 16}};
    d.primaryKey = {u"fMisNo"_s, u"fKouNo"_s, u"fGyoNo"_s};
    IndexDef ix2;
    ix2.name = u"MeiIX2"_s;
    ix2.fields = {u"fMisNo"_s, u"fHinCD"_s};
    d.indexes = {ix2};
    return d;
}

class Held : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<Database>(u"QEVOINI8"_s, dir.path());
        db->CreateTable(rowsDef());
        Table t(*db, u"M9MEISAI.DB"_s);
        t.Open();
        // A: 1/1..1/5 with codes in reverse order, B: 1/1
        for (int g = 1; g <= 5; ++g) add(t, u"A"_s, 1, g, QString::number(60 - g));
        add(t, u"B"_s, 1, 1, u"10"_s);
    }
    void TearDown() override {
        db.reset();
        Database::ReleaseIdleFiles();
        Database::SetBusyTimeout(5000);
    }
    static void add(Table& t, const QString& mis, int kou, int gyo, const QString& code) {
        t.Append();
        t.FieldByName(u"fMisNo"_s).SetAsString(mis);
        t.FieldByName(u"fKouNo"_s).SetAsInteger(kou);
        t.FieldByName(u"fGyoNo"_s).SetAsInteger(gyo);
        t.FieldByName(u"fHinCD"_s).SetAsString(code);
        t.Post();
    }
    static int gyo(Table& t) { return t.FieldByName(u"fGyoNo"_s).AsInteger(); }

    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

TEST_F(Held, AnExceptionInsideTheScopePutsBackIndexRangeAndRow) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    t.SetIndexName(u"MeiIX2"_s);
    t.SetRange({u"A"_s}, {u"A"_s});
    t.Next();
    t.Next();
    ASSERT_EQ(gyo(t), 3);
    try {
        const TableScope held(t, {});
        EXPECT_TRUE(t.IndexName().isEmpty());
        EXPECT_FALSE(t.HasRange());
        t.SetRange({u"B"_s}, {u"B"_s});
        t.Edit();
        t.FieldByName(u"fHinCD"_s).SetAsString(u"99"_s);
        throw std::runtime_error("inside");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(t.IndexName(), u"MeiIX2"_s);
    ASSERT_TRUE(t.HasRange());
    EXPECT_EQ(t.RangeStart(), QVariantList{u"A"_s});
    EXPECT_FALSE(t.Editing());
    EXPECT_EQ(gyo(t), 3);
    EXPECT_EQ(t.FieldByName(u"fMisNo"_s).AsString(), u"A"_s);
    // The walk goes on in the order and range that were put back.
    t.Next();
    EXPECT_EQ(gyo(t), 2);
    t.Next();
    EXPECT_EQ(gyo(t), 1);
    t.Next();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(gyo(t), 1);
}

// A control that fails while it shows the table again must not end the program: neither at the
// end of the work nor while the work's own error unwinds.
TEST_F(Held, QuietControlsLetTheControlsShowTheTableAgainWhateverTheyThrow) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    DataSource ds(&t);
    int shown = 0, states = 0;
    bool failing = true;
    QObject::connect(&ds, &DataSource::dataSetChanged, [&] {
        ++shown;
        if (failing) throw AppError(u"shown"_s);
    });
    QObject::connect(&ds, &DataSource::stateChanged, [&] { ++states; });
    {
        const QuietControls quiet(t);
        add(t, u"C"_s, 1, 1, u"20"_s);
    }
    EXPECT_EQ(shown, 1);
    EXPECT_THROW(
        {
            const QuietControls quiet(t);
            add(t, u"C"_s, 1, 2, u"21"_s);
            throw std::runtime_error("work");
        },
        std::runtime_error);
    EXPECT_EQ(shown, 2);
    // The controls hear the table again at once.
    t.Edit();
    EXPECT_EQ(states, 1);
    t.Cancel();
    failing = false;
}

TEST_F(Held, AClosedTableIsClosedAgainOnItsOwnIndex) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.SetIndexName(u"MeiIX2"_s);
    EXPECT_THROW(
        {
            const TableScope held(t, {});
            EXPECT_TRUE(t.Active());
            t.Last();
            throw AppError(u"inside"_s);
        },
        AppError);
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.IndexName(), u"MeiIX2"_s);
}

TEST_F(Held, ADeletedRowGivesWayToTheNextOneAndEofStaysAsFound) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    t.FindKey({u"A"_s, 1, 2});
    {
        const TableScope held(t, {});
        ASSERT_TRUE(t.FindKey({u"A"_s, 1, 2}));
        t.Delete();
        t.First();
    }
    EXPECT_EQ(gyo(t), 3);
    for (t.First(); !t.Eof(); t.Next()) {
    }
    const int last = gyo(t);
    {
        const TableScope held(t, {});
        t.First();
    }
    EXPECT_TRUE(t.Eof());  // a walk that had ended stays ended
    EXPECT_EQ(gyo(t), last);
}

// The row put back is the row as stored when the scope ends, whoever wrote what inside it: a
// file only this program writes may skip reading it again, a shared one never does.
TEST_F(Held, TheRowPutBackHoldsWhatIsStoredAfterWritesInsideTheScope) {
    enum Write { OwnOther, OwnSaved, OtherSaved };
    struct Case {
        const char* name;
        std::vector<Write> writes;
    } const cases[] = {
        {"nothing written", {}},
        {"own update of another row", {OwnOther}},
        {"own update of the saved row", {OwnSaved}},
        {"another cursor's update of the saved row", {OtherSaved}},
        {"another cursor's update of the saved row, then own of another", {OtherSaved, OwnOther}},
        {"own update of another row, then another cursor's of the saved", {OwnOther, OtherSaved}},
        {"own update of the saved row, then of another", {OwnSaved, OwnOther}},
        {"two own updates of other rows", {OwnOther, OwnOther}},
    };
    int serial = 0;
    for (const bool scratch : {true, false}) {
        db->SetScratch(scratch);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scratch ? " (own file)" : " (shared file)"));
            Table t(*db, u"M9MEISAI.DB"_s), other(*db, u"M9MEISAI.DB"_s);
            t.Open();
            other.Open();
            ASSERT_TRUE(t.FindKey({u"A"_s, 1, 3}));
            const auto write = [&serial](Table& on, const QVariantList& key) {
                ASSERT_TRUE(on.FindKey(key));
                on.Edit();
                on.FieldByName(u"fHinCD"_s).SetAsString(QString::number(++serial));
                on.Post();
            };
            {
                const TableScope held(t, {});
                for (const Write w : c.writes) {
                    if (w == OwnOther) write(t, {u"A"_s, 1, serial % 2 ? 4 : 2});
                    if (w == OwnSaved) write(t, {u"A"_s, 1, 3});
                    if (w == OtherSaved) write(other, {u"A"_s, 1, 3});
                }
                t.Last();
            }
            ASSERT_TRUE(other.FindKey({u"A"_s, 1, 3}));
            EXPECT_EQ(gyo(t), 3);
            EXPECT_EQ(t.FieldByName(u"fHinCD"_s).AsString(),
                      other.FieldByName(u"fHinCD"_s).AsString());
            // The restored row edits and walks on as a row read there.
            t.Edit();
            t.FieldByName(u"fHinCD"_s).SetAsString(u"restored"_s);
            t.Post();
            ASSERT_TRUE(other.FindKey({u"A"_s, 1, 3}));
            EXPECT_EQ(other.FieldByName(u"fHinCD"_s).AsString(), u"restored"_s);
            t.Next();
            EXPECT_EQ(gyo(t), 4);
        }
    }
}

// Keyed searches in a row of different shapes each follow the index, range and filter of the
// moment and read rows as stored now.
TEST_F(Held, KeyedSearchesFollowTheIndexRangeAndFilterOfTheMoment) {
    Table t(*db, u"M9MEISAI.DB"_s), other(*db, u"M9MEISAI.DB"_s);
    t.Open();
    other.Open();
    const auto at = [&t]() {
        return t.FieldByName(u"fMisNo"_s).AsString() + u"/"_s + QString::number(gyo(t)) + u"/"_s +
               t.FieldByName(u"fHinCD"_s).AsString();
    };
    struct Step {
        const char* name;
        std::function<void()> before;
        QVariantList key;
        bool found;
        QString row;  // where the cursor stands after the search
    } const steps[] = {
        {"three values", {}, {u"A"_s, 1, 3}, true, u"A/3/57"_s},
        {"one value", {}, {u"B"_s}, true, u"B/1/10"_s},
        {"no such row: the cursor stays", {}, {u"A"_s, 1, 9}, false, u"B/1/10"_s},
        {"two values", {}, {u"A"_s, 1}, true, u"A/1/59"_s},
        {"two values on another index", [&t] { t.SetIndexName(u"MeiIX2"_s); },
         {u"A"_s, u"56"_s}, true, u"A/4/56"_s},
        {"two values on the primary index again", [&t] { t.SetIndexName({}); },
         {u"A"_s, 1}, true, u"A/1/59"_s},
        {"outside the range", [&t] { t.SetRange({u"A"_s}, {u"A"_s}); }, {u"B"_s}, false,
         u"A/1/59"_s},
        {"inside the range", {}, {u"A"_s, 1, 5}, true, u"A/5/55"_s},
        {"under a filter", [&t] {
             t.CancelRange();
             t.SetFilter(u"fGyoNo = 2"_s);
             t.SetFiltered(true);
         },
         {u"A"_s, 1}, true, u"A/2/58"_s},
        {"after reopening", [&t] {
             t.SetFiltered(false);
             t.Close();
             t.Open();
         },
         {u"A"_s, 1, 4}, true, u"A/4/56"_s},
        {"a null value", {}, {u"A"_s, QVariant()}, false, u"A/4/56"_s},
        {"a row another cursor changed", [&other] {
             ASSERT_TRUE(other.FindKey({u"A"_s, 1, 2}));
             other.Edit();
             other.FieldByName(u"fHinCD"_s).SetAsString(u"77"_s);
             other.Post();
         },
         {u"A"_s, 1, 2}, true, u"A/2/77"_s},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.before) s.before();
        EXPECT_EQ(t.FindKey(s.key), s.found);
        EXPECT_EQ(at(), s.row);
    }
}

// A second connection holding the write lock: every read raises the table store's error
// instead of reading as no row, and everything reads again once the lock is gone.
TEST_F(Held, ReadsUnderAnotherConnectionsWriteLockRaise) {
    Database::SetBusyTimeout(20);
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    const Bookmark b = t.GetBookmark();
    t.GotoBookmark(b);  // no statement left stepping
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db->FilePath(u"M9MEISAI.DB"_s).toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    std::vector<bool> told;  // what a progress cursor would hear
    Database::SetBusyHook([&told](bool waiting) { told.push_back(waiting); });
    try {
        t.RowBookmarks();
        ADD_FAILURE() << "read a locked file";
    } catch (const TableBusy& e) {
        EXPECT_TRUE(e.message().contains(u"M9MEISAI.DB"_s)) << e.what();
    }
    Database::SetBusyHook({});
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_THROW(t.RecordCount(), AppError);
    EXPECT_THROW(t.BookmarkValid(b), AppError);
    EXPECT_THROW(t.Next(), AppError);
    EXPECT_THROW(t.FindKey({u"B"_s}), AppError);
    t.SetFilter(u"fKouNo = 1"_s);
    EXPECT_THROW(t.SetFiltered(true), AppError);
    EXPECT_THROW(t.RowBookmarks(), AppError);
    EXPECT_THROW(t.RecordCount(), AppError);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(t.RowBookmarks().size(), 6u);
    EXPECT_EQ(t.RecordCount(), 6);
    EXPECT_TRUE(t.BookmarkValid(b));
}

// The grid keeps the rows it showed while the file is held, and reads them again after.
TEST_F(Held, TheGridKeepsItsRowsWhileAnotherConnectionHoldsTheFile) {
    Database::SetBusyTimeout(20);
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    TableModel model(t);
    ASSERT_EQ(model.rowCount(), 6);
    const QString first = model.data(model.index(0, 0)).toString();
    const QString second = model.data(model.index(1, 0)).toString();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db->FilePath(u"M9MEISAI.DB"_s).toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    model.Reload();
    EXPECT_EQ(model.rowCount(), 6);
    // No reads until the retry: the texts shown stay.
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), first);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), second);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    Table u(*db, u"M9MEISAI.DB"_s);  // a change the retry must pick up
    u.Open();
    ASSERT_TRUE(u.FindKey({u"B"_s}));
    u.Delete();
    QElapsedTimer waited;
    waited.start();
    while (model.rowCount() != 5 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), first);
}

}  // namespace
