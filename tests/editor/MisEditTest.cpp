// The line and link-line property dialogs: what they show of the current line, how a unit-price
// text line unlocks its amount, that OK posts through the window's own rules while every other
// close leaves the line as it was, the labour-factor list, and the write into the item master.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>

#include "EditorFixture.h"
#include "data/QETbl.h"
#include "editor/MisEdit.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

// kake1 is the factor number passed along with the formula; it decides what the letter T is
// spelled out as, so the same formula can expect different texts.
struct SikiCase {
    const char16_t* formula;
    int kake1;
    const char16_t* shown;
};

// T becomes a factor name for the numbers 1, 2 and 3 used here, so A*T with 3 gives 単価*歩3. The
// numbers 0 and 6 name no factor and leave the letter T standing. C, D, Q, R and S name the
// factors 1 to 5 by themselves, whatever number is passed. An empty formula stays empty even with
// a valid number.
const SikiCase kSiki[] = {
    {u"A*T", 3, u"単価*歩3"},
    {u"E+I", 0, u"労A+労E"},
    {u"", 3, u""},
    {u"A*T", 0, u"単価*T"},
    {u"A*T", 6, u"単価*T"},
    {u"B*T+V", 1, u"原価*歩1+定価"},
    {u"C+D+Q+R+S", 2, u"歩1+歩2+歩3+歩4+歩5"},
    {u"F*G*H", 0, u"労B*労C*労D"},
    {u"J*K-L", 0, u"単価率*見積計-原価計"},
    {u"M+N+O+P", 0, u"歩計(見積)+歩計(原価)+数量計(見積)+数量計(原価)"},
};

TEST(ShowSiki, SpellsTheLettersOutInOrderAndTheChosenFactorForT) {
    for (const SikiCase& c : kSiki)
        EXPECT_EQ(TFrMeiEd1::ShowSiki(QString::fromUtf16(c.formula), c.kake1),
                  QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.formula).toStdString() << " " << c.kake1;
}

// The gaps matter as much as the names: 9, 10 and -1 must give an empty text rather than a
// neighbour's name, while 11 is named again after the gap.
TEST(GyoKuName, NamesTheKindsAndNothingElse) {
    const std::pair<int, const char16_t*> kinds[] = {
        {0, u"通常"}, {1, u"複合単価"}, {2, u"計算式"},   {3, u"自動計算式"}, {4, u"消費税"},
        {5, u"小計"}, {6, u"注釈"},     {7, u"単価文字"}, {8, u"工事項目名"}, {9, u""},
        {10, u""},    {11, u"入金"},    {-1, u""},
    };
    for (const auto& [kind, name] : kinds)
        EXPECT_EQ(GyoKuName(kind), QString::fromUtf16(name)) << kind;
}

class MisEditTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Class 2 is what lets the codes 2005 to 2007 be written to the item master further down:
        // a code belongs to the class of its thousands, as 5001 belongs to 5. No class 5 is added,
        // and the refusal test depends on that.
        AppendRow(dbm().TblHme, {{u"fCD"_s, 2}, {u"fHinsyu"_s, 100}, {u"fMei"_s, u"分類"_s}});
        // Kinds 100 and 200 exist and 300 is deliberately absent, so the kind name can be seen to
        // change and then to go empty.
        AppendRow(dbm().TblHsy, {{u"fCD"_s, 100}, {u"fMei"_s, u"配管"_s}});
        AppendRow(dbm().TblHsy, {{u"fCD"_s, 200}, {u"fMei"_s, u"電気"_s}});
    }

    // An estimate window showing item 0 with one line made of values, current on the lines page.
    TFrmMis* withLine(const FieldValues& values) {
        TFrmMis* w = NewEstimate();
        // The defaults agree with each other: quantity 2 at price 1000 makes the amount 2000, and
        // at cost 600 the cost total 1200. A test that changes one of them can therefore work out
        // the expected amount by hand.
        FieldValues all = {
            {u"fMisNo"_s, w->Name()}, {u"fKouNo"_s, 0},        {u"fGyoNo"_s, 1},
            {u"fGyoKu"_s, 0},         {u"fHinsyu"_s, 100},     {u"fMSu"_s, u"2"_s},
            {u"fGSu"_s, u"2"_s},      {u"fMTan"_s, u"1000"_s}, {u"fMGen"_s, u"600"_s},
            {u"fKin"_s, u"2000"_s},   {u"fGen"_s, 1200}};
        // The caller's values are put behind the defaults, so a field named in both, such as
        // fGyoKu 7 over the default 0, has to end up with the caller's value. Keep this order;
        // several tests override defaults this way.
        all.insert(all.end(), values.begin(), values.end());
        AppendRow(dbm().TblMei, all);
        w->ShowPage(1);
        w->SetMeisai(0);
        // The dialog works on the current line of TblMei, so the cursor has to stand on the new
        // line before the command runs.
        EXPECT_TRUE(w->TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), 0, 1}));
        return w;
    }
    // The stored line, as the data module reads it.
    QString stored(TFrmMis& w, const QString& field) {
        // A table opened for this one call has its own cursor, so it shows what was posted and not
        // what still sits in the window's edit buffer. A line that is not found reads as an empty
        // text.
        db::Table mei(dbm().DbPrv, u"M9MEISAI.DB"_s);
        mei.Open();
        return mei.FindKey({w.Name(), 0, 1}) ? mei.FieldByName(field).AsString() : QString();
    }
    // An invalid QVariant comes back for a missing item and for a null field alike; hasMaster
    // tells the two apart.
    QVariant master(int code, const QString& field) {
        db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        hin.Open();
        return hin.FindKey({code}) ? hin.FieldByName(field).Value() : QVariant();
    }
    bool hasMaster(int code) {
        db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        hin.Open();
        return hin.FindKey({code});
    }
    // Runs the command with the dialog answered by answer; the dialog seen is kept in shown.
    bool open(TFrmMis& w, const std::function<void(TLinePropsDialog&)>& answer) {
        // The host calls this in place of a real modal loop, so answer runs while the command is
        // waiting for its dialog. The dialog's result is handed back as the modal result; if
        // answer closes nothing it is still 0, which equals QDialog::Rejected.
        mHost.modal = [&](QDialog& dialog) {
            // The reference cast throws std::bad_cast if the command opens some other kind of
            // dialog, so a wrong dialog cannot pass unnoticed.
            auto& d = dynamic_cast<TLinePropsDialog&>(dialog);
            caption = d.windowTitle();
            // The pointer cast gives null for the other dialog class, which makes it a plain test
            // of which of the two was opened. The answer is kept because the dialog may be gone
            // when the test looks at it.
            ed2 = dynamic_cast<TFrMeiEd2*>(&d) != nullptr;
            answer(d);
            return d.result();
        };
        return w.MnMEditClick();
    }

    MessageScript messages;
    QString caption;
    bool ed2 = false;
};

