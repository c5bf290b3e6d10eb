// The screen's resolution: the widget's own screen, the primary one without a widget, and the
// device pixels on request.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "widgets/ScreenDpi.h"

using namespace qe;

TEST(ScreenDpi, ReadsTheScreenAWidgetShowsOn) {
    QWidget w;
    const QScreen* s = QGuiApplication::primaryScreen();
    ASSERT_NE(s, nullptr);
    struct Case {
        const QWidget* on;
        bool devicePixels;
        double expected;
    };
    const Case cases[] = {
        {nullptr, false, s->logicalDotsPerInch()},
        {&w, false, w.screen()->logicalDotsPerInch()},
        {&w, true, w.screen()->logicalDotsPerInch() * w.screen()->devicePixelRatio()},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ScreenDpi(c.on, c.devicePixels), c.expected);
        EXPECT_GT(ScreenDpi(c.on, c.devicePixels), 0.0);
    }
}
