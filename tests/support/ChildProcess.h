// Tests that need a second program start the test executable again as a child process: a
// child routine registered by name runs instead of the tests, talks through its standard
// output and ends within the time its parent gives it.
//
//   QE_CHILD(increment) { ... std::printf("done %d\n", n); return 0; }   // args: QStringList
//   test::Child c(u"increment"_s, {dir, u"200"_s});
//   c.waitForLine("ready");  ...  EXPECT_EQ(c.finish(), 0);
#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace test {

using ChildMain = std::function<int(const QStringList& args)>;

struct ChildRegistration {
    ChildRegistration(const char* name, ChildMain main);
};

// Runs the child routine named on the command line ("--qe-child name args..."); -1 when the
// process was not started as a child.
int runChildIfAsked(int argc, char** argv);

// The home folder the parent made for this child process; empty when it is no child. The
// parent removes it, so that a child its test kills leaves nothing behind.
QString ChildHome(int argc, char** argv);

// A folder of the test's own for a process it starts, removed with it: a child started from the
// test program takes it for its home, and any program finds its runtime folder there (Qt would
// make one in the temporary folder), so that a process the test kills leaves nothing behind.
// ordinaryUser: the folder is the ordinary user's, for a process dropped to that user.
class ChildFolder {
  public:
    explicit ChildFolder(bool ordinaryUser = false);
    const QString& path() const { return mPath; }
    // env, with this folder as the home and the runtime folder.
    QProcessEnvironment environment(QProcessEnvironment env) const;

  private:
    QTemporaryDir mDir;
    QString mPath;
};

class Child {
  public:
    enum class User { Same, Ordinary };
    // User::Ordinary: the child runs with an ordinary user's rights (Unprivileged.h) when the
    // tests run as root, as another user's program would.
    Child(const QString& name, const QStringList& args, User user = User::Same);
    // The child under its own environment instead of this process's.
    Child(const QString& name, const QStringList& args, const QProcessEnvironment& environment,
          User user = User::Same);
    ~Child();  // a child still running is killed
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line the child writes that starts with prefix; empty after timeoutMs.
    QString waitForLine(const QString& prefix, int timeoutMs = 20000);
    // Waits for the end (killed after timeoutMs) and returns the exit code, -1 when killed.
    int finish(int timeoutMs = 30000);
    // Kills the child at once, as a crash or a power cut ends a program, and waits for its end.
    void kill();
    // Ends the child's standard input: a child that waits for it goes on.
    void closeInput() { mProcess->closeWriteChannel(); }
    // Everything the child wrote.
    QString output() const { return mOutput; }

  private:
    ChildFolder mHome;
    std::unique_ptr<QProcess> mProcess;
    QString mOutput;
    qsizetype mRead = 0;
};

// The number of a process that has ended: what a run that was killed leaves behind it.
qint64 EndedProcessId();

}  // namespace test

#define QE_CHILD(name)                                                             \
    static int qeChild_##name(const QStringList& args);                            \
    static const ::test::ChildRegistration qeChildReg_##name(#name, qeChild_##name); \
    static int qeChild_##name(const QStringList& args)
