/*
 * Checks how an estimate window gets its line grid columns and how its menus enter the main
 * window's bar. The layout tests write pattern files into the settings folder first and then
 * create or open an estimate, because the patterns are taken up at that point.
 */
#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "FileFixture.h"
#include "data/GridLayout.h"

namespace qe::test {

namespace {

QStringList menuTitles(TFrmMain& main) {
    QStringList out;
    for (QAction* a : main.menuBar()->actions()) out << a->text();
    return out;
}

QStringList shownFields(const TFrmMis& w) {
    QStringList out;
    for (const auto& c : w.DBGrd1->Columns()) out << c.field;
    return out;
}

}  // namespace

// The two patterns differ in their second field: the columns shown must come from M8DRV2B.DAT,
// while the rows read back with 2 are merely counted.
TEST_F(FileCommandTest, ANewEstimateTakesTheEstimateAndInvoicePatternFiles) {
    MessageScript script;
    const QDir ini(dbm().DbIni.Path());
    WriteGridPattern(ini.filePath(u"M8DRV2B.DAT"_s), {{u"fGyoNo"_s, 28}, {u"fMei"_s, 200}});
    WriteGridPattern(ini.filePath(u"M8DRV2C.DAT"_s), {{u"fGyoNo"_s, 28}, {u"fKin"_s, 90}});
    main().action(u"New1"_s)->trigger();
    ASSERT_NE(FrmMis, nullptr);
    EXPECT_EQ(shownFields(*FrmMis), (QStringList{u"fGyoNo"_s, u"fMei"_s}));
    EXPECT_EQ(grid::ReadRows(dbm().DbPrv, FrmMis->Name(), 2).size(), 2u);
}

TEST_F(FileCommandTest, AnOpenedEstimateWithoutLayoutTakesThePatternFile) {
    MessageScript script;
    WriteGridPattern(QDir(dbm().DbIni.Path()).filePath(u"M8DRV2B.DAT"_s),
                     {{u"fGyoNo"_s, 28}, {u"fHinCD"_s, 46}, {u"fBikou"_s, 150}});
    TFrmMis* w = Open(WriteEstimate(Path(u"a.tq9"_s)));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shownFields(*w), (QStringList{u"fGyoNo"_s, u"fHinCD"_s, u"fBikou"_s}));
    EXPECT_EQ(w->gridColumns().size(), 3u);
}

TEST_F(FileCommandTest, TheActiveEstimateWindowsMenusJoinTheMenuBar) {
    MessageScript script;
    // Taken before any estimate window exists, as the state to return to at the end.
    const QStringList bare = menuTitles(main());
    main().action(u"New1"_s)->trigger();
    ASSERT_NE(FrmMis, nullptr);
    main().MergeMenus(FrmMis);
    QStringList merged = bare;
    merged.insert(1, u"見積書(&M)"_s);
    // Both titles go in at index 1, so the later insert pushes the earlier one back: 編集 ends at 1
    // and 見積書 at 2.
    merged.insert(1, u"編集(&E)"_s);
    EXPECT_EQ(menuTitles(main()), merged);
    main().MergeMenus(FrmMis);  // activated again: once only
    EXPECT_EQ(menuTitles(main()), merged);
    CloseWindow(FrmMis);
    main().MergeMenus(nullptr);
    EXPECT_EQ(menuTitles(main()), bare);
}

}  // namespace qe::test
