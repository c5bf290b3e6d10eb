// Random sessions over the master grids: 品名管理's item grid and its list of item masters,
// 単位設定, 発注先設定 and 計算式. Keys, clicks, the navigator's ✓ and ✕, the column titles and
// the screen's own buttons are drawn from a seed, the program's boxes come up on the screen and
// are answered by a click, and a screen closed is opened again as its menu command opens it.
// After every step the rules of the open cell, of the navigator and of what was typed hold. A
// failure names its seed and steps; scripts/random-session.sh runs a seed longer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <optional>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "masters/HinIni.h"
#include "masters/QEHat.h"
#include "masters/QEHin.h"
#include "masters/QEKis2.h"
#include "masters/QETani.h"
#include "support/BoxesOnScreen.h"
#include "support/EstimateFixture.h"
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

// Named, so that the screens' names meet no other test's in a batch of the unity build.
namespace masterwalk {
namespace {

constexpr int kMasterWalkSteps = 200;

// One opening of a master screen, as the walk sees it.
struct WalkedScreen {
    std::unique_ptr<QDialog> window;
    TQEGrid* grid = nullptr;
    TDBNavigator* navigator = nullptr;
    QAbstractButton* close = nullptr;      // 閉じる
    QAbstractButton* view = nullptr;       // 表示設定, where the screen has it
    QAbstractButton* rowSelect = nullptr;  // 行選択, where the screen has it
};

// A screen walked: its rows before the walk, how its menu command opens it and what the command
// does once it is closed, and what a user types into its columns.
struct MasterScreen {
    std::function<void(TFrmDbm&)> prepare;
    std::function<WalkedScreen(TFrmDbm&)> open;
    std::function<void(TFrmDbm&)> closed;
    std::function<QString(const QString& field, WalkRng& rng)> textFor;
    // Fields where a typed key chooses from a list, whose text is not kept as typed.
    QStringList chosen;
};

// 品名管理 as the menu's 品名編集 and 品名マスタ管理 open it, on their page, and what the command
// closes after it.
MasterScreen itemScreen(HinPage page) {
    MasterScreen s;
    s.open = [page](TFrmDbm& dbm) {
        auto form = std::make_unique<TFrmHin>(nullptr, dbm);
        FrmHin = form.get();
        form->SetPage(page);
        form->PgcHinChange();
        WalkedScreen w;
        w.grid = page == HinPage::Items ? form->DBGrd5 : form->DBGrd6;
        w.navigator = form->DBNav1;
        w.close = form->Button1;
        if (page == HinPage::Items) {
            w.view = form->BtnView;
            w.rowSelect = form->BtnRowSel;
        }
        w.window = std::move(form);
        return w;
    };
    s.closed = [](TFrmDbm& dbm) {
        dbm.TblHme.Close();
        dbm.TblHin.Close();
    };
    return s;
}

MasterScreen itemsOf3() {
    MasterScreen s = itemScreen(HinPage::Items);
    s.prepare = [](TFrmDbm& dbm) {
        for (const QString& name : {u"M10HINMEI.DB"_s, u"M9HIMST.DB"_s, u"M9HINSET.DB"_s})
            db::Table(dbm.DbHin, name).EmptyTable();
        AddHinClass(dbm.DbHin, 3);
        for (int code : {3001, 3002, 3003}) AddHinItem(dbm.DbHin, code);
    };
    s.textFor = [](const QString& field, WalkRng& rng) -> QString {
        if (field == u"fCD"_s)
            return OneOf<QString>(rng, {u"3004"_s, u"3010"_s, u"3001"_s, u"3000"_s, u"9001"_s});
        if (field == u"fSetFlg"_s) return u"1"_s;
        if (field == u"fHinsyu"_s) return u"100"_s;
        if (field == u"fMei"_s || field == u"fHinban"_s || field == u"fTani"_s ||
            field == u"fBikou"_s || field == u"fTiiki"_s)
            return WalkLetters(rng);
        return OneOf<QString>(rng, {u"7"_s, u"120"_s, u"2.5"_s});
    };
    s.chosen = {u"fSetFlg"_s};
    return s;
}

// The list of item masters with a second entry on the same folder; a folder typed is mostly
// one without a master, which the list refuses.
MasterScreen itemMasterList() {
    MasterScreen s = itemScreen(HinPage::Masters);
    s.prepare = [](TFrmDbm& dbm) {
        const db::TableScope scope(dbm.TblHik);
        AppendRow(dbm.TblHik,
                  {{u"fCD"_s, 2}, {u"fMei"_s, u"第二"_s}, {u"fPath"_s, dbm.DbHin.Path()}});
    };
    s.textFor = [](const QString& field, WalkRng& rng) -> QString {
        if (field == u"fCD"_s)
            return OneOf<QString>(rng, {u"1"_s, u"2"_s, u"3"_s, u"12"_s, u"99999"_s});
        if (field == u"fPath"_s)
            return OneOf<QString>(rng, {u"/nonexist"_s, u"X"_s, WalkLetters(rng)});
        return WalkLetters(rng);
    };
    return s;
}

// A master editor as the masters menu opens it, on the tables' database.
template <class Form>
MasterScreen masterEditor() {
    MasterScreen s;
    s.prepare = [](TFrmDbm&) {};
    s.open = [](TFrmDbm& dbm) {
        auto form = std::make_unique<Form>(nullptr, dbm.DbTbl);
        WalkedScreen w;
        w.grid = form->DBGrd1;
        w.navigator = form->DBNavigator1;
        w.close = form->Button1;
        w.window = std::move(form);
        return w;
    };
    s.closed = [](TFrmDbm&) {};
    return s;
}

// A master editor of codes and names: the code drawn as given, letters as the name.
template <class Form>
MasterScreen codesAndNames(const QString& codeField, QString (*code)(WalkRng&)) {
    MasterScreen s = masterEditor<Form>();
    s.textFor = [codeField, code](const QString& field, WalkRng& rng) {
        return field == codeField ? code(rng) : WalkLetters(rng);
    };
    return s;
}

MasterScreen units() {
    return codesAndNames<TFrmTani>(
        u"fCode"_s, [](WalkRng& rng) { return QString::number(1 + Below(rng, 45)); });
}

MasterScreen suppliers() {
    MasterScreen s = codesAndNames<TFrmHat>(u"fCD"_s, [](WalkRng& rng) {
        return OneOf<QString>(rng, {u"3"_s, u"5"_s, u"120"_s, u"0"_s, u"1000"_s});
    });
    s.prepare = [](TFrmDbm& dbm) {
        db::Table hat(dbm.DbTbl, u"M6HAT.db"_s);
        for (int code : {1, 2, 5})
            AppendRow(hat, {{u"fCD"_s, code}, {u"fMei"_s, u"発注先"_s + QString::number(code)}});
    };
    return s;
}

// 計算式: rows by a code range and by a kind; formulas of the symbols the cells take.
MasterScreen formulas() {
    MasterScreen s = masterEditor<TFrmKis2>();
    s.prepare = [](TFrmDbm& dbm) {
        db::Table kis(dbm.DbTbl, u"M9KIS.DB"_s);
        for (int code : {1001, 1002}) {
            FieldValues row = {{u"fCD1"_s, 100},
                               {u"fCD2"_s, code},
                               {u"fSyuTai"_s, code == 1001 ? 1 : 2},
                               {u"fKeiKu"_s, 1},
                               {u"fKeiKu2"_s, 1},
                               {u"fMei"_s, u"式"_s + QString::number(code)},
                               {u"fSiki1"_s, u"K*1.1"_s}};
            if (code == 1001)
                row.insert(row.end(), {{u"fHSyuS"_s, 100},
                                       {u"fHSyuE"_s, 200},
                                       {u"fHinS1"_s, 1001},
                                       {u"fHinE1"_s, 2000}});
            AppendRow(kis, row);
        }
    };
    s.textFor = [](const QString& field, WalkRng& rng) -> QString {
        if (field == u"fCD1"_s) return OneOf<QString>(rng, {u"100"_s, u"150"_s, u"99"_s});
        if (field == u"fCD2"_s)
            return OneOf<QString>(rng, {u"1003"_s, u"1001"_s, u"2001"_s, u"999"_s});
        if (field == u"fSyuTai"_s) return QString::number(1 + Below(rng, 5));
        if (field == u"fHSyuS"_s || field == u"fHSyuE"_s)
            return OneOf<QString>(rng, {u"100"_s, u"150"_s, u"300"_s});
        if (field.startsWith(u"fHin"_s))
            return OneOf<QString>(rng, {u"1001"_s, u"1500"_s, u"3000"_s});
        if (field.startsWith(u"fSiki"_s))
            return OneOf<QString>(rng, {u"A*2"_s, u"K/3"_s, u"(B+C)*1.1"_s, u"J"_s});
        if (field.startsWith(u"fMaru"_s)) return OneOf<QString>(rng, {u"0"_s, u"2"_s, u"12"_s});
        if (field == u"fKeiKu"_s) return QString::number(1 + Below(rng, 3));
        if (field == u"fKeiKu2"_s) return QString::number(1 + Below(rng, 2));
        return WalkLetters(rng);
    };
    s.chosen = {u"fSyuTai"_s, u"fKeiKu"_s, u"fKeiKu2"_s};
    return s;
}

// The open cell as a key or a click leaves it: where it stands, its text and its selection.
struct OpenCell {
    QPersistentModelIndex cell;
    QString text;
    int start = 0, end = 0;  // the selection, or the caret at both

