#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ScopeExit.h"

using namespace qe;

namespace {

// Sets the flag for the call and leaves by the way asked for.
int setForTheCall(bool& flag, int leave) {
    const bool was = flag;
    const ScopeExit restore([&flag, was] { flag = was; });
    flag = true;
    if (leave == 1) return 1;
    if (leave == 2) throw std::runtime_error("left by an exception");
    return 0;
}

}  // namespace

TEST(ScopeExit, PutsBackWhatTheScopeSetHoweverItIsLeft) {
    struct Case {
        const char* name;
        int leave;  // 0 the end, 1 an early return, 2 an exception
        bool before;
    };
    const Case cases[] = {
        {"end", 0, false},
        {"early return", 1, false},
        {"exception", 2, false},
        {"already set", 0, true},
    };
    for (const Case& c : cases) {
        bool flag = c.before;
        if (c.leave == 2) {
            EXPECT_THROW(setForTheCall(flag, c.leave), std::runtime_error) << c.name;
        } else {
            setForTheCall(flag, c.leave);
        }
        EXPECT_EQ(flag, c.before) << c.name;
    }
}
