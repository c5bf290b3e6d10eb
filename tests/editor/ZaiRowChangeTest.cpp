// The material summary's row change (品名・単価変更) and its aggregated-lines view
// (集計明細表示): which lines they reach, the one undo and backup copy of the change, the item
// master, and the enabling of the page's buttons.
#include <QCoreApplication>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>

#include <cstdio>

#include "EditorFixture.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "db/TableScope.h"
#include "editor/BulkChange.h"
#include "editor/ZaiMei1.h"
#include "editor/ZaiTanHen.h"
#include "support/ChildProcess.h"
#include "support/EstimateFixture.h"
#include "support/InputMethod.h"
#include "support/MessageScript.h"

// Another program sets an item's unit price in the item master of a folder.
QE_CHILD(hinprice) {
    using namespace Qt::Literals::StringLiterals;
    // Arguments: the folder, the item code and the new price. Exit code 3 tells the parent that
    // the code is not in the master, and the line done is printed after Post, so whoever waits for
    // it finds the new price stored.
    qe::db::Database hinDb(u"QEVOHIN8"_s, args.value(0));
    qe::db::Table hin(hinDb, u"M10HINMEI.DB"_s);
    hin.Open();
    if (!hin.FindKey({args.value(1).toInt()})) return 3;
    hin.Edit();
    hin.FieldByName(u"fTanka"_s).SetAsFloat(args.value(2).toDouble());
    hin.Post();
    std::printf("done\n");
    return 0;
}

namespace qe::test {

namespace {

// Tests start from estimate(), find a summary row with rowOf(), and drive the dialog through
// change(). The lines are then read back through est, which shows what was stored rather than what
// the window displays.
class ZaiRowChangeTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Counts the backup copies instead of making them. The change leaves this call to the
        // event loop, so a test runs processEvents before it expects a count.
        misEngine().SaveBackupCopy = [this](TFrmMis&) { ++backups; };
    }

