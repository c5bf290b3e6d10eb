// The purchase-order export "発注書ﾃｷｽﾄ出力": the item rows of the material summary with header
// items of the estimate and of the own company, as text, CSV or an HTML page, or in a mail.
// The estimate export's lists and their editing, with item numbers as keys.
#pragma once
#include "editor/QEExp.h"
#include "store/QEExpHat_Write.h"

class TFrmExp2 : public TFrmExp {
    Q_OBJECT
  public:
    // The lists of items, both chosen lists empty, then "ExpHat30.dat". grid is the summary
    // as the window shows it.
    TFrmExp2(QWidget* owner, qe::IEstimateContext& estimate, qe::CoverTexts cover,
             qe::ZaiGridView grid);

    // Mode 1 reads "ExpHat30.dat" into the dialog, mode 0 writes it.
    void InOutSettings(int16_t mode);
    // Save dialog, the file, the settings; the dialog closes.
    void BtnOkClick() override;
    // The export text (the HTML page for kind 2) in the body, or a mail with the subject only
    // that leaves the dialog open.
    void BtnMailClick() override;

  private:
    qe::TPurchaseOrderExport exporter() const;
    qe::ZaiGridView mGrid;
};
