// Random sessions in the estimate window, in the program as it runs: keys, clicks and commands
// drawn from a seed, on its line grid and on its cover page, and after every step the rules of
// the keyboard, of the status bar and of what was typed. A failure names its seed and steps;
// scripts/random-session.sh runs a seed longer.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <map>
#include <optional>

#include "FileFixture.h"
#include "editor/DBControls.h"
#include "editor/KinSetDialog.h"
#include "editor/QEEdHat.h"
#include "editor/Saikeisan.h"
#include "editor/SetSu.h"
#include "guide/GuideGrids.h"
#include "guide/Guides.h"
#include "guide/QE50Gid.h"
#include "platform/NumberText.h"
#include "shell/QE50drv.h"
#include "store/Qeio8.h"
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

// The classes of steps the line walk names; the seeds CI runs reach each of them.
const QString kSetThenTyping = u"a set's expansion then typing"_s;
const QString kSetCancelled = u"a cancelled set question"_s;
const QString kRelayoutOverCell = u"a relayout over an open cell"_s;
const QString kTreeMove = u"a tree move"_s;
const QString kTableForm = u"table-form input"_s;
const QString kSaveOverCell = u"a save over an open cell"_s;
const QString kRecalc = u"再計算 by OK"_s;
const QString kZeroLines = u"数量0の明細行を削除 by OK"_s;
const QString kPastePlace = u"貼り付けｵﾌﾟｼｮﾝ answered"_s;
const QStringList kLineClasses = {kSetThenTyping, kSetCancelled, kRelayoutOverCell,
                                  kTreeMove,      kTableForm,    kSaveOverCell,
                                  kRecalc,        kZeroLines,    kPastePlace};

constexpr int kLineWalkSteps = 300;

// A step that presses a key where the keyboard is.
std::function<QString(WalkRng&)> keyStep(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return [k, m](WalkRng&) {
        pressKey(k, m);
        return QString();
    };
}

// The estimate window shown in the main window with its guides, dialogs answered by the walk.
class EstimateWalk : public JapaneseProgramTest, public testing::WithParamInterface<uint32_t> {
  protected:
    void SetUp() override {
        JapaneseProgramTest::SetUp();
        InstallGuides(main());
        choosers().runModal = [this](QDialog& d) { return runDialog(d); };
    }

    // Each dialog a step opens is answered by a click on OK or キャンセル, at random; the set
    // count is typed first, and Esc also cancels it. Any other dialog is cancelled unseen and
    // noted as said.
    int runDialog(QDialog& d) {
        if (!mWalk) return QDialog::Rejected;
        WalkRng& rng = mWalk->StepRng();
        if (auto* s = dynamic_cast<TFrmSetSu*>(&d)) return answerSetCount(*s, rng);
        std::pair<QPushButton*, QPushButton*> okCancel{};
        if (auto* m = dynamic_cast<TFrmMIni*>(&d)) okCancel = {m->BtnOK2, m->BtnCancel};
        if (auto* drv = dynamic_cast<TFrmDrv*>(&d)) okCancel = {drv->BtnOK, drv->BtnCancel};
        if (auto* r = dynamic_cast<TFrSai1*>(&d)) okCancel = {r->Button1, r->Button2};
        if (auto* z = dynamic_cast<TFrDelMei*>(&d)) okCancel = {z->BtOk, z->Button2};
        if (auto* p = dynamic_cast<TFrmPst*>(&d)) okCancel = {p->Button1, p->Button2};
        if (!okCancel.first) {
            mWalk->Said(u"dialog "_s + d.windowTitle());
            return QDialog::Rejected;
        }
        QPushButton* button = Below(rng, 2) == 0 ? okCancel.first : okCancel.second;
        mWalk->Note(d.windowTitle() + u": "_s + button->text());
        const int result = RunModalAnswered(d, [&] { AnswerByClick(d, button, &main()); });
        if (dynamic_cast<TFrmPst*>(&d)) mWalk->Reached(kPastePlace);
        if (result == QDialog::Accepted) {
            if (dynamic_cast<TFrSai1*>(&d)) mWalk->Reached(kRecalc);
            if (dynamic_cast<TFrDelMei*>(&d)) mWalk->Reached(kZeroLines);
            if (dynamic_cast<TFrmMIni*>(&d)) mRelayout = true;
        }
        return result;
    }

