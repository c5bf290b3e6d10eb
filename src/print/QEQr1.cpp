/*
 * Prints the estimate report item by item and page by page. PrintMyReport drives it: SelectNextKou
 * moves TblKbn to an item and ranges TblMei on its lines, PrintHeadBand opens a page,
 * PrintMeisaiRow fills and draws one row, and PrintFootBand closes the page with the totals. Texts
 * reach the layout through label indexes built from the label names. The totals, the page counters
 * and ZenYoFlg carry state between these steps, so their order matters. Derived reports change the
 * walk through its virtual steps.
 */
#include "print/QEQr1.h"

#include <algorithm>
#include <iterator>

#include "data/CalcFields.h"
#include "data/DrvSettings.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "platform/DateTime.h"
#include "platform/Era.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

size_t headingDigit(int d) {
    return d >= 1 && d <= 7 ? size_t(d) : size_t(1);
}

// Column headings of the print heading record by label code.
struct HeadingField {
    int code;
    const char16_t* field;
};
// The order counts: putColumnHeadings takes entries from the front up to its count, so an entry
// inserted early shifts what a smaller count covers.
constexpr HeadingField kHeadings[] = {
    {133, u"fGyoM"},    {134, u"fHBanM"},   {135, u"fHinM"},    {136, u"fSuM"},
    {137, u"fTaniM"},   {138, u"fTanM"},    {139, u"fKinM"},    {140, u"fBiM"},
    {294, u"fImgM"},    {308, u"fYMDM"},    {314, u"fKaMeiM"},  {315, u"fURLM"},
    {316, u"fExpCD1M"}, {317, u"fExpCD2M"}, {318, u"fBi2M"},    {181, u"fHin2M"},
    {324, u"fHin3M"},   {331, u"fTeiTanM"}, {332, u"fTeiKinM"},
};

QString textOf(db::Table& t, const QString& field) {
    db::Field* f = t.FindField(field);
    return f && !f->IsNull() ? f->AsString() : QString();
}

}  // namespace

TFrmQr1::TFrmQr1(TFrmDbm& dbm, QObject* parent) : TFrmQr0(dbm, u"FrmQr1"_s, parent) {
    if (dbm.TblKbn.Active() && !dbm.TblKbn.Eof()) SelectPrintHeading();
}

TFrmQr1::TFrmQr1(TFrmDbm& dbm, const QString& formName, QObject* parent)
    : TFrmQr0(dbm, formName, parent) {}

// Rows share the same label objects, so whatever a line does not fill would otherwise still show
// the row before.
void TFrmQr1::blankRowLabels() {
    detailLabels(21);  // lists the row labels on first use
    for (TQELabelEx* l : mRowLabels) l->SetCaption(u" "_s);
    for (TQEImageEx* i : mRowImages) i->Picture = QImage();
}

void TFrmQr1::putItemName(const DetailLabels& labels, const QString& mei) {
    TQELabelEx* name = labels.at(26);
    if (!name) return;
    // The Tag keeps the layout's alignment, restored here because a grouped name on an earlier row
    // may have left the label at Left.
    name->SetAlignment(QEAlign(name->Tag));
    TQELabelEx* spec = labels.at(150);
    TQELabelEx* spec2 = labels.at(323);
    ItemNameParts parts = SplitItemName(mei, spec, spec2, HinUBFlg);
    if (spec && !parts.spec.isEmpty()) spec->SetCaption(parts.spec);
    if (spec2 && !parts.spec2.isEmpty()) spec2->SetCaption(parts.spec2);
    if (GroupRepeatedName(parts.name, oldfMei, GrpMeiFlg, rRepStr)) name->SetAlignment(QEAlign::Left);
    name->SetCaption(parts.name);
}

db::Table* TFrmQr1::LineCursor() {
    return mHasLineCursor ? TFrmQr0::LineCursor() : nullptr;
}

bool TFrmQr1::printsItem(int kouNo, bool hasLines) {
    return kouNo == 0 || hasLines;
}

// consumed starts at 1 and counts the empty rows that fill a page too. With 25 lines and 12 rows a
// page it is 13, 25 and 37 after each page: 25 > 25 is false, so a third page follows, and 37 ends
// the item. Item 0 passes at 1, so it gets a page even without lines.
bool TFrmQr1::itemLinesDone(int consumed) {
    return !(mKouNo == 0 && consumed == 1) && consumed > mLineCount;
}

