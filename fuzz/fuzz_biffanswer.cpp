// Bytes as the .xls reader's answer on its standard output, fed straight to the program's
// decoder (excel/XlsBiffReader.h) without a child process, so that it runs thousands of inputs a
// second: nothing may crash or allocate past what the answer holds; an answer taken as whole
// gives sheets that all tell the same sheet count and that many of them, with rows and cells in
// order, within the format's limits and never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "excel/XlsBiffReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    int sheets = 0, told = -1;
    const bool whole = qe::xls::ReadBiffOutput(bytes, [&](qe::xls::ReadSheet& s, int count) {
        if (count < 1 || (told >= 0 && count != told) || ++sheets > count) std::abort();
        told = count;
        int last = -1;
        for (const qe::xls::ReadSheet::Row& r : s.rows) {
            if (r.index <= last || r.index >= 1048576 || r.cells.empty()) std::abort();
            last = r.index;
            int lastCol = -1;
            for (const auto& [col, cell] : r.cells) {
                if (col <= lastCol || col >= 16384 || cell.isBlank()) std::abort();
                lastCol = col;
                (void)cell.asText();
                if (&s.at(r.index, col) != &cell) std::abort();
            }
        }
    });
    if (whole && sheets != std::max(told, 0)) std::abort();
    return 0;
}