    // Item 1 under the root through a link of quantity 2. Code 1001 at 1,200 in both items
    // (one line a unit-price text), 1001 at 1,500 in item 1, and 2001 of another kind.
    TFrmMis* estimate() {
        w = NewEstimate({{u"fKMei"_s, u"倉庫新築"_s}});
        est = std::make_unique<EstimateFixture>(dbm(), w->Name(), false);
        est->item(1, 0);
        // Item 1 enters the root with quantity 2, so whatever changes in item 1 counts twice in
        // the estimate's total.
        est->linkLine(0, 1, u"2"_s, {}, {{u"fMei"_s, u"電気工事"_s}});
        AppendRow(dbm().TblHsy, {{u"fCD"_s, 100}, {u"fMei"_s, u"電気材料"_s}});
        AppendRow(dbm().TblHsy, {{u"fCD"_s, 120}, {u"fMei"_s, u"照明器具"_s}});
        AppendRow(dbm().TblHsy, {{u"fCD"_s, 200}, {u"fMei"_s, u"配管材料"_s}});
        AppendRow(dbm().TblHat, {{u"fCD"_s, 7}, {u"fMei"_s, u"東電材"_s}});
        kouA = material(0, u"1001"_s, 100, u"4"_s, u"1200"_s);   // row A, item 0
        // Row A of the summary is code 1001 at 1,200 and gathers kouA, gyoA1 and gyoText; the
        // price is part of what makes a row, so gyoB at 1,500 gets a row of its own.
        gyoA1 = material(1, u"1001"_s, 100, u"1"_s, u"1200"_s);  // row A, item 1
        gyoText = material(1, u"1001"_s, 100, u"3"_s, u"1200"_s, 7);
        gyoB = material(1, u"1001"_s, 100, u"5"_s, u"1500"_s);  // row B
        material(0, u"2001"_s, 200, u"2"_s, u"100"_s);
        {
            // Item 1 is worked out before item 0, because the link line of item 0 takes its amount
            // from item 1. The other way round the root would carry an older sum.
            dbm().KouKinCalc(w->Name(), 1, &w->TblKen());
            dbm().KouKinCalc(w->Name(), 0, &w->TblKen());
        }
        w->TblKen().Refresh();
        w->BuildTree();
        w->SetMeisai(0);
        // The page's first visit asks for conditions; cancelled, it leaves the grid empty.
        w->PgcMis->setCurrentIndex(2);
        w->BtnMeisaiClick(ZaiMode::Meisai);
        return w;
    }
    int material(int kou, const QString& code, int kind, const QString& q, const QString& p,
                 int gyoKu = 0) {
        // Quantity and price must be whole numbers as text: toInt gives 0 for a text such as 1.5.
        // For kouA the amount is 4 x 1200 = 4800, stored as both fKin and fZai.
        const int amount = q.toInt() * p.toInt();
        return est->line(kou, {{u"fHinCD"_s, code},
                               {u"fGyoKu"_s, gyoKu},
                               {u"fHinsyu"_s, kind},
                               {u"fMei"_s, u"材"_s + code},
                               {u"fMSu"_s, q},
                               {u"fGSu"_s, q},
                               {u"fTani"_s, u"m"_s},
                               {u"fMTan"_s, p},
                               {u"fMGen"_s, u"0"_s},
                               {u"fKin"_s, QString::number(amount)},
                               {u"fZai"_s, amount}});
    }
    QString cell(int row, int column) const {
        // A cell that was never filled has no item, and reads as an empty text here.
        const QTableWidgetItem* item = w->StrGrd1->item(row, column);
        return item ? item->text() : QString();
    }
    // The grid row of a code at a displayed unit price; -1 when there is none.
    int rowOf(const QString& code, const QString& price) const {
        // Compares with the price as displayed, thousands separator included, so 1,200 matches and
        // 1200 does not. A row number holds until the summary is built again.
        for (int r = 0; r < w->StrGrd1->rowCount(); ++r)
            if (cell(r, 0) == code && cell(r, 5) == price) return r;
        return -1;
    }
    // Runs the row change on the grid row; f fills the dialog before OK. The dialog's result.
    int change(int row, const std::function<void(TFrZaiTan1&)>& f) {
        // The button works on the current row and follows it in its enabling, so the row is set
        // first; click() on a disabled button does nothing.
        w->StrGrd1->setCurrentCell(row, 0);
        // Stays -1 when the dialog never opens, which differs from both Accepted and Rejected.
        int result = -1;
        mHost.modal = [&](QDialog& d) {
            auto* dlg = qobject_cast<TFrZaiTan1*>(&d);
            if (!dlg) return 0;
            f(*dlg);
            // OK checks the input inside the dialog. When it refuses, the result is not Accepted,
            // which is how the tests tell a refusal.
            dlg->Button1->click();
            result = dlg->result();
            return result;
        };
        w->BtnTan1->click();
        return result;
    }

    TFrmMis* w = nullptr;
    std::unique_ptr<EstimateFixture> est;
    // Line numbers within their items, not item numbers: kouA is a line of item 0, the other three
    // are lines of item 1.
    int kouA = 0, gyoA1 = 0, gyoText = 0, gyoB = 0;
    int backups = 0;
};

