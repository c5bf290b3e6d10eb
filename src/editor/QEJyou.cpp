/*
 * Runs the dialog for the material summary conditions on its own copy, mCond, so the caller's
 * conditions stay as they were. The constructor fills the controls from the given conditions and
 * follows the link lines in TblMei to build the item tree. The selection lives only in the nodes'
 * image role, which the buttons and the Space key change through SetNodeImage; each change is
 * followed by ShowSelCount, which refreshes the count and the OK button. OK runs Button1Click,
 * which collects controls and tree back into mCond, and only then accepts.
 */
#include "editor/QEJyou.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "widgets/NumberEntry.h"
#include "widgets/Teardown.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// Both roles sit on column 0 of a node. The image role is the selection state itself, not just a
// picture: 0 is chosen, 1 is not.
constexpr int kItemNoRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

// The two images of the tree: a ticked box for a chosen item, an empty one for the others.
QIcon stateIcon(bool chosen) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
    p.setBrush(chosen ? QColor(0x2e, 0x8b, 0x57) : QColor(Qt::white));
    // The half-pixel offset centres the one-pixel pen on whole pixels, so the frame stays sharp
    // with antialiasing on.
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    if (chosen) {
        p.setPen(QPen(Qt::white, 2));
        p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 5)}));
    }
    return QIcon(pm);
}

// Button ids are the positions in items, so checkedId() can be stored directly as the 0/1 option.
// A checked value other than 1 selects the first button.
QButtonGroup* titledRadioGroup(QWidget* owner, QVBoxLayout* into, const QString& title,
                               const QStringList& items, int checked) {
    auto* box = new QGroupBox(title, owner);
    auto* v = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], box);
        group->addButton(r, i);
        v->addWidget(r);
    }
    if (auto* b = group->button(checked == 1 ? 1 : 0)) b->setChecked(true);
    into->addWidget(box);
    return group;
}

// Visits the node first, then its whole subtree in display order. f may change a node's data but
// must not add or remove children during the walk.
void forEachNode(QTreeWidgetItem* node, const std::function<void(QTreeWidgetItem*)>& f) {
    f(node);
    for (int i = 0; i < node->childCount(); ++i) forEachNode(node->child(i), f);
}

}  // namespace

