// The one writer of CSV text for every list and export that leaves the program: values that
// hold a comma or a double quote are quoted with inner quotes doubled, a CR or LF inside a
// value becomes a blank (a record is one line), lines end in CR LF, and the file is written in CP932 and replaces the old one whole.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace qe {

// One value as it stands in a line: bare, or quoted when it holds ',' or '"'; each CR and LF
// is written as a blank.
QString CsvField(QStringView value);
// The values joined with ',', without a line end.
QString CsvLine(const QStringList& values);

class CsvWriter {
  public:
    void AddLine(const QStringList& values);
    // The lines so far in CP932, each ended by CR LF.
    const QByteArray& Bytes() const { return mBytes; }
    // Writes the lines to path through a temporary file in the same folder renamed over the
    // target, so a failure leaves the old file as it was. AppError on a failure.
    void Save(const QString& path) const;

  private:
    QByteArray mBytes;
};

}  // namespace qe
