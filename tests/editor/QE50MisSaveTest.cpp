/*
 * Drives an estimate form through its two save paths, Save1Click onto its own file and
 * SaveAs1Click onto a chosen one, and checks what is left on disk, in the save-history table, in
 * the form's flags and in the messages shown. A test builds a form with NewEstimate, prepares the
 * host (the path to choose, a forced write failure), saves and compares. The first tests compare a
 * short text standing for the estimate, while the last two call resetMisEngine and read the saved
 * file back through ReadEstimateFileV9. A successful Save As moves the current directory, so
 * relative names are resolved before it.
 */
#include <sys/stat.h>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include "EditorFixture.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "platform/ScopeExit.h"
#include "store/Qeio8.h"

namespace qe::test {

namespace {

QString path(const QString& name) {
    // The name is resolved at the moment of the call. After a Save As into another folder the same
    // name gives a different path, so keep the result rather than calling again.
    return QDir::current().absoluteFilePath(name);
}

// Plain copies of the history fields, so the rows can still be compared after the table that
// supplied them is gone.
struct LogRow {
    bool kenEdit, meiEdit;
    QString pcName, newMisKu, oldFName, prtMis;
    double saveKin;
};

// Reads the history kept under one estimate key through a table object of its own, in index order,
// so rows[0] is the first save and rows[1] the second. A key without history gives an empty
// vector.
std::vector<LogRow> saveLog(TFrmDbm& dbm, const QString& key) {
    db::Table log(dbm.DbPrv, u"M10MisLog.db"_s);
    log.Open();
    // The same key at both ends narrows the table to the rows of that one estimate.
    log.SetRange({key}, {key});
    std::vector<LogRow> rows;
    for (log.First(); !log.Eof(); log.Next())
        rows.push_back(
            {log.FieldByName(u"fKenEdit"_s).AsBoolean(), log.FieldByName(u"fMeiEdit"_s).AsBoolean(),
             log.FieldByName(u"fPCName"_s).AsString(), log.FieldByName(u"fNewMisKu"_s).AsString(),
             log.FieldByName(u"fOldFName"_s).AsString(), log.FieldByName(u"fPrtMis"_s).AsString(),
             log.FieldByName(u"fSaveKin"_s).AsFloat()});
    return rows;
}

}  // namespace

TEST_F(EditorTest, SaveReplacesTheFileAndWritesTheHistory) {
    const QString file = path(u"見積A.tq9"_s);
    // The old content differs from what a save writes, so a file that was never replaced would
    // show.
    WriteAll(file, "old");
    TFrmMis* w = NewEstimate(
        {{u"fPass"_s, file}, {u"fKin"_s, 12345}, {u"fPHyo"_s, u"2"_s}, {u"fJyuKu"_s, u"4"_s}});
    w->SetCaption(u"見積A"_s);
    ASSERT_TRUE(Type(w->Edit(u"EditTeiSaki"_s), u"変更"_s));
    // The first save moves this report name into its history row and clears it on the form, which
    // is why the second row has none.
    w->PrtRepName = u"M8REP1.qrp"_s;
    MessageScript script;
    EXPECT_EQ(w->Save1Click(), TFrmMis::SaveResult::Saved);
    EXPECT_TRUE(script.texts().isEmpty());
    EXPECT_EQ(ReadAll(file), "estimate FrmMis 1");
    EXPECT_FALSE(w->SaveFlg());
    EXPECT_FALSE(w->EditKenFlg());
    EXPECT_TRUE(w->PrtRepName.isEmpty());
    // Neither the work file nor the old file set aside under a "~=" name may remain after a
    // successful save.
    EXPECT_EQ(QDir::current().entryList({u"~=*"_s}, QDir::Files), QStringList{});
    EXPECT_GE(mHost.undoCleared, 1);

    // Saving an unchanged estimate still succeeds and adds a row. Its edit flags are false because
    // the first save cleared them.
    EXPECT_EQ(w->Save1Click(), TFrmMis::SaveResult::Saved);  // no edits in between
    const auto rows = saveLog(dbm(), w->Name());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].kenEdit);
    EXPECT_FALSE(rows[1].kenEdit);
    EXPECT_FALSE(rows[1].meiEdit);
    // The expected name is cut to 64 characters as well, so the comparison also holds on a machine
    // with a longer host name.
    EXPECT_EQ(rows[0].pcName, QSysInfo::machineHostName().left(64));
    EXPECT_EQ(rows[0].newMisKu, u"2"_s);
    EXPECT_EQ(rows[0].oldFName, u"見積A.tq9"_s);
    EXPECT_EQ(rows[0].prtMis, u"M8REP1.qrp"_s);
    EXPECT_TRUE(rows[1].prtMis.isEmpty());
    EXPECT_EQ(rows[0].saveKin, 12345);
    EXPECT_TRUE(w->StBarPanels[1]->text().startsWith(u"修正　"_s));
}

