/*
 * Filters, groups and holds item master records for the material guide. A search is parsed from
 * its texts once and can then be tested against record after record. Items without a kind borrow
 * one from their class through a map read beforehand. The model copies the records that pass into
 * memory, with one text and one number for each item column, so drawing and sorting no longer
 * touch the table; its row vectors run parallel to ItemColumns(), and data() relies on that.
 */
#include "guide/MaterialLists.h"

#include <algorithm>

#include "data/CodeEntry.h"
#include "db/Table.h"
#include "db/TableScope.h"
#include "guide/ZaiColLayout.h"
#include "platform/CodePage.h"
#include "platform/TextMatch.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// Names are compared as part numbers are, whether the guide searches or the code column does.
constexpr MatchRule kSearchRule = kHinbanRule;

// Decides three things at once: whether Load stores a number, whether SortBy compares numbers and
// whether the cell is right-aligned. With fHinsyu listed here, kind 10 sorts after kind 9.
bool numericColumn(const QString& field) {
    return field == u"fCD"_s || field == u"fTanka"_s || field == u"fGenka"_s ||
           field == u"fTeika"_s || field.startsWith(u"fKake"_s) || field == u"fHinsyu"_s;
}

}  // namespace

// A bound is tested for presence and not for its value, so a lower bound of 0 counts as a
// condition.
bool ItemSearch::Empty() const {
    return prefix.isEmpty() && name.isEmpty() && parts[0].isEmpty() && parts[1].isEmpty() &&
           parts[2].isEmpty() && !low && !high;
}

// All conditions must hold. The parts are looked for independently, in no set order and with
// overlap allowed: "AB" and "BC" both match "ABC". Both bounds are inclusive, so with 100 to 200 a
// price of 200 passes and 200.5 does not.
bool ItemSearch::Matches(const QString& hinban, const QString& mei, double tanka) const {
    if (!StartsWithText(hinban, prefix, kSearchRule)) return false;
    if (!ContainsText(mei, name, kSearchRule)) return false;
    for (const QString& p : parts)
        if (!ContainsText(hinban, p, kSearchRule)) return false;
    if (low && tanka < *low) return false;
    if (high && tanka > *high) return false;
    return true;
}

std::optional<ItemSearch> ItemSearch::Parse(const QString& prefix, const QString& part1,
                                            const QString& part2, const QString& part3,
                                            const QString& low, const QString& high,
                                            const QString& name, QString* badText) {
    ItemSearch s;
    s.prefix = prefix;
    s.parts[0] = part1;
    s.parts[1] = part2;
    s.parts[2] = part3;
    s.name = name;
    // Pairs of pointers let one loop read both bounds into s. The lower one comes first, so when
    // both are bad it is the one reported.
    for (auto [text, bound] : {std::pair{&low, &s.low}, std::pair{&high, &s.high}}) {
        const QString t = text->trimmed();
        if (t.isEmpty()) continue;
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok) {
            if (badText) *badText = *text;
            return std::nullopt;
        }
        *bound = v;
    }
    return s;
}

ClassKinds ReadClassKinds(db::Table& classes) {
    ClassKinds kinds;
    db::TableScope scope(classes, QString());
    db::Field& cd = scope->FieldByName(u"fCD"_s);
    db::Field& kind = scope->FieldByName(u"fHinsyu"_s);
    // The two field references follow the cursor, so each Next() changes what they read. Should a
    // class code come twice, the later record wins.
    for (scope->First(); !scope->Eof(); scope->Next()) kinds[cd.AsInteger()] = kind.AsInteger();
    return kinds;
}

// The class number is the item code without its last three digits: item 12045 with kind 0 takes
// the kind of class 12. A class missing from the map leaves 0.
int ShownKind(int ownKind, int code, const ClassKinds& classKinds) {
    if (ownKind != 0) return ownKind;
    const auto it = classKinds.find(code / 1000);
    return it == classKinds.end() ? 0 : it->second;
}

