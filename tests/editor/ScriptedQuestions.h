// The edit commands' questions answered from a script, installed for the object's lifetime.
#pragma once
#include <deque>

#include "editor/EditQuestions.h"

namespace qe::test {

// Answers the edit commands' questions from a script; cancel when it runs out.
class ScriptedQuestions : public IEditQuestions {
  public:
    ScriptedQuestions() : mPrevious(SetEditQuestions(this)) {}
    ~ScriptedQuestions() override { SetEditQuestions(mPrevious); }
    RecalcOptions AskRecalcOptions() override {
        ++asked;
        return take(recalc, RecalcOptions{});
    }
    ZeroLineOptions AskZeroLineOptions() override {
        ++asked;
        return take(zeroLines, ZeroLineOptions{});
    }
    PastePlace AskPastePlace() override {
        ++asked;
        return take(paste, PastePlace::BeforeCurrent);
    }
    std::deque<RecalcOptions> recalc;
    std::deque<ZeroLineOptions> zeroLines;
    std::deque<PastePlace> paste;
    int asked = 0;

  private:
    template <class T>
    static T take(std::deque<T>& q, T fallback) {
        if (q.empty()) return fallback;
        T v = q.front();
        q.pop_front();
        return v;
    }
    IEditQuestions* mPrevious;
};

}  // namespace qe::test
