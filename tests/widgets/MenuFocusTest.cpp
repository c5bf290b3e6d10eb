#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

#include "support/UserKeys.h"
#include "widgets/Cp932Entry.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

// Counts the times a widget is told it lost the keyboard to anything but a menu.
class Leaves : public QObject {
  public:
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            ++count;
        return false;
    }
};

// A main window with a menu bar, a field under the entry rule and another edit.
struct WindowWithMenu {
    QMainWindow window;
    QLineEdit* field = new QLineEdit;
    QLineEdit* other = new QLineEdit;
    Leaves leaves;

    WindowWithMenu() {
        QMenu* edit = window.menuBar()->addMenu(u"編集(&E)"_s);
        edit->addAction(u"貼り付け(&P)"_s);
        auto* central = new QWidget;
        auto* column = new QVBoxLayout(central);
        column->addWidget(field);
        column->addWidget(other);
        window.setCentralWidget(central);
        GuardCp932(field, 64);
        field->installEventFilter(&leaves);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Alt+E, then Esc: the menu closes and the menu bar keeps the keyboard.
    void toTheMenuBar() {
        pressKey(Qt::Key_E, Qt::AltModifier);
        ASSERT_TRUE(shownMenu());
        pressKey(Qt::Key_Escape);
        menuClosed(&window);
        ASSERT_EQ(QApplication::focusWidget(), window.menuBar());
    }
};

}  // namespace

// The menu bar holds the keyboard for the field it came from: the field keeps its selection and is
// not left; once the keyboard goes on to another widget instead of coming back, it is left then.
TEST(MenuFocus, AFieldIsLeftOnlyWhenTheKeyboardGoesOnFromTheMenuBar) {
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "back to the field" : "on to another edit");
        WindowWithMenu w;
        typeText(w.field, u"abcdef"_s);
        w.field->setSelection(2, 2);
        w.toTheMenuBar();
        EXPECT_EQ(w.field->selectedText(), u"cd"_s);
        EXPECT_EQ(w.leaves.count, 0);
        if (back) {
            pressKey(Qt::Key_Escape);
            EXPECT_EQ(QApplication::focusWidget(), w.field);
            EXPECT_EQ(w.field->selectedText(), u"cd"_s);
            EXPECT_EQ(w.leaves.count, 0);
        } else {
            w.other->setFocus(Qt::MouseFocusReason);
            EXPECT_EQ(w.leaves.count, 1);
            EXPECT_FALSE(w.field->hasSelectedText());
        }
    }
}

}  // namespace qe::test
