// Reading a layout-table file: every row under the caller's key, all in one transaction, with
// the .tq9 reader's rules for grids, memo pages, line texts and pictures.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "data/EstimateRows.h"
#include "data/GridLayout.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/BulkWrite.h"
#include "db/Database.h"
#include "formats/LayoutFile.h"
#include "formats/ReadTransaction.h"
#include "platform/CodePage.h"
#include "platform/DumpText.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "store/Qeio8Records.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

namespace {

using store::OwnCursor;

using namespace layout_kind;

const char* const kTaxZeroed[] = {"fGen",  "fZai",  "fZGen",  "fRoumu", "fRGen",  "fKeihi", "fKGen",
                                  "fEKei", "fEGen", "fEKei1", "fEGen1", "fEKei2", "fEGen2"};

QString textOf(const Value& v) {
    return v.kind == Value::Text ? v.s : QString();
}

// Item kinds of the other product become ours: 1203 -> 12003, 1200 -> 12100.
qint64 ownItemKind(qint64 h) {
    qint64 z = h % 100 + (h / 100) * 1000;
    if (z % 100 == 0) z += 100;
    return z;
}

// New rows of one record kind written without a cursor: every field of the table but the key
// is bound on each row, converted and refused as RowBinding::set converts and refuses a record's
// values on an appended row, so the rows equal the cursor's. A field the row leaves without a
// value is null, or, with zeroNulls, 0 where ZeroNumericNulls would make it 0.
class BulkRows {
  public:
    BulkRows(const RecordLayout& layout, db::Table& table, const QString& key, bool zeroNulls)
        : mTable(table) {
        QStringList names;
        mColumnOf.assign(size_t(table.FieldCount()), -1);
        for (int f = 0; f < table.FieldCount(); ++f) {
            const db::Field& field = table.Fields(f);
            if (field.DataType() == db::FieldType::AutoInc || field.FieldName() == u"fMisNo"_s)
                continue;
            mColumnOf[size_t(f)] = int(mFields.size());
            mFields.push_back(&table.Fields(f));
            names << field.FieldName();
            mZero.push_back(zeroNulls && ZeroedWhenNull(field));
        }
        for (const LayoutField& f : layout.fields) {
            const db::Field* field = f.has(kNotField) || f.has(kReadOnly) ? nullptr
                                     : f.has(kImport)
                                         ? table.FindField(QString::fromLatin1(f.name))
                                         : &table.FieldByName(QString::fromLatin1(f.name));
            mLayoutColumn.push_back(field ? mColumnOf[size_t(field->Index())] : -1);
        }
        mBound.assign(mFields.size(), false);
        mInsert = std::make_unique<db::BulkInsert>(table, names);
        mInsert->Same(u"fMisNo"_s, key);
        mInsert->InGroups();
    }

    // The formats whose rows can go this way: a row hook other than the zeroing one, or a raw
    // value for a table field, needs the cursor.
    static bool fits(const RecordLayout& layout, void (*hook)(db::Table&)) {
        if (hook && hook != &ZeroNumericNulls) return false;
        return std::none_of(layout.fields.begin(), layout.fields.end(), [](const LayoutField& f) {
            return f.enc == Enc::Bytes && !f.has(kNotField) && !f.has(kReadOnly);
        });
    }

    int column(const QString& name) const {
        const db::Field& field = mTable.FieldByName(name);
        const int c = mColumnOf[size_t(field.Index())];
        if (c < 0) throw AppError(notBulk(field));
        return c;
    }

