// The file, folder and text questions and the modal runs of every subsystem go through one
// set of choosers: replaced once, it answers them all.
#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>

#include "FileFixture.h"
#include "formats/ExpRep.h"
#include "formatsui/ExpRepDlg.h"
#include "formats/ReadVantor.h"
#include "formatsui/ReadVantorDlg.h"
#include "formats/conv1.h"
#include "formatsui/conv1Dlg.h"
#include "shell/DirSel4.h"
#include "shell/QE50drv.h"
#include "support/MessageScript.h"
#include "widgets/Choosers.h"

namespace qe::test {

namespace {

// Tells the dialogs apart by their run-time type. A type not listed becomes "another dialog", so
// an unexpected modal run shows up as a difference in the final comparison.
QString dialogName(QDialog& d) {
    if (dynamic_cast<TFrmDrv*>(&d)) return u"TFrmDrv"_s;
    if (dynamic_cast<formats::TFrmCvt1*>(&d)) return u"TFrmCvt1"_s;
    if (dynamic_cast<formats::TFrExpRep*>(&d)) return u"TFrExpRep"_s;
    return u"another dialog"_s;
}

}  // namespace

TEST_F(FileCommandTest, OneReplacedChooserAnswersEveryQuestionOfTheProgram) {
    TFrmMis* w = Open(WriteEstimate(u"one.tq9"_s));
    ASSERT_NE(w, nullptr);

    // Every replaced chooser appends one entry here, so the order of the questions is checked as
    // well as their wording.
    QStringList asked;
    Choosers& c = choosers();
    c.openFile = [&](const FileQuestion& q) {
        // Only the first of the filters separated by ";;" is recorded; the alternatives after it
        // do not affect the comparison.
        asked << u"open "_s + q.filter.section(u";;"_s, 0, 0);
        // An empty name stands for a cancelled question, which is why SaveAs1Click has to answer
        // NotSaved below.
        return QString();
    };
    c.saveFile = [&](const FileQuestion& q) {
        asked << u"save "_s + q.filter;
        return QString();
    };
    c.folder = [&](QWidget*, const QString& title, const QString&) {
        asked << u"folder "_s + title;
        return QString();
    };
    c.inputText = [&](QWidget*, const QString& title, const QString&, QString&) {
        asked << u"text "_s + title;
        return false;
    };
    c.runModal = [&](QDialog& d) {
        asked << u"modal "_s + dialogName(d);
        return int(QDialog::Rejected);
    };

    MessageScript messages;
    main().Open1Click();                                          // shell
    EXPECT_EQ(w->SaveAs1Click(), TFrmMis::SaveResult::NotSaved);  // editor
    main().action(u"Minit1"_s)->trigger();                        // a settings dialog
    for (const char16_t* name : {u"N11", u"MisN15"}) {            // formats
        // QAction::trigger does nothing on a disabled action, so the item is switched on first.
        main().action(QString::fromUtf16(name))->setEnabled(true);
        main().action(QString::fromUtf16(name))->trigger();
    }
    {
        TFrmHyo4 browser;  // the estimate browser
        browser.btnFolderClick();
        browser.Button1Click();
    }
    main().action(u"MnReadVantor"_s)->trigger();
    // This window is found as a child of the main window and adds no "modal" entry to the expected
    // list: it is not run through runModal. The QPointer turns null by itself if the window is
    // deleted.
    QPointer<formats::TFrReadVantor> vantor = main().findChild<formats::TFrReadVantor*>();
    ASSERT_TRUE(vantor);
    vantor->BtOpenClick();
    vantor->close();
    Flush();

    // The entries stand in the order of the calls above. A missing, extra or swapped question
    // fails the single comparison.
    const QStringList expected{
        u"open Tivrel ﾌｧｲﾙ (*.tq9 *.tq8 *.tq7 *.tq6 *.tq5 *.tq4 *.tq3 *.tqa *.tvl)"_s,
        u"save Tivrel 9 (*.tq9)"_s,
        u"modal TFrmDrv"_s,
        u"modal TFrmCvt1"_s,
        u"modal TFrExpRep"_s,
        u"folder 見積書の保管フォルダを選択して下さい。"_s,
        u"text 工事名検索"_s,
        u"open Vantor ファイル (*.vr3 *.vr2 *.vr1)"_s,
    };
    EXPECT_EQ(asked, expected) << asked.join(u'\n').toStdString();
    // Cancelling each of these questions is silent: no message may appear on the way.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
}

}  // namespace qe::test