// One way for a save to fail, with the result and the exact messages it must give.
struct SaveFailure {
    const char* name;
    bool leftover;  // "~=変更前_" + name is there from an earlier failed save
    bool readOnly;
    bool failWrite;
    TFrmMis::SaveResult result;
    QStringList messages;
};

// Whatever makes the save fail, the old content, the changed flag and the header edit flag must
// survive, and no work file or history row may appear. Each pass builds and removes its own file
// and form, so the cases do not depend on their order.
TEST_F(EditorTest, FailedSaveKeepsTheOldFileAndTheChangedFlag) {
    const SaveFailure cases[] = {
        {"leftover",
         true,
         false,
         false,
         TFrmMis::SaveResult::Aborted,
         {u"修正前ファイルのファイル名の変更に失敗しました。同じ名前のファイルが存在します。\r\n"_s +
          path(u"~=変更前_est.tq9"_s)}},
        {"read-only",
         false,
         true,
         false,
         TFrmMis::SaveResult::NotSaved,
         {u"このファイルは読み取り専用ファイルです。読み取り専用ファイルには保存できません。"_s}},
        // Said once, naming the estimate rather than the work file the writer was writing.
        {"write failed",
         false,
         false,
         true,
         TFrmMis::SaveResult::Aborted,
         {u"ファイル \"%1\" を作成できません。ディスクの空きが足りません。"_s.arg(
             path(u"est.tq9"_s))}},
    };
    for (const auto& c : cases) {
        const QString file = path(u"est.tq9"_s);
        const QString leftover = path(u"~=変更前_est.tq9"_s);
        WriteAll(file, "old");
        // This file occupies the name the old estimate would be renamed to, so the save stops at
        // the rename.
        if (c.leftover) WriteAll(leftover, "older");
        if (c.readOnly) QFile::setPermissions(file, QFileDevice::ReadOwner);
        mFailWrite = c.failWrite;
        TFrmMis* w = NewEstimate({{u"fPass"_s, file}});
        w->SetCaption(u"est"_s);
        ASSERT_TRUE(Type(w->Edit(u"EditTeiSaki"_s), u"変更"_s));
        MessageScript script;
        EXPECT_EQ(w->Save1Click(), c.result) << c.name;
        EXPECT_EQ(script.texts(), c.messages) << c.name;
        EXPECT_EQ(ReadAll(file), "old") << c.name;
        EXPECT_TRUE(w->SaveFlg()) << c.name;
        EXPECT_FALSE(QFile::exists(path(u"~=est.tq9"_s))) << c.name;
        // One comparison covers both directions: a leftover from before must not be deleted, and a
        // failed save must not leave a new one.
        EXPECT_EQ(QFile::exists(leftover), c.leftover) << c.name;
        // No history row for a save that did not happen; the edit still counts for the next.
        EXPECT_TRUE(w->EditKenFlg()) << c.name;
        {
            db::Table log(dbm().DbPrv, u"M10MisLog.db"_s);
            log.Open();
            log.SetRange({w->Name()}, {w->Name()});
            EXPECT_EQ(log.RecordCount(), 0) << c.name;
        }
        // Write permission is given back first, since some platforms refuse to delete a read-only
        // file.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(file);
        QFile::remove(leftover);
        // The failed save left the form marked as changed, so that is cleared by hand before the
        // form is deleted.
        w->MarkSaved();
        delete w;
        mFailWrite = false;
    }
}

