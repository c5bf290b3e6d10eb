/*
 * Prints an estimate item by item with its cost figures, adding up the totals while the rows are
 * printed. PrintMyReport asks SelectNextKou for an item, which clears the wg totals, then draws
 * head, rows and foot until the item's lines are used up. SetMeisaiLabels both fills a row and
 * adds it to the wg totals that SetFootLabels shows, so a line must pass through it once. It also
 * hands the line to rememberLine, whose list lets SumSubtotalRange answer a subtotal row without
 * scanning the table where possible; the wk totals belong to that step.
 */
#include "print/QEQr3.h"

#include <algorithm>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "db/Table.h"
#include "platform/DateTime.h"
#include "platform/Era.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// A field the table does not have reads like a null one, as empty text, so callers need no test of
// their own.
QString costText(db::Table& t, const QString& field) {
    db::Field* f = t.FindField(field);
    return f && !f->IsNull() ? f->AsString() : QString();
}

// Tests the field before LineFieldValue is called, so a missing or null field counts as 0.
double costFloat(db::Table& t, const QString& field) {
    db::Field* f = t.FindField(field);
    return f && !f->IsNull() ? LineFieldValue(t, field).toDouble() : 0;
}

// A whole number 1 to 999 in a subtotal bound; 0 for anything else.
int subtotalBound(db::Table& t, const QString& field) {
    bool ok = false;
    // The text must convert as a whole: 12 is taken, while 12.5, an empty text, 0 and 1000 all
    // give 0, which SumSubtotalRange treats as no bound.
    const int n = costText(t, field).trimmed().toInt(&ok);
    return ok && n >= 1 && n <= 999 ? n : 0;
}

// The column headings of the print-heading row: 133 to 140, 294 and 308.
constexpr size_t kCostHeadings = 10;

}  // namespace

TFrmQr3::TFrmQr3(TFrmDbm& dbm, QObject* parent) : TFrmQr1(dbm, u"FrmQr3"_s, parent) {
    // A cursor of its own for subtotals, so that their scan leaves TblMei on the row being
    // printed. It is opened only when a subtotal first needs it.
    TblMei9 = std::make_unique<db::Table>(dbm.DbPrv, u"M9MEISAI.DB"_s);
}

TFrmQr3::~TFrmQr3() = default;

// Clears the sums of one item. The wk sums are not among them, because SumSubtotalRange clears
// those for each subtotal row. A new wg total has to be added to this list, or it carries over
// into the next item.
void TFrmQr3::resetTotals() {
    for (Currency* c : {&wgKin2, &wgKin,  &wgGen,  &wgKake1, &wgKake2, &wgZat1,  &wgZat2,
                        &wgZai1, &wgZai2, &wgRou1, &wgRou2,  &wgKei1,  &wgKei2,  &wgTa11,
                        &wgTa12, &wgTa21, &wgTa22, &wgTa31,  &wgTa32,  &wgTa41,  &wgTa42,
                        &wgTa1,  &wgTa2,  &wgMas1, &wgMas2,  &wgMas3,  &wgMas4,  &wgTeiKin})
        *c = Currency();
}

// Rounds by the rule mKinha that begin read from the estimate. Callers round each line before
// adding it, so a total is the sum of the figures as printed and not a rounding of the exact sum.
Currency TFrmQr3::byEstimate(Currency value) const {
    return Currency::fromDouble(RoundAmount(mKinha, 0, value));
}

// With rKin0 set a zero amount comes out blank, otherwise as 0.
QString TFrmQr3::amountText(Currency value) const {
    return FormatFloat(rKin0 ? u"#"_s : u"#0"_s, value.toDouble());
}

void TFrmQr3::begin() {
    TFrmDbm& d = Dbm();
    mMisNo = costText(d.TblKen, u"fMisNo"_s);
    mKinha = int(LineFieldValue(d.TblKen, u"fKinHa"_s).toDouble());
}

// Sets up what the next page prints and returns false when no item is left. While HyosiSW is set
// it returns true without entering an item; PrintMyReport prints that page and clears the switch,
// so the next call enters the first item.
bool TFrmQr3::SelectNextKou() {
    // PrintMyReport has already called begin; this serves a caller that selects items without it,
    // since the estimate number and rounding rule are needed later.
    if (mMisNo.isEmpty()) begin();
    LCnt = 0;
    if (HyosiSW) {
        LayoutNo = 1;
        return true;
    }
    if (!enterNextItem(1)) return false;
    resetTotals();
    return true;
}

