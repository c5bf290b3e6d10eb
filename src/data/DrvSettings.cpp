/*
 * Reads settings fields through a getter supplied by the caller and puts a default in place of an
 * empty one. DrvValueWritten works on the table itself and also stores the default it hands out.
 * LoadDrvSettings fills a plain struct and touches no global; ApplyDrvSettings then copies that
 * struct into the process-wide variables, so a load or reload reaches them only once it is
 * applied.
 */
#include "data/DrvSettings.h"

#include "data/Globals.h"
#include "db/TableScope.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// Windows colour values as the settings keep them (0x00BBGGRR; 0x80000000 + n system colours).
constexpr std::int32_t kClWindowText = std::int32_t(0x80000008u);
// The value does not fit a positive 32-bit integer, so the cast keeps the bits and the constant is
// negative.
constexpr std::int32_t kClWindow = std::int32_t(0x80000005u);
constexpr std::int32_t kClWhite = 0xFFFFFF;
// Red sits in the low byte: 0x000080 is half red, and 0x808000 below is half green plus half blue.
constexpr std::int32_t kClMaroon = 0x000080;
constexpr std::int32_t kClRed = 0x0000FF;
constexpr std::int32_t kClTeal = 0x808000;
constexpr std::int32_t kClYellow = 0x00FFFF;

// Null values and blank text count as empty, but a stored 0 or false is a real value and is not
// replaced by a default.
bool isEmpty(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return true;
    if (value.typeId() == QMetaType::QString) return value.toString().trimmed().isEmpty();
    return false;
}

// A one-byte setting from a digit text or a small integer field.
std::uint8_t byteSetting(const DrvFieldGetter& get, const QString& field, std::uint8_t fallback) {
    const QVariant value = get(field);
    if (isEmpty(value)) return fallback;
    // Text is trimmed and must be a whole number: " 2 " gives 2, while "2.5" fails to parse and
    // 256 is out of range, so both give the fallback.
    bool ok = false;
    const int n = value.typeId() == QMetaType::QString ? value.toString().trimmed().toInt(&ok)
                                                       : value.toInt(&ok);
    // A value the byte cannot hold would otherwise wrap into a wrong mode.
    if (!ok || n < 0 || n > 255) return fallback;
    return std::uint8_t(n);
}

// The getter refers to record and does not copy it, so the map must outlive it. A missing key
// reads as an invalid QVariant, which isEmpty treats like a null field.
DrvFieldGetter mapGetter(const QVariantMap& record) {
    return [&record](const QString& field) { return record.value(field); };
}

}  // namespace

const QHash<QString, QVariant>& DrvFieldDefaults() {
    // Built once on the first call and shared after that, so the returned reference stays valid
    // and callers must not expect a fresh copy.
    static const QHash<QString, QVariant> defaults = [] {
        QHash<QString, QVariant> d{
            {u"fZHasu"_s, u"1"_s},
            {u"fZSyori"_s, u"1"_s},
            {u"fWa"_s, 0},
            {u"fRekiKu"_s, u"R"_s},
            {u"fHyodai1Str"_s, u"御見積書"_s},
            {u"fHyodai2Str"_s, u"御請求書"_s},
            {u"fHyodai3Str"_s, QString()},
            {u"fMemo1Str"_s, u"メモ1"_s},
            {u"fMemo2Str"_s, u"メモ2"_s},
            {u"fYusen"_s, u"1"_s},
            {u"fTaniPer"_s, 1},
            {u"fKinHa"_s, u"1"_s},
            {u"fSuSyo"_s, u"3"_s},
            {u"fTanSyo"_s, u"1"_s},
            {u"fSuHa"_s, u"1"_s},
            {u"fGSyori"_s, u"1"_s},
            {u"fKouRen"_s, u"0"_s},
            {u"fTaniMd"_s, u"2"_s},
            {u"fDEdit"_s, u"0"_s},
            {u"fKakeKu"_s, 0},
            {u"fOffHin"_s, QString()},
            {u"fGyoFColor"_s, kClWhite},
            {u"fGyoBColor"_s, kClMaroon},
            {u"fGyoBold"_s, false},
            {u"fAColor"_s, kClRed},
            {u"fHinFSize"_s, u"9"_s},
            {u"fKenFSize"_s, u"9"_s},
            {u"fHinUBFlg"_s, true},
            {u"fIniFName"_s, 0},
            {u"fJyun"_s, u"1"_s},
            {u"fHyoMaxCnt"_s, 0},
            {u"fBkDay"_s, 10},
        };
        for (int i = 1; i <= 5; ++i) d.insert(u"fRou"_s + QString::number(i), 0.0);
        for (int i = 1; i <= 6; ++i) d.insert(u"fTHasu"_s + QString::number(i), 0);
        for (int i = 1; i <= 9; ++i) {
            d.insert(u"fMCol"_s + QString::number(i), kClWindowText);
            d.insert(u"fMBold"_s + QString::number(i), false);
            d.insert(u"fMBCol"_s + QString::number(i), kClWindow);
        }
        // Both guides get the same four fields, for example fZaiFSize, fZaiFColor, fZaiBColor and
        // fZaiFSColor.
        for (const QString& guide : {u"fZai"_s, u"fCode"_s}) {
            d.insert(guide + u"FSize"_s, u"9"_s);
            d.insert(guide + u"FColor"_s, kClWhite);
            d.insert(guide + u"BColor"_s, kClTeal);
            d.insert(guide + u"FSColor"_s, kClYellow);
        }
        for (int i = 1; i <= 5; ++i)
            d.insert(u"fMeiPat"_s + QString::number(i), u"ユーザーパターン"_s + QString::number(i));
        return d;
    }();
    return defaults;
}

