// The estimate report (見積書): an optional cover sheet, then every construction item in print
// order on pages of head band, C band, detail rows and foot band, with running totals,
// carry-over rows, page numbers and the item's column headings.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "print/QEQr0.h"

namespace qe {

class TFrmQr1 : public TFrmQr0 {
  public:
    // The base form's creation, then the print heading of the item TblKbn stands on.
    explicit TFrmQr1(TFrmDbm& dbm, QObject* parent = nullptr);
    ~TFrmQr1() override;

    // Refuses a layout whose pattern in use has no detail rows (pattern 2, and the patterns
    // 3 to 7 that the items of TblKbn select): the message is shown and SilentAbort raised
    // before anything is drawn. fileName is the layout's, for the message.
    void CheckPatternRows(const QString& fileName);

    // Runs the whole report onto canvas. TblKen stands on the estimate, TblKbn holds its items
    // in print order (range, filter and index set by the caller). Afterwards Tag tells how
    // it ended: Running when done, Cancelled. A device that fails the output raises AppError.
    void PrintMyReport(PrintCanvas& canvas);

    // Called about every row and item so that the progress window's cancel can run.
    std::function<void()> ProcessEvents;

    // ---- Steps, public for the reports that build on this one ----
    bool SelectNextKou();
    void SelectPrintHeading();
    void PrintHeadBand(int y);
    // Returns true when the row was the carry-over row.
    bool PrintMeisaiRow(int y);
    void PrintFootBand(int y);
    bool SetMeisaiLabels();
    void SetFootLabels();

  protected:
    // The reports that share this form's label index and page helpers: formName is theirs,
    // and they locate no print heading on creation.
    TFrmQr1(TFrmDbm& dbm, const QString& formName, QObject* parent);

    // The data labels of one band and page digit by code, so that a row does not look its
    // labels up by name.
    struct DetailLabels {
        std::array<TQELabelEx*, 400> byCode{};
        TQELabelEx* tanStr = nullptr;  // 029C
        TQELabelEx* kinStr = nullptr;  // 030C
        TQEImageEx* image = nullptr;   // IPr2d293
        TQELabelEx* at(int code) const {
            return code >= 0 && code < int(byCode.size()) ? byCode[size_t(code)] : nullptr;
        }
    };
    const DetailLabels& detailLabels(int bandPage);
    void setLabel(int bandPage, int code, const QString& text);
    // Every "KPr2" label blanked and every row picture of code 293 emptied.
    void blankRowLabels();
    // Code 026 with its alignment from the layout, split into 150 and 323 and grouped.
    void putItemName(const DetailLabels& labels, const QString& mei);
    // The form's cursor on the lines: none for the reports of the summary grid, so that
    // their texts file no overflow under an unrelated line.
    db::Table* LineCursor() override;
    bool mHasLineCursor = true;
    int headY() const;
    // Opens the output on canvas with its first page white: page 1, no previous name, running.
    void startPages(PrintCanvas& canvas);
    // The pattern the item TblKbn stands on asks for: its fLayout 1 to 7, else 2.
    int itemLayout();
    // Moves TblKbn from where it stands to the next item the report prints (printsItem), with
    // TblMei ranged on its lines and at the first of them; sets mLineCount, LayoutNo (item 0:
    // item0Layout), GyoHeight and code 035 to the name of the item's link line. False past the
    // last item.
    bool enterNextItem(int item0Layout);
    // Code 002 of bands 1 to 3 under page digits 1 to lastDigit: the page number in the
    // layout's numbering style once numbering has started.
    void putPageNumber(int lastDigit);
    // The first count column headings of the print-heading row where TblPrh stands (codes
    // 133 to 140, 294 and 308 first) into the head and C bands of pattern L.
    void putColumnHeadings(int L, size_t count);
    // The head band and the C band of pattern L at y, clipped from clipLeft (0.1 mm) over
    // their heights, then the detail band's line grid; headGrid: the head band's line grid
    // first.
    void drawHeadBands(int y, int L, int clipLeft, bool headGrid);
    // The end of a page of the reports without carry-over rows: the form's grids drawn, both
    // page counters on.
    void endPage();
    bool rangeStop() const;
    void newPageIfFed();
    int currentKouNo();
    void clipTo(int leftTenthMm, int y, int heightTenthMm, bool toBottom);

    // The walk of the page loop, replaced by the report with summary pages.
    virtual bool printsItem(int kouNo, bool hasLines);
    virtual bool itemLinesDone(int consumed);
    virtual void nextLine(int& consumed);
    virtual void nextItem();
    // Whether the current line adds to the page and running totals.
    virtual bool sumsLine() { return true; }

    int mKouNo = 0;
    int mLineCount = 0;
    QString mMisNo;
    std::vector<TQELabelEx*> mRowLabels;  // every "KPr2" label, blanked per row
    std::vector<TQEImageEx*> mRowImages;  // pictures of code 293
    bool mRowsIndexed = false;
    std::array<std::unique_ptr<DetailLabels>, 40> mBandLabels;  // band * 8 + page
};

}  // namespace qe
