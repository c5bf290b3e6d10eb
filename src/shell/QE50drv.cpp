/*
 * Runs the modal settings dialog: it builds six tab pages, fills them from the settings record and
 * the INI file, and writes both back when OK succeeds. Fields that map plainly to one record field
 * are listed in mBound and handled by loadBound and writeBound; the others are loaded in FormShow
 * and stored by writePlain or, for folders and report names, by the INI section of OkClick.
 * Colours, bold flags and the era are held outside the widgets: colours and flags in members, the
 * era directly in the record being edited. Execute fixes the order: construct, FormShow, modal
 * loop, CancelClick unless accepted, then restoreFolder.
 */
#include "shell/QE50drv.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/DrvSettings.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "editor/QE50Mis.h"
#include "platform/Color.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "platform/ScopeExit.h"
#include "shell/QEmain.h"
#include "widgets/Choosers.h"
#include "widgets/Cp932Entry.h"
#include "widgets/DigitCells.h"
#include "widgets/MeiIni2.h"
#include "widgets/NumberEntry.h"

using namespace Qt::Literals::StringLiterals;

// Points at the dialog only while Execute runs; a scope guard sets it back to null on the way out,
// so code reading it must expect null.
TFrmDrv* FrmDrv = nullptr;

namespace {

// The order is a storage key: entry i is list row i, MeiColor[i], MeiBColor[i] and MeiBold[i], and
// the record fields numbered i + 1 (fMCol1 belongs to the first entry). Reordering the texts would
// attach stored colours to other kinds.
const char* const kLineKinds[9] = {"複合単価", "計算式",   "自動計算式", "消費税", "小計",
                                   "注釈",     "単価文字", "工事項目名", "入金"};
// Row captions for cTHasu; caption b labels the combo box stored in fTHasu(b + 1).
const char* const kBands[6] = {"1～99",          "100～999",         "1,000～9,999",
                               "10,000～99,999", "100,000～999,999", "1,000,000～"};
// The sizes are stored and looked up as text, so a stored size outside this list cannot be shown
// as it is. showSize relies on "9" staying at index 2.
const QStringList kGuideSizes = {u"7"_s,  u"8"_s,  u"9"_s,  u"10"_s, u"11"_s, u"12"_s, u"13"_s,
                                 u"14"_s, u"15"_s, u"16"_s, u"18"_s, u"20"_s, u"22"_s, u"24"_s};

// The name a user pattern shows while the settings give it none, as the estimate window's menu.
QString userPatternName(int k) {
    return u"ユーザーパターン"_s + QString::number(k);
}

// FormShow and OkClick both take the path from here, so what is saved is read back from the same
// file.
QString iniFile() {
    return qe::programFile(u"QE130.ini"_s);
}

// Folders are kept with "/" and a trailing "/"; a "\" typed or read from an old file counts
// as a separator.
QString normalFolder(const QString& folder) {
    // Example: " C:\Data " becomes "C:/Data/", and "C:/Data/" comes back unchanged. An empty text
    // stays empty; adding the slash to it would turn "no folder" into the root folder.
    QString f = folder.trimmed();
    f.replace(u'\\', u'/');
    if (!f.isEmpty() && !f.endsWith(u'/')) f += u'/';
    return f;
}

// Null and blank fields both come out as an empty string, which callers take as "not set" and
// replace by their own default.
QString numberText(const qe::db::Field& f) {
    return f.IsNull() ? QString() : f.AsString().trimmed();
}

void fillFonts(QComboBox* box) {
    box->addItems(QFontDatabase::families());
}

// The font named by the field, else the dialog's own, as the family the screens really get:
// the list names families as the locale does ("IPA Pゴシック" under Japanese), so a name in
// another form is shown as what it resolves to, never as the list's first family.
void showFont(QComboBox* box, const QString& name, const QFont& fallback) {
    const QString named = name.trimmed();
    // An exact match in the list wins. If there is none, QFontInfo tells which family the system
    // really substitutes for the name, and that family is searched for; the fallback font gets the
    // same treatment before index 0 is used as the last resort.
    int i = named.isEmpty() ? -1 : box->findText(named);
    if (i < 0) i = box->findText(QFontInfo(named.isEmpty() ? fallback : QFont(named)).family());
    if (i < 0) i = box->findText(QFontInfo(fallback).family());
    box->setCurrentIndex(i >= 0 ? i : 0);
}

void showSize(QComboBox* box, const QString& size) {
    const int i = box->findText(size.trimmed());
    // A size missing from the list, such as "17", is shown as "9", and that shown size is what OK
    // then stores.
    box->setCurrentIndex(i >= 0 ? i : 2);  // "9"
}

}  // namespace

// ---- TDrvChoice ----

TDrvChoice::TDrvChoice(const QString& caption, const QStringList& items, bool list, QWidget* parent)
    : QWidget(parent), mItems(items) {
    // Exactly one of mCombo and mGroup is set here, and the other methods branch on which one it
    // is. The layout has no margins, so the widget lines up with its neighbours as if it were the
    // bare control.
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    if (list) {
        if (!caption.isEmpty()) lay->addWidget(new QLabel(caption, this));
        mCombo = new QComboBox(this);
        mCombo->addItems(items);
        lay->addWidget(mCombo);
        lay->addStretch();
        return;
    }
    auto* box = new QGroupBox(caption, this);
    auto* inner = new QHBoxLayout(box);
    mGroup = new QButtonGroup(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        // The button id is the item's position, which lets index() and setIndex() use the same
        // numbers in both forms.
        mGroup->addButton(b, i);
        inner->addWidget(b);
    }
    lay->addWidget(box);
}

// Both forms give -1 when nothing is selected, so a caller that stores the result has to rule that
// out first, as writeBound does with a test and writePlain with std::max.
int TDrvChoice::index() const {
    return mCombo ? mCombo->currentIndex() : mGroup->checkedId();
}

// In the radio form an index without a button changes nothing, while the combo box form treats -1
// as "no selection".
void TDrvChoice::setIndex(int index) {
    if (mCombo) {
        mCombo->setCurrentIndex(index);
    } else if (QAbstractButton* b = mGroup->button(index)) {
        b->setChecked(true);
    }
}

// Gives null for the list form, which has no buttons, and for an index outside the items.
QWidget* TDrvChoice::button(int index) const {
    return mGroup ? mGroup->button(index) : nullptr;
}

// ---- TFrmDrv ----

// A control bound to a field of the settings record. Choices show a default for an empty or
// unknown value but write it only when the user picks one, or OK fills an empty field.
struct TFrmDrv::Bound {
    // Name of the record field; it also serves as the control's object name.
    QString field;
    // Either edit or choice is set, and loadBound and writeBound test edit to tell which.
    QLineEdit* edit = nullptr;
    TDrvChoice* choice = nullptr;
    // Stored texts in the order of the choice's items: index i on screen is values[i] in the
    // record. The two lists must have the same length, since writeBound indexes this one with the
    // choice's index.
    QStringList values;
    int shownByDefault = 0;
    int loadedIndex = -1;  // what was shown after loading
    bool fieldEmpty = true;
    bool fillWhenEmpty = true;  // OK writes the shown choice into an empty field
};

// Returns true only if OkClick ran to its end. The era editor is passed in by the caller and may
// be empty; the button handler tests for that before calling it.
bool TFrmDrv::Execute(QWidget* owner, qe::TFrmDbm& dbm, std::function<void()> eraEditor) {
    TFrmDrv dialog(dbm, owner);
    dialog.mEraEditor = std::move(eraEditor);
    // The guard is declared right after the pointer is set, so an exception from FormShow or the
    // modal loop also clears it before the local dialog goes away.
    FrmDrv = &dialog;
    const qe::ScopeExit reset([] { FrmDrv = nullptr; });
    dialog.FormShow();
    const int result = qe::RunModal(dialog);
    // Needed because the record can be in edit state without any OK: FormShow may fill in an era,
    // and picking an era writes to the record at once. Dropping the edit here covers both the
    // cancel button and closing the window.
    if (result != QDialog::Accepted) dialog.CancelClick();
    // Comes last because it depends on Confirmed and on the final text of the data folder field.
    dialog.restoreFolder();
    return dialog.Confirmed;
}

// Builds the controls only; their contents come from FormShow, which therefore has to run before
// the dialog is shown. The pages are all built before any loading, as paintSwatches and
// lookUpCompany reach for controls directly.
TFrmDrv::TFrmDrv(qe::TFrmDbm& dbm, QWidget* parent) : QDialog(parent), mDbm(dbm) {
    setObjectName(u"FrmDrv"_s);
    setWindowTitle(u"初期設定"_s);
    auto* lay = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    lay->addWidget(Pages);
    buildDrivePage();
    buildSystemPage();
    buildLinePage();
    buildExpensePage();
    buildDisplayPage();
    buildReportPage();
    auto* buttons = new QDialogButtonBox(this);
    BtnOK = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    BtnCancel = buttons->addButton(u"ｷｬﾝｾﾙ"_s, QDialogButtonBox::RejectRole);
    BtnOK->setDefault(true);
    lay->addWidget(buttons);
    // The dialog closes through accept() only when OkClick returned true. ok starts as false, so
    // an error that runGuarded absorbs leaves the dialog open with the user's input still in it.
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        bool ok = false;
        qe::runGuarded([&] { ok = OkClick(); });
        if (ok) accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmDrv::~TFrmDrv() = default;

void TFrmDrv::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
}

