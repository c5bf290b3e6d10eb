/*
 * Changes the unit prices of an estimate so that its total, or that of one item, meets an amount
 * typed by the user, and also holds the find dialog and the zero-line options. TFrmKin gathers the
 * choices, gets a factor from KinSetCalc and applies it either to the estimate itself or to a
 * trial copy stored under TrialKey. TFrSisan shows the estimate and that copy side by side, so the
 * copy must exist while the preview is open. Confirming the preview deletes the copy and runs the
 * same change on the real rows. The find dialog moves the main window to each hit, while the
 * zero-line dialog only collects options for its caller.
 */
#include "editor/KinSetDialog.h"
#include "platform/ScopeExit.h"
#include "widgets/WaitCursor.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "data/CalcFields.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "editor/BulkChange.h"
#include "editor/QE50Mis.h"
#include "editor/QEHani.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "store/Qeio8.h"
#include "widgets/Choosers.h"
#include "widgets/ImeMode.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// Blank or non-numeric text gives 0, which is how an unused exclusion cell reaches the
// calculation.
int editInt(const QLineEdit* edit) {
    return edit->text().trimmed().toInt();
}

QString yen(Currency v) {
    return FormatFloat(u"#,##0", v.toDouble());
}

// The unit price ranges, in the order of the ComboT boxes and of the bands array in the settings
// file.
const char16_t* const kBands[] = {u"1～99",          u"100～999",         u"1,000～9,999",
                                  u"10,000～99,999", u"100,000～999,999", u"1,000,000～9,999,999"};

// The position of an entry is what gets stored, not its text, so entries must keep their order.
// Index 3 is "100" in each band that has it. Band 0 ends at "10" with three entries, and band 5
// runs up to "1,000,000" with eight.
QStringList bandItems(int band) {
    QStringList items{u"初期設定"_s, u"整数"_s, u"10"_s};
    // Band 1 has its own line because the loop below would give it four entries. The empty fifth
    // one keeps a stored index of 4 selectable.
    if (band == 1) return items << u"100"_s << QString();
    const char16_t* more[] = {u"100", u"1,000", u"10,000", u"100,000", u"1,000,000"};
    for (int i = 0; i < band && i < 5; ++i) items << QString::fromUtf16(more[i]);
    return items;
}

}  // namespace

// ---- the target-amount dialog ----

QString TFrmKin::TrialKey() {
    // The estimate number under which the trial copy lives in the same tables as real estimates.
    // Everything that reads or deletes the copy must use this key.
    return u"FrmMis_zzz"_s;
}

