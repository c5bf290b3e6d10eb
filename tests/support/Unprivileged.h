// The rights of an ordinary user when the tests run as root, so that file permissions mean
// what they say: for one scope of the test process, or for a child process from its start.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <optional>
#include <string>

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

// Why this test process cannot start a child of itself as the ordinary user (the program of
// another user) that works in folder, opened to it here; nothing when it can. Only root can.
inline std::optional<std::string> CannotRunAsOrdinaryUserIn(const QString& folder) {
    if (::geteuid() != 0) return "only root can start a program as another user";
    if (!ordinaryUserCanRun(QFile::encodeName(QCoreApplication::applicationFilePath()).constData()))
        return "the ordinary user cannot run the test program here";
    const QByteArray path = QFile::encodeName(folder);
    ::chmod(path.constData(), 0777);
    const Unprivileged user;
    if (::euidaccess(path.constData(), W_OK | X_OK) != 0)
        return "the ordinary user cannot reach " + path.toStdString();
    return std::nullopt;
}

// For QProcess::setChildProcessModifier: the child runs as the ordinary user for good.
inline void dropToOrdinaryUser() {
    if (::geteuid() != 0) return;
    if (::setgid(kOrdinaryUser) != 0 || ::setuid(kOrdinaryUser) != 0) ::_exit(126);
}

}  // namespace qe::test
