/*
 * Prints the purchase order page by page from the grid rows that carry a code. PrintMyReport runs
 * the loop of head, detail rows and foot, while skipToItem moves StrCnt over rows that are not
 * printed and picks up the kind number from the headings it passes. SetMeisaiLabels fills a row's
 * labels and also adds its amounts to the running totals that SetFootLabels reads, so a row must
 * go through it once, and before the foot of its page.
 */
#include "print/QEQr6.h"

#include "data/QETbl.h"
#include "db/Table.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// Blanks and control characters at either end removed.
QString trimmedCell(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 0x20) ++b;
    while (e > b && text[e - 1].unicode() <= 0x20) --e;
    return text.mid(b, e - b);
}

}  // namespace

TFrmQr6::TFrmQr6(TFrmDbm& dbm, ZaiGridView grid, QString supplier, QObject* parent)
    : TFrmQr2(dbm, std::move(grid), u"FrmQr6"_s, parent), mSupplier(std::move(supplier)) {}

TFrmQr6::~TFrmQr6() = default;

// The heading test comes first: a row with columns 2 and 5 empty is a heading even when column 0
// holds a code, which skipToItem then reads as the kind number.
TFrmQr6::RowKind TFrmQr6::kindOf(int row) const {
    if (Cell(row, 2).isEmpty() && Cell(row, 5).isEmpty()) return RowKind::Heading;
    if (trimmedCell(Cell(row, 0)).isEmpty()) return RowKind::NoCode;
    return RowKind::Item;
}

int TFrmQr6::PrintedRows() const {
    int n = 0;
    for (int r = 1; r < RowCount(); ++r)
        if (kindOf(r) == RowKind::Item) ++n;
    return n;
}

bool TFrmQr6::itemsAfter(int row) const {
    for (int r = row; r < RowCount(); ++r)
        if (kindOf(r) == RowKind::Item) return true;
    return false;
}

// Leaves StrCnt on the item found, so a second call there changes nothing; PrintMyReport relies on
// this when it calls it before a page and again before each row.
bool TFrmQr6::skipToItem() {
    while (StrCnt < RowCount()) {
        const RowKind k = kindOf(StrCnt);
        if (k == RowKind::Item) return true;
        if (k == RowKind::Heading) {
            // A code that is no whole number gives no kind.
            bool ok = false;
            const int n = trimmedCell(Cell(StrCnt, 0)).toInt(&ok);
            PrtHinsyu = int16_t(ok ? n : 0);
        }
        ++StrCnt;
    }
    return false;
}

void TFrmQr6::PrintHeadBand(int y) {
    const int H = PgHeadNo[size_t(LayoutNo)];
    // The supplier text starts with the code, so "12 Name" gives 12. A text without a leading
    // number gives 0, and the lookup is skipped.
    const int code = mSupplier.section(u' ', 0, 0).toInt();
    db::Table& hat = Dbm().TblHat;
    if (!hat.Active()) hat.Open();
    if (code != 0 && hat.Locate(u"fCD"_s, {code})) {
        setLabel(10 + H, 142, hat.FieldByName(u"fCD"_s).AsString());
        setLabel(10 + H, 143, hat.FieldByName(u"fMei"_s).AsString());
    }
    TFrmQr2::PrintHeadBand(y);
}

