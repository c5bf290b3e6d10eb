#include "platform/CsvWriter.h"

#include "platform/CodePage.h"
#include "platform/FileReplace.h"
#include "platform/Msg.h"

namespace qe {

QString CsvField(QStringView value) {
    // A line break inside a value would split the record for most readers, our own import
    // included, so it becomes a blank, as in the text export.
    bool quote = false;
    for (const QChar c : value)
        if (c == u',' || c == u'"') {
            quote = true;
            break;
        }
    QString out;
    out.reserve(value.size() + (quote ? 2 : 0));
    if (quote) out += u'"';
    for (const QChar c : value) {
        if (c == u'"') out += u'"';
        out += c == u'\r' || c == u'\n' ? QChar(u' ') : c;
    }
    if (quote) out += u'"';
    return out;
}

QString CsvLine(const QStringList& values) {
    QString line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) line += u',';
        line += CsvField(values[i]);
    }
    return line;
}

void CsvWriter::AddLine(const QStringList& values) {
    mBytes += toCp932(CsvLine(values));
    mBytes += "\r\n";
}

void CsvWriter::Save(const QString& path) const {
    ReplacingFile file(path);
    if (!file.write(mBytes)) throw FileWriteError(path, file.why());
    file.commitOrThrow();
}

}  // namespace qe
