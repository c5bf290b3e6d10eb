// A seeded random session over a screen: steps drawn by weight from a table of actions, each
// followed by the rules that hold after any step. The seed alone decides the steps, so a failure
// names its seed and the steps that led to it, and scripts/random-session.sh runs any seed again,
// as long as asked.
#pragma once
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "platform/Msg.h"

namespace qe::test {

class MessageScript;

using WalkRng = std::mt19937;

// A whole number below n, and one of a list, from the walk's generator alone.
inline int Below(WalkRng& rng, int n) {
    return n > 0 ? int(rng() % uint32_t(n)) : 0;
}
template <class T>
const T& OneOf(WalkRng& rng, const std::vector<T>& list) {
    return list[size_t(Below(rng, int(list.size())))];
}

// One to three capital letters, as typed into a text cell.
inline QString WalkLetters(WalkRng& rng) {
    QString text;
    for (int n = 1 + Below(rng, 3); n > 0; --n) text += QChar(u'A' + Below(rng, 26));
    return text;
}

struct WalkAction {
    // Typing should leave a cell open with the keyboard; a take-back drops what was typed.
    enum class Kind { Other, Typing, TakeBack };
    const char* name;
    int weight;
    Kind kind;
    // Does the step; what it did beyond its name (the text typed, the answer given), if anything.
    std::function<QString(WalkRng&)> run;
};

// What a step did, for the rules checked after it.
struct WalkStep {
    const WalkAction* action = nullptr;
    QStringList messages;  // the boxes it showed, and what else it said
};

class RandomWalk {
  public:
    // QE_WALK_STEPS replaces the number of steps when set; a build with the sanitizers takes a
    // quarter of them. QE_WALK_TRACE prints each step as it begins, so that a run that ends the
    // process shows where. QE_WALK_KEEP ("3,7,10-12") runs only those steps, each as it runs in
    // the whole walk, to find the few steps a failure needs.
    RandomWalk(uint32_t seed, int steps);
    uint32_t Seed() const { return mSeed; }
    int Steps() const { return mSteps; }

    // Runs the steps, each inside `around` (which may put up the boxes the program shows, for
    // example) with every message recorded and answered. After each step, check says what does
    // not hold; the first failure, or a test failure during the step, ends the walk with the
    // seed and the steps so far: false then.
    bool Run(const std::vector<WalkAction>& actions,
             const std::function<QStringList(const WalkStep&)>& check);
    std::function<void(const std::function<void()>& step)> around;
    // The state the rules are about, shown with a failure and, when tracing, after each step.
    std::function<QString()> describe;
    // The answer of the next box the current step shows (the first button without one, or one
    // at random with questionsAtRandom).
    void Answer(MsgResult answer);
    // A question (はい or いいえ, OK or キャンセル) that the step gave no answer for is answered
    // at random, as a user would; a box with OK alone by OK.
    bool questionsAtRandom = false;
    // The current step's generator, for what the program asks during the step (a dialog's
    // answer): drawn in the order the step asks.
    WalkRng& StepRng() { return *mStepRng; }
    // Something the program said in the current step other than by a message box (a dialog).
    void Said(const QString& what) { mSaid << what; }
    // A remark on the current step for its line in the steps (the screen closed and opened
    // again, say), which says nothing.
    void Note(const QString& what) { mNotes << what; }

    // The classes of steps a walk names (a save over an open cell, say): the current step
    // reached this one. Counted for the seed and shown on the step's line.
    void Reached(const QString& klass);
    // Prints how many steps reached each of the classes named, and fails the test for each of
    // those required that a walk run as given never reached: what the seeds CI runs must reach.
    void ExpectReached(const QStringList& named, const QStringList& required) const;

  private:
    QString report(int step, const QStringList& failures, const QString& state) const;

    uint32_t mSeed;
    int mSteps;
    // The walk runs the steps its test gives, all of them: no QE_WALK_STEPS or QE_WALK_KEEP,
    // and not the quarter a build with the sanitizers runs.
    bool mAsGiven = true;
    bool mTrace = false;
    WalkRng mRng;
    WalkRng* mStepRng = nullptr;
    std::map<QString, int> mReached;
    QStringList mReachedNow;
    QStringList mDone;
    MessageScript* mScript = nullptr;
    QStringList mSaid;
    QStringList mNotes;
};

// The seeds a walk runs: the one QE_WALK_SEED names when set, else the given ones.
std::vector<uint32_t> WalkSeeds(std::vector<uint32_t> fixed);
// A seed's test name.
inline std::string WalkSeedName(const testing::TestParamInfo<uint32_t>& seed) {
    return "Seed" + std::to_string(seed.param);
}

// Hands the events the step left behind to their receivers (queued calls, deletions), as the
// event loop does before the user's next key.
void SettleEvents();

}  // namespace qe::test
