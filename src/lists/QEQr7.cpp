/*
 * Prints a list of estimate files, one line for each file in the file grid, with totals in the
 * page foot. For each line PrintRow has the file read into the shared tables under a temporary
 * key, takes label texts and amounts from its header record, and removes the records again. The
 * amounts are added to the wg totals while the labels are filled, so a foot shows the sums of the
 * files read so far. PrintMyReport drives the pages, and PrtRow is the grid row that the row
 * methods work on.
 */
#include "lists/QEQr7.h"

#include <QDate>
#include <QFileInfo>
#include <algorithm>
#include <optional>

#include "data/DrvSettings.h"
#include "data/QETbl.h"
#include "data/TaxAmounts.h"
#include "db/TableScope.h"
#include "formats/EstimateFormats.h"
#include "lists/ListRun.h"
#include "lists/QrList.h"
#include "platform/Choosers.h"
#include "platform/Era.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "store/DirSel4List.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// Text that is no number gives 0, which lies outside the code ranges tested by the callers, so
// their label stays blank.
int codeOf(db::Table& t, const QString& field) {
    return ListFieldText(t, field).trimmed().toInt();
}

// The estimate files the list reads; every other name (and an empty row) takes no line.
bool isListedFile(const QString& name) {
    static const QStringList kExt = {u".TQA"_s, u".TVL"_s, u".TQ3"_s, u".TQ4"_s, u".TQ5"_s,
                                     u".TQ6"_s, u".TQ7"_s, u".TQ8"_s, u".TQ9"_s};
    // Only the part from the last dot counts, in either case: plan.v2.tq9 is listed, plan.tq9.bak
    // is not.
    const int dot = name.lastIndexOf(u'.');
    return dot >= 0 && kExt.contains(name.mid(dot).toUpper());
}

// Months and days get no leading zero: 20240305 becomes 2024/3/5.
QString dateText(int32_t ymd) {
    return QString::number(ymd / 10000) + u'/' + QString::number(ymd / 100 % 100) + u'/' +
           QString::number(ymd % 100);
}

// Removes repeated slashes at the end too, but keeps a lone slash, which is the root folder
// itself.
QString folderWithoutSlash(QString f) {
    while (f.size() > 1 && f.endsWith(u'/')) f.chop(1);
    return f;
}

// Removes whatever the list read under its key on every way out.
auto dropListRowsOnExit(TFrmDbm& dbm) {
    // The caller must keep the result in a variable, since the deletion runs when that object
    // ends; a discarded result would delete at once.
    return ScopeExit([&dbm] {
        // The deletion may run while another exception is unwinding the stack, where a second one
        // escaping would end the program. So a failure here is dropped.
        try {
            dbm.DeleteMitsumoriFile(TFrmQr7::ListKey());
        } catch (...) {
        }
    });
}

}  // namespace

// Records under this key are deleted before the run and after each file, so no estimate that is to
// be kept may use it as its number.
QString TFrmQr7::ListKey() {
    return u"zzz"_s;
}

TFrmQr7::TFrmQr7(TFrmDbm& dbm, const EstimateList& list, QObject* parent)
    : TFrmQr0(dbm, u"FrmQr7"_s, parent), mList(list) {
    RepKind = 6;
    DrvValueWritten(dbm.TblDrv, u"fMemo1Str"_s);
    DrvValueWritten(dbm.TblDrv, u"fMemo2Str"_s);
}

void TFrmQr7::setLabel(int bandPage, int code, const QString& text) {
    if (TQELabelEx* l = FindLabel(DataLabelName(bandPage, code))) l->SetCaption(text);
}

// With rKin0 set, the mask has no required digit and a zero amount prints no 0; otherwise the 0 is
// printed.
QString TFrmQr7::amount(Currency value) const {
    return FormatFloat(rKin0 != 0 ? u"#"_s : u"#0"_s, value.toDouble());
}

// Band 2 is used from the second page on, and only where Pg2DFlg says so; otherwise all pages
// share band 1.
int TFrmQr7::detailDigit() const {
    return MisPageNumber > 1 && Pg2DFlg ? 2 : 1;
}

// PrtPageNumber is the page about to begin, so a last page of 5 ends the run on reaching 6. Zero
// sets no limit, and a preview ignores it.
bool TFrmQr7::rangeStop() const {
    return !PrevFlg && Qr0_PrinterSettings_LastPage != 0 &&
           PrtPageNumber > Qr0_PrinterSettings_LastPage;
}

