// Code entry: what a typed code means in each mode, the refusals, the part-number search and
// the take-over question.
#include <gtest/gtest.h>

#include "data/CodeEntry.h"
#include "platform/Choosers.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/HinMasterFixture.h"
#include "support/MessageScript.h"

using namespace qe;
using namespace qe::test;

namespace {

class CodeEntry : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        est = std::make_unique<EstimateFixture>(dbm());
        est->header();
        AddHinClass(dbm().DbHin, 1, 0);
        AddHinClass(dbm().DbHin, 2, 0);
    }
    void TearDown() override {
        if (mei().Editing()) mei().Cancel();
        est.reset();
        DataModuleTest::TearDown();
    }
    db::Table& mei() { return est->window().TblMei(); }
    // Types text into the code of a new line; returns what the field holds.
    QString type(const QString& text, bool keepRecord = false) {
        if (!mei().Editing()) {
            est->window().Sync();
            mei().Append();
        }
        // The outcome applied as the window applies it, on column 1.
        db::Field& code = mei().FieldByName(u"fHinCD"_s);
        const CodeEntryOutcome out =
            HinCDSetText(code, text, {mode, takeOver, est->misNo()}, est->window().TblKen(), dbm());
        mode = out.mode;
        takeOver = out.takeOver;
        errIX = out.refused ? 1 : 999;
        if (out.returnColumn == CodeEntryOutcome::Return::None) prevIX = 0;
        if (out.returnColumn == CodeEntryOutcome::Return::Here) prevIX = 1;
        help = out.help;
        aborted = out.abandoned;
        if (out.code && !out.abandoned) code.SetAsInteger(*out.code);
        const QString held = mei().FieldByName(u"fHinCD"_s).AsString();
        if (!keepRecord) mei().Cancel();
        return held;
    }

    std::unique_ptr<EstimateFixture> est;
    int8_t mode = 0, prevIX = 0;
    int errIX = 999, help = -1;
    bool aborted = false;
    TakeOverState takeOver;
};

struct EntryCase {
    const char* text;
    int mode;
    const char* zSyori;  // header fZSyori
    const char* pHyo;    // header fPHyo
    const char* stored;  // the code stored, "" when refused or not a code
    int modeAfter;
    bool refused;
    const char* message;  // first message, "" none
};
const EntryCase kEntries[] = {
    {"12", 0, "1", "1", "12", 0, false, ""},
    {"1000", 0, "1", "1", "", 0, true, "\r\n項目番号は 1～999 の範囲で入力してください"},
    {"1001", 0, "1", "1", "1001", 2, false, ""},
    {"91002", 1, "1", "1", "", 1, true,
     "\r\n消費税行は消費税区分で”自動計算しない”を選択した場合のみ、入力できます。"},
    {"91002", 1, "3", "1", "", 1, true,
     "\r\n消費税行は消費税区分で”自動計算しない”を選択した場合のみ、入力できます。"},
    {"91002", 1, "2", "1", "91002", 2, false, ""},
    {"91004", 2, "1", "1", "", 2, true,
     "\r\n入金行は表紙の”印刷表題”が請求書の場合のみ、入力できます。"},
    {"91004", 2, "1", "2", "91004", 2, false, ""},
    {"123456", 1, "1", "1", "", 1, true, "\r\n5桁以内で入力してください"},
    {"95", 1, "1", "1", "", 1, true, "\r\n品種分類は1～90の範囲で入力してください"},
    {"0", 2, "1", "1", "", 2, true, "\r\n品名ｺｰﾄﾞ又は品種分類を入力してください"},
    {"12", 1, "1", "1", "", 2, false, ""},  // a class: the guide, no code
    {"91005", 1, "1", "1", "", 1, true, "\r\n品名ｺｰﾄﾞは 1001 ～ 90999 の範囲で入力してください"},
    {"2500", 1, "1", "1", "2500", 2, false, ""},
    // A code ending in 000 is no item code.
    {"2000", 1, "1", "1", "", 1, true, "品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。"},
    {"90000", 2, "1", "1", "", 2, true, "品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。"},
    // Digits typed through an input method in kana mode are the same code, never a search.
    {"１２", 0, "1", "1", "12", 0, false, ""},
    {"１００１", 1, "1", "1", "1001", 2, false, ""},
    {"１２３４５６", 1, "1", "1", "", 1, true, "\r\n5桁以内で入力してください"},
    // A text no part number begins with is said, not dropped.
    {"zzz", 1, "1", "1", "", 2, true, "\r\n品番が 'zzz' で始まる品名はありません"},
};

