/*
 * Converts between screen pixels and millimetres and keeps a ruled grid's column lines. A grid of
 * n columns has n - 1 inner lines, each with a pixel and a paper position. Changing the column
 * count spreads them anew, so the count is set before single lines are placed.
 */
#include "print/QELineGridEx.h"

#include <algorithm>
#include <cmath>

namespace qe {

float PixelsToMm(int pixels, int pixelsPerInch) {
    const int ppi = pixelsPerInch > 0 ? pixelsPerInch : 96;
    // 64 pixels at 96 ppi are 16.93 mm and give 16.9.
    return float(std::nearbyint(double(pixels) * 25.4 / ppi * 10.0) / 10.0);
}

int64_t MmToPixels(int pixelsPerInch, double mm) {
    const int ppi = pixelsPerInch > 0 ? pixelsPerInch : 96;
    const double v = std::nearbyint(double(ppi) * mm / 25.4);
    if (std::isnan(v)) return 0;
    // The bound lies just under the largest int64_t, so the cast below cannot overflow.
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return int64_t(v);
}

void TQEGridBase::SetRowCount(int count) {
    mRowCount = std::max(1, count);
}

TQELineGridEx::TQELineGridEx() : TQEGridBase(5) {
    Width = 321;
    Height = 65;
    for (int i = 0; i < 4; ++i) mColLines[i] = kDefaultLine * (i + 1);
    mColLeft = {64, 128, 192, 256};
}

void TQELineGridEx::SetColCount(int count) {
    // An unchanged count keeps lines that were placed singly.
    if (count == mColCount) return;
    mColCount = std::clamp(count, 1, kMaxColumns);
    // Width 321 with 4 columns gives a step of 80 and lines at 80, 160 and 240.
    const int step = int(std::nearbyint(double(Width - 1) / mColCount));
    mColLeft.assign(size_t(mColCount - 1), 0.0f);
    for (int i = 0; i < mColCount - 1; ++i) {
        mColLines[i] = step * (i + 1);
        mColLeft[size_t(i)] = float(step * (i + 1));
    }
}

int TQELineGridEx::ColLines(int i) const {
    if (i < 0 || i >= mColCount || i >= kMaxColumns - 1 || mColLines[i] == 0) return kDefaultLine;
    return mColLines[i];
}

void TQELineGridEx::SetColLines(int i, int x) {
    if (i < 0 || i >= kMaxColumns - 1) return;
    mColLines[i] = x;
}

float TQELineGridEx::ColLeft(int i) const {
    if (i < 0 || i >= mColCount || size_t(i) >= mColLeft.size()) return kDefaultLine;
    return mColLeft[size_t(i)];
}

void TQELineGridEx::SetColLeft(int i, float value) {
    if (i < 0 || i > mColCount - 2 || size_t(i) >= mColLeft.size()) return;
    mColLeft[size_t(i)] = value;
}

}  // namespace qe