    int answerSetCount(TFrmSetSu& d, WalkRng& rng) {
        const int how = Below(rng, 4);
        if (how >= 2) {
            const QString count = OneOf<QString>(rng, {u"1"_s, u"2"_s, u"0"_s, u"1.5"_s});
            mWalk->Note(d.windowTitle() + u": "_s + count + u", OK"_s);
            const int result = RunModalAnswered(d, [&] {
                if (!clickKeyboardInto(d.eSu)) return;
                typeHere(count);
                AnswerByClick(d, d.Button2, &main());
            });
            mSetExpanded = result == QDialog::Accepted;
            return result;
        }
        mSetCancelled = true;
        if (how == 1) {
            mWalk->Note(d.windowTitle() + u": "_s + d.Button1->text());
            return RunModalAnswered(d, [&] { AnswerByClick(d, d.Button1, &main()); });
        }
        mWalk->Note(d.windowTitle() + u": Esc"_s);
        return RunModalAnswered(d, [&] {
            if (!clickKeyboardInto(d.eSu)) return;
            pressKey(Qt::Key_Escape);
            main().activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&main()));
        });
    }

    QString menu(const QStringList& path) {
        return tryChooseFromMenuBar(&main(), path) ? path.back() : path.back() + u" (disabled)"_s;
    }

    RandomWalk* mWalk = nullptr;
    bool mSetExpanded = false;   // the step answered the set count by OK
    bool mSetCancelled = false;  // the step cancelled the set count
    bool mRelayout = false;      // the step laid the line grid out anew
    // Boxes the program shows after the walk (closing with a refused cell) are answered.
    MessageScript mAfterwards;
};

class LineGridWalk : public EstimateWalk {
  protected:
    void SetUp() override {
        EstimateWalk::SetUp();
        AppendRow(dbm().TblHme, {{u"fCD"_s, 2}, {u"fHinsyu"_s, 100}});
        AppendRow(dbm().TblHme, {{u"fCD"_s, 5}, {u"fHinsyu"_s, 100}});
        item(2001, u"鉄筋"_s, u"本"_s, 100);
        item(2002, u"運搬費"_s, u"式"_s, 300);
        item(2003, u"結束線"_s, u"kg"_s, 50);
        item(5001, u"配筋セット"_s, u"組"_s, 0, true);
        int gyo = 0;
        for (int child : {2001, 2002, 2003})
            AppendRow(
                dbm().TblSet,
                {{u"fCD"_s, 5001}, {u"fGyo"_s, ++gyo}, {u"fHinCD"_s, child}, {u"fbai"_s, gyo}});
    }

    void item(int code, const QString& name, const QString& unit, int price, bool set = false) {
        AppendRow(dbm().TblHin, {{u"fCD"_s, code},
                                 {u"fMei"_s, name},
                                 {u"fTani"_s, unit},
                                 {u"fTanka"_s, price},
                                 {u"fGenka"_s, price / 2},
                                 {u"fSetFlg"_s, set ? u"1"_s : u"0"_s}});
    }

