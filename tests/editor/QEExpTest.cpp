// The export dialog: its list editing and settings, the export it runs, and the mail of an
// export from the dialog and from the estimate window's mail command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "EditorFixture.h"
#include "data/QETbl.h"
#include "editor/QEExp.h"
#include "editor/SelMail.h"
#include "platform/CodePage.h"
#include "platform/Mail.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Puts its own URL opener in place, so that mails are collected in urls and none reaches the
// desktop's mail program. The messages are scripted for the whole life of each test.
class ExportDialogTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Returning true reports the address as opened, so the dialog takes the mail as sent.
        mPrevOpener = setUrlOpener([this](const QUrl& u) {
            urls << u;
            return true;
        });
    }
    void TearDown() override {
        // The opener captures this fixture, so the previous one has to be back before the fixture
        // goes away.
        setUrlOpener(mPrevOpener);
        EditorTest::TearDown();
    }

    // An estimate window with lines on item 0.
    TFrmMis* Estimate() {
        TFrmMis* w = NewEstimate({{u"fMisNo2"_s, u"M-7"_s}, {u"fKMei"_s, u"見本工事"_s}});
        // The name holds &, = and @, which would add a field of their own to a mail address if
        // they were put in as they stand.
        AppendRow(dbm().TblMei, {{u"fMisNo"_s, w->Name()},
                                 {u"fKouNo"_s, 0},
                                 {u"fGyoNo"_s, 1},
                                 {u"fHinCD"_s, u"1001"_s},
                                 {u"fGyoKu"_s, 0},
                                 {u"fMei"_s, u"A&cc=x@y"_s},
                                 {u"fKin"_s, u"100"_s}});
        return w;
    }

    // Leaves the cover out and the header list empty, so an export holds nothing but the given
    // line fields, in the given order.
    ExportSettings lines(std::initializer_list<const char16_t*> keys, int kind = 0) {
        ExportSettings s;
        s.kind = kind;
        s.hyousi = false;
        for (const char16_t* k : keys)
            s.lines.push_back({LineFieldLabel(QString::fromUtf16(k)), QString::fromUtf16(k)});
        return s;
    }

    QList<QUrl> urls;
    QTemporaryDir dir;
    MessageScript messages;

  private:
    UrlOpener mPrevOpener;
};

}  // namespace

TEST_F(ExportDialogTest, AddingRemovingAndDraggingKeepTheOrderColumn) {
    TFrmMis* w = Estimate();
    TFrmExp d(w, *w, {});
    d.SetPage(1);
    d.SetSettings(lines({}));
    // An empty choice still shows one row, with a number but no field; Settings() must not return
    // it, as the end of the test checks.
    EXPECT_EQ(d.ChosenRowsShown(1), QStringList{u"1||"_s});  // the placeholder row
    EXPECT_FALSE(d.BtnDel->isEnabled());

    const ExpRows offered = ExpLineColumns();
    // Rows are looked up by key, so the test does not depend on the order in which the columns are
    // offered.
    auto rowOf = [&](const QString& key) {
        for (size_t i = 0; i < offered.size(); ++i)
            if (offered[i].key == key) return int(i);
        return -1;
    };
    for (const char16_t* k : {u"fMei", u"fKin", u"fHatMei"}) {
        d.SetAvailableRow(rowOf(QString::fromUtf16(k)));
        d.BtnAddClick();
    }
    d.SetAvailableRow(rowOf(u"fMei"_s));
    d.BtnAddClick();  // already chosen: nothing changes
    EXPECT_EQ(d.ChosenRowsShown(1),
              (QStringList{u"1|名称|fMei"_s, u"2|金額|fKin"_s, u"3|発注先名|fHatMei"_s}));
    EXPECT_TRUE(d.BtnDel->isEnabled());

    // The third row goes to the top and the other two move down, with the numbers written anew
    // from 1.
    d.MoveChosenRow(2, 0);
    EXPECT_EQ(d.ChosenRowsShown(1),
              (QStringList{u"1|発注先名|fHatMei"_s, u"2|名称|fMei"_s, u"3|金額|fKin"_s}));
    d.SetChosenRow(1);
    d.BtnDelClick();
    EXPECT_EQ(d.ChosenRowsShown(1), (QStringList{u"1|発注先名|fHatMei"_s, u"2|金額|fKin"_s}));
    d.SetChosenRow(0);
    d.BtnDelClick();
    // After each removal the next row moves up to place 0, so the same place is chosen again.
    d.SetChosenRow(0);
    d.BtnDelClick();
    EXPECT_EQ(d.ChosenRowsShown(1), QStringList{u"1||"_s});
    EXPECT_FALSE(d.BtnDel->isEnabled());
    EXPECT_TRUE(d.Settings().lines.empty());
}

