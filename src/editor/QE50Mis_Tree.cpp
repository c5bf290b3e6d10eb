// The lines page of the estimate window: the construction-item tree and the labels of the shown
// item. The line grid itself is built by the grid unit.
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "editor/EditorSeam.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "editor/SelLayout.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "widgets/Choosers.h"
#include "widgets/FieldFocus.h"
#include "widgets/ScreenDpi.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

constexpr int kKouNoRole = Qt::UserRole;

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
    void DeleteChildren() override {
        // The wrappers of the nodes below go with them, while the nodes can still be asked.
        std::erase_if(mOwner, [this](const std::unique_ptr<ITreeNode>& n) {
            const QTreeWidgetItem* item = static_cast<TreeWidgetNode*>(n.get())->item();
            for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
                if (p == mItem) return true;
            return false;
        });
        qDeleteAll(mItem->takeChildren());
    }
    void SetImageIndex(int index) override { mItem->setData(0, Qt::UserRole + 1, index); }
    void SetSelectedIndex(int index) override { mItem->setData(0, Qt::UserRole + 2, index); }
    void SetKouNo(int kouNo) override { mItem->setData(0, kKouNoRole, kouNo); }
    QTreeWidgetItem* item() const { return mItem; }

  private:
    QTreeWidgetItem* mItem;
    std::vector<std::unique_ptr<ITreeNode>>& mOwner;
};

// The item number a node stands for, kept in the node; 0 for the root.
int nodeKouNo(const QTreeWidgetItem* item) {
    if (!item || !item->parent()) return 0;
    return item->data(0, kKouNoRole).toInt();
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
    Tree1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Tree1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem* previous) {
                if (!item || TreeSetFlg) return;
                if (!Tree1Changing()) {
                    // The selection stays where it was.
                    TreeSetFlg = true;
                    Tree1->setCurrentItem(previous);
                    TreeSetFlg = false;
                    return;
                }
                runGuarded([this, item] { Tree1Change(item); });
            });
    connect(Tree1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        runGuarded([this] { PopMn3Popup(); });
        PopMn3->popup(Tree1->viewport()->mapToGlobal(at));
    });
    // While a line is edited a click on the tree moves nothing, so the keyboard stays in the
    // line's cell with its caret: a right click opens the tree's menu alone, any other acts as
    // it would on the tree but for a change of the selection, which is refused once.
    SetClickTaker(
        Tree1->viewport(), [this](const QMouseEvent&) { return mTblMei.Editing(); },
        [this](const QMouseEvent& press, QWidget* hit, QPoint at) {
            if (press.button() != Qt::RightButton) {
                treeClickWhileEditing(Tree1->viewport()->mapFromGlobal(hit->mapToGlobal(at)));
                return;
            }
            runGuarded([this] { PopMn3Popup(); });
            PopMn3->popup(hit->mapToGlobal(at));
        });
    Tree1->viewport()->installEventFilter(this);
}

ITreeNode* TFrmMis::TreeTopNode() {
    if (Tree1->topLevelItemCount() == 0) return nullptr;
    QTreeWidgetItem* top = Tree1->topLevelItem(0);
    for (const auto& n : mTreeNodes)
        if (static_cast<TreeWidgetNode*>(n.get())->item() == top) return n.get();
    mTreeNodes.push_back(std::make_unique<TreeWidgetNode>(top, mTreeNodes));
    return mTreeNodes.back().get();
}

bool TFrmMis::TreeShown() const {
    return Tree1 && !Tree1->isHidden();
}

