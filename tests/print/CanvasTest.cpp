// The print layer: the font map, the yen mark, device values, the recording canvas, and the
// canvases that write pictures and PDF pages; and one fixture layout's labels put on paper.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <functional>
#include <memory>

#include "platform/Color.h"
#include "print/PrintDevices.h"
#include "print/QELabelEx.h"
#include "print/QEQrFnc.h"
#include "print/RecordingCanvas.h"
#include "print/ReportLayout.h"
#include "print/QEQr0.h"
#include "support/DataModuleFixture.h"
#include "support/LayoutFixture.h"
#include "support/QtPrint.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Turns a fixed layout label into the label type that PrintLabelEx draws. The four lengths are
// copied unscaled, still in tenths of a millimetre, because conversion to dots happens at printing
// and depends on the canvas.
TQELabelEx labelOf(const RfLabel& r) {
    TQELabelEx l;
    // A record without a font colour of its own prints in black. The data label overload below has
    // no such flag and always takes the record's colour.
    l.SetFont({r.FontName, int(r.FontSize), r.FontStyle, r.hasFontColor ? r.FontColor : clBlack});
    // The alignment number from the layout is capped at 2 before the cast, so a larger value such
    // as 5 becomes alignment 2 instead of an enum value with no meaning.
    l.SetAlignment(QEAlign(std::min<int>(r.Alignment, 2)));
    l.Size().SetLeft(r.Left);
    l.Size().SetTop(r.Top);
    l.Size().SetWidth(r.Width);
    l.Size().SetHeight(r.Height);
    l.SetCaption(r.Caption);
    return l;
}

// The layout holds only the place and style of a data label, so the caller supplies the text. The
// yen and separator flags are copied on to the label and the value stays raw: "1234567" goes in as
// it is and comes out of PrintLabelEx as "¥1,234,567".
TQELabelEx labelOf(const RfDataLabel& r, const QString& value) {
    TQELabelEx l;
    l.SetFont({r.FontName, int(r.FontSize), r.FontStyle, r.FontColor});
    l.SetAlignment(QEAlign(std::min<int>(r.Alignment, 2)));
    l.Size().SetLeft(r.Left);
    l.Size().SetTop(r.Top);
    l.Size().SetWidth(r.Width);
    l.Size().SetHeight(r.Height);
    l.ShowYen = r.ShowYen;
    l.ShowKanma = r.ShowKanma;
    l.SetCaption(value);
    return l;
}

// A layout of fixed labels in each mapped face, one with a "\" in its caption, and a data
// label of an amount with the yen mark and separators.
QByteArray fixtureLayout() {
    // Each setter takes a byte offset within the current record and then the value, so the offsets
    // must agree with what FileLoadPro reads. The argument of add tells the kinds of record apart:
    // the six added with 6 load as labels, the one added with 7 as a data label.
    LayoutFile f(kProRecordSize);
    f.add(0).u16(1, 800).u8(3, '1').u16(35, 20).u16(37, 30);
    struct Fixed {
        int top;
        const char16_t* font;
        const char16_t* caption;
        int size, style, align;
        int32_t color;
    };
    // Colours carry red in the lowest byte, so 0x0000FF is red and 0x800000 a dark blue. The order
    // of the rows matters to RendersAFixtureLayoutsLabels, which looks up rows 0, 2 and 5 by
    // index.
    const Fixed fixed[] = {
        {150, u"ＭＳ 明朝", u"御　見　積　書", 24, 1, 2, 0x000000},
        {300, u"ＭＳ Ｐ明朝", u"明朝 P: 工事件名 本社ビル改修工事", 12, 0, 0, 0x000000},
        {400, u"ＭＳ ゴシック", u"ゴシック: 合計金額 \\1,234,567-", 12, 0, 0, 0x0000FF},
        {500, u"ＭＳ Ｐゴシック", u"Pゴシック: 株式会社ノルヴァン建設", 12, 4, 0, 0x800000},
        {600, u"MS UI Gothic", u"UI Gothic: 単価 \\500 (税込)", 12, 2, 0, 0x008000},
        {700, u"Unknown Face", u"不明な書体 → IPAPGothic", 12, 0, 0, 0x000000},
    };
    for (const Fixed& x : fixed)
        f.add(6)
            .u8(1, 1)
            .u8(2, 1)
            .u16(3, 150)
            .u16(5, x.top)
            .u16(7, 1800)
            .u16(9, 100)
            .text(11, 128, QString::fromUtf16(x.caption))
            .u8(139, x.align)
            .text(140, 32, QString::fromUtf16(x.font))
            .i32(172, x.size)
            .u8(176, x.style)
            .i32(180, x.color);
    f.add(7)
        .u8(1, 1)
        .u8(4, 1)
        .u16(7, 150)
        .u16(13, 850)
        .u16(19, 800)
        .u16(25, 100)
        .u16(31, 13)
        .u8(37, 1)
        .text(40, 32, u"ＭＳ 明朝"_s)
        .i32(136, 16)
        .u8(160, 1)
        .u8(163, 1);
    return f.bytes();
}

