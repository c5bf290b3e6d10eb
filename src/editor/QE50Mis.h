// The estimate window: one estimate being edited, with its cover page, lines page and material
// summary page, its own cursors on the shared work tables (rows keyed by the window's name) and
// the save commands. FrmMis is the window created or activated last.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "data/CodeEntry.h"
#include "data/IEstimateContext.h"
#include "data/LineFields.h"
#include "data/LineFill.h"
#include "data/MeisaiCalc.h"
#include "data/QETbl.h"
#include "data/TreeNode.h"
#include "data/ZaiSummary.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "db/Table.h"
#include "editor/DBControls.h"
#include "editor/MaterialGuide.h"
#include "editor/MisHost.h"
#include "store/QEExpZai_Write.h"
#include "store/QEExp_Write.h"
#include "widgets/QEGrid.h"

class QAction;
class QMdiArea;
class QMenu;
class QMdiSubWindow;
class QSplitter;
class QTableWidget;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;

namespace qe {
enum class ReportKind : int;
struct UnfitEstimateText;
class EstimateTexts;
}

class TFrmMis : public QWidget, public qe::IEstimateContext {
    Q_OBJECT
  public:
    // FormCreate: a new window over a key the data module opens for it ("FrmMis", "FrmMis_1"
    // ...: the first free one), named after its key, a child of mdi when given, on its cover
    // page; it becomes FrmMis. The caller then puts the estimate's rows under misNo() and calls
    // ShowEstimate.
    static TFrmMis* Create(QMdiArea* mdi = nullptr);
    // A new window over the rows held under key (moved to its own key), untitled and changed.
    static TFrmMis* AdoptRows(const QString& key, QMdiArea* mdi, const QString& caption);
    ~TFrmMis() override;  // FormDestroy

    // The estimate windows that exist, oldest first.
    static const std::vector<TFrmMis*>& Windows();

    QString Name() const { return objectName(); }
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    QMdiSubWindow* SubWindow() const { return mSubWindow; }

    // Once the rows are in the work tables: positions the header and item cursors on the
    // estimate, copies fKinHa and fTaniPer, fills the cover page (SetLabel), the status bar
    // (DisplayKeisanSettei) and the tree, and activates the window.
    void ShowEstimate();

    // Saving. Saved: the file holds the estimate. NotSaved: the command returned without
    // saving (cancelled dialog, read-only target, totals differ). Aborted: a step failed after
    // its message.
    enum class SaveResult { Saved, NotSaved, Aborted };
    SaveResult Save1Click();
    SaveResult SaveAs1Click();
    // The name save-as proposes (after the file-name check, with ".tq9"); public for tests.
    QString ProposedSaveName();
    // Before the estimate goes into a file of another format: names the texts CP932 cannot
    // hold and asks whether to write them as "?"; false when the answer is No.
    bool ConfirmTextsTheFileCannotHold();

