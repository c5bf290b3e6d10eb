// The cover page by keyboard as a user goes through it: the order in which Tab and Enter visit
// its controls, and a refused value that the next typed value replaces.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>

#include "EditorFixture.h"
#include "shell/EnterKeyHook.h"

namespace qe::test {

namespace {

class CoverKeysTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        mHook = InstallEnterKeyHook(nullptr);
    }
    void TearDown() override {
        delete mHook;
        EditorTest::TearDown();
    }
    // A shown, active estimate window on its cover page, the estimate number focused.
    TFrmMis* open() {
        TFrmMis* w = NewEstimate();
        w->resize(1200, 900);
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        w->ShowPage(0);
        w->Edit(u"EditMisNo2"_s)->setFocus();
        QApplication::processEvents();
        return w;
    }
    static void key(int k, const QString& text = {}) {
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(f);
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(f, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
        QApplication::processEvents();
    }
    // The focused control as the tables below name it: its name, or a button's caption.
    static QString focusName() {
        const QWidget* f = QApplication::focusWidget();
        if (!f) return u"<none>"_s;
        if (auto* b = qobject_cast<const QAbstractButton*>(f)) return b->text();
        return f->objectName();
    }
    // The controls visited from the estimate number on, by the key, until the last button.
    QStringList walk(int k) {
        QStringList visited{focusName()};
        for (int i = 0; i < 60 && visited.back() != u"保存履歴表示"_s; ++i) {
            key(k, k == Qt::Key_Return ? u"\r"_s : u"\t"_s);
            visited << focusName();
        }
        return visited;
    }

    EnterKeyHook* mHook = nullptr;
};

// The areas in their numbered order; each button after its area's fields. The shown group,
// the fixed honorific "御中" and the disabled "請求項目" are passed by.
const char16_t* const kCoverOrder[] = {
    u"EditMisNo2",   u"CbGengo1",       u"EditTeiNengou", u"EditTeiYY",    u"EditTeiMM",
    u"EditTeiDD",    u"EditTeiCD",      u"EditTeiSaki",   u"EditTeiSaki2", u"EditKeiCD",
    u"EditTanKu",    u"EditTanRistu",   u"EditHasu",      u"提出先　詳細", u"EditTanCD",
    u"EditTanMei",   u"担当者　詳細",   u"EditInsHyoudai", u"EditHyodai",  u"EditKouMei",
    u"EditKouBasyo", u"EditYuuKigen",   u"EditBikou",     u"EdGaiyo",      u"EdHarai",
    u"EditJyuKu",    u"EditRou1",       u"EditRou2",      u"EditRou3",     u"EditRou4",
    u"EditRou5",     u"EditSyoSyori",   u"EditSyoZei",    u"EditSyoHasu",  u"EditMemo",
    u"DbSyaCD",      u"項目優先",       u"条件名変更",    u"計算設定",     u"保存履歴表示",
};

// "条件名変更" is the main window's command, not wired without it.
QStringList coverOrder(const TFrmMis& w) {
    QStringList order;
    for (const char16_t* name : kCoverOrder) order << QString::fromUtf16(name);
    if (!w.BtJyo->isEnabled()) order.removeAll(u"条件名変更"_s);
    return order;
}

}  // namespace

TEST_F(CoverKeysTest, TabGoesThroughTheCoverInTheOrderOfItsAreas) {
    TFrmMis* w = open();
    EXPECT_EQ(walk(Qt::Key_Tab), coverOrder(*w));
}

