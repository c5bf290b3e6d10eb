// A random session in the master grids (the item grid of 品名編集, and 単位設定): keys, clicks,
// the navigator's ✓ and ✕, the column titles and 表示設定 drawn from a seed, and after every step
// the rules of the open cell, of the navigator and of what was typed. A failure names its seed and
// steps; scripts/random-session.sh runs a seed longer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "masters/HinIni.h"
#include "masters/QEHin.h"
#include "masters/QETani.h"
#include "support/GridWalk.h"
#include "support/HinMasterFixture.h"
#include "support/MessageScript.h"
#include "support/RandomWalk.h"
#include "support/UserKeys.h"
#include "widgets/Choosers.h"
#include "widgets/DBNavigator.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe::masters;

namespace qe::test {

namespace {

// A master screen as the walk sees it.
struct WalkedScreen {
    std::unique_ptr<QWidget> window;
    TQEGrid* grid;
    TDBNavigator* navigator;
    QAbstractButton* view;  // 表示設定, where the screen has it
    // What a user types into a column: codes the column takes or refuses, numbers, names.
    std::function<QString(const QString& field, WalkRng& rng)> textFor;
};

class MasterGridWalk : public HinMasterTest, public testing::WithParamInterface<uint32_t> {
  protected:
    void SetUp() override {
        HinMasterTest::SetUp();
        choosers().runModal = [this](QDialog& d) { return runDialog(d); };
    }

    WalkedScreen itemScreen() {
        emptyHinMaster();
        addClass(3);
        for (int code : {3001, 3002, 3003}) addItem(code);
        auto form = std::make_unique<TFrmHin>(nullptr, dbm());
        form->SetPage(HinPage::Items);
        form->PgcHinChange();
        WalkedScreen s{nullptr, form->DBGrd5, form->DBNav1, form->BtnView,
                       [](const QString& field, WalkRng& rng) -> QString {
                           if (field == u"fCD"_s)
                               return OneOf<QString>(
                                   rng, {u"3004"_s, u"3010"_s, u"3001"_s, u"3000"_s, u"9001"_s});
                           if (field == u"fSetFlg"_s) return u"1"_s;
                           if (field == u"fHinsyu"_s) return u"100"_s;
                           if (field == u"fMei"_s || field == u"fHinban"_s || field == u"fTani"_s ||
                               field == u"fBikou"_s || field == u"fTiiki"_s)
                               return WalkLetters(rng);
                           return OneOf<QString>(rng, {u"7"_s, u"120"_s, u"2.5"_s});
                       }};
        s.window = std::move(form);
        return s;
    }

    WalkedScreen unitScreen() {
        auto form = std::make_unique<TFrmTani>(nullptr, dbm().DbTbl);
        WalkedScreen s{nullptr, form->DBGrd1, form->DBNavigator1, nullptr,
                       [](const QString& field, WalkRng& rng) -> QString {
                           if (field == u"fCode"_s) return QString::number(1 + Below(rng, 45));
                           return WalkLetters(rng);
                       }};
        s.window = std::move(form);
        return s;
    }

    // 表示設定 answered as asked by a click on its button; any other dialog is cancelled unseen
    // and noted as said.
    int runDialog(QDialog& d) {
        auto* view = dynamic_cast<TFrmHIni*>(&d);
        if (!view || !mWalk) {
            if (mWalk) mWalk->Said(u"dialog "_s + d.windowTitle());
            return QDialog::Rejected;
        }
        return AnswerByClick(d, mDialogOk ? view->BtnViewOk : view->BtnCan, mScreen->window.get());
    }

    static QString clickTitle(TQEGrid* g, WalkRng& rng) {
        QHeaderView* h = g->horizontalHeader();
        std::vector<int> shown;
        for (int c = 0; c < h->count(); ++c) {
            const int x = h->sectionViewportPosition(c) + h->sectionSize(c) / 2;
            if (!h->isSectionHidden(c) && x > 0 && x < h->viewport()->width()) shown.push_back(c);
        }
        if (shown.empty()) return u"(no title shown)"_s;
        const int c = OneOf(rng, shown);
        clickOn(h->viewport(), QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2,
                                      h->viewport()->height() / 2));
        return g->Columns()[size_t(c)].field;
    }

    static QString clickButton(QAbstractButton* b) {
        if (!b->isVisible() || !b->isEnabled()) return u"(disabled)"_s;
        clickOn(b);
        return QString();
    }