// One file-name rule with the estimate's stored path and number, and the name the dialog must then
// propose. When refused is set, the message about forbidden characters is expected too.
struct Proposal {
    int rule;
    const char16_t* fPass;
    const char16_t* misNo2;
    QString expected;
    bool refused;
};

// An estimate without a path is named by the rule: 0 takes fMisNo2, 1 takes fKMei, 3 takes today's
// date. With a path the file's own name wins under the rules tried here, and a tq8 extension
// becomes tq9. The number "A/B" holds a slash, so it is reported and 無題.tq9 is proposed instead.
TEST_F(EditorTest, SaveAsProposesTheNameOfTheFileNameRule) {
    const QString today = QDate::currentDate().toString(u"yyyyMMdd"_s) + u".tq9"_s;
    const Proposal cases[] = {
        {0, u"", u"A-001", u"A-001.tq9"_s, false},
        {1, u"", u"A-001", u"本社改修工事.tq9"_s, false},
        {2, u"", u"A-001", u".tq9"_s, false},
        {3, u"", u"A-001", today, false},
        {4, u"", u"A-001", u"無題1.tq9"_s, false},
        {4, u"/data/old/見積.tq9", u"A-001", u"見積.tq9"_s, false},
        {0, u"/data/old/旧形式.tq8", u"A-001", u"旧形式.tq9"_s, false},
        {0, u"", u"A/B", u"無題.tq9"_s, true},
    };
    // The rule is a global shared with other tests, so its value is kept and put back after the
    // loop.
    const uint8_t savedRule = gIniFName;
    for (const auto& c : cases) {
        gIniFName = uint8_t(c.rule);
        TFrmMis* w = NewEstimate({{u"fPass"_s, QString::fromUtf16(c.fPass)},
                                  {u"fMisNo2"_s, QString::fromUtf16(c.misNo2)},
                                  {u"fKMei"_s, u"本社改修工事"_s}});
        MessageScript script;
        // No path is chosen here, which the form takes as a cancelled dialog. The proposal has
        // been recorded by then.
        EXPECT_EQ(w->SaveAs1Click(), TFrmMis::SaveResult::NotSaved) << c.rule;  // cancelled
        ASSERT_FALSE(mHost.proposals.isEmpty());
        EXPECT_EQ(mHost.proposals.last(), c.expected)
            << c.rule << " " << QString::fromUtf16(c.fPass).toStdString();
        if (c.refused) {
            EXPECT_EQ(script.texts(),
                      QStringList{u"A/B にはファイル名として使用できない文字が含まれています\r\n"
                                  u"ファイル名には次の文字は使用できません\r\n"
                                  u"    \\ / : , ; * ? \" < > |"_s});
        } else {
            EXPECT_TRUE(script.texts().isEmpty()) << c.rule;
        }
        delete w;
    }
    gIniFName = savedRule;
}

// Both names are refused after the dialog, with Aborted rather than the NotSaved of a cancelled
// one. 無題2 is rejected although only 無題 is named in the message, so a trailing number does not get
// round the rule.
TEST_F(EditorTest, SaveAsRefusesUntitledAndEmptyNames) {
    const std::pair<QString, QString> cases[] = {
        {path(u"無題2.tq9"_s), u"\r\n無題 はファイル名に使用できません"_s},
        {path(u".tq9"_s), u"\r\nファイル名を入力してください"_s},
    };
    for (const auto& [chosen, message] : cases) {
        TFrmMis* w = NewEstimate();
        mHost.chosen = chosen;
        MessageScript script;
        EXPECT_EQ(w->SaveAs1Click(), TFrmMis::SaveResult::Aborted);
        EXPECT_EQ(script.texts(), QStringList{message});
        EXPECT_FALSE(QFile::exists(chosen));
        delete w;
    }
}