// With a first page of 2, the feed before page 2 is left out, because that page goes on the sheet
// already begun; the one before page 3 is the first made.
void TFrmQr7::newPageIfFed() {
    // Pages before the range are laid out but neither drawn nor fed.
    if (PrevFlg || Qr0_PrinterSettings_FirstPage == 0 ||
        PrtPageNumber > Qr0_PrinterSettings_FirstPage)
        PrintNewPage();
}

// Writes the texts that depend on the filter and today's date, not on a page or a file, into both
// head bands (11 and 12).
void TFrmQr7::SetFixedLabel2(const QString& folderText) {
    TFrmDbm& dbm = Dbm();
    const HyoFilter& f = mList.filter;
    const QDate today = CurrentDate();
    const QString all = u"全て"_s;
    // The position in each array is the filter value itself, with 0 meaning no restriction. The
    // arrays in SetEstimateLabels lack that entry and are read with the code less one.
    static const char16_t* const kJyuKu[] = {u"全て", u"未定", u"受注", u"失注", u"請求前", u"請求済"};
    static const char16_t* const kMisKu[] = {u"全て", u"見積", u"請求", u"その他"};

    // Lookups once; a code without its row leaves the label as the layout has it.
    std::optional<QString> tei, tan, sya;
    if (f.gTeiCD == 0) {
        tei = all;
    } else {
        const db::TableScope t(dbm.TblTis);
        if (dbm.TblTis.Locate(u"fTeiCD"_s, {f.gTeiCD})) {
            tei = ListFieldText(dbm.TblTis, u"fTei1"_s);
            // A site whose first name is empty is shown by its second.
            if (tei->isEmpty()) tei = ListFieldText(dbm.TblTis, u"fTei2"_s);
        }
    }
    if (f.gTanCD == 0) {
        tan = all;
    } else {
        const db::TableScope t(dbm.TblTnt);
        if (dbm.TblTnt.Locate(u"fTanCD"_s, {f.gTanCD})) tan = ListFieldText(dbm.TblTnt, u"fTMei"_s);
    }
    if (f.gSyaCD == 0) {
        sya = all;
    } else {
        const db::TableScope t(dbm.TblSya);
        if (dbm.TblSya.Locate(u"fCD"_s, {f.gSyaCD})) sya = ListFieldText(dbm.TblSya, u"fMei1"_s);
    }
    QString bun1, bun2;
    {
        const db::TableScope drv(dbm.TblDrv);
        bun1 = ListFieldText(dbm.TblDrv, u"fBunMei1"_s);
        bun2 = ListFieldText(dbm.TblDrv, u"fBunMei2"_s);
    }
    QString types = u"全て(.tvl;.tqa;.tq3;.tq4;.tq5;.tq6;.tq7;.tq8;.tq9)"_s;
    // The type text narrows only when exactly one of the two marks is in the filter; with both or
    // neither the full list stays. The search is for lower-case text.
    const bool v9 = f.gExtStr.contains(u"tq9"_s), v8 = f.gExtStr.contains(u"tq8"_s);
    if (v9 && !v8) types = u"V9(.tq9)"_s;
    else if (v8 && !v9) types = u"V1～V8(.tvl;.tqa;.tq3;.tq4;.tq5;.tq6;.tq7;.tq8)"_s;

    for (int i = 1; i <= 2; ++i) {
        const int bp = 10 + i;
        setLabel(bp, 39, FormatDatePattern(u"ggg", today));
        setLabel(bp, 40, FormatDatePattern(u"e", today));
        setLabel(bp, 41, QString::number(today.month()));
        setLabel(bp, 42, QString::number(today.day()));
        setLabel(bp, 158, folderText);
        // The filter value is used as an array index, so one outside the array is skipped and the
        // label stays as it is.
        if (f.gJyuKu >= 0 && f.gJyuKu <= 5) setLabel(bp, 154, QString::fromUtf16(kJyuKu[f.gJyuKu]));
        if (f.gMisKu >= 0 && f.gMisKu <= 3) setLabel(bp, 155, QString::fromUtf16(kMisKu[f.gMisKu]));
        if (tei) setLabel(bp, 156, *tei);
        if (tan) setLabel(bp, 157, *tan);
        // A start of 0 means no date restriction. Otherwise 20240101 and 20240331 give
        // 2024/1/1～2024/3/31, so the end is used only together with a start.
        setLabel(bp, 165, f.gStrYMD == 0 ? all
                                         : dateText(f.gStrYMD) + u"～"_s + dateText(f.gEndYMD));
        if (sya) setLabel(bp, 292, *sya);
        setLabel(bp, 101, bun1);
        setLabel(bp, 337, bun1);
        setLabel(bp, 102, bun2);
        setLabel(bp, 338, bun2);
        setLabel(bp, 295, types);
    }
}