// Creates a line edit, limits what can be typed and registers it in mBound, which is all a field
// needs to be loaded and saved. A maxLength of 0 or less sets no limit. The edit starts as a child
// of the dialog; adding it to a page's layout moves it to that page's widget.
QLineEdit* TFrmDrv::boundEdit(const QString& field, int maxLength, bool digits) {
    auto* e = new QLineEdit(this);
    e->setObjectName(field);
    if (maxLength > 0) e->setMaxLength(maxLength);
    // Signs are refused: codes, rates and counts are never negative.
    if (digits)
        qe::TakeNumbers(e, u"[0-9]*"_s, qe::RoomOf(mDbm.TblDrv, field));
    else
        qe::GuardCp932(e, qe::RoomOf(mDbm.TblDrv, field));
    mBound.push_back({field, e, nullptr, {}, 0, -1, true});
    return e;
}

// Registers an existing choice in mBound under the given field. shownByDefault is an index into
// the items, not a stored value: for fTaniMd, 1 means the second item, stored as "2".
TDrvChoice* TFrmDrv::boundChoice(const QString& field, TDrvChoice* choice,
                                 const QStringList& values, int shownByDefault) {
    choice->setObjectName(field);
    mBound.push_back({field, nullptr, choice, values, shownByDefault, -1, true});
    return choice;
}

void TFrmDrv::buildDrivePage() {
    auto* page = new QWidget;
    auto* box = new QGroupBox(u"保存場所"_s, page);
    auto* form = new QGridLayout(box);
    // These five edits stay out of mBound because their folders live in the INI file and not in
    // the record. The table holds the addresses of the members, so the loop can create each edit
    // and assign it in one place.
    const std::pair<QLineEdit**, const char*> rows[] = {
        {&eMstDir, "各種マスタのフォルダ"},     {&eDatDir, "見積書の保管フォルダ"},
        {&eRepDir, "レポートファイルフォルダ"}, {&eHbkDir, "品名マスタ退避フォルダ"},
        {&eHMstDir, "品名マスタ出力フォルダ"},
    };
    int r = 0;
    for (const auto& [edit, caption] : rows) {
        *edit = new QLineEdit(box);
        auto* browse = new QPushButton(u"参照..."_s, box);
        // The lambda below outlives the loop, so it captures this copy of the widget pointer
        // rather than the loop's binding.
        QLineEdit* e = *edit;
        connect(browse, &QPushButton::clicked, this, [this, e] {
            // The chooser starts at the typed folder only if that exists; otherwise it gets an
            // empty start. A cancelled chooser returns an empty string and the typed text is kept.
            const QString start = QFileInfo(e->text()).isDir() ? e->text() : QString();
            const QString dir = qe::ChooseFolder(this, u"フォルダを選択して下さい。"_s, start);
            if (!dir.isEmpty()) e->setText(normalFolder(dir));
        });
        form->addWidget(new QLabel(QString::fromUtf8(caption), box), r, 0);
        form->addWidget(e, r, 1);
        form->addWidget(browse, r, 2);
        ++r;
    }
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(box);
    lay->addStretch();
    Pages->addTab(page, u"ドライブ"_s);
}

void TFrmDrv::buildSystemPage() {
    auto* page = new QWidget;
    auto* lay = new QGridLayout(page);

    auto* tax = new QGroupBox(u"消費税"_s, page);
    auto* tl = new QVBoxLayout(tax);
    auto* rate = new QHBoxLayout;
    rate->addWidget(new QLabel(u"消費税率(％)"_s, tax));
    eZRitsu = boundEdit(u"fZRitsu"_s, 3, true);
    rate->addWidget(eZRitsu);
    rate->addStretch();
    tl->addLayout(rate);
    const QStringList hasu = {u"四捨五入"_s, u"切り捨て"_s, u"切り上げ"_s};
    const QStringList oneTwoThree = {u"1"_s, u"2"_s, u"3"_s};
    rZHasu =
        boundChoice(u"fZHasu"_s, new TDrvChoice(u"端数処理"_s, hasu, false, tax), oneTwoThree, 0);
    rZSyori = boundChoice(u"fZSyori"_s,
                          new TDrvChoice(u"自動計算"_s, {u"する"_s, u"しない"_s}, false, tax),
                          {u"1"_s, u"2"_s}, 0);
    tl->addWidget(rZHasu);
    tl->addWidget(rZSyori);
    lay->addWidget(tax, 0, 0);

    // Its default is index 1, so an empty field is shown as the second item, whose stored value is
    // "1".
    rJyun = boundChoice(
        u"fJyun"_s,
        new TDrvChoice(u"見積出力順序"_s, {u"標準"_s, u"工事項目番号順"_s}, false, page),
        {u"0"_s, u"1"_s}, 1);
    // An empty order already reads as item-number order; it stays empty unless chosen.
    mBound.back().fillWhenEmpty = false;
    lay->addWidget(rJyun, 1, 0);
    // Not bound: it stores the item index itself as a number, read in FormShow and written in
    // writePlain.
    rIniFName = new TDrvChoice(u"保存ﾌｧｲﾙ名の初期値"_s,
                               {u"見積No."_s, u"工事名"_s, u"空白"_s, u"日付"_s, u"使用しない"_s},
                               false, page);
    lay->addWidget(rIniFName, 2, 0);
    auto* input = new QGroupBox(u"明細の入力方法"_s, page);
    cDEdit = new QCheckBox(u"表形式入力"_s, input);
    (new QVBoxLayout(input))->addWidget(cDEdit);
    lay->addWidget(input, 3, 0);

    auto* sya = new QGroupBox(u"自社名　初期値"_s, page);
    auto* sl = new QHBoxLayout(sya);
    sl->addWidget(new QLabel(u"ｺｰﾄﾞ"_s, sya));
    eSyaCD = boundEdit(u"fSyaCD"_s, 4, true);
    eSyaMei = new QLineEdit(sya);
    eSyaMei->setReadOnly(true);
    sl->addWidget(eSyaCD);
    sl->addWidget(eSyaMei);
    // editingFinished comes on Enter or when the field loses focus, not on setText, which is why
    // FormShow calls lookUpCompany itself after loading.
    connect(eSyaCD, &QLineEdit::editingFinished, this, [this] { lookUpCompany(); });
    lay->addWidget(sya, 4, 0);

    auto* titles = new QGroupBox(u"印刷表題　初期値"_s, page);
    auto* tf = new QFormLayout(titles);
    const char* const titleCaptions[3] = {"1. 見積書", "2. 請求書", "3. その他"};
    for (int i = 0; i < 3; ++i) {
        eHyodai[i] = new QLineEdit(titles);
        eHyodai[i]->setMaxLength(14);
        // The loop index counts from 0 and the field names from 1: i = 0 takes its room from
        // fHyodai1Str.
        qe::GuardCp932(eHyodai[i], qe::RoomOf(mDbm.TblDrv, u"fHyodai%1Str"_s.arg(i + 1)));
        tf->addRow(QString::fromUtf8(titleCaptions[i]), eHyodai[i]);
    }
    lay->addWidget(titles, 0, 1);
    auto* memos = new QGroupBox(u"メモ欄ﾀｲﾄﾙ名　初期値"_s, page);
    auto* mf = new QFormLayout(memos);
    for (int i = 0; i < 2; ++i) {
        eMemo[i] = new QLineEdit(memos);
        eMemo[i]->setMaxLength(16);
        qe::GuardCp932(eMemo[i], qe::RoomOf(mDbm.TblDrv, u"fMemo%1Str"_s.arg(i + 1)));
        mf->addRow(QString::number(i + 1) + u'.', eMemo[i]);
    }
    lay->addWidget(memos, 1, 1);
    auto* list = new QGroupBox(u"一覧表で開く"_s, page);
    auto* lf = new QFormLayout(list);
    // Kept out of mBound because empty has to be read as "0", meaning no limit; FormShow and
    // writePlain both make that substitution. Five digits allow at most 99999.
    eHyoMaxCnt = new QLineEdit(list);
    eHyoMaxCnt->setMaxLength(5);
    qe::TakeNumbers(eHyoMaxCnt, u"[0-9]*"_s);
    lf->addRow(u"一回の最大読込件数　（0=無制限)"_s, eHyoMaxCnt);
    lay->addWidget(list, 2, 1);

    auto* date = new QGroupBox(u"日付 初期値"_s, page);
    auto* dl = new QHBoxLayout(date);
    dl->addWidget(new QLabel(u"年号"_s, date));
    CbGengo = new QComboBox(date);
    BtnGengo = new QPushButton(u"元号を登録..."_s, date);
    LbGengo = new QLabel(date);
    dl->addWidget(CbGengo);
    dl->addWidget(LbGengo);
    dl->addWidget(BtnGengo);
    // activated fires only for a choice made by the user. With currentIndexChanged, each refill of
    // the list in FillEras would run CbGengoChange and overwrite the era in the record.
    connect(CbGengo, &QComboBox::activated, this,
            [this](int i) { qe::runGuarded([&] { CbGengoChange(i); }); });
    connect(BtnGengo, &QPushButton::clicked, this, [this] {
        qe::runGuarded([this] {
            // The list is rebuilt after the editor closes, since its rows may have changed. The
            // selection survives because FillEras takes it from the record, where CbGengoChange
            // has already put the user's pick.
            if (mEraEditor) mEraEditor();
            FillEras();
        });
    });
    lay->addWidget(date, 3, 1);

    auto* backup = new QGroupBox(u"バックアップファイル保存期間"_s, page);
    auto* bl = new QHBoxLayout(backup);
    eBkDay = boundEdit(u"fBkDay"_s, 3, true);
    bl->addWidget(eBkDay);
    bl->addWidget(new QLabel(u"日間保存"_s, backup));
    lay->addWidget(backup, 4, 1);
    Pages->addTab(page, u"システム・表紙"_s);
}