void TFrmQr1::nextLine(int& consumed) {
    db::Table& mei = Dbm().TblMei;
    if (!mei.Eof()) mei.Next();
    ++consumed;
}

void TFrmQr1::nextItem() {
    Dbm().TblKbn.Next();
}

TFrmQr1::~TFrmQr1() = default;

// The labels of band × 10 + page, indexed on first use; the first call also lists the row
// labels and pictures that every row blanks.
const TFrmQr1::DetailLabels& TFrmQr1::detailLabels(int bandPage) {
    const int slot = bandPage;
    static const DetailLabels kNone;
    if (slot < 11 || slot > 47) return kNone;
    if (!mRowsIndexed) {
        mRowsIndexed = true;
        mRowLabels.clear();
        mRowImages.clear();
        for (QrParent p : {QrParent::Band1, QrParent::Band2})
            for (const QrControl& c : Children(p)) {
                if (c.kind == QrKind::Image && c.image && c.image->Name.size() == 8 &&
                    c.image->Name.startsWith(u"IPr2"_s, Qt::CaseInsensitive) &&
                    c.image->Name.endsWith(u"293"_s))
                    mRowImages.push_back(c.image);
                if (c.kind != QrKind::Label || !c.label) continue;
                if (c.label->Name.startsWith(u"KPr2"_s, Qt::CaseInsensitive))
                    mRowLabels.push_back(c.label);
            }
    }
    // Eight digits per band: slot (band, page) → index band * 8 + page.
    const int band = slot / 10, page = slot % 10;
    // Slots such as 20 or 28 pass the first test but have no page digit from 1 to 7. Unchecked, 28
    // would map to index 24, which belongs to band 3.
    if (band < 1 || band > 4 || page < 1 || page > 7) return kNone;
    // Each entry is built once and stays on the heap, so references handed out remain valid while
    // other slots are filled.
    std::unique_ptr<DetailLabels>& cache = mBandLabels[size_t(band * 8 + page)];
    if (cache) return *cache;
    cache = std::make_unique<DetailLabels>();
    // A name is KPr, two slot digits and a three-digit code: KPr21026 is band 2, page 1, code 26.
    // A ninth character C is accepted for codes 29 and 30, as in KPr21029C; other longer names are
    // ignored.
    const QString prefix = u"KPr"_s + QString::number(slot);
    for (QrParent p : {QrParent::Band1, QrParent::Band2})
        for (const QrControl& c : Children(p)) {
            if (c.kind != QrKind::Label || !c.label) continue;
            const QString& n = c.label->Name;
            if (!n.startsWith(prefix, Qt::CaseInsensitive) || n.size() < 8) continue;
            bool ok = false;
            const int code = n.mid(5, 3).toInt(&ok);
            if (!ok || code < 0 || code >= int(cache->byCode.size())) continue;
            if (n.size() == 8)
                cache->byCode[size_t(code)] = c.label;
            else if (n.size() == 9 && n[8].toUpper() == u'C' && code == 29)
                cache->tanStr = c.label;
            else if (n.size() == 9 && n[8].toUpper() == u'C' && code == 30)
                cache->kinStr = c.label;
        }
    if (band == 2) cache->image = FindImage(u"IPr2"_s + QString::number(page) + u"293"_s);
    return *cache;
}

// Does nothing when the layout lacks the label, so callers can write to all bands and pages
// without asking.
void TFrmQr1::setLabel(int bandPage, int code, const QString& text) {
    if (TQELabelEx* l = detailLabels(bandPage).at(code)) l->SetCaption(text);
}

int TFrmQr1::headY() const {
    return RoundOff(Qr0_Page_TopMargin);
}

