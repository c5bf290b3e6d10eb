// A random session in the estimate's line grid, in the program as it runs: keys, clicks and
// commands drawn from a seed, and after every step the rules of the open cell, of the status bar
// and of what was typed. A failure names its seed and steps; scripts/random-session.sh runs a seed
// longer.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <optional>

#include "FileFixture.h"
#include "platform/NumberText.h"
#include "shell/QE50drv.h"
#include "support/BoxesOnScreen.h"
#include "support/GridWalk.h"
#include "support/RandomWalk.h"
#include "support/UserKeys.h"
#include "widgets/Choosers.h"
#include "widgets/MeiIni2.h"
#include "widgets/QEGrid.h"

namespace qe::test {

namespace {

// What status panel 0 says while the line grid browses its rows.
const QString kLineBrowseHelp =
    u"明細選択 ↑↓／明細入力...エンターキー／上の階層へ ←／下の階層へ →"_s;

constexpr int kLineWalkSteps = 120;

class LineGridWalk : public JapaneseProgramTest, public testing::WithParamInterface<uint32_t> {
  protected:
    void SetUp() override {
        JapaneseProgramTest::SetUp();
        putRow(dbm().TblHme, {{u"fCD"_s, 2}, {u"fHinsyu"_s, 100}});
        putRow(dbm().TblHme, {{u"fCD"_s, 5}, {u"fHinsyu"_s, 100}});
        item(2001, u"鉄筋"_s, u"本"_s, 100);
        item(2002, u"運搬費"_s, u"式"_s, 300);
        item(2003, u"結束線"_s, u"kg"_s, 50);
        item(5001, u"配筋セット"_s, u"組"_s, 0, true);
        int gyo = 0;
        for (int child : {2001, 2002, 2003})
            putRow(dbm().TblSet,
                   {{u"fCD"_s, 5001}, {u"fGyo"_s, ++gyo}, {u"fHinCD"_s, child}, {u"fbai"_s, gyo}});
        choosers().setCount = [this](double& count) {
            if (!mSetCount) return false;
            count = *mSetCount;
            return true;
        };
        choosers().runModal = [this](QDialog& d) { return runDialog(d); };
    }

    static void putRow(db::Table& t, const std::vector<std::pair<QString, QVariant>>& values) {
        if (!t.Active()) t.Open();
        t.Append();
        for (const auto& [name, value] : values) t.FieldByName(name).SetValue(value);
        t.Post();
    }
    void item(int code, const QString& name, const QString& unit, int price, bool set = false) {
        putRow(dbm().TblHin, {{u"fCD"_s, code},
                              {u"fMei"_s, name},
                              {u"fTani"_s, unit},
                              {u"fTanka"_s, price},
                              {u"fGenka"_s, price / 2},
                              {u"fSetFlg"_s, set ? u"1"_s : u"0"_s}});
    }

    // The settings dialogs answered as asked, each by a click on its button; any other dialog
    // is cancelled unseen and noted as said.
    int runDialog(QDialog& d) {
        QPushButton* button = nullptr;
        if (auto* m = dynamic_cast<TFrmMIni*>(&d)) button = mDialogOk ? m->BtnOK2 : m->BtnCancel;
        if (auto* drv = dynamic_cast<TFrmDrv*>(&d))
            button = mDialogOk ? drv->BtnOK : drv->BtnCancel;
        if (!button || !mWalk) {
            if (mWalk) mWalk->Said(u"dialog "_s + d.windowTitle());
            return QDialog::Rejected;
        }
        return AnswerByClick(d, button, &main());
    }

    QString typeIntoCell(TFrmMis& w, WalkRng& rng) {
        TQEGrid* g = w.DBGrd1;
        const int column = g->SelectedIndex();
        const QString field = g->SelectedField();
        QString text, more;
        if (field == u"fHinCD"_s) {
            text = OneOf<QString>(rng,
                                  {u"2001"_s, u"2002"_s, u"2003"_s, u"5001"_s, u"98765"_s, u"2"_s});
            if (text == u"5001"_s) {
                const int sets = Below(rng, 3);
                mSetCount = sets ? std::optional<double>(sets) : std::nullopt;
                more = sets ? u", sets "_s + QString::number(sets) : u", sets cancelled"_s;
            }
        } else if (column >= 0 && g->Columns()[size_t(column)].rightAligned) {
            text = OneOf<QString>(
                rng, {u"7"_s, u"12"_s, u"250"_s, u"2*3"_s, u"(1+2)*4"_s, u"1**2"_s, u"10/2"_s});
        } else {
            text = WalkLetters(rng);
        }
        mTyped.BeforeTyping(*g);
        typeHere(text);
        return u"'"_s + text + u"' on "_s + (field.isEmpty() ? u"no column"_s : field) + more;
    }

