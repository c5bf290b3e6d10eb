/*
 * Runs the print dialog of one estimate: ten numbered layout slots, the print options, and the
 * print, preview and PDF runs started from them. The constructor builds the controls, loads the
 * saved choices, settles the report kind and then picks a starting slot; each step relies on the
 * one before. Slot names, options and colours stay in the controls and members until OK writes
 * them to the tables, so cancelling drops them. A run uses what is on screen, saved or not, and a
 * successful print records its slot in the estimate at once. Afterwards the dialog looks for
 * overflowing text and offers the editor.
 */
#include "printui/QEPg1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPageSize>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <exception>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "platform/Color.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "printui/PrtDlg1.h"
#include "printui/PrtMsg.h"
#include "printui/ReportProgress.h"
#include "printui/SelectRepFile.h"
#include "printui/prPrev2.h"
#include "widgets/Choosers.h"
#include "widgets/SaNumEdit.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// A missing column and a null value both read as an empty string, so callers can treat either as
// "nothing saved".
QString fieldText(db::Table& t, const QString& name) {
    db::Field* f = t.FindField(name);
    return f && !f->IsNull() ? f->AsString() : QString();
}

// The slot choice of TFrSelRep unless the choosers answer it; true after OK.
bool selectReports(std::array<bool, 10>& checks, const QStringList& items) {
    if (const auto& f = choosers().reports) return f(checks, items);
    TFrSelRep d(items, checks);
    if (RunModal(d) != QDialog::Accepted) return false;
    // The caller's array changes only after OK; a cancelled dialog leaves it as it was.
    checks = d.Checks();
    return true;
}

}  // namespace

TFrmPg1::TFrmPg1(TFrmDbm& dbm, IPrintWindow& window, std::optional<ReportKind> kind,
                 QWidget* parent)
    : QDialog(parent), mDbm(dbm), mWindow(window) {
    setObjectName(u"FrmPg1"_s);
    setWindowTitle(u"印刷"_s);
    buildControls();
    FormCreate();
    // A kind given by the caller replaces the one FormCreate derived from the window's current
    // page. This has to come before FormShow, which takes the caption, the saved slot and the
    // usable layouts from mKind.
    if (kind) mKind = *kind;
    FormShow();
}

TFrmPg1::~TFrmPg1() = default;

