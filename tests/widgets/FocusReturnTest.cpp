/*
 * Checks that a scoped guard gives the keyboard back when it is destroyed. Each test focuses a
 * widget, opens a block with the guard, moves the focus inside it and looks at the result after
 * the block. The target is the widget focused before, its parent if it was deleted, or a child
 * that took the focus meanwhile.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include "widgets/FocusReturn.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct Form {
    QWidget window;
    QLineEdit* first = new QLineEdit(&window);
    QWidget* panel = new QWidget(&window);
    QLineEdit* inner = new QLineEdit(panel);
    Form() {
        auto* v = new QVBoxLayout(&window);
        v->addWidget(first);
        v->addWidget(panel);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
    }
};

}  // namespace

TEST(FocusReturn, TheWindowAndTheFocusedWidgetGetTheKeyboardBack) {
    Form form;
    form.inner->setFocus();
    // Activation and focus changes arrive as events, so they are processed before the check.
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), form.inner);
    {
        // Declared before the other window and so destroyed after it: the focus is restored once
        // that window has gone.
        const qe::FocusReturn back;
        QWidget other;
        auto* e = new QLineEdit(&other);
        other.show();
        other.activateWindow();
        QApplication::setActiveWindow(&other);
        e->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), e);
    }
    EXPECT_EQ(QApplication::activeWindow(), &form.window);
    EXPECT_EQ(QApplication::focusWidget(), form.inner);
}

TEST(FocusReturn, AWidgetThatWentHandsOverToItsParent) {
    Form form;
    form.panel->setFocusPolicy(Qt::StrongFocus);
    form.inner->setFocus();
    QApplication::processEvents();
    {
        const qe::FocusReturn back;
        form.first->setFocus();
        // Deleting a child takes it out of its parent, so the form does not delete it again.
        delete form.inner;  // a cell editor closed while a box was up
    }
    EXPECT_EQ(QApplication::focusWidget(), form.panel);
}

// The grid had the keyboard, and its cell opened while the dialog was up: the keys go on into
// the cell, not to the grid around it.
TEST(FocusReturn, APartOfTheFocusedWidgetThatTookTheKeyboardKeepsIt) {
    Form form;
    form.panel->setFocusPolicy(Qt::StrongFocus);
    form.panel->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), form.panel);
    {
        const qe::FocusReturn back;
        // The inner field lies inside the remembered panel, so the guard leaves it alone.
        form.inner->setFocus();
        QApplication::processEvents();
    }
    EXPECT_EQ(QApplication::focusWidget(), form.inner);
}
