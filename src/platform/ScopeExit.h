// Work that has to run however a scope is left, by its end, a return or an exception: putting
// back a flag or a pointer that the scope set for its duration.
#pragma once
#include <utility>

namespace qe {

template <class F>
class ScopeExit {
  public:
    explicit ScopeExit(F f) : mF(std::move(f)) {}
    ~ScopeExit() { mF(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

  private:
    F mF;
};

}  // namespace qe