void TFrmMis::ToggleTree() {
    if (!Tree1) return;
    if (TreeShown()) {
        const bool hadFocus = Tree1->hasFocus();
        mTreeWidth = mSplitter1->sizes().value(0);
        Tree1->hide();
        // The keys would otherwise go to a control nobody sees.
        if (hadFocus && DBGrd1) DBGrd1->TakeKeyboard();
        return;
    }
    Tree1->show();
    // The splitter gives a shown tree a width of its own choosing: it comes back as wide as it
    // was, and a tree that never had a width gets room enough to read.
    const QList<int> sizes = mSplitter1->sizes();
    if (sizes.size() != 2) return;
    const int width = mTreeWidth > 0 ? mTreeWidth : std::max(sizes[0], 185 * ScreenDots(this) / 96);
    mSplitter1->setSizes({width, std::max(0, sizes[0] + sizes[1] - width)});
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
    const ScopeExit reset([this] { TreeSetFlg = false; });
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
        if (FrmDbm->TblKen.Locate(u"fMisNo"_s, {misNo()})) {
            FrmDbm->TblMei.First();
            if (ITreeNode* top = TreeTopNode()) FrmDbm->SetViewMod2(top, 0);
        }
    }
    Tree1->topLevelItem(0)->setExpanded(true);
    if (QTreeWidgetItem* shown = TreeNodeOf(CurrentKouNo())) Tree1->setCurrentItem(shown);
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
        const ScopeExit reset([this] { TreeSetFlg = false; });
        // The wrappers of the nodes that go with the old children go too.
        std::erase_if(mTreeNodes, [node](const std::unique_ptr<ITreeNode>& n) {
            const QTreeWidgetItem* item = static_cast<TreeWidgetNode*>(n.get())->item();
            for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
                if (p == node) return true;
            return false;
        });
        TreeWidgetNode wrapper(node, mTreeNodes);
        FrmDbm->SetChildViewMod(wrapper, kouNo, misNo());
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
    {
        // The grid reads its rows once, in the item's range: not at each step of the way
        // there (the whole file out of range, and again in another order).
        std::optional<db::QuietControls> quiet(std::in_place, mTblMei);
        // Moving the cursor over the lines is no code entry.
        db::HandlerGuard codeRule(mTblMei.FieldByName(u"fHinCD"_s).OnValidate);
        mShownKouNo = kouNo;
        LKouNo->setText(QString::number(kouNo));
        const QString key = misNo();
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
        quiet.reset();
        const int count = mTblMei.RecordCount();
        LGyo->setText(QString::number(count));
        if (count == 0) InsGyoNo = 1;
    }
    DisplayKouPrtSettei();
}

QTreeWidgetItem* TFrmMis::TreeNodeOf(int kouNo) const {
    if (Tree1->topLevelItemCount() == 0) return nullptr;
    QTreeWidgetItem* root = Tree1->topLevelItem(0);
    if (kouNo == 0) return root;
    for (QTreeWidgetItemIterator it(root); *it; ++it)
        if ((*it)->parent() && nodeKouNo(*it) == kouNo) return *it;
    return nullptr;
}

void TFrmMis::RebuildSelectedNode() {
    QTreeWidgetItem* selected = Tree1->currentItem();
    if (!selected) selected = TreeNodeOf(CurrentKouNo());
    if (!selected || !FrmDbm) return;
    TreeWidgetNode node(selected, mTreeNodes);
    {
        const ScopeExit reset(
            [this, wasSet = std::exchange(TreeSetFlg, true)] { TreeSetFlg = wasSet; });
        FrmDbm->SetChildViewMod(node, nodeKouNo(selected), misNo());
    }
    selected->setExpanded(true);
}

// ---- moving through the tree ----

void TFrmMis::treeClickWhileEditing(QPoint at) {
    QTreeWidgetItem* item = Tree1->itemAt(at);
    if (!item) {
        DBGrd1->TakeKeyboard();
        return;
    }
    // The expand arrow stands in the indentation just left of the item's text: it opens or
    // closes the item and selects nothing.
    const QRect text = Tree1->visualItemRect(item);
    const bool arrow = item->childCount() > 0 && (item->parent() || Tree1->rootIsDecorated()) &&
                       at.x() < text.left() && at.x() >= text.left() - Tree1->indentation();
    if (arrow)
        item->setExpanded(!item->isExpanded());
    else if (item != Tree1->currentItem())
        runGuarded([this] { Tree1Changing(); });
    DBGrd1->TakeKeyboard();
}