// Lays out the dialog and restores the last choices. It does not know the estimate yet:
// SetInitValue must run before any button is used, since the calculation needs the numbers it
// stores.
TFrmKin::TFrmKin(TFrmMis& window) : QDialog(&window), mWindow(window) {
    setObjectName(u"FrmKin"_s);
    setWindowTitle(u"金額設定"_s);
    auto* digits = new DigitKeyFilter(this);
    auto* grid = new QGridLayout(this);

    grid->addWidget(new QLabel(u"変更する項目"_s), 0, 0);
    Combo1 = new QComboBox;
    Combo1->addItems({u"見積計"_s, u"原価計"_s});
    grid->addWidget(Combo1, 0, 1);
    grid->addWidget(new QLabel(u"現在の金額"_s), 1, 0);
    Edit1 = new QLineEdit;
    Edit1->setReadOnly(true);
    Edit1->setAlignment(Qt::AlignRight);
    Edit1->setStyleSheet(u"QLineEdit { color: white; background: blue; }"_s);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(new QLabel(u"設定金額"_s), 2, 0);
    Edit2 = new QLineEdit;
    Edit2->setAlignment(Qt::AlignRight);
    digits->Guard(Edit2);
    grid->addWidget(Edit2, 2, 1);

    auto* bands = new QGroupBox(u"単価端数処理"_s);
    auto* b = new QGridLayout(bands);
    b->addWidget(new QLabel(u"単価の値"_s), 0, 0);
    b->addWidget(new QLabel(u"単価の位"_s), 0, 1);
    for (int i = 0; i < 6; ++i) {
        b->addWidget(new QLabel(QString::fromUtf16(kBands[i])), i + 1, 0);
        ComboT[size_t(i)] = new QComboBox;
        ComboT[size_t(i)]->setObjectName(u"ComboT"_s + QString::number(i + 1));
        // The list depends on the band, so the boxes differ in length and an index valid in one
        // may be too large for another.
        ComboT[size_t(i)]->addItems(bandItems(i));
        b->addWidget(ComboT[size_t(i)], i + 1, 1);
    }
    Button3 = new QPushButton(u"初期設定に戻す"_s);
    b->addWidget(Button3, 7, 1);
    grid->addWidget(bands, 3, 0, 1, 2);

    auto* rows = new QGroupBox(u"金額変更しない品種、品名"_s);
    auto* r = new QGridLayout(rows);
    r->addWidget(new QLabel(u"品種"_s), 0, 1);
    r->addWidget(new QLabel(u"品ｺｰﾄﾞ"_s), 0, 2);
    for (int i = 0; i < 5; ++i) {
        r->addWidget(new QLabel(QString::number(i + 1) + u"."_s), i + 1, 0);
        EdHsyCD[size_t(i)] = new QLineEdit;
        // Four and five characters match the largest codes CheckInput accepts, 9999 and 90999.
        EdHsyCD[size_t(i)]->setMaxLength(4);
        EdHinCD[size_t(i)] = new QLineEdit;
        EdHinCD[size_t(i)]->setMaxLength(5);
        for (QLineEdit* e : {EdHsyCD[size_t(i)], EdHinCD[size_t(i)]}) digits->Guard(e);
        r->addWidget(EdHsyCD[size_t(i)], i + 1, 1);
        r->addWidget(EdHinCD[size_t(i)], i + 1, 2);
    }
    r->addWidget(new QLabel(u"品種のみ、品ｺｰﾄﾞのみ\nでも設定可能。"_s), 6, 0, 1, 3);
    grid->addWidget(rows, 4, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(u"OK"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s);
    BtCalc = new QPushButton(u"試算"_s);
    BtNew = new QPushButton(u"新規見積書"_s);
    for (QPushButton* p : {Button1, Button2, BtCalc, BtNew}) buttons->addWidget(p);
    grid->addLayout(buttons, 5, 0, 1, 2);

    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1Change(); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button3Click(); }); });
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtCalc, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtCalcClick(false); }); });
    connect(BtNew, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtCalcClick(true); }); });

    // FormCreate: the last choices, or the settings' bands and no exclusions.
    if (const auto file = ReadKinSetFile(kinsetFile())) {
        for (int i = 0; i < 6; ++i) {
            QComboBox* c = ComboT[size_t(i)];
            // An index past the end falls back to the last entry: 7 stored for the first band,
            // which has three entries, selects index 2.
            c->setCurrentIndex(std::min(file->bands[size_t(i)], c->count() - 1));
        }
        for (int i = 0; i < 5; ++i) {
            // The codes are stored in pairs, kind then item: row 0 uses entries 0 and 1, row 4
            // uses 8 and 9. SaveKinSet writes the same order, and the two must change together.
            EdHsyCD[size_t(i)]->setText(file->codes[size_t(2 * i)]);
            EdHinCD[size_t(i)]->setText(file->codes[size_t(2 * i + 1)]);
        }
    } else {
        Button3Click();
    }
}

QString TFrmKin::kinsetFile() const {
    return QDir(GetAliasPath(u"QEVOINI8"_s)).filePath(u"kinset.dat"_s);
}

// Binds the dialog to one estimate and one item, where item 0 stands for the whole estimate.
// Without the data module it stores the numbers but leaves the current amount blank.
void TFrmKin::SetInitValue(const QString& tMisNo, int tKouNo) {
    mMisNo = tMisNo;
    mKouNo = tKouNo;
    if (!FrmDbm) return;
    // Edits still pending in the window are posted first, otherwise the current amounts would be
    // read without them.
    mWindow.PostPendingEdits();
    KinNow = KinNowOf(*FrmDbm, tMisNo, tKouNo);
    Combo1Change();
}

void TFrmKin::Combo1Change() {
    // KinNow holds the estimate amount at 0 and the cost amount at 1, the same order as the
    // entries of Combo1.
    Edit1->setText(yen(KinNow[size_t(Combo1->currentIndex() == 1)]));
}

// Takes the band choices from fTHasu1 to fTHasu6 in the first row of TblDrv. An empty table, a
// missing field or an index outside the list selects entry 0, unlike the settings file, where too
// large an index selects the last entry.
void TFrmKin::Button3Click() {
    if (!FrmDbm) return;
    const db::TableScope drv(FrmDbm->TblDrv);
    drv->First();
    for (int i = 0; i < 6; ++i) {
        const db::Field* f =
            drv->Eof() ? nullptr : drv->FindField(u"fTHasu"_s + QString::number(i + 1));
        const int index = f ? int(GetFieldFloat(f)) : 0;
        QComboBox* c = ComboT[size_t(i)];
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : 0);
    }
}

