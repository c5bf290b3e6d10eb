// The item screen's row tools on large selections. hin_bulk_price_10k raises the unit price of
// 10,000 items (each with a 20 KB picture) by 5 %, undo file included, beside raw SQLite
// reading every row by key and updating its price in one transaction plus a plain write of
// the same undo bytes. hin_undo_10k undoes that change beside raw SQLite reading the undo
// file, reading each row by key (for the redo) and writing the record's fields and picture
// back in one transaction plus a plain write of the redo bytes. hin_move_999 moves a full
// class of 999 items with 300 set rows to another class beside raw updates of the same keys.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>. A benchmark's name as the argument
// runs it alone.
#include <sqlite3.h>

#include <QApplication>
#include <cmath>
#include <cstring>
#include <QFile>
#include <QTemporaryDir>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "hin/HinClip.h"
#include "hin/HinRowTools.h"
#include "masters/QEHin.h"
#include "platform/FixedSlot.h"
#include "platform/Msg.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"
#include "support/RawSqlite.h"

using namespace qe;
using namespace qe::bench;
using namespace qe::masters;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kItems = 10000;
constexpr int kPicture = 20 * 1024;

void emptyMaster(TFrmDbm& dbm) {
    for (const char16_t* name : {u"M10HINMEI.DB", u"M9HIMST.DB", u"M9HINSET.DB"})
        db::Table(dbm.DbHin, QString::fromUtf16(name)).EmptyTable();
}

// Classes 1 to 11, 10,000 items in all, every one with its picture.
std::vector<int> fillItems(TFrmDbm& dbm) {
    std::vector<int> codes;
    db::Transaction tx(dbm.DbHin);
    db::Table hme(dbm.DbHin, u"M9HIMST.DB"_s);
    hme.Open();
    db::Table t(dbm.DbHin, u"M10HINMEI.DB"_s);
    t.Open();
    const QByteArray picture(kPicture, 'j');
    for (int c = 1; c <= 11; ++c) {
        hme.Append();
        hme.FieldByName(u"fCD"_s).SetAsInteger(c);
        hme.FieldByName(u"fHinsyu"_s).SetAsInteger(100);
        hme.Post();
    }
    for (int i = 0; i < kItems; ++i) {
        const int code = (i / 999 + 1) * 1000 + i % 999 + 1;
        codes.push_back(code);
        t.Append();
        auto f = [&](const char16_t* name) -> db::Field& { return t.FieldByName(QString::fromUtf16(name)); };
        f(u"fCD").SetAsInteger(code);
        f(u"fHinban").SetAsString(u"SD295A-D13-"_s + QString::number(code));
        f(u"fMei").SetAsString(u"異形鉄筋 SD295A D13 長さ定尺 "_s + QString::number(code));
        f(u"fTani").SetAsString(u"ｔ"_s);
        f(u"fTanka").SetAsFloat(1200 + i);
        f(u"fGenka").SetAsFloat(1000 + i);
        f(u"fTeika").SetAsFloat(1500 + i);
        for (int k = 1; k <= 5; ++k) t.FieldByName(u"fKake"_s + QString::number(k)).SetAsFloat(0.25 * k);
        f(u"fURL").SetAsString(u"https://example.com/items/"_s + QString::number(code));
        f(u"fImage").SetAsBytes(picture);
        f(u"fDate1").SetAsDateTime(45000);
        t.Post();
    }
    tx.Commit();
    return codes;
}

// Columns of the item table as SELECT * gives them.
constexpr int kTankaColumn = 5, kImageColumn = 19;