    void FormActivate();
    // Gives the keyboard back to where it was in this window (an open cell included), unless
    // a widget of the window has it.
    void TakeKeyboardBack();
    // The keyboard goes on to `control` of this window as a rule sends it there: the control is
    // entered, its text selected so that what is typed replaces it; while another window has
    // the keyboard, when this one gets it back.
    void MoveKeyboardTo(QWidget* control);
    void SetLabel();
    // The created, edited and printed dates of the header in status panels 0 to 2.
    void ShowDatePanels();
    void SetRekiComboBox();
    void DisplayKeisanSettei();
    // True when the totals disagree (after its message).
    bool CheckKoujiGoukei();
    // Puts construction item kouNo on the lines page (labels and line range).
    void SetMeisai(int kouNo);
    // Rebuilds the construction-item tree.
    void BuildTree();
    // Rebuilds the children of the selected tree node and expands it one level.
    void RebuildSelectedNode();
    // The node of construction item kouNo (the root for 0); nullptr when there is none.
    QTreeWidgetItem* TreeNodeOf(int kouNo) const;
    // The tree's handlers: a move while a line is edited is refused (false, after the
    // message); a move shows the node's item on the lines page.
    bool Tree1Changing();
    void Tree1Change(QTreeWidgetItem* node);
    // K2 (0 cover), K3 (1 lines), K5 (2 material summary).
    void K2Click(int page);
    void MnUeKaiClick();
    void MnSitaKaiClick();
    // The print settings of the shown item in LMHead and LPNo.
    void DisplayKouPrtSettei();
    void MnPrtFlgClick();  // the submenu opens
    void PopMn3Popup();
    // "印刷しない" (printNo) or "印刷する" for the shown item and every item below it.
    void MnPrtYesClick(bool printNo);
    void A1Click();
    void MnHSetClick();
    void MnJyoClick();
    void MnLayoutClick();
    // "明細プロパティ" on the current line: the line-properties dialog for an item line, the
    // construction-item properties for a link line. True when the line-properties dialog was
    // confirmed with OK (the line was posted).
    bool MnMEditClick();
    // "表形式で入力(&N)" and "複合単価一括修正(&P)": the click has already moved the check mark
    // (QE50Mis_Modes.cpp).
    void MnDEditClick();
    void MnFuEditClick();
    QMenu* PopMn3 = nullptr;

    // ---- Edit commands (QE50Mis_Edit.cpp) ----
    // popup: the command came from the line grid's pop-up menu.
    void Edit1Click();
    void PopMn2Popup();
    void Undo1Click(bool popup = false);
    void Cut1Click(bool popup = false);
    void Copy1Click(bool popup = false);
    void Paste1Click(bool popup = false);
    void Delete1Click(bool popup = false);
    void SelectAll1Click(bool popup = false);
    void MnGIns2Click();
    void MnSyouClick();
    void MnZeiClick();
    void MnRemClick();
    void MnNyuClick();
    void MnFukClick();
    void SetFukuGridTitle();
    // The selected lines (the current one when none is) into the copy buffer / deleted.
    void SelMeisaiCopy();
    void SelMeisaiDelete(bool confirm);
    // Rebuilds the children of item kouNo's node and selects the child of item code, which
    // shows that item's lines.
    void RefreshItemNode(int kouNo, int code);
    // Page switching: 0 cover, 1 lines, 2 material summary. The page being left is checked
    // first (PgcMisChanging); a refusal there raises it, and the page stays.
    void ShowPage(int page);
    // What the controls hold and the tables have not taken yet (a cover edit's text, the line
    // grid's open cell, the memo) goes to them now, as a post takes it; whatever posts the
    // estimate's tables does this first. A refusal is said by the field's rule and raises the
    // silent abort, the field keeping the keyboard and its text.
    void TakeTyped();
    // What the user does next is a new thing: a refusal said before stops it without a word only
    // while the refused text still waits in the line's cell. Once that text is gone (Esc took it
    // back) or went in, nothing refused is pending, and the line is posted, or refused anew.
    void NewAction();

    // ---- Changes (BulkChange.cpp) ----
    // Lines or Header: an edit of that part. Unsaved: the estimate differs from its file
    // without an edit to record (a memo, a copy or a converted file not saved yet).
    enum class Changed { Lines, Header, Unsaved };
    // The one mark of a change of the estimate: the save flag, and the edited flag of the lines
    // or of the header, so that a close asks and the save history records it.
    void MarkChanged(Changed what = Changed::Lines);
    // The estimate is as its file holds it (saved, opened, or a change given up): a close no
    // longer asks. The edited flags stay for the save history.
    void MarkSaved() { mSaveFlg = false; }
    // The save history has recorded the edits since the last save.
    void ClearEditFlags() { mEditKenFlg = mEditMeiFlg = false; }
    // A close asks whether to save.
    bool SaveFlg() const { return mSaveFlg; }
    // The header / the lines were edited since the last save history row.
    bool EditKenFlg() const { return mEditKenFlg; }
    bool EditMeiFlg() const { return mEditMeiFlg; }
    // Posts the pending edits of the header, the current line (an inserted line without a
    // code is dropped), the item row and the memo.
    void PostPendingEdits();

