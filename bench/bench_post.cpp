// Posting a line in the estimate window on a generated estimate of 10,000 lines: item 0 links
// items 1 to 10; item 5 has 5,000 lines (45,000 in a second estimate of 50,000 lines, where only
// the edit is measured, with its ratio to the 10,000-line figure) with a subtotal every 50 rows,
// one tax row over all, 20 formula lines and a chain of three items below it; one line carries a
// picture. Each post runs through the window's TblMei with every handler attached. The baseline
// does the same work by the plainest route on copies of the same table files through SQLite's C
// API: the row update, one ordered scan of the item summing its totals and ranges, the updates of
// the subtotal rows, the item, its ancestor and the header, a model reload of the item, and (with
// the backup copy) a scan of the estimate's rows and a raw write and rename of a file of the
// backup's size.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>: medians, and the 95th percentiles as
// <name>_p95, over 30 posts; "_sync_copy" includes writing the backup copy. With POST_STEPS set
// it prints instead the time of each step of one post's chain; with POST_PROFILE=edit, insert or
// append it runs that post alone 240 times (no baseline), for a profiler. With POST_CPU set every
// figure is the thread's CPU time instead of the wall clock, ours and the baseline alike: a
// measure that the load of a shared machine moves less.
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>

#include "data/QETbl.h"
#include "db/Database.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "platform/ProgramFolder.h"
#include "store/Qeio8.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"
#include "support/PostEstimate.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kPosts = 30;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double postMs(const std::function<void()>& f) {
    static const bool cpu = qEnvironmentVariableIsSet("POST_CPU");
    if (!cpu) return timeMs(f);
    const double t0 = threadCpuMs();
    f();
    return threadCpuMs() - t0;
}
constexpr int kBigItem = 5;
constexpr int kBigLines = 5000;

// ---- the baseline: SQLite's C API on copies of the table files ----

int binaryCompare(void*, int a, const void* pa, int b, const void* pb) {
    const int r = std::memcmp(pa, pb, size_t(std::min(a, b)));
    return r != 0 ? r : a - b;
}

class Raw {
  public:
    explicit Raw(const QString& folder) {
        sqlite3_open(":memory:", &mDb);
        sqlite3_create_collation(mDb, "CP932", SQLITE_UTF8, nullptr, binaryCompare);
        sqlite3_create_collation(mDb, "CP932NC", SQLITE_UTF8, nullptr, binaryCompare);
        for (const char* t : {"M9MEISAI", "M10KBN", "M10KENMEI"}) {
            const QByteArray path =
                QDir(folder).filePath(QString::fromLatin1(t) + u".DB"_s).toUtf8();
            exec("ATTACH DATABASE '" + path + "' AS " + t);
            exec(QByteArray("PRAGMA ") + t + ".journal_mode=MEMORY");
            exec(QByteArray("PRAGMA ") + t + ".synchronous=OFF");
        }
    }
    ~Raw() { sqlite3_close(mDb); }
    void exec(const QByteArray& sql) {
        char* err = nullptr;
        if (sqlite3_exec(mDb, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.constData(), err);
            sqlite3_free(err);
        }
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(mDb, sql, -1, &s, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(mDb));
        return s;
    }
    sqlite3* db() const { return mDb; }

  private:
    sqlite3* mDb = nullptr;
};

// One post by the plainest route: what changes is written, the item scanned once in row order
// with its subtotal, tax and formula rows recomputed from running sums, the totals pushed to
// the item, its ancestor and the header; with withCopy a full scan of the estimate written to
// a file of the backup's size and renamed; last the item's row list read again.
class Baseline {
  public:
    Baseline(const QString& folder, QString mis, qint64 backupSize, QString copyFile)
        : mRaw(folder),
          mMis(std::move(mis)),
          mBackupSize(backupSize),
          mCopyFile(std::move(copyFile)) {
        mMisUtf8 = mMis.toUtf8();
    }

    void edit(int row, const QString& q) {
        mRaw.exec("BEGIN");
        auto* s = mRaw.prepare(
            "UPDATE M9MEISAI.M9MEISAI SET fMSu=?, fKin=? WHERE fMisNo=? AND fKouNo=? AND fGyoNo=?");
        const QByteArray qt = q.toUtf8(), kin = QByteArray::number(q.toInt() * (1000 + row));
        sqlite3_bind_text(s, 1, qt.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, kin.constData(), -1, SQLITE_TRANSIENT);
        bindKey(s, 3, kBigItem, row);
        sqlite3_step(s);
        sqlite3_finalize(s);
        recompute(0);
        mRaw.exec("COMMIT");
    }

