// Typing into the master screens by keyboard: a refused value leaves the editor on the field
// the message is about, the next value lands there and nothing else of the row changes; the
// set editor opened from an item line takes the keys typed next; no message names a field by
// its field name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "db/Table.h"
#include "db/TableModel.h"
#include "db/TableScope.h"
#include "formatsui/VantorKeihi.h"
#include "masters/QEBco.h"
#include "masters/QEFuk1.h"
#include "masters/QEHat.h"
#include "masters/QEHin.h"
#include "masters/QEJMei.h"
#include "masters/QEKis2.h"
#include "masters/QEKom.h"
#include "masters/QEPrh.h"
#include "masters/QERki.h"
#include "masters/QESya.h"
#include "masters/QETani.h"
#include "masters/QETaniKB.h"
#include "masters/QETis.h"
#include "masters/QETnt.h"
#include "masters/SetHin.h"
#include "support/HinMasterFixture.h"
#include "support/LinuxLineKeys.h"
#include "support/MessageScript.h"
#include "support/UserKeys.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe::masters;

namespace qe::test {

namespace {

// The fixture gives the tests a small item master plus helpers that act as a user's keyboard.
// Input goes to whatever widget holds the focus, so a test must show and activate its window and
// focus a cell before typing; keys sent earlier would land elsewhere. The set editor is reached
// through the global FrmSet1, not through a Screen's window, and is cleaned up separately.
class RefusedEntry : public HinMasterTest {
  public:
    // For the cases' openers.
    using DataModuleTest::dbm;
    using HinMasterTest::master;
    db::Database& tbl() { return dbm().DbTbl; }

  protected:
    // The base set-up comes first because the item master has to exist before it can be emptied.
    // The cases lean on these codes: 3005 is the item whose set is opened, 4001 and 4002 are valid
    // children, while 4999 and 3010 stay free for a refused child and a new item.
    void SetUp() override {
        HinMasterTest::SetUp();
        emptyHinMaster();
        for (int cls : {3, 4}) addClass(cls);
        addItem(3005, u"1"_s);
        for (int child : {4001, 4002}) addItem(child);
    }
    void TearDown() override {
        // The set editor is opened here with a null parent, so no other window deletes it.
        // Deleting a null pointer does nothing, which covers tests that never open one. The first
        // test also deletes it in its loop, so the pointer has to be null again after a deletion.
        delete FrmSet1;
        HinMasterTest::TearDown();
    }

