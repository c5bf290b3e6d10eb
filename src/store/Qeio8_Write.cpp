// The estimate file writer and its record writers (also used by the snapshots and the backup
// copy). Every table is walked through a cursor of its own, so the caller's cursors keep their
// rows, ranges and bound controls.
#include <QFile>
#include <QFileInfo>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "platform/ReadableFile.h"
#include "store/Qeio8.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace store {

namespace {

// The rows of key in the table file of source, in primary-key order.
std::unique_ptr<db::Table> KeyRows(db::Table& source, const QString& key) {
    auto table = OwnCursor(source);
    // The range confines the cursor to one estimate, so callers loop straight to Eof with no key
    // test of their own.
    table->SetRange({key}, {key});
    return table;
}

int FieldInt(db::Table& table, const QString& name) {
    const db::Field& f = table.FieldByName(name);
    // A field without a value counts as 0.
    return HasValue(f) ? f.AsInteger() : 0;
}

}  // namespace

void WriteHeader1V9(QByteArray& out, db::Table& header, const EstimateEditorState* state) {
    FieldCache fields(header);
    FromFields v{fields};
    Header1Rec rec;
    BindHeader1(v, rec);
    // Set after the binding, so the window's state wins over what the header row gave. Without a
    // state the four members stay as the binding left them.
    if (state) {
        rec.TreeViewSW = int8_t(state->TreeViewSW);
        rec.MeiPatNo = uint16_t(state->MeiPatNo);
        rec.gMem1Str = state->gMem1Str;
        rec.gMem2Str = state->gMem2Str;
    }
    AppendRecord(out, rec);
}

void WriteHeader2V9(QByteArray& out, db::Table& header) {
    FieldCache fields(header);
    FromFields v{fields};
    Header2Rec rec;
    BindHeader2(v, rec);
    AppendRecord(out, rec);
}

void WriteHeaderTotalsV9(QByteArray& out, db::Table& header, int version) {
    FieldCache fields(header);
    FromFields v{fields};
    HeaderTotalsRec rec;
    BindHeaderTotals(v, rec);
    // Set after the binding, so the caller's version is what gets written, whatever the row holds.
    rec.FormatVersion = uint16_t(version);
    AppendRecord(out, rec);
}