// Creates the controls and connects them, but loads no values. The connections exist before
// FormCreate sets any check box, so the toggled handlers can already run while the saved options
// are being loaded.
void TFrmPg1::buildControls() {
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    main->addLayout(left, 1);
    main->addLayout(right, 1);

    const PrinterBox printer = MakePrinterBox(*this);
    QGroupBox* printerBox = printer.box;
    QGridLayout* pg = printer.grid;
    LPrtName = printer.name;
    cPName = printer.papers;
    Button1 = new QPushButton(u"プリンタの設定(&T)..."_s, printerBox);
    pg->addWidget(Button1, 2, 1);
    left->addWidget(printerBox);

    auto* repBox = new QGroupBox(u"レポートファイル"_s, this);
    auto* rg = new QGridLayout(repBox);
    ListBox1 = new QListWidget(repBox);
    rg->addWidget(ListBox1, 0, 0, 1, 4);
    rg->addWidget(new QLabel(u"用紙サイズ"_s, repBox), 1, 0);
    LbKami = new QLabel(repBox);
    rg->addWidget(LbKami, 1, 1);
    rg->addWidget(new QLabel(u"種類"_s, repBox), 1, 2);
    LbKind = new QLabel(repBox);
    rg->addWidget(LbKind, 1, 3);
    Button6 = new QPushButton(u"登録..."_s, repBox);
    BtnDel = new QPushButton(u"削除"_s, repBox);
    BtInit = new QPushButton(u"初期値読込"_s, repBox);
    rg->addWidget(Button6, 2, 0);
    rg->addWidget(BtnDel, 2, 1);
    rg->addWidget(BtInit, 2, 2);
    Button2 = new QPushButton(u"見積書に保存するﾚﾎﾟｰﾄﾌｧｲﾙを選択..."_s, repBox);
    rg->addWidget(Button2, 3, 0, 1, 4);
    // Stays disabled until ListBox1Click sees a selected slot that has a name.
    BtnDel->setEnabled(false);
    left->addWidget(repBox);

    auto* rangeBox = new QGroupBox(u"印刷範囲"_s, this);
    auto* ra = new QGridLayout(rangeBox);
    // Qt makes radio buttons with the same parent exclude each other, so each pair in this dialog
    // gets its own group box. Moving a button to another parent would break its pairing.
    RbAll1 = new QRadioButton(u"全て"_s, rangeBox);
    RbHani1 = new QRadioButton(u"ページ指定"_s, rangeBox);
    RbAll1->setChecked(true);
    EdFromPage = new QSpinBox(rangeBox);
    EdToPage = new QSpinBox(rangeBox);
    // The same bounds as the page fields of TPrtDlg1, so Button1Click can copy the numbers in both
    // directions without the spin boxes cutting them.
    for (QSpinBox* s : {EdFromPage, EdToPage}) s->setRange(0, 999);
    ra->addWidget(RbAll1, 0, 0);
    ra->addWidget(RbHani1, 1, 0);
    ra->addWidget(EdFromPage, 1, 1);
    ra->addWidget(new QLabel(u"ページから"_s, rangeBox), 1, 2);
    ra->addWidget(EdToPage, 1, 3);
    ra->addWidget(new QLabel(u"ページまで"_s, rangeBox), 1, 4);
    left->addWidget(rangeBox);
    auto* copiesBox = new QGroupBox(u"印刷部数"_s, this);
    auto* co = new QHBoxLayout(copiesBox);
    co->addWidget(new QLabel(u"部数"_s, copiesBox));
    EdCopies1 = new QSpinBox(copiesBox);
    EdCopies1->setRange(1, 999);
    co->addWidget(EdCopies1);
    left->addWidget(copiesBox);

    cbDefault = new QCheckBox(u"ﾌﾟﾘﾝﾀの用紙設定に合わせて印刷する"_s, this);
    cbOut = new QCheckBox(u"ｲﾒｰｼﾞﾌｧｲﾙに出力"_s, this);
    CbDate = new QCheckBox(u"提出日を印刷しない"_s, this);
    CbGroup = new QCheckBox(u"品名をグルーピングする"_s, this);
    for (QCheckBox* c : {cbDefault, cbOut, CbDate, CbGroup}) right->addWidget(c);

    RbBukake1 = new QGroupBox(u"工事項目の歩掛合計"_s, this);
    auto* bu = new QVBoxLayout(RbBukake1);
    RbBukake0 = new QRadioButton(u"複合単価行の歩掛を含まない"_s, RbBukake1);
    RbBukake1Item = new QRadioButton(u"複合単価行の歩掛を含む"_s, RbBukake1);
    RbBukake0->setChecked(true);
    bu->addWidget(RbBukake0);
    bu->addWidget(RbBukake1Item);
    // Hidden here and shown by FormShow for the cost report only. Its radio buttons are loaded and
    // saved for the other kinds too.
    RbBukake1->setVisible(false);
    right->addWidget(RbBukake1);

    // Both colour buttons share one handler; it receives the clicked button and tells from the
    // pointer which colour to change.
    auto swatch = [this](QWidget* parent) {
        auto* b = new QToolButton(parent);
        b->setFixedSize(24, 18);
        connect(b, &QToolButton::clicked, this, [this, b] { shFu1MouseUp(b); });
        return b;
    };
    RgColor1 = new QGroupBox(u"明細マイナス数値の色"_s, this);
    auto* c1 = new QGridLayout(RgColor1);
    CbFu1 = new QCheckBox(u"指定の色で印刷"_s, RgColor1);
    RbFu1 = new QRadioButton(u"行全体"_s, RgColor1);
    RbFu2 = new QRadioButton(u"数値のみ"_s, RgColor1);
    shFu1 = swatch(RgColor1);
    c1->addWidget(CbFu1, 0, 0);
    c1->addWidget(shFu1, 0, 1);
    c1->addWidget(RbFu1, 1, 0);
    c1->addWidget(RbFu2, 1, 1);
    right->addWidget(RgColor1);
    RgRem = new QGroupBox(u"注釈行の色"_s, this);
    auto* c2 = new QGridLayout(RgRem);
    CbRemColor = new QCheckBox(u"指定の色で印刷"_s, RgRem);
    RbRemAll = new QRadioButton(u"行全体"_s, RgRem);
    RbRemSu = new QRadioButton(u"注釈文のみ"_s, RgRem);
    CbRemColor2 = new QCheckBox(u"太文字"_s, RgRem);
    ShRemColor = swatch(RgRem);
    c2->addWidget(CbRemColor, 0, 0);
    c2->addWidget(ShRemColor, 0, 1);
    c2->addWidget(RbRemAll, 1, 0);
    c2->addWidget(RbRemSu, 1, 1);
    c2->addWidget(CbRemColor2, 2, 0);
    right->addWidget(RgRem);

    RgKou = new QGroupBox(u"工事項目内訳の印刷"_s, this);
    auto* ko = new QVBoxLayout(RgKou);
    RgKou0 = new QRadioButton(u"見積書の設定を使用する"_s, RgKou);
    RgKou1 = new QRadioButton(u"全ての工事項目を印刷する"_s, RgKou);
    RgKou0->setChecked(true);
    ko->addWidget(RgKou0);
    ko->addWidget(RgKou1);
    right->addWidget(RgKou);
    auto* textBox = new QGroupBox(u"文字印刷オプション"_s, this);
    auto* tb = new QVBoxLayout(textBox);
    CbHin1 = new QCheckBox(u"文字を全て印刷できるようにﾌｫﾝﾄｻｲｽﾞを調整する"_s, textBox);
    tb->addWidget(CbHin1);
    right->addWidget(textBox);
    GbSou1 = new QGroupBox(u"工事項目ツリー印刷"_s, this);
    auto* so = new QGridLayout(GbSou1);
    CbSoukatu = new QCheckBox(u"工事項目をツリー表示で印刷する"_s, GbSou1);
    EdIndent = new TSaNumEdit(GbSou1);
    EdIndent->SetIntegerLength(3);
    EdIndent->SetDecimalLength(1);
    EdIndent->SetMinus(false);
    EdIndent->SetComma(false);
    CbSouBold = new QCheckBox(u"1階層目の工事項目を大文字で印刷"_s, GbSou1);
    so->addWidget(CbSoukatu, 0, 0, 1, 3);
    so->addWidget(new QLabel(u"インデント"_s, GbSou1), 1, 0);
    so->addWidget(EdIndent, 1, 1);
    so->addWidget(new QLabel(u"mm"_s, GbSou1), 1, 2);
    so->addWidget(CbSouBold, 2, 0, 1, 3);
    right->addWidget(GbSou1);

    auto* buttons = new QHBoxLayout;
    BtnOk = new QPushButton(u"OK"_s, this);
    BtnCancel = new QPushButton(u"キャンセル"_s, this);
    BtnPrt = new QPushButton(u"印刷(&P)"_s, this);
    BtnPre = new QPushButton(u"プレビュー(&W)"_s, this);
    BtOver1 = new QPushButton(u"印刷で枠に入りきらない項目を編集"_s, this);
    BtnOk->setDefault(true);
    BtOver1->setEnabled(false);
    for (QPushButton* b : {BtnPrt, BtnPre, BtOver1, BtnOk, BtnCancel}) buttons->addWidget(b);
    right->addLayout(buttons);

    // An exception must not escape from a Qt slot, and BtnPreClick, for one, ends by rethrowing
    // the failure of its run. These buttons therefore call their handlers through runGuarded. The
    // function is captured by copy because the connection outlives this call.
    auto guarded = [this](QAbstractButton* b, std::function<void()> f) {
        connect(b, &QAbstractButton::clicked, this, [f] { runGuarded(f); });
    };
    // Fires for the keyboard and for Select() as well as for the mouse, but only when the row
    // really changes. Code that alters the slot already selected has to call ListBox1Click itself.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    // The activated signal comes only from a choice by the user. Refilling the list in
    // ShowPrinterPapers therefore does not set the shared printer's paper.
    connect(cPName, &QComboBox::activated, this, [this](int i) { cPNameChange(i); });
    guarded(Button1, [this] { Button1Click(); });
    guarded(Button6, [this] { Button6Click(); });
    guarded(BtnDel, [this] { BtnDelClick(); });
    guarded(BtInit, [this] { BtInitClick(); });
    guarded(Button2, [this] { Button2Click(); });
    guarded(BtnOk, [this] { BtnOkClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    guarded(BtnPrt, [this] { BtnPreClick(true); });
    guarded(BtnPre, [this] { BtnPreClick(false); });
    guarded(BtOver1, [this] { BtOver1Click(); });
    connect(cbOut, &QCheckBox::toggled, this, [this] { cbOutClick(); });
    connect(CbFu1, &QCheckBox::toggled, this, [this] { CbFu1Click(); });
    connect(CbRemColor, &QCheckBox::toggled, this, [this] { CbRemColorClick(); });
    connect(CbSoukatu, &QCheckBox::toggled, this, [this] { CbSoukatuClick(); });
}

// Loads the saved state of the estimate: slot names, the slots ticked for saving, the option
// string, colours and indent. It needs the finished controls, and it leaves the choice of a slot
// to FormShow.
void TFrmPg1::FormCreate() {
    IEstimateContext& est = mWindow.Estimate();
    const QString misNo = est.misNo();
    mFolder = ReportFolder();
    {
        const db::TableScope rep(mDbm.TblRep, {});
        rep->SetRange({misNo}, {misNo});
        for (rep->First(); !rep->Eof(); rep->Next()) {
            const int slot = rep->FieldByName(u"fGyoNo"_s).AsInteger();
            if (slot >= 1 && slot <= 10)
                mSlots[size_t(slot - 1)].baseName = rep->FieldByName(u"fName"_s).AsString();
        }
    }
    mKind = mWindow.MaterialPageShown() ? ReportKind::Material : ReportKind::Estimate;
    // The ten items must exist first, because setSlotName writes its text into the item of that
    // row.
    for (int i = 0; i < 10; ++i) ListBox1->addItem(QString());
    for (int i = 0; i < 10; ++i) setSlotName(i, mSlots[size_t(i)].baseName);
    ShowPrinterPapers();

    db::Table& ken = est.TblKen();
    for (int i = 0; i < 10; ++i) {
        db::Field* f = ken.FindField(u"fPPatS"_s + QString::number(i + 1));
        myPatS1[size_t(i)] = f && !f->IsNull() && f->AsBoolean();
    }
    const QString op = fieldText(ken, u"fPrtOp"_s);
    // The numbers 1 to 14 are positions in the option string and must keep the order in which
    // PrtOp() writes them. Changing one side alone would load saved estimates with the wrong
    // options.
    auto set = [&](int i) { return PrintOptionSet(op, i); };
    cbDefault->setChecked(set(1));
    cbOut->setChecked(set(2));
    CbDate->setChecked(set(3));
    CbGroup->setChecked(set(4));
    (set(5) ? RbBukake1Item : RbBukake0)->setChecked(true);
    CbFu1->setChecked(set(6));
    (set(7) ? RbFu1 : RbFu2)->setChecked(true);
    CbRemColor->setChecked(set(8));
    (set(9) ? RbRemAll : RbRemSu)->setChecked(true);
    CbRemColor2->setChecked(set(10));
    (set(11) ? RgKou1 : RgKou0)->setChecked(true);
    CbHin1->setChecked(set(12));
    CbSoukatu->setChecked(set(13));
    CbSouBold->setChecked(set(14));
    // The toggled signal is not sent when setChecked leaves a box as it was, so an option that is
    // off would never disable its dependent controls. Calling the four handlers directly brings
    // them into line in both cases.
    cbOutClick();
    CbFu1Click();
    CbRemColorClick();
    CbSoukatuClick();
    // A null value, a missing column or clNone leaves the member's initial colour in place.
    auto colour = [&](const QString& name, int32_t& into) {
        db::Field* f = ken.FindField(name);
        if (f && !f->IsNull() && f->AsInteger() != clNone) into = f->AsInteger();
    };
    colour(u"fPrtColor1"_s, mFuColor);
    colour(u"fPrtColor2"_s, mRemColor);
    setSwatch(shFu1, mFuColor);
    setSwatch(ShRemColor, mRemColor);
    db::Field* ind = ken.FindField(u"fPrtInd"_s);
    // The column holds tenths of a millimetre: 25 is shown as "2.5", and 30 becomes "3.0" and then
    // "3" once the trailing ".0" is removed. Null is shown as "0".
    const double indent = ind && !ind->IsNull() ? ind->AsFloat() / 10 : 0;
    EdIndent->SetText(QString::number(indent, 'f', 1).remove(QRegularExpression(u"\\.0$"_s)));
}

// Sets the dialog up for mKind: caption, starting slot and the controls that apply. The slot last
// printed for this kind comes from the estimate; failing that, the first usable one is taken.
void TFrmPg1::FormShow() {
    db::Table& ken = mWindow.Estimate().TblKen();
    int b = -1;
    QString caption;
    const char16_t* patField = nullptr;
    switch (mKind) {
        case ReportKind::Estimate:
            patField = u"fPPatNo";
            caption = u"見積書 印刷"_s;
            break;
        case ReportKind::Material:
            patField = u"fZPatNo";
            caption = u"材料集計表 印刷"_s;
            break;
        case ReportKind::Cost:
            patField = u"fGPatNo";
            caption = u"原価明細表 印刷"_s;
            RbBukake1->setVisible(true);
            break;
        case ReportKind::Order:
            caption = u"発注書 印刷"_s;
            // Orders have no column for the last slot. During construction nothing is selected
            // yet, so this gives -1 and the search below decides.
            b = Selected();
            break;
    }
    if (patField) {
        // One character names the slot: "1" to "9" are rows 0 to 8 and "A" is row 9, as
        // recordPrint writes them. Anything else, such as an empty value or "12", leaves b at -1.
        const QString v = fieldText(ken, QString::fromUtf16(patField)).trimmed();
        if (v == u"A"_s) b = 9;
        else if (!v.isEmpty() && v > u"0"_s && v.toInt() >= 1 && v.toInt() <= 9) b = v.toInt() - 1;
    }
    setWindowTitle(caption);
    // Must run before the search below, since fits() depends on the file details looked up here.
    CheckReportFiles();
    // A report not yet printed from this estimate starts on the first slot holding its layout,
    // so that it can be printed or previewed at once.
    for (int i = 0; b < 0 && i < 10; ++i)
        if (mSlots[size_t(i)].fits(ReportKindChar(mKind))) b = i;
    Select(b);
    // With no row selected ListBox1Click returns early and would leave both buttons enabled, so
    // they are switched off here.
    if (b == -1) {
        BtnPrt->setEnabled(false);
        BtnPre->setEnabled(false);
    }
    // Called directly because Select() sends no signal when the row is already the current one. A
    // saved slot whose layout no longer fits is still selected, but with printing and preview
    // disabled.
    if (b >= 0) ListBox1Click();
    // The item breakdown and tree settings belong to the estimate report. Their check marks stay,
    // so OK saves them unchanged from another kind's dialog; options() masks the tree for the run
    // itself.
    if (mKind != ReportKind::Estimate) {
        RgKou->setEnabled(false);
        for (QWidget* w : {static_cast<QWidget*>(CbSoukatu), static_cast<QWidget*>(EdIndent),
                           static_cast<QWidget*>(CbSouBold)})
            w->setEnabled(false);
    }
}

// Qt disables children along with their parent, so the radio buttons and colour buttons inside the
// two groups are blocked as well. The values are not cleared: PrtOp() still reads the check marks.
void TFrmPg1::DisableColourOptions() {
    for (QWidget* w : {static_cast<QWidget*>(RgColor1), static_cast<QWidget*>(CbFu1),
                       static_cast<QWidget*>(RgRem), static_cast<QWidget*>(CbRemColor),
                       static_cast<QWidget*>(CbRemColor2)})
        w->setEnabled(false);
}

int TFrmPg1::Selected() const {
    return ListBox1->currentRow();
}

// An index outside 0 to 9 clears the selection.
void TFrmPg1::Select(int slot) {
    ListBox1->setCurrentRow(slot >= 0 && slot < 10 ? slot : -1);
}

void TFrmPg1::setSlotName(int slot, const QString& given) {
    const QString name = given;  // may be the slot's own name
    // Dropping the whole entry keeps the old file's paper and kind from being shown under the new
    // name. A new name needs CheckReportFiles afterwards to fill these details in again.
    mSlots[size_t(slot)] = ReportFileEntry{};
    mSlots[size_t(slot)].baseName = name;
    QString text = QString::number(slot + 1) + u' ';
    text += name;
    ListBox1->item(slot)->setText(text);
}

// Greys the slots whose layout does not fit the current kind. They can still be selected, for
// example to delete them or to register another file; ListBox1Click is what blocks printing from
// them.
void TFrmPg1::paintList() {
    const QChar kind = ReportKindChar(mKind);
    for (int i = 0; i < 10; ++i) {
        QListWidgetItem* item = ListBox1->item(i);
        const bool usable = mSlots[size_t(i)].fits(kind);
        item->setForeground(usable ? palette().color(QPalette::Text)
                                   : palette().color(QPalette::Disabled, QPalette::Text));
        item->setData(Qt::UserRole, usable);
    }
}

// Looks the files up again by slot name, then repaints. It is needed after a name changes, and
// mKind must be settled because the colours depend on it.
void TFrmPg1::CheckReportFiles() {
    for (int i = 0; i < 10; ++i)
        mSlots[size_t(i)] = FindReportFile(mFolder, mSlots[size_t(i)].baseName);
    paintList();
}

void TFrmPg1::ShowPrinterPapers() {
    // The qe:: prefix is needed because the member of the same name hides the free function.
    qe::ShowPrinterPapers(LPrtName, cPName);
}

void TFrmPg1::cPNameChange(int index) {
    ChoosePrinterPaper(cPName, index);
}

// Brings the buttons and the two labels into line with the selected slot. It changes no data, so
// it can be called after any change to the slots or to cbOut.
void TFrmPg1::ListBox1Click() {
    const int slot = Selected();
    if (slot < 0) return;
    const ReportFileEntry& e = mSlots[size_t(slot)];
    const bool usable = e.fits(ReportKindChar(mKind));
    BtnPrt->setEnabled(usable);
    // There is no preview while output goes to a PDF file, even for a usable layout.
    BtnPre->setEnabled(usable && !cbOut->isChecked());
    BtnDel->setEnabled(!e.baseName.isEmpty());
    if (!e.found) {
        LbKami->clear();
        LbKind->clear();
    } else {
        LbKami->setText(e.paperText);
        // Kind '0' is shown under the name of kind '1'.
        const QString kind = ReportKindName(e.kind == u'0' ? QChar(u'1') : e.kind);
        if (!kind.isEmpty()) LbKind->setText(kind);
    }
}

// Lends the dialog's range and copies to the shared printer dialog and takes them back only when
// it is confirmed. The printer box is then refilled, since the printer or its paper may have
// changed.
void TFrmPg1::Button1Click() {
    TPrtDlg1& dlg = PrtDlg1();
    dlg.FromPage = EdFromPage->value();
    dlg.ToPage = EdToPage->value();
    dlg.Copies = EdCopies1->value();
    dlg.AllPages = RbAll1->isChecked();
    if (!dlg.Execute(this)) return;
    ShowPrinterPapers();
    (dlg.AllPages ? RbAll1 : RbHani1)->setChecked(true);
    EdFromPage->setValue(dlg.FromPage);
    EdToPage->setValue(dlg.ToPage);
    EdCopies1->setValue(dlg.Copies);
}

void TFrmPg1::Button6Click() {
    const int slot = Selected();
    if (slot < 0) return;
    FileQuestion q;
    q.parent = this;
    q.title = u"ﾚﾎﾟｰﾄﾌｧｲﾙを選択"_s;
    q.folder = mFolder;
    q.filter =
        u"Tivrel 8-9 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp8);;Tivrel 7 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp6);;Tivrel 6 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp5);;"
        u"Tivrel 5 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp4);;Tivrel 4 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp2);;Tivrel 1-3 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.tqp);;"
        u"Tivrel ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp6 *.rp5 *.rp4 *.rp2 *.tqp)"_s;
    const QString file = ChooseOpenFile(q);
    if (file.isEmpty()) return;
    // Only the name without folder and last extension is kept: "a.b.rp8" becomes "a.b".
    // CheckReportFiles then searches for it in mFolder.
    const QString name = QFileInfo(file).completeBaseName();
    // A name may stand in one slot only, and the selected slot counts too, so registering its own
    // file again is also refused. Empty slots are skipped.
    for (const ReportFileEntry& e : mSlots)
        if (!e.baseName.isEmpty() && e.baseName == name) {
            QApplication::beep();
            Msg::error(u"\r\n"_s + name + u"は既に登録されています"_s);
            return;
        }
    setSlotName(slot, name);
    CheckReportFiles();
    Select(slot);
    ListBox1->setFocus();
    // The selected row has not changed, so no signal will refresh the labels and buttons.
    ListBox1Click();
}

// Empties the slot in memory; the layout file itself is not touched, and the table changes only on
// OK. An empty slot has no file to look up, so repainting is enough, and the buttons and labels
// are reset directly.
void TFrmPg1::BtnDelClick() {
    const int slot = Selected();
    if (slot < 0) return;
    setSlotName(slot, {});
    paintList();
    BtnDel->setEnabled(false);
    BtnPrt->setEnabled(false);
    BtnPre->setEnabled(false);
    LbKami->clear();
    LbKind->clear();
}

// Replaces all ten slots with the entries "1" to "10" of the program's ini file, using an empty
// name as the default for each. The estimate keeps its own list until OK.
void TFrmPg1::BtInitClick() {
    const IniFile ini(programFile(u"QE130.ini"_s));
    for (int i = 0; i < 10; ++i)
        setSlotName(i, ini.ReadString(u"ReportFiles"_s, QString::number(i + 1), {}));
    CheckReportFiles();
    ListBox1->setFocus();
    ListBox1Click();
}

void TFrmPg1::Button2Click() {
    QStringList items;
    for (int i = 0; i < 10; ++i) items << ListBox1->item(i)->text();
    // The choice is made on a copy, so cancelling leaves the ticks as they were.
    std::array<bool, 10> checks = myPatS1;
    if (selectReports(checks, items)) myPatS1 = checks;
}

// Writes the options as 15 characters of '0' and '1' in the positions FormCreate reads; the last
// is always '0'. With only cbDefault and CbDate checked, and the second button chosen in each
// colour pair, the result is "101000000000000".
QString TFrmPg1::PrtOp() const {
    const bool c[15] = {cbDefault->isChecked(), cbOut->isChecked(),   CbDate->isChecked(),
                        CbGroup->isChecked(),   RbBukake1Item->isChecked(),
                        CbFu1->isChecked(),     RbFu1->isChecked(),   CbRemColor->isChecked(),
                        RbRemAll->isChecked(),  CbRemColor2->isChecked(), RgKou1->isChecked(),
                        CbHin1->isChecked(),    CbSoukatu->isChecked(), CbSouBold->isChecked(),
                        false};
    QString s;
    for (bool b : c) s += b ? u'1' : u'0';
    return s;
}

// Saves the slots, the ticks, the options, the colours and the indent, then closes the dialog. The
// dialog closes only once the record is posted: an exception on the way skips accept() and leaves
// it open.
void TFrmPg1::BtnOkClick() {
    IEstimateContext& est = mWindow.Estimate();
    const QString misNo = est.misNo();
    {
        const db::TableScope rep(mDbm.TblRep, {});
        // Empty slots are passed on too, so that a deleted name reaches the table handling as
        // well.
        for (int i = 0; i < 10; ++i) mDbm.LoadRepName(misNo, i + 1, mSlots[size_t(i)].baseName);
    }
    db::Table& ken = est.TblKen();
    // The record may already be in edit state, so editing is started only when needed.
    if (!ken.Editing()) ken.Edit();
    for (int i = 0; i < 10; ++i)
        if (db::Field* f = ken.FindField(u"fPPatS"_s + QString::number(i + 1)))
            f->SetAsBoolean(myPatS1[size_t(i)]);
    ken.FieldByName(u"fPrtOp"_s).SetAsString(PrtOp());
    ken.FieldByName(u"fPrtColor1"_s).SetAsInteger(mFuColor);
    ken.FieldByName(u"fPrtColor2"_s).SetAsInteger(mRemColor);
    bool ok = false;
    // Text that is not a number is stored as 0. The tiny amount added before the cut to int keeps
    // a product that rounding left just below 25 from becoming 24, so "2.5" is stored as 25.
    const double indent = EdIndent->Text().toDouble(&ok);
    // 0.1 mm, truncated toward zero.
    ken.FieldByName(u"fPrtInd"_s).SetAsInteger(ok ? int(indent * 10 + (indent >= 0 ? 1e-9 : -1e-9)) : 0);
    ken.Post();
    accept();
}

void TFrmPg1::BtOver1Click() {
    // The request has to reach the window first, because BtnOkClick saves the settings and closes
    // this dialog.
    mWindow.RequestOverflowEditor();
    BtnOkClick();
}

void TFrmPg1::cbOutClick() {
    BtnPrt->setText(cbOut->isChecked() ? u"出力(&P)"_s : u"印刷(&P)"_s);
    ListBox1Click();
    // ListBox1Click has already set both buttons when a slot is selected. With none selected it
    // returns early, and this line derives the preview button from the state of the print button.
    BtnPre->setEnabled(!cbOut->isChecked() && BtnPrt->isEnabled());
}

void TFrmPg1::CbFu1Click() {
    RbFu1->setEnabled(CbFu1->isChecked());
    RbFu2->setEnabled(CbFu1->isChecked());
}

void TFrmPg1::CbRemColorClick() {
    for (QWidget* w : {static_cast<QWidget*>(RbRemSu), static_cast<QWidget*>(RbRemAll),
                       static_cast<QWidget*>(CbRemColor2)})
        w->setEnabled(CbRemColor->isChecked());
}

void TFrmPg1::CbSoukatuClick() {
    EdIndent->setEnabled(CbSoukatu->isChecked());
    CbSouBold->setEnabled(CbSoukatu->isChecked());
}

void TFrmPg1::setSwatch(QToolButton* swatch, int32_t color) {
    swatch->setStyleSheet(u"background-color: %1"_s.arg(TColorToQColor(color).name()));
}

void TFrmPg1::shFu1MouseUp(QToolButton* swatch) {
    int32_t& color = swatch == shFu1 ? mFuColor : mRemColor;
    // A cancelled colour dialog returns an invalid QColor, and the old colour stays.
    const QColor chosen = ChooseColor(TColorToQColor(color));
    if (!chosen.isValid()) return;
    color = QColorToTColor(chosen);
    setSwatch(swatch, color);
}

ReportOptions TFrmPg1::options() const {
    // The options go through the same string that is saved, so a run reads the check marks just as
    // a saved estimate would.
    ReportOptions o = ReportOptionsOf(PrtOp(), mFuColor, mRemColor);
    // The tree check mark may still be set although its box is disabled for other kinds. The tree
    // is settled first because bold first-level items depend on the result.
    o.Tree = o.Tree && mKind == ReportKind::Estimate;
    o.SouBold = o.SouBold && o.Tree;
    bool ok = false;
    const QString indent = EdIndent->Text().trimmed();
    const double mm = indent.toDouble(&ok);
    // An empty or unreadable indent keeps the value that ReportOptionsOf gave.
    if (!indent.isEmpty() && ok) o.Indent = Currency::fromDouble(mm);
    return o;
}

// Notes a finished print: the window gets the layout's file name, and the estimate gets the slot,
// which FormShow selects next time. Row 2 is stored as "3" and row 9 as "A", so that one character
// is enough. Orders have no such column.
void TFrmPg1::recordPrint(int slot, const QString& layoutFileName, bool imageFile) {
    if (mKind == ReportKind::Estimate)
        mWindow.ReportPrinted(layoutFileName);
    else
        mWindow.OtherReportPrinted(layoutFileName);
    db::Table& ken = mWindow.Estimate().TblKen();
    if (!ken.Editing()) ken.Edit();
    const char16_t* field = mKind == ReportKind::Estimate   ? u"fPPatNo"
                            : mKind == ReportKind::Material ? u"fZPatNo"
                            : mKind == ReportKind::Cost     ? u"fGPatNo"
                                                            : nullptr;
    if (field)
        ken.FieldByName(QString::fromUtf16(field))
            .SetAsString(slot == 9 ? u"A"_s : QString::number(slot + 1));
    // Only an estimate sent to the printer sets the print date; a PDF file does not. The date
    // panels are refreshed after Post, once the new date is in the record.
    const bool dated = mKind == ReportKind::Estimate && !imageFile;
    if (dated) ken.FieldByName(u"fPrDate"_s).SetAsDateTime(toTDateTime(CurrentDateTime()));
    ken.Post();
    if (dated) mWindow.ShowDatePanels();
}

// Treats any row of this estimate in TblPMei as text that did not fit its frame. If the user
// declines, BtOver1 stays enabled and the editor can still be opened later; accepting saves and
// closes this dialog.
void TFrmPg1::overflowCheck() {
    if (mKind != ReportKind::Estimate) return;
    const QString misNo = mWindow.Estimate().misNo();
    bool any = false;
    {
        const db::TableScope pmei(mDbm.TblPMei, {});
        pmei->SetRange({misNo}, {misNo});
        any = !pmei->IsEmpty();
    }
    BtOver1->setEnabled(any);
    if (!any) return;
    QApplication::beep();
    if (Msg::warning(u"印刷枠内に収まらない品名又は備考があります。品名又は備考の文字数を修正してください。編集画面を表示しますか？"_s,
                     MsgButtons::YesNo) == MsgResult::Yes)
        BtOver1Click();
}

QString ChooseImageFile(QWidget* parent, const QString& folder, const QString& proposed) {
    FileQuestion q;
    q.parent = parent;
    q.folder = folder;
    q.proposed = proposed;
    q.filter = u"印刷ｲﾒｰｼﾞﾌｧｲﾙ (*.pdf)"_s;
    q.defaultSuffix = u"pdf"_s;
    return ChooseSaveFile(q);
}

// Carries out both buttons: checks the layout, gathers the request, runs the report under the
// progress window, then records the print and looks for overflow. With cbOut checked the print
// button writes a PDF instead of printing.
void TFrmPg1::BtnPreClick(bool printButton) {
    const int slot = Selected();
    if (slot < 0) return;
    const ReportFileEntry& e = mSlots[size_t(slot)];
    const QString file = ReportFilePath(mFolder, e);
    // The file is checked again on disk because it may have gone since CheckReportFiles last
    // looked.
    if (e.extension.isEmpty() || !QFileInfo(file).isFile()) {
        QApplication::beep();
        Msg::warning(u"\r\nレポートファイルが見つかりません"_s);
        return;
    }
    const bool imageFile = printButton && cbOut->isChecked();
    PrintRequest request;
    request.kind = mKind;
    request.route = imageFile     ? PrintRoute::ImageFile
                    : printButton ? PrintRoute::Printer
                                  : PrintRoute::Preview;
    request.layoutFile = file;
    if (imageFile) {
        // The window's caption is used as a path: for "D:/est/a.dat" the save dialog starts in
        // "D:/est" and proposes "D:/est/a.dat.pdf". An empty answer ends the run before the
        // progress window opens.
        request.outputFile = ChooseImageFile(this, QFileInfo(mWindow.Caption()).path(),
                                             mWindow.Caption() + u".pdf"_s);
        if (request.outputFile.isEmpty()) return;
    }
    // "全て" is no range, whatever the edits hold.
    if (RbHani1->isChecked()) {
        request.fromPage = EdFromPage->value();
        request.toPage = EdToPage->value();
    }
    request.copies = EdCopies1->value();
    // Indexed by the numeric value of ReportKind, so the order here must follow that enum, and a
    // value above 5 would read past the end.
    static const char16_t* const kTitles[] = {u"", u"：見積書", u"：材料集計表", u"：原価明細書",
                                              u"", u"：発注書"};
    request.jobTitle = mWindow.Caption() + QString::fromUtf16(kTitles[int(mKind)]);
    request.options = options();
    if (mKind == ReportKind::Material || mKind == ReportKind::Order)
        request.grid = mWindow.Estimate().ZaiGridShown();
    if (mKind == ReportKind::Order) request.supplier = mWindow.SupplierChoice();
    request.estimate = &mWindow.Estimate();

    QPrinter* printer = PrinterShownIn(LPrtName, cPName);
    RunState state = RunState::Running;
    // A failure comes back as an exception pointer instead of being thrown, which lets the
    // overflow check below run before the error is passed on.
    std::exception_ptr failed = RunReportWithProgress<TFrmQr0>(
        this, printer, EstimateProgressCaption(printButton), QString(), state,
        [&](PrintRunHooks& hooks) {
            // The job line appears once the form runs.
            hooks.started = [&, take = hooks.started](TFrmQr0& form) {
                take(form);
                FrmPMsg2->SetJobName(request.jobTitle);
                FrmPMsg2->repaint();
            };
            return RunEstimateReport(mDbm, mWindow.Estimate().misNo(), printer, request, hooks);
        });
    // Failed, cancelled and preview runs leave no trace in the estimate.
    if (!failed && state != RunState::Cancelled && printButton) {
        try {
            recordPrint(slot, QFileInfo(file).fileName(), imageFile);
        } catch (...) {
            // Kept for later like a failed run; it also rules out the repeat run below.
            failed = std::current_exception();
        }
    }
    // The preview's print button: the same run on the printer, which asks about overflow.
    if (!failed && state == RunState::PrintAgain) {
        // Preview is unavailable while cbOut is checked, so the repeat goes to the printer. It
        // records the print and checks for overflow itself, and the return here avoids asking
        // twice.
        BtnPreClick(true);
        return;
    }
    // Runs after failed and cancelled runs too, so BtOver1 reflects the rows now in the table.
    overflowCheck();
    if (failed) std::rethrow_exception(failed);
}

}  // namespace qe
