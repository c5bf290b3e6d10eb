/*
 * Cleans, formats and edits a decimal number held as plain text. Clean and StripLeadingZeros bring
 * a text into raw form, DisplayText makes the shown form from it, and the widget passes both its
 * typed and its programmatic changes through setRaw so that the two texts agree. Keys go to
 * keyDown first and then, character by character, to keyChar, which builds a candidate text and
 * checks it before accept stores it. Selection is one flag for the whole number, and undo is one
 * saved text that Undo swaps with the current one. Painting, mouse hits and the input method share
 * the rectangle that numberRect computes.
 */
#include "widgets/SaNumEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include "platform/NumberText.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::numedit {

namespace {

// Tests the ASCII range only. QChar::isDigit would also accept digits of other scripts, full-width
// ones included, and those would then get into the raw text.
bool asciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

// Reads from the start and stops at the first character that cannot continue a number, then
// applies the digit limits. With limits 9 and 3, "1,234.5678x" gives "1234.567".
QString Clean(QStringView text, const Limits& limits) {
    QString out;
    bool point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (asciiDigit(c)) {
            out += c;
        } else if (c == u',') {
            continue;
        } else if (c == u'.') {
            // With no decimals allowed the point ends the number, so "12.5" becomes "12" and not
            // "125". A second point ends it too.
            if (point || limits.decimalLength <= 0) break;
            point = true;
            out += c;
        } else if (c == u'-') {
            // The index is that of the input, so a minus counts only as the very first character:
            // "5-3" gives "5", and ",-5" gives an empty text.
            if (i != 0 || !limits.minus) break;
            out += c;
        } else {
            break;
        }
    }
    const bool sign = out.startsWith(u'-');
    const qsizetype dot = out.indexOf(u'.');
    if (dot >= 0) {
        const qsizetype decimals = out.size() - dot - 1;
        // Extra decimals are cut, not rounded: "1.2399" with three decimals has four, loses one
        // and becomes "1.239".
        if (decimals > limits.decimalLength) out.chop(decimals - limits.decimalLength);
        // With a point present, too many integer digits empty the text, since cutting digits
        // before the point would change the number's size. Without a point the branch below keeps
        // the leading digits: at a limit of 3, "12345.6" gives an empty text and "12345" gives
        // "123".
        if (dot - (sign ? 1 : 0) > limits.integerLength) out.clear();
    } else {
        const qsizetype digits = out.size() - (sign ? 1 : 0);
        if (digits > limits.integerLength)
            out.truncate((sign ? 1 : 0) + std::max(0, limits.integerLength));
    }
    return out;
}

// Splits off the sign and the part from the point on, so only integer zeros are touched: "-007.50"
// is taken as "-", "007" and ".50" and comes back as "-7.50".
QString StripLeadingZeros(const QString& raw) {
    const bool sign = raw.startsWith(u'-');
    QString body = sign ? raw.mid(1) : raw;
    const qsizetype dot = body.indexOf(u'.');
    QString integer = dot >= 0 ? body.left(dot) : body;
    const QString rest = dot >= 0 ? body.mid(dot) : QString();
    const bool hadDigits = !integer.isEmpty();
    while (integer.startsWith(u'0')) integer.remove(0, 1);
    // One zero is put back when the integer part was all zeros or when the point came first. A
    // lone "-" or an empty text meets neither condition and stays as it is, which lets the user
    // type the sign first.
    if ((hadDigits && integer.isEmpty()) || (!hadDigits && dot == 0)) integer = u"0"_s;
    return (sign ? u"-"_s : QString()) + integer + rest;
}

// Expects raw text without separators. With comma on and two fixed decimals, "-1234.5" becomes
// "-1,234.50"; the sign is set aside first so that it is not counted as a digit when grouping.
QString DisplayText(const QString& raw, const Display& d) {
    const bool sign = raw.startsWith(u'-');
    const QString body = sign ? raw.mid(1) : raw;
    const qsizetype dot = body.indexOf(u'.');
    QString integer = dot >= 0 ? body.left(dot) : body;
    QString point = dot >= 0 ? u"."_s : QString();
    QString decimals = dot >= 0 ? body.mid(dot + 1) : QString();
    // Working from the right keeps the positions still to come valid after each insertion:
    // "1234567" takes commas at 4 and then at 1. The test i > 0 keeps a three-digit number from
    // getting a leading comma.
    if (d.comma)
        for (qsizetype i = integer.size() - 3; i > 0; i -= 3) integer.insert(i, u',');
    // Cuts or pads the decimals to the exact length. At length 0 the point goes as well, so "1.5"
    // shows as "1" while the raw text keeps its decimal.
    if (d.decimalFixed) {
        decimals = decimals.left(std::max(0, d.decimalLength))
                       .leftJustified(std::max(0, d.decimalLength), u'0');
        point = d.decimalLength > 0 ? u"."_s : QString();
    }
    // With a fixed format an empty raw text still shows a zero, such as "0.000". An empty shown
    // text therefore implies an empty raw text, but not the other way round.
    if ((d.integerFixed || d.decimalFixed) && integer.isEmpty()) integer = u"0"_s;
    const QString number = (sign ? u"-"_s : QString()) + integer + point + decimals;
    return number.isEmpty() ? number : d.leftMark + number + d.rightMark;
}

}  // namespace qe::numedit

