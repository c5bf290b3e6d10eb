// The estimate file reader: appends a file's rows to the work tables under the caller's key,
// all in one transaction, so that a file that fails half way leaves nothing behind. The file is
// read into memory, not mapped: a file on a shared folder that another computer shortens while
// it is read gives the reader's refusal instead of ending the program.
#include <sys/mman.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "data/GridLayout.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "platform/Choosers.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "store/Qeio8.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace store {

namespace {

// What makes the file unfit to be read, told to the user after the refusal.
struct Damaged {
    QString detail;
};

[[noreturn]] void damaged(const EstimateBlock& b, const QString& what) {
    throw Damaged{u"レコード %1: %2"_s.arg(b.index + 1).arg(what)};
}

}  // namespace

void LineReader::read(const QString& key, const LineRec& stored) {
    std::optional<LineRec> taxLine;
    if (stored.fGyoKu == 4) {
        // A tax line carries no cost shares, whatever the file says.
        LineRec& t = taxLine.emplace(stored);
        t.fGen = 0.0;
        for (double* d : {&t.fZai, &t.fZGen, &t.fRoumu, &t.fRGen, &t.fKeihi, &t.fKGen, &t.fEKei,
                          &t.fEGen, &t.fEKei1, &t.fEGen1, &t.fEKei2, &t.fEGen2})
            *d = 0;
    }
    const LineRec& rec = taxLine ? *taxLine : stored;
    if (bulk && key == bulkKey) {
        ToBulk v{*bulk};
        BindLine(v, rec);
        bulk->BindInt(v.at, rec.fHinCD);  // fSHin
        bulk->Add();
        lastInBulk = true;
        return;
    }
    flush();
    table.Append();
    fields.rewind();
    fields(u"fMisNo").SetAsString(key);
    ToFields v{fields};
    BindLine(v, rec);
    fields(u"fSHin").SetAsLargeInt(rec.fHinCD);
    table.Post();
    last = table.GetBookmark();
}

void LineReader::insertInBulk(const QString& key) {
    static const QStringList names = [] {
        ColumnNames n;
        LineRec rec;
        BindLine(n, rec);
        n.names << u"fSHin"_s;
        return n.names;
    }();
    bulk = std::make_unique<db::BulkInsert>(table, names);
    bulk->Same(u"fMisNo"_s, key);
    bulkKey = key;
}

void LineReader::insertInGroups(const QString& key) {
    insertInBulk(key);
    bulk->InGroups();
}

void LineReader::flush() {
    if (!bulk) return;
    const db::Bookmark written = bulk->Flush();
    if (std::exchange(lastInBulk, false)) last = written;
}

void LineReader::readImage(const QByteArray& picture) {
    flush();
    if (!last.isValid()) return;  // no line of this file to hold it
    if (table.GetBookmark().rowId != last.rowId) table.GotoBookmark(last);
    table.Edit();
    table.FieldByName(u"fImage"_s).SetAsBytes(picture);
    table.Post();
}

void LineReader::readText(const QString& key, const LineTextEntry& entry) {
    // Only the line's long text travels this way; any other field name is not ours to set.
    if (entry.field != u"fURL"_s) return;
    flush();
    if (!table.FindKey({key, entry.fKouNo, entry.fGyoNo})) return;
    table.Edit();
    table.FieldByName(u"fURL"_s).SetAsString(entry.text);
    table.Post();
}

void ReadItemV9(FieldCache& items, const QString& key, const ItemRec& rec) {
    db::Table& table = items.table();
    ToFields v{items};
    for (const ItemSlot& slot : rec.items) {
        table.Append();
        items.rewind();
        items(u"fMisNo").SetAsString(key);
        BindItem(v, slot);
        table.Post();
    }
}

namespace {

class FileReader {
  public:
    FileReader(const QString& fileName, const QString& key)
        : mFileName(fileName),
          mKey(key),
          mLineHold(FrmDbm->TblMei.GetDatabase(),
                    {FrmDbm->TblMei.TableName(), FrmDbm->TblKbn.TableName()}),
          mKen(OwnCursor(FrmDbm->TblKen)),
          mMei(OwnCursor(FrmDbm->TblMei)),
          mKbn(OwnCursor(FrmDbm->TblKbn)),
          mKenFields(*mKen),
          mLines(*mMei) {
        mLines.insertInGroups(key);
    }

