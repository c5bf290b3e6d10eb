// tools/estimatexlsx against the program: the workbook the tool writes of a saved estimate is
// the one the estimate window exports, cell by cell, and the same whatever the user's locale.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "EditorFixture.h"
#include "editor/ExpExlDialog.h"
#include "editor/QE50Mis.h"
#include "formats/EstimateFormats.h"
#include "store/Qeio8.h"
#include "support/NumberLocales.h"
#include "support/XlsxReader.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class EstimateXlsxTool : public EditorTest {
  protected:
    // The tool on a fresh program folder; its exit status, -1 when it did not end.
    int runTool(const QStringList& args, QString* err = nullptr,
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment(),
                const QString& home = u"home"_s) {
        QProcess p;
        env.insert(u"QEVO_HOME"_s, dir.filePath(home));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QE_ESTIMATEXLSX), args);
        if (!p.waitForFinished(120000)) return -1;
        if (err) *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(EstimateXlsxTool, WritesTheWorkbookTheEstimateWindowExports) {
    TFrmMis* w = NewEstimate({{u"fNengo2"_s, u"令和"_s},
                              {u"fYY2"_s, 2026},
                              {u"fWa2"_s, 2018},
                              {u"fMM2"_s, 12},
                              {u"fDD2"_s, 15},
                              {u"fTei1"_s, u"山田建設"_s},
                              {u"fKMei"_s, u"本社改修工事"_s}});
    const QString program = dir.filePath(u"program.xlsx"_s), tool = dir.filePath(u"tool.xlsx"_s);
    // The window's route: the dialog as its menu command opens it, with its default choices.
    TFrExpExl d(w, *w, u"見積"_s, w->CoverTexts().value(u"fNengo2"_s));
    d.ExportWorkbook(program);
    const ExpExlOptions o = d.Options();
    const QString estimate = dir.filePath(u"est.tq9"_s);
    WriteEstimateFileV9(estimate, nullptr, w->TblKen(), w->TblMei(), w->TblKbn());
    QStringList args{u"--layout"_s, QString::number(o.paper)};
    if (o.keisen) args << u"--borders"_s;
    if (o.pageBreak) args << u"--breaks"_s;
    if (o.sheet) args << u"--sheets"_s;
    if (o.printMargin) args << u"--margins"_s;
    QString err;
    ASSERT_EQ(runTool(args + QStringList{estimate, tool}, &err), 0) << err.toStdString();

    const auto a = ReadXlsx(program), b = ReadXlsx(tool);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->size(), b->size());
    bool dated = false;
    for (size_t i = 0; i < a->size(); ++i) {
        const XlsxSheet &x = (*a)[i], &y = (*b)[i];
        EXPECT_EQ(x.name, y.name);
        ASSERT_EQ(x.cells.size(), y.cells.size()) << x.name.toStdString();
        for (const auto& [pos, cell] : x.cells) {
            const XlsxCell* other = y.at(pos.first, pos.second);
            ASSERT_TRUE(other) << pos.first << "," << pos.second;
            EXPECT_EQ(cell.isNumber, other->isNumber) << pos.first << "," << pos.second;
            EXPECT_EQ(cell.number, other->number) << pos.first << "," << pos.second;
            EXPECT_EQ(cell.text, other->text) << pos.first << "," << pos.second;
            EXPECT_EQ(cell.formula, other->formula) << pos.first << "," << pos.second;
            EXPECT_EQ(cell.numberFormat, other->numberFormat) << pos.first << "," << pos.second;
            dated |= cell.text == u"令和8年12月15日"_s;
        }
    }
    EXPECT_TRUE(dated);  // the era's year, as the window shows it
}

// A file that is no estimate is refused as the open command refuses it: the program's Japanese
// text, the file's name once and last, exit status 1 and no workbook.
TEST_F(EstimateXlsxTool, AFileThatIsNoEstimateIsRefusedInTheProgramsWords) {
    struct Case {
        QString name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {u"empty.tq4"_s, {}},                 // an older format's file that brings no header
        {u"short.tq9"_s, "not an estimate"},  // no whole number of records
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString estimate = dir.filePath(c.name), out = dir.filePath(u"out.xlsx"_s);
        QFile f(estimate);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        QString err;
        EXPECT_EQ(runTool({estimate, out}, &err), 1);
        const QString refusal = formats::ReaderFormatFor(estimate).refusal;
        EXPECT_TRUE(err.contains(refusal)) << err.toStdString();
        EXPECT_TRUE(err.endsWith(estimate + u"\n"_s)) << err.toStdString();
        EXPECT_EQ(err.count(estimate), 1) << err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

// The workbook writer prints numbers through the C library: under a decimal-comma locale the
// tool's workbook is still the one it writes under C, byte for byte, and openpyxl reads the
// same numbers from it.
TEST_F(EstimateXlsxTool, TheWorkbookIsTheSameWhateverTheNumberLocale) {
    TFrmMis* w = NewEstimate({{u"fTei1"_s, u"山田建設"_s}, {u"fKMei"_s, u"本社改修工事"_s}});
    AddLine(*w, 1, 0, u"1001"_s,
            {{u"fMei"_s, u"異形棒鋼"_s},
             {u"fMSu"_s, u"1.5"_s},
             {u"fTani"_s, u"t"_s},
             {u"fMTan"_s, u"1234.5"_s},
             {u"fKin"_s, u"1851.75"_s}});
    const QString estimate = dir.filePath(u"est.tq9"_s);
    WriteEstimateFileV9(estimate, nullptr, w->TblKen(), w->TblMei(), w->TblKbn());

    const auto first = WriteUnderEveryNumberLocale([&](const NumberLocale& l, int run) {
        const QString out = dir.filePath(u"book%1.xlsx"_s.arg(run));
        QString err;
        // Each run a first one, so that the runs differ only in the locale.
        const int status = runTool({u"--borders"_s, u"--breaks"_s, u"--margins"_s, estimate, out},
                                   &err, l.environment, u"home%1"_s.arg(run));
        EXPECT_EQ(status, 0) << err.toStdString();
        return status == 0 ? out : QString();
    });
    ASSERT_TRUE(first);
    // Decimals in values, widths, heights and margins, which a comma would spoil.
    const QByteArray sheet = XlsxPart(first->file, "xl/worksheets/sheet1.xml");
    for (const char* written : {"<v>1234.5</v>", "<v>1.5</v>", "<pageMargins left=\"0."})
        EXPECT_TRUE(sheet.contains(written)) << written;
    EXPECT_TRUE(sheet.contains(" width=\"") && sheet.contains(" ht=\""));
    EXPECT_TRUE(first->numbers.contains(u"1234.5"_s)) << first->numbers.join(u' ').toStdString();
}
