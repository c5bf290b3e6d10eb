/*
 * Writes the small estimate and layout the tools read, names the tool commands, and runs one as a
 * child process. RunTool takes a ToolCommand and a ToolEnv and hands back exit code, output and
 * time in a ToolRun. Before runs with an ordinary user's rights, a test can ask OrdinaryUserCanRun
 * whether the programs can be started at all.
 */
#include "ToolRuns.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include "store/Qeio8.h"
#include "support/ChildProcess.h"
#include "support/EstimateFixture.h"
#include "support/ReportFormFixture.h"
#include "support/Unprivileged.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

void WriteSmallEstimate(TFrmDbm& dbm, const QString& estimate) {
    EstimateFixture est(dbm);
    est.amountLine(0, u"100"_s, {}, {{u"fMei"_s, u"LINE"_s}});
    WriteEstimateFileV9(estimate, nullptr, est.window().TblKen(), est.window().TblMei(),
                        est.window().TblKbn());
}

void WriteSmallLayout(const QString& layout) {
    ProLayout l;
    l.label(1, 1, u"PLACED"_s, 100, 200, 500, 60);
    ASSERT_TRUE(l.save(layout));
}

std::vector<ToolCommand> EstimateTools(const QString& estimate, const QString& layout,
                                       const QString& out) {
    return {
        {"reportpdf", QStringLiteral(QE_REPORTPDF), {estimate, layout, out + u"/a.pdf"_s}},
        {"estimatexlsx", QStringLiteral(QE_ESTIMATEXLSX), {estimate, out + u"/a.xlsx"_s}},
    };
}

bool OrdinaryUserCanRun(const std::vector<ToolCommand>& tools) {
    for (const ToolCommand& t : tools)
        if (!ordinaryUserCanRun(QFile::encodeName(t.program).constData())) return false;
    return true;
}

ToolRun RunTool(const ToolCommand& tool, const ToolEnv& env, int timeoutMs) {
    QProcess p;
    const ::test::ChildFolder folder(env.asUser);
    QProcessEnvironment vars = folder.environment(QProcessEnvironment::systemEnvironment());
    // Inserted after the inherited variables, so these values replace any of the same name from
    // the test's own environment.
    vars.insert(u"QEVO_HOME"_s, env.home);
    if (!env.config.isEmpty()) vars.insert(u"XDG_CONFIG_HOME"_s, env.config);
    vars.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    p.setProcessEnvironment(vars);
    if (env.asUser) p.setChildProcessModifier(dropToOrdinaryUser);
    QElapsedTimer clock;
    clock.start();
    p.start(tool.program, tool.args);
    ToolRun r;
    // A tool that does not start leaves the defaults: status -1, empty texts, 0 ms.
    if (!p.waitForStarted(10000)) return r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waits for the killed process to end, so that what it wrote before can be read below;
        // status stays -1.
        p.waitForFinished(10000);
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.status = p.exitCode();
    }
    r.ms = clock.elapsed();
    r.err = QString::fromUtf8(p.readAllStandardError());
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

}  // namespace qe::test
