#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include "support/MessageScript.h"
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
