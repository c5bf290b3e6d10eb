/*
 * Keeps estimate files as rows of text cells and presents them to Qt as a table whose columns can
 * be hidden, reordered and sorted. Two column numberings run through it: logical numbers index the
 * cells and the layout, grid numbers are places on screen, and BuildColumnMap links them. Methods
 * that take a row count from 1, with 0 for the heading, while model indexes count from 0. A scan
 * runs from BeginScan over the AddFileRow calls to EndScan within one model reset, and mScanning
 * holds back the single change signals meanwhile.
 */
#include "store/DirSel4List.h"

#include <QColor>
#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <numeric>

#include "platform/DateTime.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

struct ColumnDef {
    const char16_t* title;
    const char16_t* chooser;
    int width;
};
// Indexed by logical column number, so the order must match the hc constants. Entry 0 is the
// row-number column, hence the extra element. The first text is the heading, the second the name
// given by HyoColumnChooserName.
const ColumnDef kColumns[kHyoColCount + 1] = {
    {u"No.", u"", 36},
    {u"ファイル名", u"ファイル名", 300},
    {u"見積No.", u"見積No.", 70},
    {u"工 事 名", u"工事名", 210},
    {u"提 出 先（上）", u"提出先（上）", 160},
    {u"提 出 先（下）", u"提出先（下）", 160},
    {u"提出日", u"提出日", 80},
    {u"担当者", u"担当者", 90},
    {u"受区", u"受区", 60},
    {u"見積区分", u"見積区分", 60},
    {u"見積作成日", u"見積作成日", 100},
    {u"見積修正日", u"見積修正日", 100},
    {u"見積印刷日", u"見積印刷日", 100},
    {u"作成日時", u"作成日時", 100},
    {u"更新日時", u"更新日時", 100},
    {u"フォルダ名", u"フォルダ名", 200},
    {u"警告", u"警告", 30},
    {u"合計金額", u"合計金額", 80},
    {u"工事場所", u"工事場所", 100},
    {u"有効期限", u"有効期限", 60},
    {u"備考", u"備考", 64},
    {u"概要", u"概要", 64},
    {u"支払条件", u"支払条件", 90},
    {u"消費税", u"消費税", 80},
    {u"税別金額", u"税別金額", 80},
    {u"原価金額", u"原価金額", 80},
};

bool validCol(int col) {
    return col >= 0 && col <= kHyoColCount;
}

// The file system's date of a file, date only. Where the file system keeps no creation
// time, the last write stands in for it.
QString fileDate(const QDateTime& t) {
    return t.isValid() ? formatDate(t.date()) : QString();
}

// Two digits at i of t, or -1.
int digits(const QString& t, qsizetype i, int count) {
    // Reads count characters without a bounds check; dateKey tests the length of the text before
    // it calls.
    int v = 0;
    for (int k = 0; k < count; ++k) {
        const char16_t c = t[i + k].unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// yy/mm/dd (two-digit years from 1980 to 2079) or yyyy/mm/dd as yyyymmdd; -1 when the
// text is neither.
int64_t dateKey(const QString& t) {
    // "24/05/31" gives 20240531 and "99/05/31" gives 19990531. Length and digits decide; the
    // separators are not examined.
    int y = -1, m = -1, d = -1;
    if (t.size() == 8) {
        const int yy = digits(t, 0, 2);
        if (yy >= 0) y = yy >= 80 ? 1900 + yy : 2000 + yy;
        m = digits(t, 3, 2);
        d = digits(t, 6, 2);
    } else if (t.size() == 10) {
        y = digits(t, 0, 4);
        // The year 0000 is treated as no date.
        if (y == 0) y = -1;
        m = digits(t, 5, 2);
        d = digits(t, 8, 2);
    }
    // A part that is missing or not numeric is -1 and fails here too. The day is checked against
    // 31 whatever the month, which is enough for a key that only orders rows.
    if (y < 0 || m < 1 || m > 12 || d < 1 || d > 31) return -1;
    return int64_t(y) * 10000 + m * 100 + d;
}

// The whole number an amount cell shows ("-1,234"), 0 when it shows none.
int64_t amountKey(const QString& text) {
    const QStringView t = QStringView(text).trimmed();
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == u'-';
    if (negative || (i < t.size() && t[i] == u'+')) ++i;
    uint64_t v = 0;
    int digitCount = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c == u',') continue;
        // A foreign character or a nineteenth digit makes the whole key 0. Eighteen digits always
        // fit int64_t, so neither the sum nor the negation can overflow.
        if (c < u'0' || c > u'9' || ++digitCount > 18) return 0;
        v = v * 10 + (c - u'0');
    }
    if (digitCount == 0) return 0;
    return negative ? -int64_t(v) : int64_t(v);
}

}  // namespace

