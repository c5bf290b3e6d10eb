/*
 * Shows a material summary as a pie in Chart1 and as one stacked bar in Chart2, with a toolbar to
 * change, print and copy the pie. The constructor builds both charts from ZaiChartData and lays a
 * PieDepth item over the pie's place; the flat QPieSeries stays the source of values, colours and
 * labels for both looks. The toolbar handlers flip m3D or mMarks and call applyPieLook, which
 * decides which of the two pies is seen and which one draws the marks. Title and legend are
 * changed directly on the chart.
 */
#include "editor/QEChart.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsObject>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

#include "editor/MisHost.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "print/PrintJob.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// mLegendAt indexes this list and Button1Click steps through it; the constructor starts with the
// first entry, which matches mLegendAt = 0.
const Qt::Alignment kLegendPlaces[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop,
                                       Qt::AlignBottom};

// The share in percent, so 25 of a total of 200 gives 12.5. A total of 0 would mean a division by
// zero, and each share is then shown as 0.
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

// The pie seen from above at 45 degrees with its rim showing below the near half, since the
// chart library draws pies flat only. It takes the flat pie's place, order, start, colours and
// marks, so that switching between the two changes nothing but the depth.
class PieDepth : public QGraphicsObject {
  public:
    PieDepth(QChart* chart, QPieSeries* pie) : QGraphicsObject(chart), mChart(chart), mPie(pie) {
        // The item is a child of the chart, which owns it and gives it its coordinates; the high z
        // value puts it over the chart's own items. A change of the plot area moves the pie and
        // may come with a new chart size, on which boundingRect depends, hence
        // prepareGeometryChange before the repaint.
        setZValue(100);
        connect(chart, &QChart::plotAreaChanged, this, [this] {
            prepareGeometryChange();
            update();
        });
    }
    void setMarks(bool on) {
        mMarks = on;
        update();
    }
    QRectF boundingRect() const override { return QRectF(QPointF(), mChart->size()); }

    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        double total = 0;
        // Negative values count as 0 here and in the spans below, so the spans still add up to the
        // whole pie. With nothing above 0 there is nothing to draw and no division by zero.
        for (QPieSlice* s : mPie->slices()) total += std::max(0.0, s->value());
        if (total <= 0) return;
        const QRectF area = mChart->plotArea();
        // A radius of 100 gives a half-height of about 70.7 and a rim of 12; the rim is at least 3
        // so that a small pie still shows its depth. The centre moves up by half the rim, which
        // keeps face and rim together in the middle of the plot area.
        const double r = std::min(area.width(), area.height()) / 2 * mPie->pieSize();
        const double ry = r * std::sin(M_PI / 4);
        const double depth = std::max(3.0, r * 0.12);
        const QPointF c = area.center() - QPointF(0, depth / 2);
        const QRectF top(c.x() - r, c.y() - ry, 2 * r, 2 * ry);
        const QRectF rim = top.translated(0, depth);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setClipRect(boundingRect());
        // Painter angles: degrees counter-clockwise from three o'clock; the pie's run clockwise
        // from twelve.
        struct Piece {
            QPieSlice* slice;
            double from, span;
        };
        std::vector<Piece> pieces;
        // Turns the pie's angles into the painter's. With a start of 0 the first slice begins at
        // 90, twelve o'clock, so a first quarter covers 0 to 90 and the next one -90 to 0. The
        // member from is the clockwise end of a slice and can be negative.
        double at = 90 - mPie->pieStartAngle();
        const double whole = mPie->pieEndAngle() - mPie->pieStartAngle();
        for (QPieSlice* s : mPie->slices()) {
            const double span = std::max(0.0, s->value()) / total * whole;
            pieces.push_back({s, at - span, span});
            at -= span;
        }
        // The rim of the near half first (painter angles 180 to 360), the faces over it.
        for (const Piece& piece : pieces)
            for (int turn = -2; turn <= 1; ++turn) {
                // Slices of a full pie from twelve reach down to -270, so the near half is tried
                // at several turns. A first slice of 75 % covers -180 to 90: turn -1 cuts it to
                // -180 to 0, the whole front, and the other turns leave nothing.
                const double lo = std::max(piece.from, 180.0 + 360 * turn);
                const double hi = std::min(piece.from + piece.span, 360.0 + 360 * turn);
                if (hi <= lo) continue;
                QPainterPath wall;
                // Along the upper ellipse, then back along the lower one; the negative sweep keeps
                // the outline from crossing itself. arcTo and closeSubpath add the two upright
                // edges.
                wall.arcMoveTo(top, lo);
                wall.arcTo(top, lo, hi - lo);
                wall.arcTo(rim, hi, -(hi - lo));
                wall.closeSubpath();
                const QColor face = piece.slice->brush().color();
                // The gradient spans the whole rim and not the single piece, so neighbouring walls
                // appear under one light.
                QLinearGradient shade(rim.left(), 0, rim.right(), 0);
                shade.setColorAt(0, face.darker(190));
                shade.setColorAt(0.4, face.darker(130));
                shade.setColorAt(1, face.darker(190));
                p->setPen(QPen(face.darker(220), 0.5));
                p->setBrush(shade);
                p->drawPath(wall);
            }
        for (const Piece& piece : pieces) {
            // The path starts at the centre, so arcTo first draws a straight edge out to the arc
            // and the closed shape is a wedge.
            QPainterPath slice(c);
            slice.arcTo(top, piece.from, piece.span);
            slice.closeSubpath();
            p->setPen(piece.slice->pen());
            p->setBrush(piece.slice->brush());
            p->drawPath(slice);
        }
        // The marks come last so that no face covers an arm or a text.
        if (mMarks)
            for (const Piece& piece : pieces) drawMark(*p, piece.slice, piece.from + piece.span / 2,
                                                       c, r, ry, depth);
        p->restore();
    }

  private:
    // A mark outside the rim at the slice's middle, joined to it by a short arm.
    static void drawMark(QPainter& p, QPieSlice* s, double degrees, QPointF c, double r,
                         double ry, double depth) {
        if (s->label().isEmpty()) return;
        const double rad = degrees * M_PI / 180;
        const double cx = std::cos(rad), sy = std::sin(rad);
        // On the near half the outer edge is the foot of the rim, so the arm starts lower by the
        // depth there. The sine is subtracted because painter angles turn counter-clockwise while
        // y grows downwards.
        const double drop = sy < 0 ? depth : 0;
        const QPointF from(c.x() + r * cx, c.y() - ry * sy + drop);
        const double arm = std::max(10.0, r * 0.15);
        const QPointF bend(c.x() + (r + arm) * cx, c.y() - (ry + arm) * sy + drop);
        // Text stands to the right of the elbow for slices on the right half and to its left for
        // the others, so it runs away from the pie.
        const bool right = cx >= 0;
        const QPointF end = bend + QPointF(right ? 6 : -6, 0);
        p.setPen(QPen(s->labelColor(), 1));
        p.drawPolyline(QPolygonF{from, bend, end});
        p.setFont(s->labelFont());
        const QFontMetricsF fm(s->labelFont());
        const double w = fm.horizontalAdvance(s->label()) + 2;
        const QRectF box(right ? end.x() + 2 : end.x() - 2 - w, end.y() - fm.height() / 2, w,
                         fm.height());
        p.drawText(box, Qt::AlignVCenter | (right ? Qt::AlignLeft : Qt::AlignRight), s->label());
    }

    QChart* mChart;
    QPieSeries* mPie;
    bool mMarks = true;
};

}  // namespace

