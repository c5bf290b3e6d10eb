// The customer and group editor: the rate and rounding fields, the group pane with its counts
// and narrowed list, and what outlives the editor (pane state and grid layouts).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include "data/QETbl.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "masters/QETis.h"
#include "platform/RegistryStore.h"
#include "support/DataModuleFixture.h"
#include "support/GridCells.h"
#include "support/InputMethod.h"
#include "support/MessageScript.h"
#include "widgets/ChoiceList.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe::masters;

namespace qe::test {

namespace {

class CustomerEditor : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        mFolder = GetAliasPath(u"QEVOINI8"_s);
        db::Table grp(dbm().DbTbl, u"M8GRP.DB"_s);
        grp.Open();
        for (int g : {1, 2}) {
            grp.Append();
            grp.FieldByName(u"fCD"_s).SetAsInteger(g);
            grp.FieldByName(u"fMei"_s).SetAsString(u"組"_s + QString::number(g));
            grp.Post();
        }
        db::Table tis(dbm().DbTbl, u"M8TIS.DB"_s);
        tis.Open();
        for (const auto& [code, group] : {std::pair{1, 1}, {2, 2}, {3, 1}, {4, 0}}) {
            tis.Append();
            tis.FieldByName(u"fTeiCD"_s).SetAsInteger(code);
            tis.FieldByName(u"fTei1"_s).SetAsString(u"客"_s + QString::number(code));
            tis.FieldByName(u"fCD2"_s).SetAsInteger(group);
            if (code == 4) tis.FieldByName(u"fHasu"_s).SetAsInteger(0);
            tis.Post();
        }
    }
    std::unique_ptr<TFrmTis> open() {
        auto f = std::make_unique<TFrmTis>(nullptr, dbm().DbTbl, mFolder);
        f->show();
        return f;
    }
    static void type(TFrmTis& f, const QString& field, const QString& text) {
        db::TableModel& m = f.Model();
        m.setData(m.index(std::max(0, m.CurrentRow()), f.DBGrd1->FindColumn(field)), text);
    }
    static QStringList codes(TFrmTis& f) {
        QStringList out;
        for (int r = 0; r < f.Model().rowCount(); ++r)
            out << f.Model().Value(r, u"fTeiCD"_s).toString();
        return out;
    }
    QString mFolder;
};

}  // namespace

TEST_F(CustomerEditor, RateAndRoundingFollowTheirTextRules) {
    MessageScript messages;
    auto f = open();
    db::Table& t = f->Tbl();
    EXPECT_EQ(f->windowTitle(), u"提出先設定"_s);
    EXPECT_EQ(f->CountText(), u"登録件数 4 件"_s);
    t.Append();
    EXPECT_EQ(t.FieldByName(u"fTRitsu"_s).AsInteger(), 100);
    EXPECT_FALSE(t.Modified());
    t.FieldByName(u"fTeiCD"_s).SetAsInteger(9);
    t.Post();
    EXPECT_EQ(t.FieldByName(u"fTRitsu"_s).AsInteger(), 100);
    // An empty group is no group.
    EXPECT_EQ(t.FieldByName(u"fCD2"_s).AsString(), u"0"_s);
    EXPECT_EQ(f->CountText(), u"登録件数 5 件"_s);

    ASSERT_TRUE(t.FindKey({1}));
    f->Model().Reload();
    type(*f, u"fTRitsu"_s, u"80"_s);
    type(*f, u"fTRitsu"_s, QString());
    EXPECT_EQ(t.FieldByName(u"fTRitsu"_s).AsInteger(), 100);
    type(*f, u"fHasu"_s, u"２ 切り捨て"_s);
    EXPECT_EQ(t.FieldByName(u"fHasu"_s).AsInteger(), 2);
    const int hasu = f->DBGrd1->FindColumn(u"fHasu"_s);
    EXPECT_EQ(f->Model().data(f->Model().index(f->Model().CurrentRow(), hasu)).toString(),
              u"２ 切り捨て"_s);
    type(*f, u"fHasu"_s, u"3"_s);
    EXPECT_EQ(t.FieldByName(u"fHasu"_s).AsInteger(), 3);
    // A stored code outside the list shows as its number.
    EXPECT_EQ(f->Model().data(f->Model().index(3, hasu)).toString(), u"0"_s);
    EXPECT_TRUE(messages.texts().isEmpty());
    // Out of range and not a number, in the platform's words.
    type(*f, u"fTRitsu"_s, u"301"_s);
    type(*f, u"fHasu"_s, u"x"_s);
    EXPECT_EQ(messages.texts(),
              (QStringList{u"\r\n301 はフィールド '単価率' の値として有効ではありません。有効な範囲は 0 から 300 までです"_s,
                           u"\r\n'x' は整数ではありません"_s}));
    EXPECT_EQ(t.FieldByName(u"fTRitsu"_s).AsInteger(), 100);
    t.Cancel();
}