// The result depends on the order of the input. Kinds 5, 100, 110, 200 give the top nodes 5, 100
// and 200, with 110 under 100; in the order 100, 200, 150 the 150 would head a node of its own.
std::vector<KindNode> BuildKindTree(const std::vector<std::pair<int, QString>>& kinds) {
    std::vector<KindNode> top;
    // The head of the current hundred; none until a kind of another hundred than the one
    // before it comes, so kinds below 100 all stand at the top.
    std::optional<size_t> head;
    int lastHundreds = 0;
    for (const auto& [code, name] : kinds) {
        KindNode node{code, u"%1 %2"_s.arg(code).arg(name), {}};
        const int hundreds = code / 100;
        if (hundreds != lastHundreds) {
            top.push_back(std::move(node));
            // An index and not a pointer, because a later push_back may move the nodes.
            head = top.size() - 1;
        } else if (head) {
            top[*head].children.push_back(std::move(node));
        } else {
            top.push_back(std::move(node));
        }
        lastHundreds = hundreds;
    }
    return top;
}

void ItemRowsModel::Load(db::Table& items, const ClassKinds& classKinds,
                         const std::function<bool(db::Table&)>& keep) {
    // Rows gather in a local vector first, so a read that throws leaves the model with its old
    // rows.
    std::vector<Row> rows;
    const auto& defs = ItemColumns();
    std::vector<db::Field*> fields;
    // A column the table lacks gives a null field. It still gets an empty text and a 0 below, or
    // the later columns would shift.
    for (const auto& d : defs) fields.push_back(items.FindField(d.field));
    db::Field& cd = items.FieldByName(u"fCD"_s);
    for (items.First(); !items.Eof(); items.Next()) {
        // keep gets the table standing on the record to judge and must leave it there.
        if (keep && !keep(items)) continue;
        Row r;
        r.code = cd.AsInteger();
        for (size_t c = 0; c < defs.size(); ++c) {
            db::Field* f = fields[c];
            if (defs[c].field == u"fHinsyu"_s) {
                // The resolved kind is stored, so display and sorting both see the class's kind
                // for items without their own.
                const int k = ShownKind(f ? f->AsInteger() : 0, r.code, classKinds);
                r.texts.push_back(QString::number(k));
                r.numbers.push_back(k);
                continue;
            }
            r.texts.push_back(f ? f->DisplayText() : QString());
            r.numbers.push_back(f && numericColumn(defs[c].field) && !f->IsNull() ? f->AsFloat()
                                                                                  : 0.0);
        }
        rows.push_back(std::move(r));
    }
    beginResetModel();
    mRows = std::move(rows);
    endResetModel();
}

void ItemRowsModel::Clear() {
    beginResetModel();
    mRows.clear();
    endResetModel();
}

// A row out of range gives 0, so a view's -1 for "no current row" may be passed in.
int ItemRowsModel::Code(int row) const {
    return row >= 0 && size_t(row) < mRows.size() ? mRows[size_t(row)].code : 0;
}

int ItemRowsModel::RowOfCode(int code) const {
    for (size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i].code == code) return int(i);
    return -1;
}

// Ascending only. The sort is stable: sorting by price and then by kind leaves the prices in order
// within each kind. The model reset drops a view's current row; a caller can note its Code first
// and find it again with RowOfCode.
void ItemRowsModel::SortBy(int column) {
    const auto& defs = ItemColumns();
    if (column < 0 || size_t(column) >= defs.size()) return;
    const bool numeric = numericColumn(defs[size_t(column)].field);
    beginResetModel();
    std::stable_sort(mRows.begin(), mRows.end(), [&](const Row& a, const Row& b) {
        const size_t c = size_t(column);
        return numeric ? a.numbers[c] < b.numbers[c] : compareCp932(a.texts[c], b.texts[c]) < 0;
    });
    endResetModel();
}

int ItemRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(mRows.size());
}

int ItemRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ItemColumns().size());
}

QVariant ItemRowsModel::data(const QModelIndex& index, int role) const {
    // Only the row is checked; the column is good as long as Load filled a text for each item
    // column.
    if (!index.isValid() || size_t(index.row()) >= mRows.size()) return {};
    const size_t c = size_t(index.column());
    if (role == Qt::DisplayRole) return mRows[size_t(index.row())].texts[c];
    if (role == Qt::TextAlignmentRole)
        return numericColumn(ItemColumns()[c].field) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                     : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant ItemRowsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const auto& defs = ItemColumns();
    return section >= 0 && size_t(section) < defs.size() ? defs[size_t(section)].title : QString();
}

}  // namespace qe
