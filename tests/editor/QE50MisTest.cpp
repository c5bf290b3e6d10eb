/*
 * Drives the estimate window through its edits, buttons, tree and close path, and checks both what
 * the window shows and what its header record holds. NewEstimate opens a window on a header row
 * with the given fields, Type enters text into an edit and tells whether it was accepted, and
 * MessageScript answers the questions and keeps their texts. Typed values sit in the pending edit
 * of TblKen until Post, so the table itself is read only after that call. The global FrmMis points
 * to the current window, so the tests with several windows depend on the order in which they are
 * opened, activated and closed.
 */
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSysInfo>

#include "EditorFixture.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "platform/DateTime.h"

namespace qe::test {

namespace {

// Reads through a table object of its own and not through the window's TblKen, so the value comes
// from the stored row and not from the window's edit buffer. A key that is not found gives an
// invalid QVariant, which converts to an empty text or 0 and so fails the comparison instead of
// crashing.
QVariant headerField(TFrmDbm& dbm, const QString& key, const QString& field) {
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    return ken.FindKey({key}) ? ken.FieldByName(field).Value() : QVariant();
}

}  // namespace

// ---- the window ----

TEST_F(EditorTest, WindowKeysTakeTheSmallestFreeNumber) {
    TFrmMis* a = NewEstimate();
    TFrmMis* b = NewEstimate();
    TFrmMis* c = NewEstimate();
    EXPECT_EQ(a->Name(), u"FrmMis"_s);
    EXPECT_EQ(b->Name(), u"FrmMis_1"_s);
    EXPECT_EQ(c->Name(), u"FrmMis_2"_s);
    // Opening a window makes it the current one, so the pointer stands on the last of the three.
    EXPECT_EQ(FrmMis, c);
    EXPECT_EQ(HeaderRows(u"FrmMis_1"_s), 1);

    ASSERT_TRUE(b->close());
    Flush();
    EXPECT_EQ(HeaderRows(u"FrmMis_1"_s), 0);  // the closed estimate's rows are gone
    // FrmMis_2 is still in use while FrmMis_1 is free again, so the new window fills the gap and
    // does not become FrmMis_3.
    TFrmMis* d = NewEstimate();
    EXPECT_EQ(d->Name(), u"FrmMis_1"_s);

    a->FormActivate();
    EXPECT_EQ(FrmMis, a);
}

TEST_F(EditorTest, CoverPageShowsTheHeaderAndPostsEdits) {
    TFrmMis* w = NewEstimate({{u"fMisNo2"_s, u"A-001"_s},
                              {u"fTei1"_s, u"山田建設"_s},
                              {u"fHasu"_s, 2},
                              {u"fZSyori"_s, u"3"_s},
                              {u"fJyuKu"_s, u"2"_s},
                              {u"fRoumu1"_s, u"1200"_s},
                              {u"fJyo1"_s, u"工事名"_s}});
    EXPECT_EQ(w->Edit(u"EditMisNo2"_s)->text(), u"A-001"_s);
    EXPECT_EQ(w->Edit(u"EditTeiSaki"_s)->text(), u"山田建設"_s);
    EXPECT_EQ(w->Edit(u"EditRou1"_s)->text(), u"1,200"_s);
    // The header holds codes and the window shows their words: fHasu 2 reads 切り捨て, fZSyori 3 reads
    // 消費税込み and fJyuKu 2 reads 受注.
    EXPECT_EQ(w->Display(u"EditTanHa"_s)->text(), u"切り捨て"_s);
    EXPECT_EQ(w->Display(u"EditZei"_s)->text(), u"消費税込み"_s);
    EXPECT_EQ(w->Display(u"EditJMei"_s)->text(), u"受注"_s);
    EXPECT_EQ(w->Display(u"EdHyodai2"_s)->text(), u"見積書"_s);
    EXPECT_EQ(w->findChild<QLabel*>(u"DBJyo1"_s)->text(), u"工事名"_s);
    // Filling the cover from the record must not count as an edit, or closing an untouched window
    // would ask about saving.
    EXPECT_FALSE(w->SaveFlg());
    EXPECT_FALSE(w->EditKenFlg());

    ASSERT_TRUE(Type(w->Edit(u"EditTeiSaki"_s), u"鈴木工務店"_s));
    // A text that starts with an operator works on the value already in the field: 1200 + 500 =
    // 1700.
    ASSERT_TRUE(Type(w->Edit(u"EditRou1"_s), u"+500"_s));
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_TRUE(w->EditKenFlg());
    w->TblKen().Post();
    EXPECT_EQ(headerField(dbm(), w->Name(), u"fTei1"_s).toString(), u"鈴木工務店"_s);
    EXPECT_EQ(headerField(dbm(), w->Name(), u"fRoumu1"_s).toString(), u"1700"_s);
    EXPECT_EQ(headerField(dbm(), w->Name(), u"fYY1"_s).toInt(), QDate::currentDate().year());
    // A result with more decimals than the six places hold is rounded to them, not cut.
    ASSERT_TRUE(Type(w->Edit(u"EditRou1"_s), u"/3"_s));
    w->TblKen().Post();
    // 1700 / 3 = 566.666..., and 566.67 fills the six places with the point counted; cutting would
    // have given 566.66.
    EXPECT_EQ(headerField(dbm(), w->Name(), u"fRoumu1"_s).toString(), u"566.67"_s);
}

// One text that an edit must refuse, with the message it brings up and the header field that has
// to keep its value.
struct Refusal {
    const char16_t* edit;
    const char16_t* typed;
    const char16_t* message;
    const char16_t* field;
};
// The last row builds on the 300 the test puts into fRoumu2: 300 x 10000 = 3000000 has seven
// digits. Its message quotes that result and not the typed text.
const Refusal kRefusals[] = {
    {u"EditHasu", u"4", u"\r\n端数入力の誤り", u"fHasu"},
    {u"EditHasu", u"10", u"\r\n端数入力の誤り", u"fHasu"},
    {u"EditKeiCD", u"5", u"\r\n敬称コードの誤り", u"fKeiCD"},
    {u"EditTanKu", u"4", u"\r\n単価区分の誤り", u"fTanKu"},
    {u"EditInsHyoudai", u"4", u"\r\n印刷表題コードの誤り", u"fPHyo"},
    {u"EditSyoSyori", u"0", u"\r\n消費税処理区分の誤り", u"fZSyori"},
    {u"EditSyoHasu", u"9", u"\r\n端数入力の誤り", u"fZHasu"},
    {u"EditRou2", u"5++3", u"\r\n労務単価入力の誤り", u"fRoumu2"},
    // A price whose whole digits do not fit the six places is refused, never cut.
    {u"EditRou2", u"*10000", u"\r\n3000000 はフィールド '労務単価B' の有効な値ではありません",
     u"fRoumu2"},
};

TEST_F(EditorTest, RefusedTextsKeepTheFieldAndTheTypedText) {
    TFrmMis* w = NewEstimate({{u"fRoumu2"_s, u"300"_s}});
    for (const auto& c : kRefusals) {
        const QString field = QString::fromUtf16(c.field);
        // The value is taken before typing because most rows rely on the header's own defaults;
        // the check is that nothing changed, whatever the default is.
        const QString before = w->TblKen().FieldByName(field).AsString();
        // A new script for each row keeps the texts of earlier refusals out of the comparison.
        MessageScript script;
        EXPECT_FALSE(Type(w->Edit(QString::fromUtf16(c.edit)), QString::fromUtf16(c.typed)))
            << QString::fromUtf16(c.edit).toStdString();
        EXPECT_EQ(script.texts(), QStringList{QString::fromUtf16(c.message)})
            << QString::fromUtf16(c.edit).toStdString();
        EXPECT_EQ(w->TblKen().FieldByName(field).AsString(), before)
            << QString::fromUtf16(c.edit).toStdString();
        EXPECT_EQ(w->Edit(QString::fromUtf16(c.edit))->text(), QString::fromUtf16(c.typed))
            << QString::fromUtf16(c.edit).toStdString();
        // Selected, so that the next value typed takes its place.
        EXPECT_EQ(w->Edit(QString::fromUtf16(c.edit))->selectedText(), QString::fromUtf16(c.typed))
            << QString::fromUtf16(c.edit).toStdString();
        // Cancel drops the pending edit and Refresh puts the field's text back into the edit.
        // EditHasu and EditRou2 each come twice in the table, and their second row must start from
        // the stored value.
        w->TblKen().Cancel();
        w->Edit(QString::fromUtf16(c.edit))->Refresh();
    }
    // Cancel and Refresh do not clear errIX. The number belongs to EditRou2, the edit of the last
    // rows, so a row for another edit added at the end of the table can change it.
    EXPECT_EQ(w->errIX, 13);  // the refused labour price is still pending
}

TEST_F(EditorTest, EraYearIsStoredAsWesternYear) {
    // A new era table already holds the modern eras.
    db::Table& rki = dbm().TblRki;
    rki.Open();
    ASSERT_TRUE(rki.Locate(u"fMei2"_s, {u"R"_s}));
    // The offset is what is added to an era year: year 1 of 令和 is 2018 + 1 = 2019.
    EXPECT_EQ(rki.FieldByName(u"fSa1"_s).AsInteger(), 2018);
    rki.Close();
    // 1990 lies before the era chosen below: 1990 - 2018 = -28.
    TFrmMis* w = NewEstimate({{u"fYY2"_s, 1990}});
    db::Table& ken = w->TblKen();

    const int reiwa = w->CbGengo1->findText(u"令和"_s);
    // findText gives -1 for a missing entry and index 0 is the Western calendar, so the result has
    // to be above 0.
    ASSERT_GT(reiwa, 0);
    EXPECT_EQ(w->CbGengo1->currentIndex(), 0);  // fRekiKu "0": the Western calendar
    w->CbGengo1->setCurrentIndex(reiwa);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user, so
    // the test emits it itself.
    emit w->CbGengo1->activated(reiwa);
    EXPECT_EQ(ken.FieldByName(u"fWa2"_s).AsInteger(), 2018);
    EXPECT_EQ(ken.FieldByName(u"fRekiKu"_s).AsString(), u"R"_s);
    EXPECT_EQ(ken.FieldByName(u"fNengo2"_s).AsString(), u"令和"_s);
    // 1990 would be an era year below 1: the current year takes its place.
    EXPECT_EQ(ken.FieldByName(u"fYY2"_s).AsInteger(), QDate::currentDate().year());

    ASSERT_TRUE(Type(w->Edit(u"EditTeiYY"_s), u"5"_s));
    // The field stores 2018 + 5 = 2023, while its text takes the offset off again and shows the 5
    // that was typed.
    EXPECT_EQ(ken.FieldByName(u"fYY2"_s).AsInteger(), 2023);
    EXPECT_EQ(ken.FieldByName(u"fYY2"_s).Text(), u"5"_s);

    // An emptied year is stored as 0 and shown as an empty text, not as "0", and the era offset
    // goes back with it.
    ASSERT_TRUE(Type(w->Edit(u"EditTeiYY"_s), QString()));
    EXPECT_EQ(ken.FieldByName(u"fYY2"_s).AsInteger(), 0);
    EXPECT_EQ(ken.FieldByName(u"fWa2"_s).AsInteger(), 0);  // the settings' default offset
    EXPECT_EQ(ken.FieldByName(u"fYY2"_s).Text(), QString());
}

TEST_F(EditorTest, PrintTitleSwitchesStatusAndRefusesPaymentRows) {
    // No payment line is added to the details: the 1000 in the header's fNyukin is enough for the
    // refusal, and setting it to 0 further down lifts it.
    TFrmMis* w = NewEstimate({{u"fPHyo"_s, u"2"_s}, {u"fJyuKu"_s, u"4"_s}, {u"fNyukin"_s, 1000}});
    db::Table& ken = w->TblKen();
    {
        MessageScript script;
        EXPECT_FALSE(Type(w->Edit(u"EditInsHyoudai"_s), u"1"_s));
        EXPECT_EQ(
            script.texts(),
            QStringList{
                u"明細に入金行が入力されています。入金行を削除してから印刷表題を変更してください。"_s});
        EXPECT_EQ(ken.FieldByName(u"fPHyo"_s).AsString(), u"2"_s);
        ken.Cancel();
    }
    ken.Edit();
    ken.FieldByName(u"fNyukin"_s).SetAsFloat(0);
    ken.Post();
    {
        MessageScript script;
        script.answer(MsgResult::Cancel);  // keep the condition names
        // Declining to rename the conditions does not undo the switch. Print title, status,
        // heading and the state of BtSei still change together, with the status going from 4 to 1.
        ASSERT_TRUE(Type(w->Edit(u"EditInsHyoudai"_s), u"1"_s));
        EXPECT_EQ(script.texts(), QStringList{u"\r\n条件名を変更しますか？"_s});
        EXPECT_EQ(ken.FieldByName(u"fPHyo"_s).AsString(), u"1"_s);
        EXPECT_EQ(ken.FieldByName(u"fJyuKu"_s).AsString(), u"1"_s);
        EXPECT_EQ(ken.FieldByName(u"fHyodai"_s).AsString(), u"御見積書"_s);
        EXPECT_EQ(w->Display(u"EdHyodai2"_s)->text(), u"見積書"_s);
        EXPECT_EQ(w->Display(u"EditJMei"_s)->text(), u"未定"_s);
        EXPECT_FALSE(w->BtSei->isEnabled());
    }
    ken.Edit();
    // Status 2 is neither of the values the switch sets, so the 4 found below can come only from
    // changing the title to 2.
    ken.FieldByName(u"fJyuKu"_s).SetAsString(u"2"_s);
    {
        MessageScript script;
        script.answer(MsgResult::Cancel);
        ASSERT_TRUE(Type(w->Edit(u"EditInsHyoudai"_s), u"2"_s));
        EXPECT_EQ(ken.FieldByName(u"fJyuKu"_s).AsString(), u"4"_s);
        EXPECT_EQ(ken.FieldByName(u"fHyodai"_s).AsString(), u"御請求書"_s);
        EXPECT_TRUE(w->BtSei->isEnabled());
    }
}

TEST_F(EditorTest, NewCustomerCodeIsRegisteredWhenTheHeaderIsPosted) {
    TFrmMis* w = NewEstimate();
    MessageScript script;
    script.answer(MsgResult::Yes);
    // The Yes does not fix the customer's name yet: the name is typed afterwards, and the row
    // checked after Post must carry it.
    ASSERT_TRUE(Type(w->Edit(u"EditTeiCD"_s), u"12"_s));
    EXPECT_EQ(script.texts(), QStringList{u"提出先コードがありません！追加登録しますか？"_s});
    ASSERT_TRUE(Type(w->Edit(u"EditTeiSaki"_s), u"新規商事"_s));
    w->TblKen().Post();
    db::Table& tis = dbm().TblTis;
    tis.Open();
    ASSERT_TRUE(tis.FindKey({12}));
    EXPECT_EQ(tis.FieldByName(u"fTei1"_s).AsString(), u"新規商事"_s);
    EXPECT_EQ(w->TeiCDTag, 0);

    // A second window typing the known code gets the customer's fields.
    tis.Edit();
    // The table still stands on customer 12 after FindKey, so this edits the row just registered.
    tis.FieldByName(u"fHasu"_s).SetAsInteger(0);
    tis.Post();
    tis.Close();
    TFrmMis* w2 = NewEstimate();
    ASSERT_TRUE(Type(w2->Edit(u"EditTeiCD"_s), u"12"_s));
    EXPECT_EQ(w2->TblKen().FieldByName(u"fTei1"_s).AsString(), u"新規商事"_s);
    EXPECT_EQ(w2->TblKen().FieldByName(u"fHasu"_s).AsInteger(), 1);  // 0 is raised to 1
    // The script covers both windows, so a count of 1 shows that the known code raised no second
    // question.
    EXPECT_EQ(script.shown().size(), 1u);
}

TEST_F(EditorTest, MemoTitleIsCutTo16Bytes) {
    TFrmMis* w = NewEstimate();
    // Ten kana at two bytes each make 20 bytes; the first eight fill the 16 exactly.
    mHost.answerText = u"あいうえおかきくけこ"_s;
    w->SpTabMei->click();
    EXPECT_EQ(w->TabCtl1->tabText(0), u"あいうえおかきく"_s);
    EXPECT_EQ(mHost.prompts,
              QStringList{u"メモ欄1のタイトル名（漢字8文字以内）を入力して下さい"_s});
    mHost.answerText = u"ABCあいうえおかきく"_s;
    // Three letters and six kana make 3 + 6 x 2 = 15 bytes; a seventh kana would end at byte 17.
    w->SpTabMei->click();
    EXPECT_EQ(w->TabCtl1->tabText(0), u"ABCあいうえおか"_s);  // 15 bytes: the next would split
}

// ---- closing ----

struct CloseCase {
    const char* name;
    bool changed;
    // Has no effect in the unchanged case, which must close without asking.
    MsgResult answer;
    bool hasFile;    // fPass is a saved .tq9 file
    bool failWrite;  // the file writer fails
    bool closes;
};
// Yes alone does not close the window, the save has to succeed as well. Without a file in fPass it
// ends at the cancelled save dialog, and with one it depends on the writer.
const CloseCase kCloseCases[] = {
    {"unchanged", false, MsgResult::Yes, false, false, true},
    {"no", true, MsgResult::No, false, false, true},
    {"cancel", true, MsgResult::Cancel, false, false, false},
    {"yes, save dialog cancelled", true, MsgResult::Yes, false, false, false},
    {"yes, saved", true, MsgResult::Yes, true, false, true},
    {"yes, write failed", true, MsgResult::Yes, true, true, false},
};

TEST_F(EditorTest, CloseAsksAndKeepsTheWindowUnlessSavedOrDiscarded) {
    for (const auto& c : kCloseCases) {
        const QString file = QDir::current().absoluteFilePath(u"close.tq9"_s);
        WriteAll(file, "old");
        TFrmMis* w = NewEstimate({{u"fPass"_s, c.hasFile ? file : QString()}});
        // Copied before closing, since w may no longer exist when the rows are counted.
        const QString key = w->Name();
        if (c.changed) {
            ASSERT_TRUE(Type(w->Edit(u"EditTeiSaki"_s), u"変更"_s)) << c.name;
        }
        mFailWrite = c.failWrite;
        // QPointer turns null when the window is deleted, so it can be asked after close() where w
        // cannot.
        QPointer<TFrmMis> alive(w);
        MessageScript script;
        script.answer(c.answer);
        const bool closed = w->close();
        Flush();
        EXPECT_EQ(closed, c.closes) << c.name;
        EXPECT_EQ(alive.isNull(), c.closes) << c.name;
        EXPECT_EQ(HeaderRows(key), c.closes ? 0 : 1) << c.name;
        if (c.changed) {
            // value(0) gives an empty text if no question came, so that case fails as a mismatch.
            // The title stays 無題1 even in the rows where fPass names a file.
            EXPECT_EQ(script.texts().value(0), u"\r\n'無題1' は変更されています。保存しますか？"_s)
                << c.name;
        } else {
            EXPECT_TRUE(script.texts().isEmpty()) << c.name;
        }
        if (alive) {
            EXPECT_TRUE(alive->SaveFlg()) << c.name;  // the edits are still there
            EXPECT_EQ(alive->TblKen().FieldByName(u"fTei1"_s).AsString(), u"変更"_s) << c.name;
            // A window that stayed open is removed by hand, with its changed state cleared first.
            // Left alive, it would carry its key and FrmMis into the next row.
            alive->MarkSaved();
            delete alive.data();
        }
        mFailWrite = false;
        QFile::remove(file);
    }
    // Holds after windows that closed and after those deleted directly, so deletion itself has to
    // clear the pointer.
    EXPECT_EQ(FrmMis, nullptr);
}

TEST_F(EditorTest, ClosingTheLastWindowResetsTheMainWindow) {
    TFrmMis* a = NewEstimate();
    TFrmMis* b = NewEstimate();
    // Makes a current, so that closing b, which is not, has to leave FrmMis alone.
    a->FormActivate();
    ASSERT_TRUE(b->close());
    Flush();
    EXPECT_EQ(FrmMis, a);
    EXPECT_EQ(mHost.buttonsReset, 0);
    ASSERT_TRUE(a->close());
    Flush();
    EXPECT_EQ(FrmMis, nullptr);
    EXPECT_EQ(mHost.buttonsReset, 1);
}

}  // namespace qe::test

