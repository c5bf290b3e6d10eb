// The menu commands of the older and sibling formats: a Vantor file imported through the main
// window's command into a new estimate, and the estimate window's conversion and extraction
// dialogs prepared from the open estimate.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "FileFixture.h"
#include "formats/ExpRep.h"
#include "formatsui/ExpRepDlg.h"
#include "formats/QEioT2.h"
#include "formats/ReadVantor.h"
#include "formatsui/ReadVantorDlg.h"
#include "formats/conv1.h"
#include "formatsui/conv1Dlg.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "support/TestFiles.h"
#include "widgets/Choosers.h"

namespace qe::test {

namespace {

// Adds a writer of Vantor files to the fixture. It builds the estimate much as WriteEstimate does,
// without the heading line and the memos, under the same key GEN and with the same total of 2000.
class FormatCommandTest : public FileCommandTest {
  protected:
    QString WriteVantor(const QString& fileName, double storedTotal = 0) {
        const QString path = Path(fileName);
        {
            EstimateFixture est(dbm(), u"GEN"_s);
            est.header({{u"fRekiKu"_s, u"0"_s}, {u"fKMei"_s, u"工場改修工事"_s}});
            est.item(1, 0);
            est.amountLine(1, u"1000"_s, u"800"_s);
            est.linkLine(0, 1, u"2"_s, {}, {{u"fMei"_s, u"基礎工事"_s}});
            dbm().KouKinCalc(u"GEN"_s, 1);
            // Comes after KouKinCalc, which would otherwise compute the total anew. A storedTotal
            // of 2500 thus lands in the file beside lines that add up to 2000; 0 keeps the
            // computed total.
            if (storedTotal != 0) est.setHeader({{u"fKin"_s, storedTotal}});
            est.window().Sync();
            WriteVantorV2(path, est.window());
        }
        dbm().DeleteMitsumoriFile(u"GEN"_s);
        return path;
    }
};

TEST_F(FormatCommandTest, AVantorFileOpensAsANewEstimateAndTheDialogCloses) {
    const QString file = WriteVantor(u"工場.vr2"_s);
    // Takes the place of the fixture's lambda, so mOpenAnswer plays no part in this test.
    choosers().openFile = [&](const FileQuestion&) { return file; };
    main().action(u"MnReadVantor"_s)->trigger();
    // A QPointer turns null when its dialog is deleted, which is how the last check tells a
    // deleted dialog from a hidden one.
    QPointer<formats::TFrReadVantor> dialog = main().findChild<formats::TFrReadVantor*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    MessageScript messages;
    dialog->BtOpenClick();
    // Carries out the dialog's deferred deletion; without it the pointer could still be set below.
    Flush();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
    ASSERT_EQ(TFrmMis::Windows().size(), 1u);
    TFrmMis* w = TFrmMis::Windows().back();
    EXPECT_EQ(w->TblKen().FieldByName(u"fPass"_s).AsString(), file);
    EXPECT_EQ(w->Caption(), u"工場"_s);
    // One line of 1000 in item 1, linked twice from the root.
    EXPECT_EQ(w->TblKen().FieldByName(u"fKin"_s).AsFloat(), 2000);
    // No file matching the pattern may be left in the program folder after the import.
    EXPECT_TRUE(QDir(programFolder()).entryList({u"~=*.tq9"_s}).isEmpty());
    EXPECT_FALSE(dialog) << (dialog ? dialog->import.log.join(u'\n').toStdString() : "");
}

TEST_F(FormatCommandTest, ATotalThatChangesOnRecalculationIsLoggedAndKeepsTheDialog) {
    // The file claims 2500 while its lines give 2000, and both figures must appear in the log.
    const QString file = WriteVantor(u"差額.vr2"_s, 2500);
    choosers().openFile = [&](const FileQuestion&) { return file; };
    main().action(u"MnReadVantor"_s)->trigger();
    QPointer<formats::TFrReadVantor> dialog = main().findChild<formats::TFrReadVantor*>();
    ASSERT_TRUE(dialog);
    dialog->BtOpenClick();
    Flush();
    // Checked after the flush, so a deletion that was merely pending would show here.
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->import.log,
              (QStringList{u"保存ファイルの金額と読込後の金額が違います"_s,
                           u"保存ファイルの金額 = 2,500"_s, u"読込後、再計算した金額 = 2,000"_s}));
    EXPECT_EQ(dialog->MeLog1->toPlainText(), dialog->import.log.join(u'\n'));
    EXPECT_FALSE(dialog->BtOpen->isEnabled());
    dialog->close();
}

TEST_F(FormatCommandTest, TheConversionIsLimitedForItemNumbersOfTwoHundredAndMore) {
    TFrmMis* w = Open(WriteEstimate(u"倉庫.tq9"_s));
    ASSERT_NE(w, nullptr);
    QString proposed;
    int verNo = -1;
    // Stands in for the modal loop: it notes what the dialog was prepared with and rejects it, so
    // nothing is converted. The casts to a reference throw if another dialog comes up.
    choosers().runModal = [&](QDialog& d) {
        auto& cvt = dynamic_cast<formats::TFrmCvt1&>(d);
        proposed = cvt.SaveDialog1FileName;
        verNo = cvt.myVerNo;
        return int(QDialog::Rejected);
    };
    {
        // The block ends this script before the second one starts, so the messages of the two runs
        // are counted apart.
        MessageScript messages;
        main().action(u"N11"_s)->trigger();
        EXPECT_TRUE(messages.texts().isEmpty());
        EXPECT_EQ(proposed, u"倉庫.tq9"_s);
        EXPECT_EQ(verNo, 0);
    }
    db::Table kbn(dbm().DbPrv, u"M10KBN.DB"_s);
    // Adds item 200, one above the limit of 199, straight to the rows of the open window, whose
    // name is their key. The same command must now warn and pass kOnlyV8V7 where it passed 0.
    AppendRow(kbn, {{u"fMisNo"_s, w->Name()}, {u"fKouNo"_s, 200}, {u"fOKouNo"_s, 1}});
    MessageScript messages;
    main().action(u"N11"_s)->trigger();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(
        u"この見積書は工事項目コードに199より大きい番号を使用しています。"_s));
    EXPECT_EQ(verNo, formats::kOnlyV8V7);
}

