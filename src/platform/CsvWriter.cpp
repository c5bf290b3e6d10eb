#include "platform/CsvWriter.h"

#include <QDir>
#include <QSaveFile>

#include "platform/CodePage.h"
#include "platform/Msg.h"

namespace qe {

QString CsvField(QStringView value) {
    bool quote = false;
    for (const QChar c : value)
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    if (!quote) return value.toString();
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (const QChar c : value) {
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u'"';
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
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(mBytes) == mBytes.size() && file.commit())
        return;
    throw AppError(
        u"ファイル \"%1\" を作成できません。%2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
}

}  // namespace qe
