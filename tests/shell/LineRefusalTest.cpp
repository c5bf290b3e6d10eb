// A refusal on the line grid is said once for the one thing the user did. What the user does next
// is a new thing: once the refused text is gone (Esc took it back), it goes through; while the
// line is still wrong, it says so again. A save never ends without a word and without a file.
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <functional>

#include "FileFixture.h"
#include "support/BoxesOnScreen.h"
#include "support/UserKeys.h"
#include "widgets/Choosers.h"
#include "widgets/MeiIni2.h"
#include "widgets/QEGrid.h"

namespace qe::test {

namespace {

const QString kTooLong = u"\r\n5桁以内で入力してください"_s;
const QString kNoCode =
    u"\r\nコードが入力されていません。明細行を登録するには「コード」を入力してください。"_s;

class LineRefusalTest : public JapaneseProgramTest {
  protected:
    void SetUp() override {
        JapaneseProgramTest::SetUp();
        AddSetItems();
    }
};

}  // namespace

// A line refused and left as the user left it, then each next thing the user does. A code taken
// back by Esc refuses nothing any more: the line goes in, and a save writes it to the file. A new
// line still without its code says so again each time, and a save writes nothing.
TEST_F(LineRefusalTest, WhatFollowsARefusalGoesThroughOrSaysWhyNot) {
    struct Left {
        const char* name;
        std::function<void()> refuse;  // from the new line's code
        QString said;                  // the refusal, said once for each thing refuse does
        qsizetype times;
        bool stillWrong;  // else the line goes in: its code is 2001
    };
    const Left lefts[] = {
        {"a code too long taken back by Esc after 明細表示設定",
         [this] {
             typeHere(u"2001"_s);
             choosers().runModal = AnswerDialogs<TFrmMIni>([](TFrmMIni& d) {
                 if (!clickKeyboardInto(d.BtnOK2)) return int(QDialog::Rejected);
                 clickOn(d.BtnOK2);
                 return d.result();
             });
             chooseFromMenuBar(&main(), u"見積書(&M)"_s, u"明細表示設定(&V)..."_s);
             typeHere(u"2001"_s);
             pressKey(Qt::Key_Return);
             pressKey(Qt::Key_Escape);
         },
         kTooLong, 1, false},
        {"no code, Down twice",
         [] {
             pressKey(Qt::Key_Return);  // to 名称
             typeHere(u"HK"_s);
             pressKey(Qt::Key_Down);
             pressKey(Qt::Key_Down);
         },
         kNoCode, 2, true},
    };
    std::vector<Route> nexts = SaveRoutes();
    nexts.push_back({"Down",
                     [](TFrmMis&, const QString&) {
                         pressKey(Qt::Key_Down);
                         return QString();
                     },
                     false});
    nexts.push_back({"a click on line 1",
                     [](TFrmMis& w, const QString&) {
                         ClickLineCell(w.DBGrd1, 0, u"fMei"_s);
                         return QString();
                     },
                     false});
    int n = 0;
    for (const Left& left : lefts)
        for (const Route& next : nexts) {
            SCOPED_TRACE(std::string(left.name) + ", then " + next.name);
            const ChoosersScope restore;
            const QString name = u"refused%1.tq9"_s.arg(++n);
            TFrmMis* w = OpenOnNewLine(name);
            ASSERT_TRUE(w);
            const QPointer<TFrmMis> window = w;
            const QString key = w->misNo();
            const int rows = LineRows(key);
            {
                MessageScript script;
                left.refuse();
                ASSERT_EQ(script.texts(), QStringList(left.times, left.said));
            }
            ASSERT_EQ(w->TblMei().State(), db::DataSetState::Insert);
            ASSERT_EQ(w->DBGrd1->SelectedField(), u"fHinCD"_s);
            const QString path = Path(name);
            const QDateTime written = QFileInfo(path).lastModified();
            MessageScript script;
            script.answer(MsgResult::Yes);
            QString file;
            {
                const BoxesOnScreen boxes;
                file = next.go(*w, path);
                Flush();
            }
            QStringList said = script.texts();
            if (next.asksToClose && !said.isEmpty()) said.removeFirst();  // the close question
            if (left.stillWrong) {
                // Said again, nothing changed: the line waits for its code.
                EXPECT_EQ(said, QStringList{left.said});
                ASSERT_FALSE(window.isNull());
                EXPECT_EQ(LineRows(key), rows);
                EXPECT_EQ(w->TblMei().State(), db::DataSetState::Insert);
                EXPECT_EQ(w->DBGrd1->SelectedField(), u"fHinCD"_s);
                if (!file.isEmpty()) {
                    EXPECT_EQ(QFileInfo(path).lastModified(), written);
                    EXPECT_FALSE(file != path && QFileInfo::exists(file));
                }
            } else {
                // Nothing said; the line went in, and the file holds it.
                EXPECT_TRUE(said.isEmpty()) << said.join(u'|').toStdString();
                EXPECT_EQ(window.isNull(), next.asksToClose);
                if (window) {
                    EXPECT_EQ(LineRows(key), rows + 1);
                }
                if (!file.isEmpty()) {
                    EXPECT_FALSE(window && w->SaveFlg());
                    const bool exists = QFileInfo::exists(file);
                    EXPECT_TRUE(exists);
                    EXPECT_EQ(exists ? SavedLineCount(file, 1) : 0, 2);
                    EXPECT_EQ(exists ? SavedLineText(file, 1, 2, u"fHinCD"_s) : QString(),
                              u"2001"_s);
                    EXPECT_EQ(exists ? SavedLineText(file, 1, 2, u"fMei"_s) : QString(), u"鉄筋"_s);
                }
            }
            if (window) {
                MessageScript closing;
                closing.answer(MsgResult::No);
                w->MarkSaved();
                CloseWindow(w);
            }
            ASSERT_TRUE(window.isNull());
        }
}

// A labour price the cover refused, its text then taken back by the field's undo: the lines page
// begins a line on its code, as it does without the refusal, and the line goes in without a word.
TEST_F(LineRefusalTest, ACoverRefusalTakenBackLeavesTheLinesAsTheyAre) {
    TFrmMis* w = OpenShown(u"cover.tq9"_s);
    ASSERT_TRUE(w);
    const QString key = w->misNo();
    TDBEdit* price = w->Edit(u"EditRou1"_s);
    ASSERT_TRUE(clickKeyboardInto(price));
    const QString before = price->text();
    {
        MessageScript script;
        price->selectAll();
        typeHere(u"5++3"_s);
        pressKey(Qt::Key_Tab);
        ASSERT_EQ(script.texts(), QStringList{u"\r\n労務単価入力の誤り"_s});
    }
    ASSERT_EQ(QApplication::focusWidget(), price);
    pressKey(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(price->text(), before);
    QTabBar* tabs = w->PgcMis->tabBar();
    clickOn(tabs, tabs->tabRect(1).center());
    ASSERT_EQ(w->PgcMis->currentIndex(), 1);
    w->SetMeisai(1);
    const int rows = LineRows(key);
    ASSERT_TRUE(clickKeyboardInto(w->DBGrd1));
    pressKey(Qt::Key_Return);  // edit mode
    EXPECT_EQ(w->DBGrd1->SelectedField(), u"fHinCD"_s);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(w->DBGrd1->SelectedField(), u"fHinCD"_s);
    typeHere(u"2001"_s);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(LineRows(key), rows + 1);
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Insert);
}

}  // namespace qe::test
