// tools/reportpdf as checks outside the suite run it: the PDF, the list of texts with their
// frames in dots, and the exit statuses of refusals and usage errors.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "data/QETbl.h"
#include "platform/SingleInstance.h"
#include "store/Qeio8.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/QtPrint.h"
#include "support/ReportFormFixture.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Holds what a test sees of one call of the tool. A status of -1 means there was no regular exit:
// the process did not start, ran past the wait or crashed. No test expects -1, so such a run
// cannot pass for a refusal or a usage error.
struct ToolRun {
    int status = -1;
    QString err;
};

// Builds one estimate and two layouts in a temporary folder for each test. The tool runs as its
// own process, so the tests judge it by its exit status, its standard error and the files it
// leaves.
class ReportPdfTool : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        ASSERT_TRUE(mDir.isValid());
        EstimateFixture est(dbm());
        est.header({{u"fPrtOp"_s, u"000000000001000"_s}});
        for (int i = 1; i <= 30; ++i)
            est.amountLine(0, u"100"_s, {},
                           {{u"fMei"_s, u"LINE%1\tX"_s.arg(i)}, {u"fHinsyu"_s, 101}});
        WriteEstimateFileV9(path(u"a.tq9"_s), nullptr, est.window().TblKen(), est.window().TblMei(),
                            est.window().TblKbn());
        ProLayout layout;
        // Offsets 35 and 37 hold the detail rows of the first and of the following pages; both
        // must be above zero for a report to print.
        layout.header().u16(35, 20).u16(37, 20);
        // Positions are tenths of a millimetre, and printing adds 10 mm on both axes: 100 and 200
        // here become 20 mm and 30 mm on the page.
        layout.label(1, 1, u"PLACED"_s, 100, 200, 500, 60, 0, u"ＭＳ ゴシック"_s, 12);
        layout.dataLabel(2, 1, 26, 150, 0, 800, 50);
        layout.dataLabel(2, 2, 26, 150, 0, 800, 50);
        ASSERT_TRUE(layout.save(path(u"a.rp8"_s)));
        // The same layout is saved again with no detail rows. This has to follow the first save,
        // so that a.rp8 keeps its 20 rows and only zero.rp8 is refused.
        layout.header().u16(35, 0).u16(37, 0);
        ASSERT_TRUE(layout.save(path(u"zero.rp8"_s)));
    }
    QString path(const QString& name) const { return mDir.filePath(name); }
    // Runs the tool to its end and collects status and messages. The arguments are options first,
    // then estimate, layout and PDF.
    ToolRun run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Gives the tool a program folder inside the temporary one, so a test neither reads nor
        // locks the folder of a program installed on the machine.
        env.insert(u"QEVO_HOME"_s, mDir.filePath(u"home"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QE_REPORTPDF), args);
        ToolRun r;
        // After two minutes, or when the tool cannot be started, the result keeps its -1; the
        // QProcess destructor then kills a tool that still runs.
        if (!p.waitForFinished(120000)) return r;
        // An exit code means something only after a normal exit, so a crash is turned into -1.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    QTemporaryDir mDir;
};

}  // namespace

