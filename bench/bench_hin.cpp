// The item-master screen on a full master: 90 classes of 999 items, every field filled, one
// item in twenty with a 20 KB picture. hin_screen_89910 opens the screen on all classes and
// draws the first screen, scrolls to the end asking the model for every visible cell (as
// bench_grid does) and switches through the 90 classes, drawing each first screen; the
// baseline reads the same columns with raw SQLite in key order, and each class by its key
// range with its count, every value as the text a grid shows. hin_class_change_999 renumbers
// class 12 (999 items, 100 sets of three children) to 15 beside raw SQLite updating the same
// keys and set rows in one transaction. set_editor_open_89910 opens the set editor beside the
// screen on the full master with 1,000 sets of five children and moves through every set,
// drawing both grids' visible cells; the baseline selects the sets, and each set's rows by key
// with each child's name and quantity by key, with raw SQLite.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>; the open and switch goals as
// BENCH <name> <ours_ms> <goal_ms> <ratio>. A benchmark's name as the argument runs it alone.
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "masters/QEHin.h"
#include "masters/SetHin.h"
#include "platform/Msg.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"
#include "support/RawSqlite.h"
#include "support/HinMaster.h"
#include "widgets/QEGrid.h"

using namespace qe;
using namespace qe::bench;
using namespace qe::masters;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kClasses = 90;
constexpr int kPerClass = 999;
constexpr int kPage = 30;

// Every visible cell of rows [top, top + kPage) as a view asks for them.
qsizetype drawPage(db::TableModel& m, int top) {
    qsizetype n = 0;
    for (int r = top; r < std::min(m.rowCount(), top + kPage); ++r)
        for (int c = 0; c < m.columnCount(); ++c) {
            const QModelIndex i = m.index(r, c);
            n += m.data(i, Qt::DisplayRole).toString().size();
            n += m.data(i, Qt::TextAlignmentRole).toInt();
        }
    return n;
}

const char* const kColumns =
    "fCD, fHinban, fMei, fHinSu1, fTani, fTanka, fGenka, fTeika, fKake1, fKake2, fKake3, "
    "fKake4, fKake5, fHinsyu, fSetFlg, fRi1, fRi2, fHokyu, fURL, fImage, fTiiki, fExpCD1, "
    "fExpCD2, fDate1, fColor";

// Every column as the text a grid shows (SQLite's own number-to-text), pictures as bytes.
qsizetype readRows(sqlite3_stmt* st) {
    qsizetype n = 0;
    const int cols = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < cols; ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_BLOB) {
                n += sqlite3_column_bytes(st, c);
                continue;
            }
            const unsigned char* text = sqlite3_column_text(st, c);
            n += text ? sqlite3_column_bytes(st, c) : 0;
        }
    sqlite3_reset(st);
    return n;
}

void screenBench(TFrmDbm& dbm) {
    FillHinMaster(dbm, kClasses, kPerClass, true);
    const QString file = GetAliasPath(u"QEVOHIN8"_s) + u"M10HINMEI.DB"_s;
    volatile qsizetype sink = 0;
    std::vector<double> opens, switches;
    reportWithMem(
        "hin_screen_89910",
        [&] {
            double openMs = 0;
            std::unique_ptr<TFrmHin> w;
            openMs = timeMs([&] {
                w = std::make_unique<TFrmHin>(nullptr, dbm);
                w->PgcHinChange();
                sink = sink + drawPage(*w->ModHin, 0);
            });
            opens.push_back(openMs);
            db::TableModel& m = *w->ModHin;
            for (int top = 0; top < m.rowCount(); top += kPage) sink = sink + drawPage(m, top);
            const double all = timeMs([&] {
                for (int c = 1; c <= kClasses; ++c) {
                    w->Combo1->setCurrentIndex(c);
                    w->Combo1Change();
                    sink = sink + drawPage(m, 0);
                }
            });
            switches.push_back(all / kClasses);
            w->ResetFlg = true;
        },
        [&] {
            Raw raw(file);
            const QByteArray all = QByteArray("SELECT ") + kColumns + " FROM M10HINMEI ORDER BY fCD";
            sqlite3_stmt* st = raw.prepare(all.constData());
            sink = sink + readRows(st);
            sqlite3_finalize(st);
            const QByteArray slice = QByteArray("SELECT ") + kColumns +
                                     " FROM M10HINMEI WHERE fCD >= ? AND fCD <= ? ORDER BY fCD LIMIT 30";
            sqlite3_stmt* page = raw.prepare(slice.constData());
            sqlite3_stmt* count = raw.prepare("SELECT count(*) FROM M10HINMEI WHERE fCD >= ? AND fCD <= ?");
            for (int c = 1; c <= kClasses; ++c) {
                for (sqlite3_stmt* s : {page, count}) {
                    sqlite3_bind_int(s, 1, c * 1000 + 1);
                    sqlite3_bind_int(s, 2, c * 1000 + 999);
                    sink = sink + readRows(s);
                }
            }
            sqlite3_finalize(page);
            sqlite3_finalize(count);
        },
        {}, true);
    printLine("hin_screen_open_89910", median(opens), 1000);
    printLine("hin_class_switch_89910", median(switches), 100);
}

