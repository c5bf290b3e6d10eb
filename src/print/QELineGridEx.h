// The printable grids' common part (brush, six pens, column and row counts, printed frame),
// the ruled grid whose column lines are free positions, and the conversions between screen
// pixels and millimetres that every grid and the layout loader use. Report forms are never
// shown, so the grids paint nothing and take no mouse input.
#pragma once
#include <QString>
#include <cstdint>
#include <vector>

#include "print/QESys.h"

namespace qe {

// The nearest 0.1 mm: Round(pixels * 25.4 / ppi * 10) / 10, ties to even. A ppi of 0 or less
// is taken as 96.
float PixelsToMm(int pixels, int pixelsPerInch);
// Round(ppi * mm / 25.4), ties to even; NaN gives 0 and the result saturates.
int64_t MmToPixels(int pixelsPerInch, double mm);

class TQEGridBase {
  public:
    virtual ~TQEGridBase() = default;

    QString Name;
    QEBrush Brush;
    QEPen TopPen, LeftPen, BottomPen, RightPen, HorPen, VerPen;
    int16_t Page = 0;
    int Left = 0, Top = 0, Width = 0, Height = 65;  // pixel bounds

    int ColCount() const { return mColCount; }
    virtual void SetColCount(int count) = 0;
    int RowCount() const { return mRowCount; }
    // At least 1.
    void SetRowCount(int count);

  protected:
    explicit TQEGridBase(int colCount) : mColCount(colCount) {}
    int mColCount;
    int mRowCount = 5;
};

class TQELineGridEx : public TQEGridBase {
  public:
    static constexpr int kMaxColumns = 20;
    static constexpr int kDefaultLine = 64;

    TQELineGridEx();

    TQEPrintableSize& Size() { return mSize; }
    const TQEPrintableSize& Size() const { return mSize; }
    void SetSize(const TQEPrintableSize& size) { mSize.Assign(size); }

    // Clamped to 1 to 20; the column lines are spread evenly over the width.
    void SetColCount(int count) override;

    // x of column line i in pixels; 64 when i is not below ColCount or the line was never set.
    int ColLines(int i) const;
    // Stored for i from 0 to 18; other indexes are ignored.
    void SetColLines(int i, int x);
    // The same line on paper in 0.1 mm; 64 when i is not below ColCount or the grid has a
    // single column.
    float ColLeft(int i) const;
    // Stored for i from 0 to ColCount - 2.
    void SetColLeft(int i, float value);

  private:
    TQEPrintableSize mSize;
    int mColLines[kMaxColumns - 1] = {};
    std::vector<float> mColLeft;
};

}  // namespace qe