// Codes, telephone numbers, the postal code, rate, rounding and group take their keys past the
// input method; names and addresses are typed in Japanese.
TEST_F(CustomerEditor, OnlyNamesAndAddressesTakeTheInputMethod) {
    auto f = open();
    f->Model().Reload();
    const QStringList japanese = {u"fTei1"_s, u"fTei2"_s, u"fAdd1"_s, u"fAdd2"_s, u"fMei"_s};
    for (TQEGrid* grid : {f->DBGrd1, f->DBGrd2}) {
        ASSERT_GT(grid->model()->rowCount(), 0);
        for (int c = 0; c < grid->ColumnCount(); ++c) {
            const QString field = grid->Columns()[size_t(c)].field;
            grid->setCurrentIndex(grid->model()->index(0, c));
            EXPECT_EQ(TakesInputMethod(grid), japanese.contains(field)) << field.toStdString();
        }
    }
}

// A rate pasted from Japanese text, and a rounding typed in full width, are their numbers.
TEST_F(CustomerEditor, NumbersPastedOrTypedInFullWidthAreStored) {
    MessageScript messages;
    auto f = open();
    db::Table& t = f->Tbl();
    ASSERT_TRUE(t.FindKey({1}));
    f->Model().Reload();
    TQEGrid* grid = f->DBGrd1;
    grid->SetEditing(true);
    ASSERT_TRUE(OpenCell(grid, f->Model().CurrentRow(), u"fTRitsu"_s));
    PasteOverCell(grid, u"１２０"_s);
    ASSERT_TRUE(grid->CommitEditor());
    EXPECT_EQ(t.FieldByName(u"fTRitsu"_s).AsInteger(), 120);
    type(*f, u"fHasu"_s, u"３"_s);
    EXPECT_EQ(t.FieldByName(u"fHasu"_s).AsInteger(), 3);
    t.Post();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// A text cell holds at entry what its field stores: a paste of twice the field is cut where the
// user sees it, and what the cell showed is stored.
TEST_F(CustomerEditor, TextCellsHoldWhatTheirFieldsStore) {
    MessageScript messages;
    auto f = open();
    db::Table& t = f->Tbl();
    ASSERT_TRUE(t.FindKey({1}));
    f->Model().Reload();
    TQEGrid* grid = f->DBGrd1;
    const std::pair<QString, int> cells[] = {{u"fTei1"_s, 64}, {u"fAdd1"_s, 64}, {u"fYubin"_s, 8}};
    for (const auto& [field, room] : cells) {
        SCOPED_TRACE(field.toStdString());
        ASSERT_TRUE(OpenCell(grid, f->Model().CurrentRow(), field));
        const QString kept = QString(room / 2, QChar(u'横'));
        EXPECT_EQ(PasteOverCell(grid, QString(room, QChar(u'横'))), kept);
        ASSERT_TRUE(grid->CommitEditor());
        EXPECT_EQ(t.FieldByName(field).AsString(), kept);
    }
    t.Post();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// A half-width text column takes a postal code or a telephone number pasted in full width as
// ASCII, as the customer's details dialog does, and the cell stays an edit of its own.
TEST_F(CustomerEditor, HalfWidthColumnsTakeFullWidthAsAscii) {
    MessageScript messages;
    auto f = open();
    db::Table& t = f->Tbl();
    ASSERT_TRUE(t.FindKey({1}));
    f->Model().Reload();
    TQEGrid* grid = f->DBGrd1;
    const struct {
        QString field, pasted, stored;
    } cells[] = {{u"fYubin"_s, u"２３１－０００１"_s, u"231-0001"_s},
                 {u"fTel1"_s, u"０３（１２３４）５６７８"_s, u"03(1234)5678"_s}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.field.toStdString());
        ASSERT_TRUE(OpenCell(grid, f->Model().CurrentRow(), c.field));
        EXPECT_EQ(PasteOverCell(grid, c.pasted), c.stored);
        EXPECT_TRUE(grid->InplaceEditor()->isModified());
        ASSERT_TRUE(grid->CommitEditor());
        EXPECT_EQ(t.FieldByName(c.field).AsString(), c.stored);
    }
    t.Post();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// The rounding's list of choices, opened by the user, leaves the keyboard with the cell and keeps
// out of the input method as the half-width column does, so that 2 is 2.
TEST_F(CustomerEditor, ThePickListOfAHalfWidthColumnKeepsTheInputMethodOut) {
    auto f = open();
    ASSERT_TRUE(f->Tbl().FindKey({1}));
    f->Model().Reload();
    TQEGrid* grid = f->DBGrd1;
    ASSERT_TRUE(OpenCell(grid, f->Model().CurrentRow(), u"fHasu"_s));
    ChoiceList* choices = ChoiceList::Of(grid->InplaceEditor());
    ASSERT_TRUE(choices);
    EXPECT_FALSE(choices->IsOpen());
    choices->Open();
    ASSERT_TRUE(choices->IsOpen());
    EXPECT_FALSE(TakesInputMethod(choices->List()));
    EXPECT_FALSE(TakesInputMethod(grid->InplaceEditor()));
    EXPECT_EQ(choices->List()->focusPolicy(), Qt::NoFocus);
}

TEST_F(CustomerEditor, TheGroupPaneNarrowsTheListToTheCurrentGroup) {
    MessageScript messages;
    auto f = open();
    EXPECT_FALSE(f->Panel2->isVisible());
    EXPECT_EQ(codes(*f), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    f->SpGrp1->click();
    EXPECT_TRUE(f->Panel2->isVisible());
    EXPECT_EQ(codes(*f), (QStringList{u"1"_s, u"3"_s}));
    EXPECT_EQ(f->CountText(), u"グループ件数 2 件／登録件数 2 件"_s);

    // Moving in the group grid changes the list and the counts at once.
    f->DBGrd2->setCurrentIndex(f->GrpModel().index(1, 0));
    EXPECT_EQ(codes(*f), QStringList{u"2"_s});
    EXPECT_EQ(f->CountText(), u"グループ件数 2 件／登録件数 1 件"_s);

    // A customer added here belongs to the group.
    db::Table& t = f->Tbl();
    t.Append();
    EXPECT_FALSE(t.Modified());
    t.FieldByName(u"fTeiCD"_s).SetAsInteger(7);
    t.Post();
    EXPECT_EQ(t.FieldByName(u"fCD2"_s).AsInteger(), 2);
    EXPECT_EQ(codes(*f), (QStringList{u"2"_s, u"7"_s}));
    EXPECT_EQ(f->CountText(), u"グループ件数 2 件／登録件数 2 件"_s);

    f->SpGrp1->click();
    EXPECT_FALSE(f->Panel2->isVisible());
    EXPECT_EQ(codes(*f), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"7"_s}));
    EXPECT_EQ(f->CountText(), u"登録件数 5 件"_s);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(CustomerEditor, PaneStateAndLayoutsOutliveTheEditorUnlessReset) {
    MessageScript messages;
    {
        auto f = open();
        f->SpGrp1->click();
        f->DBGrd1->setColumnWidth(1, 222);
        f->done(QDialog::Rejected);
    }
    EXPECT_EQ(RegistryStore().ReadInteger(u"GrpFlg"_s), 1);
    EXPECT_TRUE(QFile::exists(mFolder + u"h1tiscol.dat"_s));
    EXPECT_TRUE(QFile::exists(mFolder + u"h1grpcol.dat"_s));
    {
        auto f = open();
        EXPECT_TRUE(f->SpGrp1->isChecked());
        EXPECT_TRUE(f->Panel2->isVisible());
        EXPECT_EQ(f->DBGrd1->ColumnWidth(1), 222);
        // Reset: the files go, and this closing writes neither them nor the pane state.
        f->Button2Click();
        EXPECT_EQ(messages.texts(), QStringList{u"表示を有効にするには一旦画面を閉じてください。"_s});
        EXPECT_TRUE(f->ResetFlg);
        f->SpGrp1->click();
        f->done(QDialog::Rejected);
    }
    EXPECT_FALSE(QFile::exists(mFolder + u"h1tiscol.dat"_s));
    EXPECT_FALSE(QFile::exists(mFolder + u"h1grpcol.dat"_s));
    EXPECT_EQ(RegistryStore().ReadInteger(u"GrpFlg"_s), 1);
    auto f = open();
    EXPECT_TRUE(f->SpGrp1->isChecked());
    EXPECT_EQ(f->DBGrd1->ColumnWidth(1), 180);
    EXPECT_EQ(f->DBGrd1->ColumnCount(), 11);
}

}  // namespace qe::test

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace qe::test {

TEST_F(CustomerEditor, TheGroupPaneClosesWithATextTypedInItsGridAndTheHintFollowsTheFocus) {
    MessageScript messages;
    auto f = open();
    f->SpGrp1->click();
    ASSERT_TRUE(f->Panel2->isVisible());
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    f->DBGrd2->setFocus();
    f->DBGrd2->setCurrentIndex(f->GrpModel().index(0, 1));
    EXPECT_EQ(f->PanelText(0), u"グループ名 入力（全角３２文字以内）"_s);
    QLineEdit* e = f->DBGrd2->InplaceEditor();
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->selectAll();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"新組"_s);
    QApplication::sendEvent(e, &typed);
    f->SpGrp1->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_FALSE(f->Panel2->isVisible());
    db::Table grp(dbm().DbTbl, u"M8GRP.DB"_s);
    grp.Open();
    ASSERT_TRUE(grp.FindKey({1}));
    EXPECT_EQ(grp.FieldByName(u"fMei"_s).AsString(), u"新組"_s);
    // The customers' grid has the focus now, and its hint stands in the panel.
    f->DBGrd1->setCurrentIndex(f->Model().index(0, 0));
    EXPECT_EQ(f->PanelText(0), u"得意先 ｺｰﾄﾞ番号（数字４桁以内 重複はできません。）"_s);
    // Back in the group grid, on the column it stood on, its hint comes back with the focus.
    f->SpGrp1->click();
    f->DBGrd1->setFocus();
    f->DBGrd1->setCurrentIndex(f->Model().index(0, 0));
    ASSERT_EQ(f->PanelText(0), u"得意先 ｺｰﾄﾞ番号（数字４桁以内 重複はできません。）"_s);
    f->DBGrd2->setFocus();
    EXPECT_EQ(f->PanelText(0), f->DBGrd2->Columns()[size_t(f->DBGrd2->SelectedIndex())].hint);
    EXPECT_NE(f->PanelText(0), u"得意先 ｺｰﾄﾞ番号（数字４桁以内 重複はできません。）"_s);
}

}  // namespace qe::test