void TFrmDrv::buildLinePage() {
    auto* page = new QWidget;
    auto* lay = new QGridLayout(page);
    const QStringList hasu = {u"四捨五入"_s, u"切り捨て"_s, u"切り上げ"_s};
    const QStringList oneTwoThree = {u"1"_s, u"2"_s, u"3"_s};
    rKouRen =
        boundChoice(u"fKouRen"_s,
                    new TDrvChoice(u"項目名称の連動"_s,
                                   {u"連動する"_s, u"連動しない"_s, u"記入しない"_s}, false, page),
                    {u"0"_s, u"1"_s, u"2"_s}, 0);
    rTaniMd = boundChoice(
        u"fTaniMd"_s,
        new TDrvChoice(u"単位「式」の数量"_s, {u"手動入力"_s, u"自動入力"_s}, false, page),
        {u"1"_s, u"2"_s}, 1);
    rSuHa = boundChoice(u"fSuHa"_s, new TDrvChoice(u"数量端数処理"_s, hasu, false, page),
                        oneTwoThree, 0);
    rKinHa = boundChoice(u"fKinHa"_s, new TDrvChoice(u"金額端数処理"_s, hasu, false, page),
                         oneTwoThree, 0);
    rGSyori = boundChoice(
        u"fGSyori"_s,
        new TDrvChoice(u"原価計算設定"_s, {u"原価数量×原価"_s, u"見積数量×原価"_s}, false, page),
        {u"1"_s, u"2"_s}, 0);
    rYusen = boundChoice(
        u"fYusen"_s, new TDrvChoice(u"明細第１画面"_s, {u"項目優先"_s, u"品名優先"_s}, false, page),
        {u"1"_s, u"2"_s}, 0);
    // Runs on through the whole left column: the six choices take rows 0 to 5, and the boxes added
    // further down continue from 6. The right column uses fixed row numbers.
    int r = 0;
    for (QWidget* w : {static_cast<QWidget*>(rKouRen), static_cast<QWidget*>(rTaniMd),
                       static_cast<QWidget*>(rSuHa), static_cast<QWidget*>(rKinHa),
                       static_cast<QWidget*>(rGSyori), static_cast<QWidget*>(rYusen)})
        lay->addWidget(w, r++, 0);

    auto* haHin = new QGroupBox(u"端数調整品番"_s, page);
    auto* hl = new QHBoxLayout(haHin);
    eHaHin = boundEdit(u"fHaHin"_s, 4, true);
    eHaHinCD = boundEdit(u"fHaHinCD"_s, 9, true);
    hl->addWidget(new QLabel(u"品種"_s, haHin));
    hl->addWidget(eHaHin);
    hl->addWidget(new QLabel(u"-"_s, haHin));
    hl->addWidget(new QLabel(u"品ｺｰﾄﾞ"_s, haHin));
    hl->addWidget(eHaHinCD);
    lay->addWidget(haHin, r++, 0);

    auto* decimals = new QGroupBox(u"小数点以下桁数"_s, page);
    auto* dl = new QHBoxLayout(decimals);
    // The default is index 3, so a record with no value shows three decimals, and OK then stores
    // "3".
    cSuSyo = boundChoice(
        u"fSuSyo"_s, new TDrvChoice(u"数量"_s, {u"0"_s, u"1"_s, u"2"_s, u"3"_s}, true, decimals),
        {u"0"_s, u"1"_s, u"2"_s, u"3"_s}, 3);
    cTanSyo = boundChoice(u"fTanSyo"_s, new TDrvChoice(u"単価"_s, {u"0"_s, u"1"_s}, true, decimals),
                          {u"0"_s, u"1"_s}, 1);
    dl->addWidget(cSuSyo);
    dl->addWidget(cTanSyo);
    lay->addWidget(decimals, 0, 1);

    auto* sum = new QGroupBox(u"小計行　文字"_s, page);
    eSumStr = new QLineEdit(sum);
    eSumStr->setMaxLength(64);
    qe::GuardCp932(eSumStr, qe::RoomOf(mDbm.TblDrv, u"fSumStr"_s));
    (new QVBoxLayout(sum))->addWidget(eSumStr);
    lay->addWidget(sum, 1, 1);
    auto* kake = new QGroupBox(u"歩掛　初期値"_s, page);
    // Item 0 leaves the choice open each time and items 1 to 5 name a fixed one; the index is
    // stored as it stands in fKakeKu, which makes the order of the items part of the data.
    cKakeKu = new TDrvChoice(
        u"歩掛"_s, {u"常に選択"_s, u"歩掛１"_s, u"歩掛２"_s, u"歩掛３"_s, u"歩掛４"_s, u"歩掛５"_s},
        true, kake);
    (new QVBoxLayout(kake))->addWidget(cKakeKu);
    lay->addWidget(kake, 2, 1);
    auto* autoCd = new QGroupBox(u"品ｺｰﾄﾞ未入力時に自動でｺｰﾄﾞをｾｯﾄ"_s, page);
    auto* al = new QHBoxLayout(autoCd);
    eAHinCD = boundEdit(u"fAHinCD"_s, 9, true);
    eAHsyCD = boundEdit(u"fAHsyCD"_s, 4, true);
    al->addWidget(new QLabel(u"品ｺｰﾄﾞ"_s, autoCd));
    al->addWidget(eAHinCD);
    al->addWidget(new QLabel(u"品種ｺｰﾄﾞ"_s, autoCd));
    al->addWidget(eAHsyCD);
    lay->addWidget(autoCd, 3, 1);

    auto* bands = new QGroupBox(u"金額設定、複合、計算式の単価端数処理"_s, page);
    auto* bg = new QGridLayout(bands);
    bg->addWidget(new QLabel(u"単価の位"_s, bands), 0, 1);
    // The combo boxes are numbered from 0, their fields from 1, and grid row 0 is taken by the
    // heading, so band b sits in row b + 1.
    for (int b = 0; b < 6; ++b) {
        cTHasu[b] = new QComboBox(bands);
        cTHasu[b]->setObjectName(u"fTHasu"_s + QString::number(b + 1));
        QStringList items = {u"初期設定"_s, u"整数"_s};
        // Each band offers one power of ten more than the band before it. Band 0 gets only 10
        // after the two fixed items, three entries in all; band 5 gets 10 up to a million, eight
        // entries. What is stored is the entry's index, so 2 stands for 10 in every band.
        for (int p = 1, v = 10; p <= b + 1; ++p, v *= 10) items << QLocale::c().toString(v);
        cTHasu[b]->addItems(items);
        bg->addWidget(new QLabel(QString::fromUtf8(kBands[b]), bands), b + 1, 0);
        bg->addWidget(cTHasu[b], b + 1, 1);
    }
    BtnTHasuInit = new QPushButton(u"初期設定に戻す"_s, bands);
    // Only the controls change here; the stored values follow when OK runs writePlain.
    connect(BtnTHasuInit, &QPushButton::clicked, this, [this] {
        for (QComboBox* c : cTHasu) c->setCurrentIndex(0);
    });
    bg->addWidget(BtnTHasuInit, 7, 1);
    lay->addWidget(bands, 4, 1, 3, 1);

    rTaniPer = new TDrvChoice(u"単位「％」の金額計算"_s, {u"数量×単価"_s, u"数量×単価÷100"_s},
                              false, page);
    lay->addWidget(rTaniPer, r++, 0);
    auto* strs = new QGroupBox(u"単価、金額文字　初期値"_s, page);
    auto* sf = new QFormLayout(strs);
    eTanStr = boundEdit(u"fTanStr"_s, 12, false);
    eKinStr = boundEdit(u"fKinStr"_s, 12, false);
    sf->addRow(u"単価文字"_s, eTanStr);
    sf->addRow(u"金額文字"_s, eKinStr);
    lay->addWidget(strs, r++, 0);
    // The overwrite-fields dialog comes with its own work; until then the button stays off.
    BtnOver = new QPushButton(u"明細上書き項目の設定..."_s, page);
    BtnOver->setEnabled(false);
    lay->addWidget(BtnOver, r++, 0);
    Pages->addTab(page, u"明細入力"_s);
}

