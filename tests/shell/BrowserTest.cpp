// The estimate browser on folders of estimate files written here: the scan and its pages,
// links and unreadable files, marks, opening, the list commands, the filter dialog and the
// column chooser.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "data/QETbl.h"
#include "db/Table.h"
#include "lists/QEPg7.h"
#include "platform/CodePage.h"
#include "shell/DirIni.h"
#include "shell/DirSel4.h"
#include "shell/DirSelB.h"
#include "store/Qeio8Records.h"
#include "support/DataModuleFixture.h"
#include "support/MessageScript.h"
#include "support/Unprivileged.h"
#include "support/UserKeys.h"
#include "widgets/Choosers.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Est {
    QString kMei = u"見本ビル改修工事"_s;
    QString tei1 = u"株式会社　見本建設"_s, tei2 = u"工事部"_s;
    int yy2 = 2024, mm2 = 5, dd2 = 3;
    int teiCD = 12;
    double kin = 10000;
};

QByteArray tq9(const Est& e) {
    Header1Rec h1;
    h1.fMisNo2 = u"M-1"_s;
    h1.fYY2 = int16_t(e.yy2);
    h1.fWa2 = 2018;
    h1.fMM2 = int8_t(e.mm2);
    h1.fDD2 = int8_t(e.dd2);
    h1.fTeiCD = int16_t(e.teiCD);
    h1.fTei1 = e.tei1;
    h1.fTei2 = e.tei2;
    h1.fKMei = e.kMei;
    h1.fPHyo = 1;
    Header2Rec h2;
    h2.fJyuKu = 2;
    h2.fZSyori = 2;  // tax rows in the lines: the total is fKin
    HeaderTotalsRec t;
    t.fKin = e.kin;
    t.fGenka = e.kin / 2;
    t.FormatVersion = 900;
    QByteArray out;
    AppendRecord(out, h1);
    AppendRecord(out, h2);
    AppendRecord(out, t);
    return out;
}

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class Browser : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        ASSERT_TRUE(mDir.isValid());
        // Readable by the ordinary user the permission tests switch to.
        ::chmod(QFile::encodeName(mDir.path()).constData(), 0755);
    }
    QString path(const QString& name) const { return mDir.filePath(name); }
    std::unique_ptr<TFrmHyo4> open(int maxCnt = 0, bool backup = false) {
        auto b = std::make_unique<TFrmHyo4>();
        b->RootPath = mDir.path();
        b->maxCnt = maxCnt;
        b->BackUpFlg = backup;
        b->WMStartScan();
        return b;
    }
    static QStringList names(const TFrmHyo4& b) {
        QStringList out;
        for (int row = 1; row <= b.List.allFileCnt(); ++row)
            out << b.GetCellByLogical(hcFileName, row);
        return out;
    }

    QTemporaryDir mDir;
};

TEST_F(Browser, PagesOf100GiveThreePagesFor250FilesWithTheirButtons) {
    for (int i = 0; i < 250; ++i) write(path(u"e%1.tq9"_s.arg(i, 3, 10, QChar(u'0'))), tq9({}));
    for (int i = 0; i < 10; ++i) write(path(u"other%1.txt"_s.arg(i)), "x");
    auto b = open(100);
    struct Page {
        int rows;
        bool next, prev;
        QString first;
    };
    const Page first{100, true, false, u"e000.tq9"_s}, second{100, true, true, u"e100.tq9"_s},
        third{50, false, true, u"e200.tq9"_s};
    auto check = [&](const Page& p, const char* step) {
        EXPECT_EQ(b->List.allFileCnt(), p.rows) << step;
        EXPECT_EQ(b->btnPlay->isEnabled(), p.next) << step;
        EXPECT_EQ(b->btnEnd->isEnabled(), p.prev) << step;
        EXPECT_EQ(names(*b).value(0), p.first) << step;
    };
    check(first, "first");
    EXPECT_EQ(b->Panel1->text(), u"全ファイル数＝260 : 対象ファイル数＝100"_s);
    EXPECT_TRUE(b->Panel0->text().contains(u"１回の読込件数最大100件"_s));
    b->btnPlay->click();
    check(second, "second");
    b->btnPlay->click();
    check(third, "third");
    EXPECT_EQ(b->Panel1->text(), u"全ファイル数＝260 : 対象ファイル数＝50"_s);
    b->btnEnd->click();
    check(second, "back to the second");
    EXPECT_EQ(names(*b).value(99), u"e199.tq9"_s);
    b->btnEnd->click();
    check(first, "back to the first");
}