// Stops at the first bad entry, shows a message, puts the focus there and returns false. Blank
// exclusion cells pass, so a row may hold a kind, an item code, both or neither.
bool TFrmKin::CheckInput() {
    if (Edit2->text().trimmed().isEmpty()) Edit2->setText(u"0"_s);
    // Zero is refused along with text that does not parse, because target() returns zero for both.
    if (target() == Currency()) {
        Msg::error(u"\r\n設定金額を入力してください"_s);
        Edit2->setFocus();
        return false;
    }
    for (int i = 0; i < 5; ++i) {
        QLineEdit* kind = EdHsyCD[size_t(i)];
        if (!kind->text().trimmed().isEmpty() && (editInt(kind) < 100 || editInt(kind) > 9999)) {
            Msg::error(u"\r\n品種コードは100から9999の値で入力してください"_s);
            kind->setFocus();
            return false;
        }
        QLineEdit* code = EdHinCD[size_t(i)];
        if (!code->text().trimmed().isEmpty() && !IsItemCode(editInt(code))) {
            Msg::error(u"\r\n品名コードは1001から90999の値で入力してください"_s);
            code->setFocus();
            return false;
        }
    }
    return true;
}

// The amount to reach. The calculation methods rely on CheckInput having already ruled out the
// zero that stands for unreadable text.
Currency TFrmKin::target() const {
    bool ok = false;
    const Currency t = Currency::parse(Edit2->text().trimmed(), &ok);
    return ok ? t : Currency();
}

// Runs as soon as the input has passed CheckInput, so the choices are remembered even if the trial
// is then cancelled or no factor is found.
void TFrmKin::SaveKinSet() {
    KinSetFile file;
    for (int i = 0; i < 6; ++i) file.bands[size_t(i)] = ComboT[size_t(i)]->currentIndex();
    for (int i = 0; i < 5; ++i) {
        file.codes[size_t(2 * i)] = EdHsyCD[size_t(i)]->text().trimmed();
        file.codes[size_t(2 * i + 1)] = EdHinCD[size_t(i)]->text().trimmed();
    }
    WriteKinSetFile(kinsetFile(), file);
}

// Turns the widgets into plain numbers for KinSetCalc. A blank exclusion cell becomes 0 here, and
// the mode is 1 for cost and 0 for the estimate amount.
KinSetChoice TFrmKin::choice() const {
    KinSetChoice c;
    c.mode = Combo1->currentIndex() == 1 ? 1 : 0;
    for (int i = 0; i < 6; ++i) c.bands[size_t(i)] = ComboT[size_t(i)]->currentIndex();
    for (int i = 0; i < 5; ++i)
        c.rows[size_t(i)] = {editInt(EdHsyCD[size_t(i)]), editInt(EdHinCD[size_t(i)])};
    return c;
}

// Needs FrmDbm to be set, which both button handlers check first. The HasuKouNo and HasuGyoNo pair
// left by an earlier run is passed in, so a real run after a trial starts from what the trial
// found.
KinSetCalc TFrmKin::makeCalc() {
    KinSetCalc calc(*FrmDbm, choice(),
                    KinSetRulesOf(*FrmDbm, mMisNo, mWindow.mKinha, mWindow.mTaniPer));
    calc.HasuKouNo = HasuKouNo;
    calc.HasuGyoNo = HasuGyoNo;
    calc.Header = &mWindow.TblKen();
    return calc;
}

// Returns the factor for the prices, or 0 after telling the user why there is none. Callers must
// treat 0 as "stop, already reported" and must not show another message. It reads the estimate's
// own rows even when the result is meant for the trial copy.
double TFrmKin::factor(KinSetCalc& calc) {
    const double f = calc.CalcRitsu(mMisNo, mKouNo, target());
    if (f > 0) return f;
    if (calc.LastStop == KinSetCalc::Stop::BelowFixed)
        Msg::error(u"\r\n設定金額が変更しない金額より小さいため、単価を変更できません"_s);
    else
        Msg::error(u"\r\n単価を変更できる明細がありません"_s);
    Edit2->setFocus();
    return 0;
}

// Applies the factor to the real estimate. The window's header is refreshed only when Adjust
// reports success, while the Hasu pair is copied back in either case for the next calculation.
void TFrmKin::adjust(KinSetCalc& calc, double f) {
    if (calc.Adjust(mMisNo, mKouNo, f, target())) mWindow.RefreshHeader();
    HasuKouNo = calc.HasuKouNo;
    HasuGyoNo = calc.HasuGyoNo;
}

