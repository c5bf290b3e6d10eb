/*
 * Keeps a label's text and font and fits its pixel bounds to them. The setters for caption, font,
 * spacing and automatic size lead to adjustBounds, which measures the display text that
 * numericText makes. ShowKanma, ShowYen and the alignment refit nothing when set; they count at
 * the next fit.
 */
#include "print/QELabelEx.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include "platform/Choosers.h"
#include "platform/FloatFormat.h"
#include "print/PrintCanvas.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

int ScreenPixelsPerInch() {
    return qRound(ScreenDpi());
}

void TQELabelEx::SetCaption(const QString& caption) {
    mCaption = caption;
    adjustBounds();
}

void TQELabelEx::SetFont(const QEFont& font) {
    mFont = font;
    adjustBounds();
}

void TQELabelEx::SetQEAuto(bool on) {
    mAuto = on;
    if (on) adjustBounds();
}

void TQELabelEx::SetFontSpace(int64_t pixels) {
    const int16_t v = SaturateI16(pixels);
    if (v == mFontSpace) return;
    mFontSpace = v;
    adjustBounds();
}

QString TQELabelEx::DisplayText() const {
    return numericText(false);
}

QString TQELabelEx::PrintedText() const {
    return numericText(true);
}

QString TQELabelEx::numericText(bool printed) const {
    if (!ShowKanma && !ShowYen) return mCaption;
    // One other character, even a blank or a comma, makes the caption plain text.
    for (QChar c : mCaption)
        if (c != u'-' && c != u'.' && !(c >= u'0' && c <= u'9')) return mCaption;
    QString text = mCaption;
    if (ShowKanma && text.size() > 3) {
        if (printed) {
            // The printer keeps the digits as written and only groups them.
            qsizetype point = text.indexOf(u'.');
            if (point < 0) point = text.size();
            // Goes from right to left so that an insertion does not shift the places still to
            // come. "-1234567.5" becomes "-1,234,567.5", and the test for the minus keeps
            // "-123456" from becoming "-,123,456".
            for (qsizetype i = point - 3; i > 0 && text[i - 1] != u'-'; i -= 3)
                text.insert(i, u',');
        } else {
            bool ok = false;
            const double v = text.toDouble(&ok);  // "1.2.3" is no number: shown as it is
            if (ok) text = FormatFloat(u",#.####", v);
        }
    }
    if (ShowYen && !text.isEmpty()) text.prepend(u'\\');
    return text;
}

void TQELabelEx::adjustBounds() {
    if (!mAuto || mAlignment == QEAlign::Center) return;
    // Fonts cannot be measured without a GUI application, so the bounds stay as set.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const int ppi = ScreenPixelsPerInch();
    const QFont f = MakePrintFont(mFont.Name, mFont.Size, mFont.Style, ppi);
    const QFontMetrics fm(f);
    const QString text = YenText(DisplayText());
    // The character extra is FontSpace screen pixels: LOGPIXELSX of the label's own canvas is
    // the screen's, so the scaling cancels.
    const int w = fm.horizontalAdvance(text) + mFontSpace * int(text.size());
    const int h = fm.height();
    // Keeps the right edge, so it must use the old Width: Left 100 and Width 65 with a new width
    // of 40 give Left 125, and the edge stays at 165.
    if (mAlignment == QEAlign::Right) Left = Left + Width - w;
    Width = w;
    Height = h;
}

}  // namespace qe