void TFrmQr3::PrintHeadBand(int y) {
    // Forgetting the last name makes putItemName start afresh on each page.
    oldfMei = kNoName;
    const int L = pattern();
    putPageNumber(7);
    db::Table& prh = Dbm().TblPrh;
    if (prh.Active() && !prh.Eof()) putColumnHeadings(L, kCostHeadings);
    if (Tag != RunState::Running || !myCanvas) return;
    drawHeadBands(y, L, int(Qr0_Page_LeftMargin) - 10, false);
}

void TFrmQr3::PrintMeisaiRow(int y) {
    // Comes before the state test, so the row's labels and totals are worked out even when nothing
    // is drawn.
    SetMeisaiLabels();
    if (Tag != RunState::Running || !myCanvas) return;
    const int L = pattern();
    clipTo(int(Qr0_Page_LeftMargin), y, GyoHeight, false);
    myCanvas->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    DrawMyBand2(QrParent::Band2, 2, PgDetailNo[size_t(L)], y);
    myCanvas->clearClip();
}

void TFrmQr3::PrintFootBand(int y) {
    SetFootLabels();
    if (Tag != RunState::Running || !myCanvas) return;
    const int L = pattern();
    const int left = TenthMmToDotX(PPIX, int(Qr0_Page_LeftMargin)) - PhyOffX;
    const int top = TenthMmToDotY(PPIY, y) - PhyOffY;
    myCanvas->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    // Whitens the page from y down to its lower right corner before the foot is drawn. Sizes are
    // in device dots less the printer's offset: PhyW 4960, PhyOffX 100 and left 200 give a width
    // of 4660. A start beyond the edge gives 0 instead of a negative size.
    myCanvas->fillRect(QRect(left, top, std::max(PhyW - PhyOffX - left, 0),
                             std::max(PhyH - PhyOffY - top, 0)));
    DrawMyBand2(QrParent::Band2, 3, PgFootNo[size_t(L)], y);
}

// Shows the totals as they stand, so on an item of several pages each foot carries the sum up to
// that page. Code 103 uses wgKin2, the sum over the IsSummedKind lines, while 105 and 106 rest on
// wgKin, which takes priced lines only.
void TFrmQr3::SetFootLabels() {
    const int bp = 30 + PgFootNo[size_t(pattern())];
    auto amount = [&](int code, Currency v) { setLabel(bp, code, amountText(v)); };
    auto factor = [&](int code, Currency v) {
        setLabel(bp, code, FormatFloat(u"0.0000", v.toDouble()));
    };
    amount(103, wgKin2);
    amount(104, wgGen);
    amount(105, wgKin - wgGen);
    // The rate is written only where wgKin can divide: wgKin 1000 and wgGen 750 give 250 under 105
    // and 25.0 here.
    if (wgKin.raw() != 0)
        setLabel(bp, 106, FormatFloat(u"0.0", (wgKin - wgGen).toDouble() / wgKin.toDouble() * 100));
    factor(107, wgKake1);
    factor(108, wgKake2);
    const std::pair<int, const Currency*> amounts[] = {
        {109, &wgZat1}, {110, &wgZat2}, {111, &wgZai1}, {112, &wgZai2}, {113, &wgRou1},
        {114, &wgRou2}, {115, &wgKei1}, {116, &wgKei2}, {117, &wgTa11}, {118, &wgTa12},
        {119, &wgTa21}, {120, &wgTa22}, {121, &wgTa1},  {122, &wgTa2},  {123, &wgMas1},
        {124, &wgMas2}, {125, &wgMas3}, {126, &wgMas4}, {328, &wgTeiKin}, {343, &wgTa31},
        {344, &wgTa32}, {345, &wgTa41}, {346, &wgTa42}};
    for (const auto& [code, v] : amounts) amount(code, *v);
}