// ---- columns

QString HyoColumnTitle(int col) {
    return validCol(col) ? QString::fromUtf16(kColumns[col].title) : QString();
}
QString HyoColumnChooserName(int col) {
    return validCol(col) ? QString::fromUtf16(kColumns[col].chooser) : QString();
}
int HyoDefaultWidth(int col) {
    return validCol(col) ? kColumns[col].width : kHyoGridDefaultWidth;
}
bool IsHyoAmountColumn(int col) {
    return col == hcTotal || col == hcTax || col == hcNet || col == hcCost;
}
bool IsHyoDateColumn(int col) {
    // The range test relies on the columns from hcCrDate to hcFileWritten being numbered
    // consecutively.
    return col == hcTeiDate || (col >= hcCrDate && col <= hcFileWritten);
}

void SetDefaultColumnLayout(HyoColumnLayout& layout) {
    // Starts at 1: the row-number column has no layout entry, as it is always shown first.
    for (int k = 1; k <= kHyoColCount; ++k) {
        layout.HyoColVisible[k] = k <= hcFolder || k == hcTotal;
        layout.HyoColOrder[k] = uint8_t(k);
        layout.HyoColWidth[k] = uint16_t(kColumns[k].width);
    }
}

// ---- filter

void HyoFilter::SyncFilterFlagsFromExtStr() {
    // gExtStr is a run of extensions joined without separators, such as ".tq9.tq8", so a substring
    // search finds each one.
    gFileSelTq9 = gExtStr.contains(u".tq9"_s);
    gFileSelTq8 = gExtStr.contains(u".tq8"_s);
    gFileSelTq17 = false;
    // Seven extensions share one flag, and any of them sets it.
    for (const char16_t* e : {u".tq7", u".tq6", u".tq5", u".tq4", u".tq3", u".tqa", u".tvl"})
        gFileSelTq17 = gFileSelTq17 || gExtStr.contains(QStringView(e));
}

void HyoFilter::SyncExtStrFromFilterFlags() {
    gExtStr.clear();
    if (gFileSelTq9) gExtStr += u".tq9"_s;
    if (gFileSelTq8) gExtStr += u".tq8"_s;
    // The shared flag writes all seven back, so a string that held only ".tq7" comes out with the
    // whole group after a round trip through the flags.
    if (gFileSelTq17) gExtStr += u".tvl.tqa.tq3.tq4.tq5.tq6.tq7"_s;
}

bool MatchFilter(const HyoFilter& f, const HyoFileCodes& c) {
    // A criterion of 0 or less is switched off; those switched on must all hold.
    if (f.gMisKu > 0 && c.tgMisKu != f.gMisKu) return false;
    // Both ends of the period are included. Without a start date the end date is not looked at.
    if (f.gStrYMD > 0 && (c.tgYMD < f.gStrYMD || c.tgYMD > f.gEndYMD)) return false;
    if (f.gTeiCD > 0 && c.tgTeiCD != f.gTeiCD) return false;
    if (f.gTanCD > 0 && c.tgTanCD != f.gTanCD) return false;
    if (f.gSyaCD > 0 && c.tgSyaCD != f.gSyaCD) return false;
    // A stored status of 0 is read as 1 ("未定") when the file is opened; the filter agrees.
    const int jyuKu = c.tgJyuKu == 0 ? 1 : c.tgJyuKu;
    if (f.gJyuKu > 0 && jyuKu != f.gJyuKu) return false;
    return true;
}

// ---- the list

EstimateList::EstimateList(QObject* parent) : QAbstractTableModel(parent) {
    SetDefaultColumnLayout(layout);
    BuildColumnMap();
}

