// Arbitrary bytes through the walk, the dump and the reader of one Vantor version (built once
// per version with QE_FUZZ_VANTOR 1, 2 or 3): nothing may crash or read outside the input; a
// refused or failed read stages nothing under its key; no read touches another estimate;
// every staged link names a staged item; grids hold only line columns, report names only
// plain base names, memo pages only 0 and 1.
#include <QSet>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "EstimateReadHarness.h"
#include "db/Table.h"
#include "formats/EstimateFormats.h"
#include "formats/LayoutCodec.h"
#include "formats/SiblingLayouts.h"
#include "platform/ProgramFolder.h"
#include "store/Qeio8Records.h"
#include "store/RecordWalker.h"

namespace {

using namespace Qt::Literals::StringLiterals;

#if QE_FUZZ_VANTOR == 1
const QString kExtension = u".vr1"_s;
#elif QE_FUZZ_VANTOR == 2
const QString kExtension = u".vr2"_s;
#else
const QString kExtension = u".vr3"_s;
#endif
const QString kKey = u"FrmMis_vtot"_s;

struct Reader {
    qe::fuzz::EstimateReadHarness harness{
        kExtension,
        kKey,
        {u"P3KENMEI.DB", u"P3MEISAI.DB", u"P2KBN.DB", u"P2RepName.DB", u"P3Memo.DB", u"M9memo.db",
         u"M7Grid.DB"}};
    QSet<QString> lineFields;

    Reader() {
        qe::db::Table mei(harness.dbm().DbPrv, u"M9MEISAI.DB"_s);
        mei.Open();
        for (const QString& n : mei.FieldNames()) lineFields.insert(n);
        lineFields.remove(u"fMisNo"_s);
    }

    void checkRows() {
        qe::TFrmDbm* dbm = &harness.dbm();
        qe::db::Table grd(dbm->DbPrv, u"M7Grid.DB"_s);
        grd.Open();
        grd.SetRange({kKey}, {kKey});
        for (; !grd.Eof(); grd.Next())
            if (!lineFields.contains(grd.FieldByName(u"fFldName"_s).AsString())) std::abort();
        qe::db::Table rep(dbm->DbPrv, u"P2RepName.DB"_s);
        rep.Open();
        rep.SetRange({kKey}, {kKey});
        for (; !rep.Eof(); rep.Next()) {
            const QString name = rep.FieldByName(u"fName"_s).AsString();
            if (!name.isEmpty() && !qe::IsPlainFileBaseName(name)) std::abort();
        }
        for (const char16_t* memo : {u"M9memo.db", u"P3Memo.DB"}) {
            qe::db::Table mem(dbm->DbPrv, QString::fromUtf16(memo));
            mem.Open();
            mem.SetRange({kKey}, {kKey});
            for (; !mem.Eof(); mem.Next()) {
                const int page = mem.FieldByName(u"fPage"_s).AsInteger();
                if (page != 0 && page != 1) std::abort();
            }
        }
        QSet<int> items;
        qe::db::Table kbn(dbm->DbPrv, u"P2KBN.DB"_s);
        kbn.Open();
        kbn.SetRange({kKey}, {kKey});
        for (; !kbn.Eof(); kbn.Next()) items.insert(kbn.FieldByName(u"fKouNo"_s).AsInteger());
        qe::db::Table mei(dbm->DbPrv, u"P3MEISAI.DB"_s);
        mei.Open();
        mei.SetRange({kKey}, {kKey});
        for (; !mei.Eof(); mei.Next()) {
            const int link = mei.FieldByName(u"fCKouNo"_s).AsInteger();
            if (link != 0 && !items.contains(link)) std::abort();
        }
    }

    void read(QByteArrayView bytes) {
        if (!harness.read(bytes, nullptr)) return;
        checkRows();
        harness.clear();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qe;
    using namespace qe::formats;
    const QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));
    const EstimateFormat& format = *FindEstimateFormat(kExtension);
    const FormatLayout& layout = *SiblingLayoutForExtension(kExtension);
    // Most inputs are not whole records; fuzz those as the records they would start.
    const qsizetype whole = file.size() - file.size() % format.recordSize;
    const TaggedLayout tagged{format.recordSize, format.taggedKind, 4, 5, 9};
    for (const QByteArrayView view : {file, file.first(whole)}) {
        RecordWalker walker(view, tagged);
        EstimateBlock b;
        while (walker.next(b)) {
            const RecordLayout* kind = layout.kind(b.kind);
            if (!kind || b.kind == skTagged) continue;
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
    static Reader reader;
    reader.read(file);
    return 0;
}