bool TFrmMis::Tree1Changing() {
    if (!mTblMei.Editing()) return true;
    Msg::warning(u"\r\n明細編集中は工事項目の移動はできません"_s);
    DBGrd1->TakeKeyboard();
    return false;
}

void TFrmMis::Tree1Change(QTreeWidgetItem* node) {
    const WaitCursor wait;
    const int kouNo = nodeKouNo(node);
    if (mShownKouNo != kouNo) {
        SetMeisai(kouNo);
        misHost().EnableAction(u"SpUekai"_s, kouNo > 0);
    }
    if (PgcMis->currentIndex() != 1) ShowPage(1);
}

bool TFrmMis::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && DBGrd1 && watched == DBGrd1->viewport())
        NewAction();
    // The click taker set up with the tree sees a click first where the window does. A press a
    // closing pop-up menu passes on reaches the tree itself, after the keyboard went there: it
    // moves nothing either, and the grid takes the keyboard back.
    if (Tree1 && watched == Tree1->viewport() && mTblMei.Editing() &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick)) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::RightButton)
            DBGrd1->TakeKeyboard();
        else if (event->type() == QEvent::MouseButtonPress)
            treeClickWhileEditing(press->position().toPoint());
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        if (watched == CbGengo1) showFieldHelp(2);
        if (watched == BtTis) showFieldHelp(49);
        if (watched == BtTnt) showFieldHelp(66);
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmMis::K2Click(int page) {
    ShowPage(page);
}

// The menu items stand enabled for their shortcuts, which reach them from every page and field:
// off the lines page, where the menu shows them disabled, they do nothing.
bool TFrmMis::hierarchyApplies() const {
    return PgcMis->currentIndex() == 1 && !mTblMei.Editing();
}

void TFrmMis::MnUeKaiClick() {
    if (!hierarchyApplies() || CurrentKouNo() == 0) return;
    const int shown = CurrentKouNo();
    QTreeWidgetItem* node = TreeNodeOf(shown);
    if (!node || !node->parent()) return;
    Tree1->setCurrentItem(node->parent());
    // The cursor stands on the link line one came through.
    if (!mTblMei.Locate(u"fSHin"_s, {shown})) mTblMei.Locate(u"fHinCD"_s, {QString::number(shown)});
}

void TFrmMis::MnSitaKaiClick() {
    if (!hierarchyApplies() || mTblMei.IsEmpty()) return;
    const int code = LinkCode(mTblMei.FieldByName(u"fHinCD"_s).AsString());
    if (!code) return;
    QTreeWidgetItem* node = TreeNodeOf(CurrentKouNo());
    if (!node) return;
    for (int i = 0; i < node->childCount(); ++i)
        if (nodeKouNo(node->child(i)) == code) {
            Tree1->setCurrentItem(node->child(i));
            break;
        }
    if (CurrentKouNo() != code) return;
    if (LGyo->text() == u"0"_s) {
        showFieldHelp(38);
        return;
    }
    DBGrd1->SetEditing(true);
    wEditFLG = 1;
    DBGrd1ColEnter();
    mTblMei.Edit();
}

// ---- print settings of the shown item ----

void TFrmMis::DisplayKouPrtSettei() {
    if (!ItemShown()) return;
    if (!mTblKbn.Locate(u"fMisNo;fKouNo"_s, {misNo(), CurrentKouNo()})) return;
    if (mTblKbn.FieldByName(u"fPrtFlg"_s).AsInteger() != 0) {
        LPNo->hide();
        LMHead->setText(u"内訳印刷しない"_s);
        return;
    }
    LMHead->setText(u"明細ﾍｯﾀﾞ："_s);
    LPNo->show();
    const int pNo = mTblKbn.FieldByName(u"fPNo"_s).AsInteger();
    QString text = pNo == 0    ? u"自動"_s
                   : pNo == 98 ? u"項目"_s
                   : pNo == 99 ? u"明細"_s
                               : QString::number(pNo);
    if (const int layout = mTblKbn.FieldByName(u"fLayout"_s).AsInteger(); layout != 0)
        text += u"  ﾚｲｱｳﾄ："_s + QString::number(layout);
    LPNo->setText(text);
}