TEST_F(CodeEntry, TypedTextByModeAndHeader) {
    for (const auto& c : kEntries) {
        MessageScript messages;
        est->header({{u"fZSyori"_s, QString::fromUtf8(c.zSyori)},
                     {u"fPHyo"_s, QString::fromUtf8(c.pHyo)},
                     {u"fNyuKu"_s, 0}});
        mode = int8_t(c.mode);
        errIX = 999;
        const QString label = QString::fromUtf8(c.text) + u" mode "_s + QString::number(c.mode) +
                              u" fZSyori "_s + QString::fromUtf8(c.zSyori);
        EXPECT_EQ(type(QString::fromUtf8(c.text)), QString::fromUtf8(c.stored))
            << qPrintable(label);
        EXPECT_EQ(mode, c.modeAfter) << qPrintable(label);
        EXPECT_EQ(errIX, c.refused ? 1 : 999) << qPrintable(label);
        EXPECT_EQ(messages.texts().value(0), QString::fromUtf8(c.message)) << qPrintable(label);
    }
}

TEST_F(CodeEntry, AModeComesFromTheLineAndTheHeaderPreference) {
    EXPECT_EQ(CodeEntryModeOnEnter(1, false, 0, 0, u"1"_s), 0);  // "12" then links item 12
    EXPECT_EQ(CodeEntryModeOnEnter(0, false, 0, 0, u"2"_s), 1);  // "12" then is class 12
    EXPECT_EQ(CodeEntryModeOnEnter(0, false, 0, 3, u"1"_s), 1);  // below the top item
    EXPECT_EQ(CodeEntryModeOnEnter(1, true, 12, 0, u"2"_s), 0);
    EXPECT_EQ(CodeEntryModeOnEnter(0, true, 2001, 0, u"1"_s), 2);
}

TEST_F(CodeEntry, ACodeOfAMissingClassIsAbandonedAfterItsMessage) {
    MessageScript messages;
    mode = 1;
    EXPECT_EQ(type(u"9001"_s), QString());
    EXPECT_TRUE(aborted);
    EXPECT_EQ(messages.texts().value(0),
              u"このコードが属する分類 '9' がありません。分類 '9' を先に登録してください"_s);
}

TEST_F(CodeEntry, ItemNumbersInUseAreRefusedAndDetachedOnesAreFree) {
    MessageScript messages;
    est->item(5, 0);                       // linked: fFLG 1
    est->item(6, 1000, {{u"fFLG"_s, 0}});  // detached
    est->item(8, 0, {{u"fFLG"_s, 0}});     // parent 0 exists
    mode = 0;
    EXPECT_EQ(type(u"5"_s), QString());
    EXPECT_EQ(messages.texts().value(0), u"項目番号がすでに使用されています"_s);
    mode = 0;
    EXPECT_EQ(type(u"6"_s), u"6"_s);
    mode = 0;
    EXPECT_EQ(type(u"8"_s), QString());
}

TEST_F(CodeEntry, APartNumberTypedIsSearchedAndASingleExactHitIsTaken) {
    db::Table& hin = dbm().TblHin;
    hin.Open();
    for (auto [cd, hinban] : {std::pair{2001, u"ABC"_s}, {2002, u"X%_1"_s}, {2003, u"X%_12"_s}}) {
        hin.Append();
        hin.FieldByName(u"fCD"_s).SetAsInteger(cd);
        hin.FieldByName(u"fHinban"_s).SetAsString(hinban);
        hin.Post();
    }
    mode = 1;
    EXPECT_EQ(type(u"abc"_s), u"2001"_s);
    EXPECT_EQ(mode, 2);
    // The wildcard characters are plain: "X%" finds only the two that begin with it.
    EXPECT_EQ(SearchItemsByHinban(dbm(), u"X%"_s).size(), 2u);
    EXPECT_TRUE(SearchItemsByHinban(dbm(), u"%"_s).empty());
    EXPECT_EQ(type(u"x%_1"_s), QString());  // two hits: the user picks in the guide
    EXPECT_EQ(prevIX, 1);
}

