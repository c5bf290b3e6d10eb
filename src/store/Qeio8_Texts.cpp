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

Cp932Fit fitOf(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return cp932FitUtf8(std::string_view(utf8.constData(), size_t(utf8.size())));
}

// Every text slot of the estimate of window that the file holds otherwise than the tables:
// found(place, field, kouNo, gyoNo, text, how, its table and row). Most texts are held as they
// are, and are judged on their stored bytes without being converted.
using TextVisit =
    std::function<void(UnfitEstimateText::Place, const QString& field, int kouNo, int gyoNo,
                       const QString& text, Cp932Fit fit, db::Table* table, int64_t row)>;

void visitTexts(IEstimateContext& window, const TextVisit& found) {
    using Place = UnfitEstimateText::Place;
    const QString key = window.misNo();
    db::Table& header = window.TblKen();
    for (const QString& name : headerTextNames()) {
        const QString text = header.FieldByName(name).AsString();
        if (const Cp932Fit fit = fitOf(text); fit != Cp932Fit::Whole)
            found(Place::Header, name, 0, 0, text, fit, &header, header.GetBookmark().rowId);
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
            const Cp932Fit fit = cp932FitUtf8(bytes);
            if (fit == Cp932Fit::Whole) continue;
            found(Place::Line, texts[c], rows.Integer(kouNo), rows.Integer(gyoNo),
                  QString::fromUtf8(bytes.data(), qsizetype(bytes.size())), fit, &lines,
                  rows.RowId());
        }
    }

    db::Table& memo = FrmDbm->TblMem;
    auto memoRows = OwnCursor(memo);
    for (int page = 0; page <= 1; ++page) {
        if (!memoRows->FindKey({key, page})) continue;
        const QString text = memoRows->FieldByName(u"fMemo"_s).AsString();
        if (const Cp932Fit fit = fitOf(text); fit != Cp932Fit::Whole)
            found(Place::Memo, u"fMemo"_s, 0, page, text, fit, &memo,
                  memoRows->GetBookmark().rowId);
    }
}

}  // namespace

}  // namespace store

EstimateTexts::EstimateTexts(IEstimateContext& window) {
    using namespace store;
    using Place = UnfitEstimateText::Place;
    auto unfit = [&](Place place, const QString& field, int kouNo, int gyoNo,
                     const QString& text) {
        mUnfit.push_back({place, field, kouNo, gyoNo, unfitCp932(text)});
    };
    visitTexts(window, [&](Place place, const QString& field, int kouNo, int gyoNo,
                           const QString& text, Cp932Fit fit, db::Table* table, int64_t row) {
        if (fit == Cp932Fit::Unfit) unfit(place, field, kouNo, gyoNo, text);
        mChanges.push_back({table, field, row, cp932Form(text)});
    });
    const EstimateEditorState state = window.editorState();
    if (!fitsCp932(state.gMem1Str)) unfit(Place::MemoTitle, {}, 0, 0, state.gMem1Str);
    if (!fitsCp932(state.gMem2Str)) unfit(Place::MemoTitle, {}, 0, 1, state.gMem2Str);
    auto names = OwnCursor(FrmDbm->TblRep);
    names->SetRange({window.misNo()}, {window.misNo()});
    for (; !names->Eof(); names->Next()) {
        const QString name = names->FieldByName(u"fName"_s).AsString();
        if (!fitsCp932(name))
            unfit(Place::ReportName, u"fName"_s, 0, names->FieldByName(u"fGyoNo"_s).AsInteger(),
                  name);
    }
}

bool EstimateTexts::TakeFileForm() {
    using namespace store;
    if (mChanges.empty()) return false;
    // By table, then field: one update statement for each.
    std::map<db::Table*, std::map<QString, std::vector<const Change*>>> byTable;
    for (const Change& c : mChanges) byTable[c.table][c.field].push_back(&c);
    for (const auto& [table, fields] : byTable) {
        const auto own = OwnCursor(*table);
        db::BulkWrite bulk(table->GetDatabase(), {table->TableName()});
        for (const auto& [field, rows] : fields) {
            db::BulkUpdate update(*own, {field});
            for (const Change* c : rows) update(db::Bookmark{c->row}, {c->text});
        }
        bulk.Commit();
    }
    // The window's cursors, and the grids and edits bound to them, read the rows again.
    for (const auto& [table, fields] : byTable)
        if (table->Active() && !table->Editing()) table->Refresh();
    mChanges.clear();
    return true;
}

}  // namespace qe
