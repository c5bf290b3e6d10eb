// The one escaper of text written into HTML: data never becomes markup, whatever it holds.
#pragma once
#include <QString>
#include <QStringView>

namespace qe {

// & < > " ' become character references; everything else stays as it is.
QString HtmlEscape(QStringView text);

}  // namespace qe
