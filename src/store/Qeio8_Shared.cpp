// The reading rules that every estimate format with grid layouts and memo pages shares.
#include <algorithm>

#include "data/GridLayout.h"
#include "data/QETbl.h"
#include "platform/CodePage.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::store {

// Turns grid layout entries and memo pieces read from an estimate file into table rows under one
// key. Grid rows are numbered from 1 within a pattern and overwrite the rows already there;
// leftovers beyond the last new number are deleted. endRecord() has to follow the last read(), as
// only it trims the final pattern. Memo pieces reach the table in flush().
GridLayoutReader::GridLayoutReader(const QString& key)
    : mKey(key), mGrd(OwnCursor(FrmDbm->TblGrd)) {}

GridLayoutReader::~GridLayoutReader() = default;

void GridLayoutReader::read(const GridEntry& e) {
    // Only the grid's column kinds are taken from a file.
    const int kind = GridKindIndex(e.fFldName);
    if (kind < 0) return;
    if (e.fPHyo != mPattern) {
        // Must run before mPattern changes, because deleteFrom() looks up the rows of the pattern
        // being left.
        deleteFrom(mNo);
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
    // Widths are 96-dpi pixels as stored; a hostile width or alignment cannot break the grid.
    mGrd->FieldByName(u"fFldName"_s).SetAsString(e.fFldName);
    // A width of 0 or less takes the default of the column's kind; 5000 is stored as 2000.
    const int width = e.fWidth > 0 ? e.fWidth : GridKinds()[size_t(kind)].width;
    mGrd->FieldByName(u"fWidth"_s).SetAsInteger(std::min(width, 2000));
    mGrd->FieldByName(u"fRead"_s).SetAsBoolean(e.fRead && e.fFldName != u"fKin"_s);
    mGrd->FieldByName(u"fTAlign"_s).SetAsInteger(e.fTAlign <= 2 ? e.fTAlign : 0);
    mGrd->Post();
    ++mNo;
}

void GridLayoutReader::endRecord() {
    deleteFrom(mNo);
}

void GridLayoutReader::deleteFrom(int no) {
    while (mGrd->FindKey({mKey, mPattern, no})) {
        mGrd->Delete();
        ++no;
    }
}

void MemoReader::add(int page, QByteArrayView piece) {
    // Joined as bytes, so a two-byte character split between two pieces is still decoded whole.
    mPages[page] += piece;
}

void MemoReader::flush() {
    db::Field& text = mMem.FieldByName(u"fMemo"_s);
    for (const auto& [page, bytes] : mPages) {
        if (mMem.FindKey({mKey, page})) {
            mMem.Edit();
            text.SetAsString(fromCp932(toCp932(text.AsString()) + bytes));
        } else {
            mMem.Append();
            mMem.FieldByName(u"fMisNo"_s).SetAsString(mKey);
            mMem.FieldByName(u"fPage"_s).SetAsInteger(page);
            text.SetAsString(fromCp932(bytes));
        }
        mMem.Post();
    }
    // Otherwise a second flush() would append the same text again.
    mPages.clear();
}

}  // namespace qe::store