TFrmJyou::TFrmJyou(QWidget* owner, const ZaiConditions& current, const QString& misNo)
    : QDialog(owner), mCond(current), mMisNo(misNo) {
    setObjectName(u"FrmJyou"_s);
    setWindowTitle(u"材料集計条件設定"_s);
    auto* outer = new QHBoxLayout(this);

    auto* treeBox = new QGroupBox(u"工事項目の選択"_s, this);
    auto* tv = new QVBoxLayout(treeBox);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(u"集計工事項目："_s, treeBox));
    lSelCnt = new QLabel(u"全工事項目"_s, treeBox);
    lSelCnt->setObjectName(u"lSelCnt"_s);
    countRow->addWidget(lSelCnt);
    countRow->addStretch();
    tv->addLayout(countRow);
    TreeView1 = new QTreeWidget(treeBox);
    TreeView1->setObjectName(u"TreeView1"_s);
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setMinimumSize(300, 260);
    // Lets eventFilter see Space before the tree does.
    TreeView1->installEventFilter(this);
    tv->addWidget(TreeView1);
    auto* buttons = new QHBoxLayout;
    SpeedButton1 = new QToolButton(treeBox);
    SpeedButton1->setIcon(stateIcon(true));
    SpeedButton1->setToolTip(u"選択"_s);
    SpeedButton2 = new QToolButton(treeBox);
    SpeedButton2->setIcon(stateIcon(false));
    SpeedButton2->setToolTip(u"解除"_s);
    Button4 = new QPushButton(u"全て選択"_s, treeBox);
    Button5 = new QPushButton(u"全て解除"_s, treeBox);
    for (QWidget* w : {static_cast<QWidget*>(SpeedButton1), static_cast<QWidget*>(SpeedButton2),
                       static_cast<QWidget*>(Button4), static_cast<QWidget*>(Button5)})
        buttons->addWidget(w);
    buttons->addStretch();
    tv->addLayout(buttons);
    tv->addWidget(new QLabel(u"↑↓：上下移動　　→：下の階層へ　←：上の階層へ"_s, treeBox));
    tv->addWidget(new QLabel(u"スペースキー：項目の選択、解除"_s, treeBox));
    outer->addWidget(treeBox, 1);

    auto* right = new QVBoxLayout;
    RadioGroup1 = titledRadioGroup(this, right, u"工数計算対象"_s,
                                   {u"見積数で計算"_s, u"原価数で計算"_s}, current.Zai1FLG);
    RadioGroup2 = titledRadioGroup(this, right, u"複合単価の処理"_s,
                                   {u"複合単価で集計"_s, u"ﾏｽﾀｰ単価で集計"_s}, current.Zai2FLG);
    RgCdMei1 = titledRadioGroup(this, right, u"同一コードの品名違い"_s,
                                {u"集計する"_s, u"集計しない"_s}, current.ZaiMFlg);
    auto* cdBox = new QGroupBox(u"数量を加算しないコード"_s, this);
    auto* cv = new QVBoxLayout(cdBox);
    EdCd1 = new QLineEdit(cdBox);
    EdCd1->setObjectName(u"EdCd1"_s);
    EdCd1->setMaxLength(5);
    TakeNumbers(EdCd1, u"[0-9]{0,5}"_s);
    // 0 stands for "no code" and is shown as an empty edit; Button1Click turns the empty edit back
    // into 0.
    if (current.ZaiCD1 != 0) EdCd1->setText(QString::number(current.ZaiCD1));
    cv->addWidget(EdCd1);
    right->addWidget(cdBox);
    right->addStretch();
    auto* ok = new QHBoxLayout;
    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    ok->addWidget(Button1);
    ok->addWidget(Button2);
    right->addLayout(ok);
    outer->addLayout(right);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(true); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button4Click(false); });
    // The values are stored before accept(), so Conditions() is already up to date when the modal
    // call returns.
    connect(Button1, &QPushButton::clicked, this, [this] {
        Button1Click();
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // The tree: the estimate, then its items below their link lines.
    QString kMei;
    {
        const db::TableScope ken(FrmDbm->TblKen, {});
        // If the estimate is not found, kMei stays empty and the root shows just its number 0.
        if (FrmDbm->TblKen.FindKey({misNo}))
            kMei = FrmDbm->TblKen.FieldByName(u"fKMei"_s).AsString();
    }
    auto* root = new QTreeWidgetItem(TreeView1, {u"0  "_s + kMei});
    root->setData(0, kItemNoRole, 0);
    SetNodeImage(root, 0);
    // Item 0 is already on screen as the root, so it counts as visited from the start.
    QSet<int> visited{0};
    AddKouNodes(root, 0, visited);
    TreeView1->expandAll();
    TreeView1->setCurrentItem(root);
    // An empty list means all items, which is the state the nodes were created with. Running
    // MarkSelectedNodes on it would mark every node as not chosen.
    if (!mCond.ZaiKNos.isEmpty()) MarkSelectedNodes();
    ShowSelCount();
}

int TFrmJyou::NodeImage(const QTreeWidgetItem* node) {
    return node->data(0, kImageRole).toInt();
}

int TFrmJyou::NodeKouNo(const QTreeWidgetItem* node) {
    return node->data(0, kItemNoRole).toInt();
}

// Adds the items linked from kouNo below parent, depth first. The links are copied out of the
// table before any recursion, because each deeper call sets its own range on the same TblMei and
// would disturb a loop still reading it.
void TFrmJyou::AddKouNodes(QTreeWidgetItem* parent, int kouNo, QSet<int>& visited) {
    struct Link {
        int code;
        QString name;
    };
    std::vector<Link> links;
    {
        db::Table& mei = FrmDbm->TblMei;
        const db::TableScope held(mei, {});
        // Equal lower and upper keys limit the table to the lines of this one item.
        mei.SetRange({mMisNo, kouNo}, {mMisNo, kouNo});
        // Lines whose code gives 0 from LinkCode are not links and are passed over.
        for (; !mei.Eof(); mei.Next())
            if (const int code = LinkCode(mei.FieldByName(u"fHinCD"_s).AsString()))
                links.push_back({code, mei.FieldByName(u"fMei"_s).AsString()});
    }
    for (const Link& l : links) {
        // An item reached twice (a damaged file links back up) is shown once.
        if (visited.contains(l.code)) continue;
        visited.insert(l.code);
        // The number is padded to three places so that names line up: code 7 with name "A" becomes
        // "7", two padding blanks, a separating blank and "A". Longer numbers are not cut.
        QString text = QString::number(l.code).leftJustified(3, u' ');
        if (!l.name.isEmpty()) text += u' ' + l.name;
        auto* node = new QTreeWidgetItem(parent, {text});
        node->setData(0, kItemNoRole, l.code);
        SetNodeImage(node, 0);
        // The recursion runs before the next link is looked at. If an item links to 2 and 3, and 2
        // also links to 3, then 3 appears below 2 and is skipped one level up.
        AddKouNodes(node, l.code, visited);
    }
}

// Sets the state of the node and everything below it. Ancestors keep theirs, so a dropped item can
// still have chosen sub-items and the other way round.
void TFrmJyou::SetNodeImage(QTreeWidgetItem* node, int image) {
    forEachNode(node, [image](QTreeWidgetItem* n) {
        n->setData(0, kImageRole, image);
        n->setIcon(0, stateIcon(image == 0));
    });
}

// Restores a stored selection node by node. SetNodeImage is no use here, since it would pass a
// parent's state on to sub-items that were stored differently. Stored numbers without a node in
// the tree have no effect, and OK does not store them again.
void TFrmJyou::MarkSelectedNodes() {
    QSet<int> chosen;
    for (const QString& s : mCond.ZaiKNos) chosen.insert(s.trimmed().toInt());
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        forEachNode(TreeView1->topLevelItem(i), [&chosen](QTreeWidgetItem* n) {
            n->setData(0, kImageRole, chosen.contains(NodeKouNo(n)) ? 0 : 1);
            n->setIcon(0, stateIcon(NodeImage(n) == 0));
        });
}

// The root counts as an item too: with the root and four items, two of them dropped, the label
// shows 3 件.
void TFrmJyou::ShowSelCount() {
    int all = 0, chosen = 0;
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        forEachNode(TreeView1->topLevelItem(i), [&](QTreeWidgetItem* n) {
            ++all;
            if (NodeImage(n) == 0) ++chosen;
        });
    lSelCnt->setText(chosen == all ? u"全工事項目"_s : QString::number(chosen) + u" 件"_s);
    // An empty choice would read as "all items": nothing chosen cannot be confirmed.
    Button1->setEnabled(chosen > 0);
}

// The current node's own state decides for its whole subtree: if it is chosen, all sub-items are
// dropped with it, even when they were mixed before.
void TFrmJyou::ToggleSelected() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node) return;
    SetNodeImage(node, NodeImage(node) == 0 ? 1 : 0);
    ShowSelCount();
}