void TFrmQr7::PrintPageHead(int y) {
    const size_t idx = size_t(EffectivePattern());
    const int h = PgHeadNo[idx], c = PgGHeadNo[idx], n = PgDetailNo[idx];
    // PgInt is the number printed on page PgSta: with 5 and 2, page 2 prints 5 and page 3 prints
    // 6. Earlier pages leave the labels alone.
    if (MisPageNumber >= PgSta) {
        const QString p = QString::number(PgInt + MisPageNumber - PgSta);
        QString text;
        if (PgPat == 0) text = p;
        else if (PgPat == 1) text = u"("_s + p + u")"_s;
        else if (PgPat == 2) text = u"-"_s + p + u"-"_s;
        // The number goes into head, row and foot bands at once, so PrintPageFoot need not set it.
        // A pattern outside 0 to 2 writes nothing.
        if (PgPat >= 0 && PgPat <= 2)
            for (int band = 1; band <= 3; ++band)
                for (int digit = 1; digit <= 2; ++digit) setLabel(band * 10 + digit, 2, text);
    }
    if (Tag != RunState::Running || !myCanvas) return;
    // Band numbers are brought into 1 to 7 before they index the height tables.
    const auto at = [](int v) { return size_t(std::clamp(v, 1, 7)); };
    const int left = TenthMmToDotX(PPIX, Qr0_Page_LeftMargin) - PhyOffX;
    const int top = TenthMmToDotY(PPIY, y) - PhyOffY;
    // The clip starts at the left margin and is as high as the head and its C band together, so
    // neither can draw into the rows below.
    myCanvas->setClip(QRect(left, top, std::max(PhyW - left, 0),
                            TenthMmToDotY(PPIY, PgHHeight[at(h)] + PgCHeight[at(c)])));
    myCanvas->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    DrawMyBand(QrParent::Band1, 1, int16_t(h), y);
    myCanvas->clearClip();
    int yC = y;
    if (MisPageNumber > 1 && !UseGHead[idx])
        yC = RoundOff(double(PgHHeight[idx]) - PgHHeight[at(c)] + Qr0_Page_TopMargin);
    DrawMyBand(QrParent::Band1, 4, int16_t(c), yC);
    FillLineGrid(2, int16_t(n), y);
}

void TFrmQr7::blankRow() {
    // The labels are gathered once and kept, since every row blanks the same ones.
    if (!mRowsIndexed) {
        mRowsIndexed = true;
        for (const QrControl& c : Children(QrParent::Band2))
            if (c.kind == QrKind::Label && c.label &&
                c.label->Name.startsWith(u"KPr2"_s, Qt::CaseInsensitive))
                mRowLabels.push_back(c.label);
    }
    // Values a file does not have leave their label untouched later, so without this the previous
    // file's text would be printed again.
    for (TQELabelEx* l : mRowLabels) l->SetCaption(u" "_s);
}

void TFrmQr7::setGridTexts(int d) {
    const int bp = 20 + d;
    setLabel(bp, 161, mList.GetCellByLogical(hcFileName, PrtRow));
    const QString folder = folderWithoutSlash(mList.GetCellByLogical(hcFolder, PrtRow).trimmed());
    const QString root = folderWithoutSlash(mList.RootPath.trimmed());
    // A file directly in the root folder leaves the folder label blank.
    if (folder == root) return;
    // Below the root only the rest of the path is shown: with root /data/est, the folder
    // /data/est/2024 prints 2024. The added slash keeps /data/est2 from matching; such folders
    // print in full.
    setLabel(bp, 159, folder.startsWith(root + u'/') ? folder.mid(root.size() + 1) : folder);
}

// Used for rows marked as damaged: the file is not opened, just its name and folder appear, and
// nothing is added to the totals.
void TFrmQr7::SetGridRowLabels(int d) {
    blankRow();
    setGridTexts(d);
}

