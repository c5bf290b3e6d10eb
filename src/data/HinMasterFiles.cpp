/*
 * Copies, checks, backs up and restores the item master, a small set of table and data files in
 * one folder. Folder arguments are normalised on entry and file names matched without regard to
 * case, so that paths from different sources meet. A master is replaced in two ways: CopyHinMaster
 * builds a new set in a temporary folder and renames its files into place, while RestoreFromBackup
 * first saves the current folder, then copies the backup's files over it and rebuilds the indexes.
 * The copy and check routines throw on failure; RestoreFromBackup turns such errors into message
 * text and false.
 */
#include "data/HinMasterFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "db/Database.h"
#include "db/Table.h"
#include "db/TableCopy.h"
#include "platform/Choosers.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "platform/ReadableFile.h"
#include "platform/SafeTextFile.h"
#include "platform/ScopeExit.h"
#include "platform/SystemError.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

const QString kSetTable = u"M9HINSET.DB"_s;

bool isTableFile(const QString& name) {
    return HinMasterTables().contains(name, Qt::CaseInsensitive);
}

const db::TableDef& layoutOf(const QString& name) {
    for (const db::TableDef& def : ItemMasterLayouts())
        if (def.fileName.compare(name, Qt::CaseInsensitive) == 0) return def;
    throw AppError(u"品目マスタのテーブルではありません: "_s + name);
}

// A plain file replaced whole or not at all.
void copyPlainFile(const QString& from, const QString& to) {
    if (QString error; !CopyFileOver(from, to, &error)) throw AppError(error);
}

void copySetFile(const QString& from, const QString& to) {
    if (isTableFile(QFileInfo(from).fileName()))
        db::CopyTableFile(from, to);
    else
        copyPlainFile(from, to);
}

// A missing file counts as removed. The journal goes too, as a leftover one could be taken for
// that of a new file under the same name.
void removeOrFail(const QString& path) {
    if (!QFileInfo::exists(path)) return;
    if (!QFile::remove(path)) throw AppError(u"ファイルを削除できません。\r\nファイル: "_s + path);
    QFile::remove(path + u"-journal"_s);
}

// Closes the data module's open tables on the item-master database for the length of a scope;
// they are opened again on every way out.
auto closeItemTablesForScope(db::Database& hin) {
    // The returned object must be kept in a variable: if it is dropped, the tables open again at
    // once. Edits not yet posted are cancelled.
    std::vector<db::Table*> open;
    for (db::Table* t : hin.Tables())
        if (t->Active()) {
            if (t->Editing()) t->Cancel();
            open.push_back(t);
            t->Close();
        }
    db::Database::ReleaseIdleFiles();
    // This runs in a destructor, possibly while another exception unwinds, so nothing may escape;
    // a table that fails to open stays closed.
    return ScopeExit([open = std::move(open)] {
        for (db::Table* t : open) {
            try {
                t->Open();
            } catch (...) {
            }
        }
    });
}

QString errorText(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    return QString::fromUtf8(e.what());
}

void addLine(QString& message, const QString& line) {
    if (!message.isEmpty()) message += u"\r\n"_s;
    message += line;
}

}  // namespace

const QStringList& HinMasterFiles() {
    static const QStringList files{u"M10HINMEI.DB"_s,  u"M9HIMST.DB"_s,     kSetTable,
                                   u"M9hincol.dat"_s,  u"hinload_KB.dat"_s, u"hinload_SK.dat"_s};
    return files;
}

const QStringList& HinMasterTables() {
    static const QStringList tables{u"M10HINMEI.DB"_s, u"M9HIMST.DB"_s, kSetTable};
    return tables;
}

bool IsHinMasterFileName(const QString& name) {
    if (HinMasterFiles().contains(name, Qt::CaseInsensitive)) return true;
    const QString n = name.toUpper();
    // Database side files are excluded before the prefix tests, otherwise M10HINMEI.DB-journal
    // would pass as a master file and be copied on its own.
    for (const char* side : {"-JOURNAL", "-WAL", "-SHM", ".LCK"})
        if (n.endsWith(QLatin1StringView(side))) return false;
    if (n.startsWith(u"HIN"_s)) return true;
    // Accepts M, at least one digit, then HI: for M9HIMST.DB i stops at 2 and HIMST.DB follows,
    // while MHI.DB leaves i at 1 and fails.
    qsizetype i = 1;
    while (i < n.size() && n[i].isDigit()) ++i;
    return n.startsWith(u'M') && i > 1 && QStringView(n).mid(i).startsWith(u"HI"_s);
}