    QString typeIntoCell(TFrmMis& w, WalkRng& rng) {
        TQEGrid* g = w.DBGrd1;
        const int column = g->SelectedIndex();
        const QString field = g->SelectedField();
        QString text;
        if (field == u"fHinCD"_s) {
            // The set's code more often than the others: its question and expansion are what
            // the walk is after.
            text = OneOf<QString>(rng, {u"2001"_s, u"2002"_s, u"2003"_s, u"5001"_s, u"5001"_s,
                                        u"5001"_s, u"98765"_s, u"2"_s});
        } else if (column >= 0 && g->Columns()[size_t(column)].rightAligned) {
            text = OneOf<QString>(
                rng, {u"7"_s, u"12"_s, u"250"_s, u"2*3"_s, u"(1+2)*4"_s, u"1**2"_s, u"10/2"_s});
        } else {
            text = WalkLetters(rng);
        }
        mTyped.BeforeTyping(*g);
        typeHere(text);
        return u"'"_s + text + u"' on "_s + (field.isEmpty() ? u"no column"_s : field);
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

    QString save(const std::function<bool()>& command) {
        mSaveGiven = command();
        return mSaveGiven ? QString() : u"(disabled)"_s;
    }

    std::vector<WalkAction> actions(TFrmMis& w) {
        using K = WalkAction::Kind;
        // A command that lays the grid out anew.
        const auto relayout = [this](const QStringList& path) {
            const QString done = menu(path);
            mRelayout = done == path.back();
            return done;
        };
        return {
            {"type", 30, K::Typing, [this, &w](WalkRng& rng) { return typeIntoCell(w, rng); }},
            {"Return", 10, K::Other, keyStep(Qt::Key_Return)},
            {"Tab", 8, K::Other, keyStep(Qt::Key_Tab)},
            {"Shift+Tab", 2, K::Other, keyStep(Qt::Key_Backtab, Qt::ShiftModifier)},
            {"Up", 6, K::Other, keyStep(Qt::Key_Up)},
            {"Down", 6, K::Other, keyStep(Qt::Key_Down)},
            {"Esc", 5, K::TakeBack, keyStep(Qt::Key_Escape)},
            {"Insert", 3, K::Other, keyStep(Qt::Key_Insert)},
            {"Ctrl+Del", 2, K::TakeBack,
             [this](WalkRng& rng) {
                 const bool yes = Below(rng, 2) == 0;
                 mWalk->Answer(yes ? MsgResult::Yes : MsgResult::No);
                 pressKey(Qt::Key_Delete, Qt::ControlModifier);
                 return yes ? u"はい"_s : u"いいえ"_s;
             }},
            {"Ctrl+Z", 2, K::TakeBack, keyStep(Qt::Key_Z, Qt::ControlModifier)},
            {"click a cell", 4, K::Other, [&w](WalkRng& rng) { return clickCell(w, rng); }},
            {"明細表示設定", 2, K::Other,
             [this](WalkRng&) {
                 return menu({u"見積書(&M)"_s, u"明細表示設定(&V)..."_s});
             }},
            {"初期設定", 1, K::Other,
             [this](WalkRng&) {
                 return menu({u"マスタ登録(&N)"_s, u"初期設定(&I)..."_s});
             }},
            {"tree", 4, K::Other, [&w](WalkRng& rng) { return moveInTree(w, rng); }},
            {"pattern", 2, K::Other,
             [relayout, &w](WalkRng& rng) {
                 const int k = Below(rng, 6);
                 return relayout({u"見積書(&M)"_s, w.MnMeiPat->title(),
                                  w.MenuItem(u"MnPat"_s + QString::number(k))->text()});
             }},
            {"表形式で入力", 2, K::Other,
             [relayout](WalkRng&) {
                 return relayout({u"見積書(&M)"_s, u"表形式で入力(&N)"_s});
             }},
            {"再計算", 2, K::Other,
             [this](WalkRng&) {
                 return menu({u"見積書(&M)"_s, u"再計算(&R)"_s});
             }},
            // Lines copied and pasted in browsing; in an open cell its text.
            {"copy and paste", 3, K::TakeBack,
             [](WalkRng&) {
                 pressKey(Qt::Key_C, Qt::ControlModifier);
                 pressKey(Qt::Key_V, Qt::ControlModifier);
                 return QString();
             }},
            {"zero lines deleted", 2, K::TakeBack,
             [this](WalkRng&) {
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
            {"Ctrl+S", 2, K::Other,
             [this](WalkRng&) {
                 return save([] {
                     pressKey(Qt::Key_S, Qt::ControlModifier);
                     return true;
                 });
             }},
            {"上書き保存", 1, K::Other,
             [this](WalkRng&) {
                 return save([this] {
                     return tryChooseFromMenuBar(&main(), {u"ファイル(&F)"_s, u"上書き保存(&S)"_s});
                 });
             }},
            {"the save button", 1, K::Other,
             [this](WalkRng&) { return save([this] { return ClickSaveButton(); }); }},
        };
    }

    // The lines of estimate key, one text a line: its place and the fields the grid shows. A
    // field never set and one read back as 0 or "" look alike.
    static QStringList linesShown(TFrmMis& w, const QString& key) {
        db::Table t(w.TblMei().GetDatabase(), w.TblMei().TableName());
        t.Open();
        t.SetRange({key}, {key});
        QStringList fields{u"fKouNo"_s, u"fGyoNo"_s};
        for (const GridColumn& c : w.DBGrd1->Columns())
            if (t.FindField(c.field)) fields << c.field;
        QStringList lines;
        for (; !t.Eof(); t.Next()) {
            QStringList cells;
            for (const QString& f : fields) {
                const QString text = t.FieldByName(f).AsString();
                cells << f + u'=' + (text == u"0"_s ? QString() : text);
            }
            lines << cells.join(u'|');
        }
        return lines;
    }

    // After a save that said nothing: the estimate is saved, and its file holds every line as
    // the grid shows it, what was typed included.
    QStringList checkSaved(TFrmMis& w) {
        if (w.SaveFlg()) return {u"the save said nothing and left the estimate unsaved"_s};
        const QString file = w.TblKen().FieldByName(u"fPass"_s).AsString();
        if (ReadEstimateFileV9(file, u"SAVED"_s) != 900)
            return {u"the saved file cannot be read"_s};
        const QStringList shown = linesShown(w, w.misNo());
        const QStringList saved = linesShown(w, u"SAVED"_s);
        dbm().DeleteMitsumoriFile(u"SAVED"_s);
        for (qsizetype i = 0; i < std::max(shown.size(), saved.size()); ++i)
            if (shown.value(i) != saved.value(i))
                return {u"the file holds line '%1' where the estimate has '%2'"_s.arg(
                    saved.value(i, u"none"_s), shown.value(i, u"none"_s))};
        return {};
    }

    // Which of the walk's classes the step reached.
    void reached(TFrmMis& w, const WalkStep& step) {
        const bool typing = step.action->kind == WalkAction::Kind::Typing;
        if (typing && mExpandedBefore) mWalk->Reached(kSetThenTyping);
        mExpandedBefore = mSetExpanded;
        if (mSetCancelled) mWalk->Reached(kSetCancelled);
        if (mRelayout && mCellBefore) mWalk->Reached(kRelayoutOverCell);
        if (std::string_view(step.action->name) == "tree" && w.CurrentKouNo() != mKouNoBefore)
            mWalk->Reached(kTreeMove);
        if (typing && mTableFormBefore && w.DBGrd1->InplaceEditor()) mWalk->Reached(kTableForm);
        if (mSaveGiven && mCellBefore) mWalk->Reached(kSaveOverCell);
    }

    QStringList check(TFrmMis& w, const WalkStep& step) {
        TQEGrid* g = w.DBGrd1;
        QStringList out = CheckOpenCell(*g);
        out << CheckAlwaysOpenCell(*g);
        if (FrmMis == &w && w.PgcMis->currentIndex() == 1) {
            const QString said = main().PanelText(0);
            if (said == kLineBrowseHelp && g->Editing())
                out << u"the status bar says the grid browses its rows while it edits cells"_s;
            if (said != kLineBrowseHelp && !g->Editing())
                out << u"the grid browses its rows and the status bar says '%1'"_s.arg(said);
        }
        out << mTyped.AfterStep(*g, step);
        if (mSaveGiven && step.messages.isEmpty()) out << checkSaved(w);
        reached(w, step);
        return out;
    }

    // Typed text is followed in every field but the code, whose text is looked up.
    // A number typed as a unit or a short one as a name stands for a master's entry.
    TypedCell mTyped{[](const QString& field, const QString& text) {
        const QString digits = HalfWidthNumberText(text);
        const bool number = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(),
                                                             [](QChar c) { return c.isDigit(); });
        return field != u"fHinCD"_s && !(number && field == u"fTani"_s) &&
               !(number && field == u"fMei"_s && digits.size() <= 3);
    }};
    // The state before the step, for the classes it reached.
    bool mCellBefore = false, mTableFormBefore = false, mExpandedBefore = false;
    int mKouNoBefore = 0;
    bool mSaveGiven = false;  // the step gave a save command
};

// The seeds CI runs, each with the classes it must reach (those it reaches at least twice as
// the program stands, so that a change elsewhere in its steps leaves them reached); together
// they reach every class. scripts/random-session.sh prints what a seed reaches.
const std::map<uint32_t, QStringList> kLineSeeds = {
    {31,
     {kSetThenTyping, kSetCancelled, kRelayoutOverCell, kTreeMove, kTableForm, kSaveOverCell,
      kZeroLines}},
    {58,
     {kSetThenTyping, kSetCancelled, kRelayoutOverCell, kTreeMove, kTableForm, kSaveOverCell,
      kRecalc}},
    {65,
     {kSetThenTyping, kSetCancelled, kRelayoutOverCell, kTreeMove, kTableForm, kSaveOverCell,
      kRecalc, kZeroLines}},
    {80,
     {kSetCancelled, kRelayoutOverCell, kTreeMove, kTableForm, kSaveOverCell, kZeroLines,
      kPastePlace}},
    {83,
     {kSetCancelled, kRelayoutOverCell, kTreeMove, kTableForm, kSaveOverCell, kRecalc, kZeroLines,
      kPastePlace}},
    {88,
     {kSetThenTyping, kSetCancelled, kRelayoutOverCell, kTableForm, kSaveOverCell, kRecalc,
      kZeroLines}},
};

// The seeds of a table, or the one QE_WALK_SEED names.
std::vector<uint32_t> seedsOf(const std::map<uint32_t, QStringList>& table) {
    std::vector<uint32_t> seeds;
    for (const auto& [seed, classes] : table) seeds.push_back(seed);
    return WalkSeeds(seeds);
}

// Runs a walk of the seed; once it held, the classes it reached are printed, and those its
// table requires must be among them. The table's seeds together require every class.
void walkAndReach(RandomWalk& walk, const std::map<uint32_t, QStringList>& table,
                  const QStringList& classes, const std::vector<WalkAction>& actions,
                  const std::function<QStringList(const WalkStep&)>& check) {
    QStringList required;
    for (const auto& [seed, reached] : table) required << reached;
    for (const QString& c : classes)
        EXPECT_TRUE(required.contains(c)) << "no seed is to reach " << c.toStdString();
    const auto own = table.find(walk.Seed());
    if (walk.Run(actions, check))
        walk.ExpectReached(classes, own != table.end() ? own->second : QStringList());
}

// The classes of steps the cover walk names.
const QString kCoverTaken = u"a typed value taken"_s;
const QString kCoverRefused = u"a typed value refused"_s;
const QString kCoverGuide = u"F1 to the code guide"_s;
const QString kCoverPick = u"a pick from the code guide"_s;
const QString kCoverHonorific = u"敬称 left by Tab or Return"_s;
const QStringList kCoverClasses = {kCoverTaken, kCoverRefused, kCoverGuide, kCoverPick,
                                   kCoverHonorific};

constexpr int kCoverWalkSteps = 300;

// What the walk types into a field of the cover: values its rule takes and values it refuses
// (codes of the masters and codes they lack, numbers in and out of their ranges, formulas, a
// remark's code); a field not named here takes letters.
const std::map<QString, std::vector<QString>> kCoverValues = {
    {u"EditTeiYY"_s, {u"5"_s, u"0"_s, u"30"_s}},
    {u"EditTeiMM"_s, {u"3"_s, u"12"_s, u"13"_s, u"0"_s}},
    {u"EditTeiDD"_s, {u"1"_s, u"31"_s, u"32"_s}},
    {u"EditTeiCD"_s, {u"5"_s, u"8"_s, u"97"_s, u"0"_s}},
    {u"EditKeiCD"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"4"_s, u"5"_s, u"0"_s}},
    {u"EditTanKu"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"0"_s}},
    {u"EditTanRistu"_s, {u"85"_s, u"100"_s, u"500"_s, u"600"_s, u"0"_s}},
    {u"EditHasu"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"10"_s}},
    {u"EditTanCD"_s, {u"3"_s, u"5"_s, u"0"_s}},
    {u"EditInsHyoudai"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s}},
    {u"EditJyuKu"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}},
    {u"EditSyoSyori"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s}},
    {u"EditSyoZei"_s, {u"10"_s, u"8"_s, u"0"_s, u"101"_s}},
    {u"EditSyoHasu"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s}},
    {u"DbSyaCD"_s, {u"1"_s, u"9"_s}},
};
const std::vector<QString> kLabourValues = {u"1200"_s,      u"+500"_s, u"*2"_s,
                                            u"(1+2)*100"_s, u"1**2"_s, u"-300"_s};
