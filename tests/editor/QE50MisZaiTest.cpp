// The material summary page, its conditions dialog, the chart and the amount summary window.
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QPieSeries>

#include "EditorFixture.h"
#include "data/QETbl.h"
#include "editor/QEChart.h"
#include "editor/QEJyou.h"
#include "editor/QEKin.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

// Shares the sample estimate and the answering of the conditions dialog. That dialog is answered
// through mHost.modal, so a test has to call answerConditions before the action that opens it.
class ZaiPageTest : public EditorTest {
  protected:
    // An estimate with two items under the root (item 2 below item 1) and a material line each.
    TFrmMis* estimate() {
        TFrmMis* w = NewEstimate({{u"fKMei"_s, u"倉庫新築"_s}});
        EstimateFixture est(dbm(), w->Name(), false);
        est.item(1, 0);
        est.item(2, 1);
        // The root links item 1 twice and item 1 links item 2 three times, so a line in item 2
        // counts 2 x 3 = 6 times in the whole estimate.
        est.linkLine(0, 1, u"2"_s, {}, {{u"fMei"_s, u"電気工事"_s}});
        est.linkLine(1, 2, u"3"_s, {}, {{u"fMei"_s, u"照明"_s}});
        AppendRow(dbm().TblHsy, {{u"fCD"_s, 100}, {u"fMei"_s, u"電気材料"_s}});
        AppendRow(dbm().TblHsy, {{u"fCD"_s, 200}, {u"fMei"_s, u"配管材料"_s}});
        // The amount is worked out with toInt, which gives 0 for a fraction, so quantity and price
        // have to be whole numbers here.
        auto material = [&](int kou, const QString& code, int kind, const QString& q,
                            const QString& p) {
            est.line(kou, {{u"fHinCD"_s, code},
                           {u"fGyoKu"_s, 0},
                           {u"fHinsyu"_s, kind},
                           {u"fMei"_s, u"材"_s + code},
                           {u"fMSu"_s, q},
                           {u"fGSu"_s, q},
                           {u"fTani"_s, u"m"_s},
                           {u"fMTan"_s, p},
                           {u"fKin"_s, QString::number(q.toInt() * p.toInt())}});
        };
        // Material 1001 lies in the root and in item 1, so the summary has to merge two lines that
        // count a different number of times; 2001 lies only in the deepest item.
        material(0, u"1001"_s, 100, u"4"_s, u"250"_s);
        material(1, u"1001"_s, 100, u"1"_s, u"250"_s);
        material(2, u"2001"_s, 200, u"2"_s, u"100"_s);
        return w;
    }
    QString cell(TFrmMis* w, int row, int column) {
        // A cell that was never filled has no item, and reads as an empty text here.
        const QTableWidgetItem* item = w->StrGrd1->item(row, column);
        return item ? item->text() : QString();
    }
    // Answers the conditions dialog with OK after f has worked on it.
    void answerConditions(std::function<void(TFrmJyou&)> f = {}) {
        // The handler stays in place until another is set and runs after this call has returned,
        // so f is captured by value.
        mHost.modal = [this, f](QDialog& d) {
            auto* dlg = qobject_cast<TFrmJyou*>(&d);
            if (!dlg) return int(QDialog::Rejected);
            ++mConditionDialogs;
            if (f) f(*dlg);
            // click() does nothing on a disabled button, so a dialog that cannot be confirmed is
            // answered like a cancelled one.
            if (!dlg->Button1->isEnabled()) return int(QDialog::Rejected);
            dlg->Button1->click();
            return dlg->result();
        };
    }
    int mConditionDialogs = 0;
};

