// The layout reader on a 2,000-record layout file read 1,000 times, against reading the same
// file with stdio and decoding the same fields of every record by a plain offset table.
// Prints one line: BENCH <name> <ours_ms> <baseline_ms> <ratio>, the median of several runs.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/CodePage.h"
#include "print/ReportLayout.h"
#include "support/BenchReport.h"
#include "support/LayoutFixture.h"

using namespace qe;
using namespace qe::test;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

// Everything is sized by this count: buildLayout adds records until it is reached, main refuses a
// layout of any other length, and the plain route takes its buffer size from it.
constexpr int kRecords = 2000;
constexpr int kReads = 1000;

// Two fixed records come first, one of kind 0 and one of kind 1; the other 1,998 cycle through six
// shapes, 333 of each, so a reader has to choose its decoding anew from record to record. The
// offsets written here must agree with the rows in fieldsOf, or the two routes no longer decode
// the same data.
QByteArray buildLayout() {
    LayoutFile f(kProRecordSize);
    f.add(0)
        .u16(1, 800)
        .u8(3, '1')
        .u16(18, 300)
        .u16(26, 60)
        .u16(35, 20)
        .u16(37, 30)
        .text(54, 30, u"次頁へ続く"_s)
        .text(84, 30, u"以上"_s)
        .text(114, 30, u"前頁より"_s);
    f.add(1).text(1, 64, u"御見積書"_s).text(65, 64, u"下記の通り"_s).text(193, 32, u"報告"_s);
    int n = 2;
    // n counts the records of the whole file and i only those after the two fixed ones, so i ends
    // at 1,997.
    for (int i = 0; n < kRecords; ++i) {
        switch (i % 6) {
            case 0:
                f.add(6)
                    .u8(1, 1)
                    .u8(2, 1)
                    .u16(3, 100 + i % 50)
                    .u16(7, 600)
                    .text(11, 128, u"工事件名 第%1工区"_s.arg(i))
                    .text(140, 32, u"ＭＳ 明朝"_s)
                    .i32(172, 12);
                break;
            case 1: {
                auto& d = f.add(7);
                // The record holds one array per field, not one block per slot: bytes of slot s
                // lie s further on, 16-bit values 2 * s, 32-bit values 4 * s and texts 32 * s. For
                // s = 2 the text goes to 104 and the 32-bit value to 144. The nonzero byte at 1 +
                // s is what makes slotRun read the slot.
                for (int s = 0; s < 3; ++s)
                    d.u8(1 + s, 2)
                        .u8(4 + s, 1)
                        .u16(7 + 2 * s, 100 * s)
                        .u16(31 + 2 * s, 27 + s)
                        .text(40 + 32 * s, 32, u"ＭＳ Ｐゴシック"_s)
                        .i32(136 + 4 * s, 10);
                break;
            }
            case 2: {
                auto& s = f.add(4);
                for (int k = 0; k < 7; ++k)
                    s.u8(1 + k, 1).u16(15 + 2 * k, 10 * k).u8(148 + k, k % 6);
                break;
            }
            case 3:
                // The counts 8 and 20 at 63 and 64 make fieldsOf read 7 and 19 values, the second
                // being the most it accepts.
                f.add(8).u8(1, 1).u8(2, 2).u8(63, 8).u8(64, 20).u16(71, 40).u16(109, 80);
                break;
            case 4:
                // Byte 1 selects between two field sets of kind 10: zero here, nonzero in the next
                // case, where up to three pairs of values are read.
                f.add(10).u8(1, 0).u8(2, 2).u8(33, 9);
                break;
            case 5:
                f.add(10).u8(1, 1).u16(8, 150).u16(10, 300).u16(12, 450);
                break;
        }
        ++n;
    }
    return f.bytes();
}

// The plain route: each kind's fields as (offset, width, kind) rows, read into plain values.
enum FieldKind { U8, U16, I32, Text };
struct FieldAt {
    int off, width;
    FieldKind kind;
};

// Numbers are widened to 64 bits so that all numeric widths share one vector. Field order is kept
// within each vector, but not between numbers and texts.
struct Decoded {
    std::vector<int64_t> numbers;
    std::vector<QString> texts;
};

