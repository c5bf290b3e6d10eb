// Posting lines in the estimate window with the automatic master on: 1,000 item lines typed and
// posted one by one, each written into the item master (500 new items, then 500 changes of
// them); the baseline posts the same lines with the switch off. Both start from an empty master
// and an empty item. Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>.
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "data/QETbl.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a fresh estimate window over an emptied item master for a timed run, then posts the lines
// through that window's line table. The header and item rows go in under the window's name before
// the window is shown, as both are tied to it by that name. The two timed bodies share one posting
// routine and differ only in the switch they set first. The window pointer in main is shared by
// all the lambdas and stays null until the first reset.
constexpr int kPosts = 1000;

// Sets the fields between one Append and one Post, so the row goes in complete with a single post.
// The table is left open.
void appendRow(db::Table& t, const std::vector<std::pair<QString, QVariant>>& values) {
    t.Open();
    t.Append();
    for (const auto& [name, value] : values) t.FieldByName(name).SetValue(value);
    t.Post();
}

TFrmMis* newEstimate(TFrmDbm& dbm) {
    TFrmMis* w = TFrmMis::Create();
    const QDate today = QDate::currentDate();
    appendRow(dbm.TblKen, {{u"fMisNo"_s, w->Name()},
                           {u"fYY2"_s, today.year()},
                           {u"fMM2"_s, today.month()},
                           {u"fDD2"_s, today.day()},
                           {u"fTRitsu"_s, 100},
                           {u"fHasu"_s, 1},
                           {u"fZSyori"_s, u"1"_s},
                           {u"fZRitsu"_s, 10},
                           {u"fZHasu"_s, u"1"_s},
                           {u"fPHyo"_s, u"1"_s},
                           {u"fJyuKu"_s, u"1"_s},
                           {u"fTaniPer"_s, 1},
                           {u"fKinHa"_s, 1},
                           {u"fTanKu"_s, u"1"_s},
                           {u"fKin"_s, 0},
                           {u"fNyuKu"_s, 0},
                           {u"fNyukin"_s, 0},
                           {u"fZei"_s, 0}});
    appendRow(dbm.TblKbn,
              {{u"fMisNo"_s, w->Name()}, {u"fKouNo"_s, 0}, {u"fFLG"_s, 1}, {u"fOKouNo"_s, 0}});
    // Both rows must be posted under w->Name() by now; SetMeisai(0) then picks item 0, the fKouNo
    // written just above.
    w->ShowEstimate();
    w->SetMeisai(0);
    return w;
}

void postLines(TFrmMis& w) {
    db::Table& mei = w.TblMei();
    for (int i = 0; i < kPosts; ++i) {
        w.InsGyoNo = 0;
        mei.Append();
        w.KouFLG = 2;
        // Codes run from 1001 to 1500 and then repeat: i = 0 and i = 500 both give 1001, the
        // second time with fMTan 1700 in place of 1200, so the later line brings a real change.
        mei.FieldByName(u"fHinCD"_s).SetAsString(QString::number(1001 + i % 500));
        mei.FieldByName(u"fHikCD"_s).SetAsInteger(1);
        mei.FieldByName(u"fMei"_s).SetAsString(u"異形鉄筋 SD295A D"_s + QString::number(i));
        mei.FieldByName(u"fTani"_s).SetAsString(u"ｔ"_s);
        mei.FieldByName(u"fMSu"_s).SetAsString(u"2"_s);
        mei.FieldByName(u"fMTan"_s).SetAsString(QString::number(1200 + i));
        mei.FieldByName(u"fMGen"_s).SetAsString(QString::number(1000 + i));
        mei.Post();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    runs = 3;
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    appendRow(dbm->TblHme, {{u"fCD"_s, 1}, {u"fHinsyu"_s, 0}, {u"fMei"_s, u"鉄筋"_s}});
    dbm->TblDrv.Open();
    dbm->TblDrv.First();
    dbm->TblDrv.Edit();
    // The same 1 as the fCD appended to TblHme and the fHikCD that postLines gives its lines.
    dbm->TblDrv.FieldByName(u"fHikCD"_s).SetAsInteger(1);
    dbm->TblDrv.Post();

    TFrmMis* w = nullptr;
    auto reset = [&] {
        // On the first call w is still null, which delete accepts.
        delete w;  // its lines go with it
        dbm->TblHin.Open();
        dbm->TblHin.EmptyTable();
        w = newEstimate(*dbm);
    };
    report(
        "post_1000_lines_automatic_master_on",
        [&] {
            // The setting outlives a run, so each body sets its own value before posting.
            misHost().SetAutoMaster(true);
            postLines(*w);
        },
        [&] {
            misHost().SetAutoMaster(false);
            postLines(*w);
        },
        reset);
    delete w;
    return qe::bench::exitStatus();
}