// An older build's master may have put a text into the estimate that no CP932 file holds: the
// conversion names it and writes only when the user agrees to "?".
TEST_F(FormatCommandTest, TheConversionAsksBeforeItWritesATextTheFileCannotHold) {
    TFrmMis* w = Open(WriteEstimate(u"倉庫.tq9"_s));
    ASSERT_NE(w, nullptr);
    db::Table& ken = w->TblKen();
    ken.Edit();
    // 倉庫 exists in CP932 and the Hangul syllable does not, so the question has exactly one
    // character to name.
    ken.FieldByName(u"fKMei"_s).SetAsString(u"倉庫한"_s);
    ken.Post();
    const QString out = Path(u"倉庫.tq7"_s);
    choosers().saveFile = [&](const FileQuestion&) { return out; };
    choosers().runModal = [](QDialog& d) {
        auto& cvt = dynamic_cast<formats::TFrmCvt1&>(d);
        cvt.SetItemIndex(1);
        cvt.Button1Click();
        // Returns the result the button left in the dialog, as a real modal run would.
        return int(cvt.result());
    };
    // No has to come first: the file written after Yes would still exist in a later pass and make
    // its check for a missing file fail.
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(int(answer));
        MessageScript messages;
        messages.answer(answer);
        main().action(u"N11"_s)->trigger();
        ASSERT_FALSE(messages.shown().empty());
        // The first message is the one examined; others may follow it.
        EXPECT_EQ(messages.shown()[0].kind, MsgKind::Confirmation);
        EXPECT_TRUE(messages.shown()[0].text.contains(u"「한」(U+D55C)"_s))
            << messages.shown()[0].text.toStdString();
        EXPECT_EQ(QFileInfo::exists(out), answer == MsgResult::Yes);
    }
}

TEST_F(FormatCommandTest, TheExtractionListsTheFileTheEstimateCameFrom) {
    const QString repDir =
        IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"RepDir"_s, {});
    QDir().mkpath(repDir);
    writeFile(repDir + u"/A.rp8"_s, bytesOfSize(700, 4));
    db::Table rep(dbm().DbPrv, u"M10RepName.DB"_s);
    // GEN is the key WriteEstimate builds under, so this row must be in place before that call to
    // go into the file. The name A has no suffix, and the dialog is expected to list A.rp8.
    AppendRow(rep, {{u"fMisNo"_s, u"GEN"_s}, {u"fGyoNo"_s, 1}, {u"fName"_s, u"A"_s}});
    TFrmMis* w = Open(WriteEstimate(u"倉庫.tq9"_s, {{u"fPPatS1"_s, true}}));
    ASSERT_NE(w, nullptr);
    QStringList listed;
    choosers().runModal = [&](QDialog& d) {
        auto& exp = dynamic_cast<formats::TFrExpRep&>(d);
        // The texts are copied while the dialog is still alive, since the test looks at them after
        // the command returns.
        for (int i = 0; i < exp.List1->count(); ++i) listed << exp.List1->item(i)->text();
        return int(QDialog::Rejected);
    };
    main().action(u"MisN15"_s)->trigger();
    EXPECT_EQ(listed, QStringList{u"A.rp8"_s});
}

}  // namespace

}  // namespace qe::test