    // ---- Full recalculation (QE50Mis_Recalc.cpp) ----
    // Who starts it: the menu item K11 (also the main window's button) asks for the options
    // and honours the tax-inclusive prices; the tax-rate field relabels the tax rows; any
    // other caller (opening, carry-over, the cover page) derives tax-inclusive prices from net.
    enum class RecalcSender { Menu, TaxRate, Other };
    void K11Click(RecalcSender sender);
    // "数量0の明細行を削除": the zero lines of the shown item and below, then the recalculation.
    void M1Click();

    // IEstimateContext
    QString misNo() const override { return mMisNo; }
    qe::db::Table& TblKen() override { return mTblKen; }
    qe::db::Table& TblMei() override { return mTblMei; }
    qe::db::Table& TblKbn() override { return mTblKbn; }
    qe::db::Table& TblMLog() override { return mTblMLog; }
    qe::db::Table& TblMem() { return mTblMem; }
    QStringList ZaiKNos() const override { return mZaiKNos; }
    qe::EstimateEditorState editorState() const override;
    std::vector<qe::GridColumnState> gridColumns() const override;
    QString BackUpFName() const override { return mBackUpFName; }
    qe::ITreeNode* TreeTopNode() override;
    // Shows the node of item kouNo with the printed image (flg 1) or without it.
    void SetTreeViewImage(int kouNo, int flg);
    // "工事階層": hides the construction-item tree, or shows it at least 185 points wide.
    void ToggleTree();
    bool TreeShown() const;
    // Re-reads the header row after the engine changed the estimate's totals, so that the
    // cover page shows them.
    void RefreshHeader();
    void SetBackUpFName(const QString& name) { mBackUpFName = name; }

    // ---- Export, mail and line import (QE50Mis_Exp.cpp) ----
    // "見積書テキスト出力(&E)...": the export dialog after the totals check.
    void MnExpClick();
    // "エクセルファイル出力(&F)...": the estimate workbook dialog.
    void N16Click();
    // "送信(&D)...": a mail of the estimate, with or without the export text.
    void Send1Click();
    // "見積明細テキスト入力(&T)...": CSV records appended as lines of the item shown.
    void MnInpMeiClick();
    // The display texts of the cover page that the export writes for coded header items.
    qe::CoverTexts CoverTexts() const;
    // "発注書テキスト出力(&H)...": the purchase-order export of the summary shown.
    void MnExp2Click();
    // "材料集計表テキスト出力(&Z)..." and "テキスト出力...": the summary export, only while the
    // summary page is shown.
    void MnExp3Click();
    // The summary grid as shown: its rows that hold anything, and its column widths.
    qe::ZaiGridView ZaiGridShown() const override;

    // ---- Line grid (QE50Mis_Grid.cpp) ----
    // Rebuilds the grid's columns from the layout rows of the pattern; false when there are
    // none (the grid stays as it was). A layout that an older estimate file carried gives the
    // input method to fMei and fBikou only, as such files had it.
    enum class ColumnsFrom { Settings, OlderFile };
    bool CreateMeiGrid(int pattern, ColumnsFrom from = ColumnsFrom::Settings);
    // Stores the columns on screen as the layout rows of the pattern / of the pattern in force.
    void SaveGridData(int pattern);
    void GridDataToFileMod();
    int16_t GetMeisaiPattern() const;
    void SetTeikaGridHeader();
    void SetGridTitleColor();
    // ---- Command map (QE50Mis_Commands.cpp) ----
    // Connects a menu item to its command. Only items with a command are ever enabled; the
    // others belong to commands still to come and stay visible and disabled.
    void WireMenuItem(const QString& name, std::function<void()> handler);
    bool MenuItemWired(const QString& name) const;
    // Runs the item's command whatever the item's enabled state, for the main window's tool
    // buttons that gate it themselves; false when the item has no command.
    bool RunMenuCommand(const QString& name);
    // The enabling rules of "見積書(&M)", each time it opens.
    void K1Click();
    // Opens the current line's URL: http and https only, after a confirmation.
    void MnURL1Click();

