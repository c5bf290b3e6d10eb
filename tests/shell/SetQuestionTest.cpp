// A set's code typed into a line asks for the number of sets, in the program as it runs. The
// question cancelled, whichever way it is closed, leaves the line as it was before the code was
// typed; a save over the typed code expands the set first, or with the question cancelled saves
// the line as it then stands. The file holds what the grid shows.
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "FileFixture.h"
#include "editor/SetSu.h"
#include "support/UserKeys.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"

namespace qe::test {

namespace {

class SetQuestionTest : public JapaneseProgramTest {
  protected:
    void SetUp() override {
        JapaneseProgramTest::SetUp();
        AddSetItems();
    }
    // A click on the tree's node of an item, which shows its lines.
    static void clickTree(TFrmMis& w, int kouNo) {
        QTreeWidget* tree = w.Tree1;
        clickOn(tree->viewport(), tree->visualItemRect(w.TreeNodeOf(kouNo)).center());
    }
    static QString shown(TFrmMis& w, const QString& field) {
        TQEGrid* g = w.DBGrd1;
        return g->Model()->Value(g->Model()->CurrentRow(), field).toString().trimmed();
    }
    // Every field of the line the cursor stands on, as its row holds it.
    static QStringList lineFields(TFrmMis& w) {
        QStringList out;
        db::Table& t = w.TblMei();
        for (int i = 0; i < t.FieldCount(); ++i)
            out << t.Fields(i).FieldName() + u'=' +
                       (t.Fields(i).IsNull() ? u"<null>"_s : t.Fields(i).AsString());
        return out;
    }
    // The set-count dialog as a display shows it: the keyboard in its count, which is typed,
    // then closed by close(dialog); the keyboard back with the main window, as the modal run
    // leaves it.
    std::function<int(QDialog&)> answerDialog(int& asked, std::function<void(TFrmSetSu&)> close) {
        return [this, &asked, close](QDialog& d) {
            auto* s = dynamic_cast<TFrmSetSu*>(&d);
            if (!s) return int(QDialog::Rejected);
            ++asked;
            if (!clickKeyboardInto(s->eSu)) return int(QDialog::Rejected);
            typeHere(u"2"_s);
            close(*s);
            EXPECT_FALSE(s->isVisible());
            const int result = s->isVisible() ? int(QDialog::Rejected) : s->result();
            s->hide();
            main().activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&main()));
            return result;
        };
    }
};

}  // namespace

// The set's question cancelled by each way it closes, on a new, an inserted, an existing and a
// link line: no word, the line holds what it held before the code was typed, the code cell shows
// its code again with the keyboard, and the code column reads a number as it did. The line then
// posted and saved is the line as it was.
TEST_F(SetQuestionTest, ACancelledQuestionLeavesTheLineAsItWas) {
    struct Line {
        const char* label;
        int kouNo;    // the item whose lines are shown
        int row;      // the grid row clicked, then the key; -1: the new line as it stands
        Qt::Key key;  // to the code cell of the line clicked
        // The line as the file holds it afterwards, and the number of lines of its item.
        int gyoNo;
        const char16_t *code, *name;
        int lines;
    };
    const Line lines[] = {
        {"a new line below the last", 1, -1, Qt::Key_unknown, 2, u"2001", u"鉄筋", 2},
        {"a line inserted before the second", 1, 1, Qt::Key_Insert, 2, u"2001", u"鉄筋", 2},
        {"the second line's code typed over", 1, 1, Qt::Key_Return, 2, u"2001", u"鉄筋", 2},
        {"the root's link line", 0, 0, Qt::Key_Return, 1, u"1", u"基礎工事", 2},
    };
    int asked = 0;
    struct Cancel {
        const char* name;
        std::function<void(TFrmSetSu&)> close;  // none: the question's chooser cancels
    };
    const Cancel cancels[] = {
        {"the chooser cancels", nullptr},
        {"キャンセル", [](TFrmSetSu& d) { clickOn(d.Button1); }},
        {"Esc", [](TFrmSetSu&) { pressKey(Qt::Key_Escape); }},
        {"×", [](TFrmSetSu& d) { d.close(); }},
    };
    // Between the cases no question is asked: the line holds no set's code.
    choosers().setCount = [](double&) {
        ADD_FAILURE() << "the set's question asked again";
        return false;
    };
    int n = 0;
    for (const Line& line : lines) {
        SCOPED_TRACE(line.label);
        const QString file = Path(u"cancel%1.tq9"_s.arg(++n));
        TFrmMis* w = OpenOnNewLine(QFileInfo(file).fileName(), 1);
        ASSERT_TRUE(w);
        if (line.row >= 0) {
            pressKey(Qt::Key_Escape);
            if (line.kouNo == 0) clickTree(*w, 0);
            ClickLineCell(w->DBGrd1, line.row, u"fMei"_s);
            pressKey(line.key);
        }
        TQEGrid* g = w->DBGrd1;
        ASSERT_EQ(w->CurrentKouNo(), line.kouNo);
        ASSERT_EQ(g->SelectedField(), u"fHinCD"_s);
        const QStringList before = lineFields(*w);
        const QString code = shown(*w, u"fHinCD"_s), name = shown(*w, u"fMei"_s);
        const int8_t mode = w->KouFLG;
        for (const Cancel& cancel : cancels) {
            SCOPED_TRACE(cancel.name);
            const ChoosersScope restore;
            asked = 0;
            if (cancel.close) {
                choosers().setCount = nullptr;
                choosers().runModal = answerDialog(asked, cancel.close);
            } else {
                choosers().setCount = [&asked](double&) {
                    ++asked;
                    return false;
                };
            }
            MessageScript script;
            typeHere(u"5001"_s);
            pressKey(Qt::Key_Tab);
            Flush();
            EXPECT_EQ(asked, 1);
            EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
            EXPECT_EQ(lineFields(*w), before);
            EXPECT_FALSE(w->TblMei().Modified());
            EXPECT_EQ(shown(*w, u"fMei"_s), name);
            EXPECT_EQ(w->KouFLG, mode);
            EXPECT_EQ(g->SelectedField(), u"fHinCD"_s);
            QLineEdit* cell = g->InplaceEditor();
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->text(), code);
            EXPECT_EQ(QApplication::focusWidget(), cell);
        }
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_S, Qt::ControlModifier);
        Flush();
        EXPECT_FALSE(w->SaveFlg());
        EXPECT_EQ(SavedLineCount(file, line.kouNo), line.lines);
        EXPECT_EQ(SavedLineText(file, line.kouNo, line.gyoNo, u"fHinCD"_s),
                  QString::fromUtf16(line.code));
        EXPECT_EQ(SavedLineText(file, line.kouNo, line.gyoNo, u"fMei"_s),
                  QString::fromUtf16(line.name));
        CloseWindow(w);
    }
}

