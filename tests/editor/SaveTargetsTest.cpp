// Every writer of the program replaces its file the one way: onto a link to a regular file it
// replaces that file (its permissions kept, the link left a link); onto a link to a device it
// writes nothing and says so.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QTemporaryDir>
#include <functional>

#include "excel/XlsBook.h"
#include "platform/CsvWriter.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/SafeTextFile.h"
#include "print/PrintDevices.h"
#include "store/Qeio8_Fields.h"
#include "support/TestFiles.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace {

// Runs one set of link checks over a table of writers that share no interface. Each entry wraps
// its writer in a function taking a path, and its failure has to reach the test as an AppError.
// For each entry a fresh folder gets a regular file, a link to it and a link to a device; the
// writer is then run on both links, and the folder is inspected afterwards.
struct Writer {
    const char* name;
    std::function<void(const QString& path)> write;  // raises AppError when it refuses
};

const Writer kWriters[] = {
    {"text lines", [](const QString& p) { SaveTextLines(p, {u"行"_s}); }},
    {"CSV",
     [](const QString& p) {
         CsvWriter csv;
         csv.AddLine({u"a"_s, u"b"_s});
         csv.Save(p);
     }},
    {"INI", [](const QString& p) { IniFile(p).WriteString(u"S"_s, u"K"_s, u"v"_s); }},
    {"workbook",
     [](const QString& p) {
         xls::Book book;
         book.AddSheet(u"S"_s).SetText(0, 0, u"x"_s);
         book.Save(p);
     }},
    {"estimate records",
     [](const QString& p) {
         store::RecordFile out(p);
         out.buf() += QByteArray(100, 'r');
         out.commit();
     }},
    {"PDF image",
     [](const QString& p) {
         PdfCanvas pdf(p, QPageSize(QPageSize::A4), QPageLayout::Portrait, 72);
         // The canvas reports failure by return value, so it is turned into the exception the
         // table expects.
         if (!pdf.isActive() || !pdf.finish()) throw AppError(pdf.why());
     }},
};

TEST(SaveTargets, EveryWriterReplacesTheFileALinkNamesAndWritesNothingThroughALinkToADevice) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        const QString linked = dir.filePath(u"linked.dat"_s);
        // Valid INI text, since the INI writer changes a key in what is already there.
        test::writeFile(linked, "[S]\nold=1\n");
        // Owner read and write plus group read is 0640, unlike the usual 0644 of a new file, so
        // lost permissions would show.
        QFile::setPermissions(
            linked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        const QString link = dir.filePath(u"link.dat"_s), zero = dir.filePath(u"zero.dat"_s);
        QFile::link(u"linked.dat"_s, link);
        // /dev/zero accepts and discards writes, so writing into it would look like success; only
        // the exception tells.
        QFile::link(u"/dev/zero"_s, zero);

        w.write(link);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_NE(test::readAll(linked), QByteArray("[S]\nold=1\n"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(linked).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);

        EXPECT_THROW(w.write(zero), AppError);
        EXPECT_EQ(QFileInfo(zero).symLinkTarget(), u"/dev/zero"_s);
        // The exact listing also catches temporary files left behind. Hidden covers dot files, and
        // System is needed to list the link to the device.
        EXPECT_EQ(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{u"link.dat"_s, u"linked.dat"_s, u"zero.dat"_s}));
    }
}

}  // namespace
}  // namespace qe
