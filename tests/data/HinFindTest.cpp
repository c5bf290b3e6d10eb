// Finding a line by its item name, forward and backward, in the shown item or the whole tree.
#include <gtest/gtest.h>

#include <vector>

#include "data/HinFind.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class HinFind : public DataModuleTest {
  protected:
    // Item 0: 足場 / link "足場工事" to item 1 / ABC材; item 1: 足場板 / 養生.
    void build(EstimateFixture& est) {
        est.header();
        est.item(1, 0);
        est.amountLine(0, u"100"_s, {}, {{u"fMei"_s, u"足場"_s}});
        est.linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"足場工事"_s}});
        est.amountLine(0, u"100"_s, {}, {{u"fMei"_s, u"ABC材"_s}});
        est.amountLine(1, u"100"_s, {}, {{u"fMei"_s, u"足場板"_s}});
        est.amountLine(1, u"100"_s, {}, {{u"fMei"_s, u"養生"_s}});
    }
    // The hits of successive steps, each starting where the last one stopped, until none.
    std::vector<LinePos> steps(HinFinder& f, LinePos from, bool forward) {
        std::vector<LinePos> hits;
        for (int i = 0; i < 10; ++i) {
            const auto hit = forward ? f.Next(from) : f.Prev(from);
            if (!hit) break;
            hits.push_back(*hit);
            from = *hit;
        }
        return hits;
    }
};

TEST_F(HinFind, SearchOrderForwardAndBackwardInBothModes) {
    EstimateFixture est(dbm());
    build(est);
    struct Case {
        bool whole;
        bool forward;
        LinePos from;
        std::vector<LinePos> hits;
    } cases[] = {
        // The first step finds the current line itself; the shown item only.
        {false, true, {0, 1}, {{0, 1}, {0, 2}}},
        // A link's name, then the first match inside its item, then on.
        {true, true, {0, 1}, {{0, 1}, {0, 2}, {1, 1}}},
        // Backwards the link's name comes after the lines of its item.
        {true, false, {0, 3}, {{1, 1}, {0, 2}, {0, 1}}},
        {false, false, {0, 3}, {{0, 2}, {0, 1}}},
        // Starting inside the lower item climbs back out after it.
        {true, true, {1, 2}, {}},
        {true, false, {1, 2}, {{1, 1}, {0, 2}, {0, 1}}},
    };
    for (const auto& c : cases) {
        HinFinder f(dbm(), est.misNo());
        f.text = u"足場"_s;
        f.wholeEstimate = c.whole;
        f.strKouNo = c.whole ? 0 : c.from.kouNo;
        const auto hits = steps(f, c.from, c.forward);
        EXPECT_EQ(hits, c.hits) << c.whole << c.forward << c.from.kouNo << c.from.gyoNo;
        EXPECT_EQ(f.findCnt, int(c.hits.size()));
    }
}

TEST_F(HinFind, AFirstBackwardStepOnALinkLineSearchesItsItemFirst) {
    EstimateFixture est(dbm());
    build(est);
    HinFinder f(dbm(), est.misNo());
    f.text = u"養生"_s;
    f.wholeEstimate = true;
    EXPECT_EQ(f.Prev({0, 2}), (LinePos{1, 2}));
}

TEST_F(HinFind, CaseRuleAndEmptyText) {
    EstimateFixture est(dbm());
    build(est);
    HinFinder f(dbm(), est.misNo());
    f.wholeEstimate = true;
    EXPECT_FALSE(f.Next({0, 1}));  // empty text matches nothing
    f.text = u"abc"_s;
    EXPECT_EQ(f.Next({0, 1}), (LinePos{0, 3}));
    f.caseSensitive = true;
    f.findCnt = 0;
    EXPECT_FALSE(f.Next({0, 1}));
    f.text = u"ＡＢＣ"_s;
    f.caseSensitive = false;
    EXPECT_FALSE(f.Next({0, 1}));  // full-width letters are other letters
}

TEST_F(HinFind, ACycleOfLinksEnds) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    est.item(2, 1);
    est.linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"一"_s}});
    est.linkLine(1, 2, u"1"_s, {}, {{u"fMei"_s, u"二"_s}});
    est.linkLine(2, 1, u"1"_s, {}, {{u"fMei"_s, u"三"_s}});
    HinFinder f(dbm(), est.misNo());
    f.text = u"無い"_s;
    f.wholeEstimate = true;
    EXPECT_FALSE(f.Next({0, 1}));
    EXPECT_FALSE(f.Prev({2, 1}));
    f.text = u"三"_s;
    EXPECT_EQ(f.Next({0, 1}), (LinePos{2, 1}));
}

}  // namespace