    // A click on a cell of the line grid shown on the screen.
    static QString clickCell(TFrmMis& w, WalkRng& rng) {
        if (!w.DBGrd1->isVisible()) return u"(the grid is not shown)"_s;
        return ClickAShownCell(*w.DBGrd1, rng);
    }

    // A click on another item of the construction-item tree.
    static QString moveInTree(TFrmMis& w, WalkRng& rng) {
        QTreeWidget* tree = w.Tree1;
        if (!tree->isVisible()) return u"(the tree is not shown)"_s;
        std::vector<QTreeWidgetItem*> items;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (*it != tree->currentItem() &&
                tree->viewport()->rect().contains(tree->visualItemRect(*it).center()))
                items.push_back(*it);
        if (items.empty()) return u"(nowhere to go)"_s;
        QTreeWidgetItem* to = OneOf(rng, items);
        // The tree may be built anew by the click, its items with it.
        const QString name = to->text(0);
        clickOn(tree->viewport(), tree->visualItemRect(to).center());
        return name;
    }

    QString menu(const QStringList& path) {
        return tryChooseFromMenuBar(&main(), path) ? path.back() : path.back() + u" (disabled)"_s;
    }
    QString dialog(WalkRng& rng, const QStringList& path) {
        mDialogOk = Below(rng, 2) == 0;
        return menu(path) + (mDialogOk ? u" OK"_s : u" キャンセル"_s);
    }

    std::vector<WalkAction> actions(TFrmMis& w) {
        using K = WalkAction::Kind;
        const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            return [k, m](WalkRng&) {
                pressKey(k, m);
                return QString();
            };
        };
        return {
            {"type", 30, K::Typing, [this, &w](WalkRng& rng) { return typeIntoCell(w, rng); }},
            {"Return", 10, K::Other, key(Qt::Key_Return)},
            {"Tab", 8, K::Other, key(Qt::Key_Tab)},
            {"Shift+Tab", 2, K::Other, key(Qt::Key_Backtab, Qt::ShiftModifier)},
            {"Up", 6, K::Other, key(Qt::Key_Up)},
            {"Down", 6, K::Other, key(Qt::Key_Down)},
            {"Esc", 5, K::TakeBack, key(Qt::Key_Escape)},
            {"Insert", 3, K::Other, key(Qt::Key_Insert)},
            {"Ctrl+Del", 2, K::TakeBack,
             [this](WalkRng& rng) {
                 const bool yes = Below(rng, 2) == 0;
                 mWalk->Answer(yes ? MsgResult::Yes : MsgResult::No);
                 pressKey(Qt::Key_Delete, Qt::ControlModifier);
                 return yes ? u"はい"_s : u"いいえ"_s;
             }},
            {"Ctrl+Z", 2, K::TakeBack, key(Qt::Key_Z, Qt::ControlModifier)},
            {"click a cell", 4, K::Other, [&w](WalkRng& rng) { return clickCell(w, rng); }},
            {"明細表示設定", 1, K::Other,
             [this](WalkRng& rng) {
                 return dialog(rng, {u"見積書(&M)"_s, u"明細表示設定(&V)..."_s});
             }},
            {"初期設定", 1, K::Other,
             [this](WalkRng& rng) {
                 return dialog(rng, {u"マスタ登録(&N)"_s, u"初期設定(&I)..."_s});
             }},
            {"tree", 2, K::Other, [&w](WalkRng& rng) { return moveInTree(w, rng); }},
            {"pattern", 1, K::Other,
             [this, &w](WalkRng& rng) {
                 const int k = Below(rng, 6);
                 return menu({u"見積書(&M)"_s, w.MnMeiPat->title(),
                              w.MenuItem(u"MnPat"_s + QString::number(k))->text()});
             }},
            {"表形式で入力", 1, K::Other,
             [this](WalkRng&) {
                 return menu({u"見積書(&M)"_s, u"表形式で入力(&N)"_s});
             }},
            {"再計算", 1, K::Other,
             [this](WalkRng&) { return menu({u"見積書(&M)"_s, u"再計算(&R)"_s}); }},
            // Lines copied and pasted in browsing; in an open cell its text.
            {"copy and paste", 1, K::TakeBack,
             [](WalkRng&) {
                 pressKey(Qt::Key_C, Qt::ControlModifier);
                 pressKey(Qt::Key_V, Qt::ControlModifier);
                 return QString();
             }},
            {"zero lines deleted", 1, K::TakeBack,
             [this](WalkRng& rng) {
                 mWalk->Answer(Below(rng, 2) == 0 ? MsgResult::Yes : MsgResult::No);
                 return menu({u"編集(&E)"_s, u"数量0の明細行を削除(&M)"_s});
             }},
            {"page round trip", 1, K::Other,
             [&w](WalkRng&) {
                 QTabBar* tabs = w.PgcMis->tabBar();
                 clickOn(tabs, tabs->tabRect(0).center());
                 if (w.PgcMis->currentIndex() != 0) return u"(the cover was refused)"_s;
                 clickOn(tabs, tabs->tabRect(1).center());
                 return QString();
             }},
        };
    }

