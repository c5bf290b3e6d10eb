/*
 * Plays a seeded sequence of weighted actions and stops at the first step that breaks a rule. Run
 * draws an action, performs it under a message script that answers its boxes, settles the event
 * queue, then asks the caller's check what no longer holds. The hooks an action may call (Answer,
 * Reached and the like) write into per-step state that Run clears beforehand and afterwards joins
 * into one line of the session's record. That record, with the seed, makes up the failure report.
 */
#include "support/RandomWalk.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "support/MessageScript.h"

namespace qe::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// GCC defines a macro for the address sanitizer and Clang answers through __has_feature. The tests
// are nested because a preprocessor without __has_feature could not parse the call.
bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// A whole number from the environment; `otherwise` when unset or not a number.
long long fromEnvironment(const char* name, long long otherwise) {
    const char* text = std::getenv(name);
    if (!text || !*text) return otherwise;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // Text left after the digits discards the whole value: "12x" gives otherwise, not 12.
    return *end ? otherwise : value;
}

// QE_WALK_KEEP: the steps to run ("3,7,10-12"), the others left out; empty: all.
std::set<int> keptSteps() {
    std::set<int> kept;
    const QString list = qEnvironmentVariable("QE_WALK_KEEP");
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(u'-');
        const int first = ends.value(0).toInt();
        // "10-12" keeps 10, 11 and 12, and "7" is a range of one. Text that is no number turns
        // into 0, which the loop's s > 0 leaves out.
        const int last = ends.size() > 1 ? ends.value(1).toInt() : first;
        for (int s = first; s <= last && s > 0; ++s) kept.insert(s);
    }
    return kept;
}

}  // namespace

// Handling one event may post others, hence several rounds. Deferred deletions are asked for by
// type, since processEvents called outside an event loop does not reliably deliver them.
void SettleEvents() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// With the sanitizer 200 steps become 50, and 20 become 10, the least it takes. mAsGiven reads
// mSteps, so mSteps must stay declared before it in the class.
RandomWalk::RandomWalk(uint32_t seed, int steps)
    : mSeed(seed),
      mSteps(int(fromEnvironment("QE_WALK_STEPS", sanitized() ? std::max(steps / 4, 10) : steps))),
      mAsGiven(mSteps == steps && keptSteps().empty()),
      mTrace(fromEnvironment("QE_WALK_TRACE", 0) != 0),
      mRng(mSeed) {}

std::vector<uint32_t> WalkSeeds(std::vector<uint32_t> fixed) {
    const long long seed = fromEnvironment("QE_WALK_SEED", -1);
    if (seed >= 0) return {uint32_t(seed)};
    return fixed;
}

// A script is there only while a step runs; at other times the answer is dropped.
void RandomWalk::Answer(MsgResult answer) {
    if (mScript) mScript->answer(answer);
}

void RandomWalk::Reached(const QString& klass) {
    ++mReached[klass];
    mReachedNow << klass;
}

void RandomWalk::ExpectReached(const QStringList& named, const QStringList& required) const {
    QStringList counts;
    for (const QString& c : named)
        counts << u"%1 %2"_s.arg(c).arg(mReached.count(c) ? mReached.at(c) : 0);
    std::printf("seed %u, %d steps, reached: %s\n", mSeed, mSteps,
                counts.join(u", "_s).toUtf8().constData());
    // A shortened, lengthened or thinned-out walk may miss a class by its length alone, so it only
    // prints the counts.
    if (!mAsGiven) return;
    for (const QString& c : required)
        if (!mReached.count(c))
            ADD_FAILURE() << "seed " << mSeed << " never reached: " << c.toStdString();
}