TEST_F(ZaiRowChangeTest, OnlyTheChosenRowsLinesChangeInOneUndoableStep) {
    estimate();
    const int rowA = rowOf(u"1001"_s, u"1,200"_s), rowB = rowOf(u"1001"_s, u"1,500"_s);
    ASSERT_GE(rowA, 0);
    ASSERT_GE(rowB, 0);
    // Total without tax. From 1200 to 1300, kouA adds 4 x 100 = 400 and gyoA1 adds 100, doubled by
    // the link to 200, so 600 in all. The 3 pieces of gyoText add nothing, since that line keeps
    // its price.
    auto net = [this] { return est->headerFloat(u"fKin"_s) - est->headerFloat(u"fZei"_s); };
    const double totalBefore = net();
    const QString undoBefore = est->lineText(0, kouA, u"fMTan"_s);

    EXPECT_EQ(change(rowA,
                     [](TFrZaiTan1& d) {
                         EXPECT_EQ(d.EdCD1->Text(), u"1001"_s);
                         EXPECT_EQ(d.EdOldTan->Text(), u"1200"_s);
                         EXPECT_EQ(d.EdHsyMei->text(), u"電気材料"_s);
                         // The name is typed in Japanese, the new price past the input method.
                         EXPECT_TRUE(TakesInputMethod(d.EdName2));
                         EXPECT_FALSE(TakesInputMethod(d.EdNewTan));
                         d.EdName2->setText(u"ケーブル VVF"_s);
                         d.EdNewTan->SetText(u"1300"_s);
                         d.EdNewGen->SetText(u"900.5"_s);
                         d.EdNewHsy->SetText(u"120"_s);
                         // The list beside the edits offers the suppliers once the code
                         // is entered; a pick fills code and name while the box is ticked.
                         d.EdHatCDEnter();
                         // The first double click comes before the box is ticked and must leave
                         // the supplier code empty; the same click after ticking fills in 7 and
                         // its name.
                         EXPECT_EQ(d.LbTitle1->text(), u"発注先"_s);
                         d.DBGrid1->setCurrentIndex(d.DBGrid1->model()->index(0, 0));
                         d.DBGrid1DblClick();
                         EXPECT_EQ(d.EdHatCD->Text(), QString());
                         d.CbHatCD->click();
                         d.DBGrid1DblClick();
                         EXPECT_EQ(d.EdHatCD->Text(), u"7"_s);
                         EXPECT_EQ(d.EdHatMei->text(), u"東電材"_s);
                     }),
              QDialog::Accepted);

    for (const auto& [kou, gyo] : {std::pair{0, kouA}, std::pair{1, gyoA1}}) {
        EXPECT_EQ(est->lineText(kou, gyo, u"fMTan"_s), u"1300"_s) << kou;
        EXPECT_EQ(est->lineText(kou, gyo, u"fMGen"_s), u"900.5"_s) << kou;
        EXPECT_EQ(est->lineText(kou, gyo, u"fMei"_s), u"ケーブル VVF"_s) << kou;
        EXPECT_EQ(est->lineValue(kou, gyo, u"fHinsyu"_s).toInt(), 120) << kou;
        EXPECT_EQ(est->lineValue(kou, gyo, u"fHatCD"_s).toInt(), 7) << kou;
    }
    EXPECT_EQ(est->lineText(0, kouA, u"fKin"_s), u"5200"_s);
    // The unit-price text keeps its price and takes the rest.
    EXPECT_EQ(est->lineText(1, gyoText, u"fMTan"_s), u"1200"_s);
    EXPECT_EQ(est->lineText(1, gyoText, u"fMei"_s), u"ケーブル VVF"_s);
    EXPECT_EQ(est->lineValue(1, gyoText, u"fHinsyu"_s).toInt(), 120);
    // The same code at another price is another row.
    EXPECT_EQ(est->lineText(1, gyoB, u"fMTan"_s), u"1500"_s);
    EXPECT_EQ(est->lineText(1, gyoB, u"fMei"_s), u"材1001"_s);
    // Totals carried up: item 1 changed by 100 (link x 2), item 0 by 400.
    EXPECT_EQ(net(), totalBefore + 400 + 2 * 100);
    QCoreApplication::processEvents();  // the backup copy follows once the window is idle
    EXPECT_EQ(backups, 1);
    EXPECT_TRUE(w->EditMeiFlg());
    // The summary was built again and the window shows its item as before.
    EXPECT_GE(rowOf(u"1001"_s, u"1,300"_s), 0);
    EXPECT_EQ(w->CurrentKouNo(), 0);

    // One call has to restore prices, names, supplier and totals in both items.
    ASSERT_TRUE(UndoBulkChange(*w));
    EXPECT_EQ(est->lineText(0, kouA, u"fMTan"_s), undoBefore);
    EXPECT_EQ(est->lineText(1, gyoA1, u"fMTan"_s), u"1200"_s);
    EXPECT_EQ(est->lineText(1, gyoA1, u"fMei"_s), u"材1001"_s);
    EXPECT_EQ(est->lineText(1, gyoText, u"fMei"_s), u"材1001"_s);
    EXPECT_EQ(est->lineValue(1, gyoA1, u"fHatCD"_s).toInt(), 0);
    EXPECT_EQ(net(), totalBefore);
}

