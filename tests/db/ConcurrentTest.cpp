// Two programs on one data folder, each a child process of the test: posts to one row are not
// lost, a resting cursor blocks nobody, a locked file is reported as busy, and a reader during
// a long write never sees a short table.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <string>

#include "db/Database.h"
#include "db/ReadSnapshot.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "platform/Msg.h"
#include "support/ChildProcess.h"

using namespace qe;
using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

TableDef counterDef() {
    TableDef d;
    d.name = u"M9COUNTER"_s;
    d.fileName = u"M9COUNTER.DB"_s;
    d.fields = {{u"fCD"_s, FieldType::LongInt},
                {u"fCount"_s, FieldType::LongInt},
                {u"fMei"_s, FieldType::Alpha, 40}};
    d.primaryKey = {u"fCD"_s};
    return d;
}

// Waits for the parent: a child that must hold its state reads standard input to its end.
void waitForParent() {
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
}

// Adds 1 to row 1's count until n posts went through; a refused post is counted and retried.
QE_CHILD(increment) {
    Database db(u"QEVOTBL8"_s, args.value(0));
    const int n = args.value(1).toInt();
    Table t(db, u"M9COUNTER.DB"_s);
    t.Open();
    Field& count = t.FieldByName(u"fCount"_s);
    int ok = 0, refused = 0, busy = 0;
    for (int tries = 0; ok < n && tries < n * 100; ++tries) {
        try {
            if (!t.FindKey({1})) return 3;
            t.Edit();
            count.SetAsInteger(count.AsInteger() + 1);
            t.Post();
            ++ok;
        } catch (const RowChanged&) {
            ++refused;
            t.Cancel();
        } catch (const TableBusy&) {
            ++busy;
            t.Cancel();
        }
    }
    std::printf("done %d %d %d\n", ok, refused, busy);
    return 0;
}

// A cursor left standing in the middle of the table until the parent lets go.
QE_CHILD(rest) {
    Database db(u"QEVOTBL8"_s, args.value(0));
    Table t(db, u"M9COUNTER.DB"_s);
    t.Open();
    for (int i = 0; i < 10; ++i) t.Next();
    std::printf("resting %d\n", t.FieldByName(u"fCD"_s).AsInteger());
    waitForParent();
    return 0;
}

// Another program's write lock on the file until the parent lets go.
QE_CHILD(hold) {
    sqlite3* raw = nullptr;
    if (sqlite3_open(args.value(0).toUtf8().constData(), &raw) != SQLITE_OK) return 3;
    if (sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) return 4;
    std::printf("locked\n");
    waitForParent();
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    return 0;
}

// Sets row 1's count and posts.
QE_CHILD(set) {
    Database db(u"QEVOTBL8"_s, args.value(0));
    Table t(db, u"M9COUNTER.DB"_s);
    t.Open();
    if (!t.FindKey({1})) return 3;
    t.Edit();
    t.FieldByName(u"fCount"_s).SetAsInteger(args.value(1).toInt());
    t.Post();
    std::printf("done\n");
    return 0;
}

// Sets row 1's name and posts.
QE_CHILD(name) {
    Database db(u"QEVOTBL8"_s, args.value(0));
    Table t(db, u"M9COUNTER.DB"_s);
    t.Open();
    if (!t.FindKey({1})) return 3;
    t.Edit();
    t.FieldByName(u"fMei"_s).SetAsString(args.value(1));
    t.Post();
    std::printf("done\n");
    return 0;
}

// Sets the last row's count and says how long the post waited for the file.
QE_CHILD(setlast) {
    Database db(u"QEVOTBL8"_s, args.value(0));
    Table t(db, u"M9COUNTER.DB"_s);
    t.Open();
    t.Last();
    t.Edit();
    t.FieldByName(u"fCount"_s).SetAsInteger(args.value(1).toInt());
    std::printf("posting\n");
    std::fflush(stdout);
    QElapsedTimer waited;
    waited.start();
    t.Post();
    std::printf("done %lld\n", static_cast<long long>(waited.elapsed()));
    return 0;
}

// Rewrites every row in one long transaction.
QE_CHILD(rewrite) {
    Database db(u"QEVOTBL8"_s, args.value(0));
    Table t(db, u"M9COUNTER.DB"_s);
    t.Open();
    Transaction tx(db);
    std::printf("writing\n");
    int n = 0;
    for (t.First(); !t.Eof(); t.Next(), ++n) {
        t.Edit();
        t.FieldByName(u"fMei"_s).SetAsString(u"rewritten"_s);
        t.Post();
        if (n % 500 == 0) sqlite3_sleep(20);
    }
    tx.Commit();
    std::printf("done %d\n", n);
    return 0;
}

