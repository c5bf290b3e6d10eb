// The small master editors: field rules in the users' words, counts, hints, closing with a
// pending row, the era reload, deletion guards and the two choosers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "db/Table.h"
#include "db/TableModel.h"
#include "masters/QEBco.h"
#include "masters/QEHat.h"
#include "masters/QEKis2.h"
#include "masters/QEJMei.h"
#include "masters/QEKom.h"
#include "masters/QEPrh.h"
#include "masters/QERki.h"
#include "masters/QESya.h"
#include "masters/QETani.h"
#include "masters/QETis.h"
#include "masters/QETnt.h"
#include "support/DataModuleFixture.h"
#include "support/GridCells.h"
#include "support/MessageScript.h"
#include "support/UserKeys.h"
#include "widgets/Choosers.h"
#include "widgets/DBNavigator.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe::masters;

namespace qe::test {

namespace {

// Each test opens editors directly on the data module's database and looks at three things: the
// form's table, the grid and navigator that act on it, and the messages caught by MessageScript.
class MasterEditors : public DataModuleTest {
  protected:
    db::Database& tbl() { return dbm().DbTbl; }
    // Types the text into the cell of the new row as a user would, then posts the row;
    // the messages shown meanwhile come back.
    static void type(TFrmMaster& form, int column, const QString& text) {
        // Writes the one cell through the model, which is the way the grid stores it. During an
        // insert or edit that is the table's current row, otherwise the first one. The row stays
        // open; the caller posts it.
        db::TableModel& m = form.Model();
        m.setData(m.index(form.Tbl().Editing() ? m.CurrentRow() : 0, column), text);
    }
    // Appends and posts a row for each code, with the code added to the text: "項目" with 1 and 2
    // gives 項目1 and 項目2. Rows go in through the table, past the grid, and the codes must not exist
    // yet.
    static void addRows(db::Table& t, const QString& key, const QString& text,
                        const QString& textField, std::initializer_list<int> codes) {
        for (int code : codes) {
            t.Append();
            t.FieldByName(key).SetAsInteger(code);
            t.FieldByName(textField).SetAsString(text + QString::number(code));
            t.Post();
        }
    }
};

// One value typed into one column of a new row. Either stored or message is filled: a refused
// value has a message and leaves nothing behind, an accepted one has its stored form and no
// message.
struct RuleCase {
    const char* editor;
    int column;
    QString text;
    QString stored;  // the stored text after the post; empty: nothing stored
    QString message;
};

// Covers the editors that the rule table names. "bco" and "mbc" are the same form opened for two
// kinds of remarks. An unknown name gives nullptr, so a new name in a table needs a line here.
std::unique_ptr<TFrmMaster> makeEditor(const char* name, db::Database& db) {
    const QString n = QString::fromUtf8(name);
    if (n == u"tani") return std::make_unique<TFrmTani>(nullptr, db);
    if (n == u"hat") return std::make_unique<TFrmHat>(nullptr, db);
    if (n == u"bco") return std::make_unique<TFrmBco>(nullptr, db, BcoKind::Remarks);
    if (n == u"mbc") return std::make_unique<TFrmBco>(nullptr, db, BcoKind::LineRemarks);
    return nullptr;
}

}  // namespace

TEST_F(MasterEditors, TypedValuesAreStoredOrRefusedWithTheFieldsMessages) {
    // The %1 is filled for each case with the refused number, since the message repeats what was
    // typed.
    const QString range = u"\r\n%1 はフィールド 'コード' の値として有効ではありません。有効な範囲は 1 から 40 までです"_s;
    const QString needed = u"\r\nフィールド 'コード' の値が必要です"_s;
    // Longer than both remark fields: of the 80 characters 32 are kept for one kind and 15 for the
    // other, cut without a message.
    const QString a80 = QString(80, u'あ');
    const RuleCase cases[] = {
        {"tani", 0, u"0"_s, {}, range.arg(0)},
        {"tani", 0, u"41"_s, {}, range.arg(41)},
        {"tani", 0, u"1"_s, u"1"_s, {}},
        {"tani", 0, u"abc"_s, {}, u"\r\n'abc' はフィールド 'コード' の値として有効な整数値ではありません"_s},
        {"tani", 0, u""_s, {}, needed},
        {"hat", 1, u"名称だけ"_s, {}, needed},
        {"bco", 1, a80, QString(32, u'あ'), {}},
        {"mbc", 1, a80, QString(15, u'あ'), {}},
    };
    tbl().EmptyTable(u"M6TANI.DB"_s);  // no units yet, not even the starting ones
    for (const RuleCase& c : cases) {
        MessageScript messages;
        auto form = makeEditor(c.editor, tbl());
        db::Table& t = form->Tbl();
        t.Append();
        // Remarks need their code; a unit's name comes beside the typed code.
        if (c.column != 0 && QString::fromUtf8(c.editor) != u"hat")
            t.Fields(0).SetAsInteger(7);
        // With the name filled in, the code under test is what decides whether the row can be
        // posted.
        if (c.column == 0) t.Fields(1).SetAsString(u"m"_s);
        type(*form, c.column, c.text);
        // A refused post throws; runGuarded turns the exception into a message and lets the loop
        // go on.
        runGuarded([&] { t.Post(); });
        // The first message is the one about the typed value. When that value was refused the code
        // is still empty, so the post can add a second message, which is not compared.
        const QString shown = messages.texts().isEmpty() ? QString() : messages.texts().front();
        EXPECT_EQ(shown, c.message) << c.editor << " " << c.text.toStdString();
        if (c.stored.isEmpty()) {
            // The refused row is still open with what was typed, so the user can correct it.
            // Cancel must then leave the table empty.
            EXPECT_TRUE(t.Editing()) << c.editor << " " << c.text.toStdString();
            t.Cancel();
            EXPECT_EQ(t.RecordCount(), 0) << c.editor;
        } else {
            EXPECT_EQ(t.FieldByName(t.Fields(c.column).FieldName()).AsString(), c.stored)
                << c.editor;
            // The next case for the same editor expects an empty table again.
            t.Delete();
        }
    }
}

TEST_F(MasterEditors, CountsAndHintsFollowTheRows) {
    MessageScript messages;
    TFrmKom kom(nullptr, tbl());
    EXPECT_EQ(kom.windowTitle(), u"工事項目名設定"_s);
    EXPECT_EQ(kom.CountText(), u"登録件数 0 件"_s);
    EXPECT_EQ(kom.PanelText(0), u"工事項目 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"_s);
    addRows(kom.Tbl(), u"fCD"_s, u"項目"_s, u"fMei"_s, {1, 2});
    EXPECT_EQ(kom.CountText(), u"登録件数 2 件"_s);
    kom.show();
    kom.DBNavigator1->SetConfirmDelete(true);
    // The answer is set before the click, because the question comes up while click() is still
    // running.
    messages.answer(MsgResult::No);
    kom.DBNavigator1->Button(NavBtn::Delete)->click();
    EXPECT_EQ(kom.CountText(), u"登録件数 2 件"_s);
    // The same click with the other answer: the count falls at once, without reopening the editor.
    // Both questions are found in the list compared below.
    messages.answer(MsgResult::Yes);
    kom.DBNavigator1->Button(NavBtn::Delete)->click();
    EXPECT_EQ(kom.CountText(), u"登録件数 1 件"_s);
    EXPECT_EQ(messages.texts(), (QStringList{u"レコードを削除しますか？"_s, u"レコードを削除しますか？"_s}));

    // The count sits in panel 1 where the editor has it there.
    TFrmBco mbc(nullptr, tbl(), BcoKind::LineRemarks);
    // The second kind of remarks has its own title, its own table and the count in panel 1, where
    // panel 0 is left for the hint.
    EXPECT_EQ(mbc.windowTitle(), u"明細備考設定"_s);
    EXPECT_EQ(mbc.Tbl().TableName(), u"M8MBC.DB"_s);
    EXPECT_EQ(mbc.PanelText(1), u"登録件数 0 件"_s);
    addRows(mbc.Tbl(), u"fBikCD"_s, u"備考"_s, u"fBikou"_s, {1});
    mbc.show();
    // Moving the current cell is what changes the hint; here it goes to the text of the remark in
    // column 1.
    mbc.DBGrd1->setCurrentIndex(mbc.Model().index(0, 1));
    EXPECT_EQ(mbc.PanelText(0), u"備考名称（１５文字以内）"_s);

    // Hints belong to the column's field, wherever the grid shows it.
    TFrmSya sya(nullptr, tbl());
    addRows(sya.Tbl(), u"fCD"_s, u"社"_s, u"fMei1"_s, {1});
    sya.show();
    sya.DBGrd1->setCurrentIndex(sya.Model().index(0, 9));
    EXPECT_EQ(sya.PanelText(0), u"インボイス登録番号（半角４８文字以内）"_s);
    TFrmPrh prh(nullptr, tbl());
    // Takes out the rows the heading table may already hold, so that code 1 is free and stands in
    // row 0.
    prh.Tbl().DeleteRange();
    addRows(prh.Tbl(), u"fCD"_s, u"見出"_s, u"fMei"_s, {1});
    prh.show();
    prh.DBGrd1->setCurrentIndex(prh.Model().index(0, 11));
    // Shows that grid column 11 really is fImgM, so that the hint below is tested for the field
    // meant.
    EXPECT_EQ(prh.DBGrd1->SelectedField(), u"fImgM"_s);
    EXPECT_EQ(prh.PanelText(0), u"画像欄 入力（全角６文字以内）"_s);
}

// Closing has three outcomes: a complete row is posted, an incomplete one keeps the form open with
// the reason, and an untouched new one is dropped.
TEST_F(MasterEditors, ClosingPostsAPendingRowOrStaysWithTheMessage) {
    MessageScript messages;
    {
        TFrmTnt tnt(nullptr, tbl());
        tnt.show();
        tnt.Tbl().Append();
        tnt.Tbl().FieldByName(u"fTanCD"_s).SetAsInteger(5);
        tnt.Tbl().FieldByName(u"fTMei"_s).SetAsString(u"山田"_s);
        // Rejected is also what closing without a choice gives; the pending row is posted all the
        // same.
        tnt.done(QDialog::Rejected);
        EXPECT_FALSE(tnt.isVisible());
        EXPECT_EQ(messages.texts(), QStringList());
    }
    // A second table object on the same table finds the row, so it was stored and not merely kept
    // in the form.
    db::Table persons(tbl(), u"M10TNT.DB"_s);
    persons.Open();
    ASSERT_TRUE(persons.FindKey({5}));
    EXPECT_EQ(persons.FieldByName(u"fTMei"_s).AsString(), u"山田"_s);

    TFrmTnt tnt(nullptr, tbl());
    tnt.show();
    tnt.Tbl().Append();
    tnt.Tbl().FieldByName(u"fTMei"_s).SetAsString(u"コードなし"_s);
    tnt.done(QDialog::Rejected);
    // The form must stay open with the row still being edited, or the name already typed would be
    // lost.
    EXPECT_TRUE(tnt.isVisible());
    EXPECT_TRUE(tnt.Tbl().Editing());
    EXPECT_EQ(messages.texts(), QStringList{u"\r\nフィールド 'コード' の値が必要です"_s});
    // An untouched new row is no row: it goes without a word.
    tnt.Tbl().Cancel();
    // Appended but with no field set, which is what tells this row from the one refused above.
    tnt.Tbl().Append();
    messages.clear();
    tnt.done(QDialog::Rejected);
    EXPECT_FALSE(tnt.isVisible());
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The reload is tried three times on one row entered by hand: declined, failing half way and
// accepted. Until it succeeds as a whole that row must stay as it was.
TEST_F(MasterEditors, TheEraReloadReplacesTheTableInOneStep) {
    MessageScript messages;
    TFrmRki rki(nullptr, tbl());
    rki.Tbl().DeleteRange();
    rki.Tbl().Append();
    rki.Tbl().FieldByName(u"fMei1"_s).SetAsString(u"手入"_s);
    rki.Tbl().FieldByName(u"fMei2"_s).SetAsString(u"X"_s);
    rki.Tbl().FieldByName(u"fSa1"_s).SetAsInteger(2100);
    rki.Tbl().Post();
    // Gives the abbreviation and the stored year of each row in the table's own order, so 2100
    // under X reads "X2100". It moves the cursor to the end.
    auto rows = [&] {
        QStringList r;
        db::Table& t = rki.Tbl();
        for (t.First(); !t.Eof(); t.Next())
            r << t.FieldByName(u"fMei2"_s).AsString() + t.FieldByName(u"fSa1"_s).AsString();
        return r;
    };

    messages.answer(MsgResult::No);
    rki.Button2Click();
    EXPECT_EQ(messages.texts(), QStringList{u"元号の登録内容をシステムの設定で置き換えますか？"_s});
    EXPECT_EQ(rows(), QStringList{u"X2100"_s});

    // A repeated abbreviation leaves the table as it was.
    choosers().eras = [] {
        return QList<Era>{{u"甲"_s, u"K"_s, QDate(2000, 1, 1)}, {u"乙"_s, u"K"_s, QDate(2010, 1, 1)}};
    };
    messages.clear();
    messages.answer(MsgResult::Yes);
    EXPECT_FALSE(runGuarded([&] { rki.Button2Click(); }));
    // The last message is taken because the question comes before the error.
    EXPECT_EQ(messages.texts().last(), u"\r\nｺｰﾄﾞ番号が重複しています"_s);
    // The old row is still there although the reload had been confirmed: the replacement is undone
    // as a whole when one era fails.
    EXPECT_EQ(rows(), QStringList{u"X2100"_s});
    // Without a replacement list the reload uses the system's eras again.
    choosers().eras = nullptr;

    messages.answer(MsgResult::Yes);
    rki.Button2Click();
    // The stored year is the one before the era's first, so that year minus stored value gives the
    // year of the era: 2019 - 2018 = 1 for 令和. The latest era comes first.
    EXPECT_EQ(rows(), (QStringList{u"R2018"_s, u"H1988"_s, u"S1925"_s, u"T1911"_s, u"M1867"_s}));
    EXPECT_EQ(rki.CountText(), u"登録件数 5 件"_s);
    rki.Tbl().First();
    EXPECT_EQ(rki.Tbl().FieldByName(u"fMei1"_s).AsString(), u"令和"_s);
}

// The new row is left open with name and year filled in. The abbreviation is not known to the
// caller, so the user has to type it before the row can be posted.
TEST_F(MasterEditors, TheOpenRoutinesEraRowComesPrefilledAndNeedsItsAbbreviation) {
    MessageScript messages;
    TFrmRki rki(nullptr, tbl());
    rki.show();
    rki.AppendEra(u"新元"_s, 2030);
    EXPECT_EQ(rki.Tbl().State(), db::DataSetState::Insert);
    EXPECT_EQ(rki.Tbl().FieldByName(u"fMei1"_s).AsString(), u"新元"_s);
    EXPECT_EQ(rki.Tbl().FieldByName(u"fSa1"_s).AsInteger(), 2030);
    EXPECT_FALSE(runGuarded([&] { rki.Tbl().Post(); }));
    EXPECT_EQ(messages.texts(), QStringList{u"\r\nフィールド '略称' の値が必要です"_s});
}

// Guards two editors against changes to rows the program itself relies on, and shows beside each
// guarded row that an ordinary one can still be deleted.
TEST_F(MasterEditors, SystemRowsAreNotDeletedNorReKeyed) {
    MessageScript messages;
    TFrmJMei jmei(nullptr, tbl());
    jmei.Tbl().DeleteRange();
    addRows(jmei.Tbl(), u"fCD"_s, u"条件"_s, u"fMei"_s, {3, 4});
    jmei.show();
    // Without the question before a deletion, the messages caught are those of the guard alone.
    jmei.DBNavigator1->SetConfirmDelete(false);
    ASSERT_TRUE(jmei.Tbl().FindKey({3}));
    jmei.DBNavigator1->Button(NavBtn::Delete)->click();
    EXPECT_EQ(messages.texts(), QStringList{u"このﾚｺｰﾄﾞは削除できません"_s});
    // Code 4 is not guarded: it goes without a message, and the one row left is code 3.
    ASSERT_TRUE(jmei.Tbl().FindKey({4}));
    jmei.DBNavigator1->Button(NavBtn::Delete)->click();
    EXPECT_EQ(jmei.Tbl().RecordCount(), 1);

    messages.clear();
    TFrmPrh prh(nullptr, tbl());
    prh.Tbl().DeleteRange();
    addRows(prh.Tbl(), u"fCD"_s, u"見出"_s, u"fMei"_s, {97, 99});
    prh.show();
    prh.DBNavigator1->SetConfirmDelete(false);
    ASSERT_TRUE(prh.Tbl().FindKey({99}));
    prh.DBNavigator1->Button(NavBtn::Delete)->click();
    EXPECT_EQ(messages.texts(),
              QStringList{u"\r\nｺｰﾄﾞ 99はｼｽﾃﾑで使用されています。削除できません。"_s});
    // The refused deletion has left the row in place; the cursor is put on it again for the
    // attempt to change its code.
    ASSERT_TRUE(prh.Tbl().FindKey({99}));
    prh.Tbl().Edit();
    // Refused when the field is set, before any post, so the wrong code does not get into the open
    // row.
    EXPECT_FALSE(runGuarded([&] { prh.Tbl().FieldByName(u"fCD"_s).SetAsInteger(50); }));
    EXPECT_EQ(messages.texts().last(),
              u"\r\nｺｰﾄﾞ 99はｼｽﾃﾑで使用されています。変更できません。"_s);
    EXPECT_EQ(prh.Tbl().FieldByName(u"fCD"_s).AsInteger(), 99);
    prh.Tbl().Cancel();
    ASSERT_TRUE(prh.Tbl().FindKey({97}));
    prh.DBNavigator1->Button(NavBtn::Delete)->click();
    EXPECT_EQ(prh.Tbl().RecordCount(), 1);
    // One message for the deletion and one for the new code of 99; deleting 97 added none.
    EXPECT_EQ(messages.texts().size(), 2);
}

// The chooser copies a set of condition names into the record passed to it. The six labels go over
// as they are, while a default text replaces the old one only if it is not blank.
TEST_F(MasterEditors, TheConditionNameChooserWritesLabelsAndNonEmptyDefaults) {
    db::Table& ken = dbm().TblKen;
    ken.Open();
    ken.Append();
    ken.FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis"_s);
    // Gives the six target fields a recognisable old text, so that a field left alone can be told
    // from one that was overwritten.
    for (const char16_t* f : {u"fKMei", u"fKBasyo", u"fKigen", u"fBikou", u"fGaiyo", u"fHarai"})
        ken.FieldByName(QString::fromUtf16(f)).SetAsString(u"元の"_s + QString::fromUtf16(f));
    ken.Post();
    {
        db::Table sets(tbl(), u"M7JYOMEI.DB"_s);
        sets.Open();
        sets.DeleteRange();
        sets.Append();
        sets.FieldByName(u"fCD"_s).SetAsInteger(5);
        // Labels are numbered alike on both sides: fMei1 to fMei6 here become fJyo1 to fJyo6 in
        // the record.
        for (int i = 1; i <= 6; ++i)
            sets.FieldByName(u"fMei"_s + QString::number(i)).SetAsString(u"見"_s + QString::number(i));
        // The fifth default goes to fGaiyo and replaces the old text. The sixth, for fHarai, is
        // two spaces and must count as empty. The others are not set and leave their fields alone
        // too.
        sets.FieldByName(u"fDMei5"_s).SetAsString(u"新しい概要"_s);
        sets.FieldByName(u"fDMei6"_s).SetAsString(u"  "_s);
        sets.Post();
    }
    TFrmJMei edit(nullptr, tbl());
    edit.DBGrd1->OnDblClick();
    EXPECT_EQ(edit.result(), 0);  // a double click while editing chooses nothing
    EXPECT_FALSE(ken.Editing());

    // Choosing works on the record that is handed over. Cancelling must not even put it into edit
    // mode.
    TFrmJMei cancel(nullptr, tbl(), MasterMode::Choose, &ken);
    EXPECT_EQ(cancel.windowTitle(), u"条件名選択"_s);
    EXPECT_FALSE(cancel.DBNavigator1->isVisibleTo(&cancel));
    cancel.BtnCan->click();
    EXPECT_EQ(cancel.result(), QDialog::Rejected);
    EXPECT_FALSE(ken.Editing());

    TFrmJMei choose(nullptr, tbl(), MasterMode::Choose, &ken);
    choose.DBGrd1->OnDblClick();
    EXPECT_EQ(choose.result(), QDialog::Accepted);
    // The chooser leaves the record open with the new values; posting or cancelling it is up to
    // the caller, as the test does at the end.
    ASSERT_TRUE(ken.Editing());
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(ken.FieldByName(u"fJyo"_s + QString::number(i)).AsString(),
                  u"見"_s + QString::number(i));
    EXPECT_EQ(ken.FieldByName(u"fGaiyo"_s).AsString(), u"新しい概要"_s);
    EXPECT_EQ(ken.FieldByName(u"fHarai"_s).AsString(), u"元のfHarai"_s);
    EXPECT_EQ(ken.FieldByName(u"fKMei"_s).AsString(), u"元のfKMei"_s);
    ken.Post();
}

// Zero is a valid answer here and means automatic, so a cancelled choice has to be told from it by
// an empty optional.
TEST_F(MasterEditors, ThePrintHeadingChooserGivesTheCodeOrZeroForAutomatic) {
    {
        TFrmPrh edit(nullptr, tbl());
        edit.Tbl().DeleteRange();
        addRows(edit.Tbl(), u"fCD"_s, u"見出"_s, u"fMei"_s, {12, 99});
        EXPECT_FALSE(edit.BtnAuto->isVisibleTo(&edit));
    }
    struct Case {
        const char* button;
        int result;
        std::optional<int> chosen;
    };
    const Case cases[] = {{"ok", QDialog::Accepted, 12},
                          {"auto", QDialog::Accepted, 0},
                          {"cancel", QDialog::Rejected, std::nullopt}};
    for (const Case& c : cases) {
        TFrmPrh chooser(nullptr, tbl(), MasterMode::Choose);
        EXPECT_EQ(chooser.windowTitle(), u"明細印刷ﾍｯﾀﾞ選択"_s);
        // OK returns the code of the current row. The other two buttons ignore the row, although
        // the cursor stands on 12 for them as well.
        chooser.Tbl().FindKey({12});
        const QString b = QString::fromUtf8(c.button);
        (b == u"ok" ? chooser.BtnOk : b == u"auto" ? chooser.BtnAuto : chooser.BtnCan)->click();
        EXPECT_EQ(chooser.result(), c.result) << c.button;
        EXPECT_EQ(chooser.Chosen(), c.chosen) << c.button;
    }
}

}  // namespace qe::test

namespace qe::test {

// Every master grid enters a new row by its code: a key typed into the empty grid, a row
// appended by Down from the far end of the last row, a row inserted before another.
TEST_F(MasterEditors, NewRowsStartOnTheCodeColumn) {
    // Names for the if chain below; those it does not know go on to makeEditor, and the check
    // after it catches a name unknown to both.
    const char* const names[] = {"tani", "hat", "bco", "mbc", "kom", "tnt",
                                 "sya",  "rki", "prh", "jmei", "tis"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        MessageScript messages;
        std::unique_ptr<TFrmMaster> form;
        const QString n = QString::fromUtf8(name);
        if (n == u"kom") form = std::make_unique<TFrmKom>(nullptr, tbl());
        else if (n == u"tnt") form = std::make_unique<TFrmTnt>(nullptr, tbl());
        else if (n == u"sya") form = std::make_unique<TFrmSya>(nullptr, tbl());
        else if (n == u"rki") form = std::make_unique<TFrmRki>(nullptr, tbl());
        else if (n == u"prh") form = std::make_unique<TFrmPrh>(nullptr, tbl());
        else if (n == u"jmei") form = std::make_unique<TFrmJMei>(nullptr, tbl());
        else if (n == u"tis")
            form = std::make_unique<TFrmTis>(nullptr, tbl(), GetAliasPath(u"QEVOINI8"_s));
        else form = makeEditor(name, tbl());
        ASSERT_TRUE(form);
        db::Table& t = form->Tbl();
        // Rows are deleted through the table, so the model has to read it again before the grid
        // counts as empty.
        t.DeleteRange();
        form->Model().Reload();
        form->show();
        TQEGrid* g = form->DBGrd1;
        g->setFocus();
        ASSERT_EQ(form->Model().rowCount(), 0);

        // The key that opens the new row must not be lost: it begins the row and is also the first
        // character in its code cell.
        QTest::keyClick(g, Qt::Key_7);
        ASSERT_EQ(t.State(), db::DataSetState::Insert);
        EXPECT_EQ(g->currentIndex().column(), 0);
        ASSERT_NE(g->InplaceEditor(), nullptr);
        EXPECT_EQ(g->InplaceEditor()->text(), u"7"_s);
        QTest::keyClick(g->InplaceEditor(), Qt::Key_Tab);
        EXPECT_EQ(g->currentIndex().column(), 1);
        // The posts that follow need complete rows. Required fields that are still null get "1",
        // while the typed code 7 stays as it is.
        for (int i = 0; i < t.FieldCount(); ++i)
            if (t.Fields(i).Required() && t.Fields(i).IsNull()) t.Fields(i).SetAsString(u"1"_s);

        const int last = g->ColumnCount() - 1;
        g->setCurrentIndex(form->Model().index(0, last));
        // Keys have to go where a user's keys would: to the open cell editor if there is one,
        // otherwise to the grid itself.
        QWidget* focus = g->InplaceEditor() ? static_cast<QWidget*>(g->InplaceEditor()) : g;
        QTest::keyClick(focus, Qt::Key_Down);
        // Down has posted the first row and begun another, which is not counted while it is
        // pending. Its cursor stands on the code although Down was pressed in the last column.
        EXPECT_EQ(t.RecordCount(), 1);
        EXPECT_EQ(t.State(), db::DataSetState::Insert);
        EXPECT_EQ(g->currentIndex(), form->Model().index(1, 0));
        // Escape gives up the new row, and the table goes back to browsing with the one posted
        // row.
        QTest::keyClick(g->InplaceEditor() ? static_cast<QWidget*>(g->InplaceEditor()) : g,
                        Qt::Key_Escape);
        EXPECT_EQ(t.State(), db::DataSetState::Browse);

        g->setCurrentIndex(form->Model().index(0, last));
        focus = g->InplaceEditor() ? static_cast<QWidget*>(g->InplaceEditor()) : g;
        // Insert puts the new row before the current one, so it takes index 0, again on the code
        // column.
        QTest::keyClick(focus, Qt::Key_Insert);
        EXPECT_EQ(t.State(), db::DataSetState::Insert);
        EXPECT_EQ(g->currentIndex(), form->Model().index(0, 0));
        t.Cancel();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    }
}

}  // namespace qe::test

namespace qe::test {

TEST_F(MasterEditors, ConditionNamesOneToThreeKeepTheirCodes) {
    MessageScript messages;
    TFrmJMei jmei(nullptr, tbl());
    jmei.Tbl().DeleteRange();
    addRows(jmei.Tbl(), u"fCD"_s, u"条件"_s, u"fMei"_s, {1, 3, 4});
    struct Case {
        int code, typed;
        bool taken;
    };
    // Codes 1 and 3 belong to the fixed rows. Setting 3 to 3 again changes nothing and is allowed;
    // 4 lies beyond them and may become 8.
    const Case cases[] = {{1, 9, false}, {3, 2, false}, {3, 3, true}, {4, 8, true}};
    for (const Case& c : cases) {
        messages.clear();
        ASSERT_TRUE(jmei.Tbl().FindKey({c.code})) << c.code;
        jmei.Tbl().Edit();
        // The refusal comes as the field is set, so runGuarded gives false before any post.
        const bool taken =
            runGuarded([&] { jmei.Tbl().FieldByName(u"fCD"_s).SetAsInteger(c.typed); });
        EXPECT_EQ(taken, c.taken) << c.code << "->" << c.typed;
        EXPECT_EQ(messages.texts(),
                  c.taken ? QStringList{} : QStringList{u"このﾚｺｰﾄﾞのｺｰﾄﾞは変更できません"_s})
            << c.code;
        EXPECT_EQ(jmei.Tbl().FieldByName(u"fCD"_s).AsInteger(), c.taken ? c.typed : c.code);
        // Drops the accepted changes too, so each case meets the rows as they were added.
        jmei.Tbl().Cancel();
    }
}

}  // namespace qe::test

namespace qe::test {

// The navigator acts on the grid's table and leaves the keyboard in the grid: "+" gives a
// new row to type into, and "✔" posts a row whose cell is still being typed in, at once.
TEST_F(MasterEditors, TheNavigatorLeavesTheKeyboardInTheGrid) {
    MessageScript messages;
    TFrmKom kom(nullptr, tbl());
    addRows(kom.Tbl(), u"fCD"_s, u"項目"_s, u"fMei"_s, {1, 2});
    kom.show();
    kom.activateWindow();
    // Qt reports a focus widget only for the active window; without the wait the focus checks
    // would depend on the window system's timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&kom));
    TQEGrid* g = kom.DBGrd1;
    g->setFocus();
    g->setCurrentIndex(kom.Model().index(1, 1));
    ASSERT_NE(g->InplaceEditor(), nullptr);
    // The keyboard starts in an open cell, so the click on the button is what could take it away.
    g->InplaceEditor()->setFocus();
    QTest::mouseClick(kom.DBNavigator1->Button(NavBtn::Insert), Qt::LeftButton);
    EXPECT_EQ(kom.Tbl().State(), db::DataSetState::Insert);
    QWidget* focus = QApplication::focusWidget();
    // The focus may be on the grid or on the cell editor inside it; both take the next letter
    // typed.
    EXPECT_TRUE(focus == g || g->isAncestorOf(focus))
        << (focus ? focus->metaObject()->className() : "none");
    // The key goes to the widget that has the focus, and the Browse state after it shows that it
    // reached the new row.
    QTest::keyClick(focus ? focus : g, Qt::Key_Escape);
    ASSERT_EQ(kom.Tbl().State(), db::DataSetState::Browse);

    // A name typed over and posted by one press of "✔".
    g->setCurrentIndex(kom.Model().index(0, 1));
    QLineEdit* e = g->InplaceEditor();
    ASSERT_NE(e, nullptr);
    e->setFocus();
    // With the old name selected, the typed letters replace it and do not follow it.
    e->selectAll();
    QTest::keyClicks(e, u"abc"_s);
    // The name is still in the cell editor at this moment. One click has to bring it into the row
    // and post the row.
    QTest::mouseClick(kom.DBNavigator1->Button(NavBtn::Post), Qt::LeftButton);
    EXPECT_EQ(kom.Tbl().State(), db::DataSetState::Browse);
    ASSERT_TRUE(kom.Tbl().FindKey({1}));
    EXPECT_EQ(kom.Tbl().FieldByName(u"fMei"_s).AsString(), u"abc"_s);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

}  // namespace qe::test

namespace qe::test {

// Two eras typed one after the other by keyboard: Down on the new last row posts it, though
// the era list shows the latest first and the posted row moves to the top, and begins the
// next row, so that the second era does not go over the first.
TEST_F(MasterEditors, DownOnANewRowThatSortsElsewhereStillBeginsTheNextRow) {
    MessageScript messages;
    TFrmRki rki(nullptr, tbl());
    rki.show();
    rki.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rki));
    TQEGrid* g = rki.DBGrd1;
    g->setFocus();
    // Taken before anything is typed; the table then holds last + 1 rows.
    const int last = rki.Model().rowCount() - 1;
    g->setCurrentIndex(rki.Model().index(last, 0));
    // The focus is looked up anew for each key, because Tab and Down open another cell.
    auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    auto type = [](const QString& text) {
        for (const QChar c : text) {
            // A key press that carries its character as text lets the Japanese names be typed
            // although no key stands for them.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
        }
    };
    auto row = [&](const QString& name, const QString& abbr, const QString& value) {
        type(name);
        key(Qt::Key_Tab);
        type(abbr);
        key(Qt::Key_Tab);
        type(value);
    };
    // Down on the last existing row begins the first new one.
    key(Qt::Key_Down);
    ASSERT_EQ(rki.Tbl().State(), db::DataSetState::Insert);
    row(u"新元"_s, u"N"_s, u"2040"_s);
    // Posts the first era. Its 2040 sorts it to the top, away from the row where the cursor was,
    // yet a new row must follow and not an existing one.
    key(Qt::Key_Down);
    EXPECT_EQ(rki.Tbl().State(), db::DataSetState::Insert);
    row(u"次元"_s, u"J"_s, u"2060"_s);
    // Leaving the second row posts it, so both eras are stored before they are looked up.
    key(Qt::Key_Up);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    db::Table eras(tbl(), u"M10Rki.DB"_s);
    eras.Open();
    // Both eras are looked up by abbreviation with their own names, which would fail for the first
    // if the second had been typed over it.
    ASSERT_TRUE(eras.Locate(u"fMei2"_s, {u"N"_s}));
    EXPECT_EQ(eras.FieldByName(u"fMei1"_s).AsString(), u"新元"_s);
    EXPECT_EQ(eras.FieldByName(u"fSa1"_s).AsInteger(), 2040);
    ASSERT_TRUE(eras.Locate(u"fMei2"_s, {u"J"_s}));
    EXPECT_EQ(eras.FieldByName(u"fMei1"_s).AsString(), u"次元"_s);
    // There were last + 1 rows and two were added, so last + 3 also shows that no empty row was
    // stored.
    EXPECT_EQ(eras.RecordCount(), last + 3);
}

}  // namespace qe::test