using namespace qe::numedit;

TSaNumEdit::TSaNumEdit(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    DisabledColor = palette().color(QPalette::Disabled, QPalette::Text);
    // The width has to be set before adjustHeight, which keeps the current width and replaces only
    // the height.
    resize(sizeHint());
    setRaw({});
    adjustHeight();
}

// ---- properties ----

void TSaNumEdit::SetText(const QString& text) {
    // Clean has to run first, because StripLeadingZeros relies on a leading sign, plain digits and
    // one point at most. Undo text and Modified are left alone, so a value set by the program does
    // not count as an edit.
    const QString raw = StripLeadingZeros(Clean(text, mLimits));
    if (raw == mText) return;
    setRaw(raw);
}

void TSaNumEdit::SetAlignment(Align a) {
    mAlign = a;
    update();
}
void TSaNumEdit::SetVertAlignment(VAlign a) {
    mVAlign = a;
    update();
}
void TSaNumEdit::SetAutoSize(bool on) {
    mAutoSize = on;
    adjustHeight();
}
void TSaNumEdit::SetBorderSingle(bool on) {
    mBorder = on;
    adjustHeight();
    update();
}
void TSaNumEdit::SetMargins(int top, int bottom, int left, int right) {
    if (top >= 0) mTop = top;
    if (bottom >= 0) mBottom = bottom;
    if (left >= 0) mLeft = left;
    if (right >= 0) mRight = right;
    adjustHeight();
    update();
}
// Display settings rebuild only the shown text from the raw number, so turning one off again
// brings back the earlier look without loss.
void TSaNumEdit::SetComma(bool on) {
    mDisplay.comma = on;
    setRaw(mText);
}
void TSaNumEdit::SetDecimalLength(int n) {
    if (n < 0) return;
    // The length is held twice, as a limit on the raw text and as the padding width of the
    // display, and both must change together. Lowering it cuts the raw text for good: "1.234" at
    // length 1 becomes "1.2" and stays so when the length is raised again.
    mLimits.decimalLength = mDisplay.decimalLength = n;
    reclean();
}
void TSaNumEdit::SetIntegerLength(int n) {
    if (n < 0) return;
    mLimits.integerLength = n;
    reclean();
}
void TSaNumEdit::SetDecimalFixed(bool on) {
    mDisplay.decimalFixed = on;
    setRaw(mText);
}
void TSaNumEdit::SetIntegerFixed(bool on) {
    mDisplay.integerFixed = on;
    setRaw(mText);
}
void TSaNumEdit::SetMinus(bool on) {
    // Forbidding the minus empties a field that holds a negative number, since Clean stops at the
    // sign: "-5" becomes an empty text, not "5".
    mLimits.minus = on;
    reclean();
}
void TSaNumEdit::SetLeftMark(const QString& mark) {
    mDisplay.leftMark = mark;
    setRaw(mText);
}
void TSaNumEdit::SetRightMark(const QString& mark) {
    mDisplay.rightMark = mark;
    setRaw(mText);
}

// Brings the current text under changed limits. It stores no undo text and emits no changed().
void TSaNumEdit::reclean() {
    setRaw(StripLeadingZeros(Clean(mText, mLimits)));
}

// The one place that assigns mText and mValText, which keeps the shown text in step with the raw
// one. Callers decide about undo, Modified and the signal.
void TSaNumEdit::setRaw(const QString& raw) {
    mText = raw;
    mValText = DisplayText(raw, mDisplay);
    update();
}

// Gives 1 even without a border, so fits still keeps two pixels off the width, whereas
// adjustHeight and numberRect test mBorder first and count nothing.
int TSaNumEdit::borderWidth() const {
    return mBorder ? 2 : 1;
}