TEST_F(ZaiPageTest, TheFirstSwitchAsksForConditionsAndLaterSwitchesRepeatTheSummary) {
    TFrmMis* w = estimate();
    answerConditions();
    w->ShowPage(2);
    EXPECT_EQ(mConditionDialogs, 1);
    // 4 + 1 x 2 = 6 at 250 and 2 x 2 x 3 = 12 at 100
    EXPECT_EQ(cell(w, 0, 0), u"100"_s);
    EXPECT_EQ(cell(w, 1, 0), u"1001"_s);
    EXPECT_EQ(cell(w, 1, 2), u"6"_s);
    EXPECT_EQ(cell(w, 1, 6), u"1,500"_s);
    EXPECT_EQ(cell(w, 4, 2), u"12"_s);
    // 6 x 250 = 1500 and 12 x 100 = 1200 together make 2700.
    EXPECT_EQ(w->LKin2->text(), u"2,700"_s);
    EXPECT_EQ(w->LKouNo2->text(), u"0"_s);
    EXPECT_EQ(w->LKouName2->text(), u"倉庫新築"_s);
    EXPECT_EQ(w->StrGrd1->rowCount(), int(w->ZaiResult().rows.size()));

    w->BtnHinsyu->click();
    EXPECT_EQ(w->StrGrd1Tag, 1);
    // Leaving the page and coming back makes the summary that StrGrd1Tag names, without asking for
    // conditions again.
    w->ShowPage(1);
    w->ShowPage(2);
    EXPECT_EQ(mConditionDialogs, 1);
    EXPECT_EQ(w->StrGrd1Tag, 1);  // the kind summary again
    EXPECT_EQ(cell(w, 0, 6), u"1,500"_s);
}

TEST_F(ZaiPageTest, CancelledConditionsChangeNothingAndMakeNoSummary) {
    TFrmMis* w = estimate();
    w->Zai1FLG = 1;
    mHost.modal = [](QDialog& d) {
        auto& dlg = static_cast<TFrmJyou&>(d);
        // The choice is changed before the dialog is rejected, so a dialog that wrote its choice
        // straight into the window would show up in Zai1FLG.
        dlg.RadioGroup1->button(0)->setChecked(true);
        return int(QDialog::Rejected);
    };
    w->BtnSyukeiClick();
    EXPECT_EQ(w->Zai1FLG, 1);
    EXPECT_EQ(cell(w, 0, 0), QString());
}

TEST_F(ZaiPageTest, TheConditionsDialogStoresTheChosenItems) {
    TFrmMis* w = estimate();
    QStringList texts;
    answerConditions([&](TFrmJyou& d) {
        QTreeWidgetItem* root = d.TreeView1->topLevelItem(0);
        texts << root->text(0) << root->child(0)->text(0) << root->child(0)->child(0)->text(0);
        EXPECT_EQ(d.lSelCnt->text(), u"全工事項目"_s);
    });
    w->BtnSyukeiClick();
    EXPECT_EQ(texts, (QStringList{u"0  倉庫新築"_s, u"1   電気工事"_s, u"2   照明"_s}));
    // An empty list stands for the whole estimate, so code that reads it must not take it for an
    // empty choice.
    EXPECT_TRUE(w->mZaiKNos.isEmpty());  // every item chosen

    // Dropping item 1 drops item 2 with it; Space on item 2 takes it back alone.
    answerConditions([](TFrmJyou& d) {
        QTreeWidgetItem* one = d.TreeView1->topLevelItem(0)->child(0);
        d.TreeView1->setCurrentItem(one);
        d.SpeedButton2Click();
        // Image 1 marks a node that is not chosen. With items 1 and 2 dropped only the root is
        // left, hence the count of 1.
        EXPECT_EQ(TFrmJyou::NodeImage(one->child(0)), 1);
        EXPECT_EQ(d.lSelCnt->text(), u"1 件"_s);
        d.TreeView1->setCurrentItem(one->child(0));
        // The key goes to the tree as an event because its key handling is under test; unlike the
        // button, Space leaves the other nodes alone.
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QApplication::sendEvent(d.TreeView1, &space);
        d.EdCd1->setText(u"1001"_s);
        d.RgCdMei1->button(1)->setChecked(true);
    });
    w->BtnSyukeiClick();
    EXPECT_EQ(w->mZaiKNos, (QStringList{u"0"_s, u"2"_s}));
    EXPECT_EQ(w->ZaiCD1, 1001);
    // The root gives 4 x 250 = 1000 and item 2 gives 2 x 100 = 200, counted once and not six
    // times.
    EXPECT_EQ(w->ZaiMFlg, 1);
    // items 0 and 2; item 2's link counts only up to item 1, which is not chosen
    EXPECT_EQ(w->LKin2->text(), u"1,200"_s);

    // The dialog opens on the stored choice; nothing chosen cannot be confirmed.
    bool okWithNothing = true;
    answerConditions([&](TFrmJyou& d) {
        EXPECT_EQ(TFrmJyou::NodeImage(d.TreeView1->topLevelItem(0)->child(0)), 1);
        EXPECT_EQ(d.EdCd1->text(), u"1001"_s);
        d.Button4Click(false);
        okWithNothing = d.Button1->isEnabled();
    });
    w->BtnSyukeiClick();
    EXPECT_FALSE(okWithNothing);
    // The dialog could not be confirmed, so the choice stored before it stays.
    EXPECT_EQ(w->mZaiKNos, (QStringList{u"0"_s, u"2"_s}));
}