void EstimateList::BuildColumnMap() {
    // Grid column 0 is kept for the row number, so places are given out from 1, and 0 in either
    // map means "not placed".
    mLogToGrid.fill(0);
    mGridToLog.fill(0);
    int next = 1;
    auto place = [&](int k) {
        mLogToGrid[size_t(k)] = next;
        mGridToLog[size_t(next)] = k;
        ++next;
    };
    // The first pass follows the wanted order and takes one column per position; the second
    // appends visible columns that were left out. If columns 1, 2 and 3 ask for positions 2, 1 and
    // 1, the first pass places 2, then 1, and column 3 follows at the end.
    for (int j = 1; j <= kHyoColCount; ++j)
        for (int k = 1; k <= kHyoColCount; ++k)
            if (layout.HyoColVisible[k] && mLogToGrid[k] == 0 && layout.HyoColOrder[k] == j) {
                place(k);
                break;
            }
    for (int k = 1; k <= kHyoColCount; ++k)
        if (layout.HyoColVisible[k] && mLogToGrid[k] == 0) place(k);
    // next is one past the last place used, which equals the column count with the row-number
    // column included.
    mGridCols = next;
}

void EstimateList::ApplyColumnLayout() {
    // Column count and meaning can both change here, so the views are made to read everything
    // again. Call this after editing layout; the maps do not follow by themselves.
    beginResetModel();
    BuildColumnMap();
    for (int k = 1; k <= kHyoColCount; ++k)
        if (layout.HyoColVisible[k] && layout.HyoColWidth[k] == 0)
            layout.HyoColWidth[k] = kHyoGridDefaultWidth;
    endResetModel();
}

int EstimateList::LogToGrid(int logCol) const {
    // 0 stands for a hidden column as well as for a number out of range.
    return logCol >= 1 && logCol <= kHyoColCount ? mLogToGrid[size_t(logCol)] : 0;
}

int EstimateList::GridToLog(int gridCol) const {
    // 0 is returned for the row-number column and for places beyond the last one; TitleClick
    // relies on this to ignore both.
    return gridCol >= 1 && gridCol < mGridCols ? mGridToLog[size_t(gridCol)] : 0;
}

int EstimateList::GridColumnWidth(int gridCol) const {
    if (gridCol == 0) return kColumns[0].width;
    const int k = GridToLog(gridCol);
    if (k == 0) return kHyoGridDefaultWidth;
    const int w = layout.HyoColWidth[size_t(k)];
    return w == 0 ? kHyoGridDefaultWidth : w;
}

int EstimateList::GridRowCount() const {
    // A grid keeps one data row even when it lists nothing.
    return 1 + std::max<int>(1, int(mRows.size()));
}

HyoRow* EstimateList::rowAt(int row) {
    // Gives null for the heading and for the blank row that GridRowCount adds to an empty list, so
    // callers must test the result.
    return row >= 1 && row <= int(mRows.size()) ? mRows[size_t(row - 1)].get() : nullptr;
}

const HyoRow* EstimateList::rowAt(int row) const {
    return row >= 1 && row <= int(mRows.size()) ? mRows[size_t(row - 1)].get() : nullptr;
}

QString EstimateList::GetCellByLogical(int logCol, int row) const {
    if (row < 0 || row >= GridRowCount() || !validCol(logCol)) return {};
    if (row == 0) return HyoColumnTitle(logCol);
    // The row number is not stored; data() derives it from the row's current position.
    if (logCol == hcNo) return {};
    const HyoRow* r = rowAt(row);
    return r ? r->cells[size_t(logCol)] : QString();
}

void EstimateList::SetCellByLogical(int logCol, int row, const QString& text) {
    if (logCol < 1 || logCol > kHyoColCount) return;
    HyoRow* r = rowAt(row);
    if (!r) return;
    r->cells[size_t(logCol)] = text;
    // Views hear of the change only if the column is shown, and not during a scan, where the
    // closing reset covers it.
    if (!mScanning && LogToGrid(logCol) > 0) {
        const QModelIndex i = index(row - 1, LogToGrid(logCol));
        emit dataChanged(i, i);
    }
}

QString EstimateList::GetFullPathFromRow(int row) const {
    if (row <= 0 || row >= GridRowCount()) return {};
    const QString name = GetCellByLogical(hcFileName, row).trimmed();
    if (name.isEmpty()) return {};
    // A name with a slash counts as a path already. Otherwise the folder cell is put in front, or
    // RootPath when that cell is blank: "/data/a" and "x.tq9" give "/data/a/x.tq9".
    if (name.contains(u'/')) return name;
    QString folder = GetCellByLogical(hcFolder, row).trimmed();
    if (folder.isEmpty()) folder = RootPath.trimmed();
    if (folder.isEmpty()) return {};
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder + name;
}