    void insert(int row) {
        mRaw.exec("BEGIN");
        // Rows from row on move down one; the subtotal ranges follow in the scan.
        for (const char* sql :
             {"UPDATE M9MEISAI.M9MEISAI SET fGyoNo=-(fGyoNo+1) WHERE fMisNo=? AND fKouNo=? AND "
              "fGyoNo>=?",
              "UPDATE M9MEISAI.M9MEISAI SET fGyoNo=-fGyoNo WHERE fMisNo=? AND fKouNo=? AND "
              "fGyoNo<0"}) {
            auto* s = mRaw.prepare(sql);
            sqlite3_bind_text(s, 1, mMisUtf8.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 2, kBigItem);
            if (sqlite3_bind_parameter_count(s) == 3) sqlite3_bind_int(s, 3, row);
            sqlite3_step(s);
            sqlite3_finalize(s);
        }
        insertLine(row);
        recompute(row);
        mRaw.exec("COMMIT");
    }

    void append(int row) {
        mRaw.exec("BEGIN");
        insertLine(row);
        recompute(0);
        mRaw.exec("COMMIT");
    }

    void copyAndReload(bool withCopy) {
        if (withCopy) backupCopy();
        reload();
    }

  private:
    void bindKey(sqlite3_stmt* s, int first, int kouNo, int row) {
        sqlite3_bind_text(s, first, mMisUtf8.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, first + 1, kouNo);
        sqlite3_bind_int(s, first + 2, row);
    }

    void insertLine(int row) {
        auto* s = mRaw.prepare(
            "INSERT INTO M9MEISAI.M9MEISAI (fMisNo, fKouNo, fGyoNo, fHinCD, fGyoKu, fMSu, fGSu, "
            "fMTan, fKin, fGen) VALUES (?, ?, ?, '1001', 0, '2', '2', '100', '200', 160)");
        bindKey(s, 1, kBigItem, row);
        sqlite3_step(s);
        sqlite3_finalize(s);
    }