    // Keys as the keyboard sends them: to whatever has the focus.
    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    // The focus widget is looked up again for each character, because the first one can open a
    // cell editor that takes the focus from the grid. Texts such as 佐藤 have no key code, so the
    // event carries the character as its text and Key_unknown as its key. sendEvent delivers at
    // once, so the character has been handled when the next one goes out.
    static void type(const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
        }
    }
    // A window that isn't active has no focus widget to type into, hence the wait. The ASSERT
    // leaves only this helper when it fails; the calling test goes on.
    static void activate(QWidget& w) {
        w.show();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // The row's values but those of the named field and of the fields a post fills in (the
    // set rows' number, old codes and zeros).
    static QStringList others(db::Table& t, const QString& except) {
        // These names are skipped only for M9HINSET.DB; in another table a field of the same name
        // is still compared.
        static const QStringList filled = {u"fGyo"_s, u"foCD"_s, u"foHinCD"_s, u"fbai"_s,
                                           u"fKu1"_s};
        const bool items = t.TableName() == u"M10HINMEI.DB"_s;
        QStringList values;
        // The result is a list of name=value strings in field order, so two snapshots of a row
        // compare with a plain == and a failure prints the field that differs.
        for (int i = 0; i < t.FieldCount(); ++i) {
            db::Field& f = t.Fields(i);
            const QString name = f.FieldName();
            if (name == except || (t.TableName() == u"M9HINSET.DB"_s && filled.contains(name)) ||
                (items && (name == u"fDate1"_s || name == u"fColor"_s)))
                continue;
            // An item's post writes 0 into its empty numbers.
            const bool number = f.DataType() != db::FieldType::Alpha &&
                                f.DataType() != db::FieldType::Logical;
            // A snapshot taken before the post would hold an empty number and the one after it 0,
            // which would look like a change. Writing 0 for a null number of the item table makes
            // both read the same, for example fTanka=0; other tables keep the empty text.
            values << name + u'=' +
                          (items && number && f.IsNull() ? u"0"_s : f.AsString());
        }
        return values;
    }
};

// A screen with a row begun by code, a cell typed into by keyboard and left by a key.
struct Screen {
    // Owns the form that the two raw pointers below point into, so a Screen must outlive their
    // use. It is null for the set editor, where grid and table belong to FrmSet1 instead.
    std::unique_ptr<QWidget> window;
    TQEGrid* grid;
    db::Table* table;
};

// One refusal played through: type bad into typedField, leave by the key or by leaveBy, expect the
// message and the editor on refusedField, then type good there and find stored in the row. The
// typed and the refused field differ where the post, not the cell, refuses, and the editor then
// has to move.
struct RefusalCase {
    const char* name;
    std::function<Screen(RefusedEntry&)> open;
    const char16_t* typedField;
    QString bad;
    Qt::Key leave;
    // Compared with contains, so a case may give just the distinctive beginning or middle of a
    // longer text.
    QString message;  // a part of the one message shown
    const char16_t* refusedField;
    QString good;
    QString stored;
    // Must also move the table to the row it finds, because the stored value and the other fields
    // are read from the current row afterwards.
    std::function<bool(db::Table&)> find;  // locates the stored row
    // Leaves the typed cell in place of the key, for the refused value.
    std::function<void(Screen&)> leaveBy = {};
};

// Begins a row and leaves it unposted, so the test's own key does the posting. A field missing
// from the list stays empty, which is how a case prepares a missing value.
Screen kis(db::Database& db, std::initializer_list<std::pair<const char16_t*, int>> values) {
    auto form = std::make_unique<TFrmKis2>(nullptr, db);
    db::Table& t = form->Tbl();
    t.Append();
    for (const auto& [f, v] : values) t.FieldByName(QString::fromUtf16(f)).SetAsInteger(v);
    // The grid and table pointers are taken before the form is moved into the window, since the
    // unique_ptr is null after the move. The form itself stays where it is on the heap, so the
    // pointers remain valid.
    Screen s{nullptr, form->DBGrd1, &form->Tbl()};
    s.window = std::move(form);
    return s;
}

using Values = std::initializer_list<std::pair<const char16_t*, const char16_t*>>;

// A small master editor emptied, with the rows `posted` stored and a new row begun with `begun`.
Screen masterScreen(std::unique_ptr<TFrmMaster> form, std::initializer_list<Values> posted,
                    Values begun) {
    db::Table& t = form->Tbl();
    t.DeleteRange();
    // Appends a row and fills it by text, as SetText takes it, without posting. Rows from `posted`
    // get their Post in the loop below; the begun row is left in edit mode for the keyboard.
    auto fill = [&t](Values values) {
        t.Append();
        for (const auto& [f, v] : values)
            t.FieldByName(QString::fromUtf16(f)).SetText(QString::fromUtf16(v));
    };
    for (Values row : posted) {
        fill(row);
        t.Post();
    }
    // The reload stands between the stored rows and the begun one, so the model takes in the
    // emptied and refilled table while no row is being edited.
    form->Model().Reload();
    fill(begun);
    Screen s{nullptr, form->DBGrd1, &t};
    s.window = std::move(form);
    return s;
}

// The item master's item grid on item 4002.
Screen itemScreen(RefusedEntry& f) {
    // The page's change handler is called by hand after SetPage, as the other openers of this
    // screen do. Item 4002 comes from the fixture's set-up and is a stored row, so typing edits it
    // and begins no new one.
    auto form = std::make_unique<TFrmHin>(nullptr, f.dbm());
    form->SetPage(HinPage::Items);
    form->PgcHinChange();
    form->TblHin.Locate(u"fCD"_s, {4002});
    Screen s{nullptr, form->DBGrd5, &form->TblHin};
    s.window = std::move(form);
    return s;
}

// Leaves the table on the row found, which the callers' later reads depend on.
bool locate(db::Table& t, const char16_t* field, int value) {
    return t.Locate(QString::fromUtf16(field), {value});
}

}  // namespace

// The cases cover two moments of refusal. A value wrong in itself is refused as Tab leaves the
// cell, while a missing, duplicate or contradictory value shows only when the row is posted, by
// Down or by Tab past the last cell. In the second kind the typed value is often fine and the
// editor must jump to another field.
TEST_F(RefusedEntry, ARefusedValueLeavesTheEditorOnItsFieldAndTheNextValueLandsThere) {
    const RefusalCase cases[] = {
        {"計算式: a range field left empty",
         [](RefusedEntry& f) {
             // fHinS1 is the one left out. Typing 200 makes the kind range 100 to 200, which is in
             // order, so the post gets as far as the missing 開始品番１ and the editor moves to fHinS1.
             return kis(f.tbl(), {{u"fCD1", 100}, {u"fCD2", 1001}, {u"fSyuTai", 1},
                                  {u"fHSyuS", 100}, {u"fHinE1", 2000}, {u"fKeiKu", 1}});
         },
         u"fHSyuE", u"200"_s, Qt::Key_Down, u"フィールド '開始品番１' の値が必要です"_s, u"fHinS1",
         u"1001"_s, u"1001"_s, [](db::Table& t) { return locate(t, u"fCD2", 1001); }},
        {"計算式: a kind range the wrong way round",
         [](RefusedEntry& f) {
             // The range starts at 500 and 400 is typed as its end. The message concerns the
             // start, so the editor goes back to fHSyuS, where 300 gives 300 to 400 and is
             // accepted with the typed 400 kept.
             return kis(f.tbl(), {{u"fCD1", 100}, {u"fCD2", 1002}, {u"fSyuTai", 1},
                                  {u"fHSyuS", 500}, {u"fHinS1", 1001}, {u"fHinE1", 2000},
                                  {u"fKeiKu", 1}});
         },
         u"fHSyuE", u"400"_s, Qt::Key_Down, u"品種範囲の誤り"_s, u"fHSyuS", u"300"_s, u"300"_s,
         [](db::Table& t) { return locate(t, u"fCD2", 1002); }},
        {"単位: a code already used",
         [](RefusedEntry& f) {
             // Code 1 is stored and then used again for the begun row. The clash appears only when
             // Down posts the row from the name cell, so the editor has to return from fMei to
             // fCode, where 2 is free.
             auto form = std::make_unique<TFrmTani>(nullptr, f.tbl());
             db::Table& t = form->Tbl();
             t.DeleteRange();
             t.Append();
             t.FieldByName(u"fCode"_s).SetAsInteger(1);
             t.FieldByName(u"fMei"_s).SetAsString(u"m"_s);
             t.Post();
             form->Model().Reload();
             t.Append();
             t.FieldByName(u"fCode"_s).SetAsInteger(1);
             Screen s{nullptr, form->DBGrd1, &form->Tbl()};
             s.window = std::move(form);
             return s;
         },
         u"fMei", u"kg"_s, Qt::Key_Down, u"ｺｰﾄﾞ番号が重複しています"_s, u"fCode", u"2"_s, u"2"_s,
         [](db::Table& t) { return locate(t, u"fCode", 2); }},
        {"ｾｯﾄ品番: a quantity kind that is none",
         [](RefusedEntry& f) {
             // The set editor shows the set of the master's current item, so the master is moved
             // to 3005 before it opens. The child code is filled in beforehand to make the
             // quantity kind, 9 against a range of 0 to 1, the one thing wrong with the row.
             f.master().TblHin.Locate(u"fCD"_s, {3005});
             OpenSetEditor(nullptr, f.master(), f.dbm());
             FrmSet1->TblSet2.Append();
             FrmSet1->TblSet2.FieldByName(u"fHinCD"_s).SetText(u"4001"_s);
             return Screen{nullptr, FrmSet1->DBGrd7, &FrmSet1->TblSet2};
         },
         u"fKu1", u"9"_s, Qt::Key_Tab, u"有効な範囲は 0 から 1 までです"_s, u"fKu1", u"1"_s,
         u"1"_s, [](db::Table& t) { return locate(t, u"fHinCD", 4001); }},
        {"ｾｯﾄ品番: a child code not in the master",
         [](RefusedEntry& f) {
             // 4999 isn't among the fixture's items, so the lookup fails as Tab leaves the cell.
             // 4002 exists and is taken in its place.
             f.master().TblHin.Locate(u"fCD"_s, {3005});
             OpenSetEditor(nullptr, f.master(), f.dbm());
             FrmSet1->TblSet2.Append();
             return Screen{nullptr, FrmSet1->DBGrd7, &FrmSet1->TblSet2};
         },
         u"fHinCD", u"4999"_s, Qt::Key_Tab, u"品名ﾏｽﾀ ｺｰﾄﾞ '4999' は存在しません。"_s, u"fHinCD",
         u"4002"_s, u"4002"_s, [](db::Table& t) { return locate(t, u"fHinCD", 4002); }},
        {"Vantor経費読込設定: a class above 7",
         [](RefusedEntry&) {
             // This form is built without a database argument. Code 80 identifies the row
             // afterwards, since the refused field is fSubCD: 8 exceeds the limit of 7 and 3 is
             // within it.
             auto form = std::make_unique<formats::TFrVtoT>(nullptr);
             db::Table& t = form->TblVtoT();
             t.Append();
             t.FieldByName(u"fCD"_s).SetAsInteger(80);
             Screen s{nullptr, form->DBGrd1, &t};
             s.window = std::move(form);
             return s;
         },
         u"fSubCD", u"8"_s, Qt::Key_Down, u"Tivrelの経費は 7 以下の値を入力してください"_s,
         u"fSubCD", u"3"_s, u"3"_s, [](db::Table& t) { return locate(t, u"fCD", 80); }},
        {"担当者: a code already used",
         [](RefusedEntry& f) {
             return masterScreen(std::make_unique<TFrmTnt>(nullptr, f.tbl()),
                                 {{{u"fTanCD", u"1"}, {u"fTMei", u"山田"}}}, {{u"fTanCD", u"1"}});
         },
         u"fTMei", u"佐藤"_s, Qt::Key_Down, u"ｺｰﾄﾞ番号が重複しています"_s, u"fTanCD", u"2"_s,
         u"2"_s, [](db::Table& t) { return locate(t, u"fTanCD", 2); }},
        {"工事項目名: a code above its range",
         [](RefusedEntry& f) {
             // The name is filled in first, so that once 1000 has been replaced by 5, inside 1 to
             // 999, nothing else keeps the row from being posted.
             return masterScreen(std::make_unique<TFrmKom>(nullptr, f.tbl()), {},
                                 {{u"fMei", u"土工"}});
         },
         u"fCD", u"1000"_s, Qt::Key_Tab, u"有効な範囲は 1 から 999 までです"_s, u"fCD", u"5"_s,
         u"5"_s, [](db::Table& t) { return locate(t, u"fCD", 5); }},
        {"備考: letters in the code",
         [](RefusedEntry& f) {
             // The expected text stops after the field's caption; the rest of the message is left
             // open. The good value 12 also shows that the refused 1a was replaced and not added
             // to.
             return masterScreen(std::make_unique<TFrmBco>(nullptr, f.tbl(), BcoKind::Remarks), {},
                                 {{u"fBikou", u"別途"}});
         },
         u"fBikCD", u"1a"_s, Qt::Key_Tab, u"'1a' はフィールド 'コード' の値として"_s, u"fBikCD",
         u"12"_s, u"12"_s, [](db::Table& t) { return locate(t, u"fBikCD", 12); }},
        {"明細備考: no code",
         [](RefusedEntry& f) {
             // The row is begun with no values, so the remark typed is its only content when Down
             // posts it and the missing code is refused.
             return masterScreen(std::make_unique<TFrmBco>(nullptr, f.tbl(), BcoKind::LineRemarks),
                                 {}, {});
         },
         u"fBikou", u"支給品"_s, Qt::Key_Down, u"フィールド 'コード' の値が必要です"_s, u"fBikCD",
         u"3"_s, u"3"_s, [](db::Table& t) { return locate(t, u"fBikCD", 3); }},
        {"発注先: a code already used",
         [](RefusedEntry& f) {
             return masterScreen(std::make_unique<TFrmHat>(nullptr, f.tbl()),
                                 {{{u"fCD", u"7"}, {u"fMei", u"北商店"}}}, {{u"fMei", u"南商店"}});
         },
         u"fCD", u"7"_s, Qt::Key_Down, u"ｺｰﾄﾞ番号が重複しています"_s, u"fCD", u"8"_s, u"8"_s,
         [](db::Table& t) { return locate(t, u"fCD", 8); }},
        {"自社名: no code, left by Tab past the last cell",
         [](RefusedEntry& f) {
             // Tab in fURL has no further cell to go to and posts the row instead, so a plain cell
             // change turns into a refusal about fCD at the other end of the row.
             return masterScreen(std::make_unique<TFrmSya>(nullptr, f.tbl()), {},
                                 {{u"fMei1", u"本社"}});
         },
         u"fURL", u"https://example.jp"_s, Qt::Key_Tab, u"フィールド 'コード' の値が必要です"_s,
         u"fCD", u"1"_s, u"1"_s, [](db::Table& t) { return locate(t, u"fCD", 1); }},
        {"明細印刷ﾍｯﾀﾞ: a code above its range",
         [](RefusedEntry& f) {
             return masterScreen(std::make_unique<TFrmPrh>(nullptr, f.tbl()), {},
                                 {{u"fMei", u"内訳"}});
         },
         u"fCD", u"100"_s, Qt::Key_Tab, u"有効な範囲は 1 から 99 までです"_s, u"fCD", u"10"_s,
         u"10"_s, [](db::Table& t) { return locate(t, u"fCD", 10); }},
        {"条件名: a code above its range",
         [](RefusedEntry& f) {
             // The good value is the upper limit itself: 10000 is refused and 9999 stored, which
             // pins the range as inclusive.
             return masterScreen(std::make_unique<TFrmJMei>(nullptr, f.tbl()), {},
                                 {{u"fMei", u"標準"}});
         },
         u"fCD", u"10000"_s, Qt::Key_Tab, u"有効な範囲は 1 から 9999 までです"_s, u"fCD", u"9999"_s,
         u"9999"_s, [](db::Table& t) { return locate(t, u"fCD", 9999); }},
        {"複合単価式: rounding digits above 9",
         [](RefusedEntry& f) {
             // The refused field isn't the code here, so the stored row is found by fCD 1 and
             // fMaru1 is then read from it: 10 is above 9, 2 is kept.
             return masterScreen(std::make_unique<TFrmFuk1>(nullptr, f.tbl(), f.dbm().TblDrv), {},
                                 {{u"fCD", u"1"}, {u"fMei", u"合成"}, {u"fSiki1", u"A*2"}});
         },
         u"fMaru1", u"10"_s, Qt::Key_Tab, u"有効な範囲は 0 から 9 までです"_s, u"fMaru1", u"2"_s,
         u"2"_s, [](db::Table& t) { return locate(t, u"fCD", 1); }},
        {"建設物価単位: a code already used, left by Tab past the last cell",
         [](RefusedEntry& f) {
             return masterScreen(std::make_unique<TFrTaniKB>(nullptr, f.dbm().DbIni),
                                 {{{u"fCD", u"1"}, {u"fTan", u"m"}}}, {{u"fCD", u"1"}});
         },
         u"fTan", u"kg"_s, Qt::Key_Tab, u"ｺｰﾄﾞ番号が重複しています"_s, u"fCD", u"2"_s, u"2"_s,
         [](db::Table& t) { return locate(t, u"fCD", 2); }},
        {"品名管理: no code, closed with another page in front",
         [](RefusedEntry& f) {
             // Append proposes a code, which is cleared so that the post has one to miss. The row
             // is then left by closing the window and no key is pressed.
             auto form = std::make_unique<TFrmHin>(nullptr, f.dbm());
             form->SetPage(HinPage::Items);
             form->PgcHinChange();
             form->TblHin.Append();
             form->TblHin.FieldByName(u"fCD"_s).Clear();  // no code proposed
             Screen s{nullptr, form->DBGrd5, &form->TblHin};
             s.window = std::move(form);
             return s;
         },
         u"fMei", u"塩ビ管"_s, Qt::Key_Tab, u"フィールド 'コード' の値が必要です"_s, u"fCD",
         u"3010"_s, u"3010"_s, [](db::Table& t) { return locate(t, u"fCD", 3010); },
         [](Screen& s) {
             // The cast holds because this case's opener built a TFrmHin. With the classes page in
             // front, the refusal has to bring the item page back before its cell can have the
             // keyboard, which the focus checks of the loop then prove.
             auto& hin = static_cast<TFrmHin&>(*s.window);
             hin.SetPage(HinPage::Classes);
             hin.close();
         }},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        MessageScript messages;
        // The message script is already in place while the screen opens, so a message from the
        // opening would break the count of one below.
        Screen s = c.open(*this);
        QWidget& window = s.window ? *s.window : *static_cast<QWidget*>(FrmSet1);
        activate(window);
        TQEGrid* g = s.grid;
        db::Table& t = *s.table;
        // The row is remembered before typing so that the later check can tell whether the refusal
        // moved the grid to another row.
        const int row = g->Model()->CurrentRow();
        const QString typed = QString::fromUtf16(c.typedField);
        const QString refused = QString::fromUtf16(c.refusedField);
        g->setFocus();
        g->setCurrentIndex(g->Model()->index(row, g->FindColumn(typed)));
        // A cell may already hold text, such as a proposed or stored value. Selecting it makes the
        // typed characters replace it.
        if (QLineEdit* e = g->InplaceEditor()) e->selectAll();
        type(c.bad);
        if (c.leaveBy)
            c.leaveBy(s);
        else
            key(c.leave);
        // Exactly one message: none would mean the value was accepted, two that leaving the cell
        // and the post had both complained.
        ASSERT_EQ(messages.shown().size(), 1u) << messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(messages.shown()[0].text.contains(c.message))
            << messages.shown()[0].text.toStdString();
        // The message shows beside its row: the keyboard is in the grid, on the screen.
        QWidget* focus = messages.shown()[0].focus;
        // The focus was recorded at the moment the message came up, so this checks the state
        // behind the message and not the one after it.
        EXPECT_TRUE(focus && (focus == g || g->isAncestorOf(focus)));
        EXPECT_TRUE(messages.shown()[0].focusShown);
        // The editor stands on the field the message is about, its text selected.
        EXPECT_EQ(g->SelectedField(), refused);
        EXPECT_EQ(g->currentIndex().row(), row);
        QLineEdit* e = g->InplaceEditor();
        ASSERT_NE(e, nullptr);
        // The selection is what lets the next value be typed straight away. Without it, 12 typed
        // over 1a would give 1a12.
        EXPECT_EQ(e->selectedText(), e->text());
        EXPECT_EQ(QApplication::focusWidget(), e);
        ASSERT_TRUE(t.Editing());
        // Taken after the refusal while the row is still being edited, so it includes a good value
        // typed into another field, for example fHSyuE=400. The comparison at the end then shows
        // that it survived into the stored row.
        const QStringList before = others(t, refused);
        messages.clear();
        type(c.good);
        key(c.leave);
        // Down has already posted the row where it was the leaving key. Tab may only have left the
        // cell, and then Down does the posting.
        if (t.Editing()) key(Qt::Key_Down);
        EXPECT_TRUE(messages.shown().empty()) << messages.texts().join(u'|').toStdString();
        // Down can leave a further new row open below the stored one; it is dropped so that
        // locating the stored row starts from a table at rest. A row that still refused its post
        // is dropped too, and find then fails.
        if (t.Editing()) t.Cancel();
        ASSERT_TRUE(c.find(t));
        EXPECT_EQ(t.FieldByName(refused).AsString(), c.stored);
        EXPECT_EQ(others(t, refused), before);
        window.close();
        // The set editor is reopened by two cases and has no owner in Screen, so it is deleted
        // here before the next case opens its own.
        if (!s.window) delete FrmSet1;
    }
}

}  // namespace qe::test

