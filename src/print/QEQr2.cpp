/*
 * Prints the rows of a grid held in memory, page after page. PrintMyReport starts the run, then
 * for each page picks the layout and draws the head band, one detail band per row and the foot
 * band. StrCnt is the shared cursor: the page loop advances it, while SetMeisaiLabels and drawRow
 * read it to know which row to fill and colour. CheckGridRows belongs before the run, because the
 * page loop raises no message for a layout without detail rows.
 */
#include "print/QEQr2.h"

#include "data/Globals.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

enum class CellKind { Text, Quantity, Price, Amount };

// Ties a grid column to the label code that shows it and to the way its text is formatted.
// putCells skips a column that has no entry in kColumns.
struct GridColumn {
    int column;
    int code;
    CellKind kind;
};
// The printed columns after the name, by column.
constexpr GridColumn kColumns[] = {
    {2, 27, CellKind::Quantity}, {3, 45, CellKind::Quantity}, {4, 28, CellKind::Text},
    {5, 29, CellKind::Price},    {6, 30, CellKind::Amount},   {7, 46, CellKind::Price},
    {8, 47, CellKind::Amount},   {9, 48, CellKind::Amount},   {10, 49, CellKind::Text},
    {11, 50, CellKind::Text},    {12, 51, CellKind::Price},   {13, 52, CellKind::Price},
    {14, 25, CellKind::Text},    {15, 177, CellKind::Text},   {16, 301, CellKind::Text},
    {17, 325, CellKind::Price},  {18, 326, CellKind::Amount},
};

const GridColumn* columnOf(int column) {
    for (const GridColumn& c : kColumns)
        if (c.column == column) return &c;
    return nullptr;
}

}  // namespace

TFrmQr2::TFrmQr2(TFrmDbm& dbm, ZaiGridView grid, QObject* parent)
    : TFrmQr2(dbm, std::move(grid), u"FrmQr2"_s, parent) {}

TFrmQr2::TFrmQr2(TFrmDbm& dbm, ZaiGridView grid, const QString& formName, QObject* parent)
    : TFrmQr1(dbm, formName, parent), mGrid(std::move(grid)) {
    // No table cursor stands on the printed line here; the place is kept in StrCnt.
    mHasLineCursor = false;
}

TFrmQr2::~TFrmQr2() = default;

// Rows count from 1 here and from 0 in mGrid, so row 1 reads element 0. The upper end is not
// tested, which is why SetMeisaiLabels and setRowSigns compare with RowCount first.
QString TFrmQr2::Cell(int row, int column) const {
    return row >= 1 ? mGrid.cell(size_t(row - 1), column) : QString();
}

void TFrmQr2::CheckGridRows(const QString& fileName) {
    const int rows = PrintedRows();
    // With 20 rows on the first page and 0 on the following ones, 20 grid rows pass and 21 are
    // refused, since the last would find no room.
    const bool stuck = (PgGyo[1] <= 0 && PgGyo[2] <= 0) || (rows > PgGyo[1] && PgGyo[2] <= 0);
    if (!stuck) return;
    Msg::warning(u"\r\n明細の行数が0のページがあるため印刷できません\r\n"_s + fileName);
    throw SilentAbort{};
}

void TFrmQr2::putCells(const DetailLabels& labels, int bp, int row, const int* columns, int n) {
    // Under rKin0 the format # leaves a zero amount blank, while #0 prints it as 0.
    const QString amountFormat = rKin0 ? u"#"_s : u"#0"_s;
    for (int i = 0; i < n; ++i) {
        const GridColumn* c = columnOf(columns[i]);
        if (!c) continue;
        TQELabelEx* label = labels.at(c->code);
        if (!label) continue;
        const QString text = Cell(row, c->column);
        switch (c->kind) {
            case CellKind::Text:
                label->SetCaption(text);
                break;
            case CellKind::Quantity:
            case CellKind::Price:
                SetValueLabel(*this, bp, c->code, CommaStrToCurr(text), rSyousu,
                              c->kind == CellKind::Quantity ? gSuSyo : gTanSyo, rSyo0, rSu0);
                break;
            case CellKind::Amount:
                label->SetCaption(FormatFloat(amountFormat, CommaStrToCurr(text).toDouble()));
                break;
        }
    }
}

void TFrmQr2::setRowSigns(int row) {
    if (row < 1 || row >= RowCount()) {
        GridRowSigns = RowSigns{};
        return;
    }
    auto negative = [&](int column) { return CommaStrToCurr(Cell(row, column)).raw() < 0; };
    GridRowSigns = RowSigns{negative(2), negative(5), negative(6)};
}