// A picture drawn on white, for comparing what two ways of drawing put on a page.
QImage rendered(const QPicture& picture, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so without the fill two renderings of the same
    // picture could differ wherever nothing is drawn.
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawPicture(0, 0, picture);
    return image;
}

}  // namespace

// Full-width and half-width letters in the face names are distinct characters, so the names must
// match exactly. Any face outside the map, the empty name included, is expected to fall back to
// IPAPGothic.
TEST(FontMap, LayoutFacesMapToIpaFaces) {
    struct Case {
        const char16_t* layout;
        const char16_t* ipa;
    };
    const Case cases[] = {
        {u"ＭＳ 明朝", u"IPAMincho"},
        {u"ＭＳ Ｐ明朝", u"IPAPMincho"},
        {u"ＭＳ ゴシック", u"IPAGothic"},
        {u"ＭＳ Ｐゴシック", u"IPAPGothic"},
        {u"MS UI Gothic", u"IPAPGothic"},
        {u"Arial", u"IPAPGothic"},
        {u"", u"IPAPGothic"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapFontName(QString::fromUtf16(c.layout)), QString::fromUtf16(c.ipa));
    // The pixel size is points times dpi over 72: 12 * 600 / 72 = 100. The style is a set of bits,
    // of which 1 gives bold and 4 underline; italic must stay off because its bit is not set.
    const QFont f = MakePrintFont(u"ＭＳ 明朝"_s, 12, 1 | 4, 600);
    EXPECT_EQ(f.family(), u"IPAMincho"_s);
    EXPECT_EQ(f.pixelSize(), 100);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.underline());
    EXPECT_FALSE(f.italic());
}