TEST_F(ZaiRowChangeTest, ANameLeftAsItWasAndAnUntickedSupplierStayOnTheLines) {
    estimate();
    // This line's name now differs from the one the summary row shows. As the dialog's name is not
    // edited and the supplier box not ticked, the change must write neither, or it would level
    // lines that were told apart.
    est->setLine(1, gyoA1, {{u"fMei"_s, u"材1001 特注"_s}, {u"fHatCD"_s, 3}});
    change(rowOf(u"1001"_s, u"1,200"_s), [](TFrZaiTan1& d) { d.EdNewTan->SetText(u"1250"_s); });
    EXPECT_EQ(est->lineText(1, gyoA1, u"fMTan"_s), u"1250"_s);
    EXPECT_EQ(est->lineText(1, gyoA1, u"fMei"_s), u"材1001 特注"_s);
    EXPECT_EQ(est->lineValue(1, gyoA1, u"fHatCD"_s).toInt(), 3);
}

TEST_F(ZaiRowChangeTest, ALineWhoseCodeChangedSinceTheSummaryIsNotTouched) {
    estimate();
    const int rowA = rowOf(u"1001"_s, u"1,200"_s);
    // The grid is not rebuilt after this edit, so row A still refers to the line under its old
    // code. The change compares the stored code, finds 1002 in place of 1001, and passes the line
    // by, while kouA in the same row is changed.
    est->setLine(1, gyoA1, {{u"fHinCD"_s, u"1002"_s}});
    change(rowA, [](TFrZaiTan1& d) { d.EdNewTan->SetText(u"999"_s); });
    EXPECT_EQ(est->lineText(1, gyoA1, u"fMTan"_s), u"1200"_s);
    EXPECT_EQ(est->lineText(0, kouA, u"fMTan"_s), u"999"_s);
}

TEST_F(ZaiRowChangeTest, AnEmptyPriceIsRefusedBeforeAnyLineChanges) {
    estimate();
    MessageScript messages;
    const int result = change(rowOf(u"1001"_s, u"1,200"_s), [](TFrZaiTan1& d) {
        d.EdNewTan->SetText(u"1300"_s);
        // The sale price is valid and the cost is empty: the dialog must check all its input
        // before it writes the first line, or the 1300 would already be stored.
        d.EdNewGen->SetText(QString());
    });
    EXPECT_NE(result, QDialog::Accepted);
    EXPECT_EQ(messages.texts(), QStringList{u"\r\n原価を数値で入力してください。"_s});
    EXPECT_EQ(est->lineText(0, kouA, u"fMTan"_s), u"1200"_s);
    EXPECT_EQ(backups, 0);
}

TEST_F(ZaiRowChangeTest, TheItemMasterGetsANewRowOrItsRowChanged) {
    estimate();
    // Of the two codes changed below, 2001 alone is put in the master, so the first change has to
    // add a row for 1001 and the second has to change the row there is.
    AppendRow(dbm().TblHin, {{u"fCD"_s, 2001}, {u"fMei"_s, u"旧名"_s}, {u"fTanka"_s, 80}});
    dbm().TblHin.Close();
    QStringList shownInfo;
    change(rowOf(u"1001"_s, u"1,200"_s), [&](TFrZaiTan1& d) {
        d.CbRegMaster->click();
        // isVisibleTo asks whether the field would show with the dialog, even while the dialog
        // itself is not on the screen.
        EXPECT_TRUE(d.EdMasMei->isVisibleTo(&d));
        shownInfo << d.EdMasMei->text();  // not in the master yet
        d.EdName2->setText(u"新品名"_s);
        d.EdNewTan->SetText(u"1300"_s);
        d.EdNewGen->SetText(u"1000"_s);
        // An empty kind is accepted and is stored as 0 in the master.
        d.EdNewHsy->SetText(QString());
    });
    change(rowOf(u"2001"_s, u"100"_s), [&](TFrZaiTan1& d) {
        d.CbRegMaster->click();
        shownInfo << d.EdMasMei->text() << d.EdMasTan->text();
        d.EdNewTan->SetText(u"110"_s);
    });
    EXPECT_EQ(shownInfo, (QStringList{QString(), u"旧名"_s, u"80"_s}));
    const db::TableScope hin(dbm().TblHin, {});
    ASSERT_TRUE(hin->FindKey({1001}));
    EXPECT_EQ(hin->FieldByName(u"fMei"_s).AsString(), u"新品名"_s);
    EXPECT_EQ(hin->FieldByName(u"fTanka"_s).AsFloat(), 1300);
    EXPECT_EQ(hin->FieldByName(u"fGenka"_s).AsFloat(), 1000);
    EXPECT_EQ(hin->FieldByName(u"fHinsyu"_s).AsInteger(), 0);
    EXPECT_FALSE(hin->FieldByName(u"fDate1"_s).IsNull());
    ASSERT_TRUE(hin->FindKey({2001}));
    // Registration writes over the master's old name too, though the second change left the
    // dialog's name alone: the line's name replaces 旧名, and the line's kind 200 goes in with it.
    EXPECT_EQ(hin->FieldByName(u"fMei"_s).AsString(), u"材2001"_s);
    EXPECT_EQ(hin->FieldByName(u"fTanka"_s).AsFloat(), 110);
    EXPECT_EQ(hin->FieldByName(u"fHinsyu"_s).AsInteger(), 200);
}

