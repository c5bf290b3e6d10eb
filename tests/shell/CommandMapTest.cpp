/*
 * Drives the main window and an estimate window through their actions, menus and keys, and checks
 * which commands are on, whether they are wired and what they do. The window under test comes
 * either from a saved file or from the New1 action, which leaves it in the global FrmMis. Enabled
 * states are read only after the menus have been refreshed, by aboutToShow or by K1Click, because
 * they depend on the page, the selected column and the header. Tests that replace a global hook,
 * such as the URL opener or an editor chooser, put it back through a local object when they end.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QUrl>

#include "FileFixture.h"
#include "editor/EditorSeam.h"
#include "platform/Mail.h"
#include "widgets/Choosers.h"

namespace qe::test {

namespace {

// The new window is picked up from the global FrmMis, not from the action, so callers check the
// result for null before using it.
TFrmMis* newEstimate(TFrmMain& main) {
    main.action(u"New1"_s)->trigger();
    return FrmMis;
}

// Gives the position SetSelectedIndex expects for a field, or -1 if the grid has no column for it.
int columnOf(TFrmMis& w, const QString& field) {
    const auto& cols = w.DBGrd1->Columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].field == field) return int(i);
    return -1;
}

// Every enabled item of the main window's menus and tool bars has a command.
QStringList enabledWithoutCommand(TFrmMain& main) {
    QStringList bad;
    // A std::function rather than a plain lambda, because it has to call itself for submenus.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            // A disabled submenu is skipped with all its contents, since nothing in it can be
            // reached.
            if (a->isSeparator() || !a->isEnabled()) continue;
            if (a->menu()) {
                walk(a->menu());
                continue;
            }
            const QString name = a->objectName();
            if (name.isEmpty()) continue;  // the window list's entries
            // The action may belong to either window. If the main window knows this very action
            // under the name, its wiring is asked; otherwise the item is the estimate's and FrmMis
            // is asked. Without an estimate window such an item counts as not wired.
            const bool wired =
                main.action(name) == a ? main.Wired(name) : (FrmMis && FrmMis->MenuItemWired(name));
            if (!wired) bad << name;
        }
    };
    for (QAction* top : main.menuBar()->actions())
        if (top->menu()) {
            // The menus are not really opened here, so the signal is sent by hand to let its
            // handlers set the items' states before they are read.
            emit top->menu()->aboutToShow();
            walk(top->menu());
        }
    // Tool bar buttons are looked up in the main window only, and SpAuto may be enabled without a
    // command.
    for (QToolBar* bar : main.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->isEnabled() && a->objectName() != u"SpAuto"_s && !main.Wired(a->objectName()))
                bad << a->objectName();
    return bad;
}

}  // namespace

TEST_F(FileCommandTest, NoItemIsEnabledWithoutACommand) {
    MessageScript script;
    // The same check runs in three states: without an estimate, with a new one, and on its lines
    // page, since each state enables different items.
    EXPECT_EQ(enabledWithoutCommand(main()), QStringList{});
    for (const char16_t* b : {u"SpSave", u"SpPrt", u"SpSai", u"SpKin", u"SpKinSet", u"SpHaba"})
        EXPECT_FALSE(main().action(QString::fromUtf16(b))->isEnabled())
            << QString::fromUtf16(b).toStdString();
    TFrmMis* w = newEstimate(main());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(enabledWithoutCommand(main()), QStringList{});
    w->ShowPage(1);
    EXPECT_EQ(enabledWithoutCommand(main()), QStringList{});
    // Commands that have landed are on, printing among them.
    EXPECT_TRUE(main().action(u"SpKinSet"_s)->isEnabled());
    EXPECT_TRUE(main().action(u"SpHaba"_s)->isEnabled());
    EXPECT_TRUE(main().action(u"Minit1"_s)->isEnabled());
    EXPECT_TRUE(main().action(u"SpSai"_s)->isEnabled());
    EXPECT_TRUE(main().action(u"SpPrt"_s)->isEnabled());
    // Closing the estimate has to switch its tool buttons off again.
    CloseWindow(w);
    EXPECT_FALSE(main().action(u"SpKinSet"_s)->isEnabled());
}

TEST_F(FileCommandTest, SpecialRowButtonsActOnlyOnTheCodeColumn) {
    MessageScript script;
    TFrmMis* w = Open(WriteEstimate(Path(u"rows.tq9"_s)));
    ASSERT_NE(w, nullptr);
    int runs = 0;
    // A counter takes the place of the command behind MnSyou, so runs shows whether the SpSum
    // button got through to it.
    w->WireMenuItem(u"MnSyou"_s, [&runs] { ++runs; });
    w->ShowPage(1);
    const int price = columnOf(*w, u"fMTan"_s), code = columnOf(*w, u"fHinCD"_s);
    ASSERT_GE(price, 0);
    ASSERT_GE(code, 0);
    QAction* sum = main().action(u"SpSum"_s);
    w->DBGrd1->SetSelectedIndex(price);
    // Switched on by hand before each trigger. Otherwise a disabled button would also leave runs
    // at 0, and the test could not tell that from the column rule.
    sum->setEnabled(true);
    sum->trigger();
    EXPECT_EQ(runs, 0);
    w->DBGrd1->SetSelectedIndex(code);
    // Makes sure the code column is really selected, so that a count of 1 is owed to the column
    // and not to chance.
    ASSERT_EQ(w->DBGrd1->SelectedField(), u"fHinCD"_s);
    sum->setEnabled(true);
    sum->trigger();
    EXPECT_EQ(runs, 1);
}

// One situation and the state expected of one item in it: the page shown, the field of the
// selected grid column, and the header values written to fZSyori and fPHyo.
struct MenuCase {
    int page;
    const char16_t* column;
    const char16_t* zSyori;
    const char16_t* pHyo;
    const char16_t* item;
    bool enabled;
};
// Rows for the same item mostly differ in one condition, which shows what the item depends on.
// MnZei, for example, is on with zSyori 2 and off with 1 and 3, while page, column and pHyo stay
// the same.
const MenuCase kMenu[] = {
    {1, u"fHinCD", u"1", u"1", u"MnToksyu", true},
    {1, u"fMTan", u"1", u"1", u"MnToksyu", false},
    {0, u"fHinCD", u"1", u"1", u"MnToksyu", false},
    {1, u"fHinCD", u"2", u"1", u"MnZei", true},
    {1, u"fHinCD", u"1", u"1", u"MnZei", false},
    {1, u"fHinCD", u"3", u"1", u"MnZei", false},
    {1, u"fHinCD", u"1", u"2", u"MnNyu", true},
    {1, u"fHinCD", u"1", u"1", u"MnNyu", false},
    {1, u"fMSu", u"1", u"1", u"MnSuSum", true},
    {1, u"fMTan", u"1", u"1", u"MnSuSum", false},
    {0, u"fHinCD", u"1", u"2", u"MnKuri", true},
    {0, u"fHinCD", u"1", u"1", u"MnKuri", false},
    // The summary page's first visit asks for its conditions, so page 2 is not visited here.
    {1, u"fHinCD", u"1", u"1", u"MnZaiTan", false},
    {1, u"fHinCD", u"1", u"1", u"MnHSet", true},
    {0, u"fHinCD", u"1", u"1", u"MnHSet", false},
    {0, u"fHinCD", u"1", u"1", u"MnURL1", false},  // lines only on the lines page
    {1, u"fHinCD", u"1", u"1", u"MnURL1", true},
    {1, u"fHinCD", u"1", u"1", u"MnHani1", true},  // lines selected whole, with a bulk tool
    {0, u"fHinCD", u"1", u"1", u"MnHani1", false},
};

TEST_F(FileCommandTest, TheEstimateMenuFollowsPageColumnAndHeader) {
    MessageScript script;
    TFrmMis* w = Open(WriteEstimate(Path(u"menu.tq9"_s)));
    ASSERT_NE(w, nullptr);
    // Commands of later work wired here so that their rules can be seen.
    for (const char16_t* n :
         {u"MnSyou", u"MnZei", u"MnNyu", u"MnSuSum", u"MnKuri", u"MnZaiTan", u"MnHSet"})
        w->WireMenuItem(QString::fromUtf16(n), [] {});
    // "明細ヘッダ選択" is offered once its chooser exists.
    editorChoosers().printHeader = [](TFrmMis&) -> std::optional<int> { return std::nullopt; };
    // A destructor does the reset, so the chooser is also cleared when an ASSERT leaves the test
    // early.
    struct ResetEngine {
        ~ResetEngine() { editorChoosers().printHeader = nullptr; }
    } resetEngine;
    for (const MenuCase& c : kMenu) {
        // Each case writes its own header values first, so nothing carries over from the row
        // before. fNyuKu is held at 0 throughout.
        db::Table& ken = w->TblKen();
        ken.Edit();
        ken.FieldByName(u"fZSyori"_s).SetAsString(QString::fromUtf16(c.zSyori));
        ken.FieldByName(u"fPHyo"_s).SetAsString(QString::fromUtf16(c.pHyo));
        ken.FieldByName(u"fNyuKu"_s).SetAsInteger(0);
        ken.Post();
        // The column is selected while the lines page is shown, and only then does the case's page
        // come up. In the row with page 0, fHinCD and MnToksyu the column is therefore right and
        // only the page keeps the item off.
        w->ShowPage(1);
        w->DBGrd1->SetSelectedIndex(columnOf(*w, QString::fromUtf16(c.column)));
        w->ShowPage(c.page);
        // Has to come after the header, column and page are set, since the item states are read
        // straight after it.
        w->K1Click();
        // Guards the case itself: if the page change had moved the selection, the result would say
        // nothing about the column in the table.
        ASSERT_EQ(w->DBGrd1->SelectedField(), QString::fromUtf16(c.column));
        EXPECT_EQ(w->MenuItem(QString::fromUtf16(c.item))->isEnabled(), c.enabled)
            << c.page << " " << QString::fromUtf16(c.column).toStdString() << " "
            << QString::fromUtf16(c.zSyori).toStdString() << "/"
            << QString::fromUtf16(c.pHyo).toStdString() << " "
            << QString::fromUtf16(c.item).toStdString();
    }
    // Items without a command stay off whatever their rule says.
    w->ShowPage(1);
    w->DBGrd1->SetSelectedIndex(columnOf(*w, u"fHinCD"_s));
    w->K1Click();
    // MnTou is not among the names wired above, so it stays off even on the lines page with the
    // code column selected.
    EXPECT_FALSE(w->MenuItem(u"MnTou"_s)->isEnabled());
    w->MarkSaved();
}

TEST_F(FileCommandTest, ALineUrlOpensOnlyForWebPagesAfterConfirmation) {
    const QString file = WriteEstimate(Path(u"url.tq9"_s));
    TFrmMis* w = Open(file);
    ASSERT_NE(w, nullptr);
    QList<QUrl> opened;
    // The replacement records the address instead of opening a browser, and reports success. The
    // opener it displaces is returned and kept for the restore.
    const UrlOpener previous = setUrlOpener([&opened](const QUrl& u) {
        opened << u;
        return true;
    });
    // Puts the old opener back on every way out of the test. It is declared after opened and so
    // destroyed before it, which means the lambda is never left installed with a dangling
    // reference.
    struct Restore {
        UrlOpener p;
        ~Restore() { setUrlOpener(p); }
    } restore{previous};
    w->ShowPage(1);
    db::Table& mei = w->TblMei();
    // Looks for the first line with a code that is not blank; reaching the end means the estimate
    // has none and the test cannot go on.
    mei.First();
    while (!mei.Eof() && mei.FieldByName(u"fHinCD"_s).AsString().trimmed().isEmpty()) mei.Next();
    ASSERT_FALSE(mei.Eof());
    // The line's address as typed, before the line is posted.
    auto setUrl = [&mei](const QString& url) {
        // The line stays in edit mode from one block to the next, so Edit is called only when it
        // is not already being edited.
        if (!mei.Editing()) mei.Edit();
        mei.FieldByName(u"fURL"_s).SetAsString(url);
    };
    {
        MessageScript script;
        setUrl(u"file:///etc/passwd"_s);
        w->MnURL1Click();
        EXPECT_TRUE(opened.isEmpty());
        // A file address gets exactly one message, a warning, and no question whether to open it.
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].kind, MsgKind::Warning);
    }
    {
        MessageScript script;
        // A web address is asked about first; with No nothing may reach the opener.
        script.answer(MsgResult::No);
        setUrl(u"https://example.com/catalogue"_s);
        w->MnURL1Click();
        EXPECT_TRUE(opened.isEmpty());
    }
    {
        MessageScript script;
        script.answer(MsgResult::Yes);
        // The address is not set again: the one typed in the block before is still in the unposted
        // line. Yes opens it once, unchanged.
        w->MnURL1Click();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].toString(), u"https://example.com/catalogue"_s);
    }
    // Drops the typed address, so the line keeps its stored value.
    mei.Cancel();
    w->MarkSaved();
}

TEST_F(FileCommandTest, TheSummaryExportsFollowThePageAndTheSupplierBox) {
    MessageScript script;
    TFrmMis* w = newEstimate(main());
    ASSERT_NE(w, nullptr);
    // The supplier and the line belong together: code 3 in TblHat is the fHatCD of the line, and
    // fMisNo ties the line to this window's estimate. Both are stored before the summary page is
    // first shown.
    AppendRow(dbm().TblHat, {{u"fCD"_s, 3}, {u"fMei"_s, u"山田商会"_s}});
    AppendRow(dbm().TblMei, {{u"fMisNo"_s, w->Name()},
                             {u"fKouNo"_s, 0},
                             {u"fGyoNo"_s, 1},
                             {u"fHinCD"_s, u"1001"_s},
                             {u"fGyoKu"_s, 0},
                             {u"fHatCD"_s, 3}});
    // The summary page asks for its conditions first: cancelled here.
    const ChoosersScope restore;
    // 0 is QDialog::Rejected.
    choosers().runModal = [](QDialog&) { return 0; };
    // Sends aboutToShow to every top menu before reading the item, so the answer fits the page and
    // supplier at the moment of the call rather than an earlier state.
    auto enabled = [this](const char16_t* name) {
        for (QAction* top : main().menuBar()->actions())
            if (top->menu()) emit top->menu()->aboutToShow();
        return main().action(QString::fromUtf16(name))->isEnabled();
    };
    w->ShowPage(1);
    EXPECT_FALSE(enabled(u"MnExp2"));
    EXPECT_FALSE(enabled(u"MnExp3"));
    w->ShowPage(2);
    EXPECT_FALSE(enabled(u"MnExp2"));  // no supplier chosen yet
    EXPECT_TRUE(enabled(u"MnExp3"));
    // MnExp3 is already on from the page alone, while MnExp2 also waits for a choice in this box.
    w->CbHat->setCurrentIndex(1);
    EXPECT_TRUE(enabled(u"MnExp2"));
    w->MarkSaved();
}

}  // namespace qe::test

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>

namespace qe::test {

namespace {

// The access keys of a menu's items ("&F" of "(&F)"), each with the captions that use it,
// and the same for its submenus.
void collectKeys(const QMenu& menu, std::map<QString, QStringList>& clashes) {
    std::map<QChar, QStringList> byKey;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QString text = a->text();
        // Finds the first single ampersand. A doubled one is a literal character and is stepped
        // over by two: in "A&&B(&F)" the search hits position 1, skips the pair, and stops at
        // position 5 with key F. An ampersand at the very end has no key and ends the loop.
        for (qsizetype i = text.indexOf(u'&'); i >= 0 && i + 1 < text.size();
             i = text.indexOf(u'&', i + 2)) {
            if (text[i + 1] == u'&') continue;
            // Upper case, because access keys ignore case: "&f" and "&F" clash.
            byKey[text[i + 1].toUpper()] << text;
            break;
        }
        // A submenu gets its own key table, since keys only compete within one menu; just the list
        // of clashes is shared.
        if (a->menu()) collectKeys(*a->menu(), clashes);
    }
    // A clash is filed under the menu title and the key, for example "表示(&V) G", which is the form
    // the test uses to remove the known ones.
    for (const auto& [key, texts] : byKey)
        if (texts.size() > 1) clashes[menu.title() + u" "_s + key] = texts;
}

}  // namespace

TEST_F(FileCommandTest, EveryMenuGivesEachAccessKeyToOneItem) {
    TFrmMis* w = Open(WriteEstimate(Path(u"keys.tq9"_s), {{u"fPHyo"_s, u"2"_s}}));
    ASSERT_NE(w, nullptr);
    // Merged before the menu bar is walked, so that the estimate's items are compared together
    // with the main window's.
    main().MergeMenus(w);
    std::map<QString, QStringList> clashes;
    for (QAction* a : main().menuBar()->actions())
        if (a->menu()) collectKeys(*a->menu(), clashes);
    // Two pairs share their key in the system's own captions: "ソート(&S)..." and
    // "単価・金額文字一括入力(&S)...", "明細の画像(&G)" and "コードガイド 表示(&G)".
    for (const char16_t* kept : {u"範囲処理(&C) S", u"表示(&V) G"})
        EXPECT_EQ(clashes.erase(QString::fromUtf16(kept)), 1u) << QString::fromUtf16(kept).toStdString();
    // The erase above has to return 1, so a known pair that no longer clashes fails as well. What
    // is left is reported clash by clash rather than stopping at the first.
    for (const auto& [where, texts] : clashes)
        ADD_FAILURE() << where.toStdString() << ": " << texts.join(u" | "_s).toStdString();
    // The copy and the carry-over are offered in the estimate's own menus.
    EXPECT_EQ(w->MenuItem(u"MnCopy2"_s)->text(), u"見積書を複製(&F)"_s);
    EXPECT_TRUE(w->MenuItemWired(u"MnCopy2"_s));
    EXPECT_TRUE(w->MenuItemWired(u"MnKuri"_s));
}

}  // namespace qe::test

namespace qe::test {

// A new estimate window has the keyboard at once, and Ctrl+F4 closes the one in front.
TEST_F(FileCommandTest, ANewEstimateWindowTakesTheKeyboardAndCtrlF4ClosesIt) {
    MessageScript script;
    main().show();
    main().activateWindow();
    // Without an active window QApplication::focusWidget would be null, and the focus check below
    // would fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
    main().action(u"New1"_s)->trigger();
    TFrmMis* w = FrmMis;
    ASSERT_NE(w, nullptr);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, w->Edit(u"EditMisNo2"_s)) << focus->objectName().toStdString();
    const size_t before = TFrmMis::Windows().size();
    // The key goes to the focused edit field, not to the main window, so it has to work while the
    // user is typing.
    QTest::keyClick(focus, Qt::Key_F4, Qt::ControlModifier);
    // Pending events are handled before the windows are counted again.
    Flush();
    EXPECT_EQ(TFrmMis::Windows().size(), before - 1);
}

}  // namespace qe::test