void TSaNumEdit::adjustHeight() {
    if (!mAutoSize) return;
    // With a font height of 15, margins of 2 and the border on, this is 15 + 2 + 2 + 4 = 23.
    const int h = fontMetrics().height() + mTop + mBottom + (mBorder ? 2 * borderWidth() : 0);
    resize(width(), h);
}

void TSaNumEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) adjustHeight();
    QWidget::changeEvent(event);
}

// Measures the full shown text, marks and separators included, since one typed digit can also add
// a comma. At width 121 with default margins and border, 121 - 2 - 2 - 4 leaves 113 pixels. Only
// typed keys are tested; SetText and pasting are not.
bool TSaNumEdit::fits(const QString& raw) const {
    const int w = fontMetrics().horizontalAdvance(DisplayText(raw, mDisplay)) + 1;
    return w <= width() - mLeft - mRight - 2 * borderWidth();
}

// ---- changes ----

void TSaNumEdit::refuse() {
    if (ErrorBeep) QApplication::beep();
}

void TSaNumEdit::accept(const QString& raw) {
    // The old text must be saved before setRaw replaces it, and Modified is set before the signal
    // so that a slot already sees it as true.
    mUndo = mText;
    mCanUndo = true;
    setRaw(raw);
    Modified = true;
    emit changed();
}

// Can be undone, but resets Modified and emits nothing itself; CutToClipboard sends changed() on
// its own after calling it.
void TSaNumEdit::Clear() {
    mUndo = mText;
    mCanUndo = true;
    mSelected = false;
    setRaw({});
    Modified = false;
}

void TSaNumEdit::ClearSelection() {
    if (mSelected) Clear();
}

void TSaNumEdit::SelectAll() {
    mSelected = true;
    update();
}

void TSaNumEdit::ClearSelect() {
    mSelected = false;
    update();
}

void TSaNumEdit::CopyToClipboard() {
    if (!mSelected) return;
    // For the raw text "1234.5" with separators on, ImageCopy decides between "1,234.5" with its
    // marks and the plain "1234.5".
    QApplication::clipboard()->setText(ImageCopy ? mValText : mText);
}

void TSaNumEdit::CutToClipboard() {
    if (!mSelected) return;
    // Copying has to come first, because Clear drops both the text and the selection that the copy
    // depends on. A read-only field is still copied but not emptied.
    CopyToClipboard();
    if (ReadOnly) return;
    Clear();
    emit changed();
}

void TSaNumEdit::PasteFromClipboard() {
    if (ReadOnly) return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;
    mUndo = mText;
    mCanUndo = true;
    // Folding to half width must happen before Clean, which would stop at the first full-width
    // digit.
    const QString pasted = qe::HalfWidthNumberText(data->text());
    // Without a selection the pasted text goes at the end, and the joined text is cleaned as a
    // whole: "1.5" with ".2" pasted is read as "1.5.2" and stays "1.5".
    const QString joined = mSelected ? pasted : mText + pasted;
    mSelected = false;
    setRaw(StripLeadingZeros(Clean(joined, mLimits)));
    emit changed();
}

// Swaps the current and the saved text, so a second call redoes the first: from "123" with "12"
// saved it goes to "12", then back to "123". The result is selected, so the next digit typed
// replaces it.
void TSaNumEdit::Undo() {
    if (!mCanUndo || ReadOnly) return;
    const QString current = mText;
    setRaw(mUndo);
    mUndo = current;
    mSelected = true;
    emit changed();
}

void TSaNumEdit::ClearUndo() {
    mUndo.clear();
    mCanUndo = false;
}

// ---- keys ----