// Class 12 and its sets moved to class `to` by plain SQL, for the baseline and the resets.
void moveClassRaw(Raw& raw, int from, int to) {
    raw.exec("BEGIN");
    sqlite3_stmt* item = raw.prepare("UPDATE M10HINMEI SET fCD = ? WHERE fCD = ?");
    sqlite3_stmt* sets = raw.prepare("UPDATE M9HINSET SET fCD = ?, foCD = ? WHERE fCD = ?");
    sqlite3_stmt* kids = raw.prepare("UPDATE M9HINSET SET fHinCD = ?, foHinCD = ? WHERE fHinCD = ?");
    sqlite3_stmt* cls = raw.prepare("UPDATE M9HIMST SET fCD = ? WHERE fCD = ?");
    for (int n = 1; n <= kPerClass; ++n) {
        const int a = from * 1000 + n, b = to * 1000 + n;
        sqlite3_bind_int(item, 1, b);
        sqlite3_bind_int(item, 2, a);
        sqlite3_step(item);
        sqlite3_reset(item);
        sqlite3_stmt* side = n <= 100 ? sets : n <= 400 ? kids : nullptr;
        if (!side) continue;
        sqlite3_bind_int(side, 1, b);
        sqlite3_bind_int(side, 2, b);
        sqlite3_bind_int(side, 3, a);
        sqlite3_step(side);
        sqlite3_reset(side);
    }
    sqlite3_bind_int(cls, 1, to);
    sqlite3_bind_int(cls, 2, from);
    sqlite3_step(cls);
    for (sqlite3_stmt* s : {item, sets, kids, cls}) sqlite3_finalize(s);
    raw.exec("COMMIT");
}

