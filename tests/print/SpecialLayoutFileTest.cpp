// A layout a user or the settings name may be a pipe, a device, a link to one or a folder: the
// reader and the dump tools refuse it by name, in Japanese, without waiting on the pipe.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "platform/Msg.h"
#include "print/ReportLayout.h"
#include "support/SpecialFiles.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace {

TEST(SpecialLayoutFile, TheLayoutReaderAndTheDumpToolsRefuseByName) {
    QTemporaryDir dir;
    struct Tool {
        const char* name;
        QString program;
        QStringList args;
        QString suffix;
    };
    const Tool tools[] = {
        {"layoutdump", QStringLiteral(QE_LAYOUTDUMP), {}, u".rp8"_s},
        {"tq9dump", QStringLiteral(QE_TQ9DUMP), {}, u".tq9"_s},
        {"tq9dump --roundtrip", QStringLiteral(QE_TQ9DUMP), {u"--roundtrip"_s}, u".tq8"_s},
    };
    for (const test::SpecialFile& f : test::makeSpecialFiles(dir.path(), u".rp8"_s)) {
        SCOPED_TRACE(f.kind);
        ReportLayout layout;
        try {
            LoadReportFile(layout, f.path, 96);
            ADD_FAILURE() << "read";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), test::refusalOf(f));
        }
    }
    for (const Tool& t : tools) {
        QTemporaryDir folder;
        for (const test::SpecialFile& f : test::makeSpecialFiles(folder.path(), t.suffix)) {
            SCOPED_TRACE(std::string(t.name) + ": " + f.kind);
            QProcess p;
            const QStringList args = t.args.isEmpty()
                                         ? QStringList{f.path}
                                         : t.args + QStringList{f.path, folder.filePath(u"out.tq9"_s)};
            p.start(t.program, args);
            ASSERT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 1);
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).trimmed(), test::refusalOf(f));
        }
    }
}

}  // namespace
}  // namespace qe