// Adds one line to the wk sums, for the remembered lines and the table scan alike, so both ways
// give the same result. A link line brings its factors ready in k1 and k2; any other line has them
// worked out from kake and its quantities.
void TFrmQr3::addToSubtotal(const FactorLine& l) {
    if (l.link) {
        wkKake1 += l.k1;
        wkKake2 += l.k2;
    } else {
        wkKake1 += Currency::fromDouble(RoundAmount(1, 3, MulCurrency(l.kake, l.msu)));
        wkKake2 += Currency::fromDouble(RoundAmount(1, 3, MulCurrency(l.kake, l.gsu)));
        // The price is split into the master part and the rest: msu 3, masTan 500 and mtan 650 add
        // 1500 to wkMas1 and 450 to wkMas3.
        wkMas1 += byEstimate(MulCurrency(l.msu, l.masTan));
        wkMas2 += byEstimate(MulCurrency(l.gsu, l.masGen));
        wkMas3 += byEstimate(MulCurrency(l.msu, l.mtan - l.masTan));
        wkMas4 += byEstimate(MulCurrency(l.gsu, l.mgen - l.masGen));
    }
    // The rates are percentages of the line's amount, so r1 5 on kin 20000 adds 1000. Link lines
    // count here too.
    wkZat1 += byEstimate(MulDivCurrency(MulCurrency(l.r1, l.kin), 1, 100));
    wkZat2 += byEstimate(MulDivCurrency(MulCurrency(l.r2, l.kin), 1, 100));
}

// Keeps the factor lines of the item being walked, in rising line number. mRead.whole says that
// the walk began at the first row, unfiltered, and has gone forward since; once it is lost, only
// the next first row restores it, and subtotals read the table until then.
void TFrmQr3::rememberLine(db::Table& mei, int K, FactorLine line) {
    const int kouNo = mei.FieldByName(u"fKouNo"_s).AsInteger();
    line.gyoNo = mei.FieldByName(u"fGyoNo"_s).AsInteger();
    if (mei.Bof()) {
        // A filter could hide lines that a subtotal still adds.
        mRead.whole = !mei.Filtered();
        mRead.kouNo = kouNo;
        mRead.lines.clear();
    } else if (!mRead.whole || kouNo != mRead.kouNo || line.gyoNo <= mRead.upTo) {
        // The same row set again changes nothing; any other order is not the item's walk.
        if (line.gyoNo != mRead.upTo || kouNo != mRead.kouNo) mRead.whole = false;
        return;
    }
    // Moves on for lines of other kinds as well, because a subtotal's bound may name any line
    // number.
    mRead.upTo = line.gyoNo;
    if (IsFactorKind(K)) mRead.lines.push_back(line);
}

// Sums the lines between the two bounds that a subtotal row keeps in fMSu and fGSu. If either
// bound is unusable the sums stay at zero. The remembered lines serve when the walk has reached
// the last bound; a range that runs past the current row goes to the table.
void TFrmQr3::SumSubtotalRange() {
    for (Currency* c : {&wkKake1, &wkKake2, &wkZat1, &wkZat2, &wkMas1, &wkMas2, &wkMas3, &wkMas4})
        *c = Currency();
    db::Table& mei = Dbm().TblMei;
    const int first = subtotalBound(mei, u"fMSu"_s), last = subtotalBound(mei, u"fGSu"_s);
    if (first == 0 || last == 0) return;
    if (mRead.whole && last <= mRead.upTo &&
        mei.FieldByName(u"fKouNo"_s).AsInteger() == mRead.kouNo) {
        auto it = std::lower_bound(mRead.lines.begin(), mRead.lines.end(), first,
                                   [](const FactorLine& l, int n) { return l.gyoNo < n; });
        for (; it != mRead.lines.end() && it->gyoNo <= last; ++it) addToSubtotal(*it);
        return;
    }
    db::Table& t = *TblMei9;
    if (!t.Active()) t.Open();
    // An empty index name selects the primary key, which the three values of the range are matched
    // against.
    if (!t.IndexName().isEmpty()) t.SetIndexName(QString());
    const QVariant kouNo = mei.FieldByName(u"fKouNo"_s).Value();
    t.SetRange({mMisNo, kouNo, first}, {mMisNo, kouNo, last});
    auto v = [&](const char16_t* f) { return LineFieldValue(t, FieldLiteral(f)); };
    for (t.First(); !t.Eof(); t.Next()) {
        const int K = int(v(u"fGyoKu").toDouble());
        // The same test as in rememberLine, so that both ways add the same lines.
        if (!IsFactorKind(K)) continue;
        FactorLine l;
        l.link = IsLinkCode(costText(t, u"fHinCD"_s));
        if (l.link) {
            // BukakeSW decides which pair of fields holds a link line's factors. SetMeisaiLabels
            // makes the same choice, and the two must stay alike or a subtotal would differ from
            // its rows.
            l.k1 = BukakeSW == 1 ? v(u"fMKake4") : v(u"fMasTan");
            l.k2 = BukakeSW == 1 ? v(u"fMKake5") : v(u"fMasGen");
        } else {
            l.kake = v(u"fKake");
            l.msu = v(u"fMSu");
            l.gsu = v(u"fGSu");
            l.mtan = v(u"fMTan");
            l.mgen = v(u"fMGen");
            l.masTan = v(u"fMasTan");
            l.masGen = v(u"fMasGen");
        }
        l.r1 = v(u"fRitsu1");
        l.r2 = v(u"fRitsu2");
        l.kin = v(u"fKin");
        addToSubtotal(l);
    }
    t.CancelRange();
}