TEST_F(Browser, ALinkLoopEndsAndEachFileIsListedOnce) {
    write(path(u"a.tq9"_s), tq9({}));
    write(path(u"sub/b.tq9"_s), tq9({}));
    write(path(u"sub/deeper/c.tq9"_s), tq9({}));
    ASSERT_TRUE(QFile::link(mDir.path(), path(u"sub/deeper/loop"_s)));
    ASSERT_TRUE(QFile::link(path(u"sub"_s), path(u"sub2"_s)));
    auto b = open();
    b->CbSubFld->setChecked(true);
    b->CbSubFldClick();
    EXPECT_EQ(names(*b), (QStringList{u"a.tq9"_s, u"b.tq9"_s, u"c.tq9"_s}));
    EXPECT_EQ(b->GetCellByLogical(hcFolder, 3), path(u"sub/deeper"_s));
}

TEST_F(Browser, AnUnreadableFileIsListedDamagedAndTheFilesAfterItFollow) {
    write(path(u"a.tq9"_s), tq9({}));
    write(path(u"b.tq9"_s), tq9({}));
    write(path(u"c.tq9"_s), tq9({}));
    ::chmod(QFile::encodeName(path(u"b.tq9"_s)).constData(), 0);
    auto b = open();
    {
        Unprivileged user;
        if (!user.ok()) GTEST_SKIP() << "cannot drop the rights of root";
        b->DisplayQEFiles2();
    }
    ASSERT_EQ(names(*b), (QStringList{u"a.tq9"_s, u"b.tq9"_s, u"c.tq9"_s}));
    EXPECT_EQ(b->GetCellByLogical(hcDamaged, 1), QString());
    EXPECT_EQ(b->GetCellByLogical(hcDamaged, 2), u"1"_s);
    EXPECT_EQ(b->GetCellByLogical(hcDamaged, 3), QString());
    EXPECT_EQ(b->GetCellByLogical(hcKMei, 3), u"見本ビル改修工事"_s);
}

TEST_F(Browser, CtrlThenShiftInTheNumberColumnMarksTheRange) {
    for (int i = 1; i <= 9; ++i) write(path(u"e%1.tq9"_s.arg(i)), tq9({}));
    auto b = open();
    b->resize(900, 600);
    b->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.get()));
    auto click = [&](int row, int col, Qt::KeyboardModifiers keys) {
        const QRect r = b->StrGrd1->visualRect(b->List.index(row - 1, col));
        QTest::mouseClick(b->StrGrd1->viewport(), Qt::LeftButton, keys, r.center());
    };
    click(2, 0, Qt::ControlModifier);
    click(5, 0, Qt::ControlModifier);
    click(8, 0, Qt::ShiftModifier);
    EXPECT_EQ(b->MarkedRows(), (std::vector<int>{2, 5, 6, 7, 8}));
    EXPECT_EQ(b->CurrentRow(), 8);
    click(3, 0, Qt::NoModifier);
    EXPECT_EQ(b->MarkedRows(), (std::vector<int>{3}));
    click(4, 2, Qt::NoModifier);
    EXPECT_TRUE(b->MarkedRows().empty());
}

TEST_F(Browser, OpeningADamagedRowOnlyWarns) {
    write(path(u"a.tq9"_s), QByteArray(100, 'x'));
    auto b = open();
    bool accepted = false;
    QObject::connect(b.get(), &QDialog::accepted, [&] { accepted = true; });
    MessageScript script;
    b->btnOpenClick();
    EXPECT_EQ(script.texts(), QStringList{u"この見積書は破損している可能性があります。"_s});
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(QFile::exists(b->Settings().historyPath()));
}

TEST_F(Browser, OpeningAGoodRowAcceptsAndRemembersTheFolder) {
    write(path(u"a.tq9"_s), tq9({}));
    auto b = open();
    bool accepted = false;
    QObject::connect(b.get(), &QDialog::accepted, [&] { accepted = true; });
    b->btnOpenClick();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(b->GetSelectedFullPath(), path(u"a.tq9"_s));
    EXPECT_EQ(b->Settings().FolderHistory(), QStringList{mDir.path()});
}