// Enter passes the era list and the buttons as it passes the fields; nothing is opened.
TEST_F(CoverKeysTest, EnterGoesThroughTheCoverInTheOrderOfItsAreas) {
    int dialogs = 0;
    mHost.modal = [&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    TFrmMis* w = open();
    EXPECT_EQ(walk(Qt::Key_Return), coverOrder(*w));
    EXPECT_EQ(dialogs, 0);
}

// A typed honorific code moves on past a fixed honorific and the unit-price kind to the price
// rate; code 4 opens the free honorific, from which Tab goes on in the page's order.
TEST_F(CoverKeysTest, AnHonorificCodeMovesOnToTheFreeHonorificOrThePriceRate) {
    TFrmMis* w = open();
    const struct {
        const char16_t* code;
        int key;
        QStringList visited;  // after the code's field
        const char16_t* honorific;
    } cases[] = {
        {u"2", Qt::Key_Return, {u"EditTanRistu"_s}, u"様"},
        {u"4", Qt::Key_Return, {u"EditKeisyo"_s, u"EditTanKu"_s}, u"様"},
        {u"1", Qt::Key_Tab, {u"EditTanRistu"_s}, u"御中"},
    };
    for (const auto& c : cases) {
        const QString code = QString::fromUtf16(c.code);
        w->Edit(u"EditKeiCD"_s)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        key(Qt::Key_0 + code.toInt(), code);
        QStringList visited;
        for (qsizetype i = 0; i < c.visited.size(); ++i) {
            key(i == 0 ? c.key : Qt::Key_Tab, i == 0 && c.key == Qt::Key_Return ? u"\r"_s : u"\t"_s);
            visited << focusName();
        }
        EXPECT_EQ(visited, c.visited) << code.toStdString();
        EXPECT_EQ(w->TblKen().FieldByName(u"fKeiCD"_s).AsString(), code);
        EXPECT_EQ(w->TblKen().FieldByName(u"fKeisyo"_s).AsString(), QString::fromUtf16(c.honorific));
    }
}

// The rate typed after the honorific code is the rate: not taken as a unit-price kind.
TEST_F(CoverKeysTest, ARateTypedAfterTheHonorificCodeIsStoredAsTheRate) {
    TFrmMis* w = open();
    MessageScript script;
    w->Edit(u"EditKeiCD"_s)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    key(Qt::Key_2, u"2"_s);
    key(Qt::Key_Return, u"\r"_s);
    key(Qt::Key_8, u"8"_s);
    key(Qt::Key_5, u"5"_s);
    key(Qt::Key_Tab, u"\t"_s);
    EXPECT_EQ(focusName(), u"EditHasu"_s);
    EXPECT_EQ(w->TblKen().FieldByName(u"fTRitsu"_s).AsInteger(), 85);
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
}

// A field reached by Enter or Tab has its text selected: the digits typed replace the value
// shown, in a field that holds two digits as in one that holds four.
TEST_F(CoverKeysTest, DigitsTypedIntoAFieldReachedByEnterReplaceItsValue) {
    TFrmMis* w = open();
    w->Edit(u"EditTeiNengou"_s)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    MessageScript script;
    key(Qt::Key_Return, u"\r"_s);
    ASSERT_EQ(focusName(), u"EditTeiYY"_s);
    key(Qt::Key_9, u"9"_s);
    key(Qt::Key_Return, u"\r"_s);
    ASSERT_EQ(focusName(), u"EditTeiMM"_s);
    key(Qt::Key_3, u"3"_s);
    key(Qt::Key_Return, u"\r"_s);
    ASSERT_EQ(focusName(), u"EditTeiDD"_s);
    key(Qt::Key_Tab, u"\t"_s);
    db::Table& ken = w->TblKen();
    EXPECT_EQ(ken.FieldByName(u"fYY2"_s).AsInteger() - ken.FieldByName(u"fWa2"_s).AsInteger(), 9);
    EXPECT_EQ(ken.FieldByName(u"fMM2"_s).AsInteger(), 3);
    EXPECT_TRUE(script.texts().isEmpty());
}

// Codes shown in the form "#": no own company (0) shows an empty field, so that nothing
// invites a 0 that the company master refuses.
TEST_F(CoverKeysTest, AnOwnCompanyCodeOfZeroShowsNothing) {
    TFrmMis* w = NewEstimate({{u"fSyaCD"_s, 0}, {u"fMM2"_s, 0}});
    ASSERT_FALSE(w->TblKen().FieldByName(u"fSyaCD"_s).IsNull());
    EXPECT_EQ(w->Edit(u"DbSyaCD"_s)->text(), QString());
    EXPECT_EQ(w->Edit(u"EditTeiMM"_s)->text(), QString());
    w->Edit(u"DbSyaCD"_s)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(w->Edit(u"DbSyaCD"_s)->text(), QString());
}

// After a refusal the typed text stays selected in its field, so the next digit replaces it
// (the field takes one character) and lands where it was typed.
TEST_F(CoverKeysTest, TheValueTypedAfterARefusalReplacesTheRefusedOne) {
    TFrmMis* w = open();
    TDBEdit* e = w->Edit(u"EditSyoSyori"_s);
    e->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    MessageScript script;
    key(Qt::Key_5, u"5"_s);
    key(Qt::Key_Return, u"\r"_s);
    EXPECT_EQ(script.texts(), QStringList{u"\r\n消費税処理区分の誤り"_s});
    EXPECT_EQ(focusName(), u"EditSyoSyori"_s);
    EXPECT_EQ(e->selectedText(), u"5"_s);
    key(Qt::Key_2, u"2"_s);
    EXPECT_EQ(e->text(), u"2"_s);
    key(Qt::Key_Return, u"\r"_s);
    EXPECT_EQ(w->TblKen().FieldByName(u"fZSyori"_s).AsString(), u"2"_s);
    EXPECT_EQ(focusName(), u"EditSyoZei"_s);
}

}  // namespace qe::test
