// The item-master list (品名マスターリスト): the items of the current item master in code
// order through a layout file of kind '4', a new page for every item class, each class's last
// page filled with empty numbered rows; a range without items prints one page of empty rows.
#pragma once
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "db/Table.h"
#include "print/QEQr0.h"

namespace qe {

class TFrmQr4 : public TFrmQr0 {
  public:
    // FormCreate: the base form, then the list's own cursors on the current item master
    // (TblHin, TblHin0) and on the item-master list standing on the settings' fHikCD (TblHik).
    explicit TFrmQr4(TFrmDbm& dbm, QObject* parent = nullptr);
    ~TFrmQr4() override;

    // Codes strGyo to endGyo, both inclusive; an end of 0 becomes 99999 (and so does the
    // caller's variable).
    void HaniSet(int32_t& strGyo, int32_t& endGyo);

    // A layout whose first or following pages hold no rows would never get through the
    // items: the message is shown and SilentAbort raised before anything is drawn.
    void CheckPatternRows(const QString& fileName);

    // Runs the list onto canvas. Afterwards Tag tells how it ended (Running: done,
    // Cancelled). A device that fails the output raises AppError.
    void PrintMyReport(PrintCanvas& canvas);

    // Called about every class and row so that the progress window's cancel can run.
    std::function<void()> ProcessEvents;

  private:
    void PrintPageHead(int y);
    void PrintRow(int y, int rowClass, int pageClass);
    void SetItemLabels(int d);
    void SetPriceLabel(int d, int code, const QString& field);
    void SetHeadFootLabels(int band, int bandNo);
    void PrintPageFoot(int y);

    void setLabel(int bandPage, int code, const QString& text);
    // The data label of a code in a band (nullptr: none), looked up once a run: every row
    // sets the same few.
    TQELabelEx* labelAt(int bandPage, int code);
    void clipTo(int leftTenthMm, int y, int heightTenthMm, bool toBottom);
    int pattern() const;
    bool rangeStop() const;
    void newPageIfFed();
    void indexRows();
    bool itemsDone();  // past the last item of the range

    db::Table mTblHin, mTblHin0, mTblHik;
    bool mHmeFound = false;
    bool mHikFound = false;
    std::vector<TQELabelEx*> mRowLabels;  // every "KPr2" label, blanked per row
    std::vector<TQEImageEx*> mRowImages;  // pictures of code 293
    std::vector<TQEPrintableSize> mRowImageSizes;  // their frames as designed
    bool mRowsIndexed = false;
    QString mCountText;  // code 131, counted once a run
    QHash<int, TQELabelEx*> mLabelAt;  // band and page × 1000 + code; one run
    int32_t mEndGyo = 99999;
    bool mRangeEmpty = false;
};

}  // namespace qe