namespace qe::test {

// Down opens a new row and Up takes it back: the code the cursor comes back to is selected, as
// after any move, so that a digit typed there is a new code rather than one more digit of it.
TEST_F(MasterEditors, AKeyTypedAfterANewRowWasTakenBackReplacesTheCode) {
    MessageScript messages;
    TFrmTnt tnt(nullptr, tbl());
    db::Table& t = tnt.Tbl();
    t.DeleteRange();
    addRows(t, u"fTanCD"_s, u"担当"_s, u"fTMei"_s, {12});
    tnt.Model().Reload();
    TQEGrid* g = tnt.DBGrd1;
    ASSERT_TRUE(clickKeyboardInto(g));
    // Away to the name and back again, so that the code cell is reached by a move, the case that
    // the state after Up is compared with.
    g->setCurrentIndex(tnt.Model().index(0, 1));
    g->setCurrentIndex(tnt.Model().index(0, 0));
    ASSERT_NE(g->InplaceEditor(), nullptr);
    pressKey(Qt::Key_Down);
    ASSERT_EQ(t.State(), db::DataSetState::Insert);
    // Nothing was typed into the new row, so Up drops it instead of posting it, and the cursor
    // returns to code 12.
    pressKey(Qt::Key_Up);
    ASSERT_EQ(t.State(), db::DataSetState::Browse);
    ASSERT_EQ(tnt.Model().rowCount(), 1);
    // Fetched again after the moves, since the cell editor may not be the one from before.
    QLineEdit* e = g->InplaceEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), e);
    EXPECT_EQ(e->selectedText(), u"12"_s);
    pressKey(Qt::Key_9);
    // The 9 has replaced the selected 12; without the selection the cell would read 129 or 912.
    EXPECT_EQ(g->InplaceEditor() ? g->InplaceEditor()->text() : QString(), u"9"_s);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

}  // namespace qe::test

