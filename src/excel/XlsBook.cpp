/*
 * Holds a workbook in memory as sheets of sparse, jagged rows, and keeps cell formats as ids into
 * one table owned by the book. Range operations such as formatting and borders reduce to merging
 * two ids, with the result cached by the book, so cells that look alike share one entry. Positions
 * count from 0 and are checked before a sheet changes; a bad one raises AppError. When a book is
 * being streamed, adding a sheet first writes out the ones before it, so a sheet must be complete
 * by then.
 */
#include "excel/XlsBook.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::xls {

namespace {

// Excel's limits: 1,048,576 rows and 16,384 columns.
constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;

// The file's border numbers.
constexpr uint8_t kBorderThin = 1, kBorderMedium = 2, kBorderDashed = 3,
                  kBorderHair = 7, kBorderMediumDashed = 8;

// The limits are exclusive: row 1048575 and column 16383 are the last ones accepted.
void checkCell(const QString& sheet, int row, int col) {
    if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols)
        throw AppError(u"シート \"%1\" のセル (%2, %3) はワークシートの範囲外です。"_s.arg(
            sheet, QString::number(row), QString::number(col)));
}

// Both corners are inclusive, so a single cell, with first equal to last, is a valid range.
void checkRange(const QString& sheet, const Range& r) {
    checkCell(sheet, r.firstRow, r.firstCol);
    checkCell(sheet, r.lastRow, r.lastCol);
    if (r.lastRow < r.firstRow || r.lastCol < r.firstCol)
        throw AppError(u"シート \"%1\" のセル範囲が空です。"_s.arg(sheet));
}

// An unset attribute leaves the target alone, while a set one wins even when it holds false or 0:
// bold = false over bold = true gives false.
template <class T>
void take(std::optional<T>& into, const std::optional<T>& from) {
    if (from) into = from;
}

}  // namespace

// The dashed style is tested first, so its weight only picks between two dashes: (2, 1) gives 3
// and (2, 3) gives 8. For other styles (1, 1) gives 7, (1, 2) gives 1 and (1, 4) gives 2.
uint8_t BorderStyle(int lineStyle, int weight) {
    if (lineStyle == 2) return weight >= 3 ? kBorderMediumDashed : kBorderDashed;
    if (weight <= 1) return kBorderHair;
    return weight == 2 ? kBorderThin : kBorderMedium;
}

// Must agree with the defaulted operator==: equal formats have to hash alike, or intern would
// store duplicates. An unset attribute mixes in 0 and a set one its hash plus 1, which helps keep
// "not named" apart from "named as false or 0".
size_t CellFormatHash::operator()(const CellFormat& f) const {
    size_t h = 0;
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    auto opt = [&](const auto& o) {
        if (o)
            mix(std::hash<std::decay_t<decltype(*o)>>{}(*o) + 1);
        else
            mix(0);
    };
    auto text = [&](const std::optional<QString>& o) { mix(o ? qHash(*o) + 1 : 0); };
    text(f.numberFormat);
    text(f.fontName);
    opt(f.fontSize);
    opt(f.bold);
    opt(f.italic);
    opt(f.underline);
    opt(f.fontColor);
    opt(f.fillColor);
    mix(f.hAlign ? size_t(*f.hAlign) + 1 : 0);
    mix(f.vAlign ? size_t(*f.vAlign) + 1 : 0);
    opt(f.wrap);
    opt(f.shrink);
    opt(f.borderTop);
    opt(f.borderBottom);
    opt(f.borderLeft);
    opt(f.borderRight);
    opt(f.locked);
    return h;
}

// An attribute added to CellFormat needs a line here as well; without it, a range operation would
// silently drop it when merging.
void CellFormat::MergeFrom(const CellFormat& later) {
    take(numberFormat, later.numberFormat);
    take(fontName, later.fontName);
    take(fontSize, later.fontSize);
    take(bold, later.bold);
    take(italic, later.italic);
    take(underline, later.underline);
    take(fontColor, later.fontColor);
    take(fillColor, later.fillColor);
    take(hAlign, later.hAlign);
    take(vAlign, later.vAlign);
    take(wrap, later.wrap);
    take(shrink, later.shrink);
    take(borderTop, later.borderTop);
    take(borderBottom, later.borderBottom);
    take(borderLeft, later.borderLeft);
    take(borderRight, later.borderRight);
    take(locked, later.locked);
}

