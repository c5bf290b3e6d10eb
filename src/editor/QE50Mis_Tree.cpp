// The lines page of the estimate window: the construction-item tree and the labels of the shown
// item. The line grid itself is built by the grid unit.
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

#include "data/QETbl.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "platform/FloatFormat.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// The data module fills the tree through this node interface.
class TreeWidgetNode : public ITreeNode {
  public:
    TreeWidgetNode(QTreeWidgetItem* item, std::vector<std::unique_ptr<ITreeNode>>& owner)
        : mItem(item), mOwner(owner) {}
    ITreeNode* AddChild(const QString& text) override {
        auto* child = new QTreeWidgetItem(mItem, {text});
        mOwner.push_back(std::make_unique<TreeWidgetNode>(child, mOwner));
        return mOwner.back().get();
    }
    void DeleteChildren() override { qDeleteAll(mItem->takeChildren()); }
    void SetImageIndex(int index) override { mItem->setData(0, Qt::UserRole + 1, index); }
    void SetSelectedIndex(int index) override { mItem->setData(0, Qt::UserRole + 2, index); }
    QTreeWidgetItem* item() const { return mItem; }

  private:
    QTreeWidgetItem* mItem;
    std::vector<std::unique_ptr<ITreeNode>>& mOwner;
};

// The item number a node stands for: the first three characters without blanks; 0 for the root.
int nodeKouNo(const QTreeWidgetItem* item) {
    if (!item || !item->parent()) return 0;
    return mis::TextToInt(item->text(0).left(3).remove(u' '));
}

QString amount(double v) {
    return FormatFloat(u"#,##0", v) + u' ';
}

double textAmount(const db::Field& f) {
    const QString t = f.AsString().trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

}  // namespace

void TFrmMis::buildLinesPage() {
    Tbs2 = new QWidget;
    auto* h = new QHBoxLayout(Tbs2);
    h->setContentsMargins(2, 2, 2, 2);
    mSplitter1 = new QSplitter(Qt::Horizontal, Tbs2);
    mSplitter1->setObjectName(u"Splitter1"_s);
    Tree1 = new QTreeWidget(mSplitter1);
    Tree1->setObjectName(u"Tree1"_s);
    Tree1->setHeaderHidden(true);
    auto* right = new QWidget(mSplitter1);
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);
    auto* panel1 = new QWidget(right);
    panel1->setObjectName(u"Panel1"_s);
    auto* p = new QHBoxLayout(panel1);
    LKouNo = new QLabel(panel1);
    LKouName = new QLabel(panel1);
    LMHead = new QLabel(panel1);
    LPNo = new QLabel(panel1);
    for (QLabel* l : {LKouNo, LKouName, LMHead, LPNo}) p->addWidget(l);
    p->addStretch();
    auto* pnSum = new QWidget(panel1);
    pnSum->setObjectName(u"PnSum"_s);
    auto* s = new QHBoxLayout(pnSum);
    LTitle1 = new QLabel(pnSum);
    LGyo = new QLabel(pnSum);
    LKin = new QLabel(pnSum);
    LGen = new QLabel(pnSum);
    LSKin = new QLabel(pnSum);
    LTKin = new QLabel(pnSum);
    for (QLabel* l : {LTitle1, LGyo, LKin, LGen, LSKin, LTKin}) {
        l->setMinimumWidth(l == LTitle1 || l == LGyo ? 48 : 96);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::StyledPanel);
        s->addWidget(l);
    }
    LSKin->hide();
    PnTei = LTKin;
    p->addWidget(pnSum);
    v->addWidget(panel1);
    buildGrid(right);
    v->addWidget(DBGrd1, 1);
    mSplitter1->setStretchFactor(1, 1);
    h->addWidget(mSplitter1);
    if (mis::DrvText(u"fYusen"_s).trimmed() == u"2"_s) {
        Tree1->hide();
    }
    connect(Tree1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item || TreeSetFlg) return;
        runGuarded([this, item] {
            const int kouNo = nodeKouNo(item);
            if (QString::number(kouNo) != LKouNo->text()) SetMeisai(kouNo);
            if (PgcMis->currentIndex() != 1) ShowPage(1);
        });
    });
}

ITreeNode* TFrmMis::TreeTopNode() {
    if (Tree1->topLevelItemCount() == 0) return nullptr;
    QTreeWidgetItem* top = Tree1->topLevelItem(0);
    for (const auto& n : mTreeNodes)
        if (static_cast<TreeWidgetNode*>(n.get())->item() == top) return n.get();
    mTreeNodes.push_back(std::make_unique<TreeWidgetNode>(top, mTreeNodes));
    return mTreeNodes.back().get();
}