namespace qe::test {

// An item marked as a set by keyboard: the set editor opens by itself with the keyboard, so
// the code typed next becomes its first row, and the item grid behind it keeps its rows, also
// for keys the window system still sends there while the editor opens.
TEST_F(RefusedEntry, TheKeysTypedAfterTheSetEditorOpensReachIt) {
    MessageScript messages;
    TFrmHin w(nullptr, dbm());
    w.SetPage(HinPage::Items);
    w.PgcHinChange();
    activate(w);
    // Reads the codes through the model, as the grid shows them, so a stray row or a changed code
    // in the grid behind the set editor would appear as a difference.
    auto codes = [&] {
        QStringList out;
        for (int r = 0; r < w.ModHin->rowCount(); ++r)
            out << w.ModHin->index(r, w.DBGrd5->FindColumn(u"fCD"_s)).data().toString();
        return out;
    };
    const QStringList before = codes();
    ASSERT_TRUE(w.TblHin.Locate(u"fCD"_s, {4001}));
    w.DBGrd5->setFocus();
    w.DBGrd5->setCurrentIndex(
        w.ModHin->index(w.ModHin->CurrentRow(), w.DBGrd5->FindColumn(u"fSetFlg"_s)));
    // Item 4001 gets the mark, and Down leaves its row. That is what opens the set editor, with no
    // call to OpenSetEditor in this test.
    type(u"1"_s);
    key(Qt::Key_Down);
    ASSERT_NE(FrmSet1, nullptr);
    EXPECT_TRUE(FrmSet1->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), FrmSet1);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == FrmSet1->DBGrd7 || FrmSet1->DBGrd7->isAncestorOf(focus));
    // The child code 4002 arrives in three parts: 40 by the focus, 0 sent to the item grid, 2 by
    // the focus again. If the middle key stayed in the grid, the set row would read 402.
    type(u"40"_s);
    // A key the window system still sends to the item grid follows the keyboard.
    QKeyEvent late(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, u"0"_s);
    // Sent to the item grid directly, past the focus widget, to stand for a key that was already
    // on its way to the old window.
    QApplication::sendEvent(w.DBGrd5, &late);
    type(u"2"_s);
    key(Qt::Key_Tab);
    key(Qt::Key_Down);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(codes(), before);
    // A second table object on the same file reads what was really stored, independent of the
    // editor's own table and its current row. The key is the item 4001 and its row number 1.
    db::Table set(dbm().DbHin, u"M9HINSET.DB"_s);
    set.Open();
    ASSERT_TRUE(set.FindKey({4001, 1}));
    EXPECT_EQ(set.FieldByName(u"fHinCD"_s).AsInteger(), 4002);

    // Closing gives the keyboard back to the item grid.
    EXPECT_TRUE(FrmSet1->close());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // Window activation is handled by the event loop, so pending events are run before asking
    // which window is active.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &w)
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                         : "none");
    focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == w.DBGrd5 || w.DBGrd5->isAncestorOf(focus));
}

}  // namespace qe::test

