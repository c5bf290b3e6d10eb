// Every small settings file reads the same way: missing, empty, oversized or garbage content
// gives its defaults, and numbers out of range are clamped.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "data/GridLayout.h"
#include "data/KinSet.h"
#include "excel/ExpExl.h"
#include "guide/ZaiColLayout.h"
#include "platform/SettingsFile.h"
#include "store/DirSel4List.h"
#include "store/DirSel4Settings.h"
#include "store/HinText.h"
#include "store/PriceBook.h"
#include "store/QEExp_Lists.h"
#include "store/QEInpMei_Import.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// Checks how the small settings files are read when their content is bad. The first test crosses
// each bad content with each reader, and the reader's own predicate says whether it fell back to
// defaults. The second feeds numbers out of range and expects limits or default widths. The third
// saves settings, proves they read back, then pads the file past the size cap and expects them
// gone. Each case works in a fresh temporary directory, so no file is carried over.
struct Content {
    const char* name;
    std::optional<QByteArray> bytes;  // nullopt: no file
};

// Missing and empty are different cases: nullopt creates no file, an empty array creates one
// without bytes. The oversized entry is the cap plus one byte.
const Content kBadContents[] = {
    {"missing", std::nullopt},
    {"empty", QByteArray()},
    {"oversized", QByteArray(kSettingsFileCap + 1, '1')},
    {"garbage", QByteArray("\xff\xfe garbage, ,,\r\n\x01\x02 \"unclosed\r\n")},
};

// Each reader says whether it fell back to its defaults for the file at path.
struct Reader {
    const char* name;
    // The real name matters for the browser layout, whose reader is given only the directory and
    // finds its file there by itself.
    const char* fileName;
    // Readers report a fallback in different ways: an empty optional, a false result, or settings
    // equal to the defaults. This turns them all into one yes or no.
    std::function<bool(const QString& path)> readsDefaults;
};

const std::vector<Reader>& readers() {
    static const std::vector<Reader> r = {
        {"item columns", "M8zaicol2.dat",
         [](const QString& p) { return !ReadZaiColFile(p).has_value(); }},
        {"guide widths", "M8zaicol1.dat",
         [](const QString& p) { return !ReadPanelWidths(p).has_value(); }},
        {"grid pattern", "M8DRV2B.DAT",
         [](const QString& p) {
             std::vector<PatternColumn> c;
             // A false result is not enough: columns read before the failure must not remain in
             // the vector.
             return !ReadGridPattern(p, c) && c.empty();
         }},
        {"amount setting", "kinset.dat",
         [](const QString& p) { return !ReadKinSetFile(p).has_value(); }},
        {"export settings", "ExpMei50.dat",
         [](const QString& p) {
             // These differ from a freshly constructed ExportSettings, so equality shows that the
             // caller's defaults came back and not merely blank settings.
             ExportSettings defaults;
             defaults.kind = 2;
             defaults.lines = {{u"品名"_s, u"fMei"_s}};
             return ReadExportSettings(p, defaults, {u"fKMei"_s}, {u"fMei"_s}) == defaults;
         }},
        {"browser layout", "M8HYO.dat",
         [](const QString& p) {
             HyoSettingsFiles files(QFileInfo(p).absolutePath());
             EstimateList list;
             HyoViewState view;
             const auto loaded = files.Load(list, view);
             HyoColumnLayout defaults;
             SetDefaultColumnLayout(defaults);
             // Besides the load result, the layout itself is checked, since a reader could report
             // failure and still leave the list half changed.
             return loaded != HyoSettingsFiles::Loaded::Read && list.layout.HyoSortCol == 1 &&
                    list.layout.HyoColVisible == defaults.HyoColVisible;
         }},
    };
    return r;
}

}  // namespace

TEST(SettingsFiles, EveryReaderFallsBackToItsDefaults) {
    for (const Reader& r : readers()) {
        for (const Content& c : kBadContents) {
            // A new directory for each pair, or the missing case would find the file of the one
            // before.
            QTemporaryDir dir;
            const QString path = dir.filePath(QString::fromLatin1(r.fileName));
            if (c.bytes) {
                // The block ends the life of f, which closes the file and puts the bytes on disk
                // before the reader opens it.
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(*c.bytes);
            }
            EXPECT_TRUE(r.readsDefaults(path)) << r.name << ": " << c.name;
        }
    }
}