    // A record's values, as RowBinding::set gives them to a new row: null leaves a field as it is.
    void set(const Values& in) {
        for (size_t i = 0; i < mLayoutColumn.size(); ++i) {
            const int c = mLayoutColumn[i];
            if (c < 0 || in[i].isNull()) continue;
            ColumnSink sink(*this, c);
            ConvertValue(*mFields[size_t(c)], in[i], sink);
        }
    }
    void setInt(int c, qint64 v) {
        mInsert->BindInt(c, v);
        mBound[size_t(c)] = true;
    }
    void setDouble(int c, double v) {
        mInsert->BindDouble(c, v);
        mBound[size_t(c)] = true;
    }
    void setText(int c, const QString& v) {
        mInsert->BindText(c, v);
        mBound[size_t(c)] = true;
    }
    // The row is taken, and written with the rows around it by add() or by flush().
    void add() {
        for (size_t c = 0; c < mFields.size(); ++c) {
            if (std::exchange(mBound[c], false)) continue;
            if (mZero[c])
                mInsert->BindInt(int(c), 0);
            else
                mInsert->BindNull(int(c));
        }
        mInsert->Add();
    }
    db::Bookmark flush() { return mInsert->Flush(); }  // the last row written

  private:
    // A record's value bound to its column, as the cursor's field would take it.
    class ColumnSink : public ValueSink {
      public:
        ColumnSink(BulkRows& rows, int column) : mRows(rows), mColumn(column) {}
        void integer(qint64 v) override { mRows.setInt(mColumn, v); }
        void flag(bool v) override { mRows.setInt(mColumn, v); }
        void text(const QString& v) override { mRows.setText(mColumn, v); }
        void real(double v) override { mRows.setDouble(mColumn, v); }
        void bytes(const QByteArray&) override {  // kept off this path by fits()
            throw AppError(notBulk(*mRows.mFields[size_t(mColumn)]));
        }

      private:
        BulkRows& mRows;
        const int mColumn;
    };

    static QString notBulk(const db::Field& field) {
        return u"フィールド '%1' は一括追加できません"_s.arg(field.FieldName());
    }

    db::Table& mTable;
    std::vector<db::Field*> mFields;  // per column
    std::vector<bool> mZero;
    std::vector<char> mBound;        // per column: given a value by the row being built
    std::vector<int> mColumnOf;      // per field of the table; -1: not bound
    std::vector<int> mLayoutColumn;  // per field of the layout; -1: not bound
    std::unique_ptr<db::BulkInsert> mInsert;
};

class Reader {
  public:
    Reader(const LayoutFileFormat& format, const QString& fileName, const QString& key, bool skip)
        : mFormat(format),
          mSkip(skip),
          mLayout(*format.layout),
          mFileName(fileName),
          mKey(key),
          mKen(OwnCursor(format.staging ? FrmDbm->TblKKen : FrmDbm->TblKen)),
          mMei(OwnCursor(format.staging ? FrmDbm->TblKMei : FrmDbm->TblMei)),
          mKbn(OwnCursor(format.staging ? FrmDbm->TblKKbn : FrmDbm->TblKbn)),
          mMem(OwnCursor(format.memoStaged ? FrmDbm->TblKMem : FrmDbm->TblMem)),
          mRep(OwnCursor(format.staging ? FrmDbm->TblKRep : FrmDbm->TblRep)),
          mH1(*mLayout.kind(kHeader1), *mKen),
          mH2(*mLayout.kind(kHeader2), *mKen),
          mTot(*mLayout.kind(kTotals), *mKen),
          mLine(*mLayout.kind(kLine), *mMei),
          mItem(*mLayout.kind(kItem), *mKbn),
          mLines(*mMei),
          mMemo(*mMem, key),
          mKenKey(mKen->FieldByName(u"fMisNo"_s)),
          mKenPass(mKen->FieldByName(u"fPass"_s)),
          mMeiKey(mMei->FieldByName(u"fMisNo"_s)),
          mMeiSHin(mMei->FieldByName(u"fSHin"_s)),
          mKbnKey(mKbn->FieldByName(u"fMisNo"_s)) {
        const RecordLayout& line = *mLayout.kind(kLine);
        mHinCD = line.indexOf("fHinCD");
        mGyoKu = line.indexOf("fGyoKu");
        mKouNo = line.indexOf("fKouNo");
        mGyoNo = line.indexOf("fGyoNo");
        mItemNo = mLayout.kind(kItem)->indexOf("fKouNo");
        mItemParent = mLayout.kind(kItem)->indexOf("fOKouNo");
        if (format.taxLineWithoutShares)
            for (const char* name : kTaxZeroed)
                mTaxFields.push_back(&mMei->FieldByName(QString::fromLatin1(name)));
        if (format.importsLinks) {
            mHinsyu = line.indexOf("fHinsyu");
            mLink = line.indexOf("fCKouNo");
            mMeiKind = &mMei->FieldByName(u"fZHsyCD"_s);
        }
        mBulkLines = !skip && BulkRows::fits(line, format.beforeLinePost);
        mBulkItems = !skip && BulkRows::fits(*mLayout.kind(kItem), format.beforeItemPost);
    }

