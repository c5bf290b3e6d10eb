// A file a user names may be a pipe, a device, a link to one or a folder: every reader refuses
// it by name, in Japanese, without waiting on the pipe (the test would never end) and without
// reading the device without end.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/TextEncoding.h"
#include "store/QEInpMei_Import.h"
#include "store/Qeio8.h"
#include "support/DataModuleFixture.h"
#include "support/MessageScript.h"
#include "support/SpecialFiles.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace {

class SpecialFileTest : public test::DataModuleTest {};

TEST_F(SpecialFileTest, EveryReaderRefusesAFileThatIsNoRegularFileByName) {
    QTemporaryDir dir;
    struct Reader {
        const char* name;
        QString suffix;
        std::function<void(const QString&)> read;
    };
    const Reader readers[] = {
        {"estimate", u".tq9"_s, [](const QString& p) { ReadEstimateFileV9(p, u"K"_s); }},
        {"older estimate", u".tq8"_s, [](const QString& p) { ReadEstimateFileV9(p, u"K"_s); }},
        {"text import", u".txt"_s, [](const QString& p) { LoadTextFileAutoEncoding(p); }},
        {"CSV import", u".csv"_s, [](const QString& p) { ReadCsvLines(p); }},
    };
    for (const Reader& r : readers) {
        QTemporaryDir folder;
        for (const test::SpecialFile& f : test::makeSpecialFiles(folder.path(), r.suffix)) {
            SCOPED_TRACE(std::string(r.name) + ": " + f.kind);
            try {
                r.read(f.path);
                ADD_FAILURE() << "read";
            } catch (const AppError& e) {
                EXPECT_EQ(e.message(), test::refusalOf(f));
            }
        }
    }
}

// A settings file that cannot be read reads as no settings and is never written over.
TEST_F(SpecialFileTest, ASettingsFileThatIsNoRegularFileReadsAsEmptyAndIsNotWritten) {
    QTemporaryDir folder;
    for (const test::SpecialFile& f : test::makeSpecialFiles(folder.path(), u".ini"_s)) {
        SCOPED_TRACE(f.kind);
        IniFile ini(f.path);
        EXPECT_EQ(ini.Refusal(), test::refusalOf(f));
        EXPECT_EQ(ini.ReadString(u"S"_s, u"K"_s, u"default"_s), u"default"_s);
        try {
            ini.WriteString(u"S"_s, u"K"_s, u"v"_s);
            ADD_FAILURE() << "written";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), u"\"%1\" を読み込めないため書き込みません。"_s.arg(f.path));
        }
    }
    // A missing file is no refusal: the first write makes it.
    IniFile fresh(folder.filePath(u"new.ini"_s));
    EXPECT_EQ(fresh.Refusal(), std::nullopt);
    fresh.WriteString(u"S"_s, u"K"_s, u"v"_s);
    EXPECT_EQ(fresh.Refusal(), std::nullopt);
}

}  // namespace
}  // namespace qe
