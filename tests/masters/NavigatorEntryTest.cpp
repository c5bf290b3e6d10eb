// The record navigator over a grid whose cell is open: each button that moves, inserts or
// posts first takes the typed text into its row, as the grid's own keys do; a refused text is
// said once and the row stays in editing with its cell open. An empty required text is no
// value.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

#include "data/QETbl.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "masters/QEHin.h"
#include "masters/QEKis2.h"
#include "masters/QEKom.h"
#include "masters/QERki.h"
#include "masters/QETani.h"
#include "masters/QETis.h"
#include "masters/SetHin.h"
#include "support/HinMasterFixture.h"
#include "support/MessageScript.h"
#include "support/UserKeys.h"
#include "widgets/ChoiceList.h"
#include "widgets/DBNavigator.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe::masters;

namespace qe::test {

namespace {

class NavigatorEntry : public HinMasterTest {
  public:
    db::Database& tbl() { return dbm().DbTbl; }
    using DataModuleTest::dbm;
    using HinMasterTest::master;

  protected:
    void SetUp() override {
        HinMasterTest::SetUp();
        emptyHinMaster();
        addClass(3);
        for (int code : {3001, 3002, 3003}) addItem(code);
        addItem(3005, u"1"_s);
    }
    void TearDown() override {
        delete FrmSet1;
        HinMasterTest::TearDown();
    }
};

// A screen whose grid stands on the second of its rows.
struct Screen {
    std::unique_ptr<QWidget> window;  // null: the set editor, which lives in FrmSet1
    TQEGrid* grid;
    TDBNavigator* navigator;
    db::Table* table;
    QString key;  // the field that tells the rows apart
};

using Rows = std::vector<std::vector<std::pair<const char16_t*, int>>>;

Screen smallMaster(std::unique_ptr<TFrmMaster> form, const QString& key, Rows rows) {
    db::Table& t = form->Tbl();
    t.DeleteRange();
    for (const auto& row : rows) {
        t.Append();
        for (const auto& [f, v] : row) {
            db::Field& field = t.FieldByName(QString::fromUtf16(f));
            if (field.DataType() == db::FieldType::Alpha)
                field.SetAsString(u"名"_s + QString::number(v));
            else
                field.SetAsInteger(v);
        }
        t.Post();
    }
    form->Model().Reload();
    Screen s{nullptr, form->DBGrd1, form->DBNavigator1, &t, key};
    s.window = std::move(form);
    return s;
}

Screen unitScreen(NavigatorEntry& f) {
    return smallMaster(std::make_unique<TFrmTani>(nullptr, f.tbl()), u"fCode"_s,
                       {{{u"fCode", 1}, {u"fMei", 1}},
                        {{u"fCode", 2}, {u"fMei", 2}},
                        {{u"fCode", 3}, {u"fMei", 3}}});
}

Screen itemScreen(NavigatorEntry& f) {
    auto form = std::make_unique<TFrmHin>(nullptr, f.dbm());
    form->SetPage(HinPage::Items);
    form->PgcHinChange();
    Screen s{nullptr, form->DBGrd5, form->DBNav1, &form->TblHin, u"fCD"_s};
    s.window = std::move(form);
    return s;
}

Screen setScreen(NavigatorEntry& f) {
    f.master().TblHin.Locate(u"fCD"_s, {3005});
    OpenSetEditor(nullptr, f.master(), f.dbm());
    db::Table& t = FrmSet1->TblSet2;
    for (int child : {3001, 3002, 3003}) {
        t.Append();
        t.FieldByName(u"fHinCD"_s).SetAsInteger(child);
        t.FieldByName(u"fbai"_s).SetAsInteger(1);
        t.Post();
    }
    return Screen{nullptr, FrmSet1->DBGrd7, FrmSet1->DBNav2, &t, u"fHinCD"_s};
}

// The cell made current and given the keyboard, as a click on it does; a number column opens
// its editor with the first key, the others at once, with their text selected.
void openCell(TQEGrid& g, int row, const QString& field) {
    g.window()->show();
    g.setFocus();
    g.setCurrentIndex(g.Model()->index(row, g.FindColumn(field)));
    QLineEdit* e = g.InplaceEditor();
    ASSERT_TRUE(clickKeyboardInto(e ? static_cast<QWidget*>(e) : &g));
    if (e) e->selectAll();
}

struct NavCase {
    const char* name;
    std::function<Screen(NavigatorEntry&)> open;
    const char16_t* field;
    QString typed;
    NavBtn button;
    QString refusal;  // empty: the text is stored in the row it was typed into
    QString stored;   // as the field gives it back
};

}  // namespace

TEST_F(NavigatorEntry, EveryButtonTakesTheOpenCellFirstAndARefusalKeepsTheRow) {
    const NavCase cases[] = {
        {"単位: a name, then next", unitScreen, u"fMei", u"zz"_s, NavBtn::Next, {}, u"zz"_s},
        {"単位: a name, then first", unitScreen, u"fMei", u"zz"_s, NavBtn::First, {}, u"zz"_s},
        {"単位: a name, then insert", unitScreen, u"fMei", u"zz"_s, NavBtn::Insert, {}, u"zz"_s},
        {"単位: a code out of range, then next", unitScreen, u"fCode", u"41"_s, NavBtn::Next,
         u"有効な範囲は 1 から 40 までです"_s, {}},
        {"単位: a code out of range, then insert", unitScreen, u"fCode", u"41"_s, NavBtn::Insert,
         u"有効な範囲は 1 から 40 までです"_s, {}},
        {"単位: a code out of range, then post", unitScreen, u"fCode", u"41"_s, NavBtn::Post,
         u"有効な範囲は 1 から 40 までです"_s, {}},
        {"工事項目名: a name, then last",
         [](NavigatorEntry& f) {
             return smallMaster(std::make_unique<TFrmKom>(nullptr, f.tbl()), u"fCD"_s,
                                {{{u"fCD", 1}, {u"fMei", 1}},
                                 {{u"fCD", 2}, {u"fMei", 2}},
                                 {{u"fCD", 3}, {u"fMei", 3}}});
         },
         u"fMei", u"XYZ"_s, NavBtn::Last, {}, u"XYZ"_s},
        {"工事項目名: a code out of range, then prior",
         [](NavigatorEntry& f) {
             return smallMaster(std::make_unique<TFrmKom>(nullptr, f.tbl()), u"fCD"_s,
                                {{{u"fCD", 1}, {u"fMei", 1}},
                                 {{u"fCD", 2}, {u"fMei", 2}},
                                 {{u"fCD", 3}, {u"fMei", 3}}});
         },
         u"fCD", u"1000"_s, NavBtn::Prior, u"有効な範囲は 1 から 999 までです"_s, {}},
        {"品名管理: a name, then first", itemScreen, u"fMei", u"XYZ"_s, NavBtn::First, {}, u"XYZ"_s},
        {"品名管理: letters in the price, then next", itemScreen, u"fTanka", u"abc"_s, NavBtn::Next,
         u"'abc'"_s, {}},
        {"ｾｯﾄ品番: a quantity, then prior", setScreen, u"fbai", u"5"_s, NavBtn::Prior, {}, u"5"_s},
        {"ｾｯﾄ品番: an unknown child, then next", setScreen, u"fHinCD", u"9999"_s, NavBtn::Next,
         u"品名ﾏｽﾀ ｺｰﾄﾞ '9999' は存在しません。"_s, {}},
    };
    for (const NavCase& c : cases) {
        SCOPED_TRACE(c.name);
        MessageScript messages;
        Screen s = c.open(*this);
        QWidget& window = s.window ? *s.window : *static_cast<QWidget*>(FrmSet1);
        TQEGrid* g = s.grid;
        db::Table& t = *s.table;
        const QString field = QString::fromUtf16(c.field);
        g->Model()->Reload();
        ASSERT_GE(g->Model()->rowCount(), 3);
        ASSERT_NO_FATAL_FAILURE(openCell(*g, 1, field));
        const QVariant key = t.FieldByName(s.key).Value();
        typeHere(c.typed);
        QToolButton* button = s.navigator->Button(c.button);
        ASSERT_TRUE(button->isEnabled());  // post too: the typed key began the edit
        clickOn(button);

        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(messages.shown().empty()) << messages.texts().join(u'|').toStdString();
            // The cursor moved on in the same column, as the grid's own moves take it.
            if (c.button != NavBtn::Insert) {
                EXPECT_EQ(g->SelectedField(), field);
            }
            if (t.State() == db::DataSetState::Insert) t.Cancel();
            db::Table check(t.GetDatabase(), t.TableName());
            check.Open();
            ASSERT_TRUE(check.Locate(s.key, {key}));
            EXPECT_EQ(check.FieldByName(field).AsString(), c.stored);
        } else {
            ASSERT_EQ(messages.shown().size(), 1u) << messages.texts().join(u'|').toStdString();
            EXPECT_TRUE(messages.shown()[0].text.contains(c.refusal))
                << messages.shown()[0].text.toStdString();
            // Nothing moved: the row stays in editing with the text in its open cell.
            EXPECT_TRUE(t.Editing());
            EXPECT_EQ(t.State(), db::DataSetState::Edit);
            EXPECT_EQ(g->currentIndex().row(), 1);
            EXPECT_EQ(g->SelectedField(), field);
            ASSERT_NE(g->InplaceEditor(), nullptr);
            EXPECT_EQ(g->InplaceEditor()->text(), c.typed);
            t.Cancel();
            db::Table check(t.GetDatabase(), t.TableName());
            check.Open();
            ASSERT_TRUE(check.Locate(s.key, {key}));
        }
        window.close();
        if (!s.window) {
            delete FrmSet1;
            FrmSet1 = nullptr;
        }
    }
}