TEST(DeviceValues, NoResolutionIsTakenAs96) {
    // Zero and negative resolutions are both replaced, each axis on its own.
    const DeviceValues d = DeviceValues{0, -3, 100, 100, 0, 0}.normalised();
    EXPECT_EQ(d.dpiX, 96);
    EXPECT_EQ(d.dpiY, 96);
    // The canvas normalises the values it is given, so code that divides by its dpi does not meet
    // a zero.
    RecordingCanvas c({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(c.device().dpiX, 96);
}

// Labels are put on paper by the form's label printer.
class LabelCanvas : public DataModuleTest {};

TEST_F(LabelCanvas, KeepsALabelsTextFontPositionAndColour) {
    TFrmQr0 form(dbm());
    RecordingCanvas canvas;  // 600 dpi, 118-dot offsets
    TQELabelEx label;
    label.SetFont({u"ＭＳ ゴシック"_s, 10, 1, 0x0000FF});
    label.Size().SetLeft(254);  // 25.4 mm
    label.Size().SetTop(127);
    label.Size().SetWidth(500);
    label.Size().SetHeight(60);
    label.ShowYen = true;
    label.SetCaption(u"1500"_s);
    PrintLabelEx(form, canvas, label, 0, 0, 0);
    // The page break puts the second label on page 1, counted from 0, so the test can also check
    // that each item remembers its page.
    canvas.newPage();
    label.SetAlignment(QEAlign::Right);
    PrintLabelEx(form, canvas, label, 0, 0, 0);
    const auto texts = canvas.texts();
    ASSERT_EQ(texts.size(), 2);
    const DrawnItem& t = texts[0];
    EXPECT_EQ(t.text, u"¥1500"_s);
    EXPECT_EQ(t.fontFamily, u"IPAGothic"_s);
    // 10 * 600 / 72 is 83.3, kept as 83 whole pixels.
    EXPECT_EQ(t.fontPixelSize, 83);  // 10 pt at 600 dpi
    EXPECT_TRUE(t.bold);
    // 254 tenths of a millimetre are one inch, so 600 dots, and 127 are 300 dots. The device
    // offset of 118 is taken off both, since the canvas origin lies that far in from the paper's
    // edge: the text starts at (482, 182).
    EXPECT_EQ(t.from, QPoint(600 - 118, 300 - 118));
    EXPECT_EQ(t.textColor, QColor(255, 0, 0));
    EXPECT_EQ(t.page, 0);
    EXPECT_EQ(texts[1].page, 1);
    // The frame is 500 tenths wide, about 1181 dots, so the text must end near dot 1663. The width
    // is measured with "\" while the item holds "¥", so the sum works only if the canvas measures
    // the backslash as the yen mark it draws.
    EXPECT_EQ(texts[1].from.x() + canvas.textSize(u"\\1500"_s).width(),
              600 - 118 + TenthMmToDotX(600, 500));  // right-aligned: ends at the frame's right edge
}

TEST(RecordingCanvas, KeepsShapesWithTheirPenAndBrush) {
    RecordingCanvas c;
    // The recorded width is the 6 dots passed to ToQPen, not the 3 held in the QEPen: the caller
    // converts the width for the device.
    c.setPen(ToQPen(QEPen{0x00FF00, 1, 3}, 6));
    c.setBrush(ToQBrush(QEBrush{clNone, 0}));
    c.drawRect(QRect(10, 20, 30, 40));
    // Setting a pen or brush adds no item; their values are copied into the shape drawn after
    // them.
    ASSERT_EQ(c.items().size(), 1);
    const DrawnItem& r = c.items()[0];
    EXPECT_EQ(r.kind, DrawnItem::Rect);
    EXPECT_EQ(r.penColor, QColor(0, 255, 0));
    EXPECT_EQ(r.penStyle, Qt::DashLine);
    EXPECT_EQ(r.penWidth, 6);
    EXPECT_EQ(r.brushStyle, Qt::NoBrush);
}

TEST(PictureCanvas, RecordsOnePicturePerPage) {
    PictureCanvas c({600, 600, 4961, 7016, 100, 100}, u"pages.dat"_s);
    ASSERT_TRUE(c.isActive());
    c.setFont(MakePrintFont(u"ＭＳ 明朝"_s, 12, 0, 600));
    c.drawText(QRect(0, 0, 2000, 200), 0, 0, u"一頁"_s);
    c.newPage();
    c.drawLine(QPoint(0, 0), QPoint(1000, 1000));
    // The spool is read back only after finish, here and in the other spool tests.
    ASSERT_TRUE(c.finish());
    // MetaPos has one entry per page, the byte offset in the spool at which the page starts, kept
    // as text. The count is asserted because the reads below index into it.
    ASSERT_EQ(c.MetaPos().size(), 2);
    EXPECT_GT(PictureCanvas::ReadSpoolPage(u"pages.dat"_s, c.MetaPos(), 0).size(), 0u);
    EXPECT_GT(PictureCanvas::ReadSpoolPage(u"pages.dat"_s, c.MetaPos(), 1).size(), 0u);
    EXPECT_EQ(c.device().offsetX, 100);
}

// Lines in one pen reach the painter together and a clip only when something is drawn under
// it; the drawing between them, the clips and a page change still fall where they were made.
TEST(PictureCanvas, LinesKeepTheirPlaceAmongTheOtherDrawing) {
    const QFont font = MakePrintFont(u"ＭＳ 明朝"_s, 12, 0, 600);
    const QPen black(Qt::black, 6), red(QColor(255, 0, 0), 6), dashed(Qt::black, 6, Qt::DashLine),
        white(Qt::white, 40);
    const QRect clip(0, 600, 1000, 100);
    // The same steps run twice, once on the canvas and once on plain painters, so the two cannot
    // drift apart. The parameters are generic because each run passes its own lambdas, each with
    // its own type.
    auto steps = [&](auto& line, auto& pen, auto& fill, auto& text, auto& setClip, auto& page) {
        pen(black);
        line(QPoint(0, 100), QPoint(1000, 100));
        line(QPoint(500, 0), QPoint(500, 1000));
        pen(red);
        line(QPoint(0, 200), QPoint(1000, 200));
        // The white fill covers x 400 to 599 and y 50 to 249, and so wipes out part of all three
        // lines before it. Lines held back and drawn after it would show on top.
        fill(QRect(400, 50, 200, 200));
        pen(dashed);
        line(QPoint(0, 300), QPoint(1000, 300));
        text(QPoint(100, 400));
        pen(white);
        // This 40-dot white line covers about y 410 to 450 and cuts through the text that starts
        // at y 400. Drawn before the text, it would leave the glyphs whole.
        line(QPoint(0, 430), QPoint(1000, 430));
        pen(black);
        setClip(clip);
        // Only the piece from y 600 to 699 may show, so the line must reach the painter while the
        // clip is set, and the clip must not catch the lines drawn before it.
        line(QPoint(700, 0), QPoint(700, 1000));
        // An empty QRect stands for no clip; both setClip lambdas translate it.
        setClip(QRect());
        setClip(QRect(0, 0, 10, 10));  // replaced before anything is drawn under it
        setClip(QRect(0, 800, 1000, 100));
        line(QPoint(800, 0), QPoint(800, 1000));
        setClip(QRect());
        line(QPoint(0, 950), QPoint(1000, 950));
        page();
        // No pen is set after the page change, so this line checks that the black 6-dot pen
        // carries over to the new page.
        line(QPoint(0, 50), QPoint(1000, 50));
    };
    PictureCanvas canvas({600, 600, 1000, 1000, 0, 0}, u"lines.dat"_s);
    canvas.setFont(font);
    // fillRect on the canvas takes no colour and fills with the current brush, so white is set
    // here to match the white that the plain painter passes outright.
    canvas.setBrush(QBrush(Qt::white));
    {
        auto line = [&](QPoint a, QPoint b) { canvas.drawLine(a, b); };
        auto pen = [&](const QPen& p) { canvas.setPen(p); };
        auto fill = [&](const QRect& r) { canvas.fillRect(r); };
        auto text = [&](QPoint at) {
            canvas.drawText(QRect(0, 0, 1000, 1000), at.x(), at.y(), u"品名"_s);
        };
        auto setClip = [&](const QRect& r) { r.isNull() ? canvas.clearClip() : canvas.setClip(r); };
        auto page = [&] { canvas.newPage(); };
        steps(line, pen, fill, text, setClip, page);
    }
    ASSERT_TRUE(canvas.finish());

    QPicture expected[2];
    for (QPicture& p : expected) p.setBoundingRect(QRect(0, 0, 1000, 1000));
    {
        // The painter is held by pointer so that page() can end it and start one on the second
        // picture. The enclosing block ends the last one, as a QPicture is complete only once its
        // painter has finished.
        auto painter = std::make_unique<QPainter>(&expected[0]);
        const QFont onPicture(font, &expected[0]);
        auto line = [&](QPoint a, QPoint b) { painter->drawLine(a, b); };
        auto pen = [&](const QPen& p) { painter->setPen(p); };
        auto fill = [&](const QRect& r) { painter->fillRect(r, Qt::white); };
        auto text = [&](QPoint at) {
            // The canvas keeps its text colour apart from its pen. A plain painter has one pen for
            // both, so it is saved and restored here; otherwise the lines after the text would
            // lose their own pen.
            painter->save();
            painter->setFont(onPicture);
            painter->setPen(Qt::black);
            // QPainter places text by its baseline while the canvas takes the top of the text, so
            // the ascent is added.
            painter->drawText(
                QPoint(at.x(), at.y() + QFontMetrics(onPicture, &expected[0]).ascent()), u"品名"_s);
            painter->restore();
        };
        auto setClip = [&](const QRect& r) {
            if (r.isNull())
                painter->setClipping(false);
            else
                painter->setClipRect(r);
        };
        auto page = [&] {
            // A new QPainter starts with the default pen, so the old pen is read before the old
            // painter is replaced and is then set on the new one.
            const QPen kept = painter->pen();
            painter = std::make_unique<QPainter>(&expected[1]);
            painter->setPen(kept);
        };
        steps(line, pen, fill, text, setClip, page);
    }
    auto render = [](const QPicture& picture) { return rendered(picture, {1000, 1000}); };
    ASSERT_EQ(canvas.MetaPos().size(), 2);
    // The pages are compared as pixels, not bytes: the canvas may group its lines differently from
    // the plain painter as long as the result looks the same.
    for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(render(PictureCanvas::ReadSpoolPage(u"lines.dat"_s, canvas.MetaPos(), k)) ==
                    render(expected[k]))
            << "page " << k + 1;
}

// Every page is recorded as if it were the first: the bytes of a page do not depend on the
// pages before it, however much larger those were.
TEST(PictureCanvas, RecordsEachPageAsTheFirstPageOfANewSpool) {
    const QFont big = MakePrintFont(u"ＭＳ 明朝"_s, 14, 0, 600);
    const QFont small = MakePrintFont(u"ＭＳ ゴシック"_s, 8, 1, 600);
    // Leaves as much behind as it can: 400 lines and texts, a large font, a red dashed pen and a
    // clip that is still set.
    auto bulky = [&](PictureCanvas& c) {
        c.setFont(big);
        c.setPen(QPen(QColor(255, 0, 0), 9, Qt::DashLine));
        c.setClip(QRect(0, 0, 3000, 3000));
        for (int i = 0; i < 400; ++i) {
            c.drawLine(QPoint(0, 5 * i), QPoint(4000, 5 * i));
            c.drawText(QRect(0, 0, 4961, 7016), 10 * i, 7 * i, u"前の頁 "_s + QString::number(i));
        }
    };
    // Sets its own font and pen but neither brush nor clip. Callers must set the brush first,
    // since the fill uses it, and must have no clip in force.
    auto last = [&](PictureCanvas& c) {
        c.setFont(small);
        c.setPen(QPen(Qt::black, 3));
        c.drawText(QRect(0, 0, 4961, 7016), 100, 100, u"品名 1,200"_s);
        c.drawLine(QPoint(0, 500), QPoint(4000, 500));
        c.fillRect(QRect(200, 600, 300, 300));
    };
    // Cuts the raw bytes of page k out of the spool: from its offset to the next page's, or to the
    // end of the file for the last page. A file that cannot be opened or positioned gives an empty
    // array.
    auto spoolPage = [](const QString& file, const QStringList& pos, int k) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(pos[k].toLongLong())) return QByteArray();
        return k + 1 < pos.size() ? f.read(pos[k + 1].toLongLong() - pos[k].toLongLong())
                                  : f.readAll();
    };
    const DeviceValues a4{600, 600, 4961, 7016, 0, 0};
    PictureCanvas alone(a4, u"alone.dat"_s);
    alone.setBrush(QBrush(Qt::white));
    last(alone);
    ASSERT_TRUE(alone.finish());
    PictureCanvas third(a4, u"third.dat"_s);
    third.setBrush(QBrush(Qt::white));
    bulky(third);
    third.newPage();
    // bulky leaves its clip set, and the page in the other spool is drawn without one, so it has
    // to go before last runs. This middle page gets no drawing at all.
    third.clearClip();
    third.setBrush(QBrush(Qt::white));
    third.newPage();
    third.setBrush(QBrush(Qt::white));
    last(third);
    ASSERT_TRUE(third.finish());
    ASSERT_EQ(third.MetaPos().size(), 3);
    const QByteArray expected = spoolPage(u"alone.dat"_s, alone.MetaPos(), 0);
    // Two failed reads would both be empty and compare equal, so the expected bytes must be shown
    // to exist first.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(spoolPage(u"third.dat"_s, third.MetaPos(), 2), expected);
    EXPECT_FALSE(PictureCanvas::ReadSpoolPage(u"third.dat"_s, third.MetaPos(), 2).isNull());
}

