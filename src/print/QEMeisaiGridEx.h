// The detail grid, whose columns have widths and a heading each, and the take-off grid, whose
// columns come in pairs of two alternating widths. Neither paints on screen: report forms are
// never shown; releasing a dragged column line is kept as a plain call.
#pragma once
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "print/QELabelEx.h"
#include "print/QELineGridEx.h"

namespace qe {

struct TMeiColumn {
    double ColWidth = 20.0;  // millimetres on screen; the printer reads it as 0.1 mm
    QString ColString;
    int16_t ColPrintNo = -1;
    QEAlign ColAlign = QEAlign::Left;
    int ColLayout = 0;  // 0 top, 1 centre, 2 bottom
    QEFont ColFont;
    bool Kanma = false;
    bool Yen = false;
    bool Wrap = false;
    int16_t Space = 0;
    int16_t ColCode1 = 0;
};

// The column table shared by both grids: an index outside 0 to ColCount - 1 is ignored on
// writing and reads as 0, an empty text or the default.
class TQEColumnGrid : public TQEGridBase {
  public:
    QEFont Font;  // the grid's own font, given to new columns
    QString LinkObject;

    const TMeiColumn* Column(int i) const;
    double ColWidth(int i) const;
    QString ColString(int i) const;
    int16_t ColPrintNo(int i) const;
    QEAlign ColAlign(int i) const;
    int ColLayout(int i) const;
    QEFont ColFont(int i) const;
    bool ColKanma(int i) const;
    bool ColYen(int i) const;
    int16_t ColFontSpace(int i) const;
    int16_t ColCode1(int i) const;
    void SetColString(int i, const QString& v);
    void SetColPrintNo(int i, int16_t v);
    void SetColAlign(int i, QEAlign v);
    void SetColLayout(int i, int v);
    void SetColFont(int i, const QEFont& v);
    void SetColKanma(int i, bool v);
    void SetColYen(int i, bool v);
    void SetColFontSpace(int i, int16_t v);
    void SetColCode1(int i, int16_t v);
    // Heading cleared, print number -1, left and top, the grid's font in black, no options;
    // the width and ColCode1 stay.
    void ColClear(int i);
    // Width of columns 0 to ColCount - 1 together.
    double TotalWidth() const;

  protected:
    explicit TQEColumnGrid(int colCount);
    TMeiColumn* column(int i);
    // Resizes the table to count columns; new ones are cleared and get the width given.
    void resizeColumns(int count, const std::function<double(int)>& newWidth);
    std::vector<TMeiColumn> mColumns;
};

class TQEMeisaiGridEx : public TQEColumnGrid {
  public:
    TQEMeisaiGridEx();

    TQEPrintableSize& Size() { return mSize; }
    const TQEPrintableSize& Size() const { return mSize; }
    void SetSize(const TQEPrintableSize& size) { mSize.Assign(size); }

    // Below 1 becomes 1; above 1 resizes the table and, after growing, widens the control.
    void SetColCount(int count) override;
    // Stores the width and sets the control's width to the columns' total.
    void SetColWidth(int i, double width);
    bool ColWrap(int i) const;
    void SetColWrap(int i, bool v);

    QRect OffRect{QPoint(5, 5), QPoint(10, 5)};  // left, top, right, bottom in 0.1 mm
    uint16_t LinkNo = 0;

    // A dragged column line released at x: column `line` gets PixelsToMm(x) less the columns
    // before it; with shift the next column gives or takes the difference (the last line: the
    // last column becomes what is left of the width).
    void ColumnLineReleased(int line, int x, bool shift);

  private:
    TQEPrintableSize mSize;
};

// The take-off grid's frame keeps its lengths as floating-point values.
class THiroSize {
  public:
    enum Index { iHeight = 0, iLeft = 1, iTop = 2, iWidth = 3 };
    double Height() const { return mValues[iHeight]; }
    double Left() const { return mValues[iLeft]; }
    double Top() const { return mValues[iTop]; }
    double Width() const { return mValues[iWidth]; }
    void SetSizeValue(int index, double value);  // NaN is 0; other indexes ignored
    void Assign(const THiroSize& other);

  private:
    double mValues[4] = {0, 0, 0, 0};
};

class TQEHiroiGrid : public TQEColumnGrid {
  public:
    TQEHiroiGrid();

    THiroSize& Size() { return mSize; }
    const THiroSize& Size() const { return mSize; }
    void SetSize(const THiroSize& size) { mSize.Assign(size); }

    // Below 1 becomes 1; new columns take the width of column 0 or 1 of the same parity.
    void SetColCount(int count) override;
    int HColCount() const { return mColCount / 2; }
    void SetHColCount(int pairs);
    // Stores into column i mod 2 and gives every column its pair's width.
    void SetColWidth(int i, double width);
    // Fits the two widths to the control's pixel width, keeping their ratio.
    void SetColWidthFromWidth();

    uint16_t LinkNo = 0;

  private:
    THiroSize mSize;
};

}  // namespace qe
