// The line grid of the estimate window: its columns from the layout rows of the display
// pattern in force, the two modes, the keys, column enter and exit, the row-number colours,
// the display-pattern commands and the window's own menus.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <cmath>

#include "data/CalcFields.h"
#include "data/CodeEntry.h"
#include "data/DrvSettings.h"
#include "data/Globals.h"
#include "data/GridLayout.h"
#include "data/KeptFields.h"
#include "data/LineFields.h"
#include "data/LineRange.h"
#include "data/QETbl.h"
#include "editor/KinSetDialog.h"
#include "editor/LineToolsCmd.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "editor/QECalc.h"
#include "editor/QEEdHat.h"
#include "editor/QEHani.h"
#include "editor/QEKei.h"
#include "editor/QESort.h"
#include "editor/QETan.h"
#include "platform/Color.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "widgets/Choosers.h"
#include "widgets/MeiIni2.h"
#include "widgets/ScreenDpi.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// A user display pattern's name: the settings', or the one an empty field stands for.
QString userPatternName(int k) {
    // The key is built from the number, so item 3 reads fMeiPat3. The trim keeps padding out of
    // the menu captions and the tab title made from this name.
    return DrvValue(mis::DrvField, u"fMeiPat"_s + QString::number(k)).toString().trimmed();
}

// Numbers are drawn right-aligned.
bool numericColumn(const QString& f) {
    // This list names the text columns, and a field missing from it counts as a number. A new text
    // column has to be added here or its text is drawn right-aligned.
    static const QStringList kText = {u"fHinCD"_s,  u"fMei"_s,    u"fTani"_s,   u"fHinban"_s,
                                      u"fBikou"_s,  u"fBikou2"_s, u"fHatMei"_s, u"fURL"_s,
                                      u"fImage"_s,  u"fDate"_s,   u"fTiiki"_s,  u"fExpCD1"_s,
                                      u"fExpCD2"_s, u"fFSiki1"_s, u"fFSiki2"_s, u"fGyoKu"_s};
    return !kText.contains(f) && !f.startsWith(u"fKaMei"_s);
}

// Names and remarks are typed in Japanese; every other column takes its keys past the input
// method.
ImeMode columnIme(const QString& f, TFrmMis::ColumnsFrom from = TFrmMis::ColumnsFrom::Settings) {
    // These two get Hiragana whatever the columns were made from. fHatMei and the fKaMei columns
    // get it only with ColumnsFrom::Settings and are switched off for another source.
    if (f == u"fMei"_s || f == u"fBikou"_s) return ImeMode::Hiragana;
    const bool otherName = f == u"fHatMei"_s || f.startsWith(u"fKaMei"_s);
    return otherName && from == TFrmMis::ColumnsFrom::Settings ? ImeMode::Hiragana : ImeMode::Off;
}

// Stored widths are in units of 96 dots per inch. At 144 dpi a stored 80 is shown 120 wide, and
// unscaled turns 120 back into 80.
int scaled(int width96, double dpi) {
    return int(std::lround(width96 * dpi / 96.0));
}

// Rounding to the nearest, not down, keeps a column from shrinking with each save and load: at 120
// dpi a stored 75 is shown as 94, and 94 goes back as 75.2, which rounds to 75.
int unscaled(int width, double dpi) {
    return int(std::lround(width * 96.0 / dpi));
}

QString iniDir() {
    // Without FrmDbm the path is empty, which QDir takes as the current directory.
    return FrmDbm ? FrmDbm->DbIni.Path() : QString();
}

// An invalid or blank value counts as unset and gives the fallback, while a stored 0 counts as
// set. The isSet result lets loadRowColors tell a chosen colour 0, black, from no choice at all.
int settingInt(const QString& name, int fallback, bool* isSet = nullptr) {
    const QVariant v = mis::DrvField(name);
    const bool set = v.isValid() && !v.toString().trimmed().isEmpty();
    if (isSet) *isSet = set;
    return set ? v.toInt() : fallback;
}

bool settingBool(const QString& name) {
    const QVariant v = mis::DrvField(name);
    return v.isValid() && (v.toBool() || v.toString() == u"1"_s);
}

// Columns a link line, a tax or subtotal row and a unit-price-text row do not enter.
const QStringList& linkSkipped() {
    static const QStringList f = {u"fMTan"_s,   u"fMGen"_s,  u"fKake"_s,   u"fHinban"_s,
                                  u"fHinsyu"_s, u"fHatCD"_s, u"fHatMei"_s, u"fRitsu1"_s,
                                  u"fRitsu2"_s, u"fHokyu"_s, u"fMasTan"_s, u"fMasGen"_s,
                                  u"fTeiTan"_s};
    return f;
}

// Pairs a column with the number that showFieldHelp takes for its status bar help.
struct HelpEntry {
    const char16_t* field;
    int help;
};
// Columns whose help depends on the line or on the code mode, such as fMTan and fHinCD, are not in
// this table; columnHelp works them out after searching it.
const HelpEntry kHelp[] = {
    {u"fHinsyu", 36}, {u"fHinban", 35}, {u"fMei", 28},    {u"fMSu", 29},    {u"fGSu", 30},
    {u"fTani", 31},   {u"fKake", 34},   {u"fMasTan", 56}, {u"fMasGen", 33}, {u"fMGen", 57},
    {u"fKin", 40},    {u"fBikou", 37},  {u"fRitsu1", 43}, {u"fRitsu2", 43}, {u"fHatCD", 42},
    {u"fHatMei", 48}, {u"fURL", 46},    {u"fImage", 47},  {u"fDate", 52},   {u"fTiiki", 53},
    {u"fHokyu", 54},  {u"fBikou2", 55}, {u"fExpCD1", 62}, {u"fExpCD2", 63}, {u"fTeiTan", 65},
};

// On entering one of these columns DBGrd1ColEnter keeps its cell editor open; DBGrd1ColExit takes
// that setting back on leaving.
const QStringList& alwaysEditorColumns() {
    static const QStringList f = {u"fHinban"_s, u"fMei"_s,    u"fTani"_s,   u"fBikou"_s,
                                  u"fURL"_s,    u"fTiiki"_s,  u"fBikou2"_s, u"fKaMei0"_s,
                                  u"fKaMei1"_s, u"fKaMei2"_s, u"fKaMei3"_s, u"fKaMei4"_s,
                                  u"fKaMei5"_s, u"fExpCD1"_s, u"fExpCD2"_s};
    return f;
}

}  // namespace

// ---- construction ----

void TFrmMis::buildGrid(QWidget* place) {
    DBGrd1 = new TQEGrid(place);
    DBGrd1->setObjectName(u"DBGrd1"_s);
    mMeiModel = new db::TableModel(mTblMei, this);
    // Asked per field at the moment of typing, so the answer follows the current line and the
    // table-form switch. tableForm looks up MnDEdit with at(), so the menus must be built before
    // the model first asks.
    mMeiModel->CurrentRowTakes = [this](const QString& field) {
        return LineFieldTakesTyping(mTblMei, field, tableForm());
    };
    DBGrd1->SetModel(mMeiModel);
    // wEditFLG is 1 when cells can be entered and 0 in row-select browsing. It has to agree with
    // the grid's own editing state; startEditMode, downFromBrowsing and layOutGrid set the two
    // together.
    DBGrd1->SetEditing(wEditFLG == 1);
    DBGrd1->OnKeyDown = [this](QKeyEvent& k) { return DBGrd1KeyDown(k); };
    DBGrd1->viewport()->installEventFilter(this);  // a click on the lines is a new action
    DBGrd1->OnKeyPress = [this](QKeyEvent& k) { return DBGrd1KeyPress(k); };
    DBGrd1->OnColEnter = [this] { DBGrd1ColEnter(); };
    DBGrd1->OnColExit = [this] {
        PostCalcUpdate();
        DBGrd1ColExit();
    };
    DBGrd1->OnDrawColumnCell = [this](QStyleOptionViewItem& o, const QModelIndex& i) {
        DBGrd1DrawColumnCell(o, i);
    };
    DBGrd1->OnDblClick = [this] {
        if (!DBGrd1->Editing()) startEditMode();
    };
    DBGrd1->OnMouseUp = [this](QMouseEvent& e) {
        PostCalcUpdate();
        // After a left click no arrow key is remembered. A later DBGrd1ColEnter then skips to the
        // right, and an earlier Up or Down no longer holds back the range question of a subtotal
        // or tax row.
        if (e.button() == Qt::LeftButton) LastKey = 0;
    };
    DBGrd1->OnEnter = [this] {
        PostCalcUpdate();
        DBGrd1Enter();
    };
    DBGrd1->OnExit = [this] {
        PostCalcUpdate();
        DBGrd1Exit();
    };
    DBGrd1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrd1->SetEditorMenu(true);  // the open cell has the grid's menu too
    // A scroll area reports the point in viewport coordinates, so mapping it from the grid itself
    // would shift the menu by the headers and the frame.
    connect(DBGrd1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopMn2->popup(DBGrd1->viewport()->mapToGlobal(p)); });
    connect(&DsrMei, &db::DataSource::stateChanged, this,
            [this] { runGuarded([this] { DsrMeiStateChange(); }); });
    connect(&DsrMei, &db::DataSource::dataChanged, this, [this](db::Field* f) {
        // A change reported for a single field is passed over, so typing in one cell does not
        // reset HinCDTag and myOldHinCD, which DsrMeiDataChange does.
        if (!f) runGuarded([this] { DsrMeiDataChange(); });
    });
    // The labels are filled before the columns are made, because setDesignedColumns takes its
    // titles from FieldLabel, and that falls back to the bare field name when it finds no label.
    applyBunMei();
    loadRowColors();
    setDesignedColumns();
}

