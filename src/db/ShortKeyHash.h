// A hash for maps keyed by texts (field names, unit codes, SQL statements, the short texts of a
// report): Qt 6.4's own hash of a text costs far more time than its length warrants, short or
// long, and these maps are asked on every row. Eight bytes a step, mixed by a multiply.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qe::db {

struct ShortKeyHash {
    size_t operator()(const QString& key) const noexcept {
        // constData, not utf16: that would copy a text borrowed with fromRawData.
        return bytes(key.constData(), size_t(key.size()) * sizeof(QChar));
    }
    size_t operator()(const QByteArray& key) const noexcept {
        return bytes(key.constData(), size_t(key.size()));
    }

  private:
    static size_t bytes(const void* data, size_t n) noexcept {
        const auto* p = static_cast<const unsigned char*>(data);
        uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            h = (h ^ w) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * 0xc4ceb9fe1a85ec53ull;
        return size_t(h ^ (h >> 29));
    }
};

}  // namespace qe::db
