// The price-book import dialogs and the unit-code editor: entries checked where they are
// typed, the settings loaded and saved, a run's counts on the labels, the unit rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "db/Table.h"
#include "db/TableModel.h"
#include "masters/QELoadKB.h"
#include "masters/QELoadSK.h"
#include "masters/QETaniKB.h"
#include "platform/CodePage.h"
#include "platform/Mail.h"
#include "support/DataModuleFixture.h"
#include "support/MessageScript.h"
#include "support/TestFiles.h"
#include "widgets/Choosers.h"
#include "widgets/DBNavigator.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe::masters;

namespace qe::test {

namespace {

class PriceBookDialogs : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        db::Table hme(dbm().DbHin, u"M9HIMST.DB"_s);
        hme.Open();
        hme.DeleteRange();
        hme.Append();
        hme.FieldByName(u"fCD"_s).SetAsInteger(5);
        hme.FieldByName(u"fHinsyu"_s).SetAsInteger(1);
        hme.Post();
        db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        hin.Open();
        hin.DeleteRange();
    }
    static void type(TFrLoadKB& d, std::initializer_list<const char*> texts) {
        QLineEdit* const edits[] = {d.EdKB1S, d.EdKB2S, d.EdKB3S, d.EdKB1E,
                                    d.EdKB2E, d.EdKB3E, d.EdHmeS, d.EdHmeE};
        int i = 0;
        for (const char* t : texts) edits[i++]->setText(QString::fromUtf8(t));
    }
    static QStringList shownRows(const QTableWidget* grid) {
        QStringList r;
        for (int i = 0; i < grid->rowCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < 4; ++c) cells << grid->item(i, c)->text();
            r << cells.join(u' ');
        }
        return r;
    }
    MessageScript messages;
    ChoosersScope keepChoosers;
    QTemporaryDir dir;
};

// The unit editor shown on an empty table and typed into as the estimator types: keys go to the
// cell editor while one is open.
struct KeyedUnitEditor {
    TFrTaniKB editor;
    explicit KeyedUnitEditor(db::Database& ini) : editor(nullptr, ini) {
        editor.Tbl().DeleteRange();
        editor.show();
        QApplication::setActiveWindow(&editor);
    }
    QWidget* target() {
        if (QLineEdit* e = editor.DBGrd1->InplaceEditor()) return e;
        return editor.DBGrd1;
    }
    void type(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(target(), *c);
    }
    void key(Qt::Key k) { QTest::keyClick(target(), k); }
    void button(NavBtn b) { editor.DBNavigator1->Button(b)->click(); }
};

}  // namespace

TEST_F(PriceBookDialogs, EntriesAreCheckedBeforeTheyAreWritten) {
    TFrLoadKB d(nullptr, dbm());
    EXPECT_EQ(d.windowTitle(), u"建設物価データ入力"_s);
    EXPECT_EQ(d.LbKBFile->text(), u"未選択"_s);
    const struct {
        std::initializer_list<const char*> edits;
        QString message;
    } refused[] = {
        {{"01", "00", "00", "01", "99", "99", "0", "5"}, u"start Hme error"_s},
        {{"01", "00", "00", "01", "99", "99", "5", "x"}, u"end Hme error"_s},
        {{"01", "00", "00", "01", "99", "99", "7", "6"}, u"start Hme > end Hme error"_s},
        {{"01", "00", "00", "01", "99", "", "5", "6"}, QString()},  // an empty edit: a beep
    };
    for (const auto& r : refused) {
        messages.clear();
        type(d, r.edits);
        d.Button1Click();
        EXPECT_EQ(messages.texts(), r.message.isEmpty() ? QStringList() : QStringList{r.message});
        EXPECT_EQ(d.StrGrd1->rowCount(), 0);
    }
    type(d, {"01", "00", "00", "01", "99", "99", "5", "6"});
    d.Button1Click();
    type(d, {"02", "00", "00", "02", "99", "99", "7", "7"});
    d.Button1Click();
    EXPECT_EQ(shownRows(d.StrGrd1), (QStringList{u"1 01-00-00 ～ 01-99-99 → 5 ～ 6"_s,
                                                 u"2 02-00-00 ～ 02-99-99 → 7 ～ 7"_s}));
    EXPECT_TRUE(d.EdKB1S->text().isEmpty());

    // A click fills the edits; "修正" rewrites that row, "削除" removes and renumbers.
    d.StrGrd1->setCurrentCell(0, 1);
    d.StrGrd1Click(0);
    EXPECT_EQ(d.EdKB2E->text(), u"99"_s);
    d.EdHmeE->setText(u"9"_s);
    d.Button2Click();
    d.StrGrd1->setCurrentCell(0, 1);
    d.Button3Click();
    EXPECT_EQ(shownRows(d.StrGrd1), QStringList{u"1 02-00-00 ～ 02-99-99 → 7 ～ 7"_s});
}

