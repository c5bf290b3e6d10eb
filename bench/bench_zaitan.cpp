// The material summary's row change on an estimate window: 400 lines of one summary row in a
// 20,000-line estimate of 50 items, beside the same line posts, the same item totals and one
// backup copy done the plainest way. Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>.
#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <set>

#include "data/CalcFields.h"
#include "data/IEstimateContext.h"
#include "data/MeisaiCalc.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "db/TableScope.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "editor/ZaiTanHen.h"
#include "store/Qeio8.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kItems = 50;     // item 0 and items 1 to 49 below it
constexpr int kPerItem = 400;  // lines of each item (item 0 also has its 49 link lines)
constexpr int kRowLines = 8;   // lines of the changed code in each item: 400 in all
const QString kCode = u"5001"_s;

TFrmMis* newWindow(TFrmDbm& dbm) {
    TFrmMis* w = TFrmMis::Create();
    db::Table& ken = dbm.TblKen;
    ken.Open();
    ken.Append();
    const std::pair<const char16_t*, QVariant> fields[] = {
        {u"fMisNo", w->Name()}, {u"fKinHa", 1},       {u"fHasu", 1},       {u"fTRitsu", 100},
        {u"fZSyori", u"1"_s},   {u"fZRitsu", 10},     {u"fZHasu", u"1"_s}, {u"fTaniPer", 1},
        {u"fKin", 0},           {u"fPPatNo", u"1"_s}, {u"fTanKu", u"1"_s}, {u"fKMei", u"ベンチ"_s}};
    for (const auto& [name, value] : fields)
        ken.FieldByName(QString::fromUtf16(name)).SetValue(value);
    ken.Post();
    ken.Close();
    return w;
}

void generate(TFrmDbm& dbm, const QString& misNo) {
    db::Transaction tx(dbm.DbPrv);
    db::Table kbn(dbm.DbPrv, u"M10KBN.DB"_s), mei(dbm.DbPrv, u"M9MEISAI.DB"_s);
    kbn.Open();
    mei.Open();
    for (int k = 0; k < kItems; ++k) {
        kbn.Append();
        kbn.FieldByName(u"fMisNo"_s).SetAsString(misNo);
        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(k);
        kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
        kbn.Post();
        int gyo = 0;
        auto line = [&](const QString& code, int kind, int qty, int price, const QString& name) {
            mei.Append();
            mei.FieldByName(u"fMisNo"_s).SetAsString(misNo);
            mei.FieldByName(u"fKouNo"_s).SetAsInteger(k);
            mei.FieldByName(u"fGyoNo"_s).SetAsInteger(++gyo);
            mei.FieldByName(u"fHinCD"_s).SetAsString(code);
            mei.FieldByName(u"fSHin"_s).SetAsInteger(code.toInt());
            mei.FieldByName(u"fHinsyu"_s).SetAsInteger(kind);
            mei.FieldByName(u"fGyoKu"_s).SetAsInteger(0);
            mei.FieldByName(u"fMei"_s).SetAsString(name);
            mei.FieldByName(u"fMSu"_s).SetAsString(QString::number(qty));
            mei.FieldByName(u"fGSu"_s).SetAsString(QString::number(qty));
            mei.FieldByName(u"fTani"_s).SetAsString(u"m"_s);
            mei.FieldByName(u"fMTan"_s).SetAsString(QString::number(price));
            mei.FieldByName(u"fMGen"_s).SetAsString(QString::number(price * 8 / 10));
            mei.FieldByName(u"fKin"_s).SetAsString(QString::number(qty * price));
            mei.FieldByName(u"fZai"_s).SetAsFloat(qty * price);
            mei.FieldByName(u"fGen"_s).SetAsFloat(qty * price * 8 / 10);
            mei.Post();
        };
        for (int i = 0; i < kPerItem; ++i) {
            if (i % (kPerItem / kRowLines) == 0)
                line(kCode, 100, 1 + i % 7, 1200, u"ケーブル"_s);
            else
                line(QString::number(1001 + i % 300), 100 + i % 5, 1 + i % 9, 100 + i % 40,
                     u"材料"_s + QString::number(i));
        }
        if (k == 0)
            for (int c = 1; c < kItems; ++c) line(QString::number(c), 0, 1, 0, u"工事"_s);
    }
    tx.Commit();
}