bool RandomWalk::Run(const std::vector<WalkAction>& actions,
                     const std::function<QStringList(const WalkStep&)>& check) {
    int total = 0;
    for (const WalkAction& a : actions) total += a.weight;
    const std::set<int> kept = keptSteps();
    for (int step = 1; step <= mSteps; ++step) {
        // Each step draws from a generator of its own, so that it draws the same when the
        // steps before it are left out.
        WalkRng rng(mRng());
        if (!kept.empty() && !kept.count(step)) continue;
        mStepRng = &rng;
        // Walks down the weights: with weights 3 and 1, a draw of 0 to 2 takes the first action,
        // and 3 becomes 0 after the subtraction and takes the second.
        int drawn = Below(rng, total);
        const WalkAction* action = &actions.front();
        for (const WalkAction& a : actions) {
            if (drawn < a.weight) {
                action = &a;
                break;
            }
            drawn -= a.weight;
        }
        if (mTrace) std::fprintf(stderr, "seed %u step %d: %s\n", mSeed, step, action->name);
        // HasFailure stays true for the rest of the test, so a failure counts against this step
        // only if there was none before it.
        const bool failedBefore = ::testing::Test::HasFailure();
        WalkStep done{action, {}};
        QString detail;
        {
            MessageScript script;
            if (questionsAtRandom)
                script.otherwise([&rng](MsgButtons b) {
                    if (b == MsgButtons::YesNo || b == MsgButtons::YesNoCancel)
                        return Below(rng, 2) == 0 ? MsgResult::Yes : MsgResult::No;
                    if (b == MsgButtons::OkCancel)
                        return Below(rng, 2) == 0 ? MsgResult::Ok : MsgResult::Cancel;
                    return b == MsgButtons::YesOnly ? MsgResult::Yes : MsgResult::Ok;
                });
            mScript = &script;
            mSaid.clear();
            mNotes.clear();
            mReachedNow.clear();
            // Settling belongs to the step, so that a box put up by a queued call still meets the
            // script and the caller's around.
            const auto run = [&] {
                detail = action->run(rng);
                SettleEvents();
            };
            if (around)
                around(run);
            else
                run();
            // The script dies with this block; the pointer to it must be cleared first.
            mScript = nullptr;
            done.messages = script.texts() + mSaid;
        }
        const QString name = QString::number(step) + u' ' + QString::fromUtf8(action->name);
        QString line = name;
        if (!detail.isEmpty()) line += u' ' + detail;
        for (const QString& m : done.messages) line += u" [box: "_s + m.trimmed() + u']';
        for (const QString& n : mNotes) line += u" ("_s + n + u')';
        // Recorded before the check, so that a failure report includes the step that failed.
        mDone << line;
        const QString state = describe ? describe() : QString();
        if (mTrace && line != name) std::fprintf(stderr, "    %s\n", line.toUtf8().constData());
        if (mTrace && !state.isEmpty())
            std::fprintf(stderr, "    [%s]\n", state.toUtf8().constData());
        // StepRng stays valid through the check and is cleared right after it. Classes the check
        // itself reaches still get onto the step's line, which is completed below.
        QStringList failures = check(done);
        mStepRng = nullptr;
        if (!mReachedNow.isEmpty()) mDone.back() += u" {"_s + mReachedNow.join(u"; "_s) + u'}';
        if (!failedBefore && ::testing::Test::HasFailure())
            failures << u"the step itself failed (see above)"_s;
        if (!failures.isEmpty()) {
            ADD_FAILURE() << report(step, failures, state).toStdString();
            return false;
        }
    }
    return true;
}

// The command ends with the failing step, as nothing after it matters, and repeats QE_WALK_KEEP
// when set, since a thinned-out walk fails on its kept steps. The list holds only steps that ran.
QString RandomWalk::report(int step, const QStringList& failures, const QString& state) const {
    QString r =
        u"random walk, seed %1, failed after step %2 of %3:\n"_s.arg(mSeed).arg(step).arg(mSteps);
    for (const QString& f : failures) r += u"  "_s + f + u'\n';
    if (!state.isEmpty()) r += u"  [%1]\n"_s.arg(state);
    const QString kept = qEnvironmentVariable("QE_WALK_KEEP");
    r += u"the steps (%1scripts/random-session.sh %2 %3 runs them again):\n"_s
             .arg(kept.isEmpty() ? QString() : u"QE_WALK_KEEP="_s + kept + u' ')
             .arg(mSeed)
             .arg(step);
    for (const QString& s : mDone) r += u"  "_s + s + u'\n';
    return r;
}

}  // namespace qe::test