// Fills the labels of the current TblMei row and adds it to the item's totals. Which figures
// appear depends on the row kind K and on whether the line is a link or has a master code. Labels
// a kind does not use stay as blankRowLabels left them.
void TFrmQr3::SetMeisaiLabels() {
    const int D = PgDetailNo[size_t(pattern())];
    const int bp = 20 + D;
    const DetailLabels& labels = detailLabels(bp);
    blankRowLabels();
    db::Table& mei = Dbm().TblMei;
    // Past the last line the row stays blank and adds nothing, which is how PrintMyReport fills up
    // a page.
    if (!mei.Active() || mei.Eof()) return;

    auto value = [&](const char16_t* f) { return LineFieldValue(mei, FieldLiteral(f)); };
    auto text = [&](const char16_t* f) { return costText(mei, FieldLiteral(f)); };
    auto put = [&](int code, const QString& t) {
        if (TQELabelEx* l = labels.at(code)) l->SetCaption(t);
    };
    auto has = [&](int code) { return labels.at(code) != nullptr; };
    auto price = [&](int code) {
        if (has(code)) SetPriceLabel(*this, bp, code, rSyousu, 0, rSyo0, rSu1, rTan0);
    };
    auto quantity = [&](int code) {
        if (has(code)) SetQuantityLabel(*this, bp, code, rSyousu, rSyo0, rSu0);
    };
    auto rate = [&](int code, Currency num, Currency den) {
        // A zero divisor leaves the label blank; otherwise 750 of 1000 prints as 75.0.
        if (den.raw() != 0) put(code, FormatFloat(u"0.0", num.toDouble() / den.toDouble() * 100));
    };
    auto factor = [&](int code, Currency v) { put(code, FormatFloat(u"0.0000", v.toDouble())); };

    const int K = int(value(u"fGyoKu").toDouble());
    const bool priced = IsPricedKind(K);
    const bool link = IsLinkCode(text(u"fHinCD"));
    // A link code is ruled out first, so a line is never both link and master.
    const bool master = !link && IsItemLineNumber(int64_t(value(u"fHinCD").toDouble()));
    const Currency msu = value(u"fMSu"), gsu = value(u"fGSu");
    const Currency mtan = value(u"fMTan"), mgen = value(u"fMGen");
    const Currency masTan = value(u"fMasTan"), masGen = value(u"fMasGen");
    const Currency kin = value(u"fKin"), gen = value(u"fGen");
    const bool commentWithQuantity = K == kGyoChuki && msu.raw() != 0;
    // Gathers the values a later subtotal needs while they are at hand; rememberLine stores them
    // at the end.
    FactorLine line;
    line.link = link;
    line.msu = msu;
    line.gsu = gsu;
    line.mtan = mtan;
    line.mgen = mgen;
    line.masTan = masTan;
    line.masGen = masGen;
    line.kin = kin;
    QDate date;
    if (db::Field* f = mei.FindField(u"fDate"_s); f && !f->IsNull())
        date = dateFromTDateTime(f->AsDateTime());

    if (has(24)) put(24, text(u"fGyoNo"));
    if (has(67)) {
        const int hinsyu = int(value(u"fHinsyu").toDouble());
        if (hinsyu > 0) {
            put(67, QString::number(hinsyu));
        } else {
            db::Table& hme = Dbm().TblHme;
            if (!hme.Active()) hme.Open();
            // The class is the code without its last three digits, so 12345 looks up 12. The table
            // is read only if the line has no positive fHinsyu of its own.
            const qint64 cls = qint64(value(u"fHinCD").toDouble()) / 1000;
            if (hme.Locate(u"fCD"_s, {cls})) put(67, costText(hme, u"fHinsyu"_s));
        }
    }
    if (date.isValid()) put(299, FormatDatePattern(YMDFormat1, date));
    put(68, QString::number(qint64(value(u"fHinCD").toDouble())));
    put(25, text(u"fHinban"));
    putItemName(labels, text(u"fMei"));
    put(28, text(u"fTani"));
    if (priced || K == kGyoTanStr || K == kGyoNyukin || commentWithQuantity) {
        quantity(27);
        quantity(45);
    }
    if (priced || K == kGyoNyukin || commentWithQuantity) {
        price(29);
        price(46);
        price(325);
    }
    if (priced) {
        price(71);
        rate(72, mtan, mgen);
    }
    if (priced && master) {
        price(94);
        price(95);
        const Currency m3 = byEstimate(MulCurrency(msu, mtan - masTan));
        const Currency m4 = byEstimate(MulCurrency(gsu, mgen - masGen));
        put(96, amountText(m3));
        put(97, amountText(m4));
        wgMas3 += m3;
        wgMas4 += m4;
    }
    if (IsFactorKind(K)) {
        quantity(69);
        rate(70, msu, gsu);
        if (master) {
            price(51);
            price(52);
            const Currency m1 = byEstimate(MulCurrency(msu, masTan));
            const Currency m2 = byEstimate(MulCurrency(gsu, masGen));
            put(92, amountText(m1));
            put(93, amountText(m2));
            wgMas1 += m1;
            wgMas2 += m2;
        }
        // A link line's factors are taken as stored, without multiplying by the quantity.
        // Elsewhere the factor is kake times quantity: 0.25 and 4 print as 1.0000.
        Currency k1, k2;
        if (link) {
            k1 = BukakeSW == 1 ? value(u"fMKake4") : masTan;
            k2 = BukakeSW == 1 ? value(u"fMKake5") : masGen;
        } else {
            line.kake = value(u"fKake");
            k1 = Currency::fromDouble(RoundAmount(1, 4, MulCurrency(line.kake, msu)));
            k2 = Currency::fromDouble(RoundAmount(1, 4, MulCurrency(line.kake, gsu)));
        }
        line.k1 = k1;
        line.k2 = k2;
        factor(74, k1);
        factor(75, k2);
        wgKake1 += k1;
        wgKake2 += k2;
    }
    // A comment row without an amount prints a space where amountText could give 0. The amount
    // alone decides for 30 and 47; 326 looks at fTeiKin by itself.
    const bool silentComment = K == kGyoChuki && kin.raw() == 0;
    put(30, silentComment ? u" "_s : amountText(kin));
    put(47, silentComment ? u" "_s : amountText(gen));
    const Currency teiKin = value(u"fTeiKin");
    put(326, K == kGyoChuki && teiKin.raw() == 0 ? u" "_s : amountText(teiKin));
    const bool classKinds = K != kGyoZei && K != kGyoChuki && K != kGyoNyukin;
    if (classKinds) {
        // For kin 1000 and gen 800 these two labels show 200 and 20.0.
        put(48, amountText(kin - gen));
        rate(49, kin - gen, kin);
    }
    // A subtotal row is left out because its lines have already added their shares to wgZat1 and
    // wgZat2; its own labels 77 and 79 are filled further down from the range.
    if (classKinds && K != kGyoSyoukei) {
        factor(73, value(u"fKake"));
        const Currency r1 = value(u"fRitsu1"), r2 = value(u"fRitsu2");
        line.r1 = r1;
        line.r2 = r2;
        const Currency z1 = byEstimate(MulDivCurrency(MulCurrency(r1, kin), 1, 100));
        const Currency z2 = byEstimate(MulDivCurrency(MulCurrency(r2, kin), 1, 100));
        put(76, amountText(r1));
        put(77, amountText(z1));
        put(78, amountText(r2));
        put(79, amountText(z2));
        wgZat1 += z1;
        wgZat2 += z2;
    }
    if (classKinds) {
        static const char16_t* const kClasses[] = {
            u"fZai",  u"fZGen",  u"fRoumu", u"fRGen",  u"fKeihi", u"fKGen",
            u"fEKei1", u"fEGen1", u"fEKei2", u"fEGen2", u"fEKei",  u"fEGen"};
        // The label code follows from the place in the array, 80 for fZai and 83 for fRGen, so the
        // order of kClasses must not change. The same holds for kMore from 339 on.
        for (int i = 0; i < 12; ++i)
            if (has(80 + i)) put(80 + i, amountText(value(kClasses[i])));
        static const char16_t* const kMore[] = {u"fEKei3", u"fEGen3", u"fEKei4", u"fEGen4"};
        for (int i = 0; i < 4; ++i)
            if (has(339 + i)) put(339 + i, amountText(value(kMore[i])));
    }
    put(31, text(u"fBikou"));
    if (has(98)) put(98, QString::number(Dbm().SettingsField(u"fHikCD"_s).toInt()));
    if (K == kGyoFuku && has(99)) {
        db::Table& hsy = Dbm().TblHsy;
        if (!hsy.Active()) hsy.Open();
        if (hsy.Locate(u"fCD"_s, {int(value(u"fHinsyu").toDouble())}))
            put(99, costText(hsy, u"fFTanCD"_s));
    }
    if (K == kGyoTanStr) {
        if (labels.tanStr) labels.tanStr->SetCaption(text(u"fTanStr"));
        if (labels.kinStr) labels.kinStr->SetCaption(text(u"fKinStr"));
    }
    if (labels.image && has(293)) {
        if (db::Field* f = mei.FindField(u"fImage"_s); f && !f->IsNull()) {
            const QByteArray bytes = f->AsBytes();
            if (!bytes.isEmpty()) labels.image->Picture = LoadPictureBytes(bytes);
        }
    }
    if (date.isValid()) {
        put(302, FormatDatePattern(YMDFormat2, date));
        put(303, FormatDatePattern(u"mm", date));
        put(304, FormatDatePattern(u"dd", date));
    }
    // Texts by code, read only for the labels the layout has.
    static const std::pair<int, const char16_t*> kTexts[] = {
        {306, u"fURL"},    {177, u"fExpCD1"}, {301, u"fExpCD2"}, {313, u"fBikou2"},
        {290, u"fKake1"},  {291, u"fKaMei0"}, {142, u"fHatCD"}};
    for (const auto& [code, field] : kTexts)
        if (has(code)) put(code, text(field));
    // The third section of the format applies to zero and prints nothing, while 2.5 prints as 2.5.
    if (has(277)) put(277, FormatFloat(u"0.##;;#", costFloat(mei, u"fHokyu"_s)));
    if (has(143)) {
        db::Table& hat = Dbm().TblHat;
        if (!hat.Active()) hat.Open();
        bool ok = false;
        // Text that is not a whole number skips the lookup and leaves the name blank.
        const int cd = text(u"fHatCD").trimmed().toInt(&ok);
        if (ok && hat.Locate(u"fCD"_s, {cd})) put(143, costText(hat, u"fMei"_s));
    }
    put(333, QString::number(K));
    // Has to come before the subtotal, so that the walk counts as having reached this row when the
    // bounds are compared.
    rememberLine(mei, K, line);

    // Fills the labels with the sums of the range. They are not added to the wg totals, which
    // already hold the lines themselves.
    if (K == kGyoSyoukei) {
        SumSubtotalRange();
        factor(74, Currency::fromDouble(RoundAmount(1, 4, wkKake1)));
        factor(75, Currency::fromDouble(RoundAmount(1, 4, wkKake2)));
        put(77, amountText(byEstimate(wkZat1)));
        put(79, amountText(byEstimate(wkZat2)));
        put(92, amountText(byEstimate(wkMas1)));
        put(93, amountText(byEstimate(wkMas2)));
        put(96, amountText(byEstimate(wkMas3)));
        put(97, amountText(byEstimate(wkMas4)));
    }

    // The item total follows the engine's, so a kind-7 amount adds as on the link line.
    if (IsSummedKind(K)) wgKin2 += kin;
    // Adds the plain field sums of priced lines. Factors, rate shares and master amounts were
    // added above, where they are computed.
    if (priced) {
        static const std::pair<Currency TFrmQr3::*, const char16_t*> kSums[] = {
            {&TFrmQr3::wgKin, u"fKin"},    {&TFrmQr3::wgGen, u"fGen"},
            {&TFrmQr3::wgZai1, u"fZai"},   {&TFrmQr3::wgZai2, u"fZGen"},
            {&TFrmQr3::wgRou1, u"fRoumu"}, {&TFrmQr3::wgRou2, u"fRGen"},
            {&TFrmQr3::wgKei1, u"fKeihi"}, {&TFrmQr3::wgKei2, u"fKGen"},
            {&TFrmQr3::wgTa11, u"fEKei1"}, {&TFrmQr3::wgTa12, u"fEGen1"},
            {&TFrmQr3::wgTa21, u"fEKei2"}, {&TFrmQr3::wgTa22, u"fEGen2"},
            {&TFrmQr3::wgTa31, u"fEKei3"}, {&TFrmQr3::wgTa32, u"fEGen3"},
            {&TFrmQr3::wgTa41, u"fEKei4"}, {&TFrmQr3::wgTa42, u"fEGen4"},
            {&TFrmQr3::wgTa1, u"fEKei"},   {&TFrmQr3::wgTa2, u"fEGen"},
            {&TFrmQr3::wgTeiKin, u"fTeiKin"}};
        for (const auto& [member, field] : kSums) this->*member += value(field);
    }
}