QStringList HinMasterFilesIn(const QString& folder) {
    const QString dir = NormalizeFolder(folder);
    QStringList out;
    // QDir takes an empty path as the working directory, whose files must not be listed here.
    if (dir.isEmpty()) return out;
    for (const QString& n : QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (IsHinMasterFileName(n)) out << n;
    return out;
}

QString BuildBackupFolderName(const QDateTime& now) {
    return u"h"_s + now.toString(u"yyyyMMdd_HHmmss"_s);
}

// Gives one form for both slash styles and drops trailing slashes, but a lone slash, the root
// folder, stays.
QString NormalizeFolder(const QString& folder) {
    QString f = folder.trimmed();
    f.replace(u'\\', u'/');
    while (f.size() > 1 && f.endsWith(u'/')) f.chop(1);
    return f;
}

bool SameFolder(const QString& a, const QString& b) {
    const QString na = NormalizeFolder(a), nb = NormalizeFolder(b);
    if (na.isEmpty() || nb.isEmpty()) return false;
    // Canonical paths resolve links but are empty for a folder that does not exist; then only the
    // cleaned absolute paths can be compared.
    const QString ca = QFileInfo(na).canonicalFilePath(), cb = QFileInfo(nb).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QDir::cleanPath(QDir(na).absolutePath()) == QDir::cleanPath(QDir(nb).absolutePath());
}

// Finds the file under whatever case it was stored, the exact name first. With no match it returns
// the path for the given name, so callers can also use the result as a destination.
QString FileInFolder(const QString& folder, const QString& name) {
    const QDir dir(NormalizeFolder(folder));
    if (QFileInfo::exists(dir.filePath(name))) return dir.filePath(name);
    for (const QString& n : dir.entryList(QDir::Files | QDir::Hidden))
        if (n.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(n);
    return dir.filePath(name);
}

bool HasFile(const QString& folder, const QString& name) {
    return !NormalizeFolder(folder).isEmpty() && QFileInfo(FileInFolder(folder, name)).isFile();
}

QString HinBackupRoot() {
    const QString root =
        IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"HbkDir"_s, {}).trimmed();
    return NormalizeFolder(root.isEmpty() ? programFolder() : root);
}

QString FindLatestBackupFolder(const QString& root) {
    const QString r = NormalizeFolder(root);
    QStringList names;
    if (!r.isEmpty() && QFileInfo(r).isDir())
        for (const QString& n : QDir(r).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (n.startsWith(u'h')) names << n;
    if (names.isEmpty()) return r;
    // Names from BuildBackupFolderName hold the time from year down to second in fixed widths, so
    // their text order is time order and the last is the newest.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return NormalizeFolder(QDir(r).filePath(names.last()));
}

// M9HINSET.DB is not required, because RestoreFromBackup creates it when the backup has none.
bool IsHinBackupFolder(const QString& folder) {
    return HasFile(folder, u"M10HINMEI.DB"_s) && HasFile(folder, u"M9HIMST.DB"_s);
}

QString MakeBackupFolder(const QString& root) {
    const QString r = NormalizeFolder(root);
    if (r.isEmpty()) return {};
    const QString name = BuildBackupFolderName(CurrentDateTime());
    QDir dir(r);
    // Further backups within one second get the suffixes _2, _3 and so on up to _999; an existing
    // folder is not reused.
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = n == 1 ? name : name + u"_"_s + QString::number(n);
        if (QFileInfo::exists(dir.filePath(candidate))) continue;
        if (!dir.mkpath(candidate) || !QFileInfo(dir.filePath(candidate)).isDir()) return {};
        return dir.filePath(candidate);
    }
    return {};
}

void CopyBackupFolder(const QString& from, const QString& to) {
    const QString src = NormalizeFolder(from), dst = NormalizeFolder(to);
    if (src.isEmpty() || dst.isEmpty() || !QFileInfo(src).isDir())
        throw AppError(u"フォルダがありません: "_s + src);
    // The folder is made before the comparison, because SameFolder can resolve links only for
    // folders that exist.
    if (!QDir().mkpath(dst)) throw AppError(u"フォルダを作成できません: "_s + dst);
    if (SameFolder(src, dst)) throw AppError(u"コピー元とコピー先が同じフォルダです。"_s);
    // Writing to the name found in the destination avoids a second file that differs only in case.
    // Files that only the destination has stay there.
    for (const QString& name : HinMasterFilesIn(src))
        copySetFile(QDir(src).filePath(name), FileInFolder(dst, name));
}

// Only the name and type of each layout field are compared, so extra fields pass.
void CheckHinTables(const QString& folder) {
    const QString dir = NormalizeFolder(folder);
    db::Database source({}, dir + u'/');
    for (const QString& name : HinMasterTables()) {
        if (!source.TableExists(name)) {
            if (name == kSetTable) continue;
            throw AppError(u"テーブルがありません。\r\nファイル: "_s + FileInFolder(dir, name));
        }
        db::TableDef stored;
        try {
            stored = source.ReadTableDef(name);
        } catch (const std::exception& e) {
            throw AppError(errorText(e) + u"\r\nファイル: "_s + FileInFolder(dir, name));
        }
        for (const db::FieldDef& f : layoutOf(name).fields) {
            const int i = stored.fieldIndex(f.name);
            if (i < 0 || stored.fields[size_t(i)].type != f.type)
                throw AppError(u"テーブルにフィールド "_s + f.name + u" がありません。\r\nファイル: "_s +
                               FileInFolder(dir, name));
        }
    }
    db::Database::ReleaseIdleFiles();
}

void CreateHinMaster(const QString& folder) {
    db::Database target({}, NormalizeFolder(folder) + u'/');
    for (const db::TableDef& def : ItemMasterLayouts()) target.CreateTable(def);
}

// Indexes are rebuilt from the built-in layouts and not from what the tables say. A missing folder
// or table is passed over in silence.
void ReindexHinFolder(const QString& folder) {
    const QString dir = NormalizeFolder(folder);
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) return;
    db::Database target({}, dir + u'/');
    for (const db::TableDef& def : ItemMasterLayouts())
        if (target.TableExists(def.fileName)) target.RebuildIndexes(def.fileName, def);
    db::Database::ReleaseIdleFiles();
}

