// Arbitrary bytes through the estimate-file walk, every record decoder and dump, the reader into
// the work tables of a running data module and the rest of the open path (the version upgrades,
// the recalculation on opening, the construction-item tree): nothing may crash, hang or read
// outside the input, and a refused read leaves no row under its key. The program folder lies on
// a memory file system when there is one, so that a run costs no disk.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "data/QETbl.h"
#include "data/TreeNode.h"
#include "db/Table.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "store/EstimateUpgrade.h"
#include "store/Qeio8.h"
#include "store/Qeio8Records.h"

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kKey = u"FrmMis"_s;
const char16_t* const kWorkTables[] = {u"M10KENMEI.DB", u"M9MEISAI.DB", u"M10KBN.DB",
                                       u"M9memo.db",    u"M7Grid.DB",   u"M10RepName.DB",
                                       u"M10MisLog.db"};

// The tree as the estimate window would hold it, in memory.
class Node : public qe::ITreeNode {
  public:
    explicit Node(std::vector<std::unique_ptr<Node>>& all) : mAll(all) {}
    ITreeNode* AddChild(const QString&) override {
        mAll.push_back(std::make_unique<Node>(mAll));
        return mAll.back().get();
    }
    void DeleteChildren() override {}
    void SetImageIndex(int) override {}
    void SetSelectedIndex(int) override {}

  private:
    std::vector<std::unique_ptr<Node>>& mAll;
};

QString scratchFolder() {
    const QString shm = u"/dev/shm"_s;
    return QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm + u"/qevo-fuzz-XXXXXX"_s
                                                                 : QString();
}

struct Reader {
    int argc = 1;
    char arg0[8] = "fuzz";
    char* argv[2] = {arg0, nullptr};
    QTemporaryDir home{scratchFolder().isEmpty() ? QDir::tempPath() + u"/qevo-fuzz-XXXXXX"_s
                                                 : scratchFolder()};
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<qe::TFrmDbm> dbm;
    QString file;
    std::vector<std::unique_ptr<qe::db::Table>> workTables;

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

    // Cursors of their own on the work tables, opened once: opening costs more than a run.
    bool anyRow() {
        if (workTables.empty())
            for (const char16_t* name : kWorkTables) {
                workTables.push_back(
                    std::make_unique<qe::db::Table>(dbm->DbPrv, QString::fromUtf16(name)));
                workTables.back()->Open();
            }
        for (const auto& t : workTables) {
            t->SetRange({kKey}, {kKey});
            if (!t->Eof()) return true;
        }
        return false;
    }

    // The item totals as the recalculation on opening forms them, through the data module:
    // every item below the root first, the root last.
    static void recalcItems(qe::TFrmDbm& d) {
        std::vector<int> items;
        {
            qe::db::Table kbn(d.DbPrv, u"M10KBN.DB"_s);
            kbn.Open();
            kbn.SetRange({kKey}, {kKey});
            for (kbn.First(); !kbn.Eof(); kbn.Next())
                if (const int no = kbn.FieldByName(u"fKouNo"_s).AsInteger(); no != 0)
                    items.push_back(no);
        }
        for (auto it = items.rbegin(); it != items.rend(); ++it) d.KouKinCalc(kKey, *it);
        d.KouKinCalc(kKey, 0);
    }

    // What the open routine does with a file read whole, below its window: the root item,
    // the upgrades from the file's version, the flags, the recalculation and the tree.
    void open(int version) {
        qe::TFrmDbm& d = *dbm;
        d.TblKbn.Open();
        d.TblKbn.SetIndexName({});
        if (!d.TblKbn.FindKey({kKey, 0})) {
            d.TblKbn.Append();
            d.TblKbn.FieldByName(u"fMisNo"_s).SetAsString(kKey);
            d.TblKbn.FieldByName(u"fKouNo"_s).SetAsInteger(0);
            d.TblKbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
            d.TblKbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
            d.TblKbn.Post();
        }
        qe::UpgradeEstimate(kKey, version);
        d.SetKouFlgAll(kKey);
        recalcItems(d);
        for (qe::db::Table* t : {&d.TblKen, &d.TblMei, &d.TblKbn}) t->Open();
        if (!d.TblKen.FindKey({kKey})) std::abort();  // the reader kept no header
        d.TblMei.First();
        std::vector<std::unique_ptr<Node>> nodes;
        Node root(nodes);
        d.SetViewMod2(&root, 0);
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
            result = -1;  // an error outside the file's records
        } catch (const qe::SilentAbort&) {
            result = -1;
        }
        if (result == 1 || result == -1) {
            if (anyRow()) std::abort();
            return;
        }
        try {
            open(result);
        } catch (const std::exception&) {
            // The engine may refuse what it finds (a link line without a quantity ...): the
            // open routine shows it and closes the window.
        } catch (const qe::SilentAbort&) {
        }
        dbm->TblKbn.SetIndexName({});
        for (qe::db::Table* t :
             {&dbm->TblKen, &dbm->TblMei, &dbm->TblKbn, &dbm->TblMem, &dbm->TblMLog, &dbm->TblRep})
            t->Close();
        for (const char16_t* name : kWorkTables) dbm->DbPrv.EmptyTable(QString::fromUtf16(name));
    }
};

}  // namespace

// A run allocates and frees a great deal; filling each allocation and keeping deep allocation
// stacks costs more than the run itself. Use-after-free is still caught within 64 MB.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=64:malloc_context_size=8";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qe;
    const QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));
    // Most inputs are not whole records; fuzz those as the records they would start. A walk
    // over the input as it is refuses any other size at once.
    const qsizetype whole = file.size() - file.size() % kEstimateRecordSize;
    if (whole != file.size()) {
        EstimateBlock b;
        if (EstimateFileWalker(file).next(b)) std::abort();
    }
    {
        EstimateFileWalker walker(file.first(whole));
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
    // Whole records, so that mutated inputs reach the open path; the reader's tests cover the
    // refusal of other sizes.
    reader.read(file.first(whole));
    return 0;
}
