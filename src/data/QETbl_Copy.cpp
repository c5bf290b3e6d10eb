// Delete, copy, paste and renumber of lines. A link line carries its construction item with
// it: deleting it deletes the child's subtree, copying it buffers the subtree, pasting it
// creates a new child item. Each walk keeps the items it has been through, so that a cyclic
// tree ends the walk.
#include <QHash>
#include <QSet>
#include <QVariant>
#include <vector>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "data/QETbl_Rows.h"
#include "db/Database.h"

namespace qe {

using namespace rows;

namespace {

const QString kHinCD = u"fHinCD"_s;
const QString kGyoNo = u"fGyoNo"_s;
const QString kTooManyItems = u"工事項目が９９９を超えています。"_s;
constexpr int kMaxKouNo = 999;

// The batch mover's append of the current row: every field by position (same layouts).
void copyRow(db::Table& from, db::Table& to) {
    to.Append();
    for (int i = 0; i < from.FieldCount(); ++i) to.Fields(i).SetValue(from.Fields(i).Value());
    to.Post();
}

bool locateItem(db::Table& kbn, const QString& mis, int kouNo) {
    return kbn.Locate(u"fMisNo;fKouNo"_s, {mis, kouNo});
}

// Deletes the lines of item kouNo and, for its link lines, the items below with their lines.
// Only items this walk went through lose their rows.
void deleteSubtree(TFrmDbm& dbm, const QString& mis, int kouNo, QSet<int>& visited) {
    visited.insert(kouNo);
    db::Table& mei = dbm.TblMei;
    std::vector<int> children;
    for (bool ok = firstOfItem(mei, mis, kouNo); ok && onItem(mei, mis, kouNo);) {
        if (const int code = LinkCode(mei.FieldByName(kHinCD).AsString())) children.push_back(code);
        mei.Delete();
    }
    endItem(mei);
    for (int child : children) {
        if (visited.contains(child)) continue;
        deleteSubtree(dbm, mis, child, visited);
        if (locateItem(dbm.TblKbn, mis, child)) dbm.TblKbn.Delete();
    }
}

// Buffers the lines of item kouNo and, for its link lines, the subtree with the item rows.
void copySubtree(TFrmDbm& dbm, const QString& mis, int kouNo, QSet<int>& visited) {
    visited.insert(kouNo);
    db::Table& mei = dbm.TblMei;
    std::vector<int> children;
    for (bool ok = firstOfItem(mei, mis, kouNo); ok && onItem(mei, mis, kouNo); mei.Next()) {
        if (const int code = LinkCode(mei.FieldByName(kHinCD).AsString())) children.push_back(code);
        copyRow(mei, dbm.TblWMei);
    }
    endItem(mei);
    for (int child : children) {
        if (visited.contains(child)) continue;
        copySubtree(dbm, mis, child, visited);
        if (locateItem(dbm.TblKbn, mis, child)) copyRow(dbm.TblKbn, dbm.TblWKbn);
    }
}

// The item numbers of an estimate, kept up to date while a paste adds items.
class ItemNumbers {
  public:
    // The items cursor is on its primary index without range or filter.
    ItemNumbers(db::Table& kbn, const QString& mis) {
        for (bool ok = firstOfEstimate(kbn, mis); ok && onEstimate(kbn, mis); kbn.Next())
            mUsed.insert(kouOf(kbn));
    }
    int count() const { return int(mUsed.size()); }
    bool contains(int no) const { return mUsed.contains(no); }
    void add(int no) { mUsed.insert(no); }
    // wanted when it is free, else the smallest free number from 1 on (it may exceed 999).
    int GetNewKouNo(int wanted) const {
        if (!mUsed.contains(wanted)) return wanted;
        int no = 1;
        while (mUsed.contains(no)) ++no;
        return no;
    }

  private:
    QSet<int> mUsed;
};

// The copy buffers of one source estimate, read once: the paste writes only to the lines and
// items of the estimate, never to the buffers, so one read serves every level of the paste.
class PasteBuffer {
  public:
    PasteBuffer(db::Table& lines, db::Table& items, const QString& mis) : mItems(items), mMis(mis) {
        // The lines cursor is on its primary index without range or filter (bufferSourceMis).
        lines.SetRange({mis}, {mis});
        for (; !lines.Eof(); lines.Next())
            mLines[kouOf(lines)].push_back({lines.FieldByName(kHinCD).AsString(), valuesOf(lines)});
        lines.CancelRange();
        // Item rows are read once too, unless the cursor shows a part of the table only; then
        // each is looked up as it is needed.
        mItemsRead = items.IndexName().isEmpty() && !items.HasRange() && !items.Filtered();
        if (!mItemsRead) return;
        items.SetRange({mis}, {mis});
        for (; !items.Eof(); items.Next()) mItemRows.insert(kouOf(items), valuesOf(items));
        items.CancelRange();
    }
    struct Line {
        QString hinCD;
        std::vector<QVariant> values;
    };
    const std::vector<Line>& linesOf(int kouNo) const {
        static const std::vector<Line> none;
        const auto it = mLines.constFind(kouNo);
        return it == mLines.cend() ? none : *it;
    }
    // The buffered item row kouNo; empty when there is none.
    std::vector<QVariant> item(int kouNo) {
        if (mItemsRead) return mItemRows.value(kouNo);
        return locateItem(mItems, mMis, kouNo) ? valuesOf(mItems) : std::vector<QVariant>{};
    }

