// The estimate-wide print-item codes, written once per run right after the layout is loaded.
#include <QDate>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "data/TaxAmounts.h"
#include "db/TableScope.h"
#include "platform/Era.h"
#include "platform/FloatFormat.h"
#include "print/QELabelEx.h"
#include "print/QEQr0.h"
#include "print/QEQrFnc.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// A missing column reads like a null one and gives an empty text, so a table without the field
// prints blanks instead of failing.
QString str(db::Table& t, const QString& field) {
    db::Field* f = t.FindField(field);
    return f && !f->IsNull() ? f->AsString() : QString();
}

int integer(db::Table& t, const QString& field) {
    db::Field* f = t.FindField(field);
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

// Plain: a decimal text without separators, decimals only as far as present.
QString plain(Currency v) {
    return FormatFloat(u"0.####", v.toDouble());
}

}  // namespace

// Tries the codes on each of the seven page digits and lets put drop those the layout has no label
// for, so the code tables need not know the layout. When a code is put twice, the later text
// stands, which makes the order of the blocks in the page loop matter.
void SetHeadLabels(TFrmQr0& Owner, int RepKind, int ZeroBlank, bool PrintDate, int Band) {
    TFrmDbm& dbm = Owner.Dbm();
    db::Table& ken = dbm.TblKen;
    // Without an open estimate table nothing is written, not even today's date.
    if (!ken.Active()) return;
    const QString fmtMask = ZeroBlank != 0 ? u"#"_s : u"#0"_s;
    auto fmt = [&](Currency v) { return FormatFloat(fmtMask, v.toDouble()); };
    // Read once, so the seven pages agree on the date even when the run crosses midnight.
    const QDate today = QDate::currentDate();

    HeaderAmounts h;
    // fZSyori and fZHasu are read as text and converted; a blank or non-numeric one becomes 0.
    h.zSyori = str(ken, u"fZSyori"_s).trimmed().toInt();
    h.zRitsu = integer(ken, u"fZRitsu"_s);
    h.zHasu = str(ken, u"fZHasu"_s).trimmed().toInt();
    h.kin = LineFieldValue(ken, u"fKin"_s);
    h.zei = LineFieldValue(ken, u"fZei"_s);
    h.souKin = LineFieldValue(ken, u"fSouKin"_s);
    const Currency kin = h.kin, zei = h.zei;
    const TaxAmounts tax = HeaderTax(h);
    // The item-master list (kind 4) shows no tax and no total with it.
    const Currency T = RepKind != 4 ? tax.tax : Currency();
    // This also goes into code 298 below, so for kind 4 that code shows the same as 307.
    const Currency W = RepKind != 4 ? tax.gross : Currency();
    // 011: an unknown tax processing has no net and shows fKin.
    const Currency before = IsKnownTaxProcessing(h.zSyori) ? tax.net : kin;

    auto put = [&](int page, int code, const QString& text) {
        if (TQELabelEx* l = Owner.FindLabel(DataLabelName(Band * 10 + page, code)))
            l->SetCaption(text);
    };
    auto has = [&](int page, int code) {
        return Owner.FindLabel(DataLabelName(Band * 10 + page, code)) != nullptr;
    };

    // Code 0 stays outside the page loop because its text depends on the page digit: fHyodai on 1,
    // a fixed text on 2.
    put(1, 0, str(ken, u"fHyodai"_s));
    put(2, 0, u"内 訳 明 細 書"_s);

    // The own company and the memo pages are looked up once; absent rows leave their labels.
    const db::TableScope sya(dbm.TblSya);
    const bool syaFound = RepKind != 4 && dbm.TblSya.Locate(u"fCD"_s, {integer(ken, u"fSyaCD"_s)});
    const db::TableScope mem(dbm.TblMem);
    const QString misNo = str(ken, u"fMisNo"_s);
    const bool mem0 = dbm.TblMem.Locate(u"fMisNo;fPage"_s, {misNo, 0});
    // The text is copied out now, because the Locate for page 1 moves the cursor of the same
    // table.
    const QString memo0 = mem0 ? str(dbm.TblMem, u"fMemo"_s) : QString();
    const bool mem1 = dbm.TblMem.Locate(u"fMisNo;fPage"_s, {misNo, 1});
    const QString memo1 = mem1 ? str(dbm.TblMem, u"fMemo"_s) : QString();

    const db::TableScope drv(dbm.TblDrv);
    IEstimateContext* window = Owner.Estimate;

    // The material-summary totals and the chosen construction items (kinds 2 and 5).
    QString zaiKin, zaiGen, zaiKou;
    if (RepKind == 2 || RepKind == 5) {
        // Without a window the grid is empty, and both amounts are then formatted as zero.
        const ZaiGridView grid = window ? window->ZaiGridShown() : ZaiGridView{};
        if (!grid.rows.empty()) {
            // The last grid row is taken as the totals row, with the amount in column 6 and the
            // cost in column 8.
            zaiKin = fmt(CommaStrToCurr(grid.cell(grid.rows.size() - 1, 6)));
            zaiGen = fmt(CommaStrToCurr(grid.cell(grid.rows.size() - 1, 8)));
        } else {
            zaiKin = zaiGen = fmt(Currency{});
        }
        const QStringList kous = window ? window->ZaiKNos() : QStringList{};
        if (kous.isEmpty()) {
            zaiKou = u"全工事"_s;
        } else {
            const db::TableScope mei(dbm.TblMei);
            QStringList names;
            for (const QString& k : kous) {
                // An active range would hide the rows outside it from Locate, so it is lifted
                // before each search. A code without a row is left out of the joined names.
                dbm.TblMei.CancelRange();
                if (dbm.TblMei.Locate(u"fMisNo;fHinCD"_s, {misNo, k.trimmed()}))
                    names << str(dbm.TblMei, u"fMei"_s);
            }
            zaiKou = names.join(u" , "_s);
        }
    }
    const EstimateEditorState state = window ? window->editorState() : EstimateEditorState{};

    static const char16_t* const kText[][2] = {
        {u"100", u"fTeiCD"}, {u"004", u"fTei1"},   {u"005", u"fTei2"},   {u"283", u"fTAdd1"},
        {u"284", u"fTAdd2"}, {u"285", u"fTTel1"},  {u"286", u"fTTel2"},  {u"287", u"fTYubin"},
        {u"319", u"fGrpMei"}, {u"006", u"fKeisyo"}, {u"066", u"fTanCD"}, {u"010", u"fTMei"},
        {u"353", u"fTTel"},  {u"354", u"fTMail"},
    };
    static const char16_t* const kWork[][2] = {
        {u"015", u"fKMei"}, {u"016", u"fKBasyo"}, {u"017", u"fKigen"}, {u"018", u"fBikou"},
        {u"184", u"fGaiyo"}, {u"185", u"fHarai"}, {u"019", u"fJyo1"},  {u"020", u"fJyo2"},
        {u"021", u"fJyo3"},  {u"022", u"fJyo4"},  {u"182", u"fJyo5"},  {u"183", u"fJyo6"},
        {u"023", u"fMemo"},
    };
    static const char16_t* const kSya[][2] = {
        {u"145", u"fMei1"}, {u"146", u"fMei2"}, {u"147", u"fMei3"}, {u"148", u"fAdd1"},
        {u"149", u"fAdd2"}, {u"152", u"fTel1"}, {u"153", u"fTel2"}, {u"151", u"fYubin"},
        {u"320", u"fMail"}, {u"321", u"fURL"},  {u"352", u"fTNo"},
    };
    // toInt reads base 10, so the leading zeros in the tables do no harm: "004" is 4.
    auto code = [](const char16_t* c) { return QString::fromUtf16(c).toInt(); };
    auto field = [](const char16_t* f) { return QString::fromUtf16(f); };

    for (int p = 1; p <= 7; ++p) {
        put(p, 39, eraNameText(today));
        // Code 39 is the era name, so a page with that label gets the year within the era here and
        // a page without it the western year: 2024 prints as 6 or as 2024.
        put(p, 40, has(p, 39) ? FormatDatePattern(u"e", today) : FormatDatePattern(u"yyyy ", today));
        put(p, 41, QString::number(today.month()));
        put(p, 42, QString::number(today.day()));
        put(p, 1, str(ken, u"fMisNo2"_s));
        put(p, 3, str(ken, u"fNengo2"_s));
        if (PrintDate) {
            const int yy = integer(ken, u"fYY2"_s);
            db::Field* wa = ken.FindField(u"fWa2"_s);
            // fWa2 is subtracted from the year when present: 2024 with 2018 prints 6. A null fWa2
            // prints fYY2 itself, and a year of 0 leaves the label alone.
            if (yy != 0) put(p, 36, QString::number(wa && !wa->IsNull() ? yy - wa->AsInteger() : yy));
            // The mask has no mandatory digit, so a month or day of 0 prints blank.
            put(p, 37, FormatFloat(u"##", integer(ken, u"fMM2"_s)));
            put(p, 38, FormatFloat(u"##", integer(ken, u"fDD2"_s)));
        }
        for (const auto& t : kText) put(p, code(t[0]), str(ken, field(t[1])));
        put(p, 11, fmt(before));
        if (RepKind != 4) {
            put(p, 12, fmt(T));
            put(p, 13, fmt(W));
        }
        put(p, 14, fmt(LinesAmount(h)));
        put(p, 327, fmt(LineFieldValue(ken, u"fTeiKin"_s)));
        const Currency zenSei = LineFieldValue(ken, u"fZenSei"_s);
        const Currency nyukin = LineFieldValue(ken, u"fNyukin"_s);
        put(p, 296, plain(zenSei));
        put(p, 297, plain(nyukin));
        // With fZenSei 1000, fNyukin 400 and a gross of 550, code 298 shows 1150 and 307 shows
        // 600.
        put(p, 298, plain(zenSei - nyukin + W));
        put(p, 307, plain(zenSei - nyukin));
        for (const auto& t : kWork) put(p, code(t[0]), str(ken, field(t[1])));
        put(p, 43, QString::number(integer(ken, u"fTRitsu"_s)));
        // Nothing here locates a row in TblDrv; the four texts come from the row it stands on.
        put(p, 101, str(dbm.TblDrv, u"fBunMei1"_s));
        put(p, 102, str(dbm.TblDrv, u"fBunMei2"_s));
        put(p, 337, str(dbm.TblDrv, u"fBunMei3"_s));
        put(p, 338, str(dbm.TblDrv, u"fBunMei4"_s));
        if (RepKind == 2 || RepKind == 5) {
            // Must come after the general put of code 14 above, whose lines amount it replaces
            // with the material total; kind 3 replaces it with fKin in the same way.
            put(p, 14, zaiKin);
            put(p, 44, zaiGen);
            put(p, 169, zaiKou);
        }
        if (RepKind == 3) {
            const Currency genka = LineFieldValue(ken, u"fGenka"_s);
            put(p, 14, fmt(kin));
            put(p, 44, fmt(genka));
            // fKin is treated as including the tax, which is therefore taken out together with the
            // cost: 1100 less 100 less 700 gives 300.
            put(p, 53, fmt(kin - zei - genka));
        }
        if (RepKind == 1 || RepKind == 3) {
            // The amounts by cost class, in the header's field order.
            static const char16_t* const kClass[][2] = {
                {u"054", u"fZai"},    {u"055", u"fZGen"},   {u"056", u"fRKin"},
                {u"057", u"fRGen"},   {u"058", u"fKKin"},   {u"059", u"fKGen"},
                {u"064", u"fTa0Kin"}, {u"065", u"fTa0Gen"}, {u"060", u"fTa1Kin"},
                {u"061", u"fTa1Gen"}, {u"062", u"fTa2Kin"}, {u"063", u"fTa2Gen"},
                {u"347", u"fTa3Kin"}, {u"348", u"fTa3Gen"}, {u"349", u"fTa4Kin"},
                {u"350", u"fTa4Gen"},
            };
            // The class codes start at 54, so the 44 and 53 written above for kind 3 stay
            // untouched.
            for (const auto& c : kClass) put(p, code(c[0]), fmt(LineFieldValue(ken, field(c[1]))));
        }
        if (syaFound)
            for (const auto& t : kSya) put(p, code(t[0]), str(dbm.TblSya, field(t[1])));
        if (mem0) put(p, 144, memo0);
        if (mem1) put(p, 336, memo1);
        // This text and the next come from the editor's state, not from TblMem; without a window
        // those of a default state are written.
        put(p, 334, state.gMem1Str);
        put(p, 335, state.gMem2Str);
        put(p, 351, str(ken, u"fZRitsu"_s));
    }
}

}  // namespace qe
