// The environment answers from the seam when a member is set and from the machine otherwise,
// again after a reset.
#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/Choosers.h"

using namespace qe;

TEST(Choosers, TheEnvironmentAnswersFromTheSeamOrTheMachine) {
    resetChoosers();
    const QDate before = QDate::currentDate();
    const QDate today = CurrentDate();
    // Midnight may pass between the two readings of the clock, so the following day is accepted as
    // well.
    EXPECT_TRUE(today == before || today == before.addDays(1));
    EXPECT_LE(qAbs(CurrentDateTime().secsTo(QDateTime::currentDateTime())), 5);

    choosers().today = [] { return QDate(2025, 1, 15); };
    choosers().now = [] { return QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)); };
    EXPECT_EQ(CurrentDate(), QDate(2025, 1, 15));
    EXPECT_EQ(CurrentDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));

    struct Case {
        int set;  // -1: the member is empty
        int otherwise;
        int expected;
    };
    // An answer counts only above zero: 120 wins over the fallback 96, while 0 and -5 give way to
    // the fallback just as an empty member does.
    const Case cases[] = {{-1, 96, 96}, {120, 96, 120}, {0, 144, 144}, {-5, 96, 96}};
    for (const Case& c : cases) {
        if (c.set == -1)
            choosers().screenDpi = nullptr;
        else
            choosers().screenDpi = [v = c.set] { return v; };
        EXPECT_EQ(ScreenDotsPerInch(c.otherwise), c.expected) << c.set;
    }
    resetChoosers();
    EXPECT_FALSE(choosers().today || choosers().now || choosers().screenDpi);
    EXPECT_NE(CurrentDate(), QDate(2025, 1, 15));
}

namespace {
// Seams are looked up by type, so two separate structs give two independent objects although their
// members are alike.
struct FolderSeam {
    std::function<int()> question;
};
struct LateSeam {
    std::function<int()> question;
};
}  // namespace

TEST(Choosers, EverySeamIsEmptiedByTheResetAndPutBackByTheScope) {
    SeamOf<FolderSeam>().question = [] { return 1; };
    {
        const ChoosersScope scope;
        SeamOf<FolderSeam>().question = [] { return 2; };
        // This seam held nothing when the scope began, so leaving the scope must empty it rather
        // than keep the 3.
        SeamOf<LateSeam>().question = [] { return 3; };  // first used inside the scope
        choosers().screenDpi = [] { return 120; };
    }
    // An assertion that ends the test is needed here, because calling an empty std::function on
    // the next line would throw.
    ASSERT_TRUE(SeamOf<FolderSeam>().question);
    EXPECT_EQ(SeamOf<FolderSeam>().question(), 1);
    EXPECT_FALSE(SeamOf<LateSeam>().question);
    EXPECT_FALSE(choosers().screenDpi);

    SeamOf<LateSeam>().question = [] { return 4; };
    resetChoosers();
    EXPECT_FALSE(SeamOf<FolderSeam>().question);
    EXPECT_FALSE(SeamOf<LateSeam>().question);
}

TEST(Choosers, TheWiringOutlivesTheReset) {
    // The presenter is not among the things resetChoosers empties, so the test keeps the earlier
    // one and puts it back by hand at the end.
    const MessagePresenter before =
        setMessagePresenter([](MsgKind, const QString&, MsgButtons) { return MsgResult::No; });
    resetChoosers();
    EXPECT_EQ(Msg::confirm(u"?"_s), MsgResult::No);
    setMessagePresenter(before);
}

TEST(Choosers, TheScreenIsTheMachinesUnlessTheSeamAnswersAboveZero) {
    // Read before the seam is set, so that the cases answering 0 and -3 have the machine's own
    // value to fall back to.
    const double machine = ScreenDpi();
    EXPECT_GT(machine, 0);
    struct Case {
        int told;
        double expected;
    };
    const Case cases[] = {{120, 120}, {0, machine}, {-3, machine}};
    for (const Case& c : cases) {
        choosers().screenDpi = [told = c.told] { return told; };
        EXPECT_EQ(ScreenDpi(), c.expected) << c.told;
    }
    // Emptied by hand, since no scope restores it and later tests in the same process would
    // otherwise see the last answer, -3.
    choosers().screenDpi = nullptr;
}
