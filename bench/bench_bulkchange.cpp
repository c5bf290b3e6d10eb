// The bulk unit-price change and the sort with folding, each over an item of 999 lines on an
// estimate window, beside editing and posting the same fields of the same lines on the
// window's cursor without any rule. Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "db/TableScope.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "editor/QESort.h"
#include "editor/QETan.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

// Times two dialog operations of the estimate window against bare cursor writes. One window serves
// all runs; before a timed run its item 0 is refilled with the same lines and the amounts are
// worked out again, so both sides start from equal data. The dialogs work on the window itself,
// while the baseline walks the window's line cursor with its handlers guarded and gets the new
// values from a function of the line's position. That position has to follow the fill order, since
// the expected prices are computed from it.
constexpr int kLines = 999;

TFrmMis* newWindow(TFrmDbm& dbm) {
    TFrmMis* w = TFrmMis::Create();
    db::Table& ken = dbm.TblKen;
    ken.Open();
    ken.Append();
    const std::pair<const char16_t*, QVariant> fields[] = {
        {u"fMisNo", w->Name()}, {u"fKinHa", 1},       {u"fHasu", 1},       {u"fTRitsu", 100},
        {u"fZSyori", u"1"_s},   {u"fZRitsu", 10},     {u"fZHasu", u"1"_s}, {u"fTaniPer", 1},
        {u"fKin", 0},           {u"fPPatNo", u"1"_s}, {u"fTanKu", u"1"_s}};
    // The names are UTF-16 literals, so they are turned into QString before the lookup.
    for (const auto& [name, value] : fields)
        ken.FieldByName(QString::fromUtf16(name)).SetValue(value);
    ken.Post();
    ken.Close();
    db::Table& kbn = dbm.TblKbn;
    kbn.Open();
    kbn.Append();
    kbn.FieldByName(u"fMisNo"_s).SetAsString(w->Name());
    kbn.FieldByName(u"fKouNo"_s).SetAsInteger(0);
    kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
    kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
    kbn.Post();
    kbn.Close();
    // Shown only after the header and the item 0 row are posted under the window's name.
    w->ShowEstimate();
    return w;
}

// 999 item lines of item 0: codes 1001..1037 at three prices, so that the fold leaves
// about a tenth of them.
void fillLines(TFrmDbm& dbm, const QString& misNo) {
    db::Transaction tx(dbm.DbPrv);
    const db::TableScope mei(dbm.TblMei, QString());
    mei->SetRange({misNo, 0}, {misNo, 0});
    // Clears the lines of the run before; without it the same line numbers 1 to 999 would be
    // appended a second time.
    mei->DeleteRange();
    for (int i = 0; i < kLines; ++i) {
        // 37 codes and 3 prices share no factor, so a pair comes back after 111 lines: i = 0 and i
        // = 111 both give 1001 at 100. That makes 111 different pairs of 9 lines each.
        const int code = 1001 + i % 37;
        const int price = 100 * (1 + i % 3);
        mei->Append();
        mei->FieldByName(u"fMisNo"_s).SetAsString(misNo);
        mei->FieldByName(u"fKouNo"_s).SetAsInteger(0);
        mei->FieldByName(u"fGyoNo"_s).SetAsInteger(i + 1);
        mei->FieldByName(u"fHinCD"_s).SetAsString(QString::number(code));
        mei->FieldByName(u"fSHin"_s).SetAsInteger(code);
        mei->FieldByName(u"fHinsyu"_s).SetAsInteger(100);
        mei->FieldByName(u"fGyoKu"_s).SetAsInteger(0);
        mei->FieldByName(u"fMSu"_s).SetAsString(u"2"_s);
        mei->FieldByName(u"fGSu"_s).SetAsString(u"2"_s);
        mei->FieldByName(u"fTani"_s).SetAsString(u"m"_s);
        mei->FieldByName(u"fMTan"_s).SetAsString(QString::number(price));
        mei->FieldByName(u"fMGen"_s).SetAsString(u"0"_s);
        // Kept equal to the quantity 2 times the price: i = 1 has price 200 and amount 400.
        mei->FieldByName(u"fKin"_s).SetAsString(QString::number(2 * price));
        mei->FieldByName(u"fZai"_s).SetAsFloat(2 * price);
        mei->Post();
    }
    tx.Commit();
}