    // The settings were changed: class names, line colours, fonts and pattern names follow.
    void SettingsChanged();
    // The cover page's font and size from the settings, with the status panels widened to fit.
    void ApplyCoverFont();
    // Checks the display-pattern item of a pattern read from a file (1 or below: MnPat0).
    void CheckMeiPat(int pattern);
    // The grid follows the print title: the invoice has a layout of its own.
    void PrintTitleGrid(const QString& oldTitle, const QString& newTitle);
    // Prices including tax show the tax-inclusive columns; other tax processing removes them.
    void TaxColumnsFollow(bool taxInclusive);
    // The display-pattern items MnPat0 ... MnPat5 (index 0 to 5).
    void MnPat0Click(int item);
    void MnMeiPatIniClick();
    void K4Click();
    void MnYokoMaxClick();
    // The display label of a line field ("金額", or the settings' name of an expense class).
    QString FieldLabel(const QString& field) const;
    // Pixels per inch the layout widths are scaled to; the screen's unless set.
    double GridDpi() const;
    void SetGridDpi(double dpi) { mGridDpi = dpi; }
    // The window's menus that join the main window's menu bar while it is active.
    std::vector<QMenu*> MergedMenus() const;
    // A menu item by name ("MnPat0", "K4" ...); nullptr when unknown.
    QAction* MenuItem(const QString& name) const;

    // ---- Line entry (QE50Mis_Line.cpp) ----
    void TblMeifHinCDSetText(qe::db::Field& field, const QString& text);
    void TblMeifHinCDValidate();
    void TblMeifTaniValidate();
    void MeisaiKinCalc();
    void MeisaiBuKakeCalc();
    void ClearTakeOverState() { TakeOver.clear(); }
    void TblMeiBeforePost();
    void TblMeiAfterPost();
    void TblMeiAfterInsert();
    void TblMeiAfterCancel();
    void TblKbnBeforePost();
    qe::LineCalcRules LineRules() const;
    // The backup copy after a post is written once the keystroke has been handled; a post that
    // finds the previous copy still unwritten writes it at once, so the copy on disk is never
    // more than one post behind. Flush writes a pending copy now (save, close, undo, exit).
    void ScheduleBackupCopy();
    void FlushBackupCopy();
    bool BackupCopyPending() const { return mBackupPending; }
    // The keys of the code column: Home or F8 clear the code and toggle the mode, F1 and F5
    // call the material guide, Down, Up and Enter check a typed-over item code at once. True
    // when the key was consumed.
    bool CodeColumnKey(int key);
    // The construction item shown (LKouNo): 0 before any is.
    int CurrentKouNo() const { return mShownKouNo.value_or(0); }
    // The lines page has shown an item (LKouNo holds its number).
    bool ItemShown() const { return mShownKouNo.has_value(); }
    // ---- Line field rules and set items (QE50Mis_Fields.cpp, QE50Mis_Set.cpp) ----
    bool CanEditMeiField(const QString& field);
    void SetDefaultHinCD();
    void RecalcFukuTanka(int16_t priceSwitch);
    // Replaces the line holding a set item's code by the set's children, each scaled by the
    // number of sets.
    void ExpandSetItem(double setCount);
    // The material guide the window drives; nullptr until the guide exists.
    qe::IMaterialGuide* MaterialGuide = nullptr;
    // The input help of field code (and its key help, from the line's state) in the main
    // window's status bar.
    void showFieldHelp(int code);
    void showGridHelp();
    int columnHelp(const QString& field) const;