// A set's code typed on a new line and not committed, then each save: the question is asked
// once; answered, the set's lines are made and then the file is written; cancelled, the typed
// code is given up and the file is written with the line as it stands (a new line, none). The
// quantity typed before goes into the file either way.
TEST_F(SetQuestionTest, ASaveOverASetsCodeExpandsItOrGoesOnWithout) {
    int n = 0;
    for (const Route& route : SaveRoutes()) {
        for (const bool answered : {true, false}) {
            SCOPED_TRACE(std::string(route.name) + (answered ? ", 3 sets" : ", cancelled"));
            const QString name = u"save%1.tq9"_s.arg(++n);
            TFrmMis* w = OpenShown(name);
            ASSERT_TRUE(w);
            const QPointer<TFrmMis> window = w;
            QLineEdit* quantity = OpenLineCell(*w, u"fMSu"_s);
            ASSERT_TRUE(quantity);
            quantity->selectAll();
            typeHere(u"5"_s);
            pressKey(Qt::Key_Down);  // the quantity posted, a new line below
            ASSERT_EQ(w->TblMei().State(), db::DataSetState::Insert);
            ASSERT_EQ(w->DBGrd1->SelectedField(), u"fHinCD"_s);
            int asked = 0;
            choosers().setCount = [&asked, answered](double& count) {
                ++asked;
                count = 3;
                return answered;
            };
            typeHere(u"5001"_s);
            MessageScript script;
            script.answer(MsgResult::Yes);
            const QString file = route.go(*w, Path(name));
            Flush();
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(script.shown().size(), route.asksToClose ? 1u : 0u)
                << script.texts().join(u'|').toStdString();
            EXPECT_EQ(window.isNull(), route.asksToClose);
            if (window) {
                EXPECT_FALSE(w->SaveFlg());
                EXPECT_EQ(w->DBGrd1->Model()->rowCount(), answered ? 3 : 1);
            }
            const bool written = QFileInfo::exists(file);
            EXPECT_TRUE(written);
            EXPECT_EQ(written ? SavedLineText(file, 1, 1, u"fMSu"_s) : QString(), u"5"_s);
            const int lines = written ? SavedLineCount(file, 1) : 0;
            EXPECT_EQ(lines, answered ? 3 : 1);
            if (answered && lines == 3) {
                EXPECT_EQ(SavedLineText(file, 1, 2, u"fHinCD"_s), u"2002"_s);
                EXPECT_EQ(SavedLineText(file, 1, 2, u"fMSu"_s), u"6"_s);
                EXPECT_EQ(SavedLineText(file, 1, 3, u"fHinCD"_s), u"2001"_s);
                EXPECT_EQ(SavedLineText(file, 1, 3, u"fMei"_s), u"鉄筋"_s);
            }
            // A window the save left with its typed code goes without it.
            if (window) {
                pressKey(Qt::Key_Escape);
                pressKey(Qt::Key_Escape);
                window->MarkSaved();
                CloseWindow(window);
            }
            ASSERT_TRUE(window.isNull());
            choosers().setCount = nullptr;
        }
    }
}

}  // namespace qe::test