// The master information shown when the box was ticked is what registration writes over:
// another program's price set in between is kept, and nothing of the estimate changes.
TEST_F(ZaiRowChangeTest, RegistrationOverAnItemAnotherProgramChangedIsRefused) {
    estimate();
    AppendRow(dbm().TblHin, {{u"fCD"_s, 1001}, {u"fMei"_s, u"旧名"_s}, {u"fTanka"_s, 80}});
    dbm().TblHin.Close();
    ASSERT_TRUE(dbm().DbHin.Shared());
    MessageScript messages;
    QString shown;
    const int result = change(rowOf(u"1001"_s, u"1,200"_s), [&](TFrZaiTan1& d) {
        // The order makes the conflict: ticking the box reads 80, the other process then stores
        // 95, and OK follows. Were the other process first, the dialog would show 95 and there
        // would be nothing to refuse.
        d.CbRegMaster->click();
        shown = d.EdMasTan->text();
        ::test::Child other(u"hinprice"_s, {dbm().DbHin.Path(), u"1001"_s, u"95"_s});
        // Waiting for both the line and the exit makes sure the price of 95 is stored before OK is
        // clicked.
        ASSERT_EQ(other.waitForLine(u"done"_s), u"done"_s) << other.output().toStdString();
        ASSERT_EQ(other.finish(), 0);
        d.EdNewTan->SetText(u"1300"_s);
    });
    EXPECT_EQ(shown, u"80"_s);
    EXPECT_NE(result, QDialog::Accepted);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(u"他のコンピュータで変更されています"_s))
        << messages.texts()[0].toStdString();
    EXPECT_EQ(est->lineText(0, kouA, u"fMTan"_s), u"1200"_s);
    const db::TableScope hin(dbm().TblHin, {});
    ASSERT_TRUE(hin->FindKey({1001}));
    EXPECT_EQ(hin->FieldByName(u"fTanka"_s).AsFloat(), 95);
    EXPECT_EQ(hin->FieldByName(u"fMei"_s).AsString(), u"旧名"_s);
}

TEST_F(ZaiRowChangeTest, AMissingItemMasterIsSaidAndNothingChanges) {
    estimate();
    for (db::Table* t : dbm().DbHin.Tables()) t->Close();
    dbm().DbHin.SetPath(QString());
    MessageScript messages;
    const int result = change(rowOf(u"1001"_s, u"1,200"_s), [](TFrZaiTan1& d) {
        d.CbRegMaster->click();
        d.EdNewTan->SetText(u"1300"_s);
    });
    EXPECT_NE(result, QDialog::Accepted);
    EXPECT_EQ(
        messages.texts(),
        QStringList{
            u"品名マスタが見つかりません。品名マスタ管理で品名マスタのパスを確認してください。"_s});
    EXPECT_EQ(est->lineText(0, kouA, u"fMTan"_s), u"1200"_s);
    EXPECT_EQ(backups, 0);
}

