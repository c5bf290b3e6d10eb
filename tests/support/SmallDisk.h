// A small file system of a test's own, to fill up: a tmpfs mounted in the mount namespace of a
// holder process (inside a user namespace where the test is no administrator), so that nothing
// is mounted where other processes look. The test reaches it through that process's root; a
// program that resolves the links of its paths (the table store does) runs inside the
// namespace, where it lies at the mount point. It goes with the holder at the end of the test.
//
//   test::SmallDisk disk(1 << 20);
//   if (!disk.ok()) GTEST_SKIP() << disk.reason();
//   ASSERT_TRUE(disk.leave(0));      // full
#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace qe::test {

class SmallDisk {
  public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return mHolder != nullptr; }
    // Why no small file system could be made here.
    std::string reason() const { return mReason.toStdString(); }
    // The top folder of the file system.
    const QString& path() const { return mPath; }
    QString filePath(const QString& name) const { return mPath + u'/' + name; }
    // What is free for a file.
    qint64 freeBytes() const;
    // Grows or shrinks one file of its own (".filler") so that `bytes` are free, to the page.
    bool leave(qint64 bytes);
    // Mounts the file system again, read-only, as read-only media are.
    bool makeReadOnly();

    // Where a process run inside the namespace finds the file system, and the program and
    // arguments that run program with args there.
    QString insidePath() const { return mMountPoint.path(); }
    QString enterProgram() const { return mEnter; }
    QStringList enterArgs(const QString& program, const QStringList& args) const;

  private:
    QTemporaryDir mMountPoint;
    std::unique_ptr<QProcess> mHolder;
    QString mPath, mReason, mEnter;
    bool mUserNamespace = false;
};

}  // namespace qe::test
