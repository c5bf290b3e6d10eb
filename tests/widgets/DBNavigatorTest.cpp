// The record navigator and the grid's row keys, hints, pick lists and lookup columns, over
// the unit master.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "support/DataModuleFixture.h"
#include "support/MessageScript.h"
#include "widgets/DBNavigator.h"
#include "widgets/ChoiceList.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

// Each test starts from the same three rows, codes 1 to 3 named u1 to u3, in the unit table. Grid
// and navigator both work on that table through one model, so a click on either moves the cursor
// or changes the state that the other sees.
class NavigatorTest : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        mUnits = std::make_unique<db::Table>(dbm().DbTbl, u"M6TANI.DB"_s);
        mUnits->Open();
        // Empties the table first, because the tests count rows and expect exactly three.
        mUnits->DeleteRange();
        for (int code : {1, 2, 3}) {
            mUnits->Append();
            mUnits->FieldByName(u"fCode"_s).SetAsInteger(code);
            mUnits->FieldByName(u"fMei"_s).SetAsString(u"u"_s + QString::number(code));
            mUnits->Post();
        }
        // Appending left the cursor on the last row. The first test needs it at the start, where
        // first and prior are disabled.
        mUnits->First();
        mModel = std::make_unique<db::TableModel>(*mUnits);
        mGrid = std::make_unique<TQEGrid>();
        mGrid->SetModel(mModel.get());
        std::vector<GridColumn> cols(3);
        cols[0].field = u"fCode"_s;
        cols[0].hint = u"コードの説明"_s;
        cols[1].field = u"fMei"_s;
        cols[1].pickList = {u"m"_s, u"kg"_s};
        // The code field appears a second time, now shown through a lookup and without a hint, so
        // hint and lookup are tested as properties of the column rather than of the field.
        cols[2].field = u"fCode"_s;
        cols[2].lookup = [](const db::Field& key) { return u"名"_s + key.AsString(); };
        mGrid->SetColumns(cols);
        mGrid->SetEditing(true);
        mGrid->resize(300, 200);
        mGrid->show();
        mNav = std::make_unique<TDBNavigator>();
        mNav->SetDataSource(&mModel->Source());
    }
    // Taken down from user to used: navigator and grid point at the model, the model refers to the
    // table, and the table belongs to the database that the base class looks after.
    void TearDown() override {
        mNav.reset();
        mGrid.reset();
        mModel.reset();
        mUnits.reset();
        DataModuleTest::TearDown();
    }
    // Lists the enabled flags in NavBtn order, so a button's enum value is also its index in the
    // result.
    std::vector<bool> enabled() const {
        std::vector<bool> e;
        for (int i = 0; i < TDBNavigator::kButtonCount; ++i)
            e.push_back(mNav->Button(NavBtn(i))->isEnabled());
        return e;
    }

    std::unique_ptr<db::Table> mUnits;
    std::unique_ptr<db::TableModel> mModel;
    std::unique_ptr<TQEGrid> mGrid;
    std::unique_ptr<TDBNavigator> mNav;
};

}  // namespace

TEST_F(NavigatorTest, ButtonsAreEnabledByPositionAndState) {
    // first, prior, next, last, insert, delete, edit, post, cancel
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, true, true, true, true, false,
                                            false}));
    // Last only reaches code 3. The flags are compared after one more Next, which runs off the
    // end.
    mNav->BtnClick(NavBtn::Last);
    EXPECT_EQ(mUnits->FieldByName(u"fCode"_s).AsInteger(), 3);
    mNav->BtnClick(NavBtn::Next);  // past the end: Eof
    // The mirror image of the first row: first and prior are on, next and last off. Insert, delete
    // and edit stay on, while post and cancel stay off because no change is pending.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, false, true, true, true, false,
                                            false}));
    mNav->BtnClick(NavBtn::Insert);
    EXPECT_EQ(mUnits->State(), db::DataSetState::Insert);
    const auto inserting = enabled();
    EXPECT_FALSE(inserting[size_t(NavBtn::Edit)]);
    EXPECT_TRUE(inserting[size_t(NavBtn::Post)]);
    EXPECT_TRUE(inserting[size_t(NavBtn::Cancel)]);
    mNav->BtnClick(NavBtn::Cancel);
    EXPECT_EQ(mUnits->State(), db::DataSetState::Browse);
}

TEST_F(NavigatorTest, DeleteAsksAndNoKeepsTheRow) {
    MessageScript messages;
    // The reply has to be in place before the click, since the question is put and answered inside
    // BtnClick.
    messages.answer(MsgResult::No);
    mNav->BtnClick(NavBtn::Delete);
    EXPECT_EQ(messages.texts(), QStringList{u"レコードを削除しますか？"_s});
    EXPECT_EQ(mUnits->RecordCount(), 3);
    messages.answer(MsgResult::Yes);
    mNav->BtnClick(NavBtn::Delete);
    EXPECT_EQ(mUnits->RecordCount(), 2);
    // Without the confirmation the row goes at once.
    mNav->SetConfirmDelete(false);
    // Drops the texts recorded so far, so the empty list below speaks for the unconfirmed delete
    // alone.
    messages.clear();
    mNav->BtnClick(NavBtn::Delete);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(mUnits->RecordCount(), 1);
}