    int read(QByteArrayView file, EstimateEditorState& state) {
        RecordWalker walker(file, mFormat.tagged());
        EstimateBlock b;
        try {
            while (walker.next(b)) {
                try {
                    store(b, state);
                } catch (Refusal& r) {
                    r.detail = u"レコード %1: %2"_s.arg(b.index + 1).arg(r.detail);
                    throw;
                }
            }
        } catch (...) {
            // A row refused by its table when it was taken is refused before what came after it.
            writeTaken();
            throw;
        }
        writeTaken();
        // The import walks from a link line to its item: one the file lacks is damage.
        for (const auto& [line, item] : mLinks)
            if (!mItemKeys.contains(int(item)))
                throw Refusal{u"工事項目 %2 の明細 %1 のリンク先の工事項目 %3 がファイルにありません"_s
                                  .arg(line.second)
                                  .arg(line.first)
                                  .arg(item)};
        if (building()) post();  // a header without its totals record is kept
        mMemo.flush();
        if (mHold) mHold->Commit();  // the rows stay in the caller's transaction
        return mVersion;
    }

    void cancel() {
        for (db::Table* t : {mKen.get(), mMei.get(), mKbn.get(), mMem.get(), mRep.get()})
            if (t->State() != db::DataSetState::Browse) t->Cancel();
    }

  private:
    // Lines and items without a cursor are written several to a statement; the rows taken are
    // written before a record of another kind is stored, so the tables are written in the
    // file's order and a picture finds its line.
    void writeTaken(int next = -1) {
        if (next != kLine && mLineRows) mLines.last = mLineRows->flush();
        if (next != kItem && mItemRows) mItemRows->flush();
    }

    void store(const EstimateBlock& b, EstimateEditorState& state) {
        const bool lineText = b.kind == mFormat.lineTextKind && mLayout.kind(b.kind);
        const bool tagged = mFormat.hasTagged() && b.kind == mFormat.taggedKind;
        writeTaken(lineText || tagged ? -1 : int(b.kind));
        if (mSkip && (b.kind == kLine || b.kind == kItem || lineText || tagged)) return;
        if (lineText) return lineTexts(b.rec);
        if (tagged) {
            if (b.tag == BlockTag::Jpg) {
                // A size past the end would take the records after it for picture bytes.
                if (b.truncated)
                    throw Refusal{
                        u"画像の大きさ %1 バイトがファイルの終わりを越えています"_s.arg(b.size)};
                mLines.readImage(b.data);
            }
            if (b.tag == BlockTag::Ren && mFormat.reportNamesInRen) renNames(b.data);
            return;  // "rep": the layout files are extracted elsewhere
        }
        switch (b.kind) {
            case kHeader1:
                header1(b.rec, state);
                break;
            case kHeader2:
                header2(b.rec);
                break;
            case kTotals:
                totals(b.rec);
                break;
            case kLine:
                line(b.rec);
                break;
            case kItem:
                items(b.rec);
                break;
            case kGrid:
                if (!mKey.startsWith(u"FrmMis"_s)) break;
                if (mFormat.windowGrid)
                    windowGrid(b.rec, state);
                else
                    grid(b.rec);
                break;
            case kMemo:
                memo(b.rec);
                break;
            default:
                break;
        }
    }

