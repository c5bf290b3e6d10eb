// The printable components and grids as the loader and the printers use them: sizes, display
// texts, automatic size, column counts and lines, column tables and the pair widths.
#include <gtest/gtest.h>

#include "platform/Choosers.h"
#include "print/QELabelEx.h"
#include "print/QELineGridEx.h"
#include "print/QEMeisaiGridEx.h"
#include "print/QEShapeEx.h"
#include "support/QtPrint.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

// Out-of-range values clamp to the ends of a signed 16-bit number: 65535 becomes 32767 and -40000
// becomes -32768. Indices 4 and -1 name no field, so the two writes of 99 must leave all four
// values alone. The height is not set and has to stay 0.
TEST(TQEPrintableSize, StoresByIndexAndSaturates) {
    TQEPrintableSize s;
    s.SetSizeValue(TQEPrintableSize::iLeft, 120);
    s.SetSizeValue(TQEPrintableSize::iWidth, 65535);  // a u16 length from a layout
    s.SetSizeValue(TQEPrintableSize::iTop, -40000);
    s.SetSizeValue(4, 99);
    s.SetSizeValue(-1, 99);
    EXPECT_EQ(s.Left(), 120);
    EXPECT_EQ(s.Width(), 32767);
    EXPECT_EQ(s.Top(), -32768);
    EXPECT_EQ(s.Height(), 0);
    TQELabelEx label;
    label.SetSize(s);
    EXPECT_EQ(label.Size().Width(), 32767);
    // NaN has no integer equivalent and converting it directly is undefined in C++, so the helper
    // must answer 0 by itself.
    EXPECT_EQ(SaturateI16(std::nan("")), 0);
}

TEST(TQELabelEx, DisplayTextFormatsOnlyNumericCaptions) {
    struct Case {
        const char16_t* caption;
        bool kanma, yen;
        const char16_t* shown;
    };
    // A caption that is not one plain number passes through unchanged, so "12A" gets no yen mark
    // even with both flags set. Separators go into the integer part alone, and -1234.56789 is
    // rounded to four decimals. The yen mark is a single backslash, the character Japanese fonts
    // draw as a yen sign.
    const Case cases[] = {
        {u"1234567", true, false, u"1,234,567"},
        {u"12A", true, true, u"12A"},
        {u"", false, true, u""},
        {u"1234.5", true, true, u"\\1,234.5"},
        {u"123", true, true, u"\\123"},
        {u"1234", false, true, u"\\1234"},
        {u"1.2.3", true, false, u"1.2.3"},
        {u"1234567", false, false, u"1234567"},
        {u"-1234.56789", true, false, u"-1,234.5679"},
    };
    for (const Case& c : cases) {
        TQELabelEx l;
        l.SetCaption(QString::fromUtf16(c.caption));
        l.ShowKanma = c.kanma;
        l.ShowYen = c.yen;
        EXPECT_EQ(l.DisplayText(), QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.caption).toStdString();
    }
}

TEST(TQELabelEx, AutomaticSizeKeepsTheRightEdgeAndLeavesCentredLabels) {
    // The right edge starts at 100 + 300 = 400. Shrinking the label to its text must therefore
    // raise Left by as much as Width falls.
    TQELabelEx right;
    right.SetAlignment(QEAlign::Right);
    right.Left = 100;
    right.Width = 300;
    right.SetCaption(u"12345"_s);
    right.SetQEAuto(true);
    EXPECT_TRUE(right.AutoSize());
    EXPECT_GT(right.Width, 0);
    EXPECT_LT(right.Width, 300);
    EXPECT_EQ(right.Left + right.Width, 400);
    // The measured width depends on the installed fonts, so the spacing is checked as a difference
    // from this value: 5 characters times 2 pixels is 10.
    const int w = right.Width;
    right.SetFontSpace(2);
    EXPECT_EQ(right.Width, w + 10);  // two pixels after each of five characters
    EXPECT_EQ(right.Left + right.Width, 400);

    TQELabelEx centred;
    centred.SetAlignment(QEAlign::Center);
    centred.Left = 100;
    centred.Width = 300;
    centred.SetCaption(u"12345"_s);
    centred.SetQEAuto(true);
    EXPECT_EQ(centred.Left, 100);
    EXPECT_EQ(centred.Width, 300);
}

