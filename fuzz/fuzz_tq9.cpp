// Arbitrary bytes through the estimate-file walk, every record decoder and dump, and the reader
// into the work tables of a running data module: nothing may crash, hang or read outside the
// input, and a refused or failed read leaves no row under its key.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "data/QETbl.h"
#include "db/Table.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "store/Qeio8.h"
#include "store/Qeio8Records.h"

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kKey = u"FrmMis"_s;
const char16_t* const kWorkTables[] = {u"M10KENMEI.DB", u"M9MEISAI.DB", u"M10KBN.DB",
                                       u"M9memo.db",    u"M7Grid.DB",   u"M10RepName.DB",
                                       u"M10MisLog.db"};

struct Reader {
    int argc = 1;
    char arg0[8] = "fuzz";
    char* argv[2] = {arg0, nullptr};
    QTemporaryDir home;
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<qe::TFrmDbm> dbm;
    QString file;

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
        file = home.path() + u"/input.tq9"_s;
    }

    bool anyRow() {
        for (const char16_t* name : kWorkTables) {
            qe::db::Table t(dbm->DbPrv, QString::fromUtf16(name));
            t.Open();
            t.SetRange({kKey}, {kKey});
            if (!t.Eof()) return true;
        }
        return false;
    }

    void read(QByteArrayView bytes) {
        {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly)) std::abort();
            f.write(bytes.data(), bytes.size());
        }
        int result = 0;
        try {
            result = qe::ReadEstimateFileV9(file, kKey);
        } catch (const std::exception&) {
            result = -1;  // an error of the data layer: allowed, but it must take its rows back
        } catch (const qe::SilentAbort&) {
            result = -1;
        }
        if (result == 1 || result == -1) {
            if (anyRow()) std::abort();
        } else {
            for (const char16_t* name : kWorkTables)
                dbm->DbPrv.EmptyTable(QString::fromUtf16(name));
        }
    }
};

}  // namespace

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
    static Reader reader;
    reader.read(file);
    return 0;
}
