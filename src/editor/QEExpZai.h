// The material-summary export "材料集計表テキスト出力": the summary grid as the window shows it,
// after header items of the estimate when asked, as text, CSV, an HTML page or a workbook, or
// in a mail. The estimate export's lists, editing and settings routine over "ExpZai50.dat".
#pragma once
#include "editor/QEExp.h"
#include "store/QEExpZai_Write.h"

class TFrmExp3 : public TFrmExp {
    Q_OBJECT
  public:
    // kouLabel: the number and name of the construction item the window shows.
    TFrmExp3(QWidget* owner, qe::IEstimateContext& estimate, qe::CoverTexts cover,
             qe::ZaiGridView grid, QString kouLabel);

    // Save dialog, the writer of the kind, the settings (also after a failed writer); only the
    // text kinds close the dialog.
    void BtnOkClick() override;
    // The text in the body (commas for kinds 2 and 3), or a mail with the subject only that
    // leaves the dialog open; the settings are not saved.
    void BtnMailClick() override;

  private:
    qe::TZaiExport exporter() const;
    qe::ZaiGridView mGrid;
    QString mKouLabel;
};