class TwoPrograms : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<Database>(u"QEVOTBL8"_s, dir.path());
        db->CreateTable(counterDef());
        Table t(*db, u"M9COUNTER.DB"_s);
        t.Open();
        Transaction tx(*db);
        for (int cd = 1; cd <= rows; ++cd) {
            t.Append();
            t.FieldByName(u"fCD"_s).SetAsInteger(cd);
            t.FieldByName(u"fCount"_s).SetAsInteger(0);
            t.Post();
        }
        tx.Commit();
    }
    void TearDown() override {
        db.reset();
        Database::ReleaseIdleFiles();
        Database::SetBusyTimeout(3000);
        EXPECT_EQ(integrity(), "ok");
    }
    QString file() const { return QDir(dir.path()).filePath(u"M9COUNTER.DB"_s); }
    std::string integrity() const {
        sqlite3* raw = nullptr;
        sqlite3_open(file().toUtf8().constData(), &raw);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &st, nullptr);
        std::string out = sqlite3_step(st) == SQLITE_ROW
                              ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                              : "no answer";
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return out;
    }
    int countOf(int cd) {
        Table t(*db, u"M9COUNTER.DB"_s);
        t.Open();
        return t.FindKey({cd}) ? t.FieldByName(u"fCount"_s).AsInteger() : -1;
    }

    // Another program saves row 1 with the child routine and its argument.
    void otherSaves(const QString& child, const QString& value) {
        test::Child other(child, {dir.path(), value});
        ASSERT_EQ(other.waitForLine(u"done"_s), u"done"_s) << other.output().toStdString();
        ASSERT_EQ(other.finish(), 0);
    }
    // A person's pause between reading a row and typing into it.
    static void pauseSince(const QElapsedTimer& since) {
        const qint64 left = 1000 - since.elapsed();
        if (left > 0) QThread::msleep(quint64(left));
    }
    QString nameOf(int cd) {
        Table t(*db, u"M9COUNTER.DB"_s);
        t.Open();
        return t.FindKey({cd}) ? t.FieldByName(u"fMei"_s).AsString() : u"(none)"_s;
    }

    const int rows = 3000;
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

TEST_F(TwoPrograms, IncrementsOfOneRowAreNeverLost) {
    test::Child a(u"increment"_s, {dir.path(), u"200"_s});
    test::Child b(u"increment"_s, {dir.path(), u"200"_s});
    const QString da = a.waitForLine(u"done"_s), dbb = b.waitForLine(u"done"_s);
    ASSERT_EQ(a.finish(), 0) << a.output().toStdString();
    ASSERT_EQ(b.finish(), 0) << b.output().toStdString();
    // Every refused post was reported to its program and tried again.
    EXPECT_TRUE(da.startsWith(u"done 200 "_s)) << da.toStdString();
    EXPECT_TRUE(dbb.startsWith(u"done 200 "_s)) << dbb.toStdString();
    EXPECT_EQ(countOf(1), 400);
}

TEST_F(TwoPrograms, ACursorRestingInAnotherProgramDoesNotHoldUpAPost) {
    test::Child other(u"rest"_s, {dir.path()});
    ASSERT_EQ(other.waitForLine(u"resting"_s), u"resting 11"_s) << other.output().toStdString();
    // A lock held by the resting cursor would outlast this wait and fail the post.
    Database::SetBusyTimeout(200);
    Table t(*db, u"M9COUNTER.DB"_s);
    t.Open();
    ASSERT_TRUE(t.FindKey({11}));
    t.Edit();
    t.FieldByName(u"fCount"_s).SetAsInteger(7);
    EXPECT_NO_THROW(t.Post());
    other.closeInput();
    EXPECT_EQ(other.finish(), 0);
    EXPECT_EQ(countOf(11), 7);
}

