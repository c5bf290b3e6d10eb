/*
 * Prints the report in two passes over the items. While myTopFlg is set, a summary walks the lines
 * of item 0 and goes down into linked items that have sub-items; linked items without any are
 * noted by setOwnPages. endSummary then clears the flag and makes nextItem start again at the
 * first item, and this time the noted items that have lines get pages of their own. mPath holds
 * the way back up.
 */
#include "print/QEQr1s.h"

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "db/Table.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

TFrmQr1s::TFrmQr1s(TFrmDbm& dbm, QObject* parent) : TFrmQr1(dbm, u"FrmQr1s"_s, parent) {
    if (dbm.TblKbn.Active() && !dbm.TblKbn.Eof()) SelectPrintHeading();
    mKbn = std::make_unique<db::Table>(dbm.DbPrv, u"M10KBN.DB"_s);
}

TFrmQr1s::~TFrmQr1s() = default;

// Clears the flags that setOwnPages stored in an earlier run. The writing goes through a second
// cursor, so TblKbn is refreshed afterwards and left on its first item.
void TFrmQr1s::ResetOwnPageFlags(TFrmDbm& dbm, const QString& misNo) {
    db::Table& kbn = dbm.TblKbn;
    db::Table items(dbm.DbPrv, u"M10KBN.DB"_s);
    items.Open();
    for (kbn.First(); !kbn.Eof(); kbn.Next()) {
        if (!items.FindKey({misNo, kbn.FieldByName(u"fKouNo"_s).AsInteger()})) continue;
        items.Edit();
        items.FieldByName(u"fPrtSouFlg"_s).SetAsBoolean(false);
        items.Post();
    }
    kbn.Refresh();
    kbn.First();
}

bool TFrmQr1s::hasSubItems(int kouNo) {
    if (!mKbn->Active()) mKbn->Open();
    if (mKbn->IndexName() != u"KbnIX2"_s) mKbn->SetIndexName(u"KbnIX2"_s);
    mKbn->SetRange({mMisNo, kouNo}, {mMisNo, kouNo});
    bool any = false;
    // An item is no sub-item of itself, whatever a damaged file says.
    for (mKbn->First(); !mKbn->Eof() && !any; mKbn->Next())
        any = mKbn->FieldByName(u"fKouNo"_s).AsInteger() != kouNo;
    mKbn->CancelRange();
    return any;
}

void TFrmQr1s::setOwnPages(int kouNo) {
    mOwnPages.insert(kouNo);
    if (!mKbn->Active()) mKbn->Open();
    // FindKey needs the primary key order, while hasSubItems leaves KbnIX2 selected.
    mKbn->SetIndexName(QString());
    if (!mKbn->FindKey({mMisNo, kouNo})) return;
    mKbn->Edit();
    mKbn->FieldByName(u"fPrtSouFlg"_s).SetAsBoolean(true);
    mKbn->Post();
}

void TFrmQr1s::rangeOn(int kouNo) {
    db::Table& mei = Dbm().TblMei;
    mei.SetRange({mMisNo, kouNo}, {mMisNo, kouNo});
}

bool TFrmQr1s::printsItem(int kouNo, bool hasLines) {
    if (myTopFlg) return kouNo == 0;
    return kouNo != 0 && hasLines && mOwnPages.count(kouNo) != 0;
}

bool TFrmQr1s::itemLinesDone(int consumed) {
    // The summary runs until its walk ends, whatever item 0's line count.
    if (mKouNo == 0) return !myTopFlg;
    return TFrmQr1::itemLinesDone(consumed);
}

void TFrmQr1s::nextLine(int& consumed) {
    if (!myTopFlg) {
        TFrmQr1::nextLine(consumed);
        return;
    }
    ++consumed;
    walkAfterRow();
}

void TFrmQr1s::nextItem() {
    if (mRestart) {
        mRestart = false;
        Dbm().TblKbn.First();
    } else {
        Dbm().TblKbn.Next();
    }
}

void TFrmQr1s::walkAfterRow() {
    db::Table& mei = Dbm().TblMei;
    if (!mei.Eof()) {
        const int n = LinkCode(mei.FieldByName(u"fHinCD"_s).AsString());
        if (n != 0 && hasSubItems(n)) {
            // An item reached again belongs to a cyclic tree: its link line was printed,
            // and nothing more of the summary can be trusted.
            if (n == mKouNo || mVisited.count(n) != 0) {
                endSummary();
                return;
            }
            mVisited.insert(n);
            mPath.push_back({n, mei.FieldByName(u"fGyoNo"_s).AsInteger()});
            rangeOn(n);
            mei.First();
            myHinLeft += myIndent;
        } else {
            if (n != 0) setOwnPages(n);
            mei.Next();
        }
    }
    // A link line can be the last of its item, so one step up may land at the end again; the loop
    // climbs until a line is found or item 0 is finished.
    while (myTopFlg && mei.Eof()) {
        if (mPath.empty()) {
            endSummary();
            return;
        }
        ReturnToParentKou();
    }
}

void TFrmQr1s::ReturnToParentKou() {
    db::Table& mei = Dbm().TblMei;
    if (mPath.empty()) return;
    const Level m = mPath.back();
    if (mOwnPages.count(m.kouNo) != 0) {
        endSummary();
        return;
    }
    mPath.pop_back();
    const int parent = mPath.empty() ? 0 : mPath.back().kouNo;
    rangeOn(parent);
    myHinLeft -= myIndent;
    if (mei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {mMisNo, parent, m.linkGyoNo})) {
        mei.Next();
    } else {
        mei.Last();
        mei.Next();
    }
}

// Leaves the cursor at the end of item 0, so SetFootLabels treats the current page as the last
// one, and itemLinesDone ends the item after it.
void TFrmQr1s::endSummary() {
    myTopFlg = false;
    mPath.clear();
    myHinLeft = Currency();
    // The rest of the page prints empty rows.
    db::Table& mei = Dbm().TblMei;
    rangeOn(0);
    mei.Last();
    mei.Next();
    mRestart = true;
}

}  // namespace qe