// Chopping three characters keeps the dot: "a.XLS" becomes "a." and then "a.xlsx". The dot is
// looked for in the file name alone, so "v1.2/book" still gets ".xlsx".
QString WorkbookFileName(const QString& chosen) {
    const QFileInfo fi(chosen);
    if (fi.suffix().compare(u"xls"_s, Qt::CaseInsensitive) == 0) return chosen.chopped(3) + u"xlsx"_s;
    if (!fi.fileName().contains(u'.')) return chosen + u".xlsx"_s;
    return chosen;
}

// ---- Sheet ----

Sheet::Cell& Sheet::cell(int row, int col) {
    // Checked before anything grows, so a bad position cannot enlarge the table. Writing (5, 3) on
    // an empty sheet then makes six rows, the first five empty and the last with four cells. A
    // later call may move the cells, so the returned reference is for immediate use.
    checkCell(mName, row, col);
    if (size_t(row) >= mRows.size()) mRows.resize(size_t(row) + 1);
    auto& r = mRows[size_t(row)];
    if (size_t(col) >= r.size()) r.resize(size_t(col) + 1);
    return r[size_t(col)];
}

// Looks up without creating: a position no call has reached gives nullptr, also when it is
// negative or past the limits.
const Sheet::Cell* Sheet::find(int row, int col) const {
    if (row < 0 || size_t(row) >= mRows.size()) return nullptr;
    const auto& r = mRows[size_t(row)];
    if (col < 0 || size_t(col) >= r.size()) return nullptr;
    return &r[size_t(col)];
}

void Sheet::SetNumber(int row, int col, double value) {
    cell(row, col).value = value;
}

void Sheet::SetText(int row, int col, const QString& text) {
    cell(row, col).value = text;
}

void Sheet::SetBool(int row, int col, bool value) {
    cell(row, col).value = value;
}

void Sheet::SetValue(int row, int col, CellValue value) {
    cell(row, col).value = std::move(value);
}

void Sheet::SetCell(int row, int col, CellValue value, int formatId) {
    // Tested before cell() is called, so an unknown id leaves the sheet as it was.
    if (formatId < 0 || formatId >= mBook.FormatCount())
        throw AppError(u"シート \"%1\" に不明なセルの書式 %2 が指定されました。"_s.arg(
            mName, QString::number(formatId)));
    Cell& c = cell(row, col);
    c.value = std::move(value);
    c.format = formatId;
}

void Sheet::SetFormula(int row, int col, const QString& formula, double cached) {
    cell(row, col).value = Formula{formula, cached};
}

void Sheet::Clear(int row, int col) {
    // The lookup comes first so that clearing an untouched position neither grows the rows nor
    // raises an error.
    if (find(row, col)) cell(row, col).value = std::monostate{};
}

void Sheet::Format(const Range& range, const CellFormat& fmt) {
    checkRange(mName, range);
    // The format is interned once; each cell then costs a lookup by id pair instead of a merge of
    // whole formats. Cells of the range that did not exist are created, so a large range takes
    // memory even when it holds no values.
    const int op = mBook.intern(fmt);
    for (int r = range.firstRow; r <= range.lastRow; ++r)
        for (int c = range.firstCol; c <= range.lastCol; ++c) {
            Cell& x = cell(r, c);
            x.format = mBook.merged(x.format, op);
        }
}