TEST_F(ZaiRowChangeTest, TheAggregatedViewListsOnlyItsOwnRowsLines) {
    estimate();
    est->setLine(0, kouA, {{u"fKake"_s, 0.25}});
    est->setLine(1, gyoA1, {{u"fKake"_s, 0}});
    // The factors were stored after the first summary, so it is built again to take them in.
    w->BtnMeisaiClick(ZaiMode::Meisai);
    const int rowA = rowOf(u"1001"_s, u"1,200"_s), rowB = rowOf(u"1001"_s, u"1,500"_s);
    std::vector<std::vector<std::pair<int, int>>> listed;
    QStringList texts, factors;
    mHost.modal = [&](QDialog& d) {
        auto* view = qobject_cast<TFrZaiMei*>(&d);
        if (!view) return 0;
        std::vector<std::pair<int, int>> lines;
        for (int r = 0; r < view->Model()->rowCount(); ++r) {
            lines.emplace_back(view->Model()->Value(r, u"fKouNo"_s).toInt(),
                               view->Model()->Value(r, u"fGyoNo"_s).toInt());
            texts << view->Model()->data(view->Model()->index(r, 7)).toString();
            // Takes the factors of kouA, gyoA1 and gyoB; the unit-price text and code 2001 are
            // left out. That gives 0.2500 and two empty texts, as gyoB never got a factor.
            if (view->Model()->Value(r, u"fHinCD"_s).toString() == u"1001"_s &&
                view->Model()->Value(r, u"fGyoKu"_s).toInt() == 0)
                factors << view->Model()->data(view->Model()->index(r, 9)).toString();
        }
        std::sort(lines.begin(), lines.end());
        listed.push_back(lines);
        return 0;
    };
    for (int row : {rowA, rowB}) {
        w->StrGrd1->setCurrentCell(row, 0);
        ASSERT_TRUE(w->BtMeisai->isEnabled());
        w->BtMeisai->click();
    }
    ASSERT_EQ(listed.size(), 2u);
    using Lines = std::vector<std::pair<int, int>>;
    EXPECT_EQ(listed[0], (Lines{{0, kouA}, {1, gyoA1}, {1, gyoText}}));
    EXPECT_EQ(listed[1], (Lines{{1, gyoB}}));
    EXPECT_EQ(texts, (QStringList{u"1,200"_s, u"1,200"_s, u"1,200"_s, u"1,500"_s}));
    // A factor shows four decimals, a factor of 0 nothing.
    factors.sort();
    EXPECT_EQ(factors, (QStringList{QString(), QString(), u"0.2500"_s}));
}

TEST_F(ZaiRowChangeTest, EditingAListedLineCopiesItsNewValuesIntoTheList) {
    estimate();
    const int rowA = rowOf(u"1001"_s, u"1,200"_s);
    int dialogs = 0;
    QString listedName, listedCode;
    mHost.modal = [&](QDialog& d) {
        auto* view = qobject_cast<TFrZaiMei*>(&d);
        if (!view) return 0;
        // Stands in for the line editor: it changes the stored line through the window's table and
        // returns true for accepted, on which the view copies the values of that line.
        view->EditLine = [&] {
            ++dialogs;
            // The window stands on the listed line of item 1, on its lines page.
            EXPECT_EQ(w->CurrentKouNo(), 1);
            EXPECT_EQ(w->PgcMis->currentIndex(), 1);
            db::Table& line = w->TblMei();
            EXPECT_EQ(line.FieldByName(u"fGyoNo"_s).AsInteger(), gyoA1);
            line.Edit();
            line.FieldByName(u"fMei"_s).SetAsString(u"改名"_s);
            line.FieldByName(u"fHinCD"_s).SetAsString(u"1005"_s);
            line.Post();
            return true;
        };
        for (int r = 0; r < view->Model()->rowCount(); ++r)
            if (view->Model()->Value(r, u"fGyoNo"_s).toInt() == gyoA1 &&
                view->Model()->Value(r, u"fKouNo"_s).toInt() == 1)
                view->DBGrid1->setCurrentIndex(view->Model()->index(r, 0));
        view->BtEdit->click();
        // The line is searched again by item and line number, since its row need not be the same
        // after the edit.
        for (int r = 0; r < view->Model()->rowCount(); ++r)
            if (view->Model()->Value(r, u"fGyoNo"_s).toInt() == gyoA1 &&
                view->Model()->Value(r, u"fKouNo"_s).toInt() == 1) {
                listedName = view->Model()->Value(r, u"fMei"_s).toString();
                listedCode = view->Model()->Value(r, u"fHinCD"_s).toString();
            }
        return 0;
    };
    w->StrGrd1->setCurrentCell(rowA, 0);
    w->BtMeisai->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(listedName, u"改名"_s);
    EXPECT_EQ(listedCode, u"1005"_s);

    // The print copy now names the line under its new code: the row change passes it by.
    const QString kept = est->lineText(1, gyoA1, u"fMTan"_s);
    // rowA still fits, as the grid has not been built again. The line edited above is now 1005, so
    // the new price of 1 reaches kouA and not gyoA1.
    w->StrGrd1->setCurrentCell(rowA, 0);
    mHost.modal = [](QDialog& d) {
        auto* dlg = qobject_cast<TFrZaiTan1*>(&d);
        if (!dlg) return 0;
        dlg->EdNewTan->SetText(u"1"_s);
        dlg->Button1->click();
        return dlg->result();
    };
    w->BtnTan1->click();
    EXPECT_EQ(est->lineText(1, gyoA1, u"fMTan"_s), kept);
    EXPECT_EQ(est->lineText(1, gyoA1, u"fMei"_s), u"改名"_s);
    EXPECT_EQ(est->lineText(0, kouA, u"fMTan"_s), u"1"_s);
}

