// The dialogs of the Vantor import: the whole road from a chosen file to the temporary estimate
// file, and the editor of the item-kind mapping.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "data/Globals.h"
#include "formats/QEioT3.h"
#include "formatsui/ReadVantorDlg.h"
#include "formatsui/VantorKeihi.h"
#include "platform/ProgramFolder.h"
#include "store/Qeio8.h"
#include "support/MessageScript.h"
#include "support/VantorFixture.h"
#include "widgets/ChoiceList.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"

using namespace qe;
using namespace qe::formats;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::VantorFileImportTest;
using test::VantorImportTest;

TEST_F(VantorFileImportTest, AFileBecomesATemporaryEstimateFileWithItsMemo) {
    test::SetCostClassRanges(dbm(), {{1, 5001, 5009}});
    map(77, 1);
    const QString file = writeEstimate(WriteVantorV3, u"a.vr3"_s);
    gKinHa = 3;
    TFrReadVantor dialog(nullptr);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    choosers().openFile = [&](const FileQuestion&) { return file; };
    bool called = false, okGiven = false;
    dialog.OpenVantorFile = [&](TFrReadVantor&, bool ok) {
        called = true;
        okGiven = ok;
    };
    dialog.BtOpenClick();
    resetChoosers();
    EXPECT_FALSE(dialog.BtOpen->isEnabled());
    EXPECT_TRUE(called);
    EXPECT_TRUE(okGiven) << dialog.import.log.join(u'\n').toStdString();
    const QString temp = dialog.import.myTempName;
    ASSERT_TRUE(QFileInfo(temp).isFile());
    EXPECT_EQ(QFileInfo(temp).absolutePath(), QFileInfo(programFolder()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(u"~=a_"_s));

    EXPECT_EQ(ReadEstimateFileV9(temp, u"FrmMis_5"_s), 900);
    db::Table mei(dbm().DbPrv, u"M9MEISAI.DB"_s);
    mei.Open();
    ASSERT_TRUE(mei.FindKey({u"FrmMis_5"_s, 1, 1}));
    EXPECT_EQ(mei.FieldByName(u"fHinCD"_s).AsString(), u"5001"_s);
    EXPECT_EQ(mei.FieldByName(u"fHinsyu"_s).AsInteger(), 9900);
    db::Table memo(dbm().DbPrv, u"M9memo.db"_s);
    memo.Open();
    ASSERT_TRUE(memo.FindKey({u"FrmMis_5"_s, 0}));
    EXPECT_EQ(memo.FieldByName(u"fMemo"_s).AsString(), u"覚え書き"_s);
    db::Table ken(dbm().DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    ASSERT_TRUE(ken.FindKey({u"FrmMis_5"_s}));
    EXPECT_EQ(ken.FieldByName(u"fKinHa"_s).AsInteger(), 2);  // version 3 keeps its own
    QFile::remove(temp);
}

TEST_F(VantorImportTest, TheMappingEditorNamesTheClasses) {
    map(77, 2);
    map(78, 7);
    map(79, 0);
    TFrVtoT editor(nullptr);
    QAbstractItemModel* model = editor.DBGrd1->model();
    ASSERT_EQ(model->rowCount(), 3);
    QStringList names;
    for (int r = 0; r < 3; ++r) names << model->index(r, 2).data().toString();
    EXPECT_EQ(names, (QStringList{u"諸経費"_s, u"その他"_s, QString()}));
    // The class column offers its pick list in the grid's own editor.
    editor.show();
    const QModelIndex cell = model->index(0, 1);
    editor.DBGrd1->setCurrentIndex(cell);
    editor.DBGrd1->edit(cell);
    QLineEdit* input = editor.DBGrd1->InplaceEditor();
    ASSERT_NE(input, nullptr);
    ASSERT_NE(ChoiceList::Of(input), nullptr);
    EXPECT_EQ(ChoiceList::Of(input)->Choices().size(), 7);
    editor.DBGrd1->closePersistentEditor(cell);
    // A class above 7 is refused when the row is posted.
    db::Table& t = editor.TblVtoT();
    t.Append();
    t.FieldByName(u"fCD"_s).SetAsInteger(80);
    t.FieldByName(u"fSubCD"_s).SetAsInteger(8);
    EXPECT_THROW(t.Post(), AppError);
    t.FieldByName(u"fSubCD"_s).SetAsInteger(4);
    t.Post();
    EXPECT_EQ(mappedClass(80), 4);
}

// Keys as the keyboard sends them: to whatever has the focus.
void keyToFocus(Qt::Key k, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    QApplication::processEvents();
}

// Closing the editor posts a row left in edit; a row it refuses keeps the editor open with the
// reason, and nothing else is posted when it is never closed. A new row nobody typed into, or
// whose typing Esc took back, is no row.
TEST_F(VantorImportTest, TheMappingEditorPostsWhenClosedAndStaysOpenWhenThePostFails) {
    struct Case {
        const char* name;
        std::function<void(TFrVtoT&)> enter;
        bool closes;
        int mapped;  // what the table holds after the close; -1 for no row
    };
    auto row = [](int subCD) {
        return [subCD](TFrVtoT& editor) {
            db::Table& t = editor.TblVtoT();
            t.Append();
            t.FieldByName(u"fCD"_s).SetAsInteger(90);
            t.FieldByName(u"fSubCD"_s).SetAsInteger(subCD);
        };
    };
    // A new row begun by Down from the last row, as the keyboard begins one.
    auto newRow = [](TFrVtoT& editor) {
        TQEGrid* g = editor.DBGrd1;
        g->setFocus();
        g->setCurrentIndex(g->model()->index(g->model()->rowCount() - 1, 0));
        keyToFocus(Qt::Key_Down);
        ASSERT_EQ(editor.TblVtoT().State(), db::DataSetState::Insert);
    };
    const Case cases[] = {
        {"a class in range", row(5), true, 5},
        {"a class above 7", row(8), false, -1},
        {"a new row left untouched", newRow, true, -1},
        {"a new row typed into and taken back with Esc",
         [&](TFrVtoT& editor) {
             newRow(editor);
             keyToFocus(Qt::Key_9, u"9"_s);
             keyToFocus(Qt::Key_0, u"0"_s);
             ASSERT_NE(editor.DBGrd1->InplaceEditor(), nullptr);
             EXPECT_EQ(editor.DBGrd1->InplaceEditor()->text(), u"90"_s);
             keyToFocus(Qt::Key_Escape);
         },
         true, -1},
    };
    map(70, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MessageScript messages;
        TFrVtoT editor(nullptr);
        editor.show();
        editor.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        db::Table& t = editor.TblVtoT();
        const int rows = t.RecordCount();
        c.enter(editor);
        QPushButton* close = nullptr;
        for (QPushButton* b : editor.findChildren<QPushButton*>())
            if (b->text() == u"閉じる"_s) close = b;
        ASSERT_NE(close, nullptr);
        close->click();
        EXPECT_EQ(editor.isVisible(), !c.closes);
        EXPECT_EQ(messages.texts(), c.closes ? QStringList{}
                                             : QStringList{u"\r\nTivrelの経費は 7 以下の値を入力してください"_s});
        EXPECT_EQ(mappedClass(90), c.mapped);
        if (c.closes) {
            db::Table mapping(dbm().DbIni, u"M10VtoT.DB"_s);
            mapping.Open();
            EXPECT_EQ(mapping.RecordCount(), rows + (c.mapped >= 0 ? 1 : 0));
        }
        if (!c.closes) {
            // Corrected, the next close posts it.
            t.FieldByName(u"fSubCD"_s).SetAsInteger(3);
            close->click();
            EXPECT_FALSE(editor.isVisible());
            EXPECT_EQ(mappedClass(90), 3);
        }
        db::Table mapping(dbm().DbIni, u"M10VtoT.DB"_s);
        mapping.Open();
        if (mapping.FindKey({90})) mapping.Delete();
    }
}

}  // namespace

#include <QApplication>
#include <QTest>

namespace qe::test {

// A new mapping row starts on its key, the Vantor kind: typed into the empty grid or begun
// by Down from the last row.
TEST_F(VantorImportTest, TheMappingEditorsNewRowsStartOnTheKind) {
    MessageScript messages;
    TFrVtoT editor(nullptr);
    editor.TblVtoT().DeleteRange();
    editor.DBGrd1->Model()->Reload();
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    TQEGrid* g = editor.DBGrd1;
    g->setFocus();
    // Keys go where a shown list of choices sends them on a screen: to the list first.
    auto key = [](Qt::Key k) {
        QWidget* to = QApplication::activePopupWidget();
        QTest::keyClick(to ? to : QApplication::focusWidget(), k);
        QApplication::processEvents();
    };
    QTest::keyClick(g, Qt::Key_7);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
    EXPECT_EQ(g->currentIndex().column(), 0);
    key(Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), u"2"_s);
    QApplication::processEvents();
    key(Qt::Key_Down);
    EXPECT_EQ(mappedClass(77), 2);
    EXPECT_EQ(editor.TblVtoT().State(), db::DataSetState::Insert);
    EXPECT_EQ(g->currentIndex(), g->model()->index(1, 0));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

}  // namespace qe::test

#include <QListWidget>
#include <QPointer>
#include <QToolButton>

#include "support/UserKeys.h"
#include "widgets/DBNavigator.h"

namespace qe::test {

// Each class chosen from the class column's list, by Enter or by a click on it, is stored when
// the row is posted: by Down, as the grid posts, or by the navigator's ✓.
TEST_F(VantorImportTest, AClassChosenFromTheListIsStoredWhenTheRowIsPosted) {
    map(77, 1);
    map(78, 1);
    enum class Pick { Enter, Click };
    for (int chosen = 1; chosen <= 7; ++chosen) {
        for (const Pick pick : {Pick::Enter, Pick::Click}) {
            SCOPED_TRACE(std::to_string(chosen) +
                         (pick == Pick::Enter ? " by Enter" : " by a click"));
            MessageScript messages;
            {
                db::Table t(dbm().DbIni, u"M10VtoT.DB"_s);
                t.Open();
                ASSERT_TRUE(t.FindKey({77}));
                t.Edit();
                t.FieldByName(u"fSubCD"_s).SetAsInteger(chosen == 1 ? 2 : 1);
                t.Post();
            }
            TFrVtoT editor(nullptr);
            TQEGrid* g = editor.DBGrd1;
            g->setCurrentIndex(g->model()->index(0, 1));
            ASSERT_TRUE(clickKeyboardInto(g));
            pressKey(Qt::Key_F2);
            QLineEdit* e = g->InplaceEditor();
            ASSERT_NE(e, nullptr);
            QPointer<ChoiceList> choices = ChoiceList::Of(e);
            ASSERT_TRUE(choices);
            if (pick == Pick::Enter) {
                pressKey(Qt::Key_F4);
                ASSERT_TRUE(choices->IsOpen());
                pressKey(Qt::Key_PageUp);
                for (int i = 1; i < chosen; ++i) pressKey(Qt::Key_Down);
                pressKey(Qt::Key_Return);
                EXPECT_EQ(e->text(), QString::number(chosen));
                pressKey(Qt::Key_Down);
            } else {
                pressKey(Qt::Key_Down, Qt::AltModifier);
                ASSERT_TRUE(choices->IsOpen());
                QListWidget* list = choices->List();
                clickOn(list->viewport(), list->visualItemRect(list->item(chosen - 1)).center());
                EXPECT_EQ(e->text(), QString::number(chosen));
                clickOn(editor.DBNavigator1->Button(NavBtn::Post));
            }
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
            EXPECT_FALSE(editor.TblVtoT().Editing());
            EXPECT_EQ(mappedClass(77), chosen);
        }
    }
}

}  // namespace qe::test
