// A long memo is shown from its beginning while the whole of it is built beside the window; the
// text it ends with is the one a plain setting gives, and nothing the user types goes astray.
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "EditorFixture.h"
#include "db/Field.h"
#include "editor/DBControls.h"

namespace qe::test {

namespace {

QString lines(int count, const QString& head, const QString& end) {
    QString text;
    for (int i = 0; i < count; ++i) text += head + QString::number(i) + QString(90, u'x') + end;
    return text;
}

void storeMemo(TFrmMis* w, const QString& text) {
    db::Table& mem = w->TblMem();
    mem.Edit();
    mem.FieldByName(u"fMemo"_s).SetAsString(text);
    mem.Post();
}

bool waitFilled(TDBMemo* memo) {
    return QTest::qWaitFor([memo] { return !memo->Filling(); }, 10000);
}

}  // namespace

TEST_F(EditorTest, ALongMemoEndsAsThePlainSettingLaysItOut) {
    struct Case {
        const char* name;
        QString text;
        bool laidInLater;
    };
    const Case cases[] = {
        {"CR LF lines", lines(4000, u"打合せ "_s, u"\r\n"_s), true},
        {"LF lines, emoji, blank runs", lines(3000, u"🎉 "_s, u"\n\n\n"_s) + u"🎉"_s, true},
        {"one line ending CR LF on each piece's edge",
         QString(64 * 1024 - 2, u'a') + u"\r\n"_s + QString(1024 * 1024, u'b') + u"\r\n"_s + u"c"_s,
         true},
        {"CR alone ends the lines", lines(4000, u"行 "_s, u"\r"_s), false},
        {"short", u"メモ\r\n二行目"_s, false},
    };
    TFrmMis* w = NewEstimate();
    TDBMemo* memo = w->DBMemo1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeMemo(w, c.text);
        w->MarkSaved();
        w->ClearEditFlags();
        QPlainTextEdit plain;
        plain.setPlainText(c.text);
        EXPECT_EQ(memo->Filling(), c.laidInLater);
        if (c.laidInLater) {
            EXPECT_LT(memo->document()->characterCount(), plain.document()->characterCount());
        }
        ASSERT_TRUE(waitFilled(memo));
        EXPECT_EQ(memo->toPlainText(), plain.toPlainText());
        EXPECT_EQ(memo->blockCount(), plain.blockCount());
        EXPECT_EQ(memo->textCursor().position(), 0);
        // Laying the text in is no edit.
        EXPECT_FALSE(memo->document()->isUndoAvailable());
        EXPECT_FALSE(memo->document()->isModified());
        EXPECT_FALSE(w->TblMem().Editing());
        EXPECT_FALSE(w->SaveFlg());
        EXPECT_TRUE(memo->UpdateRecord());
        EXPECT_EQ(w->TblMem().FieldByName(u"fMemo"_s).AsString(), c.text);
    }
}

TEST_F(EditorTest, WhatIsTypedIntoAMemoStillBeingLaidInGoesWhereTheUserPutIt) {
    TFrmMis* w = NewEstimate();
    TDBMemo* memo = w->DBMemo1;
    const QString text = lines(5000, u"記録 "_s, u"\n"_s);

    // At the end: after the whole text, not after what was shown so far.
    storeMemo(w, text);
    ASSERT_TRUE(memo->Filling());
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, u"Z"_s);
    EXPECT_FALSE(memo->Filling());
    EXPECT_EQ(memo->toPlainText(), text + u"Z"_s);
    EXPECT_TRUE(memo->document()->isUndoAvailable());
    ASSERT_TRUE(memo->UpdateRecord());
    w->TblMem().Post();
    // Stored with its line breaks as the file holds them.
    EXPECT_EQ(w->TblMem().FieldByName(u"fMemo"_s).AsString(),
              QString(text + u"Z"_s).replace(u"\n"_s, u"\r\n"_s));

    // Select all from the menu, with the memo in focus while another text is laid in.
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    memo->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([memo] { return memo->hasFocus(); }, 5000));
    const QString other = lines(5000, u"別 "_s, u"\n"_s);
    storeMemo(w, other);
    ASSERT_TRUE(memo->Filling());
    w->SelectAll1Click();
    EXPECT_FALSE(memo->Filling());
    EXPECT_EQ(memo->textCursor().selectedText().size(), other.size());

    // Another text while one is laid in: nothing of the first follows.
    storeMemo(w, text);
    ASSERT_TRUE(memo->Filling());
    storeMemo(w, u"短いメモ"_s);
    EXPECT_FALSE(memo->Filling());
    // The stopped worker said it ended before it was let go: that word is handled here.
    QCoreApplication::processEvents();
    EXPECT_EQ(memo->toPlainText(), u"短いメモ"_s);
}

TEST_F(EditorTest, AMemoBuiltWholeBesideTheWindowKeepsWhatWasSetOnItsBeginning) {
    TFrmMis* w = NewEstimate();
    TDBMemo* memo = w->DBMemo1;
    QFont font(u"IPAGothic"_s);
    font.setPointSize(13);
    memo->setFont(font);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QString text = lines(6000, u"打合せ "_s, u"\r\n"_s);
    storeMemo(w, text);
    w->MarkSaved();
    w->ClearEditFlags();
    ASSERT_TRUE(memo->Filling());
    const QTextDocument* beginning = memo->document();
    const QFont shownFont = beginning->defaultFont();
    // A part of the beginning chosen by the program, then scrolled, before the whole is in.
    QTextCursor part(memo->document());
    part.setPosition(120);
    part.setPosition(150, QTextCursor::KeepAnchor);
    memo->setTextCursor(part);
    memo->verticalScrollBar()->setValue(40);
    memo->horizontalScrollBar()->setValue(30);

    ASSERT_TRUE(waitFilled(memo));
    QPlainTextEdit plain;
    plain.setPlainText(text);
    EXPECT_NE(memo->document(), beginning);
    EXPECT_EQ(memo->toPlainText(), plain.toPlainText());
    EXPECT_EQ(memo->blockCount(), plain.blockCount());
    EXPECT_EQ(memo->document()->defaultFont(), shownFont);
    EXPECT_EQ(memo->document()->defaultTextOption().wrapMode(), QTextOption::NoWrap);
    EXPECT_EQ(memo->textCursor().anchor(), 120);
    EXPECT_EQ(memo->textCursor().position(), 150);
    EXPECT_EQ(memo->verticalScrollBar()->value(), 40);
    EXPECT_EQ(memo->horizontalScrollBar()->value(), 30);
    EXPECT_FALSE(memo->document()->isModified());
    EXPECT_FALSE(memo->document()->isUndoAvailable());
    EXPECT_FALSE(w->TblMem().Editing());
    EXPECT_FALSE(w->SaveFlg());

    // The whole text is the user's to change and take back.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, u"Z"_s);
    EXPECT_EQ(memo->toPlainText(), plain.toPlainText() + u"Z"_s);
    memo->undo();
    EXPECT_EQ(memo->toPlainText(), plain.toPlainText());

    // A window closed while its memo is built takes the build with it.
    TFrmMis* other = NewEstimate();
    QPointer<TDBMemo> building = other->DBMemo1;
    storeMemo(other, text);
    ASSERT_TRUE(building->Filling());
    delete other;
    EXPECT_TRUE(building.isNull());
    QCoreApplication::processEvents();
    EXPECT_EQ(memo->toPlainText(), plain.toPlainText());
}

}  // namespace qe::test
