// The second half of the engine on a generated 999-item estimate (a ten-way tree of items,
// five item lines, the child links and a subtotal each), each routine beside the time to read
// the rows it works on through the same cursors. Prints one line per measurement:
// BENCH <name> <ours_ms> <baseline_ms> <ratio>, each the median of several runs.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "data/CalcFields.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

using namespace qe::bench;

namespace {

// Builds one estimate as a tree of numbered items in a temporary database and times the data
// module's formula, copy, paste, indexing, checking and deleting routines on it, each against a
// plain pass over the rows involved. The steps in main share that database and depend on their
// order: the formula step adds lines to the estimate, one copy fills the buffers that both paste
// measurements read, and the delete comes last because it takes away what the others need. The
// read helpers open and close the data module's shared tables themselves.
constexpr int kItems = 999;
constexpr int kItemLines = 5;
const QString kMis = u"FrmMis"_s;
const QString kDst = u"FrmMis_1"_s;
const QString kDst2 = u"FrmMis_2"_s;

// Integer division puts ten consecutive numbers under one parent: 20 gives 19 / 10 = 1, 21 gives
// 20 / 10 = 2, and 999 ends up under 99. The loops in generate and subtree use the inverse range,
// parent * 10 + 1 to parent * 10 + 10, so the three must change together.
int parentOf(int item) {
    return (item - 1) / 10;
}  // 1..10 under 0, 11..20 under 1 ...

// The estimate window as the engine sees it, without a window.
class BenchWindow : public IEstimateContext {
  public:
    explicit BenchWindow(TFrmDbm& dbm)
        : mKen(dbm.DbPrv, u"M10KENMEI.DB"_s),
          mMei(dbm.DbPrv, u"M9MEISAI.DB"_s),
          mKbn(dbm.DbPrv, u"M10KBN.DB"_s),
          mLog(dbm.DbPrv, u"M10MisLog.db"_s) {}
    QString misNo() const override { return kMis; }
    // Opens the table on first use and seeks the header row again on each call, so a routine given
    // this table starts on kMis even if an earlier run moved the cursor.
    db::Table& TblKen() override {
        if (!mKen.Active()) mKen.Open();
        mKen.FindKey({kMis});
        return mKen;
    }
    db::Table& TblMei() override { return mMei; }
    db::Table& TblKbn() override { return mKbn; }
    db::Table& TblMLog() override { return mLog; }
    QStringList ZaiKNos() const override { return {}; }
    EstimateEditorState editorState() const override { return {}; }
    std::vector<GridColumnState> gridColumns() const override { return {}; }
    QString BackUpFName() const override { return {}; }

