// The estimate of the posting benchmark, built by code: item 0 links items 1 to 10; item 5
// has bigLines lines with a subtotal every 50 rows, one tax row over all, a formula line every
// 250 rows, a link at row 30 to a chain of three items below it (each of chainLines lines);
// the other items are filled up to bigLines + otherLines lines in all, where the fixed rows
// leave room; one line carries a picture. The formula master row (9000, 5001) prices the
// formula lines at 5 % of the material above them. The recalculation benchmark asks for the
// lines without amounts and without the picture, so that the recalculation computes them all.
#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <utility>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

struct PostEstimateOptions {
    bool amounts = true;  // line amounts as posted; false leaves them 0
    bool picture = true;  // one line carries a picture
    int chainLines = 100;  // lines of each item of the linked chain
};

inline void GeneratePostEstimate(TFrmDbm& dbm, const QString& mis, int bigLines, int otherLines,
                                 PostEstimateOptions options = {}) {
    db::Transaction tx(dbm.DbPrv);
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s), kbn(dbm.DbPrv, u"M10KBN.DB"_s),
        mei(dbm.DbPrv, u"M9MEISAI.DB"_s);
    ken.Open();
    ken.Append();
    const std::pair<const char16_t*, QVariant> header[] = {
        {u"fMisNo", mis},    {u"fKinHa", 1},
        {u"fZRitsu", 10},    {u"fZHasu", u"1"_s},
        {u"fTRitsu", 100},   {u"fHasu", 1},
        {u"fNyuKu", 0},      {u"fZSyori", u"2"_s},
        {u"fTanKu", u"1"_s}, {u"fTaniPer", 1},
        {u"fPHyo", u"1"_s},  {u"fKMei", u"ベンチ工事"_s},
        {u"fYusen", u"1"_s}, {u"fHyodai", u"御見積書"_s}};
    for (const auto& [name, value] : header)
        ken.FieldByName(QString::fromUtf16(name)).SetValue(value);
    ken.Post();
    kbn.Open();
    auto item = [&](int kouNo, int parent) {
        kbn.Append();
        kbn.FieldByName(u"fMisNo"_s).SetAsString(mis);
        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
        kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(parent);
        kbn.Post();
    };
    item(0, 0);
    for (int k = 1; k <= 10; ++k) item(k, 0);
    item(11, 5);
    item(12, 11);
    item(13, 12);

    mei.Open();
    int count = 0;
    auto line = [&](int kouNo, int gyo, const QString& code, int kind, const QString& msu,
                    const QString& gsu, int price) {
        mei.Append();
        mei.FieldByName(u"fMisNo"_s).SetAsString(mis);
        mei.FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
        mei.FieldByName(u"fGyoNo"_s).SetAsInteger(gyo);
        mei.FieldByName(u"fHinCD"_s).SetAsString(code);
        mei.FieldByName(u"fSHin"_s).SetAsInteger(code.toInt());
        mei.FieldByName(u"fGyoKu"_s).SetAsInteger(kind);
        mei.FieldByName(u"fHinsyu"_s).SetAsInteger(kind == 3 ? 9000 : 0);
        mei.FieldByName(u"fMei"_s).SetAsString(u"異形鉄筋 SD295A D13 "_s + QString::number(gyo));
        mei.FieldByName(u"fMSu"_s).SetAsString(msu);
        mei.FieldByName(u"fGSu"_s).SetAsString(gsu);
        mei.FieldByName(u"fTani"_s).SetAsString(u"ｔ"_s);
        mei.FieldByName(u"fMTan"_s).SetAsString(QString::number(price));
        mei.FieldByName(u"fMGen"_s).SetAsString(QString::number(price * 8 / 10));
        const double amount = options.amounts ? msu.toDouble() * price : 0;
        mei.FieldByName(u"fKin"_s).SetAsString(QString::number(amount));
        mei.FieldByName(u"fGen"_s).SetAsFloat(amount * 8 / 10);
        if (options.amounts) mei.FieldByName(u"fZai"_s).SetAsFloat(amount);
        mei.FieldByName(u"fKake"_s).SetAsFloat(1);
        for (const char16_t* n : {u"fBuKin", u"fBuGen", u"fSouKin", u"fTeiKin", u"fSouTan",
                                  u"fTeiTan", u"fMasTan", u"fMasGen"})
            mei.FieldByName(QString::fromUtf16(n)).SetAsFloat(0);
        mei.Post();
        ++count;
    };
    for (int k = 1; k <= 10; ++k) line(0, k, QString::number(k), 0, u"1"_s, u"1"_s, 0);
    for (int g = 1; g <= bigLines; ++g) {
        if (g == bigLines)
            line(5, g, u"91002"_s, 4, u"1"_s, QString::number(g - 1), 0);
        else if (g % 50 == 0)
            line(5, g, u"91001"_s, 5, QString::number(g - 49), QString::number(g - 1), 0);
        else if (g % 250 == 10)
            line(5, g, u"5001"_s, 3, u"1"_s, u"1"_s, 0);  // formula lines
        else if (g == 30)
            line(5, g, u"11"_s, 0, u"1"_s, u"1"_s, 0);
        else
            line(5, g, u"1001"_s, 0, QString::number(g % 7 + 1), u"1"_s, 1000 + g);
    }
    line(11, 1, u"12"_s, 0, u"1"_s, u"1"_s, 0);
    line(12, 1, u"13"_s, 0, u"1"_s, u"1"_s, 0);
    for (int k : {11, 12, 13})
        for (int g = k == 13 ? 1 : 2; g <= options.chainLines; ++g)
            line(k, g, u"1002"_s, 0, u"2"_s, u"2"_s, 500 + g);
    const int rest = bigLines + otherLines - count;
    const int items[] = {1, 2, 3, 4, 6, 7, 8, 9, 10};
    for (int i = 0; i < rest; ++i) {
        const int k = items[i % 9];
        line(k, i / 9 + 1, u"1003"_s, 0, u"3"_s, u"3"_s, 200 + i % 300);
    }
    // One picture.
    if (options.picture && mei.FindKey({mis, 1, 1})) {
        mei.Edit();
        QByteArray jpeg(40000, '\0');
        for (int i = 0; i < jpeg.size(); ++i) jpeg[i] = char(i * 7919 % 251);
        mei.FieldByName(u"fImage"_s).SetAsBytes(jpeg);
        mei.Post();
    }
    db::Table kis(dbm.DbTbl, u"M9KIS.DB"_s);
    kis.Open();
    // A second estimate in the same folder shares the master row.
    if (kis.FindKey({9000, 5001})) {
        tx.Commit();
        return;
    }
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
    tx.Commit();
}

}  // namespace qe