TEST_F(EditorTest, SaveAsNamesTheEstimateAfterTheFile) {
    TFrmMis* w = NewEstimate();
    ASSERT_TRUE(Type(w->Edit(u"EditTeiSaki"_s), u"変更"_s));
    QDir().mkpath(path(u"sub"_s));
    mHost.chosen = path(u"sub/改修"_s);  // the extension is added
    // Worked out before the save, which makes "sub" the current directory; afterwards the same
    // call would give sub/sub/改修.tq9.
    const QString file = path(u"sub/改修.tq9"_s);
    MessageScript script;
    EXPECT_EQ(w->SaveAs1Click(), TFrmMis::SaveResult::Saved);
    EXPECT_TRUE(script.texts().isEmpty());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(w->TblKen().FieldByName(u"fPass"_s).AsString(), file);
    EXPECT_EQ(w->Caption(), u"改修"_s);
    EXPECT_FALSE(w->SaveFlg());
    // The first save under a name also fills in the creation date, and the status bar reports a
    // creation instead of a modification.
    EXPECT_FALSE(w->TblKen().FieldByName(u"fCrDate"_s).IsNull());
    EXPECT_TRUE(w->StBarPanels[0]->text().startsWith(u"作成　"_s));
    EXPECT_EQ(QDir::currentPath(), QFileInfo(file).absolutePath());
    // The next "上書き保存" goes to that file without a dialog.
    mHost.chosen.clear();
    // With the chosen path emptied, a dialog would count as cancelled. The single proposal left
    // from the Save As shows that none was opened.
    ASSERT_TRUE(Type(w->Edit(u"EditTeiSaki"_s), u"再変更"_s));
    EXPECT_EQ(w->Save1Click(), TFrmMis::SaveResult::Saved);
    EXPECT_EQ(mHost.proposals.size(), 1);
    EXPECT_EQ(ReadAll(file), "estimate FrmMis 2");
}

