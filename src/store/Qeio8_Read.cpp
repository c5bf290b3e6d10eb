// The estimate file reader: appends a file's rows to the work tables under the caller's key,
// all in one transaction, so that a file that fails half way leaves nothing behind.
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <map>

#include "data/GridLayout.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "store/Qeio8.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace store {

void LineReader::read(const QString& key, const LineRec& stored) {
    LineRec rec = stored;
    if (rec.fGyoKu == 4) {
        // A tax line carries no cost shares, whatever the file says.
        rec.fGen = 0.0;
        for (double* d :
             {&rec.fZai, &rec.fZGen, &rec.fRoumu, &rec.fRGen, &rec.fKeihi, &rec.fKGen, &rec.fEKei,
              &rec.fEGen, &rec.fEKei1, &rec.fEGen1, &rec.fEKei2, &rec.fEGen2})
            *d = 0;
    }
    table.Append();
    fields.rewind();
    fields(u"fMisNo").SetAsString(key);
    ToFields v{fields};
    BindLine(v, rec);
    fields(u"fSHin").SetAsLargeInt(rec.fHinCD);
    table.Post();
    last = table.GetBookmark();
}

void LineReader::readImage(const QByteArray& picture) {
    if (!last.isValid()) return;  // no line of this file to hold it
    if (table.GetBookmark().rowId != last.rowId) table.GotoBookmark(last);
    table.Edit();
    table.FieldByName(u"fImage"_s).SetAsBytes(picture);
    table.Post();
}

void LineReader::readText(const QString& key, const LineTextEntry& entry) {
    // Only the line's long text travels this way; any other field name is not ours to set.
    if (entry.field != u"fURL"_s) return;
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
          mKen(OwnCursor(FrmDbm->TblKen)),
          mMei(OwnCursor(FrmDbm->TblMei)),
          mKbn(OwnCursor(FrmDbm->TblKbn)),
          mMem(OwnCursor(FrmDbm->TblMem)),
          mRep(OwnCursor(FrmDbm->TblRep)),
          mLog(OwnCursor(FrmDbm->TblMLog)),
          mKenFields(*mKen),
          mKbnFields(*mKbn),
          mLogFields(*mLog),
          mLines(*mMei) {}

    // The format version, or 1 when the file holds no whole header.
    int read(QByteArrayView file, EstimateEditorState& state) {
        EstimateFileWalker walker(file);
        EstimateBlock b;
        while (walker.next(b)) {
            switch (b.kind) {
                case rkHeader1:
                    header1(b.rec, state);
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
                    mLines.read(mKey, rec);
                    break;
                }
                case rkItem: {
                    ItemRec rec;
                    rec.decode(b.rec, kEstimateRecordSize);
                    ReadItemV9(mKbnFields, mKey, rec);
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
                    if (b.tag == BlockTag::Jpg)
                        mLines.readImage(b.data);
                    else if (b.tag == BlockTag::Ren)
                        reportNames(b.data);
                    break;  // "rep": the layout files are extracted elsewhere
                case rkSaveHistory:
                    saveHistory(b.rec);
                    break;
                default:
                    break;
            }
        }
        return mVersion;
    }

    void cancel() {
        if (mKen->State() != db::DataSetState::Browse) mKen->Cancel();
    }

  private:
    bool buildingHeader() const { return mKen->State() == db::DataSetState::Insert; }

    void header1(const char* data, EstimateEditorState& state) {
        if (buildingHeader()) mKen->Post();  // a second header: its key collides below
        Header1Rec rec;
        rec.decode(data, kEstimateRecordSize);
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
        if (!mGrd) mGrd = OwnCursor(FrmDbm->TblGrd);
        for (const GridEntry& e : rec.entries) {
            // Only the grid's column kinds are taken from a file.
            const int kind = GridKindIndex(e.fFldName);
            if (kind < 0) continue;
            if (e.fPHyo != mPattern) {
                deleteGridFrom(mNo);
                mPattern = e.fPHyo;
                mNo = 1;
            }
            if (mGrd->FindKey({mKey, mPattern, mNo})) {
                mGrd->Edit();
            } else {
                mGrd->Append();
                mGrd->FieldByName(u"fMisNo"_s).SetAsString(mKey);
                mGrd->FieldByName(u"fPHyo"_s).SetAsInteger(mPattern);
                mGrd->FieldByName(u"fNo"_s).SetAsInteger(mNo);
            }
            mGrd->FieldByName(u"fFldName"_s).SetAsString(e.fFldName);
            mGrd->FieldByName(u"fWidth"_s)
                .SetAsInteger(e.fWidth > 0 ? e.fWidth : GridKinds()[size_t(kind)].width);
            mGrd->FieldByName(u"fRead"_s).SetAsBoolean(e.fRead && e.fFldName != u"fKin"_s);
            mGrd->FieldByName(u"fTAlign"_s).SetAsInteger(e.fTAlign);
            mGrd->Post();
            ++mNo;
        }
        deleteGridFrom(mNo);
    }

    void deleteGridFrom(int no) {
        while (mGrd->FindKey({mKey, mPattern, no})) {
            mGrd->Delete();
            ++no;
        }
    }

    void memo(const char* data) {
        MemoRec rec;
        rec.decode(data, kEstimateRecordSize);
        // Pieces are joined as bytes, so a character cut between two records comes out whole.
        auto [it, fresh] = mMemo.try_emplace(rec.fPage);
        const bool exists = mMem->FindKey({mKey, rec.fPage});
        db::Field& text = mMem->FieldByName(u"fMemo"_s);
        if (fresh && exists) it->second = toCp932(text.AsString());
        it->second += rec.fMemo;
        if (exists) {
            mMem->Edit();
        } else {
            mMem->Append();
            mMem->FieldByName(u"fMisNo"_s).SetAsString(mKey);
            mMem->FieldByName(u"fPage"_s).SetAsInteger(rec.fPage);
        }
        text.SetAsString(fromCp932(it->second));
        mMem->Post();
    }

    void reportNames(const QByteArray& text) {
        for (const QByteArray& line : SplitReportNameText(text)) {
            const std::optional<ReportNameEntry> entry = ParseReportNameLine(line);
            if (!entry)
                throw AppError(u"'%1' is not a valid integer value"_s.arg(fromCp932(line.left(3))));
            if (entry->fGyoNo < 1 || entry->fGyoNo > 10) continue;
            // The name becomes part of a path when the layout is looked up.
            if (!entry->fName.isEmpty() && !IsPlainFileBaseName(entry->fName)) continue;
            if (mRep->FindKey({mKey, entry->fGyoNo})) continue;  // a slot keeps its name
            mRep->Append();
            mRep->FieldByName(u"fMisNo"_s).SetAsString(mKey);
            mRep->FieldByName(u"fGyoNo"_s).SetAsInteger(entry->fGyoNo);
            mRep->FieldByName(u"fName"_s).SetAsString(entry->fName);
            mRep->Post();
        }
    }

    void saveHistory(const char* data) {
        SaveHistoryRec rec;
        rec.decode(data, kEstimateRecordSize);
        rec.fPrtMis = cutToCp932Bytes(rec.fPrtMis, 65);
        mLog->Append();
        mLogFields.rewind();
        mLogFields(u"fMisNo").SetAsString(mKey);
        ToFields v{mLogFields};
        BindSaveHistory(v, rec);
        mLog->Post();
    }

    const QString mFileName;
    const QString mKey;
    std::unique_ptr<db::Table> mKen, mMei, mKbn, mMem, mRep, mLog, mGrd;
    FieldCache mKenFields, mKbnFields, mLogFields;
    LineReader mLines;
    std::map<int, QByteArray> mMemo;
    int mVersion = 1;
    int mPattern = 1;  // grid: the pattern being read and its next column number
    int mNo = 1;
};

}  // namespace
}  // namespace store

