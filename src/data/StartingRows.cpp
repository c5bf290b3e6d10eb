#include "data/StartingRows.h"

#include "data/QETbl.h"
#include "db/TableScope.h"

namespace qe {

namespace {

struct SystemHeading {
    int code;
    const char16_t* name;
    const char16_t* title;
};

// 98 heads an item that begins with links to other items, 99 every other item.
constexpr SystemHeading kSystemHeadings[] = {
    {98, u"内訳書", u"内訳書"},
    {99, u"内訳明細書", u"内訳明細書"},
};

// Column captions the reports and workbooks print; the page-end texts stay empty so that the
// layout's own words are used.
constexpr std::pair<const char16_t*, const char16_t*> kStartingHeadingColumns[] = {
    {u"fHinM", u"名称"},     {u"fHin2M", u"規格"},   {u"fSuM", u"数量"},
    {u"fTaniM", u"単位"},    {u"fTanM", u"単価"},    {u"fKinM", u"金額"},
    {u"fBiM", u"備考"},      {u"fHBanM", u"品番"},   {u"fGyoM", u"No"},
    {u"fImgM", u"画像"},     {u"fYMDM", u"日付"},    {u"fKaMeiM", u"歩掛"},
    {u"fTeiTanM", u"定価"},  {u"fTeiKinM", u"定価金額"},
};

constexpr const char16_t* kStartingUnits[] = {u"式",   u"m",    u"m2", u"m3", u"個", u"台",
                                      u"本",   u"枚",   u"箇所", u"人工", u"kg", u"t",
                                      u"組",   u"基",   u"面", u"日", u"回", u"月"};

// The settings table holds one record, whose empty fields stand for their defaults; a new one
// starts with the starting tax rate in the same post, so that no start finds the one without the
// other.
void fillSettingsRecord(db::Table& drv) {
    const db::TableScope scope(drv, {});
    if (!drv.IsEmpty()) return;
    drv.Append();
    drv.FieldByName(u"fZRitsu"_s).SetAsInteger(kStartingTaxRate);
    drv.Post();
}

// Both headings, or neither: one transaction.
void fillHeadings(db::Table& prh) {
    const db::TableScope scope(prh, {});
    db::Transaction all(prh.GetDatabase());
    for (const SystemHeading& h : kSystemHeadings) {
        if (prh.FindKey({h.code})) continue;
        prh.Append();
        prh.FieldByName(u"fCD"_s).SetAsInteger(h.code);
        prh.FieldByName(u"fMei"_s).SetAsString(QString::fromUtf16(h.name));
        prh.FieldByName(u"fHyoM"_s).SetAsString(QString::fromUtf16(h.title));
        for (const auto& [field, caption] : kStartingHeadingColumns)
            prh.FieldByName(QString::fromUtf16(field)).SetAsString(QString::fromUtf16(caption));
        prh.Post();
    }
    all.Commit();
}

// Whether every row of the unit table is a starting unit under its own code: what a fill that
// was stopped left, rather than an office's own units.
bool onlyStartingUnits(db::Table& units) {
    for (units.First(); !units.Eof(); units.Next()) {
        const int code = units.FieldByName(u"fCode"_s).AsInteger();
        if (code < 1 || code > int(std::size(kStartingUnits)) ||
            units.FieldByName(u"fMei"_s).AsString() != QString::fromUtf16(kStartingUnits[code - 1]))
            return false;
    }
    return true;
}

// All the units in one transaction into an empty table. While the first run is not done, a table
// that holds only part of them (a fill stopped by an older start) gets the rest.
void fillUnits(db::Table& units, bool firstRun) {
    const db::TableScope scope(units, {});
    if (!units.IsEmpty() && !(firstRun && onlyStartingUnits(units))) return;
    db::Transaction all(units.GetDatabase());
    int code = 0;
    for (const char16_t* unit : kStartingUnits) {
        if (units.FindKey({++code})) continue;
        units.Append();
        units.FieldByName(u"fCode"_s).SetAsInteger(code);
        units.FieldByName(u"fMei"_s).SetAsString(QString::fromUtf16(unit));
        units.Post();
    }
    all.Commit();
}

}  // namespace

void FillStartingRows(TFrmDbm& dbm, bool firstRun) {
    if (!dbm.DbIni.Path().isEmpty()) fillSettingsRecord(dbm.TblDrv);
    if (dbm.DbTbl.Path().isEmpty()) return;
    fillHeadings(dbm.TblPrh);
    fillUnits(dbm.TblTan, firstRun);
}

}  // namespace qe
