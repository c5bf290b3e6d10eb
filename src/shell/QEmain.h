// The main window: the multiple-document frame that owns the estimate windows, the menus,
// the five tool bars, the status bar and the process-wide settings loaded at creation.
#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "shell/GuideWindow.h"
#include "shell/ShellDataModule.h"

class QMdiArea;
class QMdiSubWindow;
class QLabel;
class TFrmMis;
namespace qe::db {
class Table;
}
class QToolBar;
class QMenu;

// The one-byte settings (gSuSyo ... gTaniPer) are in data/Globals.h, gBackupDir in
// data/QETbl.h; the main window loads the settings at creation.
extern int gNewCount;
extern quint8 gPasteReady, gUndoReady;
extern QString gOffHin;  // line fields an item-master lookup must not overwrite

namespace qe {
// Bounds kept from another screen setup: when no part of r lies on any available area, r
// moves (and shrinks if it must) into the first area.
QRect OntoAvailableScreen(const QRect& r, const QList<QRect>& available);
}  // namespace qe

class TFrmMain : public QMainWindow {
  public:
    explicit TFrmMain(qe::IShellDataModule* dbm = nullptr, QWidget* parent = nullptr);
    ~TFrmMain() override;

    // Public fields other windows read and write.
    qint16 CreateSW = 1;
    qint16 TreeViewSW = 0;
    qint16 MeiPatNo = 0;
    QString gMem1Str, gMem2Str;

    QMdiArea* mdiArea() const { return mMdi; }
    qe::IShellDataModule* dataModule() const { return mDbm; }

    // A menu item or tool button by its name ("New1", "SpSave"); nullptr when unknown.
    QAction* action(const QString& name) const;
    // Connects a command of a later unit and enables its item; errors go to the one box.
    QAction* Wire(const QString& name, std::function<void()> handler);
    // The item has a command (Wire); only such items are ever enabled by an estimate window.
    // A tool button that forwards to the estimate window counts as wired only while the current
    // window's item has a command.
    bool Wired(const QString& name) const;
    // The estimate window's menu item a tool button forwards to; empty when it forwards nothing.
    QString ForwardTarget(const QString& name) const;
    // With an estimate window: the buttons that need one, each as far as it has a command.
    void EstimateButtonsOn();

    // Line-grid layouts of the current estimate window FrmMis (QEmain_Grid.cpp).
    void LoadGridIniData(const QString& myFileName, int myPHyo);
    bool CreateMeiGrid(int myPHyo);
    void SaveGridData(int myPHyo);
    void FixGridData500();
    // The estimate window's own menus join the menu bar while it is the active child.
    void MergeMenus(TFrmMis* window);

    // Status bar StBar1: panel 0 input help, 1 key help, 2 auto master, 3 labour factor,
    // 4 progress of long exports.
    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const;
    QWidget* StBar1() const;

    // The open routine of the estimate files (file name, mode), set by the file commands.
    void setOpenRoutine(std::function<void(const QString&, int)> routine) {
        mOpenRoutine = std::move(routine);
    }
    void setGuideFactory(int guide, qe::GuideFactory factory);

    // File commands (QEmain_Open.cpp, QEmain_New.cpp). WireFileCommands connects them to the
    // menus and tool buttons, installs the estimate windows' host and the open routine.
    QString OpenDialog1FileName;  // the file the open routine opens
    void WireFileCommands();
    // The list commands of the other reports (cost detail, material summary, purchase order).
    void WireReportLists();
    void Open1Click();
    // Opens OpenDialog1FileName (mode 0 ordinary, 1 command line, 2 as a copy); the new
    // window, or nullptr when nothing was opened.
    TFrmMis* OpenEstimateFile(int mode);
    void SetCreateDate(qe::db::Table& myTblKen);
    bool SetRekiKubun(qe::db::Table& myTblKen);
    int CheckRekiKubun();  // on the current row of the data module's TblKen
    void New1Click();
    TFrmMis* CopyQevoFile(const QString& myFileName, const QString& srcCaption,
                          const QString& newCaption);
    void KurikosiQevoFile(const QString& myFileName, const QString& srcCaption, qint16 DeleteSW);
    // The estimate window's "見積書を複製(&F)" and "請求繰越処理(&I)...".
    void MnCopy2Click(TFrmMis& window);
    void MnKuriClick(TFrmMis& window);
    // "一覧表で開く(&I)..." and "バックアップファイルから復元(&B)...": the estimate browser,
    // then the files it gives back opened one by one (QEmain_Browser.cpp).
    void Open2Click();
    void B1Click();