TEST_F(PriceBookDialogs, ARunWritesTheSettingsAndShowsItsCounts) {
    const QString file = dir.filePath(u"kb.CSV"_s);
    writeFile(file, toCp932(u"a,b,c,d,e,f,g,h,i,j,k,l\r\n"
                            u"0100000001,名,規格,,,,BQ,,,100,,\r\n"
                            u"0900000001,名,規格,,,,BQ,,,100,,\r\n"_s));
    choosers().openFile = [&](const FileQuestion&) { return file; };
    {
        TFrLoadKB d(nullptr, dbm());
        d.BtAddClick();
        EXPECT_EQ(messages.texts(), QStringList{u"\r\n入力ファイルを選択してください"_s});
        d.RgKind[1]->setChecked(true);
        d.BtOpenClick();
        EXPECT_TRUE(d.RgKind[0]->isChecked());  // ".CSV" in any case is CSV
        EXPECT_EQ(d.LbKBFile->text(), u"kb.CSV"_s);
        type(d, {"01", "00", "00", "01", "99", "99", "5", "5"});
        d.Button1Click();
        d.RgHin[1]->setChecked(true);
        d.EdSpace->setText(u"／"_s);
        d.BtAddClick();
        QStringList labels;
        for (QLabel* l : d.ResultLabels) labels << l->text();
        EXPECT_EQ(labels, (QStringList{u"読込件数　2"_s, u"更新件数　0"_s, u"追加件数　1"_s,
                                       u"未処理件数　1"_s}));
        EXPECT_EQ(d.PgBar1->value(), 1000);
    }
    db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
    hin.Open();
    ASSERT_TRUE(hin.FindKey({5001}));
    EXPECT_EQ(hin.FieldByName(u"fMei"_s).AsString(), u"名／規格"_s);

    // The next opening starts with what the run saved.
    TFrLoadKB again(nullptr, dbm());
    EXPECT_TRUE(again.RgHin[1]->isChecked());
    EXPECT_EQ(again.EdSpace->text(), u"／"_s);
    EXPECT_EQ(shownRows(again.StrGrd1), QStringList{u"1 01-00-00 ～ 01-99-99 → 5 ～ 5"_s});

    // 積算資料: class 2 is zero-padded, table codes in capitals, "設定を保存" without a run.
    TFrLoadSK sk(nullptr, dbm());
    EXPECT_FALSE(sk.BtAdd->isEnabled());
    sk.EdKB1S->setText(u"12"_s);
    sk.EdKB2S->setText(u"xy"_s);
    sk.EdKB1E->setText(u"0012"_s);
    sk.EdKB2E->setText(u"XZ"_s);
    sk.EdHmeS->setText(u"5"_s);
    sk.EdHmeE->setText(u"5"_s);
    sk.Button1Click();
    EXPECT_EQ(shownRows(sk.StrGrd1), QStringList{u"1 0012-XY000 ～ 0012-XZ000 → 5 ～ 5"_s});
    sk.RgKind[1]->setChecked(true);
    sk.Button6Click();
    EXPECT_EQ(
        fromCp932(readAll(PriceBookSettingsFile(PriceBook::Sekisan))),
        u"1,0,0,\"\"\r\n1,\"0012-XY000 ～ 0012-XZ000\",→,\"5 ～ 5\",0012XY000,0012XZ000,5,5,\r\n"_s);
}