void CopyHinMaster(const QString& from, const QString& to) {
    const QString src = NormalizeFolder(from), dst = NormalizeFolder(to);
    // Checked before the destination is touched, so an unusable source changes nothing there.
    CheckHinTables(src);
    if (!QDir().mkpath(dst)) throw AppError(u"フォルダを作成できません: "_s + dst);
    // Built inside the destination, so that the swap is a rename on one file system.
    QTemporaryDir work(QDir(dst).filePath(u".hincopy-XXXXXX"_s));
    if (!work.isValid()) throw AppError(work.errorString() + u"\r\nFolder: "_s + dst);
    const QString tmp = work.path();
    for (const QString& name : HinMasterTables())
        if (HasFile(src, name)) db::CopyTableFile(FileInFolder(src, name), QDir(tmp).filePath(name));
    db::Database built({}, tmp + u'/');
    if (!built.TableExists(kSetTable)) built.CreateTable(layoutOf(kSetTable));
    for (const QString& name : {u"hinload_KB.dat"_s, u"hinload_SK.dat"_s})
        if (HasFile(src, name)) copyPlainFile(FileInFolder(src, name), QDir(tmp).filePath(name));
    for (const db::TableDef& def : ItemMasterLayouts()) built.RebuildIndexes(def.fileName, def);
    db::Database::ReleaseIdleFiles();

    for (const QString& name : HinMasterFiles()) {
        const QString old = FileInFolder(dst, name);
        const QString made = QDir(tmp).filePath(name);
        db::ReleaseTableFile(old);
        // Nothing was built under this name, so the destination's old file goes too and does not
        // mix with the new master. M9hincol.dat is not built above and therefore takes this branch
        // each time.
        if (!QFileInfo::exists(made)) {
            removeOrFail(old);
            continue;
        }
        const QString target = QDir(dst).filePath(name);
        // The old file may differ in case; a rename would then leave both on a case-sensitive file
        // system.
        if (old != target) removeOrFail(old);
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(made).toStdString(),
                                QFile::encodeName(target).toStdString(), ec);
        if (ec) throw AppError(SystemErrorText(ec.value()) + u"\r\nファイル: "_s + target);
        QFile::remove(target + u"-journal"_s);
    }
}