TEST_F(ReportPdfTool, WritesThePdfAndEveryTextWithItsFrameInDots) {
    const ToolRun r = run({u"--texts"_s, path(u"t.tsv"_s), path(u"a.tq9"_s), path(u"a.rp8"_s),
                           path(u"a.pdf"_s)});
    // Stops here with the tool's own words, since every later check reads files that only a
    // successful run writes.
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile pdf(path(u"a.pdf"_s));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    QFile tsv(path(u"t.tsv"_s));
    ASSERT_TRUE(tsv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(tsv.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The fields are page, left, top, width, height, face, points, flag and text. A tab left raw
    // in a text would make a tenth.
    for (const QString& l : lines) EXPECT_EQ(l.split(u'\t').size(), 9) << l.toStdString();
    // 20 mm and 30 mm at 600 dpi; the face after the font map; 12 points.
    const auto placed = std::find_if(lines.begin(), lines.end(),
                                     [](const QString& l) { return l.endsWith(u"\tPLACED"_s); });
    // The fields below are read through this iterator, so a missing label has to end the test
    // first.
    ASSERT_NE(placed, lines.end());
    const QStringList f = placed->split(u'\t');
    // At 600 dpi, 20 mm are 20 / 25.4 * 600 = 472.4 dots and 30 mm are 708.7, rounded to 472 and
    // 709.
    EXPECT_EQ(f.mid(0, 3), (QStringList{u"1"_s, u"472"_s, u"709"_s}));
    EXPECT_GT(f[3].toInt(), 200);  // six letters of 12 points: about 1/2 inch
    EXPECT_LT(f[3].toInt(), 500);
    EXPECT_GT(f[4].toInt(), 90);   // 12 points are 100 dots
    EXPECT_LT(f[4].toInt(), 150);
    EXPECT_EQ(f.mid(5), (QStringList{u"IPAGothic"_s, u"12.0"_s, u"-"_s, u"PLACED"_s}));
    // A tab in a name is written escaped; the second page holds line 21.
    bool escapedTab = false, second = false;
    for (const QString& l : lines) {
        // The expected ending has a backslash and a t as two characters, so a raw tab does not
        // match.
        escapedTab |= l.endsWith(u"LINE1\\tX"_s);
        second |= l.startsWith(u"2\t"_s) && l.endsWith(u"LINE21\\tX"_s);
    }
    EXPECT_TRUE(escapedTab);
    EXPECT_TRUE(second);
}

TEST_F(ReportPdfTool, RefusalsExitOneWithTheMessageAndUsageErrorsTwo) {
    ToolRun r = run({path(u"a.tq9"_s), path(u"zero.rp8"_s), path(u"z.pdf"_s)});
    EXPECT_EQ(r.status, 1);
    // The program's message ends with the layout's name after \r\n, and the tool adds the full
    // path on its own line. Only the end is compared, because Qt may write remarks of its own
    // before it.
    EXPECT_TRUE(r.err.endsWith(u"明細の行数が0のページがあるため印刷できません\r\nzero.rp8\n"_s + path(u"zero.rp8"_s) +
                               u"\n"_s))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path(u"z.pdf"_s)));

    // A purchase order needs a supplier that the lines name.
    r = run({u"--kind"_s, u"order"_s, path(u"a.tq9"_s), path(u"a.rp8"_s), path(u"z.pdf"_s)});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.endsWith(u"発注先が指定された明細がありません\n"_s + path(u"a.rp8"_s) + u"\n"_s))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path(u"z.pdf"_s)));

    // Never while the program runs on the same program folder.
    {
        // The folder must be the one run() passes as QEVO_HOME; the lock this process takes there
        // is what the tool has to notice.
        QDir().mkpath(path(u"home"_s));
        SingleInstance running(path(u"home"_s));
        ASSERT_TRUE(running.tryAcquire());
        r = run({path(u"a.tq9"_s), path(u"a.rp8"_s), path(u"z.pdf"_s)});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(
            u"プログラムフォルダ \"%1\" でプログラムが実行中です。"_s.arg(path(u"home"_s))))
            << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(path(u"z.pdf"_s)));
    }

    // First the PDF path is missing, then the kind is unknown. Status 2 sets a wrong call apart
    // from a report that was refused.
    EXPECT_EQ(run({path(u"a.tq9"_s), path(u"a.rp8"_s)}).status, 2);
    EXPECT_EQ(run({u"--kind"_s, u"bill"_s, path(u"a.tq9"_s), path(u"a.rp8"_s), path(u"z.pdf"_s)})
                  .status,
              2);
}

