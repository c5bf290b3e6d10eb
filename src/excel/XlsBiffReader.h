// The legacy .xls kind is read by FreeXL, which is not safe against crafted files: it runs in a
// child process ("qexlsread" beside the program), limited in memory and time, that writes the
// cells to its standard output. A crash, a hang or garbage there is a refusal of the file here.
#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>

#include "excel/XlsRead.h"

namespace qe::xls {

// The reader program; by default "qexlsread" in the program's own folder.
QString BiffReaderProgram();
void SetBiffReaderProgram(const QString& path);
// The longest the reader may take, in milliseconds (default a minute).
void SetBiffReaderTimeout(int ms);

// The child's side: reads fileName with FreeXL and writes its sheets to out. False when FreeXL
// refuses the file.
bool WriteBiffSheets(const QString& fileName, QIODevice& out);

// The parent's side: the sheets from the reader's output, one at a time; false when the output
// is not whole.
// The sheet count of the workbook comes with each sheet.
bool ReadBiffOutput(const QByteArray& output, const std::function<void(ReadSheet&, int)>& visit);

}  // namespace qe::xls
