// Canvases keep the measures of texts they were asked for: each answer stays the one the font
// metrics give afresh, whatever font, character extra and text came in between.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPageSize>
#include <QPicture>
#include <QTemporaryDir>

#include "print/PrintDevices.h"
#include "print/RecordingCanvas.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

struct MeasuredFont {
    const char16_t* face;
    int points;
    int style;
};
const MeasuredFont kMeasuredFonts[] = {
    {u"ＭＳ 明朝", 9, 0}, {u"ＭＳ ゴシック", 12, 1}, {u"ＭＳ 明朝", 9, 1}, {u"ＭＳ Ｐ明朝", 9, 0}};
const int kExtras[] = {0, 3, -1};
const char16_t* const kMeasuredTexts[] = {u"品名 1-2", u"HB-12", u"\\1,200", u"W", u""};

// Every font, extra and text twice over, each answer checked against fresh metrics.
template <class Fresh>
void measureAll(PrintCanvas& canvas, const Fresh& fresh) {
    const int dpi = canvas.device().dpiY;
    for (int pass = 0; pass < 2; ++pass)
        for (const MeasuredFont& f : kMeasuredFonts)
            for (int extra : kExtras)
                for (const char16_t* t : kMeasuredTexts) {
                    const QFont font = MakePrintFont(QString::fromUtf16(f.face), f.points, f.style, dpi);
                    canvas.setFont(font);
                    canvas.setCharacterExtra(extra);
                    const QString text = QString::fromUtf16(t);
                    EXPECT_EQ(canvas.textSize(text), fresh(font, extra, YenText(text)))
                        << pass << " " << f.points << "/" << f.style << " " << extra << " "
                        << text.toStdString();
                }
}

TEST(TextMeasure, APictureCanvasMeasuresAsTheDeviceFontDoes) {
    QTemporaryDir dir;
    PictureCanvas canvas(RecordingCanvas::defaultDevice(), dir.filePath(u"prv.dat"_s));
    ASSERT_TRUE(canvas.isActive());
    QPicture device;  // the same kind of device as the canvas's pages
    measureAll(canvas, [&](QFont font, int extra, const QString& text) {
        if (extra != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, extra);
        const QFontMetrics fm(QFont(font, &device), &device);
        return QSize(fm.horizontalAdvance(text), fm.height());
    });
    // The measures outlive a page.
    ASSERT_TRUE(canvas.newPage());
    measureAll(canvas, [&](QFont font, int extra, const QString& text) {
        if (extra != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, extra);
        const QFontMetrics fm(QFont(font, &device), &device);
        return QSize(fm.horizontalAdvance(text), fm.height());
    });
    EXPECT_TRUE(canvas.finish());
}

TEST(TextMeasure, ARecordingCanvasAddsTheExtraToEveryCharacter) {
    RecordingCanvas canvas;
    measureAll(canvas, [](const QFont& font, int extra, const QString& text) {
        const QFontMetrics fm(font);
        return QSize(fm.horizontalAdvance(text) + extra * int(text.size()), fm.height());
    });
    // A wider character extra is a wider text, never the width of the last one measured.
    canvas.setFont(MakePrintFont(u"ＭＳ 明朝"_s, 9, 0, 600));
    canvas.setCharacterExtra(0);
    const int plain = canvas.textSize(u"品名"_s).width();
    canvas.setCharacterExtra(5);
    EXPECT_EQ(canvas.textSize(u"品名"_s).width(), plain + 10);
}

// The bound that spares a text its shaping is never below the width measured, on any canvas,
// and leaves a short name known to fit its column without shaping.
TEST(TextMeasure, TheWidthBoundIsNeverBelowTheMeasuredWidth) {
    QTemporaryDir dir;
    PictureCanvas picture(RecordingCanvas::defaultDevice(), dir.filePath(u"prv.dat"_s));
    PdfCanvas pdf(dir.filePath(u"out.pdf"_s), QPageSize(QPageSize::A4), QPageLayout::Portrait, 600);
    RecordingCanvas recording;
    ASSERT_TRUE(picture.isActive());
    ASSERT_TRUE(pdf.isActive());
    const char16_t* const texts[] = {u"品名 1-2", u"HB-12",   u"\\1,200",
                                     u"WWWWWWWW", u"ＷＭ＠■", u"ｱｲｳｴｵ",
                                     u"①②③",      u"",        u"工事項目_明細_備考"};
    for (PrintCanvas* canvas :
         {static_cast<PrintCanvas*>(&picture), static_cast<PrintCanvas*>(&pdf),
          static_cast<PrintCanvas*>(&recording)}) {
        const int dpi = canvas->device().dpiY;
        for (const MeasuredFont& f : kMeasuredFonts)
            for (int extra : kExtras)
                for (const char16_t* t : texts) {
                    canvas->setFont(
                        MakePrintFont(QString::fromUtf16(f.face), f.points, f.style, dpi));
                    canvas->setCharacterExtra(extra);
                    const QString text = QString::fromUtf16(t);
                    EXPECT_GE(canvas->textWidthBound(text), canvas->textSize(text).width())
                        << dpi << " " << f.points << "/" << f.style << " " << extra << " "
                        << text.toStdString();
                }
        canvas->setFont(MakePrintFont(u"ＭＳ 明朝"_s, 9, 0, dpi));
        canvas->setCharacterExtra(0);
        EXPECT_LT(canvas->textWidthBound(u"品名 50-900"_s), 48 * dpi * 10 / 254) << dpi;
    }
    EXPECT_TRUE(pdf.finish());
    EXPECT_TRUE(picture.finish());
}

}  // namespace
