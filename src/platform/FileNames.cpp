#include "platform/FileNames.h"

#include <algorithm>

namespace qe {

using namespace Qt::Literals::StringLiterals;

bool IsPlainFileBaseName(const QString& name) {
    // Dots inside a name ("見積..改") are harmless; only "." and ".." name other folders.
    if (name.isEmpty() || name == u"."_s || name == u".."_s) return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20) return false;
    return true;
}

QString FileNameOf(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

}  // namespace qe