void TFrmQr7::completeOldHeader() {
    TFrmDbm& dbm = Dbm();
    db::Table& ken = dbm.TblKen;
    // Works on the current record of TblKen, so readRow must have located the list key first.
    ken.Edit();
    for (int i = 0; i < ken.FieldCount(); ++i) {
        db::Field& f = ken.Fields(i);
        const db::FieldType t = f.DataType();
        const bool numeric = t == db::FieldType::Short || t == db::FieldType::LongInt ||
                             t == db::FieldType::Number || t == db::FieldType::Money;
        // Numeric fields that hold nothing become 0, but the two colour fields stay null, so for
        // them unset and 0 can still be told apart.
        if (numeric && f.IsNull() && f.FieldName() != u"fPrtColor1"_s &&
            f.FieldName() != u"fPrtColor2"_s)
            f.SetAsInteger(0);
    }
    ken.Post();
    db::Table& mem = dbm.TblMem;
    if (mem.Locate(u"fMisNo"_s, {ListKey()})) {
        mem.Edit();
        mem.FieldByName(u"fPage"_s).SetAsInteger(0);
        mem.Post();
    }
}

void TFrmQr7::readRow(int d) {
    TFrmDbm& dbm = Dbm();
    // The guard lives until the method returns, so the records last while SetEstimateLabels reads
    // them and are gone before the next file is loaded under the same key.
    const auto rows = dropListRowsOnExit(dbm);
    const QString path = mList.GetFullPathFromRow(PrtRow);
    const int result = formats::ReaderFormatFor(path).reader(path, ListKey(), nullptr);
    // A result below 100 ends here, and the row keeps the blanks PrintRow gave it. Results from
    // 100 to 699 go through completeOldHeader first, and those from 700 on are used as read.
    if (result < 100) return;
    if (!dbm.TblKen.Locate(u"fMisNo"_s, {ListKey()})) return;
    if (result < 700) completeOldHeader();
    SetEstimateLabels(d);
}

// Needs TblKen on the header of the file just read. It must run once per file, because every call
// adds to the totals.
void TFrmQr7::SetEstimateLabels(int d) {
    TFrmDbm& dbm = Dbm();
    db::Table& ken = dbm.TblKen;
    blankRow();
    setGridTexts(d);
    SetHeadLabels(*this, RepKind, rKin0, true, 2);

    const int bp = 20 + d;
    const auto value = [&](const QString& field) { return LineFieldValue(ken, field); };
    const HeaderAmounts h = ReadHeaderAmounts(ken);
    const TaxAmounts t = HeaderTax(h);
    const Currency net = t.net, gross = t.gross;
    // A row of an unknown tax processing lists the tax it stores.
    const Currency tax = IsKnownTaxProcessing(h.zSyori) ? t.tax : h.zei;
    const Currency sum = LinesAmount(h);
    const Currency cost = value(u"fGenka"_s);
    // These sums are added whether or not the layout has a label for them, since the foot may
    // print them on its own.
    wgMKin += sum;
    wgGKin += cost;
    wgZBKin += net;
    wgZKKin += gross;
    wgZei += tax;

    static const char16_t* const kPHyo[] = {u"見積", u"請求", u"その他"};
    static const char16_t* const kJyuKu[] = {u"未定", u"受注", u"失注", u"請求前", u"請求済"};
    const int pHyo = codeOf(ken, u"fPHyo"_s), jyuKu = codeOf(ken, u"fJyuKu"_s);
    // The stored codes count from 1, so code 2 takes the second text; 0 or an unknown code leaves
    // the blank.
    if (pHyo >= 1 && pHyo <= 3) setLabel(bp, 163, QString::fromUtf16(kPHyo[pHyo - 1]));
    if (jyuKu >= 1 && jyuKu <= 5) setLabel(bp, 162, QString::fromUtf16(kJyuKu[jyuKu - 1]));
    setLabel(bp, 44, amount(cost));

    // Ties the two label codes, the two header fields and the two totals of a class together, so
    // adding a class takes one line here plus its entries in SetTotalLabels.
    struct ClassAmount {
        int kinCode, genCode;
        const char16_t *kin, *gen;
        Currency *kinTotal, *genTotal;
    };
    const ClassAmount classes[] = {
        {54, 55, u"fZai", u"fZGen", &wgMZai, &wgGZai},
        {56, 57, u"fRKin", u"fRGen", &wgMRou, &wgGRou},
        {58, 59, u"fKKin", u"fKGen", &wgMKei, &wgGKei},
        {64, 65, u"fTa0Kin", u"fTa0Gen", &wgMTa0, &wgGTa0},
        {60, 61, u"fTa1Kin", u"fTa1Gen", &wgMTa1, &wgGTa1},
        {62, 63, u"fTa2Kin", u"fTa2Gen", &wgMTa2, &wgGTa2},
        {347, 348, u"fTa3Kin", u"fTa3Gen", &wgMTa3, &wgGTa3},
        {349, 350, u"fTa4Kin", u"fTa4Gen", &wgMTa4, &wgGTa4},
    };
    for (const ClassAmount& c : classes) {
        const Currency kin = value(QString::fromUtf16(c.kin));
        const Currency gen = value(QString::fromUtf16(c.gen));
        setLabel(bp, c.kinCode, amount(kin));
        setLabel(bp, c.genCode, amount(gen));
        *c.kinTotal += kin;
        *c.genTotal += gen;
    }
    setLabel(bp, 53, amount(net - cost));
    // A net amount of 0 has no margin and would divide by zero, so the label stays blank. With net
    // 1000 and cost 750 the profit is 250 and the rate 25.0.
    if (net.raw() != 0)
        setLabel(bp, 49,
                 FormatFloat(u"0.0;;#"_s, (net - cost).toDouble() / net.toDouble() * 100.0));
    setLabel(bp, 23, ListFieldText(ken, u"fMemo"_s));
    setLabel(bp, 18, ListFieldText(ken, u"fBikou"_s));
    const Currency zenSei = value(u"fZenSei"_s), nyukin = value(u"fNyukin"_s);
    setLabel(bp, 296, amount(zenSei));
    setLabel(bp, 297, amount(nyukin));
    // The open balance and the new total: 500 billed before and 300 paid leave 200, and with a
    // gross of 1100 the next label shows 1300.
    setLabel(bp, 307, amount(zenSei - nyukin));
    setLabel(bp, 298, amount(zenSei - nyukin + gross));
    wgZenSei += zenSei;
    wgNyukin += nyukin;
}

