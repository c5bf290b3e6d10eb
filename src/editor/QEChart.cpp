#include "editor/QEChart.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

#include "editor/MisHost.h"
#include "platform/FloatFormat.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

const Qt::Alignment kLegendPlaces[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop,
                                       Qt::AlignBottom};

QString sliceMark(const ZaiChartSlice& s, Currency total) {
    const double pct = total == Currency() ? 0 : s.value.toDouble() / total.toDouble() * 100;
    return s.label + u' ' + FormatFloat(u"##0.# %", pct);
}

// A horizontal bar shaded as a cylinder lying along it: dark at the rims, lit just above the
// middle, whatever the bar's size.
QBrush cylinder(const QColor& color) {
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0.0, color.darker(170));
    g.setColorAt(0.35, color.lighter(150));
    g.setColorAt(0.5, color);
    g.setColorAt(1.0, color.darker(200));
    return QBrush(g);
}

}  // namespace

TFrmChr::TFrmChr(const ZaiChartData& data, QWidget* owner) : QDialog(owner) {
    setObjectName(u"FrmChr"_s);
    setWindowTitle(u"グラフ表示"_s);
    resize(760, 560);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [this](const QString& name, const QString& caption, void (TFrmChr::*slot)()) {
        QAction* a = ToolBar1->addAction(caption);
        a->setObjectName(name);
        if (slot) connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Qt Charts draws flat: the three-dimensional switch has nothing to switch.
    b3D = add(u"b3D"_s, u"3D(&D)"_s, nullptr);
    b3D->setVisible(false);
    bTitle = add(u"bTitle"_s, u"ﾀｲﾄﾙ無し(&T)"_s, &TFrmChr::bTitleClick);
    Button1 = add(u"Button1"_s, u"凡例位置(&I)"_s, &TFrmChr::Button1Click);
    bLegend = add(u"bLegend"_s, u"凡例無し(&H)"_s, &TFrmChr::bLegendClick);
    bMark = add(u"bMark"_s, u"ﾏｰｶｰ無し(&M)"_s, &TFrmChr::bMarkClick);
    bPrint = add(u"bPrint"_s, u"印刷(&P)..."_s, &TFrmChr::bPrintClick);
    bCopy = add(u"bCopy"_s, u"ｺﾋﾟｰ(&B)"_s, &TFrmChr::bCopyClick);
    bClose = add(u"bClose"_s, u"閉じる(&C)"_s, nullptr);
    connect(bClose, &QAction::triggered, this, &QDialog::reject);

    Currency total;
    for (const ZaiChartSlice& s : data.pie) total += s.value;
    auto* pie = new QPieSeries;
    pie->setObjectName(u"Series1"_s);
    for (const ZaiChartSlice& s : data.pie) {
        QPieSlice* slice = pie->append(sliceMark(s, total), s.value.toDouble());
        slice->setLabelVisible(true);
    }
    auto* chart = new QChart;
    chart->addSeries(pie);
    chart->setTitle(u"金額集計グラフ"_s);
    QFont titleFont(u"IPAPMincho"_s);
    titleFont.setPixelSize(16);
    chart->setTitleFont(titleFont);
    chart->legend()->setAlignment(kLegendPlaces[0]);
    chart->setBackgroundRoundness(0);
    // The legend names each slice with its amount and share; the marks keep the share only.
    const QList<QLegendMarker*> markers = chart->legend()->markers(pie);
    for (int i = 0; i < markers.size() && i < int(data.pie.size()); ++i)
        markers[i]->setLabel(ZaiChartLegend(data.pie[size_t(i)], total));
    Chart1 = new QChartView(chart, this);
    Chart1->setObjectName(u"Chart1"_s);
    Chart1->setRenderHint(QPainter::Antialiasing);

    auto* bars = new QHorizontalStackedBarSeries;
    bars->setBarWidth(1.0);
    if (data.bars) {
        auto* material = new QBarSet(data.materialLabel);
        material->setObjectName(u"Series2"_s);
        *material << data.material.toDouble();
        material->setColor(Qt::red);
        material->setBrush(cylinder(Qt::red));
        auto* expense = new QBarSet(data.expenseLabel);
        expense->setObjectName(u"Series3"_s);
        *expense << data.expense.toDouble();
        expense->setColor(QColor(0, 128, 0));
        expense->setBrush(cylinder(QColor(0, 128, 0)));
        bars->append(material);
        bars->append(expense);
    }
    auto* barChart = new QChart;
    barChart->addSeries(bars);
    // The bars carry no axes; their legend names the two shares.
    barChart->legend()->setAlignment(Qt::AlignBottom);
    barChart->legend()->setVisible(data.bars);
    barChart->setBackgroundRoundness(0);
    barChart->setMargins(QMargins(4, 0, 4, 0));
    Chart2 = new QChartView(barChart, this);
    Chart2->setObjectName(u"Chart2"_s);
    Chart2->setFixedHeight(110);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(ToolBar1);
    v->addWidget(Chart1, 1);
    v->addWidget(Chart2);
}

void TFrmChr::bTitleClick() {
    QChart* c = Chart1->chart();
    const bool shown = !c->title().isEmpty();
    c->setTitle(shown ? QString() : u"金額集計グラフ"_s);
    bTitle->setText(shown ? u"ﾀｲﾄﾙ有り(&T)"_s : u"ﾀｲﾄﾙ無し(&T)"_s);
}

void TFrmChr::Button1Click() {
    mLegendAt = (mLegendAt + 1) % 4;
    Chart1->chart()->legend()->setAlignment(kLegendPlaces[mLegendAt]);
}

void TFrmChr::bLegendClick() {
    QLegend* l = Chart1->chart()->legend();
    const bool shown = l->isVisible();
    l->setVisible(!shown);
    bLegend->setText(shown ? u"凡例有り(&H)"_s : u"凡例無し(&H)"_s);
}

void TFrmChr::bMarkClick() {
    const bool shown = bMark->text() == u"ﾏｰｶｰ無し(&M)"_s;
    for (QAbstractSeries* s : Chart1->chart()->series())
        if (auto* pie = qobject_cast<QPieSeries*>(s)) pie->setLabelsVisible(!shown);
    bMark->setText(shown ? u"ﾏｰｶｰ有り(&M)"_s : u"ﾏｰｶｰ無し(&M)"_s);
}

void TFrmChr::bPrintClick() {
    hide();
    QPrinter printer;
    QPrintDialog dialog(&printer, parentWidget());
    dialog.setMinMax(0, 0);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    printer.setCopyCount(1);
    if (qe::RunModal(dialog) == QDialog::Accepted) {
        QPainter p(&printer);
        const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
        Chart1->render(&p, QRectF(0, 0, page.width() - 1, page.height() - 1));
    }
    show();
}

void TFrmChr::bCopyClick() {
    QApplication::clipboard()->setPixmap(Chart1->grab());
}
