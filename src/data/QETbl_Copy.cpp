// Delete, copy, paste and renumber of lines. A link line carries its construction item with
// it: deleting it deletes the child's subtree, copying it buffers the subtree, pasting it
// creates a new child item. Each walk keeps the items it has been through, so that a cyclic
// tree ends the walk.
#include <QSet>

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
    ItemNumbers(db::Table& kbn, const QString& mis) {
        usePrimary(kbn);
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

struct PasteState {
    QString sourceMis;  // the buffer's estimate key
    ItemNumbers numbers;
    QSet<int> visited;  // buffer items pasted
};

void pasteLines(TFrmDbm& dbm, PasteState& st, const QString& nMis, int nKouNo, int oKouNo,
                int firstRow) {
    st.visited.insert(oKouNo);
    db::Table& buf = dbm.TblWMei;
    db::Table& mei = dbm.TblMei;
    std::vector<db::Bookmark> marks;
    for (bool ok = firstOfItem(buf, st.sourceMis, oKouNo); ok && onItem(buf, st.sourceMis, oKouNo);
         buf.Next())
        marks.push_back(buf.GetBookmark());
    endItem(buf);

    int row = firstRow;
    for (const db::Bookmark& mark : marks) {
        buf.GotoBookmark(mark);
        const int code = LinkCode(buf.FieldByName(kHinCD).AsString());
        int newNo = 0;
        if (code) {
            newNo = st.numbers.GetNewKouNo(code);
            if (newNo > kMaxKouNo) {
                Msg::warning(kTooManyItems, MsgButtons::YesOnly);
                throw SilentAbort{};
            }
        }
        mei.Append();
        for (int i = 2; i < buf.FieldCount(); ++i) mei.Fields(i).SetValue(buf.Fields(i).Value());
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
        db::Table& wkbn = dbm.TblWKbn;
        const bool buffered = locateItem(wkbn, st.sourceMis, code);
        kbn.Append();
        if (buffered)
            for (int i = 4; i < wkbn.FieldCount(); ++i)
                kbn.Fields(i).SetValue(wkbn.Fields(i).Value());
        kbn.FieldByName(u"fMisNo"_s).SetAsString(nMis);
        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(newNo);
        kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(nKouNo);
        kbn.Post();
        st.numbers.add(newNo);
        if (!st.visited.contains(code)) pasteLines(dbm, st, nMis, newNo, code, 1);
    }
}

QString bufferSourceMis(db::Table& buf) {
    usePrimary(buf);
    buf.First();
    return buf.Eof() ? QString() : misOf(buf);
}

}  // namespace

void TFrmDbm::MeisaiDelete(const QString& tMisNo, int tKouNo, int tGyoNo) {
    {
        CloseOnExit closer{&TblKen, &TblMei, &TblKbn};
        usePrimary(TblKen);
        if (!TblKen.FindKey({tMisNo})) return;
        usePrimary(TblMei);
        if (!TblMei.FindKey({tMisNo, tKouNo, tGyoNo})) return;
        usePrimary(TblKbn);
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
    TblMei.Open();
    TblKbn.Open();
    QSet<int> visited;
    deleteSubtree(*this, mis, DelKouNo, visited);
}

void TFrmDbm::MeisaiCopy(const QString& tMisNo, int tKouNo, int tGyoNo) {
    CloseOnExit closer{&TblKen, &TblMei, &TblKbn};
    usePrimary(TblKen);
    if (!TblKen.FindKey({tMisNo})) return;
    usePrimary(TblMei);
    if (!TblMei.FindKey({tMisNo, tKouNo, tGyoNo})) return;
    usePrimary(TblKbn);
    TblWMei.Open();
    TblWKbn.Open();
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
    TblMei.Open();
    TblKbn.Open();
    TblWMei.Open();
    TblWKbn.Open();
    QSet<int> visited;
    copySubtree(*this, tMisNo, tKouNo, visited);
}

void TFrmDbm::MeisaiPaste(const QString& tMisNo, int tKouNo, int tGyoNo) {
    SetKingakuHasu(tMisNo);
    {
        CloseOnExit closer{&TblMei, &TblKbn, &TblWMei, &TblWKbn};
        PasteState st{bufferSourceMis(TblWMei), ItemNumbers(TblKbn, tMisNo), {}};
        usePrimary(TblWKbn);
        const int items = st.numbers.count() - (st.numbers.contains(0) ? 1 : 0);
        if (items + TblWKbn.RecordCount() > kMaxKouNo) {
            Msg::warning(kTooManyItems, MsgButtons::YesOnly);
            return;
        }
        if (TblWMei.Eof()) return;  // nothing buffered

        // The top item: the first buffered line's item, or the first ancestor of it that the
        // buffer holds no item row of.
        int top = kouOf(TblWMei);
        for (QSet<int> seen; !seen.contains(top) && locateItem(TblWKbn, st.sourceMis, top);) {
            seen.insert(top);
            top = TblWKbn.FieldByName(u"fOKouNo"_s).AsInteger();
        }
        TblWMei.SetRange({st.sourceMis, top}, {st.sourceMis, top});
        const int count = TblWMei.RecordCount();
        TblWMei.CancelRange();

        db::Transaction tx(DbPrv);
        SyouGyoNoAdd(tMisNo, tKouNo, tGyoNo, count);
        // Make room: the item's lines from tGyoNo on move down by count, last one first.
        usePrimary(TblMei);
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
    KeiSikiPageCalc(tMisNo, tKouNo, 0, 0);
    SyoukeiPageCalc(tMisNo, tKouNo, tGyoNo, false);
    KouKinCalc(tMisNo, tKouNo);
}

void TFrmDbm::KouMeiPaste(const QString& nMisNo, int nKouNo, int oKouNo, int nGyoNo) {
    usePrimary(TblMei);
    TblKbn.Open();
    TblWKbn.Open();
    PasteState st{bufferSourceMis(TblWMei), ItemNumbers(TblKbn, nMisNo), {}};
    pasteLines(*this, st, nMisNo, nKouNo, oKouNo, nGyoNo);
}

void TFrmDbm::MeiGyoReNum(const QString& tMisNo, int tKouNo) {
    CloseOnExit closer{&TblMei};
    usePrimary(TblMei);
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
