// Only regular files of a bounded size are opened for reading; everything else is refused in
// Japanese with the file's name, without waiting.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "support/SpecialFiles.h"
#include "support/TestFiles.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace {

// Runs each path through three ways of reading: OpenToRead on a CheckedFile, a ReadableDescriptor,
// and ReadWholeFile. They must agree on acceptance and on the refusal text, which the first two
// give through a string and ReadWholeFile through a thrown AppError.
TEST(ReadableFile, RefusesEverythingButARegularFileOfBoundedSizeByName) {
    QTemporaryDir dir;
    const QString small = dir.filePath(u"small.dat"_s);
    test::writeFile(small, "12345");
    struct Case {
        const char* kind;
        QString path;
        qint64 bound;
        QString why;  // empty: opened
    };
    // The bound is inclusive: the five bytes pass with bound 5 and are refused with 4.
    std::vector<Case> cases = {
        {"a regular file", small, 5, {}},
        {"a file over the bound", small, 4, u"ファイルが大きすぎます。"_s},
        {"a missing file", dir.filePath(u"missing.dat"_s), 5, u"ファイルが見つかりません。"_s},
    };
    // The bound of 1 MiB is generous, so these entries have to be refused for their kind. A folder
    // has its own wording; the other kinds share one.
    for (const test::SpecialFile& f : test::makeSpecialFiles(dir.path(), u".dat"_s))
        cases.push_back({f.kind, f.path, 1 << 20,
                         QString::fromUtf8(std::string_view(f.kind) == "a folder"
                                               ? "フォルダです。"
                                               : "通常のファイルではありません。")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The two-argument arg() fills both places in one pass, so a percent sign in the path is
        // not taken for a placeholder.
        const QString refusal = c.why.isEmpty()
                                    ? QString()
                                    : u"ファイル \"%1\" を開けません。%2"_s.arg(c.path, c.why);
        CheckedFile file(c.path);
        QString why;
        EXPECT_EQ(OpenToRead(file, c.bound, &why), c.why.isEmpty());
        EXPECT_EQ(why, refusal);
        EXPECT_EQ(file.isOpen(), c.why.isEmpty());
        // Read through its descriptor: the same refusals, the same bytes wherever they are read.
        QString whyOnce;
        const ReadableDescriptor once(c.path, c.bound, &whyOnce);
        EXPECT_EQ(once.isOpen(), c.why.isEmpty());
        EXPECT_EQ(whyOnce, refusal);
        if (once.isOpen()) {
            EXPECT_EQ(once.size(), 5);
            char bytes[8] = {};
            EXPECT_EQ(once.readAt(0, bytes, 5), 5);
            EXPECT_EQ(QByteArray(bytes, 5), QByteArray("12345"));
            // From offset 3 of 5 bytes only two remain, so a request for 8 returns 2. At offset 5
            // the result is 0, the end of the file, while a negative offset gives -1.
            EXPECT_EQ(once.readAt(3, bytes, 8), 2);  // up to the end
            EXPECT_EQ(QByteArray(bytes, 2), QByteArray("45"));
            EXPECT_EQ(once.readAt(5, bytes, 8), 0);
            EXPECT_EQ(once.readAt(-1, bytes, 1), -1);
        } else {
            // A descriptor that was refused can still be asked to read and answers -1.
            char byte = 0;
            EXPECT_EQ(once.readAt(0, &byte, 1), -1);
        }
        if (file.isOpen()) {
            EXPECT_EQ(file.fileName(), c.path);
            EXPECT_EQ(file.readAll(), QByteArray("12345"));
            file.close();
            EXPECT_EQ(ReadWholeFile(c.path, c.bound), QByteArray("12345"));
        } else {
            try {
                ReadWholeFile(c.path, c.bound);
                // Reached only if no exception came, so a refused file that was read anyway fails
                // the test.
                ADD_FAILURE() << "read";
            } catch (const AppError& e) {
                EXPECT_EQ(e.message(), refusal);
            }
        }
    }
}

}  // namespace
}  // namespace qe