void TFrmJyou::SpeedButton1Click() {
    if (QTreeWidgetItem* node = TreeView1->currentItem()) SetNodeImage(node, 0);
    ShowSelCount();
}

void TFrmJyou::SpeedButton2Click() {
    if (QTreeWidgetItem* node = TreeView1->currentItem()) SetNodeImage(node, 1);
    ShowSelCount();
}

// The root is the top-level node, so setting it reaches the entire tree.
void TFrmJyou::Button4Click(bool all) {
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        SetNodeImage(TreeView1->topLevelItem(i), all ? 0 : 1);
    ShowSelCount();
}

// Writes the controls into mCond. Until this runs, Conditions() still returns what the constructor
// was given.
void TFrmJyou::Button1Click() {
    mCond.Zai1FLG = RadioGroup1->checkedId() == 1 ? 1 : 0;
    mCond.Zai2FLG = RadioGroup2->checkedId() == 1 ? 1 : 0;
    QStringList chosen;
    int all = 0;
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        forEachNode(TreeView1->topLevelItem(i), [&](QTreeWidgetItem* n) {
            ++all;
            if (NodeImage(n) == 0) chosen << QString::number(NodeKouNo(n));
        });
    // A full selection is stored as an empty list, which the constructor reads back as "all". With
    // items 0, 1 and 2, choosing all stores nothing, while dropping 2 stores "0" and "1".
    if (chosen.size() == all) chosen.clear();
    mCond.ZaiKNos = chosen;
    mCond.ZaiCD1 = EdCd1->text().trimmed().isEmpty() ? 0 : EdCd1->text().trimmed().toInt();
    mCond.ZaiMFlg = RgCdMei1->checkedId() == 1 ? 1 : 0;
}

// This body runs while the object is still a complete TFrmJyou; the child widgets, the filtered
// tree among them, are destroyed later by the base destructors.
TFrmJyou::~TFrmJyou() {
    DetachFromEvents(this);
}

bool TFrmJyou::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TreeView1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        ToggleSelected();
        // Returning true consumes the key, so the tree does not also act on Space.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
