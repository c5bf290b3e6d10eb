#include "data/KeptFields.h"

#include <QStringView>

#include "platform/CommaText.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

struct KeyFields {
    const char16_t* key;
    std::initializer_list<const char16_t*> fields;
};

// A key names the item-master field; the line field it lands in may be named differently
// (定価 goes to fTeiTan, the rates to fRitsu1/2, the chosen factor also sets fKake).
const KeyFields kKeyFields[] = {
    {u"fHinban", {u"fHinban"}},
    {u"fMei", {u"fMei"}},
    {u"fMSu,fGSu", {u"fMSu", u"fGSu"}},
    {u"fTani", {u"fTani"}},
    {u"fMTan,fSouTan", {u"fMTan", u"fSouTan"}},
    {u"fMGen", {u"fMGen"}},
    {u"fTeika", {u"fTeiTan"}},
    {u"fKake1", {u"fKake", u"fKake1"}},
    {u"fHinsyu", {u"fHinsyu"}},
    {u"fRi1", {u"fRitsu1"}},
    {u"fRi2", {u"fRitsu2"}},
    {u"fHokyu", {u"fHokyu"}},
    {u"fURL", {u"fURL"}},
    {u"fImage", {u"fImage"}},
    {u"fTiiki", {u"fTiiki"}},
    {u"fExpCD1", {u"fExpCD1"}},
    {u"fExpCD2", {u"fExpCD2"}},
};

}  // namespace

const std::vector<KeptField>& OfferedKeptFields() {
    static const std::vector<KeptField> fields{
        {u"品番"_s, u"fHinban"_s},
        {u"品名"_s, u"fMei"_s},
        {u"数量"_s, u"fMSu,fGSu"_s},
        {u"単位"_s, u"fTani"_s},
        {u"単価"_s, u"fMTan,fSouTan"_s},
        {u"原価"_s, u"fMGen"_s},
        {u"定価"_s, u"fTeika"_s},
        {u"歩掛"_s, u"fKake1"_s},
        {u"品種"_s, u"fHinsyu"_s},
        {u"雑材率1"_s, u"fRi1"_s},
        {u"雑材率2"_s, u"fRi2"_s},
        {u"補給率"_s, u"fHokyu"_s},
        {u"URL"_s, u"fURL"_s},
        {u"画像"_s, u"fImage"_s},
        {u"地域名"_s, u"fTiiki"_s},
        {u"外部コード1"_s, u"fExpCD1"_s},
        {u"外部コード2"_s, u"fExpCD2"_s},
    };
    return fields;
}

QString KeptFieldsToText(const QStringList& keys) {
    // An empty choice is still a written setting: a quote pair, not nothing.
    return keys.isEmpty() ? u"\"\""_s : toCommaText(keys);
}

QStringList KeptFieldsFromText(const QString& text) {
    return fromCommaText(text);
}

bool CheckJyogaiHin(const QString& offHin, const QString& lineField) {
    if (offHin.isEmpty() || lineField.isEmpty()) return false;
    for (const QString& key : KeptFieldsFromText(offHin))
        for (const KeyFields& k : kKeyFields)
            if (key == QStringView(k.key))
                for (const char16_t* f : k.fields)
                    if (lineField == QStringView(f)) return true;
    return false;
}

}  // namespace qe