void priceAndUndoBench(TFrmDbm& dbm) {
    emptyMaster(dbm);
    const std::vector<int> codes = fillItems(dbm);
    TFrmHin w(nullptr, dbm);
    w.ResetFlg = true;
    HinRowTools tools(w.Master);
    PriceChange change;
    change.percent = u"105"_s;
    change.digits = 1;
    const QString file = GetAliasPath(u"QEVOHIN8"_s) + u"M10HINMEI.DB"_s;
    const QString plain = HinClipFolder() + u"raw.dat"_s;
    Raw raw(file);
    report(
        "hin_bulk_price_10k", [&] { tools.ChangePrices(codes, change); },
        [&] {
            raw.exec("BEGIN");
            sqlite3_stmt* read = raw.prepare("SELECT * FROM M10HINMEI WHERE fCD = ?");
            sqlite3_stmt* write = raw.prepare("UPDATE M10HINMEI SET fTanka = ? WHERE fCD = ?");
            // A new file each time: truncating the last one in place makes the file system
            // flush it on close, which would only slow the baseline.
            QFile::remove(plain);
            QFile out(plain);
            out.open(QIODevice::WriteOnly);
            QByteArray rec(kHinClipRecSize, '\0');
            for (const int code : codes) {
                sqlite3_bind_int(read, 1, code);
                double price = 0;
                if (sqlite3_step(read) == SQLITE_ROW) {
                    price = sqlite3_column_double(read, kTankaColumn);
                    FixedRecord(rec).putI32(2, code);
                    out.write(rec);
                    out.write(static_cast<const char*>(sqlite3_column_blob(read, kImageColumn)),
                              sqlite3_column_bytes(read, kImageColumn));
                }
                sqlite3_reset(read);
                sqlite3_bind_double(write, 1, std::round(price * 1.05));
                sqlite3_bind_int(write, 2, code);
                sqlite3_step(write);
                sqlite3_reset(write);
            }
            out.close();
            sqlite3_finalize(read);
            sqlite3_finalize(write);
            raw.exec("COMMIT");
        });
    report(
        "hin_undo_10k", [&] { tools.Undo(); },
        [&] {
            QFile in(HinWorkFile(u"temp001.dat"_s));
            in.open(QIODevice::ReadOnly);
            // A new file each time: truncating the last one in place makes the file system
            // flush it on close, which would only slow the baseline.
            QFile::remove(plain);
            QFile out(plain);
            out.open(QIODevice::WriteOnly);
            raw.exec("BEGIN");
            sqlite3_stmt* read = raw.prepare("SELECT * FROM M10HINMEI WHERE fCD = ?");
            sqlite3_stmt* write = raw.prepare(
                "UPDATE M10HINMEI SET fMei = ?, fTani = ?, fTanka = ?, fGenka = ?, fTeika = ?, "
                "fHinban = ?, fURL = ?, fImage = ?, fDate1 = ? WHERE fCD = ?");
            QByteArray rec(kHinClipRecSize, '\0');
            while (in.read(rec.data(), kHinClipRecSize) == kHinClipRecSize) {
                const FixedRecord r(rec);
                const int code = r.i32(2);
                const QByteArray picture = in.read(r.i32(388));
                sqlite3_bind_int(read, 1, code);
                if (sqlite3_step(read) == SQLITE_ROW) {
                    out.write(rec);
                    out.write(static_cast<const char*>(sqlite3_column_blob(read, kImageColumn)),
                              sqlite3_column_bytes(read, kImageColumn));
                }
                sqlite3_reset(read);
                const QByteArray name = r.bytes(6, 81), unit = r.bytes(87, 5), hinban = r.bytes(150, 65),
                                 url = r.bytes(259, 129);
                sqlite3_bind_text(write, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(write, 2, unit.constData(), int(unit.size()), SQLITE_TRANSIENT);
                sqlite3_bind_double(write, 3, r.f64(92));
                sqlite3_bind_double(write, 4, r.f64(100));
                sqlite3_bind_double(write, 5, r.f64(456));
                sqlite3_bind_text(write, 6, hinban.constData(), int(hinban.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(write, 7, url.constData(), int(url.size()), SQLITE_TRANSIENT);
                sqlite3_bind_blob(write, 8, picture.constData(), int(picture.size()), SQLITE_TRANSIENT);
                sqlite3_bind_double(write, 9, r.f64(472));
                sqlite3_bind_int(write, 10, code);
                sqlite3_step(write);
                sqlite3_reset(write);
            }
            sqlite3_finalize(read);
            sqlite3_finalize(write);
            raw.exec("COMMIT");
        });
    QFile::remove(plain);
}

// Class 12 and its 300 set rows moved by plain SQL.
void moveRaw(Raw& raw, int from, int to) {
    raw.exec("BEGIN");
    sqlite3_stmt* item = raw.prepare("UPDATE M10HINMEI SET fCD = ? WHERE fCD = ?");
    sqlite3_stmt* sets = raw.prepare("UPDATE sets.M9HINSET SET fCD = ?, foCD = ? WHERE fCD = ?");
    sqlite3_stmt* kids = raw.prepare("UPDATE sets.M9HINSET SET fHinCD = ?, foHinCD = ? WHERE fHinCD = ?");
    for (int n = 1; n <= 999; ++n) {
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
    for (sqlite3_stmt* s : {item, sets, kids}) sqlite3_finalize(s);
    raw.exec("COMMIT");
}

void moveBench(TFrmDbm& dbm) {
    emptyMaster(dbm);
    {
        db::Transaction tx(dbm.DbHin);
        db::Table hme(dbm.DbHin, u"M9HIMST.DB"_s);
        hme.Open();
        for (int c : {12, 15}) {
            hme.Append();
            hme.FieldByName(u"fCD"_s).SetAsInteger(c);
            hme.FieldByName(u"fHinsyu"_s).SetAsInteger(100);
            hme.Post();
        }
        db::Table t(dbm.DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        db::Table s(dbm.DbHin, u"M9HINSET.DB"_s);
        s.Open();
        // Items 1-100 are sets of the children 101-400, three each.
        for (int n = 1; n <= 999; ++n) {
            t.Append();
            t.FieldByName(u"fCD"_s).SetAsInteger(12000 + n);
            t.FieldByName(u"fMei"_s).SetAsString(u"品"_s + QString::number(n));
            t.FieldByName(u"fTanka"_s).SetAsFloat(n);
            t.FieldByName(u"fSetFlg"_s).SetAsString(n <= 100 ? u"1"_s : n <= 400 ? u"2"_s : QString());
            t.Post();
            if (n > 100) continue;
            for (int k = 0; k < 3; ++k) {
                const int child = 12000 + 100 + (n - 1) * 3 + k + 1;
                s.Append();
                s.FieldByName(u"fCD"_s).SetAsInteger(12000 + n);
                s.FieldByName(u"fGyo"_s).SetAsInteger(k + 1);
                s.FieldByName(u"fHinCD"_s).SetAsInteger(child);
                s.FieldByName(u"fbai"_s).SetAsFloat(1);
                s.FieldByName(u"foCD"_s).SetAsInteger(12000 + n);
                s.FieldByName(u"foHinCD"_s).SetAsInteger(child);
                s.Post();
            }
        }
        tx.Commit();
    }
    const QString folder = GetAliasPath(u"QEVOHIN8"_s);
    Raw raw(folder + u"M10HINMEI.DB"_s);
    const QByteArray attach = "ATTACH DATABASE '" + (folder + u"M9HINSET.DB"_s).toUtf8() + "' AS sets;";
    raw.exec(attach.constData());
    TFrmHin w(nullptr, dbm);
    w.ResetFlg = true;
    HinRowTools tools(w.Master);
    int state = 0;  // 0 in class 12; 1 moved by the tool; 2 moved by plain SQL
    report(
        "hin_move_999",
        [&] {
            tools.Move(12001, 12999, 15001, false);
            state = 1;
        },
        [&] {
            moveRaw(raw, 12, 15);
            state = 2;
        },
        [&] {
            if (state == 1) tools.Undo();
            if (state == 2) moveRaw(raw, 15, 12);
            state = 0;
            w.TblHin.Refresh();
            w.TblHin2.Refresh();
        });
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrintMessages();
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    runs = 3;
    if (only.isEmpty() || only.startsWith(u"hin_bulk"_s) || only.startsWith(u"hin_undo"_s))
        guarded("hin_bulk_price_10k", [&] { priceAndUndoBench(*dbm); });
    runs = 5;
    if (only.isEmpty() || only == u"hin_move_999"_s) guarded("hin_move_999", [&] { moveBench(*dbm); });
    return exitStatus();
}