    bool building() const { return mKen->State() == db::DataSetState::Insert; }

    void post() {
        if (mFormat.beforeHeaderPost) mFormat.beforeHeaderPost(*mKen);
        mKen->Post();
        mHeaderDone = true;
    }

    // A format whose reader relies on the header coming first refuses rows before it.
    void needHeader(const char* what) {
        if (mFormat.headerFirst && !mHeaderDone)
            throw Refusal{u"見積ヘッダーの前に%1があります"_s.arg(QString::fromUtf8(what))};
    }

    const Value& at(const RecordLayout& l, const char* name) const {
        static const Value kNone;
        const int i = l.indexOf(name);
        return i >= 0 ? mValues[size_t(i)] : kNone;
    }

    // The format's version, from whichever header record carries it.
    void version(const RecordLayout& l) {
        if (l.indexOf("FormatVersion") >= 0) mVersion = int(at(l, "FormatVersion").i);
    }

    void header1(const char* rec, EstimateEditorState& state) {
        if (building()) post();  // a second header: its key collides below
        const RecordLayout& l = *mLayout.kind(kHeader1);
        DecodeRecord(l, rec, 0, mValues);
        mKen->Append();
        mKenKey.SetAsString(mKey);
        mH1.set(mValues);
        version(l);
        if (std::exchange(mSawHeader, true)) return;
        state.TreeViewSW = int(at(l, "TreeViewSW").i);
        state.MeiPatNo = int(at(l, "MeiPatNo").i);
        state.gMem1Str = textOf(at(l, "gMem1Str"));
        state.gMem2Str = textOf(at(l, "gMem2Str"));
    }

    void header2(const char* rec) {
        if (!building()) return;
        const RecordLayout& l = *mLayout.kind(kHeader2);
        DecodeRecord(l, rec, 0, mValues);
        mH2.set(mValues);
        version(l);
        reportNames(l);
    }

    void totals(const char* rec) {
        if (!building()) return;
        const RecordLayout& l = *mLayout.kind(kTotals);
        DecodeRecord(l, rec, 0, mValues);
        mTot.set(mValues);
        version(l);
        if (mFormat.readsID) {
            const QString id = textOf(at(l, "fID")).trimmed();
            if (!id.isEmpty()) {
                bool ok = false;
                const double d = id.toDouble(&ok);
                if (!ok || !std::isfinite(d))
                    throw Refusal{u"'%1' はフィールド 'fID' の値として正しくありません"_s.arg(id)};
                mKen->FieldByName(u"fID"_s).SetAsFloat(d);
            }
        }
        if (!mFormat.passUnlessTilde || !QFileInfo(mFileName).fileName().startsWith(u"~="_s))
            mKenPass.SetAsString(mFileName);
        reportNames(l);
        post();
    }

    // The name slots of a header record.
    void reportNames(const RecordLayout& l) {
        for (size_t i = 0; i < l.fields.size(); ++i) {
            const char* name = l.fields[i].name;
            if (std::strncmp(name, "report name ", 12) != 0) continue;
            addReportName(std::atoi(name + 12), textOf(mValues[i]),
                          mFormat.keepsEmptyReportSlots);
        }
    }

    // A slot that has a name already keeps it. Names from a file become slot names only as
    // plain base names: they are looked up as files in the report folder.
    void addReportName(int slot, const QString& name, bool emptyToo) {
        if (name.isEmpty() ? !emptyToo : !IsPlainFileBaseName(name)) return;
        if (mRep->FindKey({mKey, slot})) return;
        mRep->Append();
        mRep->FieldByName(u"fMisNo"_s).SetAsString(mKey);
        mRep->FieldByName(u"fGyoNo"_s).SetAsInteger(slot);
        mRep->FieldByName(u"fName"_s).SetAsString(name);
        mRep->Post();
    }