TEST_F(ExportDialogTest, ARowDroppedElsewhereIsRenumbered) {
    TFrmMis* w = Estimate();
    TFrmExp d(w, *w, {});
    d.SetPage(1);
    d.SetSettings(lines({u"fMei", u"fKin", u"fTani"}));
    // What a drop does to the tree: the item leaves its place and is inserted at another.
    QTreeWidgetItem* moved = d.ExpGrd1->takeTopLevelItem(2);
    d.ExpGrd1->insertTopLevelItem(0, moved);
    // Events run before the check, so that renumbering put off until after the drop has been done.
    QApplication::processEvents();
    EXPECT_EQ(d.ChosenRowsShown(1),
              (QStringList{u"1|単位|fTani"_s, u"2|名称|fMei"_s, u"3|金額|fKin"_s}));
    EXPECT_EQ(d.Settings().lines.front().key, u"fTani"_s);
}

TEST_F(ExportDialogTest, TheGridsColumnsAreTheDefaultLines) {
    TFrmMis* w = Estimate();
    TFrmExp d(w, *w, {});
    ExpRows expected = ExpDefaultLines(w->gridColumns());
    // Guards the comparison below, which two empty lists would also pass.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(d.Settings().lines, expected);
    EXPECT_EQ(d.Settings().header.size(), 39u);
}

TEST_F(ExportDialogTest, ExportWritesTheFileAndRemembersTheChoice) {
    TFrmMis* w = Estimate();
    TFrmExp d(w, *w, w->CoverTexts());
    d.SetSettings(lines({u"fMei", u"fKin"}, kExpCsv));
    // The name has no extension; the export adds .csv to match the chosen kind.
    mHost.chosen = dir.filePath(u"out"_s);
    d.BtnOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The file is code page 932 with CRLF line ends, and the & stays as it is, since only a mail
    // address needs it escaped.
    EXPECT_EQ(ReadAll(dir.filePath(u"out.csv"_s)), toCp932(u"A&cc=x@y,100\r\n"_s));

    // A second dialog on the same window has to find the choice that the first one stored on OK.
    TFrmExp again(w, *w, {});
    EXPECT_EQ(again.Settings().kind, kExpCsv);
    EXPECT_FALSE(again.Settings().hyousi);
    EXPECT_EQ(again.Settings().lines, d.Settings().lines);
    EXPECT_EQ(again.Settings().header.size(), 39u);  // an empty header list is not remembered

    // A cancelled save dialog writes nothing and leaves the dialog open.
    TFrmExp third(w, *w, {});
    // An empty name is what a cancelled save dialog gives back.
    mHost.chosen.clear();
    EXPECT_FALSE(third.DoExport());
    EXPECT_NE(third.result(), QDialog::Accepted);
}

TEST_F(ExportDialogTest, TheMailCarriesTheExportTextAsData) {
    TFrmMis* w = Estimate();
    TFrmExp d(w, *w, {});
    d.SetSettings(lines({u"fMei", u"fKin"}, kExpText));
    mHost.modal = [](QDialog& dialog) {
        auto* sel = qobject_cast<TFrSelMail*>(&dialog);
        if (!sel) return int(QDialog::Rejected);
        // Choice 0 puts the export into the body of the mail.
        sel->SetRbMail(0);
        return int(QDialog::Accepted);
    };
    d.BtnMailClick();
    ASSERT_EQ(urls.size(), 1);
    const QByteArray url = urls[0].toEncoded();
    EXPECT_TRUE(url.startsWith("mailto:?subject=M-7&body="));
    // In the address & becomes %26, = becomes %3D and @ becomes %40; the tab between the two
    // fields is %09 and the line end %0D%0A.
    EXPECT_TRUE(url.contains("A%26cc%3Dx%40y%09100%0D%0A")) << url.constData();
    // An unescaped &cc= would be read as a copy address and not as part of the text.
    EXPECT_FALSE(url.contains("&cc="));
    EXPECT_TRUE(url.endsWith("%0D%0A"));
    EXPECT_EQ(urls[0].query(QUrl::FullyDecoded).count(u'&'), 2);  // subject, body, the data's
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(FrSelMail, nullptr);
    // Sending from the dialog stores its settings, unlike the window's own mail command.
    EXPECT_TRUE(QFile::exists(d.myIniFileName));
}