void WriteLinesV9(RecordFile& out, const QString& key, db::Table& lines) {
    LineRec rec;
    ColumnNames names;
    BindLine(names, rec);
    // The bound columns come first and the three extra ones behind them. With 40 bound names,
    // fHinCD is column 40, fImage 41 and fURL 42. The extras must stay at the end, since BindLine
    // takes its columns by position.
    const int hinCD = int(names.names.size());
    names.names << u"fHinCD"_s << u"fImage"_s << u"fURL"_s;
    const int image = hinCD + 1, url = hinCD + 2;
    db::Projection rows(lines.GetDatabase(), lines.TableName(), {}, names.names);
    rows.Scan({key}, {key});
    FromProjection v{rows};
    const QString urlField = u"fURL"_s;
    // Texts go two to a record. With texts on lines A, B and C, A waits here, A and B are written
    // together after line B, and C goes out alone after the loop.
    std::optional<LineTextEntry> pending;
    while (rows.Next()) {
        if (rows.IsBlank(hinCD)) continue;  // a blank row
        // The same reader serves every row, so it has to return to the first column before the
        // binding runs again.
        v.rewind();
        BindLine(v, rec);
        AppendRecord(out.buf(), rec);
        // The picture block carries no line number here; it belongs to the line record just before
        // it, so nothing may be written between the two.
        if (!rows.IsNull(image)) {
            const std::string_view bytes = rows.Blob(image);
            AppendJpgBlock(out.buf(), QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        }
        const QString text = v.string(url);
        if (!text.isEmpty()) {
            LineTextEntry entry{rec.fKouNo, rec.fGyoNo, urlField, text};
            if (pending) {
                AppendRecord(out.buf(), LineTextRec{{*pending, entry}});
                pending.reset();
            } else {
                pending = std::move(entry);
            }
        }
        // Checked after each row, so that an estimate with many pictures does not pile up in the
        // buffer.
        out.flushIfLarge();
    }
    if (pending) AppendRecord(out.buf(), LineTextRec{{*pending}});
}

void WriteItemsV9(RecordFile& out, const QString& key, db::Table& items) {
    ItemSlot slot;
    ColumnNames names;
    BindItem(names, slot);
    const int kouNo = names.names.indexOf(u"fKouNo"_s), oKouNo = names.names.indexOf(u"fOKouNo"_s);
    db::Projection rows(items.GetDatabase(), items.TableName(), {}, names.names);
    rows.Scan({key}, {key});
    FromProjection v{rows};
    // Slots are gathered first because one item record holds several of them; AppendItemRecords
    // gets the whole list to divide up.
    std::vector<ItemSlot> itemSlots;
    while (rows.Next()) {
        // The numbering fields carry the item tree; the flags of an unfinished row go as 0.
        if (rows.IsNull(kouNo) || rows.IsNull(oKouNo))
            throw AppError(InvalidIntegerText(QString()));
        v.rewind();
        BindItem(v, itemSlots.emplace_back());
    }
    AppendItemRecords(out.buf(), itemSlots);
    out.flushIfLarge();
}

// Writes the layout stored in the table, for all patterns of the estimate. Colours are not read
// here and keep the defaults of GridEntry.
void WriteGridLayoutV9(RecordFile& out, const QString& key) {
    auto rows = KeyRows(FrmDbm->TblGrd, key);
    std::vector<GridEntry> columns;
    const db::Field& name = rows->FieldByName(u"fFldName"_s);
    const db::Field& read = rows->FieldByName(u"fRead"_s);
    for (; !rows->Eof(); rows->Next()) {
        GridEntry& e = columns.emplace_back();
        e.fPHyo = int8_t(FieldInt(*rows, u"fPHyo"_s));
        e.fFldName = name.AsString();
        e.fWidth = int16_t(FieldInt(*rows, u"fWidth"_s));
        e.fRead = read.AsBoolean();
        e.fTAlign = uint8_t(FieldInt(*rows, u"fTAlign"_s));
    }
    AppendGridLayoutRecords(out.buf(), columns);
}

// Writes the columns as the window has them now, under one pattern number, where WriteGridLayoutV9
// takes the stored rows. The braces fill GridEntry by position, so their order must follow its
// declaration.
void WriteGridColumns(QByteArray& out, int pattern, const std::vector<GridColumnState>& columns) {
    std::vector<GridEntry> entries;
    entries.reserve(columns.size());
    for (const GridColumnState& c : columns)
        entries.push_back({int8_t(pattern), c.fieldName, int16_t(c.width), c.readOnly, c.color,
                           c.fontColor, uint8_t(c.titleAlign)});
    AppendGridLayoutRecords(out, entries);
}

void WriteMemoV9(RecordFile& out, const QString& key) {
    auto memo = OwnCursor(FrmDbm->TblMem);
    // A page without a row writes no record. The text is converted before it is divided into
    // records, so the pieces are CP932 bytes, which MemoReader joins again before decoding.
    for (int page = 0; page <= 1; ++page)
        if (memo->FindKey({key, page}))
            AppendMemoRecords(out.buf(), int8_t(page),
                              toCp932(memo->FieldByName(u"fMemo"_s).AsString()));
    out.flushIfLarge();
}

void WriteReportNamesV9(RecordFile& out, const QString& key) {
    auto rows = KeyRows(FrmDbm->TblRep, key);
    std::vector<ReportNameEntry> names;
    for (; !rows->Eof(); rows->Next())
        names.push_back(
            {int16_t(FieldInt(*rows, u"fGyoNo"_s)), rows->FieldByName(u"fName"_s).AsString()});
    AppendRenBlocks(out.buf(), names);
}

// Puts the report layout files themselves into the estimate file, for those of the ten slots that
// are switched on in the header and have a usable name. A layout that is not found is passed over,
// but one that is found and cannot be read ends the save with an error.
void WriteReportFilesV9(RecordFile& out, const QString& key, db::Table& header) {
    QString repDir = IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"RepDir"_s, {});
    if (repDir.isEmpty()) return;  // no layout folder: nothing to look for (not the root)
    if (!repDir.endsWith(u'/') && !repDir.endsWith(u'\\')) repDir += u'/';
    // In order of preference: if both .rp7 and .tqp exist for a name, only the .rp7 file is taken.
    static const QString kExtensions[] = {u".rp8"_s, u".rp7"_s, u".rp6"_s, u".rp5"_s,
                                          u".rp4"_s, u".rp2"_s, u".tqp"_s};
    auto names = OwnCursor(FrmDbm->TblRep);
    for (int slot = 1; slot <= 10; ++slot) {
        if (!header.FieldByName(u"fPPatS"_s + QString::number(slot)).AsBoolean()) continue;
        if (!names->FindKey({key, slot})) continue;
        const QString name = names->FieldByName(u"fName"_s).AsString();
        // The name becomes part of a path, so it has to be a plain base name.
        if (name.isEmpty() || !IsPlainFileBaseName(name)) continue;
        for (const QString& ext : kExtensions) {
            const QString path = repDir + name + ext;
            if (!QFileInfo(path).isFile()) continue;
            // The limit below counts CP932 bytes, not characters: 125 kanji and ".rp8" make 254
            // and fit, 126 make 256 and the slot is left out.
            const QByteArray fileName = toCp932(name + ext);
            if (fileName.size() > 255) break;  // its length byte cannot say so
            CheckedFile file(path);
            OpenToReadOrThrow(file, kMaxLayoutFile);
            const QByteArray content = file.readAll();
            // readAll() returns what it got even after a failure, so the error has to be asked for
            // before the content is used.
            if (file.error() != QFileDevice::NoError)
                throw AppError(u"ファイル \"%1\" を読み込めません。%2"_s.arg(path, file.errorString()));
            AppendRepBlock(out.buf(), fileName, content);
            out.flushIfLarge();
            break;
        }
    }
}