// Runs the items one by one, each through as many pages as its lines need. It ends when
// SelectNextKou finds no item, the page range stops it, or the run is cancelled or aborted.
void TFrmQr3::PrintMyReport(PrintCanvas& canvas) {
    TFrmDbm& d = Dbm();
    begin();
    startPages(canvas);
    auto poll = [this] {
        if (ProcessEvents) ProcessEvents();
    };
    auto running = [&] { return Tag == RunState::Running && !canvas.aborted(); };
    const int top = headY();
    bool stop = false;
    while (!stop && running() && SelectNextKou()) {
        poll();
        if (!running() || rangeStop()) break;
        if (MisPageNumber > 1) newPageIfFed();
        PrintHeadBand(top);
        if (HyosiSW) {
            PrintLineGrid(1);
            HyosiSW = false;
            ++MisPageNumber;
            ++PrtPageNumber;
            // Leaves before TblKbn moves on, so the first item is not skipped. The page counters
            // are advanced by hand because this page does not go through endPage.
            continue;
        }
        db::Table& mei = d.TblMei;
        int i = 1;
        LCnt = 1;
        // i counts the item's lines and LCnt the rows of the page. With 25 lines and 20 rows to
        // every page, the second page holds 5 lines and 15 blank rows, and i ends at 26.
        while (i <= mLineCount && running()) {
            int L = pattern();
            int rows = PgGyo[size_t(L)];
            if (LCnt > rows) {
                if (rangeStop()) {
                    stop = true;
                    break;
                }
                newPageIfFed();
                PrintHeadBand(top);
            }
            L = pattern();
            rows = PgGyo[size_t(L)];
            int y = top + PgHHeight[size_t(L)] + PgCHeight[size_t(L)];
            LCnt = 1;
            while (LCnt <= rows && running()) {
                poll();
                if (!running()) break;
                PrintMeisaiRow(y);
                // At the end of the lines the cursor and i stay put, while LCnt and y still
                // advance to complete the page.
                if (!mei.Eof()) {
                    mei.Next();
                    ++i;
                }
                ++LCnt;
                y += GyoHeight;
            }
            if (!running()) break;
            PrintFootBand(y);
            endPage();
            // Changed only after the page is finished, because its rows were spaced and clipped by
            // the earlier height.
            if (LayoutNo <= 2) GyoHeight = PgDHeight[2];
            // Further pages of item 0 take layout 2.
            if (mKouNo == 0) LayoutNo = 2;
            // The run refuses layouts with empty patterns; a stray one stops here.
            if (rows <= 0) {
                stop = true;
                break;
            }
        }
        // Moves to the next item only after this one has run to its end, not when the page range
        // or a cancel stopped it.
        if (!stop && running()) d.TblKbn.Next();
    }
    // A cancelled run skips EndOutput, and so does not report a failed output either.
    if (Tag == RunState::Cancelled) return;
    if (!EndOutput()) throw AppError(u"印刷の出力に失敗しました"_s);
}

}  // namespace qe