    // ---- Material summary page (QE50Mis_Zai.cpp) ----
    // "集計開始": the conditions dialog, then a summary by item unless it was cancelled.
    void BtnSyukeiClick();
    // The summary in a mode (BtnMeisai, BtnHinsyu, BtnHinDai; CbHat on change: by item).
    void BtnMeisaiClick(qe::ZaiMode mode);
    void SetHatComboBox();
    // "ｸﾞﾗﾌ...": the chart of the last summary.
    void Button1Click();
    // "金額表示(&K)": the amount summary of the whole estimate.
    void K6Click();
    // A move in the summary grid: "品名・単価変更..." for a priced row that is no lump sum,
    // "集計明細表示" for an item row. A double click runs the change when it is enabled.
    void StrGrd1Click();
    void StrGrd1DblClick();
    // "集計明細表示": the lines behind the current summary row.
    void BtMeisaiClick();
    // "材料集計単価変更(&O)..." and "品名・単価変更...": the change of the current row's lines.
    void MnZaiTanClick();
    qe::ZaiConditions ZaiConditionsNow() const;
    // The last summary: its rows and the two totals lists the chart, print and export read.
    const qe::ZaiSummaryResult& ZaiResult() const { return mZaiResult; }
    QTableWidget* StrGrd1 = nullptr;
    int StrGrd1Tag = 0;  // mode of the last summary
    QPushButton *BtnSyukei = nullptr, *BtnMeisai = nullptr, *BtnHinsyu = nullptr,
                *BtnHinDai = nullptr, *BtnPrt1 = nullptr, *Button1 = nullptr, *BtnTan1 = nullptr,
                *BtMeisai = nullptr, *BtnTxt1 = nullptr, *BtPrtHat = nullptr;
    QComboBox* CbHat = nullptr;
    QLabel *LKouNo2 = nullptr, *LKouName2 = nullptr, *LKin2 = nullptr, *LGen2 = nullptr;

    // ---- Master registration and cover-page dialogs (QE50Mis_Auto.cpp, QE50Mis_Info.cpp) ----
    // The automatic-master switch: toggles the main window's SpAuto and follows it.
    void MnAutoClick();
    // "品登録": registers the current line under a typed code.
    void MnTouClick();
    // The texts that overflowed their print frames, edited and written back into the lines.
    void MnPrtOverClick();
    // "印刷(&P)...": the print dialog of the estimate reports, after the header is posted and
    // the totals agree; the overflow editor afterwards when the dialog asked for it.
    void PrintSetup1Click();
    // The print dialog of another report: the cost detail (with the totals check), the
    // material summary and the purchase order of the supplier chosen on the summary page.
    void PrintReportClick(qe::ReportKind kind);
    // The summary page's "印刷..." and "発注書印刷...".
    void BtnPrt1Click();
    void BtPrtHatClick();
    // The material summary from the main menu: the summary page, its summary built when
    // it is empty, then its print button.
    void MnLstZaiClick();
    // A supplier is chosen on the summary page.
    bool SupplierChosen() const;
    void BtTisClick();
    void BtTntClick();
    void BtSeiClick();
    void BtMisDrvClick();
    void BtMLogClick();
    // The cover page's font size (the dialogs of its buttons scale by it / 9).
    int CoverFontSize() const;
    QString CoverFontName() const;

    // Declared fields read and written by other units.
    int8_t PrevIX = 0;
    bool ShiftFLG = false;
    bool TreeSetFlg = false;
    bool FCalcStartupOff = true;
    // The take-over answer (FTakeOverAns, FTakeOverFromKouNo, FTakeOverToKouNo, FTakeOverMisNo).
    qe::TakeOverState TakeOver;
    int8_t KouFLG = 0;
    int8_t wEditFLG = 0;
    int8_t Zai1FLG = 0, Zai2FLG = 0, ZaiMFlg = 0;
    int8_t mKinha = 0;
    int8_t mTaniPer = 0;
    int errIX = 999;
    int ZaiCD1 = 0;
    int16_t InsGyoNo = 0;
    int LastKey = 0;
    int mySelGyoNo = 0, myOldHinCD = 0, myNewHinCD = 0;
    QString FLastField;
    int HinCDTag = 0;  // the code field's Tag: 1 when a digit was typed
    QStringList mZaiKNos;
    QString mBackUpFName;
    QString PrtRepName;
    QString PrtTaName;
    bool PrtMisFlg = false;
    // Registration requests of new codes typed on the cover page (the fields' Tag).
    int TeiCDTag = 0, TanCDTag = 0, GrpCDTag = 0;

