// Arbitrary bytes through the estimate-file walk and every record decoder and dump: nothing
// may crash, hang or read outside the input.
#include <cstddef>
#include <cstdint>

#include "store/Qeio8Records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qe;
    const QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));
    // Most inputs are not whole records; fuzz those as the records they would start.
    const qsizetype whole = file.size() - file.size() % kEstimateRecordSize;
    for (const QByteArrayView view : {file, file.first(whole)}) {
        EstimateFileWalker walker(view);
        EstimateBlock b;
        while (walker.next(b)) {
            DumpRecord(b);
            switch (b.kind) {
                case rkHeader1:
                    Header1Rec{}.decode(b.rec, kEstimateRecordSize);
                    break;
                case rkHeader2:
                    Header2Rec{}.decode(b.rec, kEstimateRecordSize);
                    break;
                case rkHeaderTotals:
                    HeaderTotalsRec{}.decode(b.rec, kEstimateRecordSize);
                    break;
                case rkLine:
                    LineRec{}.decode(b.rec, kEstimateRecordSize);
                    break;
                case rkItem:
                    ItemRec{}.decode(b.rec, kEstimateRecordSize);
                    break;
                case rkGridLayout:
                    GridLayoutRec{}.decode(b.rec, kEstimateRecordSize);
                    break;
                case rkMemo:
                    MemoRec{}.decode(b.rec, kEstimateRecordSize);
                    break;
                case rkLineText:
                    LineTextRec{}.decode(b.rec, kEstimateRecordSize);
                    break;
                case rkSaveHistory:
                    SaveHistoryRec{}.decode(b.rec, kEstimateRecordSize);
                    break;
                case rkTagged:
                    if (b.tag == BlockTag::Ren)
                        for (const QByteArray& line : SplitReportNameText(b.data))
                            ParseReportNameLine(line);
                    break;
                default:
                    break;
            }
        }
    }
    return 0;
}
