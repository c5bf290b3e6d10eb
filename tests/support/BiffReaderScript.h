// A stand-in for the .xls reader for the length of a scope: a shell script that runs `before`
// and then the real reader with the same arguments (the descriptor it inherits included), so a
// test can make the reader slow, hang it, or change the file's name under it.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QString>

#include "excel/XlsBiffReader.h"

namespace qe::test {

class BiffReaderScript {
  public:
    BiffReaderScript(const QString& folder, const QByteArray& before)
        : mReal(xls::BiffReaderProgram()) {
        const QString script = QDir(folder).filePath(QStringLiteral("reader.sh"));
        // A new file each time: the one before is read-only, and a reader still running keeps
        // reading its own.
        QFile::remove(script);
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + before + "\nexec '" + QFile::encodeName(mReal) + "' \"$@\"\n");
        f.close();
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        xls::SetBiffReaderProgram(script);
    }
    ~BiffReaderScript() { xls::SetBiffReaderProgram(mReal); }
    BiffReaderScript(const BiffReaderScript&) = delete;
    BiffReaderScript& operator=(const BiffReaderScript&) = delete;

  private:
    QString mReal;
};

// A reader held back until the test lets it go (a minute at most): a test that shows what goes
// on while the reader runs lets it go once it has seen that, however slow the machine.
class HeldReader {
  public:
    explicit HeldReader(const QString& folder)
        : mGo(QDir(folder).filePath(QStringLiteral("reader.go"))), mScript(folder, script(mGo)) {
        QFile::remove(mGo);
    }
    void letGo() const { QFile(mGo).open(QIODevice::WriteOnly); }

  private:
    static QByteArray script(const QString& go) {
        return "i=0; while [ ! -e '" + QFile::encodeName(go) +
               "' ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done";
    }

    QString mGo;
    BiffReaderScript mScript;
};

// A reader that hangs once it has said its process number. The number is written under another
// name and renamed, so the file is there only when it is whole: a test that waits for the
// reader to run waits for the file, never for a moment.
class HangingReader {
  public:
    explicit HangingReader(const QString& folder)
        : mPidFile(QDir(folder).filePath(QStringLiteral("reader.pid"))),
          mScript(folder, script(mPidFile)) {
        QFile::remove(mPidFile);
    }

    // The reader's process number once it runs; 0 before.
    pid_t pid() const {
        QFile f(mPidFile);
        return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt()) : 0;
    }

  private:
    static QByteArray script(const QString& pidFile) {
        const QByteArray done = "'" + QFile::encodeName(pidFile) + "'";
        const QByteArray part = "'" + QFile::encodeName(pidFile) + ".part'";
        return "echo $$ > " + part + " && mv " + part + " " + done + "; exec sleep 600";
    }

    QString mPidFile;
    BiffReaderScript mScript;
};

}  // namespace qe::test
