// Report layout files for tests and benchmarks, built byte by byte at the offsets of the file
// format, independently of the reader.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstring>
#include <deque>

#include "platform/CodePage.h"

namespace qe::test {

class LayoutRecord {
  public:
    LayoutRecord(int size, int kind) : mBytes(size, '\0') { u8(0, kind); }

    LayoutRecord& u8(int off, int v) {
        at(off, 1)[0] = char(uint8_t(v));
        return *this;
    }
    LayoutRecord& u16(int off, int v) {
        char* p = at(off, 2);
        p[0] = char(uint8_t(v));
        p[1] = char(uint8_t(unsigned(v) >> 8));
        return *this;
    }
    LayoutRecord& i32(int off, int64_t v) {
        const uint32_t u = uint32_t(v);
        char* p = at(off, 4);
        for (int i = 0; i < 4; ++i) p[i] = char(uint8_t(u >> (8 * i)));
        return *this;
    }
    LayoutRecord& f32(int off, float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32(off, u);
    }
    // CP932 bytes of the text, cut to the slot; the rest stays zero.
    LayoutRecord& text(int off, int width, const QString& s) {
        const QByteArray b = toCp932(s).left(width);
        std::memcpy(at(off, width), b.constData(), size_t(b.size()));
        return *this;
    }
    LayoutRecord& bytes(int off, const QByteArray& b) {
        std::memcpy(at(off, int(b.size())), b.constData(), size_t(b.size()));
        return *this;
    }
    const QByteArray& data() const { return mBytes; }

  private:
    char* at(int off, int width) {
        if (off < 0 || off + width > mBytes.size()) std::abort();  // a fault of the test
        return mBytes.data() + off;
    }
    QByteArray mBytes;
};

class LayoutFile {
  public:
    explicit LayoutFile(int recordSize) : mSize(recordSize) {}

    LayoutRecord& add(int kind) {
        mRecords.emplace_back(mSize, kind);
        return mRecords.back();
    }
    // Bytes after the last record (a tail shorter than a record).
    void tail(const QByteArray& bytes) { mTail = bytes; }

    QByteArray bytes() const {
        QByteArray out;
        for (const LayoutRecord& r : mRecords) out += r.data();
        return out + mTail;
    }
    bool save(const QString& fileName) const {
        QFile f(fileName);
        return f.open(QIODevice::WriteOnly) && f.write(bytes()) == bytes().size();
    }

  private:
    int mSize;
    std::deque<LayoutRecord> mRecords;
    QByteArray mTail;
};

}  // namespace qe::test
