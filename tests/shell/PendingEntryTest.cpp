// What is typed and not yet committed when the user goes on by the mouse or a command, in the
// program as it runs: Qt's texts in Japanese, the estimate window's shortcuts, message boxes that
// take the keyboard as a box on a display does, and clicks delivered to the window under the
// pointer.
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "FileFixture.h"
#include "editor/DBControls.h"
#include "editor/MisEdit.h"
#include "shell/QE50drv.h"
#include "support/BoxesOnScreen.h"
#include "support/LinuxLineKeys.h"
#include "support/UserKeys.h"
#include "widgets/Choosers.h"
#include "widgets/MeiIni2.h"
#include "widgets/QEGrid.h"

namespace qe::test {

namespace {

// A document window's title bar, as its style lays it out.
QStyleOptionTitleBar titleBarOf(QMdiSubWindow* sub) {
    QStyleOptionTitleBar o;
    o.initFrom(sub);
    o.text = sub->windowTitle();
    o.titleBarFlags = sub->windowFlags();
    o.titleBarState = int(sub->windowState()) | int(QStyle::State_Active);
    o.subControls = QStyle::SC_All;
    const int border = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, sub);
    o.rect = QRect(border, border, sub->width() - 2 * border, height);
    return o;
}

// A part of a document window's title bar: a button, the caption, the window's icon.
void clickTitleBar(QMdiSubWindow* sub, QStyle::SubControl part) {
    const QStyleOptionTitleBar o = titleBarOf(sub);
    clickOn(sub, sub->style()->subControlRect(QStyle::CC_TitleBar, &o, part, sub).center());
}

// The × of a document window's title bar.
void clickCloseBox(QMdiSubWindow* sub) {
    clickTitleBar(sub, QStyle::SC_TitleBarCloseButton);
}

// The caption of a document window's title bar.
void clickTitle(QMdiSubWindow* sub) {
    clickTitleBar(sub, QStyle::SC_TitleBarLabel);
}

// A button that a maximised document window shows at the right of the main window's menu bar.
void clickMenuBarButton(QMainWindow& main, QStyle::SubControl button) {
    QWidget* buttons = main.menuBar()->cornerWidget(Qt::TopRightCorner);
    ASSERT_TRUE(buttons && buttons->isVisible());
    QStyleOptionComplex o;
    o.initFrom(buttons);
    o.subControls =
        QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
    clickOn(buttons,
            buttons->style()->subControlRect(QStyle::CC_MdiControls, &o, button, buttons).center());
}

// An item of a document window's system menu, opened by a click on the window's icon: in its
// title bar, or at the left of the main window's menu bar while it is maximised. The item is
// known by Qt's own text for it, in the language Qt speaks.
void chooseFromSystemMenu(QMainWindow& main, QMdiSubWindow* sub, const char* item) {
    if (sub->isMaximized()) {
        QWidget* icon = main.menuBar()->cornerWidget(Qt::TopLeftCorner);
        ASSERT_TRUE(icon && icon->isVisible());
        clickOn(icon);
    } else {
        clickTitleBar(sub, QStyle::SC_TitleBarSysMenu);
    }
    QMenu* menu = shownMenu();
    ASSERT_EQ(menu, sub->systemMenu());
    const QString text = QCoreApplication::translate("QMdiSubWindow", item);
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == text) chosen = a;
    if (!chosen || !chosen->isEnabled()) {
        menu->close();
        menuClosed(&main);
        FAIL() << "no enabled item " << text.toStdString();
    }
    clickOn(menu, menu->actionGeometry(chosen).center());
    menuClosed(&main);
}

// The document window's close keys as a Linux desktop gives them, Ctrl+W alone: the test
// platform keeps those of Windows, where the window's system menu takes Ctrl+F4 before any
// control of the window sees the key.
void linuxCloseKeys(QMdiSubWindow* sub) {
    for (QAction* a : sub->systemMenu()->actions()) {
        QList<QKeySequence> keys = a->shortcuts();
        keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_F4));
        a->setShortcuts(keys);
    }
}