// The columns the grid has before any layout is loaded: the default pattern.
void TFrmMis::setDesignedColumns() {
    std::vector<GridColumn> columns;
    const double dpi = GridDpi();
    for (const PatternColumn& p : DefaultGridPattern(1)) {
        GridColumn c;
        c.field = p.field;
        c.title = FieldLabel(p.field);
        c.width = scaled(p.width, dpi);
        // With no stored layout to read, the read-only flag and the title alignment are derived
        // from the field name; CreateMeiGrid takes both from the layout row instead.
        c.readOnly = GridFieldReadOnly(p.field);
        c.titleAlign = GridTitleAlign(p.field);
        c.rightAligned = numericColumn(p.field);
        c.ime = columnIme(p.field);
        c.halfWidth = HalfWidthCodeField(p.field);
        if (p.field == u"fGyoNo"_s) rowNumberColors(c);
        columns.push_back(c);
    }
    DBGrd1->SetColumns(std::move(columns));
}

// The row-number column in the settings' colours, whichever way the columns were made.
void TFrmMis::rowNumberColors(GridColumn& c) const {
    // White on maroon applies when the settings hold no colour; a stored 0 is a real choice and
    // stays black.
    c.fontColor = settingInt(u"fGyoFColor"_s, clWhite);
    c.color = settingInt(u"fGyoBColor"_s, clMaroon);
    c.bold = settingBool(u"fGyoBold"_s);
}

// Display labels of the line fields: the kinds' names, with the expense classes named in the
// settings (fBunMei1 ... fBunMei4) in place of "その他１" ... "その他４".
void TFrmMis::applyBunMei() {
    // Starting from an empty map lets a class name that was removed from the settings give way to
    // the kind's own label again.
    mLabels.clear();
    for (const GridKind& k : GridKinds())
        mLabels[QString::fromUtf16(k.field)] = QString::fromUtf16(k.displayName);
    for (int i = 1; i <= 4; ++i) {
        const QString name = mis::DrvText(u"fBunMei"_s + QString::number(i));
        // An empty name leaves the kind's labels in place. With fBunMei2 set to 運搬費, fEKei2 is
        // labelled 運搬費 and fEGen2 運搬費原価.
        if (name.isEmpty()) continue;
        mLabels[u"fEKei"_s + QString::number(i)] = name;
        mLabels[u"fEGen"_s + QString::number(i)] = name + u"原価"_s;
    }
}

void TFrmMis::SettingsChanged() {
    // The labels come before the grid is rebuilt, since CreateMeiGrid copies each title from them
    // into its columns and would otherwise keep the old names on screen.
    applyBunMei();
    loadRowColors();
    CreateMeiGrid(GetMeisaiPattern());
    SetGridTitleColor();
    ApplyCoverFont();
    // The caption must keep the form of the name followed by (&k), as buildMenus makes it, because
    // K4Click cuts exactly four characters off its end to get the name back.
    for (int k = 1; k <= 5; ++k) {
        mMenuItems.at(u"MnPat"_s + QString::number(k))
            ->setText(userPatternName(k) + u"(&"_s + QString::number(k) + u")"_s);
    }
}

QString TFrmMis::FieldLabel(const QString& field) const {
    const auto it = mLabels.find(field);
    return it == mLabels.end() ? field : it->second;
}

double TFrmMis::GridDpi() const {
    // A value above 0 in mGridDpi takes the place of the screen's own. Reading and saving widths
    // must both go through here, or a layout would change size on each round.
    return mGridDpi > 0 ? mGridDpi : ScreenDpi(this);
}

// ---- menus ----