// The summary row of the code.
int summaryRow(TFrmMis& w) {
    for (int r = 0; r < w.StrGrd1->rowCount(); ++r)
        if (const QTableWidgetItem* it = w.StrGrd1->item(r, 0); it && it->text() == kCode)
            return r + 1;
    return -1;
}

// The same posts, item totals and one backup copy, the plainest way: the print copy read
// row by row, each line found, edited and its amounts computed on a cursor of its own, the
// items recomputed children first, then the copy written.
void plain(TFrmMis& w, int row, Currency price, Currency cost) {
    TFrmDbm& dbm = *FrmDbm;
    const QString misNo = w.Name();
    db::Table* header = &w.TblKen();
    db::Transaction tx(dbm.DbPrv);
    db::Table pmei(dbm.DbPrv, u"M10PrtMei.DB"_s), mei(dbm.DbPrv, u"M9MEISAI.DB"_s),
        kbn(dbm.DbPrv, u"M10KBN.DB"_s);
    pmei.Open();
    mei.Open();
    kbn.Open();
    const LineCalcRules rules{misNo, 1, 1, 1};
    std::set<int> touched;
    pmei.SetRange({misNo + u'z'}, {misNo + u'z'});
    for (pmei.First(); !pmei.Eof(); pmei.Next()) {
        if (pmei.FieldByName(u"fOverP1"_s).AsInteger() != row) continue;
        const int kouNo = pmei.FieldByName(u"fKouNo"_s).AsInteger();
        if (!mei.FindKey({misNo, kouNo, pmei.FieldByName(u"fGyoNo"_s).AsInteger()})) continue;
        mei.Edit();
        SetFieldCurrency(mei.FieldByName(u"fMTan"_s), price);
        SetFieldCurrency(mei.FieldByName(u"fMGen"_s), cost);
        mei.FieldByName(u"fHinsyu"_s).SetAsInteger(100);
        MeisaiKinCalc(mei, kbn, rules, dbm);
        mei.Post();
        touched.insert(kouNo);
    }
    for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
        dbm.KeiSikiPageCalc(misNo, *it, 0, 0, header);
        dbm.SyoukeiPageCalc(misNo, *it, 0, false, header);
        if (dbm.KouKinCalc(misNo, *it, header)) w.RefreshHeader();
    }
    tx.Commit();
    SaveBackupCopy(w, misNo);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    TFrmMis* w = newWindow(*dbm);
    const QString misNo = w->Name();
    generate(*dbm, misNo);
    for (int k = kItems - 1; k >= 0; --k)
        if (dbm->KouKinCalc(misNo, k, &w->TblKen())) w->RefreshHeader();
    w->SetBackUpFName(u"bench 1214_000000"_s);
    w->ShowEstimate();
    w->SetMeisai(0);
    w->BtnMeisaiClick(ZaiMode::Meisai);
    const int row = summaryRow(*w);
    if (row < 0) {
        std::fprintf(stderr, "no summary row for %s\n", qPrintable(kCode));
        return 1;
    }

    // Alternately up and down, so that every run changes every line.
    bool up = true;
    auto next = [&up] {
        const Currency p = Currency::fromDouble(up ? 1300 : 1200);
        up = !up;
        return p;
    };
    // The machine is shared: more runs steady the medians.
    runs = 9;
    int changed = 0;
    report(
        "zaitan_row_change_400_of_20000",
        [&] {
            ZaiRowChange c;
            c.row = row;
            c.rowKind = 100;
            c.code = kCode;
            c.price = next();
            c.cost = Currency::fromDouble(900);
            c.kind = 100;
            changed = ChangeZaiRowLines(*w, c);
        },
        [&] { plain(*w, row, next(), Currency::fromDouble(900)); });
    if (changed != kItems * kRowLines) {
        std::fprintf(stderr, "changed %d lines, expected %d\n", changed, kItems * kRowLines);
        return 1;
    }
    return qe::bench::exitStatus();
}