// Changes the real estimate, either directly from OK or after a confirmed preview. Pending edits
// are posted before the factor is computed, so that it is based on what the user sees. Without a
// factor the dialog stays open and nothing has been changed.
void TFrmKin::Button1Click() {
    if (!FrmDbm || !CheckInput()) return;
    SaveKinSet();
    mWindow.PostPendingEdits();
    WaitCursor wait;
    KinSetCalc calc = makeCalc();
    const double f = factor(calc);
    if (f == 0) return;
    {
        // The snapshot is taken only now that something will change.
        BulkChange change(mWindow);
        adjust(calc, f);
        // Reached only if adjust returned normally; an exception skips both this call and the
        // accept below.
        change.Finish();
    }
    accept();
}

// Runs the change on a copy of the estimate, then either opens the copy as a new estimate or
// previews it. The copy is made by writing the estimate to a temporary file and reading it back
// under TrialKey.
void TFrmKin::BtCalcClick(bool newWindow) {
    if (!FrmDbm || !CheckInput()) return;
    SaveKinSet();
    mWindow.PostPendingEdits();
    // The trial copy is removed on every way out unless it became an estimate window.
    bool keepTrial = false;
    // Declared before the key scope, so it runs after that scope has ended. Exceptions are
    // swallowed because this code can run while another one is already unwinding the stack.
    const ScopeExit trial([&keepTrial] {
        if (keepTrial || !FrmDbm) return;
        try {
            FrmDbm->DeleteMitsumoriFile(TrialKey());
        } catch (...) {
        }
    });
    bool confirmed = false;
    // The copy is read as an estimate on its way to a window, grid layout and all.
    const EstimateKeyScope trialKey(FrmDbm->OpenEstimates, TrialKey());
    {
        // The block ends the wait cursor before the preview opens.
        WaitCursor wait;
        // Rows left under the key by an earlier trial must go first, or they would mix with the
        // new copy.
        FrmDbm->DeleteMitsumoriFile(TrialKey());
        const QString file = programFile(u"~=temp000.tq9"_s);
        WriteEstimateFileV9(file, mWindow);
        const int version = ReadEstimateFileV9(file, TrialKey());
        // The file is removed before the version is tested, so the early return does not leave it
        // behind.
        QFile::remove(file);
        if (version == 1) return;

        KinSetCalc calc = makeCalc();
        // The factor comes from the estimate's own rows and is then applied to the copy, which was
        // just made from them.
        const double f = factor(calc);
        if (f == 0) return;
        {
            // Adjust works on a second calculator, and only its Hasu pair is carried back to the
            // dialog.
            KinSetCalc onCopy = calc;
            onCopy.Adjust(TrialKey(), mKouNo, f, target());
            HasuKouNo = onCopy.HasuKouNo;
            HasuGyoNo = onCopy.HasuGyoNo;
        }
        if (newWindow) {
            TFrmMis* w = misHost().OpenAsNewEstimate(TrialKey());
            // Once a window has taken over the rows they must survive this method. If none opened,
            // the copy is deleted and the dialog stays open.
            keepTrial = w != nullptr;
            if (w) accept();
            return;
        }
    }
    // The preview reads the copy's totals in its constructor, so it can be created only after
    // Adjust has run.
    TFrSisan preview(mWindow, this);
    if (mKouNo != 0) {
        for (QTreeWidgetItemIterator it(preview.TreeView1); *it; ++it)
            if ((*it)->parent() && (*it)->data(0, Qt::UserRole).toInt() == mKouNo) {
                // Opens the preview on the item the user was working in. The root is skipped
                // because it has no parent, and an item linked from several places is selected at
                // its first node.
                preview.TreeView1->setCurrentItem(*it);
                break;
            }
    }
    confirmed = qe::RunModal(preview) == QDialog::Accepted;
    if (confirmed) {
        // The copy is deleted before the real change starts. Button1Click then repeats the checks
        // and recomputes the factor on the real rows, and closes the dialog itself. A cancelled
        // preview returns to this dialog for another try.
        FrmDbm->DeleteMitsumoriFile(TrialKey());
        Button1Click();
    }
}

// ---- the preview ----

