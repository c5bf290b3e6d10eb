#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <functional>

#include "support/InputMethod.h"
#include "support/MessageScript.h"
#include "support/UserKeys.h"
#include "widgets/Cp932Entry.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

// The messages the refusals have shown once the events that brought them are over.
QStringList shownAfterEvents(const MessageScript& script) {
    QCoreApplication::processEvents();
    return script.texts();
}

}  // namespace

TEST(Cp932Entry, AOneLineFieldTakesWhatCp932HoldsAndRefusesTheRestWithItsName) {
    struct Case {
        const char* name;
        QString before;
        QString pasted;
        QString after;
        QString message;  // empty: none
    } cases[] = {
        {"Hangul", u"工事"_s, u"한"_s, u"工事"_s, u"\r\n「한」(U+D55C) は使用できない文字です"_s},
        {"emoji and Hangul, each once", u""_s, u"한😀한"_s, u""_s,
         u"\r\n「한」(U+D55C)、「😀」(U+1F600) は使用できない文字です"_s},
        {"a combining accent", u"x"_s, u"e\u0301"_s, u"x"_s,
         u"\r\n「\u0301」(U+0301) は使用できない文字です"_s},
        {"the wave dash of a Linux input method", u"4月"_s, u"〜6月"_s, u"4月〜6月"_s, {}},
        {"tab and line breaks become blanks", u""_s, u"a\tb\nc\r\nd\re"_s, u"a b c d e"_s, {}},
        {"other control characters go", u""_s, u"x\u0000y\u001Fz\u007F"_s, u"xyz"_s, {}},
        {"a block of cells", u""_s, u"名称\t単位\r\n鉄筋\tkg\r\n"_s, u"名称 単位 鉄筋 kg "_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit edit;
        GuardCp932(&edit);
        edit.setText(c.before);
        MessageScript script;
        QApplication::clipboard()->setText(c.pasted);
        edit.paste();
        EXPECT_EQ(edit.text(), c.after);
        EXPECT_EQ(shownAfterEvents(script), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        // Typing goes on where it stood.
        QTest::keyClicks(&edit, u"Z"_s);
        EXPECT_EQ(edit.text(), c.after + u"Z"_s);
    }
}

TEST(Cp932Entry, TypedAndInputMethodCharactersFollowTheSameRule) {
    QLineEdit edit;
    GuardCp932(&edit);
    MessageScript script;
    QTest::keyClicks(&edit, u"ab"_s);
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, u"한"_s);
    QApplication::sendEvent(&edit, &typed);
    EXPECT_EQ(edit.text(), u"ab"_s);
    QInputMethodEvent committed;
    committed.setCommitString(u"국"_s);
    QApplication::sendEvent(&edit, &committed);
    EXPECT_EQ(edit.text(), u"ab"_s);
    QInputMethodEvent fits;
    fits.setCommitString(u"〜"_s);
    QApplication::sendEvent(&edit, &fits);
    EXPECT_EQ(edit.text(), u"ab〜"_s);
    EXPECT_EQ(shownAfterEvents(script),
              (QStringList{u"\r\n「한」(U+D55C) は使用できない文字です"_s,
                           u"\r\n「국」(U+AD6D) は使用できない文字です"_s}));
}

// A text an older build stored is shown as it is; typing beside it goes on, and only a
// character it brings itself is refused.
TEST(Cp932Entry, AStoredTextIsShownAsItIsAndTypingBesideItGoesOn) {
    QLineEdit edit;
    GuardCp932(&edit);
    MessageScript script;
    edit.setText(u"한\t국"_s);
    EXPECT_EQ(edit.text(), u"한\t국"_s);
    edit.end(false);
    QTest::keyClicks(&edit, u"x"_s);
    EXPECT_EQ(edit.text(), u"한 국x"_s);
    QApplication::clipboard()->setText(u"한😀"_s);
    edit.paste();
    EXPECT_EQ(edit.text(), u"한 국x"_s);
    EXPECT_EQ(shownAfterEvents(script),
              QStringList{u"\r\n「😀」(U+1F600) は使用できない文字です"_s});
}

// A field of n bytes holds at most n CP932 bytes while it is typed into (a full-width character
// takes two, ASCII and half-width katakana one): a paste or a committed composition is cut where
// it fits, a key beyond the room is dropped, and the text already there stays.
TEST(Cp932Entry, AFieldHoldsAtMostItsBytesAsItIsTyped) {
    const auto pasting = [](const QString& text) {
        return [text](QLineEdit& e) {
            QApplication::clipboard()->setText(text);
            e.paste();
        };
    };
    struct Case {
        const char* name;
        int room;
        QString before;
        int caret;  // where the change is made; -1: the end
        std::function<void(QLineEdit&)> change;
        QString after;
    } cases[] = {
        {"40 kanji pasted into 64 bytes", 64, QString(), -1, pasting(QString(40, QChar(u'工'))),
         QString(32, QChar(u'工'))},
        {"a paste in the middle keeps the tail", 8, u"abcd"_s, 2, pasting(u"事務所"_s),
         u"ab事務cd"_s},
        {"a composition committed beyond the room", 10, u"工事"_s, -1,
         [](QLineEdit& e) {
             QInputMethodEvent composing(u"ばしょめい"_s, {});
             QApplication::sendEvent(&e, &composing);
             QInputMethodEvent committed;
             committed.setCommitString(u"場所名"_s);
             QApplication::sendEvent(&e, &committed);
         },
         u"工事場所名"_s},
        {"a composition where nothing fits", 4, u"工事"_s, -1,
         [](QLineEdit& e) {
             QInputMethodEvent committed;
             committed.setCommitString(u"場"_s);
             QApplication::sendEvent(&e, &committed);
         },
         u"工事"_s},
        {"typed keys past the room are dropped", 5, u"工事"_s, -1,
         [](QLineEdit& e) { QTest::keyClicks(&e, u"xyz"_s); }, u"工事x"_s},
        {"a full-width character in one byte of room is dropped", 5, u"工事x"_s, -1,
         [](QLineEdit& e) {
             QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, u"場"_s);
             QApplication::sendEvent(&e, &typed);
         },
         u"工事x"_s},
        {"half-width katakana of exactly the room", 8, QString(), -1, pasting(u"ｺｳｼﾞﾒｲﾃｽ"_s),
         u"ｺｳｼﾞﾒｲﾃｽ"_s},
        {"a selection replaced by what fits", 8, u"工事名"_s, -1,
         [](QLineEdit& e) {
             e.setSelection(1, 1);
             QApplication::clipboard()->setText(u"事務所"_s);
             e.paste();
         },
         u"工事務名"_s},
        {"a text beyond its room is shown whole and may be shortened", 4, u"工事名"_s, -1,
         [](QLineEdit& e) { QTest::keyClick(&e, Qt::Key_Backspace); }, u"工事"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit edit;
        GuardCp932(&edit, c.room);
        edit.setText(c.before);
        EXPECT_EQ(edit.text(), c.before);
        edit.setCursorPosition(c.caret < 0 ? int(c.before.size()) : c.caret);
        MessageScript script;
        c.change(edit);
        EXPECT_EQ(edit.text(), c.after);
        EXPECT_TRUE(shownAfterEvents(script).isEmpty());
    }
}

// After a cut, typing goes on where the cut text ends; a field without room takes any length.
TEST(Cp932Entry, TypingGoesOnWhereACutTextEnds) {
    QLineEdit edit;
    GuardCp932(&edit, 6);
    edit.setText(u"ab"_s);
    edit.setCursorPosition(1);
    QApplication::clipboard()->setText(u"工事名"_s);
    edit.paste();
    EXPECT_EQ(edit.text(), u"a工事b"_s);
    EXPECT_EQ(edit.cursorPosition(), 3);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, u"x"_s);
    EXPECT_EQ(edit.text(), u"a工xb"_s);
    QLineEdit unlimited;
    GuardCp932(&unlimited);
    QApplication::clipboard()->setText(QString(200, QChar(u'工')));
    unlimited.paste();
    EXPECT_EQ(unlimited.text().size(), 200);
}

