// tq9dump refuses a file that is not of its format in Japanese and names it after the program's
// words, as the other tools do: the dump, and the conversion after the reader's message.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/TestFiles.h"

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(Tq9DumpRefusal, AFileOfNoWholeRecordIsRefusedInJapaneseByName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char16_t* name;
        const char16_t* why;
    };
    const Case cases[] = {
        {u"a.tq9", u"TivrelV9のファイルではありません"},
        {u"a.tq8", u"TivrelV8のファイルではありません"},
        {u"a.tw4", u"Tivrelのファイルではありません"},
        {u"a.tq7", u"TivrelV7のファイルではありません"},
        {u"a.vr1", u"VantorV1のファイルではありません"},
        {u"a.kv1", u"Korvelのファイルではありません"},
    };
    for (const bool convert : {false, true}) {
        for (const Case& c : cases) {
            const QString file = dir.filePath(QString::fromUtf16(c.name));
            // Korvel files are only written: the conversion reads them as version 3.
            if (convert && file.endsWith(u".kv1"_s)) continue;
            SCOPED_TRACE(file.toStdString() + (convert ? " --roundtrip" : ""));
            qe::test::writeFile(file, "12345");
            QProcess p;
            p.start(QStringLiteral(QE_TQ9DUMP),
                    convert ? QStringList{u"--roundtrip"_s, file, dir.filePath(u"out.tq9"_s)}
                            : QStringList{file});
            ASSERT_TRUE(p.waitForFinished(30000));
            EXPECT_EQ(p.exitCode(), 1);
            const QString err = QString::fromUtf8(p.readAllStandardError());
            // The conversion's reader names the file in its own message, on a line of its own.
            const QString said =
                QString::fromUtf16(c.why) + (convert ? u"\r\n"_s : u"\n"_s) + file + u'\n';
            // After whatever Qt says of the machine.
            EXPECT_TRUE(err == said || err.endsWith(u'\n' + said)) << err.toStdString();
            EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
            EXPECT_FALSE(QFile::exists(dir.filePath(u"out.tq9"_s)));
        }
    }
}

}  // namespace