void TFrmQr7::PrintRow(int y) {
    const int d = detailDigit();
    blankRow();
    // Past the last grid row only the blank band is drawn, which fills up the page.
    if (PrtRow < mList.GridRowCount()) {
        if (!mList.GetCellByLogical(hcDamaged, PrtRow).isEmpty()) SetGridRowLabels(d);
        else readRow(d);
    }
    if (Tag != RunState::Running || !myCanvas) return;
    const int left = TenthMmToDotX(PPIX, Qr0_Page_LeftMargin) - PhyOffX;
    const int top = TenthMmToDotY(PPIY, y) - PhyOffY;
    myCanvas->setClip(
        QRect(left, top, std::max(PhyW - left, 0), TenthMmToDotY(PPIY, GyoHeight) + 2));
    myCanvas->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    DrawMyBand(QrParent::Band2, 2, int16_t(d), y);
    myCanvas->clearClip();
}

void TFrmQr7::SetTotalLabels(int f) {
    const int bp = 30 + f;
    // Grid row 0 is not an estimate, as the run starts at row 1, so it is taken off the count.
    setLabel(bp, 160, QString::number(mList.GridRowCount() - 1));
    const std::pair<int, const Currency*> totals[] = {
        {103, &wgMKin}, {104, &wgGKin}, {111, &wgMZai}, {112, &wgGZai}, {113, &wgMRou},
        {114, &wgGRou}, {115, &wgMKei}, {116, &wgGKei}, {117, &wgMTa1}, {118, &wgGTa1},
        {119, &wgMTa2}, {120, &wgGTa2}, {121, &wgMTa0}, {122, &wgGTa0}, {343, &wgMTa3},
        {344, &wgGTa3}, {345, &wgMTa4}, {346, &wgGTa4}, {166, &wgZBKin}, {167, &wgZei},
        {168, &wgZKKin}, {309, &wgZenSei}, {310, &wgNyukin},
    };
    // The pointers are read here, when the foot is filled, so each foot gets the current sums.
    for (const auto& [code, total] : totals) setLabel(bp, code, amount(*total));
    const Currency profit = wgZBKin - wgGKin;
    setLabel(bp, 105, amount(profit));
    // The rate is worked out from the summed amounts and is not an average of the files' rates:
    // 100 of 1000 and 300 of 1000 give 400 of 2000, or 20.0.
    if (wgZBKin.raw() != 0)
        setLabel(bp, 106,
                 FormatFloat(u"0.0;;#"_s, profit.toDouble() / wgZBKin.toDouble() * 100.0));
    setLabel(bp, 311, amount(wgZenSei - wgNyukin));
    setLabel(bp, 312, amount(wgZenSei - wgNyukin + wgZKKin));
}

