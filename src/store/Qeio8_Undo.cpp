// Undo snapshots of bulk changes and the automatic backup copies of the active estimate.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "db/TableScope.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "platform/SafeTextFile.h"
#include "store/Qeio8.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace {

using namespace store;

void needDataModule() {
    if (!FrmDbm) throw SilentAbort{};
}

// The write stamps of the estimate's table files, through the window's cursors (open while it
// shows the estimate); any 0 (a cursor not open) matches nothing.
using TableStamps = std::array<uint64_t, 3>;
TableStamps estimateStamps(IEstimateContext& window) {
    return {window.TblKen().WriteStamp(), window.TblMei().WriteStamp(),
            window.TblKbn().WriteStamp()};
}

// The last backup copy written and the stamps of the tables it was read from.
struct LastBackupCopy {
    bool valid = false;
    QString file, key;
    TableStamps stamps{};
    struct stat st {};  // of the copy as written: one replaced meanwhile is not taken
};

LastBackupCopy& lastCopy() {
    static LastBackupCopy c;
    return c;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The backup copy as snapshot n, when it still holds the estimate as it is.
bool takeBackupCopy(int n, IEstimateContext& window) {
    const LastBackupCopy& c = lastCopy();
    if (!c.valid || c.key != window.misNo()) return false;
    const TableStamps now = estimateStamps(window);
    if (now != c.stamps || std::find(now.begin(), now.end(), 0) != now.end()) return false;
    struct stat st {};
    if (::stat(QFile::encodeName(c.file).constData(), &st) != 0 || !sameFile(st, c.st))
        return false;
    const QString fileName = UndoSnapshotFile(n);
    QDir().mkpath(QFileInfo(fileName).path());
    LinkOrCopyFile(c.file, fileName);
    return true;
}

void WriteSnapshot(int n, db::Table& header, IEstimateContext& window) {
    const QString fileName = UndoSnapshotFile(n);
    QDir().mkpath(QFileInfo(fileName).path());
    const QString key = header.FieldByName(u"fMisNo"_s).AsString();
    RecordFile out(fileName);
    WriteHeader2V9(out.buf(), header);
    WriteHeaderTotalsV9(out.buf(), header, 900);
    WriteLinesV9(out, key, window.TblMei());
    WriteItemsV9(out, key, window.TblKbn());
    out.commit();
}

// A snapshot checked whole before anything is changed. Its lines, pictures and items are
// stored by a second walk over the same bytes, so that no line is held decoded in memory.
struct Snapshot {
    QByteArray bytes;
    Header2Rec header2;
    HeaderTotalsRec totals;
};

[[noreturn]] void throwDamaged(const QString& fileName) {
    throw AppError(u"元に戻すデータ \"%1\" が壊れています。何も変更していません。"_s.arg(fileName));
}

Snapshot ReadSnapshot(const QString& fileName) {
    CheckedFile file(fileName);
    OpenToReadOrThrow(file, kMaxEstimateFile);
    Snapshot s;
    s.bytes = file.readAll();
    if (s.bytes.size() != file.size() || !IsEstimateFileSize(s.bytes.size()))
        throwDamaged(fileName);

    bool haveHeader2 = false, haveTotals = false;
    bool pictureAllowed = false;  // a line came last and has no picture yet
    std::set<std::pair<int, int>> lineKeys;
    std::set<int> itemKeys;
    LineRec line;
    ItemRec items;
    EstimateFileWalker walker(s.bytes);
    EstimateBlock b;
    // As the file reader refuses them: numbers no amount can hold, items outside 0 to 999.
    while (walker.next(b)) {
        if (UnfitNumber(b)) throwDamaged(fileName);
        switch (b.kind) {
            case rkHeader2:
                if (std::exchange(haveHeader2, true)) throwDamaged(fileName);
                s.header2.decode(b.rec, kEstimateRecordSize);
                break;
            case rkHeaderTotals:
                if (std::exchange(haveTotals, true)) throwDamaged(fileName);
                s.totals.decode(b.rec, kEstimateRecordSize);
                break;
            case rkLine:
                line.decode(b.rec, kEstimateRecordSize);
                if (!IsItemNumber(line.fKouNo) ||
                    !lineKeys.insert({line.fKouNo, line.fGyoNo}).second)
                    throwDamaged(fileName);
                pictureAllowed = true;
                break;
            case rkItem:
                items.decode(b.rec, kEstimateRecordSize);
                for (const ItemSlot& slot : items.items)
                    if (!IsItemNumber(slot.fKouNo) || !IsItemParent(slot.fOKouNo) ||
                        !itemKeys.insert(slot.fKouNo).second)
                        throwDamaged(fileName);
                break;
            case rkTagged:
                if (b.tag != BlockTag::Jpg) break;
                if (b.truncated || !std::exchange(pictureAllowed, false)) throwDamaged(fileName);
                break;
            default:
                break;
        }
    }
    if (!haveHeader2 || !haveTotals) throwDamaged(fileName);
    return s;
}

void DeleteRows(db::Table& source, const QString& key) {
    auto rows = OwnCursor(source);
    // Rows are in key order: when the first and the last are the estimate's, no other estimate
    // shares the table, and the table is emptied at once instead of row by row through its
    // indexes.
    const db::Field& misNo = rows->FieldByName(u"fMisNo"_s);
    rows->First();
    bool alone = rows->Eof() || misNo.AsString() == key;
    if (alone) {
        rows->Last();
        alone = misNo.AsString() == key;
    }
    if (!alone) rows->SetRange({key}, {key});
    rows->DeleteRange();
}

}  // namespace