const std::vector<QString> kConditionValues = {u"12"_s, u"5"_s, u"1234"_s, u"KOJI"_s};
const QStringList kConditionEdits = {u"EditKouMei"_s, u"EditKouBasyo"_s, u"EditYuuKigen"_s,
                                     u"EditBikou"_s,  u"EdGaiyo"_s,      u"EdHarai"_s};
const QString kRemark = u"現場渡し"_s;  // remark 12

// Two texts of a field that stand for the same value: the same text, or numbers of the same
// value with their grouping commas left out (an empty text standing for 0).
bool sameValue(const QString& stored, const QString& wanted) {
    if (stored == wanted) return true;
    const auto number = [](QString t, double& v) {
        t.remove(u',');
        t = t.trimmed();
        bool ok = t.isEmpty();
        v = ok ? 0 : t.toDouble(&ok);
        return ok;
    };
    double a = 0, b = 0;
    return number(stored, a) && number(wanted, b) && std::abs(a - b) < 1e-6;
}

class CoverPageWalk : public EstimateWalk {
  protected:
    void SetUp() override {
        EstimateWalk::SetUp();
        AppendRow(dbm().TblTis, {{u"fTeiCD"_s, 5},
                                 {u"fTei1"_s, u"見本建設"_s},
                                 {u"fTRitsu"_s, 90},
                                 {u"fHasu"_s, 2},
                                 {u"fCD2"_s, 2}});
        AppendRow(dbm().TblTis, {{u"fTeiCD"_s, 8}, {u"fTei1"_s, u"八重建設"_s}, {u"fHasu"_s, 0}});
        AppendRow(dbm().TblTnt, {{u"fTanCD"_s, 3}, {u"fTMei"_s, u"山田"_s}});
        AppendRow(dbm().TblSya, {{u"fCD"_s, 1}, {u"fMei1"_s, u"自社"_s}});
        AppendRow(dbm().TblGrp, {{u"fCD"_s, 2}, {u"fMei"_s, u"二"_s}});
        AppendRow(dbm().TblBco, {{u"fBikCD"_s, 12}, {u"fBikou"_s, kRemark}});
        for (db::Table* t :
             {&dbm().TblTis, &dbm().TblTnt, &dbm().TblSya, &dbm().TblGrp, &dbm().TblBco})
            t->Close();
    }

