// The programs some tests hand a file to: LibreOffice, and the system's python with openpyxl.
// install-deps.sh installs them; a test skips only where they are missing.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace qe::test {

struct ToolResult {
    int status = -1;  // -1: killed after the time allowed
    QString output;   // standard output and error together
};

// Runs the program and waits; nullopt when it cannot start.
std::optional<ToolResult> RunTool(const QString& program, const QStringList& args,
                                  int timeoutMs = 120000);

// /usr/bin/python3 (the one that carries the distribution's openpyxl), else python3 on the
// path; empty when there is none.
QString SystemPython();
// Runs the script with the arguments; a script that exits 77 said openpyxl is missing.
std::optional<ToolResult> RunPython(const QString& script, const QStringList& args);

// Runs the script with wb, the workbook args[0] as openpyxl loads it; status 77 when openpyxl
// is missing.
std::optional<ToolResult> RunOpenpyxl(const QString& script, const QStringList& args);

// Python's own SHA-512 of the password spun as Excel spins it (salt and result in base64), to
// check the program's; nullopt without python.
std::optional<QString> PythonPasswordHash(const QString& password, const QString& salt,
                                          const QString& spinCount);

// LibreOffice headless with a profile of its own saves `file` as `format` ("xlsx", "csv:...")
// into outDir; the file written, or empty when soffice is missing. The result tells why not.
// inFilter: how to open the file (a CSV file's character set), as soffice's --infilter.
QString SofficeConvert(const QString& file, const QString& format, const QString& outDir,
                       ToolResult* result = nullptr, const QString& inFilter = {});

}  // namespace qe::test