// ---- scan

void EstimateList::BeginScan(PersonNames persons) {
    // Opens a reset that EndScan has to close; until then the views must not read the rows.
    beginResetModel();
    mRows.clear();
    mPersons = std::move(persons);
    MarkAnchor = 0;
    mScanning = true;
}

void EstimateList::EndScan() {
    // Ends the reset only if a scan opened one, so an extra call does nothing.
    if (!mScanning) return;
    mScanning = false;
    endResetModel();
}

bool EstimateList::AddFileRow(const QString& path) {
    return AddFileRow(QFileInfo(path));
}

bool EstimateList::AddFileRow(const QFileInfo& info) {
    // Cleared for each file and tested after readFile, so a refusal of the previous file does not
    // carry over.
    FFilteredOut = false;
    tg = {};
    const QString name = info.fileName();
    // Normal lists leave out the editor's work and backup copies; the backup list shows
    // only them.
    if (BackUpFlg != name.startsWith(u"~="_s)) return false;
    // The last four characters must be a point and three more, as in "a.tq9"; this also guards the
    // index into name.
    if (name.size() < 4 || name[name.size() - 4] != u'.') return false;
    const QString ext = name.right(4).toLower();
    // The leading point keeps the match aligned with one entry of the joined extension string.
    if (!filter.gExtStr.contains(ext)) return false;
    const int code = HyoVersionCode(ext);
    if (code == 0) return false;

    // The row is put together outside the list and joins it only after the filter has passed, so a
    // refused file leaves no row behind.
    mNew = HyoRow{};
    mCode = code;
    setCell(hcFileName, name);
    setCell(hcFolder, info.absolutePath());
    const QDateTime born = info.birthTime();
    setCell(hcFileCreated, fileDate(born.isValid() ? born : info.lastModified()));
    setCell(hcFileWritten, fileDate(info.lastModified()));
    readFile(info, code);
    if (FFilteredOut) return false;

    const int at = int(mRows.size());
    // Qt requires the begin call before the rows change and the end call after. Inside a scan the
    // open reset stands in for both.
    if (!mScanning) beginInsertRows({}, at, at);
    mRows.push_back(std::make_unique<HyoRow>(std::move(mNew)));
    if (!mScanning) endInsertRows();
    return true;
}

// ---- sort

void EstimateList::SortList(int col) {
    if (col < 1 || col > kHyoColCount) return;
    // Descending counts only for the column already sorted by; a different column is sorted
    // ascending. This must be read before HyoSortCol is overwritten on the next line.
    const bool reverse = col == layout.HyoSortCol && layout.HyoSortDesc;
    layout.HyoSortCol = col;
    // The sort column is recorded above even when there is nothing to reorder.
    if (mRows.size() < 2) return;

    // Sorting works on row places, not on the rows: order[i] says which old row comes to place i.
    std::vector<size_t> order(mRows.size());
    if (IsHyoAmountColumn(col)) {
        // Amounts compare as numbers: the keys sort beside their rows' places.
        std::vector<std::pair<int64_t, size_t>> keyed(mRows.size());
        for (size_t i = 0; i < mRows.size(); ++i)
            keyed[i] = {amountKey(mRows[i]->cells[size_t(col)]), i};
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
    } else {
        // Dates compare as numbers, everything else as upper-case text.
        struct Key {
            int64_t num;  // -1 when the key is the text
            QString text;
        };
        // Keys are made once per row, so the comparisons do not parse dates or change case again.
        std::vector<Key> keys(mRows.size());
        for (size_t i = 0; i < mRows.size(); ++i) {
            const HyoRow& r = *mRows[i];
            Key& k = keys[i];
            k.num = -1;
            // A row without a stored date falls through to the next branch, where the cell's text
            // is parsed instead.
            if (col == hcTeiDate && r.ymd >= 0) {
                k.num = r.ymd;  // the Western date: era years do not sort as years
            } else if (IsHyoDateColumn(col)) {
                k.text = r.cells[size_t(col)].trimmed().toUpper();
                // Stays -1 for text that is no date, which leaves the row to be compared by its
                // text.
                k.num = dateKey(k.text);
            } else {
                k.text = r.cells[size_t(col)].toUpper();
            }
        }
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const Key& x = keys[a];
            const Key& y = keys[b];
            // Dates before texts that are no dates; an empty text before both.
            const int gx = x.num >= 0 ? 1 : (x.text.isEmpty() ? 0 : 2);
            const int gy = y.num >= 0 ? 1 : (y.text.isEmpty() ? 0 : 2);
            if (gx != gy) return gx < gy;
            if (gx == 1) return x.num < y.num;
            return x.text < y.text;
        });
    }
    // Turns the finished order round as a whole, so rows with equal keys also swap their order and
    // empty dates move to the end.
    if (reverse) std::reverse(order.begin(), order.end());

    if (!mScanning) beginResetModel();
    std::vector<std::unique_ptr<HyoRow>> sorted;
    sorted.reserve(mRows.size());
    // Only the pointers move; each row object stays at its address with its mark.
    for (size_t i : order) sorted.push_back(std::move(mRows[i]));
    mRows = std::move(sorted);
    if (!mScanning) endResetModel();
}