    static TDBEdit* focusedField(TFrmMis& w) {
        auto* e = qobject_cast<TDBEdit*>(QApplication::focusWidget());
        return e && w.PaBase1->isAncestorOf(e) ? e : nullptr;
    }
    static bool guideHasKeyboard() {
        return FrmGid && FrmGid->isVisible() && QApplication::focusWidget() == FrmGid->DBCtrGrd1;
    }
    static QString nameOf(const QWidget* w) {
        if (!w) return u"nothing"_s;
        if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    }

    static QString typeIntoField(TFrmMis& w, WalkRng& rng) {
        TDBEdit* e = focusedField(w);
        if (!e) return u"(no field of the cover has the keyboard)"_s;
        const QString name = e->objectName();
        const auto values = kCoverValues.find(name);
        const QString text = values != kCoverValues.end()     ? OneOf(rng, values->second)
                             : name.startsWith(u"EditRou"_s)  ? OneOf(rng, kLabourValues)
                             : kConditionEdits.contains(name) ? OneOf(rng, kConditionValues)
                                                              : WalkLetters(rng);
        typeHere(text);
        return u"'"_s + text + u"' on "_s + name;
    }

    // A click on a field of the cover that takes typing, scrolled into sight first.
    QString clickField(TFrmMis& w, WalkRng& rng) {
        std::vector<TDBEdit*> fields;
        for (TDBEdit* e : w.PaBase1->findChildren<TDBEdit*>())
            if (e->isVisible() && e->isEnabled() && !e->isReadOnly()) fields.push_back(e);
        mClicked = OneOf(rng, fields);
        clickOn(mClicked);
        return mClicked->objectName();
    }

