// The amount chart: its pie with depth and its flat form, switched by "3D"/"2D", and its print.
#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <gtest/gtest.h>

#include "editor/QEChart.h"
#include "platform/Choosers.h"
#include "print/PrintJob.h"
#include "support/MessageScript.h"
#include "support/QtPrint.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

ZaiChartData twoSlices() {
    ZaiChartData d;
    d.pie = {{u"電気材料"_s, Currency::fromDouble(5000)}, {u"配管材料"_s, Currency::fromDouble(4000)}};
    return d;
}

QPieSeries* pieOf(TFrmChr& c) {
    return qobject_cast<QPieSeries*>(c.Chart1->chart()->series().value(0));
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           24;
}

// The pie's extent through the plot area's centre: across on the centre row, and down the
// centre column counting the faces and the darker rim under them.
struct Extent {
    int across = 0, down = 0, rim = 0;
};

Extent measure(TFrmChr& c) {
    const QImage img = c.Chart1->grab().toImage();
    if (qEnvironmentVariableIsSet("QE_CHART_PNG"))
        img.save(qEnvironmentVariable("QE_CHART_PNG") + QString::number(c.Pie3D()) + u".png"_s);
    const QPointF mid = c.Chart1->chart()->mapToScene(c.Chart1->chart()->plotArea().center());
    // A little right of the centre: the first slice's edge runs up the centre line.
    const QPoint m = c.Chart1->mapFromScene(mid) + QPoint(5, 0);
    std::vector<QColor> faces;
    for (QPieSlice* s : pieOf(c)->slices()) faces.push_back(s->brush().color());
    auto isFace = [&](QColor px) {
        for (QColor f : faces)
            if (near(px, f)) return true;
        return false;
    };
    auto isRim = [&](QColor px) {
        for (QColor f : faces)
            if (px.value() < f.value() - 20 && std::abs(px.hueF() - f.hueF()) < 0.08 &&
                px.saturation() > 40)
                return true;
        return false;
    };
    Extent e;
    for (int x = 0; x < img.width(); ++x)
        if (isFace(img.pixelColor(x, m.y()))) ++e.across;
    for (int y = 0; y < img.height(); ++y) {
        const QColor px = img.pixelColor(m.x(), y);
        if (isFace(px)) ++e.down;
        if (isRim(px)) ++e.rim;
    }
    return e;
}

}  // namespace

TEST(AmountChart, ThePieHasDepthUntil2DFlattensItAndTheSwitchBringsItBack) {
    TFrmChr chart(twoSlices());
    chart.resize(760, 560);
    chart.show();
    QApplication::processEvents();
    QPieSeries* pie = pieOf(chart);
    ASSERT_NE(pie, nullptr);

    // The Part's start: three-dimensional, the button offering the flat view.
    EXPECT_TRUE(chart.Pie3D());
    EXPECT_EQ(chart.b3D->text(), u"2D(&D)"_s);
    EXPECT_TRUE(chart.b3D->isVisible());
    const Extent deep = measure(chart);
    ASSERT_GT(deep.across, 100);
    EXPECT_LT(deep.down, deep.across * 8 / 10) << "the face is seen at an angle";
    EXPECT_GT(deep.rim, 3) << "the rim shows under the near half";
    // Both views keep one legend entry per slice.
    for (QLegendMarker* m : chart.Chart1->chart()->legend()->markers(pie))
        EXPECT_TRUE(m->isVisible());

    chart.b3DClick();
    QApplication::processEvents();
    EXPECT_EQ(chart.b3D->text(), u"3D(&D)"_s);
    const Extent flat = measure(chart);
    EXPECT_NEAR(flat.down, flat.across, flat.across / 20) << "a flat pie is round";
    EXPECT_EQ(flat.rim, 0);
    for (QLegendMarker* m : chart.Chart1->chart()->legend()->markers(pie))
        EXPECT_TRUE(m->isVisible());

    chart.b3DClick();
    QApplication::processEvents();
    EXPECT_EQ(chart.b3D->text(), u"2D(&D)"_s);
    EXPECT_LT(measure(chart).down, deep.across * 8 / 10);
}

TEST(AmountChart, TheMarksSwitchReachesTheFlatAndTheDeepPie) {
    TFrmChr chart(twoSlices());
    QPieSeries* pie = pieOf(chart);
    ASSERT_NE(pie, nullptr);
    chart.bMarkClick();  // marks off while deep
    EXPECT_EQ(chart.bMark->text(), u"ﾏｰｶｰ有り(&M)"_s);
    chart.b3DClick();  // flat: still off
    for (QPieSlice* s : pie->slices()) EXPECT_FALSE(s->isLabelVisible());
    chart.bMarkClick();
    for (QPieSlice* s : pie->slices()) EXPECT_TRUE(s->isLabelVisible());
    chart.b3DClick();  // deep again: the flat pie's own marks go with it
    EXPECT_FALSE(pie->isVisible());
}

// The chart's print counts as done only when the printing system takes it: a refusal is said,
// naming the printer; a job taken says nothing.
TEST(AmountChart, APrintThePrintingSystemRefusesIsSaidNamingThePrinter) {
    const ChoosersScope seams;
    const QTemporaryDir dir;
    choosers().runModal = AnswerDialogs<QPrintDialog>([&](QPrintDialog& d) {
        QPrinter& p = *d.printer();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(dir.filePath(u"chart.pdf"_s));
        p.printEngine()->setProperty(QPrintEngine::PPK_PrinterName, u"事務所"_s);
        return QDialog::Accepted;
    });
    JobAnswer answer = JobAnswer::Refused;
    QStringList jobs;
    printingSystem().submit = [&](const SpooledJob& job) {
        jobs << job.printer;
        return answer;
    };
    TFrmChr chart(twoSlices());
    MessageScript messages;
    chart.bPrintClick();
    EXPECT_EQ(messages.texts(),
              QStringList{
                  u"\r\nプリンタ \"事務所\" が印刷を受け付けませんでした。印刷されていません。"_s});
    answer = JobAnswer::Accepted;
    chart.bPrintClick();
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(jobs, (QStringList{u"事務所"_s, u"事務所"_s}));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(u"chart.pdf"_s)));
}

}  // namespace qe::test