void TFrmQr2::SetMeisaiLabels() {
    const int bp = 20 + DetailDigit();
    const DetailLabels& labels = detailLabels(bp);
    blankRowLabels();
    const int r = StrCnt;
    // The labels are already blank, so leaving here prints an empty row. The page loop relies on
    // this to fill the last page: 25 view rows give RowCount 26, and rows from 26 on stay blank.
    if (r >= RowCount()) return;
    if (TQELabelEx* l = labels.at(68)) l->SetCaption(Cell(r, 0));
    if (!GrpMeiFlg) oldfMei = kNoName;
    putItemName(labels, Cell(r, 1));
    // A row with columns 2, 5 and 6 all empty prints as a heading, with columns 0 and 1 only,
    // whatever its other cells hold.
    if (Cell(r, 2).isEmpty() && Cell(r, 5).isEmpty() && Cell(r, 6).isEmpty()) return;
    static const int kOrder[] = {2, 3, 4, 5, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    putCells(labels, bp, r, kOrder, int(std::size(kOrder)));
}

void TFrmQr2::clipRows(int y, int height, bool toBottom) {
    clipTo(int(Qr0_Page_LeftMargin), y, height, toBottom);
}

void TFrmQr2::PrintHeadBand(int y) {
    oldfMei = kNoName;
    // The summary's layouts have the first and the following page only.
    putPageNumber(2);
    if (Tag != RunState::Running || !myCanvas) return;
    myCanvas->setBrush(QBrush(Qt::white));
    drawHeadBands(y, LayoutNo, int(Qr0_Page_LeftMargin), false);
}

void TFrmQr2::PrintMeisaiRow(int y) {
    SetMeisaiLabels();
    drawRow(y);
}

void TFrmQr2::drawRow(int y) {
    // The signs hold for this one band and are dropped at the end, so bands drawn later do not
    // take them over.
    setRowSigns(StrCnt);
    if (Tag == RunState::Running && myCanvas) {
        clipRows(y, GyoHeight, false);
        myCanvas->setBrush(QBrush(Qt::white, Qt::SolidPattern));
        DrawMyBand2(QrParent::Band2, 2, int16_t(DetailDigit()), y);
        myCanvas->clearClip();
    }
    GridRowSigns.reset();
}

void TFrmQr2::PrintFootBand(int y) {
    if (Tag != RunState::Running || !myCanvas) return;
    clipRows(y, 0, true);
    myCanvas->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    DrawMyBand2(QrParent::Band2, 3, int16_t(FootDigit()), y);
    myCanvas->clearClip();
}

void TFrmQr2::StartRun(PrintCanvas& canvas) {
    startPages(canvas);
    LCnt = 1;
    LayoutNo = 1;
}

void TFrmQr2::PrintMyReport(PrintCanvas& canvas) {
    StartRun(canvas);
    auto poll = [this] {
        if (ProcessEvents) ProcessEvents();
    };
    auto running = [&] { return Tag == RunState::Running && !canvas.aborted(); };
    const int top = headY();
    auto digit = [](int d) { return size_t(d >= 1 && d <= 7 ? d : 1); };
    // An empty grid still gives its one page.
    bool first = true;
    while ((first || StrCnt <= RowCount() - 1) && running()) {
        first = false;
        poll();
        if (!running() || rangeStop()) break;
        if (MisPageNumber > 1) newPageIfFed();
        LayoutNo = MisPageNumber > 1 ? 2 : 1;
        PrintHeadBand(top);
        const int L = LayoutNo;
        const int rows = PgGyo[size_t(L)];
        // Rows start below both head bands: top 100, head 300 and column heading 80 put the first
        // row at 480. A band number outside 1 to 7 is read as 1.
        int y = top + PgHHeight[digit(PgHeadNo[size_t(L)])] + PgCHeight[digit(PgGHeadNo[size_t(L)])];
        const int step = PgDHeight[digit(PgDetailNo[size_t(L)])];
        LCnt = 1;
        while (LCnt <= rows && running()) {
            poll();
            if (!running()) break;
            PrintMeisaiRow(y);
            y += step;
            ++LCnt;
            // StrCnt moves on for padding rows too. With 10 rows to a page, 25 grid rows take
            // three pages and leave StrCnt at 31, which ends the outer loop.
            ++StrCnt;
        }
        if (!running()) break;
        PrintFootBand(y);
        endPage();
        // A page without rows cannot move through the grid; the run refuses such layouts
        // first, and this keeps a stray one from running forever.
        if (rows <= 0 && MisPageNumber > 2) break;
    }
    // A cancelled run leaves without EndOutput. An abort known only to the canvas still gets
    // there, and a failed end becomes an AppError.
    if (Tag == RunState::Cancelled) return;
    if (!EndOutput()) throw AppError(u"印刷の出力に失敗しました"_s);
}

}  // namespace qe
