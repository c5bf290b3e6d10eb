// The program's tools run as processes of their own on a program folder, as the tests of starts,
// failures and killed runs run them.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace qe {
class TFrmDbm;
}

namespace qe::test {

// A small estimate of one line, written by the program's writer, and a layout of one label, as
// the tools' runs read them.
void WriteSmallEstimate(TFrmDbm& dbm, const QString& estimate);
void WriteSmallLayout(const QString& layout);

struct ToolCommand {
    const char* name;
    QString program;
    QStringList args;
};

// The tools that read one estimate: reportpdf with layout, and estimatexlsx; their output goes
// into the folder out.
std::vector<ToolCommand> EstimateTools(const QString& estimate, const QString& layout,
                                       const QString& out);

struct ToolEnv {
    QString home;         // QEVO_HOME
    QString config;       // XDG_CONFIG_HOME; empty: the test's own
    bool asUser = false;  // with an ordinary user's rights
};

struct ToolRun {
    int status = -1;  // -1: killed, crashed or not ended in time
    QString err;      // standard error
    QString out;      // standard output
    qint64 ms = 0;
};

// Whether a run asUser can start each of the tools (see ordinaryUserCanRun).
bool OrdinaryUserCanRun(const std::vector<ToolCommand>& tools);

// Runs the tool until it ends; one still running after timeoutMs is killed, as a crash or a
// power cut ends it (status -1).
ToolRun RunTool(const ToolCommand& tool, const ToolEnv& env, int timeoutMs = 30000);

}  // namespace qe::test