    // What choosing row of the guide's list puts where: into the field of the window that the
    // list serves.
    struct Pick {
        QPointer<TDBEdit> field;
        int list;
        QString code, name;
    };
    static Pick pickOf(TFrmMis& w, int row) {
        const QAbstractItemModel* rows = FrmGid->DBCtrGrd1->model();
        return {qobject_cast<TDBEdit*>(w.focusWidget()), FrmGid->TblIndex,
                rows->index(row, 0).data().toString(), rows->index(row, 1).data().toString()};
    }

    // A row of the code guide chosen by a click and Return, or by a double click.
    QString pickInGuide(TFrmMis& w, WalkRng& rng) {
        if (!FrmGid || !FrmGid->isVisible()) return u"(no guide shown)"_s;
        PanelGrid* list = FrmGid->DBCtrGrd1;
        const QAbstractItemModel* rows = list->model();
        if (!rows || rows->rowCount() == 0) return u"(the guide lists nothing)"_s;
        const int row = Below(rng, rows->rowCount());
        mPick = pickOf(w, row);
        const QPoint at = list->visualRect(rows->index(row, 0)).center();
        clickOn(list->viewport(), at);
        const bool twice = Below(rng, 2) == 0;
        if (twice)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        else
            pressKey(Qt::Key_Return);
        return mPick->code + u' ' + mPick->name + (twice ? u" by a double click"_s : u""_s);
    }

    std::vector<WalkAction> actions(TFrmMis& w) {
        using K = WalkAction::Kind;
        return {
            {"type", 30, K::Typing, [&w](WalkRng& rng) { return typeIntoField(w, rng); }},
            {"Tab", 10, K::Other, keyStep(Qt::Key_Tab)},
            {"Shift+Tab", 4, K::Other, keyStep(Qt::Key_Backtab, Qt::ShiftModifier)},
            {"Return", 10, K::Other, keyStep(Qt::Key_Return)},
            {"click a field", 8, K::Other, [this, &w](WalkRng& rng) { return clickField(w, rng); }},
            {"F1", 3, K::Other, keyStep(Qt::Key_F1)},
            {"pick from the guide", 3, K::TakeBack,
             [this, &w](WalkRng& rng) { return pickInGuide(w, rng); }},
        };
    }

    // The keyboard stands in a field of the cover that takes it, or in the code guide's list;
    // or in `clickedReadOnly`, a field that went read-only under the click that gave it the
    // keyboard (a free honorific fixed by the code left for it), as any read-only field clicked.
    static QStringList checkKeyboard(TFrmMis& w, const QWidget* clickedReadOnly) {
        QWidget* f = QApplication::focusWidget();
        // The page tabs take the keyboard too, as the first stop before the cover's fields.
        if (guideHasKeyboard() || f == w.PgcMis->tabBar()) return {};
        if (w.PgcMis->currentIndex() != 0) return {u"the cover is no longer shown"_s};
        if (!f || !w.Tbs1->isAncestorOf(f) || !f->isVisible() || !f->isEnabled())
            return {u"the keyboard is in %1, not in a field of the cover"_s.arg(nameOf(f))};
        if (auto* e = qobject_cast<QLineEdit*>(f); e && e->isReadOnly() && e != clickedReadOnly)
            return {u"the keyboard is in %1, which is read-only"_s.arg(nameOf(f))};
        return {};
    }

