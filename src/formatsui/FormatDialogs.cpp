#include "formatsui/FormatDialogs.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

QString QtFilter(const QString& delphiFilter) {
    const QStringList parts = delphiFilter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        // A description that shows its patterns in brackets is taken as it is; Qt separates
        // the patterns there by blanks.
        out << (parts[i].contains(u'(') ? QString(parts[i]).replace(u';', u' ')
                                        : parts[i] + u" ("_s + patterns + u')');
    }
    return out.join(u";;"_s);
}

}  // namespace qe::formats