// The plainest route of the same writes: every line edited and posted on the window's cursor,
// the rules and post handlers detached.
void plainPosts(TFrmMis& w, const QStringList& fields, const std::function<QString(int)>& value,
                bool keyChanges) {
    db::Table& mei = w.TblMei();
    using FieldGuard = db::HandlerGuard<std::function<void(db::Field&)>>;
    db::HandlerGuard<db::Table::Event> before(mei.BeforePost), after(mei.AfterPost);
    // The guards are declared before the transaction and the table scope, so they are destroyed
    // after both and cover every post below.
    std::vector<std::unique_ptr<FieldGuard>> guards;
    for (const QString& f : fields)
        guards.push_back(std::make_unique<FieldGuard>(mei.FieldByName(f).OnValidate));
    db::Transaction tx(FrmDbm->DbPrv);
    const db::TableScope held(mei);
    if (!keyChanges) {
        // Counts lines from 0 in cursor order, matching the i of fillLines as long as the cursor
        // runs by line number.
        int i = 0;
        for (mei.First(); !mei.Eof(); mei.Next(), ++i) {
            mei.Edit();
            for (const QString& f : fields) mei.FieldByName(f).SetAsString(value(i));
            mei.Post();
        }
    } else {
        // A changed key moves the row in the walk: rows are visited by bookmark.
        std::vector<db::Bookmark> rows;
        for (mei.First(); !mei.Eof(); mei.Next()) rows.push_back(mei.GetBookmark());
        for (size_t i = 0; i < rows.size(); ++i) {
            mei.GotoBookmark(rows[i]);
            mei.Edit();
            for (const QString& f : fields) mei.FieldByName(f).SetAsString(value(int(i)));
            mei.Post();
        }
    }
    tx.Commit();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    // An empty function takes the place of the backup step, so no backup copy enters the timings.
    misEngine().SaveBackupCopy = [](TFrmMis&) {};
    TFrmMis* w = newWindow(*dbm);
    const QString misNo = w->Name();
    auto reset = [&] {
        fillLines(*dbm, misNo);
        // fillLines writes through the data module's table, not through the window, so the amounts
        // are computed here and the header is refreshed when KouKinCalc returns true.
        if (dbm->KouKinCalc(misNo, 0, &w->TblKen())) w->RefreshHeader();
        w->SetMeisai(0);
    };

    report(
        "bulk_price_change_999",
        [&] {
            TFrmTan1 d(*w, TFrmTan1::Target::UnitPrice);
            d.Edit1->setText(u"1"_s);
            d.Edit2->setText(u"999"_s);
            d.Edit3->setText(u"110"_s);
            d.Button2Click();
        },
        [&] {
            // Gives the filled prices times 1.1, in line with the 110 typed above: 100, 200 and
            // 300 become 110, 220 and 330.
            plainPosts(
                *w, {u"fSouTan"_s, u"fMTan"_s},
                [](int i) { return QString::number(110 * (1 + i % 3)); }, false);
        },
        reset);
    report(
        "sort_fold_999",
        [&] {
            TFrmSort1 d(*w);
            d.SetRange({1, kLines});
            d.Button1Click();
        },
        [&] {
            // New numbers run from 1000 to 1998, above the old 1 to 999, so a renumbered line
            // cannot take the key of one still waiting.
            plainPosts(
                *w, {u"fGyoNo"_s}, [](int i) { return QString::number(1000 + i); }, true);
        },
        reset);
    delete w;
    return qe::bench::exitStatus();
}
