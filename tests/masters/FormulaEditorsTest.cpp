// The two formula masters: typed formulas, the key filters, the choice lists and range rules
// of the auto-calculation items, and the constants L and M of the composite unit prices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "db/Table.h"
#include "db/TableModel.h"
#include "masters/FormulaParts.h"
#include "masters/QEFuk1.h"
#include "masters/QEKis2.h"
#include "support/DataModuleFixture.h"
#include "support/GridCells.h"
#include "support/MessageScript.h"
#include "support/UserKeys.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe::masters;

namespace qe::test {

namespace {

// Drives the two formula masters through their table, their model and their grid, with a fresh
// form in each test. Text reaches a field either through type, which hands it to the model as a
// finished entry, or through key, which sends single presses to a cell's editor and so meets the
// key filter as well. The rows outlive a form, so tests that open several forms on one table clear
// away or expect what the earlier ones stored.
class FormulaEditors : public DataModuleTest {
  protected:
    db::Database& tbl() { return dbm().DbTbl; }
    static int col(TFrmMaster& f, const QString& field) { return f.DBGrd1->FindColumn(field); }
    // The text typed into a cell of the current row and handed to the field.
    static void type(TFrmMaster& f, const QString& field, const QString& text) {
        // A table without a current row reports a negative one, and the first row is taken then.
        // No cell editor is involved, so the text arrives unfiltered, as a pasted one would.
        db::TableModel& m = f.Model();
        m.setData(m.index(std::max(0, m.CurrentRow()), col(f, field)), text);
    }
    static QString value(TFrmMaster& f, const QString& field) {
        return f.Tbl().FieldByName(field).AsString();
    }
    // Sends the press straight to the widget, which needs neither an active window nor the focus.
    // The text matters as much as the key code, because it is what a line edit inserts.
    static void key(QWidget* to, int k, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(to, &e);
    }
    // An auto-calculation row by code range, stored.
    static void addKis(TFrmKis2& f, int code) {
        // The row is valid as it stands: kind 1 is the code range, and both filled ranges run
        // upwards, 100 to 200 and 1001 to 2000. The second item range stays empty, so a test can
        // fill it to provoke a refusal.
        db::Table& t = f.Tbl();
        t.Append();
        t.FieldByName(u"fCD1"_s).SetAsInteger(100);
        t.FieldByName(u"fCD2"_s).SetAsInteger(code);
        t.FieldByName(u"fSyuTai"_s).SetAsInteger(1);
        for (const auto& [name, v] : {std::pair{u"fHSyuS"_s, 100}, {u"fHSyuE"_s, 200},
                                      {u"fHinS1"_s, 1001}, {u"fHinE1"_s, 2000}})
            t.FieldByName(name).SetAsInteger(v);
        t.FieldByName(u"fKeiKu"_s).SetAsInteger(1);
        t.Post();
    }
};

}  // namespace

TEST_F(FormulaEditors, TypedFormulasAreStoredInUpperCaseOrRefusedKeepingTheOldValue) {
    MessageScript messages;
    TFrmKis2 kis(nullptr, tbl());
    addKis(kis, 1001);
    type(kis, u"fSiki1"_s, u"a+b*2"_s);
    EXPECT_EQ(value(kis, u"fSiki1"_s), u"A+B*2"_s);
    // As an input method in kana mode gives it: full-width letters and signs, ・ for "/".
    type(kis, u"fSiki2"_s, u"ａ＊１．１・２"_s);
    EXPECT_EQ(value(kis, u"fSiki2"_s), u"A*1.1/2"_s);
    // Emptied first, so that the refusal below has an empty old value to keep, next to the filled
    // one of fSiki1.
    kis.Tbl().FieldByName(u"fSiki2"_s).Clear();
    type(kis, u"fSiki1"_s, u"2a"_s);
    // U is no symbol in this master, while the composite prices further down accept the same
    // letter.
    type(kis, u"fSiki2"_s, u"u*2"_s);
    EXPECT_EQ(value(kis, u"fSiki1"_s), u"A+B*2"_s);
    EXPECT_TRUE(value(kis, u"fSiki2"_s).isEmpty());
    EXPECT_EQ(messages.texts(),
              (QStringList{u"\r\n単価計算式入力の誤り"_s, u"\r\n原価計算式入力の誤り"_s}));
    kis.Tbl().Post();

    // The composite prices know U, and take N pasted though it cannot be typed.
    messages.clear();
    TFrmFuk1 fuk(nullptr, tbl(), dbm().TblDrv);
    fuk.Tbl().Append();
    fuk.Tbl().FieldByName(u"fCD"_s).SetAsInteger(1);
    type(fuk, u"fSiki1"_s, u"u*a"_s);
    type(fuk, u"fSiki2"_s, u"A+N"_s);
    EXPECT_EQ(value(fuk, u"fSiki1"_s), u"U*A"_s);
    EXPECT_EQ(value(fuk, u"fSiki2"_s), u"A+N"_s);
    // A division by a constant zero is refused at entry though its symbols are all valid, and U*A
    // stays in the field.
    type(fuk, u"fSiki1"_s, u"A/0"_s);
    EXPECT_EQ(value(fuk, u"fSiki1"_s), u"U*A"_s);
    EXPECT_EQ(messages.texts(), QStringList{u"\r\n複合単価計算式入力の誤り"_s});
    // An empty text empties the formula.
    type(fuk, u"fSiki1"_s, QString());
    EXPECT_TRUE(fuk.Tbl().FieldByName(u"fSiki1"_s).IsNull());
}

TEST_F(FormulaEditors, FormulaColumnsDropKeysThatAreNoSymbols) {
    MessageScript messages;
    TFrmFuk1 fuk(nullptr, tbl(), dbm().TblDrv);
    fuk.show();
    fuk.Tbl().Append();
    fuk.DBGrd1->setCurrentIndex(fuk.Model().index(0, col(fuk, u"fSiki1"_s)));
    QLineEdit* e = fuk.DBGrd1->InplaceEditor();
    ASSERT_TRUE(e);
    // The same presses are played into both masters. They mix letters, a sign and a digit with a
    // blank and a comma, which neither column takes.
    const struct {
        int key;
        const char16_t* text;
    } keys[] = {{Qt::Key_A, u"a"}, {Qt::Key_N, u"n"}, {Qt::Key_Plus, u"+"}, {Qt::Key_O, u"O"},
                {Qt::Key_Space, u" "}, {Qt::Key_Comma, u","}, {Qt::Key_U, u"u"}, {Qt::Key_2, u"2"}};
    for (const auto& k : keys) key(e, k.key, QString::fromUtf16(k.text));
    // N, O, the blank and the comma are gone. The letters stay small in the editor, as the change
    // to upper case comes only when the text is stored.
    EXPECT_EQ(e->text(), u"a+u2"_s);
    // Pasting by keyboard would bring in what the filter keeps out.
    e->setText(u"A"_s);
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, u"\x16"_s);
    QApplication::sendEvent(e, &paste);
    EXPECT_EQ(e->text(), u"A"_s);
    // The name column takes anything.
    fuk.DBGrd1->setCurrentIndex(fuk.Model().index(0, col(fuk, u"fMei"_s)));
    ASSERT_TRUE(fuk.DBGrd1->InplaceEditor());
    key(fuk.DBGrd1->InplaceEditor(), Qt::Key_N, u"n"_s);
    EXPECT_EQ(fuk.DBGrd1->InplaceEditor()->text(), u"n"_s);

