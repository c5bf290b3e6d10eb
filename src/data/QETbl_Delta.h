// The change of one item's totals while a post recomputes that item: the posted line's share
// after less before, and the same for every formula, tax and subtotal row the recompute
// rewrites. The item's stored totals plus this change are the sum of its lines, as long as
// no summed labour unit price moved (the item takes the last one of them, no sum).
#pragma once
#include <QString>
#include <array>
#include <utility>
#include <vector>

#include "data/QETbl.h"
#include "db/Projection.h"

namespace qe {

// A subtotal or tax row posted while its item is recomputed, and the range it had before.
struct PostedRange {
    int gyo, first, last;
};

class TFrmDbm::ItemDelta {
  public:
    // rowsMoved: rows were inserted, so a range may cover other rows than it did.
    ItemDelta(db::Database& db, const QString& misNo, int kouNo, bool rowsMoved);

    bool isItem(const QString& misNo, int kouNo) const { return kouNo == mKouNo && misNo == mMisNo; }
    // Row gyoNo's share as it is stored now (an unreadable amount counts as none).
    LineShare shareAt(int gyoNo);
    // Row gyoNo changed from before to after.
    void note(int gyoNo, const LineShare& before, const LineShare& after);
    // The item's totals may move by kin(): no summed labour unit price changed.
    bool exact() const { return !mRouMoved && !mBroken; }
    const KinArray& kin() const { return mKin; }

    // The changes of what rows add to the ranges over them, by row; usable while the ranges
    // cover the rows they did and no row became or stopped being a subtotal or tax row.
    using RangeSums = TFrmDbm::RangeSums;
    bool rangesByChange() const { return !mRowsMoved && !mRangeRowChanged && !mBroken; }
    const std::vector<std::pair<int, RangeSums>>& rangeChanges() const { return mRanges; }
    // Subtotal and tax rows that were posted themselves, with the range they had: each moves
    // by the lines its range gained and lost.
    const std::vector<PostedRange>& changedRangeRows() const { return mRangeRows; }
    // The full recalculation's lines as its walk left them (RecomputeOptions::lineRanges);
    // none once a row's share could not be read.
    void setLineRanges(const std::vector<std::pair<int, RangeSums>>* lines) { mLines = lines; }
    const std::vector<std::pair<int, RangeSums>>* lineRanges() const {
        return mBroken ? nullptr : mLines;
    }

    // The posts rewrite rows between two reads: the pointer is put back on every exit.
    class Scope {
      public:
        Scope(ItemDelta*& slot, ItemDelta* delta) : mSlot(slot), mPrevious(slot) { slot = delta; }
        ~Scope() { mSlot = mPrevious; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        ItemDelta*& mSlot;
        ItemDelta* mPrevious;
    };

  private:
    db::Projection mRow;
    QString mMisNo;
    int mKouNo;
    KinArray mKin{};
    bool mRouMoved = false;
    bool mBroken = false;  // a row's amount was no number: the item is added up again
    bool mRowsMoved;
    bool mRangeRowChanged = false;
    std::vector<std::pair<int, RangeSums>> mRanges;
    std::vector<PostedRange> mRangeRows;
    const std::vector<std::pair<int, RangeSums>>* mLines = nullptr;
};

}  // namespace qe