TEST_F(TwoPrograms, ALockedFileIsReportedBusyAndOpensOnceTheLockIsGone) {
    Database::ReleaseIdleFiles();
    test::Child other(u"hold"_s, {file()});
    ASSERT_EQ(other.waitForLine(u"locked"_s), u"locked"_s) << other.output().toStdString();
    Database::SetBusyTimeout(100);
    Database second(u"QEVOTBL8"_s, dir.path());
    Table t(second, u"M9COUNTER.DB"_s);
    try {
        t.Open();
        ADD_FAILURE() << "opened a locked file";
    } catch (const TableBusy& e) {
        EXPECT_TRUE(e.message().contains(u"M9COUNTER.DB"_s)) << e.what();
    }
    other.closeInput();
    ASSERT_EQ(other.finish(), 0);
    // Nothing of the failed open was kept: the file is read as a table file now.
    ASSERT_NO_THROW(t.Open());
    EXPECT_EQ(t.RecordCount(), rows);
}

TEST_F(TwoPrograms, APostOfARowAnotherProgramChangedIsRefusedAndTheEditKept) {
    Table t(*db, u"M9COUNTER.DB"_s);
    t.Open();
    ASSERT_TRUE(t.FindKey({1}));
    t.Edit();
    t.FieldByName(u"fMei"_s).SetAsString(u"mine"_s);
    test::Child other(u"set"_s, {dir.path(), u"41"_s});
    ASSERT_EQ(other.waitForLine(u"done"_s), u"done"_s) << other.output().toStdString();
    ASSERT_EQ(other.finish(), 0);
    try {
        t.Post();
        ADD_FAILURE() << "the post went through";
    } catch (const RowChanged& e) {
        EXPECT_TRUE(e.message().contains(u"M9COUNTER.DB"_s)) << e.what();
    }
    EXPECT_EQ(t.State(), DataSetState::Edit);
    EXPECT_EQ(t.FieldByName(u"fMei"_s).AsString(), u"mine"_s);
    // Read again and entered again, the post goes through on top of the other program's.
    t.Cancel();
    t.Refresh();
    t.Edit();
    EXPECT_EQ(t.FieldByName(u"fCount"_s).AsInteger(), 41);
    t.FieldByName(u"fMei"_s).SetAsString(u"mine"_s);
    EXPECT_NO_THROW(t.Post());
    EXPECT_EQ(countOf(1), 41);
}

TEST_F(TwoPrograms, AReaderDuringALongWriteNeverSeesAShortTable) {
    Table t(*db, u"M9COUNTER.DB"_s);
    t.Open();
    test::Child other(u"rewrite"_s, {dir.path()});
    ASSERT_EQ(other.waitForLine(u"writing"_s), u"writing"_s) << other.output().toStdString();
    int reads = 0;
    while (other.waitForLine(u"done"_s, 1).isEmpty() && reads < 10000) {
        try {
            EXPECT_EQ(int(t.RowBookmarks().size()), rows);
            EXPECT_EQ(t.RecordCount(), rows);
            ++reads;
        } catch (const TableBusy&) {
        }
    }
    EXPECT_EQ(other.finish(), 0) << other.output().toStdString();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(int(t.RowBookmarks().size()), rows);
}

// What the user saw is what a late edit is checked against, however long ago it was read:
// by the cursor, by a grid cell, by a delete, and with texts that differ only in characters
// CP932 cannot hold.
TEST_F(TwoPrograms, AnEditBegunLongAfterTheReadIsCheckedAgainstWhatWasShown) {
    struct Case {
        const char* what;
        const char16_t* before;  // row 1's name when A reads it
        const char16_t* theirs;  // what B saves
    };
    const Case cases[] = {
        {"cursor", u"ITEM", u"ITEM theirs"},
        {"grid cell", u"ITEM", u"ITEM theirs"},
        {"delete", u"ITEM", u"ITEM theirs"},
        {"emoji only", u"ITEM 🎈", u"ITEM 🎉"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Table t(*db, u"M9COUNTER.DB"_s);
            t.Open();
            ASSERT_TRUE(t.FindKey({1}));
            t.Edit();
            t.FieldByName(u"fMei"_s).SetAsString(QString::fromUtf16(c.before));
            t.Post();
        }
        ASSERT_EQ(nameOf(1), QString::fromUtf16(c.before));
        Table t(*db, u"M9COUNTER.DB"_s);
        t.Open();
        TableModel model(t);
        model.SetColumns({{u"fCD"_s, u"CD"_s}, {u"fMei"_s, u"Mei"_s}});
        QElapsedTimer read;
        read.start();
        ASSERT_TRUE(t.FindKey({1}));
        ASSERT_EQ(model.data(model.index(model.CurrentRow(), 1)).toString(),
                  QString::fromUtf16(c.before));
        otherSaves(u"name"_s, QString::fromUtf16(c.theirs));
        ASSERT_EQ(nameOf(1), QString::fromUtf16(c.theirs)) << "B's text was not stored as is";
        pauseSince(read);
        const std::string what = c.what;
        try {
            if (what == "delete") {
                t.Delete();
            } else if (what == "grid cell") {
                ASSERT_TRUE(model.setData(model.index(model.CurrentRow(), 1), u"ITEM mine"_s));
                t.Post();
            } else {
                t.Edit();
                t.FieldByName(u"fMei"_s).SetAsString(u"ITEM mine"_s);
                t.Post();
            }
            ADD_FAILURE() << "the stale change went through";
        } catch (const RowChanged& e) {
            EXPECT_TRUE(e.message().contains(u"M9COUNTER.DB"_s)) << e.what();
        }
        EXPECT_EQ(nameOf(1), QString::fromUtf16(c.theirs));
        if (what != "delete") {
            // The typed text stays for the user to keep after reloading.
            EXPECT_EQ(t.State(), DataSetState::Edit);
            EXPECT_EQ(t.FieldByName(u"fMei"_s).AsString(), u"ITEM mine"_s);
            t.Cancel();
        }
    }
}