    void line(const char* rec) {
        needHeader("明細");
        const RecordLayout& l = *mLayout.kind(kLine);
        DecodeRecord(l, rec, 0, mValues);
        const qint64 kouNo = mValues[size_t(mKouNo)].i, gyoNo = mValues[size_t(mGyoNo)].i;
        // Item numbers bound every walk over the items; a line stored twice is a damaged file.
        if (!IsItemNumber(kouNo))
            throw Refusal{u"明細 %1 の工事項目 %2 が 0～999 の範囲外です"_s.arg(gyoNo).arg(kouNo)};
        if (!mLineKeys.insert({int(kouNo), int(gyoNo)}).second)
            throw Refusal{u"工事項目 %2 の明細 %1 が重複しています"_s.arg(gyoNo).arg(kouNo)};
        const bool taxLine = !mTaxFields.empty() && mValues[size_t(mGyoKu)].i == 4;
        if (BulkRows* rows = lineRows()) {
            rows->set(mValues);
            rows->setInt(mSHinColumn, textOf(mValues[size_t(mHinCD)]).toLongLong());
            if (taxLine)
                for (const int c : mTaxColumns) rows->setDouble(c, 0);
            if (mMeiKind) rows->setInt(mKindColumn, ownItemKind(mValues[size_t(mHinsyu)].i));
            rows->add();
        } else {
            mMei->Append();
            mMeiKey.SetAsString(mKey);
            mLine.set(mValues);
            mMeiSHin.SetAsLargeInt(textOf(mValues[size_t(mHinCD)]).toLongLong());
            if (taxLine)  // no cost shares
                for (db::Field* f : mTaxFields) f->SetAsFloat(0);
            if (mMeiKind) mMeiKind->SetAsLargeInt(ownItemKind(mValues[size_t(mHinsyu)].i));
            if (mFormat.beforeLinePost) mFormat.beforeLinePost(*mMei);
            mMei->Post();
            mLines.last = mMei->GetBookmark();
        }
        if (mFormat.importsLinks)
            if (const qint64 item = mValues[size_t(mLink)].i; item != 0)
                mLinks.push_back({{int(kouNo), int(gyoNo)}, item});
    }

    void items(const char* rec) {
        needHeader("工事項目");
        const RecordLayout& l = *mLayout.kind(kItem);
        for (int e = 0, n = EntryCount(l, rec); e < n; ++e) {
            DecodeRecord(l, rec, e, mValues);
            const qint64 kouNo = mValues[size_t(mItemNo)].i;
            const qint64 parent = mValues[size_t(mItemParent)].i;
            if (!IsItemNumber(kouNo))
                throw Refusal{u"工事項目番号 %1 が 0～999 の範囲外です"_s.arg(kouNo)};
            if (!IsItemParent(parent))
                throw Refusal{
                    u"工事項目 %1 の親項目 %2 が 0～1000 の範囲外です"_s.arg(kouNo).arg(parent)};
            if (!mItemKeys.insert(int(kouNo)).second)
                throw Refusal{u"工事項目 %1 が重複しています"_s.arg(kouNo)};
            if (BulkRows* rows = itemRows()) {
                rows->set(mValues);
                rows->add();
                continue;
            }
            mKbn->Append();
            mKbnKey.SetAsString(mKey);
            mItem.set(mValues);
            if (mFormat.beforeItemPost) mFormat.beforeItemPost(*mKbn);
            mKbn->Post();
        }
    }

    // The lines' and items' files are held from the first of their rows on, so that their
    // inserts need no cursor; the caller's transaction keeps or takes back what they write.
    void hold() {
        if (!mHold)
            mHold.emplace(mMei->GetDatabase(), QStringList{mMei->TableName(), mKbn->TableName()});
    }

