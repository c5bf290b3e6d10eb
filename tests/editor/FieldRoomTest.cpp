// What is typed is what is kept: the estimate window's edits hold at entry no more than their
// fields store, so that nothing is cut once the user has left a field; half-width fields take
// what an input method or a paste brings in full width as ASCII.
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "EditorFixture.h"
#include "editor/TisInfo.h"
#include "editor/TntInfo.h"
#include "platform/CodePage.h"
#include "support/InputMethod.h"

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