TFrmChr::TFrmChr(const ZaiChartData& data, QWidget* owner) : QDialog(owner) {
    setObjectName(u"FrmChr"_s);
    setWindowTitle(u"グラフ表示"_s);
    resize(760, 560);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A toggle's caption names what the next click does, so it has to start opposite to the
    // initial state: the pie begins with depth and b3D reads "2D". Close passes no slot and is
    // tied to reject below.
    auto add = [this](const QString& name, const QString& caption, void (TFrmChr::*slot)()) {
        QAction* a = ToolBar1->addAction(caption);
        a->setObjectName(name);
        if (slot) connect(a, &QAction::triggered, this, slot);
        return a;
    };
    b3D = add(u"b3D"_s, u"2D(&D)"_s, &TFrmChr::b3DClick);
    bTitle = add(u"bTitle"_s, u"ﾀｲﾄﾙ無し(&T)"_s, &TFrmChr::bTitleClick);
    Button1 = add(u"Button1"_s, u"凡例位置(&I)"_s, &TFrmChr::Button1Click);
    bLegend = add(u"bLegend"_s, u"凡例無し(&H)"_s, &TFrmChr::bLegendClick);
    bMark = add(u"bMark"_s, u"ﾏｰｶｰ無し(&M)"_s, &TFrmChr::bMarkClick);
    bPrint = add(u"bPrint"_s, u"印刷(&P)..."_s, &TFrmChr::bPrintClick);
    bCopy = add(u"bCopy"_s, u"ｺﾋﾟｰ(&B)"_s, &TFrmChr::bCopyClick);
    bClose = add(u"bClose"_s, u"閉じる(&C)"_s, nullptr);
    connect(bClose, &QAction::triggered, this, &QDialog::reject);

    Currency total;
    // The total has to be complete before the slices are added, since each mark and legend text
    // takes its share from it.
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
    // Markers and data are matched by position, which works because the slices were appended in
    // the order of data.pie. The texts go on the markers and not on the slices, whose labels serve
    // as marks.
    for (int i = 0; i < markers.size() && i < int(data.pie.size()); ++i)
        markers[i]->setLabel(ZaiChartLegend(data.pie[size_t(i)], total));
    Chart1 = new QChartView(chart, this);
    Chart1->setObjectName(u"Chart1"_s);
    Chart1->setRenderHint(QPainter::Antialiasing);
    // Has to exist before applyPieLook, which sets its visibility and marks. It keeps plain
    // pointers to the chart and the pie; the chart owns the pie through addSeries.
    mDepth = new PieDepth(chart, pie);
    applyPieLook();

    auto* bars = new QHorizontalStackedBarSeries;
    bars->setBarWidth(1.0);
    // Without bar data the series stays empty and its legend is hidden, yet Chart2 keeps its place
    // in the layout.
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

// The first pie series of the view's chart, or null when it has none.
static QPieSeries* pieOf(QChartView* view) {
    for (QAbstractSeries* s : view->chart()->series())
        if (auto* pie = qobject_cast<QPieSeries*>(s)) return pie;
    return nullptr;
}

// The flat pie is hidden while the one with depth stands in its place; its legend entries stay.
void TFrmChr::applyPieLook() {
    QPieSeries* pie = pieOf(Chart1);
    if (!pie) return;
    // Hiding a series also hides its legend markers, so they are switched on again after this
    // call, not before it. The flat pie's labels show only while it is the visible one; otherwise
    // PieDepth draws the same texts.
    pie->setVisible(!m3D);
    pie->setLabelsVisible(mMarks && !m3D);
    for (QLegendMarker* m : Chart1->chart()->legend()->markers(pie)) m->setVisible(true);
    mDepth->setVisible(m3D);
    // The cast holds because the constructor puts a PieDepth into mDepth; the class is local to
    // this unit, so the header can only name a base of it.
    static_cast<PieDepth*>(mDepth)->setMarks(mMarks);
}

void TFrmChr::b3DClick() {
    m3D = !m3D;
    b3D->setText(m3D ? u"2D(&D)"_s : u"3D(&D)"_s);
    applyPieLook();
}

void TFrmChr::bTitleClick() {
    QChart* c = Chart1->chart();
    // The title text is itself the state, empty meaning hidden, so there is no separate flag to
    // keep in step.
    const bool shown = !c->title().isEmpty();
    c->setTitle(shown ? QString() : u"金額集計グラフ"_s);
    bTitle->setText(shown ? u"ﾀｲﾄﾙ有り(&T)"_s : u"ﾀｲﾄﾙ無し(&T)"_s);
}

void TFrmChr::Button1Click() {
    // After 3 comes (3 + 1) % 4 = 0, which takes the legend from the bottom back to the left.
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
    mMarks = !mMarks;
    applyPieLook();
    bMark->setText(mMarks ? u"ﾏｰｶｰ無し(&M)"_s : u"ﾏｰｶｰ有り(&M)"_s);
}

void TFrmChr::bPrintClick() {
    hide();
    // Brings the window back on each way out, including a cancelled dialog and an exception. The
    // print dialog gets the parent as its owner because this window is hidden meanwhile.
    const ScopeExit shown([this] { show(); });
    QPrinter printer;
    QPrintDialog dialog(&printer, parentWidget());
    dialog.setMinMax(0, 0);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    printer.setCopyCount(1);
    if (qe::RunModal(dialog) != QDialog::Accepted) return;
    runGuarded([&] {
        PrinterJob job(printer);
        // A job that is not ready ends the printing with its reason before a painter is opened.
        if (!job.ready()) throw AppError(job.why());
        QPainter p;
        if (!p.begin(&printer)) return;
        const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
        // render() keeps the proportions by default, so the pie view is fitted into the printable
        // area and not stretched. The bars of Chart2 are not printed.
        Chart1->render(&p, QRectF(0, 0, page.width() - 1, page.height() - 1));
        // The painter has to end before submit, since the output is complete only then.
        p.end();
        job.submit();
    });
}

void TFrmChr::bCopyClick() {
    // The pie view as it stands on screen, with its current depth, title and legend; the bars are
    // not in it.
    QApplication::clipboard()->setPixmap(Chart1->grab());
}