// Every page foot prints totals, and they cover all files read up to that page, not just those on
// it.
void TFrmQr7::PrintPageFoot(int y) {
    SetTotalLabels(MisPageNumber != 1 && Page2Flg && Pg2FFlg ? 2 : 1);
    if (Tag != RunState::Running || !myCanvas) return;
    const int left = TenthMmToDotX(PPIX, Qr0_Page_LeftMargin) - PhyOffX;
    const int top = TenthMmToDotY(PPIY, y) - PhyOffY;
    myCanvas->setClip(QRect(left, top, std::max(PhyW - left, 0), std::max(PhyH - top, 0)));
    myCanvas->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    DrawMyBand(QrParent::Band2, 3, int16_t(MisPageNumber > 1 && Pg2FFlg ? 2 : 1), y);
    myCanvas->clearClip();
}

void TFrmQr7::PrintMyReport(PrintCanvas& canvas) {
    // The tables each row reads, writes and looks up stay open for the run.
    TFrmDbm& dbm = Dbm();
    const db::TableScope ken(dbm.TblKen, {}), mei(dbm.TblMei), kbn(dbm.TblKbn), mem(dbm.TblMem),
        log(dbm.TblMLog), rep(dbm.TblRep), drv(dbm.TblDrv), sya(dbm.TblSya);
    // A run that failed earlier leaves nothing to this one.
    dbm.DeleteMitsumoriFile(ListKey());
    // Declared after the table scopes and so destroyed before them: the last deletion still finds
    // the tables open.
    const auto rows = dropListRowsOnExit(dbm);
    BeginOutput(canvas);
    canvas.setBrush(QBrush(Qt::white));
    canvas.fillRect(QRect(0, 0, PhyW, PhyH));
    // PrtRow begins at 1 to pass over grid row 0. LayoutNo is 1 for the first page and 2 for all
    // that follow.
    MisPageNumber = PrtPageNumber = PrtRow = LayoutNo = 1;
    LCnt = 1;
    Tag = RunState::Running;
    auto poll = [this] {
        if (ProcessEvents) ProcessEvents();
    };
    auto running = [&] { return Tag == RunState::Running && !canvas.aborted(); };
    const int top = RoundOff(Qr0_Page_TopMargin);
    const int rowCount = mList.GridRowCount();
    // A list without rows still prints its first page: head, empty rows and foot.
    while ((PrtRow < rowCount || MisPageNumber == 1) && running()) {
        poll();
        // The callback in poll can cancel the run, so the state is tested again before anything is
        // drawn.
        if (!running() || rangeStop()) break;
        if (MisPageNumber > 1) newPageIfFed();
        PrintPageHead(top);
        const size_t L = size_t(std::clamp(LayoutNo, 1, 7));
        const int lines = PgGyo[L];
        if (lines <= 0) break;  // refused before the run; this keeps a stray one from looping
        int y = top + PgHHeight[L] + PgCHeight[L];
        const int step = PgDHeight[size_t(std::clamp(int(PgDetailNo[L]), 1, 7))];
        LCnt = 1;
        while (LCnt <= lines && running()) {
            poll();
            if (!running()) break;
            // A name that is not listed moves only PrtRow; the line count and y stay, so no gap
            // appears on the page.
            if (PrtRow < rowCount && !isListedFile(mList.GetCellByLogical(hcFileName, PrtRow))) {
                ++PrtRow;
                continue;
            }
            PrintRow(y);
            y += step;
            ++LCnt;
            // PrtRow also runs on past the last file while the page is being filled; the outer
            // loop then ends, as it is no longer below rowCount.
            ++PrtRow;
        }
        PrintPageFoot(y);
        PrintLineGrid(int16_t(LayoutNo));
        PrintMeisaiGrid(int16_t(LayoutNo));
        ++MisPageNumber;
        ++PrtPageNumber;
        LayoutNo = 2;
    }
    // A cancelled run ends without EndOutput. The guard and the scopes still clean up on this way
    // out, as they do when the error below is raised.
    if (Tag == RunState::Cancelled) return;
    if (!EndOutput()) throw AppError(u"印刷の出力に失敗しました"_s);
}

}  // namespace qe
