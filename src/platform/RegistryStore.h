// The per-user registry key "Software\Norvane Software\QEVO", section "9.0": kept as the INI
// file "Norvane Software/QEVO.ini" in the user's configuration folder. Binary values
// (rectangles, colours) are stored as their bytes in hexadecimal.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "platform/IniFile.h"

namespace qe {

class RegistryStore {
  public:
    // The user's own store in the configuration folder (XDG_CONFIG_HOME is respected).
    RegistryStore();
    explicit RegistryStore(const QString& fileName);

    static QString defaultFileName();
    static constexpr const char* kSection = "9.0";

    const QString& fileName() const { return mIni.fileName(); }

    bool ValueExists(const QString& name) const;
    QString ReadString(const QString& name, const QString& defaultValue = {}) const;
    int ReadInteger(const QString& name, int defaultValue = 0) const;
    // Empty when the value is missing or not binary.
    QByteArray ReadBinaryData(const QString& name) const;
    // Copies the value into buffer when it has exactly size bytes; returns the bytes copied
    // (0 otherwise, the buffer untouched).
    int ReadBinaryData(const QString& name, void* buffer, int size) const;

    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);
    void WriteBinaryData(const QString& name, QByteArrayView data);
    // True when the value existed.
    bool DeleteValue(const QString& name);

  private:
    IniFile mIni;
};

}  // namespace qe
