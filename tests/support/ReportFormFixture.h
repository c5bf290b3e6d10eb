// 225-byte layout files for the report form's tests: a header and components placed with a
// call each, at the offsets of the file format.
#pragma once
#include <QString>

#include "print/QELabelEx.h"
#include "print/ReportFile.h"
#include "support/LayoutFixture.h"

namespace qe::test {

class ProLayout {
  public:
    // An estimate layout (kind "1") of the version, 10-mm margins, head bands of 50 mm, rows
    // of 8 mm, 20 rows on the first page and 25 on the following ones.
    explicit ProLayout(int version = 800) : mFile(kProRecordSize) {
        mHeader = &mFile.add(0)
            .u16(1, version)
            .u8(3, '1')
            .u16(10, 100)
            .u16(12, 100)
            .u16(18, 500)
            .u16(20, 500)
            .u16(26, 80)
            .u16(28, 80)
            .u16(30, 200)
            .u16(32, 200)
            .u16(35, 20)
            .u16(37, 25);
    }

    // The header record, to set more of its bytes.
    LayoutRecord& header() { return *mHeader; }

    LayoutRecord& label(int band, int page, const QString& caption, int left, int top, int width,
                        int height, int order = 0, const QString& font = QStringLiteral("ＭＳ 明朝"),
                        int size = 10) {
        return mFile.add(6)
            .u8(1, band)
            .u8(2, page)
            .u16(3, left)
            .u16(5, top)
            .u16(7, width)
            .u16(9, height)
            .text(11, 128, caption)
            .text(140, 32, font)
            .i32(172, size)
            .u16(177, order);
    }

    // One data label per record, in the first slot.
    LayoutRecord& dataLabel(int band, int page, int code, int left, int top, int width, int height,
                            QEAlign align = QEAlign::Left, int order = 0,
                            const QString& font = QStringLiteral("ＭＳ 明朝"), int size = 10) {
        return mFile.add(7)
            .u8(1, band)
            .u8(4, page)
            .u16(7, left)
            .u16(13, top)
            .u16(19, width)
            .u16(25, height)
            .u16(31, code)
            .u8(37, int(align))
            .text(40, 32, font)
            .i32(136, size)
            .u16(151, order);
    }

    LayoutRecord& shape(int band, int page, int left, int top, int width, int height, int order,
                        int type = 0) {
        return mFile.add(4)
            .u8(1, band)
            .u8(8, page)
            .u16(15, left)
            .u16(29, top)
            .u16(43, width)
            .u16(57, height)
            .i32(71, 0xFFFFFF)
            .u8(141, 1)
            .u8(148, type)
            .u16(155, order);
    }

    // A ruled grid with pens of width 1 and column lines spread at 96 pixels per inch.
    LayoutRecord& lineGrid(int band, int page, int left, int top, int width, int height, int cols,
                           int rows, int order) {
        LayoutRecord& r = mFile.add(8)
                              .u8(1, band)
                              .u8(3, page)
                              .u16(5, left)
                              .u16(9, top)
                              .u16(13, width)
                              .u16(17, height)
                              .i32(21, 0xFFFFFF)
                              .u8(29, 1)  // clear brush
                              .u8(63, cols)
                              .u8(65, rows)
                              .u16(67, order);
        for (int p = 0; p < 6; ++p) r.u8(39 + 4 * p, 1);
        for (int j = 0; j + 1 < cols; ++j) r.u16(71 + 2 * j, 40 * (j + 1));
        return r;
    }

    // A detail grid with its column widths (0.1 mm) in the records after its head.
    LayoutRecord& meisaiGrid(int band, int page, int left, int top, int width, int height,
                             int cols, int rows, int order, int colWidth = 200) {
        LayoutRecord& head = mFile.add(10)
                                 .u8(1, 0)
                                 .u8(2, band)
                                 .u8(3, page)
                                 .u16(4, left)
                                 .u16(6, top)
                                 .u16(8, width)
                                 .u16(10, height)
                                 .i32(12, 0xFFFFFF)
                                 .u8(16, 1)
                                 .u8(33, cols)
                                 .u8(34, rows)
                                 .u16(35, order);
        for (int p = 0; p < 6; ++p) head.u8(21 + 2 * p, 1);
        for (int j = 0; j < cols; j += 3) {
            LayoutRecord& w = mFile.add(10).u8(1, 1);
            for (int i = 0; i < 3; ++i)
                if (j + i < cols) w.u16(2 + 2 * i, 1).u16(8 + 2 * i, colWidth);
                else w.u16(2 + 2 * i, 1000);
        }
        return head;
    }

    // Page pattern d (3 to 7) with its own head band.
    LayoutRecord& patterns(int d, int head, int cBand, int row, int foot, int rows,
                           bool ownDetail = false) {
        if (!mPatterns) mPatterns = &mFile.add(15);
        const int p = d - 3;
        mPatterns->text(1 + 24 * p, 24, QStringLiteral("型") + QString::number(d))
            .u16(121 + 2 * p, head)
            .u16(131 + 2 * p, cBand)
            .u16(141 + 2 * p, row)
            .u16(151 + 2 * p, foot)
            .u16(161 + 2 * p, rows)
            .u8(176 + p, 1)
            .u8(186 + p, ownDetail ? 1 : 0);
        return *mPatterns;
    }

    // Any other record (kind 1 carries the repeated-name text at 193).
    LayoutRecord& record(int kind) { return mFile.add(kind); }

    bool save(const QString& fileName) const { return mFile.save(fileName); }

  private:
    LayoutFile mFile;
    LayoutRecord* mHeader = nullptr;
    LayoutRecord* mPatterns = nullptr;
};

}  // namespace qe::test