class PendingEntryTest : public JapaneseProgramTest {
  protected:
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
    using FileCommandTest::ClickSaveButton;
    void chooseFromMenus(const QString& title, const QString& item) {
        chooseFromMenuBar(&main(), title, item);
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
        {"the toolbar's save",
         [](PendingEntryTest& t, TFrmMis&) { ASSERT_TRUE(t.ClickSaveButton()); }},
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

// A text the open line cell refuses, then each way of going on: the refusal once, the cell stays
// open on its text with the keyboard, and the page change, tree move, save or close does not
// happen; the tree keeps the shown item highlighted.
TEST_F(PendingEntryTest, ARefusedLineCellIsSaidOnceByEveryWayOfGoingOn) {
    TFrmMis* w = OpenShown(u"cell.tq9"_s);
    ASSERT_TRUE(w);
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    const QDateTime written = QFileInfo(file).lastModified();
    w->ShowPage(1);
    QTreeWidgetItem* shown = w->TreeNodeOf(1);
    ASSERT_TRUE(shown);
    w->Tree1->setCurrentItem(shown);
    QLineEdit* cell = OpenLineCell(*w, u"fMSu"_s);
    ASSERT_TRUE(cell);
    const Way ways[] = {
        {"a click on another cell",
         [](PendingEntryTest&, TFrmMis& w) {
             TQEGrid* g = w.DBGrd1;
             const QModelIndex name = g->model()->index(0, g->FindColumn(u"fMei"_s));
             clickOn(g->viewport(), g->visualRect(name).center());
         }},
        {"a click on the cover tab", [](PendingEntryTest&, TFrmMis& w) { clickTab(w, 0); }},
        {"the menu's cover page",
         [](PendingEntryTest& t, TFrmMis&) { t.chooseFromMenus(u"見積書(&M)"_s, u"表紙(&H)"_s); }},
        {"a click on the tree's root",
         [](PendingEntryTest&, TFrmMis& w) {
             clickOn(w.Tree1->viewport(),
                     w.Tree1->visualItemRect(w.Tree1->topLevelItem(0)).center());
         }},
        {"a right click on the tree's root",
         [](PendingEntryTest&, TFrmMis& w) {
             clickOn(w.Tree1->viewport(),
                     w.Tree1->visualItemRect(w.Tree1->topLevelItem(0)).center(), Qt::RightButton);
         }},
        {"Ctrl+S", [](PendingEntryTest&, TFrmMis&) { pressKey(Qt::Key_S, Qt::ControlModifier); }},
        {"the window's close box",
         [](PendingEntryTest&, TFrmMis& w) { clickCloseBox(w.SubWindow()); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_EQ(w->DBGrd1->InplaceEditor(), cell);
        cell->selectAll();
        typeText(cell, u"1**2"_s);
        MessageScript script;
        const BoxesOnScreen boxes;
        way.go(*this, *w);
        ASSERT_EQ(TFrmMis::Windows().size(), 1u);
        EXPECT_EQ(script.shown().size(), 1u) << script.texts().join(u'|').toStdString();
        EXPECT_EQ(w->DBGrd1->InplaceEditor(), cell);
        EXPECT_EQ(w->DBGrd1->SelectedField(), u"fMSu"_s);
        EXPECT_EQ(QApplication::focusWidget(), cell);
        EXPECT_EQ(cell->text(), u"1**2"_s);
        EXPECT_EQ(w->PgcMis->currentIndex(), 1);
        EXPECT_EQ(w->Tree1->currentItem(), shown);
        EXPECT_EQ(w->Tree1->selectedItems(), QList<QTreeWidgetItem*>{shown});
        EXPECT_EQ(QFileInfo(file).lastModified(), written);
    }
    pressKey(Qt::Key_Escape);
    pressKey(Qt::Key_Escape);
}

// Ctrl+U and Ctrl+D are the window's hierarchy commands in every field, whatever a Linux
// desktop's line edit makes of them: a line cell or a cover field, typed into or only clicked,
// keeps its text and the keyboard, nothing is said, the page stays, and the save keeps the text.
TEST_F(PendingEntryTest, TheHierarchyKeysLeaveWhatAFieldShows) {
    TFrmMis* w = OpenShown(u"keys.tq9"_s);
    ASSERT_TRUE(w);
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    // Item 1 shown through the tree: going up or down would have somewhere to go.
    w->ShowPage(1);
    w->Tree1->setCurrentItem(w->TreeNodeOf(1));
    ASSERT_EQ(w->CurrentKouNo(), 1);
    const auto cover = [](TFrmMis& w, const char16_t* name, const QString& typed) -> QLineEdit* {
        w.ShowPage(0);
        TDBEdit* edit = w.Edit(QString::fromUtf16(name));
        if (!clickKeyboardInto(edit)) return nullptr;
        edit->end(false);
        if (!typed.isEmpty()) typeText(edit, typed);
        return edit;
    };
    struct Case {
        const char* name;
        int page;
        // The field with the keyboard, as the user left it.
        std::function<QLineEdit*(TFrmMis&)> open;
        std::function<QString()> saved;
    };
    const Case cases[] = {
        {"a line's name typed at its end", 1,
         [](TFrmMis& w) {
             QLineEdit* name = OpenLineCell(w, u"fMei"_s);
             if (name) {
                 name->end(false);
                 typeText(name, u"XYZ"_s);
             }
             return name;
         },
         [&] { return SavedLineText(file, 1, 1, u"fMei"_s); }},
        {"a line's quantity typed over", 1,
         [](TFrmMis& w) {
             QLineEdit* quantity = OpenLineCell(w, u"fMSu"_s);
             if (quantity) {
                 quantity->selectAll();
                 typeText(quantity, u"7"_s);
             }
             return quantity;
         },
         [&] { return SavedLineText(file, 1, 1, u"fMSu"_s); }},
        {"the site typed into", 0, [&](TFrmMis& w) { return cover(w, u"EditKouBasyo", u"ABC"_s); },
         [&] { return SavedHeaderText(file, u"fKBasyo"_s); }},
        {"the construction name only clicked", 0,
         [&](TFrmMis& w) { return cover(w, u"EditKouMei", {}); },
         [&] { return SavedHeaderText(file, u"fKMei"_s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* field = c.open(*w);
        ASSERT_TRUE(field);
        const QString shown = field->text();
        ASSERT_FALSE(shown.isEmpty());
        const LinuxLineKeys linux(field);
        MessageScript script;
        for (const Qt::Key key : {Qt::Key_U, Qt::Key_D}) {
            field->setCursorPosition(0);
            pressKey(key, Qt::ControlModifier);
            EXPECT_EQ(field->text(), shown) << QKeySequence(key).toString().toStdString();
            EXPECT_EQ(QApplication::focusWidget(), field);
            EXPECT_EQ(w->PgcMis->currentIndex(), c.page);
        }
        pressKey(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
        EXPECT_EQ(c.saved(), shown);
    }
    EXPECT_EQ(SavedLineText(file, 1, 1, u"fKin"_s), u"7000"_s);
}

// A click on the tree while a line is edited moves nothing: a right click opens the tree's menu
// and says nothing, a left click on another item is refused once, and a left click on the shown
// item, below the items or on an expand arrow says nothing (the arrow opens or closes its item).
// The selection stays, and the cell keeps its text, its caret and the keyboard, so that what is
// typed next goes on where the typing ended and the save keeps what it shows.
TEST_F(PendingEntryTest, AClickOnTheTreeWhileALineIsEditedLeavesTheCellAsItWas) {
    TFrmMis* w = OpenShown(u"tree.tq9"_s);
    ASSERT_TRUE(w);
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    w->ShowPage(1);
    QTreeWidgetItem* shown = w->TreeNodeOf(1);
    ASSERT_TRUE(shown);
    w->Tree1->setCurrentItem(shown);
    QTreeWidgetItem* root = w->Tree1->topLevelItem(0);
    ASSERT_TRUE(root->isExpanded());
    QLineEdit* name = OpenLineCell(*w, u"fMei"_s);
    ASSERT_TRUE(name);
    name->end(false);
    typeText(name, u"XYZ"_s);
    const QString typed = name->text();
    QTreeWidget* tree = w->Tree1;
    const QPoint shownAt = tree->visualItemRect(shown).center();
    const QPoint below(shownAt.x(), tree->viewport()->height() - 4);
    ASSERT_FALSE(tree->itemAt(below));
    const QRect rootText = tree->visualItemRect(root);
    const QPoint rootArrow(rootText.left() - tree->indentation() / 2, rootText.center().y());
    const struct {
        const char* name;
        Qt::MouseButton button;
        QPoint at;
        bool refused;
    } clicks[] = {
        {"a right click on the shown item", Qt::RightButton, shownAt, false},
        {"a right click on the root", Qt::RightButton, rootText.center(), false},
        {"a left click on the shown item", Qt::LeftButton, shownAt, false},
        {"a left click on the root", Qt::LeftButton, rootText.center(), true},
        {"a left click below the items", Qt::LeftButton, below, false},
        {"a left click on the root's arrow", Qt::LeftButton, rootArrow, false},
        {"a left click on the root's arrow again", Qt::LeftButton, rootArrow, false},
    };
    bool expanded = true;
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.name);
        MessageScript script;
        {
            const BoxesOnScreen boxes;
            clickOn(tree->viewport(), click.at, click.button);
            if (click.button == Qt::RightButton) {
                QMenu* menu = shownMenu();
                EXPECT_EQ(menu, w->PopMn3);
                if (menu) menu->close();
                menuClosed(&main());
            }
        }
        if (click.at == rootArrow) expanded = !expanded;
        EXPECT_EQ(root->isExpanded(), expanded);
        EXPECT_EQ(script.texts(), click.refused
                                      ? QStringList{u"\r\n明細編集中は工事項目の移動はできません"_s}
                                      : QStringList());
        EXPECT_EQ(tree->currentItem(), shown);
        EXPECT_EQ(w->CurrentKouNo(), 1);
        EXPECT_TRUE(w->TblMei().Editing());
        ASSERT_TRUE(w->DBGrd1->InplaceEditor());
        EXPECT_EQ(w->DBGrd1->SelectedField(), u"fMei"_s);
        EXPECT_EQ(w->DBGrd1->InplaceEditor()->text(), typed);
        EXPECT_EQ(QApplication::focusWidget(), w->DBGrd1->InplaceEditor());
        // The keyboard never left the cell: its caret stands where the typing ended.
        EXPECT_FALSE(w->DBGrd1->InplaceEditor()->hasSelectedText());
        EXPECT_EQ(w->DBGrd1->InplaceEditor()->cursorPosition(), typed.size());
    }
    typeHere(u"Q"_s);
    pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(SavedLineText(file, 1, 1, u"fMei"_s), typed + u"Q"_s);
}

// Ctrl+F4 asks the close question once from each control of the estimate window, the era list
// among them, whose own F4 drops its list: キャンセル keeps the window and the keyboard where it
// was, いいえ closes the window.
TEST_F(PendingEntryTest, CtrlF4AsksTheCloseQuestionFromEveryControl) {
    TFrmMis* w = OpenShown(u"close.tq9"_s);
    ASSERT_TRUE(w);
    linuxCloseKeys(w->SubWindow());
    TDBEdit* number = w->Edit(u"EditMisNo2"_s);
    ASSERT_TRUE(clickKeyboardInto(number));
    number->selectAll();
    typeText(number, u"ZZZ"_s);
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w->CbGengo1);
    const QString question = u"\r\n'"_s + w->Caption() + u"' は変更されています。保存しますか？"_s;
    const std::pair<const char*, std::function<QWidget*()>> controls[] = {
        {"the era list, reached by Tab", [w] { return w->CbGengo1; }},
        {"見積No.", [number] { return clickKeyboardInto(number) ? number : nullptr; }},
        {"the memo", [w] { return clickKeyboardInto(w->DBMemo1) ? w->DBMemo1 : nullptr; }},
        {"the tree",
         [w] {
             w->ShowPage(1);
             return clickKeyboardInto(w->Tree1) ? w->Tree1 : nullptr;
         }},
        {"a line's open cell", [w] { return OpenLineCell(*w, u"fMei"_s); }},
    };
    for (const auto& [name, reach] : controls) {
        SCOPED_TRACE(name);
        QWidget* control = reach();
        ASSERT_TRUE(control);
        MessageScript script;
        script.answer(MsgResult::Cancel);
        {
            const BoxesOnScreen boxes;
            pressKey(Qt::Key_F4, Qt::ControlModifier);
        }
        EXPECT_EQ(script.texts(), QStringList{question});
        ASSERT_EQ(FrmMis, w);
        EXPECT_EQ(QApplication::focusWidget(), control);
    }
    const size_t before = TFrmMis::Windows().size();
    MessageScript script;
    script.answer(MsgResult::No);
    {
        const BoxesOnScreen boxes;
        pressKey(Qt::Key_F4, Qt::ControlModifier);
    }
    EXPECT_EQ(script.texts(), QStringList{question});
    EXPECT_TRUE(QTest::qWaitFor([before] { return TFrmMis::Windows().size() == before - 1; }));
}

// The range tool buttons stand as 範囲処理 does: on in row-select browsing, where each opens its
// dialog; off while a line is edited, where a forward that reaches one all the same opens
// nothing; on again once the line is posted.
TEST_F(PendingEntryTest, TheRangeButtonsFollowTheirMenuItem) {
    const char16_t* const buttons[] = {u"SpSort",   u"SpTanHen", u"SpGenHen", u"SpSuHen",
                                       u"SpMSuHen", u"SpGSuHen", u"SpKakeHen"};
    TFrmMis* w = OpenShown(u"range.tq9"_s);
    ASSERT_TRUE(w);
    const ChoosersScope keep;
    QStringList dialogs;
    choosers().runModal = [&dialogs](QDialog& d) {
        dialogs << d.windowTitle();
        return int(QDialog::Rejected);
    };
    auto standAs = [&](bool on) {
        return QTest::qWaitFor([&] {
            for (const char16_t* b : buttons)
                if (main().action(QString::fromUtf16(b))->isEnabled() != on) return false;
            return w->MenuItem(u"MnHani1"_s)->isEnabled() == on;
        });
    };
    w->ShowPage(1);
    w->SetMeisai(1);
    ASSERT_TRUE(clickKeyboardInto(w->DBGrd1));
    EXPECT_TRUE(standAs(true));
    MessageScript script;
    for (const char16_t* b : buttons) {
        SCOPED_TRACE(QString::fromUtf16(b).toStdString());
        dialogs.clear();
        main().action(QString::fromUtf16(b))->trigger();
        EXPECT_EQ(dialogs.size(), 1) << script.texts().join(u'|').toStdString();
    }

    QLineEdit* cell = OpenLineCell(*w, u"fMei"_s);
    ASSERT_TRUE(cell);
    typeText(cell, u"Z"_s);
    EXPECT_TRUE(standAs(false));
    dialogs.clear();
    for (const char16_t* b : buttons) {
        QAction* button = main().action(QString::fromUtf16(b));
        button->setEnabled(true);
        button->trigger();
    }
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(u'|').toStdString();
    EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
    EXPECT_EQ(QApplication::focusWidget(), cell);

    // Down posts the line and begins a new one, which Up takes back: the grid browses its rows.
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Up);
    ASSERT_FALSE(w->TblMei().Editing());
    EXPECT_EQ(w->wEditFLG, 0);
    EXPECT_TRUE(standAs(true));
}

// A typed cell goes into the file by every save, and the grid shows what the file holds.
TEST_F(PendingEntryTest, EverySaveKeepsTheOpenCell) {
    TFrmMis* w = OpenShown(u"save.tq9"_s);
    ASSERT_TRUE(w);
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    const Way ways[] = {
        {"Ctrl+S", [](PendingEntryTest&, TFrmMis&) { pressKey(Qt::Key_S, Qt::ControlModifier); }},
        {"the menu's save",
         [](PendingEntryTest& t, TFrmMis&) {
             t.chooseFromMenus(u"ファイル(&F)"_s, u"上書き保存(&S)"_s);
         }},
        {"the toolbar's save",
         [](PendingEntryTest& t, TFrmMis&) { ASSERT_TRUE(t.ClickSaveButton()); }},
    };
    int quantity = 77;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        QLineEdit* cell = OpenLineCell(*w, u"fMSu"_s);
        ASSERT_TRUE(cell);
        cell->selectAll();
        typeText(cell, QString::number(++quantity));
        way.go(*this, *w);
        EXPECT_FALSE(w->SaveFlg());
        EXPECT_EQ(SavedLineText(file, 1, 1, u"fMSu"_s), QString::number(quantity));
        EXPECT_EQ(SavedLineText(file, 1, 1, u"fKin"_s), QString::number(quantity * 1000));
    }
    // Text typed at the end of a name.
    QLineEdit* name = OpenLineCell(*w, u"fMei"_s);
    ASSERT_TRUE(name);
    const QString before = name->text();
    name->end(false);
    typeText(name, u"XYZ"_s);
    pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(SavedLineText(file, 1, 1, u"fMei"_s), before + u"XYZ"_s);
}

// The dialogs that lay the line grid out again (明細表示設定, 初期設定) take the open cell's text
// into its line before they open: OK keeps a valid one in the line with the cell open as the user
// left it, caret and all, and the save stores it; a refused one is said once and the dialog does
// not open.
TEST_F(PendingEntryTest, TheGridsLayoutDialogsTakeTheOpenCellFirst) {
    TFrmMis* w = OpenShown(u"layout.tq9"_s);
    ASSERT_TRUE(w);
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    // OK clicked in the dialog shown, and the keyboard back with the main window, as the modal run
    // on a display leaves it.
    const auto clickOk = [this](QDialog& d, QPushButton* ok) {
        if (!clickKeyboardInto(ok)) return int(QDialog::Rejected);
        clickOn(ok);
        const int result = d.isVisible() ? -1 : d.result();
        main().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main()));
        return result;
    };
    int opened = 0;
    struct Command {
        const char* name;
        const char16_t* menu;
        const char16_t* item;
        std::function<int(QDialog&)> ok;
    };
    const Command commands[] = {
        {"明細表示設定", u"見積書(&M)", u"明細表示設定(&V)...",
         AnswerDialogs<TFrmMIni>([&](TFrmMIni& d) { return clickOk(d, d.BtnOK2); })},
        {"初期設定", u"マスタ登録(&N)", u"初期設定(&I)...",
         AnswerDialogs<TFrmDrv>([&](TFrmDrv& d) { return clickOk(d, d.BtnOK); })},
    };
    QString name = w->TblMei().FieldByName(u"fMei"_s).AsString();
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        const ChoosersScope restore;
        choosers().runModal = [&](QDialog& d) {
            ++opened;
            return c.ok(d);
        };
        QLineEdit* cell = OpenLineCell(*w, u"fMei"_s);
        ASSERT_TRUE(cell);
        cell->end(false);
        typeText(cell, u"S"_s);
        name += u"S"_s;
        opened = 0;
        {
            MessageScript script;
            chooseFromMenus(QString::fromUtf16(c.menu), QString::fromUtf16(c.item));
            EXPECT_EQ(opened, 1);
            EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
        }
        cell = w->DBGrd1->InplaceEditor();
        ASSERT_TRUE(cell);
        EXPECT_EQ(w->DBGrd1->SelectedField(), u"fMei"_s);
        EXPECT_EQ(cell->text(), name);
        EXPECT_FALSE(cell->hasSelectedText());
        EXPECT_EQ(cell->cursorPosition(), name.size());
        EXPECT_EQ(QApplication::focusWidget(), cell);
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(SavedLineText(file, 1, 1, u"fMei"_s), name);

        const QPointer<QLineEdit> quantity = OpenLineCell(*w, u"fMSu"_s);
        ASSERT_TRUE(quantity);
        quantity->selectAll();
        typeText(quantity, u"1**2"_s);
        opened = 0;
        {
            MessageScript script;
            const BoxesOnScreen boxes;
            chooseFromMenus(QString::fromUtf16(c.menu), QString::fromUtf16(c.item));
            EXPECT_EQ(opened, 0);
            EXPECT_EQ(script.shown().size(), 1u) << script.texts().join(u'|').toStdString();
        }
        ASSERT_EQ(w->DBGrd1->InplaceEditor(), quantity.data());
        EXPECT_EQ(quantity->text(), u"1**2"_s);
        EXPECT_EQ(QApplication::focusWidget(), quantity.data());
        pressKey(Qt::Key_Escape);
        pressKey(Qt::Key_Escape);
    }
}

