// The estimate report printed as a tree of construction items: summary pages first, with the
// lines of every item that holds sub-items in place and indented by depth, then pages of
// their own for the items reached only as link lines.
#pragma once
#include <memory>
#include <set>
#include <vector>

#include "print/QEQr1.h"

namespace qe {

namespace db {
class Table;
}

class TFrmQr1s : public TFrmQr1 {
  public:
    explicit TFrmQr1s(TFrmDbm& dbm, QObject* parent = nullptr);
    ~TFrmQr1s() override;

    // fPrtSouFlg off on every item of TblKbn as the run filters it; TblKbn back on its first.
    static void ResetOwnPageFlags(TFrmDbm& dbm, const QString& misNo);

    // The summary pages are being printed.
    bool myTopFlg = true;

    // Back from the exhausted item to the line after its link line in the parent, as long
    // as the parent is exhausted too and is not item 0.
    void ReturnToParentKou();

  protected:
    bool printsItem(int kouNo, bool hasLines) override;
    bool itemLinesDone(int consumed) override;
    void nextLine(int& consumed) override;
    void nextItem() override;
    bool sumsLine() override { return !myTopFlg || mPath.empty(); }

  private:
    // An item the walk stands in, with the line number of its link line in the parent.
    struct Level {
        int kouNo = 0;
        int linkGyoNo = 0;
    };
    void walkAfterRow();
    void endSummary();
    bool hasSubItems(int kouNo);
    void setOwnPages(int kouNo);
    void rangeOn(int kouNo);

    std::vector<Level> mPath;  // items below item 0, outermost first
    std::set<int> mVisited;    // items whose lines the walk has printed in place
    std::set<int> mOwnPages;   // items with fPrtSouFlg set by this run
    bool mRestart = false;     // the item pages start again from the first item
    std::unique_ptr<db::Table> mKbn;  // the items by parent, apart from the run's cursor
};

}  // namespace qe
