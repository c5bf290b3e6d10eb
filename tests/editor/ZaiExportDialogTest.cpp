// The purchase-order and material-summary export dialogs as the estimate window opens them:
// their lists and settings files, the export they run and the mail of it.
#include <gtest/gtest.h>

#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>

#include "EditorFixture.h"
#include "data/QETbl.h"
#include "editor/QEExpHat.h"
#include "editor/QEExpZai.h"
#include "editor/SelMail.h"
#include "platform/CodePage.h"
#include "platform/Mail.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Mail leaves the program as a mailto URL, so SetUp swaps the URL opener for one that stores the
// URL in urls and reports success. The tests read the subject and body from there, and no mail
// program starts.
class ZaiExportDialogTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        mPrevOpener = setUrlOpener([this](const QUrl& u) {
            urls << u;
            return true;
        });
    }
    void TearDown() override {
        // The replaced opener writes to this object's urls, so the previous one must be back
        // before the fixture is destroyed.
        setUrlOpener(mPrevOpener);
        EditorTest::TearDown();
    }

    // An estimate whose summary page shows two item rows and the totals.
    TFrmMis* summaryShown() {
        TFrmMis* w = NewEstimate({{u"fMisNo2"_s, u"M-9"_s}, {u"fKMei"_s, u"倉庫"_s}});
        EstimateFixture est(dbm(), w->Name(), false);
        AppendRow(dbm().TblHsy, {{u"fCD"_s, 100}, {u"fMei"_s, u"電気材料"_s}});
        // Quantities are 2, so the amounts are 2 x 1200 = 2400 and 2 x 300 = 600, together the
        // 3,000 of the total row. The comma and the angle brackets in the names make the CSV
        // quoting and the HTML escaping visible.
        for (const auto& [code, name, price] :
             {std::tuple{u"1001"_s, u"電線,VVF"_s, u"1200"_s}, {u"1002"_s, u"<管>"_s, u"300"_s}})
            est.line(0, {{u"fHinCD"_s, code},
                         {u"fGyoKu"_s, 0},
                         {u"fHinsyu"_s, 100},
                         {u"fMei"_s, name},
                         {u"fMSu"_s, u"2"_s},
                         {u"fGSu"_s, u"2"_s},
                         {u"fTani"_s, u"m"_s},
                         {u"fMTan"_s, price},
                         {u"fKin"_s, QString::number(2 * price.toInt())}});
        // Set before the page is turned, because showing the summary page can open a dialog; this
        // hook rejects it, and the click below then fills the grid.
        mHost.modal = [](QDialog&) { return int(QDialog::Rejected); };
        w->PgcMis->setCurrentIndex(2);
        w->BtnMeisaiClick(ZaiMode::Meisai);
        return w;
    }

    // Answers the export dialog with f, and the mail choice with choice.
    template <class Dialog>
    void answer(std::function<void(Dialog&)> f, int choice = 0) {
        // The hook outlives this call, so f and choice are copied into it. The mail choice is
        // recognised first and accepted with choice; a dialog of another type than Dialog is
        // rejected and not counted. An empty f is allowed where just the mail choice opens, since
        // f is called for a Dialog alone.
        mHost.modal = [this, f, choice](QDialog& d) {
            if (auto* sel = qobject_cast<TFrSelMail*>(&d)) {
                sel->SetRbMail(choice);
                return int(QDialog::Accepted);
            }
            auto* dlg = qobject_cast<Dialog*>(&d);
            if (!dlg) return int(QDialog::Rejected);
            ++opened;
            f(*dlg);
            return dlg->result();
        };
    }

    QList<QUrl> urls;
    QTemporaryDir dir;
    MessageScript messages;
    int opened = 0;

  private:
    UrlOpener mPrevOpener;
};

}  // namespace

