/*
 * Checks which callback answers ChooseKake: one set in dataChoosers() wins over one set in
 * dataWiring(), and when neither is set the choice comes back not accepted.
 */
#include <gtest/gtest.h>

#include "data/KakeChooser.h"

using namespace qe;

TEST(ChooseKake, TheTestsAnswerComesBeforeTheWiredDialogAndNoneCancels) {
    const ChoosersScope scope;
    const KakeQuestion wiredBefore = dataWiring().kake;
    auto answer = [](int row) {
        return [row](const KakeRequest&) {
            KakeChoice c;
            c.accepted = true;
            c.row = row;
            return c;
        };
    };
    dataWiring().kake = nullptr;
    EXPECT_FALSE(ChooseKake({}).accepted);
    dataWiring().kake = answer(2);
    EXPECT_EQ(ChooseKake({}).row, 2);
    dataChoosers().kake = answer(4);
    EXPECT_EQ(ChooseKake({}).row, 4);
    // Clearing the choosers uncovers the wired answer again, so the row falls from 4 back to 2.
    resetChoosers();  // the wiring stays
    EXPECT_EQ(ChooseKake({}).row, 2);
    dataWiring().kake = wiredBefore;
}