  private:
    static std::vector<QVariant> valuesOf(db::Table& t) {
        std::vector<QVariant> v;
        v.reserve(size_t(t.FieldCount()));
        for (int i = 0; i < t.FieldCount(); ++i) v.push_back(t.Fields(i).Value());
        return v;
    }
    db::Table& mItems;
    QString mMis;
    QHash<int, std::vector<Line>> mLines;
    bool mItemsRead = false;
    QHash<int, std::vector<QVariant>> mItemRows;
};

struct PasteState {
    PasteBuffer& buffer;
    ItemNumbers numbers;
    QSet<int> visited;  // buffer items pasted
};

void pasteLines(TFrmDbm& dbm, PasteState& st, const QString& nMis, int nKouNo, int oKouNo,
                int firstRow) {
    st.visited.insert(oKouNo);
    db::Table& mei = dbm.TblMei;
    int row = firstRow;
    for (const PasteBuffer::Line& line : st.buffer.linesOf(oKouNo)) {
        const int code = LinkCode(line.hinCD);
        int newNo = 0;
        if (code) {
            newNo = st.numbers.GetNewKouNo(code);
            if (newNo > kMaxKouNo) {
                Msg::warning(kTooManyItems, MsgButtons::YesOnly);
                throw SilentAbort{};
            }
        }
        mei.Append();
        for (int i = 2; i < int(line.values.size()); ++i)
            mei.Fields(i).SetValue(line.values[size_t(i)]);
        mei.FieldByName(u"fMisNo"_s).SetAsString(nMis);
        mei.FieldByName(u"fKouNo"_s).SetAsInteger(nKouNo);
        mei.FieldByName(kGyoNo).SetAsInteger(row);
        const int kind = mei.FieldByName(u"fGyoKu"_s).AsInteger();
        if ((kind == kGyoZei || kind == kGyoSyoukei) && firstRow != 1) {
            // The buffered range counts from the first pasted row (1 = the first line).
            for (const QString& f : {u"fMSu"_s, u"fGSu"_s}) {
                db::Field& fld = mei.FieldByName(f);
                fld.SetAsInteger(int(GetFieldFloat(fld)) + firstRow - 1);
            }
        }
        if (code) {
            mei.FieldByName(kHinCD).SetAsString(QString::number(newNo));
            mei.FieldByName(u"fSHin"_s).SetAsInteger(newNo);
        }
        mei.Post();
        ++row;
        if (!code) continue;

        db::Table& kbn = dbm.TblKbn;
        const std::vector<QVariant> buffered = st.buffer.item(code);
        kbn.Append();
        for (int i = 4; i < int(buffered.size()); ++i) kbn.Fields(i).SetValue(buffered[size_t(i)]);
        kbn.FieldByName(u"fMisNo"_s).SetAsString(nMis);
        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(newNo);
        kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(nKouNo);
        kbn.Post();
        st.numbers.add(newNo);
        if (!st.visited.contains(code)) pasteLines(dbm, st, nMis, newNo, code, 1);
    }
}

// The buffer cursor is on its primary index without range or filter.
QString bufferSourceMis(db::Table& buf) {
    buf.First();
    return buf.Eof() ? QString() : misOf(buf);
}

}  // namespace

void TFrmDbm::MeisaiDelete(const QString& tMisNo, int tKouNo, int tGyoNo) {
    {
        const db::TableScope ken(TblKen, {}), mei(TblMei, {}), kbn(TblKbn, {});
        if (!TblKen.FindKey({tMisNo})) return;
        if (!TblMei.FindKey({tMisNo, tKouNo, tGyoNo})) return;
        db::Transaction tx(DbPrv);
        const int code = LinkCode(TblMei.FieldByName(kHinCD).AsString());
        TblMei.Delete();
        if (code) {
            QSet<int> visited{tKouNo};
            if (code != tKouNo) {
                deleteSubtree(*this, tMisNo, code, visited);
                if (locateItem(TblKbn, tMisNo, code)) TblKbn.Delete();
            }
        }
        tx.Commit();
    }
    SyouGyoNoDel(tMisNo, tKouNo, tGyoNo);
}

void TFrmDbm::KouMeiDelete(int DelKouNo) {
    const QString mis = misOf(TblKen);
    const db::TableScope mei(TblMei, {}), kbn(TblKbn, {});
    QSet<int> visited;
    deleteSubtree(*this, mis, DelKouNo, visited);
}

void TFrmDbm::MeisaiCopy(const QString& tMisNo, int tKouNo, int tGyoNo) {
    const db::TableScope ken(TblKen, {}), mei(TblMei, {}), kbn(TblKbn, {});
    const db::TableScope wMei(TblWMei), wKbn(TblWKbn);
    if (!TblKen.FindKey({tMisNo})) return;
    if (!TblMei.FindKey({tMisNo, tKouNo, tGyoNo})) return;
    db::Transaction tx(DbPrv);
    copyRow(TblMei, TblWMei);
    const int code = LinkCode(TblMei.FieldByName(kHinCD).AsString());
    if (code && code != tKouNo) {
        QSet<int> visited{tKouNo};
        copySubtree(*this, tMisNo, code, visited);
        if (locateItem(TblKbn, tMisNo, code)) copyRow(TblKbn, TblWKbn);
    }
    tx.Commit();
}

void TFrmDbm::KouMeiCopy(const QString& tMisNo, int tKouNo) {
    const db::TableScope mei(TblMei, {}), kbn(TblKbn, {});
    const db::TableScope wMei(TblWMei), wKbn(TblWKbn);
    QSet<int> visited;
    copySubtree(*this, tMisNo, tKouNo, visited);
}

void TFrmDbm::MeisaiPaste(const QString& tMisNo, int tKouNo, int tGyoNo, db::Table* header) {
    const db::TableScope ken(TblKen);
    SetKingakuHasu(tMisNo);
    {
        const db::TableScope mei(TblMei, {}), kbn(TblKbn, {});
        const db::TableScope wMei(TblWMei, {}), wKbn(TblWKbn, {});
        const QString sourceMis = bufferSourceMis(TblWMei);
        ItemNumbers numbers(TblKbn, tMisNo);
        const int items = numbers.count() - (numbers.contains(0) ? 1 : 0);
        if (items + TblWKbn.RecordCount() > kMaxKouNo) {
            Msg::warning(kTooManyItems, MsgButtons::YesOnly);
            return;
        }
        if (TblWMei.Eof()) return;  // nothing buffered
        const int firstKouNo = kouOf(TblWMei);
        PasteBuffer buffer(TblWMei, TblWKbn, sourceMis);
        PasteState st{buffer, std::move(numbers), {}};

        // The top item: the first buffered line's item, or the first ancestor of it that the
        // buffer holds no item row of.
        int top = firstKouNo;
        for (QSet<int> seen; !seen.contains(top);) {
            const std::vector<QVariant> row = buffer.item(top);
            if (row.empty()) break;
            seen.insert(top);
            top = row[size_t(TblWKbn.FieldByName(u"fOKouNo"_s).Index())].toInt();
        }
        const int count = int(buffer.linesOf(top).size());

        db::Transaction tx(DbPrv);
        SyouGyoNoAdd(tMisNo, tKouNo, tGyoNo, count);
        // Make room: the item's lines from tGyoNo on move down by count, last one first.
        TblMei.SetRange({tMisNo, tKouNo}, {tMisNo, tKouNo});
        for (TblMei.Last(); !TblMei.Bof() && !TblMei.IsEmpty(); TblMei.Prior()) {
            const int gyo = gyoOf(TblMei);
            if (gyo < tGyoNo) break;
            TblMei.Edit();
            TblMei.FieldByName(kGyoNo).SetAsInteger(gyo + count);
            TblMei.Post();
        }
        TblMei.CancelRange();
        try {
            pasteLines(*this, st, tMisNo, tKouNo, top, tGyoNo);
        } catch (const SilentAbort&) {
            tx.Commit();  // what was pasted stays
            throw;
        }
        tx.Commit();
    }
    RecomputeOptions options;
    options.header = header;
    RecomputeItem(tMisNo, tKouNo, options);
}

void TFrmDbm::KouMeiPaste(const QString& nMisNo, int nKouNo, int oKouNo, int nGyoNo) {
    const db::TableScope mei(TblMei, {}), kbn(TblKbn, {});
    const db::TableScope wMei(TblWMei, {}), wKbn(TblWKbn, {});
    const QString sourceMis = bufferSourceMis(TblWMei);
    ItemNumbers numbers(TblKbn, nMisNo);
    PasteBuffer buffer(TblWMei, TblWKbn, sourceMis);
    PasteState st{buffer, std::move(numbers), {}};
    pasteLines(*this, st, nMisNo, nKouNo, oKouNo, nGyoNo);
}

void TFrmDbm::MeiGyoReNum(const QString& tMisNo, int tKouNo) {
    const db::TableScope mei(TblMei, {});
    db::Transaction tx(DbPrv);
    int no = 1;
    for (bool ok = firstOfItem(TblMei, tMisNo, tKouNo); ok && onItem(TblMei, tMisNo, tKouNo);
         TblMei.Next(), ++no) {
        if (gyoOf(TblMei) == no) continue;
        TblMei.Edit();
        TblMei.FieldByName(kGyoNo).SetAsInteger(no);
        TblMei.Post();
    }
    endItem(TblMei);
    tx.Commit();
}

}  // namespace qe