TEST_F(EditorTest, SaveWritesARealEstimateFile) {
    resetMisEngine();
    // The backup step is replaced by an empty one, so only the estimate file itself is written.
    misEngine().SaveBackupCopy = [](TFrmMis&) {};
    TFrmMis* w = NewEstimate({{u"fMisNo2"_s, u"R-9"_s}});
    mHost.chosen = path(u"real.tq9"_s);
    MessageScript script;
    ASSERT_EQ(w->SaveAs1Click(), TFrmMis::SaveResult::Saved)
        << script.texts().join(u'|').toStdString();
    EXPECT_GT(QFileInfo(mHost.chosen).size(), 0);
    // The file reads back under another key with the header and the save history.
    EXPECT_GE(ReadEstimateFileV9(mHost.chosen, u"T1"_s), 900);
    db::Table ken(dbm().DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    ASSERT_TRUE(ken.FindKey({u"T1"_s}));
    EXPECT_EQ(ken.FieldByName(u"fMisNo2"_s).AsString(), u"R-9"_s);
    // The row under T1 can only have come out of the file, so the file carries the history of the
    // very save that wrote it.
    EXPECT_EQ(saveLog(dbm(), u"T1"_s).size(), 1u);
}

// A save onto a link to an estimate replaces that estimate and the link stays a link; a link to
// a device and a folder are refused in Japanese before anything is written. A new file gets the
// user's own permissions and a replaced one keeps its own, under a umask of 022 and of 077.
TEST_F(EditorTest, ASaveReplacesTheFileALinkNamesAndRefusesADeviceOrAFolder) {
    resetMisEngine();
    misEngine().SaveBackupCopy = [](TFrmMis&) {};
    const QString current = QDir::currentPath();
    // Saving moves the current directory into the temporary folder, which is deleted after each
    // pass, so the test goes back to where it began.
    const ScopeExit backHome([&] { QDir::setCurrent(current); });
    // Numbers the keys used for reading back: two successful cases under two masks give T1 to T4,
    // and no read meets the rows of an earlier one.
    int readBack = 0;
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(mask == 022 ? "umask 022" : "umask 077");
        const mode_t before = ::umask(mask);
        // The umask belongs to the whole process, so it is put back at the end of each pass, also
        // when an assertion leaves early.
        const ScopeExit putBack([&] { ::umask(before); });
        QTemporaryDir dir;
        const auto at = [&](const QString& name) { return dir.filePath(name); };
        QDir().mkpath(at(u"kept"_s));
        const QString real = at(u"kept/est.tq9"_s);
        WriteAll(real, "old");
        // These bits make 0640, which a new file gets under neither mask (0644 and 0600), so
        // permissions that were not carried over would show.
        QFile::setPermissions(
            real, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        // The target is relative and is resolved from the link's own folder, not from the current
        // directory.
        QFile::link(u"kept/est.tq9"_s, at(u"link.tq9"_s));
        QFile::link(u"/dev/zero"_s, at(u"zero.tq9"_s));
        QDir().mkpath(at(u"folder.tq9"_s));
        struct Case {
            QString chosen;
            QString why;      // empty: saved
            QString written;  // the regular file that holds the estimate
            unsigned mode;
        };
        // The new file's mode follows the mask: 0666 without 022 is 0644, and without 077 it is
        // 0600. The linked file expects 0640 under both.
        const Case cases[] = {
            {at(u"link.tq9"_s), {}, real, 0640},
            {at(u"new.tq9"_s), {}, at(u"new.tq9"_s), 0666u & ~unsigned(mask)},
            {at(u"zero.tq9"_s), u"通常のファイルではありません。"_s, {}, 0},
            {at(u"folder.tq9"_s), u"同じ名前のフォルダがあります。"_s, {}, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.chosen.toStdString());
            TFrmMis* w = NewEstimate({{u"fMisNo2"_s, u"R-9"_s}});
            mHost.chosen = c.chosen;
            MessageScript script;
            const TFrmMis::SaveResult r = w->SaveAs1Click();
            if (c.why.isEmpty()) {
                EXPECT_EQ(r, TFrmMis::SaveResult::Saved);
                EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
                EXPECT_GE(ReadEstimateFileV9(c.written, u"T"_s + QString::number(++readBack)), 900);
                struct stat st {};
                ASSERT_EQ(::stat(QFile::encodeName(c.written).constData(), &st), 0);
                // The mask drops the file-type bits of st_mode and keeps the permission and
                // special bits.
                EXPECT_EQ(st.st_mode & 07777, c.mode);
            } else {
                EXPECT_NE(r, TFrmMis::SaveResult::Saved);
                EXPECT_EQ(script.texts(), QStringList{u"ファイル \"%1\" を作成できません。%2"_s.arg(
                                              c.chosen, c.why)});
            }
            w->MarkSaved();
            delete w;
        }
        EXPECT_TRUE(QFileInfo(at(u"link.tq9"_s)).isSymLink());
        EXPECT_EQ(QFileInfo(at(u"zero.tq9"_s)).symLinkTarget(), u"/dev/zero"_s);
        EXPECT_TRUE(QDir(at(u"folder.tq9"_s)).isEmpty());
        // The folder of the real file is searched with hidden files included, so a work file left
        // beside it would be found.
        EXPECT_EQ(QDir(at(u"kept"_s)).entryList(QDir::Files | QDir::Hidden),
                  QStringList{u"est.tq9"_s});
        // Links are left out here, and folder.tq9 is no file, so only the newly saved estimate may
        // be listed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks),
                  QStringList{u"new.tq9"_s});
    }
}

}  // namespace qe::test
