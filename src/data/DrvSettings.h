// Reading the settings record M11drv.DB: the default that stands for each empty field, and the
// process-wide one-byte settings derived from it.
#pragma once
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <functional>

namespace qe {

namespace db {
class Table;
}

// Reads one field of the settings record by name; a null QVariant for an empty field.
using DrvFieldGetter = std::function<QVariant(const QString&)>;

// Field name -> the value an empty field stands for. Fields without an entry have no default
// (fonts take the dialog's own font, fZRitsu, fSyaCD, fHikCD ... stay empty). fBkDay also
// reads 10 when it holds 0; fTaniPer is 1 for new estimates and the settings dialog, while the
// process-wide gTaniPer starts at 0.
const QHash<QString, QVariant>& DrvFieldDefaults();

// The field's value, or its default when it is null or blank text.
QVariant DrvValue(const DrvFieldGetter& get, const QString& field);

// The field's value as DrvValue reads it; an empty field first gets its default written into
// the settings record (appended when the table has none), as the dialogs that own such a
// setting do on opening. Any failure is silent: the table is put back, an unposted record is
// cancelled, and the default is returned.
QVariant DrvValueWritten(db::Table& drv, const QString& field);

struct DrvSettings {
    std::uint8_t suSyo = 3;
    std::uint8_t tanSyo = 1;
    std::uint8_t suHa = 1;
    std::uint8_t souTanSyo = 1;  // not a field: always 1
    std::uint8_t kinHa = 1;
    std::uint8_t gSyori = 1;
    std::uint8_t iniFName = 0;
    std::uint8_t dEdit = 0;
    std::uint8_t kakeKu = 0;
    std::uint8_t taniPer = 0;
    QString offHin;  // the main window's gOffHin

    bool operator==(const DrvSettings&) const = default;
};

// As the main window loads them at creation: an empty field (or one that is no whole number
// from 0 to 255) gives the default; offHin is fOffHin only when fOffHSW is 1.
DrvSettings LoadDrvSettings(const DrvFieldGetter& get);
DrvSettings LoadDrvSettings(const QVariantMap& record);

// As the settings dialog reloads them when confirmed: dEdit is kept from current, offHin is
// fOffHin whatever fOffHSW holds.
DrvSettings ReloadDrvSettings(const DrvSettings& current, const DrvFieldGetter& get);

// Copies the settings into the process-wide globals (Globals.h).
void ApplyDrvSettings(const DrvSettings& settings);

}  // namespace qe