// The commands that lay the line grid out again and leave the cell open leave it as the user left
// it: the text typed, the caret where the typing stopped, nothing selected, so that the next key
// goes on there and the save keeps it all.
TEST_F(PendingEntryTest, CommandsThatLayTheGridOutAgainKeepTheCellsCaret) {
    TFrmMis* w = OpenShown(u"caret.tq9"_s);
    ASSERT_TRUE(w);
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    const char16_t* const items[] = {u"複合単価(&F)", u"複合単価(&F)", u"複合単価一括修正(&P)",
                                     u"複合単価一括修正(&P)", u"明細表示を初期設定に戻す"};
    QLineEdit* cell = OpenLineCell(*w, u"fMei"_s);
    ASSERT_TRUE(cell);
    cell->end(false);
    QString name = cell->text();
    for (const char16_t* item : items) {
        SCOPED_TRACE(QString::fromUtf16(item).toStdString());
        typeHere(u"A"_s);
        name += u"A"_s;
        MessageScript script;
        chooseFromMenus(u"見積書(&M)"_s, QString::fromUtf16(item));
        EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
        cell = w->DBGrd1->InplaceEditor();
        ASSERT_TRUE(cell);
        EXPECT_EQ(w->DBGrd1->SelectedField(), u"fMei"_s);
        EXPECT_EQ(cell->text(), name);
        EXPECT_FALSE(cell->hasSelectedText());
        EXPECT_EQ(cell->cursorPosition(), name.size());
        EXPECT_EQ(QApplication::focusWidget(), cell);
    }
    typeHere(u"Q"_s);
    pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(SavedLineText(file, 1, 1, u"fMei"_s), name + u"Q"_s);
}