// The checks come before anything is written: folders, required files, table fields, then access
// to the current tables. message stays empty on success and has at least one line when the result
// is false.
bool RestoreFromBackup(TFrmDbm& dbm, const QString& currentFolder, const QString& sourceFolder,
                       const QString& rootFolder, QString& message) {
    message.clear();
    const QString current = NormalizeFolder(currentFolder);
    const QString source = NormalizeFolder(sourceFolder);
    const QString root = NormalizeFolder(rootFolder);
    if (current.isEmpty() || !QFileInfo(current).isDir()) {
        addLine(message, u"現在使用中の品名マスタフォルダが存在しません: "_s + current);
        return false;
    }
    if (source.isEmpty() || !QFileInfo(source).isDir()) {
        addLine(message, u"バックアップ元フォルダが存在しません: "_s + source);
        return false;
    }
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        addLine(message, u"品名退避フォルダ（HbkDir）が存在しません: "_s + root);
        return false;
    }
    if (!IsHinBackupFolder(source)) {
        addLine(message,
                u"バックアップ元に必要ファイルがありません（M10HINMEI.DB / M9HIMST.DB）: "_s + source);
        return false;
    }
    if (SameFolder(source, current)) {
        addLine(message, u"コピー元とコピー先が同じフォルダです。"_s);
        return false;
    }
    try {
        CheckHinTables(source);
    } catch (const std::exception& e) {
        addLine(message, u"復元に失敗しました。"_s);
        addLine(message, errorText(e));
        return false;
    }

    // Has to live until the function returns, so that the tables open again only after the copy
    // and the index rebuild.
    const auto closed = closeItemTablesForScope(dbm.DbHin);
    try {
        for (const QString& name : HinMasterTables())
            db::CheckTableWritable(FileInFolder(current, name));
    } catch (const db::TableBusy&) {
        addLine(message, u"現在使用中の品名マスタは他の利用者が使用中のため、リストアを停止しました。"_s);
        return false;
    }

    // Taken after the tables are closed and before the first file is overwritten, so it holds the
    // state from before the restore.
    const QString before = MakeBackupFolder(root);
    if (before.isEmpty()) {
        addLine(message, u"事前バックアップ先の作成に失敗: "_s +
                             QDir(root).filePath(BuildBackupFolderName(CurrentDateTime())));
        return false;
    }
    try {
        CopyBackupFolder(current, before);
    } catch (const std::exception& e) {
        addLine(message, u"事前バックアップに失敗しました。"_s);
        addLine(message, errorText(e));
        return false;
    }
    try {
        const QStringList files = HinMasterFilesIn(source);
        // Overlays the current folder: apart from the set table handled below, files the backup
        // does not have stay as they are.
        for (const QString& name : files)
            copySetFile(QDir(source).filePath(name), FileInFolder(current, name));
        if (!files.contains(kSetTable, Qt::CaseInsensitive))
            db::Database({}, current + u'/').CreateTable(layoutOf(kSetTable));
    } catch (const db::TableBusy&) {
        addLine(message, u"現在使用中の品名マスタは他の利用者が使用中のため、リストアを停止しました。"_s);
        addLine(message, u"復元前の品名マスタ: "_s + before);
        return false;
    } catch (const std::exception& e) {
        addLine(message, u"復元に失敗しました。"_s);
        addLine(message, errorText(e));
        addLine(message, u"復元前の品名マスタ: "_s + before);
        return false;
    }
    try {
        // The restored files are already in place here, so false at this point means that the
        // index rebuild failed and not the copy.
        ReindexHinFolder(current);
    } catch (const std::exception& e) {
        addLine(message, u"インデックス再作成に失敗: "_s + errorText(e));
        return false;
    }
    return true;
}

}  // namespace qe