    // The format version, or 1 when the file holds no whole header.
    int read(QByteArrayView file, EstimateEditorState& state) {
        EstimateFileWalker walker(file);
        EstimateBlock b;
        try {
            while (walker.next(b)) {
                if (const std::optional<DumpField> bad = UnfitNumber(b))
                    damaged(b, u"'%1' はフィールド '%2' の金額として正しくありません"_s.arg(
                                   bad->value, bad->name));
                store(b, state);
                if (const auto& step = choosers().readerStep) {
                    writeTaken();
                    step(b);
                }
            }
        } catch (...) {
            // A row refused by its table when it was taken is refused before what came after it.
            writeTaken();
            throw;
        }
        writeTaken();
        if (mMemo) mMemo->flush();
        return mVersion;
    }

    void cancel() {
        if (mKen->State() != db::DataSetState::Browse) mKen->Cancel();
    }

    // The rows take part in the caller's transaction, which keeps them or takes them back.
    void commit() { mLineHold.Commit(); }

  private:
    // Lines and items are taken several to a statement; the rows taken are written before a
    // record of another kind is stored, so the tables are written in the file's order.
    void writeTaken(int next = -1) {
        if (next != rkLine) mLines.flush();
        if (next != rkItem && mItems) mItems->Flush();
    }

    void store(const EstimateBlock& b, EstimateEditorState& state) {
        writeTaken(b.kind);
        switch (b.kind) {
            case rkHeader1:
                header1(b, state);
                break;
            case rkHeader2:
                header2(b.rec);
                break;
            case rkHeaderTotals:
                headerTotals(b.rec);
                break;
            case rkLine: {
                LineRec rec;
                rec.decode(b.rec, kEstimateRecordSize);
                checkLine(b, rec);
                mLines.read(mKey, rec);
                break;
            }
            case rkItem: {
                ItemRec rec;
                rec.decode(b.rec, kEstimateRecordSize);
                for (const ItemSlot& slot : rec.items) checkItem(b, slot);
                items(rec);
                break;
            }
            case rkGridLayout:
                if (mKey.startsWith(u"FrmMis"_s)) grid(b.rec);
                break;
            case rkMemo:
                memo(b.rec);
                break;
            case rkLineText: {
                LineTextRec rec;
                rec.decode(b.rec, kEstimateRecordSize);
                for (const LineTextEntry& e : rec.entries) mLines.readText(mKey, e);
                break;
            }
            case rkTagged:
                if (b.tag == BlockTag::Jpg) {
                    // A size past the end would take the records after it for picture bytes.
                    if (b.truncated)
                        damaged(b, u"画像の大きさ %1 バイトがファイルの終わりを越えています"_s
                                       .arg(b.size));
                    mLines.readImage(b.data);
                }
                else if (b.tag == BlockTag::Ren)
                    reportNames(b);
                break;  // "rep": the layout files are extracted elsewhere
            case rkSaveHistory:
                saveHistory(b.rec);
                break;
            default:
                break;
        }
    }

    void checkLine(const EstimateBlock& b, const LineRec& rec) {
        if (!IsItemNumber(rec.fKouNo))
            damaged(
                b,
                u"明細 %1 の工事項目 %2 が 0～999 の範囲外です"_s.arg(rec.fGyoNo).arg(rec.fKouNo));
        if (!mLineKeys.insert({rec.fKouNo, rec.fGyoNo}).second)
            damaged(b, u"工事項目 %2 の明細 %1 が重複しています"_s.arg(rec.fGyoNo).arg(rec.fKouNo));
    }

    void checkItem(const EstimateBlock& b, const ItemSlot& slot) {
        if (!IsItemNumber(slot.fKouNo))
            damaged(b, u"工事項目番号 %1 が 0～999 の範囲外です"_s.arg(slot.fKouNo));
        if (!IsItemParent(slot.fOKouNo))
            damaged(b, u"工事項目 %1 の親項目 %2 が 0～1000 の範囲外です"_s.arg(slot.fKouNo)
                           .arg(slot.fOKouNo));
        if (!mItemKeys.insert(slot.fKouNo).second)
            damaged(b, u"工事項目 %1 が重複しています"_s.arg(slot.fKouNo));
    }