// Kinds 0, 1 and 6 have the same fields in every record and come from a table filled on the first
// call. For kinds 4, 7, 8 and 10 the fields depend on the record's own bytes, so their list is
// rebuilt in one static vector. The returned reference therefore holds only until the next call;
// decodePlain finishes its loop before making one.
const std::vector<FieldAt>& fieldsOf(int kind, const char* rec) {
    static std::vector<FieldAt> table[17];
    static bool built = false;
    if (!built) {
        built = true;
        auto& h = table[0];
        h = {{1, 2, U16}, {3, 1, U8}, {4, 2, U16}};
        for (int off = 6; off <= 32; off += 2) h.push_back({off, 2, U16});
        for (int off : {34, 48, 49, 50, 51, 52, 53, 180, 193, 194, 195, 196, 197, 198, 199})
            h.push_back({off, 1, U8});
        for (int off : {35, 37, 41, 43, 45}) h.push_back({off, 2, U16});
        for (int off : {54, 84, 114}) h.push_back({off, 30, Text});
        h.push_back({181, 12, Text});
        table[1] = {{1, 64, Text}, {65, 64, Text}, {129, 64, Text}, {193, 32, Text}};
        table[6] = {{1, 1, U8},   {2, 1, U8},      {3, 2, U16},  {5, 2, U16},     {7, 2, U16},
                    {9, 2, U16},  {11, 128, Text}, {139, 1, U8}, {140, 32, Text}, {172, 4, I32},
                    {176, 1, U8}, {177, 2, U16},   {180, 4, I32}};
        table[15] = {};
    }
    static std::vector<FieldAt> fields;
    fields.clear();
    // Stops at the first slot whose byte at 1 + s is zero, so a used slot behind a gap is not
    // read. Each row gives the offset in slot 0, and the field's width picks the step: the kind 7
    // row {40, 32, Text} becomes 40, 72 and 104.
    auto slotRun = [&](int count, std::initializer_list<FieldAt> perSlot, int step1, int step2,
                       int step4, int step32) {
        for (int s = 0; s < count && rec[1 + s] != 0; ++s)
            for (FieldAt f : perSlot) {
                const int step = f.kind == Text ? step32
                                 : f.width == 1 ? step1
                                 : f.width == 2 ? step2
                                                : step4;
                fields.push_back({f.off + step * s, f.width, f.kind});
            }
    };
    switch (kind) {
        case 4:
            slotRun(7,
                    {{1, 1, U8},
                     {8, 1, U8},
                     {15, 2, U16},
                     {29, 2, U16},
                     {43, 2, U16},
                     {57, 2, U16},
                     {71, 4, I32},
                     {99, 1, U8},
                     {106, 4, I32},
                     {134, 1, U8},
                     {141, 1, U8},
                     {148, 1, U8},
                     {155, 2, U16}},
                    1, 2, 4, 32);
            return fields;
        case 7:
            slotRun(3, {{1, 1, U8},   {4, 1, U8},    {7, 2, U16},   {13, 2, U16},   {19, 2, U16},
                        {25, 2, U16}, {31, 2, U16},  {37, 1, U8},   {40, 32, Text}, {136, 4, I32},
                        {148, 1, U8}, {151, 2, U16}, {157, 1, U8},  {160, 1, U8},   {163, 1, U8},
                        {166, 1, U8}, {169, 1, U8},  {172, 4, I32}, {184, 2, U16},  {190, 2, U16}},
                    1, 2, 4, 32);
            return fields;
        case 8:
            for (int s = 0; s < 2 && rec[1 + s] != 0; ++s) {
                for (int off : {1, 3, 29, 39, 41, 43, 45, 47, 49, 51, 53, 55, 57, 59, 61, 63, 65})
                    fields.push_back({off + s, 1, U8});
                for (int off : {5, 9, 13, 17, 67}) fields.push_back({off + 2 * s, 2, U16});
                fields.push_back({21 + 4 * s, 4, I32});
                // Without the unsigned cast, a count above 127 would be negative where char is
                // signed and end up as 1 instead of 20. The upper limit also keeps the slots
                // apart: 20 gives 19 values in 38 bytes from 71 on, and slot 1 starts at 109.
                const int cols = std::min(std::max(int(uint8_t(rec[63 + s])), 1), 20);
                for (int j = 0; j < cols - 1; ++j) fields.push_back({71 + 38 * s + 2 * j, 2, U16});
            }
            return fields;
        case 10:
            if (rec[1] == 0) {
                // Leaves 2, 3, 16 and 21 to 34. Bytes 4 to 15 belong to the wider values added
                // below, and 17 to 20 are not read.
                for (int off = 2; off <= 34; ++off)
                    if (off < 4 || off == 16 || off >= 21) fields.push_back({off, 1, U8});
                for (int off : {4, 6, 8, 10, 35}) fields.push_back({off, 2, U16});
                fields.push_back({12, 4, I32});
            } else {
                for (int e = 0; e < 3; ++e) {
                    uint16_t guard;
                    std::memcpy(&guard, rec + 2 + 2 * e, 2);
                    // A first value above 999 ends the list, so neither this pair nor a later one
                    // is added; 999 itself still counts.
                    if (guard > 999) break;
                    fields.push_back({2 + 2 * e, 2, U16});
                    fields.push_back({8 + 2 * e, 2, U16});
                }
            }
            return fields;
        default:
            // Kinds without rows, and those above 16, get an empty list: the record still counts
            // in the output but holds no values.
            return table[kind < 17 ? kind : 15];
    }
}