TFrSisan::TFrSisan(TFrmMis& window, QWidget* owner) : QDialog(owner), mWindow(window) {
    // LKouNo7 and TankaSW carry the state between the methods: the item on show, kept as label
    // text, and whether estimate amounts (0) or cost amounts (1) are displayed.
    setObjectName(u"FrSisan"_s);
    setWindowTitle(u"金額設定プレビュー"_s);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto numeric = [] {
        auto* e = new QLineEdit;
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    Label1 = new QLabel(u"合計金額（訂正前）"_s);
    EdOldKin = numeric();
    EdNewKin = numeric();
    EdHasu = numeric();
    StTan = new QLabel;
    StTan->setAutoFillBackground(true);
    top->addWidget(Label1);
    top->addWidget(EdOldKin);
    top->addWidget(new QLabel(u"（訂正後）"_s));
    top->addWidget(EdNewKin);
    top->addWidget(new QLabel(u"処理金額"_s));
    top->addWidget(EdHasu);
    top->addWidget(StTan);
    top->addWidget(new QLabel(u"表示中"_s));
    BtDsp = new QPushButton(u"金額表示切替"_s);
    Button1 = new QPushButton(u"確定"_s);
    Button2 = new QPushButton(u"キャンセル"_s);
    for (QPushButton* b : {BtDsp, Button1, Button2}) top->addWidget(b);
    v->addLayout(top);

    auto* second = new QHBoxLayout;
    LKouNo7 = new QLabel;
    LKouName7 = new QLabel;
    Label4 = new QLabel;
    Label5 = new QLabel;
    EdOldKin2 = numeric();
    EdNewKin2 = numeric();
    EdHasu2 = numeric();
    second->addWidget(LKouNo7);
    second->addWidget(LKouName7);
    second->addWidget(Label4);
    second->addWidget(EdOldKin2);
    second->addWidget(Label5);
    second->addWidget(EdNewKin2);
    second->addWidget(new QLabel(u"処理金額"_s));
    second->addWidget(EdHasu2);
    v->addLayout(second);

    auto* split = new QSplitter(Qt::Horizontal);
    TreeView1 = new QTreeWidget(split);
    TreeView1->setHeaderHidden(true);
    MeiGrd1 = new QTableWidget(split);
    MeiGrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MeiGrd1->verticalHeader()->hide();
    // The order fixes the column numbers used in SetMeisai7 and SetMeisaiGrid. From column 5 on,
    // each "before" column is followed by its "after" column.
    const QStringList titles{
        u"行"_s,         u"コード"_s,         u"品名"_s,          u"数量"_s,       u"単位"_s,
        u"単価（前）"_s, u"単価（後）"_s,     u"金額（前）"_s,    u"金額（後）"_s, u"原価（前）"_s,
        u"原価（後）"_s, u"原価金額（前）"_s, u"原価金額（後）"_s};
    MeiGrd1->setColumnCount(int(titles.size()));
    MeiGrd1->setHorizontalHeaderLabels(titles);
    split->setStretchFactor(1, 3);
    v->addWidget(split, 1);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtDsp, &QPushButton::clicked, this, [this] { runGuarded([this] { BtDspClick(); }); });

    // The tree: the construction name (or the estimate number), then the items by their links.
    db::Table& ken = mWindow.TblKen();
    QString root = ken.FieldByName(u"fKMei"_s).AsString();
    if (root.trimmed().isEmpty()) root = ken.FieldByName(u"fMisNo2"_s).AsString();
    auto* rootNode = new QTreeWidgetItem(TreeView1, {root});
    rootNode->setData(0, Qt::UserRole, 0);
    SetViewMod7(rootNode, 0);
    rootNode->setExpanded(true);
    TankaSW = 0;
    SetMeisaiGrid();
    LKouNo7->setText(u"-1"_s);
    TreeView1->setCurrentItem(rootNode);
    SetMeisai7(0);
    // Connected last, so that selecting the root above does not load the lines a second time.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this] { runGuarded([this] { TreeView1Change(); }); });
}

// Adds a child for each line of the item that links to another item, then descends into it. Item 0
// is the top level of the estimate.
void TFrSisan::SetViewMod7(QTreeWidgetItem* node, int kouNo) {
    struct Link {
        int code;
        QString name;
    };
    std::vector<Link> links;
    {
        // The links are collected and the table is closed before the recursion, so a deep tree
        // does not hold one open table per level.
        db::Table mei(FrmDbm->DbPrv, u"M9MEISAI.DB"_s);
        mei.Open();
        mei.SetRange({mWindow.misNo(), kouNo}, {mWindow.misNo(), kouNo});
        for (mei.First(); !mei.Eof(); mei.Next())
            if (const int code = LinkCode(mei.FieldByName(u"fHinCD"_s).AsString()))
                links.push_back({code, mei.FieldByName(u"fMei"_s).AsString()});
    }
    for (const Link& l : links) {
        // A damaged estimate may link an item into itself: each path enters an item once.
        bool onPath = false;
        // Only the ancestors are checked, not the whole tree: item 5 linked from both 2 and 3
        // appears twice, but a link to 5 inside 5 is dropped. The root is left out since it stands
        // for no item.
        for (QTreeWidgetItem* up = node; up; up = up->parent())
            if (up->parent() && up->data(0, Qt::UserRole).toInt() == l.code) onPath = true;
        if (onPath) continue;
        // Codes are padded to three places so the names line up: 7 becomes "7", two spaces, a
        // separating space and the name.
        QString text = QString::number(l.code).leftJustified(3, u' ');
        if (!l.name.isNull()) text += u' ' + l.name;
        auto* child = new QTreeWidgetItem(node, {text});
        child->setData(0, Qt::UserRole, l.code);
        SetViewMod7(child, l.code);
    }
}