TEST_F(Browser, AMissingStartFolderShowsItsMessageAndTheComboScansAnother) {
    write(path(u"a.tq9"_s), tq9({}));
    auto b = std::make_unique<TFrmHyo4>();
    b->RootPath = path(u"nowhere"_s);
    b->WMStartScan();
    EXPECT_EQ(b->Panel0->text(), u"フォルダが存在しません。フォルダを選択してください。"_s);
    EXPECT_EQ(b->List.allFileCnt(), 0);
    EXPECT_FALSE(b->btnOpen->isEnabled());
    b->eFldName->setEditText(mDir.path());
    b->eFldNameClick();
    EXPECT_EQ(names(*b), QStringList{u"a.tq9"_s});
    MessageScript script;
    b->eFldName->setEditText(path(u"gone"_s));
    b->eFldNameClick();
    EXPECT_EQ(script.texts(),
              QStringList{u"指定されたフォルダが見つかりません。\r\n"_s + path(u"gone"_s)});
    EXPECT_EQ(b->eFldName->currentText(), mDir.path() + u"/"_s);
}

TEST_F(Browser, EnterInTheFolderBoxScansThatFolderAndOpensNothing) {
    write(path(u"a.tq9"_s), tq9({}));
    write(path(u"sub/b.tq9"_s), tq9({}));
    auto b = open();
    bool accepted = false;
    QObject::connect(b.get(), &QDialog::accepted, [&] { accepted = true; });
    b->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.get()));
    ASSERT_TRUE(clickKeyboardInto(b->eFldName->lineEdit()));
    typeKey(b->eFldName, Qt::Key_A, Qt::ControlModifier);
    typeText(b->eFldName, path(u"sub"_s));
    typeKey(b->eFldName, Qt::Key_Return);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->RootPath, path(u"sub/"_s));
    EXPECT_EQ(names(*b), QStringList{u"b.tq9"_s});
}

// A message box takes the keyboard from the folder box while it is up, as on a screen: the
// box's end of editing must not say the same again under it.
TEST_F(Browser, AMissingFolderTypedIntoTheFolderBoxIsSaidOnce) {
    write(path(u"a.tq9"_s), tq9({}));
    auto b = open();
    b->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.get()));
    ASSERT_TRUE(clickKeyboardInto(b->eFldName->lineEdit()));
    QStringList said;
    QWidget box;
    const MessagePresenter before = setMessagePresenter([&](MsgKind, const QString& t, MsgButtons) {
        said << t;
        box.show();
        box.activateWindow();
        box.setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &box; }));
        box.hide();
        return MsgResult::Ok;
    });
    typeKey(b->eFldName, Qt::Key_A, Qt::ControlModifier);
    typeText(b->eFldName, path(u"gone"_s));
    typeKey(b->eFldName, Qt::Key_Return);
    QApplication::processEvents();
    setMessagePresenter(before);
    EXPECT_EQ(said, QStringList{u"指定されたフォルダが見つかりません。\r\n"_s + path(u"gone"_s)});
    EXPECT_EQ(b->eFldName->currentText(), mDir.path() + u"/"_s);
}

TEST_F(Browser, TheCsvListHoldsTheShownColumnsQuotedWhereNeeded) {
    Est quoted;
    quoted.kMei = u"A\"B"_s;
    quoted.kin = 1000;
    Est plain;
    plain.kMei = u"見本工事"_s;
    plain.kin = 9;
    write(path(u"a.tq9"_s), tq9(quoted));
    write(path(u"b.tq9"_s), tq9(plain));
    auto b = open();
    HyoColumnLayout& L = b->List.layout;
    L.HyoColVisible.fill(false);
    L.HyoColVisible[hcFileName] = L.HyoColVisible[hcKMei] = L.HyoColVisible[hcTotal] = true;
    b->List.ApplyColumnLayout();
    const QString out = path(u"見積一覧.csv"_s);
    QString proposed;
    choosers().saveFile = [&](const FileQuestion& q) {
        proposed = q.proposed;
        return out;
    };
    MessageScript script;
    b->BtExpCsvClick();
    EXPECT_EQ(proposed, u"見積一覧.csv"_s);
    EXPECT_EQ(script.texts(), QStringList{u"処理終了"_s});
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray expected = toCp932(
        u"No,ファイル名,工 事 名,合計金額\r\n1,a.tq9,\"A\"\"B\",\"1,000\"\r\n2,b.tq9,見本工事,9\r\n"_s);
    EXPECT_EQ(f.readAll(), expected);
}