void TFrmMis::SetTreeViewImage(int kouNo, int flg) {
    for (QTreeWidgetItemIterator it(Tree1); *it; ++it)
        if ((*it)->parent() && nodeKouNo(*it) == kouNo) {
            (*it)->setData(0, Qt::UserRole + 1, flg == 1 ? 52 : 0);
            (*it)->setData(0, Qt::UserRole + 2, flg == 1 ? 52 : 1);
        }
}

void TFrmMis::BuildTree() {
    TreeSetFlg = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{TreeSetFlg};
    Tree1->clear();
    mTreeNodes.clear();
    QString rootText = mTblKen.FieldByName(u"fKMei"_s).AsString();
    if (rootText.isEmpty()) rootText = mTblKen.FieldByName(u"fMisNo2"_s).AsString();
    if (rootText.isEmpty()) rootText = Caption();
    Tree1->addTopLevelItem(new QTreeWidgetItem({rootText}));
    if (!FrmDbm) return;
    // The data module builds the nodes from its own cursors, on this estimate's header row.
    {
        const db::TableScope ken(FrmDbm->TblKen), mei(FrmDbm->TblMei), kbn(FrmDbm->TblKbn);
        const CurrentEstimateScope current(this);
        if (FrmDbm->TblKen.Locate(u"fMisNo"_s, {Name()})) {
            FrmDbm->TblMei.First();
            FrmDbm->SetViewMod2(nullptr, 0);
        }
    }
    Tree1->topLevelItem(0)->setExpanded(true);
}

void TFrmMis::RefreshItemNode(int kouNo, int code) {
    // The node of the shown item: the current node when it is that item's, else its first.
    QTreeWidgetItem* node = Tree1->currentItem();
    if (!node || nodeKouNo(node) != kouNo) {
        node = nullptr;
        for (QTreeWidgetItemIterator it(Tree1); *it && !node; ++it)
            if (nodeKouNo(*it) == kouNo && (kouNo == 0 || (*it)->parent())) node = *it;
    }
    if (!node || !FrmDbm) {
        BuildTree();
        SetMeisai(code);
        return;
    }
    {
        TreeSetFlg = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{TreeSetFlg};
        // The wrappers of the nodes that go with the old children go too.
        std::erase_if(mTreeNodes, [node](const std::unique_ptr<ITreeNode>& n) {
            const QTreeWidgetItem* item = static_cast<TreeWidgetNode*>(n.get())->item();
            for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
                if (p == node) return true;
            return false;
        });
        TreeWidgetNode wrapper(node, mTreeNodes);
        const CurrentEstimateScope current(this);
        FrmDbm->SetChildViewMod(wrapper, kouNo);
        node->setExpanded(true);
    }
    for (int i = 0; i < node->childCount(); ++i)
        if (nodeKouNo(node->child(i)) == code) {
            Tree1->setCurrentItem(node->child(i));  // shows the linked item's lines
            break;
        }
    if (CurrentKouNo() != code) SetMeisai(code);
}

void TFrmMis::SetMeisai(int kouNo) {
    DsrMei.SetEnabled(false);
    LKouNo->setText(QString::number(kouNo));
    const QString key = Name();
    if (kouNo > 0) {
        LTitle1->setText(u"項目計"_s);
        mTblMei.CancelRange();
        mTblMei.SetIndexName(u"MeiIX2"_s);
        if (mTblMei.FindKey({key, QString::number(kouNo)})) {
            LKouName->setText(mTblMei.FieldByName(u"fMei"_s).AsString());
            LKin->setText(amount(textAmount(mTblMei.FieldByName(u"fMTan"_s))));
            LGen->setText(amount(textAmount(mTblMei.FieldByName(u"fMGen"_s))));
            LSKin->setText(amount(mTblMei.FieldByName(u"fSouTan"_s).AsFloat()));
            LTKin->setText(amount(mTblMei.FieldByName(u"fTeiTan"_s).AsFloat()));
        }
        mTblMei.SetIndexName(QString());
    } else {
        LKouName->setText(mTblKen.FieldByName(u"fKMei"_s).AsString());
        LKin->setText(FormatFloat(u"#,##0", mTblKen.FieldByName(u"fKin"_s).AsFloat()));
        LGen->setText(FormatFloat(u"#,##0", mTblKen.FieldByName(u"fGenka"_s).AsFloat()));
        LSKin->setText(FormatFloat(u"#,##0", mTblKen.FieldByName(u"fSouKin"_s).AsFloat()));
        LTKin->setText(FormatFloat(u"#,##0", mTblKen.FieldByName(u"fTeiKin"_s).AsFloat()));
        LTitle1->setText(u"合  計"_s);
    }
    DsrMei.SetEnabled(true);
    mTblMei.SetRange({key, kouNo}, {key, kouNo});
    const int count = mTblMei.RecordCount();
    LGyo->setText(QString::number(count));
    if (count == 0) InsGyoNo = 1;
}