void TFrmDrv::buildExpensePage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    auto* rou = new QGroupBox(u"労務単価"_s, page);
    auto* rl = new QHBoxLayout(rou);
    // The five edits are created as text fields and then restricted to a number pattern: up to
    // nine digits, optionally a point and up to four decimals. An empty field also matches.
    for (int i = 0; i < 5; ++i) {
        eRou[i] = boundEdit(u"fRou"_s + QString::number(i + 1), 12, false);
        // A point, never the locale's decimal comma: the value goes into a number field.
        qe::TakeNumbers(eRou[i], u"[0-9]{0,9}(\\.[0-9]{0,4})?"_s);
        rl->addWidget(new QLabel(QString(QChar(u'A' + i)), rou));
        rl->addWidget(eRou[i]);
    }
    lay->addWidget(rou);
    auto* cls = new QGroupBox(u"経費の分類 （品種 9900）"_s, page);
    auto* g = new QGridLayout(cls);
    // The edits are created before the rows are laid out, because the screen order differs from
    // the numbering of the fields. Array index i belongs to fBunS(i + 1) and fBunE(i + 1).
    for (int i = 0; i < 14; ++i) {
        eBunS[i] = boundEdit(u"fBunS"_s + QString::number(i + 1), 5, true);
        eBunE[i] = boundEdit(u"fBunE"_s + QString::number(i + 1), 5, true);
    }
    for (int i = 0; i < 4; ++i)
        eBunMei[i] = boundEdit(u"fBunMei"_s + QString::number(i + 1), 32, false);
    // Rows top to bottom: the class label (or name edit) and its two ranges.
    struct Row {
        const char* label;
        int nameEdit;  // -1: a fixed label
        int first;     // range numbers first, first + 1
    };
    // The range numbers do not rise from top to bottom: the last row uses ranges 9 and 10, and the
    // two rows above it use 11 to 14. The numbers are those in the field names, so moving a row
    // must not change its number.
    const Row rows[] = {{"労務費", -1, 1}, {"諸経費", -1, 3}, {nullptr, 0, 5},  {nullptr, 1, 7},
                        {nullptr, 2, 11},  {nullptr, 3, 13},  {"その他", -1, 9}};
    int r = 0;
    for (const Row& row : rows) {
        if (row.label)
            g->addWidget(new QLabel(QString::fromUtf8(row.label), cls), r, 0);
        else
            g->addWidget(eBunMei[row.nameEdit], r, 0);
        for (int k = 0; k < 2; ++k) {
            // Turns a range number into an array index. For the last row, first is 9, so k = 0 and
            // k = 1 give indexes 8 and 9. Each range takes three grid columns: 1 to 3 for the
            // first, 4 to 6 for the second.
            const int n = row.first + k - 1;
            g->addWidget(eBunS[n], r, 1 + k * 3);
            g->addWidget(new QLabel(u"～"_s, cls), r, 2 + k * 3);
            g->addWidget(eBunE[n], r, 3 + k * 3);
        }
        ++r;
    }
    lay->addWidget(cls);
    lay->addStretch();
    Pages->addTab(page, u"経費"_s);
}

void TFrmDrv::buildDisplayPage() {
    auto* page = new QWidget;
    auto* lay = new QGridLayout(page);

    auto* lineFont = new QGroupBox(u"明細行のﾌｫﾝﾄ"_s, page);
    auto* lf = new QHBoxLayout(lineFont);
    cFName = new QComboBox(lineFont);
    fillFonts(cFName);
    sFSize = new QSpinBox(lineFont);
    // The spin box limits loaded values too: a stored size below 7 or above 36 is pulled to the
    // nearest end, and OK then saves that.
    sFSize->setRange(7, 36);
    lf->addWidget(new QLabel(u"ﾌｫﾝﾄ"_s, lineFont));
    lf->addWidget(cFName);
    lf->addWidget(new QLabel(u"ｻｲｽﾞ"_s, lineFont));
    lf->addWidget(sFSize);
    lay->addWidget(lineFont, 0, 0);

    auto* colors = new QGroupBox(u"明細行の色"_s, page);
    auto* cl = new QGridLayout(colors);
    LstMei = new QListWidget(colors);
    for (const char* k : kLineKinds) LstMei->addItem(QString::fromUtf8(k));
    BtnMeiColor = new QPushButton(u"文字"_s, colors);
    BtnMeiBColor = new QPushButton(u"背景"_s, colors);
    cMeiBold = new QCheckBox(u"太文字"_s, colors);
    cl->addWidget(LstMei, 0, 0, 4, 1);
    cl->addWidget(BtnMeiColor, 0, 1);
    cl->addWidget(BtnMeiBColor, 1, 1);
    cl->addWidget(cMeiBold, 2, 1);
    connect(BtnMeiColor, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 while no kind is selected. Without the test the conversion to size_t
        // would index far outside the array.
        if (LstMei->currentRow() >= 0) pickColor(MeiColor[size_t(LstMei->currentRow())]);
    });
    connect(BtnMeiBColor, &QPushButton::clicked, this, [this] {
        if (LstMei->currentRow() >= 0) pickColor(MeiBColor[size_t(LstMei->currentRow())]);
    });
    // clicked reports only the user's action. The handler below sets the box whenever the row
    // changes, and with toggled that would write back into MeiBold.
    connect(cMeiBold, &QCheckBox::clicked, this, [this](bool on) {
        if (LstMei->currentRow() < 0) return;
        MeiBold[size_t(LstMei->currentRow())] = on;
        paintSwatches();
    });
    // Keeps the check box in step with the selected kind; a row of -1 leaves it as it was.
    connect(LstMei, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) cMeiBold->setChecked(MeiBold[size_t(row)]);
    });
    lay->addWidget(colors, 1, 0, 3, 1);

    auto* hin = new QGroupBox(u"品名ﾏｽﾀ"_s, page);
    auto* hl = new QHBoxLayout(hin);
    cHinFont = new QComboBox(hin);
    fillFonts(cHinFont);
    sHinFSize = new QSpinBox(hin);
    sHinFSize->setRange(7, 36);
    BtnAColor = new QPushButton(u"ｵｰﾄﾏｽﾀの色"_s, hin);
    connect(BtnAColor, &QPushButton::clicked, this, [this] { pickColor(AColor); });
    hl->addWidget(cHinFont);
    hl->addWidget(sHinFSize);
    hl->addWidget(BtnAColor);
    lay->addWidget(hin, 0, 1);

    auto* ken = new QGroupBox(u"表紙画面のﾌｫﾝﾄ"_s, page);
    auto* kl = new QHBoxLayout(ken);
    cKenFont = new QComboBox(ken);
    fillFonts(cKenFont);
    cKenFSize = new QComboBox(ken);
    cKenFSize->addItems(kGuideSizes);
    kl->addWidget(cKenFont);
    kl->addWidget(cKenFSize);
    lay->addWidget(ken, 1, 1);

    // Builds one guide group and stores its controls in the members passed by reference. Both
    // guides share this code, and paintSwatches draws their samples from the same members.
    auto guide = [this, page](const QString& caption, QComboBox*& font, QComboBox*& size,
                              std::array<QPushButton*, 3>& buttons, std::array<int32_t, 3>& colors,
                              QLabel*& sample, QLabel*& selected, const QString& sampleText) {
        auto* box = new QGroupBox(caption, page);
        auto* g = new QGridLayout(box);
        font = new QComboBox(box);
        fillFonts(font);
        size = new QComboBox(box);
        size->addItems(kGuideSizes);
        g->addWidget(font, 0, 0);
        g->addWidget(size, 0, 1);
        const char* const captions[3] = {"背景色", "ﾌｫﾝﾄ色", "選択色"};
        // Maps the button position to the colour position: the first button, for the background,
        // changes colors[1], and the second, for the text, changes colors[0].
        const int slot[3] = {1, 0, 2};  // colours are kept text, background, selected
        for (int i = 0; i < 3; ++i) {
            buttons[i] = new QPushButton(QString::fromUtf8(captions[i]), box);
            // Points into a member array of the dialog, so it stays valid as long as the button
            // that uses it. A pointer into a local copy would not.
            int32_t* c = &colors[size_t(slot[i])];
            connect(buttons[i], &QPushButton::clicked, this, [this, c] { pickColor(*c); });
            g->addWidget(buttons[i], 1, i);
        }
        sample = new QLabel(sampleText, box);
        selected = new QLabel(u"選択中"_s, box);
        sample->setAutoFillBackground(true);
        selected->setAutoFillBackground(true);
        g->addWidget(sample, 2, 0, 1, 2);
        g->addWidget(selected, 2, 2);
        auto refresh = [this] { paintSwatches(); };
        // Connected after the lists are filled. Filling an empty combo box already changes its
        // index, and paintSwatches would then run while sample labels it needs are still missing.
        connect(font, &QComboBox::currentIndexChanged, this, refresh);
        connect(size, &QComboBox::currentIndexChanged, this, refresh);
        return box;
    };
    lay->addWidget(guide(u"材料ｶﾞｲﾄﾞ"_s, cZaiFont, cZaiFSize, BtnZai, ZaiColors, LbZai, LbZaiSel,
                         u"1001 ああああああ"_s),
                   2, 1);
    lay->addWidget(guide(u"ｺｰﾄﾞｶﾞｲﾄﾞ"_s, cCodeFont, cCodeFSize, BtnCode, CodeColors, LbCode,
                         LbCodeSel, u"999 ああああああ"_s),
                   3, 1);

    auto* gyo = new QGroupBox(u"行番号欄の色"_s, page);
    auto* gl = new QHBoxLayout(gyo);
    BtnGyoF = new QPushButton(u"ﾌｫﾝﾄ"_s, gyo);
    BtnGyoB = new QPushButton(u"背景"_s, gyo);
    cGyoBold = new QCheckBox(u"太文字"_s, gyo);
    connect(BtnGyoF, &QPushButton::clicked, this, [this] { pickColor(GyoFColor); });
    connect(BtnGyoB, &QPushButton::clicked, this, [this] { pickColor(GyoBColor); });
    gl->addWidget(BtnGyoF);
    gl->addWidget(BtnGyoB);
    gl->addWidget(cGyoBold);
    lay->addWidget(gyo, 4, 0);

    auto* pat = new QGroupBox(u"明細項目　初期設定"_s, page);
    auto* pl = new QHBoxLayout(pat);
    rPattern = new TDrvChoice({}, {u"見積書"_s, u"請求書"_s, u"複合単価入力用"_s}, false, pat);
    rPattern->setIndex(0);
    cMeiPat = new QComboBox(pat);
    cMeiPat->addItem(u"見積書（通常）"_s);
    // Item 0 is the normal estimate, so item i is user pattern i and matches field fMeiPat(i).
    for (int i = 1; i <= 5; ++i) cMeiPat->addItem(userPatternName(i));
    cMeiPat->setCurrentIndex(0);
    BtnMeiIni = new QPushButton(u"明細項目設定..."_s, pat);
    for (int i = 0; i < 3; ++i)
        connect(static_cast<QRadioButton*>(rPattern->button(i)), &QRadioButton::toggled, this,
                [this] { cMeiPat->setEnabled(rPattern->index() == 0); });
    connect(BtnMeiIni, &QPushButton::clicked, this, [this] {
        qe::runGuarded([this] {
            using Pattern = TFrmMIni::Pattern;
            Pattern pattern = Pattern::Estimate;
            const int choice = rPattern->index();
            const int user = cMeiPat->currentIndex();
            if (choice == 1) pattern = Pattern::Invoice;
            if (choice == 2) pattern = Pattern::Compound;
            // Only an estimate can use a user pattern. With another choice the combo box is
            // disabled but keeps its index, so its value must not decide the pattern alone.
            if (choice == 0 && user > 0) pattern = Pattern::User;
            TFrmMIni dlg(mDbm.DbIni.Path(), this);
            if (pattern == Pattern::User) dlg.myMeiPat = cMeiPat->currentText();
            // RoomOf returns a callable, as the input guards take it; the second pair of
            // parentheses asks for the number right away.
            dlg.PatternNameRoom = qe::RoomOf(mDbm.TblDrv, u"fMeiPat1"_s)();
            dlg.SetIniMod(pattern, user);
            if (qe::RunModal(dlg) == QDialog::Accepted && pattern == Pattern::User &&
                !dlg.myMeiPat.isEmpty()) {
                // The new name goes into the combo box only. It reaches the record when OK runs
                // writePlain, so cancelling this dialog drops it.
                cMeiPat->setItemText(user, dlg.myMeiPat);
                cMeiPat->setCurrentIndex(user);
            }
        });
    });
    pl->addWidget(rPattern);
    pl->addWidget(cMeiPat);
    pl->addWidget(BtnMeiIni);
    lay->addWidget(pat, 5, 0, 1, 2);
    Pages->addTab(page, u"表示"_s);
}

