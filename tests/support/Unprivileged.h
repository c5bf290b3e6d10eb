// The rights of an ordinary user when the tests run as root, so that file permissions mean
// what they say: for one scope of the test process, or for a child process from its start.
#pragma once
#include <unistd.h>

namespace qe::test {

constexpr uid_t kOrdinaryUser = 65534;  // nobody

class Unprivileged {
  public:
    Unprivileged() {
        if (::geteuid() == 0) mSwitched = ::seteuid(kOrdinaryUser) == 0;
    }
    ~Unprivileged() {
        if (mSwitched) (void)::seteuid(0);
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    bool ok() const { return ::geteuid() != 0; }

  private:
    bool mSwitched = false;
};

// Whether the ordinary user may run the program: one below a folder that only root passes (a
// build in /root, for one) cannot be run by a child dropped to that user.
inline bool ordinaryUserCanRun(const char* program) {
    const Unprivileged user;
    return ::euidaccess(program, X_OK) == 0;
}

// For QProcess::setChildProcessModifier: the child runs as the ordinary user for good.
inline void dropToOrdinaryUser() {
    if (::geteuid() != 0) return;
    if (::setgid(kOrdinaryUser) != 0 || ::setuid(kOrdinaryUser) != 0) ::_exit(126);
}

}  // namespace qe::test