TEST_F(MisEditTest, OkPostsThroughTheWindowsRules) {
    TFrmMis* w = withLine({{u"fHinCD"_s, u"2001"_s}});
    // The estimate is marked as saved before the dialog opens, so that SaveFlg at the end speaks
    // for the post and not for setting up the line.
    w->MarkSaved();
    const bool changed = open(*w, [&](TLinePropsDialog& d) {
        EXPECT_TRUE(w->TblMei().Editing());  // the caller put the line into edit state
        EXPECT_EQ(d.EdKuMei->text(), u"通常"_s);
        EXPECT_EQ(d.EdKomMei->text(), w->LKouName->text());
        // The field holds 2, so typing *3 makes 2*3 = 6, and the amount follows at once as 6*1000
        // = 6,000. The edit shows the thousands separator; the stored text checked below is the
        // bare 6000.
        EXPECT_TRUE(Type(d.Edit(u"DbMSu"_s), u"*3"_s));  // a formula continues the quantity
        EXPECT_EQ(d.Edit(u"DbKin"_s)->text(), u"6,000"_s);
        d.Button2->click();
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(caption, u"明細プロパティ"_s);
    EXPECT_FALSE(w->TblMei().Editing());
    EXPECT_EQ(stored(*w, u"fMSu"_s), u"6"_s);
    EXPECT_EQ(stored(*w, u"fKin"_s), u"6000"_s);
    EXPECT_EQ(w->TblKen().FieldByName(u"fKin"_s).AsFloat(), 6000);  // the item totals follow
    EXPECT_TRUE(w->SaveFlg());
}

TEST_F(MisEditTest, EveryCloseButOkLeavesTheLineUnchanged) {
    // The last entry closes nothing and leaves the result at 0, which the command must treat like
    // a cancel. The Escape entry sends the key to an edit rather than to the dialog, so the edit
    // has to pass the wish to close on.
    const std::pair<const char*, std::function<void(TLinePropsDialog&)>> closes[] = {
        {"cancel button", [](TLinePropsDialog& d) { d.Button1->click(); }},
        {"close box or Escape", [](TLinePropsDialog& d) { d.reject(); }},
        {"Escape in an edit",
         [](TLinePropsDialog& d) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(d.Edit(u"DbMei"_s), &esc);
         }},
        {"dialog gone without an answer", [](TLinePropsDialog&) {}},
    };
    for (const auto& [what, close] : closes) {
        TFrmMis* w = withLine({{u"fHinCD"_s, u"2001"_s}, {u"fMei"_s, u"管"_s}});
        const bool changed = open(*w, [&](TLinePropsDialog& d) {
            // Both entries are accepted into the record before the close, so the close has to undo
            // real changes. With the quantity 5 the amount would have become 5000; the checks
            // below expect the old 2000.
            EXPECT_TRUE(Type(d.Edit(u"DbMSu"_s), u"5"_s)) << what;
            EXPECT_TRUE(Type(d.Edit(u"DbMei"_s), u"鉄管"_s)) << what;
            close(d);
        });
        EXPECT_FALSE(changed) << what;
        EXPECT_FALSE(w->TblMei().Editing()) << what;
        EXPECT_EQ(w->TblMei().FieldByName(u"fMSu"_s).AsString(), u"2"_s) << what;
        EXPECT_EQ(w->TblMei().FieldByName(u"fMei"_s).AsString(), u"管"_s) << what;
        EXPECT_EQ(stored(*w, u"fKin"_s), u"2000"_s) << what;
        // The next way of closing gets a window and an estimate of its own, so nothing left over
        // from this one can influence it.
        delete w;
    }
}

TEST_F(MisEditTest, ARefusedEntryKeepsTheDialogOpenWithTheLineInEditState) {
    TFrmMis* w = withLine({{u"fHinCD"_s, u"2001"_s}});
    const bool changed = open(*w, [&](TLinePropsDialog& d) {
        // Seven digits break the limit of six, so the entry is refused and the refused text stays
        // in the edit for the OK click to meet again.
        EXPECT_FALSE(Type(d.Edit(u"DbMSu"_s), u"1234567"_s));
        // The refusal while typing may have left its own message; clearing it makes the count of
        // one below belong to the OK click.
        messages.clear();
        d.Button2->click();
        EXPECT_EQ(d.result(), 0);  // still open
        EXPECT_TRUE(w->TblMei().Editing());
        ASSERT_EQ(messages.texts().size(), 1);  // the rule's own message, once
        EXPECT_TRUE(messages.texts()[0].contains(u"6桁以内"_s));
        // A valid quantity must be enough to go on in the same dialog: 4*1000 gives the 4000
        // stored at the end.
        EXPECT_TRUE(Type(d.Edit(u"DbMSu"_s), u"4"_s));
        d.Button2->click();
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(stored(*w, u"fKin"_s), u"4000"_s);
}

TEST_F(MisEditTest, AUnitPriceTextLineTakesItsAmountAsTextAndLocksCostAndListPrice) {
    // Kind 7 is the unit-price text line. The default price 1000 is still in fMTan, but the price
    // edit has to show the text from fTanStr.
    TFrmMis* w = withLine({{u"fHinCD"_s, u"2001"_s}, {u"fGyoKu"_s, 7}, {u"fTanStr"_s, u"別途"_s}});
    open(*w, [&](TLinePropsDialog& dialog) {
        auto& d = dynamic_cast<TFrMeiEd1&>(dialog);
        EXPECT_EQ(d.EdKuMei->text(), u"単価文字"_s);
        TDBEdit* kin = d.Edit(u"DbKin"_s);
        EXPECT_FALSE(kin->isReadOnly());
        EXPECT_EQ(kin->focusPolicy(), Qt::StrongFocus);
        for (const char16_t* n : {u"DbMGen", u"DbTeiTan", u"DbTeiTan2"}) {
            EXPECT_TRUE(d.Edit(QString::fromUtf16(n))->isReadOnly());
            // ClickFocus keeps a locked edit reachable by mouse, for instance to copy from it,
            // while the Tab key passes it by.
            EXPECT_EQ(d.Edit(QString::fromUtf16(n))->focusPolicy(), Qt::ClickFocus);
        }
        EXPECT_EQ(d.Edit(u"DbMTan"_s)->text(), u"別途"_s);
        EXPECT_TRUE(Type(kin, u"一式"_s));
        d.Button2->click();
    });
    // The typed text goes into fKinStr, a field apart from the numeric amount fKin.
    EXPECT_EQ(stored(*w, u"fKinStr"_s), u"一式"_s);
}

TEST_F(MisEditTest, AnOrdinaryLineLocksItsAmountAndOpensCostAndListPrice) {
    TFrmMis* w = withLine({{u"fHinCD"_s, u"2001"_s}});
    open(*w, [&](TLinePropsDialog& d) {
        EXPECT_TRUE(d.Edit(u"DbKin"_s)->isReadOnly());
        EXPECT_FALSE(d.Edit(u"DbMGen"_s)->isReadOnly());
        EXPECT_FALSE(d.Edit(u"DbTeiTan"_s)->isReadOnly());
        // DbTeiTan2 is locked on ordinary lines as well as on unit-price text lines; DbTeiTan is
        // the one that changes with the kind.
        EXPECT_TRUE(d.Edit(u"DbTeiTan2"_s)->isReadOnly());
        d.Button1->click();
    });
}

TEST_F(MisEditTest, EnterAndShiftEnterWalkTheEditableFieldsInOrder) {
    TFrmMis* w = withLine({{u"fHinCD"_s, u"2001"_s}});
    QStringList visited;
    open(*w, [&](TLinePropsDialog& d) {
        d.show();
        // Qt reports a focus widget only for the active window, so without this the key presses
        // below would have no receiver.
        QApplication::setActiveWindow(&d);
        d.Edit(u"DbMSu"_s)->setFocus();
        // Sends Return to whatever has the focus now and returns the name of the widget that has
        // it afterwards, so consecutive calls walk on from one another.
        auto press = [](Qt::KeyboardModifiers modifiers) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, modifiers);
            QApplication::sendEvent(QApplication::focusWidget(), &key);
            return QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                               : QString();
        };
        // Since C++17 the operands of a chain of << are evaluated from left to right, so the three
        // presses happen in the order written: two steps forward, then one back.
        visited << press(Qt::NoModifier) << press(Qt::NoModifier) << press(Qt::ShiftModifier);
        d.Edit(u"DbKake"_s)->setFocus();
        visited << press(Qt::NoModifier) << press(Qt::NoModifier) << press(Qt::ShiftModifier);
        d.Button1->click();
    });
    // The read-only amounts are passed by; the factor list stands between factor and name.
    EXPECT_EQ(visited, (QStringList{u"DbMTan"_s, u"DbGSu"_s, u"DbMTan"_s, u"DbKake1"_s,
                                    u"DbKaMei0"_s, u"DbKake1"_s}));
}

TEST_F(MisEditTest, OnlyItemCodesUpTo90999CanUpdateTheItemMaster) {
    // 90999 is the last code that may be updated and 91000 the first that may not, so the pair
    // pins the border exactly.
    const std::pair<const char16_t*, bool> codes[] = {
        {u"2001", true}, {u"90999", true}, {u"91000", false}, {u"91003", false}};
    for (const auto& [code, enabled] : codes) {
        TFrmMis* w = withLine({{u"fHinCD"_s, QString::fromUtf16(code)}});
        open(*w, [&](TLinePropsDialog& d) {
            EXPECT_EQ(dynamic_cast<TFrMeiEd1&>(d).BtHinAdd->isEnabled(), enabled)
                << QString::fromUtf16(code).toStdString();
            d.Button1->click();
        });
        delete w;
    }
}

TEST_F(MisEditTest, TheCaptionTellsTheCompoundPriceEditMode) {
    TFrmMis* w = withLine({{u"fHinCD"_s, u"2001"_s}});
    // setChecked changes the check mark without triggering the action, so the caption has to be
    // derived from the mark when the dialog opens.
    w->MenuItem(u"MnFuEdit"_s)->setChecked(true);
    open(*w, [](TLinePropsDialog& d) { d.Button1->click(); });
    EXPECT_EQ(caption, u"明細プロパティ　[複合単価編集ﾓｰﾄﾞ]"_s);
}

TEST_F(MisEditTest, KindNameFollowsTheKindAndFormulasAreSpelledOut) {
    // The formulas are found by kind 100 together with item code 2001. Code 2002 has the same kind
    // but no row, so both of its formula texts stay empty.
    AppendRow(dbm().TblKis, {{u"fCD1"_s, 100},
                             {u"fCD2"_s, 2001},
                             {u"fSyuTai"_s, 0},
                             {u"fKeiKu"_s, 0},
                             {u"fSiki1"_s, u"A*T"_s},
                             {u"fSiki2"_s, u"B*T"_s}});
    AppendRow(dbm().TblHat, {{u"fCD"_s, 7}, {u"fMei"_s, u"山田商会"_s}});
    const std::pair<const char16_t*, const char16_t*> lines[] = {{u"2001", u"単価*歩3"},
                                                                 {u"2002", u""}};
    for (const auto& [code, siki] : lines) {
        // Factor number 3 turns the T of A*T and B*T into 歩3, which ties the dialog to the
        // spelling tested in ShowSiki.
        TFrmMis* w = withLine({{u"fHinCD"_s, QString::fromUtf16(code)}, {u"fKake1"_s, 3}});
        open(*w, [&](TLinePropsDialog& dialog) {
            auto& d = dynamic_cast<TFrMeiEd1&>(dialog);
            EXPECT_EQ(d.EdKSiki1->text(), QString::fromUtf16(siki));
            EXPECT_EQ(d.EdKSiki2->text(),
                      code == std::u16string_view(u"2001") ? u"原価*歩3"_s : QString());
            EXPECT_EQ(d.EdHsyMei->text(), u"配管"_s);
            EXPECT_TRUE(Type(d.Edit(u"DbHinsyu"_s), u"200"_s));
            EXPECT_EQ(d.EdHsyMei->text(), u"電気"_s);
            // An unknown kind is accepted as an entry; the name has to go empty so that the one of
            // kind 200 does not stay beside the number 300.
            EXPECT_TRUE(Type(d.Edit(u"DbHinsyu"_s), u"300"_s));  // not in the master
            EXPECT_EQ(d.EdHsyMei->text(), QString());
            EXPECT_TRUE(Type(d.Edit(u"DbHatCD"_s), u"7"_s));
            EXPECT_EQ(d.EdHatMei->text(), u"山田商会"_s);
            d.Button1->click();
        });
        delete w;
    }
}

TEST_F(MisEditTest, TheFactorListNamesTheFactorAndEscapePutsTheOldNameBack) {
    // The line starts on factor 1, named 普通 with 0.5, and holds a third factor named 高所 with 1.25.
    // The differing values show which factor was taken.
    TFrmMis* w = withLine({{u"fHinCD"_s, u"2001"_s},
                           {u"fKake1"_s, 1},
                           {u"fKake"_s, 0.5},
                           {u"fKaMei0"_s, u"普通"_s},
                           {u"fKaMei3"_s, u"高所"_s},
                           {u"fMKake1"_s, 0.5},
                           {u"fMKake3"_s, 1.25}});
    const bool changed = open(*w, [&](TLinePropsDialog& dialog) {
        auto& d = dynamic_cast<TFrMeiEd1&>(dialog);
        db::Table& line = w->TblMei();
        // Called directly in place of real focus entering the list. It comes before the choice,
        // since Escape has to bring back the name from before it.
        d.DbKake1Enter();
        // List positions count from 0 and factors from 1, so index 2 is factor 3.
        d.DbKake1->setCurrentIndex(2);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal has to
        // be sent by hand.
        emit d.DbKake1->activated(2);
        EXPECT_EQ(line.FieldByName(u"fKaMei0"_s).AsString(), u"高所"_s);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d.DbKake1, &esc);
        EXPECT_EQ(line.FieldByName(u"fKaMei0"_s).AsString(), u"普通"_s);
        EXPECT_EQ(d.DbKake1->currentText(), u"1"_s);
        EXPECT_EQ(d.result(), 0);  // Escape in the list does not close the dialog
        EXPECT_TRUE(line.Editing());

        // Chosen and kept: the window's rule takes the factor of that number.
        d.DbKake1Enter();
        d.DbKake1->setCurrentIndex(2);
        emit d.DbKake1->activated(2);
        d.Button2->click();
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(stored(*w, u"fKake1"_s), u"3"_s);
    EXPECT_EQ(stored(*w, u"fKaMei0"_s), u"高所"_s);
    // The factor value follows the number: fMKake3 holds 1.25, which replaces the 0.5 the line had
    // before.
    EXPECT_DOUBLE_EQ(w->TblMei().FieldByName(u"fKake"_s).AsFloat(), 1.25);
}

// The factor's number goes into one byte of the estimate file: a typed number beyond what every
// format reads back alike is refused with the field's range, and the line keeps its number.
TEST_F(MisEditTest, TheFactorNumberTakesOnlyWhatTheFileKeeps) {
    TFrmMis* w = withLine({{u"fHinCD"_s, u"2001"_s}, {u"fKake1"_s, 1}});
    open(*w, [&](TLinePropsDialog& dialog) {
        auto& d = dynamic_cast<TFrMeiEd1&>(dialog);
        // 300 does not fit into a byte at all. 128 does, but reads back as -128 where the byte is
        // taken as signed, and -1 reads back as 255 where it is unsigned. What remains alike in
        // both readings is 0 to 127.
        for (const char* typed : {"300", "128", "-1"}) {
            SCOPED_TRACE(typed);
            messages.clear();
            d.DbKake1->setFocus();
            d.DbKake1->lineEdit()->selectAll();
            QTest::keyClicks(d.DbKake1->lineEdit(), QString::fromLatin1(typed));
            // UpdateRecord hands the typed text to the field, as leaving the control would; the
            // refusal shows in its return value, one message and the unchanged number 1.
            EXPECT_FALSE(d.DbKake1->UpdateRecord());
            ASSERT_EQ(messages.texts().size(), 1);
            EXPECT_TRUE(messages.texts()[0].contains(u"有効な範囲は 0 から 127 までです"_s))
                << messages.texts()[0].toStdString();
            EXPECT_EQ(w->TblMei().FieldByName(u"fKake1"_s).AsInteger(), 1);
        }
        // Drops the refused text first, so that 5 is typed into a control that shows the line's
        // own number again.
        d.DbKake1->Reset();
        d.DbKake1->lineEdit()->selectAll();
        QTest::keyClicks(d.DbKake1->lineEdit(), u"5"_s);
        EXPECT_TRUE(d.DbKake1->UpdateRecord());
        d.Button2->click();
    });
    EXPECT_EQ(stored(*w, u"fKake1"_s), u"5"_s);
}

TEST_F(MisEditTest, UpdateHinMasterCopiesTheLineAndAppendsAMissingItem) {
    // The null values are there to arrive in the master as 0. fMTan 999 is the line's own price
    // and must not be copied: the master's fTanka comes from fMasTan, which is null here, so 0 is
    // expected and not 999.
    const FieldValues values = {

        {u"fMei"_s, u"鋼管"_s},
        {u"fTani"_s, u"m"_s},
        {u"fMasTan"_s, QVariant()},
        {u"fMasGen"_s, 80},
        {u"fHinSu"_s, 4},
        {u"fTeiTan"_s, 150},
        {u"fMKake1"_s, 0.1},
        {u"fMKake2"_s, QVariant()},
        {u"fMKake3"_s, 0.3},
        {u"fMKake4"_s, 0.4},
        {u"fMKake5"_s, 0.5},
        {u"fHinban"_s, u"SGP-25"_s},
        {u"fURL"_s, u"https://example.jp/p"_s},
        {u"fHokyu"_s, 5},
        {u"fRitsu1"_s, 3},
        {u"fRitsu2"_s, QVariant()},
        {u"fExpCD1"_s, u"X1"_s},
        {u"fExpCD2"_s, u"X2"_s},
        {u"fTiiki"_s, u"関東"_s},
        {u"fMTan"_s, u"999"_s},
    };
    for (bool existing : {false, true}) {
        const int code = existing ? 2006 : 2005;
        // The old row carries values that differ from the line. Name and price must be overwritten
        // and fColor must become null, while fSetFlg has to survive the update.
        if (existing)
            AppendRow(dbm().TblHin, {{u"fCD"_s, code},
                                     {u"fMei"_s, u"旧名"_s},
                                     {u"fTanka"_s, 70},
                                     {u"fColor"_s, 255},
                                     {u"fSetFlg"_s, u"1"_s}});
        FieldValues line = values;
        line.push_back({u"fHinCD"_s, QString::number(code)});
        TFrmMis* w = withLine(line);
        open(*w, [&](TLinePropsDialog& d) {
            // Calling the method directly leaves out the question that the button asks first.
            EXPECT_TRUE(dynamic_cast<TFrMeiEd1&>(d).UpdateHinMaster());
            d.Button1->click();
        });
        const std::pair<const char16_t*, QVariant> expected[] = {
            {u"fMei", u"鋼管"_s},
            {u"fTani", u"m"_s},
            {u"fTanka", 0.0},
            {u"fGenka", 80.0},
            {u"fHinSu1", 4.0},
            {u"fTeika", 150.0},
            {u"fKake1", 0.1},
            {u"fKake2", 0.0},
            {u"fKake3", 0.3},
            {u"fKake4", 0.4},
            {u"fKake5", 0.5},
            {u"fHinsyu", 100},
            {u"fHinban", u"SGP-25"_s},
            {u"fURL", u"https://example.jp/p"_s},
            {u"fHokyu", 5.0},
            {u"fRi1", 3},
            {u"fRi2", 0},
            {u"fExpCD1", u"X1"_s},
            {u"fExpCD2", u"X2"_s},
            {u"fTiiki", u"関東"_s},
        };
        // Comparing as text lets a stored integer and an expected double agree, since 80 and 80.0
        // both read as 80.
        for (const auto& [field, value] : expected)
            EXPECT_EQ(master(code, QString::fromUtf16(field)).toString(), value.toString())
                << QString::fromUtf16(field).toStdString() << " existing " << existing;
        EXPECT_FALSE(master(code, u"fColor"_s).isValid()) << existing;
        EXPECT_EQ(master(code, u"fLMode"_s).toInt(), 0) << existing;  // numeric nulls are 0
        if (existing) {
            EXPECT_EQ(master(code, u"fSetFlg"_s).toString(), u"1"_s);
        }
        // The line itself is left as it was.
        EXPECT_EQ(w->TblMei().FieldByName(u"fMTan"_s).AsString(), u"999"_s);
        delete w;
    }
}

TEST_F(MisEditTest, UpdateHinMasterRefusesACodeWhoseClassDoesNotExist) {
    // The thousands of 5001 give class 5, and SetUp creates class 2 alone. The write must be
    // refused before any row is appended, with a message that names the missing class.
    TFrmMis* w = withLine({{u"fHinCD"_s, u"5001"_s}, {u"fMei"_s, u"未分類"_s}});
    open(*w, [&](TLinePropsDialog& d) {
        EXPECT_FALSE(dynamic_cast<TFrMeiEd1&>(d).UpdateHinMaster());
        d.Button1->click();
    });
    EXPECT_FALSE(hasMaster(5001));
    EXPECT_EQ(
        messages.texts(),
        QStringList{u"このコードが属する分類 '5' がありません。分類 '5' を先に登録してください"_s});
}

TEST_F(MisEditTest, TheMasterButtonAsksFirstAndTakesTheTextBeingTyped) {
    for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        TFrmMis* w = withLine({{u"fHinCD"_s, u"2007"_s}, {u"fMei"_s, u"管"_s}});
        // The answer is queued before the dialog opens, because the question comes up inside the
        // button's click.
        messages.answer(answer);
        open(*w, [&](TLinePropsDialog& dialog) {
            auto& d = dynamic_cast<TFrMeiEd1&>(dialog);
            TDBEdit* mei = d.Edit(u"DbMei"_s);
            mei->setText(u"白管"_s);
            // setText does not emit textEdited, so the signal is sent by hand to make the edit
            // treat the text as typed. The record still holds 管 at this point, and the button has
            // to fetch 白管 from the edit itself.
            emit mei->textEdited(mei->text());  // typed, not yet handed over
            d.BtHinAdd->click();
            d.Button1->click();
        });
        EXPECT_EQ(messages.texts().last(), u"入力中の品名情報を品名マスタに保存しますか？"_s);
        EXPECT_EQ(hasMaster(2007), answer == MsgResult::Yes);
        if (answer == MsgResult::Yes) {
            EXPECT_EQ(master(2007, u"fMei"_s).toString(), u"白管"_s);
        }
        // Cancelling takes back the line's name but not the master's: with Yes the item keeps 白管
        // while the line returns to 管.
        EXPECT_EQ(w->TblMei().FieldByName(u"fMei"_s).AsString(), u"管"_s);  // cancelled after
        delete w;
    }
}

TEST_F(MisEditTest, ALinkLineOpensTheConstructionItemProperties) {
    // Kind 0 with a small code makes this a link line, here to item 1, in contrast to the ordinary
    // lines with kind 100 and codes from 2001.
    TFrmMis* w = withLine({{u"fHinCD"_s, u"1"_s}, {u"fMei"_s, u"1階"_s}, {u"fHinsyu"_s, 0}});
    const bool changed = open(*w, [&](TLinePropsDialog& d) {
        EXPECT_EQ(d.EdKomMei->text(), w->LKouName->text());
        for (const char16_t* n : {u"DbMTan", u"DbKin", u"DbMGen", u"DbGen", u"DbKake"})
            EXPECT_TRUE(d.Edit(QString::fromUtf16(n))->isReadOnly());
        for (const char16_t* n : {u"DbMei", u"DbTani", u"DbMSu", u"DbGSu", u"DbURL"})
            EXPECT_FALSE(d.Edit(QString::fromUtf16(n))->isReadOnly());
        // A link line has no kind to edit, so the dialog has no such field and Edit answers with
        // null.
        EXPECT_EQ(d.Edit(u"DbHinsyu"_s), nullptr);
        d.Button1->click();
    });
    EXPECT_TRUE(ed2);
    EXPECT_EQ(caption, u"工事項目ﾌﾟﾛﾊﾟﾃｨ"_s);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(w->TblMei().Editing());
}

TEST_F(MisEditTest, ALinkLinesQuantityIsPostedByTheWindowsLinkRules) {
    TFrmMis* w = withLine({{u"fHinCD"_s, u"1"_s},
                           {u"fMei"_s, u"1階"_s},
                           {u"fHinsyu"_s, 0},
                           {u"fMSu"_s, u"1"_s},
                           {u"fGSu"_s, u"1"_s},
                           {u"fMTan"_s, u"5000"_s},
                           {u"fMGen"_s, u"3000"_s},
                           {u"fKin"_s, u"5000"_s},
                           {u"fGen"_s, 3000}});
    // The linked item 1 below item 0, with totals that match the line at quantity 1: 5000 and cost
    // 3000. The link rules take their amounts from here.
    AppendRow(dbm().TblKbn, {{u"fMisNo"_s, w->Name()},
                             {u"fKouNo"_s, 1},
                             {u"fFLG"_s, 1},
                             {u"fOKouNo"_s, 0},
                             {u"fTKin"_s, 5000},
                             {u"fTGen"_s, 3000},
                             {u"fTZai"_s, 5000},
                             {u"fTZGen"_s, 3000}});
    // The item was added after the window had shown the estimate, so the tree is built again; then
    // the item and the line are selected anew for the dialog.
    w->BuildTree();
    w->SetMeisai(0);
    ASSERT_TRUE(w->TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), 0, 1}));
    open(*w, [&](TLinePropsDialog& d) {
        EXPECT_TRUE(Type(d.Edit(u"DbMSu"_s), u"2"_s));
        d.Button2->click();
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
    });
    EXPECT_TRUE(ed2);
    // Quantity 2 times the item's total of 5000 gives 10000, and fZai, which the line did not set,
    // is filled from fTZai in the same way.
    EXPECT_EQ(stored(*w, u"fKin"_s), u"10000"_s);
    EXPECT_EQ(stored(*w, u"fZai"_s), u"10000"_s);  // the item's totals scaled by the quantity
}

