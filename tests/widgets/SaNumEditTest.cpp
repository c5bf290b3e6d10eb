// The numeric edit: what an assigned or typed text becomes, how it shows, undo, the clipboard
// and its menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>

#include "support/QtPrint.h"
#include "widgets/SaNumEdit.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Counts the change signals of an edit.
struct Spy {
    // The connection holds this object's address and is not undone here, so a Spy must not be
    // copied or moved, and the edit must raise no change once the Spy is gone.
    explicit Spy(TSaNumEdit* e) {
        QObject::connect(e, &TSaNumEdit::changed, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

// One row of the cleaning table: the text assigned, the decimal limit set before it, and the exact
// text the edit must hold afterwards.
struct TextCase {
    const char16_t* in;
    int decimals;
    const char16_t* out;
};
// Extra decimals are cut, not rounded: 1.23456 with three decimals gives 1.234, where rounding
// would give 1.235. Ten integer digits lose the tenth in the first row, but with a decimal part
// behind them the result is empty. Full-width digits are not accepted on this path.
const TextCase kTexts[] = {
    {u"-1234567890", 3, u"-123456789"},
    {u"1,234x5", 3, u"1234"},
    {u"007", 3, u"7"},
    {u".5", 3, u"0.5"},
    {u"000", 3, u"0"},
    {u"１２", 3, u""},
    {u"12.5", 0, u"12"},
    {u"1.23456", 3, u"1.234"},
    {u"12-3", 3, u"12"},
    {u"1234567890.5", 3, u""},
    {u"-0.50", 3, u"-0.50"},
    {u"1.2.3", 3, u"1.2"},
};

TEST(SaNumEdit, AnAssignedTextIsCleanedToTheLimits) {
    // Each row gets a fresh edit, so neither text nor limit carries over. The Spy is attached
    // after the limit is set and so counts only what the assignment raises, which must be nothing.
    for (const TextCase& c : kTexts) {
        TSaNumEdit e;
        e.SetDecimalLength(c.decimals);
        Spy spy(&e);
        e.SetText(QString::fromUtf16(c.in));
        EXPECT_EQ(e.Text(), QString::fromUtf16(c.out)) << QString::fromUtf16(c.in).toStdString();
        EXPECT_EQ(spy.count(), 0);
    }
}

TEST(SaNumEdit, TheDisplayGroupsThousandsAndPadsFixedDecimals) {
    TSaNumEdit e;
    e.SetText(u"1234567"_s);
    EXPECT_EQ(e.ValText(), u"1,234,567"_s);
    e.SetComma(false);
    EXPECT_EQ(e.ValText(), u"1234567"_s);
    e.SetDecimalLength(2);
    e.SetDecimalFixed(true);
    e.SetText(u"5"_s);
    EXPECT_EQ(e.ValText(), u"5.00"_s);
    e.SetLeftMark(u"¥"_s);
    e.SetRightMark(u"円"_s);
    EXPECT_EQ(e.ValText(), u"¥5.00円"_s);
    e.SetText(QString());
    EXPECT_EQ(e.ValText(), u"¥0.00円"_s);  // a fixed form shows 0 for an empty number
    e.SetDecimalFixed(false);
    EXPECT_EQ(e.ValText(), QString());  // marks only beside a number
}

// Delivers the key press directly and synchronously, so the edit needs neither focus nor a visible
// window, and the result can be checked on the next line.
void press(TSaNumEdit& e, int key, const QString& text = {},
           Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent ev(QEvent::KeyPress, key, m, text);
    QApplication::sendEvent(&e, &ev);
}
void type(TSaNumEdit& e, const QString& text) {
    // Qt's key codes for ASCII letters are those of the capitals, so x is sent as the key X while
    // the text stays lower case.
    for (QChar c : text) press(e, c.toUpper().unicode(), QString(c));
}

TEST(SaNumEdit, TypedKeysKeepAValidNumberWithinItsLimits) {
    TSaNumEdit e;
    Spy spy(&e);
    // The two leading zeros vanish once 1 follows, so ten keys leave eight digits and room for
    // exactly one more.
    type(e, u"0012345678"_s);
    EXPECT_EQ(e.Text(), u"12345678"_s);
    type(e, u"9"_s);
    type(e, u"1"_s);  // a tenth integer digit is refused
    EXPECT_EQ(e.Text(), u"123456789"_s);
    // The point and 123 are taken; 4 exceeds the three decimals and x is no digit.
    type(e, u".1234x"_s);
    EXPECT_EQ(e.Text(), u"123456789.123"_s);
    EXPECT_TRUE(e.Modified);
    // Taken after the refused keys, so the later comparison measures the sign key alone: one
    // change for each of its two presses.
    const int accepted = spy.count();
    type(e, u"-"_s);
    EXPECT_EQ(e.Text(), u"-123456789.123"_s);
    type(e, u"-"_s);  // the key toggles the sign
    EXPECT_EQ(e.Text(), u"123456789.123"_s);
    EXPECT_EQ(spy.count(), accepted + 2);

    TSaNumEdit whole;
    whole.SetDecimalLength(0);
    // Typing differs from assigning here: the refused point does not stop the 5, so the keys give
    // 125, while assigning 12.5 with no decimals gives 12.
    type(whole, u"12.5"_s);
    EXPECT_EQ(whole.Text(), u"125"_s);  // the point was refused
    TSaNumEdit point;
    type(point, u"."_s);
    EXPECT_EQ(point.Text(), u"0."_s);
}

TEST(SaNumEdit, TheNumberMustFitTheVisibleWidth) {
    TSaNumEdit e;
    e.resize(40, e.height());
    type(e, u"123456789"_s);
    EXPECT_LT(e.Text().size(), 9);
    EXPECT_FALSE(e.Text().isEmpty());
    // The limit applies to the displayed form, commas included: its advance plus 1 may take at
    // most 32 of the 40 pixels. How many digits fit depends on the font, so no exact text is
    // expected.
    EXPECT_LE(e.fontMetrics().horizontalAdvance(e.ValText()) + 1, 40 - 4 - 4);
}

TEST(SaNumEdit, BackspaceTakesTheLastCharacterOrASelectedNumber) {
    TSaNumEdit e;
    e.SetText(u"12.5"_s);
    Spy spy(&e);
    press(e, Qt::Key_Backspace, u"\b"_s);
    EXPECT_EQ(e.Text(), u"12"_s);  // the point goes with the last decimal
    EXPECT_EQ(spy.count(), 1);
    e.SelectAll();
    press(e, Qt::Key_Backspace, u"\b"_s);
    EXPECT_EQ(e.Text(), QString());
    EXPECT_EQ(spy.count(), 1);  // clearing a selection raises no change
}

TEST(SaNumEdit, UndoSwapsSoThatASecondUndoRestores) {
    TSaNumEdit e;
    e.SetText(u"5"_s);
    type(e, u"3"_s);
    ASSERT_EQ(e.Text(), u"53"_s);
    e.Undo();
    EXPECT_EQ(e.Text(), u"5"_s);
    EXPECT_EQ(e.SelLength(), e.ValText().size());  // undo selects all
    e.Undo();
    EXPECT_EQ(e.Text(), u"53"_s);
    // With the saved text dropped, Undo has nothing to swap in and 53 stays.
    e.ClearUndo();
    e.Undo();
    EXPECT_EQ(e.Text(), u"53"_s);
}

TEST(SaNumEdit, ClipboardCommandsWorkOnTheWholeNumber) {
    TSaNumEdit e;
    e.SetText(u"1234.5"_s);
    e.CopyToClipboard();  // nothing selected: nothing copied
    // Known content, so the text found below can only come from the copy.
    QApplication::clipboard()->setText(u"old"_s);
    e.SelectAll();
    e.CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), u"1234.5"_s);
    // With this set, the copy takes the displayed form, comma included, instead of the plain
    // number.
    e.ImageCopy = true;
    e.CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), u"1,234.5"_s);
    Spy spy(&e);
    // The number is still selected from the copies above. Unlike Backspace on a selection, a cut
    // does raise a change.
    e.CutToClipboard();
    EXPECT_EQ(e.Text(), QString());
    EXPECT_EQ(spy.count(), 1);

    // Appended to 1 this reads 10,067abc and cleans to 10067; on its own its leading zeros go too,
    // leaving 67.
    QApplication::clipboard()->setText(u"0,067abc"_s);
    e.SetText(u"1"_s);
    e.PasteFromClipboard();  // appended, then cleaned
    EXPECT_EQ(e.Text(), u"10067"_s);
    e.SelectAll();
    e.PasteFromClipboard();  // a selected number is replaced
    EXPECT_EQ(e.Text(), u"67"_s);
    e.ReadOnly = true;
    e.SelectAll();
    press(e, Qt::Key_V, u"\x16"_s, Qt::ControlModifier);
    e.PasteFromClipboard();
    e.CutToClipboard();
    e.Undo();
    EXPECT_EQ(e.Text(), u"67"_s);  // read-only: nothing changes it
}