    // The items go in as the lines do, without the cursor: the rows its appends would make.
    void items(const ItemRec& rec) {
        if (!mItems) {
            static const QStringList names = [] {
                ColumnNames n;
                ItemSlot none;
                BindItem(n, none);
                return n.names;
            }();
            mItems = std::make_unique<db::BulkInsert>(*mKbn, names);
            mItems->Same(u"fMisNo"_s, mKey);
            mItems->InGroups();
        }
        for (const ItemSlot& slot : rec.items) {
            ToBulk v{*mItems};
            BindItem(v, slot);
            mItems->Add();
        }
    }

    bool buildingHeader() const { return mKen->State() == db::DataSetState::Insert; }

    void header1(const EstimateBlock& b, EstimateEditorState& state) {
        if (std::exchange(mHeaderSeen, true)) damaged(b, u"見積ヘッダーが２つあります"_s);
        Header1Rec rec;
        rec.decode(b.rec, kEstimateRecordSize);
        mKen->Append();
        mKenFields.rewind();
        mKenFields(u"fMisNo").SetAsString(mKey);
        ToFields v{mKenFields};
        BindHeader1(v, rec);
        state.TreeViewSW = rec.TreeViewSW;
        state.MeiPatNo = rec.MeiPatNo;
        state.gMem1Str = rec.gMem1Str;
        state.gMem2Str = rec.gMem2Str;
    }

    void header2(const char* data) {
        if (!buildingHeader()) return;
        Header2Rec rec;
        rec.decode(data, kEstimateRecordSize);
        if (!rec.fJyuKu || *rec.fJyuKu == 0) rec.fJyuKu = int8_t(1);
        FieldCache fields(*mKen);
        ToFields v{fields};
        BindHeader2(v, rec);
    }

    void headerTotals(const char* data) {
        if (!buildingHeader()) return;
        HeaderTotalsRec rec;
        rec.decode(data, kEstimateRecordSize);
        FieldCache fields(*mKen);
        ToFields v{fields};
        BindHeaderTotals(v, rec);
        mKen->FieldByName(u"fPass"_s).SetAsString(mFileName);
        mKen->Post();
        mVersion = rec.FormatVersion;
    }

    void grid(const char* data) {
        GridLayoutRec rec;
        rec.decode(data, kEstimateRecordSize);
        if (!mGrid) mGrid = std::make_unique<GridLayoutReader>(mKey);
        for (const GridEntry& e : rec.entries) mGrid->read(e);
        mGrid->endRecord();
    }

    // Pieces are joined as bytes, so that a character cut between two records comes out
    // whole; each page is stored once, after the walk.
    void memo(const char* data) {
        MemoRec rec;
        rec.decode(data, kEstimateRecordSize);
        if (!mMemo) mMemo.emplace(cursor(mMem, FrmDbm->TblMem), mKey);
        mMemo->add(rec.fPage, rec.fMemo);
    }

    void reportNames(const EstimateBlock& b) {
        for (const QByteArray& line : SplitReportNameText(b.data)) {
            const std::optional<ReportNameEntry> entry = ParseReportNameLine(line);
            if (!entry)
                damaged(b, u"'%1' は整数として正しくありません"_s.arg(fromCp932(line.left(3))));
            if (entry->fGyoNo < 1 || entry->fGyoNo > 10) continue;
            // The name becomes part of a path when the layout is looked up.
            if (!entry->fName.isEmpty() && !IsPlainFileBaseName(entry->fName)) continue;
            db::Table& rep = cursor(mRep, FrmDbm->TblRep);
            if (rep.FindKey({mKey, entry->fGyoNo})) continue;  // a slot keeps its name
            rep.Append();
            rep.FieldByName(u"fMisNo"_s).SetAsString(mKey);
            rep.FieldByName(u"fGyoNo"_s).SetAsInteger(entry->fGyoNo);
            rep.FieldByName(u"fName"_s).SetAsString(entry->fName);
            rep.Post();
        }
    }

    void saveHistory(const char* data) {
        SaveHistoryRec rec;
        rec.decode(data, kEstimateRecordSize);
        rec.fPrtMis = cutToCp932Bytes(rec.fPrtMis, 65);
        db::Table& log = cursor(mLog, FrmDbm->TblMLog);
        if (!mLogFields) mLogFields = std::make_unique<FieldCache>(log);
        log.Append();
        mLogFields->rewind();
        (*mLogFields)(u"fMisNo").SetAsString(mKey);
        ToFields v{*mLogFields};
        BindSaveHistory(v, rec);
        log.Post();
    }