TEST_F(MisEditTest, TheMenuItemsFollowTheLinesPageAndTableFormInput) {
    TFrmMis* w = withLine({{u"fHinCD"_s, u"2001"_s}});
    QAction* menu = w->MenuItem(u"MnMEdit"_s);
    QAction* popup = w->MenuItem(u"MnPEdit2"_s);
    // The two handlers set the enabled state when their menu opens, so they are run again after
    // every change of mode or page before the actions are looked at.
    w->K1Click();
    w->PopMn2Popup();
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(popup->isEnabled());
    w->MenuItem(u"MnDEdit"_s)->setChecked(true);
    w->K1Click();
    w->PopMn2Popup();
    EXPECT_FALSE(menu->isEnabled());
    EXPECT_FALSE(popup->isEnabled());
    w->MenuItem(u"MnDEdit"_s)->setChecked(false);
    w->ShowPage(0);
    w->K1Click();
    w->PopMn2Popup();
    EXPECT_FALSE(menu->isEnabled());
    EXPECT_FALSE(popup->isEnabled());

    w->ShowPage(1);
    int opened = 0;
    // The comma expression counts the dialog and then rejects it, so the line stays as it was for
    // the second way of opening.
    mHost.modal = [&](QDialog&) { return ++opened, int(QDialog::Rejected); };
    // The popup action was disabled by the last check, and Qt ignores trigger on a disabled
    // action, so its state has to be refreshed on the lines page first.
    w->PopMn2Popup();
    popup->trigger();
    EXPECT_TRUE(w->RunMenuCommand(u"MnMEdit"_s));
    EXPECT_EQ(opened, 2);
}

}  // namespace

}  // namespace qe::test