void classChangeBench(TFrmDbm& dbm) {
    for (const char16_t* name : {u"M10HINMEI.DB", u"M9HIMST.DB", u"M9HINSET.DB"})
        db::Table(dbm.DbHin, QString::fromUtf16(name)).EmptyTable();
    {
        db::Transaction tx(dbm.DbHin);
        db::Table hme(dbm.DbHin, u"M9HIMST.DB"_s);
        hme.Open();
        hme.Append();
        hme.FieldByName(u"fCD"_s).SetAsInteger(12);
        hme.FieldByName(u"fHinsyu"_s).SetAsInteger(100);
        hme.Post();
        db::Table t(dbm.DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        db::Table s(dbm.DbHin, u"M9HINSET.DB"_s);
        s.Open();
        // Items 1-100 are sets of the children 101-400, three each.
        for (int n = 1; n <= kPerClass; ++n) {
            t.Append();
            t.FieldByName(u"fCD"_s).SetAsInteger(12000 + n);
            t.FieldByName(u"fMei"_s).SetAsString(u"品"_s + QString::number(n));
            t.FieldByName(u"fSetFlg"_s).SetAsString(n <= 100 ? u"1"_s : n <= 400 ? u"2"_s : QString());
            t.Post();
            if (n > 100) continue;
            for (int k = 0; k < 3; ++k) {
                const int child = 12000 + 100 + (n - 1) * 3 + k + 1;
                s.Append();
                s.FieldByName(u"fCD"_s).SetAsInteger(12000 + n);
                s.FieldByName(u"fGyo"_s).SetAsInteger(k + 1);
                s.FieldByName(u"fHinCD"_s).SetAsInteger(child);
                s.FieldByName(u"foCD"_s).SetAsInteger(12000 + n);
                s.FieldByName(u"foHinCD"_s).SetAsInteger(child);
                s.Post();
            }
        }
        tx.Commit();
    }
    const QString folder = GetAliasPath(u"QEVOHIN8"_s);
    // One connection per file, attached together, as the store keeps them.
    Raw raw(folder + u"M10HINMEI.DB"_s);
    const QByteArray attach = "ATTACH DATABASE '" + (folder + u"M9HINSET.DB"_s).toUtf8() +
                              "' AS sets; ATTACH DATABASE '" + (folder + u"M9HIMST.DB"_s).toUtf8() +
                              "' AS classes;";
    raw.exec(attach.constData());
    TFrmHin w(nullptr, dbm);
    w.ResetFlg = true;
    w.SetPage(HinPage::Classes);
    bool moved = false;
    report(
        "hin_class_change_999",
        [&] {
            w.TblHme.First();
            w.TblHme.Edit();
            w.TblHme.FieldByName(u"fCD"_s).SetAsInteger(15);
            w.TblHme.Post();
            moved = true;
        },
        [&] {
            moveClassRaw(raw, 12, 15);
            moved = true;
        },
        [&] {
            if (moved) moveClassRaw(raw, 15, 12);
            moved = false;
            w.TblHme.Refresh();
            w.TblHin.Refresh();
            w.TblHin2.Refresh();
        });
}


// Sets: in classes 1 to 40, items 1 to 25; the children of set k are items 100 + 5k - 4 to
// 100 + 5k of its class.
constexpr int kSetClasses = 40, kSetsPerClass = 25, kChildren = 5;

void fillSets(TFrmDbm& dbm) {
    db::Transaction tx(dbm.DbHin);
    db::Table t(dbm.DbHin, u"M10HINMEI.DB"_s);
    t.Open();
    db::Table s(dbm.DbHin, u"M9HINSET.DB"_s);
    s.Open();
    auto flag = [&](int code, const QString& value) {
        if (!t.FindKey({code})) throw std::runtime_error("item missing");
        t.Edit();
        t.FieldByName(u"fSetFlg"_s).SetAsString(value);
        t.Post();
    };
    for (int c = 1; c <= kSetClasses; ++c)
        for (int k = 1; k <= kSetsPerClass; ++k) {
            const int set = c * 1000 + k;
            flag(set, u"1"_s);
            for (int g = 1; g <= kChildren; ++g) {
                const int child = c * 1000 + 100 + (k - 1) * kChildren + g;
                flag(child, u"2"_s);
                s.Append();
                s.FieldByName(u"fCD"_s).SetAsInteger(set);
                s.FieldByName(u"fGyo"_s).SetAsInteger(g);
                s.FieldByName(u"fHinCD"_s).SetAsInteger(child);
                s.FieldByName(u"fKu1"_s).SetAsInteger(g % 2);
                s.FieldByName(u"fbai"_s).SetAsFloat(g);
                s.FieldByName(u"foCD"_s).SetAsInteger(set);
                s.FieldByName(u"foHinCD"_s).SetAsInteger(child);
                s.Post();
            }
        }
    tx.Commit();
}

void setEditorBench(TFrmDbm& dbm) {
    for (const char16_t* name : {u"M10HINMEI.DB", u"M9HIMST.DB", u"M9HINSET.DB"})
        db::Table(dbm.DbHin, QString::fromUtf16(name)).EmptyTable();
    FillHinMaster(dbm, kClasses, kPerClass, false);
    fillSets(dbm);
    const QString folder = GetAliasPath(u"QEVOHIN8"_s);
    Raw raw(folder + u"M10HINMEI.DB"_s);
    const QByteArray attach = "ATTACH DATABASE '" + (folder + u"M9HINSET.DB"_s).toUtf8() + "' AS sets;";
    raw.exec(attach.constData());
    TFrmHin w(nullptr, dbm);
    w.ResetFlg = true;
    volatile qsizetype sink = 0;
    int seen = 0;
    report(
        "set_editor_open_89910",
        [&] {
            OpenSetEditor(&w, w.Master, dbm);
            TFrmSet1& e = *FrmSet1;
            sink = sink + drawPage(*e.ModSet1, 0);
            seen = 0;
            for (e.TblSet1.First(); !e.TblSet1.Eof(); e.TblSet1.Next()) {
                sink = sink + drawPage(*e.ModSet2, 0);
                ++seen;
            }
        },
        [&] {
            // The flag is one ASCII byte: byte order and the store's own order agree on it.
            sqlite3_stmt* sets = raw.prepare(
                "SELECT fCD, fMei FROM M10HINMEI WHERE fSetFlg COLLATE BINARY = '1' ORDER BY fCD");
            sqlite3_stmt* rows = raw.prepare(
                "SELECT fGyo, fHinCD, fKu1, fbai FROM sets.M9HINSET WHERE fCD = ? ORDER BY fGyo");
            sqlite3_stmt* child = raw.prepare("SELECT fMei, fHinSu1 FROM M10HINMEI WHERE fCD = ?");
            std::vector<int> codes;
            while (sqlite3_step(sets) == SQLITE_ROW) {
                codes.push_back(sqlite3_column_int(sets, 0));
                sink = sink + sqlite3_column_bytes(sets, 1);
            }
            for (int code : codes) {
                sqlite3_bind_int(rows, 1, code);
                while (sqlite3_step(rows) == SQLITE_ROW) {
                    for (int c = 0; c < 4; ++c) {
                        const unsigned char* text = sqlite3_column_text(rows, c);
                        sink = sink + (text ? sqlite3_column_bytes(rows, c) : 0);
                    }
                    sqlite3_bind_int(child, 1, sqlite3_column_int(rows, 1));
                    sink = sink + readRows(child);
                }
                sqlite3_reset(rows);
            }
            for (sqlite3_stmt* s : {sets, rows, child}) sqlite3_finalize(s);
        },
        [&] { delete FrmSet1; });
    delete FrmSet1;
    if (seen != kSetClasses * kSetsPerClass) throw std::runtime_error("not every set was visited");
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrintMessages();
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    // A name on the command line runs that benchmark alone.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    runs = 3;
    if (only.isEmpty() || only == u"hin_screen_89910"_s)
        guarded("hin_screen_89910", [&] { screenBench(*dbm); });
    runs = 5;
    if (only.isEmpty() || only == u"hin_class_change_999"_s)
        guarded("hin_class_change_999", [&] { classChangeBench(*dbm); });
    runs = 3;
    if (only.isEmpty() || only == u"set_editor_open_89910"_s)
        guarded("set_editor_open_89910", [&] { setEditorBench(*dbm); });
    return exitStatus();
}
