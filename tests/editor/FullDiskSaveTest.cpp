// Saves of an estimate on a small file system of its own, filled up: a save over an estimate
// needs no more room than the new file, a save without room says so once, naming the estimate,
// and leaves the old file byte for byte, and the previous version goes to the trash of the
// estimate's own file system, its top folder included, or stays beside the estimate where no
// trash takes it. Any save that cannot write says why once, naming the estimate.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "EditorFixture.h"
#include "db/Table.h"
#include "store/Qeio8.h"
#include "support/SmallDisk.h"

namespace qe::test {

namespace {

enum class Command { Save, SaveAs };
enum class Room { Plenty, NewFileOnly, None };

struct FullDiskCase {
    const char* name;
    Command command;
    const char* folder;  // of the estimate, below the file system's top folder
    Room room;
    bool noTrash;  // the top folder's trash is a file: no trash takes the previous version
};

const FullDiskCase kCases[] = {
    {"Ctrl+S with room for the new file only", Command::Save, "", Room::NewFileOnly, false},
    {"save-as over it with room for the new file only", Command::SaveAs, "", Room::NewFileOnly,
     false},
    {"Ctrl+S without room", Command::Save, "", Room::None, false},
    {"save-as over it without room", Command::SaveAs, "", Room::None, false},
    {"Ctrl+S in a folder below the top", Command::Save, "sub/", Room::Plenty, false},
    {"Ctrl+S where no trash takes the previous version", Command::Save, "", Room::Plenty, true},
};

constexpr qint64 kPage = 4096;
const QString kOld = u"~=変更前_est.tq9"_s;

qint64 pages(qint64 bytes) {
    return (bytes + kPage - 1) / kPage * kPage;
}

// Every name in folder, hidden ones too, but the disk's filler.
QStringList namesIn(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    names.removeAll(u".filler"_s);
    return names;
}

// The administrator's override of file permissions, off for one scope of this thread, so that a
// folder's mode binds the tests run as root too.
class PermissionsBind {
  public:
    PermissionsBind() {
        if (::geteuid() != 0) return;
        if (::syscall(SYS_capget, &mHead, mSaved) != 0) return;
        __user_cap_data_struct bound[2] = {mSaved[0], mSaved[1]};
        bound[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        mDropped = ::syscall(SYS_capset, &mHead, bound) == 0;
    }
    ~PermissionsBind() {
        if (mDropped) ::syscall(SYS_capset, &mHead, mSaved);
    }
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;

  private:
    __user_cap_header_struct mHead{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct mSaved[2]{};
    bool mDropped = false;
};

class FullDiskSave : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        resetMisEngine();
        misEngine().SaveBackupCopy = [](TFrmMis&) {};
    }
    void TearDown() override {
        QDir::setCurrent(mCurrent);
        EditorTest::TearDown();
    }
    // Saves with the command and checks that no work file is beside the estimate afterwards,
    // nor while a message is read.
    static TFrmMis::SaveResult save(TFrmMis& w, Command command, const QString& folder) {
        QStringList beside;
        const MessagePresenter shown = setMessagePresenter({});
        setMessagePresenter([&](MsgKind kind, const QString& text, MsgButtons buttons) {
            beside << namesIn(folder);
            return shown(kind, text, buttons);
        });
        const TFrmMis::SaveResult r = command == Command::Save ? w.Save1Click() : w.SaveAs1Click();
        setMessagePresenter(shown);
        for (const QString& name : beside + namesIn(folder))
            EXPECT_FALSE(name.startsWith(u"~=est"_s)) << name.toStdString();
        return r;
    }
    QString mCurrent = QDir::currentPath();
};

}  // namespace

TEST_F(FullDiskSave, ASaveNeedsRoomForTheNewFileOnlyAndWithoutItSaysSoNamingTheEstimate) {
    const QString trashName = u".Trash-"_s + QString::number(::geteuid());
    // An old estimate far larger than the new one: a copy of it would not fit beside it.
    const QByteArray oldBytes = QByteArray(256 * 1024, 'o');
    int readBack = 0;
    for (const FullDiskCase& c : kCases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(1 << 20);
        if (!disk.ok()) GTEST_SKIP() << disk.reason();
        const QString folder = disk.filePath(QString::fromUtf8(c.folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + u"est.tq9"_s;
        if (c.noTrash) WriteAll(disk.filePath(trashName), "a file, not a trash");

        // The size of the new file: the estimate saved once, then once more with its edit.
        TFrmMis* w = NewEstimate({{u"fMisNo2"_s, u"R-9"_s}});
        mHost.chosen = file;
        {
            MessageScript first;
            ASSERT_EQ(w->SaveAs1Click(), TFrmMis::SaveResult::Saved)
                << first.texts().join(u'|').toStdString();
        }
        const qint64 firstSize = QFileInfo(file).size();
        WriteAll(file, oldBytes);
        // One more save-history row; the trash's entry takes a page of its own.
        const qint64 room = c.room == Room::None          ? 0
                            : c.room == Room::NewFileOnly ? pages(firstSize) + 2 * kPage
                                                          : 512 * 1024;
        if (c.room == Room::NewFileOnly) {
            ASSERT_LT(room, qint64(oldBytes.size()));
        }
        ASSERT_TRUE(disk.leave(room));
        ASSERT_TRUE(Type(w->Edit(u"EditTeiSaki"_s), u"変更"_s));

        MessageScript script;
        const TFrmMis::SaveResult r = save(*w, c.command, folder);
        if (c.room == Room::None) {
            EXPECT_EQ(r, TFrmMis::SaveResult::Aborted);
            EXPECT_EQ(
                script.texts(),
                QStringList{
                    u"ファイル \"%1\" を作成できません。ディスクの空きが足りません。"_s.arg(file)});
            EXPECT_TRUE(ReadAll(file) == oldBytes);
            EXPECT_TRUE(w->SaveFlg());
            EXPECT_FALSE(QFileInfo::exists(folder + kOld));
            EXPECT_FALSE(QFileInfo::exists(disk.filePath(trashName)));
        } else {
            EXPECT_EQ(r, TFrmMis::SaveResult::Saved);
            EXPECT_FALSE(w->SaveFlg());
            EXPECT_GE(ReadEstimateFileV9(file, u"T"_s + QString::number(++readBack)), 900);
            if (c.noTrash) {
                // Kept, never deleted, and the next save stops at its name.
                EXPECT_EQ(
                    script.texts(),
                    QStringList{
                        u"古いファイルをごみ箱に移せなかったため、次の名前で残しました。\r\n"_s +
                        folder + kOld});
                EXPECT_TRUE(ReadAll(folder + kOld) == oldBytes);
                const QByteArray saved = ReadAll(file);
                ASSERT_TRUE(Type(w->Edit(u"EditTeiSaki"_s), u"再変更"_s));
                MessageScript next;
                EXPECT_EQ(save(*w, Command::Save, folder), TFrmMis::SaveResult::Aborted);
                EXPECT_EQ(
                    next.texts(),
                    QStringList{
                        u"修正前ファイルのファイル名の変更に失敗しました。同じ名前のファイルが存在します。\r\n"_s +
                        folder + kOld});
                EXPECT_TRUE(ReadAll(file) == saved);
                EXPECT_TRUE(ReadAll(folder + kOld) == oldBytes);
            } else {
                EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
                // In the trash of the estimate's own file system, its entry naming where it was
                // from the top folder.
                const QString trash = disk.filePath(trashName);
                EXPECT_EQ(namesIn(trash + u"/files"_s), QStringList{kOld});
                EXPECT_TRUE(ReadAll(trash + u"/files/"_s + kOld) == oldBytes);
                EXPECT_EQ(namesIn(trash + u"/info"_s), QStringList{kOld + u".trashinfo"_s});
                const QList<QByteArray> entry =
                    ReadAll(trash + u"/info/"_s + kOld + u".trashinfo"_s).split('\n');
                ASSERT_GE(entry.size(), 3);
                EXPECT_EQ(entry[0], "[Trash Info]");
                EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(entry[1])),
                          u"Path="_s + QString::fromUtf8(c.folder) + kOld);
                EXPECT_TRUE(entry[2].startsWith("DeletionDate=")) << entry[2].toStdString();
                EXPECT_FALSE(QFileInfo::exists(folder + kOld));
            }
        }
        w->MarkSaved();
        delete w;
        QDir::setCurrent(mCurrent);
    }
}

// A folder the user cannot write, read-only media and a full disk: each save says once why,
// naming the estimate the user saves (never the work file), and nothing changes.
TEST_F(FullDiskSave, ASaveThatCannotWriteSaysOnceWhyNamingTheEstimate) {
    enum class Cause { UnwritableFolder, ReadOnlyMedia, FullDisk };
    const std::pair<Cause, QString> cases[] = {
        {Cause::UnwritableFolder, u"保存先のフォルダに書き込めません。"_s},
        {Cause::ReadOnlyMedia, u"読み取り専用のドライブです。"_s},
        {Cause::FullDisk, u"ディスクの空きが足りません。"_s},
    };
    for (const auto& [cause, why] : cases) {
        SCOPED_TRACE(why.toStdString());
        SmallDisk disk(1 << 20);
        if (!disk.ok()) GTEST_SKIP() << disk.reason();
        const QString folder = disk.filePath(u"estimates"_s), file = folder + u"/est.tq9"_s;
        ASSERT_TRUE(QDir().mkpath(folder));
        TFrmMis* w = NewEstimate({{u"fMisNo2"_s, u"R-9"_s}});
        mHost.chosen = file;
        {
            MessageScript first;
            ASSERT_EQ(w->SaveAs1Click(), TFrmMis::SaveResult::Saved);
        }
        const QByteArray saved = ReadAll(file);
        ASSERT_TRUE(Type(w->Edit(u"EditTeiSaki"_s), u"変更"_s));
        switch (cause) {
            case Cause::UnwritableFolder:
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
                break;
            case Cause::ReadOnlyMedia:
                ASSERT_TRUE(disk.makeReadOnly());
                break;
            case Cause::FullDisk:
                ASSERT_TRUE(disk.leave(0));
                break;
        }
        const QStringList before = namesIn(folder);

        for (const Command command : {Command::Save, Command::SaveAs}) {
            const PermissionsBind bind;
            MessageScript script;
            EXPECT_NE(save(*w, command, folder), TFrmMis::SaveResult::Saved);
            EXPECT_EQ(script.texts(),
                      QStringList{u"ファイル \"%1\" を作成できません。%2"_s.arg(file, why)});
        }
        EXPECT_TRUE(ReadAll(file) == saved);
        EXPECT_EQ(namesIn(folder), before);
        EXPECT_TRUE(w->SaveFlg());
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        w->MarkSaved();
        delete w;
        QDir::setCurrent(mCurrent);
    }
}

}  // namespace qe::test