    // What the field holds once it took `text`: the text, a remark for a remark's code, a
    // formula's value, on top of the value before when the formula begins with an operator.
    static QString wanted(const TDBEdit& e, const QString& text, const QString& before) {
        const QString name = e.objectName();
        if (kConditionEdits.contains(name) && !text.isEmpty() && text.size() <= 3 &&
            std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return text == u"12"_s ? kRemark : QString();
        if (!name.startsWith(u"EditRou"_s) || text.trimmed().isEmpty()) return text;
        QString formula = text.trimmed();
        formula.remove(u',');
        if (QStringView(u"*+-/").contains(formula[0]))
            formula.prepend(before.isEmpty() ? u"0"_s : before);
        const std::optional<double> value = Formula::Value(formula);
        return value ? QString::number(*value, 'f', 4) : u"(no formula: '%1')"_s.arg(text);
    }

    // What was typed into a field, followed until the field is left: it is then what the
    // header holds, or was refused with a message, the field keeping its text and the keyboard.
    QStringList followTyped(TFrmMis& w, const WalkStep& step, const TDBEdit* clicked) {
        TDBEdit* now = focusedField(w);
        const bool typing = step.action->kind == WalkAction::Kind::Typing;
        if (typing && now && now->Pending() && mFollowed.edit != now)
            mFollowed = {now, now->text(),
                         now->GetField() ? now->GetField()->AsString() : QString()};
        TDBEdit* e = mFollowed.edit;
        if (!e) return {};
        if (step.action->kind == WalkAction::Kind::TakeBack || mPick) {
            mFollowed = {};
            return {};
        }
        if (e->Pending()) {
            if (now != e && !guideHasKeyboard()) {
                mFollowed = {};
                return {
                    u"%1 was left by the keyboard holding '%2', neither taken nor refused"_s.arg(
                        e->objectName(), e->text())};
            }
            const std::string_view name = step.action->name;
            // A key goes to the guide while its list has the keyboard.
            const bool leaving =
                (!mGuideBefore && (name == "Tab" || name == "Shift+Tab" || name == "Return")) ||
                (clicked && clicked != e);
            if (leaving && step.messages.isEmpty())
                return {u"%1 kept '%2' and the keyboard without a word"_s.arg(e->objectName(),
                                                                              e->text())};
            if (leaving) {
                mWalk->Reached(kCoverRefused);
                if (e->text() != mFollowed.text)
                    return {u"%1 refused '%2' and shows '%3'"_s.arg(e->objectName(), mFollowed.text,
                                                                    e->text())};
            }
            mFollowed.text = e->text();
            return {};
        }
        const Followed left = std::exchange(mFollowed, {});
        mWalk->Reached(kCoverTaken);
        db::Field* f = e->GetField();
        const QString want = wanted(*e, left.text, left.before);
        if (!f || sameValue(f->Text(), want)) return {};
        return {u"%1 took '%2' and the header holds '%3' in %4, not '%5'"_s.arg(
            e->objectName(), left.text, f->Text(), f->FieldName(), want)};
    }

    // After a code of 敬称 typed and left by Tab or Return, the keyboard goes on to the free
    // honorific for code 4, else to 単価率.
    QStringList checkHonorific(TFrmMis& w, const WalkStep& step) {
        TDBEdit* code = w.Edit(u"EditKeiCD"_s);
        const std::string_view name = step.action->name;
        if (mFocusBefore != code || !mPendingBefore || code->Pending() ||
            !step.messages.isEmpty() || (name != "Tab" && name != "Return"))
            return {};
        mWalk->Reached(kCoverHonorific);
        const QString value = w.TblKen().FieldByName(u"fKeiCD"_s).AsString();
        const QString want = value == u"4"_s ? u"EditKeisyo"_s : u"EditTanRistu"_s;
        if (nameOf(QApplication::focusWidget()) == want) return {};
        return {u"after 敬称 %1 and %2 the keyboard is in %3, not in %4"_s.arg(
            value, QString::fromLatin1(step.action->name), nameOf(QApplication::focusWidget()),
            want)};
    }

    // A pick from the guide's list of the field the keyboard was in puts the code (a remark's
    // text) into the field's header value.
    QStringList checkPick(const WalkStep& step) {
        if (!mPick || !step.messages.isEmpty()) return {};
        const Pick pick = *std::exchange(mPick, std::nullopt);
        if (!pick.field) return {};
        const QString name = pick.field->objectName();
        const bool code = (pick.list == 0 && name == u"EditTeiCD"_s) ||
                          (pick.list == 1 && name == u"EditTanCD"_s) ||
                          (pick.list == 6 && name == u"DbSyaCD"_s);
        const bool remark = pick.list == 2 && kConditionEdits.contains(name);
        if (!code && !remark) return {};
        mWalk->Reached(kCoverPick);
        const QString want = code ? pick.code : pick.name;
        db::Field* f = pick.field->GetField();
        if (!f || sameValue(f->AsString().trimmed(), want)) return {};
        return {u"%1 picked from the guide and the header holds '%2' in %3"_s.arg(
            want, f->AsString(), f->FieldName())};
    }

    QStringList check(TFrmMis& w, const WalkStep& step) {
        if (std::string_view(step.action->name) == "Return") mPick = mPickByReturn;
        const TDBEdit* clicked = std::exchange(mClicked, nullptr);
        if (QApplication::focusWidget() != mClickedReadOnly) mClickedReadOnly = nullptr;
        if (clicked && clicked->isReadOnly() && QApplication::focusWidget() == clicked)
            mClickedReadOnly = clicked;
        QStringList out = checkKeyboard(w, mClickedReadOnly);
        // A click on a field gives it the keyboard, unless a box said why not.
        if (clicked && step.messages.isEmpty() && QApplication::focusWidget() != clicked)
            out << u"%1 was clicked and the keyboard is in %2"_s.arg(
                clicked->objectName(), nameOf(QApplication::focusWidget()));
        out << followTyped(w, step, clicked);
        out << checkHonorific(w, step);
        out << checkPick(step);
        if (std::string_view(step.action->name) == "F1" && guideHasKeyboard())
            mWalk->Reached(kCoverGuide);
        return out;
    }

    struct Followed {
        QPointer<TDBEdit> edit;
        QString text;
        QString before;  // the field's value when the typing began
    };
    Followed mFollowed;
    std::optional<Pick> mPick;  // the step chose in the guide
    // Return chooses the guide's current row while its list has the keyboard.
    std::optional<Pick> mPickByReturn;
    QPointer<TDBEdit> mFocusBefore;
    bool mPendingBefore = false;
    bool mGuideBefore = false;   // the guide's list had the keyboard
    QPointer<TDBEdit> mClicked;  // the field the step clicked
    QPointer<const TDBEdit> mClickedReadOnly;
};

// The seeds CI runs, as the line walk's.
const std::map<uint32_t, QStringList> kCoverSeeds = {
    {52, {kCoverTaken, kCoverRefused, kCoverGuide, kCoverPick}},
    {73, {kCoverTaken, kCoverRefused, kCoverGuide, kCoverPick}},
    {86, {kCoverTaken, kCoverRefused, kCoverGuide, kCoverPick, kCoverHonorific}},
    {106, {kCoverTaken, kCoverRefused, kCoverGuide, kCoverPick, kCoverHonorific}},
};

}  // namespace

