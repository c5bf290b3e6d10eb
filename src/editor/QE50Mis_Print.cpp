// The estimate window's print commands: the print dialog reaches the window through a seam.
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include "data/QETbl.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "printui/QEPg1.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Opens the print dialog for the estimate window and carries its requests back through a small
// adapter. Each command that opens the dialog first posts the pending header and line, then builds
// the adapter on the stack and runs the dialog modally. Reports printed meanwhile mark the
// estimate unsaved and leave their layout names in the window, where the next save logs and clears
// them.
class MisPrintWindow : public qe::IPrintWindow {
  public:
    explicit MisPrintWindow(TFrmMis& w) : mWindow(w) {}
    qe::IEstimateContext& Estimate() override { return mWindow; }
    QString Caption() const override { return mWindow.Caption(); }
    bool MaterialPageShown() const override {
        return mWindow.PgcMis && mWindow.Tbs4 && mWindow.PgcMis->currentWidget() == mWindow.Tbs4;
    }
    void ReportPrinted(const QString& layoutFileName) override {
        mWindow.MarkChanged(TFrmMis::Changed::Unsaved);
        mWindow.PrtMisFlg = true;
        mWindow.PrtRepName = layoutFileName;
    }
    void OtherReportPrinted(const QString& layoutFileName) override {
        mWindow.MarkChanged(TFrmMis::Changed::Unsaved);
        mWindow.PrtTaName = layoutFileName;
    }
    QString SupplierChoice() const override {
        return mWindow.SupplierChosen() ? mWindow.CbHat->currentText() : QString();
    }
    void ShowDatePanels() override { mWindow.ShowDatePanels(); }
    // Only noted here; PrintSetup1Click reads the flag once its dialog is gone.
    void RequestOverflowEditor() override { overflow = true; }

    bool overflow = false;

  private:
    TFrmMis& mWindow;
};

}  // namespace

void TFrmMis::PrintSetup1Click() {
    postHeaderAndLine();
    if (CheckKoujiGoukei()) return;
    // Declared outside the block so that the flag outlives the dialog, which is destroyed before
    // MnPrtOverClick runs.
    MisPrintWindow seam(*this);
    {
        qe::TFrmPg1 dialog(*qe::FrmDbm, seam, std::nullopt, this);
        qe::RunModal(dialog);
    }
    if (seam.overflow) MnPrtOverClick();
}

bool TFrmMis::SupplierChosen() const {
    // Index 0 counts as no supplier, just like -1 for an empty selection.
    return CbHat && CbHat->currentIndex() > 0;
}

void TFrmMis::PrintReportClick(qe::ReportKind kind) {
    postHeaderAndLine();
    // The total check can stop only a cost report, and a missing supplier only an order.
    if (kind == qe::ReportKind::Cost && CheckKoujiGoukei()) return;
    if (kind == qe::ReportKind::Order && !SupplierChosen()) return;
    MisPrintWindow seam(*this);
    qe::TFrmPg1 dialog(*qe::FrmDbm, seam, kind, this);
    if (kind == qe::ReportKind::Order) dialog.DisableColourOptions();
    qe::RunModal(dialog);
}

void TFrmMis::BtnPrt1Click() {
    postHeaderAndLine();
    MisPrintWindow seam(*this);
    qe::TFrmPg1 dialog(*qe::FrmDbm, seam, qe::ReportKind::Material, this);
    dialog.DisableColourOptions();
    qe::RunModal(dialog);
}

void TFrmMis::BtPrtHatClick() {
    if (!SupplierChosen()) return;
    qe::misHost().EnableAction(u"MnLstHat"_s, true);
    qe::misHost().TriggerAction(u"MnLstHat"_s);
}

void TFrmMis::MnLstZaiClick() {
    // Showing the page builds the summary when it is empty.
    if (PgcMis->currentWidget() != Tbs4) {
        PgcMis->setCurrentWidget(Tbs4);
    } else {
        // A table without rows, an unset first cell and a blank one all count as an empty summary.
        const QTableWidgetItem* first = StrGrd1->rowCount() > 0 ? StrGrd1->item(0, 0) : nullptr;
        if (!first || first->text().isEmpty()) BtnSyukeiClick();
    }
    // Tbs4 is current on both paths, so MaterialPageShown answers true to the dialog.
    BtnPrt1Click();
}
