// Bytes as the .xls reader's answer on its standard output, fed straight to the program's
// decoder (excel/XlsBiffReader.h) without a child process, so that it runs thousands of inputs a
// second: nothing may crash or allocate past what the answer holds; an answer taken as whole
// gives sheets that all tell the same sheet count and that many of them, with rows and cells in
// order, within the format's limits and never empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "SheetCheck.h"
#include "excel/XlsBiffReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    int sheets = 0, told = -1;
    const bool whole = qe::xls::ReadBiffOutput(bytes, [&](qe::xls::ReadSheet& s, int count) {
        if (count < 1 || (told >= 0 && count != told) || ++sheets > count) std::abort();
        told = count;
        qe::fuzz::CheckSheet(s);
    });
    if (whole && sheets != std::max(told, 0)) std::abort();
    return 0;
}