    BulkRows* lineRows() {
        if (!mBulkLines) return nullptr;
        if (!mLineRows) {
            hold();
            mLineRows = std::make_unique<BulkRows>(*mLayout.kind(kLine), *mMei, mKey,
                                                   mFormat.beforeLinePost != nullptr);
            mSHinColumn = mLineRows->column(u"fSHin"_s);
            for (const db::Field* f : mTaxFields)
                mTaxColumns.push_back(mLineRows->column(f->FieldName()));
            if (mMeiKind) mKindColumn = mLineRows->column(mMeiKind->FieldName());
        }
        return mLineRows.get();
    }

    BulkRows* itemRows() {
        if (!mBulkItems) return nullptr;
        if (!mItemRows) {
            hold();
            mItemRows = std::make_unique<BulkRows>(*mLayout.kind(kItem), *mKbn, mKey,
                                                   mFormat.beforeItemPost != nullptr);
        }
        return mItemRows.get();
    }

    void grid(const char* rec) {
        const RecordLayout& l = *mLayout.kind(kGrid);
        if (!mGrid) mGrid = std::make_unique<store::GridLayoutReader>(mKey);
        // With one pattern in the file, its columns belong to the pattern the header prints
        // with.
        std::optional<int8_t> printPattern;
        if (mFormat.gridOfPrintPattern) {
            const db::Field& pattern = mKen->FieldByName(u"fPHyo"_s);
            printPattern = int8_t(
                pattern.IsNull() ? 1 : std::clamp<int>(int(pattern.AsLargeInt()), 1, 99));
        }
        for (int e = 0, n = EntryCount(l, rec); e < n; ++e) {
            DecodeRecord(l, rec, e, mValues);
            GridEntry column;
            column.fPHyo = printPattern ? *printPattern : int8_t(at(l, "fPHyo").i);
            column.fFldName = textOf(at(l, "fFldName"));
            if (printPattern) {
                if (column.fFldName == u"fSiyo"_s || column.fFldName == u"fTanKu"_s ||
                    column.fFldName == u"fTanMei"_s)
                    continue;  // the other product's own columns
                if (column.fFldName == u"fBuMei"_s) column.fFldName = u"fKaMei0"_s;
            }
            column.fWidth = int16_t(at(l, "fWidth").i);
            column.fRead = at(l, "fRead").i != 0;
            column.fTAlign = uint8_t(at(l, "fTAlign").i);
            mGrid->read(column);
        }
        mGrid->endRecord();
    }

    // The window's grid of versions 4 and 3: the columns go back to the caller, which shows
    // them whole; as for stored layouts, only the grid's column kinds are taken, a width of 0
    // is the kind's, widths and alignments are bounded.
    void windowGrid(const char* rec, EstimateEditorState& state) {
        const RecordLayout& l = *mLayout.kind(kGrid);
        for (int e = 0, n = EntryCount(l, rec); e < n; ++e) {
            DecodeRecord(l, rec, e, mValues);
            GridColumnState column;
            column.fieldName = textOf(at(l, "fFldName"));
            const int kind = GridKindIndex(column.fieldName);
            if (kind < 0) continue;
            const int width = int(at(l, "fWidth").i);
            column.width = std::min(width > 0 ? width : GridKinds()[size_t(kind)].width, 2000);
            column.readOnly = at(l, "fRead").i != 0 && column.fieldName != u"fKin"_s;
            const qint64 align = at(l, "fTAlign").i;
            column.titleAlign = align <= 2 ? int(align) : 0;
            state.gridColumns.push_back(std::move(column));
        }
    }

    void memo(const char* rec) {
        needHeader("メモ");
        const RecordLayout& l = *mLayout.kind(kMemo);
        DecodeRecord(l, rec, 0, mValues);
        const qint64 page = l.indexOf("fPage") >= 0 ? at(l, "fPage").i : mFormat.memoPage;
        if (page != 0 && page != 1) return;  // the window has two memo pages
        mMemo.add(int(page), at(l, "fMemo").b);
    }