bool TSaNumEdit::keyDown(QKeyEvent& e) {
    // Masking leaves out the keypad modifier, so arrow keys on the keypad compare equal to the
    // plain ones. Returning true means the key is used up; false lets keyPressEvent go on to its
    // text.
    const Qt::KeyboardModifiers m = e.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const int key = e.key();
    if ((m == Qt::ShiftModifier && (key == Qt::Key_Left || key == Qt::Key_Right)) ||
        (m == Qt::ControlModifier && key == Qt::Key_A)) {
        SelectAll();
        return true;
    }
    if (m == Qt::ControlModifier && key == Qt::Key_C) {
        CopyToClipboard();
        return true;
    }
    if (m == Qt::NoModifier &&
        (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_End ||
         key == Qt::Key_Home || key == Qt::Key_Left || key == Qt::Key_Right)) {
        ClearSelect();
        return true;
    }
    // The key is used up even when no focus move takes place. A move needs ArrowFocusMove and the
    // option bit for that direction.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        ClearSelect();
        if (ArrowFocusMove) {
            if (key == Qt::Key_Up && (Options & eoArrowUp)) focusNextPrevChild(false);
            if (key == Qt::Key_Down && (Options & eoArrowDown)) focusNextPrevChild(true);
        }
        return true;
    }
    // Selecting, copying and moving stand above this line and so work in a read-only field; what
    // follows changes the text.
    if (ReadOnly) return false;
    if (m == Qt::ControlModifier && key == Qt::Key_V) {
        PasteFromClipboard();
        return true;
    }
    if (m == Qt::ControlModifier && key == Qt::Key_X) {
        CutToClipboard();
        return true;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        if (mSelected) {
            Clear();
        } else if (!mText.isEmpty()) {
            QString raw = mText;
            raw.chop(1);
            // A point left at the end goes together with its last decimal, so "1.5" becomes "1" in
            // one press.
            if (raw.endsWith(u'.')) raw.chop(1);
            accept(raw);
        }
        return true;
    }
    return false;
}

void TSaNumEdit::keyChar(QChar c) {
    if (ReadOnly) return;
    const int decimals = mLimits.decimalLength;
    if (c >= u'0' && c <= u'9') {
        // A selected number is replaced, so the new text starts from nothing. mSelected is cleared
        // only after the checks pass, which leaves selection and text untouched when the key is
        // refused.
        const QString base = mSelected ? QString() : mText;
        const bool sign = base.startsWith(u'-');
        const qsizetype dot = base.indexOf(u'.');
        // After a point only the decimals are counted: "1.234" has 5 - 1 - 1 = 3, so a further
        // digit is refused at a limit of 3. Otherwise the integer digits count without the sign.
        if (decimals > 0 && dot >= 0) {
            if (base.size() - dot - 1 >= decimals) return refuse();
        } else if (base.size() - (sign ? 1 : 0) >= mLimits.integerLength) {
            return refuse();
        }
        // Typing 5 after "0" gives "05" and so "5".
        const QString raw = StripLeadingZeros(base + c);
        if (!fits(raw)) return refuse();
        mSelected = false;
        accept(raw);
        return;
    }
    if (c == u'.') {
        if (decimals <= 0) return refuse();
        const QString base = mSelected ? QString() : mText;
        if (base.contains(u'.')) return refuse();
        // A point typed into an empty field becomes "0.", and after a lone minus "-0.".
        const QString raw = StripLeadingZeros(base + c);
        if (!fits(raw)) return refuse();
        mSelected = false;
        accept(raw);
        return;
    }
    if (c == u'-') {
        if (!mLimits.minus) return refuse();
        const QString base = mSelected ? QString() : mText;
        // The minus key toggles the sign wherever typing stands: "5" becomes "-5" and then "5"
        // again. Taking the sign away makes the text narrower, so that way needs no fits test.
        if (base.startsWith(u'-')) {
            mSelected = false;
            accept(base.mid(1));
            return;
        }
        const QString raw = u'-' + base;
        if (!fits(raw)) return refuse();
        mSelected = false;
        accept(raw);
        return;
    }
    if (c == u'\r' || c == u'\n') {
        if (EnterFocusMove)
            focusNextPrevChild(true);
        else
            refuse();
        return;
    }
    // Backspace and the clipboard shortcuts act on key-down; their characters pass silently.
    if (c.unicode() < 0x20) return;
    refuse();
}

void TSaNumEdit::keyPressEvent(QKeyEvent* event) {
    if (keyDown(*event)) return;
    const int key = event->key();
    // Both Enter keys are turned into one character, so that keyChar decides between moving the
    // focus and refusing.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter)) {
        keyChar(u'\r');
        return;
    }
    const QString text = event->text();
    // Keys without text, such as function keys, go to the base class, which ignores them so that
    // the parent can have them.
    if (text.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    for (QChar c : text) keyChar(c);
}

// Full-width digits, minus and full stop from the input method are taken as their ASCII forms.
void TSaNumEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Each character is accepted or refused by itself and each accepted one replaces the undo
    // text, so after "123" is committed into an empty field Undo goes back to "12".
    for (QChar c : qe::HalfWidthNumberText(event->commitString())) keyChar(c);
    event->accept();
}