void TFrSisan::TreeView1Change() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node) return;
    const int kouNo = node->parent() ? node->data(0, Qt::UserRole).toInt() : 0;
    // The same item can sit at several nodes, and moving between them needs no reload.
    if (QString::number(kouNo) != LKouNo7->text()) {
        WaitCursor wait;
        SetMeisai7(kouNo);
    }
}

// Fills the second row of amounts and the line grid for one item. It reads TankaSW to choose
// between estimate and cost, so it must run again after a switch.
void TFrSisan::SetMeisai7(int kouNo) {
    LKouNo7->setText(QString::number(kouNo));
    const bool cost = TankaSW == 1;
    const QString misNo = mWindow.misNo();
    Currency oldKin, newKin;
    if (kouNo != 0) {
        // For an item the amounts are the unit prices on the line that links to it, found by item
        // number through the index MeiIX2, once in the estimate and once in the copy.
        db::Table mei(FrmDbm->DbPrv, u"M9MEISAI.DB"_s);
        mei.Open();
        mei.SetIndexName(u"MeiIX2"_s);
        const QString field = cost ? u"fMGen"_s : u"fMTan"_s;
        if (mei.FindKey({misNo, QString::number(kouNo)})) {
            LKouName7->setText(mei.FieldByName(u"fMei"_s).AsString());
            oldKin = GetFieldCurrency(mei.FieldByName(field));
        }
        if (mei.FindKey({TFrmKin::TrialKey(), QString::number(kouNo)}))
            newKin = GetFieldCurrency(mei.FieldByName(field));
    } else {
        // The top level has no linking line, so the header totals are compared instead.
        const QString field = cost ? u"fGenka"_s : u"fKin"_s;
        LKouName7->setText(mWindow.TblKen().FieldByName(u"fKMei"_s).AsString());
        oldKin = GetFieldCurrency(mWindow.TblKen().FieldByName(field));
        db::Table ken(FrmDbm->DbPrv, u"M10KENMEI.DB"_s);
        ken.Open();
        if (ken.FindKey({TFrmKin::TrialKey()})) newKin = GetFieldCurrency(ken.FieldByName(field));
    }
    EdOldKin2->setText(yen(oldKin));
    EdNewKin2->setText(yen(newKin));
    // New minus old: 100,000 changed to 95,000 shows -5,000. An amount whose row was not found
    // counts as 0.
    EdHasu2->setText(yen(newKin - oldKin));

    // The estimate's own lines beside the trial copy's lines of the same numbers.
    db::Table mei(FrmDbm->DbPrv, u"M9MEISAI.DB"_s), trial(FrmDbm->DbPrv, u"M9MEISAI.DB"_s);
    mei.Open();
    trial.Open();
    mei.SetRange({misNo, kouNo}, {misNo, kouNo});
    MeiGrd1->setRowCount(0);
    auto shown = [](const db::Field& f) {
        // A null field gives an empty cell, so a missing value is not mistaken for a zero.
        return f.IsNull() ? QString() : FormatFloat(u",#.###;;#", GetFieldCurrency(f).toDouble());
    };
    for (mei.First(); !mei.Eof(); mei.Next()) {
        const int row = MeiGrd1->rowCount();
        MeiGrd1->insertRow(row);
        auto put = [&](int col, const QString& text, bool right) {
            auto* item = new QTableWidgetItem(text);
            if (right) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            MeiGrd1->setItem(row, col, item);
        };
        put(0, mei.FieldByName(u"fGyoNo"_s).AsString(), true);
        put(1, mei.FieldByName(u"fHinCD"_s).AsString(), false);
        put(2, mei.FieldByName(u"fMei"_s).AsString(), false);
        put(3, shown(mei.FieldByName(u"fMSu"_s)), true);
        put(4, mei.FieldByName(u"fTani"_s).AsString(), false);
        put(5, shown(mei.FieldByName(u"fMTan"_s)), true);
        put(7, shown(mei.FieldByName(u"fKin"_s)), true);
        put(9, shown(mei.FieldByName(u"fMGen"_s)), true);
        put(11, shown(mei.FieldByName(u"fGen"_s)), true);
        // Without a line of the same number in the copy, the "after" cells stay empty.
        if (trial.FindKey({TFrmKin::TrialKey(), kouNo, mei.FieldByName(u"fGyoNo"_s).AsInteger()})) {
            put(6, shown(trial.FieldByName(u"fMTan"_s)), true);
            put(8, shown(trial.FieldByName(u"fKin"_s)), true);
            put(10, shown(trial.FieldByName(u"fMGen"_s)), true);
            put(12, shown(trial.FieldByName(u"fGen"_s)), true);
        }
    }
}