    TFrmKis2 kis(nullptr, tbl());
    kis.show();
    kis.Tbl().Append();
    kis.DBGrd1->setCurrentIndex(kis.Model().index(0, col(kis, u"fSiki2"_s)));
    ASSERT_TRUE(kis.DBGrd1->InplaceEditor());
    for (const auto& k : keys) key(kis.DBGrd1->InplaceEditor(), k.key, QString::fromUtf16(k.text));
    // Here N and O pass and U is dropped, the reverse of the composite prices. The filter
    // therefore belongs to the form and not to the grid.
    EXPECT_EQ(kis.DBGrd1->InplaceEditor()->text(), u"an+O2"_s);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(FormulaEditors, AKindOtherThanCodesEmptiesLocksAndSkipsTheRangeColumns) {
    MessageScript messages;
    TFrmKis2 kis(nullptr, tbl());
    kis.show();
    addKis(kis, 1001);
    const QStringList range = {u"fHSyuS"_s, u"fHSyuE"_s, u"fHinS1"_s,
                               u"fHinE1"_s, u"fHinS2"_s, u"fHinE2"_s};
    kis.Tbl().Edit();
    // Gives the second item range a start as well, so that its emptying below is a real change and
    // not just a field that was never filled.
    kis.Tbl().FieldByName(u"fHinS2"_s).SetAsInteger(3000);
    type(kis, u"fSyuTai"_s, u"2 材料"_s);
    EXPECT_EQ(kis.Tbl().FieldByName(u"fSyuTai"_s).AsInteger(), 2);
    EXPECT_EQ(kis.Model().data(kis.Model().index(0, col(kis, u"fSyuTai"_s))).toString(),
              u"2 材料"_s);
    // Each range column must be empty, locked and no longer required. The last matters for the
    // Post that follows: a column the user cannot enter must not be demanded from him.
    for (const QString& f : range) {
        EXPECT_TRUE(kis.Tbl().FieldByName(f).IsNull()) << f.toStdString();
        EXPECT_FALSE(kis.Model().flags(kis.Model().index(0, col(kis, f))) & Qt::ItemIsEditable)
            << f.toStdString();
        EXPECT_FALSE(kis.Tbl().FieldByName(f).Required()) << f.toStdString();
    }
    kis.Tbl().Post();
    EXPECT_TRUE(messages.texts().isEmpty());

    kis.DBGrd1->setCurrentIndex(kis.Model().index(0, col(kis, u"fSyuTai"_s)));
    // Tab passes all six locked columns in one step and Left passes them again on the way back, so
    // the cursor never rests where nothing can be typed.
    key(kis.DBGrd1, Qt::Key_Tab);
    EXPECT_EQ(kis.DBGrd1->SelectedField(), u"fSiki1"_s);
    key(kis.DBGrd1, Qt::Key_Left);
    EXPECT_EQ(kis.DBGrd1->SelectedField(), u"fSyuTai"_s);

    // Back to a code range: the columns are open again and the range is needed.
    type(kis, u"fSyuTai"_s, u"1 ｺｰﾄﾞ"_s);
    // The lock follows the kind in both directions, and the start of the kind range is required
    // again although it is still empty from the change before.
    EXPECT_TRUE(kis.Model().flags(kis.Model().index(0, col(kis, u"fHinS2"_s))) &
                Qt::ItemIsEditable);
    EXPECT_TRUE(kis.Tbl().FieldByName(u"fHSyuS"_s).Required());
    EXPECT_EQ(kis.Tbl().FieldByName(u"fHinE1"_s).DisplayLabel(), u"終了品番１"_s);
}

TEST_F(FormulaEditors, RangeChecksRefuseThePostAndPointAtTheStart) {
    struct RangeCase {
        std::vector<std::pair<QString, int>> values;
        std::vector<QString> cleared;
        QString message;
        MsgKind kind;
        QString focus;
    };
    // The first three cases cross one pair each and are errors. The last gives an end without a
    // start, which is only a warning but refuses the Post just the same. The values not named here
    // come from addKis, so each case breaks a single rule.
    const RangeCase cases[] = {
        {{{u"fHSyuS"_s, 500}, {u"fHSyuE"_s, 400}}, {}, u"\r\n品種範囲の誤り"_s, MsgKind::Error,
         u"fHSyuS"_s},
        {{{u"fHinS1"_s, 3000}, {u"fHinE1"_s, 2000}}, {}, u"\r\n品番１範囲の誤り"_s,
         MsgKind::Error, u"fHinS1"_s},
        {{{u"fHinS2"_s, 5000}, {u"fHinE2"_s, 4000}}, {}, u"\r\n品番２範囲の誤り"_s,
         MsgKind::Error, u"fHinS2"_s},
        {{{u"fHinE2"_s, 2000}}, {u"fHinS2"_s}, u"\r\n開始品番２を入力してください"_s,
         MsgKind::Warning, u"fHinS2"_s},
    };
    for (const RangeCase& c : cases) {
        MessageScript messages;
        TFrmKis2 kis(nullptr, tbl());
        kis.show();
        addKis(kis, 1001);
        // Starts on the name column, away from the ranges, so that the selected field checked
        // below can only have been reached through the refusal.
        kis.DBGrd1->setCurrentIndex(kis.Model().index(0, col(kis, u"fMei"_s)));
        db::Table& t = kis.Tbl();
        t.Edit();
        for (const auto& [name, v] : c.values) t.FieldByName(name).SetAsInteger(v);
        for (const QString& name : c.cleared) t.FieldByName(name).Clear();
        EXPECT_FALSE(runGuarded([&] { t.Post(); }));
        ASSERT_EQ(messages.shown().size(), 1u) << c.message.toStdString();
        EXPECT_EQ(messages.shown()[0].text, c.message);
        EXPECT_EQ(messages.shown()[0].kind, c.kind) << c.message.toStdString();
        EXPECT_EQ(kis.DBGrd1->SelectedField(), c.focus);
        // The refused row stays in editing with what was typed, so the user can correct it where
        // the cursor now stands.
        EXPECT_TRUE(t.Editing());
        // The row must be given up before it can be deleted, and it must be deleted because the
        // next case stores the same codes again.
        t.Cancel();
        t.Delete();
    }
}

TEST_F(FormulaEditors, AutomaticCalculationNeverIncludesTheItemsContents) {
    MessageScript messages;
    TFrmKis2 kis(nullptr, tbl());
    db::Table& t = kis.Tbl();
    // A new row starts without the contents and is no change yet.
    t.Append();
    // The default is set without marking the row as changed, so a new row that was never typed in
    // can still be dropped quietly.
    EXPECT_EQ(t.FieldByName(u"fKeiKu2"_s).AsInteger(), 1);
    EXPECT_FALSE(t.Modified());
    t.Cancel();

    addKis(kis, 1001);
    // With automatic calculation already chosen, asking for the contents is refused with an error
    // and the field keeps 1. The other order, further down, is handled differently.
    type(kis, u"fKeiKu"_s, u"3 自動計算"_s);
    type(kis, u"fKeiKu2"_s, u"2 内訳を含む"_s);
    EXPECT_EQ(t.FieldByName(u"fKeiKu2"_s).AsInteger(), 1);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Error);
    EXPECT_EQ(messages.shown()[0].text,
              u"\n\r自動計算の場合、工事項目行の内訳を含むことはできません。"_s);

