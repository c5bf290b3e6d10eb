// The conversion dialog: the name the save dialog proposes, the writer the chosen extension
// picks, and refusals that write nothing and keep the dialog open.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include "formatsui/FormatDialogs.h"
#include "formats/conv1.h"
#include "formatsui/conv1Dlg.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "support/TestFiles.h"
#include "widgets/Choosers.h"

using namespace qe;
using namespace qe::formats;
using namespace Qt::Literals::StringLiterals;

namespace {

// Ties one estimate, a temporary folder and a scripted save chooser together. A test sets mAnswer,
// clicks Button1 and then looks at the dialog's result, at mAsked and at the files in mDir.
class ConversionTest : public test::DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        mEst = std::make_unique<test::EstimateFixture>(dbm());
        mEst->header({{u"fKMei"_s, u"改修工事"_s}, {u"fPass"_s, u"/x/a.tq9"_s}});
        mEst->item(1, 0);
        mEst->linkLine(0, 1);
        mEst->amountLine(1, u"1000"_s);
        mEst->window().Sync();
        // Stands in for the real save dialog. It records the question as proposed|filter|suffix
        // and answers with mAnswer inside mDir. An empty mAnswer returns a null string, which is
        // how a cancel looks to the caller.
        choosers().saveFile = [this](const FileQuestion& q) {
            mAsked << q.proposed + u'|' + q.filter + u'|' + q.defaultSuffix;
            return mAnswer.isEmpty() ? QString() : mDir.filePath(mAnswer);
        };
    }
    void TearDown() override {
        // The chooser holds this fixture's pointer, so it has to go before the fixture does. The
        // estimate was built on dbm() and is released before the base class tears down.
        resetChoosers();
        mEst.reset();
        DataModuleTest::TearDown();
    }

    std::unique_ptr<test::EstimateFixture> mEst;
    QTemporaryDir mDir;
    QStringList mAsked;
    QString mAnswer;
};

TEST(ConversionNames, TheKindsExtensionReplacesOrCompletesTheName) {
    struct Case {
        const char16_t *name, *ext, *out;
    };
    // Only the last extension is replaced: 見積.2024.tq9 with .tq7 keeps the .2024. A name without a
    // dot gets the extension appended, and an empty name yields the bare extension.
    const Case cases[] = {{u"a.tq9", u".tq8", u"a.tq8"},
                          {u"a.tq9", u".kv1", u"a.kv1"},
                          {u"b", u".kv1", u"b.kv1"},
                          {u"", u".vr2", u".vr2"},
                          {u"見積.2024.tq9", u".tq7", u"見積.2024.tq7"}};
    for (const Case& c : cases)
        EXPECT_EQ(WithExtension(QString::fromUtf16(c.name), QString::fromUtf16(c.ext)),
                  QString::fromUtf16(c.out))
            << QString::fromUtf16(c.name).toStdString();
}

TEST_F(ConversionTest, TheKindProposesTheNameAndANameWithoutExtensionGetsIt) {
    TFrmCvt1 dialog(nullptr);
    dialog.Estimate = &mEst->window();
    dialog.SaveDialog1FileName = u"a.tq9"_s;
    // Kind 9 turns the preset a.tq9 into the proposal a.kv1, and the answer b, which has no
    // extension, ends up on disk as b.kv1.
    dialog.SetItemIndex(9);
    mAnswer = u"b"_s;
    dialog.Button1Click();
    EXPECT_EQ(mAsked, QStringList{u"a.kv1|Korvel (*.kv1)|kv1"_s});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QByteArray file = test::readAll(mDir.filePath(u"b.kv1"_s));
    // Needed before the remainder check, because an empty file would also be a whole number of
    // 546-byte records.
    ASSERT_GT(file.size(), 0);
    EXPECT_EQ(file.size() % 546, 0);
}

TEST_F(ConversionTest, TheExtensionDecidesWithoutRegardToCase) {
    TFrmCvt1 dialog(nullptr);
    dialog.Estimate = &mEst->window();
    mAnswer = u"X.TQ7"_s;  // typed while kind 0 is selected
    dialog.Button1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QByteArray file = test::readAll(mDir.filePath(u"X.TQ7"_s));
    ASSERT_EQ(file.size() % 844, 0);
    bool found = false;
    // Walks the file record by record; the first byte is the record's kind. In a record of kind 2
    // the little-endian 16-bit value at offset 453 must be 703. The found flag keeps the test from
    // passing when no such record exists.
    for (qsizetype at = 0; at + 844 <= file.size(); at += 844)
        if (file[at] == 2) {
            EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + at + 453), 703);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(ConversionTest, AnUnknownOrDisabledKindWritesNothingAndStaysOpen) {
    struct Case {
        quint16 verNo;
        const char16_t* answer;
    };
    // Version 0 refuses an extension no writer has and also .tq9; version 6 refuses .tq6 and .VR3,
    // the latter in capitals. The four names differ, so a file left by one case cannot be mistaken
    // for another's.
    for (const Case& c :
         {Case{0, u"x.txt"}, Case{0, u"y.tq9"}, Case{6, u"y.tq6"}, Case{6, u"z.VR3"}}) {
        // Made anew for each case, so the count of one message below belongs to this case alone.
        test::MessageScript messages;
        TFrmCvt1 dialog(nullptr);
        dialog.Estimate = &mEst->window();
        dialog.myVerNo = c.verNo;
        mAnswer = QString::fromUtf16(c.answer);
        dialog.Button1Click();
        EXPECT_EQ(messages.texts().size(), 1u) << mAnswer.toStdString();
        EXPECT_FALSE(QFileInfo::exists(mDir.filePath(mAnswer))) << mAnswer.toStdString();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << mAnswer.toStdString();
    }
}

TEST_F(ConversionTest, OnlyVersionsEightAndSevenRemainForLargeItemNumbers) {
    TFrmCvt1 dialog(nullptr);
    dialog.Estimate = &mEst->window();
    dialog.myVerNo = kOnlyV8V7;
    dialog.show();
    for (int k = 0; k < 10; ++k) EXPECT_EQ(dialog.ItemEnabled(k), k <= 1) << k;
    // Kind 5 is disabled here, so the selection falls to 0 instead of resting on a kind that could
    // not be written.
    dialog.SetItemIndex(5);
    EXPECT_EQ(dialog.ItemIndex(), 0);
    // The typed extension picks the writer again: .tq7 is accepted although kind 0 is still the
    // selected one.
    mAnswer = u"big.tq7"_s;
    dialog.Button1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo::exists(mDir.filePath(u"big.tq7"_s)));
}

TEST_F(ConversionTest, CancellingTheSaveDialogKeepsTheDialogAndItsChoice) {
    TFrmCvt1 dialog(nullptr);
    dialog.Estimate = &mEst->window();
    dialog.SetItemIndex(3);
    // mAnswer was never set, so the chooser answers with a null string, which is a cancel.
    dialog.Button1Click();
    EXPECT_EQ(mAsked.size(), 1);
    EXPECT_EQ(dialog.ItemIndex(), 3);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(QDir(mDir.path()).isEmpty());
}

}  // namespace