    // One ordered scan of the item: running sums give each subtotal and the tax row; the
    // ranges at or after an inserted row move by one; then the totals go up.
    void recompute(int insertedAt) {
        auto* scan = mRaw.prepare(
            "SELECT fGyoNo, fGyoKu, fKin, fGen, fMSu, fGSu FROM M9MEISAI.M9MEISAI WHERE fMisNo=? "
            "AND fKouNo=? ORDER BY fMisNo, fKouNo, fGyoNo");
        sqlite3_bind_text(scan, 1, mMisUtf8.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(scan, 2, kBigItem);
        std::vector<double> prefix{0};
        struct Range {
            int gyo, kind, first, last;
        };
        std::vector<Range> ranges;
        double kin = 0, gen = 0;
        while (sqlite3_step(scan) == SQLITE_ROW) {
            const int gyo = sqlite3_column_int(scan, 0), kind = sqlite3_column_int(scan, 1);
            const double k = sqlite3_column_double(scan, 2), g = sqlite3_column_double(scan, 3);
            if (kind == 4 || kind == 5) {
                int first = sqlite3_column_int(scan, 4), last = sqlite3_column_int(scan, 5);
                if (insertedAt > 0 && first >= insertedAt) ++first;
                if (insertedAt > 0 && last >= insertedAt) ++last;
                ranges.push_back({gyo, kind, first, last});
                prefix.push_back(prefix.back());
            } else {
                prefix.push_back(prefix.back() + k);
                kin += k;
                gen += g;
            }
        }
        sqlite3_finalize(scan);
        auto* upd = mRaw.prepare(
            "UPDATE M9MEISAI.M9MEISAI SET fKin=?, fMSu=?, fGSu=? WHERE fMisNo=? AND fKouNo=? AND "
            "fGyoNo=?");
        for (const Range& r : ranges) {
            const int a = std::clamp(r.first, 1, int(prefix.size()) - 1);
            const int b = std::clamp(r.last, a, int(prefix.size()) - 1);
            double v = prefix[size_t(b)] - prefix[size_t(a - 1)];
            if (r.kind == 4) v = std::round(v * 0.1);
            const QByteArray t = QByteArray::number(v, 'f', 0), fa = QByteArray::number(a),
                             fb = QByteArray::number(b);
            sqlite3_bind_text(upd, 1, t.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(upd, 2, fa.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(upd, 3, fb.constData(), -1, SQLITE_TRANSIENT);
            bindKey(upd, 4, kBigItem, r.gyo);
            sqlite3_step(upd);
            sqlite3_reset(upd);
        }
        sqlite3_finalize(upd);
        auto* item =
            mRaw.prepare("UPDATE M10KBN.M10KBN SET fTKin=?, fTGen=? WHERE fMisNo=? AND fKouNo=?");
        for (int k : {kBigItem, 0}) {
            sqlite3_bind_double(item, 1, kin);
            sqlite3_bind_double(item, 2, gen);
            sqlite3_bind_text(item, 3, mMisUtf8.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(item, 4, k);
            sqlite3_step(item);
            sqlite3_reset(item);
        }
        sqlite3_finalize(item);
        auto* ken = mRaw.prepare("UPDATE M10KENMEI.M10KENMEI SET fKin=? WHERE fMisNo=?");
        sqlite3_bind_double(ken, 1, kin);
        sqlite3_bind_text(ken, 2, mMisUtf8.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ken);
        sqlite3_finalize(ken);
    }

    void backupCopy() {
        QByteArray out;
        out.reserve(int(mBackupSize));
        for (const char* sql : {"SELECT * FROM M9MEISAI.M9MEISAI WHERE fMisNo=? ORDER BY fMisNo, "
                                "fKouNo, fGyoNo",
                                "SELECT * FROM M10KBN.M10KBN WHERE fMisNo=? ORDER BY fMisNo, "
                                "fKouNo"}) {
            auto* s = mRaw.prepare(sql);
            sqlite3_bind_text(s, 1, mMisUtf8.constData(), -1, SQLITE_TRANSIENT);
            const int n = sqlite3_column_count(s);
            while (sqlite3_step(s) == SQLITE_ROW)
                for (int i = 0; i < n; ++i) {
                    const void* p = sqlite3_column_blob(s, i);
                    const int len = sqlite3_column_bytes(s, i);
                    if (p && out.size() + len <= mBackupSize)
                        out.append(static_cast<const char*>(p), len);
                }
            sqlite3_finalize(s);
        }
        out.resize(int(mBackupSize), '\0');
        const QString tmp = mCopyFile + u".tmp"_s;
        QFile f(tmp);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(out);
        f.close();
        QFile::remove(mCopyFile);
        QFile::rename(tmp, mCopyFile);
    }

    void reload() {
        auto* s = mRaw.prepare(
            "SELECT rowid FROM M9MEISAI.M9MEISAI WHERE fMisNo=? AND fKouNo=? ORDER BY fMisNo, "
            "fKouNo, fGyoNo");
        sqlite3_bind_text(s, 1, mMisUtf8.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 2, kBigItem);
        mRows.clear();
        while (sqlite3_step(s) == SQLITE_ROW) mRows.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
    }

    Raw mRaw;
    QString mMis;
    QByteArray mMisUtf8;
    qint64 mBackupSize;
    QString mCopyFile;
    std::vector<qint64> mRows;
};

struct Samples {
    std::vector<double> v;
    double at(double q) const {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        const size_t i = size_t(std::ceil(q * double(s.size()))) - 1;
        return s[std::min(i, s.size() - 1)];
    }
};

void print(const char* name, const Samples& ours, const Samples& base) {
    printLine(name, ours.at(0.5), base.at(0.5));
    const std::string p95 = std::string(name) + "_p95";
    printLine(p95.c_str(), ours.at(0.95), base.at(0.95));
}

// One generated estimate in its window, and the baseline on copies of its table files.
struct Setup {
    TFrmMis* w = nullptr;
    std::unique_ptr<Baseline> base;
    int bigLines = 0;
    int editRow = 0;
    ~Setup() {
        if (!w) return;
        w->MarkSaved();
        w->close();
        delete w;
    }
};

void open(Setup& st, TFrmDbm& dbm, const QString& folder, int bigLines) {
    st.bigLines = bigLines;
    st.editRow = bigLines / 2;
    st.w = TFrmMis::Create();
    TFrmMis* w = st.w;
    GeneratePostEstimate(dbm, w->Name(), bigLines, 5000);
    for (int k : {13, 12, 11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) dbm.KouKinCalc(w->Name(), k);
    w->SetCaption(u"bench"_s);
    w->SetBackUpFName(u"bench 1213_00000"_s + QString::number(bigLines / 5000));
    w->ShowEstimate();
    w->ShowPage(1);
    w->SetMeisai(kBigItem);
    w->wEditFLG = 1;
    w->DBGrd1->SetEditing(true);

    // The backup copy's size, and copies of the table files for the baseline.
    misEngine().SaveBackupCopy(*w);
    const QString copyFile = BackupCopyFile(w->BackUpFName());
    const qint64 backupSize = QFileInfo(copyFile).size();
    const QString rawDir = folder + u"/raw"_s + QString::number(bigLines);
    QDir().mkpath(rawDir);
    for (const char16_t* t : {u"M9MEISAI.DB", u"M10KBN.DB", u"M10KENMEI.DB"})
        QFile::copy(QDir(dbm.DbPrv.Path()).filePath(QString::fromUtf16(t)),
                    QDir(rawDir).filePath(QString::fromUtf16(t)));
    st.base = std::make_unique<Baseline>(rawDir, w->Name(), backupSize, rawDir + u"/copy.tq9"_s);
    int lines = 0;
    {
        db::Table t(dbm.DbPrv, u"M9MEISAI.DB"_s);
        t.Open();
        t.SetRange({w->Name()}, {w->Name()});
        lines = t.RecordCount();
    }
    std::printf("estimate: %d lines, backup copy %lld bytes\n", lines,
                static_cast<long long>(backupSize));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    QDir().mkpath(dir.path() + u"/bk"_s);
    gBackupDir = dir.path() + u"/bk/"_s;

    auto st = std::make_unique<Setup>();
    open(*st, *dbm, dir.path(), kBigLines);
    TFrmMis* w = st->w;
    Baseline& base = *st->base;
    const int editRow = st->editRow;
    db::Table& mei = w->TblMei();

    // Each post of ours: the keystroke's path; the deferred copy is written after it, untimed,
    // as the event loop does once the key has been handled. With sync the copy is part of it.
    auto runOurs = [&](const std::function<void()>& post, bool sync) {
        Samples s;
        for (int i = 0; i < kPosts; ++i) {
            s.v.push_back(postMs([&] {
                post();
                if (sync) w->FlushBackupCopy();
            }));
            QCoreApplication::processEvents();
        }
        return s;
    };
    auto runBase = [&](const std::function<void()>& post, bool withCopy) {
        Samples s;
        for (int i = 0; i < kPosts; ++i)
            s.v.push_back(postMs([&] {
                post();
                base.copyAndReload(withCopy);
            }));
        return s;
    };

    if (qEnvironmentVariableIsSet("POST_STEPS")) {
        const QString m = w->Name();
        for (int i = 0; i < 3; ++i) {
            std::printf("keisiki %.1f\n",
                        postMs([&] { dbm->KeiSikiPageCalc(m, kBigItem, editRow, 0); }));
            std::printf("syoukei %.1f\n",
                        postMs([&] { dbm->SyoukeiPageCalc(m, kBigItem, editRow, false); }));
            std::printf("koukin %.1f\n", postMs([&] { dbm->KouKinCalc(m, kBigItem); }));
            // The three together as a post runs them: by the change of the posted line.
            std::printf("item_by_change %.1f\n", postMs([&] {
                            const auto before = dbm->LineShareOf(m, kBigItem, editRow);
                            dbm->RecomputeItem(m, kBigItem,
                                               {editRow, 0, false, true, before ? &*before : nullptr});
                        }));
            std::printf("setmeisai %.1f\n", postMs([&] { w->SetMeisai(kBigItem); }));
            std::printf("rowcount %.1f\n", postMs([&] { (void)w->DBGrd1->model()->rowCount(); }));
            std::printf("locate %.1f\n", postMs([&] {
                            mei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {m, kBigItem, editRow});
                        }));
            std::printf("editset %.1f\n", postMs([&] {
                            mei.Edit();
                            mei.FieldByName(u"fMSu"_s).SetAsString(QString::number(i + 3));
                        }));
            std::printf("post %.1f\n", postMs([&] { mei.Post(); }));
            std::printf("backup %.1f\n", postMs([&] { QCoreApplication::processEvents(); }));
        }
        return 0;
    }
    int turn = 0;
    auto editPost = [&] {
        mei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), kBigItem, editRow});
        mei.Edit();
        mei.FieldByName(u"fMSu"_s).SetAsString(QString::number(++turn % 5 + 2));
        mei.Post();
    };
    auto baseEdit = [&] { base.edit(editRow, QString::number(++turn % 5 + 2)); };
    auto typeNew = [&] {
        w->KouFLG = 2;
        mei.FieldByName(u"fHinCD"_s).SetAsString(u"1001"_s);
        mei.FieldByName(u"fMSu"_s).SetAsString(u"2"_s);
        mei.FieldByName(u"fMTan"_s).SetAsString(u"100"_s);
        mei.Post();
    };
    auto insertPost = [&] {
        w->LastKey = 0;
        w->InsGyoNo = int16_t(editRow);
        mei.Insert();
        typeNew();
    };
    auto appendPost = [&] {
        mei.Last();
        const int count = mei.RecordCount();
        w->InsGyoNo = int16_t(count + 1);
        w->LastKey = Qt::Key_Down;
        mei.Append();
        typeNew();
    };
    // POST_PROFILE=edit|insert|append: that post alone, many times, for a profiler.
    if (const QByteArray only = qgetenv("POST_PROFILE"); !only.isEmpty()) {
        const std::function<void()> post = only == "insert"   ? std::function<void()>(insertPost)
                                           : only == "append" ? std::function<void()>(appendPost)
                                                              : std::function<void()>(editPost);
        Samples all;
        for (int round = 0; round < 8; ++round) {
            const Samples s = runOurs(post, false);
            all.v.insert(all.v.end(), s.v.begin(), s.v.end());
        }
        std::printf("%s median %.1f ms, p95 %.1f ms\n", only.constData(), all.at(0.5),
                    all.at(0.95));
        return 0;
    }
    double edit10k = 0;
    for (bool sync : {true, false}) {
        const char* name = sync ? "post_line_10k_edit_sync_copy" : "post_line_10k_edit";
        guarded(name, [&] {
            const Samples ours = runOurs(editPost, sync);
            const Samples raw = runBase(baseEdit, sync);
            print(name, ours, raw);
            if (!sync) edit10k = ours.at(0.5);
        });
    }

    for (bool sync : {true, false}) {
        const char* name = sync ? "post_line_10k_insert_sync_copy" : "post_line_10k_insert";
        guarded(name, [&] {
            const Samples ours = runOurs(insertPost, sync);
            const Samples raw = runBase([&] { base.insert(editRow); }, sync);
            print(name, ours, raw);
        });
    }

    int baseCount = kBigLines + 2 * kPosts;
    for (bool sync : {true, false}) {
        const char* name =
            sync ? "post_line_10k_append_down_sync_copy" : "post_line_10k_append_down";
        guarded(name, [&] {
            const Samples ours = runOurs(appendPost, sync);
            const Samples raw = runBase([&] { base.append(++baseCount); }, sync);
            print(name, ours, raw);
        });
    }

    // Leaving a cell without a post: the column exit and the next column's enter.
    guarded("cell_exit_10k", [&] {
        w->LastKey = 0;
        w->wEditFLG = 1;
        w->DBGrd1->SetEditing(true);
        mei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), kBigItem, editRow});
        const int a = w->DBGrd1->FindColumn(u"fMei"_s), b = w->DBGrd1->FindColumn(u"fMSu"_s);
        const int row = w->DBGrd1->Model()->CurrentRow();
        w->DBGrd1->setCurrentIndex(w->DBGrd1->model()->index(row, a));
        Samples exits;
        int moved = 0;
        for (int i = 0; i < kPosts; ++i) {
            const int to = i % 2 ? a : b;
            exits.v.push_back(
                postMs([&] { w->DBGrd1->setCurrentIndex(w->DBGrd1->model()->index(row, to)); }));
            moved += w->DBGrd1->SelectedIndex() == to;
        }
        std::printf("cell exits: %d of %d moved, columns %d and %d, row %d\n", moved, kPosts, a, b,
                    row);
        printLine("cell_exit_10k", exits.at(0.5), 5.0);
        printLine("cell_exit_10k_p95", exits.at(0.95), 5.0);
    });
    st.reset();

    // The same edit with item 5 at 30,000 lines (row numbers are 16-bit, so an item holds at
    // most 32,767): a post may cost at most in proportion.
    guarded("post_line_50k_edit", [&] {
        Setup big;
        open(big, *dbm, dir.path(), 6 * kBigLines);
        db::Table& lines = big.w->TblMei();
        auto post = [&] {
            lines.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {big.w->Name(), kBigItem, big.editRow});
            lines.Edit();
            lines.FieldByName(u"fMSu"_s).SetAsString(QString::number(++turn % 5 + 2));
            lines.Post();
        };
        Samples ours, raw;
        for (int i = 0; i < kPosts; ++i) {
            ours.v.push_back(postMs(post));
            QCoreApplication::processEvents();
        }
        for (int i = 0; i < kPosts; ++i)
            raw.v.push_back(postMs([&] {
                big.base->edit(big.editRow, QString::number(++turn % 5 + 2));
                big.base->copyAndReload(false);
            }));
        print("post_line_50k_edit", ours, raw);
        if (edit10k > 0) printLine("post_line_50k_edit_vs_10k", ours.at(0.5), edit10k);
    });
    return qe::bench::exitStatus();
}
