// Arbitrary bytes through the walk, the dump and the reader of one older estimate format
// (built once per format with QE_FUZZ_FORMAT 7 to 3, or 0 for the DOS edition): nothing may
// crash or read outside the input; a refused or failed read leaves no row under its key; no
// read touches another estimate; grids, stored or handed back, hold only the line grid's column
// kinds, report names only plain base names, memo pages only 0 and 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "EstimateReadHarness.h"
#include "data/GridLayout.h"
#include "data/IEstimateContext.h"
#include "db/Table.h"
#include "formats/EstimateFormats.h"
#include "formats/EstimateLayouts.h"
#include "formats/LayoutCodec.h"
#include "platform/ProgramFolder.h"
#include "store/Qeio8Records.h"
#include "store/RecordWalker.h"

namespace {

using namespace Qt::Literals::StringLiterals;

#if QE_FUZZ_FORMAT == 6
const QString kExtension = u".tq6"_s;
#elif QE_FUZZ_FORMAT == 5
const QString kExtension = u".tq5"_s;
#elif QE_FUZZ_FORMAT == 4
const QString kExtension = u".tq4"_s;
#elif QE_FUZZ_FORMAT == 3
const QString kExtension = u".tq3"_s;
#elif QE_FUZZ_FORMAT == 0
const QString kExtension = u".tw4"_s;  // the DOS edition
#else
const QString kExtension = u".tq7"_s;
#endif
const QString kKey = u"FrmMis"_s;

struct Reader {
    qe::fuzz::EstimateReadHarness harness{kExtension,
                                          kKey,
                                          {u"M10KENMEI.DB", u"M9MEISAI.DB", u"M10KBN.DB",
                                           u"M9memo.db", u"M7Grid.DB", u"M10RepName.DB"}};

    void checkRows() {
        qe::TFrmDbm* dbm = &harness.dbm();
        qe::db::Table grd(dbm->DbPrv, u"M7Grid.DB"_s);
        grd.Open();
        grd.SetRange({kKey}, {kKey});
        for (; !grd.Eof(); grd.Next())
            if (qe::GridKindIndex(grd.FieldByName(u"fFldName"_s).AsString()) < 0) std::abort();
        qe::db::Table rep(dbm->DbPrv, u"M10RepName.DB"_s);
        rep.Open();
        rep.SetRange({kKey}, {kKey});
        for (; !rep.Eof(); rep.Next())
            if (!qe::IsPlainFileBaseName(rep.FieldByName(u"fName"_s).AsString())) std::abort();
        qe::db::Table mem(dbm->DbPrv, u"M9memo.db"_s);
        mem.Open();
        mem.SetRange({kKey}, {kKey});
        for (; !mem.Eof(); mem.Next()) {
            const int page = mem.FieldByName(u"fPage"_s).AsInteger();
            if (page != 0 && page != 1) std::abort();
        }
    }

    void read(QByteArrayView bytes) {
        qe::EstimateEditorState state;
        if (!harness.read(bytes, &state)) return;
        checkRows();
        // A grid handed back to the window holds line columns only, widths and alignments
        // within bounds.
        for (const qe::GridColumnState& c : state.gridColumns)
            if (qe::GridKindIndex(c.fieldName) < 0 || c.width <= 0 || c.width > 2000 ||
                c.titleAlign < 0 || c.titleAlign > 2)
                std::abort();
        harness.clear();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qe;
    using namespace qe::formats;
    const QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));
    const EstimateFormat& format = *FindEstimateFormat(kExtension);
    static Reader reader;
    if (kExtension == u".tw4"_s) {
        for (qsizetype at = 0; at + kTw4RecordSize <= file.size(); at += kTw4RecordSize) {
            for (const Tw4Record which : {tw4Header1, tw4Header2, tw4Header3, tw4Item, tw4Line}) {
                const RecordLayout& l = LayoutTw4(which);
                DumpLayoutRecord(l, file.data() + at);
                for (const LayoutField& f : l.fields) {
                    try {
                        DecodeField(f, file.data() + at, 0);
                    } catch (const Refusal&) {
                    }
                }
            }
        }
        reader.read(file);
        return 0;
    }
    const FormatLayout& layout = *LayoutForExtension(kExtension);
    // Most inputs are not whole records; fuzz those as the records they would start.
    const qsizetype whole = file.size() - file.size() % format.recordSize;
    for (const QByteArrayView view : {file, file.first(whole)}) {
        RecordWalker walker(view, format.tagged());
        EstimateBlock b;
        while (walker.next(b)) {
            const RecordLayout* kind = layout.kind(b.kind);
            if (!kind || b.kind == format.taggedKind) continue;
            DumpLayoutRecord(*kind, b.rec);
            Values values;
            for (int e = 0, n = EntryCount(*kind, b.rec); e < n; ++e) {
                try {
                    DecodeRecord(*kind, b.rec, e, values);
                } catch (const Refusal&) {
                }
            }
        }
    }
    reader.read(file);
    return 0;
}