void TFrmDrv::buildReportPage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    auto* files = new QGroupBox(u"ﾚﾎﾟｰﾄ ﾌｧｲﾙ名"_s, page);
    auto* g = new QGridLayout(files);
    for (int i = 0; i < 10; ++i) {
        eRep[i] = new QLineEdit(files);
        eRep[i]->setObjectName(u"eRep"_s + QString::number(i + 1));
        // Two columns of five: i = 7 lands in row 2 with its label in column 2 and its edit in
        // column 3.
        g->addWidget(new QLabel(QString::number(i + 1), files), i % 5, (i / 5) * 2);
        g->addWidget(eRep[i], i % 5, (i / 5) * 2 + 1);
    }
    BtnRep = new QPushButton(u"参照..."_s, files);
    g->addWidget(BtnRep, 5, 3);
    connect(BtnRep, &QPushButton::clicked, this, [this] {
        QLineEdit* target = eRep[0];
        for (QLineEdit* e : eRep)
            if (e->hasFocus()) target = e;
        const QString dir = normalFolder(eRepDir->text());
        const QString file = qe::ChooseOpenFile(
            {.parent = this,
             .title = u"レポートファイル選択"_s,
             .folder = dir,
             .filter = u"Tivrel 8-9 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp8);;Tivrel 7 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp6);;"
                       u"Tivrel 6 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp5);;Tivrel 5 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp4);;"
                       u"Tivrel 4 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp2);;Tivrel 1-3 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.tqp);;"
                       u"Tivrel ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp8 *.rp6 *.rp5 *.rp4 *.tqp *.rp2)"_s});
        if (file.isEmpty()) return;
        const QString name = QFileInfo(file).fileName();
        // Cuts the point and the three-letter extension, as in the formats of the filter:
        // "abc.rp8" is kept as "abc".
        target->setText(name.left(name.size() - 4));
        target->setFocus();
    });
    lay->addWidget(files);
    auto* under = new QGroupBox(u"品名欄１の印刷"_s, page);
    cHinUBFlg = new QCheckBox(u"\"_\"を印刷しない"_s, under);
    (new QVBoxLayout(under))->addWidget(cHinUBFlg);
    lay->addWidget(under);
    lay->addStretch();
    Pages->addTab(page, u"レポート"_s);
}

// ---- Opening ----

void TFrmDrv::loadBound() {
    qe::db::Table& drv = mDbm.TblDrv;
    for (Bound& b : mBound) {
        const qe::db::Field& f = drv.FieldByName(b.field);
        const QString text = numberText(f);
        b.fieldEmpty = text.isEmpty();
        if (b.edit) {
            // Alpha fields are shown exactly as stored, spaces included; other types go through
            // numberText, which trims and turns null into an empty text. writeBound compares by
            // the same rule, so the two must change together.
            b.edit->setText(f.DataType() == qe::db::FieldType::Alpha ? f.AsString() : text);
            continue;
        }
        // Example for fZHasu with values "1", "2", "3": a stored "2" shows index 1. An empty field
        // shows index 0 with fieldEmpty set; a stored "9" also shows index 0, but as a field that
        // is not empty.
        const int i = b.values.indexOf(text);
        b.loadedIndex = i >= 0 ? i : b.shownByDefault;
        b.choice->setIndex(b.loadedIndex);
    }
}