    static std::optional<OpenCell> Of(const TQEGrid& grid) {
        QLineEdit* e = grid.InplaceEditor();
        if (!e || QApplication::focusWidget() != e) return std::nullopt;
        const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        return OpenCell{grid.EditorIndex(), e->text(), start,
                        e->hasSelectedText() ? e->selectionEnd() : start};
    }
};

class MasterGridWalk : public HinMasterTest, public testing::WithParamInterface<uint32_t> {
  protected:
    void SetUp() override {
        HinMasterTest::SetUp();
        choosers().runModal = [this](QDialog& d) { return runDialog(d); };
    }

    // 表示設定 answered as asked by a click on its button; any other dialog is cancelled unseen
    // and noted as said.
    int runDialog(QDialog& d) {
        auto* view = dynamic_cast<TFrmHIni*>(&d);
        if (!view || !mWalk) {
            if (mWalk) mWalk->Said(u"dialog "_s + d.windowTitle());
            return QDialog::Rejected;
        }
        return AnswerByClick(d, mDialogOk ? view->BtnViewOk : view->BtnCan, mScreen.window.get());
    }

    // The screen opened as its command opens it: shown, with the keyboard where the screen
    // puts it once what its opening queued has run, as the user's first key finds it.
    void open(const MasterScreen& kind) {
        mScreen = kind.open(dbm());
        mScreen.window->resize(900, 500);
        mScreen.window->show();
        mScreen.window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(mScreen.window.get()));
        SettleEvents();
    }
    void closeScreen(const MasterScreen& kind) {
        // What the walk left in editing goes with the screen.
        db::Table& t = mScreen.grid->Model()->GetTable();
        if (t.Active() && t.Editing()) runGuarded([&] { t.Cancel(); });
        mScreen = {};
        kind.closed(dbm());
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
        if (!b || !b->isVisible() || !b->isEnabled()) return u"(not there)"_s;
        clickOn(b);
        return QString();
    }