    // Components.
    QTabWidget* PgcMis = nullptr;
    QWidget *Tbs1 = nullptr, *Tbs2 = nullptr, *Tbs4 = nullptr;
    QWidget* PaBase1 = nullptr;
    QScrollArea* PaScroll1 = nullptr;  // scrolls PaBase1 in a window too low for the page
    QTabBar* TabCtl1 = nullptr;
    QPushButton* SpTabMei = nullptr;
    qe::TDBMemo* DBMemo1 = nullptr;
    QTreeWidget* Tree1 = nullptr;
    QLabel *LKouNo = nullptr, *LKouName = nullptr, *LMHead = nullptr, *LPNo = nullptr;
    QLabel *LTitle1 = nullptr, *LGyo = nullptr, *LKin = nullptr, *LGen = nullptr, *LSKin = nullptr,
           *LTKin = nullptr;
    qe::TQEGrid* DBGrd1 = nullptr;
    QMenu *Edit1 = nullptr, *K1 = nullptr, *PopMn2 = nullptr, *MnMeiPat = nullptr;
    QWidget* PnTei = nullptr;
    QStatusBar* StBar5 = nullptr;
    std::vector<QLabel*> StBarPanels;  // the six panels of StBar5
    QComboBox* CbGengo1 = nullptr;
    QPushButton *BtTis = nullptr, *BtTnt = nullptr, *BtSei = nullptr, *BtJyo = nullptr,
                *BtMisDrv = nullptr, *BtMLog = nullptr;
    qe::TDBRadioGroup* DBRadioGroup1 = nullptr;
    // Cover-page edits by name ("EditMisNo2", "EditTeiCD" ...) and display edits ("EditTanHa",
    // "EditTankaMei", "EdHyodai2", "EditJMei", "EditZei", "EditHaName", "DbSyaMei").
    qe::TDBEdit* Edit(const QString& name) const;
    QLineEdit* Display(const QString& name) const;

    qe::db::DataSource DsrKen;
    qe::db::DataSource DsrMei;
    qe::db::DataSource DsrMem;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit TFrmMis(const QString& misNo);

    // The calculator command and the range commands follow the grid once the event that moved
    // it has been handled (QECalc.cpp); a window being destroyed takes no more updates.
    void PostCalcUpdate();
    void UpdateCalcCommand();
    // "範囲処理" applies: lines on the lines page, the grid selecting whole lines or table-form
    // input with no line edited. Its menu item, its tool buttons and their forwards follow it.
    bool rangeApplies();
    void ShowRangeCommands();
    // Enables a menu item by its rule; an item without a command stays disabled.
    void enableByRule(const QString& name, bool on);
    bool mCalcUpdatePosted = false;
    bool mDestroying = false;

    void RecalcKouItem(int kouNo, int taxMode, int fukuOption, bool relabel);
    void wireTreeAndEditCommands();
    // Line operations apply: the grid has the focus, or the pop-up was used on the lines page.
    bool lineTarget(bool popup) const;
    // "明細プロパティ" applies: a line of the lines page, outside table-form input, no range row.
    bool linePropsAllowed();
    // The hierarchy commands apply: the lines page is shown and no line is edited.
    bool hierarchyApplies() const;
    // A left click at `at` in the tree's viewport while a line is edited: the keyboard stays
    // with the line, an expand arrow opens or closes its item, another item is refused.
    void treeClickWhileEditing(QPoint at);
    // The line numbers of the selected rows, in row order; the current line when none is.
    std::vector<int> selectedLineNumbers();
    void specialRow(const QString& code, bool needsLines);