TEST_F(ZaiExportDialogTest, TheWindowHandsTheGridAsShownWithTheTotalsLast) {
    TFrmMis* w = summaryShown();
    const ZaiGridView g = w->ZaiGridShown();
    ASSERT_FALSE(g.rows.empty());
    EXPECT_EQ(g.rows.back().value(1), u"合　  　    計"_s);
    EXPECT_EQ(g.rows.back().value(6), u"3,000"_s);
    EXPECT_EQ(g.widths.size(), 22u);
    EXPECT_EQ(g.width(1), w->StrGrd1->columnWidth(1));
}

TEST_F(ZaiExportDialogTest, TheTextButtonOpensTheSummaryExportOnlyOnItsPage) {
    TFrmMis* w = summaryShown();
    EXPECT_TRUE(w->BtnTxt1->isEnabled());
    // The expectations inside the answer run when the dialog opens; the count of 1 after the click
    // proves that they did run.
    answer<TFrmExp3>([](TFrmExp3& d) {
        EXPECT_EQ(d.windowTitle(), u"材料集計表テキスト出力"_s);
        EXPECT_EQ(d.Button1->text(), u"キャンセル"_s);
        EXPECT_EQ(d.Settings().lines.size(), 19u);
        EXPECT_EQ(d.Settings().header.size(), 34u);
    });
    w->BtnTxt1->click();
    EXPECT_EQ(opened, 1);
    w->PgcMis->setCurrentIndex(1);
    // Called directly rather than through the button, so the command itself has to refuse on page
    // 1 for opened to stay at 1.
    w->MnExp3Click();
    EXPECT_EQ(opened, 1);
}

TEST_F(ZaiExportDialogTest, SummaryPageAndWorkbookKeepTheDialogOpenTextClosesIt) {
    TFrmMis* w = summaryShown();
    TFrmExp3 d(w, *w, w->CoverTexts(), w->ZaiGridShown(), u"000 全体"_s);
    ExportSettings s = d.Settings();
    s.kind = kExpHtml;
    // Item 1 is the name and item 6 the amount, as the CSV line further down shows: a quoted name,
    // a comma, 2400.
    s.lines = {ZaiDetailItems()[1], ZaiDetailItems()[6]};
    d.SetSettings(s);
    mHost.chosen = dir.filePath(u"zai"_s);
    d.BtnOkClick();
    EXPECT_NE(d.result(), QDialog::Accepted);
    const QString page = fromCp932(ReadAll(dir.filePath(u"zai.htm"_s)));
    EXPECT_TRUE(page.contains(u"電線,VVF"_s));
    EXPECT_TRUE(page.contains(u"&lt;管&gt;"_s));
    EXPECT_TRUE(page.contains(u"000 全体<br>"_s));
    EXPECT_TRUE(QFile::exists(ExpZaiFileName()));

    s.kind = kExpXls;
    d.SetSettings(s);
    d.BtnOkClick();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(dir.filePath(u"zai.xlsx"_s)));

    s.kind = kExpCsv;
    d.SetSettings(s);
    d.BtnOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(ReadAll(dir.filePath(u"zai.csv"_s)).contains(toCp932(u"\"電線,VVF\",2400\r\n"_s)));

    // The choice was remembered.
    TFrmExp3 again(w, *w, {}, {}, {});
    EXPECT_EQ(again.Settings(), s);
}

TEST_F(ZaiExportDialogTest, SummaryMailCarriesCommasForThePageKindAndSavesNothing) {
    TFrmMis* w = summaryShown();
    TFrmExp3 d(w, *w, {}, w->ZaiGridShown(), {});
    ExportSettings s = d.Settings();
    s.kind = kExpHtml;
    s.hyousi = false;
    s.lines = {ZaiDetailItems()[1], ZaiDetailItems()[6]};
    d.SetSettings(s);
    // Choice 1 opens a mail with an empty body and leaves the dialog open; choice 0 puts the lines
    // in the body and accepts the dialog.
    answer<TFrmExp3>({}, 1);
    d.BtnMailClick();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls[0].toEncoded(), QByteArray("mailto:?subject=M-9&body="));
    EXPECT_NE(d.result(), QDialog::Accepted);

    answer<TFrmExp3>({}, 0);
    d.BtnMailClick();
    ASSERT_EQ(urls.size(), 2);
    // The body is percent-encoded in the URL, so it is decoded before the search. The kind is
    // still the page, yet the lines come comma-separated and without table tags.
    const QString body = urls[1].query(QUrl::FullyDecoded);
    EXPECT_TRUE(body.contains(u"\"電線,VVF\",2400\r\n"_s)) << body.toStdString();
    EXPECT_FALSE(body.contains(u"<td"_s));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(ExpZaiFileName()));
    EXPECT_EQ(FrSelMail, nullptr);
}

