// Arbitrary bytes through the walk, the dump and the reader of one older estimate format
// (built once per format with QE_FUZZ_FORMAT 7 to 3, or 0 for the DOS edition): nothing may
// crash or read outside the input; a refused or failed read leaves no row under its key; no
// read touches another estimate; grids, stored or handed back, hold only the line grid's column
// kinds, report names only plain base names, memo pages only 0 and 1.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "data/GridLayout.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Table.h"
#include "formats/EstimateFormats.h"
#include "formats/EstimateLayouts.h"
#include "formats/LayoutCodec.h"
#include "store/RecordWalker.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "store/Qeio8Records.h"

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
const QString kOther = u"FrmMis_9"_s;
const char16_t* const kWorkTables[] = {u"M10KENMEI.DB", u"M9MEISAI.DB", u"M10KBN.DB",
                                       u"M9memo.db",    u"M7Grid.DB",   u"M10RepName.DB"};

struct Reader {
    int argc = 1;
    char arg0[8] = "fuzz";
    char* argv[2] = {arg0, nullptr};
    QTemporaryDir home;
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<qe::TFrmDbm> dbm;
    QString file;
    int otherRows = 0;

    Reader() {
        qputenv("QEVO_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toUtf8());
        app = std::make_unique<QCoreApplication>(argc, argv);
        qe::setMessagePresenter(
            [](qe::MsgKind, const QString&, qe::MsgButtons) { return qe::MsgResult::Yes; });
        qe::EnsureInstallDefaults();
        dbm = std::make_unique<qe::TFrmDbm>();
        qe::FrmDbm = dbm.get();
        dbm->DataModuleCreate([] { return 5; });
        file = home.path() + u"/input"_s + kExtension;
        // Another estimate whose rows no read may touch.
        for (const char16_t* name : kWorkTables) {
            qe::db::Table t(dbm->DbPrv, QString::fromUtf16(name));
            t.Open();
            t.Append();
            t.FieldByName(u"fMisNo"_s).SetAsString(kOther);
            t.Post();
        }
        otherRows = rowsNotUnder(kKey);
    }

    int rowsUnder(const QString& key, const char16_t* table) {
        qe::db::Table t(dbm->DbPrv, QString::fromUtf16(table));
        t.Open();
        t.SetRange({key}, {key});
        return t.RecordCount();
    }

    int rowsNotUnder(const QString& key) {
        int n = 0;
        for (const char16_t* name : kWorkTables) {
            qe::db::Table t(dbm->DbPrv, QString::fromUtf16(name));
            t.Open();
            n += t.RecordCount() - rowsUnder(key, name);
        }
        return n;
    }

    void checkRows() {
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
        {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly)) std::abort();
            f.write(bytes.data(), bytes.size());
        }
        int result = 0;
        qe::EstimateEditorState state;
        try {
            result = qe::formats::FindEstimateFormat(kExtension)->reader(file, kKey, &state);
        } catch (const std::exception&) {
            result = -1;  // an error of the data layer: allowed, but it must take its rows back
        } catch (const qe::SilentAbort&) {
            result = -1;
        }
        if (rowsNotUnder(kKey) != otherRows) std::abort();
        if (result == 1 || result == -1) {
            for (const char16_t* name : kWorkTables)
                if (rowsUnder(kKey, name) != 0) std::abort();
            return;
        }
        checkRows();
        // A grid handed back to the window holds line columns only, widths and alignments
        // within bounds.
        for (const qe::GridColumnState& c : state.gridColumns)
            if (qe::GridKindIndex(c.fieldName) < 0 || c.width <= 0 || c.width > 2000 ||
                c.titleAlign < 0 || c.titleAlign > 2)
                std::abort();
        for (const char16_t* name : kWorkTables) {
            qe::db::Table t(dbm->DbPrv, QString::fromUtf16(name));
            t.Open();
            t.SetRange({kKey}, {kKey});
            t.DeleteRange();
        }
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