QVariant TSaNumEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle) {
        // Reports the right edge of the number, where text is added, so the input method can place
        // its window there.
        const QRect r = numberRect();
        return QRect(r.right(), r.top(), 1, r.height());
    }
    if (query == Qt::ImHints) return int(inputMethodHints());
    return QWidget::inputMethodQuery(query);
}

// ---- focus and mouse ----

void TSaNumEdit::focusInEvent(QFocusEvent* event) {
    if (AutoSelect) mSelected = true;
    update();
    QWidget::focusInEvent(event);
}

void TSaNumEdit::focusOutEvent(QFocusEvent* event) {
    // A lone minus is no number, so it is dropped on leaving unless eoMinusOnly allows it. This
    // stores no undo text and emits no changed().
    if (mText == u"-"_s && !(Options & eoMinusOnly)) setRaw({});
    if (HideSelection) mSelected = false;
    update();
    QWidget::focusOutEvent(event);
}

void TSaNumEdit::mousePressEvent(QMouseEvent* event) {
    // The exchange reads and resets the flag in one step: the press passed on from a left double
    // click keeps the selection, and the next click clears it again.
    if (event->button() == Qt::LeftButton && !std::exchange(mPressAfterDouble, false)) {
        if (QApplication::activeWindow()) setFocus(Qt::MouseFocusReason);
        // Must follow setFocus, because focusInEvent selects the number when AutoSelect is on and
        // a single click is meant to end unselected.
        ClearSelect();
    }
    QWidget::mousePressEvent(event);
}

void TSaNumEdit::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        const QRect r = numberRect();
        const int x = event->position().toPoint().x();
        // Dragging over the number selects all of it; dragging off it again does not undo that.
        if (x >= r.left() && x <= r.right()) SelectAll();
    }
    QWidget::mouseMoveEvent(event);
}

void TSaNumEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    // QWidget's double-click handler calls mousePressEvent, which would clear the selection made
    // here; the flag tells it not to.
    mPressAfterDouble = true;
    SelectAll();
    QWidget::mouseDoubleClickEvent(event);
}

QMenu* TSaNumEdit::ContextMenu() {
    if (!mMenu) {
        // Built once and owned by the widget as its parent. The object names are the keys by which
        // the aboutToShow handler finds the items.
        mMenu = new QMenu(this);
        mMenu->addAction(u"元に戻す(&U)"_s, this, &TSaNumEdit::Undo)->setObjectName(u"undo"_s);
        mMenu->addSeparator();
        mMenu->addAction(u"切り取り(&T)"_s, this, &TSaNumEdit::CutToClipboard)
            ->setObjectName(u"cut"_s);
        mMenu->addAction(u"コピー(&C)"_s, this, &TSaNumEdit::CopyToClipboard)
            ->setObjectName(u"copy"_s);
        mMenu->addAction(u"貼り付け(&P)"_s, this, &TSaNumEdit::PasteFromClipboard)
            ->setObjectName(u"paste"_s);
        mMenu->addAction(u"削除(&D)"_s, this, &TSaNumEdit::ClearSelection)
            ->setObjectName(u"delete"_s);
        mMenu->addSeparator();
        mMenu->addAction(u"すべて選択(&A)"_s, this, &TSaNumEdit::SelectAll)
            ->setObjectName(u"selectAll"_s);
        connect(mMenu, &QMenu::aboutToShow, this, [this] {
            // Taking the focus can select the number through focusInEvent, so it comes before the
            // item states are worked out from mSelected.
            setFocus(Qt::PopupFocusReason);
            const QMimeData* data = QApplication::clipboard()->mimeData();
            const bool clip = data && data->hasText();
            auto set = [this](const char16_t* name, bool on) {
                // The lookup result is used without a null test, so these names must match the
                // object names given above.
                mMenu->findChild<QAction*>(QString::fromUtf16(name))->setEnabled(on);
            };
            set(u"undo", mCanUndo && !ReadOnly);
            set(u"cut", mSelected && !ReadOnly);
            set(u"copy", mSelected);
            set(u"paste", clip && !ReadOnly);
            set(u"delete", mSelected && !ReadOnly);
            set(u"selectAll", !mSelected && !mText.isEmpty());
        });
    }
    return mMenu;
}

void TSaNumEdit::contextMenuEvent(QContextMenuEvent* event) {
    if (contextMenuPolicy() != Qt::DefaultContextMenu) return;
    ContextMenu()->exec(event->globalPos());
}

// ---- painting ----