    void SpBtnInit();
    void DisplayKakeKu();
    bool CreateGide1();
    bool CreateGide2();
    static bool CheckFileName(const QString& myFileName);
    static bool SHCopyFile(QWidget* hParent, const QStringList& nameFrom, const QString& nameTo);
    static bool SHRenameFile(QWidget* hParent, const QString& nameFrom, const QString& nameTo);
    static bool SHDeleteFile(QWidget* hParent, const QStringList& nameFrom);
    int QEVOSendMail2(const QStringList& myMailText, const QString& mySubject, int myMailType,
                      const QString& myFile);

    // Deletes the backups "~=*.tq9" in dir older than fBkDay days (10 when not above 0),
    // counted from today's midnight; a file made today is never deleted.
    static void DeleteOldBackups(const QString& dir, int fBkDay, const QDate& today);

    // Tool bars in band order with their row breaks, as written at close.
    struct BandLayout {
        std::array<int, 5> name{};  // 1..5: the tool bar of the band
        std::array<bool, 5> brk{}, visible{};
        std::array<int, 5> width{};
    };
    BandLayout currentBands() const;
    void applyBands(const BandLayout& layout);
    bool captionsShown() const;

    // Commands of the view, tools and help menus.
    void ToolBarItemClick(int position);
    void CaptionsClick();
    void StatusBarClick();
    void ResetLayoutClick();
    void AutoGuideClick();
    void GuideItemClick(int guide);
    // An estimate window opens: the guides are made the first time and shown, unless they
    // show themselves (automatic guides), when they are new or went with the last window.
    void BringGuides();
    // The last estimate window has closed: the guides go with it.
    void HideGuides();
    void About1Click();
    void S1Click();
    void MnMIndex1Click();
    void C1Click();
    void N2Click();
    void SiblingClick(const QString& program);
    void SearchforHelpOn1Click();
    void N16Click();

    static const std::vector<qe::MasterIndex>& MasterIndexes();

    // The master editors of "マスタ登録(&N)" and the choosers the estimate window takes
    // from them (QEmain_Masters.cpp).
    void WireMasterCommands();
    // The master lists of "帳票(&R)" (QEmain_Lists.cpp): the print dialog of the item's kind.
    void WireListCommands();
    void MnList9Click(int repKind);
    void K3Click();
    // The item-master screen on a page (masters::HinPage), and the guides after it.
    void MnHinClick(int pageIndex);
    // "明細の画像(&G)": the picture of the current line, while the lines page is in front.
    void MnImageClick();
    // "工事階層(&K)" and its tool button: the current estimate window's tree shown or hidden.
    void MnTreeClick();
    void ShowTreeState();
    // The current estimate window is the active child.
    bool EstimateInFront() const;
    bool LinePictureAvailable() const;
    // The code guide reads its list again when it shows the master numbered list, and stands
    // on the row of code when one is given.
    void ReloadGuideList(int list, std::optional<int> code = std::nullopt);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate();
    // Undoes what the window set up outside itself; its destructor and a failed creation.
    void Release();
    void WireEstimateCommands();  // QEmain_Commands.cpp
    void FormShow();
    // False when an estimate window refused to let go of what its field holds.
    bool FormClose();
    // What every estimate window's fields and open cell hold goes to its tables; a refusal is
    // said once, in front, and false.
    bool TakeTypedInEstimates();
    bool takeTypedIn(QMdiSubWindow* child);
    void buildMenus();
    void buildToolBars();
    void buildStatusBar();
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption,
                     const QKeySequence& shortcut = {});
    void ViewMenuShow();
    void WindowMenuShow();
    void setCaptions(bool on);
    void setLargeImages(bool large);
    void writeGuideBounds(int guide);
    bool createGuide(int guide);
    bool estimateOpen() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    qe::IShellDataModule* mDbm;
    QMdiArea* mMdi = nullptr;
    std::array<QLabel*, 5> mPanels{};
    QWidget* mStatus = nullptr;
    std::array<QToolBar*, 5> mToolBars{};   // ToolBar1 .. ToolBar5
    std::array<QToolBar*, 5> mBandOrder{};  // the tool bar of each band
    std::map<QString, QAction*> mActions;
    std::set<QString> mWired;
    std::map<QString, QString> mForwards;
    QMenu* mWindowMenu = nullptr;
    std::vector<QPointer<QAction>> mMergedMenus;
    bool mShown = false;
    bool mCaptions = false;
    bool mClosing = false;
    std::function<void(const QString&, int)> mOpenRoutine;
    std::array<qe::GuideFactory, 2> mGuideFactories;
    std::array<std::unique_ptr<qe::IGuideWindow>, 2> mGuides;
    bool mGuidesWentWithEstimates = false;
};

extern TFrmMain* FrmMain;
