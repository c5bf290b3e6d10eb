/*
 * Supplies the editor with display text. Settings fields come through FrmDbm, and an invalid value
 * reads as empty text; numeric codes for rounding, price, tax, order state and title become names
 * through one shared lookup.
 */
#include "editor/QE50Mis_p.h"

#include "data/QETbl.h"
#include "platform/NumberText.h"

namespace qe::mis {

QVariant DrvField(const QString& name) {
    return FrmDbm ? FrmDbm->SettingsField(name) : QVariant();
}

QString DrvText(const QString& name) {
    const QVariant v = DrvField(name);
    return v.isValid() ? v.toString() : QString();
}

namespace {
// Codes count from 1: with three names, code 2 gives the second, while 0 or 4 gives an empty
// string.
QString pick(int code, std::initializer_list<const char16_t*> names) {
    if (code < 1 || code > int(names.size())) return {};
    return QString::fromUtf16(*(names.begin() + (code - 1)));
}
}  // namespace

QString HasuName(int code) {
    return pick(code, {u"四捨五入", u"切り捨て", u"切り上げ"});
}
QString TankaName(int code) {
    return pick(code, {u"単価", u"原価", u"定価"});
}
QString ZeiName(int code) {
    return pick(code, {u"自動計算する", u"自動計算しない", u"消費税込み"});
}
QString JyuKuName(int code) {
    return pick(code, {u"未定", u"受注", u"失注", u"請求前", u"請求済"});
}
QString HyodaiName(int code) {
    return pick(code, {u"見積書", u"請求書", u"その他"});
}

int TextToInt(const QString& text, int fallback) {
    return WholeNumber(text).value_or(fallback);
}

}  // namespace qe::mis
