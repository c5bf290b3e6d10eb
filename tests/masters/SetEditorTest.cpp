// The set-item editor: row numbering on insert, append and delete, the children's set flags,
// the refused child codes, the master-quantity kind, opening and closing beside the item
// screen, and a failure after a change leaving the set as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QPushButton>
#include <QToolButton>
#include <tuple>

#include "data/QETbl.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "masters/MasterSteps.h"
#include "masters/QEHin.h"
#include "masters/SetHin.h"
#include "platform/Msg.h"
#include "support/DataModuleFixture.h"
#include "support/HinMasterFixture.h"
#include "support/MessageScript.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe::masters;

namespace qe::test {

namespace {

using Row = std::pair<int, int>;  // fGyo, fHinCD

class SetEditor : public HinMasterTest {
  protected:
    void SetUp() override {
        HinMasterTest::SetUp();
        emptyHinMaster();
        for (int cls : {3, 4, 5}) addClass(cls);
        itemQuantity = 2.5;
        addItem(3005, u"1"_s);
        addItem(3006, u"1"_s);
        for (int child : {4001, 4002, 4003, 4004, 5001, 5002})
            addItem(child, {}, {{u"fHinSu1", child == 4004 ? QVariant() : QVariant(2.5)}});
    }
    void TearDown() override {
        delete FrmSet1;  // an editor opened without the screen has no owner to take it
        masterSteps().afterSetChange = nullptr;
        HinMasterTest::TearDown();
    }

    QString flag(int code) {
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        return t.FindKey({code}) ? t.FieldByName(u"fSetFlg"_s).AsString() : u"?"_s;
    }
    // The rows of a set in order; every row must carry its old codes.
    std::vector<Row> rows(int set) {
        db::Table s(dbm().DbHin, u"M9HINSET.DB"_s);
        s.Open();
        s.SetRange({set}, {set});
        std::vector<Row> out;
        for (s.First(); !s.Eof(); s.Next()) {
            const int child = s.FieldByName(u"fHinCD"_s).AsInteger();
            EXPECT_EQ(s.FieldByName(u"foCD"_s).AsInteger(), set);
            EXPECT_EQ(s.FieldByName(u"foHinCD"_s).AsInteger(), child);
            out.emplace_back(s.FieldByName(u"fGyo"_s).AsInteger(), child);
        }
        return out;
    }

