// The estimate list (件名一覧表): one row per file of the estimate browser's list, in its row
// order, through a layout file of kind '6'. Each file is read into the work tables under a
// scratch key for its row and removed again; the head shows the browser's filter, the foot the
// running totals. It reads the browser's list, never its window, so it runs without one.
#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Currency.h"
#include "print/QEQr0.h"

namespace qe {

class EstimateList;

class TFrmQr7 : public TFrmQr0 {
  public:
    // The key every listed file is read under.
    static QString ListKey();

    // FormCreate: the base form; the settings' memo captions get their defaults written
    // when they are empty.
    TFrmQr7(TFrmDbm& dbm, const EstimateList& list, QObject* parent = nullptr);

    // The head's labels from today's date, the browser's folder text and its filter.
    void SetFixedLabel2(const QString& folderText);

    // Runs the list onto canvas. Afterwards Tag tells how it ended (Running: done,
    // Cancelled). A device that fails the output raises AppError.
    void PrintMyReport(PrintCanvas& canvas);

    // Called about every page and row so that the progress window's cancel can run.
    std::function<void()> ProcessEvents;

    int32_t PrtRow = 0;  // the browser row being printed; 1 is the first file
    // Running totals: amounts, costs, tax, before and with tax, the cost classes, previous
    // bills and payments.
    Currency wgMKin, wgGKin, wgZei, wgZBKin, wgZKKin, wgMZai, wgGZai, wgMRou, wgGRou, wgMKei,
        wgGKei, wgMTa0, wgGTa0, wgMTa1, wgGTa1, wgMTa2, wgGTa2, wgMTa3, wgGTa3, wgMTa4, wgGTa4,
        wgZenSei, wgNyukin;

  private:
    void PrintPageHead(int y);
    void PrintRow(int y);
    void SetEstimateLabels(int d);
    void SetGridRowLabels(int d);
    void SetTotalLabels(int f);
    void PrintPageFoot(int y);

    void readRow(int d);
    void completeOldHeader();
    void setGridTexts(int d);
    void setLabel(int bandPage, int code, const QString& text);
    QString amount(Currency value) const;
    int detailDigit() const;
    bool rangeStop() const;
    void newPageIfFed();
    void blankRow();

    const EstimateList& mList;
    std::vector<TQELabelEx*> mRowLabels;  // every "KPr2" label, blanked per row
    bool mRowsIndexed = false;
};

}  // namespace qe