TEST_F(PriceBookDialogs, TheUnitEditorKeepsCodesOneToNinetyNineOnce) {
    TFrTaniKB editor(nullptr, dbm().DbIni);
    EXPECT_EQ(editor.windowTitle(), u"建設物価単位設定"_s);
    db::Table& t = editor.Tbl();
    t.DeleteRange();
    editor.show();
    EXPECT_EQ(editor.PanelText(0), u"単位 ｺｰﾄﾞ番号（１～９９ 重複はできません。）"_s);
    const QString range =
        u"\r\n%1 はフィールド 'コード' の値として有効ではありません。有効な範囲は 1 から 99 までです"_s;
    for (int code : {0, 100}) {
        messages.clear();
        t.Append();
        t.FieldByName(u"fTan"_s).SetAsString(u"m"_s);
        editor.Model().setData(editor.Model().index(editor.Model().CurrentRow(), 0),
                               QString::number(code));
        runGuarded([&] { t.Post(); });
        ASSERT_FALSE(messages.texts().isEmpty()) << code;
        EXPECT_EQ(messages.texts().front(), range.arg(code));
        EXPECT_TRUE(t.Editing()) << code;
        t.Cancel();
    }
    for (int code : {1, 99}) {
        t.Append();
        t.FieldByName(u"fCD"_s).SetAsInteger(code);
        t.FieldByName(u"fTan"_s).SetAsString(u"ｍ２"_s);
        t.Post();
    }
    EXPECT_EQ(editor.CountText(), u"登録件数 2 件"_s);
    messages.clear();
    t.Append();
    t.FieldByName(u"fCD"_s).SetAsInteger(99);
    EXPECT_FALSE(runGuarded([&] { t.Post(); }));
    EXPECT_EQ(messages.texts(), QStringList{u"\r\nｺｰﾄﾞ番号が重複しています"_s});
    t.Cancel();
    t.First();
    t.Delete();
    EXPECT_EQ(editor.CountText(), u"登録件数 1 件"_s);
    editor.DBGrd1->setCurrentIndex(editor.Model().index(0, 1));
    EXPECT_EQ(editor.PanelText(0), u"単位入力（２文字以内）"_s);
}

// Typed as the estimator types: the navigator's buttons, the keys into the cell editor.
TEST_F(PriceBookDialogs, TheUnitEditorStoresWhatIsTypedByKeysAndNavigator) {
    KeyedUnitEditor keyed(dbm().DbIni);
    TFrTaniKB& editor = keyed.editor;
    TQEGrid* grid = editor.DBGrd1;
    auto stored = [&] {
        db::Table t(dbm().DbIni, u"TaniTbl.db"_s);
        t.Open();
        QStringList rows;
        for (t.First(); !t.Eof(); t.Next())
            rows << t.FieldByName(u"fCD"_s).AsString() + u' ' + t.FieldByName(u"fTan"_s).AsString();
        return rows;
    };

    // A new row starts on the code, and the hint says so.
    keyed.button(NavBtn::Insert);
    EXPECT_EQ(grid->currentIndex().column(), 0);
    EXPECT_EQ(editor.PanelText(0), u"単位 ｺｰﾄﾞ番号（１～９９ 重複はできません。）"_s);
    // "✔" takes the unit still in the cell editor.
    keyed.type("4");
    keyed.key(Qt::Key_Tab);
    keyed.type("kg");
    keyed.button(NavBtn::Post);
    EXPECT_EQ(stored(), QStringList{u"4 kg"_s});

    // Down on the last row posts it and gives the next new row, at the end.
    editor.Tbl().Last();
    keyed.key(Qt::Key_Down);
    keyed.type("7");
    keyed.key(Qt::Key_Tab);
    keyed.type("t");
    keyed.key(Qt::Key_Down);
    EXPECT_EQ(stored(), (QStringList{u"4 kg"_s, u"7 t"_s}));
    EXPECT_EQ(editor.Tbl().State(), db::DataSetState::Insert);
    EXPECT_EQ(grid->currentIndex(), editor.Model().index(2, 0));
    EXPECT_EQ(editor.CountText(), u"登録件数 2 件"_s);

    // A code the field refuses stops "✔" with one message: the row stays as typed, nothing is
    // stored. The box takes the focus from the cell editor, as a real one does.
    EXPECT_TRUE(messages.texts().isEmpty());
    keyed.type("100");
    QLineEdit box;
    MessagePresenter script;
    script = setMessagePresenter([&](MsgKind k, const QString& text, MsgButtons b) {
        box.show();
        QApplication::setActiveWindow(&box);
        box.setFocus();
        const MsgResult r = script(k, text, b);
        QApplication::setActiveWindow(&editor);
        return r;
    });
    keyed.button(NavBtn::Post);
    setMessagePresenter(script);
    EXPECT_EQ(
        messages.texts(),
        QStringList{
            u"\r\n100 はフィールド 'コード' の値として有効ではありません。有効な範囲は 1 から 99 までです"_s});
    EXPECT_EQ(editor.Tbl().State(), db::DataSetState::Insert);
    ASSERT_TRUE(grid->InplaceEditor());
    EXPECT_EQ(grid->InplaceEditor()->text(), u"100"_s);
    EXPECT_EQ(stored(), (QStringList{u"4 kg"_s, u"7 t"_s}));
}