int ReadEstimateFileV9(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState) {
    if (!FrmDbm) throw AppError(u"The data module is not running"_s);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"Cannot open file \"%1\". %2"_s.arg(fileName, file.errorString()));
    const auto refuse = [&] {
        Msg::warning(fileName.endsWith(u".tq9"_s, Qt::CaseInsensitive)
                         ? u"TivrelV9のファイルではありません"_s
                         : u"TivrelV8のファイルではありません"_s,
                     MsgButtons::YesOnly);
        return 1;
    };
    const qint64 size = file.size();
    if (!IsEstimateFileSize(size)) return refuse();

    QByteArray bytes;
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !mapped) {
        bytes = file.readAll();
        if (bytes.size() != size)
            throw AppError(u"Cannot read file \"%1\". %2"_s.arg(fileName, file.errorString()));
    }
    const QByteArrayView view = mapped ? QByteArrayView(reinterpret_cast<const char*>(mapped), size)
                                       : QByteArrayView(bytes);

    EstimateEditorState state;
    int version = 1;
    {
        db::Transaction tx(FrmDbm->TblKen.GetDatabase());
        store::FileReader reader(fileName, key);
        try {
            version = reader.read(view, state);
        } catch (...) {
            reader.cancel();
            throw;  // the transaction takes back every row of the file
        }
        if (version == 1) {
            reader.cancel();
            return refuse();  // no whole header: nothing is kept
        }
        tx.Commit();
    }
    if (editorState) *editorState = state;
    return version;
}

}  // namespace qe