void SaveUndoSnapshot(IEstimateContext& window, int n) {
    needDataModule();
    // The window's header row with edits not posted is not what the copy holds.
    if (!window.TblKen().Editing() && takeBackupCopy(n, window)) return;
    WriteSnapshot(n, window.TblKen(), window);
}

void SaveUndoSnapshot2(IEstimateContext& window, int n) {
    needDataModule();
    // The posted header row, not the window's row with its pending edits.
    auto header = OwnCursor(FrmDbm->TblKen);
    const QString key = window.TblKen().FieldByName(u"fMisNo"_s).AsString();
    if (!header->FindKey({key})) throw SilentAbort{};
    WriteSnapshot(n, *header, window);
}

void RestoreUndoSnapshot(IEstimateContext& window) {
    needDataModule();
    const Snapshot s = ReadSnapshot(UndoSnapshotFile(1));
    const QString key = window.misNo();
    auto header = OwnCursor(FrmDbm->TblKen);
    if (!header->FindKey({key})) throw SilentAbort{};

    db::Table& shown = window.TblMei();
    const db::QuietControls quiet(shown);

    db::Transaction tx(header->GetDatabase());
    DeleteRows(FrmDbm->TblKbn, key);
    DeleteRows(FrmDbm->TblMei, key);

    header->Edit();
    {
        FieldCache fields(*header);
        ToFields v{fields};
        BindBilling(v, s.header2);
        BindTotals(v, s.totals);
    }
    header->Post();

    auto lines = OwnCursor(FrmDbm->TblMei);
    LineReader reader(*lines);
    auto items = OwnCursor(FrmDbm->TblKbn);
    FieldCache itemFields(*items);
    std::vector<LineTextEntry> texts;  // set once every line is there
    LineRec line;
    ItemRec itemRec;
    LineTextRec textRec;
    EstimateFileWalker walker(s.bytes);
    EstimateBlock b;
    while (walker.next(b)) {
        switch (b.kind) {
            case rkLine:
                line.decode(b.rec, kEstimateRecordSize);
                reader.read(key, line);
                break;
            case rkTagged:
                if (b.tag == BlockTag::Jpg) reader.readImage(b.data);
                break;
            case rkLineText:
                textRec.decode(b.rec, kEstimateRecordSize);
                texts.insert(texts.end(), textRec.entries.begin(), textRec.entries.end());
                break;
            case rkItem:
                itemRec.decode(b.rec, kEstimateRecordSize);
                ReadItemV9(itemFields, key, itemRec);
                break;
            default:
                break;
        }
    }
    for (const LineTextEntry& e : texts) reader.readText(key, e);
    tx.Commit();
}

void LinkOrCopyFile(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    const QByteArray work = target + ".link";
    ::unlink(work.constData());
    if (::link(source.constData(), work.constData()) == 0) {
        const bool renamed = ::rename(work.constData(), target.constData()) == 0;
        // Gone after a rename, except when the two names were one file already.
        ::unlink(work.constData());
        if (renamed) return;
    }
    if (QString error; !CopyFileOver(from, to, &error)) throw AppError(error);
}

void SaveBackupCopy(IEstimateContext& window, const QString& key) {
    lastCopy().valid = false;
    if (!FrmDbm || gBackupDir.isEmpty()) return;
    const QString name = window.BackUpFName();
    if (name.startsWith(u"~="_s)) return;  // work and transient files get no copy
    if (!IsPlainFileBaseName(u"~="_s + name + u".tq9"_s))
        throw AppError(u"ファイル \"%1\" を作成できません。"_s.arg(BackupCopyFile(name)));

    RecordFile out(BackupCopyFile(name));
    auto header = OwnCursor(FrmDbm->TblKen);
    if (!header->FindKey({key})) {
        out.commit();  // no such estimate: an empty copy
        return;
    }
    const TableStamps stamps = estimateStamps(window);
    const EstimateEditorState state = window.editorState();
    WriteHeader1V9(out.buf(), *header, &state);
    WriteHeader2V9(out.buf(), *header);
    WriteHeaderTotalsV9(out.buf(), *header, 900);
    WriteLinesV9(out, key, FrmDbm->TblMei);
    WriteItemsV9(out, key, FrmDbm->TblKbn);
    const db::Field& pattern = header->FieldByName(u"fPHyo"_s);
    WriteGridColumns(out.buf(), HasValue(pattern) ? pattern.AsInteger() : 0, window.gridColumns());
    WriteMemoV9(out, window.misNo());
    out.commit();
    LastBackupCopy& c = lastCopy();
    c.file = BackupCopyFile(name);
    if (::stat(QFile::encodeName(c.file).constData(), &c.st) != 0) return;
    c.key = key;
    c.stamps = stamps;
    c.valid = true;
}

}  // namespace qe