// Tab on the last cell of the last row posts it and starts a new one, with the cell editor open
// as an estimator types.
TEST_F(PriceBookDialogs, TabOnTheLastCellPostsTheRowAndStartsTheNext) {
    KeyedUnitEditor keyed(dbm().DbIni);
    TFrTaniKB& editor = keyed.editor;
    TQEGrid* grid = editor.DBGrd1;
    keyed.button(NavBtn::Insert);
    keyed.type("4");
    keyed.key(Qt::Key_Tab);
    keyed.type("kg");
    ASSERT_TRUE(grid->InplaceEditor());
    keyed.key(Qt::Key_Tab);
    db::Table t(dbm().DbIni, u"TaniTbl.db"_s);
    t.Open();
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName(u"fTan"_s).AsString(), u"kg"_s);
    EXPECT_EQ(editor.Tbl().State(), db::DataSetState::Insert);
    EXPECT_EQ(grid->currentIndex(), editor.Model().index(1, 0));
}

// The log buttons open the log with the system's program, and say when there is none or it will
// not open instead of doing nothing.
TEST_F(PriceBookDialogs, TheLogButtonsOpenTheLogOrSayWhyNot) {
    bool opens = true;
    QList<QUrl> opened;
    const UrlOpener previous = setUrlOpener([&](const QUrl& u) {
        opened << u;
        return opens;
    });
    TFrLoadKB kb(nullptr, dbm());
    TFrLoadSK sk(nullptr, dbm());
    struct Case {
        const char* name;
        QString log;
        std::function<void()> click;
    };
    const Case cases[] = {
        {"未処理表示", PriceBookLogFile(PriceBook::Kensetsu), [&] { kb.Button4Click(); }},
        {"品名文字数ｵｰﾊﾞｰﾃﾞｰﾀ表示", SekisanOverFile(), [&] { sk.Button7Click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(c.log);
        messages.clear();
        opened.clear();
        c.click();
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.texts(), QStringList{u"\r\nファイルが見つかりません。\r\n"_s + c.log});

        writeFile(c.log, "log\r\n");
        messages.clear();
        opens = true;
        c.click();
        EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(c.log)});
        EXPECT_TRUE(messages.texts().isEmpty());

        messages.clear();
        opens = false;
        c.click();
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].kind, MsgKind::Error);
        EXPECT_EQ(messages.texts(), QStringList{u"\r\nファイルを開けませんでした。\r\n"_s + c.log});
    }
    setUrlOpener(previous);
}

}  // namespace qe::test

namespace qe::test {

// Both import dialogs open on the first field of the mapping entry, and Tab goes through its
// fields and from the last one to "追加", which Space then presses.
TEST_F(PriceBookDialogs, TabGoesThroughTheEntryToItsAddButton) {
    TFrLoadKB kb(nullptr, dbm());
    TFrLoadSK sk(nullptr, dbm());
    const struct {
        TFrLoadBook* dialog;
        QLineEdit* first;
        QLineEdit* last;
    } cases[] = {{&kb, kb.EdKB1S, kb.EdHmeE}, {&sk, sk.EdKB1S, sk.EdHmeE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog->windowTitle().toStdString());
        c.dialog->show();
        c.dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.dialog));
        EXPECT_EQ(QApplication::focusWidget(), c.first);
        c.last->setFocus();
        QTest::keyClick(c.last, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), c.dialog->Button1);
        c.dialog->hide();
    }
}

}  // namespace qe::test
