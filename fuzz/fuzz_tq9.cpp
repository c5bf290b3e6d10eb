// Arbitrary bytes through the estimate-file walk, every record decoder and dump, the reader into
// the work tables of a running data module and the rest of the open path (the version upgrades,
// the data module's recalculation on opening, the construction-item tree): nothing may crash, hang
// or read outside the input, and a refused read leaves no row under its key. The program folder
// lies on a memory file system when there is one, and the work tables keep their file locks, so
// that a run costs no disk and few system calls.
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

#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "data/MeisaiCalc.h"
#include "data/QETbl.h"
#include "data/TreeNode.h"
#include "db/Database.h"
#include "db/Table.h"
#include "platform/Msg.h"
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

// The estimate window the recalculation asks for: cursors of its own on the work tables, kept
// from run to run, since opening costs more than a run.
class Estimate : public qe::IEstimateContext {
  public:
    explicit Estimate(qe::TFrmDbm& d)
        : mKen(d.DbPrv, u"M10KENMEI.DB"_s),
          mMei(d.DbPrv, u"M9MEISAI.DB"_s),
          mKbn(d.DbPrv, u"M10KBN.DB"_s),
          mLog(d.DbPrv, u"M10MisLog.db"_s) {
        for (qe::db::Table* t : {&mKen, &mMei, &mKbn, &mLog}) t->Open();
    }
    QString misNo() const override { return kKey; }
    qe::db::Table& TblKen() override { return mKen; }
    qe::db::Table& TblMei() override { return mMei; }
    qe::db::Table& TblKbn() override { return mKbn; }
    qe::db::Table& TblMLog() override { return mLog; }
    QStringList ZaiKNos() const override { return {}; }
    qe::EstimateEditorState editorState() const override { return {}; }
    std::vector<qe::GridColumnState> gridColumns() const override { return {}; }
    QString BackUpFName() const override { return u"~=fuzz"_s; }

  private:
    qe::db::Table mKen, mMei, mKbn, mLog;
};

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
    std::unique_ptr<Estimate> estimate;

    Reader() {
        qputenv("QEVO_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toUtf8());
        app = std::make_unique<QCoreApplication>(argc, argv);
        qe::setMessagePresenter(
            [](qe::MsgKind, const QString&, qe::MsgButtons) { return qe::MsgResult::Yes; });
        dbm = qe::StartDataModuleWithoutWindow();
        // No other program ever opens the harness's program folder: each table file keeps
        // its lock.
        for (qe::db::Database* db : {&dbm->DbPrv, &dbm->DbIni, &dbm->DbTbl, &dbm->DbHin}) {
            db->SetShared(false);
            db->SetExclusive(true);
        }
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

    // The recalculation on opening (command-line mode always recalculates), through the data
    // module, as the window's full recalculation runs it: the whole tree from the root, all or
    // nothing.
    void recalc() {
        qe::TFrmDbm& d = *dbm;
        if (!estimate) estimate = std::make_unique<Estimate>(d);
        qe::db::Table& ken = estimate->TblKen();
        if (!ken.FindKey({kKey})) return;
        const qe::LineCalcRules rules{kKey, ken.FieldByName(u"fKinHa"_s).AsInteger(),
                                      ken.FieldByName(u"fTaniPer"_s).AsInteger(), qe::gGSyori};
        estimate->TblKbn().FindKey({kKey, 0});
        qe::db::Transaction tx(d.DbPrv);
        d.RecalcKouItem(*estimate, rules, 0, 1, 0, false);
        tx.Commit();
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
        recalc();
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
        QString dump;  // one text for every record's dump, as the dump tool prints them
        while (walker.next(b)) {
            dump.resize(0);
            DumpRecordLines(b, dump);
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