TEST(SaNumEdit, TheMenuEnablesWhatTheStateAllows) {
    TSaNumEdit e;
    QMenu* menu = e.ContextMenu();
    QStringList texts;
    for (QAction* a : menu->actions()) texts << (a->isSeparator() ? u"-"_s : a->text());
    EXPECT_EQ(texts, (QStringList{u"元に戻す(&U)"_s, u"-"_s, u"切り取り(&T)"_s, u"コピー(&C)"_s,
                                  u"貼り付け(&P)"_s, u"削除(&D)"_s, u"-"_s, u"すべて選択(&A)"_s}));
    auto enabled = [&] {
        // Raised by hand in place of opening the menu, so each call reads the enabled states for
        // the edit's present state.
        emit menu->aboutToShow();
        QStringList on;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isEnabled()) on << a->objectName();
        return on;
    };
    // The clipboard is shared with the other tests, and text left there could enable paste.
    QApplication::clipboard()->clear();
    EXPECT_EQ(enabled(), QStringList{});
    e.SetText(u"42"_s);
    EXPECT_EQ(enabled(), QStringList{u"selectAll"_s});
    e.SelectAll();
    QApplication::clipboard()->setText(u"7"_s);
    // Select all is off again once everything is selected, and undo stays off after mere
    // assignments.
    EXPECT_EQ(enabled(), (QStringList{u"cut"_s, u"copy"_s, u"paste"_s, u"delete"_s}));
    e.ReadOnly = true;
    EXPECT_EQ(enabled(), QStringList{u"copy"_s});
}

TEST(SaNumEdit, FullWidthDigitsFromTheInputMethodAreTakenAsAscii) {
    TSaNumEdit e;
    QInputMethodEvent ev;
    // Committed text arrives without key presses; its full-width sign, digits and point are
    // converted, whereas assigned full-width digits are dropped.
    ev.setCommitString(u"－１２．５"_s);
    QApplication::sendEvent(&e, &ev);
    EXPECT_EQ(e.Text(), u"-12.5"_s);
}

TEST(SaNumEdit, LeavingWithOnlyASignEmptiesTheNumber) {
    for (bool minusOnly : {false, true}) {
        QWidget form;
        auto* e = new TSaNumEdit(&form);
        auto* other = new TSaNumEdit(&form);
        if (minusOnly) e->Options |= TSaNumEdit::eoMinusOnly;
        form.show();
        e->setFocus();
        type(*e, u"-"_s);
        EXPECT_EQ(e->Text(), u"-"_s);
        // Sent directly, so the check does not depend on the window system moving the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(e, &out);
        EXPECT_EQ(e->Text(), minusOnly ? u"-"_s : QString());
        (void)other;
    }
}

}  // namespace