int TFrmQr1::currentKouNo() {
    db::Field* f = Dbm().TblKbn.FindField(u"fKouNo"_s);
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

// A last page of 0 means no limit. PrtPageNumber already names the page about to start, so a limit
// of 3 lets page 3 finish and stops at 4.
bool TFrmQr1::rangeStop() const {
    return !PrevFlg && Qr0_PrinterSettings_LastPage != 0 &&
           PrtPageNumber > Qr0_PrinterSettings_LastPage;
}

// The first sheet is already open, so the first page of the range needs no feed. With FirstPage 3,
// pages 2 and 3 skip the call and page 4 makes it.
void TFrmQr1::newPageIfFed() {
    // Pages before the range are computed but neither drawn nor fed.
    if (PrevFlg || Qr0_PrinterSettings_FirstPage == 0 ||
        PrtPageNumber > Qr0_PrinterSettings_FirstPage)
        PrintNewPage();
}

void TFrmQr1::CheckPatternRows(const QString& fileName) {
    // Pattern 2 is tested up front because items without a valid fLayout fall back to it and item
    // 0 continues on it, so the loop can skip item 0.
    bool empty = PgGyo[2] <= 0;
    db::Table& kbn = Dbm().TblKbn;
    if (!empty && kbn.Active()) {
        // The scan moves TblKbn, so its position is restored before either outcome, the return or
        // the throw.
        const db::Bookmark at = kbn.GetBookmark();
        for (kbn.First(); !kbn.Eof() && !empty; kbn.Next()) {
            if (currentKouNo() == 0) continue;
            const int l = itemLayout();
            if (l >= 3 && PgGyo[size_t(l)] <= 0) empty = true;
        }
        if (kbn.BookmarkValid(at)) kbn.GotoBookmark(at);
    }
    if (!empty) return;
    Msg::warning(u"\r\n明細の行数が0のページがあるため印刷できません\r\n"_s + fileName);
    throw SilentAbort{};
}

// The item's own fPNo wins when TblPrh has that key. Otherwise the key is 98 if the first line
// holds a link code, or if item 0 has no lines and fYusen is 1, and 99 in other cases. ReadPrhFlg
// tells the head and foot steps whether a row was found. TblMei may be moved to its first line.
void TFrmQr1::SelectPrintHeading() {
    TFrmDbm& d = Dbm();
    db::Table& prh = d.TblPrh;
    if (!prh.Active()) prh.Open();
    ReadPrhFlg = false;
    db::Field* pNoField = d.TblKbn.Active() ? d.TblKbn.FindField(u"fPNo"_s) : nullptr;
    const int pNo = pNoField && !pNoField->IsNull() ? pNoField->AsInteger() : 0;
    if (pNo != 0 && prh.FindKey({pNo})) {
        ReadPrhFlg = true;
        return;
    }
    int code = 99;
    db::Table& mei = d.TblMei;
    const bool hasLines = mei.Active() && !mei.IsEmpty();
    if (hasLines) {
        // The first line of the item's range.
        mei.First();
        if (IsLinkCode(textOf(mei, u"fHinCD"_s))) code = 98;
    } else if (mKouNo == 0) {
        const QVariant yusen =
            DrvValue([&d](const QString& f) { return d.SettingsField(f); }, u"fYusen"_s);
        if (yusen.toString().trimmed() == u"1"_s) code = 98;
    }
    ReadPrhFlg = prh.FindKey({code});
}

bool TFrmQr1::SelectNextKou() {
    wGoukei = wRuikei = wTGoukei = wTRuikei = Currency();
    LCnt = 0;
    ZenYoFlg = false;
    // The cover sheet takes a turn of its own and leaves TblKbn where it is, so the next call
    // enters the first item.
    if (HyosiSW) {
        LayoutNo = 1;
        return true;
    }
    // Item 0 starts on layout 1 only when it opens the report; after a cover sheet the page is
    // already 2 and it starts on layout 2.
    if (!enterNextItem(MisPageNumber > 1 ? 2 : 1)) return false;
    SelectPrintHeading();
    Dbm().TblMei.First();
    return true;
}

int TFrmQr1::itemLayout() {
    db::Field* f = Dbm().TblKbn.FindField(u"fLayout"_s);
    const int l = f && !f->IsNull() ? f->AsInteger() : 0;
    return l >= 1 && l <= 7 ? l : 2;
}

bool TFrmQr1::enterNextItem(int item0Layout) {
    TFrmDbm& d = Dbm();
    db::Table& kbn = d.TblKbn;
    db::Table& mei = d.TblMei;
    if (!mei.Active()) mei.Open();
    // The range below is given by estimate and item number, so it needs the primary key order and
    // no secondary index.
    if (!mei.IndexName().isEmpty()) mei.SetIndexName(QString());
    for (; !kbn.Eof(); kbn.Next()) {
        mKouNo = currentKouNo();
        mei.SetRange({mMisNo, mKouNo}, {mMisNo, mKouNo});
        if (printsItem(mKouNo, !mei.IsEmpty())) break;
    }
    if (kbn.Eof()) return false;
    mLineCount = mei.RecordCount();
    LayoutNo = mKouNo == 0 ? item0Layout : itemLayout();
    GyoHeight = PgDHeight[headingDigit(PgDetailNo[headingDigit(LayoutNo)])];
    if (mKouNo != 0) {
        // The link line that names the item gives the name of code 035.
        QString name;
        // The link line can belong to another item, so the range is lifted for the search and set
        // again afterwards. For item 5 it looks for a line whose fHinCD is 5; if there is none,
        // the name is empty and code 035 is cleared.
        mei.CancelRange();
        if (mei.Locate(u"fMisNo;fHinCD"_s, {mMisNo, QString::number(mKouNo)}))
            name = textOf(mei, u"fMei"_s);
        for (int b = 1; b <= 3; ++b)
            for (int p = 1; p <= 7; ++p) setLabel(b * 10 + p, 35, name);
        mei.SetRange({mMisNo, mKouNo}, {mMisNo, mKouNo});
    }
    mei.First();
    return true;
}

// With PgSta 3 and PgInt 1, page 3 shows 1 and page 4 shows 2. Before PgSta, or with a PgPat other
// than 0 to 2, the labels keep their captions.
void TFrmQr1::putPageNumber(int lastDigit) {
    if (MisPageNumber < PgSta) return;
    const QString n = QString::number(MisPageNumber + PgInt - PgSta);
    QString page;
    switch (PgPat) {
        case 0:
            page = n;
            break;
        case 1:
            page = u"("_s + n + u")"_s;
            break;
        case 2:
            page = u"-"_s + n + u"-"_s;
            break;
        default:
            return;
    }
    for (int b = 1; b <= 3; ++b)
        for (int p = 1; p <= lastDigit; ++p) setLabel(b * 10 + p, 2, page);
}

void TFrmQr1::drawHeadBands(int y, int L, int clipLeft, bool headGrid) {
    const int H = PgHeadNo[size_t(L)], C = PgGHeadNo[size_t(L)];
    clipTo(clipLeft, y, PgHHeight[headingDigit(H)] + PgCHeight[headingDigit(C)], false);
    if (headGrid) FillLineGrid(1, int16_t(H), y);
    DrawMyBand2(QrParent::Band1, 1, int16_t(H), y);
    // Later pages without a C band of their own put it at the foot of the head band.
    const int yC = MisPageNumber <= 1 || UseGHead[size_t(L)]
                       ? y
                       : RoundOff(double(PgHHeight[size_t(L)]) + Qr0_Page_TopMargin -
                                  PgHHeight[headingDigit(C)]);
    DrawMyBand2(QrParent::Band1, 4, int16_t(C), yC);
    myCanvas->clearClip();
    FillLineGrid(2, PgDetailNo[size_t(L)], y);
}

void TFrmQr1::endPage() {
    PrintLineGrid(1);
    PrintMeisaiGrid(1);
    ++MisPageNumber;
    ++PrtPageNumber;
}

void TFrmQr1::startPages(PrintCanvas& canvas) {
    BeginOutput(canvas);
    canvas.setBrush(QBrush(Qt::white));
    canvas.fillRect(QRect(0, 0, PhyW, PhyH));
    MisPageNumber = PrtPageNumber = 1;
    oldfMei = kNoName;
    Tag = RunState::Running;
}

// Positions in tenths of a millimetre become dots, less the physical offset. With toBottom the
// height is ignored, which is why the foot band can pass 0. Edges that cross give an empty
// rectangle, not a negative size.
void TFrmQr1::clipTo(int leftTenthMm, int y, int heightTenthMm, bool toBottom) {
    const int left = TenthMmToDotX(PPIX, leftTenthMm) - PhyOffX;
    const int top = TenthMmToDotY(PPIY, y) - PhyOffY;
    const int right = PhyW - PhyOffX;
    const int bottom = toBottom ? PhyH - PhyOffY : top + TenthMmToDotY(PPIY, heightTenthMm);
    myCanvas->setClip(QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0)));
}