    const QString mFileName;
    const QString mKey;
    // The lines' and items' files held for their inserts, which take no cursor.
    db::BulkWrite mLineHold;
    // A cursor of our own on source, opened when first needed: most files have no memo, report
    // names or save history.
    static db::Table& cursor(std::unique_ptr<db::Table>& own, db::Table& source) {
        if (!own) own = OwnCursor(source);
        return *own;
    }

    std::unique_ptr<db::Table> mKen, mMei, mKbn, mMem, mRep, mLog;
    FieldCache mKenFields;
    std::unique_ptr<FieldCache> mLogFields;
    LineReader mLines;
    std::unique_ptr<db::BulkInsert> mItems;
    std::optional<MemoReader> mMemo;
    std::unique_ptr<GridLayoutReader> mGrid;
    std::set<std::pair<int, int>> mLineKeys;
    std::set<int> mItemKeys;
    bool mHeaderSeen = false;
    int mVersion = 1;
};

}  // namespace
}  // namespace store

namespace {

// What tells that a file changed under us: its size and its last change.
struct FileStamp {
    qint64 size = -1;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// Memory for a whole file. A large file gets pages of its own, taken in one step: touching a
// large fresh buffer page by page costs more than the read itself. A small file is read into
// ordinary memory, which is reused from read to read: mapping fresh pages for it costs more
// than reading it.
class ReadBuffer {
  public:
    static constexpr qint64 kSmallFile = 1 << 20;

    explicit ReadBuffer(qint64 size) : mSize(size) {
        if (size <= 0) return;
        if (size <= kSmallFile) {
            mHeap.reset(new char[size_t(size)]);
            mData = mHeap.get();
            return;
        }
        void* p = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        mData = static_cast<char*>(p);
    }
    ~ReadBuffer() {
        if (mData && !mHeap) ::munmap(mData, size_t(mSize));
    }
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    char* data() { return mData; }
    QByteArrayView view() const { return {mData, mSize}; }

  private:
    char* mData = nullptr;
    qint64 mSize;
    std::unique_ptr<char[]> mHeap;
};

FileStamp StampOf(const QFile& file) {
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0) return {};
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

}  // namespace

int ReadEstimateFileV9(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState) {
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    CheckedFile file(fileName);
    OpenToReadOrThrow(file, kMaxEstimateFile);
    const QString refusal = fileName.endsWith(u".tq9"_s, Qt::CaseInsensitive)
                                ? u"TivrelV9のファイルではありません"_s
                                : u"TivrelV8のファイルではありません"_s;
    const auto refuse = [&] {
        Msg::warning(refusal + u"\r\n"_s + QDir::toNativeSeparators(fileName),
                     MsgButtons::YesOnly);
        return 1;
    };
    // A damaged file is named, with what is wrong with it after the name.
    const auto refuseDamaged = [&](const QString& detail) {
        Msg::warning(refusal + u"\r\n"_s + QDir::toNativeSeparators(fileName) + u"\r\n"_s + detail,
                     MsgButtons::YesOnly);
        return 1;
    };
    const FileStamp before = StampOf(file);
    if (!IsEstimateFileSize(before.size)) return refuse();

    // One read of the size taken above; a file that grows or shrinks meanwhile is refused below.
    ReadBuffer bytes(before.size);
    qint64 got = 0;
    while (got < before.size) {
        const qint64 n = file.read(bytes.data() + got, before.size - got);
        if (n <= 0) break;
        got += n;
    }
    const QString changed = u"読み込み中にファイルが変更されました"_s;
    if (got != before.size) return refuseDamaged(changed);

    EstimateEditorState state;
    int version = 1;
    std::optional<QString> detail;
    try {
        db::Transaction tx(FrmDbm->TblKen.GetDatabase());
        store::FileReader reader(fileName, key);
        try {
            version = reader.read(bytes.view(), state);
            if (version != 1 && !(StampOf(file) == before)) throw store::Damaged{changed};
        } catch (...) {
            reader.cancel();
            throw;  // the transaction takes back every row of the file
        }
        if (version == 1) {
            reader.cancel();
            return refuse();  // no whole header: nothing is kept
        }
        reader.commit();
        tx.Commit();
    } catch (const store::Damaged& e) {
        detail = e.detail;
    } catch (const AppError& e) {
        // A value the tables refuse is as much a damage of the file as one we check ourselves.
        detail = e.message();
    }
    if (detail) return refuseDamaged(*detail);
    if (editorState) *editorState = state;
    return version;
}

}  // namespace qe