    // A key that acts in the open cell, the cell as it stood noted for the rules.
    std::function<QString(WalkRng&)> cellKey(Qt::Key k) {
        return [this, k](WalkRng&) {
            mBefore = OpenCell::Of(*mScreen.grid);
            pressKey(k);
            return QString();
        };
    }

    std::vector<WalkAction> actions(const MasterScreen& kind) {
        using K = WalkAction::Kind;
        const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            return [k, m](WalkRng&) {
                pressKey(k, m);
                return QString();
            };
        };
        std::vector<WalkAction> list = {
            {"type", 30, K::Typing,
             [this, &kind](WalkRng& rng) {
                 TQEGrid* g = mScreen.grid;
                 const QString field = g->SelectedField();
                 const QString text = kind.textFor(field, rng);
                 mTyped.BeforeTyping(*g);
                 mBefore = kind.chosen.contains(field) ? std::nullopt : OpenCell::Of(*g);
                 typeHere(text);
                 return u"'"_s + text + u"' on "_s + field;
             }},
            {"Return", 8, K::Other, key(Qt::Key_Return)},
            {"Tab", 8, K::Other, key(Qt::Key_Tab)},
            {"Shift+Tab", 2, K::Other, key(Qt::Key_Backtab, Qt::ShiftModifier)},
            {"Up", 5, K::Other, key(Qt::Key_Up)},
            {"Down", 5, K::Other, key(Qt::Key_Down)},
            {"End", 3, K::Other, cellKey(Qt::Key_End)},
            {"Home", 2, K::Other, cellKey(Qt::Key_Home)},
            {"Esc", 4, K::TakeBack, key(Qt::Key_Escape)},
            {"✓", 6, K::Other,
             [this](WalkRng&) { return clickButton(mScreen.navigator->Button(NavBtn::Post)); }},
            {"✕", 3, K::TakeBack,
             [this](WalkRng&) { return clickButton(mScreen.navigator->Button(NavBtn::Cancel)); }},
            {"click a cell", 6, K::Other,
             [this](WalkRng& rng) {
                 mClicked = CellClick{};
                 return ClickAShownCell(*mScreen.grid, rng, &mClicked);
             }},
            // The cell the cursor stands on, as a user clicks into it to place the caret.
            {"click the current cell", 5, K::Other,
             [this](WalkRng&) {
                 TQEGrid* g = mScreen.grid;
                 const QModelIndex cell = g->currentIndex();
                 const QPoint at = g->visualRect(cell).center();
                 if (!cell.isValid() || !g->viewport()->rect().contains(at))
                     return u"(not shown)"_s;
                 mClicked = CellClick{cell, at};
                 clickOn(g->viewport(), at);
                 return g->SelectedField();
             }},
            {"click a title", 3, K::Other,
             [this](WalkRng& rng) { return clickTitle(mScreen.grid, rng); }},
            {"閉じる", 1, K::Other, [this](WalkRng&) { return clickButton(mScreen.close); }},
        };
        if (mScreen.view)
            list.push_back({"表示設定", 2, K::Other, [this](WalkRng& rng) {
                                mDialogOk = Below(rng, 2) == 0;
                                const QString shown = clickButton(mScreen.view);
                                return shown.isEmpty() ? (mDialogOk ? u"OK"_s : u"ｷｬﾝｾﾙ"_s) : shown;
                            }});
        if (mScreen.rowSelect)
            list.push_back({"行選択", 2, K::Other,
                            [this](WalkRng&) { return clickButton(mScreen.rowSelect); }});
        return list;
    }