  private:
    db::Table mKen, mMei, mKbn, mLog;
};

// Appends the header row and the row of item 0, the root of the tree, which names itself as
// parent. It starts no transaction: generate calls it inside its own, freshDst without one.
void header(TFrmDbm& dbm, const QString& mis) {
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    ken.Append();
    ken.FieldByName(u"fMisNo"_s).SetAsString(mis);
    ken.FieldByName(u"fKinHa"_s).SetAsInteger(1);
    ken.FieldByName(u"fZRitsu"_s).SetAsInteger(10);
    ken.FieldByName(u"fZHasu"_s).SetAsString(u"1"_s);
    ken.FieldByName(u"fTRitsu"_s).SetAsInteger(100);
    ken.FieldByName(u"fHasu"_s).SetAsInteger(1);
    ken.FieldByName(u"fNyuKu"_s).SetAsInteger(0);
    ken.Post();
    db::Table kbn(dbm.DbPrv, u"M10KBN.DB"_s);
    kbn.Open();
    kbn.Append();
    kbn.FieldByName(u"fMisNo"_s).SetAsString(mis);
    kbn.FieldByName(u"fKouNo"_s).SetAsInteger(0);
    kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
    kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
    kbn.Post();
}

void generate(TFrmDbm& dbm) {
    db::Transaction tx(dbm.DbPrv);
    header(dbm, kMis);
    db::Table kbn(dbm.DbPrv, u"M10KBN.DB"_s);
    db::Table mei(dbm.DbPrv, u"M9MEISAI.DB"_s);
    kbn.Open();
    mei.Open();
    auto line = [&](int kou, int gyo, const QString& code, int kind, int hinsyu,
                    const QString& kin) {
        mei.Append();
        mei.FieldByName(u"fMisNo"_s).SetAsString(kMis);
        mei.FieldByName(u"fKouNo"_s).SetAsInteger(kou);
        mei.FieldByName(u"fGyoNo"_s).SetAsInteger(gyo);
        mei.FieldByName(u"fHinCD"_s).SetAsString(code);
        mei.FieldByName(u"fGyoKu"_s).SetAsInteger(kind);
        mei.FieldByName(u"fHinsyu"_s).SetAsInteger(hinsyu);
        mei.FieldByName(u"fMSu"_s).SetAsString(kind == 5 ? u"1"_s : u"2"_s);
        mei.FieldByName(u"fGSu"_s).SetAsString(kind == 5 ? QString::number(gyo - 1) : u"2"_s);
        mei.FieldByName(u"fKake"_s).SetAsFloat(1.5);
        mei.FieldByName(u"fMTan"_s).SetAsString(kin);
        mei.FieldByName(u"fMGen"_s).SetAsString(kin);
        mei.FieldByName(u"fKin"_s).SetAsString(kin);
        mei.FieldByName(u"fGen"_s).SetAsFloat(kin.toDouble());
        mei.FieldByName(u"fZai"_s).SetAsFloat(kin.toDouble());
        mei.Post();
    };
    for (int k = 0; k <= kItems; ++k) {
        // header has already written the row of item 0, so item rows start at 1 while the lines
        // below are written for item 0 too.
        if (k > 0) {
            kbn.Append();
            kbn.FieldByName(u"fMisNo"_s).SetAsString(kMis);
            kbn.FieldByName(u"fKouNo"_s).SetAsInteger(k);
            kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
            kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(parentOf(k));
            kbn.FieldByName(u"fPrtCD"_s).SetAsInteger(k);
            kbn.Post();
        }
        int gyo = 0;
        for (int i = 0; i < kItemLines; ++i)
            line(k, ++gyo, QString::number(1001 + i), 0, 120, QString::number(100 * (i + 1)));
        // A link line carries the child's number as its code. These numbers stay at 999 or below
        // and the plain codes start at 1001, so the two cannot coincide.
        for (int c = k * 10 + 1; c <= std::min(k * 10 + 10, kItems); ++c)
            if (c != k) line(k, ++gyo, QString::number(c), 0, 0, u"0"_s);
        line(k, gyo + 1, u"91001"_s, 5, 0, u"0"_s);
    }
    tx.Commit();
}

// Reads every row of the estimate (or of the given items) as the routines read them.
double readLines(TFrmDbm& dbm, const QString& mis, const std::vector<int>& items = {}) {
    // This is the data module's own cursor, not a private one: any range set on it is replaced,
    // and it is closed on return.
    db::Table& mei = dbm.TblMei;
    mei.Open();
    double sum = 0;
    auto walk = [&](const QVariantList& key) {
        // The same key at both ends selects the rows that begin with it: {mis} spans the whole
        // estimate, {mis, k} a single item.
        mei.SetRange(key, key);
        for (; !mei.Eof(); mei.Next())
            sum += GetFieldFloat(mei.FieldByName(u"fKin"_s)) +
                   LinkCode(mei.FieldByName(u"fHinCD"_s).AsString());
    };
    if (items.empty())
        walk({mis});
    else
        for (int k : items) walk({mis, k});
    mei.CancelRange();
    mei.Close();
    return sum;
}

// Walks the item rows of one estimate, 1000 of them for kMis, and leaves TblKbn without a range
// and closed. The sum only gives the field reads a use.
double readItems(TFrmDbm& dbm, const QString& mis) {
    db::Table& kbn = dbm.TblKbn;
    kbn.Open();
    double sum = 0;
    kbn.SetRange({mis}, {mis});
    for (; !kbn.Eof(); kbn.Next())
        sum += kbn.FieldByName(u"fFLG"_s).AsInteger() + kbn.FieldByName(u"fOKouNo"_s).AsInteger();
    kbn.CancelRange();
    kbn.Close();
    return sum;
}

// Collects root and its descendants breadth first, with the result vector doubling as the queue.
// Root 1 yields 1, then 11 to 20, then 111 to 210, and the walk ends there because 1111 is past
// kItems.
std::vector<int> subtree(int root) {
    std::vector<int> out{root};
    // out grows inside the loop, so it is walked by index and size() is asked again on each pass;
    // iterators would become invalid when push_back reallocates.
    for (size_t i = 0; i < out.size(); ++i)
        for (int c = out[i] * 10 + 1; c <= std::min(out[i] * 10 + 10, kItems); ++c)
            out.push_back(c);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Declared ahead of dbm, so the directory outlives the data module started in it.
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    generate(*dbm);
    BenchWindow window(*dbm);
    // Stores to a volatile count as side effects, so the compiler cannot treat the sums of the
    // baseline reads as unused.
    volatile double sink = 0;
    const std::vector<int> all;

    // Formula lines over the whole estimate through the link lines.
    {
        // Adds one formula row with 9000 and 5001 in its two code fields. The three lines appended
        // below carry the same values in fHinsyu and fHinCD.
        db::Table& kis = dbm->TblKis;
        kis.Open();
        kis.Append();
        kis.FieldByName(u"fCD1"_s).SetAsInteger(9000);
        kis.FieldByName(u"fCD2"_s).SetAsInteger(5001);
        kis.FieldByName(u"fSyuTai"_s).SetAsInteger(2);
        kis.FieldByName(u"fSiki1"_s).SetAsString(u"K*0.05"_s);
        kis.FieldByName(u"fMaru1"_s).SetAsInteger(0);
        kis.FieldByName(u"fSiki2"_s).SetAsString(u"L*0.05"_s);
        kis.FieldByName(u"fMaru2"_s).SetAsInteger(0);
        kis.FieldByName(u"fKeiKu"_s).SetAsInteger(3);
        kis.FieldByName(u"fKeiKu2"_s).SetAsInteger(2);
        kis.Post();
        kis.Close();
        db::Table mei(dbm->DbPrv, u"M9MEISAI.DB"_s);
        mei.Open();
        // Line numbers 100 to 102 lie clear of item 0's own lines, which end with the subtotal at
        // 16.
        for (int g = 100; g < 103; ++g) {
            mei.Append();
            mei.FieldByName(u"fMisNo"_s).SetAsString(kMis);
            mei.FieldByName(u"fKouNo"_s).SetAsInteger(0);
            mei.FieldByName(u"fGyoNo"_s).SetAsInteger(g);
            mei.FieldByName(u"fHinCD"_s).SetAsString(u"5001"_s);
            mei.FieldByName(u"fHinsyu"_s).SetAsInteger(9000);
            mei.FieldByName(u"fGyoKu"_s).SetAsInteger(3);
            mei.FieldByName(u"fMSu"_s).SetAsString(u"1"_s);
            mei.FieldByName(u"fGSu"_s).SetAsString(u"1"_s);
            mei.Post();
        }
    }
    // window.TblKen() is evaluated inside the timed lambda, so the seek to the header row is part
    // of what is measured.
    report(
        "KeiSikiPageCalc_3_lines_whole_estimate",
        [&] { dbm->KeiSikiPageCalc(kMis, 0, 0, 0, &window.TblKen()); },
        [&] { sink = readLines(*dbm, kMis); });

    // Copy and paste of item 1's subtree (101 items) into a second estimate.
    const std::vector<int> tree1 = subtree(1);
    // Both sides of the copy measurement fill these two buffers, so without emptying them the rows
    // of one run would still be there in the next.
    auto emptyBuffers = [&] {
        dbm->TblWMei.EmptyTable();
        dbm->TblWKbn.EmptyTable();
    };
    // A copy must write what it buffers: its baseline reads the link line, the lines of every
    // item of the subtree and their item rows through the same cursors and appends each row
    // to the copy buffers, field by field, in one transaction.
    auto copyRows = [](db::Table& from, db::Table& to, const QVariantList& key) {
        from.SetRange(key, key);
        for (; !from.Eof(); from.Next()) {
            to.Append();
            // Fields are matched by position, so both tables need the same columns in the same
            // order.
            for (int i = 0; i < from.FieldCount(); ++i)
                to.Fields(i).SetValue(from.Fields(i).Value());
            to.Post();
        }
        from.CancelRange();
    };
    report(
        "MeisaiCopy_101_items_vs_read_and_append",
        [&] { dbm->MeisaiCopy(kMis, 0, kItemLines + 1); },
        [&] {
            db::Transaction tx(dbm->DbPrv);
            // copyRows expects open tables. Opening and closing them is timed with the baseline,
            // since MeisaiCopy is not handed open tables either.
            for (db::Table* t : {&dbm->TblMei, &dbm->TblKbn, &dbm->TblWMei, &dbm->TblWKbn})
                t->Open();
            copyRows(dbm->TblMei, dbm->TblWMei, {kMis, 0, kItemLines + 1});
            for (int k : tree1) copyRows(dbm->TblMei, dbm->TblWMei, {kMis, k});
            // The root of the subtree is skipped here; its item row is appended after those of its
            // descendants.
            for (int k : tree1)
                if (k != tree1.front()) copyRows(dbm->TblKbn, dbm->TblWKbn, {kMis, k});
            copyRows(dbm->TblKbn, dbm->TblWKbn, {kMis, tree1.front()});
            tx.Commit();
            for (db::Table* t : {&dbm->TblMei, &dbm->TblKbn, &dbm->TblWMei, &dbm->TblWKbn})
                t->Close();
        },
        emptyBuffers);
    // The last measured run leaves rows behind. The buffers are emptied and filled by a single
    // copy, which the paste measurements below then read again in each run.
    emptyBuffers();
    dbm->MeisaiCopy(kMis, 0, kItemLines + 1);
    // Removes what an earlier paste left in the target, then puts back its header and item 0, the
    // item the paste addresses.
    auto freshDst = [&] {
        dbm->DeleteMitsumoriFile(kDst);
        header(*dbm, kDst);
    };
    // A paste must write what it pastes: its baseline reads the buffers and appends the same
    // rows to the target estimate through the same cursors, in one transaction.
    auto appendAll = [&](db::Table& from, db::Table& to, const QString& mis) {
        from.Open();
        to.Open();
        for (from.First(); !from.Eof(); from.Next()) {
            to.Append();
            for (int i = 0; i < from.FieldCount(); ++i)
                to.Fields(i).SetValue(from.Fields(i).Value());
            // The copy by position has just brought over the source's fMisNo, so the target's
            // number must be set after it; set before, it would be overwritten.
            to.FieldByName(u"fMisNo"_s).SetAsString(mis);
            to.Post();
        }
        from.Close();
        to.Close();
    };
    report(
        "MeisaiPaste_101_items_vs_read_and_append", [&] { dbm->MeisaiPaste(kDst, 0, 1); },
        [&] {
            db::Transaction tx(dbm->DbPrv);
            appendAll(dbm->TblWMei, dbm->TblMei, kDst);
            appendAll(dbm->TblWKbn, dbm->TblKbn, kDst);
            tx.Commit();
        },
        freshDst);

    // The same paste in front of 900 lines of the target item: the lines move down first, last
    // one first. Baseline: the read and append above and one rewrite of each moved line.
    auto fullDst = [&] {
        freshDst();
        // The baseline appends its rows under kDst2, so this estimate is cleared as well, or a
        // second run would append the same keys again.
        dbm->DeleteMitsumoriFile(kDst2);
        db::Transaction tx(dbm->DbPrv);
        db::Table mei(dbm->DbPrv, u"M9MEISAI.DB"_s);
        mei.Open();
        for (int g = 1; g <= 900; ++g) {
            mei.Append();
            mei.FieldByName(u"fMisNo"_s).SetAsString(kDst);
            mei.FieldByName(u"fKouNo"_s).SetAsInteger(0);
            mei.FieldByName(u"fGyoNo"_s).SetAsInteger(g);
            mei.FieldByName(u"fHinCD"_s).SetAsString(u"1001"_s);
            mei.FieldByName(u"fGyoKu"_s).SetAsInteger(0);
            mei.FieldByName(u"fMSu"_s).SetAsString(u"1"_s);
            mei.FieldByName(u"fGSu"_s).SetAsString(u"1"_s);
            mei.FieldByName(u"fKin"_s).SetAsString(u"100"_s);
            mei.Post();
        }
        tx.Commit();
    };
    report(
        "MeisaiPaste_101_items_before_900_lines_vs_read_append_rewrite",
        [&] { dbm->MeisaiPaste(kDst, 0, 1); },
        [&] {
            db::Transaction tx(dbm->DbPrv);
            db::Table& mei = dbm->TblMei;
            mei.Open();
            // Bookmarks are collected before the first edit because fGyoNo decides a row's place
            // in the range: changing it during the walk could make the cursor skip rows or meet
            // them twice.
            std::vector<db::Bookmark> moved;
            mei.SetRange({kDst, 0}, {kDst, 0});
            for (; !mei.Eof(); mei.Next()) moved.push_back(mei.GetBookmark());
            mei.CancelRange();
            const int count = int(moved.size());
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
                mei.GotoBookmark(*it);
                mei.Edit();
                mei.FieldByName(u"fGyoNo"_s)
                    .SetAsInteger(mei.FieldByName(u"fGyoNo"_s).AsInteger() + count);
                mei.Post();
            }
            mei.Close();
            // Appended under another key: the pasted rows take free item numbers.
            appendAll(dbm->TblWMei, dbm->TblMei, kDst2);
            appendAll(dbm->TblWKbn, dbm->TblKbn, kDst2);
            tx.Commit();
        },
        fullDst);

