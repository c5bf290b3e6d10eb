// Item flags, print order, report names and the removal of an estimate's rows. Every walk
// over the item tree keeps the set of items it has been through, so that a cyclic tree (the
// tables allow one) ends the walk instead of the program.
#include <QHash>
#include <QSet>

#include "data/CalcFields.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "data/QETbl_Rows.h"
#include "db/Database.h"

namespace qe {

using namespace rows;

namespace {

const QString kFLG = u"fFLG"_s;
const QString kOKouNo = u"fOKouNo"_s;

// Sets field := flag on every item below parent (TblKbn on KbnIX2), depth first.
void setBelow(db::Table& kbn, const QString& mis, int parent, const QString& field, int flag,
              QSet<int>& visited, const std::function<void(int)>& after) {
    visited.insert(parent);
    std::vector<std::pair<db::Bookmark, int>> children;
    kbn.FindNearest({mis, parent});
    while (onEstimate(kbn, mis) && kbn.FieldByName(kOKouNo).AsInteger() == parent) {
        children.emplace_back(kbn.GetBookmark(), kouOf(kbn));
        kbn.Next();
    }
    for (const auto& [mark, child] : children) {
        if (visited.contains(child)) continue;
        kbn.GotoBookmark(mark);
        if (after) {  // the printed mark: never on the estimate's own item
            if (child != 0) {
                kbn.Edit();
                kbn.FieldByName(field).SetAsInteger(flag);
                kbn.Post();
                after(child);
            }
        } else {
            kbn.Edit();
            kbn.FieldByName(field).SetAsInteger(flag);
            kbn.Post();
        }
        setBelow(kbn, mis, child, field, flag, visited, after);
    }
}

}  // namespace

void TFrmDbm::SetKouFlg(const QString& tMisNo, int tOyaKouNo, int tFlg) {
    const db::TableScope kbn(TblKbn, u"KbnIX2"_s);
    QSet<int> visited;
    setBelow(TblKbn, tMisNo, tOyaKouNo, kFLG, tFlg, visited, {});
}

std::vector<int> TFrmDbm::SetKouPrtFlg(const QString& tMisNo, int tOyaKouNo, int tFlg) {
    const db::TableScope kbn(TblKbn, u"KbnIX2"_s);
    QSet<int> visited;
    std::vector<int> marked;
    setBelow(TblKbn, tMisNo, tOyaKouNo, u"fPrtFlg"_s, tFlg, visited,
             [&marked](int kouNo) { marked.push_back(kouNo); });
    return marked;
}

bool TFrmDbm::SetKouFlgAllSub(const QString& tMisNo, int tOyaKouNo) {
    QSet<int> visited;
    for (int p = tOyaKouNo; !visited.contains(p);) {
        visited.insert(p);
        if (!TblKbn.Locate(u"fMisNo;fKouNo"_s, {tMisNo, p})) return false;
        if (TblKbn.FieldByName(kFLG).AsInteger() == 0) return true;
        const int parent = TblKbn.FieldByName(kOKouNo).AsInteger();
        if (p == 0 || parent == 0) return false;
        p = parent;
    }
    return false;  // a cycle: no out-of-use ancestor on it
}

void TFrmDbm::SetKouFlgAll(const QString& tMisNo) {
    const db::TableScope kbn(TblKbn, {});
    if (!TblKbn.FindKey({tMisNo, 0})) return;

    // One read of the items; the ancestors' answers are kept, so that a deep tree costs one
    // look at each item instead of one per ancestor.
    struct Item {
        int parent;
        int flg;
        db::Bookmark mark;
    };
    QHash<int, Item> items;
    std::vector<int> order;
    for (bool ok = firstOfEstimate(TblKbn, tMisNo); ok && onEstimate(TblKbn, tMisNo);
         TblKbn.Next()) {
        const int no = kouOf(TblKbn);
        items.insert(no, {TblKbn.FieldByName(kOKouNo).AsInteger(),
                          TblKbn.FieldByName(kFLG).AsInteger(), TblKbn.GetBookmark()});
        order.push_back(no);
    }
    // outOfUse(P): P or an ancestor of P below the top level is not in use.
    QHash<int, bool> known;
    auto outOfUse = [&](int p) {
        std::vector<int> path;
        QSet<int> onPath;
        bool result = false;
        for (;;) {
            if (auto k = known.constFind(p); k != known.cend()) {
                result = *k;
                break;
            }
            const auto it = items.constFind(p);
            if (it == items.cend() || onPath.contains(p)) break;
            path.push_back(p);
            onPath.insert(p);
            if (it->flg == 0) {
                result = true;
                break;
            }
            if (p == 0 || it->parent == 0) break;
            p = it->parent;
        }
        for (int q : path) known.insert(q, result);
        return result;
    };
    for (int no : order) {
        const Item& it = items[no];
        if (no == 0 || it.parent == 0 || it.flg == 0) continue;
        if (!outOfUse(it.parent)) continue;
        TblKbn.GotoBookmark(it.mark);
        TblKbn.Edit();
        TblKbn.FieldByName(kFLG).SetAsInteger(0);
        TblKbn.Post();
    }
}

namespace {

// Pre-order numbers along the link lines, each item once.
void numberItems(const QHash<int, std::vector<int>>& children, int kouNo, int16_t& no,
                 QHash<int, int16_t>& numbers) {
    numbers.insert(kouNo, no++);
    const auto it = children.constFind(kouNo);
    if (it == children.cend()) return;
    for (int child : *it)
        if (!numbers.contains(child)) numberItems(children, child, no, numbers);
}

}  // namespace

void TFrmDbm::SetKbnIndex(int tKouNo, int16_t& tNo) {
    const QString mis = misOf(TblKen);
    // One walk over the estimate's lines gives every item's links in row order; the numbers
    // are then written in one walk over its items.
    QHash<int, std::vector<int>> children;
    const db::TableScope mei(TblMei, {});
    TblMei.SetRange({mis}, {mis});
    for (TblMei.First(); !TblMei.Eof(); TblMei.Next())
        if (const int code = LinkCode(TblMei.FieldByName(u"fHinCD"_s).AsString()))
            children[kouOf(TblMei)].push_back(code);
    TblMei.CancelRange();
    QHash<int, int16_t> numbers;
    numberItems(children, tKouNo, tNo, numbers);

    const db::TableScope kbn(TblKbn, {});  // the print order must not move rows under the walk
    TblKbn.SetRange({mis}, {mis});
    for (TblKbn.First(); !TblKbn.Eof(); TblKbn.Next()) {
        const auto it = numbers.constFind(kouOf(TblKbn));
        if (it == numbers.cend()) continue;
        db::Field& prtCD = TblKbn.FieldByName(u"fPrtCD"_s);
        if (!prtCD.IsNull() && prtCD.AsInteger() == *it) continue;
        TblKbn.Edit();
        prtCD.SetAsInteger(*it);
        TblKbn.Post();
    }
}

void TFrmDbm::LoadRepName(const QString& myMisNo, int tPPatNo, const QString& tRepName) {
    if (TblRep.Locate(u"fMisNo;fGyoNo"_s, {myMisNo, tPPatNo})) {
        if (tRepName.isEmpty()) {
            TblRep.Delete();
            return;
        }
        TblRep.Edit();
    } else {
        if (tRepName.isEmpty()) return;
        TblRep.Append();
        TblRep.FieldByName(u"fMisNo"_s).SetAsString(myMisNo);
        TblRep.FieldByName(u"fGyoNo"_s).SetAsInteger(tPPatNo);
    }
    TblRep.FieldByName(u"fName"_s).SetAsString(tRepName);
    TblRep.Post();
}

QString TFrmDbm::GetRepName(const QString& myMisNo, int myNo) {
    if (!TblRep.Locate(u"fMisNo;fGyoNo"_s, {myMisNo, myNo})) return {};
    return TblRep.FieldByName(u"fName"_s).AsString();
}

namespace {

// The estimate's rows are one key range; the work tables carry no delete events, so one
// statement does what a delete per row did.
void deleteEstimateRows(db::Table& t, const QString& mis) {
    const db::TableScope held(t, {});
    t.SetRange({mis}, {mis});
    t.DeleteRange();
}

}  // namespace

void TFrmDbm::DeleteMitsumoriFile(const QString& myMisNo) {
    db::Transaction tx(DbPrv);
    for (db::Table* t : {&TblMei, &TblKbn, &TblKen, &TblMem, &TblGrd, &TblMLog, &TblRep})
        deleteEstimateRows(*t, myMisNo);
    DeletePrtMeiFile(myMisNo);
    DeletePrtMeiFile(myMisNo + u'z');
    tx.Commit();
}

void TFrmDbm::RenameEstimateRows(const QString& from, const QString& to) {
    db::Transaction tx(DbPrv);
    for (db::Table* t : {&TblMei, &TblKbn, &TblKen, &TblMem, &TblGrd, &TblMLog, &TblRep}) {
        const db::TableScope held(*t, {});
        t->SetRange({from}, {from});
        // Each row leaves the range when posted under its new key.
        for (t->First(); !t->Eof(); t->First()) {
            t->Edit();
            t->FieldByName(u"fMisNo"_s).SetAsString(to);
            t->Post();
        }
    }
    tx.Commit();
}

void TFrmDbm::DeletePrtMeiFile(const QString& myMisNo) {
    deleteEstimateRows(TblPMei, myMisNo);
}

}  // namespace qe