void TFrmMis::buildMenus() {
    // Creates the action, names it and enters it in mMenuItems. The name is the key by which the
    // rest of the window finds the action, so using one twice would replace the earlier entry.
    auto item = [this](QMenu* menu, const QString& name, const QString& caption,
                       const QKeySequence& key = {}) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        if (!key.isEmpty()) a->setShortcut(key);
        a->setEnabled(false);  // commands of later units stay visible and disabled
        mMenuItems[name] = a;
        return a;
    };
    auto wire = [this](const QString& name, std::function<void()> f) {
        WireMenuItem(name, std::move(f));
    };

    Edit1 = new QMenu(u"編集(&E)"_s, this);
    Edit1->setObjectName(u"Edit1"_s);
    item(Edit1, u"Undo1"_s, u"元に戻す(&U)"_s, QKeySequence(u"Ctrl+Z"_s));
    Edit1->addSeparator();
    item(Edit1, u"Cut1"_s, u"切り取り(&T)"_s, QKeySequence(u"Ctrl+X"_s));
    item(Edit1, u"Copy1"_s, u"コピー(&C)"_s, QKeySequence(u"Ctrl+C"_s));
    item(Edit1, u"Paste1"_s, u"貼り付け(&P)"_s, QKeySequence(u"Ctrl+V"_s));
    item(Edit1, u"Delete1"_s, u"削除(&D)"_s);
    item(Edit1, u"SelectAll1"_s, u"すべて選択(&A)"_s, QKeySequence(u"Ctrl+A"_s));
    Edit1->addSeparator();
    item(Edit1, u"M1"_s, u"数量0の明細行を削除(&M)"_s);
    item(Edit1, u"MnCopy2"_s, u"見積書を複製(&F)"_s);
    Edit1->addSeparator();
    item(Edit1, u"MnPrtOver"_s, u"印刷で枠に入りきらない項目を編集(&O)..."_s);
    item(Edit1, u"MnInHin"_s, u"品名マスター呼び出し時、上書き項目を制限"_s)->setCheckable(true);

    K1 = new QMenu(u"見積書(&M)"_s, this);
    K1->setObjectName(u"K1"_s);
    item(K1, u"K2"_s, u"表紙(&H)"_s, QKeySequence(Qt::Key_F10));
    item(K1, u"K3"_s, u"明細(&M)"_s, QKeySequence(Qt::Key_F11));
    item(K1, u"K5"_s, u"材料集計(&Z)"_s, QKeySequence(Qt::Key_F12));
    K1->addSeparator();
    item(K1, u"K6"_s, u"金額表示(&K)"_s);
    item(K1, u"MnYokoMax"_s, u"横幅を最大(&Y)"_s);
    item(K1, u"MnUeKai"_s, u"上の階層へ(&U)"_s, QKeySequence(u"Ctrl+U"_s));
    item(K1, u"MnSitaKai"_s, u"下の階層へ(&D)"_s, QKeySequence(u"Ctrl+D"_s));
    K1->addSeparator();
    item(K1, u"K11"_s, u"再計算(&R)"_s);
    item(K1, u"MnDEdit"_s, u"表形式で入力(&N)"_s)->setCheckable(true);
    item(K1, u"MnMEdit"_s, u"明細プロパティ(&1)"_s);
    item(K1, u"MnFuEdit"_s, u"複合単価一括修正(&P)"_s)->setCheckable(true);
    item(K1, u"MnJyo"_s, u"条件名変更(&J)..."_s);
    K1->addSeparator();
    item(K1, u"MnAuto"_s, u"オートマスタ(&E)"_s)->setCheckable(true);
    item(K1, u"MnTou"_s, u"品登録(&L)..."_s);
    item(K1, u"MnKuri"_s, u"請求繰越処理(&I)..."_s);
    item(K1, u"MnURL1"_s, u"URLのページを開く(&W)"_s);
    K1->addSeparator();
    item(K1, u"MnHSet"_s, u"明細ヘッダ選択(&A)..."_s);
    item(K1, u"MnLayout"_s, u"明細レイアウト選択(&X)..."_s);
    QMenu* prtFlg = K1->addMenu(u"工事項目内訳印刷設定(&2)..."_s);
    prtFlg->menuAction()->setObjectName(u"MnPrtFlg"_s);
    // addMenu makes its own action, so a submenu has to be entered in the map by hand. Unlike the
    // actions from item, it starts enabled.
    mMenuItems[u"MnPrtFlg"_s] = prtFlg->menuAction();
    item(prtFlg, u"MnPrtYes"_s, u"印刷する(&Y)"_s)->setCheckable(true);
    item(prtFlg, u"MnPrtNo"_s, u"印刷しない(&N)"_s)->setCheckable(true);
    prtFlg->addSeparator();
    item(prtFlg, u"A1"_s, u"全て印刷する(&A)"_s);
    item(K1, u"MnKin"_s, u"金額設定(&S)..."_s);
    QMenu* hani = K1->addMenu(u"範囲処理(&C)"_s);
    mMenuItems[u"MnHani1"_s] = hani->menuAction();
    const char16_t* haniItems[] = {u"ソート(&S)...",           u"単価一括変換(&T)...",
                                   u"原価一括変換(&G)...",     u"数量一括変換(&K)...",
                                   u"見積数量一括変換(&M)...", u"原価数量一括変換(&N)...",
                                   u"歩掛一括変換(&B)...",     u"発注先一括入力(&H)...",
                                   u"品名置換(&R)...",         u"単価・金額文字一括入力(&S)..."};
    // The entries are numbered from 1 in the order of the array: the sort becomes MnHani1_1 and
    // the last caption MnHani1_10. Moving a caption therefore ties it to another command in the
    // wiring below.
    int n = 0;
    for (const char16_t* c : haniItems)
        item(hani, u"MnHani1_"_s + QString::number(++n), QString::fromUtf16(c));
    item(K1, u"MnHinFnd"_s, u"品名検索"_s);
    QMenu* tan = K1->addMenu(u"単価・原価処理(&T)"_s);
    tan->menuAction()->setObjectName(u"MnTan"_s);
    mMenuItems[u"MnTan"_s] = tan->menuAction();
    // DBGrd1ColEnter enables this menu when the cursor enters fMTan or fMGen on an item line.
    tan->menuAction()->setEnabled(false);
    const struct {
        const char16_t* name;
        const char16_t* caption;
        const char16_t* key;
    } tanItems[] = {
        {u"MnZatu1", u"雑材率１(&1)", u""},           {u"MnZatu2", u"雑材率２(&2)", u""},
        {u"MnRoumu", u"労務費(&R)...", u"Shift+F2"},  {u"MnGouP", u"合計×％(&S)...", u"Shift+F4"},
        {u"MnHaniP", u"範囲×％(&C)...", u"Shift+F5"}, {u"MnFukuHen", u"複合単価に変更(&F)...", u""},
        {u"MnKinP", u"金額×％(&K)...", u""},          {u"MnTanP", u"単価×％(&T)...", u""},
        {u"MnGenP", u"原価×％(&G)...", u""},          {u"MnTeiP", u"定価×％(&Ａ)...", u""},
        {u"MnKakeP", u"歩掛×(&B)...", u""},
    };
    // An empty key text makes an empty key sequence, which item leaves unassigned.
    for (const auto& t : tanItems)
        item(tan, QString::fromUtf16(t.name), QString::fromUtf16(t.caption),
             QKeySequence(QString::fromUtf16(t.key)));
    item(tan, u"MnTMoji"_s, u"単価文字(&M)"_s)->setCheckable(true);
    QMenu* toku = K1->addMenu(u"特殊行(&G)"_s);
    toku->menuAction()->setObjectName(u"MnToksyu"_s);
    mMenuItems[u"MnToksyu"_s] = toku->menuAction();
    // Enabled by DBGrd1ColEnter while the cursor is in the code column, where a special row is
    // begun.
    toku->menuAction()->setEnabled(false);
    item(toku, u"MnSyou"_s, u"小計行(&S)"_s);
    item(toku, u"MnZei"_s, u"消費税行(&Z)"_s);
    item(toku, u"MnRem"_s, u"注釈行(&R)"_s);
    item(toku, u"MnNyu"_s, u"入金行(&N)"_s);
    item(K1, u"MnKake"_s, u"歩掛切換(&B)"_s);
    item(K1, u"MnFuk"_s, u"複合単価(&F)"_s)->setCheckable(true);
    item(K1, u"MnZaiTan"_s, u"材料集計単価変更(&O)..."_s);
    item(K1, u"MnSuSum"_s, u"数量合計..."_s);
    item(K1, u"MnCalc"_s, u"電卓"_s, QKeySequence(Qt::Key_F9));
    K1->addSeparator();
    MnMeiPat = K1->addMenu(u"明細表示切換(&Q)"_s);
    MnMeiPat->menuAction()->setObjectName(u"MnMeiPat"_s);
    mMenuItems[u"MnMeiPat"_s] = MnMeiPat->menuAction();
    // An action group is exclusive by default: checking one pattern unchecks the one before.
    // MnPat0Click and CheckMeiPat rely on this and never clear a mark themselves.
    auto* group = new QActionGroup(this);
    for (int k = 0; k <= 5; ++k) {
        QString caption = u"通常(&0)"_s;
        if (k > 0) {
            caption = userPatternName(k) + u"(&"_s + QString::number(k) + u")"_s;
        }
        QAction* a = item(MnMeiPat, u"MnPat"_s + QString::number(k), caption);
        a->setCheckable(true);
        group->addAction(a);
        // The number is captured by value, so each item keeps its own after the loop has moved on.
        wire(a->objectName(), [this, k] { MnPat0Click(k); });
    }
    // With only this item checked GetMeisaiPattern finds none of the items 1 to 5 and ends at
    // pattern 1, unless the composite-price mode or the invoice title has decided before.
    mMenuItems.at(u"MnPat0"_s)->setChecked(true);
    item(K1, u"K4"_s, u"明細表示設定(&V)..."_s);
    item(K1, u"MnMeiPatIni"_s, u"明細表示を初期設定に戻す"_s);
    wire(u"K4"_s, [this] { K4Click(); });
    wire(u"MnKin"_s, [this] { RunKinSet(*this); });
    wire(u"MnHinFnd"_s, [this] { RunHinFind(*this); });
    wire(u"MnMeiPatIni"_s, [this] { MnMeiPatIniClick(); });
    wire(u"MnYokoMax"_s, [this] { MnYokoMaxClick(); });
    wire(u"MnHani1_1"_s, [this] { RunSort(*this); });
    wire(u"MnHani1_2"_s, [this] { RunTanHen(*this, TFrmTan1::Target::UnitPrice); });
    wire(u"MnHani1_3"_s, [this] { RunTanHen(*this, TFrmTan1::Target::Cost); });
    wire(u"MnHani1_4"_s, [this] { RunSuHen(*this); });
    wire(u"MnHani1_5"_s, [this] { RunSuHen2(*this, TFrmTan3::Target::EstimateQuantity); });
    wire(u"MnHani1_6"_s, [this] { RunSuHen2(*this, TFrmTan3::Target::CostQuantity); });
    wire(u"MnHani1_7"_s, [this] { RunKakeHen(*this); });
    wire(u"MnHani1_8"_s, [this] { RunEdHat(*this); });
    wire(u"MnHani1_9"_s, [this] { RunHinHen(*this); });
    wire(u"MnHani1_10"_s, [this] { RunEdTanStr(*this); });
    wire(u"MnSuSum"_s, [this] { RunSuSum(*this); });
    wire(u"MnZatu1"_s, [this] { RunZatu(*this, 1); });
    wire(u"MnZatu2"_s, [this] { RunZatu(*this, 2); });
    wire(u"MnCalc"_s, [this] { ExecCalcFromToolbar(*this); });
    wire(u"MnDEdit"_s, [this] { MnDEditClick(); });
    wire(u"MnFuEdit"_s, [this] { MnFuEditClick(); });
    wire(u"MnHaniP"_s, [this] { RunKei1(*this); });
    wire(u"MnGouP"_s, [this] { RunKei2(*this); });
    wire(u"MnRoumu"_s, [this] { RunRoum1(*this); });
    wire(u"MnKinP"_s, [this] { RunKei3(*this, TFrmKei3::Use::Amount); });
    wire(u"MnTanP"_s, [this] { RunKei3(*this, TFrmKei3::Use::UnitPrice); });
    wire(u"MnGenP"_s, [this] { RunKei3(*this, TFrmKei3::Use::Cost); });
    wire(u"MnTeiP"_s, [this] { RunKei3(*this, TFrmKei3::Use::ListPrice); });
    wire(u"MnKakeP"_s, [this] { RunKei3(*this, TFrmKei3::Use::Factor); });
    wire(u"MnFukuHen"_s, [this] { MnSelFukuClick(*this); });
    wire(u"MnTMoji"_s, [this] { MnTMojiClick(*this); });
    wire(u"MnKake"_s, [this] { MnKakeClick(*this); });
    connect(tan, &QMenu::aboutToShow, this, [this] { runGuarded([this] { MnTanClick(*this); }); });

    PopMn2 = new QMenu(this);
    PopMn2->setObjectName(u"PopMn2"_s);
    item(PopMn2, u"Undo2"_s, u"元に戻す(&U)"_s);
    PopMn2->addSeparator();
    item(PopMn2, u"Cut2"_s, u"切り取り(&T)"_s);
    item(PopMn2, u"Copy2"_s, u"コピー(&C)"_s);
    item(PopMn2, u"Paste2"_s, u"貼り付け(&P)"_s);
    item(PopMn2, u"Delete2"_s, u"削除(&D)"_s);
    item(PopMn2, u"SelectAll2"_s, u"すべて選択(&A)"_s);
    PopMn2->addSeparator();
    item(PopMn2, u"MnGIns2"_s, u"行挿入(&I)"_s, QKeySequence(Qt::Key_Insert));
    item(PopMn2, u"MnHani2"_s, u"範囲指定(&H)"_s);
    item(PopMn2, u"MnHinFnd2"_s, u"品名検索..."_s);
    item(PopMn2, u"MnPEdit2"_s, u"明細プロパティ(&M)"_s);
    item(PopMn2, u"MnInHin2"_s, u"品名マスター呼び出し時、上書き項目を制限"_s)->setCheckable(true);
    // The two items are one switch shown in two menus, so a click on either sets both marks.
    // setChecked emits toggled but not triggered, hence the handler does not call itself again.
    for (const char16_t* name : {u"MnInHin", u"MnInHin2"}) {
        QAction* a = mMenuItems.at(QString::fromUtf16(name));
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [this](bool on) {
            mMenuItems.at(u"MnInHin"_s)->setChecked(on);
            mMenuItems.at(u"MnInHin2"_s)->setChecked(on);
            runGuarded([this] { SetGridTitleColor(); });
            StBarPanels[4]->update();
        });
    }
    wire(u"MnHinFnd2"_s, [this] { RunHinFind(*this); });
    wire(u"MnHani2"_s, [this] { RunHaniSelect(*this); });
    // The mark starts in step with wEditFLG, but the two part later: Enter in browsing sets
    // wEditFLG to 1 without switching to table form, which tableForm reads from this mark.
    mMenuItems.at(u"MnDEdit"_s)->setChecked(wEditFLG == 1);

    PopMn3 = new QMenu(this);
    PopMn3->setObjectName(u"PopMn3"_s);
    item(PopMn3, u"MnPrtYes2"_s, u"印刷する(&Y)"_s)->setCheckable(true);
    item(PopMn3, u"MnPrtNo2"_s, u"印刷しない(&N)"_s)->setCheckable(true);
    wireTreeAndEditCommands();
}