    void lineTexts(const char* rec) {
        const RecordLayout& l = *mLayout.kind(mFormat.lineTextKind);
        for (int e = 0, n = EntryCount(l, rec); e < n; ++e) {
            DecodeRecord(l, rec, e, mValues);
            const LineTextEntry entry{int16_t(at(l, "fKouNo").i), int16_t(at(l, "fGyoNo").i),
                                      textOf(at(l, "field")), textOf(at(l, "fURL"))};
            mLines.readText(mKey, entry);
        }
    }

    void renNames(const QByteArray& text) {
        for (const QByteArray& line : SplitReportNameText(text)) {
            const std::optional<ReportNameEntry> entry = ParseReportNameLine(line);
            if (!entry)
                throw Refusal{u"帳票名の行 \"%1\" が番号で始まっていません"_s.arg(
                    EscapedText(fromCp932(line)))};
            if (entry->fGyoNo >= 1 && entry->fGyoNo <= 10)
                addReportName(entry->fGyoNo, entry->fName, false);
        }
    }

    const LayoutFileFormat& mFormat;
    const bool mSkip;
    const FormatLayout& mLayout;
    const QString mFileName;
    const QString mKey;
    std::unique_ptr<db::Table> mKen, mMei, mKbn, mMem, mRep;
    std::optional<db::BulkWrite> mHold;
    std::unique_ptr<BulkRows> mLineRows, mItemRows;
    bool mBulkLines = false, mBulkItems = false;
    int mSHinColumn = -1, mKindColumn = -1;
    std::vector<int> mTaxColumns;
    RowBinding mH1, mH2, mTot, mLine, mItem;
    store::LineReader mLines;
    store::MemoReader mMemo;
    std::unique_ptr<store::GridLayoutReader> mGrid;
    db::Field &mKenKey, &mKenPass, &mMeiKey, &mMeiSHin, &mKbnKey;
    db::Field* mMeiKind = nullptr;
    std::vector<db::Field*> mTaxFields;
    int mHinCD = -1, mGyoKu = -1, mKouNo = -1, mGyoNo = -1, mItemNo = -1, mItemParent = -1;
    int mHinsyu = -1, mLink = -1;
    std::vector<std::pair<std::pair<int, int>, qint64>> mLinks;  // (item, line) -> linked item
    std::set<std::pair<int, int>> mLineKeys;
    std::set<int> mItemKeys;
    Values mValues;
    bool mSawHeader = false;
    bool mHeaderDone = false;
    int mVersion = 0;
};

}  // namespace

int ReadLayoutFile(const LayoutFileFormat& format, const QString& fileName, const QString& key,
                   EstimateEditorState* editorState, bool skip) {
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    CheckedFile file(fileName);
    // Read only: a write-protected file reads as well as any other.
    OpenToReadOrThrow(file, kMaxEstimateFile);
    const qint64 size = file.size();
    if (size % format.layout->recordSize != 0) {
        return RefuseFile(format.refusal, fileName);
    }
    // Read whole, never mapped: a file another computer shortens during the read must give
    // the reader's error, not end the program.
    const QByteArray bytes = file.readAll();
    if (bytes.size() != size)
        throw AppError(u"ファイル \"%1\" を読み込めません。%2"_s.arg(fileName, file.errorString()));
    db::Table& header = format.staging ? FrmDbm->TblKKen : FrmDbm->TblKen;
    return ReadAsOneTransaction(header.GetDatabase(), format.refusal, fileName,
                                QByteArrayView(bytes), editorState,
                                [&] { return Reader(format, fileName, key, skip); });
}

qint64 IntegerOf(const Value& value) {
    switch (value.kind) {
        case Value::Int:
            return value.i;
        case Value::Real:
            return qint64(value.d);
        case Value::Text:
            return value.s.trimmed().toLongLong();
        default:
            return 0;
    }
}

}  // namespace qe::formats
