// Opening an estimate whose memo holds 20,000 records (6.9 MB of text) in its window, shown and
// painted, against reading the same file into the work tables without a window. Prints
// BENCH <name> <ours_ms> <baseline_ms> <ratio>; the ratio is to stay at most 2.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Table.h"
#include "editor/QE50Mis.h"
#include "platform/CodePage.h"
#include "store/Qeio8.h"
#include "store/Qeio8Records.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"
#include "support/PostEstimate.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kMemoRecords = 20000;

// A small estimate by the program's writer, then 20,000 memo pieces of 345 bytes, each a line.
QString writeMemoEstimate(TFrmDbm& dbm, const QString& folder) {
    const QString key = u"SRC"_s;
    GeneratePostEstimate(dbm, key, 50, 50, {true, false});
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s), mei(dbm.DbPrv, u"M9MEISAI.DB"_s),
        kbn(dbm.DbPrv, u"M10KBN.DB"_s);
    for (db::Table* t : {&ken, &mei, &kbn}) t->Open();
    if (!ken.FindKey({key})) throw AppError(u"no header"_s);
    const QString path = QDir(folder).filePath(u"memo.tq9"_s);
    WriteEstimateFileV9(path, nullptr, ken, mei, kbn);
    QFile f(path);
    if (!f.open(QIODevice::Append)) throw AppError(u"cannot write "_s + path);
    const QByteArray piece =
        toCp932(u"打合せ記録 ご確認ください。"_s).leftJustified(343, 'x') + "\r\n";
    QByteArray rec(kEstimateRecordSize, '\0');
    for (int i = 0; i < kMemoRecords; ++i) {
        MemoRec{0, piece}.encode(rec.data(), kEstimateRecordSize);
        f.write(rec);
    }
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    QString file;
    guarded("open_memo_20000", [&] { file = writeMemoEstimate(*dbm, dir.path()); });
    if (file.isEmpty()) return exitStatus();
    int baseKey = 0;
    const auto baseline = [&] {
        EstimateEditorState state;
        if (ReadEstimateFileV9(file, u"BASE%1"_s.arg(++baseKey), &state) == 1)
            throw AppError(u"refused"_s);
    };
    const auto open = [&] {
        TFrmMis* w = TFrmMis::Create();
        EstimateEditorState state;
        if (ReadEstimateFileV9(file, w->Name(), &state) == 1) throw AppError(u"refused"_s);
        w->ShowEstimate();
        w->show();
        QApplication::processEvents();
        return w;
    };
    // Until the window is shown and painted, the memo from its beginning; the whole memo is
    // built beside it and put in when it is done, which the second figure includes (waiting
    // for events, as the application's event loop does, so the wait takes no processor).
    TFrmMis* shown = nullptr;
    report(
        "open_memo_20000", [&] { shown = open(); }, baseline,
        [&] {
            if (!shown) return;
            shown->DBMemo1->FillAll();
            shown->hide();
            shown = nullptr;
        });
    reportWithMem(
        "open_memo_20000_whole",
        [&] {
            TFrmMis* w = open();
            while (w->DBMemo1->Filling())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            w->hide();
        },
        baseline, {}, true);
    if (qEnvironmentVariableIsSet("MEMO_STEPS")) {
        TFrmMis* w = nullptr;
        EstimateEditorState state;
        std::printf("# create %.1f ms\n", timeMs([&] { w = TFrmMis::Create(); }));
        std::printf("# read %.1f ms\n",
                    timeMs([&] { ReadEstimateFileV9(file, w->Name(), &state); }));
        std::printf("# show estimate %.1f ms\n", timeMs([&] { w->ShowEstimate(); }));
        std::printf("# show and paint %.1f ms\n", timeMs([&] {
                        w->show();
                        QApplication::processEvents();
                    }));
        std::printf("# lay in the rest %.1f ms\n", timeMs([&] { w->DBMemo1->FillAll(); }));
        std::printf("# hide %.1f ms\n", timeMs([&] { w->hide(); }));
    }
    return exitStatus();
}
