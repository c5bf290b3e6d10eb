/*
 * Keeps named values in one section of an INI file, forwarding strings and integers straight to
 * IniFile. Binary values travel as text: the "hex:" prefix, then two digits a byte. Reading
 * accepts only that exact form, so a plain string read as binary comes back empty instead of as
 * wrong bytes.
 */
#include "platform/RegistryStore.h"

#include <QStandardPaths>

#include <cctype>
#include <cstring>

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSectionName = QString::fromLatin1(RegistryStore::kSection);
constexpr QStringView kHexPrefix = u"hex:";

}  // namespace

RegistryStore::RegistryStore() : mIni(defaultFileName()) {}

RegistryStore::RegistryStore(const QString& fileName) : mIni(fileName) {}

QString RegistryStore::defaultFileName() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/Norvane Software/QEVO.ini"_s;
}

bool RegistryStore::ValueExists(const QString& name) const {
    return mIni.ValueExists(kSectionName, name);
}

QString RegistryStore::ReadString(const QString& name, const QString& defaultValue) const {
    return mIni.ReadString(kSectionName, name, defaultValue);
}

int RegistryStore::ReadInteger(const QString& name, int defaultValue) const {
    return mIni.ReadInteger(kSectionName, name, defaultValue);
}

// "hex:0aff" gives the two bytes 0A FF; "hex:0af" has an odd digit count and gives nothing.
QByteArray RegistryStore::ReadBinaryData(const QString& name) const {
    const QString text = mIni.ReadString(kSectionName, name, QString());
    if (!text.startsWith(kHexPrefix)) return {};
    const QByteArray hex = text.mid(kHexPrefix.size()).toLatin1();
    if (hex.size() % 2 != 0) return {};
    // QByteArray::fromHex skips characters that are no hex digits, which would shorten or shift
    // the value silently, so one bad character rejects it whole. The cast is needed because
    // isxdigit is undefined for negative char values.
    for (char ch : hex)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return {};
    return QByteArray::fromHex(hex);
}

int RegistryStore::ReadBinaryData(const QString& name, void* buffer, int size) const {
    const QByteArray data = ReadBinaryData(name);
    // The size must match exactly: 12 stored bytes asked for as 16 give 0, so a structure is never
    // half filled.
    if (data.isEmpty() || data.size() != size) return 0;
    std::memcpy(buffer, data.constData(), size_t(size));
    return size;
}

void RegistryStore::WriteString(const QString& name, const QString& value) {
    mIni.WriteString(kSectionName, name, value);
}

void RegistryStore::WriteInteger(const QString& name, int value) {
    mIni.WriteInteger(kSectionName, name, value);
}

// Empty data is stored as the bare prefix, which ReadBinaryData returns as empty, the same as a
// missing value.
void RegistryStore::WriteBinaryData(const QString& name, QByteArrayView data) {
    mIni.WriteString(kSectionName, name,
                     kHexPrefix.toString() + QString::fromLatin1(data.toByteArray().toHex()));
}

bool RegistryStore::DeleteValue(const QString& name) {
    if (!ValueExists(name)) return false;
    mIni.DeleteKey(kSectionName, name);
    return true;
}

}  // namespace qe