void Sheet::BorderAround(const Range& range, uint8_t style) {
    checkRange(mName, range);
    CellFormat f;
    f.borderTop = style;
    Format({range.firstRow, range.firstCol, range.firstRow, range.lastCol}, f);
    // Reset so that each strip carries its own edge alone; otherwise the left strip would also
    // draw a top line in every row. Corner cells lie in two strips and collect both edges through
    // the merge in Format.
    f = {};
    f.borderBottom = style;
    Format({range.lastRow, range.firstCol, range.lastRow, range.lastCol}, f);
    f = {};
    f.borderLeft = style;
    Format({range.firstRow, range.firstCol, range.lastRow, range.firstCol}, f);
    f = {};
    f.borderRight = style;
    Format({range.firstRow, range.lastCol, range.lastRow, range.lastCol}, f);
}

void Sheet::Merge(const Range& range) {
    checkRange(mName, range);
    for (int r = range.firstRow; r <= range.lastRow; ++r) {
        const auto row = mMergedSpans.find(r);
        if (row == mMergedSpans.end()) continue;
        // The span starting at or before the range's last column is the only one that can
        // reach into it.
        auto it = row->second.upper_bound(range.lastCol);
        // Spans in a row never overlap, so the nearest one also reaches furthest right. With 2 ->
        // 4 present, columns 4 to 6 clash because 4 >= 4, while columns 5 to 6 pass.
        if (it != row->second.begin() && std::prev(it)->second >= range.firstCol)
            throw AppError(u"シート \"%1\" の結合するセル範囲が重なっています。"_s.arg(mName));
    }
    // A second pass, so that a clash in a lower row raises the error before any span has been
    // recorded.
    for (int r = range.firstRow; r <= range.lastRow; ++r)
        mMergedSpans[r][range.firstCol] = range.lastCol;
    mMerges.push_back(range);
}

void Sheet::SetRowHeight(int row, double points) {
    checkCell(mName, row, 0);
    mRowHeights[row] = points;
}

void Sheet::SetColumnWidth(int firstCol, int lastCol, double characters) {
    checkRange(mName, {0, firstCol, 0, lastCol});
    // Calls are kept in order, not combined; where they overlap, the emitter lets the later one
    // win.
    mColWidths.push_back({firstCol, lastCol, characters});
}

void Sheet::SetColumnFormat(int firstCol, int lastCol, const CellFormat& fmt) {
    checkRange(mName, {0, firstCol, 0, lastCol});
    const int op = mBook.intern(fmt);
    // New columns start at 0, the empty format, so merging onto them yields just the applied one.
    if (size_t(lastCol) >= mColFormats.size()) mColFormats.resize(size_t(lastCol) + 1, 0);
    for (int c = firstCol; c <= lastCol; ++c)
        mColFormats[size_t(c)] = mBook.merged(mColFormats[size_t(c)], op);
}

int Sheet::ColumnFormatId(int col) const {
    return col >= 0 && size_t(col) < mColFormats.size() ? mColFormats[size_t(col)] : 0;
}

void Sheet::AddConditionalFormat(const Range& range, const QString& formula,
                                 const CellFormat& fmt) {
    checkRange(mName, range);
    if (formula.isEmpty())
        throw AppError(u"シート \"%1\" の条件付き書式に式がありません。"_s.arg(mName));
    mConditional.push_back({range, formula, fmt});
}

void Sheet::SetAutoFilter(const Range& range) {
    checkRange(mName, range);
    mAutoFilter = range;
}

void Sheet::FreezePanes(int row, int col) {
    checkCell(mName, row, col);
    mPanes = {row, col};
}

void Sheet::AddRowBreak(int row) {
    checkCell(mName, row, 0);
    // Row 0 is ignored, since no page can end before it, and 0 also terminates the break list
    // handed to the library. Repeats are dropped, so they do not count towards kMaxBreaks; the
    // emitter sorts the rest.
    if (row > 0 && std::find(mRowBreaks.begin(), mRowBreaks.end(), row) == mRowBreaks.end())
        mRowBreaks.push_back(row);
}

void Sheet::AddColumnBreak(int col) {
    checkCell(mName, 0, col);
    if (col > 0 && std::find(mColBreaks.begin(), mColBreaks.end(), col) == mColBreaks.end())
        mColBreaks.push_back(col);
}