namespace qe::test {

TEST_F(EditorTest, CloseWithDifferingTotalsKeepsTheWindow) {
    // The check gives back the code of an item whose totals differ; the 7 returns in the message
    // below.
    misEngine().CheckGoukei = [](const QString&) { return 7; };
    TFrmMis* w = NewEstimate();
    ASSERT_TRUE(Type(w->Edit(u"EditTeiSaki"_s), u"変更"_s));
    MessageScript script;
    script.answer(MsgResult::Yes);
    EXPECT_FALSE(w->close());
    // Index 0 is the question about saving, answered with Yes; the complaint about the totals
    // follows it.
    EXPECT_EQ(
        script.texts().value(1),
        u"工事項目計（コード= 7）と明細の合計が違います。\r\n明細を修正するか再計算を行ってください。"_s);
    // The totals are checked before anything is written, so a refused save leaves the file as it
    // was.
    EXPECT_EQ(mWrites, 0);
    w->MarkSaved();
}

TEST_F(EditorTest, TreeShowsTheLinkLinesOfTheItems) {
    TFrmMis* w = NewEstimate({{u"fKMei"_s, u"本社改修"_s}});
    db::Table& mei = dbm().TblMei;
    mei.Open();
    struct Line {
        int kouNo, gyoNo;
        const char16_t* code;
        const char16_t* name;
    };
    // Code 5 on the root's line leads to item 5, whose own line leads to item 12, so the tree goes
    // two levels down. The line with code 1001 is no link and must give no node, which is why the
    // root has one child.
    for (const Line& l :
         {Line{0, 1, u"5", u"基礎工事"}, Line{0, 2, u"1001", u"資材"}, Line{5, 1, u"12", u""}}) {
        mei.Append();
        mei.FieldByName(u"fMisNo"_s).SetAsString(w->Name());
        mei.FieldByName(u"fKouNo"_s).SetAsInteger(l.kouNo);
        mei.FieldByName(u"fGyoNo"_s).SetAsInteger(l.gyoNo);
        mei.FieldByName(u"fHinCD"_s).SetAsString(QString::fromUtf16(l.code));
        mei.FieldByName(u"fMei"_s).SetAsString(QString::fromUtf16(l.name));
        mei.Post();
    }
    mei.Close();
    w->BuildTree();
    ASSERT_EQ(w->Tree1->topLevelItemCount(), 1);
    QTreeWidgetItem* root = w->Tree1->topLevelItem(0);
    EXPECT_EQ(root->text(0), u"本社改修"_s);
    ASSERT_EQ(root->childCount(), 1);
    // The code is filled up to three characters and one more blank comes before the name. Item 12
    // has no name, so only its single filling blank remains.
    EXPECT_EQ(root->child(0)->text(0), u"5   基礎工事"_s);
    ASSERT_EQ(root->child(0)->childCount(), 1);
    EXPECT_EQ(root->child(0)->child(0)->text(0), u"12 "_s);
}

}  // namespace qe::test

namespace qe::test {

// Tab walks the cover's edits past the group code and name, which are only shown.
TEST_F(EditorTest, TabOnTheCoverPassesTheShownGroupFieldsBy) {
    TFrmMis* w = NewEstimate();
    QWidget* start = w->Edit(u"EditTeiCD"_s);
    ASSERT_NE(start, nullptr);
    const QWidget* shown[] = {w->Edit(u"EdGrpCD"_s), w->Edit(u"EdGrpMei"_s)};
    int visited = 0;
    // The focus chain is a ring, so the walk ends when it comes back to its start.
    for (QWidget* at = start->nextInFocusChain(); at != start; at = at->nextInFocusChain()) {
        // The chain also holds widgets that Tab does not stop at.
        if (!(at->focusPolicy() & Qt::TabFocus)) continue;
        ++visited;
        for (const QWidget* s : shown) EXPECT_NE(at, s) << at->objectName().toStdString();
    }
    // Without this the test would pass on a chain in which Tab stops nowhere.
    EXPECT_GT(visited, 10);
}

}  // namespace qe::test