// Loads the whole dialog. The order matters in several places: colours before fonts, because
// setting a guide font repaints the samples, and bound fields before the company lookup, which
// reads the loaded code.
void TFrmDrv::FormShow() {
    qe::db::Table& drv = mDbm.TblDrv;
    if (!drv.Active()) drv.Open();
    drv.First();
    // The settings live in the first record. An empty table gets a blank one, posted at once, so
    // the reads below have a current record and a later Cancel does not remove it.
    if (drv.RecordCount() == 0) {
        drv.Append();
        drv.Post();
    }
    auto text = [&drv](const QString& field) { return numberText(drv.FieldByName(field)); };
    // Tests for null rather than for 0, since 0 is itself a colour value that may have been
    // stored.
    auto color = [&drv](const QString& field, int32_t fallback) {
        const qe::db::Field& f = drv.FieldByName(field);
        return f.IsNull() ? fallback : int32_t(f.AsInteger());
    };
    loadBound();
    for (size_t i = 0; i < 9; ++i) {
        const QString n = QString::number(i + 1);
        MeiColor[i] = color(u"fMCol"_s + n, qe::clWindowText);
        MeiBColor[i] = color(u"fMBCol"_s + n, qe::clWindow);
        MeiBold[i] = !drv.FieldByName(u"fMBold"_s + n).IsNull() &&
                     drv.FieldByName(u"fMBold"_s + n).AsBoolean();
    }
    AColor = color(u"fAColor"_s, 0x0000FF);
    GyoFColor = color(u"fGyoFColor"_s, qe::clWhite);
    GyoBColor = color(u"fGyoBColor"_s, qe::clMaroon);
    cGyoBold->setChecked(!drv.FieldByName(u"fGyoBold"_s).IsNull() &&
                         drv.FieldByName(u"fGyoBold"_s).AsBoolean());
    // The array order is text, background, selected; the colour buttons, paintSwatches and
    // writePlain all rely on it.
    ZaiColors = {color(u"fZaiFColor"_s, qe::clWhite), color(u"fZaiBColor"_s, 0x808000),
                 color(u"fZaiFSColor"_s, 0x00FFFF)};
    CodeColors = {color(u"fCodeFColor"_s, qe::clWhite), color(u"fCodeBColor"_s, 0x808000),
                  color(u"fCodeFSColor"_s, 0x00FFFF)};

    const QFont own = font();
    showFont(cFName, text(u"fFName"_s), own);
    sFSize->setValue(text(u"fFSize"_s).isEmpty() ? own.pointSize() : text(u"fFSize"_s).toInt());
    showFont(cHinFont, text(u"fHinFont"_s), own);
    sHinFSize->setValue(text(u"fHinFSize"_s).isEmpty() ? 9 : text(u"fHinFSize"_s).toInt());
    showFont(cKenFont, text(u"fKenFont"_s), own);
    showSize(cKenFSize, text(u"fKenFSize"_s).isEmpty() ? u"9"_s : text(u"fKenFSize"_s));
    showFont(cZaiFont, text(u"fZaiFont"_s), own);
    showSize(cZaiFSize, text(u"fZaiFSize"_s).isEmpty() ? u"9"_s : text(u"fZaiFSize"_s));
    showFont(cCodeFont, text(u"fCodeFont"_s), own);
    showSize(cCodeFSize, text(u"fCodeFSize"_s).isEmpty() ? u"9"_s : text(u"fCodeFSize"_s));

    // Puts the record into edit state with a default era, and it stays there until OK posts or
    // CancelClick cancels. It must come before FillEras, which picks the list entry from this
    // field.
    if (text(u"fRekiKu"_s).isEmpty()) {
        drv.Edit();
        drv.FieldByName(u"fRekiKu"_s).SetAsString(u"R"_s);
    }
    FillEras();
    // Settings that name the era by its key alone (a fresh install) take its name and year
    // offset too, so that the label and new estimates count years in the era shown.
    if (CbGengo->currentIndex() > 0 && text(u"fNengo"_s).isEmpty())
        CbGengoChange(CbGengo->currentIndex());

    qe::IniFile ini(iniFile());
    eMstDir->setText(normalFolder(ini.ReadString(u"Path"_s, u"AliasTbl"_s, {})));
    eDatDir->setText(normalFolder(ini.ReadString(u"Path"_s, u"DatDir"_s, {})));
    eRepDir->setText(normalFolder(ini.ReadString(u"Path"_s, u"RepDir"_s, {})));
    const QString hbk = ini.ReadString(u"Path"_s, u"HbkDir"_s, {});
    // An unset backup folder shows the program folder, and OK then writes that folder into the INI
    // file.
    eHbkDir->setText(normalFolder(hbk.isEmpty() ? qe::programFolder() : hbk));
    eHMstDir->setText(normalFolder(ini.ReadString(u"HinmeiExcel"_s, u"HinDir"_s, {})));
    for (int i = 0; i < 10; ++i)
        eRep[size_t(i)]->setText(ini.ReadString(u"ReportFiles"_s, QString::number(i + 1), {}));

    for (int i = 1; i <= 5; ++i) {
        const QString name = text(u"fMeiPat"_s + QString::number(i));
        if (!name.isEmpty()) cMeiPat->setItemText(i, name);
    }
    lookUpCompany();
    for (int b = 0; b < 6; ++b) {
        const QString v = text(u"fTHasu"_s + QString::number(b + 1));
        // An empty or unreadable text converts to 0, the first item. An index beyond this band's
        // own list does too: 5 is valid for the last band but not for the first, which has three
        // items.
        const int i = v.toInt();
        cTHasu[size_t(b)]->setCurrentIndex(i >= 0 && i < cTHasu[size_t(b)]->count() ? i : 0);
    }
    // Kept in the normal form, so that restoreFolder can compare it with the final text as a plain
    // string.
    OldDir = eDatDir->text();
    // The current folder belongs to the whole process; it is remembered here and put back by
    // restoreFolder.
    SaveDir = QDir::currentPath();

    const QString fName = text(u"fIniFName"_s);
    // Limits the stored number to the five items; a value of 7 would otherwise match no button and
    // leave the group without a selection.
    rIniFName->setIndex(fName.isEmpty() ? 0 : std::clamp(fName.toInt(), 0, 4));
    cDEdit->setChecked(text(u"fDEdit"_s) == u"1"_s);
    eSumStr->setText(drv.FieldByName(u"fSumStr"_s).AsString());
    const QString h1 = drv.FieldByName(u"fHyodai1Str"_s).AsString();
    const QString h2 = drv.FieldByName(u"fHyodai2Str"_s).AsString();
    // The default is put into the edit, so OK stores it like typed text. A title the user empties
    // is stored empty and shows the default again at the next opening. The third title has no
    // default.
    eHyodai[0]->setText(h1.isEmpty() ? u"御見積書"_s : h1);
    eHyodai[1]->setText(h2.isEmpty() ? u"御請求書"_s : h2);
    eHyodai[2]->setText(drv.FieldByName(u"fHyodai3Str"_s).AsString());
    const QString m1 = drv.FieldByName(u"fMemo1Str"_s).AsString();
    const QString m2 = drv.FieldByName(u"fMemo2Str"_s).AsString();
    eMemo[0]->setText(m1.isEmpty() ? u"メモ1"_s : m1);
    eMemo[1]->setText(m2.isEmpty() ? u"メモ2"_s : m2);
    const QString per = text(u"fTaniPer"_s);
    // Unset means item 1, the division by 100.
    rTaniPer->setIndex(per.isEmpty() ? 1 : std::clamp(per.toInt(), 0, 1));
    const QString maxCnt = text(u"fHyoMaxCnt"_s);
    eHyoMaxCnt->setText(maxCnt.isEmpty() ? u"0"_s : maxCnt);
    const qe::db::Field& ub = drv.FieldByName(u"fHinUBFlg"_s);
    // Unset counts as on, unlike the bold flags, where unset counts as off.
    cHinUBFlg->setChecked(ub.IsNull() || ub.AsBoolean());
    const QString kake = text(u"fKakeKu"_s);
    cKakeKu->setIndex(kake.isEmpty() ? 0 : std::clamp(kake.toInt(), 0, 5));
    // Paints once more at the end, because loading the colours alone does not repaint anything.
    paintSwatches();
}

// Rebuilds the era list from the table, with each era's key as item data, and selects the one the
// record names. The record itself is only read.
void TFrmDrv::FillEras() {
    const QString rekiKu = mDbm.TblDrv.FieldByName(u"fRekiKu"_s).AsString().trimmed();
    CbGengo->clear();
    CbGengo->addItem(u"西暦"_s, u"0"_s);
    const qe::db::TableScope scope(mDbm.TblRki, {});
    qe::db::Table& rki = mDbm.TblRki;
    for (rki.First(); !rki.Eof(); rki.Next())
        CbGengo->addItem(rki.FieldByName(u"fMei1"_s).AsString().trimmed(),
                         rki.FieldByName(u"fMei2"_s).AsString().trimmed());
    // A key that is not in the table gives -1 from findData and falls back to the first item; the
    // field keeps its value.
    const int i = rekiKu == u"0"_s ? 0 : CbGengo->findData(rekiKu);
    CbGengo->setCurrentIndex(i >= 0 ? i : 0);
    refreshEraLabel();
}

