/*
 * Turns the cells collected per sheet into a BIFF8 workbook stream and wraps that stream in a
 * compound file. stream() builds the sheet bodies first, which also fills the string list they
 * share, then the globals with empty sheet offsets, and patches the offsets once the sizes are
 * known. saveStream() puts a header, one FAT sector and one directory sector in front of the
 * stream, so the place of every part is fixed. That single FAT sector bounds the length, and a
 * longer stream throws.
 */
#include "support/BiffWriter.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qe::test {

namespace {

// Low byte first, and only the low 16 bits are kept: 0x12345 is written as 45 23.
void u16(QByteArray& b, int v) {
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void u32(QByteArray& b, quint32 v) {
    u16(b, int(v & 0xFFFF));
    u16(b, int(v >> 16));
}
void f64(QByteArray& b, double v) {
    char bytes[8];
    std::memcpy(bytes, &v, 8);  // the machines we build on are little-endian, as the format
    b.append(bytes, 8);
}
// Writes code units, so a character outside the basic plane takes two of them, just as
// QString::size() counts it in the length fields.
void utf16(QByteArray& b, const QString& s) {
    for (QChar c : s) u16(b, c.unicode());
}

// The size field counts the data without the four bytes of type and size. Nothing is split into
// continuation records, so the data has to fit in one.
QByteArray record(int type, const QByteArray& data) {
    QByteArray r;
    u16(r, type);
    u16(r, int(data.size()));
    return r + data;
}

QByteArray bof(int kind) {
    QByteArray d;
    u16(d, 0x0600);  // BIFF8
    u16(d, kind);    // 5 globals, 0x10 worksheet
    u16(d, 0x0DBB);
    u16(d, 0x07CC);
    u32(d, 0);
    u32(d, 6);
    return record(0x0809, d);
}

// Overwrites in place and does not grow b: the four bytes at that position must exist already.
void putU32At(QByteArray& b, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

void BiffSheet::number(int row, int col, double value) {
    mCells.push_back({row, col, false, value, {}});
}

void BiffSheet::text(int row, int col, const QString& value) {
    mCells.push_back({row, col, true, 0, value});
}

// The sheets are in a deque, so the reference returned here stays valid while more sheets are
// added.
BiffSheet& BiffBook::addSheet(const QString& name) {
    return mSheets.emplace_back(name);
}

QByteArray BiffBook::stream() const {
    // One list for all sheets: a text's index is its place in the order first met, so the sheet
    // bodies must be built before the string table is written.
    QStringList strings;
    std::vector<QByteArray> sheets;
    for (const BiffSheet& s : mSheets) {
        QByteArray body = bof(0x10);
        int lastRow = 0, lastCol = 0;
        for (const auto& c : s.mCells) lastRow = std::max(lastRow, c.row), lastCol = std::max(lastCol, c.col);
        QByteArray dim;
        u32(dim, 0);
        // The record holds one past the last row and column, and a claim can only enlarge it. With
        // the last cell in row 4, a claim of 100 gives 100 and a claim of 2 gives 5; a sheet
        // without cells gives 1.
        u32(dim, std::max(quint32(lastRow + 1), s.mClaimedRows));
        u16(dim, 0);
        u16(dim, std::max(lastCol + 1, s.mClaimedColumns));
        u16(dim, 0);
        body += record(0x0200, dim);
        std::vector<BiffSheet::Cell> cells = s.mCells;
        // Cells go out by row, then column, whatever order the test added them in. The sort is
        // stable, so two cells at one place keep their order.
        std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        for (const auto& c : cells) {
            QByteArray d;
            u16(d, c.row);
            u16(d, c.col);
            u16(d, 0x0F);  // the default cell format
            if (c.isText) {
                qsizetype i = strings.indexOf(c.text);
                if (i < 0) i = strings.size(), strings << c.text;
                u32(d, quint32(i));
                body += record(0x00FD, d);  // LABELSST
            } else {
                f64(d, c.number);
                body += record(0x0203, d);  // NUMBER
            }
        }
        body += record(0x000A, {});
        sheets.push_back(body);
    }
    QByteArray sst;
    u32(sst, quint32(strings.size()));
    u32(sst, quint32(strings.size()));
    for (const QString& s : strings) {
        u16(sst, int(s.size()));
        sst.append(char(1));  // UTF-16
        utf16(sst, s);
    }
    // Cell formats: fifteen style formats and one cell format, as every workbook has.
    QByteArray xfs;
    // Cells name format 0x0F, which is the last of these sixteen and the only cell format among
    // them.
    for (int i = 0; i < 16; ++i) {
        QByteArray d(20, '\0');
        d[4] = char(i < 15 ? 0xF5 : 0x01);  // style / cell, locked
        d[5] = char(i < 15 ? 0xFF : 0x00);
        xfs += record(0x00E0, d);
    }
    QByteArray globals = bof(0x05);
    QByteArray cp;
    u16(cp, 0x04B0);
    globals += record(0x0042, cp);
    globals += xfs;
    std::vector<qsizetype> offsetAt;
    QByteArray bound;
    for (const BiffSheet& s : mSheets) {
        QByteArray d;
        u32(d, 0);  // patched below
        d.append(char(0)).append(char(0));
        d.append(char(s.mName.size())).append(char(1));
        utf16(d, s.mName);
        // The 4 skips the record's own type and size, so this is where the offset field lies
        // within bound. With a first name of two letters the record takes 16 bytes, and the fields
        // are at 4 and 20.
        offsetAt.push_back(bound.size() + 4);
        bound += record(0x0085, d);
    }
    const QByteArray tail = record(0x00FC, sst) + record(0x000A, {});
    qsizetype total = globals.size() + bound.size() + tail.size();
    for (const QByteArray& s : sheets) total += s.size();
    // A stream under 4096 bytes would go to the mini stream; a record nobody reads pads it.
    if (total < 4200) globals += record(0x00EB, QByteArray(4200 - total, '\0'));
    // Taken after the padding, which lengthens the globals and so moves every sheet. The first
    // sheet starts right behind the tail, each next one behind the sheet before it.
    qsizetype at = globals.size() + bound.size() + tail.size();
    for (size_t i = 0; i < sheets.size(); ++i) {
        putU32At(bound, offsetAt[i], quint32(at));
        at += sheets[i].size();
    }
    QByteArray out = globals + bound + tail;
    for (const QByteArray& s : sheets) out += s;
    return out;
}

void BiffBook::save(const QString& fileName) const {
    saveStream(stream(), fileName);
}

void BiffBook::saveStream(const QByteArray& wb, const QString& fileName) {
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;
    // Rounded up to whole sectors: 4204 bytes take 9.
    const int streamSectors = int((wb.size() + 511) / 512);
    // A FAT sector has 128 entries of four bytes; the FAT and the directory use two, which leaves
    // 126 for the stream, or 64512 bytes.
    if (streamSectors > 126) throw std::runtime_error("BiffBook: stream too long for one FAT sector");
    QByteArray header(512, '\0');
    const char sig[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::memcpy(header.data(), sig, 8);
    auto put16 = [&](QByteArray& b, qsizetype off, int v) {
        b[off] = char(v & 0xFF);
        b[off + 1] = char((v >> 8) & 0xFF);
    };
    put16(header, 24, 0x3E);
    put16(header, 26, 3);
    put16(header, 28, 0xFFFE);
    put16(header, 30, 9);
    put16(header, 32, 6);
    putU32At(header, 44, 1);     // FAT sectors
    putU32At(header, 48, 1);     // first directory sector
    putU32At(header, 56, 4096);  // mini stream cutoff
    putU32At(header, 60, kEnd);
    putU32At(header, 68, kEnd);
    putU32At(header, 76, 0);  // the FAT is sector 0
    for (int i = 1; i < 109; ++i) putU32At(header, 76 + 4 * i, kFree);

    // Filled with FF so that each entry not set below reads as kFree.
    QByteArray fat(512, '\xFF');
    putU32At(fat, 0, kFatSector);
    putU32At(fat, 4, kEnd);
    // The stream starts in sector 2, and each entry names the sector that follows. For 9 sectors,
    // entries 2 to 9 hold 3 to 10 and entry 10 ends the chain.
    for (int i = 0; i < streamSectors; ++i)
        putU32At(fat, 4 * (2 + i), i + 1 < streamSectors ? quint32(3 + i) : kEnd);

    QByteArray dir(512, '\0');
    auto entry = [&](int index, const QString& name, int type, quint32 child, quint32 start,
                     quint32 size) {
        const qsizetype base = qsizetype(index) * 128;
        for (qsizetype i = 0; i < name.size(); ++i) put16(dir, base + 2 * i, name[i].unicode());
        // The length is in bytes and includes the closing null, which the zeroed sector supplies:
        // "Workbook" gives 18.
        put16(dir, base + 64, int(2 * (name.size() + 1)));
        dir[base + 66] = char(type);
        dir[base + 67] = char(1);  // black
        putU32At(dir, base + 68, kFree);
        putU32At(dir, base + 72, kFree);
        putU32At(dir, base + 76, child);
        putU32At(dir, base + 116, start);
        putU32At(dir, base + 120, size);
    };
    entry(0, QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    entry(1, QStringLiteral("Workbook"), 2, kFree, 2, quint32(wb.size()));
    // The two unused entries need explicit empty links, as a zero would point at entry 0, the
    // root.
    for (int i = 2; i < 4; ++i) {
        putU32At(dir, i * 128 + 68, kFree);
        putU32At(dir, i * 128 + 72, kFree);
        putU32At(dir, i * 128 + 76, kFree);
    }
    QByteArray body = wb;
    // Fills up the last sector; the directory entry keeps the true length.
    body.resize(qsizetype(streamSectors) * 512, '\0');
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("BiffBook: cannot write");
    f.write(header + fat + dir + body);
}

}  // namespace qe::test