// Sets the captions, the overall totals and the visible columns for the current TankaSW. The
// totals come from the header rows, so they do not depend on the selected item.
void TFrSisan::SetMeisaiGrid() {
    const bool cost = TankaSW == 1;
    const QString before = cost ? u"原価金額（訂正前）"_s : u"見積金額（訂正前）"_s;
    Label1->setText(before);
    Label4->setText(before);
    Label5->setText(cost ? u"原価金額（訂正後）"_s : u"見積金額（訂正後）"_s);
    StTan->setText(cost ? u"原価金額"_s : u"見積金額"_s);
    StTan->setStyleSheet(cost ? u"QLabel { color: white; background: green; }"_s
                              : u"QLabel { color: white; background: blue; }"_s);
    const QString field = cost ? u"fGenka"_s : u"fKin"_s;
    const Currency oldKin = GetFieldCurrency(mWindow.TblKen().FieldByName(field));
    Currency newKin;
    {
        db::Table ken(FrmDbm->DbPrv, u"M10KENMEI.DB"_s);
        ken.Open();
        if (ken.FindKey({TFrmKin::TrialKey()})) newKin = GetFieldCurrency(ken.FieldByName(field));
    }
    EdOldKin->setText(yen(oldKin));
    EdNewKin->setText(yen(newKin));
    EdHasu->setText(yen(newKin - oldKin));
    // Both sets of columns are filled for each line, and only one is shown. Columns 0 to 4 are
    // common to both views.
    for (int col : {5, 6, 7, 8}) MeiGrd1->setColumnHidden(col, cost);
    for (int col : {9, 10, 11, 12}) MeiGrd1->setColumnHidden(col, !cost);
}

void TFrSisan::BtDspClick() {
    TankaSW = TankaSW == 1 ? 0 : 1;
    SetMeisaiGrid();
    // Item prices in the second row depend on the view as well, so the item on show is loaded
    // again from the number in its label.
    SetMeisai7(LKouNo7->text().toInt());
}

// ---- find ----