namespace {

// The radio items of the item menu or the tree's pop-up menu follow the item's flag.
void showPrintFlag(QAction* yes, QAction* no, bool on, db::Table& kbn, const QString& misNo,
                   int kouNo) {
    yes->setEnabled(on);
    no->setEnabled(on);
    const bool printed = !(on && kbn.Locate(u"fMisNo;fKouNo"_s, {misNo, kouNo}) &&
                           kbn.FieldByName(u"fPrtFlg"_s).AsInteger() != 0);
    yes->setChecked(on && printed);
    no->setChecked(on && !printed);
}

}  // namespace

void TFrmMis::MnPrtFlgClick() {
    showPrintFlag(mMenuItems.at(u"MnPrtYes"_s), mMenuItems.at(u"MnPrtNo"_s),
                  PgcMis->currentIndex() == 1 && CurrentKouNo() > 0, mTblKbn, misNo(),
                  CurrentKouNo());
}

void TFrmMis::PopMn3Popup() {
    showPrintFlag(mMenuItems.at(u"MnPrtYes2"_s), mMenuItems.at(u"MnPrtNo2"_s), CurrentKouNo() > 0,
                  mTblKbn, misNo(), CurrentKouNo());
}

void TFrmMis::MnPrtYesClick(bool printNo) {
    const int kouNo = CurrentKouNo();
    if (kouNo > 0 && mTblKbn.Locate(u"fMisNo;fKouNo"_s, {misNo(), kouNo}) &&
        mTblKbn.FieldByName(u"fPrtFlg"_s).AsInteger() != (printNo ? 1 : 0)) {
        const int flag = printNo ? 1 : 0;
        mTblKbn.Edit();
        mTblKbn.FieldByName(u"fPrtFlg"_s).SetAsInteger(flag);
        mTblKbn.Post();
        SetTreeViewImage(kouNo, flag);
        // Every item below follows, with its tree image.
        for (int marked : FrmDbm->SetKouPrtFlg(misNo(), kouNo, flag))
            SetTreeViewImage(marked, flag);
        mTblKbn.Refresh();
        MarkChanged(Changed::Lines);
        DisplayKouPrtSettei();
    }
    // Both menus show the item's flag, whichever was clicked.
    MnPrtFlgClick();
    PopMn3Popup();
}

void TFrmMis::A1Click() {
    for (int marked : FrmDbm->SetKouPrtFlg(misNo(), 0, 0)) SetTreeViewImage(marked, 0);
    mTblKbn.Refresh();
    MarkChanged(Changed::Lines);
    if (CurrentKouNo() != 0) DisplayKouPrtSettei();
}

void TFrmMis::MnHSetClick() {
    if (!mTblKbn.Locate(u"fMisNo;fKouNo"_s, {misNo(), CurrentKouNo()})) return;
    const auto& choose = PrintHeaderChooserOf();
    if (!choose) return;
    const std::optional<int> code = choose(*this);
    if (!code) return;
    mTblKbn.Edit();
    mTblKbn.FieldByName(u"fPNo"_s).SetAsInteger(*code);
    mTblKbn.Post();
    MarkChanged(Changed::Lines);
    DisplayKouPrtSettei();
}

void TFrmMis::MnJyoClick() {
    const auto& choose = ConditionNamesChooserOf();
    if (!choose || !choose(*this)) return;
    MarkChanged(Changed::Header);
}

void TFrmMis::MnLayoutClick() {
    const auto& choose = editorChoosers().layout;
    if (!(choose ? choose(*this) : RunSelLayout(*this))) return;
    MarkChanged(Changed::Lines);  // the item row holds the layout: saving keeps it
    mTblKbn.Refresh();
    DisplayKouPrtSettei();
}