TEST_F(ZaiExportDialogTest, PurchaseOrderStartsEmptyAndKeepsItsChoiceInTheProgramFolder) {
    TFrmMis* w = summaryShown();
    {
        TFrmExp2 d(w, *w, {}, w->ZaiGridShown());
        EXPECT_EQ(d.windowTitle(), u"発注書ﾃｷｽﾄ出力"_s);
        EXPECT_TRUE(d.Settings().header.empty());
        EXPECT_TRUE(d.Settings().lines.empty());
        // Only the text, CSV and page kinds: a remembered workbook kind becomes the page.
        ExportSettings s;
        s.kind = kExpXls;
        s.lines = {HatLineItems()[0], HatLineItems()[5]};
        WriteExportSettings(ExpHatFileName(), s);
    }
    TFrmExp2 d(w, *w, {}, w->ZaiGridShown());
    EXPECT_EQ(d.Settings().kind, kExpHtml);
    ASSERT_EQ(d.Settings().lines.size(), 2u);

    ExportSettings s = d.Settings();
    s.kind = kExpCsv;
    d.SetSettings(s);
    mHost.chosen = dir.filePath(u"order"_s);
    d.BtnOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Items 0 and 5 give the running number and the name. The name with a comma is quoted, the
    // other stands as it is, and the total row of the grid is left out.
    EXPECT_EQ(ReadAll(dir.filePath(u"order.csv"_s)), toCp932(u"1,\"電線,VVF\"\r\n2,<管>\r\n"_s));
    EXPECT_EQ(ReadExportSettings(ExpHatFileName(), {}, {}, {u"24"_s, u"26"_s}).kind, kExpCsv);
}

TEST_F(ZaiExportDialogTest, PurchaseOrderMailWithoutBodyLeavesTheDialogOpen) {
    TFrmMis* w = summaryShown();
    TFrmExp2 d(w, *w, {}, w->ZaiGridShown());
    ExportSettings s;
    s.lines = {HatLineItems()[5], HatLineItems()[11]};
    d.SetSettings(s);
    answer<TFrmExp2>({}, 1);
    d.BtnMailClick();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls[0].toEncoded(), QByteArray("mailto:?subject=M-9&body="));
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(ExpHatFileName()));

    answer<TFrmExp2>({}, 0);
    d.BtnMailClick();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_TRUE(urls[1].toEncoded().contains("%09"));  // tab-separated
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Unlike the summary dialog, this one writes its settings file once the mail is accepted.
    EXPECT_TRUE(QFile::exists(ExpHatFileName()));
}

TEST_F(ZaiExportDialogTest, AFailedSummaryExportKeepsTheDialogOpenAndTheChoiceSaved) {
    FakeEstimate missing(dbm(), u"NoSuch"_s);
    // The estimate named here does not exist, so the export fails after the settings are stored:
    // the message appears, no zai.csv is left, and the settings file still says CSV.
    TFrmExp3 d(nullptr, missing, {}, {}, {});
    ExportSettings s = d.Settings();
    s.kind = kExpCsv;
    d.SetSettings(s);
    mHost.chosen = dir.filePath(u"zai"_s);
    d.BtnOkClick();
    EXPECT_EQ(messages.texts(), QStringList{u"ファイルの出力に失敗しました。"_s});
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"zai.csv"_s)));
    EXPECT_EQ(ReadExportSettings(ExpZaiFileName(), {}, {}, {}).kind, kExpCsv);
}