namespace qe::test {

// Every editable column of every master grid, given texts that its rules refuse, then a post:
// the messages name the fields as the screens show them, never by their field names.
TEST_F(RefusedEntry, NoMessageNamesAFieldByItsFieldName) {
    // The forms are built and never shown, as the texts go in through the models and not by
    // keyboard. The windows are kept in a list so that the grids gathered beside them stay alive
    // through the loops.
    MessageScript messages;
    std::vector<std::unique_ptr<QWidget>> windows;
    std::vector<TQEGrid*> grids;
    // The grid pointer is taken before the form is moved into the list. This covers DBGrd1 only; a
    // form with a second grid adds that one itself first.
    auto editor = [&](std::unique_ptr<TFrmMaster> form) {
        grids.push_back(form->DBGrd1);
        windows.push_back(std::move(form));
    };
    editor(std::make_unique<TFrmTani>(nullptr, tbl()));
    editor(std::make_unique<TFrmHat>(nullptr, tbl()));
    editor(std::make_unique<TFrmBco>(nullptr, tbl(), BcoKind::Remarks));
    editor(std::make_unique<TFrmBco>(nullptr, tbl(), BcoKind::LineRemarks));
    editor(std::make_unique<TFrmKom>(nullptr, tbl()));
    editor(std::make_unique<TFrmTnt>(nullptr, tbl()));
    editor(std::make_unique<TFrmSya>(nullptr, tbl()));
    editor(std::make_unique<TFrmRki>(nullptr, tbl()));
    editor(std::make_unique<TFrmPrh>(nullptr, tbl()));
    editor(std::make_unique<TFrmJMei>(nullptr, tbl()));
    editor(std::make_unique<TFrmKis2>(nullptr, tbl()));
    editor(std::make_unique<TFrmFuk1>(nullptr, tbl(), dbm().TblDrv));
    auto tis = std::make_unique<TFrmTis>(nullptr, tbl(), GetAliasPath(u"QEVOINI8"_s));
    grids.push_back(tis->DBGrd2);
    editor(std::move(tis));
    auto hin = std::make_unique<TFrmHin>(nullptr, dbm());
    for (TQEGrid* g : {hin->DBGrd5, hin->DBGrd3, hin->DBGrd1, hin->DBGrd6}) grids.push_back(g);
    // This is the fourteenth window pushed, and the end of the test fetches it as windows[13]. An
    // editor added or removed above changes that index, and the cast there would then hit another
    // form.
    windows.push_back(std::move(hin));
    master().TblHin.Locate(u"fCD"_s, {3005});
    OpenSetEditor(nullptr, master(), dbm());
    grids.push_back(FrmSet1->DBGrd7);
    auto vantor = std::make_unique<formats::TFrVtoT>(nullptr);
    grids.push_back(vantor->DBGrd1);
    windows.push_back(std::move(vantor));
    editor(std::make_unique<TFrTaniKB>(nullptr, dbm().DbIni));

    // The texts are letters, numbers far too large on either side, a fraction and an empty value.
    // A column need not refuse each one: 1.5 is fine for some, and an accepted text simply
    // produces no message to check.
    const QStringList refused = {u"abc"_s, u"99999999999"_s, u"-99999999999"_s, u"1.5"_s, u""_s};
    int tried = 0;
    for (TQEGrid* g : grids) {
        db::TableModel* m = g->Model();
        db::Table& t = m->GetTable();
        ASSERT_TRUE(t.Active()) << t.TableName().toStdString();
        const QStringList names = t.FieldNames();
        for (int column = 0; column < g->ColumnCount(); ++column) {
            const GridColumn& c = g->Columns()[size_t(column)];
            // A user can't type into read-only and lookup columns, so their rules never produce a
            // message about typed text.
            if (c.readOnly || c.lookup) continue;
            for (const QString& text : refused) {
                messages.clear();
                if (!t.Editing()) runGuarded([&] { t.Append(); });
                // A text can be refused here, as it enters the cell, or by the post that follows.
                // The messages of both steps are collected together.
                m->setData(m->index(m->CurrentRow(), column), text);
                runGuarded([&] { t.Post(); });
                // A refused row stays in edit mode. Cancelling it gives the next text a new row,
                // so a message belongs to the text just tried and not to one left over.
                if (t.Editing()) t.Cancel();
                for (const QString& shown : messages.texts()) {
                    ++tried;
                    // The message is searched for the names of all fields in the table, as a rule
                    // about one column may mention another. The pattern accepts a name only when
                    // no letter or digit touches it, so fCD1 in a text doesn't count as fCD.
                    for (const QString& name : names)
                        EXPECT_FALSE(shown.contains(QRegularExpression(
                            u"(?<![A-Za-z0-9])"_s + name + u"(?![A-Za-z0-9])"_s)))
                            << t.TableName().toStdString() << " " << c.field.toStdString()
                            << " '" << text.toStdString() << "': " << shown.toStdString();
                }
            }
        }
    }
    // Guards against an empty success: if no text were refused, no message would be examined and
    // the loops would pass without testing anything.
    EXPECT_GT(tried, 100);

    // The item's rates are refused by their own limits.
    TFrmHin& screen = static_cast<TFrmHin&>(*windows[13]);
    messages.clear();
    screen.TblHin.Append();
    db::TableModel& items = *screen.ModHin;
    // 1000 is one above the limit of 999. The row is cancelled without a post, so the single
    // message expected below comes from setting the value alone.
    items.setData(items.index(items.CurrentRow(), screen.DBGrd5->FindColumn(u"fRi1"_s)), u"1000"_s);
    screen.TblHin.Cancel();
    EXPECT_EQ(messages.texts(),
              QStringList{u"\r\n1000 はフィールド '率１' の値として有効ではありません。有効な範囲は 0 から 999 までです"_s});
}

}  // namespace qe::test