    // A click on an editable cell of a grid whose editor is always shown opens it there, with
    // the keyboard and the caret where the click put it.
    QStringList checkClick(const WalkStep& step) {
        const CellClick click = std::exchange(mClicked, CellClick{});
        TQEGrid* g = mScreen.grid;
        if (!click.cell.isValid() || !step.messages.isEmpty() || !g->Editing() ||
            !g->AlwaysShowEditor() || !(g->model()->flags(click.cell) & Qt::ItemIsEditable))
            return {};
        QLineEdit* e = g->InplaceEditor();
        if (!e || g->EditorIndex() != QModelIndex(click.cell))
            return {u"the cell clicked is not open"_s};
        if (QApplication::focusWidget() != e)
            return {u"the cell clicked is open and the keyboard is elsewhere"_s};
        // A cell with a button ("...", a list's arrow) has less room for its text than the cell
        // drawn, and the text scrolls after the click to keep the caret clear of the button: the
        // point clicked then names no caret, and the caret only has to stand in the text.
        const int caret = e->cursorPositionAt(e->mapFrom(g->viewport(), click.at));
        if (e->hasSelectedText() || (e->actions().isEmpty() && e->cursorPosition() != caret))
            return {u"the cell clicked has %1, the click put the caret at %2"_s
                        .arg(e->hasSelectedText()
                                 ? u"its text selected"_s
                                 : u"the caret at "_s + QString::number(e->cursorPosition()))
                        .arg(caret)};
        return {};
    }

    // End, Home and typing into an open cell that has the keyboard act in that cell: it stays
    // open with the keyboard, End and Home take the caret to the text's end and start, and
    // what is typed keeps the text around the caret or the selection it replaced.
    QStringList checkCellKeys(const WalkStep& step) {
        const std::optional<OpenCell> before = std::exchange(mBefore, std::nullopt);
        if (!before || !step.messages.isEmpty() || !before->cell.isValid()) return {};
        TQEGrid* g = mScreen.grid;
        QLineEdit* e = g->InplaceEditor();
        if (!e || g->EditorIndex() != QModelIndex(before->cell) || QApplication::focusWidget() != e)
            return {u"the key left the open cell %1 '%2'"_s.arg(
                g->Columns()[size_t(before->cell.column())].field, before->text)};
        const QString name = QString::fromUtf8(step.action->name);
        const QString text = e->text();
        if (name == u"End"_s && (text != before->text || e->cursorPosition() != text.size()))
            return {u"End left the caret at %1 of '%2'"_s.arg(e->cursorPosition()).arg(text)};
        if (name == u"Home"_s && (text != before->text || e->cursorPosition() != 0))
            return {u"Home left the caret at %1 of '%2'"_s.arg(e->cursorPosition()).arg(text)};
        if (step.action->kind == WalkAction::Kind::Typing &&
            (!text.startsWith(before->text.left(before->start)) ||
             !text.endsWith(before->text.mid(before->end))))
            return {u"typing turned '%1' (selected or at the caret from %2 to %3) into '%4'"_s
                        .arg(before->text)
                        .arg(before->start)
                        .arg(before->end)
                        .arg(text)};
        return {};
    }