void Sheet::AddPicture(Picture picture) {
    checkCell(mName, picture.row, picture.col);
    mPictures.push_back(std::move(picture));
}

void Sheet::Protect(const QString& password) {
    Protect(SheetProtection{.password = password});
}

void Sheet::Protect(const SheetProtection& protection) {
    mProtection = protection;
}

// The pointer leads into the cell table and holds only until the sheet next changes. A cell that
// was only formatted gives an empty value, not nullptr.
const CellValue* Sheet::Value(int row, int col) const {
    const Cell* c = find(row, col);
    return c ? &c->value : nullptr;
}

CellFormat Sheet::FormatAt(int row, int col) const {
    const Cell* c = find(row, col);
    return c ? mBook.FormatById(c->format) : CellFormat{};
}

int Sheet::FormatIdAt(int row, int col) const {
    const Cell* c = find(row, col);
    return c ? c->format : 0;
}

int Sheet::ColumnCount(int row) const {
    return row >= 0 && size_t(row) < mRows.size() ? int(mRows[size_t(row)].size()) : 0;
}

// ---- Book ----

Book::Book() {
    // The empty format must take id 0 before any other: new cells, unset columns and FormatIdAt
    // all use 0 for "no format".
    mFormats.emplace_back();
    mFormatIds.emplace(mFormats.back(), 0);
}

// An unfinished mStream is destroyed before the sheets and formats, being declared after them, and
// its deleter closes the workbook.
Book::~Book() = default;

void Sheet::release() {
    // Swapping with an empty vector gives the memory back, which clear() would not do. The name
    // stays, as AddSheet still compares new names with it.
    std::vector<std::vector<Cell>>().swap(mRows);
    std::vector<Range>().swap(mMerges);
    mMergedSpans.clear();
    mRowHeights.clear();
    std::vector<Picture>().swap(mPictures);
    std::vector<ConditionalFormat>().swap(mConditional);
}

Sheet& Book::AddSheet(const QString& name) {
    // Cut before the duplicate test, so two long names that share their first 31 characters clash.
    const QString n = name.left(31);
    if (n.isEmpty() || n.contains(QRegularExpression(u"[\\[\\]:*?/\\\\]"_s)))
        throw AppError(u"ワークシート名 \"%1\" は使用できません。"_s.arg(name));
    for (const auto& s : mSheets)
        if (s->Name().compare(n, Qt::CaseInsensitive) == 0)
            throw AppError(u"ワークシート名 \"%1\" が重複しています。"_s.arg(name));
    // Runs after the name checks, so a refused name writes nothing, and before the new sheet is
    // added, which would otherwise go out empty.
    if (mStream) drain();
    // Held by pointer so that references returned earlier stay valid as the list grows.
    mSheets.push_back(std::unique_ptr<Sheet>(new Sheet(*this, n)));
    return *mSheets.back();
}

// Ids are positions in mFormats, and entries are neither changed nor removed, so an id stays good
// for the book's life.
int Book::intern(const CellFormat& fmt) {
    if (const auto it = mFormatIds.find(fmt); it != mFormatIds.end()) return it->second;
    mFormats.push_back(fmt);
    const int id = int(mFormats.size() - 1);
    mFormatIds.emplace(fmt, id);
    return id;
}

int Book::merged(int base, int op) {
    // Base in the upper half, applied format in the lower: 3 and 5 give 0x0000000300000005. Order
    // matters, as the applied one wins.
    const uint64_t key = uint64_t(uint32_t(base)) << 32 | uint32_t(op);
    if (const auto it = mMergeCache.find(key); it != mMergeCache.end()) return it->second;
    // A copy, because other cells may share the base format.
    CellFormat f = mFormats[size_t(base)];
    f.MergeFrom(mFormats[size_t(op)]);
    const int id = intern(f);
    mMergeCache.emplace(key, id);
    return id;
}

}  // namespace qe::xls
