// The texts of an estimate as its file holds them: which of them CP932 cannot hold whole (a
// save says so and asks first), and the file's form put back into the work tables once the
// file is written, so that the window shows what was saved. The texts are those the writer
// puts into CP932 slots, found through the same bindings.
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/BulkWrite.h"
#include "platform/CodePage.h"
#include "store/Qeio8.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace store {

namespace {

// The text slots of a binding, in its order.
struct TextNames {
    QStringList names;
    template <class T>
    void num(const char16_t*, T&) {}
    template <class T>
    void opt(const char16_t*, T&) {}
    void flag(const char16_t*, bool&) {}
    void text(const char16_t* name, QString&) { names << QString::fromUtf16(name); }
    void chr(const char16_t* name, QString&) { names << QString::fromUtf16(name); }
};

QStringList headerTextNames() {
    TextNames v;
    Header1Rec h1;
    Header2Rec h2;
    HeaderTotalsRec h3;
    BindHeader1(v, h1);
    BindHeader2(v, h2);
    BindHeaderTotals(v, h3);
    return v.names;
}

QStringList lineTextNames() {
    TextNames v;
    LineRec rec;
    BindLine(v, rec);
    return v.names << u"fURL"_s;
}

bool isAscii(std::string_view utf8) {
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The text as the file gives it back: what it is written as, read again.
QString fileForm(const QString& text) {
    return fromCp932(toCp932(text));
}

// Every text slot of the estimate of window, with where it is: found(place, field, kouNo,
// gyoNo, text, bookmark of its row). ASCII texts, which every slot holds as they are, are
// passed over.
using TextVisit = std::function<void(UnfitEstimateText::Place, const QString& field, int kouNo,
                                     int gyoNo, const QString& text, db::Table* table,
                                     const db::Bookmark& row)>;

void visitTexts(IEstimateContext& window, const TextVisit& found) {
    using Place = UnfitEstimateText::Place;
    const QString key = window.misNo();
    db::Table& header = window.TblKen();
    for (const QString& name : headerTextNames()) {
        const QString text = header.FieldByName(name).AsString();
        if (!text.isEmpty()) found(Place::Header, name, 0, 0, text, &header, header.GetBookmark());
    }

    db::Table& lines = window.TblMei();
    const QStringList texts = lineTextNames();
    const int kouNo = int(texts.size()), gyoNo = kouNo + 1, hinCD = kouNo + 2;
    db::Projection rows(lines.GetDatabase(), lines.TableName(), {},
                        QStringList(texts) << u"fKouNo"_s << u"fGyoNo"_s << u"fHinCD"_s);
    rows.Scan({key}, {key});
    while (rows.Next()) {
        if (rows.IsBlank(hinCD)) continue;  // a blank row is not written
        for (int c = 0; c < kouNo; ++c) {
            if (rows.IsNull(c)) continue;
            const std::string_view bytes = rows.Bytes(c);
            if (bytes.empty() || isAscii(bytes)) continue;
            found(Place::Line, texts[c], rows.Integer(kouNo), rows.Integer(gyoNo),
                  QString::fromUtf8(bytes.data(), qsizetype(bytes.size())), &lines,
                  db::Bookmark{rows.RowId()});
        }
    }

    db::Table& memo = FrmDbm->TblMem;
    auto memoRows = OwnCursor(memo);
    for (int page = 0; page <= 1; ++page)
        if (memoRows->FindKey({key, page}))
            found(Place::Memo, u"fMemo"_s, 0, page, memoRows->FieldByName(u"fMemo"_s).AsString(),
                  &memo, memoRows->GetBookmark());
}

}  // namespace

}  // namespace store

std::vector<UnfitEstimateText> FindUnfitEstimateTexts(IEstimateContext& window) {
    using namespace store;
    using Place = UnfitEstimateText::Place;
    std::vector<UnfitEstimateText> out;
    auto add = [&](Place place, const QString& field, int kouNo, int gyoNo, const QString& text) {
        if (fitsCp932(text)) return;
        out.push_back({place, field, kouNo, gyoNo, unfitCp932(text)});
    };
    visitTexts(window, [&](Place place, const QString& field, int kouNo, int gyoNo,
                           const QString& text, db::Table*, const db::Bookmark&) {
        add(place, field, kouNo, gyoNo, text);
    });
    const EstimateEditorState state = window.editorState();
    add(Place::MemoTitle, {}, 0, 0, state.gMem1Str);
    add(Place::MemoTitle, {}, 0, 1, state.gMem2Str);
    auto names = OwnCursor(FrmDbm->TblRep);
    names->SetRange({window.misNo()}, {window.misNo()});
    for (; !names->Eof(); names->Next())
        add(Place::ReportName, u"fName"_s, 0, names->FieldByName(u"fGyoNo"_s).AsInteger(),
            names->FieldByName(u"fName"_s).AsString());
    return out;
}

bool TakeFileFormOfTexts(IEstimateContext& window) {
    using namespace store;
    // By table, then field: the rows and their texts in the file's form.
    struct Change {
        db::Bookmark row;
        QString text;
    };
    std::map<db::Table*, std::map<QString, std::vector<Change>>> changes;
    visitTexts(window, [&](UnfitEstimateText::Place, const QString& field, int, int,
                           const QString& text, db::Table* table, const db::Bookmark& row) {
        const QString saved = fileForm(text);
        if (saved != text) changes[table][field].push_back({row, saved});
    });
    for (auto& [table, fields] : changes) {
        const auto own = OwnCursor(*table);
        db::BulkWrite bulk(table->GetDatabase(), {table->TableName()});
        for (const auto& [field, rows] : fields) {
            db::BulkUpdate update(*own, {field});
            for (const Change& c : rows) update(c.row, {c.text});
        }
        bulk.Commit();
    }
    // The window's cursors, and the grids and edits bound to them, read the rows again.
    for (auto& [table, fields] : changes)
        if (table->Active() && !table->Editing()) table->Refresh();
    return !changes.empty();
}

}  // namespace qe