    QStringList check(const WalkStep& step) {
        TQEGrid* g = mScreen.grid;
        db::Table& t = g->Model()->GetTable();
        if (!t.Active() || g->model()->rowCount() == 0)
            return {u"the grid shows no open table with a row"_s};
        QStringList out = CheckOpenCell(*g);
        QAbstractButton* post = mScreen.navigator->Button(NavBtn::Post);
        QAbstractButton* cancel = mScreen.navigator->Button(NavBtn::Cancel);
        if (post->isVisible() &&
            (post->isEnabled() != t.Editing() || cancel->isEnabled() != t.Editing()))
            out << u"the navigator's ✓ %1 and ✕ %2 while the row is %3"_s.arg(
                post->isEnabled() ? u"on"_s : u"off"_s, cancel->isEnabled() ? u"on"_s : u"off"_s,
                t.Editing() ? u"in editing"_s : u"browsed"_s);
        out << CheckAlwaysOpenCell(*g, true);
        out << checkClick(step);
        out << checkCellKeys(step);
        out << mTyped.AfterStep(*g, step);
        return out;
    }

    void walkOn(const MasterScreen& kind) {
        kind.prepare(dbm());
        mTyped = TypedCell{
            [&kind](const QString& field, const QString&) { return !kind.chosen.contains(field); }};
        open(kind);
        RandomWalk walk(GetParam(), kMasterWalkSteps);
        mWalk = &walk;
        walk.around = [this, &kind, &walk](const std::function<void()>& step) {
            mTyped.BeforeStep(*mScreen.grid);
            {
                const BoxesOnScreen boxes;
                step();
            }
            // A screen closed (閉じる, or Esc that no cell takes) is opened again by its command,
            // as the user would.
            if (!mScreen.window->isVisible()) {
                walk.Note(u"the screen closed and was opened again"_s);
                closeScreen(kind);
                open(kind);
            }
        };
        walk.describe = [this] { return DescribeGrid(*mScreen.grid); };
        walk.Run(actions(kind), [this](const WalkStep& step) { return check(step); });
        mWalk = nullptr;
        closeScreen(kind);
    }

    RandomWalk* mWalk = nullptr;
    WalkedScreen mScreen;
    TypedCell mTyped;
    CellClick mClicked;
    std::optional<OpenCell> mBefore;
    bool mDialogOk = true;
    // Boxes the program shows after the walk (closing with a refused cell) are answered.
    MessageScript mAfterwards;
};

}  // namespace
}  // namespace masterwalk

using masterwalk::MasterGridWalk;

class ItemGridWalk : public MasterGridWalk {};
class ItemMasterListWalk : public MasterGridWalk {};
class UnitEditorWalk : public MasterGridWalk {};
class SupplierEditorWalk : public MasterGridWalk {};
class FormulaEditorWalk : public MasterGridWalk {};

TEST_P(ItemGridWalk, KeepsItsRulesAtEveryStep) {
    walkOn(masterwalk::itemsOf3());
}
TEST_P(ItemMasterListWalk, KeepsItsRulesAtEveryStep) {
    walkOn(masterwalk::itemMasterList());
}
TEST_P(UnitEditorWalk, KeepsItsRulesAtEveryStep) {
    walkOn(masterwalk::units());
}
TEST_P(SupplierEditorWalk, KeepsItsRulesAtEveryStep) {
    walkOn(masterwalk::suppliers());
}
TEST_P(FormulaEditorWalk, KeepsItsRulesAtEveryStep) {
    walkOn(masterwalk::formulas());
}

// Seeds whose walks reach, in the steps a build with the sanitizers takes too, ✓ then a click on
// the cell, 表示設定 and a title click over an open cell, 行選択, a reopening and a box over an
// open cell. The screen closes by Esc where no cell is open (品名管理's code of a master, row
// selection), else by 閉じる: a cell that is always open takes every Esc.
INSTANTIATE_TEST_SUITE_P(Seeds, ItemGridWalk, testing::ValuesIn(WalkSeeds({18, 47, 111})),
                         WalkSeedName);
INSTANTIATE_TEST_SUITE_P(Seeds, ItemMasterListWalk, testing::ValuesIn(WalkSeeds({12, 125})),
                         WalkSeedName);
INSTANTIATE_TEST_SUITE_P(Seeds, UnitEditorWalk, testing::ValuesIn(WalkSeeds({60, 83})),
                         WalkSeedName);
INSTANTIATE_TEST_SUITE_P(Seeds, SupplierEditorWalk, testing::ValuesIn(WalkSeeds({60, 125})),
                         WalkSeedName);
INSTANTIATE_TEST_SUITE_P(Seeds, FormulaEditorWalk, testing::ValuesIn(WalkSeeds({60, 83})),
                         WalkSeedName);

}  // namespace qe::test
