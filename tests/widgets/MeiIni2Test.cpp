/*
 * Drives the column setup dialog without user input, calling its handlers directly and reading its
 * lists and edits afterwards. Pattern files in a temporary folder are the input and output: a test
 * writes one or leaves it out, opens the dialog in pattern or view mode, acts, then compares the
 * chosen names, the stored widths or the file. Because the handlers are called directly, they must
 * hold their rules even when their button is disabled.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include "support/QtPrint.h"
#include "widgets/MeiIni2.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

class MIniTest : public ::testing::Test {
  protected:
    // Names a file in the dialog's own folder, so what a test writes here is what the dialog
    // loads.
    QString file(int pattern) const { return mDir.filePath(GridPatternFileName(pattern)); }
    void select(const QStringList& names) {
        mDlg.LstSel->clearSelection();
        for (int i = 0; i < mDlg.LstSel->count(); ++i)
            if (names.contains(mDlg.LstSel->item(i)->text()))
                mDlg.LstSel->item(i)->setSelected(true);
    }
    // The row is made current before the handler runs, as a real click would do. A failed
    // assertion leaves only this helper, and the calling test goes on.
    void click(const QString& name) {
        const auto items = mDlg.LstSel->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << name.toStdString();
        mDlg.LstSel->setCurrentItem(items.first());
        mDlg.LstSelClick();
    }
    // Must stay above the dialog, which is built from its path and has to be destroyed before the
    // folder is removed.
    QTemporaryDir mDir;
    TFrmMIni mDlg{mDir.path()};
};

// The columns of a pattern that has no file, in order and spelled as the list shows them,
// half-width kana included.
const QStringList kDefaults = {u"行番号"_s, u"品ｺｰﾄﾞ"_s, u"名称"_s, u"見積数"_s, u"原価数"_s,
                               u"単位"_s,   u"単価"_s,   u"原価"_s, u"金額"_s,   u"原価金額"_s,
                               u"歩掛"_s,   u"品番"_s,   u"品種"_s, u"行区分"_s, u"備考"_s};

}  // namespace

TEST_F(MIniTest, APatternWithoutFileShowsTheDefaultColumns) {
    mDlg.SetIniMod(TFrmMIni::Pattern::Compound);
    const QStringList fuku = {u"複合単価ｺｰﾄﾞ"_s, u"複合単価式(単価)"_s, u"複合単価式(原価)"_s};
    EXPECT_EQ(mDlg.ChosenNames(), kDefaults + fuku);
    EXPECT_EQ(mDlg.windowTitle(), u"明細項目の初期設定 [複合単価入力用]"_s);
    TFrmMIni other(mDir.path());
    // The name is set before SetIniMod, and the title then carries it.
    other.myMeiPat = u"現場用"_s;
    other.SetIniMod(TFrmMIni::Pattern::User, 3);
    EXPECT_EQ(other.ChosenNames(), kDefaults);
    EXPECT_EQ(other.windowTitle(), u"明細項目の初期設定 [見積書 現場用]"_s);
    EXPECT_FALSE(other.BtnName->isHidden());
}

TEST_F(MIniTest, TaxInclusiveColumnsSurviveAndCannotBeRemovedOrAdded) {
    // Five columns go in but four are listed: a field name the dialog does not know is skipped on
    // loading.
    WriteGridPattern(file(1), {{u"fGyoNo"_s, 28},
                               {u"fSouTan"_s, 80},
                               {u"fSouKin"_s, 90},
                               {u"fNoSuch"_s, 10},
                               {u"fMei"_s, 200}});
    mDlg.SetIniMod(TFrmMIni::Pattern::Estimate);
    EXPECT_EQ(mDlg.ChosenNames(),
              (QStringList{u"行番号"_s, u"税込単価"_s, u"税込金額"_s, u"名称"_s}));
    for (const QString& fixed : {u"行番号"_s, u"税込単価"_s, u"税込金額"_s}) {
        click(fixed);
        EXPECT_FALSE(mDlg.BtnOut->isEnabled()) << fixed.toStdString();
        // Called although the button is disabled. The saved file below still holds all three
        // columns, so the handler itself refuses to remove them.
        mDlg.BtnOutClick();
    }
    click(u"名称"_s);
    EXPECT_TRUE(mDlg.BtnOut->isEnabled());
    mDlg.BtnOutClick();
    // A grey kind (already chosen, or tax-inclusive) is never added.
    mDlg.LstSource->setCurrentRow(GridKindIndex(u"fSouTan"_s));
    mDlg.BtnInClick();
    mDlg.LstSource->setCurrentRow(GridKindIndex(u"fGyoNo"_s));
    mDlg.BtnInClick();
    mDlg.BtnOKClick();
    std::vector<PatternColumn> back;
    ASSERT_TRUE(ReadGridPattern(file(1), back));
    // 名称 was taken out and neither grey kind came in, while the other widths return just as they
    // were written.
    const std::vector<PatternColumn> expected = {
        {u"fGyoNo"_s, 28}, {u"fSouTan"_s, 80}, {u"fSouKin"_s, 90}};
    EXPECT_EQ(back, expected);  // the unknown column is gone
}

TEST_F(MIniTest, AddingAppendsTheKindOnceUntilAnotherIsClicked) {
    mDlg.SetIniMod(TFrmMIni::Pattern::Estimate);
    mDlg.LstSource->setCurrentRow(GridKindIndex(u"fURL"_s));
    mDlg.BtnInClick();
    EXPECT_FALSE(mDlg.BtnIn->isEnabled());
    EXPECT_EQ(mDlg.ChosenNames().last(), u"URL"_s);
    // A second call on the disabled button must not add the column twice.
    mDlg.BtnInClick();
    EXPECT_EQ(mDlg.ChosenNames().count(u"URL"_s), 1);
}

TEST_F(MIniTest, TypedWidthsAreStoredAtNinetySixDpiAndClamped) {
    // At 144 dpi a stored width appears one and a half times as large: 70 * 144 / 96 = 105.
    mDlg.SetDpi(144);
    mDlg.SetIniMod(TFrmMIni::Pattern::Estimate);
    struct Case {
        const char16_t* typed;
        int stored;
    };
    click(u"単価"_s);
    EXPECT_EQ(mDlg.EdWidth->text(), u"105"_s);  // the default 70 on this screen
    // 105 goes back to 70. Unclamped, 9999 would be stored as 6666; the limit of 1333 is what 2000
    // pixels come to here. Zero is raised to 1, so no column vanishes.
    for (const Case c : {Case{u"105", 70}, Case{u"9999", 1333}, Case{u"0", 1}}) {
        click(u"単価"_s);
        mDlg.EdWidth->setText(QString::fromUtf16(c.typed));
        mDlg.EdWidthExit();
        EXPECT_EQ(mDlg.KindWidth(GridKindIndex(u"fMTan"_s)), c.stored) << c.stored;
    }
}

TEST_F(MIniTest, UpAndDownMoveTheSelectedColumnsTogether) {
    WriteGridPattern(
        file(2),
        {{u"fGyoNo"_s, 1}, {u"fHinCD"_s, 1}, {u"fMei"_s, 1}, {u"fMSu"_s, 1}, {u"fTani"_s, 1}});
    mDlg.SetIniMod(TFrmMIni::Pattern::Invoice);
    select({u"名称"_s, u"単位"_s});
    // The selected rows 2 and 4 close up into one block at rows 1 and 2, keeping their order.
    mDlg.BtnUpClick();
    EXPECT_EQ(mDlg.ChosenNames(),
              (QStringList{u"行番号"_s, u"名称"_s, u"単位"_s, u"品ｺｰﾄﾞ"_s, u"見積数"_s}));
    mDlg.BtnDownClick();  // below 品ｺｰﾄﾞ, the item after the topmost selected one
    EXPECT_EQ(mDlg.ChosenNames(),
              (QStringList{u"行番号"_s, u"品ｺｰﾄﾞ"_s, u"名称"_s, u"単位"_s, u"見積数"_s}));
    select({u"見積数"_s});
    mDlg.BtnDownClick();  // already last
    EXPECT_EQ(mDlg.ChosenNames().last(), u"見積数"_s);
    // The move that had no effect must also leave the selection in place.
    EXPECT_TRUE(mDlg.LstSel->item(4)->isSelected());
}

TEST_F(MIniTest, DraggedColumnsLandAboveATargetUpwardsAndBelowItDownwards) {
    WriteGridPattern(
        file(1),
        {{u"fGyoNo"_s, 1}, {u"fHinCD"_s, 1}, {u"fMei"_s, 1}, {u"fMSu"_s, 1}, {u"fTani"_s, 1}});
    mDlg.SetIniMod(TFrmMIni::Pattern::Estimate);
    select({u"見積数"_s, u"単位"_s});
    // Rows 3 and 4 are dropped on row 1 and take its place, pushing the target down to row 3.
    mDlg.DropSelectedOn(mDlg.LstSel->item(1));  // upwards onto 品ｺｰﾄﾞ
    EXPECT_EQ(mDlg.ChosenNames(),
              (QStringList{u"行番号"_s, u"見積数"_s, u"単位"_s, u"品ｺｰﾄﾞ"_s, u"名称"_s}));
    select({u"行番号"_s});
    // Row 0 is dropped on row 3. Taking it out moves the target up to row 2, and the column lands
    // below it, at row 3 again.
    mDlg.DropSelectedOn(mDlg.LstSel->item(3));  // downwards onto 品ｺｰﾄﾞ
    EXPECT_EQ(mDlg.ChosenNames(),
              (QStringList{u"見積数"_s, u"単位"_s, u"品ｺｰﾄﾞ"_s, u"行番号"_s, u"名称"_s}));
    mDlg.DropSelectedOn(mDlg.LstSel->item(3));  // onto itself: nothing
    EXPECT_EQ(mDlg.ChosenNames().at(3), u"行番号"_s);
}

TEST_F(MIniTest, ViewModeShowsTheScreenColumnsAndResetTakesTheFileWithDefaultWidths) {
    WriteGridPattern(file(12), {{u"fGyoNo"_s, 50}, {u"fMei"_s, 100}, {u"fKin"_s, 90}});
    mDlg.SetDpi(144);
    mDlg.myMeiPat = u"P2"_s;
    // View mode takes its columns from the caller, with widths in screen pixels: 300 at 144 dpi is
    // kept as 200. The file for pattern 12 is not used until the reset.
    mDlg.SetViewMod(12, {{u"fMei"_s, 300}, {u"fTani"_s, 45}});
    EXPECT_EQ(mDlg.windowTitle(), u"表示中の明細項目設定 [見積書 P2]"_s);
    EXPECT_EQ(mDlg.LbSel->text(), u"表示する明細項目"_s);
    EXPECT_FALSE(mDlg.CbDefault->isHidden());
    EXPECT_EQ(mDlg.KindWidth(GridKindIndex(u"fMei"_s)), 200);
    mDlg.BtnResetClick();
    EXPECT_EQ(mDlg.ChosenNames(), (QStringList{u"行番号"_s, u"名称"_s, u"金額"_s}));
    // The reset takes only the choice of columns from the file. Its widths of 100 and 50 give way
    // to the defaults, 244 and 28.
    EXPECT_EQ(mDlg.KindWidth(GridKindIndex(u"fMei"_s)), 244);
    EXPECT_EQ(mDlg.KindWidth(GridKindIndex(u"fGyoNo"_s)), 28);
}

TEST_F(MIniTest, ViewModeOkHandsOverATemporaryFileOrTheDefaultFile) {
    mDlg.SetViewMod(1, {{u"fGyoNo"_s, 28}, {u"fMei"_s, 244}});
    QString handed;
    QByteArray bytes;
    // The file is read inside the callback because a temporary one no longer exists when
    // BtnOK2Click returns.
    mDlg.OnApplyView = [&](const QString& name, int pattern) {
        handed = name;
        EXPECT_EQ(pattern, 1);
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    };
    mDlg.BtnOK2Click();
    EXPECT_NE(handed, file(1));
    EXPECT_EQ(bytes.size(), 220);
    EXPECT_FALSE(QFile::exists(handed));  // deleted once loaded
    // With the default box unchecked, the pattern's own file is not written.
    EXPECT_FALSE(QFile::exists(file(1)));

    // Once checked, the pattern's own file is written and handed over instead, and it stays on
    // disk.
    mDlg.CbDefault->setChecked(true);
    mDlg.BtnOK2Click();
    EXPECT_EQ(handed, file(1));
    EXPECT_TRUE(QFile::exists(file(1)));
}

TEST_F(MIniTest, AnEmptyPatternNameBecomesTheNumberedDefault) {
    mDlg.myMeiPat = u"旧名"_s;
    mDlg.SetIniMod(TFrmMIni::Pattern::User, 4);
    // Stands in for the name prompt: it receives the current name by reference, and returning true
    // accepts whatever it leaves there, here an empty text.
    mDlg.AskPatternName = [](QString& name) {
        EXPECT_EQ(name, u"旧名"_s);
        name.clear();
        return true;
    };
    mDlg.BtnNameClick();
    // The number comes from SetIniMod above, and the title follows the new name at once.
    EXPECT_EQ(mDlg.myMeiPat, u"ユーザーパターン4"_s);
    EXPECT_EQ(mDlg.windowTitle(), u"明細項目の初期設定 [見積書 ユーザーパターン4]"_s);
}