TEST_F(TwoPrograms, ARowAnotherProgramDeletedIsSaidInJapanese) {
    Table t(*db, u"M9COUNTER.DB"_s);
    t.Open();
    ASSERT_TRUE(t.FindKey({1}));
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file().toUtf8().constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "DELETE FROM M9COUNTER WHERE fCD=1", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    for (const char* what : {"edit", "delete"}) {
        try {
            if (std::string(what) == "edit")
                t.Edit();
            else
                t.Delete();
            ADD_FAILURE() << what << " of a deleted row went through";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(),
                      u"テーブル %1 のレコードまたはキーが削除されています。"_s.arg(
                          QFileInfo(file()).fileName()))
                << what;
        }
    }
}

// A range delete takes the rows only as they were when the cursor last read them.
TEST_F(TwoPrograms, ARangeDeleteAfterAnotherProgramsChangeIsRefused) {
    Table t(*db, u"M9COUNTER.DB"_s);
    t.Open();
    t.SetRange({1}, {10});
    otherSaves(u"name"_s, u"theirs"_s);
    EXPECT_THROW(t.DeleteRange(), RowChanged);
    EXPECT_EQ(nameOf(1), u"theirs"_s);
    EXPECT_EQ(countOf(10), 0);
    // Read again, the range goes.
    t.SetRange({1}, {10});
    EXPECT_EQ(t.DeleteRange(), 10);
    EXPECT_EQ(countOf(1), -1);
    EXPECT_EQ(countOf(11), 0);
}

// While another program holds the file, a grid keeps the rows and texts it showed, says that it
// waits, and reads again by itself once the lock is gone.
TEST_F(TwoPrograms, ALockedTableKeepsTheGridsRowsAndSaysBusy) {
    std::vector<std::pair<QString, bool>> notices;
    TableModel::SetBusyNotice(
        [&](const QString& file, bool busy) { notices.emplace_back(file, busy); });
    struct Unset {
        ~Unset() { TableModel::SetBusyNotice(nullptr); }
    } unset;
    Table t(*db, u"M9COUNTER.DB"_s);
    t.Open();
    TableModel model(t);
    model.SetColumns({{u"fCD"_s, u"CD"_s}, {u"fCount"_s, u"Count"_s}});
    ASSERT_EQ(model.rowCount(), rows);
    const QString shown = model.data(model.index(5, 0)).toString();
    ASSERT_EQ(shown, u"6"_s);

    test::Child other(u"hold"_s, {file()});
    ASSERT_EQ(other.waitForLine(u"locked"_s), u"locked"_s) << other.output().toStdString();
    model.Reload();  // as after a change: the rows are read again
    EXPECT_EQ(model.rowCount(), rows);
    EXPECT_EQ(model.data(model.index(5, 0)).toString(), shown);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::make_pair(u"M9COUNTER.DB"_s, true));

    other.closeInput();
    ASSERT_EQ(other.finish(), 0);
    QElapsedTimer waited;
    waited.start();
    while (notices.size() < 2 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        model.rowCount();  // the view asks again after the model was reset
    }
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1], std::make_pair(u"M9COUNTER.DB"_s, false));
    EXPECT_EQ(model.rowCount(), rows);
    EXPECT_EQ(model.data(model.index(5, 0)).toString(), shown);
}