void TFrmQr1::PrintHeadBand(int y) {
    // Name grouping and the page totals start over on each page; the running totals go on until
    // SelectNextKou clears them.
    oldfMei = kNoName;
    wGoukei = wTGoukei = Currency();
    const int L = EffectivePattern();
    const int H = PgHeadNo[size_t(L)];
    // The first page keeps the title as it stands. Later pages take it from the source HeadSW
    // selects; source 3 without a heading row changes nothing.
    if (MisPageNumber >= 2) {
        QString title;
        bool set = true;
        switch (HeadSW) {
            case 1:
                title = gTitle2;
                break;
            case 2:
                title = textOf(Dbm().TblKen, u"fHyodai"_s);
                break;
            case 3:
                set = ReadPrhFlg;
                if (set) title = textOf(Dbm().TblPrh, u"fHyoM"_s);
                break;
            default:
                set = false;
        }
        if (set) setLabel(10 + H, 0, title);
    }
    putPageNumber(7);
    if (ReadPrhFlg) putColumnHeadings(L, std::size(kHeadings));
    if (Tag != RunState::Running || !myCanvas) return;
    drawHeadBands(y, L, int(Qr0_Page_LeftMargin) - 10, true);
}

void TFrmQr1::putColumnHeadings(int L, size_t count) {
    db::Table& prh = Dbm().TblPrh;
    const int H = PgHeadNo[size_t(L)], C = PgGHeadNo[size_t(L)];
    for (size_t i = 0; i < std::min(count, std::size(kHeadings)); ++i) {
        const QString text = textOf(prh, QString::fromUtf16(kHeadings[i].field));
        // A heading label may sit in the head band or the C band, so both are written. An empty
        // field clears the caption.
        setLabel(10 + H, kHeadings[i].code, text);
        setLabel(40 + C, kHeadings[i].code, text);
    }
}