void TFrmDrv::refreshEraLabel() {
    qe::db::Table& drv = mDbm.TblDrv;
    if (drv.FieldByName(u"fRekiKu"_s).AsString().trimmed() == u"0"_s) {
        LbGengo->clear();
        return;
    }
    // The offset is the year before the era's first year, hence the + 1: an offset of 2018 is
    // shown as 2019 for year 1. A null offset counts as 0.
    const int wa = drv.FieldByName(u"fWa"_s).IsNull() ? 0 : drv.FieldByName(u"fWa"_s).AsInteger();
    LbGengo->setText(drv.FieldByName(u"fNengo"_s).AsString().trimmed() + u"1年＝"_s +
                     QString::number(wa + 1) + u"年"_s);
}

// Writes name, year offset and key into the record together, since the label reads all three.
// Nothing is final yet: OK posts the change and CancelClick drops it.
void TFrmDrv::CbGengoChange(int index) {
    qe::db::Table& drv = mDbm.TblDrv;
    // The record may already be in edit state from FormShow or an earlier pick; Edit is called
    // only from browse state.
    if (drv.State() == qe::db::DataSetState::Browse) drv.Edit();
    if (index <= 0) {
        drv.FieldByName(u"fNengo"_s).SetAsString(QString());
        drv.FieldByName(u"fWa"_s).SetAsInteger(0);
        drv.FieldByName(u"fRekiKu"_s).SetAsString(u"0"_s);
        LbGengo->clear();
        return;
    }
    const qe::db::TableScope scope(mDbm.TblRki, {});
    qe::db::Table& rki = mDbm.TblRki;
    const QString name = CbGengo->itemText(index);
    for (rki.First(); !rki.Eof(); rki.Next()) {
        // Matches by the trimmed name, the same form FillEras put into the list, and takes the
        // first row that fits. If none does, the record keeps its era.
        if (rki.FieldByName(u"fMei1"_s).AsString().trimmed() != name) continue;
        drv.FieldByName(u"fNengo"_s).SetAsString(name);
        drv.FieldByName(u"fWa"_s).SetAsInteger(rki.FieldByName(u"fSa1"_s).AsInteger());
        drv.FieldByName(u"fRekiKu"_s).SetAsString(rki.FieldByName(u"fMei2"_s).AsString());
        break;
    }
    refreshEraLabel();
}

void TFrmDrv::lookUpCompany() {
    // Cleared first, so an empty or unknown code leaves no name from the previous one.
    eSyaMei->clear();
    const QString code = eSyaCD->text().trimmed();
    if (code.isEmpty()) return;
    const qe::db::TableScope scope(mDbm.TblSya, {});
    qe::db::Table& sya = mDbm.TblSya;
    // The code is compared as a number: "0012" finds company 12.
    if (sya.Locate(u"fCD"_s, {code.toInt()}))
        eSyaMei->setText(sya.FieldByName(u"fMei1"_s).AsString());
}

// Changes the caller's colour in place and repaints. Cancelling the chooser gives an invalid
// colour, and the old one is kept.
void TFrmDrv::pickColor(int32_t& color) {
    const QColor chosen = qe::ChooseColor(qe::TColorToQColor(color));
    if (!chosen.isValid()) return;
    color = qe::QColorToTColor(chosen);
    paintSwatches();
}

// Draws everything that previews a colour or font from the members and combo boxes, so any change
// to these needs a call here. It touches controls of both guides and the line list, which must
// exist by then.
void TFrmDrv::paintSwatches() {
    for (int i = 0; i < LstMei->count(); ++i) {
        QListWidgetItem* item = LstMei->item(i);
        item->setForeground(qe::TColorToQColor(MeiColor[size_t(i)]));
        item->setBackground(qe::TColorToQColor(MeiBColor[size_t(i)]));
        QFont f = LstMei->font();
        f.setBold(MeiBold[size_t(i)]);
        item->setFont(f);
    }
    // Sets both the window and the button roles, so the same helper serves labels and push
    // buttons.
    auto paint = [](QWidget* w, int32_t fg, int32_t bg) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, qe::TColorToQColor(fg));
        p.setColor(QPalette::ButtonText, qe::TColorToQColor(fg));
        p.setColor(QPalette::Window, qe::TColorToQColor(bg));
        p.setColor(QPalette::Button, qe::TColorToQColor(bg));
        w->setPalette(p);
    };
    paint(BtnAColor, qe::clWhite, AColor);
    // Both buttons get the same text and background pair, so each previews the combined result.
    paint(BtnGyoF, GyoFColor, GyoBColor);
    paint(BtnGyoB, GyoFColor, GyoBColor);
    auto guideSample = [&](QLabel* sample, QLabel* sel, QComboBox* font, QComboBox* size,
                           const std::array<int32_t, 3>& c) {
        QFont f(font->currentText(), size->currentText().toInt());
        sample->setFont(f);
        sel->setFont(f);
        paint(sample, c[0], c[1]);
        paint(sel, c[0], c[2]);
    };
    guideSample(LbZai, LbZaiSel, cZaiFont, cZaiFSize, ZaiColors);
    guideSample(LbCode, LbCodeSel, cCodeFont, cCodeFSize, CodeColors);
}

// ---- OK ----

std::optional<TFrmDrv::RangeFault> TFrmDrv::CheckExpenseRanges(
    const std::array<QString, 10>& starts, const std::array<QString, 10>& ends) {
    // The code must be a whole number from 1001 to 90999, both ends included; text that does not
    // convert fails as well.
    auto inRange = [](const QString& code) {
        bool ok = false;
        const int v = code.trimmed().toInt(&ok);
        return ok && v >= 1001 && v <= 90999;
    };
    // Stops at the first fault and names the range from 1, with the flag telling which of its two
    // edits to point at. "1001" with an empty end gives a fault at the end edit; "2000" to "1500"
    // gives one at the start edit.
    for (int i = 0; i < 10; ++i) {
        const QString s = starts[size_t(i)].trimmed(), e = ends[size_t(i)].trimmed();
        // A pair left blank on both sides is an unused range and no fault.
        if (s.isEmpty() && e.isEmpty()) continue;
        if (s.isEmpty()) return RangeFault{i + 1, false, u"\r\n開始ｺｰﾄﾞを入力してください"_s};
        if (e.isEmpty()) return RangeFault{i + 1, true, u"\r\n終了ｺｰﾄﾞを入力してください"_s};
        if (!inRange(s))
            return RangeFault{i + 1, false, u"\r\n経費ｺｰﾄﾞは 1001 から 90999 の値が許されます"_s};
        if (!inRange(e))
            return RangeFault{i + 1, true, u"\r\n経費ｺｰﾄﾞは 1001 から 90999 の値が許されます"_s};
        // Comes after both inRange tests, so the two conversions are known to succeed. Equal start
        // and end pass: a range may hold a single code.
        if (e.toInt() < s.toInt()) return RangeFault{i + 1, false, u"\r\nｺｰﾄﾞ範囲指定の誤り"_s};
    }
    return std::nullopt;
}

// Writes only what differs from the loaded state, plus defaults for empty choice fields. The
// caller must have put the record into edit state.
void TFrmDrv::writeBound() {
    qe::db::Table& drv = mDbm.TblDrv;
    for (const Bound& b : mBound) {
        qe::db::Field& f = drv.FieldByName(b.field);
        if (b.edit) {
            if (b.edit->text() !=
                (f.DataType() == qe::db::FieldType::Alpha ? f.AsString() : numberText(f)))
                f.SetAsString(b.edit->text());
            continue;
        }
        const int i = b.choice->index();
        // Traced for an untouched choice: an empty fZHasu shows index 0 and gets "1", because
        // fieldEmpty and fillWhenEmpty are both set; an empty fJyun stays empty, because its
        // fillWhenEmpty is off. An unknown stored value stays too, since the index equals
        // loadedIndex. An index of -1 writes nothing.
        if (i >= 0 && (i != b.loadedIndex || (b.fieldEmpty && b.fillWhenEmpty)))
            f.SetAsString(b.values[i]);
    }
}