// An estimate as its file holds it, a quantity typed into an open cell: the close box asks once,
// and はい saves the quantity.
TEST_F(PendingEntryTest, ClosingAsksForATypedCellAndYesSavesIt) {
    TFrmMis* w = OpenShown(u"close.tq9"_s);
    ASSERT_TRUE(w);
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    QLineEdit* cell = OpenLineCell(*w, u"fMSu"_s);
    ASSERT_TRUE(cell);
    cell->selectAll();
    typeText(cell, u"66"_s);
    MessageScript script;
    script.answer(MsgResult::Yes);
    {
        const BoxesOnScreen boxes;
        clickCloseBox(w->SubWindow());
        Flush();
    }
    ASSERT_EQ(script.shown().size(), 1u) << script.texts().join(u'|').toStdString();
    EXPECT_TRUE(script.shown()[0].text.endsWith(u" は変更されています。保存しますか？"_s));
    EXPECT_TRUE(TFrmMis::Windows().empty());
    EXPECT_EQ(SavedLineText(file, 1, 1, u"fMSu"_s), u"66"_s);
}

// The line dialogs' キャンセル closes them whatever a field holds, and the line is as it was.
TEST_F(PendingEntryTest, TheLineDialogsCancelWhatARefusedFieldHolds) {
    TFrmMis* w = OpenShown(u"dialog.tq9"_s);
    ASSERT_TRUE(w);
    struct Case {
        const char* name;
        int kouNo;
        const char16_t* edit;
        const char16_t* text;
    };
    const Case cases[] = {
        {"an item line's quantity", 1, u"DbMSu", u"1**2"},
        {"an item line's factor", 1, u"DbKake", u"200"},
        {"a link line's quantity", 0, u"DbMSu", u"1**2"},
        {"a link line's date", 0, u"DbDate", u"2026/13/45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->ShowPage(1);
        w->SetMeisai(c.kouNo);
        const QString quantity = w->TblMei().FieldByName(u"fMSu"_s).AsString();
        MessageScript script;
        const BoxesOnScreen boxes;
        bool shown = false;
        choosers().runModal = [&](QDialog& dialog) {
            auto* d = dynamic_cast<TLinePropsDialog*>(&dialog);
            TDBEdit* edit = d ? d->Edit(QString::fromUtf16(c.edit)) : nullptr;
            if (!edit || !clickKeyboardInto(edit)) return int(QDialog::Rejected);
            shown = true;
            edit->selectAll();
            typeText(edit, QString::fromUtf16(c.text));
            clickOn(d->Button1);
            return dialog.isVisible() ? -1 : dialog.result();
        };
        EXPECT_FALSE(w->MnMEditClick());
        EXPECT_TRUE(shown);
        EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
        EXPECT_FALSE(w->TblMei().Editing());
        EXPECT_EQ(w->TblMei().FieldByName(u"fMSu"_s).AsString(), quantity);
    }
}

// ファイル → 終了 with a value the cover refuses: the refusal once, and the program stays with the
// estimate and the field.
TEST_F(PendingEntryTest, TheExitStopsAtARefusedValue) {
    TFrmMis* w = OpenShown(u"exit.tq9"_s);
    ASSERT_TRUE(w);
    TDBEdit* day = w->Edit(u"EditTeiDD"_s);
    ASSERT_TRUE(clickKeyboardInto(day));
    day->selectAll();
    typeText(day, u"32"_s);
    MessageScript script;
    {
        const BoxesOnScreen boxes;
        chooseFromMenus(u"ファイル(&F)"_s, u"終了(&X)"_s);
    }
    EXPECT_EQ(script.shown().size(), 1u) << script.texts().join(u'|').toStdString();
    EXPECT_TRUE(main().isVisible());
    ASSERT_EQ(TFrmMis::Windows().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), day);
    EXPECT_EQ(day->text(), u"32"_s);
}

