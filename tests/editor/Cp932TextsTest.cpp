// Texts the estimate file holds in CP932: what the window's fields take, and what a save says
// and does about texts that came in by other ways.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTabBar>

#include "EditorFixture.h"
#include "data/QETbl.h"
#include "editor/DBControls.h"
#include "editor/EditorSeam.h"
#include "platform/CodePage.h"
#include "store/Qeio8.h"

namespace qe::test {

namespace {

// The text of a refusal that names one character: the character in brackets, then its code point
// in hex. It is compared whole, so any change of the wording fails the test that uses it.
const QString kRefusedHangul = u"\r\n「한」(U+D55C) は使用できない文字です"_s;

// Pastes into a cover edit and leaves it, as the user's paste and Tab do.
bool pasteInto(TDBEdit* edit, const QString& text) {
    QApplication::clipboard()->setText(text);
    edit->paste();
    QCoreApplication::processEvents();  // the refusal's message
    // The result tells whether the field could be left, not whether the paste was taken: after a
    // refusal the edit still holds its old text, which can be stored, so this is true. Callers
    // look for the refusal in the message script.
    return edit->UpdateRecord();
}

// Reads the record and not the control, so it shows what UpdateRecord has passed on.
QString header(TFrmMis* w, const QString& field) {
    return w->TblKen().FieldByName(field).AsString();
}

class Cp932TextsTest : public EditorTest {
  protected:
    void addLine(TFrmMis& w, int gyoNo, const QString& name) {
        AddLine(w, gyoNo, 0, u"1001"_s, {{u"fMei"_s, name}});
    }
    // Looks the line up by estimate, item 0 and line number through a table object of its own, so
    // the window's cursor stays where it is. A missing line gives an empty string, the same as a
    // line with an empty name.
    QString lineName(TFrmMis& w, int gyoNo) {
        db::Table mei(dbm().DbPrv, u"M9MEISAI.DB"_s);
        mei.Open();
        return mei.FindKey({w.Name(), 0, gyoNo}) ? mei.FieldByName(u"fMei"_s).AsString()
                                                  : QString();
    }
};

}  // namespace

TEST_F(Cp932TextsTest, ACoverFieldRefusesAPasteCp932CannotHoldAndKeepsWhatItHad) {
    TFrmMis* w = NewEstimate({{u"fKMei"_s, u"本社改修"_s}});
    TDBEdit* edit = w->Edit(u"EditKouMei"_s);
    // Puts the cursor at the end with nothing selected, so that the accepted paste below is
    // appended: "本社改修" becomes "本社改修4月〜6月".
    edit->end(false);
    MessageScript script;
    EXPECT_TRUE(pasteInto(edit, u"한"_s));
    EXPECT_EQ(script.texts(), QStringList{kRefusedHangul});
    EXPECT_EQ(edit->text(), u"本社改修"_s);
    EXPECT_EQ(header(w, u"fKMei"_s), u"本社改修"_s);
    // Typing goes on, and 〜 as a Linux input method gives it is taken.
    script.clear();
    EXPECT_TRUE(pasteInto(edit, u"4月〜6月"_s));
    EXPECT_TRUE(script.texts().isEmpty());
    // The record keeps the wave dash as it was pasted; its CP932 counterpart appears after a save,
    // as the save test below shows.
    EXPECT_EQ(header(w, u"fKMei"_s), u"本社改修4月〜6月"_s);
}

TEST_F(Cp932TextsTest, AOneLineFieldStoresNoControlCharacter) {
    struct Case {
        const char16_t* edit;
        const char16_t* field;
        // A QString and not a char16_t pointer like the names beside it: the second case contains
        // U+0000, at which a conversion from a bare pointer would stop.
        QString pasted;
        QString stored;
    } cases[] = {
        {u"EditKouBasyo", u"fKBasyo", u"a\tb\nc"_s, u"a b c"_s},
        {u"EditYuuKigen", u"fKigen", u"x\u0000y\u001Fz"_s, u"xyz"_s},
        {u"EditBikou", u"fBikou", u"一行目\r\n二行目\r\n"_s, u"一行目 二行目 "_s},
    };
    TFrmMis* w = NewEstimate();
    MessageScript script;
    for (const Case& c : cases) {
        TDBEdit* edit = w->Edit(QString::fromUtf16(c.edit));
        edit->clear();
        // A tab and a line feed each become a space, CR LF together becomes one, even at the end,
        // and other control characters such as U+0000 and U+001F are dropped without a space. None
        // of this brings up a message.
        EXPECT_TRUE(pasteInto(edit, c.pasted));
        // What the field shows is all it holds.
        EXPECT_EQ(header(w, QString::fromUtf16(c.field)), c.stored) << c.pasted.toStdString();
        EXPECT_EQ(edit->text(), c.stored) << c.pasted.toStdString();
    }
    EXPECT_TRUE(script.texts().isEmpty());
}

TEST_F(Cp932TextsTest, TheMemoRefusesWhatCp932CannotHoldAndKeepsItsLineBreaksAsCrLf) {
    TFrmMis* w = NewEstimate();
    TDBMemo* memo = w->DBMemo1;
    MessageScript script;
    // One character that cannot be held refuses the whole paste, so "メモ" does not get in either.
    // The single message names all three offenders, and the emoji, a surrogate pair, counts as one
    // character, U+1F600.
    QApplication::clipboard()->setText(u"メモ한국😀"_s);
    memo->paste();
    QCoreApplication::processEvents();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_EQ(script.texts(),
              QStringList{u"\r\n「한」(U+D55C)、「국」(U+AD6D)、「😀」(U+1F600) は使用できない文字です"_s});
    // A lone line feed and a CR LF must both be stored as CR LF, and the U+0000 in front of the
    // second break must vanish.
    QApplication::clipboard()->setText(u"一行目\n二行目\u0000\r\n三行目"_s);
    memo->paste();
    ASSERT_TRUE(memo->UpdateRecord());
    EXPECT_EQ(w->TblMem().FieldByName(u"fMemo"_s).AsString(), u"一行目\r\n二行目\r\n三行目"_s);
}

// Texts an older build let in (a master's name, a header copied from one) are named before the
// file is written; No writes nothing, Yes writes them as "?" and the window then shows the texts
// as the file gives them back.
TEST_F(Cp932TextsTest, ASaveAsksBeforeItWritesCharactersTheFileCannotHold) {
    const QString file = QDir::current().absoluteFilePath(u"見積.tq9"_s);
    // The known old content shows afterwards whether the file was touched.
    WriteAll(file, "old");
    // The texts go straight into the record here and so pass by the check that a paste into the
    // edit would meet.
    TFrmMis* w = NewEstimate({{u"fPass"_s, file}, {u"fKMei"_s, u"本社한국"_s}});
    w->SetCaption(u"見積"_s);
    addLine(*w, 1, u"配管😀"_s);
    addLine(*w, 2, u"4月〜6月"_s);
    w->SetMeisai(0);
    ASSERT_TRUE(Type(w->Edit(u"EditTeiSaki"_s), u"変更"_s));
    const QString question =
        u"\r\n次の文字は見積ファイルに保存できません。保存すると「?」になります。\r\n\r\n"
        u"表紙 工事名：「한」(U+D55C)、「국」(U+AD6D)\r\n"
        u"明細 工事0 1行目 名称：「😀」(U+1F600)\r\n\r\n"
        u"このまま保存しますか？"_s;
    {
        MessageScript script;
        script.answer(MsgResult::No);
        EXPECT_EQ(w->Save1Click(), TFrmMis::SaveResult::NotSaved);
        // No leads to two messages: the question, then the notice that nothing was saved.
        EXPECT_EQ(script.texts(), (QStringList{question, u"\r\n保存しませんでした。"_s}));
        EXPECT_EQ(script.shown()[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(ReadAll(file), "old");
        EXPECT_EQ(mWrites, 0);
        EXPECT_TRUE(w->SaveFlg());
        EXPECT_EQ(header(w, u"fKMei"_s), u"本社한국"_s);
    }
    // The Yes part needs real bytes to look at, so the estimate is now written by the version 9
    // writer.
    misEngine().WriteEstimateFile = [](const QString& fileName, TFrmMis& window) {
        WriteEstimateFileV9(fileName, window);
    };
    {
        MessageScript script;
        script.answer(MsgResult::Yes);
        EXPECT_EQ(w->Save1Click(), TFrmMis::SaveResult::Saved);
        EXPECT_EQ(script.texts(), QStringList{question});
        EXPECT_FALSE(w->SaveFlg());
    }
    const QByteArray saved = ReadAll(file);
    for (const QString& text : {u"本社??"_s, u"配管?"_s, u"4月～6月"_s})
        EXPECT_TRUE(saved.contains(toCp932(text) + '\0')) << text.toStdString();
    EXPECT_EQ(header(w, u"fKMei"_s), u"本社??"_s);
    EXPECT_EQ(w->Edit(u"EditKouMei"_s)->text(), u"本社??"_s);
    EXPECT_EQ(lineName(*w, 1), u"配管?"_s);
    EXPECT_EQ(lineName(*w, 2), u"4月～6月"_s);
    // Nothing is left to ask about.
    MessageScript again;
    // The window now holds the replaced texts, which all fit CP932, so the second save has no
    // question.
    EXPECT_EQ(w->Save1Click(), TFrmMis::SaveResult::Saved);
    EXPECT_TRUE(again.texts().isEmpty());
}

TEST_F(Cp932TextsTest, TheQuestionNamesMemosAndTheirTitlesAndCountsWhatItDoesNotList) {
    TFrmMis* w = NewEstimate({{u"fPass"_s, QDir::current().absoluteFilePath(u"m.tq9"_s)}});
    for (int i = 1; i <= 14; ++i) addLine(*w, i, u"한"_s);
    w->SetMeisai(0);
    w->TabCtl1->setTabText(1, u"打合😀"_s);
    db::Table& mem = w->TblMem();
    // Either branch leaves the memo table in an editing state, which the assignment and the Post
    // below need.
    if (!mem.Locate(u"fMisNo;fPage"_s, {w->Name(), 0})) {
        mem.Append();
        mem.FieldByName(u"fMisNo"_s).SetAsString(w->Name());
        mem.FieldByName(u"fPage"_s).SetAsInteger(0);
    } else {
        mem.Edit();
    }
    mem.FieldByName(u"fMemo"_s).SetAsString(u"메모"_s);
    mem.Post();
    MessageScript script;
    script.answer(MsgResult::No);
    EXPECT_EQ(w->Save1Click(), TFrmMis::SaveResult::NotSaved);
    ASSERT_FALSE(script.texts().isEmpty());
    const QStringList lines = script.texts()[0].split(u"\r\n"_s);
    // 14 lines, the memo and its title: twelve listed, the rest counted.
    EXPECT_TRUE(lines.contains(u"明細 工事0 12行目 名称：「한」(U+D55C)"_s));
    EXPECT_FALSE(lines.contains(u"明細 工事0 13行目 名称：「한」(U+D55C)"_s));
    EXPECT_TRUE(lines.contains(u"ほか 4 か所"_s));
    MessageScript second;
    second.answer(MsgResult::No);
    // With the 14 lines gone, two places remain, fewer than the twelve that are listed, so the
    // memo and the title are now named themselves.
    for (int i = 1; i <= 14; ++i) {
        db::Table mei(dbm().DbPrv, u"M9MEISAI.DB"_s);
        mei.Open();
        if (mei.FindKey({w->Name(), 0, i})) mei.Delete();
    }
    EXPECT_EQ(w->Save1Click(), TFrmMis::SaveResult::NotSaved);
    ASSERT_FALSE(second.texts().isEmpty());
    const QStringList named = second.texts()[0].split(u"\r\n"_s);
    EXPECT_TRUE(named.contains(u"メモ1：「메」(U+BA54)、「모」(U+BAA8)"_s));
    EXPECT_TRUE(named.contains(u"メモ欄2のタイトル名：「😀」(U+1F600)"_s));
}

}  // namespace qe::test