// Stores the controls outside mBound. Most are written whether changed or not, so the defaults
// FormShow showed become stored values.
void TFrmDrv::writePlain() {
    qe::db::Table& drv = mDbm.TblDrv;
    auto set = [&drv](const QString& field, const QString& value) {
        drv.FieldByName(field).SetAsString(value);
    };
    auto setInt = [&drv](const QString& field, int value) {
        drv.FieldByName(field).SetAsInteger(value);
    };
    setInt(u"fAColor"_s, AColor);
    for (size_t i = 0; i < 9; ++i) {
        const QString n = QString::number(i + 1);
        // Pure white text is kept as "no colour": the kind then shows the window's text colour.
        if (MeiColor[i] == qe::clWhite)
            drv.FieldByName(u"fMCol"_s + n).Clear();
        else
            setInt(u"fMCol"_s + n, MeiColor[i]);
        setInt(u"fMBCol"_s + n, MeiBColor[i]);
        drv.FieldByName(u"fMBold"_s + n).SetAsBoolean(MeiBold[i]);
    }
    set(u"fFName"_s, cFName->currentText());
    setInt(u"fFSize"_s, sFSize->value());
    if (drv.FieldByName(u"fWa"_s).IsNull()) setInt(u"fWa"_s, 0);
    for (int i = 1; i <= 5; ++i) {
        // A name equal to the built-in one is stored as empty, so it goes on following
        // userPatternName instead of being frozen in the record.
        const QString name = cMeiPat->itemText(i);
        set(u"fMeiPat"_s + QString::number(i), name == userPatternName(i) ? QString() : name);
    }
    for (int b = 0; b < 6; ++b)
        setInt(u"fTHasu"_s + QString::number(b + 1), cTHasu[size_t(b)]->currentIndex());

    set(u"fHinFont"_s, cHinFont->currentText());
    set(u"fHinFSize"_s, QString::number(sHinFSize->value()));
    setInt(u"fIniFName"_s, std::max(rIniFName->index(), 0));
    set(u"fDEdit"_s, cDEdit->isChecked() ? u"1"_s : u"0"_s);
    set(u"fSumStr"_s, eSumStr->text());
    for (int i = 0; i < 3; ++i) set(u"fHyodai%1Str"_s.arg(i + 1), eHyodai[size_t(i)]->text());
    for (int i = 0; i < 2; ++i) set(u"fMemo%1Str"_s.arg(i + 1), eMemo[size_t(i)]->text());
    setInt(u"fTaniPer"_s, std::max(rTaniPer->index(), 0));
    // An emptied limit becomes "0" on screen as well, so the field shows what is stored.
    if (eHyoMaxCnt->text().trimmed().isEmpty()) eHyoMaxCnt->setText(u"0"_s);
    setInt(u"fHyoMaxCnt"_s, eHyoMaxCnt->text().toInt());
    drv.FieldByName(u"fHinUBFlg"_s).SetAsBoolean(cHinUBFlg->isChecked());
    set(u"fKenFont"_s, cKenFont->currentText());
    set(u"fKenFSize"_s, cKenFSize->currentText());
    setInt(u"fKakeKu"_s, std::max(cKakeKu->index(), 0));
    set(u"fZaiFont"_s, cZaiFont->currentText());
    set(u"fZaiFSize"_s, cZaiFSize->currentText());
    setInt(u"fZaiFColor"_s, ZaiColors[0]);
    setInt(u"fZaiBColor"_s, ZaiColors[1]);
    setInt(u"fZaiFSColor"_s, ZaiColors[2]);
    set(u"fCodeFont"_s, cCodeFont->currentText());
    set(u"fCodeFSize"_s, cCodeFSize->currentText());
    setInt(u"fCodeFColor"_s, CodeColors[0]);
    setInt(u"fCodeBColor"_s, CodeColors[1]);
    setInt(u"fCodeFSColor"_s, CodeColors[2]);
    setInt(u"fGyoFColor"_s, GyoFColor);
    setInt(u"fGyoBColor"_s, GyoBColor);
    drv.FieldByName(u"fGyoBold"_s).SetAsBoolean(cGyoBold->isChecked());
}

// Checks first, then writes: a false return means a message was shown and the dialog stays open.
// Confirmed is set only at the very end.
bool TFrmDrv::OkClick() {
    // 1. The masters folder must hold the masters.
    const QString mstDir = normalFolder(eMstDir->text());
    if (!QFileInfo::exists(mstDir + u"M8TIS.DB"_s)) {
        qe::Msg::warning(u"提出先ﾏｽﾀが見つかりません。ﾏｽﾀのあるﾌｫﾙﾀﾞを指定してください。'"_s +
                         mstDir + u"M8TIS.DB"_s + u"'"_s);
        return false;
    }
    // 2. Expense ranges.
    std::array<QString, 10> starts, ends;
    for (size_t i = 0; i < 10; ++i) {
        starts[i] = eBunS[i]->text();
        ends[i] = eBunE[i]->text();
    }
    if (const auto fault = CheckExpenseRanges(starts, ends)) {
        // Ranges are counted from 1 in the fault and from 0 in the arrays.
        qe::KeepRefused((fault->atEnd ? eBunE : eBunS)[size_t(fault->range - 1)]);
        qe::Msg::warning(fault->message);
        return false;
    }

    // The new masters folder is opened before anything is written, so that a folder that
    // cannot be opened leaves the record, the INI file and the open masters as they were.
    const QString oldMst = normalFolder(mDbm.DbTbl.Path());
    // Compares resolved paths, so another spelling of the same folder, through a link or "..",
    // does not close and reopen the masters.
    const bool newMasters = QDir(mstDir).canonicalPath() != QDir(oldMst).canonicalPath();
    if (newMasters) {
        // The tables are closed before the path changes, here and on each way back to the old
        // folder.
        mDbm.SessionTableClose(1);
        mDbm.DbTbl.SetPath(mstDir);
        try {
            // Opening and closing one table proves that the folder can be used; on failure the old
            // path is restored and nothing has been written.
            mDbm.TblTis.Open();
            mDbm.TblTis.Close();
        } catch (...) {
            mDbm.SessionTableClose(1);
            mDbm.DbTbl.SetPath(oldMst);
            qe::Msg::error(u"\r\n各種マスタのフォルダを開けませんでした。\r\n"_s + mstDir);
            return false;
        }
    }

    // 3 and 7. The record, with the shown defaults for empty fields.
    qe::db::Table& drv = mDbm.TblDrv;
    try {
        // The record is already in edit state if FormShow filled in the era or the user picked
        // one; that pending change is posted along with the rest.
        if (drv.State() == qe::db::DataSetState::Browse) drv.Edit();
        writeBound();
        writePlain();
        drv.Post();
    } catch (...) {
        // Undoes the edit and returns to the old masters, then passes the error on to runGuarded
        // in the button handler. OkClick has then not returned true, so the dialog stays open.
        if (drv.State() != qe::db::DataSetState::Browse) drv.Cancel();
        if (newMasters) {
            mDbm.SessionTableClose(1);
            mDbm.DbTbl.SetPath(oldMst);
        }
        throw;
    }

    // 4. Process-wide settings; the plain choices count at once.
    auto get = [this](const QString& f) { return mDbm.SettingsField(f); };
    // Reads the settings back from the record, so it has to follow Post.
    qe::DrvSettings s = qe::ReloadDrvSettings(qe::LoadDrvSettings(get), get);
    // Keeps the input mode now in use: the check box is stored in the record, but this dialog does
    // not switch the running mode.
    s.dEdit = qe::gDEdit;
    s.iniFName = std::uint8_t(std::max(rIniFName->index(), 0));
    s.taniPer = std::uint8_t(std::max(rTaniPer->index(), 0));
    s.kakeKu = std::uint8_t(std::max(cKakeKu->index(), 0));
    qe::ApplyDrvSettings(s);
    gOffHin = s.offHin;

    // 5. Open estimate windows take the class names, fonts and colours.
    if (FrmMain) {
        // Windows in the area that hold something other than TFrmMis give a null cast and are
        // skipped.
        for (QMdiSubWindow* sub : FrmMain->mdiArea()->subWindowList())
            if (auto* mis = qobject_cast<TFrmMis*>(sub->widget())) mis->SettingsChanged();
        FrmMain->DisplayKakeKu();
    }

    // 9. The INI file.
    qe::IniFile ini(iniFile());
    ini.WriteString(u"Path"_s, u"AliasTbl"_s, mstDir);
    ini.WriteString(u"Path"_s, u"DatDir"_s, normalFolder(eDatDir->text()));
    ini.WriteString(u"Path"_s, u"RepDir"_s, normalFolder(eRepDir->text()));
    ini.WriteString(u"Path"_s, u"HbkDir"_s, normalFolder(eHbkDir->text()));
    ini.WriteString(u"HinmeiExcel"_s, u"HinDir"_s, normalFolder(eHMstDir->text()));
    for (int i = 0; i < 10; ++i)
        ini.WriteString(u"ReportFiles"_s, QString::number(i + 1), eRep[size_t(i)]->text());
    // Tells Execute's caller that the settings were saved, and lets restoreFolder move to the new
    // data folder.
    Confirmed = true;
    return true;
}

void TFrmDrv::CancelClick() {
    qe::db::Table& drv = mDbm.TblDrv;
    // Does nothing if the table is closed or has no pending edit, so Execute can call it after any
    // outcome other than acceptance.
    if (drv.Active() && drv.State() != qe::db::DataSetState::Browse) drv.Cancel();
}

// Sets the process's current folder on leaving: the new data folder if OK changed it and it
// exists, otherwise the folder from before. SaveDir is empty only if FormShow did not get as far
// as setting it, or the folder could not be read.
void TFrmDrv::restoreFolder() {
    const QString datDir = normalFolder(eDatDir->text());
    if (Confirmed && datDir != OldDir && QFileInfo(datDir).isDir())
        QDir::setCurrent(datDir);
    else if (!SaveDir.isEmpty())
        QDir::setCurrent(SaveDir);
}