// An unknown customer code's question is asked once for a click on a tab or a page command, and
// the page turns whatever the answer.
TEST_F(PendingEntryTest, AnUnknownCodeIsAskedAboutOnce) {
    TFrmMis* w = OpenShown(u"code.tq9"_s);
    ASSERT_TRUE(w);
    const Way ways[] = {
        {"a click on the lines tab", [](PendingEntryTest&, TFrmMis& w) { clickTab(w, 1); }},
        {"the menu's lines page",
         [](PendingEntryTest& t, TFrmMis&) { t.chooseFromMenus(u"見積書(&M)"_s, u"明細(&M)"_s); }},
    };
    TDBEdit* code = w->Edit(u"EditTeiCD"_s);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        w->ShowPage(0);
        ASSERT_TRUE(clickKeyboardInto(code));
        code->selectAll();
        typeText(code, u"999"_s);
        MessageScript script;
        script.answer(MsgResult::No);
        {
            const BoxesOnScreen boxes;
            way.go(*this, *w);
        }
        EXPECT_EQ(script.texts(), QStringList{u"提出先コードがありません！追加登録しますか？"_s});
        EXPECT_EQ(w->PgcMis->currentIndex(), 1);
        EXPECT_EQ(w->TblKen().FieldByName(u"fTeiCD"_s).AsString(), u"999"_s);
    }
}

