// The legacy .xls kind is read by FreeXL, which is not safe against crafted files: it runs in a
// child process ("qexlsread" beside the program), limited in memory and time, that reads the
// file through the descriptor the program checked (its number the one argument) and writes the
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

// What the reader may take for a file of fileBytes, beyond what it holds when it starts, and
// the most of its answer the program takes in. FreeXL lays out every sheet as a grid of 16
// bytes a cell, and a sheet's records cost at least 2 bytes of the file a cell (a run of blank
// cells), so a real workbook's grid is under 8 times its size and its cells as the program
// holds them (number, text) a few times more: 64 times the size covers them with room. The
// floor of 128 MiB covers the reader's own start and a sparse sheet of some 8 million cells
// (65536 rows of 128 columns); the ceiling of 1 GiB, the most the reader ever took, holds for
// files of 15 MiB and more. A sheet that claims 65536 rows of 256 columns in a file of a few
// kilobytes is refused instead of taking a quarter of a gigabyte.
qint64 BiffReaderBudget(qint64 fileBytes);

// The child's side: reads fileName with FreeXL and writes its sheets to out. False when FreeXL
// refuses the file.
bool WriteBiffSheets(const QString& fileName, QIODevice& out);

// The parent's side: the sheets from the reader's output, one at a time; false when the output
// is not whole.
// The sheet count of the workbook comes with each sheet.
bool ReadBiffOutput(const QByteArray& output, const std::function<void(ReadSheet&, int)>& visit);

}  // namespace qe::xls