// The value comes back in the type it is stored in, so a digit field may arrive as text or as a
// number. An empty field with no entry among the defaults gives an invalid QVariant.
QVariant DrvValue(const DrvFieldGetter& get, const QString& field) {
    const QVariant value = get(field);
    if (!isEmpty(value)) return value;
    return DrvFieldDefaults().value(field);
}

QVariant DrvValueWritten(db::Table& drv, const QString& field) {
    // Looked up before the try blocks so that every failure path can still return it.
    const QVariant fallback = DrvFieldDefaults().value(field);
    try {
        const db::TableScope scope(drv);
        try {
            if (drv.IsEmpty()) {
                drv.Append();
            } else {
                drv.First();
            }
            db::Field& f = drv.FieldByName(field);
            const QVariant value = f.IsNull() ? QVariant() : f.Value();
            if (!isEmpty(value)) {
                // A value that is already there needs no write, so a record just appended is
                // dropped instead of posted.
                if (drv.Editing()) drv.Cancel();
                return value;
            }
            // After Append the record is already being edited; only an existing row has to be put
            // into edit state.
            if (!drv.Editing()) drv.Edit();
            f.SetValue(fallback);
            drv.Post();
        } catch (...) {
            // The cancel has to happen here, while the scope still holds the table. The rethrow
            // then leaves the scope, and the outer handler swallows the error.
            if (drv.Editing()) drv.Cancel();
            throw;
        }
    } catch (...) {
    }
    return fallback;
}

// The fallbacks are literals and do not come from DrvFieldDefaults, so a default that changes in
// one place has to be checked in the other.
DrvSettings LoadDrvSettings(const DrvFieldGetter& get) {
    DrvSettings s;
    s.suSyo = byteSetting(get, u"fSuSyo"_s, 3);
    s.tanSyo = byteSetting(get, u"fTanSyo"_s, 1);
    s.suHa = byteSetting(get, u"fSuHa"_s, 1);
    s.souTanSyo = 1;
    s.kinHa = byteSetting(get, u"fKinHa"_s, 1);
    s.gSyori = byteSetting(get, u"fGSyori"_s, 1);
    s.iniFName = byteSetting(get, u"fIniFName"_s, 0);
    s.dEdit = byteSetting(get, u"fDEdit"_s, 0);
    s.kakeKu = byteSetting(get, u"fKakeKu"_s, 0);
    s.taniPer = byteSetting(get, u"fTaniPer"_s, 0);
    // With the switch empty or at any value but 1, offHin keeps its initial empty string.
    if (byteSetting(get, u"fOffHSW"_s, 0) == 1) s.offHin = get(u"fOffHin"_s).toString();
    return s;
}

DrvSettings LoadDrvSettings(const QVariantMap& record) {
    return LoadDrvSettings(mapGetter(record));
}

// Everything is loaded afresh and two members are then overwritten. offHin is read again because
// LoadDrvSettings leaves it empty unless the switch is 1.
DrvSettings ReloadDrvSettings(const DrvSettings& current, const DrvFieldGetter& get) {
    DrvSettings s = LoadDrvSettings(get);
    s.dEdit = current.dEdit;
    s.offHin = get(u"fOffHin"_s).toString();
    return s;
}

// offHin is not copied here; the caller has to take it from the struct.
void ApplyDrvSettings(const DrvSettings& settings) {
    gSuSyo = settings.suSyo;
    gTanSyo = settings.tanSyo;
    gSuHa = settings.suHa;
    gSouTanSyo = settings.souTanSyo;
    gKinHa = settings.kinHa;
    gGSyori = settings.gSyori;
    gIniFName = settings.iniFName;
    gDEdit = settings.dEdit;
    gKakeKu = settings.kakeKu;
    gTaniPer = settings.taniPer;
}

}  // namespace qe
