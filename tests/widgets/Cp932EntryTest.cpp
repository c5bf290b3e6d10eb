#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "support/InputMethod.h"
#include "support/JapaneseQt.h"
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

// A line edit in a shown window whose commands have the clipboard and undo keys, as the
// estimate window's have, with Qt's texts in Japanese, as in the program.
struct EditInWindow {
    JapaneseQt japanese;
    QWidget window;
    QLineEdit* edit = new QLineEdit(&window);
    std::vector<std::unique_ptr<QAction>> commands;

    EditInWindow() {
        for (const auto key : {QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Cut,
                               QKeySequence::Copy}) {
            commands.push_back(std::make_unique<QAction>());
            commands.back()->setShortcut(key);
            window.addAction(commands.back().get());
        }
        window.resize(300, 40);
        edit->resize(300, 30);
        window.show();
    }
    ~EditInWindow() {
        if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
        for (auto& c : commands) window.removeAction(c.get());
    }
    // The edit's own menu, as a right click opens it.
    QMenu* openOwnMenu() {
        return clickKeyboardInto(edit) ? openContextMenu(edit) : nullptr;
    }
};

// The label of the menu's item whose label begins as `label` does, as the menu shows it.
QString menuItem(const QMenu& menu, const QString& label) {
    for (const QAction* a : menu.actions())
        if (a->text().startsWith(label)) return a->text();
    return {};
}

// A clipboard owner that answers one request for its text once armed, as a tool that serves one
// paste does; `reads` counts the requests.
class AnswersOnce : public QMimeData {
  public:
    explicit AnswersOnce(QString text) : mText(std::move(text)) {}
    void arm() { reads = 0; }
    QStringList formats() const override { return {u"text/plain"_s}; }
    bool hasFormat(const QString& type) const override { return type == u"text/plain"_s; }
    mutable int reads = 0;

  protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        if (type != u"text/plain"_s) return {};
        return ++reads == 1 ? mText : QString();
    }

  private:
    QString mText;
};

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
// The edit stands in a window whose commands have the clipboard keys, with Qt's texts in
// Japanese, as in the program: its own menu then names no shortcut beside 貼り付け(P).
TEST(Cp932Entry, WhatIsCutOnTheWayInStaysAnEditThatUndoTakesBack) {
    const QString forty(40, QChar(u'あ'));
    const auto clip = [forty] { QApplication::clipboard()->setText(forty); };
    const struct {
        const char* name;
        std::function<void(EditInWindow&)> bring;
        bool ownStep;  // taken back alone by Ctrl+Z
    } cases[] = {
        {"Ctrl+V", [&](EditInWindow& w) { clip(), typeKey(w.edit, Qt::Key_V, Qt::ControlModifier); },
         true},
        {"the menus' paste", [&](EditInWindow& w) { clip(), PasteInto(w.edit); }, true},
        {"the edit's own menu",
         [&](EditInWindow& w) {
             clip();
             QMenu* menu = w.openOwnMenu();
             ASSERT_TRUE(menu);
             EXPECT_EQ(menuItem(*menu, u"貼り付け(&P)"_s), u"貼り付け(&P)"_s);
             pressKey(Qt::Key_P);
         },
         true},
        {"a composition", [&](EditInWindow& w) { ComposeAndCommit(w.edit, forty); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditInWindow w;
        GuardCp932(w.edit, 64);
        typeText(w.edit, u"abc"_s);
        c.bring(w);
        EXPECT_EQ(w.edit->text(), u"abc"_s + QString(30, QChar(u'あ')));
        EXPECT_TRUE(w.edit->isModified());
        EXPECT_TRUE(w.edit->isUndoAvailable());
        if (!c.ownStep) continue;
        typeKey(w.edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(w.edit->text(), u"abc"_s);
        // Typing after the paste is a step of its own again.
        typeKey(w.edit, Qt::Key_Y, Qt::ControlModifier);
        typeText(w.edit, u"x"_s);
        typeKey(w.edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(w.edit->text(), u"abc"_s + QString(30, QChar(u'あ')));
    }
}

// A paste reads what it brings once and puts in just that, whole or cut: an owner that answers
// once (a clipboard tool that serves one request) still gives its text, over the selection.
TEST(Cp932Entry, APasteReadsWhatItBringsOnce) {
    const struct {
        const char* name;
        std::function<void(EditInWindow&, AnswersOnce&)> bring;
    } cases[] = {
        {"Ctrl+V",
         [](EditInWindow& w, AnswersOnce&) { typeKey(w.edit, Qt::Key_V, Qt::ControlModifier); }},
        {"the menus' paste", [](EditInWindow& w, AnswersOnce&) { PasteInto(w.edit); }},
        {"the edit's own menu",
         [](EditInWindow& w, AnswersOnce& owner) {
             const int selected = int(w.edit->selectedText().size());
             ASSERT_TRUE(w.openOwnMenu());
             owner.arm();  // the menu asked whether there is text; the paste reads it
             EXPECT_EQ(w.edit->selectedText().size(), selected);
             pressKey(Qt::Key_P);
         }},
    };
    for (const auto& c : cases) {
        for (const int room : {0, 4}) {
            SCOPED_TRACE(c.name + std::string(room ? ", cut to a room of 4" : ""));
            EditInWindow w;
            GuardCp932(w.edit, room);
            typeText(w.edit, u"xabc"_s);
            w.edit->setSelection(1, 3);
            auto* owner = new AnswersOnce(u"QQQQ"_s);
            QApplication::clipboard()->setMimeData(owner);
            owner->arm();
            c.bring(w, *owner);
            EXPECT_EQ(w.edit->text(), room ? u"xQQQ"_s : u"xQQQQ"_s);
            EXPECT_EQ(owner->reads, 1);
            typeKey(w.edit, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(w.edit->text(), u"xabc"_s);
        }
    }
}

// A drop brings its text once; one of which nothing fits is refused, so that a source that moves
// its text keeps it. Qt hands a drop on only within a drag of its own, which a test cannot
// start: the drop goes to the edit's filters as Qt hands it on.
TEST(Cp932Entry, ADropOfWhichNothingFitsIsRefused) {
    EditInWindow w;
    GuardCp932(w.edit, 6);
    typeText(w.edit, u"ab"_s);
    QObject* rule = const_cast<QValidator*>(w.edit->validator());
    const auto drop = [&](const QString& text) {
        AnswersOnce data(text);
        data.arm();
        QDropEvent e(QPointF(w.edit->width() - 2, 5), Qt::CopyAction | Qt::MoveAction, &data,
                     Qt::LeftButton, Qt::NoModifier);
        e.ignore();
        EXPECT_TRUE(rule->eventFilter(w.edit, &e));
        EXPECT_EQ(data.reads, 1);
        return e.isAccepted();
    };
    EXPECT_TRUE(drop(u"cdefgh"_s));
    EXPECT_EQ(w.edit->text(), u"abcdef"_s);
    EXPECT_FALSE(drop(u"x"_s));
    EXPECT_EQ(w.edit->text(), u"abcdef"_s);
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

// An editable combo box hands its keys, its menu and what an input method brings to its edit
// directly, past the edit's filters: the rule holds there as in a line edit.
TEST(Cp932Entry, AnEditableComboBoxTakesWhatArrivesAsItsEditDoes) {
    JapaneseQt japanese;
    QWidget window;
    auto* box = new QComboBox(&window);
    box->setEditable(true);
    QLineEdit* edit = box->lineEdit();
    GuardCp932(edit, 4);
    window.show();
    typeText(box, u"ab"_s);
    QApplication::clipboard()->setText(u"cdefgh"_s);
    typeKey(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), u"abcd"_s);
    EXPECT_TRUE(edit->isModified());
    typeKey(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), u"ab"_s);
    ComposeAndCommit(box, u"あい"_s);
    EXPECT_EQ(edit->text(), u"abあ"_s);
    ASSERT_TRUE(openContextMenu(box));
    pressKey(Qt::Key_U);  // 元に戻す(U)
    EXPECT_EQ(edit->text(), u"ab"_s);
}

// An undo or a redo gives back the text as it was: a stored wave dash and yen sign come back
// as they were, however the undo is asked for, and the rest of the undo stays.
TEST(Cp932Entry, AnUndoInAHalfWidthFieldGivesBackTheTextAsItWas) {
    const QString stored = u"03 1234～5678￥"_s;
    const struct {
        const char* name;
        std::function<void(EditInWindow&)> undo, redo;
    } ways[] = {
        {"keys", [](EditInWindow& w) { typeKey(w.edit, Qt::Key_Z, Qt::ControlModifier); },
         [](EditInWindow& w) {
             typeKey(w.edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"the menus", [](EditInWindow& w) { UndoIn(w.edit); },
         [](EditInWindow& w) { RedoIn(w.edit); }},
        {"the edit's own menu",
         [](EditInWindow& w) {
             ASSERT_TRUE(w.openOwnMenu());
             pressKey(Qt::Key_U);
         },
         [](EditInWindow& w) {
             ASSERT_TRUE(w.openOwnMenu());
             pressKey(Qt::Key_R);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        EditInWindow w;
        GuardHalfWidth(w.edit, [] { return 15; });
        w.edit->setText(stored);
        typeKey(w.edit, Qt::Key_End);
        typeKey(w.edit, Qt::Key_Backspace);
        for (int i = 0; i < 4; ++i) typeKey(w.edit, Qt::Key_Left);
        typeKey(w.edit, Qt::Key_Backspace);
        ASSERT_EQ(w.edit->text(), u"03 12345678"_s);
        way.undo(w);
        EXPECT_EQ(w.edit->text(), u"03 1234～5678"_s);
        way.undo(w);
        EXPECT_EQ(w.edit->text(), stored);
        way.redo(w);
        EXPECT_EQ(w.edit->text(), u"03 1234～5678"_s);
        way.redo(w);
        EXPECT_EQ(w.edit->text(), u"03 12345678"_s);
        way.undo(w);
        EXPECT_EQ(w.edit->text(), u"03 1234～5678"_s);
    }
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