    messages.clear();
    // A bare number is taken like the full entry of the list. With 2 chosen here the contents are
    // allowed, which prepares the opposite order of the two changes.
    type(kis, u"fKeiKu"_s, u"2"_s);
    type(kis, u"fKeiKu2"_s, u"2 内訳を含む"_s);
    EXPECT_EQ(t.FieldByName(u"fKeiKu2"_s).AsInteger(), 2);
    EXPECT_TRUE(messages.texts().isEmpty());
    // Now the contents were chosen first. Automatic calculation wins: it is stored, the contents
    // go back from 2 to 1, and the user gets a warning rather than an error.
    type(kis, u"fKeiKu"_s, u"3 自動計算"_s);
    EXPECT_EQ(t.FieldByName(u"fKeiKu"_s).AsInteger(), 3);
    EXPECT_EQ(t.FieldByName(u"fKeiKu2"_s).AsInteger(), 1);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Warning);
    EXPECT_EQ(messages.shown()[0].text,
              u"自動計算の場合、工事項目行の内訳を含むことはできません。\n\r工事項目行の内訳を含まないに変更します。"_s);
    // A choice that is neither an entry nor a number is refused in the platform's words.
    messages.clear();
    type(kis, u"fKeiKu"_s, u"x"_s);
    EXPECT_EQ(messages.texts(), QStringList{u"\r\n'x' は整数ではありません"_s});
    EXPECT_EQ(t.FieldByName(u"fKeiKu"_s).AsInteger(), 3);
}