std::vector<QMenu*> TFrmMis::MergedMenus() const {
    return {Edit1, K1};
}

QAction* TFrmMis::MenuItem(const QString& name) const {
    // An unknown name gives null here, whereas the at() lookups used inside the window throw.
    const auto it = mMenuItems.find(name);
    return it == mMenuItems.end() ? nullptr : it->second;
}

// ---- columns ----

bool TFrmMis::CreateMeiGrid(int pattern, ColumnsFrom from) {
    const std::vector<GridColumnState> rows = grid::ReadRows(FrmDbm->DbPrv, misNo(), pattern);
    // Without stored rows the present columns stay on screen and false tells the caller so; the
    // grid is not emptied.
    if (rows.empty()) return false;
    const bool taxIncl = mTblKen.FieldByName(u"fZSyori"_s).AsString().trimmed() == u"3"_s;
    const double dpi = GridDpi();
    std::vector<GridColumn> columns;
    for (const GridColumnState& r : rows) {
        // The tax-inclusive columns are shown only while fZSyori is 3. Rows stored for them are
        // passed over here, not deleted, so the layout still has them when the setting returns.
        if (!taxIncl && (r.fieldName == u"fSouTan"_s || r.fieldName == u"fSouKin"_s)) continue;
        GridColumn c;
        c.field = r.fieldName;
        c.title = FieldLabel(r.fieldName);
        c.width = scaled(r.width, dpi);
        c.readOnly = r.readOnly;
        c.titleAlign = r.titleAlign;
        c.color = r.color;
        c.fontColor = r.fontColor;
        c.rightAligned = numericColumn(r.fieldName);
        // The source of the columns matters only to the input mode: the further name columns get
        // Hiragana from the settings and none otherwise.
        c.ime = columnIme(r.fieldName, from);
        c.halfWidth = HalfWidthCodeField(r.fieldName);
        if (r.fieldName == u"fGyoNo"_s) rowNumberColors(c);
        columns.push_back(c);
    }
    layOutGrid(std::move(columns));
    if (FrmMis == this && PgcMis->currentIndex() == 1) showGridHelp();
    SetGridTitleColor();
    // The title follows the checked menu item and not the pattern passed in, so a caller has to
    // move the mark before it calls. With item 0 checked the tab reads just 明細.
    QString caption = u"明細"_s;
    for (int k = 1; k <= 5; ++k)
        if (mMenuItems.at(u"MnPat"_s + QString::number(k))->isChecked()) {
            caption += u" ["_s + userPatternName(k) + u"]"_s;
            break;
        }
    PgcMis->setTabText(1, caption);
    return true;
}

// The cell the cursor stands on keeps its field in the new columns. A field they no longer show
// has left its typed text in the line, which is browsed now, in table-form input too: the cursor
// would stand on another field, whose value the next key would replace.
void TFrmMis::layOutGrid(std::vector<GridColumn> columns) {
    // Both are noted before SetColumns, which can close the open editor. The field's name is kept,
    // not its index, because the same index may mean another field afterwards.
    const bool cellOpen = DBGrd1->InplaceEditor() != nullptr;
    const QString field = DBGrd1->Editing() ? DBGrd1->SelectedField() : QString();
    DBGrd1->SetColumns(std::move(columns));
    // Either sign is enough: an editor that was open is gone, or the field being edited has no
    // column now. The flag and the grid then go back to browsing together.
    if ((cellOpen && !DBGrd1->InplaceEditor()) ||
        (!field.isEmpty() && DBGrd1->FindColumn(field) < 0)) {
        wEditFLG = 0;
        DBGrd1->SetEditing(false);
    }
}

std::vector<GridColumnState> TFrmMis::gridColumns() const {
    std::vector<GridColumnState> out;
    if (!DBGrd1) return out;
    const double dpi = GridDpi();
    for (int i = 0; i < DBGrd1->ColumnCount(); ++i) {
        const GridColumn& c = DBGrd1->Columns()[size_t(i)];
        GridColumnState s;
        s.fieldName = c.field;
        // The width comes from the grid itself, because the column record may still hold the one
        // it was built with after the user has dragged the header.
        s.width = unscaled(DBGrd1->ColumnWidth(i), dpi);
        s.readOnly = c.readOnly;
        s.color = c.color;
        s.fontColor = c.fontColor;
        s.titleAlign = c.titleAlign;
        out.push_back(s);
    }
    return out;
}

void TFrmMis::SaveGridData(int pattern) {
    const std::vector<GridColumnState> columns = gridColumns();
    // A grid that is missing or has no columns writes nothing, so a stored layout is not replaced
    // by an empty one.
    if (!columns.empty()) grid::WriteRows(FrmDbm->DbPrv, misNo(), pattern, columns);
}

void TFrmMis::GridDataToFileMod() {
    // The pattern is read from the menu marks, so this has to run while they still name the layout
    // on screen.
    SaveGridData(GetMeisaiPattern());
}

int16_t TFrmMis::GetMeisaiPattern() const {
    // The order of the tests is the priority: the composite-price mode gives 4 even on an invoice,
    // the invoice title gives 2 whatever display pattern is checked, and the menu is looked at
    // last.
    if (mMenuItems.at(u"MnFuEdit"_s)->isChecked()) return 4;
    // A closed table is not asked for its title. The cast serves only to read the field from a
    // const method.
    if (mTblKen.Active() &&
        const_cast<db::Table&>(mTblKen).FieldByName(u"fPHyo"_s).AsString().trimmed() == u"2"_s)
        return 2;
    // Item k stands for pattern k + 10, so a mark on item 3 gives 13.
    for (int k = 5; k >= 1; --k)
        if (mMenuItems.at(u"MnPat"_s + QString::number(k))->isChecked()) return int16_t(k + 10);
    return 1;
}

void TFrmMis::CheckMeiPat(int pattern) {
    // The reverse of GetMeisaiPattern: 13 gives item 3, while the patterns outside 11 to 15, such
    // as 1, 2 and 4, give item 0.
    mPatItem = pattern > 10 && pattern <= 15 ? pattern - 10 : 0;
    mMenuItems.at(u"MnPat"_s + QString::number(mPatItem))->setChecked(true);
}

