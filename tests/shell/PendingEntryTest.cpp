// What is typed and not yet committed when the user goes on by the mouse or a command, in the
// program as it runs: Qt's texts in Japanese, the estimate window's shortcuts, message boxes that
// take the keyboard as a box on a display does, and clicks delivered to the window under the
// pointer.
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "FileFixture.h"
#include "editor/DBControls.h"
#include "shell/MessageBoxPresenter.h"
#include "store/Qeio8.h"
#include "support/BoxesOnScreen.h"
#include "support/UserKeys.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"

namespace qe::test {

namespace {

// The × of a document window's title bar.
void clickCloseBox(QMdiSubWindow* sub) {
    QStyleOptionTitleBar o;
    o.initFrom(sub);
    o.text = sub->windowTitle();
    o.titleBarFlags = sub->windowFlags();
    o.titleBarState = int(sub->windowState()) | int(QStyle::State_Active);
    o.subControls = QStyle::SC_All;
    const int border = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, sub);
    o.rect = QRect(border, border, sub->width() - 2 * border, height);
    const QRect box =
        sub->style()->subControlRect(QStyle::CC_TitleBar, &o, QStyle::SC_TitleBarCloseButton, sub);
    clickOn(sub, box.center());
}

QToolButton* toolButtonOf(QAction* action) {
    for (QObject* o : action->associatedObjects())
        if (auto* b = qobject_cast<QToolButton*>(o); b && b->isVisible()) return b;
    return nullptr;
}

class PendingEntryTest : public FileCommandTest {
  protected:
    void SetUp() override {
        FileCommandTest::SetUp();
        // As the program's start loads them; they stay for the rest of the test process.
        ASSERT_TRUE(loadJapaneseTranslations(*qApp));
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        FileCommandTest::TearDown();
    }
    // A field of the saved file.
    QString saved(const QString& file, int kouNo, int gyoNo, const QString& field) {
        EXPECT_EQ(ReadEstimateFileV9(file, u"SAVED"_s), 900);
        const QString text = EstimateFixture(dbm(), u"SAVED"_s, false).lineText(kouNo, gyoNo, field);
        dbm().DeleteMitsumoriFile(u"SAVED"_s);
        return text;
    }
    // The ways the user goes on from a field, each one thing the user does.
    struct Way {
        const char* name;
        std::function<void(PendingEntryTest&, TFrmMis&)> go;
    };
  public:
    static void clickTab(TFrmMis& w, int page) {
        QTabBar* tabs = w.PgcMis->tabBar();
        clickOn(tabs, tabs->tabRect(page).center());
    }
    void chooseFromMenus(const QString& title, const QString& item) {
        chooseFromMenuBar(&main(), title, item);
    }
    void clickSaveButton() {
        QToolButton* b = toolButtonOf(main().action(u"SpSave"_s));
        ASSERT_TRUE(b);
        clickOn(b);
    }
};

}  // namespace

// A value the cover refuses, then each way of going on: the refusal once, the field keeps the
// keyboard and its text, and the page change, save or close does not happen. A click on the page
// already shown goes nowhere and says nothing.
TEST_F(PendingEntryTest, ARefusedCoverValueIsSaidOnceByEveryWayOfGoingOn) {
    TFrmMis* w = OpenShown(u"cover.tq9"_s);
    ASSERT_TRUE(w);
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    const QDateTime written = QFileInfo(file).lastModified();
    const Way ways[] = {
        {"a click on the lines tab", [](PendingEntryTest&, TFrmMis& w) { clickTab(w, 1); }},
        {"a click on the summary tab", [](PendingEntryTest&, TFrmMis& w) { clickTab(w, 2); }},
        {"Ctrl+S", [](PendingEntryTest&, TFrmMis&) { pressKey(Qt::Key_S, Qt::ControlModifier); }},
        {"the menu's save",
         [](PendingEntryTest& t, TFrmMis&) {
             t.chooseFromMenus(u"ファイル(&F)"_s, u"上書き保存(&S)"_s);
         }},
        {"the toolbar's save", [](PendingEntryTest& t, TFrmMis&) { t.clickSaveButton(); }},
        {"the menu's lines page",
         [](PendingEntryTest& t, TFrmMis&) { t.chooseFromMenus(u"見積書(&M)"_s, u"明細(&M)"_s); }},
        {"Tab", [](PendingEntryTest&, TFrmMis&) { pressKey(Qt::Key_Tab); }},
        {"a click on another field",
         [](PendingEntryTest&, TFrmMis& w) { clickOn(w.Edit(u"EditKouBasyo"_s)); }},
        {"the window's close box",
         [](PendingEntryTest&, TFrmMis& w) { clickCloseBox(w.SubWindow()); }},
    };
    TDBEdit* month = w->Edit(u"EditTeiMM"_s);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(clickKeyboardInto(month));
        month->selectAll();
        typeText(month, u"13"_s);
        MessageScript script;
        const BoxesOnScreen boxes;
        way.go(*this, *w);
        ASSERT_EQ(TFrmMis::Windows().size(), 1u);
        EXPECT_EQ(script.shown().size(), 1u) << script.texts().join(u'|').toStdString();
        EXPECT_EQ(QApplication::focusWidget(), month);
        EXPECT_EQ(month->text(), u"13"_s);
        EXPECT_EQ(w->PgcMis->currentIndex(), 0);
        EXPECT_EQ(QFileInfo(file).lastModified(), written);
    }
    {
        MessageScript script;
        const BoxesOnScreen boxes;
        clickTab(*w, 0);
        EXPECT_TRUE(script.shown().empty());
        EXPECT_EQ(QApplication::focusWidget(), month);
    }
    month->selectAll();
    typeText(month, u"12"_s);
    clickTab(*w, 1);
    EXPECT_EQ(w->PgcMis->currentIndex(), 1);
    EXPECT_EQ(w->TblKen().FieldByName(u"fMM2"_s).AsInteger(), 12);
}

}  // namespace qe::test