TEST(SettingsFiles, NumbersOutOfRangeAreClamped) {
    QTemporaryDir dir;
    // Returns the path so the call can stand inside a reader's argument. The file is closed as f
    // goes out of scope, before the reader runs.
    auto put = [&dir](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    };
    // -5 is raised to the smallest width and 999999 lowered to the largest; neither makes the
    // reader refuse the line.
    EXPECT_EQ(ReadPanelWidths(put("M8zaicol1.dat", "-5,999999\r\n")),
              std::pair(kMinColumnWidth, kMaxColumnWidth));
    const auto lines = ReadZaiColFile(put("M8zaicol2.dat", "fCD,1,999999,0\r\nfMei,1,-3,1\r\n"));
    ASSERT_TRUE(lines);
    // Column widths are limited here and not while reading, so the lines have to be applied before
    // they are compared.
    const auto applied = ApplyZaiColLines(*lines, {u"fCD"_s, u"fMei"_s});
    EXPECT_EQ(applied[0].width, kMaxColumnWidth);
    EXPECT_EQ(applied[1].width, kMinColumnWidth);
    ExportSettings defaults;
    // Kind 77 is past the end and becomes the last kind, one less than the count.
    EXPECT_EQ(ReadExportSettings(put("ExpMei50.dat", "77,1\r\n"), defaults, {}, {}).kind,
              kExpKindCount - 1);
    std::vector<PatternColumn> columns;
    ASSERT_TRUE(
        ReadGridPattern(put("M8DRV2B.DAT", EncodeGridPattern({{u"fMei"_s, -40}})), columns));
    // A grid pattern treats a negative width differently: -40 is replaced by the column's own
    // width from GridKinds, not by the smallest one.
    EXPECT_EQ(columns[0].width, GridKinds()[size_t(GridKindIndex(u"fMei"_s))].width);
}

// The settings of the workbook export and of the item and line imports and exports read
// nothing past the cap either: a file that reads as written reads as the defaults once it is
// padded past the cap with blank lines.
TEST(SettingsFiles, ExportAndImportSettingsPastTheCapReadAsTheirDefaults) {
    struct Case {
        const char* name;
        const char* fileName;
        std::function<void(const QString& path)> write;  // values other than the defaults
        // Asked twice: it must be true after the write and false after the padding.
        std::function<bool(const QString& path)> readsWritten;
    };
    const Case cases[] = {
        {"workbook export", "M7expexl.dat",
         [](const QString& p) {
             ExpExlOptions o;
             // Values that matched the defaults would make the last check fail, because padded
             // files would still seem to read as written.
             o.paper = 5;
             o.jiyo = u"事由"_s;
             SaveExpExlSettings(p, o);
         },
         [](const QString& p) {
             const ExpExlOptions o = LoadExpExlSettings(p);
             return o.paper == 5 && o.jiyo == u"事由"_s;
         }},
        {"price book", "hinload_KB.dat",
         [](const QString& p) {
             PriceBookSettings s;
             s.kind = 1;
             s.joinText = u"・"_s;
             WritePriceBookSettings(PriceBook::Kensetsu, p, s);
         },
         [](const QString& p) {
             const PriceBookSettings s = ReadPriceBookSettings(PriceBook::Kensetsu, p);
             return s.kind == 1 && s.joinText == u"・"_s;
         }},
        {"item export", "hinstrV6.dat",
         [](const QString& p) {
             HOutSettings s = DefaultHOutSettings();
             s.start = u"1001"_s;
             WriteHOut(p, s);
         },
         [](const QString& p) { return ReadHOut(p).start == u"1001"_s; }},
        {"item import", "hinload.dat",
         [](const QString& p) {
             HLdSettings s = DefaultHLdSettings();
             s.join = 1;
             s.joinText = u"・"_s;
             WriteHLd(p, s, true);
         },
         [](const QString& p) { return ReadHLd(p).joinText == u"・"_s; }},
        {"line import", "meiload.dat",
         [](const QString& p) {
             InpMeiSettings s;
             // The list needs an entry for each import field before the first can be assigned, as
             // indexing an empty list is not allowed.
             for (size_t i = 0; i < InpMeiFields().size(); ++i) s.positions << QString();
             s.positions[0] = u"3"_s;
             s.start = u"2"_s;
             WriteMeiLoad(p, s);
         },
         [](const QString& p) {
             const InpMeiSettings s = ReadMeiLoad(p);
             // value(0) gives an empty text when the defaults hold no positions, where an index
             // would run out of range.
             return s.positions.value(0) == u"3"_s && s.start == u"2"_s;
         }},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(c.fileName));
        c.write(path);
        // Proves the round trip first; otherwise the final check would also pass for a file that
        // never read properly.
        ASSERT_TRUE(c.readsWritten(path)) << c.name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append)) << c.name;
        // Each repeat is two bytes, so half the cap in repeats comes to about the cap, and the
        // settings already in the file push the total over it. Blank lines alone would not disturb
        // a reader that ignored the size.
        f.write(QByteArray("\r\n").repeated(kSettingsFileCap / 2));
        // Closing flushes the padding, so the reader meets the full size.
        f.close();
        EXPECT_FALSE(c.readsWritten(path)) << c.name;
    }
}