    std::vector<WalkAction> actions(WalkedScreen& s) {
        using K = WalkAction::Kind;
        const auto key = [](Qt::Key k) {
            return [k](WalkRng&) {
                pressKey(k);
                return QString();
            };
        };
        TQEGrid* g = s.grid;
        std::vector<WalkAction> list = {
            {"type", 30, K::Typing,
             [this, &s, g](WalkRng& rng) {
                 const QString field = g->SelectedField();
                 const QString text = s.textFor(field, rng);
                 mTyped.BeforeTyping(*g);
                 typeHere(text);
                 return u"'"_s + text + u"' on "_s + field;
             }},
            {"Return", 8, K::Other, key(Qt::Key_Return)},
            {"Tab", 8, K::Other, key(Qt::Key_Tab)},
            {"Up", 5, K::Other, key(Qt::Key_Up)},
            {"Down", 5, K::Other, key(Qt::Key_Down)},
            {"Esc", 4, K::TakeBack, key(Qt::Key_Escape)},
            {"✓", 3, K::Other,
             [&s](WalkRng&) { return clickButton(s.navigator->Button(NavBtn::Post)); }},
            {"✕", 3, K::TakeBack,
             [&s](WalkRng&) { return clickButton(s.navigator->Button(NavBtn::Cancel)); }},
            {"click a cell", 4, K::Other, [g](WalkRng& rng) { return ClickAShownCell(*g, rng); }},
            {"click a title", 3, K::Other, [g](WalkRng& rng) { return clickTitle(g, rng); }},
        };
        if (s.view)
            list.push_back({"表示設定", 2, K::Other, [this, &s](WalkRng& rng) {
                                mDialogOk = Below(rng, 2) == 0;
                                const QString shown = clickButton(s.view);
                                return shown.isEmpty() ? (mDialogOk ? u"OK"_s : u"ｷｬﾝｾﾙ"_s) : shown;
                            }});
        return list;
    }

    QStringList check(WalkedScreen& s, const WalkStep& step) {
        TQEGrid* g = s.grid;
        db::Table& t = g->Model()->GetTable();
        QStringList out = CheckOpenCell(*g);
        const bool post = s.navigator->Button(NavBtn::Post)->isEnabled();
        const bool cancel = s.navigator->Button(NavBtn::Cancel)->isEnabled();
        if (post != t.Editing() || cancel != t.Editing())
            out << u"the navigator's ✓ %1 and ✕ %2 while the row is %3"_s.arg(
                post ? u"on"_s : u"off"_s, cancel ? u"on"_s : u"off"_s,
                t.Editing() ? u"in editing"_s : u"browsed"_s);
        out << CheckAlwaysOpenCell(*g);
        out << mTyped.AfterStep(*g, step);
        return out;
    }

    void walkOn(WalkedScreen s, int steps) {
        mScreen = &s;
        s.window->resize(900, 500);
        s.window->show();
        ASSERT_TRUE(clickKeyboardInto(s.grid));
        RandomWalk walk(GetParam(), steps);
        mWalk = &walk;
        walk.around = [this, &s, &walk](const std::function<void()>& step) {
            mTyped.BeforeStep(*s.grid);
            step();
            // Esc that no cell takes closes the screen, as it closes a dialog: it is opened
            // again, as the user would.
            if (!s.window->isVisible()) {
                walk.Note(u"the screen closed and was opened again"_s);
                s.window->show();
                clickKeyboardInto(s.grid);
            }
        };
        walk.describe = [&s] { return DescribeGrid(*s.grid); };
        walk.Run(actions(s), [this, &s](const WalkStep& step) { return check(s, step); });
        mWalk = nullptr;
        // What the walk left in editing goes with the screen.
        if (s.grid->Model()->GetTable().Editing())
            runGuarded([&] { s.grid->Model()->GetTable().Cancel(); });
        s.window.reset();
        mScreen = nullptr;
    }

    RandomWalk* mWalk = nullptr;
    WalkedScreen* mScreen = nullptr;
    // The set flag's typed key chooses from its list; the other fields keep what is typed.
    TypedCell mTyped{[](const QString& field, const QString&) { return field != u"fSetFlg"_s; }};
    bool mDialogOk = true;
    MessageScript mAfterwards;
};

}  // namespace

class ItemGridWalk : public MasterGridWalk {};
class UnitEditorWalk : public MasterGridWalk {};

TEST_P(ItemGridWalk, KeepsItsRulesAtEveryStep) {
    walkOn(itemScreen(), 100);
}

TEST_P(UnitEditorWalk, KeepsItsRulesAtEveryStep) {
    walkOn(unitScreen(), 100);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ItemGridWalk, testing::ValuesIn(WalkSeeds({1, 2, 3, 4, 5, 6})),
                         WalkSeedName);
INSTANTIATE_TEST_SUITE_P(Seeds, UnitEditorWalk, testing::ValuesIn(WalkSeeds({1, 2, 3, 10, 30})),
                         WalkSeedName);

}  // namespace qe::test