TEST_F(FormulaEditors, ConstantsAreAskedForUntilTheyAreNumbers) {
    MessageScript messages;
    ChoosersScope scope;
    QStringList answers;
    QStringList asked;
    // Stands in for the input dialog: it notes what was asked and hands out the prepared answers
    // in order. Once they are used up it returns false, as a cancelled dialog would, so repeated
    // asking comes to an end.
    choosers().inputText = [&](QWidget*, const QString& title, const QString& prompt,
                               QString& text) {
        asked << title + u"|"_s + prompt;
        if (answers.isEmpty()) return false;
        text = answers.takeFirst();
        return true;
    };
    db::Table& drv = dbm().TblDrv;
    if (!drv.Active()) drv.Open();
    drv.Edit();
    drv.FieldByName(u"fFLSu1"_s).SetAsFloat(2);
    // M is left without a value to show that an empty constant appears as 0 in the list while the
    // field itself stays null.
    drv.FieldByName(u"fFMSu1"_s).Clear();
    drv.Post();
    {
        TFrmFuk1 fuk(nullptr, tbl(), drv);
        EXPECT_EQ(fuk.StrGrd1->Name(18), u"定数＝ 2"_s);
        EXPECT_EQ(fuk.StrGrd1->Name(19), u"定数＝ 0"_s);
        EXPECT_EQ(fuk.StrGrd1->Letter(17), u"U"_s);
        answers = {u"1.5"_s};
        fuk.fFLSu1->click();
        EXPECT_EQ(asked, QStringList{u"定数 Ｌの入力|定数 Ｌの値を入力してください"_s});
        EXPECT_DOUBLE_EQ(drv.FieldByName(u"fFLSu1"_s).AsFloat(), 1.5);
        EXPECT_EQ(fuk.StrGrd1->Name(18), u"定数＝ 1.5"_s);

        // A word is no number: asked again, and the settings row stays as it was.
        answers = {u"abc"_s, QString()};
        // The word gives one message and a second question, which the empty answer ends. The
        // settings row must be back in browsing and M still null, not 0.
        fuk.fFMSu1->click();
        EXPECT_EQ(messages.texts(), QStringList{u"\r\n'abc' は浮動小数点数ではありません"_s});
        EXPECT_EQ(drv.State(), db::DataSetState::Browse);
        EXPECT_TRUE(drv.FieldByName(u"fFMSu1"_s).IsNull());
        EXPECT_EQ(fuk.StrGrd1->Name(19), u"定数＝ 0"_s);
        // Nothing typed changes nothing.
        answers = {QString()};
        fuk.fFLSu1->click();
        EXPECT_DOUBLE_EQ(drv.FieldByName(u"fFLSu1"_s).AsFloat(), 1.5);
        answers = {u"1.23456"_s};
        fuk.fFMSu1->click();
        // The open form shows the constant with all its decimals. A form opened later shows the
        // same one with four, 1.23456 as 1.2346.
        EXPECT_EQ(fuk.StrGrd1->Name(19), u"定数＝ 1.23456"_s);
    }
    TFrmFuk1 again(nullptr, tbl(), drv);
    EXPECT_EQ(again.StrGrd1->Name(18), u"定数＝ 1.5"_s);
    EXPECT_EQ(again.StrGrd1->Name(19), u"定数＝ 1.2346"_s);
}

}  // namespace qe::test