TEST(TQEShapeEx, DefaultsAndOutOfRangeShapes) {
    TQEShapeEx s;
    EXPECT_EQ(s.Page, 1);
    EXPECT_EQ(s.Width, 65);
    EXPECT_EQ(s.Pen.Color, clBlack);
    EXPECT_EQ(s.Brush.Color, clWhite);
    s.SetShape(5);
    EXPECT_EQ(s.Shape(), TQEShapeType::qesRightAndLeft);
    // The shape was qesRightAndLeft just before, so this also shows that a bad number falls back
    // to the rectangle instead of keeping the last shape.
    s.SetShape(9);
    EXPECT_EQ(s.Shape(), TQEShapeType::qesRectangle);
}

TEST(TQELineGridEx, ColCountIsClampedAndSpreadsTheLines) {
    TQELineGridEx g;
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.ColLines(3), 256);
    EXPECT_EQ(g.Width, 321);
    // Four columns over a width of 321 give a step of 80, so the three inner lines land on 80, 160
    // and 240. Entries from index 3 on are not rewritten.
    g.SetColCount(4);
    EXPECT_EQ(g.ColLines(0), 80);
    EXPECT_EQ(g.ColLines(1), 160);
    EXPECT_EQ(g.ColLines(2), 240);
    EXPECT_EQ(g.ColLines(3), 256);  // kept from before
    EXPECT_EQ(g.ColLines(4), 64);   // not below the count
    EXPECT_EQ(g.ColLeft(2), 240.0f);
    // The count is held between 1 and 20, so 25 ends as 20 and 0 as 1.
    g.SetColCount(25);
    EXPECT_EQ(g.ColCount(), 20);
    g.SetColCount(0);
    EXPECT_EQ(g.ColCount(), 1);
    EXPECT_EQ(g.ColLeft(0), 64.0f);  // a one-column grid has no table
    g.SetColLeft(0, 5.0f);
    EXPECT_EQ(g.ColLeft(0), 64.0f);
    g.SetColLines(19, 7);  // past the last line: ignored
    g.SetRowCount(0);
    EXPECT_EQ(g.RowCount(), 1);
}

TEST(PixelsAndMillimetres, ConvertWithTiesToEven) {
    // Millimetres are rounded to one decimal: 200 * 25.4 / 96 is 52.917 and becomes 52.9. The
    // other way gives whole pixels: 100 mm at 96 dpi is 377.95 and becomes 378.
    EXPECT_FLOAT_EQ(PixelsToMm(200, 96), 52.9f);
    EXPECT_FLOAT_EQ(PixelsToMm(96, 96), 25.4f);
    EXPECT_FLOAT_EQ(PixelsToMm(200, 0), 52.9f);  // no resolution: 96
    EXPECT_EQ(MmToPixels(96, 25.4), 96);
    EXPECT_EQ(MmToPixels(96, 100), 378);
    EXPECT_EQ(MmToPixels(96, std::nan("")), 0);
    // A value too large for 64 bits has to saturate, since the plain conversion would be
    // undefined.
    EXPECT_EQ(MmToPixels(96, 1e300), INT64_MAX);
}

TEST(TQEMeisaiGridEx, ColumnTableFollowsTheCount) {
    TQEMeisaiGridEx g;
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.ColPrintNo(0), -1);
    // The five columns have indices 0 to 4. The total of 100 is five times the default width of
    // 20, unchanged by this write.
    g.SetColWidth(5, 99.0);  // no such column
    EXPECT_DOUBLE_EQ(g.TotalWidth(), 100.0);
    g.SetColString(1, u"品名"_s);
    g.SetColCount(7);
    EXPECT_DOUBLE_EQ(g.ColWidth(6), 20.0);
    EXPECT_EQ(g.ColString(1), u"品名"_s);
    // The control's width follows the table: seven columns of 20 mm make 140. Widening the first
    // one to 30 makes 150.
    EXPECT_EQ(g.Width, MmToPixels(ScreenPixelsPerInch(), 140));
    g.SetColWidth(0, 30.0);
    EXPECT_EQ(g.Width, MmToPixels(ScreenPixelsPerInch(), 150));
    g.SetColCount(0);
    EXPECT_EQ(g.ColCount(), 1);
    EXPECT_EQ(g.ColString(1), QString());  // beyond the count reads empty
}

