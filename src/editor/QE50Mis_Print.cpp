// The estimate window's print command: the print dialog reaches the window through a seam.
#include "data/QETbl.h"
#include "editor/QE50Mis.h"
#include "print/QEPg1.h"
#include "widgets/Choosers.h"

namespace {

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
    void ShowDatePanels() override { mWindow.ShowDatePanels(); }
    void RequestOverflowEditor() override { overflow = true; }

    bool overflow = false;

  private:
    TFrmMis& mWindow;
};

}  // namespace

void TFrmMis::PrintSetup1Click() {
    postHeaderAndLine();
    if (CheckKoujiGoukei()) return;
    MisPrintWindow seam(*this);
    {
        qe::TFrmPg1 dialog(*qe::FrmDbm, seam, std::nullopt, this);
        qe::RunModal(dialog);
    }
    if (seam.overflow) MnPrtOverClick();
}
