// The estimate file store on a large estimate (50,000 lines in 999 items, 100 pictures of
// 200 KB) against the table store's own bulk append and scan of the same rows plus the raw
// file I/O of the same bytes. Prints one line per measurement:
// BENCH <name> <ours_ms> <baseline_ms> <ratio>, each the median of several runs.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "platform/Msg.h"
#include "store/Qeio8.h"
#include "store/Qeio8Records.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"
#include "support/BenchWindow.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

using namespace qe::bench;

namespace {

constexpr int kLines = 50000;
constexpr int kItems = 999;
constexpr int kPictures = 100;
constexpr int kPictureSize = 200 * 1024;

QByteArray picture(int seed) {
    QByteArray b(kPictureSize, Qt::Uninitialized);
    for (int i = 0; i < b.size(); ++i) b[i] = char((i * 131 + seed * 7) >> 3);
    return b;
}

// One line row's values, set field by field as the editor would.
void fillLine(db::Table& t, const QString& key, int n, const QByteArray* image) {
    const int kouNo = 1 + n % (kItems - 1);
    t.FieldByName(u"fMisNo"_s).SetAsString(key);
    t.FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
    t.FieldByName(u"fGyoNo"_s).SetAsInteger(1 + n / (kItems - 1));
    t.FieldByName(u"fHinCD"_s).SetAsString(QString::number(100000 + n));
    t.FieldByName(u"fGyoKu"_s).SetAsInteger(1);
    t.FieldByName(u"fHinban"_s).SetAsString(u"ABC-"_s + QString::number(n));
    t.FieldByName(u"fMei"_s).SetAsString(u"鉄筋コンクリート打設工事 "_s + QString::number(n));
    t.FieldByName(u"fMSu"_s).SetAsString(u"12.5"_s);
    t.FieldByName(u"fTani"_s).SetAsString(u"m3"_s);
    t.FieldByName(u"fMTan"_s).SetAsString(u"8000"_s);
    t.FieldByName(u"fKin"_s).SetAsString(u"100000"_s);
    for (const char16_t* f : {u"fGen", u"fZai", u"fZGen", u"fRoumu", u"fRGen", u"fSouKin"})
        t.FieldByName(QString::fromUtf16(f)).SetAsFloat(1234.5 + n);
    t.FieldByName(u"fBikou"_s).SetAsString(u"備考"_s);
    if (image) t.FieldByName(u"fImage"_s).SetAsBytes(*image);
}

void addEstimate(const QString& key, const std::vector<QByteArray>& pictures) {
    db::Transaction tx(FrmDbm->DbPrv);
    db::Table ken(FrmDbm->DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    ken.Append();
    ken.FieldByName(u"fMisNo"_s).SetAsString(key);
    ken.FieldByName(u"fKMei"_s).SetAsString(u"大規模改修工事"_s);
    ken.FieldByName(u"fPHyo"_s).SetAsString(u"1"_s);
    ken.Post();
    db::Table kbn(FrmDbm->DbPrv, u"M10KBN.DB"_s);
    kbn.Open();
    for (int k = 0; k < kItems; ++k) {
        kbn.Append();
        kbn.FieldByName(u"fMisNo"_s).SetAsString(key);
        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(k);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
        kbn.FieldByName(u"fFLG"_s).SetAsInteger(0);
        kbn.FieldByName(u"fPNo"_s).SetAsInteger(k);
        kbn.FieldByName(u"fPrtFlg"_s).SetAsInteger(0);
        kbn.FieldByName(u"fTKin"_s).SetAsFloat(1000.0 * k);
        kbn.Post();
    }
    db::Table mei(FrmDbm->DbPrv, u"M9MEISAI.DB"_s);
    mei.Open();
    for (int n = 0; n < kLines; ++n) {
        mei.Append();
        fillLine(mei, key, n,
                 n % (kLines / kPictures) == 0 ? &pictures[size_t(n) % pictures.size()] : nullptr);
        mei.Post();
    }
    tx.Commit();
}

void deleteKey(const QString& key) {
    db::Transaction tx(FrmDbm->DbPrv);
    for (const QString& name : {u"M10KENMEI.DB"_s, u"M9MEISAI.DB"_s, u"M10KBN.DB"_s}) {
        db::Table t(FrmDbm->DbPrv, name);
        t.Open();
        t.SetRange({key}, {key});
        t.DeleteRange();
    }
    tx.Commit();
}

// The table store alone: every line row appended into the copy-buffer table of the same
// layout, and every field of every row read back.
void bulkAppend(const std::vector<QByteArray>& pictures) {
    db::Transaction tx(FrmDbm->DbPrv);
    db::Table t(FrmDbm->DbPrv, u"M9WMEI.DB"_s);
    t.Open();
    for (int n = 0; n < kLines; ++n) {
        t.Append();
        fillLine(t, u"W"_s, n,
                 n % (kLines / kPictures) == 0 ? &pictures[size_t(n) % pictures.size()] : nullptr);
        t.Post();
    }
    tx.Commit();
}

void scan(const QString& key) {
    db::Table t(FrmDbm->DbPrv, u"M9MEISAI.DB"_s);
    t.Open();
    t.SetRange({key}, {key});
    qint64 sink = 0;
    for (; !t.Eof(); t.Next())
        for (int i = 0; i < t.FieldCount(); ++i) {
            db::Field& f = t.Fields(i);
            if (f.DataType() == db::FieldType::Blob)
                sink += f.AsBytes().size();
            else
                sink += f.AsString().size();
        }
    if (sink == 0) std::puts("empty scan");
}

void rawWrite(const QString& fileName, const QByteArray& bytes) {
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
}

QByteArray rawRead(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    return f.readAll();
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    QCoreApplication app(argc, argv);
    auto dbm = bench::StartDataModule(home);
    if (!dbm) return 1;
    // Read as estimate windows' files are, grid layout and all.
    for (const QString& key : {u"FrmMis"_s, u"FrmMis_1"_s, u"FrmMis_2"_s})
        dbm->OpenEstimates.OpenAs(key);

    std::vector<QByteArray> pictures;
    for (int i = 0; i < 4; ++i) pictures.push_back(picture(i));
    addEstimate(u"FrmMis"_s, pictures);
    BenchWindow window(*dbm, u"FrmMis"_s, {0, 1, u"メモ1"_s, u"メモ2"_s, {}},
                       {{u"fMei"_s, 200, false, 0, 0, 0}, {u"fKin"_s, 90, true, 0, 0, 1}},
                       u"bench 0101_000000"_s);

    const QString file = home.path() + u"/big.tq9"_s;
    const QString raw = home.path() + u"/raw.bin"_s;
    WriteEstimateFileV9(file, window);
    const QByteArray bytes = rawRead(file);
    std::printf("# file %lld bytes, %d lines, %d items, %d pictures of %d bytes\n",
                static_cast<long long>(bytes.size()), kLines, kItems, kPictures, kPictureSize);

    report(
        "write_tq9", [&] { WriteEstimateFileV9(file, window); },
        [&] {
            scan(u"FrmMis"_s);
            rawWrite(raw, bytes);
        });
    // What a save adds to the write: the texts the file holds otherwise looked for before it
    // and put back in the file's form after it (here none, as in most saves).
    report(
        "save_texts_vs_write_tq9",
        [&] {
            EstimateTexts texts(window);
            if (!texts.Unfit().empty() || texts.TakeFileForm()) std::abort();
        },
        [&] { WriteEstimateFileV9(file, window); });
    report(
        "read_tq9", [&] { ReadEstimateFileV9(file, u"FrmMis_1"_s); },
        [&] {
            bulkAppend(pictures);
            rawRead(raw);
        },
        [&] {
            deleteKey(u"FrmMis_1"_s);
            FrmDbm->DbPrv.EmptyTable(u"M9WMEI.DB"_s);
        });
    deleteKey(u"FrmMis_1"_s);
    report(
        "backup_copy", [&] { SaveBackupCopy(window, u"FrmMis"_s); },
        [&] {
            scan(u"FrmMis"_s);
            rawWrite(raw, bytes);
        });
    // Right after the backup copy nothing has changed: the snapshot is that copy under a second
    // name. The written one is what a snapshot costs after an edit.
    report(
        "undo_snapshot", [&] { SaveUndoSnapshot(window, 1); },
        [&] {
            scan(u"FrmMis"_s);
            rawWrite(raw, bytes);
        });
    report(
        "undo_snapshot_written", [&] { SaveUndoSnapshot2(window, 1); },
        [&] {
            scan(u"FrmMis"_s);
            rawWrite(raw, bytes);
        });
    // A restore replaces the estimate's rows: the baseline deletes as many rows in one
    // statement before it appends them again.
    report(
        "undo_restore_vs_delete_append_read", [&] { RestoreUndoSnapshot(window); },
        [&] {
            db::Table t(FrmDbm->DbPrv, u"M9WMEI.DB"_s);
            t.Open();
            t.DeleteRange();
            t.Close();
            bulkAppend(pictures);
            rawRead(raw);
        },
        [&] {
            FrmDbm->DbPrv.EmptyTable(u"M9WMEI.DB"_s);
            bulkAppend(pictures);
        });

    // Memo pages are joined once: reading 4,000 memo records takes about eight times what 500
    // take (the baseline is eight reads of the small file; a ratio near 1 is linear).
    const auto memoFile = [&](int records) {
        QByteArray out;
        AppendRecord(out, Header1Rec{});
        AppendRecord(out, Header2Rec{});
        HeaderTotalsRec totals;
        totals.FormatVersion = 900;
        AppendRecord(out, totals);
        const QByteArray page(records / 2 * kMemoPiece, 'm');
        AppendMemoRecords(out, 0, page);
        AppendMemoRecords(out, 1, page);
        const QString name = home.path() + u"/memo%1.tq9"_s.arg(records);
        rawWrite(name, out);
        return name;
    };
    const QString memo500 = memoFile(500), memo4000 = memoFile(4000);
    const auto dropMemoEstimate = [] {
        deleteKey(u"FrmMis_2"_s);
        FrmDbm->DbPrv.EmptyTable(u"M9memo.db"_s);
    };
    report(
        "read_memo_4000_vs_8x500", [&] { ReadEstimateFileV9(memo4000, u"FrmMis_2"_s); },
        [&] {
            for (int i = 0; i < 8; ++i) {
                ReadEstimateFileV9(memo500, u"FrmMis_2"_s);
                dropMemoEstimate();
            }
        },
        dropMemoEstimate);

    // The codec alone: the line records of the file decoded and encoded again.
    std::vector<LineRec> lines;
    QByteArray lineBytes;
    {
        EstimateFileWalker walker(bytes);
        EstimateBlock b;
        while (walker.next(b))
            if (b.kind == rkLine) {
                lines.emplace_back().decode(b.rec, kEstimateRecordSize);
                lineBytes.append(b.rec, kEstimateRecordSize);
            }
    }
    const double mb = double(lineBytes.size()) / 1e6;
    const double at200 = mb / 200.0 * 1000.0;  // ms at 200 MB/s: the goal as the baseline
    reportGoal(
        "codec_decode_lines_vs_200MBps",
        [&] {
            LineRec rec;
            for (qsizetype at = 0; at < lineBytes.size(); at += kEstimateRecordSize)
                rec.decode(lineBytes.constData() + at, kEstimateRecordSize);
        },
        at200);
    reportGoal(
        "codec_encode_lines_vs_200MBps",
        [&] {
            QByteArray out;
            out.reserve(lineBytes.size());
            for (const LineRec& rec : lines) AppendRecord(out, rec);
        },
        at200);
    return qe::bench::exitStatus();
}