namespace qe::test {

// Right and Left leave a cell just entered, as in every grid: five Rights from the kind of an
// auto-calculation row lead to its end kind, and the number typed then lands there, not after
// the item code; two Lefts from a rounding digit lead back to the price formula.
TEST_F(FormulaEditors, RightAndLeftLeadFromCellToCellAndTheTextTypedLandsWhereTheyLed) {
    // Each case opens its own master with one stored row, through a function because the two forms
    // are built differently. What is typed may differ from what is stored, as a*2 becomes A*2.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TFrmMaster>()> open;
        QString from;
        Qt::Key key;
        int presses;
        QString typed;
        QString to;
        QString stored;
    };
    const Case cases[] = {
        {"計算式",
         [this] {
             auto kis = std::make_unique<TFrmKis2>(nullptr, tbl());
             addKis(*kis, 1001);
             return std::unique_ptr<TFrmMaster>(std::move(kis));
         },
         u"fCD1"_s, Qt::Key_Right, 5, u"120"_s, u"fHSyuE"_s, u"120"_s},
        {"複合単価式",
         [this] {
             auto fuk = std::make_unique<TFrmFuk1>(nullptr, tbl(), dbm().TblDrv);
             db::Table& t = fuk->Tbl();
             t.Append();
             t.FieldByName(u"fCD"_s).SetAsInteger(1);
             t.FieldByName(u"fMei"_s).SetAsString(u"合成"_s);
             t.FieldByName(u"fMaru1"_s).SetAsInteger(2);
             t.Post();
             return std::unique_ptr<TFrmMaster>(std::move(fuk));
         },
         u"fMaru1"_s, Qt::Key_Left, 2, u"a*2"_s, u"fSiki1"_s, u"A*2"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageScript messages;
        std::unique_ptr<TFrmMaster> form = c.open();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        db::Table& t = form->Tbl();
        t.First();
        // A picture of the whole row as name=value pairs, taken before any key, to show later that
        // the typing reached one field only.
        QStringList before;
        for (int i = 0; i < t.FieldCount(); ++i)
            before << t.Fields(i).FieldName() + u'=' + t.Fields(i).AsString();
        TQEGrid* g = form->DBGrd1;
        g->setFocus();
        g->setCurrentIndex(form->Model().index(0, col(*form, c.from)));
        if (!g->InplaceEditor()) g->edit(g->currentIndex());
        ASSERT_NE(g->InplaceEditor(), nullptr);
        for (int i = 0; i < c.presses; ++i) {
            // A list of choices beside a cell has the keyboard first, as a popup does.
            QApplication::processEvents();
            // The keys go to an open list first, as they would on a screen, so a list that
            // swallowed Right or Left would show up as a wrong end column.
            QWidget* popup = QApplication::activePopupWidget();
            QTest::keyClick(popup ? popup : QApplication::focusWidget(), c.key);
        }
        EXPECT_EQ(g->SelectedField(), c.to);
        QApplication::processEvents();
        // A list standing open beside the last cell would take the typed text, so it is put away
        // and the keys reach the cell's editor.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->hide();
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
        ASSERT_TRUE(g->CommitEditor());
        EXPECT_EQ(value(*form, c.to), c.stored);
        // Nothing else of the row changed.
        QStringList after;
        for (int i = 0; i < t.FieldCount(); ++i) {
            const QString name = t.Fields(i).FieldName();
            // The target column gets its old value back for the comparison, so that the two lists
            // are equal only if all other fields are unchanged. Taking everything behind the first
            // = keeps a value that contains one whole.
            after << name + u'=' + (name == c.to ? before[i].section(u'=', 1) : t.Fields(i).AsString());
        }
        EXPECT_EQ(after, before);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        if (t.Editing()) t.Cancel();
    }
}

}  // namespace qe::test