void EstimateList::TitleClick(int gridCol) {
    const int col = GridToLog(gridCol);
    if (col == 0) return;
    // A second click on the same heading flips the direction, a new heading starts ascending. It
    // has to happen before SortList, which replaces HyoSortCol.
    layout.HyoSortDesc = col == layout.HyoSortCol ? !layout.HyoSortDesc : false;
    SortList(col);
}

// ---- rows and marks

void EstimateList::RemoveRow(int row) {
    if (!rowAt(row)) return;
    // The rows below move up by one, so removing several by number has to go from the highest
    // down.
    if (!mScanning) beginRemoveRows({}, row - 1, row - 1);
    mRows.erase(mRows.begin() + (row - 1));
    if (!mScanning) endRemoveRows();
}

bool EstimateList::IsMarked(int row) const {
    const HyoRow* r = rowAt(row);
    return r && r->marked;
}

void EstimateList::SetMarked(int row, bool marked) {
    HyoRow* r = rowAt(row);
    // An unchanged mark sends no signal, which keeps ClearMarks quiet for rows that were not
    // marked.
    if (!r || r->marked == marked) return;
    r->marked = marked;
    // The mark belongs to the whole row, so the signal spans all its columns.
    if (!mScanning) emit dataChanged(index(row - 1, 0), index(row - 1, mGridCols - 1));
}

void EstimateList::ClearMarks() {
    for (int row = 1; row <= int(mRows.size()); ++row) SetMarked(row, false);
}

std::vector<int> EstimateList::MarkedRows() const {
    // The numbers are grid rows in ascending order and hold only until the next sort, removal or
    // scan.
    std::vector<int> rows;
    for (size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i]->marked) rows.push_back(int(i) + 1);
    return rows;
}

// ---- model

int EstimateList::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(mRows.size());
}

int EstimateList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : mGridCols;
}

QVariant EstimateList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(mRows.size()) || index.column() >= mGridCols)
        return {};
    const HyoRow& r = *mRows[size_t(index.row())];
    const int col = GridToLog(index.column());
    const bool damaged = LogToGrid(hcDamaged) > 0 && r.cells[hcDamaged] == u"1"_s;
    switch (role) {
        case Qt::DisplayRole:
            // Counted from the current position, so the numbers run from 1 without gaps after a
            // sort or removal.
            return col == 0 ? QVariant(index.row() + 1) : QVariant(r.cells[size_t(col)]);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignVCenter |
                       (IsHyoAmountColumn(col) ? Qt::AlignRight : Qt::AlignLeft));
        case Qt::BackgroundRole:
            // A damaged row stands out once its warning column is shown.
            return damaged && col != 0 ? QVariant(QColor(255, 69, 0)) : QVariant();
        case Qt::ForegroundRole:
            return damaged && col != 0 ? QVariant(QColor(255, 250, 240)) : QVariant();
        case MarkedRole:
            return r.marked;
        case LogicalColumnRole:
            return col;
        default:
            return {};
    }
}

QVariant EstimateList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= mGridCols) return {};
    // Section 0 maps to logical column 0, whose title is "No.".
    return HyoColumnTitle(GridToLog(section));
}

}  // namespace qe