// An open cell in one estimate window, another window worked in, then the first one's title
// clicked: the keys go on into the open cell, and a save keeps them.
TEST_F(PendingEntryTest, AWindowActivatedAgainGivesItsOpenCellTheKeyboard) {
    TFrmMis* first = OpenShown(u"first.tq9"_s);
    ASSERT_TRUE(first);
    const QString file = first->TblKen().FieldByName(u"fPass"_s).AsString();
    QLineEdit* name = OpenLineCell(*first, u"fMei"_s);
    ASSERT_TRUE(name);
    const QString before = name->text();
    name->end(false);
    pressKey(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(TFrmMis::Windows().size(), 2u);
    TFrmMis* second = TFrmMis::Windows().back();
    ASSERT_EQ(FrmMis, second);
    typeHere(u"8"_s);
    EXPECT_FALSE(second->isAncestorOf(name));
    clickTitle(first->SubWindow());
    EXPECT_EQ(FrmMis, first);
    EXPECT_EQ(QApplication::focusWidget(), name);
    typeHere(u"XYZ"_s);
    EXPECT_EQ(name->text(), before + u"XYZ"_s);
    pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(SavedLineText(file, 1, 1, u"fMei"_s), before + u"XYZ"_s);
    second->MarkSaved();
}

// An open cell, then the estimate window maximised, restored or minimised by each of its controls
// (its title bar's buttons, the buttons in the menu bar while it is maximised, its system menu):
// the keys go on into the cell, and a save keeps them all. While the window is minimised its cell
// has no keyboard; restored, the window gives it back.
TEST_F(PendingEntryTest, MaximisingOrRestoringAWindowKeepsItsOpenCellsKeyboard) {
    TFrmMis* w = OpenShown(u"sizes.tq9"_s);
    ASSERT_TRUE(w);
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    QMdiSubWindow* sub = w->SubWindow();
    ASSERT_TRUE(sub);
    const auto state = [sub] { return sub->windowState() & ~Qt::WindowActive; };
    QPointer<QLineEdit> cell;
    // Minimised, the window keeps the keyboard nowhere inside it, and its cell stays open.
    const auto minimised = [&] {
        EXPECT_TRUE(sub->isMinimized());
        const QWidget* focus = QApplication::focusWidget();
        EXPECT_FALSE(focus && w->isAncestorOf(focus));
        EXPECT_TRUE(cell && w->DBGrd1->InplaceEditor() == cell);
    };
    const struct {
        const char* name;
        Qt::WindowState from;
        std::function<void()> go;
        Qt::WindowState to;
    } ways[] = {
        {"the title bar's maximise button", Qt::WindowNoState,
         [&] { clickTitleBar(sub, QStyle::SC_TitleBarMaxButton); }, Qt::WindowMaximized},
        {"the menu bar's restore button", Qt::WindowMaximized,
         [&] { clickMenuBarButton(main(), QStyle::SC_MdiNormalButton); }, Qt::WindowNoState},
        {"the system menu's maximise", Qt::WindowNoState,
         [&] { chooseFromSystemMenu(main(), sub, "Ma&ximize"); }, Qt::WindowMaximized},
        {"the system menu's restore, from the menu bar", Qt::WindowMaximized,
         [&] { chooseFromSystemMenu(main(), sub, "&Restore"); }, Qt::WindowNoState},
        {"the title bar's minimise button, then its restore button", Qt::WindowNoState,
         [&] {
             clickTitleBar(sub, QStyle::SC_TitleBarMinButton);
             minimised();
             clickTitleBar(sub, QStyle::SC_TitleBarNormalButton);
         },
         Qt::WindowNoState},
        {"the menu bar's minimise button, then the title bar's maximise button",
         Qt::WindowMaximized,
         [&] {
             clickMenuBarButton(main(), QStyle::SC_MdiMinButton);
             minimised();
             clickTitleBar(sub, QStyle::SC_TitleBarMaxButton);
         },
         Qt::WindowMaximized},
        {"the system menu's minimise, then its restore", Qt::WindowNoState,
         [&] {
             chooseFromSystemMenu(main(), sub, "Mi&nimize");
             minimised();
             chooseFromSystemMenu(main(), sub, "&Restore");
         },
         Qt::WindowNoState},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        sub->setWindowState(way.from);
        cell = OpenLineCell(*w, u"fMei"_s);
        ASSERT_TRUE(cell);
        ASSERT_EQ(state(), way.from);
        cell->end(false);
        const QString name = cell->text() + u"RS"_s;
        typeHere(u"R"_s);
        MessageScript script;
        way.go();
        EXPECT_EQ(state(), way.to);
        EXPECT_TRUE(cell && w->DBGrd1->InplaceEditor() == cell) << "the cell closed";
        EXPECT_EQ(QApplication::focusWidget(), cell.data());
        typeHere(u"S"_s);
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
        EXPECT_EQ(SavedLineText(file, 1, 1, u"fMei"_s), name);
    }
}

// The window in front at each message shown, while it lives.
class WindowAtEachMessage {
  public:
    explicit WindowAtEachMessage(QMdiArea* area) {
        mPrevious = setMessagePresenter([this, area](MsgKind k, const QString& t, MsgButtons b) {
            mWindows << area->activeSubWindow();
            return mPrevious(k, t, b);
        });
    }
    ~WindowAtEachMessage() { setMessagePresenter(mPrevious); }
    WindowAtEachMessage(const WindowAtEachMessage&) = delete;
    WindowAtEachMessage& operator=(const WindowAtEachMessage&) = delete;
    const QList<QMdiSubWindow*>& windows() const { return mWindows; }

  private:
    MessagePresenter mPrevious;
    QList<QMdiSubWindow*> mWindows;
};

// A quantity the open cell of a window behind refuses, and a valid name typed in the maximised
// window in front (or beside it, while it is minimised): a command that takes what every window
// holds brings the window behind forward (restored, when it was minimised), says its refusal once
// over it, and leaves it the keyboard in the cell with the refused text selected, so that the next
// key replaces it. The command does not run.
TEST_F(PendingEntryTest, ARefusalInAWindowBehindIsSaidOverThatWindow) {
    TFrmMis* behind = OpenShown(u"behind.tq9"_s);
    ASSERT_TRUE(behind);
    TFrmMis* front = OpenShown(u"front.tq9"_s);
    ASSERT_TRUE(front);
    QMdiArea* area = main().mdiArea();
    const ChoosersScope restore;
    int opened = 0;
    choosers().runModal = [&opened](QDialog&) {
        ++opened;
        return int(QDialog::Rejected);
    };
    const struct {
        const char* name;
        const char16_t* menu;
        const char16_t* item;
        bool minimised;
    } commands[] = {
        {"初期設定", u"マスタ登録(&N)", u"初期設定(&I)...", false},
        {"終了", u"ファイル(&F)", u"終了(&X)", false},
        {"終了 with the window behind minimised", u"ファイル(&F)", u"終了(&X)", true},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        front->SubWindow()->showNormal();
        area->setActiveSubWindow(behind->SubWindow());
        const QPointer<QLineEdit> quantity = OpenLineCell(*behind, u"fMSu"_s);
        ASSERT_TRUE(quantity);
        quantity->selectAll();
        typeText(quantity, u"1**2"_s);
        if (c.minimised) behind->SubWindow()->showMinimized();
        area->setActiveSubWindow(front->SubWindow());
        // A minimised window stays so when another is activated, unless one is maximised.
        if (!c.minimised) front->SubWindow()->showMaximized();
        QLineEdit* name = OpenLineCell(*front, u"fMei"_s);
        ASSERT_TRUE(name);
        name->end(false);
        typeHere(u"T"_s);
        opened = 0;
        {
            MessageScript script;
            const BoxesOnScreen boxes;
            const WindowAtEachMessage at(area);
            chooseFromMenus(QString::fromUtf16(c.menu), QString::fromUtf16(c.item));
            EXPECT_EQ(script.shown().size(), 1u) << script.texts().join(u'|').toStdString();
            EXPECT_EQ(at.windows(), QList<QMdiSubWindow*>{behind->SubWindow()});
        }
        EXPECT_EQ(opened, 0);
        EXPECT_TRUE(main().isVisible());
        ASSERT_EQ(TFrmMis::Windows().size(), 2u);
        EXPECT_EQ(area->activeSubWindow(), behind->SubWindow());
        EXPECT_FALSE(behind->SubWindow()->isMinimized());
        EXPECT_EQ(FrmMis, behind);
        ASSERT_EQ(behind->DBGrd1->InplaceEditor(), quantity.data());
        EXPECT_EQ(QApplication::focusWidget(), quantity.data());
        EXPECT_EQ(quantity->selectedText(), u"1**2"_s);
        typeHere(u"5"_s);
        EXPECT_EQ(quantity->text(), u"5"_s);
        // The line as it was, for the next command.
        ASSERT_TRUE(clickKeyboardInto(quantity));
        pressKey(Qt::Key_Escape);
        pressKey(Qt::Key_Escape);
    }
}

// A new line with a code no class holds, then a save or a page command: the code is refused once
// and the line stays with its code, the file as it was.
TEST_F(PendingEntryTest, ANewLinesRefusedCodeStopsTheSave) {
    TFrmMis* w = OpenShown(u"newline.tq9"_s);
    ASSERT_TRUE(w);
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    const QDateTime written = QFileInfo(file).lastModified();
    w->ShowPage(1);
    w->SetMeisai(1);
    ASSERT_TRUE(clickKeyboardInto(w->DBGrd1));
    pressKey(Qt::Key_Down);  // a new line below the last
    ASSERT_EQ(w->TblMei().State(), db::DataSetState::Insert);
    ASSERT_EQ(w->DBGrd1->SelectedField(), u"fHinCD"_s);
    typeHere(u"98765"_s);
    ASSERT_TRUE(w->DBGrd1->InplaceEditor());
    const Way ways[] = {
        {"Ctrl+S", [](PendingEntryTest&, TFrmMis&) { pressKey(Qt::Key_S, Qt::ControlModifier); }},
        {"the menu's cover page",
         [](PendingEntryTest& t, TFrmMis&) { t.chooseFromMenus(u"見積書(&M)"_s, u"表紙(&H)"_s); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        MessageScript script;
        {
            const BoxesOnScreen boxes;
            way.go(*this, *w);
        }
        EXPECT_EQ(script.shown().size(), 1u) << script.texts().join(u'|').toStdString();
        EXPECT_EQ(w->PgcMis->currentIndex(), 1);
        EXPECT_EQ(w->TblMei().State(), db::DataSetState::Insert);
        ASSERT_TRUE(w->DBGrd1->InplaceEditor());
        EXPECT_EQ(w->DBGrd1->InplaceEditor()->text(), u"98765"_s);
        EXPECT_EQ(QFileInfo(file).lastModified(), written);
    }
    w->MarkSaved();
}

}  // namespace qe::test