TEST_F(Browser, DeleteMovesTheFileToTheTrashAndAFailedDeleteSaysSoAndKeepsTheRow) {
    write(path(u"a.tq9"_s), tq9({}));
    write(path(u"b.tq9"_s), tq9({}));
    auto b = open();
    MessageScript script;
    script.answer(MsgResult::No).answer(MsgResult::Yes);
    b->SetCurrentRow(1);
    b->BtnDeleteClick();  // No
    EXPECT_EQ(b->List.allFileCnt(), 2);
    b->BtnDeleteClick();  // Yes
    EXPECT_EQ(script.texts(), (QStringList{u"\r\nファイル 'a.tq9' を削除しますか？"_s,
                                           u"\r\nファイル 'a.tq9' を削除しますか？"_s}));
    EXPECT_FALSE(QFile::exists(path(u"a.tq9"_s)));
    EXPECT_EQ(names(*b), QStringList{u"b.tq9"_s});

    script.clear();
    script.answer(MsgResult::Yes);
    b->SetCurrentRow(1);
    {
        Unprivileged user;
        if (!user.ok()) GTEST_SKIP() << "cannot drop the rights of root";
        // The folder is root's when the test runs as root; the user's own, made unwritable,
        // otherwise.
        ::chmod(QFile::encodeName(mDir.path()).constData(), 0555);
        b->BtnDeleteClick();
    }
    ::chmod(QFile::encodeName(mDir.path()).constData(), 0755);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].kind, MsgKind::Error);
    EXPECT_EQ(
        script.shown()[1].text,
        u"ファイル \"%1\" を削除できません。アクセスが拒否されました。"_s.arg(path(u"b.tq9"_s)));
    EXPECT_TRUE(QFile::exists(path(u"b.tq9"_s)));
    EXPECT_EQ(names(*b), QStringList{u"b.tq9"_s});
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + u"/Trash/"_s;
    EXPECT_FALSE(QFileInfo::exists(trash + u"files/b.tq9"_s));
    EXPECT_FALSE(QFileInfo::exists(trash + u"info/b.tq9.trashinfo"_s));
}

TEST_F(Browser, DeletingTheOnlyFileLeavesAnEmptyList) {
    write(path(u"a.tq9"_s), tq9({}));
    auto b = open();
    MessageScript script;
    script.answer(MsgResult::Yes);
    b->BtnDeleteClick();
    EXPECT_EQ(b->List.allFileCnt(), 0);
    EXPECT_EQ(b->RowCount(), 2);
    EXPECT_FALSE(b->btnOpen->isEnabled());
}

TEST_F(Browser, ThePrintButtonOffersTheEstimateListOfTheListedFiles) {
    write(path(u"a.tq9"_s), tq9({}));
    auto b = open();
    ASSERT_TRUE(b->btnPrt->isEnabled());
    QString title;
    choosers().runModal = AnswerDialogs<TFrmPg7>([&](TFrmPg7& d) {
        title = d.windowTitle();
        return 0;
    });
    b->btnPrt->click();
    EXPECT_EQ(title, u"件名一覧表　印刷"_s);
    MessageScript script;
    script.answer(MsgResult::Yes);
    b->BtnDeleteClick();
    EXPECT_FALSE(b->btnPrt->isEnabled());
}

TEST_F(Browser, TheSearchesKeepMatchingRowsAndNameThemInTheStatus) {
    Est upper, other, spanning;
    upper.kMei = u"ABCビル"_s;
    other.kMei = u"倉庫"_s;
    spanning.tei1 = u"山田建"_s;
    spanning.tei2 = u"設工業"_s;
    write(path(u"a.tq9"_s), tq9(upper));
    write(path(u"b.tq9"_s), tq9(other));
    write(path(u"c.tq9"_s), tq9(spanning));
    auto b = open();
    QString answer = u"abc"_s;
    choosers().inputText = [&](QWidget*, const QString&, const QString&, QString& text) {
        text = answer;
        return true;
    };
    b->Button1Click();
    EXPECT_EQ(names(*b), QStringList{u"a.tq9"_s});
    EXPECT_TRUE(b->Panel0->text().startsWith(u"（工事名：abc）"_s))
        << b->Panel0->text().toStdString();
    EXPECT_TRUE(b->Panel1->text().endsWith(u" : 検索結果＝1"_s));
    EXPECT_TRUE(b->StHyoji1->isVisibleTo(b.get()));

    b->DisplayQEFiles2();
    EXPECT_EQ(b->List.allFileCnt(), 3);
    EXPECT_FALSE(b->Panel0->text().contains(u"工事名"_s));
    answer = u"田建設"_s;  // the end of the first line and the start of the second
    b->Button2Click();
    EXPECT_EQ(names(*b), QStringList{u"c.tq9"_s});
    EXPECT_TRUE(b->gKMei.isEmpty());
}

