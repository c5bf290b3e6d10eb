// A full item master for the benchmarks: every field of every item filled, a class row per
// class, one item in twenty with a 20 KB picture when asked.
#pragma once
#include <QByteArray>
#include <QString>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"

namespace qe::bench {

using namespace Qt::Literals::StringLiterals;

// Appends classes × perClass items, each class row posted before its items. With perClass 0 only
// the class rows are written, and with classes 0 nothing is.
inline void FillHinMaster(TFrmDbm& dbm, int classes, int perClass, bool pictures) {
    // One transaction spans both tables, so the fill does not pay for a commit at each Post.
    db::Transaction tx(dbm.DbHin);
    db::Table hme(dbm.DbHin, u"M9HIMST.DB"_s);
    hme.Open();
    db::Table t(dbm.DbHin, u"M10HINMEI.DB"_s);
    t.Open();
    const QByteArray picture(20 * 1024, 'j');
    for (int c = 1; c <= classes; ++c) {
        hme.Append();
        hme.FieldByName(u"fCD"_s).SetAsInteger(c);
        hme.FieldByName(u"fHinsyu"_s).SetAsInteger(100);
        hme.FieldByName(u"fMei"_s).SetAsString(u"分類"_s + QString::number(c));
        hme.Post();
        for (int n = 1; n <= perClass; ++n) {
            // The class sits in the thousands: class 2, item 15 gives 2015. perClass must not
            // exceed 1000, since item 1001 of class 1 would get 2001, the code of class 2's first
            // item.
            const int code = c * 1000 + n;
            t.Append();
            auto f = [&](const char16_t* name) -> db::Field& { return t.FieldByName(QString::fromUtf16(name)); };
            f(u"fCD").SetAsInteger(code);
            f(u"fHinban").SetAsString(u"SD295A-D13-"_s + QString::number(code));
            f(u"fMei").SetAsString(u"異形鉄筋 SD295A D13 長さ定尺 "_s + QString::number(code));
            f(u"fHinSu1").SetAsFloat(1.5);
            f(u"fTani").SetAsString(u"ｔ"_s);
            f(u"fTanka").SetAsFloat(1200 + n);
            f(u"fGenka").SetAsFloat(1000 + n);
            f(u"fTeika").SetAsFloat(1500 + n);
            // These names are built at run time as QString, so they bypass f, which takes a
            // literal; the values run from 0.25 to 1.25.
            for (int k = 1; k <= 5; ++k) t.FieldByName(u"fKake"_s + QString::number(k)).SetAsFloat(0.25 * k);
            f(u"fHinsyu").SetAsInteger(100);
            f(u"fRi1").SetAsInteger(5);
            f(u"fRi2").SetAsInteger(3);
            f(u"fHokyu").SetAsFloat(1.05);
            f(u"fURL").SetAsString(u"https://example.com/items/"_s + QString::number(code));
            // 1000 is a multiple of 20, so n alone decides: items 20, 40, 60 and so on of each
            // class. A perClass under 20 gives no pictures at all.
            if (pictures && code % 20 == 0) f(u"fImage").SetAsBytes(picture);
            f(u"fTiiki").SetAsString(u"東京"_s);
            f(u"fExpCD1").SetAsString(u"EXT1-"_s + QString::number(code));
            f(u"fExpCD2").SetAsString(u"EXT2-"_s + QString::number(code));
            f(u"fColor").SetAsInteger(255);
            f(u"fType1").SetAsString(u"A"_s);
            f(u"fLMode").SetAsInteger(1);
            f(u"fPen").SetAsInteger(1);
            f(u"fLine").SetAsInteger(1);
            f(u"fClip").SetAsInteger(1);
            f(u"fSymbol").SetAsString(u"SYM"_s);
            // The values cycle through 45000 to 45299, so items 1 and 301 of a class share one.
            f(u"fDate1").SetAsDateTime(45000 + n % 300);
            t.Post();
        }
    }
    // Reached only after every row is posted; an exception earlier skips it.
    tx.Commit();
}

}  // namespace qe::bench