TFrHinFnd::TFrHinFnd(TFrmMis& window)
    : QDialog(&window), mWindow(window), mFinder(*FrmDbm, window.misNo()) {
    setObjectName(u"FrHinFnd"_s);
    setWindowTitle(u"品名検索"_s);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"検索文字"_s), 0, 0);
    EdMei = new QLineEdit;
    EdMei->setMaxLength(80);
    SetImeMode(EdMei, ImeMode::Hiragana);
    grid->addWidget(EdMei, 0, 1, 1, 2);
    Cb1 = new QCheckBox(u"大文字と小文字を区別する"_s);
    grid->addWidget(Cb1, 1, 0, 1, 2);
    auto* range = new QGroupBox(u"検索範囲"_s);
    auto* r = new QVBoxLayout(range);
    Rg1Shown = new QRadioButton(u"表示中の明細"_s);
    Rg1Whole = new QRadioButton(u"見積書全体"_s);
    Rg1Shown->setChecked(true);
    r->addWidget(Rg1Shown);
    r->addWidget(Rg1Whole);
    grid->addWidget(range, 2, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    BtNext = new QPushButton(u"次を検索"_s);
    BtNext->setDefault(true);
    BtPrev = new QPushButton(u"前を検索"_s);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s);
    for (QPushButton* b : {BtNext, BtPrev, Button2}) buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 2, 2, 1);

    // One connection covers both buttons: they exclude each other, so choosing either one toggles
    // this one.
    connect(Rg1Shown, &QRadioButton::toggled, this, [this] { Rg1Click(); });
    connect(BtNext, &QPushButton::clicked, this, [this] { runGuarded([this] { BtNextClick(); }); });
    connect(BtPrev, &QPushButton::clicked, this, [this] { runGuarded([this] { BtPrevClick(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // The default was checked before the connection existed, so the finder gets its range from
    // this call.
    Rg1Click();
}

// Limits the search to the item shown in the window at this moment, or passes 0 with the
// whole-estimate flag.
void TFrHinFnd::Rg1Click() {
    mFinder.wholeEstimate = Rg1Whole->isChecked();
    mFinder.strKouNo = mFinder.wholeEstimate ? 0 : mWindow.CurrentKouNo();
}

void TFrHinFnd::BtNextClick() {
    step(true);
}

void TFrHinFnd::BtPrevClick() {
    step(false);
}

// Searches from the window's current line, not from the last hit, so moving in the grid between
// searches moves the starting point. Text and case option are read again on each click.
void TFrHinFnd::step(bool forward) {
    mFinder.text = EdMei->text();
    mFinder.caseSensitive = Cb1->isChecked();
    db::Table& mei = mWindow.TblMei();
    LinePos current{mWindow.CurrentKouNo(), 0};
    if (!mei.IsEmpty())
        current = {mei.FieldByName(u"fKouNo"_s).AsInteger(),
                   mei.FieldByName(u"fGyoNo"_s).AsInteger()};
    // Past the last line the cursor still gives a line number, so the finder is told separately.
    // This matters only when searching forward.
    const bool atEdge = forward && mei.Eof() && !mei.IsEmpty();
    const auto hit = forward ? mFinder.Next(current, atEdge) : mFinder.Prev(current, atEdge);
    if (hit) {
        show(*hit);
        return;
    }
    if (mWindow.DBGrd1) mWindow.DBGrd1->clearSelection();
    Msg::info(u"'"_s + EdMei->text() + u"'"_s + u" が見つかりません。"_s);
}

// Brings the window to the hit. The item must be loaded before Locate, which looks for the line
// among the rows of the window's table.
void TFrHinFnd::show(const LinePos& hit) {
    if (hit.kouNo != mWindow.CurrentKouNo()) {
        if (QTreeWidgetItem* node = mWindow.TreeNodeOf(hit.kouNo)) {
            // The tree's signals are blocked because SetMeisai is called directly below; otherwise
            // the selection change could load the item as well.
            const QSignalBlocker block(mWindow.Tree1);
            mWindow.Tree1->setCurrentItem(node);
        }
        mWindow.SetMeisai(hit.kouNo);
    }
    mWindow.TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {mWindow.misNo(), hit.kouNo, hit.gyoNo});
    // The line found is the one selected, and the only one.
    if (TQEGrid* grid = mWindow.DBGrd1) {
        grid->clearSelection();
        const QModelIndex at = grid->currentIndex();
        // While a cell is being edited only that cell is selected; otherwise the whole row is.
        if (at.isValid())
            grid->selectionModel()->select(at, grid->Editing()
                                                   ? QItemSelectionModel::Select
                                                   : QItemSelectionModel::Select |
                                                         QItemSelectionModel::Rows);
    }
}

// ---- zero-line options ----

TFrDelMei::TFrDelMei(QWidget* owner) : QDialog(owner) {
    setObjectName(u"FrDelMei"_s);
    setWindowTitle(u"明細行削除"_s);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(u"明細行を削除した後、見積書を再計算します。"_s));
    auto* box = new QGroupBox(u"削除条件"_s);
    auto* b = new QVBoxLayout(box);
    CbSu = new QCheckBox(u"見積数量=0"_s);
    CbSu->setChecked(true);
    CbTan = new QCheckBox(u"見積単価=0"_s);
    b->addWidget(CbSu);
    b->addWidget(CbTan);
    v->addWidget(box);
    auto* buttons = new QHBoxLayout;
    BtOk = new QPushButton(u"削除"_s);
    BtOk->setDefault(true);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ(&C)"_s);
    buttons->addWidget(BtOk);
    buttons->addWidget(Button2);
    v->addLayout(buttons);
    connect(CbSu, &QCheckBox::toggled, this, [this] { CbSuClick(); });
    connect(CbTan, &QCheckBox::toggled, this, [this] { CbSuClick(); });
    connect(BtOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    CbSuClick();
}

// At least one condition must be checked before OK can be pressed.
void TFrDelMei::CbSuClick() {
    BtOk->setEnabled(CbSu->isChecked() || CbTan->isChecked());
}

// ---- the trial copy as a new estimate ----

namespace qe {

// Hands the rows stored under the key to a new window and returns it, or null if none came of it.
// The counter lasts for the whole program run and goes up on each call, so titles run 無題1, 無題2 and
// a failed call leaves a gap.
TFrmMis* IMisHost::OpenAsNewEstimate(const QString& key) {
    static int untitled = 0;
    return TFrmMis::AdoptRows(key, nullptr, u"無題"_s + QString::number(++untitled));
}

void RunKinSet(TFrmMis& window) {
    TFrmKin dialog(window);
    // Must come before the dialog runs: it supplies the estimate and item numbers and posts the
    // window's pending edits.
    dialog.SetInitValue(window.misNo(), window.CurrentKouNo());
    qe::RunModal(dialog);
}

void RunHinFind(TFrmMis& window) {
    TFrHinFnd dialog(window);
    qe::RunModal(dialog);
}

}  // namespace qe