void TFrmQr6::SetMeisaiLabels() {
    const int bp = 20 + DetailDigit();
    const DetailLabels& labels = detailLabels(bp);
    blankRowLabels();
    const int r = StrCnt;
    // Filler rows below the last item stop here, after the labels were blanked, so they print
    // empty and add nothing to the totals.
    if (r >= RowCount()) return;
    auto put = [&](int code, const QString& text) {
        if (TQELabelEx* l = labels.at(code)) l->SetCaption(text);
    };
    put(24, QString::number(GyoNo));
    if (PrtHinsyu != 0) put(67, QString::number(PrtHinsyu));
    put(68, Cell(r, 0));
    if (!GrpMeiFlg) oldfMei = kNoName;
    putItemName(labels, Cell(r, 1));
    static const int kOrder[] = {2, 3, 4, 5, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    putCells(labels, bp, r, kOrder, int(std::size(kOrder)));
    const Currency kin = CommaStrToCurr(Cell(r, 6));
    wRuiKin += kin;
    wPageKin += kin;
    wRuiGen += CommaStrToCurr(Cell(r, 8));
    wRuiKou += CommaStrToCurr(Cell(r, 11));
}

void TFrmQr6::SetFootLabels() {
    const int bp = 30 + FootDigit();
    const QString amountFormat = rKin0 ? u"#"_s : u"#0"_s;
    const QString factorFormat = rKin0 ? u"0.0000;;#"_s : u"0.0000"_s;
    auto amount = [&](Currency v) { return FormatFloat(amountFormat, v.toDouble()); };
    setLabel(bp, 103, amount(wRuiKin));
    setLabel(bp, 104, amount(wRuiGen));
    setLabel(bp, 105, amount(wRuiKin - wRuiGen));
    // A total of 1000 with a cost of 750 prints 25.0. A zero total cannot be divided by, so label
    // 106 is then left as it is.
    if (wRuiKin.raw() != 0)
        setLabel(bp, 106, FormatFloat(u"0.0", (wRuiKin - wRuiGen).toDouble() / wRuiKin.toDouble() * 100));
    setLabel(bp, 107, FormatFloat(factorFormat, wRuiKou.toDouble()));
    // The foot texts and totals of the estimate report, over the order's own rows.
    const bool last = !itemsAfter(StrCnt);
    // StrCnt already stands past the last printed row here, so the closing text and the total in
    // label 141 come on the page that holds the last item.
    setLabel(bp, 32, last ? rJiyoM2 : rJiyoM1);
    setLabel(bp, 33, amount(wRuiKin));
    setLabel(bp, 34, amount(wPageKin));
    setLabel(bp, 141, last ? amount(wRuiKin) : u" "_s);
}

void TFrmQr6::PrintMeisaiRow(int y) {
    SetMeisaiLabels();
    drawRow(y);
    ++GyoNo;
}

void TFrmQr6::PrintFootBand(int y) {
    SetFootLabels();
    TFrmQr2::PrintFootBand(y);
}

void TFrmQr6::PrintMyReport(PrintCanvas& canvas) {
    StartRun(canvas);
    GyoNo = 1;
    auto poll = [this] {
        if (ProcessEvents) ProcessEvents();
    };
    auto running = [&] { return Tag == RunState::Running && !canvas.aborted(); };
    const int top = headY();
    bool first = true;
    while (running()) {
        poll();
        if (!running()) break;
        // Rows after the last item row start no page; a grid without any gives one.
        if (!skipToItem() && !first) break;
        first = false;
        if (rangeStop()) break;
        if (MisPageNumber > 1) newPageIfFed();
        PrintHeadBand(top);
        const int L = LayoutNo;
        const int rows = PgGyo[size_t(L)];
        int y = top + PgHHeight[size_t(L)] + PgCHeight[size_t(L)];
        const int step = PgDHeight[size_t(PgDetailNo[size_t(L)] >= 1 ? PgDetailNo[size_t(L)] : 1)];
        wPageKin = Currency();
        LCnt = 1;
        while (LCnt <= rows && running()) {
            poll();
            if (!running()) break;
            // Pulls StrCnt back to the grid's end, because the increment below runs past it on
            // each filler row.
            if (!skipToItem()) StrCnt = RowCount();
            PrintMeisaiRow(y);
            y += step;
            ++LCnt;
            ++StrCnt;
        }
        if (!running()) break;
        PrintFootBand(y);
        endPage();
        LayoutNo = 2;
        // A layout without detail rows does not move StrCnt past an item, so the page number has
        // to end the loop.
        if (rows <= 0 && MisPageNumber > 2) break;
    }
    if (Tag == RunState::Cancelled) return;
    if (!EndOutput()) throw AppError(u"印刷の出力に失敗しました"_s);
}

}  // namespace qe