// A half-width field takes full-width letters, digits and signs, and what an input method in
// kana mode makes of the hyphen and point keys, as their ASCII forms.
TEST(Cp932Entry, AHalfWidthFieldTakesFullWidthCharactersAsAscii) {
    const std::pair<QString, QString> cases[] = {
        {u"２３１－０００１"_s, u"231-0001"_s},
        {u"２３１ー０００１"_s, u"231-0001"_s},
        {u"ｔａｒｏ＠ｅｘ．ｊｐ"_s, u"taro@ex.jp"_s},
        {u"ｔａｒｏ＠ｅｘ。ｊｐ"_s, u"taro@ex.jp"_s},
        {u"横浜"_s, u"横浜"_s},
    };
    for (const auto& [in, out] : cases) {
        QLineEdit edit;
        GuardHalfWidth(&edit, [] { return 32; });
        QApplication::clipboard()->setText(in);
        edit.paste();
        EXPECT_EQ(edit.text(), out) << in.toStdString();
        QLineEdit composed;
        GuardHalfWidth(&composed, [] { return 32; });
        QInputMethodEvent committed;
        committed.setCommitString(in);
        QApplication::sendEvent(&composed, &committed);
        EXPECT_EQ(composed.text(), out) << in.toStdString();
    }
}

// What a paste, the menus' paste, the edit's own menu or a composition brings beyond the room is
// cut before it reaches the edit: the edit stays modified, and Ctrl+Z takes a paste back alone.
TEST(Cp932Entry, WhatIsCutOnTheWayInStaysAnEditThatUndoTakesBack) {
    const QString forty(40, QChar(u'あ'));
    const auto clip = [forty] { QApplication::clipboard()->setText(forty); };
    const struct {
        const char* name;
        std::function<void(QLineEdit&)> bring;
        bool ownStep;  // taken back alone by Ctrl+Z
    } cases[] = {
        {"Ctrl+V", [&](QLineEdit& e) { clip(), typeKey(&e, Qt::Key_V, Qt::ControlModifier); },
         true},
        {"the menus' paste", [&](QLineEdit& e) { clip(), PasteInto(&e); }, true},
        {"the edit's own menu",
         [&](QLineEdit& e) {
             clip();
             QContextMenuEvent menuAsked(QContextMenuEvent::Keyboard, {2, 2}, e.mapToGlobal(QPoint(2, 2)));
             QApplication::sendEvent(&e, &menuAsked);
             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
             ASSERT_TRUE(menu);
             QAction* paste = PasteAction(menu);
             ASSERT_TRUE(paste);
             paste->trigger();
             menu->close();
         },
         true},
        {"a composition", [&](QLineEdit& e) { ComposeAndCommit(&e, forty); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit edit;
        GuardCp932(&edit, 64);
        typeText(&edit, u"abc"_s);
        c.bring(edit);
        EXPECT_EQ(edit.text(), u"abc"_s + QString(30, QChar(u'あ')));
        EXPECT_TRUE(edit.isModified());
        EXPECT_TRUE(edit.isUndoAvailable());
        if (!c.ownStep) continue;
        typeKey(&edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(edit.text(), u"abc"_s);
        // Typing after the paste is a step of its own again.
        typeKey(&edit, Qt::Key_Y, Qt::ControlModifier);
        typeText(&edit, u"x"_s);
        typeKey(&edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(edit.text(), u"abc"_s + QString(30, QChar(u'あ')));
    }
}

// A half-width field turns what comes in, never what it held: a stored wave dash and yen sign
// stay through an edit beside them.
TEST(Cp932Entry, AHalfWidthFieldTurnsOnlyWhatComesIn) {
    QLineEdit edit;
    GuardHalfWidth(&edit, [] { return 32; });
    edit.setText(u"03 1234～5678￥"_s);
    ASSERT_TRUE(clickKeyboardInto(&edit));
    typeKey(&edit, Qt::Key_End);
    typeKey(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), u"03 1234～5678"_s);
    QApplication::clipboard()->setText(u"－１"_s);
    typeKey(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), u"03 1234～5678-1"_s);
    EXPECT_TRUE(edit.isModified());
    typeKey(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), u"03 1234～5678"_s);
}

TEST(Cp932Entry, MemoTextsKeepTheirLineBreaksAsCrLf) {
    const std::pair<QString, QString> cases[] = {
        {u"a\nb"_s, u"a\r\nb"_s},
        {u"a\r\nb\rc"_s, u"a\r\nb\r\nc"_s},
        {u"\tx\u0000y\u001Bz"_s, u"\txyz"_s},
        {u"a\u2028b"_s, u"a\r\nb"_s},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MemoText(in), out) << in.toStdString();
}

}  // namespace qe::test
