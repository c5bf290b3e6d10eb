/*
 * Drives the settings dialog through the main window's Minit1 command and checks what confirming
 * or rejecting it leaves in the settings table, the ini file, the globals, the screen fonts and
 * the next new estimate. runSettings hands the modal dialog to a callback that fills in fields and
 * returns a result; drvText and iniText then read the outcome. A MessageScript is set up before
 * each dialog run, so message texts can be compared afterwards. The expense code ranges are
 * checked directly through a static function, with no dialog.
 */
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScopeGuard>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "FileFixture.h"
#include "data/Globals.h"
#include "data/StartingRows.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "shell/QE50drv.h"
#include "widgets/Choosers.h"

namespace qe::test {

namespace {

// A field that is absent and one that is blank both come back as an empty string, so a comparison
// with an empty text cannot tell them apart.
QString drvText(TFrmDbm& dbm, const QString& field) {
    const QVariant v = dbm.SettingsField(field);
    return v.isValid() ? v.toString().trimmed() : QString();
}

// Runs the settings command with the dialog driven by act; its return is the dialog's result.
void runSettings(TFrmMain& main, const std::function<int(TFrmDrv&)>& act) {
    // Stays in scope until trigger() has returned, so the replaced runModal serves the whole
    // command. Callbacks capture their test's locals by reference and must not outlive this call.
    const ChoosersScope restore;
    choosers().runModal = AnswerDialogs<TFrmDrv>(act);
    main.action(u"Minit1"_s)->trigger();
}

// A refused OK maps to Rejected, so a test that expects no message also notices a refusal through
// the unchanged settings.
int confirm(TFrmDrv& d) {
    return d.OkClick() ? QDialog::Accepted : QDialog::Rejected;
}

// A file that cannot be opened reads as empty, so comparing two snapshots also covers an ini file
// that does not exist yet.
QString iniText() {
    QFile f(programFile(u"QE130.ini"_s));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

struct RangeCase {
    const char* start[2];  // ranges 1 and 2
    const char* end[2];
    int range;  // 0: passes
    bool atEnd;
    const char* message;
};
// The limits are inclusive: 1001 and 90999 pass, while 1000 and 91000 are refused at the end where
// they stand. A single-code range such as 1001 to 1001 passes, and a reversed one, 5000 to 4000,
// is reported at its start. In the fifth row range 1 is good, so the fault is range 2's absent
// end.
const RangeCase kRanges[] = {
    {{"", ""}, {"", ""}, 0, false, ""},
    {{"1001", ""}, {"1001", ""}, 0, false, ""},
    {{"1001", "2000"}, {"90999", "3000"}, 0, false, ""},
    {{""}, {"2000"}, 1, false, "\r\n開始ｺｰﾄﾞを入力してください"},
    {{"1001", "2000"}, {"1200", ""}, 2, true, "\r\n終了ｺｰﾄﾞを入力してください"},
    {{"1000"}, {"2000"}, 1, false, "\r\n経費ｺｰﾄﾞは 1001 から 90999 の値が許されます"},
    {{"1001"}, {"91000"}, 1, true, "\r\n経費ｺｰﾄﾞは 1001 から 90999 の値が許されます"},
    {{"5000"}, {"4000"}, 1, false, "\r\nｺｰﾄﾞ範囲指定の誤り"},
};

TEST(DrvExpenseRanges, TheFirstFaultyRangeIsReportedWithItsField) {
    for (const RangeCase& c : kRanges) {
        // The cases fill two of the ten ranges; the other eight stay empty and must count as
        // unused, or the passing rows would report a fault.
        std::array<QString, 10> s, e;
        for (int i = 0; i < 2; ++i) {
            // Rows that give one code leave the second pointer null, which is taken as an empty
            // code.
            s[size_t(i)] = QString::fromUtf8(c.start[i] ? c.start[i] : "");
            e[size_t(i)] = QString::fromUtf8(c.end[i] ? c.end[i] : "");
        }
        const auto fault = TFrmDrv::CheckExpenseRanges(s, e);
        const std::string label = (s[0] + u'/' + e[0] + u' ' + s[1] + u'/' + e[1]).toStdString();
        if (c.range == 0) {
            EXPECT_FALSE(fault.has_value()) << label;
            continue;
        }
        // Stops the test before the optional is dereferenced; the rows after a failing one are
        // then not run.
        ASSERT_TRUE(fault.has_value()) << label;
        EXPECT_EQ(fault->range, c.range) << label;
        EXPECT_EQ(fault->atEnd, c.atEnd) << label;
        EXPECT_EQ(fault->message, QString::fromUtf8(c.message)) << label;
    }
}

// Triggering a disabled QAction does nothing, so each test that goes through runSettings depends
// on this.
TEST_F(FileCommandTest, TheSettingsCommandIsOnForAFreshInstall) {
    EXPECT_TRUE(main().action(u"Minit1"_s)->isEnabled());
}

TEST_F(FileCommandTest, ATaxRateSetInTheSettingsReachesTheNextNewEstimate) {
    MessageScript script;
    runSettings(main(), [](TFrmDrv& d) {
        d.eZRitsu->setText(u"8"_s);  // not the starting rate
        return confirm(d);
    });
    EXPECT_EQ(drvText(dbm(), u"fZRitsu"_s), u"8"_s);
    main().action(u"New1"_s)->trigger();
    ASSERT_NE(FrmMis, nullptr);
    // Reads the estimate's own record, keyed by its window's name, to show that the rate went from
    // the settings into the new estimate.
    db::Table ken(dbm().DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    ASSERT_TRUE(ken.FindKey({FrmMis->Name()}));
    EXPECT_EQ(ken.FieldByName(u"fZRitsu"_s).AsInteger(), 8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
}

// Nothing is typed: the values come from what the dialog shows for empty fields. Numbers are
// compared as text, and an empty expected value also matches an absent field.
TEST_F(FileCommandTest, ConfirmingOverEmptyFieldsWritesTheShownDefaults) {
    MessageScript script;
    runSettings(main(), confirm);
    const std::pair<const char16_t*, const char16_t*> expected[] = {
        {u"fZSyori", u"1"},    {u"fZHasu", u"1"},
        {u"fTaniMd", u"2"},    {u"fSuHa", u"1"},
        {u"fKinHa", u"1"},     {u"fGSyori", u"1"},
        {u"fSuSyo", u"3"},     {u"fTanSyo", u"1"},
        {u"fKouRen", u"0"},    {u"fYusen", u"1"},
        {u"fWa", u"2018"},     {u"fNengo", u"令和"},
        {u"fRekiKu", u"R"},    {u"fJyun", u""},
        {u"fTaniPer", u"1"},   {u"fHyodai1Str", u"御見積書"},
        {u"fHyoMaxCnt", u"0"}, {u"fMeiPat1", u""},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(drvText(dbm(), QString::fromUtf16(field)), QString::fromUtf16(value))
            << QString::fromUtf16(field).toStdString();
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
}

// The font lists name families as the locale does ("IPAPGothic" under C, "IPA Pゴシック" under
// Japanese). A screen font named in the other form is shown as the family it is, not as the list's
// first, and confirming keeps every screen's font.
TEST_F(FileCommandTest, EmptyFontFieldsShowAndKeepTheFamilyTheScreensUse) {
    const QStringList listed = QFontDatabase::families();
    // Picks whichever spelling the list lacks, so that a plain lookup of the name in the list must
    // fail.
    const QString name = listed.contains(u"IPAPGothic"_s) ? u"IPA Pゴシック"_s : u"IPAPGothic"_s;
    ASSERT_FALSE(listed.contains(name));
    const QFont before = QApplication::font();
    QApplication::setFont(QFont(name, 9));
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    const QString family = QFontInfo(QApplication::font()).family();
    ASSERT_TRUE(listed.contains(family));

    main().action(u"New1"_s)->trigger();
    ASSERT_NE(FrmMis, nullptr);
    // Takes the resolved families of a panel and the line grid, so the same call before and after
    // the dialog shows whether confirming changed either.
    const auto shown = [] {
        return QStringList{QFontInfo(FrmMis->PaBase1->font()).family(),
                           QFontInfo(FrmMis->DBGrd1->font()).family()};
    };
    const QStringList screens = shown();
    MessageScript script;
    runSettings(main(), [&](TFrmDrv& d) {
        for (QComboBox* box : {d.cFName, d.cHinFont, d.cKenFont, d.cZaiFont, d.cCodeFont})
            EXPECT_EQ(box->currentText(), family);
        return confirm(d);
    });
    // The stored name may be in either spelling, so it is resolved before it is compared.
    for (const char16_t* field : {u"fFName", u"fHinFont", u"fKenFont", u"fZaiFont", u"fCodeFont"})
        EXPECT_EQ(QFontInfo(QFont(drvText(dbm(), QString::fromUtf16(field)))).family(), family)
            << QString::fromUtf16(field).toStdString();
    EXPECT_EQ(shown(), screens);
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
}

// An untouched group keeps its stored 7 although index 0 is shown, whereas a chosen index is
// stored plus one: index 2 replaces the 9 with 3, in the table and in gKinHa.
TEST_F(FileCommandTest, AChoiceThatMatchesNothingIsKeptUnlessChosen) {
    SetDrv({{u"fZHasu"_s, u"7"_s}, {u"fKinHa"_s, u"9"_s}});
    MessageScript script;
    runSettings(main(), [](TFrmDrv& d) {
        EXPECT_EQ(d.rZHasu->index(), 0);  // shown as the first choice
        d.rKinHa->setIndex(2);
        return confirm(d);
    });
    EXPECT_EQ(drvText(dbm(), u"fZHasu"_s), u"7"_s);
    EXPECT_EQ(drvText(dbm(), u"fKinHa"_s), u"3"_s);
    EXPECT_EQ(gKinHa, 3);
}

TEST_F(FileCommandTest, ChoosingTheWesternCalendarClearsTheEra) {
    SetDrv({{u"fNengo"_s, u"令和"_s}, {u"fWa"_s, 2018}, {u"fRekiKu"_s, u"R"_s}});
    MessageScript script;
    runSettings(main(), [](TFrmDrv& d) {
        EXPECT_EQ(d.CbGengo->currentText(), u"令和"_s);
        // fWa is the year before the era's first, so year 1 is 2018 + 1 = 2019.
        EXPECT_EQ(d.LbGengo->text(), u"令和1年＝2019年"_s);
        EXPECT_EQ(d.CbGengo->itemText(0), u"西暦"_s);
        d.CbGengo->setCurrentIndex(0);
        // Called directly, so the test does not depend on whether setting the index from code runs
        // the handler.
        d.CbGengoChange(0);
        EXPECT_TRUE(d.LbGengo->text().isEmpty());
        return confirm(d);
    });
    EXPECT_EQ(drvText(dbm(), u"fRekiKu"_s), u"0"_s);
    EXPECT_EQ(drvText(dbm(), u"fNengo"_s), QString());
    EXPECT_EQ(drvText(dbm(), u"fWa"_s), u"0"_s);
}

TEST_F(FileCommandTest, CancelChangesNothing) {
    SetDrv({{u"fZRitsu"_s, 8}, {u"fNengo"_s, u"令和"_s}, {u"fWa"_s, 2018}});
    const QString ini = iniText();
    MessageScript script;
    runSettings(main(), [](TFrmDrv& d) {
        d.eZRitsu->setText(u"10"_s);
        // Runs the era handler as well, to show that it writes nothing to the settings before OK.
        d.CbGengoChange(0);
        d.eRep[0]->setText(u"other"_s);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(drvText(dbm(), u"fZRitsu"_s), u"8"_s);
    EXPECT_EQ(drvText(dbm(), u"fNengo"_s), u"令和"_s);
    EXPECT_EQ(drvText(dbm(), u"fWa"_s), u"2018"_s);
    EXPECT_EQ(iniText(), ini);
    // Browse state means that no edit of the settings row is left pending.
    EXPECT_EQ(dbm().TblDrv.State(), db::DataSetState::Browse);
}

TEST_F(FileCommandTest, AnExpenseFaultKeepsTheDialogOpenOnItsField) {
    MessageScript script;
    // Starts as true so that the test fails if the callback never runs.
    bool closed = true;
    runSettings(main(), [&closed, &script](TFrmDrv& d) {
        // Focus can only be checked in a shown and active window.
        d.show();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        // A valid change made beside the faulty range; the last check shows that it is not stored
        // when OK is refused.
        d.eZRitsu->setText(u"8"_s);
        d.eBunS[2]->setText(u"1000"_s);
        d.eBunE[2]->setText(u"2000"_s);
        closed = d.OkClick();
        EXPECT_EQ(d.Pages->currentIndex(), 3);
        // The message shows with the field's page in front and the field focused.
        EXPECT_TRUE(script.shown().size() == 1u && script.shown()[0].focusShown &&
                    script.shown()[0].focus == d.eBunS[2]);
        // The refused code is selected, so the one typed next replaces it.
        EXPECT_EQ(d.focusWidget(), d.eBunS[2]);
        EXPECT_EQ(d.eBunS[2]->selectedText(), u"1000"_s);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(closed);
    EXPECT_EQ(script.texts(), QStringList{u"\r\n経費ｺｰﾄﾞは 1001 から 90999 の値が許されます"_s});
    EXPECT_EQ(drvText(dbm(), u"fZRitsu"_s), QString::number(kStartingTaxRate));  // not the typed 8
}

TEST_F(FileCommandTest, AMastersFolderWithoutMastersIsRefused) {
    MessageScript script;
    const QString empty = QDir(programFolder()).filePath(u"nomasters"_s);
    QDir().mkpath(empty);
    runSettings(main(), [&empty](TFrmDrv& d) {
        d.eMstDir->setText(empty);
        EXPECT_FALSE(d.OkClick());
        return int(QDialog::Rejected);
    });
    ASSERT_EQ(script.texts().size(), 1);
    // Only the two ends of the message are compared, because the folder path between them differs
    // from run to run.
    EXPECT_TRUE(script.texts()[0].startsWith(
        u"提出先ﾏｽﾀが見つかりません。ﾏｽﾀのあるﾌｫﾙﾀﾞを指定してください。'"_s));
    EXPECT_TRUE(script.texts()[0].endsWith(u"nomasters/M8TIS.DB'"_s));
}

TEST_F(FileCommandTest, AMastersFolderThatCannotBeOpenedLeavesEverythingAsItWas) {
    // A masters file that is no table: the folder passes the check but cannot be opened.
    const QString bad = QDir(programFolder()).filePath(u"badmasters"_s);
    QDir().mkpath(bad);
    QFile f(bad + u"/M8TIS.DB"_s);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a table file, only text that happens to carry the name");
    f.close();
    const QString oldPath = dbm().DbTbl.Path();
    const QString ini = iniText();
    MessageScript script;
    runSettings(main(), [&bad](TFrmDrv& d) {
        d.eZRitsu->setText(u"8"_s);
        d.eMstDir->setText(bad);
        EXPECT_FALSE(d.OkClick());
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(script.texts().size(), 1);
    EXPECT_EQ(dbm().DbTbl.Path(), oldPath);
    EXPECT_EQ(iniText(), ini);
    EXPECT_EQ(drvText(dbm(), u"fZRitsu"_s), QString::number(kStartingTaxRate));  // not the typed 8
    // An equal path alone would not prove that the database is still usable, so a table is opened
    // through it.
    dbm().TblTis.Open();  // the old masters still open
    EXPECT_TRUE(dbm().TblTis.Active());
}

// Backslashes typed by the user are stored as forward slashes with one added at the end, so rep2
// becomes rep2/. The file name in eRep[1] goes under key 2, as the keys count from one.
TEST_F(FileCommandTest, ConfirmedFoldersAreWrittenWithSlashes) {
    MessageScript script;
    const QString rep = QDir(programFolder()).filePath(u"rep2"_s);
    QDir().mkpath(rep);
    runSettings(main(), [&rep](TFrmDrv& d) {
        QString typed = rep;
        typed.replace(u'/', u'\\');
        d.eRepDir->setText(typed);
        d.eRep[1]->setText(u"mitsu2"_s);
        return confirm(d);
    });
    IniFile ini(programFile(u"QE130.ini"_s));
    EXPECT_EQ(ini.ReadString(u"Path"_s, u"RepDir"_s, {}), rep + u'/');
    EXPECT_EQ(ini.ReadString(u"ReportFiles"_s, u"2"_s, {}), u"mitsu2"_s);
    EXPECT_TRUE(ini.ReadString(u"Path"_s, u"AliasTbl"_s, {}).endsWith(u'/'));
}

}  // namespace qe::test

namespace qe::test {

// No settings dialog is opened here, so the era comes from the starting rows alone; with 2018 as
// the base, 2019 counts as year 1.
TEST_F(FileCommandTest, AFreshInstallsNewEstimateCountsItsYearInTheEraItShows) {
    MessageScript script;
    main().action(u"New1"_s)->trigger();
    ASSERT_NE(FrmMis, nullptr);
    db::Table ken(dbm().DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    ASSERT_TRUE(ken.FindKey({FrmMis->Name()}));
    EXPECT_EQ(ken.FieldByName(u"fRekiKu"_s).AsString(), u"R"_s);
    EXPECT_EQ(ken.FieldByName(u"fNengo2"_s).AsString(), u"令和"_s);
    EXPECT_EQ(ken.FieldByName(u"fWa2"_s).AsInteger(), 2018);
}

}  // namespace qe::test