namespace qe::test {

// With 範囲 2 to 4 the cursor passes over the range columns: Tab from 範囲 lands on 単価計算式,
// Left from there back on 範囲, and so does a click on a range column. The one cell drawn
// selected is the one the typing goes to.
TEST_F(FormulaEditors, TheCellPassedToIsTheOneDrawnSelected) {
    struct Case {
        int kind;
        QString from;
        Qt::Key key;  // none: a click on `from`, after a Tab that set the way the cursor goes
        QString to;
    };
    // The first three cases press a key on an open column and expect the locked ones to be passed.
    // The last clicks on a locked column itself, and after a Tab the cursor goes on to the formula
    // to its right.
    const Case cases[] = {{2, u"fSyuTai"_s, Qt::Key_Tab, u"fSiki1"_s},
                          {4, u"fSyuTai"_s, Qt::Key_Tab, u"fSiki1"_s},
                          {3, u"fSiki1"_s, Qt::Key_Left, u"fSyuTai"_s},
                          {2, u"fHSyuE"_s, Qt::Key_unknown, u"fSiki1"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toStdString() + " " + std::to_string(c.kind));
        MessageScript messages;
        TFrmKis2 kis(nullptr, tbl());
        // The table outlives the form of the case before. Its rows go first, so that row 0, which
        // the clicks aim at, is the row added here.
        kis.Tbl().DeleteRange();
        addKis(kis, 1001);
        kis.Tbl().Edit();
        type(kis, u"fSyuTai"_s, QString::number(c.kind));
        kis.Tbl().Post();
        TQEGrid* g = kis.DBGrd1;
        ASSERT_TRUE(clickKeyboardInto(g));
        if (c.key == Qt::Key_unknown) {
            pressKey(Qt::Key_Tab);
            ClickCell(g, 0, c.from);
        } else {
            ClickCell(g, 0, c.from);
            // An open column must take the click itself. Without this check a wrong start could
            // still end on the expected field.
            ASSERT_EQ(g->SelectedField(), c.from);
            pressKey(c.key);
        }
        EXPECT_EQ(g->SelectedField(), c.to);
        QStringList selected;
        for (const QModelIndex& i : g->selectionModel()->selectedIndexes())
            selected << g->Columns()[size_t(i.column())].field;
        // The selected fields are joined by blanks, so a second cell left drawn as selected makes
        // the text longer and fails the comparison.
        EXPECT_EQ(selected.join(u' '), c.to);
        QLineEdit* e = g->InplaceEditor();
        ASSERT_NE(e, nullptr);
        // Selection, current cell, editor and focus have to agree, or the user would see one cell
        // marked and type into another.
        EXPECT_EQ(g->EditorIndex(), g->currentIndex());
        EXPECT_EQ(QApplication::focusWidget(), e);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    }
}

}  // namespace qe::test
