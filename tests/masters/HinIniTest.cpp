// The item-grid column dialog: the code entry stays, blocks keep their order when moved or
// dropped, the reset gives every column at its scaled default width, widths reach the right
// column, hidden columns stay hidden, and the width edit is clamped.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "masters/HinIni.h"
#include "masters/QEHin.h"
#include "support/DataModuleFixture.h"
#include "support/MessageScript.h"
#include "widgets/BlockList.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe::masters;

namespace qe::test {

namespace {

// Fixture that pins the screen resolution and gives helpers to read the chosen list, select
// entries by caption and list the fields the grid shows.
class HinColumns : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // The default widths scale with the resolution, so a fixed 120 dpi keeps them the same on
        // each machine.
        choosers().screenDpi = [] { return 120; };
    }
    static QStringList chosen(const TFrmHIni& d) {
        QStringList out;
        for (int i = 0; i < d.LDis1->count(); ++i) out << d.LDis1->item(i)->text();
        return out;
    }
    // Each caption must occur exactly once in the chosen list. A failed ASSERT leaves only this
    // helper, so the calling test runs on.
    static void select(TFrmHIni& d, const QStringList& entries) {
        d.LDis1->clearSelection();
        for (const QString& e : entries) {
            const auto found = d.LDis1->findItems(e, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << e.toStdString();
            found.front()->setSelected(true);
            // The block's first entry becomes the current one; NoUpdate keeps this from changing
            // the selection being built.
            if (e == entries.front()) d.LDis1->setCurrentItem(found.front(), QItemSelectionModel::NoUpdate);
        }
        // The click handler is called by hand, since selecting from code is no click and the
        // buttons would keep their old state.
        d.LDis1Click();
    }
    static QStringList gridFields(const TFrmHin& w) {
        QStringList out;
        for (const GridColumn& c : w.DBGrd5->Columns()) out << c.field;
        return out;
    }
};

TEST_F(HinColumns, TheCodeEntryCanMoveButNeverLeave) {
    TFrmHin w(nullptr, dbm());
    TFrmHIni d(w);
    d.SetViewMod();
    ASSERT_EQ(chosen(d).front(), u"コード"_s);
    select(d, {u"コード"_s});
    EXPECT_FALSE(d.BtnOut->isEnabled());
    // The handler is called directly, past the disabled button, so it must refuse the code entry
    // by itself.
    d.BtnOutClick();
    EXPECT_EQ(chosen(d).count(u"コード"_s), 1);
    d.BtnDownClick();
    EXPECT_EQ(chosen(d).mid(0, 2), (QStringList{u"品番"_s, u"コード"_s}));
    select(d, {u"品番"_s});
    d.BtnOutClick();
    EXPECT_FALSE(chosen(d).contains(u"品番"_s));
    // The entry just taken out sits at row 1 of the source list, and comes back at the end of the
    // chosen list, not at its old place.
    d.LSrc1->setCurrentRow(1);
    EXPECT_TRUE(d.BtnIn->isEnabled());
    d.BtnInClick();
    EXPECT_EQ(chosen(d).back(), u"品番"_s);
    d.LSrc1Click();
    EXPECT_FALSE(d.BtnIn->isEnabled());
}

TEST_F(HinColumns, BlocksKeepTheirOrderWhenMovedOrDropped) {
    TFrmHin w(nullptr, dbm());
    TFrmHIni d(w);
    d.SetViewMod();
    const QStringList start = chosen(d);
    // Pins the starting order that the later expectations count from.
    ASSERT_EQ(start.mid(3, 5), (QStringList{u"数量"_s, u"単位"_s, u"単価"_s, u"原価"_s, u"定価"_s}));
    select(d, {u"単価"_s, u"原価"_s});
    d.BtnDownClick();
    EXPECT_EQ(chosen(d).mid(3, 5), (QStringList{u"数量"_s, u"単位"_s, u"定価"_s, u"単価"_s, u"原価"_s}));
    // The first step up undoes the move down, the second carries the block over 単位.
    d.BtnUpClick();
    d.BtnUpClick();
    EXPECT_EQ(chosen(d).mid(3, 5), (QStringList{u"数量"_s, u"単価"_s, u"原価"_s, u"単位"_s, u"定価"_s}));
    // The selection has to travel with the block, because the repeated moves and the drops below
    // act on it without selecting again.
    EXPECT_TRUE(d.LDis1->findItems(u"単価"_s, Qt::MatchExactly).front()->isSelected());

    // Dropped on an entry below: after it; on one above: before it.
    d.DropOn(d.LDis1->findItems(u"品種"_s, Qt::MatchExactly).front());
    QStringList now = chosen(d);
    EXPECT_EQ(now.indexOf(u"単価"_s), now.indexOf(u"品種"_s) + 1);
    EXPECT_EQ(now.indexOf(u"原価"_s), now.indexOf(u"品種"_s) + 2);
    d.DropOn(d.LDis1->findItems(u"品番"_s, Qt::MatchExactly).front());
    now = chosen(d);
    EXPECT_EQ(now.mid(0, 4), (QStringList{u"コード"_s, u"単価"_s, u"原価"_s, u"品番"_s}));
    // A drop on a selected entry moves nothing.
    d.DropOn(d.LDis1->findItems(u"原価"_s, Qt::MatchExactly).front());
    EXPECT_EQ(chosen(d), now);
}

TEST_F(HinColumns, TheResetShowsEveryColumnAtItsScaledDefaultWidth) {
    TFrmHin w(nullptr, dbm());
    // Two narrow columns in swapped order, so the reset has to add, reorder and widen.
    w.SetHinLayout({{u"fMei"_s, true, 10}, {u"fCD"_s, true, 10}});
    TFrmHIni d(w);
    d.SetViewMod();
    EXPECT_EQ(chosen(d), (QStringList{u"品名"_s, u"コード"_s}));
    d.BtnResClick();
    d.BtnViewOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(w.DBGrd5->ColumnCount(), TFrmHIni::kEntries);
    for (int i = 0; i < TFrmHIni::kEntries; ++i) {
        EXPECT_EQ(w.DBGrd5->Columns()[size_t(i)].field, TFrmHIni::EntryField(i));
        EXPECT_EQ(w.DBGrd5->ColumnWidth(i), TFrmHIni::DefaultWidth(i, 120)) << i;
    }
    // The loop compares the grid with DefaultWidth itself, so one literal checks the scaling: 364
    // * 120 / 96 = 455.
    EXPECT_EQ(TFrmHIni::DefaultWidth(2, 120), 455);  // 364 at 96
}

TEST_F(HinColumns, AWidthReachesItsColumnAndHiddenColumnsStayHidden) {
    TFrmHin w(nullptr, dbm());
    std::vector<GridColumnLayout> layout = w.HinLayout();
    for (GridColumnLayout& l : layout)
        if (l.field == u"fURL"_s) l.visible = false;
    w.SetHinLayout(layout);
    ASSERT_EQ(w.DBGrd5->FindColumn(u"fURL"_s), -1);

    ChoosersScope scope;
    // Stands in for the modal loop: the click on BtnView runs this on the dialog the screen made.
    choosers().runModal = AnswerDialogs<TFrmHIni>([](TFrmHIni& d) {
        EXPECT_FALSE(d.LDis1->findItems(u"URL"_s, Qt::MatchExactly).size());
        select(d, {u"品名"_s});
        d.eHaba->setText(u"300"_s);
        // Text set from code does not leave the field, so the exit handler that stores the width
        // is called by hand.
        d.eHabaExit();
        d.BtnViewOkClick();
        return d.result();
    });
    w.BtnView->click();
    EXPECT_EQ(w.DBGrd5->ColumnWidth(w.DBGrd5->FindColumn(u"fMei"_s)), 300);
    EXPECT_EQ(w.DBGrd5->FindColumn(u"fURL"_s), -1);
    EXPECT_EQ(gridFields(w).size(), TFrmHIni::kEntries - 1);
    // The hidden column must still be in the layout, marked invisible, and not just be absent from
    // the grid.
    bool urlKept = false;
    for (const GridColumnLayout& l : w.HinLayout()) urlKept |= l.field == u"fURL"_s && !l.visible;
    EXPECT_TRUE(urlKept);
}

TEST_F(HinColumns, TheWidthEditIsClampedAndAnEmptyOneIgnored) {
    struct Case {
        const char16_t* typed;
        int width;
    };
    // Limits are 8 and 2000. The empty text and the twenty digits, too large for an integer, leave
    // the 77 set before.
    const Case cases[] = {{u"99999", 2000}, {u"5", 8}, {u"", 77}, {u"120", 120}, {u"99999999999999999999", 77}};
    TFrmHin w(nullptr, dbm());
    TFrmHIni d(w);
    d.SetViewMod();
    select(d, {u"単位"_s});
    for (const Case& c : cases) {
        // Set anew for each case, so an ignored entry shows as 77 and not as the previous result.
        // Index 4 is 単位.
        d.kHaba[4] = 77;
        d.eHaba->setText(QString::fromUtf16(c.typed));
        d.eHabaExit();
        EXPECT_EQ(d.kHaba[4], c.width) << QString::fromUtf16(c.typed).toStdString();
    }
}

TEST_F(HinColumns, NothingToShowIsRefusedAndTheDialogStays) {
    TFrmHin w(nullptr, dbm());
    TFrmHIni d(w);
    d.SetViewMod();
    // Emptied directly, because the buttons would keep the code entry in the list.
    d.LDis1->clear();
    MessageScript script;
    const auto before = gridFields(w);
    d.BtnViewOkClick();
    EXPECT_EQ(script.texts(), QStringList{u"\r\n品名項目の設定に失敗しました。"_s});
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(gridFields(w), before);
}

}  // namespace

}  // namespace qe::test