namespace qe::test {

// A value a master grid's cell refuses, then a click on another row or cell, or on another page's
// tab: the refusal once, the cell keeps the keyboard and its text, and the page stays.
TEST_F(RefusedEntry, AClickElsewhereSaysARefusalOnce) {
    // As in the first test, but the row is left by the mouse and no good value follows. The click
    // is a function of the Screen so that one loop serves cells and page tabs.
    struct Case {
        const char* name;
        std::function<Screen(RefusedEntry&)> open;
        const char16_t* field;
        QString bad;
        std::function<void(Screen&)> click;
    };
    // Clicks the name cell of the first row. Both refused fields, fCode and fTanka, are other
    // columns, so the click lands outside the open cell whichever row that is in.
    auto otherCell = [](Screen& s) {
        const QModelIndex there = s.grid->model()->index(0, s.grid->FindColumn(u"fMei"_s));
        clickOn(s.grid->viewport(), s.grid->visualRect(there).center());
    };
    const Case cases[] = {
        {"単位: a code above its range, another row",
         [](RefusedEntry& f) {
             // Code 1 is stored to give the click another row to land on; the begun row has its
             // name already and gets 41 as its code.
             return masterScreen(std::make_unique<TFrmTani>(nullptr, f.tbl()),
                                 {{{u"fCode", u"1"}, {u"fMei", u"m"}}}, {{u"fMei", u"kg"}});
         },
         u"fCode", u"41"_s, otherCell},
        {"品名: letters in the price, another cell", itemScreen, u"fTanka", u"abc"_s, otherCell},
        {"品名: letters in the price, the classes' tab", itemScreen, u"fTanka", u"abc"_s,
         [](Screen& s) {
             auto& hin = static_cast<TFrmHin&>(*s.window);
             QTabBar* tabs = hin.PgcHin->tabBar();
             clickOn(tabs, tabs->tabRect(int(HinPage::Classes)).center());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageScript messages;
        Screen s = c.open(*this);
        activate(*s.window);
        TQEGrid* g = s.grid;
        const int row = g->Model()->CurrentRow();
        g->setFocus();
        g->setCurrentIndex(g->Model()->index(row, g->FindColumn(QString::fromUtf16(c.field))));
        if (QLineEdit* e = g->InplaceEditor()) e->selectAll();
        type(c.bad);
        // The editor is remembered as a pointer. Finding the same one after the click shows that
        // the cell stayed open, where an editor closed and opened again could look alike but lose
        // its state.
        QLineEdit* cell = g->InplaceEditor();
        ASSERT_TRUE(cell);
        c.click(s);
        EXPECT_EQ(messages.shown().size(), 1u) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(g->InplaceEditor(), cell);
        EXPECT_EQ(QApplication::focusWidget(), cell);
        EXPECT_EQ(cell->text(), c.bad);
        EXPECT_EQ(g->SelectedField(), QString::fromUtf16(c.field));
        EXPECT_TRUE(g->isVisible());
        // The refused text would be complained about again on closing, so the edit is dropped
        // first.
        s.table->Cancel();
        s.window->close();
    }
}

}  // namespace qe::test

namespace qe::test {

namespace {

// The item of the menu captioned `caption`, chosen by a click; a test failure when it is missing
// or disabled.
void chooseInMenu(QMenu* menu, const QString& caption) {
    // The ASSERTs end only this helper, so after a failure the caller continues without a click
    // having been made. The caption has to include its mnemonic, as in 行選択(&S), because an
    // action's text keeps the ampersand.
    ASSERT_TRUE(menu);
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == caption) chosen = a;
    ASSERT_TRUE(chosen && chosen->isEnabled()) << caption.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
}

// Only looks the item up, without a click, for checks on its state; null when no caption matches.
QAction* menuItem(QMenu* menu, const QString& caption) {
    for (QAction* a : menu->actions())
        if (a->text() == caption) return a;
    return nullptr;
}

}  // namespace

// Letters in an item's price, then row-select mode asked for by the button, by the open cell's
// menu or by a tool that switches it on first: the refusal once, the cell keeps the keyboard and
// its text, cell mode stays and the button and the menu item say so; no tool runs.
TEST_F(RefusedEntry, RowSelectOverARefusedCellIsRefusedOnceAndKeepsCellMode) {
    // Each way is asked twice in the same window: first over the refused text, where it must
    // change nothing, then over a corrected one, where it must work.
    struct Way {
        const char* name;
        std::function<void(TFrmHin&, QLineEdit*)> ask;
    };
    const Way ways[] = {
        {"the 行選択 button", [](TFrmHin& w, QLineEdit*) { clickOn(w.BtnRowSel); }},
        {"the cell's menu",
         [](TFrmHin& w, QLineEdit* cell) {
             // The menu is opened on the cell's editor, and the check that it is PopupMenu1 shows
             // that the grid's own menu comes up there and not the standard one of a line edit.
             QMenu* menu = openContextMenu(cell);
             EXPECT_EQ(menu, w.PopupMenu1);
             chooseInMenu(menu, u"行選択(&S)"_s);
             menuClosed(&w);
         }},
        {"the 範囲指定 button", [](TFrmHin& w, QLineEdit*) { clickOn(w.BtnHani); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ChoosersScope scope;
        QStringList dialogs;
        // A tool's dialog would block the test, so it is recorded by title and answered with 0,
        // the value of a rejected dialog. The list must still be empty after the refusal, which
        // proves that no tool ran.
        choosers().runModal = [&](QDialog& d) {
            dialogs << d.windowTitle();
            return 0;
        };
        MessageScript messages;
        TFrmHin w(nullptr, dbm());
        w.SetPage(HinPage::Items);
        w.PgcHinChange();
        activate(w);
        ASSERT_TRUE(w.TblHin.Locate(u"fCD"_s, {4002}));
        TQEGrid* g = w.DBGrd5;
        ASSERT_TRUE(clickKeyboardInto(g));
        g->setCurrentIndex(g->Model()->index(g->Model()->CurrentRow(), g->FindColumn(u"fTanka"_s)));
        typeHere(u"abc"_s);
        QLineEdit* cell = g->InplaceEditor();
        ASSERT_TRUE(cell);
        way.ask(w, cell);
        // The comparison with a list of one text checks the wording and the count together.
        EXPECT_EQ(messages.texts(), QStringList{u"\r\n'abc' は浮動小数点数ではありません"_s});
        EXPECT_FALSE(w.RowSelect());
        EXPECT_FALSE(w.BtnRowSel->isChecked());
        // The check mark can be read only from the menu, so it is opened again. It is closed
        // before the focus checks, since an open popup would hold the keyboard.
        QMenu* menu = openContextMenu(cell);
        ASSERT_TRUE(menu);
        QAction* rowSelect = menuItem(menu, u"行選択(&S)"_s);
        EXPECT_TRUE(rowSelect && !rowSelect->isChecked());
        menu->close();
        menuClosed(&w);
        EXPECT_TRUE(g->Editing());
        EXPECT_EQ(g->InplaceEditor(), cell);
        EXPECT_EQ(QApplication::focusWidget(), cell);
        EXPECT_EQ(cell->text(), u"abc"_s);
        EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(u'|').toStdString();

        // Corrected, the same way switches the mode on, and the button shows it.
        messages.clear();
        cell->selectAll();
        typeHere(u"120"_s);
        // The same action now succeeds, which shows that the first attempt failed because of the
        // text and left nothing behind that blocks the mode.
        way.ask(w, cell);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(w.RowSelect());
        EXPECT_TRUE(w.BtnRowSel->isChecked());
        // Switching the mode on has to take over the open cell's text first, so the field already
        // reads 120 without a key having left the cell.
        EXPECT_EQ(w.TblHin.FieldByName(u"fTanka"_s).AsFloat(), 120);
        w.close();
    }
}

}  // namespace qe::test

namespace qe::test {

// A row that refuses its post, reached by the mouse and the keys, then 閉じる or the window's ×:
// the refusal once, the window stays with the keyboard in the refused cell, and no list of
// choices drops open to take the next click.
TEST_F(RefusedEntry, ClosingOverARefusedRowSaysItOnceAndOpensNoList) {
    // Two kinds of refusal, each closed in two ways, give four runs. Each run opens its own
    // screen, because closing ends it.
    struct Case {
        const char* name;
        // Opens the screen shown and brings it to the refused row; the grid the row is in.
        std::function<std::pair<std::unique_ptr<QDialog>, TQEGrid*>(RefusedEntry&)> open;
        QString message;
        const char16_t* refusedField;  // the field the message names, when it names one
    };
    const auto kisRow = [](RefusedEntry& f) {
        auto form = std::make_unique<TFrmKis2>(nullptr, f.tbl());
        form->Tbl().DeleteRange();
        form->Model().Reload();
        activate(*form);
        // A new row typed into the empty grid: kind, code and name, its range left empty.
        EXPECT_TRUE(clickKeyboardInto(form->DBGrd1));
        // The Tabs leave the first two cells, while the name stays open in its editor. Closing
        // therefore has to take over ab before the post can find the range missing.
        typeHere(u"100"_s);
        pressKey(Qt::Key_Tab);
        typeHere(u"1001"_s);
        pressKey(Qt::Key_Tab);
        typeHere(u"ab"_s);
        TQEGrid* g = form->DBGrd1;
        return std::pair<std::unique_ptr<QDialog>, TQEGrid*>(std::move(form), g);
    };
    const auto masterRow = [](RefusedEntry& f) {
        db::Table& hik = f.dbm().TblHik;
        // The click needs a second row to come from, so row 9999 is added when absent. The test
        // runs this opener once for each way of closing, and on the second run the row is found
        // and not added twice. The scope object lives until the end of the if, the append
        // included.
        if (const db::TableScope scope(hik); !hik.Locate(u"fCD"_s, {9999})) {
            hik.Append();
            hik.FieldByName(u"fCD"_s).SetAsInteger(9999);
            hik.FieldByName(u"fMei"_s).SetAsString(u"予備"_s);
            hik.Post();
        }
        // Collects the refusals of the preparation only. It ends with this opener, so the caller's
        // own script, created afterwards, counts just the message caused by closing.
        MessageScript before;
        auto form = std::make_unique<TFrmHin>(nullptr, f.dbm());
        // The page in front as each message comes up.
        QList<HinPage> pages;
        // The new presenter notes the page in front and passes the message on to the previous one,
        // which the setter returns. Capturing `record` by reference while it is being initialised
        // works because the lambda runs only when a message comes, after the assignment. The form
        // is captured as a raw pointer.
        const MessagePresenter record = setMessagePresenter(
            [&record, &pages, w = form.get()](MsgKind k, const QString& t, MsgButtons b) {
                pages << w->Page();
                return record(k, t, b);
            });
        form->SetPage(HinPage::Items);
        form->PgcHinChange();
        activate(*form);
        QTabBar* tabs = form->PgcHin->tabBar();
        clickOn(tabs, tabs->tabRect(int(HinPage::Masters)).center());
        // Row 2's folder typed, then a click on row 1, on the classes' tab and Ctrl+Tab: one
        // refusal each, shown over the row's page.
        TQEGrid* g = form->DBGrd6;
        const int last = g->model()->rowCount() - 1;
        clickOn(g->viewport(),
                g->visualRect(g->model()->index(last, g->FindColumn(u"fPath"_s))).center());
        if (QLineEdit* e = g->InplaceEditor()) e->selectAll();
        typeHere(u"/nonexist"_s);
        clickOn(g->viewport(),
                g->visualRect(g->model()->index(0, g->FindColumn(u"fMei"_s))).center());
        clickOn(tabs, tabs->tabRect(int(HinPage::Classes)).center());
        pressKey(Qt::Key_Tab, Qt::ControlModifier);
        // The lambda refers to locals of this opener, so the former presenter must be back in
        // place before they go out of scope.
        setMessagePresenter(record);
        EXPECT_EQ(before.shown().size(), 3u) << before.texts().join(u'|').toStdString();
        EXPECT_EQ(pages, QList<HinPage>(3, HinPage::Masters));
        EXPECT_EQ(form->Page(), HinPage::Masters);
        return std::pair<std::unique_ptr<QDialog>, TQEGrid*>(std::move(form), g);
    };
    // The item screen has its own Button1 and is told apart by the dynamic_cast. Anything else
    // passed here has to be a TFrmMaster, which holds for the one other screen of the cases.
    const auto closeButton = [](QDialog& w) {
        auto* hin = dynamic_cast<TFrmHin*>(&w);
        clickOn(hin ? hin->Button1 : static_cast<TFrmMaster&>(w).Button1);
    };
    const auto closeBox = [](QDialog& w) { w.close(); };
    const struct {
        const char* name;
        std::function<void(QDialog&)> close;
    } ways[] = {{"閉じる", closeButton}, {"×", closeBox}};
    const Case cases[] = {
        {"計算式: no range", kisRow, u"\r\nフィールド '範 囲' の値が必要です"_s, u"fSyuTai"},
        {"品名マスタ管理: a folder without a master, after a tab click", masterRow,
         u"品名マスタが見つかりません。'/nonexist/M10HINMEI.DB'"_s, nullptr},
    };
    for (const Case& c : cases) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(c.name) + " / " + way.name);
            auto [window, g] = c.open(*this);
            // Created after the opener has returned, so the refusals provoked while preparing the
            // row aren't counted.
            MessageScript messages;
            way.close(*window);
            // Runs what closing has left in the event queue, so that a second message or a list
            // opened late is caught by the checks below.
            QCoreApplication::processEvents();
            EXPECT_EQ(messages.texts(), QStringList{c.message});
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_TRUE(g->isVisible());
            EXPECT_EQ(g->currentIndex().row(), g->Model()->CurrentRow());
            if (c.refusedField) {
                EXPECT_EQ(g->SelectedField(), QString::fromUtf16(c.refusedField));
            }
            QLineEdit* cell = g->InplaceEditor();
            EXPECT_TRUE(cell && QApplication::focusWidget() == cell);
            // Once the row is dropped nothing refuses any more, and the second close must succeed.
            // This shows that the refused row alone had kept the window open.
            g->Model()->GetTable().Cancel();
            window->close();
            EXPECT_FALSE(window->isVisible());
        }
    }
}

// Ctrl+U and Ctrl+D in a master screen's open cell, whatever a Linux desktop's line edit makes of
// them: the cell keeps what was typed, and the post stores it with what is typed next.
TEST_F(RefusedEntry, TheHierarchyKeysLeaveAMasterCellAsTyped) {
    struct Case {
        const char* name;
        std::function<Screen(RefusedEntry&)> open;
        const char16_t* field;
        QString typed;
    };
    const Case cases[] = {
        {"単位's name",
         [](RefusedEntry& f) {
             // The table goes back to its first row, code 1 named m. Typing z at the end gives mz,
             // and the Q typed after the control keys makes mzQ the value expected in the table.
             auto form = std::make_unique<TFrmTani>(nullptr, f.tbl());
             db::Table& t = form->Tbl();
             t.DeleteRange();
             for (const auto& [code, name] : {std::pair{1, u"m"}, std::pair{2, u"kg"}}) {
                 t.Append();
                 t.FieldByName(u"fCode"_s).SetAsInteger(code);
                 t.FieldByName(u"fMei"_s).SetText(QString::fromUtf16(name));
                 t.Post();
             }
             form->Model().Reload();
             t.First();
             Screen s{nullptr, form->DBGrd1, &t};
             s.window = std::move(form);
             return s;
         },
         u"fMei", u"z"_s},
        {"品名's name", itemScreen, u"fMei", u"XYZ"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageScript messages;
        Screen s = c.open(*this);
        activate(*s.window);
        TQEGrid* g = s.grid;
        g->setFocus();
        g->setCurrentIndex(
            g->Model()->index(g->Model()->CurrentRow(), g->FindColumn(QString::fromUtf16(c.field))));
        QLineEdit* cell = g->InplaceEditor();
        ASSERT_TRUE(cell);
        // Puts the cursor at the end without a selection, so the typed text is added to the old
        // value. With the text still selected it would replace it.
        cell->end(false);
        type(c.typed);
        const QString shown = cell->text();
        {
            // Lives only for the two control keys; the Q afterwards is typed without it.
            const LinuxLineKeys linux(cell);
            for (const Qt::Key k : {Qt::Key_U, Qt::Key_D}) {
                // With the cursor at the start the whole text lies ahead of it, so a key that
                // deletes forward has something to remove and can't pass by doing nothing.
                cell->setCursorPosition(0);
                pressKey(k, Qt::ControlModifier);
                EXPECT_EQ(cell->text(), shown) << QKeySequence(k).toString().toStdString();
                EXPECT_EQ(QApplication::focusWidget(), cell);
            }
        }
        // The loop has left the cursor at the start, where Q would give Qmz and not mzQ.
        cell->end(false);
        type(u"Q"_s);
        // The post is called on the table while the cell is still open, so the editor's text has
        // to reach the field as part of it.
        s.table->Post();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(s.table->FieldByName(QString::fromUtf16(c.field)).AsString(), shown + u"Q"_s);
        s.window->close();
    }
}

}  // namespace qe::test