TEST_F(ZaiRowChangeTest, TheButtonsFollowTheSummaryRow) {
    estimate();
    // Quantity 1 of unit 式 makes this line a lump sum: its row can list its lines, but its price
    // cannot be changed from the summary.
    est->line(0, {{u"fHinCD"_s, u"3001"_s},
                  {u"fGyoKu"_s, 0},
                  {u"fHinsyu"_s, 200},
                  {u"fMei"_s, u"工事一式"_s},
                  {u"fMSu"_s, u"1"_s},
                  {u"fGSu"_s, u"1"_s},
                  {u"fTani"_s, u"式"_s},
                  {u"fMTan"_s, u"5000"_s},
                  {u"fKin"_s, u"5000"_s}});
    w->BtnMeisaiClick(ZaiMode::Meisai);
    struct Case {
        int row;
        bool change, lines;
    };
    const Case cases[] = {
        {0, false, false},                            // the kind heading
        {rowOf(u"1001"_s, u"1,200"_s), true, true},   // an item row
        {rowOf(u"3001"_s, u"5,000"_s), false, true},  // a lump sum
        {w->StrGrd1->rowCount() - 1, false, false},   // the grand total
    };
    for (const Case& c : cases) {
        // rowOf gives -1 for a row that is not there, so a wrong setup stops here instead of
        // testing some other cell.
        ASSERT_GE(c.row, 0);
        w->StrGrd1->setCurrentCell(c.row, 1);
        EXPECT_EQ(w->BtnTan1->isEnabled(), c.change) << c.row;
        EXPECT_EQ(w->BtMeisai->isEnabled(), c.lines) << c.row;
    }
    w->PgcMis->setCurrentIndex(2);
    w->StrGrd1->setCurrentCell(rowOf(u"1001"_s, u"1,200"_s), 0);
    // The menu entry gets its state when the menu is opened, so K1Click comes before each look at
    // it.
    w->K1Click();
    EXPECT_TRUE(w->MenuItem(u"MnZaiTan"_s)->isEnabled());
    // By kind there are no item rows to change or list.
    w->BtnHinsyu->click();
    w->StrGrd1->setCurrentCell(1, 0);
    EXPECT_FALSE(w->BtnTan1->isEnabled());
    EXPECT_FALSE(w->BtMeisai->isEnabled());
    w->K1Click();
    EXPECT_FALSE(w->MenuItem(u"MnZaiTan"_s)->isEnabled());
}

struct TextCase {
    const char* stored;
    const char* quantity;
    const char* price;
};
// Quantities keep all their decimals, prices are shown to one: 2.125 stays 2.125 as a quantity and
// becomes 2.1 as a price. An empty text stays empty and is not shown as 0.
const TextCase kTexts[] = {
    {"1234.5", "1,234.5", "1,234.5"}, {"0", "0", "0"}, {"", "", ""}, {"2.125", "2.125", "2.1"},
    {"1200", "1,200", "1,200"},
};

TEST(ZaiMeiTexts, NumbersShowWithSeparatorsAndEmptyOrZeroAsStored) {
    for (const TextCase& c : kTexts) {
        EXPECT_EQ(TFrZaiMei::QuantityText(QString::fromUtf8(c.stored)),
                  QString::fromUtf8(c.quantity))
            << c.stored;
        EXPECT_EQ(TFrZaiMei::PriceText(QString::fromUtf8(c.stored)), QString::fromUtf8(c.price))
            << c.stored;
    }
}

}  // namespace

}  // namespace qe::test