    report(
        "SetKbnIndex_999_items",
        [&] {
            // SetKbnIndex receives no estimate number, so TblKen is placed on kMis before the
            // call.
            dbm->TblKen.Open();
            dbm->TblKen.FindKey({kMis});
            dbm->TblKbn.Open();
            dbm->TblMei.Open();
            // Set inside the lambda, so a run does not start from a value the previous one may
            // have left in it.
            int16_t n = 1;
            dbm->SetKbnIndex(0, n);
            dbm->TblKbn.Close();
            dbm->TblMei.Close();
        },
        [&] { sink = readLines(*dbm, kMis) + readItems(*dbm, kMis); });

    report(
        "SetKouFlgAll_999_items", [&] { dbm->SetKouFlgAll(kMis); },
        [&] { sink = readItems(*dbm, kMis); });

    report(
        "RecordChk_999_items",
        [&] {
            dbm->SetKingakuHasu(kMis);
            // The seek follows SetKingakuHasu, which may have moved the cursor, because RecordChk
            // is given only an item number.
            dbm->TblKen.FindKey({kMis});
            dbm->RecordChk(0);
            dbm->TblMei.Close();
            dbm->TblKbn.Close();
        },
        [&] { sink = readLines(*dbm, kMis) + readItems(*dbm, kMis); });

    report(
        "CheckGoukei_999_items", [&] { sink = dbm->CheckGoukei(kMis); },
        [&] { sink = readLines(*dbm, kMis) + readItems(*dbm, kMis); });

    report(
        "DeleteMitsumoriFile_999_items", [&] { dbm->DeleteMitsumoriFile(kMis); },
        [&] { sink = readLines(*dbm, kMis) + readItems(*dbm, kMis); },
        [&] {
            // Baseline runs leave the estimate in place, so it is deleted before it is generated
            // anew; otherwise generate would append the same keys twice. The three formula lines
            // do not come back, as generate does not write them.
            dbm->DeleteMitsumoriFile(kMis);
            generate(*dbm);
        });
    (void)sink;
    // The data module goes while dir and app still exist; the global pointer is cleared next so
    // that it does not keep the address of a destroyed object.
    dbm.reset();
    FrmDbm = nullptr;
    return qe::bench::exitStatus();
}