void decodePlain(const char* rec, std::vector<Decoded>& out) {
    Decoded d;
    // The kind is cast to unsigned because a negative one would pass the test against 17 in
    // fieldsOf and index before the table.
    for (const FieldAt& f : fieldsOf(uint8_t(rec[0]), rec)) {
        const char* p = rec + f.off;
        switch (f.kind) {
            case U8:
                d.numbers.push_back(uint8_t(*p));
                break;
            case U16: {
                uint16_t v;
                // Copied rather than read through a cast pointer, since offsets such as 35 are odd
                // and the value may be unaligned.
                std::memcpy(&v, p, 2);
                d.numbers.push_back(v);
                break;
            }
            case I32: {
                int32_t v;
                std::memcpy(&v, p, 4);
                d.numbers.push_back(v);
                break;
            }
            case Text: {
                // A text that fills its field has no terminating zero, so the search is bounded by
                // the width and falls back to it. n counts bytes, not characters.
                const void* z = std::memchr(p, 0, size_t(f.width));
                const int n = z ? int(static_cast<const char*>(z) - p) : f.width;
                d.texts.push_back(n ? fromCp932(QByteArrayView(p, n)) : QString());
                break;
            }
        }
    }
    out.push_back(std::move(d));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"bench.rp8"_s);
    const QByteArray bytes = buildLayout();
    if (bytes.size() != qsizetype(kRecords) * kProRecordSize) return 1;
    {
        // The inner scope closes the file, which flushes it, before either route opens it by name.
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 1;
    }
    const QByteArray path = file.toLocal8Bit();
    size_t checkOurs = 0, checkPlain = 0;
    report(
        "layout_read_2000_records_x1000",
        [&] {
            for (int i = 0; i < kReads; ++i) {
                // A new layout for each read keeps the sizes added below from including an earlier
                // read.
                ReportLayout layout;
                FileLoadPro(layout, file, 96);
                checkOurs += layout.labels.size() + layout.dataLabels.size() + layout.shapes.size();
            }
        },
        [&] {
            // One byte more than the file needs, so a single fread takes it whole and comes back
            // short. The buffer is reused for all reads of one timed call.
            std::vector<char> buf(size_t(kRecords) * kProRecordSize + 1);
            for (int i = 0; i < kReads; ++i) {
                FILE* f = std::fopen(path.constData(), "rb");
                if (!f) std::abort();
                const size_t n = std::fread(buf.data(), 1, buf.size(), f);
                std::fclose(f);
                std::vector<Decoded> records;
                records.reserve(n / kProRecordSize);
                for (size_t at = 0; at + kProRecordSize <= n; at += kProRecordSize)
                    decodePlain(buf.data() + at, records);
                checkPlain += records.size();
            }
        });
    // Printing the totals keeps the results of both routes in use. Each plain call adds 1,000 x
    // 2,000 = 2,000,000 records.
    std::fprintf(stderr, "(%zu %zu)\n", checkOurs, checkPlain);
    return qe::bench::exitStatus();
}