    void FormCreate();
    bool FormClose();
    struct CoverBuilder;
    void buildCoverPage();
    void buildDateRows(CoverBuilder& b);
    void buildCustomerRows(CoverBuilder& b);
    void buildPersonAndTitleRows(CoverBuilder& b);
    void buildConditionRows(CoverBuilder& b);
    void buildPriceAndTaxRows(CoverBuilder& b);
    void buildCompanyRows(CoverBuilder& b);
    void buildMemoPages(QSplitter* splitter);
    void setCoverTabOrder();
    void buildLinesPage();
    void buildSummaryPage();
    void ZaiPageShown();
    void wireSummaryCommands();
    void wireSummaryExports();
    void showZaiRows();
    qe::ZaiSummaryResult mZaiResult;
    void buildGrid(QWidget* place);
    void buildMenus();
    void applyBunMei();
    void DBGrd1ColEnter();
    bool downFromBrowsing();
    void askRowRange(bool tax);
    bool mRangeAsked = false;  // the range of the row in the quantity column was asked
    void DBGrd1ColExit();
    bool DBGrd1KeyDown(QKeyEvent& key);
    bool DBGrd1KeyPress(QKeyEvent& key);
    void DBGrd1DrawColumnCell(QStyleOptionViewItem& option, const QModelIndex& index);
    void DBGrd1Enter();
    void DBGrd1Exit();
    void DsrMeiStateChange();
    void DsrMeiDataChange();
    void startEditMode();
    void addTaxColumns();
    // The grid in new columns: a cursor whose field they lack leaves its line browsed.
    void layOutGrid(std::vector<qe::GridColumn> columns);
    bool tableForm() const;
    int lineKind() const;
    int lineCode() const;
    int lineCount();
    void attachFieldRules();
    void attachPlainRules();
    void attachDateRules();
    void attachCustomerRules();
    void attachPersonRules();
    void attachTitleRules();
    void attachTaxRules();
    void attachLabourRules();
    void attachCompanyRules();
    void attachLineRules();
    void attachLineFieldRules();
    // Asked from the code validation when the entered item is a set: the number of sets is
    // kept until the code entry has finished, then the expansion replaces the line.
    void askSetCount();
    bool runPendingSetExpansion();
    // The code cell shows again what its line holds: the typed code was given up.
    void showCodeGivenUp();
    std::unique_ptr<qe::ILineFieldHost> mFieldHost;
    std::optional<double> mPendingSetCount;
    int mPendingSetCode = 0;
    bool mInCodeText = false;  // the code column's text handler is running
    // How the set's question ended the code entry under way. Either way nothing typed is left
    // to take: the set's lines replaced the line, or the line is as it was before the code.
    enum class SetEntry { None, Expanded, GivenUp } mSetEntry = SetEntry::None;
    // The options of line entry that fill a line from its code (the row and mode as now).
    qe::LineFillContext lineFillContext();
    // The automatic master is on: posted item lines are written into the item master.
    bool autoMasterOn() const;
    // The outcome of a code entry put into the grid's state and the guide; the code, if any,
    // stored last.
    void applyCodeEntry(qe::db::Field& field, const qe::CodeEntryOutcome& out);
    // The line being posted, from its table's before-post to its after-post.
    std::unique_ptr<qe::TFrmDbm::LinePosting> mPosting;
    class QTimer* mBackupTimer = nullptr;
    bool mBackupPending = false;

    // Pages and memo tabs.
    void PgcMisChanging(int leaving);
    void turnPage(int step);
    void PgcMisChange();
    void TabCtl1Changing();
    void TabCtl1Change();
    void SpTabMeiClick();
    void TblMemAfterEditOrInsert() { MarkChanged(Changed::Unsaved); }
    void DsrKenStateChange() { MarkChanged(Changed::Unsaved); }

