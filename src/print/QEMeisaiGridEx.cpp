/*
 * Keeps the column table behind two report grids and derives the control's pixel width from it.
 * The accessors reach a column through Column() and column(), which check the index for them.
 * resizeColumns() changes the table and the count together; each grid builds its own SetColCount()
 * on it, and they differ in the widths new columns get and in how far a changed width spreads.
 * Column widths are in millimetres and Width in pixels, so SetColWidth() converts the new total
 * and clamps it to the int range.
 */
#include "print/QEMeisaiGridEx.h"

#include <algorithm>
#include <cmath>

namespace qe {

TQEColumnGrid::TQEColumnGrid(int colCount) : TQEGridBase(colCount) {
    mColumns.resize(size_t(colCount));
    for (int i = 0; i < colCount; ++i) ColClear(i);
}

TMeiColumn* TQEColumnGrid::column(int i) {
    // Both limits are needed: after SetColCount(1) the table still holds its old entries while
    // mColCount is 1, so those columns are stored but out of reach.
    if (i < 0 || i >= mColCount || size_t(i) >= mColumns.size()) return nullptr;
    return &mColumns[size_t(i)];
}

const TMeiColumn* TQEColumnGrid::Column(int i) const {
    if (i < 0 || i >= mColCount || size_t(i) >= mColumns.size()) return nullptr;
    return &mColumns[size_t(i)];
}

double TQEColumnGrid::ColWidth(int i) const {
    const TMeiColumn* c = Column(i);
    return c ? c->ColWidth : 0.0;
}
QString TQEColumnGrid::ColString(int i) const {
    const TMeiColumn* c = Column(i);
    return c ? c->ColString : QString();
}
int16_t TQEColumnGrid::ColPrintNo(int i) const {
    const TMeiColumn* c = Column(i);
    return c ? c->ColPrintNo : 0;
}
QEAlign TQEColumnGrid::ColAlign(int i) const {
    const TMeiColumn* c = Column(i);
    return c ? c->ColAlign : QEAlign::Left;
}
int TQEColumnGrid::ColLayout(int i) const {
    const TMeiColumn* c = Column(i);
    return c ? c->ColLayout : 0;
}
QEFont TQEColumnGrid::ColFont(int i) const {
    const TMeiColumn* c = Column(i);
    return c ? c->ColFont : QEFont();
}
bool TQEColumnGrid::ColKanma(int i) const {
    const TMeiColumn* c = Column(i);
    return c && c->Kanma;
}
bool TQEColumnGrid::ColYen(int i) const {
    const TMeiColumn* c = Column(i);
    return c && c->Yen;
}
int16_t TQEColumnGrid::ColFontSpace(int i) const {
    const TMeiColumn* c = Column(i);
    return c ? c->Space : 0;
}
int16_t TQEColumnGrid::ColCode1(int i) const {
    const TMeiColumn* c = Column(i);
    return c ? c->ColCode1 : 0;
}

void TQEColumnGrid::SetColString(int i, const QString& v) {
    if (TMeiColumn* c = column(i)) c->ColString = v;
}
void TQEColumnGrid::SetColPrintNo(int i, int16_t v) {
    if (TMeiColumn* c = column(i)) c->ColPrintNo = v;
}
void TQEColumnGrid::SetColAlign(int i, QEAlign v) {
    if (TMeiColumn* c = column(i)) c->ColAlign = v;
}
void TQEColumnGrid::SetColLayout(int i, int v) {
    if (TMeiColumn* c = column(i)) c->ColLayout = v;
}
void TQEColumnGrid::SetColFont(int i, const QEFont& v) {
    if (TMeiColumn* c = column(i)) c->ColFont = v;
}
void TQEColumnGrid::SetColKanma(int i, bool v) {
    if (TMeiColumn* c = column(i)) c->Kanma = v;
}
void TQEColumnGrid::SetColYen(int i, bool v) {
    if (TMeiColumn* c = column(i)) c->Yen = v;
}
void TQEColumnGrid::SetColFontSpace(int i, int16_t v) {
    if (TMeiColumn* c = column(i)) c->Space = v;
}
void TQEColumnGrid::SetColCode1(int i, int16_t v) {
    if (TMeiColumn* c = column(i)) c->ColCode1 = v;
}

void TQEColumnGrid::ColClear(int i) {
    TMeiColumn* c = column(i);
    if (!c) return;
    c->ColString.clear();
    c->ColPrintNo = -1;
    c->ColAlign = QEAlign::Left;
    c->ColLayout = 0;
    c->ColFont = Font;
    // Set after the copy, so a cleared column is black whatever the colour of the grid's font.
    c->ColFont.Color = clBlack;
    c->Kanma = c->Yen = c->Wrap = false;
    c->Space = 0;
}

double TQEColumnGrid::TotalWidth() const {
    double sum = 0;
    for (int i = 0; i < mColCount && size_t(i) < mColumns.size(); ++i)
        sum += mColumns[size_t(i)].ColWidth;
    return sum;
}

// mColCount is set before the loop because ColClear() goes through column(), which rejects an
// index beyond it. The loop starts at the old table size, not the old count: a table of 5 shown as
// 1 column and then set to 3 keeps columns 1 and 2 with their earlier contents, and newWidth is
// not called.
void TQEColumnGrid::resizeColumns(int count, const std::function<double(int)>& newWidth) {
    const int old = int(mColumns.size());
    mColumns.resize(size_t(count));
    mColCount = count;
    for (int i = old; i < count; ++i) {
        mColumns[size_t(i)].ColWidth = newWidth(i);
        mColumns[size_t(i)].ColCode1 = 0;
        ColClear(i);
    }
}

// ---- Detail grid ----

TQEMeisaiGridEx::TQEMeisaiGridEx() : TQEColumnGrid(5) {
    Width = int(MmToPixels(ScreenPixelsPerInch(), 100));
    Height = 65;
}

void TQEMeisaiGridEx::SetColCount(int count) {
    if (count == mColCount) return;
    count = std::max(1, count);
    // One column just lowers the count: the table and Width stay as they are, so the hidden
    // columns can come back.
    if (count == 1) {
        mColCount = 1;
        return;
    }
    // Measured against the table, not mColCount: going from 1 back to 5 over a table of 5 is no
    // growth and leaves Width alone.
    const bool grows = count > int(mColumns.size());
    resizeColumns(count, [](int) { return 20.0; });
    if (grows)
        Width =
            int(std::clamp<int64_t>(MmToPixels(ScreenPixelsPerInch(), TotalWidth()), 0, INT32_MAX));
}

void TQEMeisaiGridEx::SetColWidth(int i, double width) {
    TMeiColumn* c = column(i);
    if (!c) return;
    c->ColWidth = std::isnan(width) ? 0.0 : width;
    Width = int(std::clamp<int64_t>(MmToPixels(ScreenPixelsPerInch(), TotalWidth()), 0, INT32_MAX));
}

bool TQEMeisaiGridEx::ColWrap(int i) const {
    const TMeiColumn* c = Column(i);
    return c && c->Wrap;
}

void TQEMeisaiGridEx::SetColWrap(int i, bool v) {
    if (TMeiColumn* c = column(i)) c->Wrap = v;
}

void TQEMeisaiGridEx::ColumnLineReleased(int line, int x, bool shift) {
    if (line < 0 || line >= mColCount - 1) return;
    const int ppi = ScreenPixelsPerInch();
    double before = 0;
    for (int i = 0; i < line; ++i) before += ColWidth(i);
    const double width = double(PixelsToMm(x, ppi)) - before;
    if (!shift) {
        SetColWidth(line, width);
        return;
    }
    // The total stays: the next column gives up or takes the difference.
    const double diff = width - ColWidth(line);
    // Written directly, not through SetColWidth(), which would recompute Width; the last column is
    // worked out below from the unchanged Width.
    column(line)->ColWidth = width;
    if (line + 1 == mColCount - 1)
        column(line + 1)->ColWidth = double(PixelsToMm(Width - x, ppi));
    else
        column(line + 1)->ColWidth -= diff;
}

// ---- Take-off grid ----

void THiroSize::SetSizeValue(int index, double value) {
    if (index < 0 || index > 3) return;
    mValues[index] = std::isnan(value) ? 0.0 : value;
}

void THiroSize::Assign(const THiroSize& other) {
    for (int i = 0; i < 4; ++i) mValues[i] = other.mValues[i];
}

TQEHiroiGrid::TQEHiroiGrid() : TQEColumnGrid(4) {
    VerPen.Style = 2;  // dotted inside a pair
    Width = int(MmToPixels(ScreenPixelsPerInch(), 80));
    Height = 65;
}

void TQEHiroiGrid::SetColCount(int count) {
    if (count == mColCount) return;
    count = std::max(1, count);
    if (count == 1) {
        mColCount = 1;
        return;
    }
    const bool grows = count > int(mColumns.size());
    const double w0 = mColumns.empty() ? 20.0 : mColumns[0].ColWidth;
    const double w1 = mColumns.size() > 1 ? mColumns[1].ColWidth : w0;
    resizeColumns(count, [&](int i) { return i % 2 ? w1 : w0; });
    if (grows)
        Width =
            int(std::clamp<int64_t>(MmToPixels(ScreenPixelsPerInch(), TotalWidth()), 0, INT32_MAX));
}

void TQEHiroiGrid::SetHColCount(int pairs) {
    if (pairs == HColCount()) return;
    SetColCount(2 * pairs);
}

void TQEHiroiGrid::SetColWidth(int i, double width) {
    if (!column(i)) return;
    // SetColWidth(3, 25) stores 25 in column 1, and the loop then copies it to columns 3, 5 and so
    // on.
    mColumns[size_t(i % 2)].ColWidth = std::isnan(width) ? 0.0 : width;
    for (size_t k = 2; k < mColumns.size(); ++k) mColumns[k].ColWidth = mColumns[k % 2].ColWidth;
    Width = int(std::clamp<int64_t>(MmToPixels(ScreenPixelsPerInch(), TotalWidth()), 0, INT32_MAX));
}

// Example: widths 20 and 10, two pairs, a control 90 mm wide. Column 0 becomes 90 / (30 * 2) * 20
// = 30, and column 1 gets the rest of its 45 mm pair, 15. Width itself is not touched.
void TQEHiroiGrid::SetColWidthFromWidth() {
    if (mColumns.size() < 2 || HColCount() < 1) return;
    const double total = PixelsToMm(Width, ScreenPixelsPerInch());
    double& w0 = mColumns[0].ColWidth;
    double& w1 = mColumns[1].ColWidth;
    const double pair = w0 + w1;
    if (pair == 0) return;  // no ratio to keep
    w0 = total / (pair * HColCount()) * w0;
    w1 = total / HColCount() - w0;
    for (size_t k = 2; k < mColumns.size(); ++k) mColumns[k].ColWidth = mColumns[k % 2].ColWidth;
}

}  // namespace qe
