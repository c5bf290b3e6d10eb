// Arbitrary bytes through the walk, the dump and the reader of one Vantor version (built once
// per version with QE_FUZZ_VANTOR 1, 2 or 3): nothing may crash or read outside the input; a
// refused or failed read stages nothing under its key; no read touches another estimate;
// every staged link names a staged item; grids hold only line columns, report names only
// plain base names, memo pages only 0 and 1.
#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "data/QETbl.h"
#include "db/Table.h"
#include "formats/EstimateFormats.h"
#include "formats/LayoutCodec.h"
#include "store/RecordWalker.h"
#include "formats/SiblingLayouts.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "store/Qeio8Records.h"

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
const QString kOther = u"FrmMis_9"_s;
const char16_t* const kTables[] = {u"P3KENMEI.DB", u"P3MEISAI.DB", u"P2KBN.DB", u"P2RepName.DB",
                                   u"P3Memo.DB",   u"M9memo.db",   u"M7Grid.DB"};

struct Reader {
    int argc = 1;
    char arg0[8] = "fuzz";
    char* argv[2] = {arg0, nullptr};
    QTemporaryDir home;
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<qe::TFrmDbm> dbm;
    QString file;
    QSet<QString> lineFields;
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
        qe::db::Table mei(dbm->DbPrv, u"M9MEISAI.DB"_s);
        mei.Open();
        for (const QString& n : mei.FieldNames()) lineFields.insert(n);
        lineFields.remove(u"fMisNo"_s);
        // Another estimate whose rows no read may touch.
        for (const char16_t* name : kTables) {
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
        for (const char16_t* name : kTables) {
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
        {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly)) std::abort();
            f.write(bytes.data(), bytes.size());
        }
        int result = 0;
        try {
            result = qe::formats::FindEstimateFormat(kExtension)->reader(file, kKey, nullptr);
        } catch (const std::exception&) {
            result = -1;  // an error of the data layer: allowed, but it must take its rows back
        } catch (const qe::SilentAbort&) {
            result = -1;
        }
        if (rowsNotUnder(kKey) != otherRows) std::abort();
        if (result == 1 || result == -1) {
            for (const char16_t* name : kTables)
                if (rowsUnder(kKey, name) != 0) std::abort();
            return;
        }
        checkRows();
        for (const char16_t* name : kTables) {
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