TEST_F(NavigatorTest, OnlyTheChosenButtonsAreShown) {
    // isVisible() is false for a child of a hidden window, so without this the check on Post would
    // fail whatever buttons were chosen.
    mNav->show();
    mNav->SetVisibleButtons({NavBtn::Insert, NavBtn::Delete, NavBtn::Post, NavBtn::Cancel});
    EXPECT_FALSE(mNav->Button(NavBtn::First)->isVisible());
    EXPECT_TRUE(mNav->Button(NavBtn::Post)->isVisible());
}

TEST_F(NavigatorTest, GridKeysInsertAndDeleteWithTheConfirmation) {
    MessageScript messages;
    mGrid->setFocus();
    mGrid->setCurrentIndex(mModel->index(1, 1));
    QTest::keyClick(mGrid.get(), Qt::Key_Insert);
    EXPECT_EQ(mUnits->State(), db::DataSetState::Insert);
    // The pending row already counts as a fourth model row before it is posted. Escape cancels the
    // insert and brings the count back to three.
    EXPECT_EQ(mModel->rowCount(), 4);
    QTest::keyClick(mGrid.get(), Qt::Key_Escape);
    EXPECT_EQ(mModel->rowCount(), 3);

    // Row 1 holds code 2. The cursor is set again so that the delete has a known target after the
    // cancelled insert.
    mGrid->setCurrentIndex(mModel->index(1, 1));
    messages.answer(MsgResult::No);
    QTest::keyClick(mGrid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(messages.texts(), QStringList{u"レコードを削除しますか？"_s});
    EXPECT_EQ(mUnits->RecordCount(), 3);
    messages.answer(MsgResult::Yes);
    QTest::keyClick(mGrid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(mUnits->RecordCount(), 2);
    // The count alone would not tell which row went; the failed search shows it was the one under
    // the grid's cursor.
    EXPECT_FALSE(mUnits->Locate(u"fCode"_s, {2}));
}

TEST_F(NavigatorTest, ColumnsGiveHintsPickListsAndLookups) {
    QStringList hints;
    mGrid->OnHint = [&](const QString& h) { hints << h; };
    // Starting in another column makes the move to column 0 a real change of cell. Column 2 then
    // shows the same field but adds no hint.
    mGrid->setCurrentIndex(mModel->index(0, 1));
    mGrid->setCurrentIndex(mModel->index(0, 0));
    mGrid->setCurrentIndex(mModel->index(0, 2));
    // Only the column with a hint speaks; the others leave the panel as it is.
    EXPECT_EQ(hints, QStringList{u"コードの説明"_s});

    // Row 2 holds code 3, which the lookup turns into 名3. Such text is derived, so the cell is not
    // editable and the model also refuses a direct setData.
    EXPECT_EQ(mModel->data(mModel->index(2, 2)).toString(), u"名3"_s);
    EXPECT_FALSE(mModel->flags(mModel->index(2, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(mModel->setData(mModel->index(2, 2), u"x"_s));

    mGrid->setCurrentIndex(mModel->index(0, 1));
    mGrid->edit(mModel->index(0, 1));
    ASSERT_NE(mGrid->InplaceEditor(), nullptr);
    // The pick list is reached through the cell editor it is attached to, and must keep the order
    // given in the column.
    const ChoiceList* choices = ChoiceList::Of(mGrid->InplaceEditor());
    ASSERT_NE(choices, nullptr);
    EXPECT_EQ(choices->Choices(), (QStringList{u"m"_s, u"kg"_s}));
    mGrid->CommitEditor();

    // The ellipsis button of a column runs its command from the cell editor.
    int runs = 0;
    // Works on a copy of the columns, so the command takes effect only once SetColumns hands them
    // back.
    std::vector<GridColumn> cols = mGrid->Columns();
    cols[0].onEllipsis = [&runs] { ++runs; };
    mGrid->SetColumns(cols);
    mGrid->setCurrentIndex(mModel->index(1, 0));
    mGrid->edit(mModel->index(1, 0));
    ASSERT_NE(mGrid->InplaceEditor(), nullptr);
    const QList<QAction*> actions = mGrid->InplaceEditor()->actions();
    ASSERT_EQ(actions.size(), 1);  // the column has no list of choices
    // Triggering the action stands in for a mouse click on the button.
    actions.front()->trigger();
    EXPECT_EQ(runs, 1);
}

}  // namespace qe::test
