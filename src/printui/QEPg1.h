// The print dialog of the estimate reports (印刷): one of the estimate's ten layout slots,
// the report options the estimate stores, page range and copies; print, preview or an image
// file; afterwards the slot used and the print date go into the estimate, and the texts that
// did not fit are offered for editing.
#pragma once
#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "print/PrintRun.h"
#include "print/ReportSlots.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TSaNumEdit;

namespace qe {

class IEstimateContext;
class TFrmDbm;

// What the dialog needs of the estimate window beyond its tables.
class IPrintWindow {
  public:
    virtual ~IPrintWindow() = default;
    virtual IEstimateContext& Estimate() = 0;
    virtual QString Caption() const = 0;
    // The material page is shown: the dialog prints the material summary.
    virtual bool MaterialPageShown() const = 0;
    // A finished print: the window asks before closing (SaveFlg), knows it was printed
    // (PrtMisFlg) and with which layout (PrtRepName).
    virtual void ReportPrinted(const QString& layoutFileName) = 0;
    // A finished print of the other kinds: the window asks before closing and keeps the
    // layout's name (PrtTaName).
    virtual void OtherReportPrinted(const QString& layoutFileName) { (void)layoutFileName; }
    // The text of the supplier choice of the material page (code, a blank, the name).
    virtual QString SupplierChoice() const { return {}; }
    virtual void ShowDatePanels() = 0;
    // The overflow editor is to open once the dialog has closed (MnPrtOver's Tag 1).
    virtual void RequestOverflowEditor() = 0;
};

// The image-file route of every print dialog: asks for the PDF to write, proposing
// folder/name; empty when the user cancels.
QString ChooseImageFile(QWidget* parent, const QString& folder, const QString& proposed);

class TFrmPg1 : public QDialog {
  public:
    // kind: the report the caller asks for; nothing: the estimate, or the material summary
    // while the window shows its material page.
    TFrmPg1(TFrmDbm& dbm, IPrintWindow& window, std::optional<ReportKind> kind = std::nullopt,
            QWidget* parent = nullptr);
    ~TFrmPg1() override;

    ReportKind RepKind() const { return mKind; }
    // The negative-number and comment-line colours are not asked (the summary page's and
    // the purchase order's callers).
    void DisableColourOptions();

    // ---- Handlers ----
    void ListBox1Click();
    void cPNameChange(int index);
    void Button1Click();
    void Button6Click();
    void BtnDelClick();
    void BtInitClick();
    void Button2Click();
    void BtnOkClick();
    void BtnPrtClick() { BtnPreClick(true); }
    void BtnPreClick(bool printButton = false);
    void BtOver1Click();
    void cbOutClick();
    void CbFu1Click();
    void CbRemColorClick();
    void CbSoukatuClick();
    void shFu1MouseUp(QToolButton* swatch);
    void CheckReportFiles();
    void ShowPrinterPapers();

    // The slot of the list (0 to 9), -1 for none.
    int Selected() const;
    void Select(int slot);
    // The slot's base name and what was found for it.
    const ReportFileEntry& Slot(int slot) const { return mSlots[size_t(slot)]; }
    // The options as fPrtOp stores them (15 characters).
    QString PrtOp() const;

    // ---- Controls ----
    QCheckBox *cbDefault = nullptr, *cbOut = nullptr, *CbDate = nullptr, *CbGroup = nullptr,
              *CbFu1 = nullptr, *CbRemColor = nullptr, *CbRemColor2 = nullptr, *CbHin1 = nullptr,
              *CbSoukatu = nullptr, *CbSouBold = nullptr;
    QGroupBox *RbBukake1 = nullptr, *RgColor1 = nullptr, *RgRem = nullptr, *RgKou = nullptr,
              *GbSou1 = nullptr;
    QRadioButton *RbBukake0 = nullptr, *RbBukake1Item = nullptr, *RbFu1 = nullptr,
                 *RbFu2 = nullptr, *RbRemAll = nullptr, *RbRemSu = nullptr, *RgKou0 = nullptr,
                 *RgKou1 = nullptr, *RbAll1 = nullptr, *RbHani1 = nullptr;
    QToolButton *shFu1 = nullptr, *ShRemColor = nullptr;
    TSaNumEdit* EdIndent = nullptr;
    QSpinBox *EdFromPage = nullptr, *EdToPage = nullptr, *EdCopies1 = nullptr;
    QLabel *LPrtName = nullptr, *LbKami = nullptr, *LbKind = nullptr;
    QComboBox* cPName = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton *Button1 = nullptr, *Button6 = nullptr, *BtnDel = nullptr, *BtInit = nullptr,
                *Button2 = nullptr, *BtnOk = nullptr, *BtnCancel = nullptr, *BtnPrt = nullptr,
                *BtnPre = nullptr, *BtOver1 = nullptr;

  private:
    void buildControls();
    void FormCreate();
    void FormShow();
    void setSlotName(int slot, const QString& name);
    void paintList();
    void setSwatch(QToolButton* swatch, int32_t color);
    ReportOptions options() const;
    void recordPrint(int slot, const QString& layoutFileName, bool imageFile);
    void overflowCheck();

    TFrmDbm& mDbm;
    IPrintWindow& mWindow;
    ReportKind mKind = ReportKind::Estimate;
    QString mFolder;
    std::array<ReportFileEntry, 10> mSlots;
    std::array<bool, 10> myPatS1{};
    int32_t mFuColor = 0x0000FF, mRemColor = 0x800000;
};

}  // namespace qe
