// A hash for maps keyed by short texts (field names, unit codes, SQL such as "BEGIN", the short
// texts of a report): Qt 6.4 hashes keys under sixteen bytes slowly, so those go through a plain
// FNV-1a and longer ones through Qt's own hash, which is fast for them.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>

namespace qe::db {

struct ShortKeyHash {
    size_t operator()(const QString& key) const noexcept {
        if (key.size() >= 8) return qHash(key, kSeed);
        // constData, not utf16: that would copy a text borrowed with fromRawData.
        return fnv(reinterpret_cast<const char16_t*>(key.constData()), key.size());
    }
    size_t operator()(const QByteArray& key) const noexcept {
        if (key.size() >= 16) return qHash(key, kSeed);
        return fnv(reinterpret_cast<const uint8_t*>(key.constData()), key.size());
    }

  private:
    static constexpr size_t kSeed = size_t(0x9e3779b97f4a7c15ull);
    template <class Unit>
    static size_t fnv(const Unit* units, qsizetype n) noexcept {
        uint64_t h = 14695981039346656037ull;
        for (qsizetype i = 0; i < n; ++i) h = (h ^ units[i]) * 1099511628211ull;
        return size_t(h ^ (h >> 32));
    }
};

}  // namespace qe::db
