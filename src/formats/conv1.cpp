/*
 * Picks the writer for an estimate by the extension of the target file name. ConvertEstimate first
 * matches the extension against the table of kinds, then asks ConversionKindAllowed about the
 * version code, and only after both tests looks up the writer and runs it. The two refusals warn
 * and return false, while an extension of a known kind that has no writer throws AppError.
 */
#include "formats/conv1.h"

#include <QFileInfo>

#include "formats/EstimateFormats.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

const std::array<ConversionKind, 10>& ConversionKinds() {
    // The position in this table is the kind number. ConversionKindAllowed relies on V8 and V7
    // standing at 0 and 1, and the conversion dialog uses the same index as its button ids.
    // Extensions need the dot and lower case to match in ConvertEstimate.
    static const std::array<ConversionKind, 10> kinds = {{
        {u"Tivrel V8 (*.tq8)"_s, u"TivrelV8 (*.tq8)|*.tq8"_s, u".tq8"_s},
        {u"Tivrel V7 (*.tq7)"_s, u"TivrelV7 (*.tq7)|*.tq7"_s, u".tq7"_s},
        {u"Tivrel V6 (*.tq6)"_s, u"TivrelV6 (*.tq6)|*.tq6"_s, u".tq6"_s},
        {u"Tivrel V5 (*.tq5)"_s, u"TivrelV5 (*.tq5)|*.tq5"_s, u".tq5"_s},
        {u"Tivrel V4 (*.tq4)"_s, u"TivrelV4 (*.tq4)|*.tq4"_s, u".tq4"_s},
        {u"Tivrel V3 (*.tq3)"_s, u"TivrelV3 (*.tq3)|*.tq3"_s, u".tq3"_s},
        {u"Vantor V3 (*.vr3)"_s, u"VantorV3 (*.vr3)|*.vr3"_s, u".vr3"_s},
        {u"Vantor V2 (*.vr2)"_s, u"VantorV2 (*.vr2)|*.vr2"_s, u".vr2"_s},
        {u"Vantor (*.vr1)"_s, u"Vantor (*.vr1)|*.vr1"_s, u".vr1"_s},
        {u"Korvel (*.kv1)"_s, u"Korvel (*.kv1)|*.kv1"_s, u".kv1"_s},
    }};
    return kinds;
}

bool ConversionKindAllowed(int kind, int myVerNo) {
    if (kind < 0 || kind >= int(ConversionKinds().size())) return false;
    return myVerNo != kOnlyV8V7 || kind <= 1;
}

bool ConvertEstimate(const QString& fileName, int myVerNo, IEstimateContext& window) {
    const QString suffix = QFileInfo(fileName).suffix();
    // "A.TQ8" gives ".tq8". A name without a suffix gives an empty string, which equals no
    // extension in the table and so ends in the warning.
    const QString ext = suffix.isEmpty() ? QString() : u'.' + suffix.toLower();
    int kind = -1;
    for (int k = 0; k < int(ConversionKinds().size()); ++k)
        if (ConversionKinds()[size_t(k)].extension == ext) kind = k;
    if (kind < 0) {
        Msg::warning(u"\r\nこの種類のファイルには変換できません。\r\n"_s + fileName);
        return false;
    }
    if (!ConversionKindAllowed(kind, myVerNo)) {
        Msg::warning(
            u"\r\nこの見積書は工事項目コードに199より大きい番号を使用しているため、"
            u"この種類の見積書には変換できません。"_s);
        return false;
    }
    const EstimateFormat* format = FindEstimateFormat(ext);
    if (!format || !format->writer) throw AppError(u"\"%1\" のファイルは書き込めません。"_s.arg(ext));
    format->writer(fileName, window);
    return true;
}

QString WithExtension(const QString& name, const QString& ext) {
    if (name.isEmpty()) return ext;
    const QString suffix = QFileInfo(name).suffix();
    // With "a.b.tq8" and ".tq7" the suffix has 3 characters, so 7 - 3 - 1 = 3 characters remain
    // and the result is "a.b.tq7".
    return suffix.isEmpty() ? name + ext : name.left(name.size() - suffix.size() - 1) + ext;
}

}  // namespace qe::formats