TEST_F(Browser, TheBackupListShowsOnlyBackupCopiesAndNeverSavesItsSettings) {
    write(path(u"~=見積 0101_120000.tq9"_s), tq9({}));
    write(path(u"a.tq9"_s), tq9({}));
    write(path(u"~=old.tq8"_s), tq9({}));
    auto b = open(0, true);
    EXPECT_EQ(names(*b), QStringList{u"~=見積 0101_120000.tq9"_s});
    b->GridMouseUp(Qt::LeftButton);
    b->reject();
    EXPECT_FALSE(QFile::exists(b->Settings().settingsPath()));
}

TEST_F(Browser, TheNormalListSavesItsSettingsOnClose) {
    write(path(u"a.tq9"_s), tq9({}));
    auto b = open();
    b->reject();
    EXPECT_TRUE(QFile::exists(b->Settings().settingsPath()));
}

TEST_F(Browser, TheFilterByDateListsOnlyFilesOfTheRange) {
    Est may, june;
    june.mm2 = 6;
    write(path(u"may.tq9"_s), tq9(may));
    write(path(u"june.tq9"_s), tq9(june));
    auto b = open();
    choosers().runModal = AnswerDialogs<TFrmSibo>([](TFrmSibo& d) {
        d.eStrYY->setText(u"2024"_s);
        d.eStrMM->setText(u"6"_s);
        d.eEndYY->setText(u"2024"_s);
        d.eEndMM->setText(u"6"_s);
        return d.Button1Click() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    b->btnKenClick();
    EXPECT_EQ(b->List.filter.gStrYMD, 20240600);
    EXPECT_EQ(b->List.filter.gEndYMD, 20240631);
    EXPECT_EQ(names(*b), QStringList{u"june.tq9"_s});
    EXPECT_TRUE(b->Panel0->text().startsWith(u"（提出日：2024/6/0～2024 /6/31） "_s))
        << b->Panel0->text().toStdString();
    b->btnClearClick();
    EXPECT_EQ(b->List.allFileCnt(), 2);
    EXPECT_EQ(b->Panel0->text(), u"全て表示"_s);
}

TEST_F(Browser, TitleClicksSortUpThenDownAndNameTheSort) {
    Est small, large;
    small.kin = 9;
    large.kin = 10000;
    write(path(u"a.tq9"_s), tq9(large));
    write(path(u"b.tq9"_s), tq9(small));
    auto b = open();
    EXPECT_EQ(b->lbSort->text(), u"ファイル名順"_s);
    const int total = b->List.LogToGrid(hcTotal);
    b->TitleClick(total);
    EXPECT_EQ(b->lbSort->text(), u"合計金額順"_s);
    EXPECT_EQ(names(*b), (QStringList{u"b.tq9"_s, u"a.tq9"_s}));
    b->TitleClick(total);
    EXPECT_EQ(names(*b), (QStringList{u"a.tq9"_s, u"b.tq9"_s}));
    b->DisplayQEFiles2();  // a new scan keeps the sort and its direction
    EXPECT_EQ(names(*b), (QStringList{u"a.tq9"_s, u"b.tq9"_s}));
}

TEST_F(Browser, TheTreeTurnsSubFoldersOffAndAFolderChosenInItIsListed) {
    write(path(u"a.tq9"_s), tq9({}));
    write(path(u"sub/b.tq9"_s), tq9({}));
    auto b = open();
    b->CbSubFld->setChecked(true);
    b->CbSubFldClick();
    EXPECT_EQ(b->List.allFileCnt(), 2);
    b->ToolButtonTreeClick(true);
    EXPECT_FALSE(b->CbSubFld->isChecked());
    EXPECT_FALSE(b->CbSubFld->isEnabled());
    EXPECT_EQ(b->ShellTreeView1->SelectedFolder(), mDir.path());
    EXPECT_EQ(names(*b), QStringList{u"a.tq9"_s});
    ASSERT_TRUE(b->ShellTreeView1->MoveTo(path(u"sub"_s)));  // as a click in the tree
    EXPECT_EQ(b->RootPath, path(u"sub/"_s));
    EXPECT_EQ(names(*b), QStringList{u"b.tq9"_s});
    b->ToolButtonTreeClick(false);
    EXPECT_TRUE(b->CbSubFld->isEnabled());
    EXPECT_FALSE(b->CbSubFld->isChecked());
}

TEST_F(Browser, AllFileKindsClearedListNothing) {
    write(path(u"a.tq9"_s), tq9({}));
    write(path(u"b.tq8"_s), tq9({}));
    auto b = open();
    choosers().runModal = AnswerDialogs<TFrmSibo>([](TFrmSibo& d) {
        d.CbV5->setChecked(false);
        d.CbV4->setChecked(false);
        d.CbV3->setChecked(false);
        return d.Button1Click() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    b->btnKenClick();
    EXPECT_EQ(b->List.allFileCnt(), 0);
    EXPECT_EQ(b->Panel0->text(), u"全て表示"_s);
    EXPECT_FALSE(b->StHyoji1->isVisibleTo(b.get()));
}

// ---- the filter dialog

class FilterDialog : public DataModuleTest {
  protected:
    HyoFilter filter;
};

TEST_F(FilterDialog, DateEntriesAreCheckedInOrder) {
    struct Case {
        const char16_t *sy, *sm, *sd, *ey, *em, *ed;
        const char16_t* message;
    };
    const Case cases[] = {
        {u"", u"5", u"", u"", u"", u"", u"\r\n開始年を入力してください。"},
        {u"2024", u"13", u"", u"2024", u"", u"", u"\r\n０から１２の値で入力してください。"},
        {u"2024", u"1", u"32", u"2024", u"", u"", u"\r\n０から３１の値で入力してください。"},
        {u"2024", u"", u"", u"", u"3", u"", u"\r\n終了年を入力してください。"},
        {u"2024", u"5", u"1", u"2024", u"4", u"30", u"\r\n開始日付が終了日付より大きい。"},
        {u"2024", u"5", u"1", u"", u"", u"", u"\r\n開始日付が終了日付より大きい。"},
        {u"", u"", u"", u"2024", u"4", u"30", u"\r\n開始日付を入力してください。"},
    };
    for (const Case& c : cases) {
        TFrmSibo d(filter);
        d.eStrYY->setText(QString::fromUtf16(c.sy));
        d.eStrMM->setText(QString::fromUtf16(c.sm));
        d.eStrDD->setText(QString::fromUtf16(c.sd));
        d.eEndYY->setText(QString::fromUtf16(c.ey));
        d.eEndMM->setText(QString::fromUtf16(c.em));
        d.eEndDD->setText(QString::fromUtf16(c.ed));
        MessageScript script;
        EXPECT_FALSE(d.Button1Click());
        EXPECT_EQ(script.texts(), QStringList{QString::fromUtf16(c.message)})
            << QString::fromUtf16(c.message).toStdString();
        EXPECT_EQ(filter.gStrYMD, 0);
    }
}

TEST_F(FilterDialog, AWholeYearAndThePreviousMonthInJanuary) {
    {
        TFrmSibo d(filter);
        d.eStrYY->setText(u"2024"_s);
        d.eEndYY->setText(u"2024"_s);
        ASSERT_TRUE(d.Button1Click());
        EXPECT_EQ(filter.gStrYMD, 20240000);
        EXPECT_EQ(filter.gEndYMD, 20241231);
    }
    choosers().today = [] { return QDate(2025, 1, 15); };
    TFrmSibo d(filter);
    EXPECT_EQ(d.eStrYY->text(), u"2024"_s);  // the filter as it stands
    d.BtZenClick();
    ASSERT_TRUE(d.Button1Click());
    EXPECT_EQ(filter.gStrYMD, 20241201);
    EXPECT_EQ(filter.gEndYMD, 20241231);
    TFrmSibo d2(filter);
    d2.BtKonClick();
    ASSERT_TRUE(d2.Button1Click());
    EXPECT_EQ(filter.gStrYMD, 20250101);
    EXPECT_EQ(filter.gEndYMD, 20250131);
}

TEST_F(FilterDialog, AnUnknownCustomerCannotBeLeftButCancelStillCloses) {
    db::Table tis(FrmDbm->DbTbl, u"M8TIS.DB"_s);
    tis.Open();
    tis.Append();
    tis.FieldByName(u"fTeiCD"_s).SetAsInteger(7);
    tis.FieldByName(u"fTei1"_s).SetAsString(u"見本商事"_s);
    tis.Post();
    tis.Close();

    TFrmSibo d(filter);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.eTeiCD->setFocus();
    QTest::keyClicks(d.eTeiCD, u"12a3"_s);  // the letter is dropped
    EXPECT_EQ(d.eTeiCD->text(), u"123"_s);
    MessageScript script;
    d.eTanCD->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(script.texts(), QStringList{u"\r\n提出先コード 123 が見つかりません。"_s});
    EXPECT_EQ(QApplication::focusWidget(), d.eTeiCD);
    EXPECT_TRUE(d.lTisMei->text().isEmpty());

    d.Button2->setFocus(Qt::MouseFocusReason);
    d.Button2->click();
    EXPECT_EQ(d.result(), int(QDialog::Rejected));
    EXPECT_EQ(script.texts().size(), 1);
    EXPECT_EQ(filter.gTeiCD, 0);

    TFrmSibo d2(filter);
    d2.eTeiCD->setText(u"7"_s);
    ASSERT_TRUE(d2.EditExit(d2.eTeiCD));
    EXPECT_EQ(d2.lTisMei->text(), u"見本商事"_s);
    ASSERT_TRUE(d2.Button1Click());
    EXPECT_EQ(filter.gTeiCD, 7);
}

TEST_F(FilterDialog, EscAndClosingGetPastAFieldThatRefusesToBeLeft) {
    for (int way = 0; way < 2; ++way) {
        TFrmSibo d(filter);
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.eStrMM->setFocus();
        d.eStrMM->setText(u"13"_s);
        MessageScript script;
        d.eStrDD->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(script.texts(), QStringList{u"\r\n１から１２の値で入力してください。"_s});
        if (way == 0) {
            // Where the keyboard is: the refused field took it back.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == d.eStrMM; }));
            pressKey(Qt::Key_Escape);
        } else
            d.close();
        EXPECT_FALSE(d.isVisible()) << way;
        EXPECT_EQ(d.result(), int(QDialog::Rejected)) << way;
        EXPECT_EQ(script.texts().size(), 1) << way;
    }
}

TEST_F(FilterDialog, AGridRowFillsTheCodeUnlessItsCodeIsTooLongForTheEdit) {
    db::Table tis(FrmDbm->DbTbl, u"M8TIS.DB"_s);
    tis.Open();
    for (int code : {7, 50000}) {
        tis.Append();
        tis.FieldByName(u"fTeiCD"_s).SetAsInteger(code);
        tis.FieldByName(u"fTei1"_s).SetAsString(u"見本%1"_s.arg(code));
        tis.Post();
    }
    tis.Close();
    TFrmSibo d(filter);
    d.dbTis->setCurrentIndex(d.dbTis->model()->index(1, 0));
    EXPECT_TRUE(d.eTeiCD->text().isEmpty());
    d.dbTis->setCurrentIndex(d.dbTis->model()->index(0, 1));
    EXPECT_EQ(d.eTeiCD->text(), u"7"_s);
    EXPECT_EQ(d.lTisMei->text(), u"見本7"_s);
}

TEST_F(FilterDialog, MonthAndDayEditsRefuseValuesOutOfRangeWhenLeft) {
    TFrmSibo d(filter);
    MessageScript script;
    d.eStrMM->setText(u"13"_s);
    EXPECT_FALSE(d.EditExit(d.eStrMM));
    d.eEndDD->setText(u"32"_s);
    EXPECT_FALSE(d.EditExit(d.eEndDD));
    d.eEndDD->setText(u"31"_s);
    EXPECT_TRUE(d.EditExit(d.eEndDD));
    EXPECT_EQ(script.texts(), (QStringList{u"\r\n１から１２の値で入力してください。"_s,
                                           u"\r\n１から３１の値で入力してください。"_s}));
}

TEST_F(FilterDialog, TheOwnCompanyCodeTakesFourCharactersAndRefusesText) {
    TFrmSibo d(filter);
    QTest::keyClicks(d.eSyaCD, u"12345"_s);
    EXPECT_EQ(d.eSyaCD->text(), u"1234"_s);
    d.eSyaCD->setText(u"ab"_s);
    MessageScript script;
    EXPECT_FALSE(d.Button1Click());
    EXPECT_EQ(script.texts(), QStringList{u"\r\n'ab' は整数ではありません"_s});
}

// ---- the column chooser

class ColumnChooser : public ::testing::Test {
  protected:
    void SetUp() override { SetDefaultColumnLayout(layout); }
    void TearDown() override { resetChoosers(); }
    bool run(std::function<int(TFrmHyoIni&)> f) {
        choosers().runModal = AnswerDialogs<TFrmHyoIni>(std::move(f));
        return TFrmHyoIni::Execute(nullptr, layout.HyoColVisible, layout.HyoColWidth,
                                   layout.HyoColOrder);
    }
    static QStringList shown(const TFrmHyoIni& d) {
        QStringList out;
        for (int i = 0; i < d.LDis1->count(); ++i) out << d.LDis1->item(i)->text();
        return out;
    }
    HyoColumnLayout layout;
};

TEST_F(ColumnChooser, TheFileNameStaysWhenEveryOtherColumnIsRemoved) {
    ASSERT_TRUE(run([](TFrmHyoIni& d) {
        while (d.LDis1->count() > 1) {
            d.LDis1->setCurrentRow(d.LDis1->count() - 1);
            d.BtnOutClick();
        }
        d.LDis1->setCurrentRow(0);
        d.UpdateButtons();
        EXPECT_FALSE(d.BtnOut->isEnabled());
        d.BtnOutClick();
        d.ConfirmLayout();
        return int(QDialog::Accepted);
    }));
    for (int k = 1; k <= kHyoColCount; ++k)
        EXPECT_EQ(layout.HyoColVisible[k], k == hcFileName) << k;
    EXPECT_EQ(layout.HyoColOrder[hcFileName], 1);
}

TEST_F(ColumnChooser, SharedPositionsListInLogicalOrderAndConfirmConsecutively) {
    layout.HyoColVisible.fill(false);
    layout.HyoColOrder.fill(0);
    layout.HyoColVisible[hcFileName] = layout.HyoColVisible[hcKMei] =
        layout.HyoColVisible[hcMisNo] = true;
    layout.HyoColOrder[hcFileName] = 1;
    layout.HyoColOrder[hcKMei] = 3;
    layout.HyoColOrder[hcMisNo] = 3;
    ASSERT_TRUE(run([](TFrmHyoIni& d) {
        EXPECT_EQ(shown(d), (QStringList{u"ファイル名"_s, u"見積No."_s, u"工事名"_s}));
        d.MoveShown(2, 0);  // a drag of 工事名 onto the first
        EXPECT_EQ(shown(d), (QStringList{u"工事名"_s, u"ファイル名"_s, u"見積No."_s}));
        d.ConfirmLayout();
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(layout.HyoColOrder[hcKMei], 1);
    EXPECT_EQ(layout.HyoColOrder[hcFileName], 2);
    EXPECT_EQ(layout.HyoColOrder[hcMisNo], 3);
}

TEST_F(ColumnChooser, WidthsOutsideOneTo2000AreIgnored) {
    ASSERT_TRUE(run([](TFrmHyoIni& d) {
        d.LSrc1->setCurrentRow(hcKMei - 1);
        d.ListClick();
        EXPECT_EQ(d.eHaba->text(), u"210"_s);
        for (const char16_t* typed : {u"0", u"abc", u"2001", u"65536", u"-5"}) {
            d.eHaba->setText(QString::fromUtf16(typed));
            d.eHabaExit();
            EXPECT_EQ(d.FWidth[hcKMei], 210) << QString::fromUtf16(typed).toStdString();
        }
        d.eHaba->setText(u"2000"_s);
        d.ConfirmLayout();
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(layout.HyoColWidth[hcKMei], 2000);
}

TEST_F(ColumnChooser, CancelAfterTheDefaultsLeavesTheLayout) {
    layout.HyoColVisible[hcTotal] = false;
    layout.HyoColWidth[hcKMei] = 99;
    const HyoColumnLayout before = layout;
    EXPECT_FALSE(run([](TFrmHyoIni& d) {
        d.BtnResClick();
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(layout.HyoColVisible, before.HyoColVisible);
    EXPECT_EQ(layout.HyoColWidth, before.HyoColWidth);
}

}  // namespace