    // Cover page.
    void CbGengo1Change();
    void EditJyuKuExit();
    void connectCoverButtons();
    void TblKenBeforePost();
    void TblKenAfterPost();
    void editMode();
    qe::db::Field& kenField(const QString& name) { return mTblKen.FieldByName(name); }
    void setDisplay(const QString& name, const QString& text);
    void focusEdit(const QString& name);
    void applyPrintTitle(const QString& title);
    void onZSyoriChange(const QString& oldValue, const QString& newValue);
    void checkTaxRowsAfterRateChange(bool rateChanged);
    void registerCodes();

    // Saving. The history row and the since-last-save state it consumed, so that a save that
    // fails can put both back.
    struct SaveLogEntry {
        double saveDate = 0;
        bool kenEdit = false, meiEdit = false, prtMis = false;
        QString prtRepName, prtTaName;
    };
    SaveLogEntry WriteSaveLog();
    void UndoSaveLog(const SaveLogEntry& entry);
    SaveResult writeEstimateTo(const QString& target, bool saveAs);
    // Before a save: names the texts the file cannot hold whole and asks whether to write
    // them as "?"; false (after saying nothing was saved) when the answer is No.
    bool confirmUnfitTexts(const std::vector<qe::UnfitEstimateText>& unfit);
    // After a save: the texts take the form the file gives back.
    void showSavedTexts(qe::EstimateTexts& texts);
    // What the cover calls a header field.
    QString coverCaption(const QString& field);
    void postPendingRows();
    void postHeaderAndLine();
    bool readOnlyFile(const QString& fileName) const;

    std::optional<int> mShownKouNo;  // beside LKouNo, never read back from its text
    bool mSaveFlg = false;
    bool mEditKenFlg = false;
    bool mEditMeiFlg = false;
    const QString mMisNo;  // the key the data module opened for the estimate
    qe::db::Table mTblKen, mTblKbn, mTblMei, mTblMem, mTblMLog;
    QMdiSubWindow* mSubWindow = nullptr;
    QSplitter* mSplitter1 = nullptr;
    int mTreeWidth = 0;  // the tree's width when it was last hidden
    std::map<QString, qe::TDBEdit*> mEdits;
    std::map<QString, QLineEdit*> mDisplays;
    // Cover controls sized from the page's font: room for `chars` digits and for every text
    // the control can show.
    struct CoverWidth {
        QWidget* widget;
        int chars;
        QStringList texts;
    };
    std::vector<CoverWidth> mCoverWidths;
    void sizeCoverControls();
    QStringList mMemoTitles;
    std::vector<std::unique_ptr<qe::ITreeNode>> mTreeNodes;
    int mCurrentPage = 0;
    qe::db::TableModel* mMeiModel = nullptr;
    std::map<QString, QAction*> mMenuItems;
    std::set<QString> mWiredItems;
    std::map<QString, std::function<void()>> mHandlers;
    void wireCommands();
    std::map<QString, QString> mLabels;  // field -> display label
    double mGridDpi = 0;
    // Row-number colours per line kind from the settings (fMCol, fMBold, fMBCol).
    struct RowColors {
        int32_t font = 0, back = 0;
        bool fontSet = false, backSet = false, bold = false;
    };
    std::vector<RowColors> mRowColors;
    void loadRowColors();
    void setDesignedColumns();
    void rowNumberColors(qe::GridColumn& column) const;
    int mSkipDepth = 0;
    int mPatItem = 0;  // the checked item of MnMeiPat
    int mCurrentMemoTab = 0;
    bool mClosing = false;
    bool mPageChecked = false;  // the page being left was checked before the page turned
    QPointer<QWidget> mKeyboardAt;  // the widget of this window that had the keyboard last
    bool mKeyboardInGrid = false;
    QPointer<QWidget> mEnteredOnReturn;  // sent on to by a rule, until the keyboard is there
};

// The estimate window created or activated last; nullptr when none is open.
extern TFrmMis* FrmMis;