TEST_F(ZaiPageTest, ALinkBackUpTheTreeShowsEachItemOnceAndTheSummaryEnds) {
    TFrmMis* w = estimate();
    EstimateFixture est(dbm(), w->Name(), false);
    // The links now run 0, 1, 2 and back to 1; following them without a stop would never end.
    est.linkLine(2, 1, u"5"_s);  // item 2 links back to item 1
    int nodes = 0;
    answerConditions([&](TFrmJyou& d) {
        std::function<void(QTreeWidgetItem*)> count = [&](QTreeWidgetItem* n) {
            ++nodes;
            for (int i = 0; i < n->childCount(); ++i) count(n->child(i));
        };
        count(d.TreeView1->topLevelItem(0));
    });
    w->BtnSyukeiClick();
    EXPECT_EQ(nodes, 3);
    // The link back adds nothing: the total equals that of the estimate without it.
    EXPECT_EQ(w->LKin2->text(), u"2,700"_s);
}

TEST_F(ZaiPageTest, TheChartNeedsASummaryAndDrawsItsGroups) {
    TFrmMis* w = estimate();
    MessageScript messages;
    // No summary has been made yet, so the message comes in place of the chart.
    w->Button1Click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(
        messages.texts()[0],
        u"\r\n材料集計の明細が１件もありません。ｸﾞﾗﾌを表示するには、材料集計を行ってください。"_s);

    answerConditions();
    w->BtnSyukeiClick();
    QStringList slices;
    Qt::Alignment before, after;
    mHost.modal = [&](QDialog& d) {
        auto* chart = qobject_cast<TFrmChr*>(&d);
        if (!chart) return 0;
        auto* pie = qobject_cast<QPieSeries*>(chart->Chart1->chart()->series().value(0));
        for (QPieSlice* s : pie->slices()) slices << s->label();
        before = chart->Chart1->chart()->legend()->alignment();
        // Four clicks take the legend once round and back to the side where it started.
        for (int i = 0; i < 4; ++i) chart->Button1Click();
        after = chart->Chart1->chart()->legend()->alignment();
        chart->bLegendClick();
        EXPECT_EQ(chart->bLegend->text(), u"凡例有り(&H)"_s);
        return 0;
    };
    w->Button1Click();
    // Shares of the 2700 in total: 1500 is 55.6 % and 1200 is 44.4 %.
    EXPECT_EQ(slices, (QStringList{u"電気材料 55.6 %"_s, u"配管材料 44.4 %"_s}));
    EXPECT_EQ(before, after);
}

TEST_F(ZaiPageTest, TheAmountSummaryListsTheWholeEstimate) {
    TFrmMis* w = NewEstimate({{u"fKin"_s, 20000}, {u"fGenka"_s, 15000}, {u"fPHyo"_s, u"2"_s}});
    int rows = 0;
    QString amount;
    mHost.modal = [&](QDialog& d) {
        auto& dlg = static_cast<TFrmKinH&>(d);
        // The values are copied out here because the test can reach the dialog only while this
        // handler runs.
        rows = dlg.StrKinH->rowCount();
        amount = dlg.StrKinH->item(0, 1)->text().trimmed();
        return 0;
    };
    w->MenuItem(u"K6"_s)->trigger();
    EXPECT_EQ(rows, 23);
    EXPECT_EQ(amount, u"20,000"_s);
}

}  // namespace

}  // namespace qe::test
