// Writes report layout files in the 225-byte format from the records the walker reads, so
// that the program can make layouts of its own. Every byte the reader does not read is zero;
// reading what was written and writing it again gives the same bytes.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

#include "print/ReportFile.h"

namespace qe {

// The version the program's own layouts carry: pictures are numbered and embedded.
inline constexpr uint16_t kLayoutWriterVersion = 800;

// The records in order, 225 bytes each (a picture adds its continuation records). A body that
// the 225-byte format does not hold (a kind-9 record of the other format) is written as its
// kind byte alone.
QByteArray WriteReportRecords(const std::vector<ReportRecord>& records);

// Every record of a 225-byte file as the walker reads it. Raises ReportFileError as the
// walker does.
std::vector<ReportRecord> ReadReportRecords(QByteArrayView bytes);

}  // namespace qe