    QStringList check(TFrmMis& w, const WalkStep& step) {
        TQEGrid* g = w.DBGrd1;
        QStringList out = CheckOpenCell(*g);
        out << CheckAlwaysOpenCell(*g);
        if (!g->Editing() && g->InplaceEditor())
            out << u"the grid browses its rows with a cell open"_s;
        if (FrmMis == &w && w.PgcMis->currentIndex() == 1) {
            const QString said = main().PanelText(0);
            if (said == kLineBrowseHelp && g->Editing())
                out << u"the status bar says the grid browses its rows while it edits cells"_s;
            if (said != kLineBrowseHelp && !g->Editing())
                out << u"the grid browses its rows and the status bar says '%1'"_s.arg(said);
        }
        out << mTyped.AfterStep(*g, step);
        return out;
    }

    RandomWalk* mWalk = nullptr;
    // Typed text is followed in every field but the code, whose text is looked up.
    // A number typed as a unit or a short one as a name stands for a master's entry.
    TypedCell mTyped{[](const QString& field, const QString& text) {
        const QString digits = HalfWidthNumberText(text);
        const bool number = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(),
                                                             [](QChar c) { return c.isDigit(); });
        return field != u"fHinCD"_s && !(number && field == u"fTani"_s) &&
               !(number && field == u"fMei"_s && digits.size() <= 3);
    }};
    bool mDialogOk = true;
    std::optional<double> mSetCount;
    // Boxes the program shows after the walk (closing with a refused cell) are answered.
    MessageScript mAfterwards;
};

}  // namespace

TEST_P(LineGridWalk, KeepsItsRulesAtEveryStep) {
    TFrmMis* w = OpenShown(u"walk.tq9"_s);
    ASSERT_TRUE(w);
    w->ShowPage(1);
    w->SetMeisai(1);
    ASSERT_TRUE(clickKeyboardInto(w->DBGrd1));
    RandomWalk walk(GetParam(), kLineWalkSteps);
    mWalk = &walk;
    walk.around = [this, w](const std::function<void()>& step) {
        mTyped.BeforeStep(*w->DBGrd1);
        const BoxesOnScreen boxes;
        step();
    };
    walk.describe = [w] { return DescribeGrid(*w->DBGrd1); };
    walk.Run(actions(*w), [this, w](const WalkStep& step) { return check(*w, step); });
    mWalk = nullptr;
    w->MarkSaved();
}

INSTANTIATE_TEST_SUITE_P(Seeds, LineGridWalk, testing::ValuesIn(WalkSeeds({1, 2, 5, 8, 10, 42})),
                         WalkSeedName);

}  // namespace qe::test