// The tax-inclusive columns of an estimate whose prices include tax: fSouTan after fMTan and a
// read-only fSouKin after fKin, each appended when its neighbour is missing or last.
void TFrmMis::addTaxColumns() {
    std::vector<GridColumn> columns = DBGrd1->Columns();
    const double dpi = GridDpi();
    auto add = [&](const QString& field, const QString& after, bool readOnly) {
        // A column that is already there stays where it is, so calling this again adds nothing.
        for (const GridColumn& c : columns)
            if (c.field == field) return;
        GridColumn c;
        c.field = field;
        c.title = FieldLabel(field);
        // The index goes straight into the list of kinds, so the field must be one of them.
        c.width = scaled(GridKinds()[size_t(GridKindIndex(field))].width, dpi);
        c.readOnly = readOnly;
        c.titleAlign = 2;
        c.rightAligned = true;
        c.ime = ImeMode::Off;
        auto it = std::find_if(columns.begin(), columns.end(),
                               [&](const GridColumn& g) { return g.field == after; });
        // insert places the column in front of the position it is given, hence one past the
        // neighbour. A missing neighbour gives end(), which must not be advanced.
        columns.insert(it == columns.end() ? it : it + 1, c);
    };
    // Keep the widths the user has dragged.
    for (int i = 0; i < DBGrd1->ColumnCount(); ++i)
        columns[size_t(i)].width = DBGrd1->ColumnWidth(i);
    // The dragged widths had to be copied before this, while the indexes of the copy still match
    // those of the grid.
    add(u"fSouTan"_s, u"fMTan"_s, false);
    add(u"fSouKin"_s, u"fKin"_s, true);
    // An equal count means that nothing was added, and the grid is spared a new layout.
    if (columns.size() != DBGrd1->Columns().size()) DBGrd1->SetColumns(std::move(columns));
}

void TFrmMis::TaxColumnsFollow(bool taxInclusive) {
    if (taxInclusive) {
        addTaxColumns();
        return;
    }
    std::vector<GridColumn> columns = DBGrd1->Columns();
    // Copied while both lists have the same columns; after the removal the indexes would no longer
    // match.
    for (int i = 0; i < DBGrd1->ColumnCount(); ++i)
        columns[size_t(i)].width = DBGrd1->ColumnWidth(i);
    const auto gone = std::erase_if(columns, [](const GridColumn& c) {
        return c.field == u"fSouTan"_s || c.field == u"fSouKin"_s;
    });
    // The cursor may stand on one of the removed columns, so this goes through layOutGrid, which
    // returns the grid to browsing in that case.
    if (gone > 0) layOutGrid(std::move(columns));
}

void TFrmMis::PrintTitleGrid(const QString& oldTitle, const QString& newTitle) {
    const bool wasInvoice = oldTitle == u"2"_s, isInvoice = newTitle.trimmed() == u"2"_s;
    // The invoice and the composite-price mode each have a fixed pattern, 2 and 4, which
    // GetMeisaiPattern returns before it looks at the menu, so choosing another there would have
    // no effect.
    MnMeiPat->menuAction()->setEnabled(!isInvoice && !mMenuItems.at(u"MnFuEdit"_s)->isChecked());
    // The layout changes only when the title passes to or from the invoice; going from one other
    // title to another keeps the columns.
    if (wasInvoice == isInvoice) return;
    if (wasInvoice) {
        // The columns on screen are still the invoice's and are stored under its pattern before
        // they are replaced.
        SaveGridData(2);
        // Pattern 1 puts the mark on item 0. It has to come before CreateMeiGrid, which takes the
        // tab title from the marks.
        CheckMeiPat(1);
        CreateMeiGrid(1);
    } else {
        // The pattern in force before the title became the invoice's.
        int before = 1;
        // Worked out from the mode and mPatItem, because GetMeisaiPattern answers 2 as soon as
        // fPHyo holds the new title, and the old layout would then be stored as the invoice's.
        if (mMenuItems.at(u"MnFuEdit"_s)->isChecked())
            before = 4;
        else if (mPatItem > 0)
            before = mPatItem + 10;
        SaveGridData(before);
        CreateMeiGrid(2);
    }
    SetTeikaGridHeader();
    // CreateMeiGrid shows only what the layout rows contain, so the tax columns that are missing
    // from them are added afterwards.
    if (mTblKen.FieldByName(u"fZSyori"_s).AsString().trimmed() == u"3"_s) addTaxColumns();
}

void TFrmMis::SetTeikaGridHeader() {
    // The panel is shown just while fTeiKin has a column, so this is called again after a change
    // of layout.
    PnTei->setVisible(DBGrd1->FindColumn(u"fTeiKin"_s) >= 0);
}

void TFrmMis::SetGridTitleColor() {
    const bool on = mMenuItems.at(u"MnInHin"_s)->isChecked();
    const QString kept = misHost().OffHin();
    // Both outcomes are set on each column, so switching the restriction off also takes the
    // earlier marking away. The colours go by column index, which is why CreateMeiGrid calls this
    // again after building the columns.
    for (int i = 0; i < DBGrd1->ColumnCount(); ++i) {
        const QString& f = DBGrd1->Columns()[size_t(i)].field;
        if (on && CheckJyogaiHin(kept, f))
            DBGrd1->SetTitleColors(i, 17919, clCream);
        else
            DBGrd1->SetTitleColors(i, clBtnFace, clWindowText);
    }
    StBarPanels[4]->setText(on ? u"品名マスターからの上書き項目制限中"_s : QString());
    QPalette p = StBarPanels[4]->palette();
    StBarPanels[4]->setAutoFillBackground(on);
    if (on) {
        p.setColor(QPalette::Window, TColorToQColor(17919));
        p.setColor(QPalette::WindowText, TColorToQColor(clCream));
    } else {
        // The panel's normal look is borrowed from its neighbour, so no earlier palette needs to
        // be remembered.
        p = StBarPanels[3]->palette();
    }
    StBarPanels[4]->setPalette(p);
}

// ---- display patterns ----

void TFrmMis::MnPat0Click(int item) {
    QAction* a = mMenuItems.at(u"MnPat"_s + QString::number(item));
    // Clicking the pattern in force just confirms its mark; the layout is neither stored nor
    // loaded again.
    if (item == mPatItem) {
        a->setChecked(true);
        return;
    }
    // A click has already moved the check mark: the layout saved is the one on screen.
    mMenuItems.at(u"MnPat"_s + QString::number(mPatItem))->setChecked(true);
    GridDataToFileMod();
    // The mark moves to the new item only after the old layout is stored, and before
    // CreateMeiGrid, since both the pattern number and the tab title are read from it.
    a->setChecked(true);
    mPatItem = item;
    const int pattern = item == 0 ? 1 : item + 10;
    // The first time a user pattern is chosen for this estimate it has no rows, so they are loaded
    // from its file or the defaults. Without them CreateMeiGrid would return false and leave the
    // former columns under the new name.
    if (pattern > 10 && !grid::HasRows(FrmDbm->DbPrv, misNo(), pattern))
        grid::LoadIniFileOrDefaults(FrmDbm->DbPrv, misNo(),
                                    QDir(iniDir()).filePath(GridPatternFileName(pattern)), pattern);
    CreateMeiGrid(GetMeisaiPattern());
    SetTeikaGridHeader();
    if (mTblKen.FieldByName(u"fZSyori"_s).AsString().trimmed() == u"3"_s) addTaxColumns();
}

void TFrmMis::MnMeiPatIniClick() {
    const int pattern = GetMeisaiPattern();
    // The grid is not stored first, so widths dragged since the last save are given up here on
    // purpose of the reset.
    grid::LoadIniFileOrDefaults(FrmDbm->DbPrv, misNo(),
                                QDir(iniDir()).filePath(GridPatternFileName(pattern)), pattern);
    CreateMeiGrid(pattern);
    SetTeikaGridHeader();
    // The composite-price layout, pattern 4, gets no tax-inclusive columns.
    if (pattern != 4 && mTblKen.FieldByName(u"fZSyori"_s).AsString().trimmed() == u"3"_s)
        addTaxColumns();
}

void TFrmMis::K4Click() {
    // The grid laid out again keeps what its open cell holds; a refusal keeps the dialog shut.
    TakeTyped();
    TFrmMIni dialog(iniDir(), this);
    dialog.SetDpi(GridDpi());
    for (int k = 1; k <= 5; ++k)
        if (QAction* a = mMenuItems.at(u"MnPat"_s + QString::number(k)); a->isChecked()) {
            // The mnemonic at the end, (&2) for instance, is four characters long; 標準(&2) gives
            // 標準.
            dialog.myMeiPat = a->text().chopped(4);
            break;
        }
    std::vector<PatternColumn> columns;
    // These widths are in screen pixels, not in stored units, which is why the dialog is given the
    // grid's dpi first.
    for (int i = 0; i < DBGrd1->ColumnCount(); ++i)
        columns.push_back({DBGrd1->Columns()[size_t(i)].field, DBGrd1->ColumnWidth(i)});
    dialog.SetViewMod(GetMeisaiPattern(), columns);
    dialog.OnApplyView = [this](const QString& file, int pattern) {
        // The file's rows go into the store first, because CreateMeiGrid reads the layout from
        // there and not from the file.
        grid::LoadIniFile(FrmDbm->DbPrv, misNo(), file, pattern);
        CreateMeiGrid(pattern);
        SetTeikaGridHeader();
    };
    qe::RunModal(dialog);
}