QString TSaNumEdit::widestText() const {
    // Gives the width to reserve for fixed formats: with limits 9 and 3, both parts fixed, commas
    // and minus on, it is "-000,000,000.000". With neither part fixed it is empty and the number's
    // own width counts.
    QString widest;
    if (mDisplay.integerFixed) {
        QString digits(std::max(1, mLimits.integerLength), u'0');
        if (mDisplay.comma)
            for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
        widest = (mLimits.minus ? u"-"_s : QString()) + digits;
    }
    if (mDisplay.decimalFixed && mLimits.decimalLength > 0)
        widest += u'.' + QString(mLimits.decimalLength, u'0');
    return widest;
}

QRect TSaNumEdit::numberRect() const {
    const QFontMetrics fm = fontMetrics();
    // The marks are left out here and measured separately, since the box covers the number alone.
    const QString number = DisplayText(mText, {mDisplay.comma,
                                               mDisplay.decimalFixed,
                                               mDisplay.integerFixed,
                                               mDisplay.decimalLength,
                                               {},
                                               {}});
    const int box = std::max(fm.horizontalAdvance(number), fm.horizontalAdvance(widestText()));
    const bool marks = !number.isEmpty();
    const int lw = marks ? fm.horizontalAdvance(mDisplay.leftMark) : 0;
    const int rw = marks ? fm.horizontalAdvance(mDisplay.rightMark) : 0;
    const int b = mBorder ? borderWidth() : 0;
    const QRect client = rect().adjusted(b, b, -b, -b);
    int x = 0;
    switch (mAlign) {
        case Align::Right:
            // QRect's right edge is inclusive. For client.right() 118, margin 2, no mark and a box
            // of 40, x is 75, so the box ends at 114.
            x = client.right() - mRight - 1 - rw - box;
            break;
        case Align::Left:
            x = client.left() + mLeft + lw;
            break;
        case Align::Center:
            // Centres the left mark, box and right mark as one group, then steps over the left
            // mark to reach the box.
            x = client.left() + mLeft + (client.width() - mLeft - mRight - (lw + box + rw)) / 2 +
                lw;
            break;
    }
    const int h = fm.height();
    int y = client.top() + mTop;
    if (mVAlign == VAlign::Bottom) y = client.bottom() - mBottom - h + 1;
    if (mVAlign == VAlign::Center) y = client.top() + (client.height() - h) / 2;
    return {x, y, box, h};
}

void TSaNumEdit::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    if (mBorder) {
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.lineWidth = borderWidth();
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &p, this);
    }
    const QRect box = numberRect();
    const QFontMetrics fm = fontMetrics();
    const QString number = DisplayText(mText, {mDisplay.comma,
                                               mDisplay.decimalFixed,
                                               mDisplay.integerFixed,
                                               mDisplay.decimalLength,
                                               {},
                                               {}});
    const int nw = fm.horizontalAdvance(number);
    // The highlight spans the marks too, although the box does not.
    const int left = box.left() - (number.isEmpty() ? 0 : fm.horizontalAdvance(mDisplay.leftMark));
    const int right =
        box.right() + 1 + (number.isEmpty() ? 0 : fm.horizontalAdvance(mDisplay.rightMark));
    QColor text = isEnabled() ? pal.color(QPalette::Text) : DisabledColor;
    if (mSelected && !mValText.isEmpty() && isEnabled()) {
        p.fillRect(QRect(left, box.top(), right - left, box.height()),
                   pal.color(QPalette::Highlight));
        text = pal.color(QPalette::HighlightedText);
    }
    p.setPen(text);
    const int base = box.top() + fm.ascent();
    if (!number.isEmpty()) {
        p.drawText(left, base, mDisplay.leftMark);
        p.drawText(box.right() + 1, base, mDisplay.rightMark);
    }
    // Drawn flush with the right of the box, so in a wider reserved box the last digits keep their
    // place while the number grows.
    p.drawText(box.right() + 1 - nw, base, number);
    if (hasFocus()) {
        // The caret stands after the last digit typed, before a point with nothing after it.
        const QString typed = DisplayText(
            mText, {mDisplay.comma, false, mDisplay.integerFixed, mDisplay.decimalLength, {}, {}});
        // Measured from the number's left edge with the padding zeros left out: for "1.5" shown as
        // "1.500" the caret stands after the 5.
        int x = box.right() + 1 - nw + fm.horizontalAdvance(typed);
        if (mText.endsWith(u'.')) x -= fm.horizontalAdvance(u"."_s);
        const int caret = font().bold() ? 2 : 1;
        p.fillRect(QRect(x, box.top(), caret, box.height()), pal.color(QPalette::Text));
    }
}