    // The editor on the item master's `item`, as the screen opens it, without the screen.
    TFrmSet1& open(int item) {
        EXPECT_TRUE(master().TblHin.Locate(u"fCD"_s, {item}));
        OpenSetEditor(nullptr, master(), dbm());
        EXPECT_NE(FrmSet1, nullptr);
        return *FrmSet1;
    }
    // The screen on `item`, the editor opened by its button.
    TFrmSet1& open(TFrmHin& w, int item) {
        EXPECT_TRUE(w.TblHin.Locate(u"fCD"_s, {item}));
        EXPECT_TRUE(w.BtnSet->isEnabled());
        w.BtnSet->click();
        EXPECT_NE(FrmSet1, nullptr);
        return *FrmSet1;
    }
    // Types a child code (and a quantity kind) into a new row, appended or inserted before
    // row `before`, and posts it.
    static bool add(TFrmSet1& e, int child, int before = 0, const QString& kind = {}) {
        return runGuarded([&] {
            if (before) {
                ASSERT_TRUE(e.TblSet2.FindKey({e.TblSet1.FieldByName(u"fCD"_s).AsInteger(), before}));
                e.TblSet2.Insert();
            } else {
                e.TblSet2.Append();
            }
            e.TblSet2.FieldByName(u"fHinCD"_s).SetText(QString::number(child));
            if (!kind.isEmpty()) e.TblSet2.FieldByName(u"fKu1"_s).SetText(kind);
            e.TblSet2.Post();
        });
    }
    static void remove(TFrmSet1& e, int gyo) {
        ASSERT_TRUE(e.TblSet2.FindKey({e.TblSet1.FieldByName(u"fCD"_s).AsInteger(), gyo}));
        e.TblSet2.Delete();
    }
    static QString cell(TFrmSet1& e, int row, int column) {
        return e.ModSet2->data(e.ModSet2->index(row, column)).toString();
    }
};

TEST_F(SetEditor, RowsStayNumberedThroughAppendInsertAndDelete) {
    MessageScript script;
    TFrmSet1& e = open(3005);
    for (int child : {4001, 4002, 4003}) ASSERT_TRUE(add(e, child));
    EXPECT_EQ(rows(3005), (std::vector<Row>{{1, 4001}, {2, 4002}, {3, 4003}}));

    // While the new row is typed, the grid shows the numbers the post will give.
    ASSERT_TRUE(e.TblSet2.FindKey({3005, 2}));
    e.TblSet2.Insert();
    QStringList shown;
    for (int r = 0; r < e.ModSet2->rowCount(); ++r) shown << cell(e, r, 0);
    EXPECT_EQ(shown, (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    e.TblSet2.Cancel();

    ASSERT_TRUE(add(e, 4004, 2));
    EXPECT_EQ(rows(3005), (std::vector<Row>{{1, 4001}, {2, 4004}, {3, 4002}, {4, 4003}}));
    remove(e, 2);
    EXPECT_EQ(rows(3005), (std::vector<Row>{{1, 4001}, {2, 4002}, {3, 4003}}));
    EXPECT_EQ(e.TblSet2.FieldByName(u"fGyo"_s).AsInteger(), 2);  // the row that followed
    remove(e, 3);
    EXPECT_EQ(rows(3005), (std::vector<Row>{{1, 4001}, {2, 4002}}));
    EXPECT_EQ(flag(4004), u""_s);
    EXPECT_EQ(flag(4003), u""_s);
    EXPECT_EQ(flag(4001), u"2"_s);
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
}

TEST_F(SetEditor, AChildKeepsItsFlagUntilNoSetUsesIt) {
    TFrmSet1& e = open(3005);
    ASSERT_TRUE(add(e, 5001));
    ASSERT_TRUE(e.TblSet1.Locate(u"fCD"_s, {3006}));
    ASSERT_TRUE(add(e, 5001));
    ASSERT_TRUE(add(e, 4001));
    EXPECT_EQ(flag(5001), u"2"_s);
    remove(e, 1);
    EXPECT_EQ(flag(5001), u"2"_s);
    EXPECT_EQ(rows(3006), (std::vector<Row>{{1, 4001}}));
    ASSERT_TRUE(e.TblSet1.Locate(u"fCD"_s, {3005}));
    remove(e, 1);
    EXPECT_EQ(flag(5001), u""_s);
    EXPECT_TRUE(rows(3005).empty());

    // A child changed on its row moves the flag.
    ASSERT_TRUE(add(e, 5001));
    ASSERT_TRUE(e.TblSet2.FindKey({3005, 1}));
    e.TblSet2.Edit();
    e.TblSet2.FieldByName(u"fHinCD"_s).SetText(u"5002"_s);
    e.TblSet2.Post();
    EXPECT_EQ(flag(5001), u""_s);
    EXPECT_EQ(flag(5002), u"2"_s);
    EXPECT_EQ(rows(3005), (std::vector<Row>{{1, 5002}}));
    EXPECT_EQ(master().UndoSw, 0);
}

TEST_F(SetEditor, TheMasterQuantityKindStoresZeroAndShowsTheItemsQuantity) {
    TFrmSet1& e = open(3005);
    ASSERT_TRUE(add(e, 4001, 0, u"1 ﾏｽﾀ数量"_s));
    ASSERT_TRUE(add(e, 4004));  // no quantity in the master: 1
    db::Table s(dbm().DbHin, u"M9HINSET.DB"_s);
    s.Open();
    ASSERT_TRUE(s.FindKey({3005, 1}));
    EXPECT_EQ(s.FieldByName(u"fbai"_s).AsFloat(), 0.0);
    EXPECT_EQ(s.FieldByName(u"fKu1"_s).AsInteger(), 1);
    ASSERT_TRUE(s.FindKey({3005, 2}));
    EXPECT_EQ(s.FieldByName(u"fbai"_s).AsFloat(), 1.0);
    EXPECT_EQ(s.FieldByName(u"fKu1"_s).AsInteger(), 0);
    EXPECT_EQ(cell(e, 0, 2), u"品4001"_s);
    EXPECT_EQ(cell(e, 0, 3), u"1 ﾏｽﾀ数量"_s);
    EXPECT_EQ(cell(e, 0, 4), u"2.5"_s);
    EXPECT_EQ(cell(e, 1, 3), u"0 手入力"_s);
    EXPECT_EQ(cell(e, 1, 4), u"1"_s);

    // The quantity of a master-quantity row cannot be typed.
    ASSERT_TRUE(e.TblSet2.FindKey({3005, 1}));
    e.TblSet2.Edit();
    EXPECT_FALSE(runGuarded([&] { e.TblSet2.FieldByName(u"fbai"_s).SetText(u"7"_s); }));
    EXPECT_EQ(e.TblSet2.FieldByName(u"fbai"_s).AsFloat(), 0.0);
    e.TblSet2.Cancel();
}

TEST_F(SetEditor, AnUnknownCodeOrASetIsRefusedAsAChild) {
    struct Case {
        const char16_t* typed;
        const char16_t* message;
    };
    const Case cases[] = {
        {u"4999", u"品名ﾏｽﾀ ｺｰﾄﾞ '4999' は存在しません。"},
        {u"3006", u"品名ﾏｽﾀ ｺｰﾄﾞ '3006' はｾｯﾄ品番です。ｾｯﾄ品番は子品番として指定できません。"},
    };
    TFrmSet1& e = open(3005);
    for (const Case& c : cases) {
        MessageScript script;
        e.TblSet2.Append();
        EXPECT_FALSE(runGuarded([&] { e.TblSet2.FieldByName(u"fHinCD"_s).SetText(QString::fromUtf16(c.typed)); }));
        EXPECT_TRUE(e.TblSet2.FieldByName(u"fHinCD"_s).IsNull());
        EXPECT_EQ(script.texts(), QStringList{QString::fromUtf16(c.message)});
        e.TblSet2.Cancel();
    }
    EXPECT_TRUE(rows(3005).empty());
}

TEST_F(SetEditor, WithoutAnySetARowIsRefused) {
    db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
    t.Open();
    for (int set : {3005, 3006}) {
        ASSERT_TRUE(t.FindKey({set}));
        t.Edit();
        t.FieldByName(u"fSetFlg"_s).SetAsString({});
        t.Post();
    }
    MessageScript script;
    TFrmSet1& e = open(3005);
    EXPECT_FALSE(add(e, 4001));
    EXPECT_EQ(script.texts(),
              QStringList{u"ｾｯﾄ品番が設定されていません。ｾｯﾄ品番を設定してから子品番を登録してください。"_s});
    e.TblSet2.Cancel();
    EXPECT_EQ(flag(4001), u""_s);
}

TEST_F(SetEditor, OpensOnTheScreensSetAndClosesWithTheScreenPostingItsRow) {
    {
        TFrmHin w(nullptr, dbm());
        TFrmSet1& e = open(w, 3006);
        EXPECT_EQ(e.TblSet1.FieldByName(u"fCD"_s).AsInteger(), 3006);
        EXPECT_EQ(e.ModSet1->rowCount(), 2);
        e.TblSet2.Append();
        e.TblSet2.FieldByName(u"fHinCD"_s).SetText(u"4002"_s);
        w.UndoSw = 1;
        EXPECT_TRUE(w.FormCloseQuery());
        EXPECT_EQ(w.UndoSw, 0);
        w.reject();
        EXPECT_EQ(FrmSet1, nullptr);
    }
    EXPECT_EQ(rows(3006), (std::vector<Row>{{1, 4002}}));
    EXPECT_EQ(flag(4002), u"2"_s);
}

TEST_F(SetEditor, AFailureAfterAChangeLeavesTheSetAsItWas) {
    TFrmSet1& e = open(3005);
    for (int child : {4001, 4002, 4003}) ASSERT_TRUE(add(e, child));
    const std::vector<Row> before = rows(3005);
    masterSteps().afterSetChange = [] { throw AppError(u"injected"_s); };
    MessageScript script;
    EXPECT_FALSE(add(e, 4004, 2));
    EXPECT_EQ(rows(3005), before);
    EXPECT_EQ(flag(4004), u""_s);
    EXPECT_FALSE(runGuarded([&] { remove(e, 1); }));
    EXPECT_EQ(rows(3005), before);
    EXPECT_EQ(flag(4001), u"2"_s);
    EXPECT_EQ(e.ModSet2->rowCount(), 3);
    masterSteps().afterSetChange = nullptr;
    ASSERT_TRUE(add(e, 4004, 2));
    EXPECT_EQ(rows(3005), (std::vector<Row>{{1, 4001}, {2, 4004}, {3, 4002}, {4, 4003}}));
}

// A move to a set and the drawing of its rows leave no lock behind: another program writes at
// once, and its change shows at the next move. A row left pending is posted before the move.
TEST_F(SetEditor, AnotherProgramsChangeShowsAtTheNextMove) {
    TFrmSet1& e = open(3005);
    ASSERT_TRUE(add(e, 4001));
    ASSERT_TRUE(add(e, 4002, 0, u"1 ﾏｽﾀ数量"_s));
    ASSERT_TRUE(e.TblSet1.Locate(u"fCD"_s, {3006}));
    e.TblSet2.Append();
    e.TblSet2.FieldByName(u"fHinCD"_s).SetText(u"5001"_s);
    ASSERT_TRUE(e.TblSet1.Locate(u"fCD"_s, {3005}));
    EXPECT_EQ(rows(3006), (std::vector<Row>{{1, 5001}}));
    ASSERT_EQ(e.ModSet2->rowCount(), 2);
    EXPECT_EQ(cell(e, 0, 2), u"品4001"_s);
    EXPECT_EQ(cell(e, 1, 2), u"品4002"_s);
    EXPECT_EQ(cell(e, 1, 4), u"2.5"_s);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dbm().DbHin.FilePath(u"M10HINMEI.DB"_s)).constData(),
                           &other),
              SQLITE_OK);
    sqlite3_busy_timeout(other, 0);  // any lock left behind fails the write
    const QByteArray sets = dbm().DbHin.FilePath(u"M9HINSET.DB"_s).toUtf8();
    const QByteArray attach = "ATTACH DATABASE '" + sets + "' AS sets";
    ASSERT_EQ(sqlite3_exec(other, attach.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    for (const char* sql : {"UPDATE M10HINMEI SET fMei = '改', fHinSu1 = 7 WHERE fCD = 4002",
                            "UPDATE sets.M9HINSET SET fbai = 3 WHERE fCD = 3005 AND fGyo = 1"})
        EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;

    e.TblSet1.Next();
    ASSERT_EQ(e.TblSet1.FieldByName(u"fCD"_s).AsInteger(), 3006);
    EXPECT_EQ(cell(e, 0, 2), u"品5001"_s);
    e.TblSet1.Prior();
    EXPECT_EQ(cell(e, 0, 4), u"3"_s);
    EXPECT_EQ(cell(e, 1, 2), u"改"_s);
    EXPECT_EQ(cell(e, 1, 4), u"7"_s);
    EXPECT_EQ(sqlite3_exec(other, "UPDATE M10HINMEI SET fMei = '再' WHERE fCD = 4001", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
}

// After the screen changed many items, both lists are read again and the editor stays on its set.
TEST_F(SetEditor, ARefreshReadsTheSetListAgainAndKeepsTheSet) {
    TFrmSet1& e = open(3006);
    ASSERT_TRUE(add(e, 4001));
    ASSERT_EQ(e.ModSet1->rowCount(), 2);
    addItem(3001, u"1"_s);
    {
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        ASSERT_TRUE(t.FindKey({3005}));
        t.Edit();
        t.FieldByName(u"fSetFlg"_s).SetAsString(QString());
        t.Post();
    }
    e.RefreshTables();
    ASSERT_EQ(e.ModSet1->rowCount(), 2);
    EXPECT_EQ(e.ModSet1->data(e.ModSet1->index(0, 0)).toString(), u"3001"_s);
    EXPECT_EQ(e.ModSet1->data(e.ModSet1->index(1, 0)).toString(), u"3006"_s);
    EXPECT_EQ(e.TblSet1.FieldByName(u"fCD"_s).AsInteger(), 3006);
    ASSERT_EQ(e.ModSet2->rowCount(), 1);
    EXPECT_EQ(cell(e, 0, 2), u"品4001"_s);
}

// A move reads the set's rows and the children they name as of one moment and lets go of the
// files: another program's commit that renames two children shows in neither row until the
// next move of either grid, and then in both.
TEST_F(SetEditor, TheChildrenShowAsOfTheLastMove) {
    TFrmSet1& e = open(3005);
    ASSERT_TRUE(add(e, 4001));
    ASSERT_TRUE(add(e, 4002, 0, u"1 ﾏｽﾀ数量"_s));
    ASSERT_TRUE(e.TblSet1.Locate(u"fCD"_s, {3006}));
    ASSERT_TRUE(e.TblSet1.Locate(u"fCD"_s, {3005}));
    ASSERT_EQ(e.TblSet2.FieldByName(u"fGyo"_s).AsInteger(), 1);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dbm().DbHin.FilePath(u"M10HINMEI.DB"_s)).constData(),
                           &other),
              SQLITE_OK);
    sqlite3_busy_timeout(other, 0);  // any lock left behind fails the write
    EXPECT_EQ(sqlite3_exec(other,
                           "BEGIN; UPDATE M10HINMEI SET fMei = '甲' WHERE fCD = 4001;"
                           "UPDATE M10HINMEI SET fMei = '乙', fHinSu1 = 9 WHERE fCD = 4002; COMMIT",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(cell(e, 0, 2), u"品4001"_s);
    EXPECT_EQ(cell(e, 1, 2), u"品4002"_s);
    EXPECT_EQ(cell(e, 1, 4), u"2.5"_s);

    e.TblSet2.Next();
    EXPECT_EQ(cell(e, 0, 2), u"甲"_s);
    EXPECT_EQ(cell(e, 1, 2), u"乙"_s);
    EXPECT_EQ(cell(e, 1, 4), u"9"_s);
}

}  // namespace

}  // namespace qe::test