// A walk inside a read snapshot sees the file as of one moment: a post of another program that
// comes during the walk is in none of its rows, and goes through once the walk is done.
TEST_F(TwoPrograms, AWalkInOneSnapshotSeesNoCommitMadeDuringIt) {
    Table t(*db, u"M9COUNTER.DB"_s);
    t.Open();
    std::unique_ptr<test::Child> other;
    int sum = 0, seen = 0;
    {
        ReadSnapshot once({&t});
        for (t.First(); !t.Eof(); t.Next(), ++seen) {
            sum += t.FieldByName(u"fCount"_s).AsInteger();
            if (seen == 10) {
                other = std::make_unique<test::Child>(u"setlast"_s,
                                                      QStringList{dir.path(), u"5"_s});
                ASSERT_EQ(other->waitForLine(u"posting"_s), u"posting"_s)
                    << other->output().toStdString();
                QThread::msleep(300);  // the other program's post is waiting for the file
            }
        }
    }
    EXPECT_EQ(seen, rows);
    EXPECT_EQ(sum, 0) << "the walk saw a post made during it";
    const QString done = other->waitForLine(u"done"_s);
    ASSERT_EQ(other->finish(), 0) << other->output().toStdString();
    // The writer waited for the rest of the walk, no longer than its busy timeout.
    EXPECT_TRUE(done.startsWith(u"done "_s)) << done.toStdString();
    std::printf("[ writer waited %s ms for a walk of %d rows ]\n",
                done.mid(5).toUtf8().constData(), rows);
    EXPECT_EQ(countOf(rows), 5);
}

// Inside a snapshot a walk keeps its statement; a post of the same program in the middle
// still shows, and no row is skipped or seen twice.
TEST_F(TwoPrograms, AWalkInASnapshotSeesItsOwnProgramsPostsInOrder) {
    Table t(*db, u"M9COUNTER.DB"_s), writer(*db, u"M9COUNTER.DB"_s);
    t.Open();
    writer.Open();
    std::vector<int> codes;
    int counted = 0;
    {
        ReadSnapshot once({&t});
        for (t.First(); !t.Eof(); t.Next()) {
            codes.push_back(t.FieldByName(u"fCD"_s).AsInteger());
            counted += t.FieldByName(u"fCount"_s).AsInteger();
            if (codes.size() == 10) {
                ASSERT_TRUE(writer.FindKey({rows}));
                writer.Edit();
                writer.FieldByName(u"fCount"_s).SetAsInteger(7);
                writer.Post();
            }
        }
    }
    std::vector<int> expected(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) expected[size_t(i)] = i + 1;
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(counted, 7);
    {
        ReadSnapshot once({&t});
        t.First();
        t.Next();  // a walk that stops halfway
    }
    // The snapshot's end leaves no statement holding the file: another program writes at once.
    test::Child other(u"setlast"_s, QStringList{dir.path(), u"5"_s});
    EXPECT_TRUE(other.waitForLine(u"done"_s).startsWith(u"done"_s)) << other.output().toStdString();
    EXPECT_EQ(other.finish(), 0);
    EXPECT_EQ(countOf(rows), 5);
}

// A snapshot that left no walk stepping changes nothing for the cursors that read before it:
// another program's change to a shown row is still refused at a post or a delete.
TEST_F(TwoPrograms, ASnapshotWithoutAWalkKeepsTheRowChecksOfOtherCursors) {
    for (const bool deleting : {false, true}) {
        Table shown(*db, u"M9COUNTER.DB"_s), other(*db, u"M9COUNTER.DB"_s);
        shown.Open();
        other.Open();
        ASSERT_TRUE(shown.FindKey({3}));
        {
            ReadSnapshot once({&other});
            ASSERT_TRUE(other.FindKey({4}));
        }
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file().toUtf8().constData(), &raw), SQLITE_OK);
        const int changed = deleting ? 9 : 8;
        const QByteArray sql =
            "UPDATE M9COUNTER SET fCount = " + QByteArray::number(changed) + " WHERE fCD = 3";
        EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        if (deleting) {
            EXPECT_THROW(shown.Delete(), RowChanged);
        } else {
            shown.Edit();
            shown.FieldByName(u"fMei"_s).SetAsString(u"x"_s);
            EXPECT_THROW(shown.Post(), RowChanged);
            shown.Cancel();
        }
        EXPECT_EQ(countOf(3), changed) << deleting;
    }
}

}  // namespace