TEST_P(LineGridWalk, KeepsItsRulesAtEveryStep) {
    TFrmMis* w = OpenShown(u"walk.tq9"_s);
    ASSERT_TRUE(w);
    w->ShowPage(1);
    w->SetMeisai(1);
    ASSERT_TRUE(clickKeyboardInto(w->DBGrd1));
    RandomWalk walk(GetParam(), kLineWalkSteps);
    walk.questionsAtRandom = true;
    mWalk = &walk;
    walk.around = [this, w](const std::function<void()>& step) {
        mTyped.BeforeStep(*w->DBGrd1);
        mCellBefore = w->DBGrd1->InplaceEditor() != nullptr;
        mTableFormBefore = w->MenuItem(u"MnDEdit"_s)->isChecked();
        mKouNoBefore = w->CurrentKouNo();
        mSetExpanded = mSetCancelled = mRelayout = mSaveGiven = false;
        const BoxesOnScreen boxes;
        step();
    };
    walk.describe = [w] { return DescribeGrid(*w->DBGrd1); };
    walkAndReach(walk, kLineSeeds, kLineClasses, actions(*w),
                 [this, w](const WalkStep& step) { return check(*w, step); });
    mWalk = nullptr;
    w->MarkSaved();
}

INSTANTIATE_TEST_SUITE_P(Seeds, LineGridWalk, testing::ValuesIn(seedsOf(kLineSeeds)), WalkSeedName);

TEST_P(CoverPageWalk, KeepsItsRulesAtEveryStep) {
    TFrmMis* w = OpenShown(u"cover.tq9"_s, {{u"fKeiCD"_s, u"1"_s},
                                            {u"fKeisyo"_s, u"御中"_s},
                                            {u"fTanKu"_s, u"1"_s},
                                            {u"fHasu"_s, 1},
                                            {u"fPHyo"_s, u"1"_s},
                                            {u"fJyuKu"_s, u"1"_s}});
    ASSERT_TRUE(w);
    // The whole cover in sight: each field is clicked where it is seen.
    main().resize(1280, 960);
    w->SubWindow()->showMaximized();
    w->ShowPage(0);
    ASSERT_TRUE(clickKeyboardInto(w->Edit(u"EditMisNo2"_s)));
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->PaScroll1->verticalScrollBar()->maximum() == 0; }));
    RandomWalk walk(GetParam(), kCoverWalkSteps);
    walk.questionsAtRandom = true;
    mWalk = &walk;
    walk.around = [this, w](const std::function<void()>& step) {
        mFocusBefore = focusedField(*w);
        mPendingBefore = mFocusBefore && mFocusBefore->Pending();
        mPickByReturn.reset();
        mGuideBefore = guideHasKeyboard();
        if (mGuideBefore && FrmGid->DBCtrGrd1->CurrentRow() >= 0)
            mPickByReturn = pickOf(*w, FrmGid->DBCtrGrd1->CurrentRow());
        const BoxesOnScreen boxes;
        step();
    };
    walk.describe = [] {
        const auto* e = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
        return u"keyboard in %1%2"_s.arg(nameOf(QApplication::focusWidget()),
                                         e ? u" '"_s + e->text() + u"'"_s : QString());
    };
    walkAndReach(walk, kCoverSeeds, kCoverClasses, actions(*w),
                 [this, w](const WalkStep& step) { return check(*w, step); });
    mWalk = nullptr;
    w->MarkSaved();
}

INSTANTIATE_TEST_SUITE_P(Seeds, CoverPageWalk, testing::ValuesIn(seedsOf(kCoverSeeds)),
                         WalkSeedName);

}  // namespace qe::test