namespace qe::test {

// A click on a column's title while a name is typed: the cell keeps the keyboard, so the next
// letters go on where the typing stopped and ✓ stores them all.
TEST_F(MasterEditors, AClickOnAColumnTitleKeepsTheOpenCellsKeyboard) {
    MessageScript messages;
    TFrmTani tani(nullptr, tbl());
    TQEGrid* g = tani.DBGrd1;
    // The unit table brings rows of its own; the second one is used, so at least two are needed.
    ASSERT_GE(tani.Model().rowCount(), 2);
    // The code is kept to find the row again after the post, wherever the cursor stands by then.
    const int code = tani.Model().Value(1, u"fCode"_s).toInt();
    ASSERT_TRUE(clickKeyboardInto(g));
    const int name = g->FindColumn(u"fMei"_s);
    clickOn(g->viewport(), g->visualRect(tani.Model().index(1, name)).center());
    QLineEdit* e = g->InplaceEditor();
    ASSERT_NE(e, nullptr);
    // The first letters replace the old name, so that only what is typed here can end up in the
    // field.
    e->selectAll();
    typeHere(u"zz"_s);
    QHeaderView* titles = g->horizontalHeader();
    // A point just inside the left edge of the name's own title, half way down the header.
    clickOn(titles, QPoint(titles->sectionViewportPosition(name) + 4, titles->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), e);
    // These letters must follow the first two. Had the cell lost the keyboard they would be
    // missing, and had it been selected again "yy" would have replaced "zz".
    typeHere(u"yy"_s);
    clickOn(tani.DBNavigator1->Button(NavBtn::Post));
    ASSERT_TRUE(tani.Tbl().Locate(u"fCode"_s, {code}));
    EXPECT_EQ(tani.Tbl().FieldByName(u"fMei"_s).AsString(), u"zzyy"_s);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

}  // namespace qe::test

namespace qe::test {

// Every master grid shows its editor always: its current cell stands open as the editor opens
// and again after ✓ and ✕, and a text cell clicked, before ✓ or after it, opens with the caret
// where the click put it, so End and the letters typed act in it. Each editor has one row.
TEST_F(MasterEditors, TheCellStandsOpenOnOpeningAndAfterEachPost) {
    // Each case builds its form by a function, so that the form is made inside the loop, after the
    // MessageScript that has to catch its messages.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TFrmMaster>()> open;
        QString key, field, text;  // the code field, the text field and its text
    };
    db::Database& db = tbl();
    const Case cases[] = {
        {"単位設定", [&] { return std::make_unique<TFrmTani>(nullptr, db); }, u"fCode"_s,
         u"fMei"_s, u"m3"_s},
        {"発注先設定", [&] { return std::make_unique<TFrmHat>(nullptr, db); }, u"fCD"_s,
         u"fMei"_s, u"業者"_s},
        {"計算式", [&] { return std::make_unique<TFrmKis2>(nullptr, db); }, u"fCD2"_s,
         u"fMei"_s, u"式"_s},
        {"工事項目名設定", [&] { return std::make_unique<TFrmKom>(nullptr, db); }, u"fCD"_s,
         u"fMei"_s, u"項目"_s},
        {"担当者設定", [&] { return std::make_unique<TFrmTnt>(nullptr, db); }, u"fTanCD"_s,
         u"fTMei"_s, u"山田"_s},
        {"明細備考設定",
         [&] { return std::make_unique<TFrmBco>(nullptr, db, BcoKind::LineRemarks); },
         u"fBikCD"_s, u"fBikou"_s, u"備考"_s},
        {"自社名設定", [&] { return std::make_unique<TFrmSya>(nullptr, db); }, u"fCD"_s,
         u"fMei1"_s, u"自社"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageScript messages;
        std::unique_ptr<TFrmMaster> form = c.open();
        db::Table& t = form->Tbl();
        t.DeleteRange();
        t.Append();
        // The formula editor needs a code from a different range, and further fields besides code
        // and text before its row can be posted.
        t.FieldByName(c.key).SetAsInteger(c.key == u"fCD2" ? 1001 : 4);
        t.FieldByName(c.field).SetAsString(c.text);
        if (c.key == u"fCD2") {
            t.FieldByName(u"fCD1"_s).SetAsInteger(100);
            t.FieldByName(u"fSyuTai"_s).SetAsInteger(2);
            t.FieldByName(u"fKeiKu"_s).SetAsInteger(1);
        }
        t.Post();
        // The row was exchanged through the table, past the model, which has to read it again
        // before the form is shown.
        form->Model().Reload();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        TQEGrid* g = form->DBGrd1;
        // Waits instead of checking once, as the cell may open only when events are handled after
        // the window becomes active. Both the open cell and its keyboard focus are required.
        EXPECT_TRUE(QTest::qWaitFor([g] {
            return g->EditorIndex() == g->model()->index(0, 0) &&
                   QApplication::focusWidget() == g->InplaceEditor();
        })) << "the code cell is not open as the editor opens";
        // The typing and the posts are done by the shared helper. The lambda gives it the stored
        // text, read through a table opened afresh for each call, so what is compared has really
        // been posted.
        TypeOnAfterEachPost(g, 0, c.field, form->DBNavigator1,
                            [&] {
                                db::Table file(db, t.TableName());
                                file.Open();
                                // There is one row per editor, so the first is the one typed into.
                                file.First();
                                return file.FieldByName(c.field).AsString();
                            });
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    }
}

}  // namespace qe::test