struct GuideCase {
    const char* text;
    int mode;                 // the mode the text is typed in
    int guideShows;           // the class or item the guide shows when visible; 0 none
    const char* guideSearch;  // the part number the guide searches; "" none
    int help;
    CodeEntryOutcome::Return column;
};
const GuideCase kGuideCases[] = {
    {"1", 1, 1, "", 27, CodeEntryOutcome::Return::Here},          // a class: pick in it
    {"2001", 2, 2001, "", -1, CodeEntryOutcome::Return::None},    // an item of the master
    {"2500", 2, 0, "", -1, CodeEntryOutcome::Return::None},       // a code not in the master
    {"abc", 2, 2001, "abc", -1, CodeEntryOutcome::Return::Keep},  // one exact part number
    {"x%", 2, 0, "x%", 27, CodeEntryOutcome::Return::Here},       // two: pick in the guide
    {"12", 0, 0, "", -1, CodeEntryOutcome::Return::None},         // a construction item
};

TEST_F(CodeEntry, TheOutcomeTellsWhereTheGuideGoesAndWhichHelpShows) {
    AppendRow(dbm().TblHin, {{u"fCD"_s, 2001}, {u"fHinban"_s, u"ABC"_s}});
    AppendRow(dbm().TblHin, {{u"fCD"_s, 2002}, {u"fHinban"_s, u"X%_1"_s}});
    AppendRow(dbm().TblHin, {{u"fCD"_s, 2003}, {u"fHinban"_s, u"X%_12"_s}});
    est->window().Sync();
    for (const GuideCase& c : kGuideCases) {
        mei().Append();
        const CodeEntryOutcome out =
            HinCDSetText(mei().FieldByName(u"fHinCD"_s), QString::fromUtf8(c.text),
                         {int8_t(c.mode), {}, est->misNo()}, est->window().TblKen(), dbm());
        mei().Cancel();
        EXPECT_EQ(out.guideShows, c.guideShows) << c.text;
        EXPECT_EQ(out.guideSearch, QString::fromUtf8(c.guideSearch)) << c.text;
        EXPECT_EQ(out.help, c.help) << c.text;
        EXPECT_EQ(out.returnColumn, c.column) << c.text;
        EXPECT_FALSE(out.refused) << c.text;
    }
}

class ScriptedTakeOver {
  public:
    ScriptedTakeOver() {
        choosers().takeOver = [this](const QString&, int from, int to) {
            asked.push_back({from, to});
            return yes;
        };
    }
    std::vector<std::pair<int, int>> asked;
    bool yes = true;

  private:
    ChoosersScope mSaved;
};

TEST_F(CodeEntry, ChangingALinkAsksTheTakeOverOncePerPair) {
    ScriptedTakeOver chooser;
    est->item(12, 0);
    est->linkLine(0, 12);
    est->window().Sync();
    ASSERT_TRUE(est->window().GoToLine(0, 1));
    mei().Edit();
    mode = 0;
    EXPECT_EQ(type(u"15"_s, true), u"15"_s);
    EXPECT_EQ(takeOver.ans, 1);
    EXPECT_EQ(takeOver.fromKouNo, 12);
    EXPECT_EQ(takeOver.toKouNo, 15);
    mei().FieldByName(u"fHinCD"_s).SetAsString(u"12"_s);
    type(u"15"_s, true);
    EXPECT_EQ(chooser.asked.size(), 1u);
    // An item code clears the state.
    mode = 2;
    type(u"2001"_s, true);
    EXPECT_EQ(takeOver.ans, -1);
    mei().Cancel();
}

}  // namespace