void TFrmMis::MnYokoMaxClick() {
    QMdiArea* area = mSubWindow ? mSubWindow->mdiArea() : nullptr;
    if (!area) return;
    QRect r = mSubWindow->geometry();
    // The order matters: setLeft moves the left edge and so changes the width, while setWidth
    // keeps the left edge and moves the right one. Top and height stay as they were.
    r.setLeft(0);
    r.setWidth(area->viewport()->width());
    mSubWindow->setGeometry(r);
}

// ---- the line under the cursor ----

bool TFrmMis::tableForm() const {
    return mMenuItems.at(u"MnDEdit"_s)->isChecked();
}

int TFrmMis::lineKind() const {
    auto& t = const_cast<db::Table&>(mTblMei);
    // With no current line, the table being closed or past its end, the kind is 0, which matches
    // none of the tests for special rows.
    return t.Active() && !t.Eof() ? t.FieldByName(u"fGyoKu"_s).AsInteger() : 0;
}

int TFrmMis::lineCode() const {
    auto& t = const_cast<db::Table&>(mTblMei);
    if (!t.Active()) return 0;
    return LineCodeNumber(t.FieldByName(u"fHinCD"_s).AsString());
}

int TFrmMis::lineCount() {
    // Counted by the same model that gives CurrentRow, so the two can be compared to find the last
    // line.
    return mMeiModel->rowCount();
}

namespace {

const char* const kSortBar[] = {"SpSort",   "SpTanHen", "SpGenHen", "SpSuHen",
                                "SpMSuHen", "SpGSuHen", "SpKakeHen"};
const char* const kPriceBar[] = {"SpBtn24", "SpBtn25", "SpBtn21", "SpBtn22", "SpBtn23", "SpKinP",
                                 "SpTanP",  "SpGenP",  "SpTeiP",  "SpKakeP", "SpTMoji"};
// SBKake1 is part of this bar, so switching the bar off takes that button with it; DBGrd1ColEnter
// sets it again afterwards from the column.
const char* const kSpecialBar[] = {"SpSum", "SpZei", "SpRem", "SpNyu", "SBKake1"};

// Taking the array by reference lets the compiler deduce its length, so a button can be added to a
// bar without a count to keep up.
template <size_t N>
void enableBar(const char* const (&names)[N], bool on) {
    for (const char* n : names) misHost().EnableAction(QString::fromUtf8(n), on);
}

void enable(const char16_t* name, bool on) {
    misHost().EnableAction(QString::fromUtf16(name), on);
}

}  // namespace

// ---- modes and keys ----

// Enter in browsing: the current line goes into edit state, or a first line is begun, and
// the code column takes the focus.
void TFrmMis::startEditMode() {
    // The mode is set before the line is begun: Append and Edit change the table's state, and
    // DsrMeiStateChange chooses its help by whether the grid is in editing.
    wEditFLG = 1;
    DBGrd1->SetEditing(true);
    if (mTblMei.IsEmpty()) {
        // The display handlers of the numbers and the drawing have nothing to show on the new
        // line yet; the guards put them back whatever happens.
        auto handler = [this](const char16_t* f) -> auto& {
            return mTblMei.FieldByName(QString::fromUtf16(f)).OnGetText;
        };
        db::HandlerGuard g1(handler(u"fMSu")), g2(handler(u"fGSu")), g3(handler(u"fMTan")),
            g4(handler(u"fMGen")), g5(handler(u"fKin"));
        db::HandlerGuard g6(DBGrd1->OnDrawColumnCell);
        // The first line of an empty list has number 1. It is set ahead of Append, so that
        // whatever the new state sets off already finds it.
        InsGyoNo = 1;
        mTblMei.Append();
    } else {
        mTblMei.Edit();
    }
    // The code column's mode is chosen on entering it, also when the cursor stood there.
    const int code = DBGrd1->FindColumn(u"fHinCD"_s);
    const bool there = DBGrd1->SelectedIndex() == code;
    DBGrd1->SetSelectedIndex(code);
    if (there) DBGrd1ColEnter();
    DBGrd1->TakeKeyboard();
}

// Down in row-select browsing: on the last line a new line begins at its code.
bool TFrmMis::downFromBrowsing() {
    const int count = lineCount();
    const int row = mMeiModel->CurrentRow();
    if (count == 1 && mTblMei.FieldByName(u"fHinCD"_s).AsString().trimmed().isEmpty())
        return true;  // the only line has no code yet
    // False leaves the key to the grid, which moves the cursor itself. With 5 lines only row 4
    // passes this test, and the line begun below it gets number 6.
    if (count == 0 || row != count - 1) return false;
    wEditFLG = 1;
    InsGyoNo = int16_t(count + 1);
    DBGrd1->SetEditing(true);
    mTblMei.Append();
    // Beginning a line need not change the column, so the enter handler is run by hand to set the
    // code mode and the commands for it.
    DBGrd1ColEnter();
    return true;
}