// A page whose bytes were damaged in the spool is refused, and only that page.
TEST(PictureCanvas, RefusesADamagedSpoolPage) {
    PictureCanvas c({600, 600, 4961, 7016, 0, 0}, u"damaged.dat"_s);
    ASSERT_TRUE(c.isActive());
    c.setFont(MakePrintFont(u"ＭＳ 明朝"_s, 12, 0, 600));
    for (int page = 0; page < 3; ++page) {
        if (page > 0) c.newPage();
        c.drawText(QRect(0, 0, 4961, 7016), 100, 100, u"頁 "_s + QString::number(page));
        c.drawLine(QPoint(0, 500), QPoint(4000, 500));
    }
    ASSERT_TRUE(c.finish());
    const QStringList pos = c.MetaPos();
    ASSERT_EQ(pos.size(), 3);
    QFile f(u"damaged.dat"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The midpoint between the starts of the second and third pages lies within the second page's
    // bytes, so only that page is touched.
    const qint64 middle = (pos[1].toLongLong() + pos[2].toLongLong()) / 2;
    ASSERT_TRUE(f.seek(middle));
    // peek leaves the file position alone, so putChar overwrites the very byte just read. XOR with
    // a non-zero value changes it whatever it was.
    const char old = f.peek(1).at(0);
    ASSERT_TRUE(f.putChar(char(old ^ 0x5A)));
    // Closing flushes the changed byte to disk before the spool is opened again for reading.
    f.close();
    EXPECT_FALSE(PictureCanvas::ReadSpoolPage(u"damaged.dat"_s, pos, 0).isNull());
    EXPECT_TRUE(PictureCanvas::ReadSpoolPage(u"damaged.dat"_s, pos, 1).isNull());
    EXPECT_FALSE(PictureCanvas::ReadSpoolPage(u"damaged.dat"_s, pos, 2).isNull());
}

// A row's band draws its whole grid under the row's clip: what cannot reach into the clip is
// left off the page, what reaches into it with the pen's width is drawn.
TEST(PictureCanvas, LeavesOutOnlyTheShapesThatCannotReachTheClip) {
    const QRect row(100, 200, 800, 100);
    // Records one page with the row's clip around whatever draw does, and reads it back. The check
    // inside is an EXPECT because a gtest ASSERT returns without a value and cannot be used in a
    // lambda that returns one.
    auto page = [&](const std::function<void(PictureCanvas&)>& draw) {
        PictureCanvas c({600, 600, 1000, 1000, 0, 0}, u"clip.dat"_s);
        c.setPen(QPen(Qt::black, 6));
        c.setBrush(QBrush(Qt::black));
        c.setClip(row);
        draw(c);
        c.clearClip();
        EXPECT_TRUE(c.finish());
        return PictureCanvas::ReadSpoolPage(u"clip.dat"_s, c.MetaPos(), 0);
    };
    // The yardstick for the cases below: a page on which the clip is set and cleared with nothing
    // drawn between. A shape that was left out must give a page of just this size.
    const QPicture empty = page([](PictureCanvas&) {});
    struct Case {
        const char* what;
        std::function<void(PictureCanvas&)> draw;
    };
    // The row spans x 100 to 899 and y 200 to 299, and the pen reaches 3 dots to either side of a
    // line. Each shape stays clear of the row even so: the left line, for instance, ends at about
    // x 53.
    const Case outside[] = {
        {"line above", [](PictureCanvas& c) { c.drawLine(QPoint(0, 100), QPoint(1000, 100)); }},
        {"line below", [](PictureCanvas& c) { c.drawLine(QPoint(0, 400), QPoint(1000, 400)); }},
        {"line left", [](PictureCanvas& c) { c.drawLine(QPoint(50, 0), QPoint(50, 1000)); }},
        {"rect below", [](PictureCanvas& c) { c.drawRect(QRect(100, 500, 100, 100)); }},
        {"fill above", [](PictureCanvas& c) { c.fillRect(QRect(100, 0, 100, 150)); }},
    };
    for (const Case& k : outside)
        EXPECT_EQ(page(k.draw).size(), empty.size()) << k.what;

    // The line lies 2 dots above the clip; its 6-dot pen reaches 1 dot into it.
    const QPicture edge = page([](PictureCanvas& c) { c.drawLine(QPoint(0, 198), QPoint(1000, 198)); });
    QImage image(1000, 1000, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPicture(0, 0, edge);
    painter.end();
    EXPECT_EQ(QColor(image.pixel(500, 200)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(500, 199)), QColor(Qt::white));  // still clipped
    // A vertical line through the row shows its piece.
    const QPicture through =
        page([](PictureCanvas& c) { c.drawLine(QPoint(500, 0), QPoint(500, 1000)); });
    EXPECT_GT(through.size(), empty.size());
}

// A text is drawn as a painter clipped to the text's clip and the canvas's clip draws it in the
// text colour, whatever pen the lines before it left and wherever it lies: well inside, across
// an edge, or outside.
TEST(PictureCanvas, DrawsATextAsItsClipsShowIt) {
    const QFont font = MakePrintFont(u"ＭＳ 明朝"_s, 12, 0, 600);  // 100 dots
    const QString text = u"品名 Wg\1,200"_s;
    const QRect sheet(0, 0, 1200, 1000);
    const QRect row(0, 400, 1200, 120);
    // The field at is the top left of the text, and clip is the one passed with the text itself.
    // rowClip adds the canvas's own clip, so both limit the text at once.
    struct Case {
        const char* what;
        QRect clip;
        QPoint at;
        bool rowClip;
        QPen linePen;
        QColor colour;
    };
    const QPen thick(Qt::black, 6, Qt::DashLine);
    const QPen red(QColor(255, 0, 0), 3);
    // The font is 100 dots high, which sets the positions: at x -40 the first character starts 40
    // dots off the sheet, and at y 470 the text runs past the row's last dot, 519.
    const Case cases[] = {
        {"well inside the sheet", sheet, {300, 300}, false, thick, Qt::black},
        {"well inside, red after a red line", sheet, {300, 300}, false, red, QColor(255, 0, 0)},
        {"red after a black line", sheet, {300, 300}, false, thick, QColor(255, 0, 0)},
        {"across the left edge", sheet, {-40, 300}, false, thick, Qt::black},
        {"across the right edge", sheet, {1000, 300}, false, thick, Qt::black},
        {"across the top edge", sheet, {300, -30}, false, thick, Qt::black},
        {"across the bottom edge", sheet, {300, 950}, false, thick, Qt::black},
        {"across a small clip", QRect(350, 300, 200, 60), {300, 300}, false, thick, Qt::black},
        {"outside its clip", QRect(0, 0, 200, 100), {500, 500}, false, thick, Qt::black},
        {"in a row clip", sheet, {300, 430}, true, thick, Qt::black},
        {"across a row clip", sheet, {300, 470}, true, thick, Qt::black},
        {"across both clips", QRect(0, 0, 500, 1000), {300, 470}, true, red, Qt::black},
    };
    auto render = [](const QPicture& picture) { return rendered(picture, {1200, 1000}); };
    for (const Case& c : cases) {
        PictureCanvas canvas({600, 600, 1200, 1000, 0, 0}, u"text.dat"_s);
        // The line is drawn first so that its pen, dashed or red, is the last one used when the
        // text comes. A text that took its colour from that pen would fail the cases where the two
        // differ.
        canvas.setPen(c.linePen);
        canvas.drawLine(QPoint(0, 450), QPoint(1200, 450));
        if (c.rowClip) canvas.setClip(row);
        canvas.setFont(font);
        canvas.setTextColor(c.colour);
        canvas.drawText(c.clip, c.at.x(), c.at.y(), text);
        canvas.clearClip();
        ASSERT_TRUE(canvas.finish());
        const QPicture drawn = PictureCanvas::ReadSpoolPage(u"text.dat"_s, canvas.MetaPos(), 0);

        QPicture expected;
        expected.setBoundingRect(QRect(0, 0, 1200, 1000));
        {
            QPainter p(&expected);
            p.setPen(c.linePen);
            p.drawLine(QPoint(0, 450), QPoint(1200, 450));
            if (c.rowClip) p.setClipRect(row);
            // With a row clip the text's clip has to narrow it: in the last case x 0 to 499 and y
            // 400 to 519 remain. Replacing it there would let the text show outside the row.
            p.setClipRect(c.clip, c.rowClip ? Qt::IntersectClip : Qt::ReplaceClip);
            const QFont onPicture(font, &expected);
            p.setFont(onPicture);
            p.setPen(c.colour);
            p.drawText(QPoint(c.at.x(), c.at.y() + QFontMetrics(onPicture, &expected).ascent()), YenText(text));
        }
        EXPECT_TRUE(render(drawn) == render(expected)) << c.what;
    }
}

TEST(PdfCanvas, WritesAMultiPagePdfOnlyWhenFinished) {
    {
        PdfCanvas c(u"out.pdf"_s, QPageSize(QPageSize::A4), QPageLayout::Portrait, 300);
        ASSERT_TRUE(c.isActive());
        EXPECT_EQ(c.device().dpiX, 300);
        EXPECT_NEAR(c.device().physicalWidth, 2480, 1);  // 210 mm
        c.drawText(QRect(0, 0, 1000, 100), 0, 0, u"頁1"_s);
        c.newPage();
        c.drawText(QRect(0, 0, 1000, 100), 0, 0, u"頁2"_s);
        EXPECT_FALSE(QFile::exists(u"out.pdf"_s));  // nothing in place before the end
        ASSERT_TRUE(c.finish());
    }
    QFile f(u"out.pdf"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // The page tree node is written as "/Type /Pages", so a plain count of "/Type /Page" would
    // include it. Requiring a line end, space or slash after the word counts the page objects
    // alone.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ") +
                  pdf.count("/Type /Page/"),
              2);
    {
        // This canvas goes out of scope without finish, and its output must then not appear under
        // the final name.
        PdfCanvas abandoned(u"gone.pdf"_s, QPageSize(QPageSize::A4), QPageLayout::Portrait);
        abandoned.drawLine(QPoint(0, 0), QPoint(10, 10));
    }
    EXPECT_FALSE(QFile::exists(u"gone.pdf"_s));
}

TEST(PrinterCanvas, DrawsOnAPrinterWithItsDeviceValues) {
    QPrinter printer(QPrinter::HighResolution);
    // PDF output lets the test run on a machine with no printer installed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(u"printer.pdf"_s);
    printer.setPageSize(QPageSize(QPageSize::A4));
    PrinterCanvas c(printer);
    ASSERT_TRUE(c.isActive());
    EXPECT_GT(c.device().dpiX, 0);
    EXPECT_GT(c.device().physicalWidth, c.device().dpiX * 8);  // 210 mm is over 8 inches
    c.drawText(QRect(0, 0, 1000, 100), 0, 0, u"\\100"_s);
    ASSERT_TRUE(c.finish());
    EXPECT_TRUE(QFile::exists(u"printer.pdf"_s));
}

// Puts the fixture layout's labels on an A4 PDF page; with QE_PDF_OUT set, the page is also
// written there to be looked at.
TEST_F(LabelCanvas, RendersAFixtureLayoutsLabels) {
    TFrmQr0 form(dbm());
    QFile layoutFile(u"fixture.rp8"_s);
    ASSERT_TRUE(layoutFile.open(QIODevice::WriteOnly));
    // The layout goes through a real file because FileLoadPro takes a path; the file is closed
    // first so that all bytes are on disk.
    layoutFile.write(fixtureLayout());
    layoutFile.close();
    ReportLayout layout;
    FileLoadPro(layout, layoutFile.fileName(), 96);
    ASSERT_EQ(layout.labels.size(), 6u);
    ASSERT_EQ(layout.dataLabels.size(), 1u);
    const QString out = qEnvironmentVariableIsSet("QE_PDF_OUT") ? qEnvironmentVariable("QE_PDF_OUT")
                                                                : u"labels.pdf"_s;
    PdfCanvas pdf(out, QPageSize(QPageSize::A4), QPageLayout::Portrait, 600);
    // The recorder takes the PDF's device values, so both canvases place the labels at the same
    // dots. The checks on text and font read the recorder, as a finished PDF is hard to search for
    // them.
    RecordingCanvas rec(pdf.device());
    // The casts give both pointers the one base type that the braced list needs.
    for (PrintCanvas* c : {static_cast<PrintCanvas*>(&pdf), static_cast<PrintCanvas*>(&rec)}) {
        for (const RfLabel& l : layout.labels) PrintLabelEx(form, *c, labelOf(l), 0, 0, 0);
        PrintLabelEx(form, *c, labelOf(layout.dataLabels[0], u"1234567"_s), 0, 0, 0);
    }
    ASSERT_TRUE(pdf.finish());
    const auto texts = rec.texts();
    // Six fixed labels and one data label, in the order printed, so index 6 is the amount.
    ASSERT_EQ(texts.size(), 7);
    EXPECT_EQ(texts[0].fontFamily, u"IPAMincho"_s);
    // The caption holds "\" before the amount and is printed with the yen mark, though no yen flag
    // is set on a fixed label.
    EXPECT_EQ(texts[2].text, u"ゴシック: 合計金額 ¥1,234,567-"_s);
    EXPECT_EQ(texts[5].fontFamily, u"IPAPGothic"_s);
    EXPECT_EQ(texts[6].text, u"¥1,234,567"_s);
    EXPECT_GT(QFile(out).size(), 1000);
}
