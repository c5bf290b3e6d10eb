/*
 * Starts the test executable again as a child process and runs a registered routine in it.
 * Registrations fill a map from name to routine, and runChildIfAsked() looks the routine up in the
 * child. In the parent, Child builds the command line and environment, then follows what the child
 * prints. The two sides agree on the --qe-child argument and on the variable that carries the home
 * folder.
 */
#include "support/ChildProcess.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <cstdio>
#include <map>
#include <string>

#include "support/Unprivileged.h"

namespace test {

namespace {

constexpr const char* kHomeVariable = "QE_TEST_CHILD_HOME";

// A local static is made on first use, so registrations from static objects in other source files
// find the map ready in whatever order they run.
std::map<std::string, ChildMain>& children() {
    static std::map<std::string, ChildMain> all;
    return all;
}

}  // namespace

ChildRegistration::ChildRegistration(const char* name, ChildMain main) {
    // A second routine under the same name replaces the first.
    children()[name] = std::move(main);
}

int runChildIfAsked(int argc, char** argv) {
    if (argc < 3 || std::string(argv[1]) != "--qe-child") return -1;
    const auto it = children().find(argv[2]);
    if (it == children().end()) {
        std::fprintf(stderr, "no child routine %s\n", argv[2]);
        return 2;
    }
    QStringList args;
    for (int i = 3; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    // Output to a pipe is otherwise held until a buffer fills, and the parent would wait for a
    // line that was already printed.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    return it->second(args);
}

qint64 EndedProcessId() {
    QProcess p;
    p.start(QStringLiteral("true"), {});
    // Taken while it runs: an ended process has no number in QProcess.
    const qint64 pid = p.waitForStarted(10000) ? p.processId() : 0;
    p.waitForFinished(10000);
    // When the program could not be started, a number near the top of the 32-bit range is returned
    // instead.
    return pid > 0 ? pid : 0x7ffffff0;
}

QString ChildHome(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != "--qe-child") return {};
    return QString::fromLocal8Bit(qgetenv(kHomeVariable));
}

ChildFolder::ChildFolder(bool ordinaryUser) : mPath(mDir.path()) {
    const QString runtime = mPath + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
    // The folders were made by root, and a child that has dropped to the ordinary user could not
    // write there unless it owned them.
    if (ordinaryUser && ::geteuid() == 0) {
        for (const QString& folder : {mPath, runtime})
            (void)!::chown(QFile::encodeName(folder).constData(), qe::test::kOrdinaryUser,
                           qe::test::kOrdinaryUser);
    }
}

QProcessEnvironment ChildFolder::environment(QProcessEnvironment env) const {
    env.insert(QString::fromLatin1(kHomeVariable), mPath);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), mPath + QStringLiteral("/runtime"));
    return env;
}

Child::Child(const QString& name, const QStringList& args, User user)
    : Child(name, args, QProcessEnvironment::systemEnvironment(), user) {}

Child::Child(const QString& name, const QStringList& args, const QProcessEnvironment& environment,
             User user)
    : mHome(user == User::Ordinary), mProcess(new QProcess) {
    // Everything up to start() must be set before it, because the child takes it over at launch.
    mProcess->setProcessEnvironment(mHome.environment(environment));
    // Not the test's current folder, which may go before the child does.
    mProcess->setWorkingDirectory(mHome.path());
    // Error output goes straight to the test's own; standard output stays piped for waitForLine().
    mProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (user == User::Ordinary) mProcess->setChildProcessModifier(qe::test::dropToOrdinaryUser);
    mProcess->start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--qe-child"), name} + args);
    mProcess->waitForStarted(10000);
}

Child::~Child() {
    kill();
}

void Child::kill() {
    if (mProcess->state() == QProcess::NotRunning) return;
    mProcess->kill();
    mProcess->waitForFinished(5000);
}

// mRead marks the first character not yet examined, while mOutput keeps everything. Lines without
// the prefix are passed over for good, and an unfinished line waits for its newline. After
// "a\nready\nb", waiting for "ready" leaves mRead at 8.
QString Child::waitForLine(const QString& prefix, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        mOutput += QString::fromUtf8(mProcess->readAllStandardOutput());
        while (true) {
            const qsizetype end = mOutput.indexOf(u'\n', mRead);
            if (end < 0) break;
            const QString line = mOutput.mid(mRead, end - mRead);
            mRead = end + 1;
            if (line.startsWith(prefix)) return line;
        }
        if (deadline.hasExpired() || mProcess->state() == QProcess::NotRunning) return {};
        mProcess->waitForReadyRead(
            int(std::max<qint64>(1, std::min<qint64>(200, deadline.remainingTime()))));
    }
}

int Child::finish(int timeoutMs) {
    if (!mProcess->waitForFinished(timeoutMs)) {
        mProcess->kill();
        mProcess->waitForFinished(5000);
        mOutput += QString::fromUtf8(mProcess->readAllStandardOutput());
        return -1;
    }
    mOutput += QString::fromUtf8(mProcess->readAllStandardOutput());
    // A child that crashed gives -1 too, like one that was killed.
    return mProcess->exitStatus() == QProcess::NormalExit ? mProcess->exitCode() : -1;
}

}  // namespace test