// True means that the key is used up here and false leaves it to the grid. Browsing is dealt with
// completely in its own block; after it the code column is asked first, and then come the keys of
// line entry and table form.
bool TFrmMis::DBGrd1KeyDown(QKeyEvent& k) {
    NewAction();
    const int key = k.key();
    LastKey = key;
    ShiftFLG = k.modifiers() & Qt::ShiftModifier;
    // Qt numbers the arrows Left, Up, Right, Down in a row, so the range test covers all four.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
        key == Qt::Key_Enter || (key >= Qt::Key_Left && key <= Qt::Key_Down))
        PostCalcUpdate();
    if (key == Qt::Key_Escape) HinCDTag = 0;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (wEditFLG == 0) {
        const bool empty = mTblMei.IsEmpty();
        // On an empty list Insert begins the first line just as Enter does; with lines present it
        // goes on to the branch that inserts at the cursor.
        if (enter || (key == Qt::Key_Insert && empty)) {
            startEditMode();
            return true;
        }
        if (key == Qt::Key_Down) return downFromBrowsing();
        // Arrows can carry the keypad modifier, from the number pad for instance, so it is masked
        // out before asking whether the key was pressed alone.
        const auto mods = k.modifiers() & ~Qt::KeypadModifier;
        if (key == Qt::Key_Right && mods == Qt::NoModifier) {
            MnSitaKaiClick();
            return true;
        }
        if (key == Qt::Key_Left && mods == Qt::NoModifier) {
            MnUeKaiClick();
            return true;
        }
        if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
            if (!mTblMei.IsEmpty()) SelMeisaiDelete(true);
            return true;
        }
        if (key == Qt::Key_Insert) {
            wEditFLG = 1;
            // Rows count from 0 and line numbers from 1, so with the cursor on row 2 the new line
            // gets number 3. A row of -1, no current row, is treated as the first.
            InsGyoNo = int16_t(std::max(0, mMeiModel->CurrentRow()) + 1);
            DBGrd1->SetEditing(true);
            mTblMei.Insert();
            DBGrd1ColEnter();
            return true;
        }
        return false;
    }
    if (DBGrd1->SelectedField() == u"fHinCD"_s && CodeColumnKey(key)) return true;
    if (key == Qt::Key_Down && (k.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        !tableForm() && errIX == 999 && mTblMei.State() == db::DataSetState::Edit &&
        mMeiModel->CurrentRow() == lineCount() - 1) {
        // Down on the last line begins the next one, also when nothing was typed over (a
        // changed line is posted by the grid, which then begins the next itself).
        if (!DBGrd1->CommitEditor()) return true;
        // The commit itself can change the line or mark a column in error, so both are looked at
        // again. An untouched line is cancelled and the next one begun; a changed one falls
        // through to the final false, and the grid posts it.
        if (errIX == 999 && !mTblMei.Modified()) {
            mTblMei.Cancel();
            return downFromBrowsing();
        }
    }
    if (key == Qt::Key_Delete && (k.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        // Deleting needs table form and a line at rest. In the middle of an entry the key is used
        // up without effect, so it does not reach the cell editor either.
        if (tableForm() && mTblMei.State() == db::DataSetState::Browse && !mTblMei.IsEmpty())
            SelMeisaiDelete(true);
        return true;
    }
    if (key == Qt::Key_Insert) {
        if (tableForm() && mTblMei.State() == db::DataSetState::Browse) {
            InsGyoNo = int16_t(std::max(0, mMeiModel->CurrentRow()) + 1);
            mTblMei.Insert();
        }
        return true;  // otherwise swallowed
    }
    if (key == Qt::Key_Down && tableForm() && !mTblMei.Editing()) {
        // A cell editor's text belongs to the line it stands on, before a new line begins.
        DBGrd1->CommitEditor();
        if (mTblMei.Editing()) return false;  // the grid posts the line and moves on
        const int count = lineCount();
        // Only the last line begins a new one; with 3 lines and the cursor on row 2 it gets number
        // 4. Further up, the key goes to the grid.
        if (count > 0 && mMeiModel->CurrentRow() == count - 1) {
            InsGyoNo = int16_t(count + 1);
            mTblMei.Append();
            return true;
        }
    }
    return false;
}

bool TFrmMis::DBGrd1KeyPress(QKeyEvent& k) {
    const QString f = DBGrd1->SelectedField();
    const QChar c = k.text().isEmpty() ? QChar() : k.text()[0];
    // Backspace, Tab, Return and Escape steer the editor and are not text, so the character
    // filters below let them pass.
    const bool control = c == u'\b' || c == u'\t' || c == u'\r' || c == QChar(27);
    bool refused = false;
    // The quantity columns accept the characters of a formula, so 2*(3+4) can be typed, while a
    // letter beeps and is dropped. fHinsyu accepts digits alone.
    if (f == u"fMSu"_s || f == u"fGSu"_s)
        refused = !control && !c.isDigit() && !QStringView(u"()*+-./").contains(c);
    else if (f == u"fHinsyu"_s)
        refused = !control && !c.isDigit();
    if (refused) {
        QApplication::beep();
        return true;
    }
    // Notes that a digit was typed into the code. Escape, a new entry into the column and a change
    // of line set it back to 0.
    if (f == u"fHinCD"_s && c.isDigit()) HinCDTag = 1;
    return false;
}

// ---- column enter and exit ----

void TFrmMis::DBGrd1ColEnter() {
    // First settles whether the cursor may stay, then fits menus, buttons and help to the column.
    // Where it may not stay, SetSelectedIndex enters another column, which runs this handler
    // again, and the outer call returns without touching the commands.
    const int col = DBGrd1->SelectedIndex();
    if (col < 0) return;
    const QString f = DBGrd1->SelectedField();
    const bool browsing = wEditFLG == 0;
    const bool hasLines = !mTblMei.IsEmpty();
    // Row-select browsing has no column to enter, so the price and special-row buttons go off and
    // the general help is shown.
    if (browsing && !tableForm()) {
        enableBar(kPriceBar, false);
        enableBar(kSpecialBar, false);
        enable(u"SpUekai", CurrentKouNo() > 0);
        showFieldHelp(38);
        return;
    }
    // A column in error holds the cursor: entering another one sends it back, and arriving on the
    // column itself clears the mark to 999, which means none.
    if (errIX != 999) {
        if (col != errIX) {
            DBGrd1->SetSelectedIndex(errIX);
            return;
        }
        errIX = 999;
    }
    // PrevIX draws the cursor back in the same way but uses 0 for none, so column 0 cannot be
    // asked for through it.
    if (PrevIX >= 1) {
        if (col != PrevIX) {
            DBGrd1->SetSelectedIndex(PrevIX);
            return;
        }
        PrevIX = 0;
    }
    const int kind = lineKind();
    // Kind 4 is the tax row and kind 5 the subtotal; askRowRange is told which of them it serves
    // by the same number.
    const bool taxOrSum = kind == 4 || kind == 5;
    bool skip = DBGrd1->Columns()[size_t(col)].readOnly || f == u"fGyoNo"_s;
    // In table form just the read-only columns and the row number are passed over; the rules that
    // depend on the line apply outside it.
    if (!skip && !tableForm()) {
        if (KouFLG == 0 &&
            (linkSkipped().contains(f) || f.startsWith(u"fMKake"_s) || f.startsWith(u"fKaMei"_s)))
            skip = true;
        if (taxOrSum &&
            !QStringList{u"fHinCD"_s, u"fMei"_s, u"fMSu"_s, u"fBikou"_s, u"fBikou2"_s}.contains(f))
            skip = true;
        // The unit-price-text row, kind 7, is the one that enters fKin, and it passes over fMGen
        // and fTeiTan in return.
        if (kind == 7 && (f == u"fMGen"_s || f == u"fTeiTan"_s)) skip = true;
        if (f == u"fKin"_s && kind != 7) skip = true;
    }
    // A column that is not entered passes the cursor on in the direction it came from.
    if (skip && mSkipDepth < DBGrd1->ColumnCount()) {
        // Each skip enters the next column from inside this call, and the depth is limited to the
        // number of columns. Without that limit, moving left with columns 0 and 1 both skipped
        // would swing between them for ever, since column 0 turns to the right.
        ++mSkipDepth;
        const ScopeExit done([this] { --mSkipDepth; });
        const bool left = LastKey == Qt::Key_Left && col > 0;
        const int next = left ? col - 1 : col + 1;
        // Beyond the last column there is nowhere to go, so the cursor stays and the column is
        // treated as entered.
        if (next < DBGrd1->ColumnCount()) {
            DBGrd1->SetSelectedIndex(next);
            return;
        }
    }

    // Tax and subtotal rows are taken out explicitly, so the price commands are offered on item
    // lines alone.
    const bool itemLine = IsItemLineNumber(lineCode()) && !taxOrSum;
    const bool priceColumn = f == u"fMTan"_s || f == u"fMGen"_s;
    QAction* tan = mMenuItems.at(u"MnTan"_s);
    tan->setEnabled(priceColumn && itemLine);
    mMenuItems.at(u"MnTMoji"_s)->setChecked(kind == 7);
    enableBar(kPriceBar, tan->isEnabled());
    mMenuItems.at(u"MnKake"_s)->setEnabled(f == u"fKake"_s);
    enable(u"SBKake1", f == u"fKake"_s);
    enable(u"SpUekai", false);
    enable(u"SpSitakai", false);
    enable(u"SpPEdit", false);

    if (f == u"fHinCD"_s) {
        myOldHinCD = lineCode();
        HinCDTag = 0;
        const int code = lineCode();
        // The second argument says whether the line already has a code: it is not being inserted
        // and its code is not 0. A new line therefore gets its mode from the other values passed.
        KouFLG =
            CodeEntryModeOnEnter(KouFLG, mTblMei.State() != db::DataSetState::Insert && code != 0,
                                 code, CurrentKouNo(), mTblKen.FieldByName(u"fYusen"_s).AsString());
        if (KouFLG == 1 && MaterialGuide) MaterialGuide->DisplayMod(0);
        mMenuItems.at(u"MnToksyu"_s)->setEnabled(true);
        // Each special row has its own condition: a subtotal needs lines to add up, a tax row
        // fZSyori 2, and a payment row the invoice title with fNyuKu still 0.
        enable(u"SpSum", hasLines);
        enable(u"SpZei", mTblKen.FieldByName(u"fZSyori"_s).AsString().trimmed() == u"2"_s);
        enable(u"SpRem", true);
        enable(u"SpNyu", mTblKen.FieldByName(u"fPHyo"_s).AsString().trimmed() == u"2"_s &&
                             mTblKen.FieldByName(u"fNyuKu"_s).AsInteger() == 0);
    } else {
        mMenuItems.at(u"MnToksyu"_s)->setEnabled(false);
        enableBar(kSpecialBar, false);
        enable(u"SBKake1", f == u"fKake"_s);
        // Asked once per entering: the grid taking the focus back after it enters nothing.
        if (f == u"fMSu"_s && taxOrSum && LastKey != Qt::Key_Down && LastKey != Qt::Key_Up &&
            !mRangeAsked) {
            // Set before the dialog opens, because closing it brings the focus back through
            // DBGrd1Enter into this handler, which would ask again. Arriving by Up or Down does
            // not ask, so one can move past such a row.
            mRangeAsked = true;
            askRowRange(kind == 4);
        }
    }

    if (const int help = columnHelp(f); help >= 0) showFieldHelp(help);
    // Reached after the redirections above, so the editor is kept open only in the column where
    // the cursor comes to rest.
    if (alwaysEditorColumns().contains(f)) DBGrd1->SetAlwaysShowEditor(true);
    FLastField = f;
}

// The result is -1 for a column without help, and the callers then leave the status bar as it is.
int TFrmMis::columnHelp(const QString& f) const {
    int help = -1;
    for (const HelpEntry& h : kHelp)
        if (f == QStringView(h.field)) help = h.help;
    // These depend on the line's kind, the code mode or a name's prefix, which the table cannot
    // express. In the code column, for example, KouFLG 0 gives 24, 1 gives 26 and another value
    // 27.
    if (f == u"fMTan"_s) help = lineKind() == 7 ? 39 : 32;
    if (f == u"fHinCD"_s) help = KouFLG == 0 ? 24 : (KouFLG == 1 ? 26 : 27);
    if (f.startsWith(u"fMKake"_s)) help = 58;
    if (f.startsWith(u"fKaMei"_s)) help = 59;
    return help;
}

// The status bar says the mode the grid is in: row-select browsing, or its current column's
// entry, whatever path set that mode.
void TFrmMis::showGridHelp() {
    if (!DBGrd1 || !DBGrd1->Editing()) {
        showFieldHelp(38);
        return;
    }
    if (const int help = columnHelp(DBGrd1->SelectedField()); help >= 0) showFieldHelp(help);
}

// A subtotal or tax row asks for its range of rows when its quantity column is entered; a range
// over the row itself stops just above it.
void TFrmMis::askRowRange(bool tax) {
    const bool inserting = mTblMei.State() == db::DataSetState::Insert;
    // During an insertion the row is taken from InsGyoNo, which was set before the line was begun;
    // otherwise the line's own number counts.
    const int self = inserting ? InsGyoNo : mTblMei.FieldByName(u"fGyoNo"_s).AsInteger();
    TFrmHani1 dialog(*this);
    // The line being inserted adds one to the highest row allowed: 8 lines shown and a ninth begun
    // give 9.
    dialog.SetMaxGyo(ShownLineCount(*this) + (inserting ? 1 : 0));
    dialog.Edit1->setText(mTblMei.FieldByName(u"fMSu"_s).AsString().trimmed());
    dialog.Edit2->setText(mTblMei.FieldByName(u"fGSu"_s).AsString().trimmed());
    if (RunModal(dialog) != QDialog::Accepted) return;
    LineRange r = dialog.Range();
    // On row 6 a range of 2 to 9 becomes 2 to 5, so the row does not count itself; 1 to 4, which
    // lies above it, is kept as entered.
    if (r.first <= self && r.last >= self) r.last = self - 1;
    // Fields can be set only while the line is in edit or insert state, and a line that was merely
    // entered is in neither.
    if (!mTblMei.Editing()) mTblMei.Edit();
    // Such a row keeps its range in the two quantity fields, the first row in fMSu and the last in
    // fGSu, and the dialog is filled from them the next time.
    mTblMei.FieldByName(u"fMSu"_s).SetAsInteger(r.first);
    mTblMei.FieldByName(u"fGSu"_s).SetAsInteger(r.last);
    if (tax)
        FrmDbm->ZeiMod(misNo(), CurrentKouNo(), self, r.first, r.last, mTblMei, &mTblKen);
    else
        FrmDbm->SyoukeiMod(misNo(), CurrentKouNo(), self, r.first, r.last, mTblMei);
}

void TFrmMis::DBGrd1ColExit() {
    // Leaving the column lets the range question be asked again on the next entry.
    mRangeAsked = false;
    DBGrd1->SetAlwaysShowEditor(false);
}

void TFrmMis::DBGrd1Enter() {
    // In browsing the buttons offer the moves between levels; in entry the column's own rules are
    // applied once more, because DBGrd1Exit switched the bars off when the focus left.
    if (wEditFLG == 0) {
        const int code = lineCode();
        enable(u"SpUekai", CurrentKouNo() > 0);
        enable(u"SpSitakai", IsLinkNumber(code));
    } else {
        DBGrd1ColEnter();
    }
}

void TFrmMis::DBGrd1Exit() {
    enableBar(kPriceBar, false);
    enableBar(kSpecialBar, false);
    enable(u"SpUekai", false);
    enable(u"SpSitakai", false);
}

void TFrmMis::ShowRangeCommands() {
    const bool on = rangeApplies();
    // The menu item belongs to this window, so it is set even when another window is in front.
    enableByRule(u"MnHani1"_s, on);
    // The main window's buttons belong to the window in front.
    if (FrmMis == this) enableBar(kSortBar, on);
}

// ---- data source ----

void TFrmMis::DsrMeiDataChange() {
    PostCalcUpdate();  // the lines shown decide the range commands
    // Page 1 holds the lines; while another page shows, the shared buttons are left alone.
    if (!PgcMis || PgcMis->currentIndex() != 1 || mTblMei.Eof()) return;
    const int code = lineCode();
    const bool link = IsLinkNumber(code);
    enable(u"SpSitakai", link);
    const QString f = DBGrd1->SelectedField();
    // In table form the cursor can change lines within one column, without entering a column anew,
    // so the price buttons have to follow the line from here.
    if (tableForm() && mTblMei.State() == db::DataSetState::Browse &&
        (f == u"fMTan"_s || f == u"fMGen"_s)) {
        const int kind = lineKind();
        enableBar(kPriceBar, !(kind == 4 || kind == 5 || link));
    }
    enable(u"SpPEdit", !tableForm() && code != kSubtotalCode && code != kTaxRowCode);
    // Another line may be under the cursor: no digit of its code has been typed yet, and the code
    // it holds becomes the old one, as on entering the code column.
    HinCDTag = 0;
    myOldHinCD = code;
}

void TFrmMis::DsrMeiStateChange() {
    if (!PgcMis || PgcMis->currentIndex() == 2) return;
    const db::DataSetState s = mTblMei.State();
    // Beginning to edit or insert a line drops what undo held before it.
    if (s == db::DataSetState::Edit || s == db::DataSetState::Insert) misHost().ClearUndo();
    if (s == db::DataSetState::Insert) mySelGyoNo = 0;
    const bool browse = s == db::DataSetState::Browse;
    if (tableForm() && PgcMis->currentIndex() == 1)
        enable(u"SpUekai", browse && CurrentKouNo() > 0);
    // These commands need a line at rest, so they are off from the first change until it is posted
    // or cancelled.
    for (const char16_t* n : {u"SpDEdit", u"SpFuEdit", u"SpKin", u"SpKinSet", u"SpSai"})
        enable(n, browse);
    PostCalcUpdate();
    // The keys offered follow the line: posted or cancelled, or being edited from a first key.
    if (FrmMis == this && PgcMis->currentIndex() == 1 && DBGrd1 && DBGrd1->Editing())
        showGridHelp();
    // Posting and cancelling decide the grid's mode afterwards (AfterPost, AfterCancel).
}

// ---- drawing ----

void TFrmMis::DBGrd1DrawColumnCell(QStyleOptionViewItem& o, const QModelIndex& index) {
    const int current = DBGrd1->currentIndex().row();  // the view follows the cursor
    // While a line is in edit or insert state, drawing its row is what keeps mySelGyoNo current;
    // it counts from 1, the model's rows from 0.
    if (mTblMei.Editing() && index.row() == current) mySelGyoNo = index.row() + 1;
    const QString& field = DBGrd1->Columns()[size_t(index.column())].field;
    if (field == u"fFTanCD"_s || field == u"fFSiki1"_s || field == u"fFSiki2"_s) {
        // The composite columns are no fields of the line: they show its kind's formula.
        auto value = [&](const QString& f) { return mMeiModel->Value(index.row(), f).toInt(); };
        // The last argument picks the part of the formula: 0 for fFTanCD, and the digit that ends
        // the name for the others, so fFSiki2 asks for 2.
        o.text =
            FukuColumnText(*FrmDbm, value(u"fGyoKu"_s), value(u"fHinsyu"_s), value(u"fKake1"_s),
                           field == u"fFTanCD"_s ? 0 : field.back().digitValue());
    }
    // The selected row in browsing is white on black across its cells. Returning here keeps the
    // row-number colours from being laid over it.
    if (!DBGrd1->Editing() && (o.state & QStyle::State_Selected)) {
        o.palette.setColor(QPalette::Highlight, Qt::black);
        o.palette.setColor(QPalette::HighlightedText, Qt::white);
        return;
    }
    if (DBGrd1->Columns()[size_t(index.column())].field != u"fGyoNo"_s) return;
    const int kind = mMeiModel->Value(index.row(), u"fGyoKu"_s).toInt();
    const int code = LineCodeNumber(mMeiModel->Value(index.row(), u"fHinCD"_s).toString());
    // Sets only what the settings define, so a later call changes those parts and leaves the rest
    // of an earlier one standing.
    auto apply = [&](const RowColors& c) {
        if (c.fontSet) o.palette.setColor(QPalette::Text, TColorToQColor(c.font));
        if (c.bold) o.font.setBold(true);
        if (c.backSet) o.backgroundBrush = TColorToQColor(c.back);
    };
    // Kind 0, an ordinary line, has no colours of its own, and the upper bound keeps an unexpected
    // kind from reading past the table.
    if (kind > 0 && kind < int(mRowColors.size())) apply(mRowColors[size_t(kind)]);
    // While a link is being entered its row already takes the link background, although the line
    // may not hold a link code yet.
    if (index.row() == current && KouFLG == 0 && wEditFLG == 1 && mRowColors[8].backSet)
        o.backgroundBrush = TColorToQColor(mRowColors[8].back);
    // Applied last, so that slot 8, the link colours, wins over those of the line's kind.
    if (IsLinkNumber(code)) apply(mRowColors[8]);
}

void TFrmMis::loadRowColors() {
    // Twelve slots with 0 left unused let the kind serve as the index. The drawing reads slot 8
    // without checking the size, so this must have run before the first line is drawn.
    mRowColors.assign(12, RowColors{});
    for (int k = 1; k < 12; ++k) {
        RowColors& c = mRowColors[size_t(k)];
        const QString n = QString::number(k);
        // The 0 returned for a missing setting is not taken for black: fontSet stays false, and
        // the drawing then leaves the cell's colour alone.
        c.font = settingInt(u"fMCol"_s + n, 0, &c.fontSet);
        c.back = settingInt(u"fMBCol"_s + n, 0, &c.backSet);
        c.bold = settingBool(u"fMBold"_s + n);
    }
}