void WriteSaveHistoryV9(RecordFile& out, const QString& key, db::Table& logTable) {
    auto rows = KeyRows(logTable, key);
    FieldCache fields(*rows);
    FromFields v{fields};
    SaveHistoryRec rec;
    for (; !rows->Eof(); rows->Next()) {
        // The cache is reused for each row and must start again at the first field the binding
        // asks for.
        fields.rewind();
        BindSaveHistory(v, rec);
        AppendRecord(out.buf(), rec);
    }
}

}  // namespace store

// Writes a whole estimate file. The header cursor must stand on the estimate, as its fMisNo
// selects the rows of all the other tables. The window may be null; then the editor state and the
// save history are left out.
void WriteEstimateFileV9(const QString& fileName, IEstimateContext* window, db::Table& header,
                         db::Table& lines, db::Table& items) {
    using namespace store;
    // Grid layout, memo and report names come from the data module even when the caller passes the
    // other tables.
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    const QString key = header.FieldByName(u"fMisNo"_s).AsString();
    // Only the number in the totals record depends on this; the other records are written alike
    // for 801 and 900.
    const int version = FormatVersion(fileName) == 801 ? 801 : 900;
    EstimateEditorState state;
    if (window) state = window->editorState();

    RecordFile out(fileName);
    WriteHeader1V9(out.buf(), header, window ? &state : nullptr);
    WriteHeader2V9(out.buf(), header);
    WriteHeaderTotalsV9(out.buf(), header, version);
    WriteLinesV9(out, key, lines);
    WriteItemsV9(out, key, items);
    WriteGridLayoutV9(out, key);
    WriteMemoV9(out, key);
    WriteReportNamesV9(out, key);
    WriteReportFilesV9(out, key, header);
    if (window) WriteSaveHistoryV9(out, key, window->TblMLog());
    // Comes last, so a writer that throws leaves the function before the file is committed.
    out.commit();
}

void WriteEstimateFileV9(const QString& fileName, IEstimateContext& window) {
    WriteEstimateFileV9(fileName, &window, window.TblKen(), window.TblMei(), window.TblKbn());
}

}  // namespace qe