// Fills one row from the line TblMei stands on and adds its amounts to the totals, so it must run
// once per line: a second call would count the line twice. True means a carry-over row was filled
// instead and the line is still waiting. Past the last line the row stays blank.
bool TFrmQr1::SetMeisaiLabels() {
    const int L = EffectivePattern();
    const int D = PgDetailNo[size_t(L)];
    const int bp = 20 + D;
    const DetailLabels& labels = detailLabels(bp);
    blankRowLabels();

    db::Table& mei = Dbm().TblMei;
    const bool line = mei.Active() && !mei.Eof();
    const QString fa = rKin0 ? u"#"_s : u"0"_s;
    const QString fr = rKin0 ? u"#"_s : u"#0"_s;
    auto put = [&](int code, const QString& text) {
        if (TQELabelEx* l = labels.at(code)) l->SetCaption(text);
    };
    // The carry-over row needs a line still to come and a name label for rZenM1. After lines of
    // 100 and 50 on the page before, it shows 150.
    if (line && !rZenM1.isEmpty() && ZenYoFlg && labels.at(26)) {
        put(26, rZenM1);
        put(30, FormatFloat(fa, wRuikei.toDouble()));
        put(326, FormatFloat(fa, wTRuikei.toDouble()));
        return true;
    }
    if (!line) return false;

    auto value = [&](const char16_t* f) { return LineFieldValue(mei, FieldLiteral(f)); };
    auto text = [&](const char16_t* f) { return textOf(mei, FieldLiteral(f)); };
    const int K = int(value(u"fGyoKu").toDouble());
    const bool taxIncluded = textOf(Dbm().TblKen, u"fZSyori"_s).trimmed() == u"3"_s;
    // With fZSyori 3 the amount comes from fSouKin instead of fKin. The same value goes into the
    // totals, so column and foot agree.
    const Currency A = taxIncluded ? value(u"fSouKin") : value(u"fKin");
    const Currency teiKin = value(u"fTeiKin");
    const bool silentComment = K == kGyoChuki && value(u"fMSu").raw() == 0;
    QDate date;
    if (db::Field* f = mei.FindField(u"fDate"_s); f && !f->IsNull())
        date = dateFromTDateTime(f->AsDateTime());

    if (date.isValid()) put(299, FormatDatePattern(YMDFormat1, date));
    put(24, text(u"fGyoNo"));
    put(25, text(u"fHinban"));
    putItemName(labels, text(u"fMei"));
    const bool quantityKind = K <= 3 || K == kGyoChuki || K == kGyoTanStr;
    if (quantityKind && !silentComment && labels.at(27))
        SetQuantityLabel(*this, bp, 27, rSyousu, rSyo0, rSu0);
    if (quantityKind) put(28, text(u"fTani"));
    if ((K <= 3 || K == kGyoChuki) && !silentComment) {
        const int taxMode = taxIncluded ? 3 : 0;
        if (labels.at(29)) SetPriceLabel(*this, bp, 29, rSyousu, taxMode, rSyo0, rSu1, rTan0);
        if (labels.at(325)) SetPriceLabel(*this, bp, 325, rSyousu, taxMode, rSyo0, rSu1, rTan0);
    }
    if (K < kGyoTanStr || K == kGyoNyukin) {
        const bool blank = K == kGyoChuki && A.raw() == 0;
        put(30, blank ? u" "_s : FormatFloat(fa, A.toDouble()));
        put(326, K == kGyoChuki && teiKin.raw() == 0 ? u" "_s : FormatFloat(fa, teiKin.toDouble()));
    }
    put(31, text(u"fBikou"));
    if (K == kGyoTanStr) {
        if (labels.tanStr) labels.tanStr->SetCaption(text(u"fTanStr"));
        if (labels.kinStr) labels.kinStr->SetCaption(text(u"fKinStr"));
    }
    if (TQELabelEx* hat = labels.at(143)) {
        db::Table& t = Dbm().TblHat;
        if (!t.Active()) t.Open();
        const QString cd = text(u"fHatCD");
        if (!cd.isEmpty() && t.Locate(u"fCD"_s, {cd.toInt()})) hat->SetCaption(textOf(t, u"fMei"_s));
    }
    put(76, FormatFloat(fr, value(u"fRitsu1").toDouble()));
    put(78, FormatFloat(fr, value(u"fRitsu2").toDouble()));
    if (labels.image && labels.at(293)) {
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
    put(313, text(u"fBikou2"));
    put(290, text(u"fKake1"));
    put(291, text(u"fKaMei0"));
    put(306, text(u"fURL"));
    put(177, text(u"fExpCD1"));
    put(301, text(u"fExpCD2"));

    // The sums follow the engine's item total, so the foot equals the link line.
    if (IsSummedKind(K) && sumsLine()) {
        wGoukei += A;
        wRuikei += A;
        wTGoukei += teiKin;
        wTRuikei += teiKin;
    }
    return false;
}

bool TFrmQr1::PrintMeisaiRow(int y) {
    const bool carry = SetMeisaiLabels();
    if (myCanvas) myCanvas->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    const int L = EffectivePattern();
    DrawMyBand2(QrParent::Band2, 2, PgDetailNo[size_t(L)], y);
    return carry;
}

// TblMei is already past the page's rows, so its end marks the item's last page. With 100 on page
// 1 and 50 on page 2, the page total shows 100 then 50, the running total 100 then 150, and code
// 141 blank then 150. With rRuiKu 1 the running total is blank on page 1.
void TFrmQr1::SetFootLabels() {
    if (RepKind != 1) return;
    const int L = EffectivePattern();
    const int bp = 30 + PgFootNo[size_t(L)];
    db::Table& mei = Dbm().TblMei;
    const bool last = !mei.Active() || mei.Eof();
    const QString fr = rKin0 ? u"#"_s : u"#0"_s;
    QString jiyo = last ? rJiyoM2 : rJiyoM1;
    if (ReadPrhFlg) {
        const QString own = textOf(Dbm().TblPrh, last ? u"fMoji2"_s : u"fMoji1"_s);
        if (!own.isEmpty()) jiyo = own;
    }
    const bool hideRui = !last && rRuiKu == 1;
    auto amount = [&](Currency v) { return FormatFloat(fr, v.toDouble()); };
    setLabel(bp, 32, jiyo);
    setLabel(bp, 33, hideRui ? u" "_s : amount(wRuikei));
    setLabel(bp, 34, amount(wGoukei));
    setLabel(bp, 141, last ? amount(wRuikei) : u" "_s);
    setLabel(bp, 328, hideRui ? u" "_s : amount(wTRuikei));
    setLabel(bp, 329, amount(wTGoukei));
    setLabel(bp, 330, last ? amount(wTRuikei) : u" "_s);
}

void TFrmQr1::PrintFootBand(int y) {
    SetFootLabels();
    if (Tag != RunState::Running || !myCanvas) return;
    const int L = EffectivePattern();
    const int F = PgFootNo[size_t(L)];
    clipTo(int(Qr0_Page_LeftMargin) - 5, y, 0, true);
    myCanvas->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    FillLineGrid(3, int16_t(F), y);
    DrawMyBand2(QrParent::Band2, 3, int16_t(F), y);
    myCanvas->clearClip();
}

void TFrmQr1::PrintMyReport(PrintCanvas& canvas) {
    TFrmDbm& d = Dbm();
    mMisNo = textOf(d.TblKen, u"fMisNo"_s);
    startPages(canvas);
    auto poll = [this] {
        if (ProcessEvents) ProcessEvents();
    };
    const int top = headY();
    bool stop = false;
    while (!stop && Tag == RunState::Running && SelectNextKou()) {
        poll();
        if (Tag != RunState::Running || rangeStop()) break;
        if (MisPageNumber > 1) newPageIfFed();
        PrintHeadBand(top);
        if (HyosiSW) {
            PrintLineGrid(1);
            PrintMeisaiGrid(1);
            HyosiSW = false;
            ++MisPageNumber;
            ++PrtPageNumber;
            // nextItem is not called here: the cover used up no item, and the next turn enters the
            // one TblKbn stands on.
            continue;
        }
        int L = EffectivePattern();
        int l = PgGyo[size_t(L)];
        ZenYoFlg = false;
        int i = 1;
        LCnt = 1;
        while (Tag == RunState::Running) {
            if (itemLinesDone(i)) break;
            // LCnt is 1 on the item's first page, whose head band is already done, and l + 1 after
            // a full page, so this branch opens just the pages after the first.
            if (LCnt > l) {
                if (rangeStop()) {
                    stop = true;
                    break;
                }
                newPageIfFed();
                PrintHeadBand(top);
            }
            // Item 0 switches to layout 2 after its first page, so the pattern and row count are
            // read again for each page.
            L = EffectivePattern();
            l = PgGyo[size_t(L)];
            int y = top + PgHHeight[size_t(L)] + PgCHeight[size_t(L)];
            LCnt = 1;
            while (LCnt <= l && Tag == RunState::Running) {
                poll();
                const bool carry = PrintMeisaiRow(y);
                ++LCnt;
                // A carry-over row uses up a row of the page but no line, so the waiting line
                // prints in the next row. Clearing ZenYoFlg afterwards limits the carry-over to
                // the first row.
                if (!carry) nextLine(i);
                ZenYoFlg = false;
                y += GyoHeight;
            }
            if (Tag != RunState::Running) break;
            PrintFootBand(y);
            // Set only after the foot is done, for the next page of this item; SelectNextKou
            // clears it, so nothing is carried into another item.
            if (!rZenM1.isEmpty()) ZenYoFlg = true;
            PrintLineGrid(MisPageNumber <= 1 ? 1 : PgDetailNo[size_t(LayoutNo)]);
            PrintMeisaiGrid(MisPageNumber <= 1 ? 1 : PgDetailNo[size_t(LayoutNo)]);
            ++MisPageNumber;
            ++PrtPageNumber;
            if (LayoutNo <= 2) GyoHeight = PgDHeight[2];
            if (mKouNo == 0) LayoutNo = 2;
            // A page with no rows cannot move through the lines; the run refuses such
            // layouts first, and this keeps a stray one from running forever.
            if (l <= 0 && i <= mLineCount) {
                stop = true;
                break;
            }
        }
        if (!stop && Tag == RunState::Running) nextItem();
    }
    // A stop at the end of the page range leaves Tag at Running, so the output is still completed;
    // a cancelled run returns without EndOutput.
    if (Tag == RunState::Cancelled) return;
    if (!EndOutput()) throw AppError(u"印刷の出力に失敗しました"_s);
}

}  // namespace qe