namespace qe::test {

// A customer typed by keyboard, the cells without a value passed by Tab: the rounding left
// empty stays empty, though its list of choices stood open beside the cell; the rate keeps
// its own default. Keys go where a shown list sends them on a screen: to the list first.
TEST_F(CustomerEditor, CellsPassedByTabKeepTheirFieldsAsTheyWere) {
    MessageScript messages;
    auto f = open();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    TQEGrid* g = f->DBGrd1;
    g->setFocus();
    g->setCurrentIndex(f->Model().index(f->Model().rowCount() - 1, 0));
    auto key = [](Qt::Key k) {
        QWidget* to = QApplication::activePopupWidget();
        if (!to) to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QTest::keyClick(to, k);
        QApplication::processEvents();
    };
    key(Qt::Key_Down);
    ASSERT_EQ(f->Tbl().State(), db::DataSetState::Insert);
    QTest::keyClicks(QApplication::focusWidget(), u"5"_s);
    for (int column = 0; column < g->ColumnCount(); ++column) key(Qt::Key_Tab);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    db::Table tis(dbm().DbTbl, u"M8TIS.DB"_s);
    tis.Open();
    ASSERT_TRUE(tis.FindKey({5}));
    EXPECT_TRUE(tis.FieldByName(u"fHasu"_s).IsNull())
        << tis.FieldByName(u"fHasu"_s).AsString().toStdString();
    EXPECT_EQ(tis.FieldByName(u"fTRitsu"_s).AsInteger(), 100);
    EXPECT_EQ(tis.FieldByName(u"fTei1"_s).AsString(), QString());
}

}  // namespace qe::test

namespace qe::test {

// The group pane is reached by keyboard (Ctrl+Tab out of the grid) and switched with an
// untouched new row standing in the grid: the row goes without a word.
TEST_F(CustomerEditor, TheGroupSwitchIsReachedByKeyboardAndDropsAnUntouchedNewRow) {
    MessageScript messages;
    auto f = open();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    f->DBGrd1->setFocus();
    f->Tbl().Append();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), f->SpGrp1);
    const bool was = f->SpGrp1->isChecked();
    QTest::keyClick(f->SpGrp1, Qt::Key_Space);
    EXPECT_NE(f->SpGrp1->isChecked(), was);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_FALSE(f->Tbl().Editing());
}

}  // namespace qe::test