// An era's abbreviation emptied in its cell is no abbreviation: leaving the row by any way
// refuses it once, and the table keeps what it held.
TEST_F(NavigatorEntry, AnEmptiedRequiredTextIsRefusedOnceWhereverTheRowIsPosted) {
    struct Way {
        const char* name;
        std::function<void(TFrmRki&)> leave;
    };
    const Way ways[] = {
        {"a click on another row",
         [](TFrmRki& w) {
             const QModelIndex other = w.DBGrd1->Model()->index(2, 0);
             clickOn(w.DBGrd1->viewport(), w.DBGrd1->visualRect(other).center());
         }},
        {"the navigator's next", [](TFrmRki& w) { clickOn(w.DBNavigator1->Button(NavBtn::Next)); }},
        {"閉じる", [](TFrmRki& w) { clickOn(w.Button1); }},
        {"the window's close", [](TFrmRki& w) { w.close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        MessageScript messages;
        TFrmRki w(nullptr, tbl());
        db::Table& t = w.Tbl();
        t.DeleteRange();
        const std::pair<const char16_t*, int> eras[] = {{u"令和", 2018}, {u"平成", 1988},
                                                        {u"昭和", 1925}};
        const char16_t* abbreviations[] = {u"R", u"H", u"S"};
        for (size_t i = 0; i < std::size(eras); ++i) {
            t.Append();
            t.FieldByName(u"fMei1"_s).SetAsString(QString::fromUtf16(eras[i].first));
            t.FieldByName(u"fMei2"_s).SetAsString(QString::fromUtf16(abbreviations[i]));
            t.FieldByName(u"fSa1"_s).SetAsInteger(eras[i].second);
            t.Post();
        }
        w.Model().Reload();
        ASSERT_NO_FATAL_FAILURE(openCell(*w.DBGrd1, 0, u"fMei2"_s));
        pressKey(Qt::Key_A, Qt::ControlModifier);
        pressKey(Qt::Key_Backspace);
        way.leave(w);
        ASSERT_EQ(messages.shown().size(), 1u) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(messages.shown()[0].text, u"\r\nフィールド '略称' の値が必要です"_s);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(t.Editing());
        EXPECT_EQ(w.DBGrd1->currentIndex().row(), 0);
        t.Cancel();
        db::Table check(tbl(), u"M10Rki.DB"_s);
        check.Open();
        ASSERT_TRUE(check.Locate(u"fMei1"_s, {u"令和"_s}));
        EXPECT_EQ(check.FieldByName(u"fMei2"_s).AsString(), u"R"_s);
        w.close();
    }
}

// A column with a list of choices opens none by itself: not when it is entered by Tab or by a
// click, not when typed into, not on the row the navigator's post just put in its place. So the
// next click acts at once: a navigator button takes the typed text (and refuses it once), 閉じる
// closes.
TEST_F(NavigatorEntry, AChoiceColumnOpensNoListSoTheNextClickActs) {
    const auto noList = [](TQEGrid& g) {
        QApplication::processEvents();
        EXPECT_TRUE(!g.InplaceEditor() || !ChoiceList::Of(g.InplaceEditor()) ||
                    !ChoiceList::Of(g.InplaceEditor())->IsOpen());
        EXPECT_EQ(g.window()->findChildren<QListWidget*>().size(), 0);
    };
    {
        SCOPED_TRACE("提出先's rounding");
        MessageScript messages;
        db::Table tis(tbl(), u"M8TIS.DB"_s);
        tis.Open();
        tis.DeleteRange();
        for (int code : {1, 2, 3}) {
            tis.Append();
            tis.FieldByName(u"fTeiCD"_s).SetAsInteger(code);
            tis.FieldByName(u"fTei1"_s).SetAsString(u"客"_s + QString::number(code));
            tis.Post();
        }
        TFrmTis w(nullptr, tbl(), GetAliasPath(u"QEVOINI8"_s));
        w.Model().Reload();
        TQEGrid& g = *w.DBGrd1;
        const int hasu = g.FindColumn(u"fHasu"_s);
        ASSERT_GT(hasu, 0);
        ASSERT_NO_FATAL_FAILURE(openCell(g, 1, g.Columns()[size_t(hasu - 1)].field));
        pressKey(Qt::Key_Tab);
        ASSERT_EQ(g.SelectedField(), u"fHasu"_s);
        noList(g);
        clickOn(g.viewport(), g.visualRect(g.Model()->index(0, hasu)).center());
        ASSERT_EQ(g.currentIndex(), g.Model()->index(0, hasu));
        noList(g);
        typeHere(u"x"_s);
        noList(g);
        clickOn(w.DBNavigator1->Button(NavBtn::Next));
        ASSERT_EQ(messages.shown().size(), 1u) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(g.currentIndex().row(), 0);
        EXPECT_TRUE(w.Tbl().Editing());
        w.Tbl().Cancel();
        w.close();
    }
    {
        SCOPED_TRACE("計算式, a new row posted");
        MessageScript messages;
        TFrmKis2 w(nullptr, tbl());
        w.Tbl().DeleteRange();
        w.Model().Reload();
        w.show();
        TQEGrid& g = *w.DBGrd1;
        ASSERT_TRUE(clickKeyboardInto(&g));
        typeHere(u"100"_s);
        pressKey(Qt::Key_Tab);
        typeHere(u"1001"_s);
        pressKey(Qt::Key_Tab);
        typeHere(u"ab"_s);
        pressKey(Qt::Key_Tab);
        ASSERT_EQ(g.SelectedField(), u"fSyuTai"_s);
        noList(g);
        typeHere(u"2"_s);
        noList(g);
        for (int i = 0; i < g.ColumnCount() && g.SelectedField() != u"fKeiKu"_s; ++i)
            pressKey(Qt::Key_Tab);
        ASSERT_EQ(g.SelectedField(), u"fKeiKu"_s);
        noList(g);
        typeHere(u"1"_s);
        clickOn(w.DBNavigator1->Button(NavBtn::Post));
        EXPECT_TRUE(messages.shown().empty()) << messages.texts().join(u'|').toStdString();
        EXPECT_FALSE(w.Tbl().Editing());
        noList(g);
        clickOn(w.Button1);
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(messages.shown().empty()) << messages.texts().join(u'|').toStdString();
    }
}

}  // namespace qe::test

namespace qe::test {

namespace {

Screen customerScreen(NavigatorEntry& f) {
    return smallMaster(std::make_unique<TFrmTis>(nullptr, f.tbl(), GetAliasPath(u"QEVOINI8"_s)),
                       u"fTeiCD"_s,
                       {{{u"fTeiCD", 1}, {u"fTei1", 1}},
                        {{u"fTeiCD", 2}, {u"fTei1", 2}},
                        {{u"fTeiCD", 3}, {u"fTei1", 3}}});
}

// Formulas over a code range, so that every kind of range may be chosen.
Screen formulaScreen(NavigatorEntry& f) {
    Rows rows;
    for (int i = 1; i <= 3; ++i)
        rows.push_back({{u"fCD1", 100},
                        {u"fCD2", 1000 + i},
                        {u"fMei", i},
                        {u"fSyuTai", 1},
                        {u"fHSyuS", 100},
                        {u"fHSyuE", 200},
                        {u"fHinS1", 1001},
                        {u"fHinE1", 1002},
                        {u"fKeiKu", 1},
                        {u"fKeiKu2", 1}});
    return smallMaster(std::make_unique<TFrmKis2>(nullptr, f.tbl()), u"fCD2"_s, rows);
}

// The set's rows told apart by their row numbers, the set holding only these three.
Screen freshSetScreen(NavigatorEntry& f) {
    db::Table(f.dbm().DbHin, u"M9HINSET.DB"_s).EmptyTable();
    Screen s = setScreen(f);
    s.key = u"fGyo"_s;
    return s;
}

// How the user takes the highlighted entry, once the list is open.
enum class Pick { Enter, Click };

struct ChoiceCase {
    std::function<Screen(NavigatorEntry&)> open;
    const char16_t* field;
    QString entry;
    QVariant before;  // what the row holds before the choice
    NavBtn post;
    QString stored;  // as the field gives it back
};

}  // namespace

// An entry chosen from a cell's list goes in whole, as the list gives it, past the cell's typing
// rules (half-width forms, room in bytes), as the user's own change: the field's text rule maps
// it when the row is posted. A number typed into a list's cell is stored as typed.
TEST_F(NavigatorEntry, AnEntryChosenFromACellsListIsStoredAsItsFieldMapsIt) {
    const ChoiceCase cases[] = {
        {customerScreen, u"fHasu", u"１ 四捨五入"_s, 2, NavBtn::Post, u"1"_s},
        {customerScreen, u"fHasu", u"２ 切り捨て"_s, 1, NavBtn::Next, u"2"_s},
        {customerScreen, u"fHasu", u"３ 切り上げ"_s, QVariant(), NavBtn::Post, u"3"_s},
        {formulaScreen, u"fSyuTai", u"1 ｺｰﾄﾞ"_s, 2, NavBtn::Post, u"1"_s},
        {formulaScreen, u"fSyuTai", u"2 材料"_s, 1, NavBtn::Next, u"2"_s},
        {formulaScreen, u"fSyuTai", u"3 経費"_s, 1, NavBtn::Post, u"3"_s},
        {formulaScreen, u"fSyuTai", u"4 労務費"_s, 1, NavBtn::Post, u"4"_s},
        {formulaScreen, u"fKeiKu", u"1 再計算しない"_s, 2, NavBtn::Post, u"1"_s},
        {formulaScreen, u"fKeiKu", u"2 再計算する"_s, 1, NavBtn::Post, u"2"_s},
        {formulaScreen, u"fKeiKu", u"3 自動計算"_s, 1, NavBtn::Next, u"3"_s},
        {formulaScreen, u"fKeiKu2", u"1 内訳含まない"_s, 2, NavBtn::Post, u"1"_s},
        {formulaScreen, u"fKeiKu2", u"2 内訳を含む"_s, 1, NavBtn::Post, u"2"_s},
        {itemScreen, u"fSetFlg", u"解除"_s, u"1"_s, NavBtn::Post, QString()},
        {itemScreen, u"fSetFlg", u"1 セット"_s, QString(), NavBtn::Next, u"1"_s},
        {freshSetScreen, u"fKu1", u"0 手入力"_s, 1, NavBtn::Post, u"0"_s},
        {freshSetScreen, u"fKu1", u"1 ﾏｽﾀ数量"_s, 0, NavBtn::Next, u"1"_s},
    };
    // The row of the grid's second line, where each choice is made.
    const auto prepare = [](Screen& s, const QString& field, const QVariant& before) {
        db::Table& t = *s.table;
        const QVariant key = s.grid->Model()->Value(1, s.key);
        db::Table row(t.GetDatabase(), t.TableName());
        row.Open();
        EXPECT_TRUE(row.Locate(s.key, {key}));
        row.Edit();
        row.FieldByName(field).SetValue(before);
        row.Post();
        s.grid->Model()->Reload();
        return key;
    };
    const auto stored = [](Screen& s, const QVariant& key, const QString& field) {
        db::Table& t = *s.table;
        if (t.State() == db::DataSetState::Insert) t.Cancel();
        db::Table check(t.GetDatabase(), t.TableName());
        check.Open();
        return check.Locate(s.key, {key}) ? check.FieldByName(field).AsString() : u"<none>"_s;
    };
    const auto close = [](Screen& s) {
        if (s.window) s.window->close();
        delete FrmSet1;
        FrmSet1 = nullptr;
    };
    for (const ChoiceCase& c : cases) {
        for (const Pick pick : {Pick::Enter, Pick::Click}) {
            SCOPED_TRACE(c.entry.toStdString() +
                         (pick == Pick::Enter ? " by Enter" : " by a click"));
            MessageScript messages;
            Screen s = c.open(*this);
            TQEGrid* g = s.grid;
            const QString field = QString::fromUtf16(c.field);
            g->Model()->Reload();
            ASSERT_GE(g->Model()->rowCount(), 3);
            const QVariant key = prepare(s, field, c.before);
            ASSERT_NO_FATAL_FAILURE(openCell(*g, 1, field));
            if (!g->InplaceEditor()) pressKey(Qt::Key_F2);
            QLineEdit* e = g->InplaceEditor();
            ASSERT_NE(e, nullptr);
            ChoiceList* choices = ChoiceList::Of(e);
            ASSERT_NE(choices, nullptr);
            const int at = int(choices->Choices().indexOf(c.entry));
            ASSERT_GE(at, 0);
            if (pick == Pick::Enter) {
                pressKey(Qt::Key_Down, Qt::AltModifier);
                ASSERT_TRUE(choices->IsOpen());
                pressKey(Qt::Key_PageUp);
                for (int i = 0; i < at; ++i) pressKey(Qt::Key_Down);
                pressKey(Qt::Key_Return);
            } else {
                pressKey(Qt::Key_F4);
                ASSERT_TRUE(choices->IsOpen());
                QListWidget* list = choices->List();
                clickOn(list->viewport(), list->visualItemRect(list->item(at)).center());
            }
            EXPECT_FALSE(choices->IsOpen());
            EXPECT_EQ(e->text(), c.entry);
            EXPECT_TRUE(e->isModified());
            QToolButton* button = s.navigator->Button(c.post);
            EXPECT_TRUE(button->isEnabled());
            clickOn(button);
            EXPECT_TRUE(messages.shown().empty()) << messages.texts().join(u'|').toStdString();
            EXPECT_EQ(stored(s, key, field), c.stored);
            close(s);
        }
    }
    // Typed, a number is taken as it is typed, in full width too.
    for (const QString& typed : {u"2"_s, u"２"_s}) {
        SCOPED_TRACE(typed.toStdString());
        MessageScript messages;
        Screen s = customerScreen(*this);
        TQEGrid* g = s.grid;
        g->Model()->Reload();
        const QVariant key = prepare(s, u"fHasu"_s, 1);
        ASSERT_NO_FATAL_FAILURE(openCell(*g, 1, u"fHasu"_s));
        typeHere(typed);
        clickOn(s.navigator->Button(NavBtn::Post));
        EXPECT_TRUE(messages.shown().empty()) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(stored(s, key, u"fHasu"_s), u"2"_s);
        close(s);
    }
}

}  // namespace qe::test
