// The amount chart of a material summary: a pie of the material groups and expense classes
// and the material against the other costs as stacked bars, with print and copy.
#pragma once
#include <QDialog>

#include "data/ZaiChart.h"

class QAction;
class QChart;
class QChartView;
class QGraphicsItem;
class QToolBar;

class TFrmChr : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmChr(const qe::ZaiChartData& data, QWidget* owner = nullptr);  // FormCreate

    void b3DClick();  // the pie with depth, or flat
    bool Pie3D() const { return m3D; }
    void bTitleClick();
    void Button1Click();  // the legend moves on: left, right, top, bottom
    void bLegendClick();
    void bMarkClick();
    void bPrintClick();
    void bCopyClick();

    QChartView *Chart1 = nullptr, *Chart2 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QAction *b3D = nullptr, *bTitle = nullptr, *Button1 = nullptr, *bLegend = nullptr,
            *bMark = nullptr, *bPrint = nullptr, *bCopy = nullptr, *bClose = nullptr;

  private:
    void applyPieLook();

    QGraphicsItem* mDepth = nullptr;  // the pie with depth, painted over the flat one's place
    int mLegendAt = 0;
    bool m3D = true;
    bool mMarks = true;
};