TEST_F(ReportPdfTool, EveryOtherKindWritesItsReport) {
    // The summary merges the thirty lines of one code and price into one row.
    struct Case {
        const char16_t* kind;
        int pages;
        const char16_t* text;
    };
    const Case cases[] = {{u"tree", 2, u"LINE21\\tX"}, {u"cost", 2, u"LINE21\\tX"},
                          {u"summary", 1, u"LINE1\\tX"}};
    for (const Case& c : cases) {
        const QString kind = QString::fromUtf16(c.kind);
        // Each kind gets its own file names, so the output of one cannot satisfy the checks of the
        // next.
        const QString out = path(kind + u".pdf"_s), texts = path(kind + u".tsv"_s);
        const ToolRun r = run({u"--kind"_s, kind, u"--texts"_s, texts, path(u"a.tq9"_s),
                               path(u"a.rp8"_s), out});
        ASSERT_EQ(r.status, 0) << kind.toStdString() << r.err.toStdString();
        EXPECT_TRUE(QFile::exists(out)) << kind.toStdString();
        QFile tsv(texts);
        ASSERT_TRUE(tsv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(tsv.readAll()).split(u'\n', Qt::SkipEmptyParts);
        int last = 0;
        bool found = false;
        for (const QString& l : lines) {
            // The highest page number in the list serves as the page count.
            last = std::max(last, l.section(u'\t', 0, 0).toInt());
            found |= l.endsWith(QString::fromUtf16(c.text));
        }
        EXPECT_EQ(last, c.pages) << kind.toStdString();
        EXPECT_TRUE(found) << kind.toStdString() << lines.join(u'\n').toStdString();
    }
}

TEST_F(ReportPdfTool, TextsSetFromTheRightOrCentredCarryTheirFlag) {
    ProLayout layout;
    layout.header().u16(35, 20).u16(37, 20);
    layout.label(1, 1, u"PLACED"_s, 100, 200, 500, 60, 0, u"ＭＳ ゴシック"_s, 12);
    // The name from the left, the amount from the right, the row number centred.
    struct Column {
        int code;
        QEAlign align;
        int left;
    };
    const Column columns[] = {
        {26, QEAlign::Left, 150}, {30, QEAlign::Right, 1000}, {24, QEAlign::Center, 1900}};
    for (const Column& c : columns)
        for (const int page : {1, 2})
            layout.dataLabel(2, page, c.code, c.left, 0, 600, 50, c.align);
    ASSERT_TRUE(layout.save(path(u"aligned.rp8"_s)));
    const ToolRun r = run({u"--texts"_s, path(u"t.tsv"_s), path(u"a.tq9"_s), path(u"aligned.rp8"_s),
                           path(u"a.pdf"_s)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile tsv(path(u"t.tsv"_s));
    ASSERT_TRUE(tsv.open(QIODevice::ReadOnly));
    // A text with an unexpected flag, or of an unexpected kind, gets a key of its own, so
    // comparing the whole map catches it as well as a wrong count.
    std::map<QString, int> counts;  // "kind flags" -> texts
    for (const QString& l : QString::fromUtf8(tsv.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = l.split(u'\t');
        ASSERT_EQ(f.size(), 9) << l.toStdString();
        bool number = false;
        const int n = f[8].toInt(&number);
        // The amount 100 is a number too, but it is matched before the row numbers, which end at
        // 30. Anything unknown keeps its text as its kind and so shows in the failure.
        const QString kind = f[8] == u"PLACED"_s           ? u"label"_s
                             : f[8].startsWith(u"LINE"_s)  ? u"name"_s
                             : f[8] == u"100"_s            ? u"amount"_s
                             : number && n >= 1 && n <= 30 ? u"row"_s
                                                           : f[8];
        ++counts[kind + u' ' + f[7]];
    }
    EXPECT_EQ(counts, (std::map<QString, int>{{u"label -"_s, 2},  // a heading on both pages
                                              {u"name -"_s, 30},
                                              {u"amount R"_s, 30},
                                              {u"row C"_s, 30}}));
}