TEST_F(ExportDialogTest, ABodyTooLongForTheDesktopIsRefusedNotCut) {
    TFrmMis* w = Estimate();
    for (int i = 2; i <= 3000; ++i)
        AppendRow(dbm().TblMei, {{u"fMisNo"_s, w->Name()},
                                 {u"fKouNo"_s, 0},
                                 {u"fGyoNo"_s, i},
                                 {u"fHinCD"_s, u"1001"_s},
                                 {u"fGyoKu"_s, 0},
                                 {u"fMei"_s, u"長い名称の明細行です長い名称の明細行です"_s}});
    TFrmExp d(w, *w, {});
    d.SetSettings(lines({u"fMei"}, kExpText));
    mHost.modal = [](QDialog& dialog) {
        if (auto* sel = qobject_cast<TFrSelMail*>(&dialog)) sel->SetRbMail(0);
        return int(QDialog::Accepted);
    };
    d.BtnMailClick();
    // The user is told, and no address with a shortened body is opened.
    EXPECT_TRUE(urls.isEmpty());
    EXPECT_EQ(messages.texts(), QStringList{u"メール送信に失敗しました。"_s});
}

TEST_F(ExportDialogTest, TheWindowsMailCommandUsesTheSettingsWithoutSavingThem) {
    TFrmMis* w = Estimate();
    {
        TFrmExp d(w, *w, {});
        d.SetSettings(lines({u"fMei"}, kExpHtml));
        // Stores the settings with HTML as the kind, for the mail command to start from.
        d.InOutStrGrd(0);
    }
    // Kept to compare byte by byte, since the command works with another kind and must not write
    // it back.
    const QByteArray saved = ReadAll(ExpMeiFileName());
    // Body chosen: the mail settings dialog opens with the text kinds only, HTML became CSV.
    int kindSeen = -1;
    // Two dialogs pass through here in turn: first the choice of body or no body, then the export
    // dialog under its mail title.
    mHost.modal = [&](QDialog& dialog) {
        if (auto* sel = qobject_cast<TFrSelMail*>(&dialog)) {
            EXPECT_EQ(sel->RbMail(), 1);
            sel->SetRbMail(0);
            return int(QDialog::Accepted);
        }
        auto* exp = qobject_cast<TFrmExp*>(&dialog);
        EXPECT_TRUE(exp);
        EXPECT_EQ(exp->windowTitle(), u"ﾒｰﾙ送信設定"_s);
        EXPECT_TRUE(exp->BtnOk->isHidden());
        kindSeen = exp->Settings().kind;
        exp->BtnMailClick();
        return exp->result();
    };
    w->Send1Click();
    EXPECT_EQ(kindSeen, kExpCsv);
    ASSERT_EQ(urls.size(), 1);
    EXPECT_TRUE(urls[0].toEncoded().contains("body=A%26cc%3Dx%40y%0D%0A"));
    EXPECT_EQ(ReadAll(ExpMeiFileName()), saved);

    // No body: a mail with the subject only, nothing exported.
    urls.clear();
    mHost.modal = [](QDialog& dialog) {
        // Accepting without touching the choice keeps the preset 1, which means no body; an export
        // dialog, if one came, would be rejected.
        return qobject_cast<TFrSelMail*>(&dialog) ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    w->Send1Click();
    ASSERT_EQ(urls.size(), 1);
    // The body field is still in the address, only empty.
    EXPECT_EQ(urls[0].toEncoded(), QByteArray("mailto:?subject=M-7&body="));
    EXPECT_EQ(ReadAll(ExpMeiFileName()), saved);
}
