// The settings dialog "初期設定": the defaults every new estimate starts from, the line display,
// the expense classes, and the folders and report files of the INI file.
#pragma once
#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace qe {
class TFrmDbm;
}

// A fixed set of values shown as a radio group or a drop-down list.
class TDrvChoice : public QWidget {
  public:
    TDrvChoice(const QString& caption, const QStringList& items, bool list, QWidget* parent);
    int index() const;
    void setIndex(int index);
    int count() const { return int(mItems.size()); }
    QComboBox* combo() const { return mCombo; }
    QWidget* button(int index) const;

  private:
    QStringList mItems;
    QComboBox* mCombo = nullptr;
    QButtonGroup* mGroup = nullptr;
};

class TFrmDrv : public QDialog {
  public:
    // Shows the dialog modally (through the shared choosers); true when it was confirmed.
    // eraEditor is the main window's era editor; the era list is refilled after it.
    static bool Execute(QWidget* owner, qe::TFrmDbm& dbm, std::function<void()> eraEditor = {});

    TFrmDrv(qe::TFrmDbm& dbm, QWidget* parent = nullptr);
    ~TFrmDrv() override;

    // The first fault of the expense ranges 1 to 10 (start and end codes as typed).
    struct RangeFault {
        int range;   // 1 to 10
        bool atEnd;  // the end code's edit takes the focus
        QString message;
    };
    static std::optional<RangeFault> CheckExpenseRanges(const std::array<QString, 10>& starts,
                                                        const std::array<QString, 10>& ends);

    void FormShow();
    // OK: true when every step went through and the dialog may close.
    bool OkClick();
    void CancelClick();
    void CbGengoChange(int index);
    void FillEras();

    QTabWidget* Pages = nullptr;
    // Page "ドライブ"
    QLineEdit *eMstDir = nullptr, *eDatDir = nullptr, *eRepDir = nullptr, *eHbkDir = nullptr,
              *eHMstDir = nullptr;
    // Page "システム・表紙"
    QLineEdit* eZRitsu = nullptr;
    TDrvChoice *rZHasu = nullptr, *rZSyori = nullptr, *rJyun = nullptr, *rIniFName = nullptr;
    QCheckBox* cDEdit = nullptr;
    QLineEdit *eSyaCD = nullptr, *eSyaMei = nullptr;
    std::array<QLineEdit*, 3> eHyodai{};
    std::array<QLineEdit*, 2> eMemo{};
    QLineEdit *eHyoMaxCnt = nullptr, *eBkDay = nullptr;
    QComboBox* CbGengo = nullptr;
    QPushButton* BtnGengo = nullptr;
    QLabel* LbGengo = nullptr;
    // Page "明細入力"
    TDrvChoice *rKouRen = nullptr, *rTaniMd = nullptr, *rSuHa = nullptr, *rKinHa = nullptr,
               *rGSyori = nullptr, *rYusen = nullptr, *rTaniPer = nullptr;
    TDrvChoice *cSuSyo = nullptr, *cTanSyo = nullptr, *cKakeKu = nullptr;
    QLineEdit *eHaHin = nullptr, *eHaHinCD = nullptr, *eSumStr = nullptr, *eAHinCD = nullptr,
              *eAHsyCD = nullptr, *eTanStr = nullptr, *eKinStr = nullptr;
    std::array<QComboBox*, 6> cTHasu{};
    QPushButton *BtnTHasuInit = nullptr, *BtnOver = nullptr;
    // Page "経費"
    std::array<QLineEdit*, 5> eRou{};
    std::array<QLineEdit*, 14> eBunS{}, eBunE{};
    std::array<QLineEdit*, 4> eBunMei{};
    // Page "表示"
    QComboBox *cFName = nullptr, *cHinFont = nullptr, *cKenFont = nullptr, *cZaiFont = nullptr,
              *cCodeFont = nullptr;
    QSpinBox *sFSize = nullptr, *sHinFSize = nullptr;
    QComboBox *cKenFSize = nullptr, *cZaiFSize = nullptr, *cCodeFSize = nullptr;
    QListWidget* LstMei = nullptr;
    QCheckBox *cMeiBold = nullptr, *cGyoBold = nullptr;
    QPushButton *BtnMeiColor = nullptr, *BtnMeiBColor = nullptr, *BtnAColor = nullptr,
                *BtnGyoF = nullptr, *BtnGyoB = nullptr;
    std::array<QPushButton*, 3> BtnZai{}, BtnCode{};  // 背景色, ﾌｫﾝﾄ色, 選択色
    QLabel *LbZai = nullptr, *LbZaiSel = nullptr, *LbCode = nullptr, *LbCodeSel = nullptr;
    TDrvChoice* rPattern = nullptr;
    QComboBox* cMeiPat = nullptr;
    QPushButton* BtnMeiIni = nullptr;
    // Page "レポート"
    std::array<QLineEdit*, 10> eRep{};
    QPushButton* BtnRep = nullptr;
    QCheckBox* cHinUBFlg = nullptr;
    QPushButton *BtnOK = nullptr, *BtnCancel = nullptr;

    // Colours (Windows colour values) and bold flags of the nine line kinds.
    std::array<int32_t, 9> MeiColor{}, MeiBColor{};
    std::array<bool, 9> MeiBold{};
    int32_t AColor = 0, GyoFColor = 0, GyoBColor = 0;
    std::array<int32_t, 3> ZaiColors{}, CodeColors{};  // text, background, selected row
    QString OldDir, SaveDir;
    bool Confirmed = false;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<void()> mEraEditor;
    struct Bound;
    void buildDrivePage();
    void buildSystemPage();
    void buildLinePage();
    void buildExpensePage();
    void buildDisplayPage();
    void buildReportPage();
    QLineEdit* boundEdit(const QString& field, int maxLength, bool digits);
    TDrvChoice* boundChoice(const QString& field, TDrvChoice* choice, const QStringList& values,
                            int shownByDefault);
    void loadBound();
    void writeBound();
    void writePlain();
    void lookUpCompany();
    void paintSwatches();
    void pickColor(int32_t& color);
    void refreshEraLabel();
    void restoreFolder();

    qe::TFrmDbm& mDbm;
    std::vector<Bound> mBound;
};

extern TFrmDrv* FrmDrv;
