// The 建設物価 import of a long-layout CSV file of 100,000 records into an item master whose
// classes 1-45 are full (44,955 items, each with its external code): 50,000 records reprice an
// existing item, the others become new items in classes 46-90 (44,955 free numbers) and the
// rest go to the log. Baseline: what the sqlite3 shell's ".import" does, in process: read the
// file, split each line at commas, one prepared insert per line into one table, one
// transaction. Goal: at most 3 times the baseline.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "platform/CodePage.h"
#include "store/PriceBook.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRecords = 100000;
constexpr int kMatching = 50000;
constexpr int kFullClasses = 45;
constexpr int kClasses = 90;

QString codeOfItem(int n) {
    return u"%1"_s.arg(1000000000LL + n * 7LL, 10, 10, QChar(u'0'));
}

void buildMaster() {
    db::Transaction tx(FrmDbm->DbHin);
    db::Table hme(FrmDbm->DbHin, u"M9HIMST.DB"_s);
    hme.Open();
    hme.DeleteRange();
    for (int c = 1; c <= kClasses; ++c) {
        hme.Append();
        hme.FieldByName(u"fCD"_s).SetAsInteger(c);
        hme.FieldByName(u"fHinsyu"_s).SetAsInteger(1);
        hme.FieldByName(u"fMei"_s).SetAsString(u"分類"_s + QString::number(c));
        hme.Post();
    }
    db::Table hin(FrmDbm->DbHin, u"M10HINMEI.DB"_s);
    hin.Open();
    hin.DeleteRange();
    int n = 0;
    for (int c = 1; c <= kFullClasses; ++c)
        for (int k = 1; k <= 999; ++k, ++n) {
            hin.Append();
            hin.FieldByName(u"fCD"_s).SetAsInteger(c * 1000 + k);
            hin.FieldByName(u"fHinban"_s).SetAsString(u"H"_s + QString::number(n));
            hin.FieldByName(u"fMei"_s).SetAsString(u"既存品名 "_s + QString::number(n));
            hin.FieldByName(u"fTani"_s).SetAsString(u"m"_s);
            hin.FieldByName(u"fTanka"_s).SetAsFloat(100);
            hin.FieldByName(u"fExpCD1"_s).SetAsString(codeOfItem(n));
            hin.Post();
        }
    tx.Commit();
}

// Half the records carry an existing item's code; the others a new code of class 50-00-00 on.
QByteArray bookFile() {
    QByteArray out = toCp932(u"コード,品目名,規格,a,b,c,単位,d,e,価格,f,g\r\n"_s);
    const int items = kFullClasses * 999;
    for (int i = 0; i < kRecords; ++i) {
        const QByteArray code = i % 2 == 0
                                    ? codeOfItem((i / 2) % items).toLatin1()
                                    : QByteArray::number(5000000000LL + i);
        out += code + toCp932(u",異形棒鋼,SD345 D13,,,,"_s) + (i % 3 ? "BQ" : "12") +
               ",,," + QByteArray::number(12345 + i % 1000) + ",,\r\n";
    }
    return out;
}

void removeNewItems() {
    db::Transaction tx(FrmDbm->DbHin);
    db::Table hin(FrmDbm->DbHin, u"M10HINMEI.DB"_s);
    hin.Open();
    hin.SetRange({(kFullClasses + 1) * 1000}, {99999});
    hin.DeleteRange();
    tx.Commit();
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The shell's ".import": the file read, lines split at commas, one insert each.
void plainImport(const QString& csv, const QString& dbFile) {
    QFile::remove(dbFile);
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(dbFile).constData(), &db), db);
    check(sqlite3_exec(db,
                       "CREATE TABLE book(c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12)", nullptr,
                       nullptr, nullptr),
          db);
    QFile f(csv);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("no file");
    const QByteArray all = f.readAll();
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO book VALUES(?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st,
                             nullptr),
          db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    qsizetype at = 0;
    while (at < all.size()) {
        qsizetype nl = all.indexOf('\n', at);
        if (nl < 0) nl = all.size();
        qsizetype end = nl > at && all[nl - 1] == '\r' ? nl - 1 : nl;
        int col = 1;
        qsizetype from = at;
        for (qsizetype i = at; i <= end && col <= 12; ++i)
            if (i == end || all[i] == ',') {
                sqlite3_bind_text(st, col++, all.constData() + from, int(i - from),
                                  SQLITE_STATIC);
                from = i + 1;
            }
        while (col <= 12) sqlite3_bind_null(st, col++);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
        at = nl + 1;
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    auto dbm = bench::StartDataModule(home);
    if (!dbm) return 1;
    buildMaster();
    const QString csv = QDir(home.path()).filePath(u"book.csv"_s);
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly) || f.write(bookFile()) < 0) return 1;
    }
    const QString plainDb = QDir(home.path()).filePath(u"plain.db"_s);
    PriceBookSettings settings;
    settings.rows = {{u"000000"_s, u"999999"_s, u"46"_s, u"90"_s}};

    // One run first, to show what a run does.
    PriceBookCounts counts;
    ImportPriceBook(PriceBook::Kensetsu, *dbm, csv, settings, counts);
    std::printf("# %d records: %d updated, %d added, %d to the log\n", counts.read,
                counts.updated, counts.added, counts.unprocessed);

    bench::runs = 5;
    bench::report(
        "pricebook_kb_100k",
        [&] {
            PriceBookCounts c;
            ImportPriceBook(PriceBook::Kensetsu, *dbm, csv, settings, c);
        },
        [&] { plainImport(csv, plainDb); }, removeNewItems);
    return bench::exitStatus();
}
