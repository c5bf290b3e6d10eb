/*
 * Describes the ten code lists in a table and reads one of them into plain rows. ReadCodeGuideRows
 * finds the definition, opens a scope on its table, walks it once and copies the code and name
 * fields. Group filter, search and sorting by name apply to list 0 alone; for the other lists
 * those parts of the query are ignored. An unknown list or a missing table gives an empty result
 * instead of an error.
 */
#include "guide/CodeGuideLists.h"

#include <algorithm>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "platform/CodePage.h"
#include "platform/TextMatch.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// The row position is the list number. Customers must stay first, because ReadCodeGuideRows
// recognises them by index 0, and theirs is the only row with a second name field.
const CodeGuideListDef kLists[kCodeGuideLists] = {
    {u"TblTis"_s, u"fTeiCD"_s, u"fTei1"_s, u"fTei2"_s, u"コード ガイド [提出先]"_s, u"提出"_s},
    {u"TblTnt"_s, u"fTanCD"_s, u"fTMei"_s, {}, u"コード ガイド [担当者]"_s, u"担当"_s},
    {u"TblBco"_s, u"fBikCD"_s, u"fBikou"_s, {}, u"コード ガイド [備考]"_s, u"[備考]"_s},
    {u"TblKom"_s, u"fCD"_s, u"fMei"_s, {}, u"コード ガイド [工事項目]"_s, u"工事"_s},
    {u"TblTan"_s, u"fCode"_s, u"fMei"_s, {}, u"コード ガイド [単位]"_s, u"単位"_s},
    {u"TblHsy"_s, u"fCD"_s, u"fMei"_s, {}, u"コード ガイド [品種]"_s, u"品種"_s},
    {u"TblSya"_s, u"fCD"_s, u"fMei1"_s, {}, u"コード ガイド [自社名]"_s, u"自社"_s},
    {u"TblHat"_s, u"fCD"_s, u"fMei"_s, {}, u"コード ガイド [発注先]"_s, u"発注"_s},
    {u"TblMbc"_s, u"fBikCD"_s, u"fBikou"_s, {}, u"コード ガイド [明細備考]"_s, u"明細備考"_s},
    {u"TblGrp"_s, u"fCD"_s, u"fMei"_s, {}, u"コード ガイド [グループ名]"_s, u"グループ"_s},
};

constexpr MatchRule kRule = MatchRule::AsciiCaseFold;

}  // namespace

const CodeGuideListDef* CodeGuideList(int tblIndex) {
    return tblIndex >= 0 && tblIndex < kCodeGuideLists ? &kLists[tblIndex] : nullptr;
}

// Tests the row the cursor stands on, and all three conditions must hold. The names may match
// anywhere, the telephone number only from its start: "03" finds "03-1" but not "1-03".
bool CustomerSearch::Matches(db::Table& tis) const {
    return ContainsText(tis.FieldByName(u"fTei1"_s).AsString(), tei1, kRule) &&
           ContainsText(tis.FieldByName(u"fTei2"_s).AsString(), tei2, kRule) &&
           StartsWithText(tis.FieldByName(u"fTel1"_s).AsString(), tel1, kRule);
}

std::vector<CodeGuideRow> ReadCodeGuideRows(TFrmDbm& dbm, const CodeGuideQuery& query) {
    const CodeGuideListDef* def = CodeGuideList(query.list);
    if (!def) return {};
    db::Table* table = dbm.FindTable(def->component);
    if (!table) return {};
    const bool customers = query.list == 0;
    const bool byGroup = customers && query.group;
    db::TableScope scope(*table, byGroup ? u"ix2"_s : QString());
    // Equal lower and upper bounds narrow the walk to the one group; a search then tests only the
    // rows left in that range.
    if (byGroup) scope->SetRange({*query.group}, {*query.group});
    const bool searching = customers && query.search && !query.search->Empty();

    // The fields are looked up once; reading them inside the loop gives the values of the current
    // row.
    db::Field& code = scope->FieldByName(def->codeField);
    db::Field& name = scope->FieldByName(def->nameField);
    db::Field* name2 = customers ? &scope->FieldByName(def->name2Field) : nullptr;
    std::vector<CodeGuideRow> rows;
    for (scope->First(); !scope->Eof(); scope->Next()) {
        if (searching && !query.search->Matches(*scope)) continue;
        rows.push_back({code.AsString(), name.AsString(), name2 ? name2->AsString() : QString()});
    }
    if (customers && query.order != CustomerOrder::Code) {
        const bool first = query.order == CustomerOrder::Tei1;
        // The sort is stable, so customers with equal names keep the order in which they were
        // read.
        std::stable_sort(rows.begin(), rows.end(), [first](const auto& a, const auto& b) {
            return compareCp932(first ? a.name : a.name2, first ? b.name : b.name2) < 0;
        });
    }
    return rows;
}

}  // namespace qe