TEST(TQEMeisaiGridEx, ReleasingTheFirstLineAt200PixelsGives52Point9Mm) {
    // 200 pixels are 52.9 mm at 96 dpi alone, so another screen resolution would fail the check
    // for no fault of the grid.
    if (ScreenPixelsPerInch() != 96) GTEST_SKIP() << "needs a 96-dpi screen";
    TQEMeisaiGridEx g;
    g.ColumnLineReleased(0, 200, false);
    EXPECT_NEAR(g.ColWidth(0), 52.9, 1e-5);
    EXPECT_DOUBLE_EQ(g.ColWidth(1), 20.0);
    TQEMeisaiGridEx s;
    s.ColumnLineReleased(0, 200, true);  // the next column gives up the difference
    EXPECT_NEAR(s.ColWidth(0) + s.ColWidth(1), 40.0, 1e-5);
}

TEST(TQEHiroiGrid, PairsKeepTheirWidthsAndFitTheControl) {
    TQEHiroiGrid g;
    EXPECT_EQ(g.ColCount(), 4);
    EXPECT_EQ(g.HColCount(), 2);
    EXPECT_EQ(g.VerPen.Style, 2);
    // Widths are held per position in a pair, not per column: setting columns 2 and 3 also changes
    // columns 0 and 1, and a pair added later starts with the same 10 and 30.
    g.SetColWidth(2, 10.0);
    g.SetColWidth(3, 30.0);
    EXPECT_DOUBLE_EQ(g.ColWidth(0), 10.0);
    EXPECT_DOUBLE_EQ(g.ColWidth(3), 30.0);
    g.SetHColCount(3);
    EXPECT_EQ(g.ColCount(), 6);
    EXPECT_DOUBLE_EQ(g.ColWidth(4), 10.0);
    EXPECT_DOUBLE_EQ(g.ColWidth(5), 30.0);
    g.SetHColCount(2);
    // Two pairs of 10 + 30 take 80 mm. At 160 mm everything doubles to 20 and 60, with a tolerance
    // for the width being whole pixels.
    g.Width = int(MmToPixels(ScreenPixelsPerInch(), 160));
    g.SetColWidthFromWidth();
    EXPECT_NEAR(g.ColWidth(0), 20.0, 0.05);
    EXPECT_NEAR(g.ColWidth(1), 60.0, 0.1);
    EXPECT_NEAR(g.ColWidth(2), g.ColWidth(0), 1e-9);
}

TEST(ScreenPixelsPerInch, TheEngineMeasuresAtTheResolutionItIsTold) {
    struct Case {
        int told, expected;
    };
    // Zero and negative resolutions fall back to 96.
    const Case cases[] = {{120, 120}, {144, 144}, {0, 96}, {-5, 96}, {96, 96}};
    int width96 = 0;
    {
        // Measured before the screenDpi hook is replaced, as the reference for the cases below.
        TQELabelEx l;
        l.SetCaption(u"1234567890"_s);
        l.SetQEAuto(true);
        width96 = l.Width;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        // The hook is shared by the whole program and the value is copied into the lambda, so it
        // does not depend on the loop variable.
        choosers().screenDpi = [told = c.told] { return told; };
        EXPECT_EQ(ScreenPixelsPerInch(), c.expected);
        TQELabelEx l;
        l.SetCaption(u"1234567890"_s);
        l.SetQEAuto(true);
        // The label's font is sized for the told screen: wider text on a finer screen.
        if (c.expected > 96) EXPECT_GT(l.Width, width96);
        else EXPECT_EQ(l.Width, width96);
    }
    // Without this reset, later tests in the same process would measure at the last told
    // resolution.
    choosers().screenDpi = nullptr;
}
