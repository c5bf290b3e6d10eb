// A stand-in for the .xls reader for the length of a scope: a shell script that runs `before`
// and then the real reader with the same arguments (the descriptor it inherits included), so a
// test can make the reader slow, hang it, or change the file's name under it.
#pragma once
#include <gtest/gtest.h>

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

}  // namespace qe::test
