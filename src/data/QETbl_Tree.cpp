// The construction-item tree of the estimate window: one node per link line, nested as the
// items are nested, built on the small node interface of TreeNode.h.
#include <QSet>

#include "data/CalcFields.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "data/QETbl_Rows.h"
#include "data/TreeNode.h"
#include "db/Projection.h"

namespace qe {

using namespace rows;

namespace {

constexpr int kSelectedImage = 1;
constexpr int kPrintedImage = 52;

// Whether each item of the estimate is marked printed, read once for the whole tree. Through
// the item cursor, one item at a time, when it is closed, editing (a move posts) or holds a
// range or a filter (which decide what it finds), or when an item's values are no whole numbers.
class PrintedItems {
  public:
    PrintedItems(TFrmDbm& dbm, const QString& mis) : mDbm(dbm), mMis(mis) {
        db::Table& kbn = dbm.TblKbn;
        if (!kbn.Active() || kbn.Editing() || kbn.HasRange() || kbn.Filtered()) return;
        try {
            db::Projection items(kbn.GetDatabase(), kbn.TableName(), {},
                                 {u"fKouNo"_s, u"fPrtFlg"_s});
            items.Scan({mis}, {mis});
            while (items.Next()) {
                // An item number stored as no whole number is found by no key: the cursor
                // decides.
                if (items.Value(0).typeId() != QMetaType::LongLong) {
                    mPrinted.clear();
                    return;
                }
                if (items.Integer(1) == 1) mPrinted.insert(items.Integer(0));
            }
            mRead = true;
        } catch (const AppError&) {
            mPrinted.clear();
        }
    }
    bool operator()(int kouNo) const {
        if (mRead) return mPrinted.contains(kouNo);
        return mDbm.TblKbn.Locate(u"fMisNo;fKouNo"_s, {mMis, kouNo}) &&
               mDbm.TblKbn.FieldByName(u"fPrtFlg"_s).AsInteger() == 1;
    }

  private:
    TFrmDbm& mDbm;
    QString mMis;
    bool mRead = false;
    QSet<int> mPrinted;
};

// lines: a walk over the link columns of the estimate's lines, restarted for each item; the
// tree reads two columns of every line, and the cursor would read them all.
void addNodes(const PrintedItems& printed, db::Projection& lines, ITreeNode* node,
              const QString& mis, int kouNo, QSet<int>& visited) {
    visited.insert(kouNo);
    struct Link {
        int code;
        QString name;
    };
    std::vector<Link> links;
    lines.Scan({mis, kouNo}, {mis, kouNo});
    while (lines.Next())
        if (const int code = LinkCode(lines.Text(0))) links.push_back({code, lines.Text(1)});
    for (const Link& link : links) {
        QString text = QString::number(link.code).leftJustified(3, u' ');
        if (!link.name.isEmpty()) text += u' ' + link.name;
        ITreeNode* child = node->AddChild(text);
        child->SetKouNo(link.code);
        child->SetSelectedIndex(kSelectedImage);
        if (printed(link.code)) {
            child->SetImageIndex(kPrintedImage);
            child->SetSelectedIndex(kPrintedImage);
        }
        // A second link to an item already shown (or a cycle) gets its node, not the subtree.
        if (!visited.contains(link.code)) addNodes(printed, lines, child, mis, link.code, visited);
    }
}

}  // namespace

void TFrmDbm::SetViewMod2(ITreeNode* tNode, int KouNo) {
    if (!tNode) return;
    QSet<int> visited;
    db::Projection lines(TblMei.GetDatabase(), TblMei.TableName(), {}, {u"fHinCD"_s, u"fMei"_s});
    const QString mis = misOf(TblKen);
    addNodes(PrintedItems(*this, mis), lines, tNode, mis, KouNo, visited);
}

void TFrmDbm::SetChildViewMod(ITreeNode& tNode, int tKouNo, const QString& misNo) {
    const db::TableScope ken(TblKen, {}), mei(TblMei, {}), kbn(TblKbn);
    if (!TblKen.FindKey({misNo})) return;
    tNode.DeleteChildren();
    SetViewMod2(&tNode, tKouNo);
}

}  // namespace qe
