// What is typed is what is kept: the estimate window's edits hold at entry no more than their
// fields store, so that nothing is cut once the user has left a field; half-width fields take
// what an input method or a paste brings in full width as ASCII.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "EditorFixture.h"
#include "editor/TisInfo.h"
#include "editor/TntInfo.h"
#include "platform/CodePage.h"
#include "support/InputMethod.h"
#include "support/UserKeys.h"

namespace qe::test {

namespace {

using FieldRoomTest = EditorTest;

// Twice as many bytes as the room, in characters of two bytes each.
QString twiceTheRoom(int room) {
    return QString(room, QChar(u'工'));
}

}  // namespace

TEST_F(FieldRoomTest, CoverAndDetailEditsHoldWhatTheirFieldsStore) {
    TFrmMis* w = NewEstimate();
    TFrTisInfo customer(*w);
    TFrTntInfo person(*w);
    const struct {
        const char* name;
        TDBEdit* edit;
        int room;
    } cases[] = {
        {"見積No.", w->Edit(u"EditMisNo2"_s), 25},
        {"工事名", w->Edit(u"EditKouMei"_s), 64},
        {"担当者名", w->Edit(u"EditTanMei"_s), 20},
        {"表題文字", w->Edit(u"EditHyodai"_s), 14},
        {"メモ", w->Edit(u"EditMemo"_s), 64},
        {"提出先 郵便番号", customer.Edit(u"DbYubin"_s), 8},
        {"提出先 住所1", customer.Edit(u"DbAdd1"_s), 64},
        {"提出先 電話1", customer.Edit(u"DbTel1"_s), 15},
        {"担当者 メールアドレス", person.Edit(u"DbMail"_s), 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.edit, nullptr);
        db::Field* field = c.edit->GetField();
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->Size(), c.room);
        const auto keptAsStored = [&](const QString& expected) {
            EXPECT_EQ(c.edit->text(), expected);
            EXPECT_LE(cp932Length(c.edit->text()), c.room);
            ASSERT_TRUE(c.edit->UpdateRecord());
            EXPECT_EQ(field->AsString(), c.edit->text());
        };
        const QString whole = cutToCp932Bytes(twiceTheRoom(c.room), c.room);
        MessageScript script;

        c.edit->setFocus();
        c.edit->selectAll();
        QApplication::clipboard()->setText(twiceTheRoom(c.room));
        c.edit->paste();
        keptAsStored(whole);

        // Typed up to the room and past it: the keys beyond are dropped.
        QTest::keyClicks(c.edit, u"xx"_s);
        keptAsStored(cutToCp932Bytes(whole + u"xx"_s, c.room));

        c.edit->selectAll();
        c.edit->del();
        QTest::keyClicks(c.edit, u"a"_s);
        ComposeAndCommit(c.edit, twiceTheRoom(c.room));
        keptAsStored(u"a"_s + cutToCp932Bytes(twiceTheRoom(c.room), c.room - 1));

        // Half-width katakana of exactly the room fit whole.
        c.edit->selectAll();
        QApplication::clipboard()->setText(QString(c.room, QChar(u'ｱ')));
        c.edit->paste();
        keptAsStored(QString(c.room, QChar(u'ｱ')));
        EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
    }
}

// A paste cut to the room of 工事場所 is an edit like any other: the field is changed, and the
// keys and the menu's 元に戻す take the paste back to the text typed before it.
TEST_F(FieldRoomTest, APasteCutToTheRoomIsUndoneToTheTextBeforeIt) {
    TFrmMis* w = NewEstimate();
    TDBEdit* place = w->Edit(u"EditKouBasyo"_s);
    QAction* undo = w->MenuItem(u"Undo1"_s);
    for (const bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "menu" : "keys");
        ASSERT_TRUE(clickKeyboardInto(place));
        place->selectAll();
        typeText(place, u"abc"_s);
        QApplication::clipboard()->setText(QString(40, QChar(u'あ')));
        if (byMenu)
            w->MenuItem(u"Paste1"_s)->trigger();
        else
            typeKey(place, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(place->text(), u"abc"_s + QString(30, QChar(u'あ')));
        EXPECT_TRUE(place->Pending());
        w->Edit1Click();  // the menu as it opens
        ASSERT_TRUE(undo->isEnabled());
        if (byMenu)
            undo->trigger();
        else
            typeKey(place, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(place->text(), u"abc"_s);
        ASSERT_TRUE(place->UpdateRecord());
        EXPECT_EQ(w->TblKen().FieldByName(u"fKBasyo"_s).AsString(), u"abc"_s);
    }
}

// The labour prices are worked out whole: a six-digit price shown with its comma is corrected
// by a key, and a pasted word is refused at once with the price's message.
TEST_F(FieldRoomTest, ALabourPriceIsWorkedOutWhole) {
    TFrmMis* w = NewEstimate({{u"fRoumu1"_s, u"123456"_s}});
    TDBEdit* price = w->Edit(u"EditRou1"_s);
    ASSERT_TRUE(clickKeyboardInto(price));
    EXPECT_EQ(price->text(), u"123,456"_s);
    typeKey(price, Qt::Key_End);
    typeKey(price, Qt::Key_Backspace);
    typeText(price, u"7"_s);
    EXPECT_EQ(price->text(), u"123,457"_s);
    ASSERT_TRUE(price->UpdateRecord());
    EXPECT_EQ(w->TblKen().FieldByName(u"fRoumu1"_s).AsString(), u"123457"_s);

    MessageScript script;
    price->selectAll();
    QApplication::clipboard()->setText(u"一二三"_s);
    typeKey(price, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(price->text(), u"123,457"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(script.texts(), QStringList{u"\r\n労務単価入力の誤り"_s});
    // A result the field cannot hold is refused with the range message, the price unchanged.
    script.clear();
    price->selectAll();
    typeText(price, u"9999*999"_s);
    EXPECT_FALSE(price->UpdateRecord());
    EXPECT_EQ(script.texts().size(), 1);
    EXPECT_EQ(w->TblKen().FieldByName(u"fRoumu1"_s).AsString(), u"123457"_s);
}

// The postal code and the mail address go to master columns that are half-width: they take
// their keys past the input method, and what a paste or a composition brings in full width is
// stored as ASCII.
TEST_F(FieldRoomTest, PostalCodeAndMailAreHalfWidth) {
    TFrmMis* w = NewEstimate();
    TFrTisInfo customer(*w);
    TFrTntInfo person(*w);
    TDBEdit* postal = customer.Edit(u"DbYubin"_s);
    TDBEdit* mail = person.Edit(u"DbMail"_s);
    EXPECT_FALSE(TakesInputMethod(postal));
    EXPECT_FALSE(TakesInputMethod(mail));
    EXPECT_TRUE(TakesInputMethod(customer.Edit(u"DbAdd1"_s)));

    postal->setFocus();
    QApplication::clipboard()->setText(u"２３１－０００１"_s);
    postal->paste();
    ASSERT_TRUE(postal->UpdateRecord());
    EXPECT_EQ(w->TblKen().FieldByName(u"fTYubin"_s).AsString(), u"231-0001"_s);

    mail->setFocus();
    ComposeAndCommit(mail, u"ｔａｒｏ＠ｅｘ．ｊｐ"_s);
    ASSERT_TRUE(mail->UpdateRecord());
    EXPECT_EQ(w->TblKen().FieldByName(u"fTMail"_s).AsString(), u"taro@ex.jp"_s);
}

}  // namespace qe::test
