// Version 7 is written down field by field; version 6 is version 7 with shorter records,
// narrower report-name slots, no memo page number and fewer fields, so its tables are cut
// from version 7's and only its second header record is its own.
#include "formats/EstimateLayouts.h"

#include "store/RecordWalker.h"

#include <algorithm>
#include <cstring>

namespace qe::formats {

namespace {

// Several layouts share one table: the three header records all name kKen, and the line and
// line-text records both name kMei. A column name identifies a value only together with its table,
// since fKin and fBikou occur in both kKen and kMei.
constexpr const char* kKen = "M10KENMEI.DB";
constexpr const char* kMei = "M9MEISAI.DB";
constexpr const char* kKbn = "M10KBN.DB";
constexpr const char* kGrd = "M7Grid.DB";
constexpr const char* kMem = "M9memo.db";

// The rule sets are bit masks built on one another. kNumNonZero contains kNum, so a change to kNum
// also reaches fTeiCD and fTanCD in the first header record.
constexpr uint16_t kNum = kNumText | kWhenSet;           // number from text; 0 when empty
constexpr uint16_t kCodeWhenSet = kCode | kWhenSet;      // one-character code; 0 when empty
constexpr uint16_t kNumNonZero = kNum | kEmptyWhenZero;  // ... left empty when 0

// The ten labels are spread over two records: indexes 0 to 5 go into the second header, 6 to 9
// into the totals record. They are labels and not column names, which is why each entry that uses
// them is marked kNotField.
const char* const kReportNames[] = {
    "report name 1", "report name 2", "report name 3", "report name 4", "report name 5",
    "report name 6", "report name 7", "report name 8", "report name 9", "report name 10"};

// Each row gives name, byte offset, width, encoding and rules. Offsets count from 0, yet the first
// field starts at 1, so byte 0 belongs to no field. Versions 6, 5, 4 and 3 are all cut from this
// table, so an edit below offset 332 changes all five versions at once. Gaps such as bytes 328 and
// 329 are left undescribed.
RecordLayout header1V7() {
    return {kKen,
            okHeader1,
            {
                {"fMisNo2", 1, 12, Enc::Text},
                {"fNengo1", 13, 4, Enc::Text},
                {"fYY1", 17, 2, Enc::I16},
                {"fWa1", 19, 2, Enc::I16},
                {"fMM1", 21, 1, Enc::U8},
                {"fDD1", 22, 1, Enc::U8},
                {"fNengo2", 23, 4, Enc::Text},
                {"fYY2", 27, 2, Enc::I16},
                {"fWa2", 29, 2, Enc::I16},
                {"fMM2", 31, 1, Enc::U8},
                {"fDD2", 32, 1, Enc::U8},
                {"fTeiCD", 33, 2, Enc::I16, kNumNonZero},
                {"fTei1", 35, 64, Enc::Text},
                {"fTei2", 99, 64, Enc::Text},
                {"fHKu", 163, 1, Enc::U8, kCodeWhenSet},
                {"fTRitsu", 164, 2, Enc::I16},
                {"fHasu", 166, 1, Enc::U8, kEmptyWhenZero},
                {"fJyo1", 167, 10, Enc::Text},
                {"fKMei", 177, 64, Enc::Text},
                {"fKBasyo", 241, 64, Enc::Text},
                {"fTanCD", 305, 2, Enc::I16, kNumNonZero},
                {"fTMei", 307, 20, Enc::Text},
                {"fPHyo", 327, 1, Enc::U8, kCodeWhenSet | kEmptyWhenZero},
                {"fSyaCD", 330, 2, Enc::I16},
                {"fTAdd1", 332, 64, Enc::Text},
                {"fTAdd2", 396, 64, Enc::Text},
                {"fTTel1", 460, 15, Enc::Text},
                {"fTTel2", 475, 15, Enc::Text},
                {"fTYubin", 490, 8, Enc::Text},
                {"fGrpCD", 498, 2, Enc::I16},
                {"fGrpMei", 500, 64, Enc::Text},
                {"TreeViewSW", 564, 1, Enc::I8, kNotField},
                {"MeiPatNo", 565, 2, Enc::U16, kNotField},
                {"fYusen", 567, 1, Enc::U8, kCodeWhenSet},
                {"fKinHa", 568, 1, Enc::U8},
                {"fTaniPer", 569, 1, Enc::U8},
                {"gMem1Str", 570, 16, Enc::Text, kNotField},
                {"gMem2Str", 586, 16, Enc::Text, kNotField},
            }};
}

// The runs must join without overlap, as their offsets are computed from separate start numbers:
// 20 + 6 * 64 = 404, 404 + 5 * 10 = 454, 454 + 64 = 518, 518 + 5 * 8 = 558 and 558 + 10 = 568. The
// order of the fields does not matter to cut, but header2V6 depends on the boundaries 20 and 404.
RecordLayout header2V7() {
    RecordLayout l{kKen,
                   okHeader2,
                   {
                       {"fHyodai", 1, 14, Enc::Text},
                       {"fJyuKu", 15, 1, Enc::U8, kCodeWhenSet | kZeroReadsOne},
                       {"fZSyori", 16, 1, Enc::U8, kCodeWhenSet | kEmptyWhenZero},
                       {"fZRitsu", 17, 2, Enc::I16},
                       {"fZHasu", 19, 1, Enc::U8, kCodeWhenSet},
                   }};
    // Slot 5 starts at 340 and ends at 404. header2V6 recognises report names purely by an offset
    // from 20 to 403, so another field placed in that range would be squeezed into a 32-byte slot
    // there.
    for (int i = 0; i < 6; ++i)
        l.fields.push_back({kReportNames[i], 20 + 64 * i, 64, Enc::Text, kNotField});
    static const char* const kJyo[] = {"fJyo2", "fJyo3", "fJyo4", "fJyo5", "fJyo6"};
    for (int i = 0; i < 5; ++i) l.fields.push_back({kJyo[i], 404 + 10 * i, 10, Enc::Text});
    l.fields.push_back({"fKigen", 454, 64, Enc::Text});
    static const char* const kRoumu[] = {"fRoumu1", "fRoumu2", "fRoumu3", "fRoumu4", "fRoumu5"};
    for (int i = 0; i < 5; ++i) l.fields.push_back({kRoumu[i], 518 + 8 * i, 8, Enc::F64, kNum});
    static const char* const kPPatS[] = {"fPPatS1", "fPPatS2", "fPPatS3", "fPPatS4", "fPPatS5",
                                         "fPPatS6", "fPPatS7", "fPPatS8", "fPPatS9", "fPPatS10"};
    // One byte a flag, at 558 to 567, directly before the doubles that start at 568.
    for (int i = 0; i < 10; ++i) l.fields.push_back({kPPatS[i], 558 + i, 1, Enc::Flag});
    l.fields.insert(l.fields.end(), {
                                        {"fSouKin", 568, 8, Enc::F64},
                                        {"fZenSei", 576, 8, Enc::F64},
                                        {"fNyukin", 584, 8, Enc::F64},
                                        {"fCrDate", 592, 8, Enc::F64, kDateTime},
                                        {"fEdDate", 600, 8, Enc::F64, kDateTime},
                                        {"fPrDate", 608, 8, Enc::F64, kDateTime},
                                        {"fNyuKu", 616, 1, Enc::U8},
                                        {"fBuKin2", 617, 8, Enc::F64},
                                        {"fBuGen2", 625, 8, Enc::F64},
                                        {"fTeiKin", 633, 8, Enc::F64},
                                        {"fTanKu", 641, 1, Enc::U8, kCodeWhenSet},
                                    });
    return l;
}

// Versions 6, 5 and 4 take everything below 458 from here, and version 3 everything below 179, so
// the leading fields have the same place in all five versions.
RecordLayout totalsV7() {
    RecordLayout l{kKen,
                   okHeaderTotals,
                   {
                       {"fKeiCD", 1, 1, Enc::U8, kCodeWhenSet | kEmptyWhenZero},
                       {"fKeisyo", 2, 6, Enc::Text},
                       {"fKeiKu", 8, 1, Enc::U8, kCodeWhenSet},
                       {"fBikou", 9, 64, Enc::Text},
                       {"fMemo", 73, 64, Enc::Text},
                       {"fSeiMei", 137, 42, Enc::Text},
                       {"fGaiyo", 179, 64, Enc::Text},
                       {"fHarai", 243, 64, Enc::Text},
                   }};
    static const char* const kTotals[] = {"fKin",    "fGenka",  "fZai",    "fZGen",   "fRKin",
                                          "fRGen",   "fKKin",   "fKGen",   "fTa0Kin", "fTa0Gen",
                                          "fTa1Kin", "fTa1Gen", "fTa2Kin", "fTa2Gen", "fZei",
                                          "fBuKin",  "fBuGen"};
    // Seventeen doubles from 307 end at 443. Their order in the name array is their order in the
    // file, so inserting a name moves every later total by eight bytes.
    for (int i = 0; i < 17; ++i) l.fields.push_back({kTotals[i], 307 + 8 * i, 8, Enc::F64});
    // FormatVersion does not follow the totals directly: they end at 443, it lies at 453, and the
    // ten bytes between belong to no field. It keeps this offset in versions 7 to 4; version 3 has
    // it at 325.
    l.fields.insert(l.fields.end(), {
                                        {"FormatVersion", 453, 2, Enc::U16, kNotField},
                                        {"fPPatNo", 455, 1, Enc::U8, kCharByte},
                                        {"fZPatNo", 456, 1, Enc::U8, kCharByte},
                                        {"fGPatNo", 457, 1, Enc::U8, kCharByte},
                                    });
    // The index runs on from 6 to pick the right label, while i - 6 counts the slots of this
    // record: label 6 at 458, label 9 at 650, ending at 714 where fTa3Kin begins.
    for (int i = 6; i < 10; ++i)
        l.fields.push_back({kReportNames[i], 458 + 64 * (i - 6), 64, Enc::Text, kNotField});
    l.fields.insert(l.fields.end(), {
                                        {"fTa3Kin", 714, 8, Enc::F64},
                                        {"fTa3Gen", 722, 8, Enc::F64},
                                        {"fTa4Kin", 730, 8, Enc::F64},
                                        {"fTa4Gen", 738, 8, Enc::F64},
                                    });
    return l;
}

// This table fills its record to the last byte: the final double starts at 836 and ends at 844,
// the record size of version 7. Versions 6, 5 and 4 are cut from it by offset, while version 3 has
// a line table of its own.
RecordLayout lineV7() {
    RecordLayout l{kMei,
                   okLine,
                   {
                       {"fKouNo", 1, 2, Enc::I16},
                       {"fGyoNo", 3, 2, Enc::I16},
                       {"fHinCD", 5, 4, Enc::I32, kNumText},
                       {"fGyoKu", 9, 1, Enc::U8},
                       {"fHinsyu", 10, 2, Enc::I16},
                       {"fHinban", 12, 64, Enc::Text},
                       {"fMei", 76, 80, Enc::Text},
                       {"fMSu", 156, 8, Enc::F64, kNum},
                       {"fGSu", 164, 8, Enc::F64, kNum},
                       {"fTani", 172, 5, Enc::Text},
                       {"fKake", 177, 8, Enc::F64, kWhenSet},
                       {"fMTan", 185, 8, Enc::F64, kNum},
                       {"fMasTan", 193, 8, Enc::F64},
                       {"fMGen", 201, 8, Enc::F64, kNum},
                       {"fMasGen", 209, 8, Enc::F64},
                       {"fMKake1", 217, 8, Enc::F64},
                       {"fMKake2", 225, 8, Enc::F64},
                       {"fKin", 233, 8, Enc::F64, kNum},
                       {"fGen", 241, 8, Enc::F64, kWhenSet},
                   }};
    static const char* const kRun[] = {"fZai",  "fZGen", "fRoumu", "fRGen",  "fKeihi", "fKGen",
                                       "fEKei", "fEGen", "fEKei1", "fEGen1", "fEKei2", "fEGen2"};
    for (int i = 0; i < 12; ++i) l.fields.push_back({kRun[i], 249 + 8 * i, 8, Enc::F64});
    l.fields.insert(l.fields.end(), {
                                        {"fBikou", 345, 30, Enc::Text},
                                        {"fRitsu1", 375, 2, Enc::I16},
                                        {"fRitsu2", 377, 2, Enc::I16},
                                        {"fKake1", 379, 1, Enc::U8},
                                        {"fTanStr", 380, 12, Enc::Text},
                                        {"fKinStr", 392, 12, Enc::Text},
                                        {"fHikCD", 404, 2, Enc::I16},
                                        {"fHatCD", 406, 2, Enc::I16},
                                        {"fSouTan", 408, 8, Enc::F64},
                                        {"fSouKin", 416, 8, Enc::F64},
                                        {"fDate", 424, 8, Enc::F64, kDateTime | kEmptyWhenZero},
                                        {"fMKake3", 432, 8, Enc::F64},
                                        {"fMKake4", 440, 8, Enc::F64},
                                        {"fMKake5", 448, 8, Enc::F64},
                                        {"fTiiki", 456, 20, Enc::Text},
                                        {"fHokyu", 476, 8, Enc::F64},
                                        {"fBikou2", 484, 30, Enc::Text},
                                    });
    static const char* const kKaMei[] = {"fKaMei0", "fKaMei1", "fKaMei2",
                                         "fKaMei3", "fKaMei4", "fKaMei5"};
    for (int i = 0; i < 6; ++i) l.fields.push_back({kKaMei[i], 514 + 32 * i, 32, Enc::Text});
    l.fields.push_back({"fExpCD1", 706, 32, Enc::Text});
    l.fields.push_back({"fExpCD2", 738, 18, Enc::Text});
    static const char* const kTail[] = {"fTeiTan", "fTeiKin", "fRouTan", "fRouGen",
                                        "fBuKin",  "fBuGen",  "fEKei3",  "fEGen3",
                                        "fEKei4",  "fEGen4",  "fHinSu"};
    // The first four of these doubles end at 756 + 4 * 8 = 788, exactly the record size of version
    // 6, so they survive its cut and the other seven do not.
    for (int i = 0; i < 11; ++i) l.fields.push_back({kTail[i], 756 + 8 * i, 8, Enc::F64});
    return l;
}

// One record carries three items, stored field by field: the three fKouNo values lie at 1, 3 and
// 5, then the three fFLG bytes at 7, 8 and 9. An offset here is that of the first item, and the
// next field starts at offset + width * 3. The 3 after the fields is that count, and the 0 is the
// index of the list-ending field, fKouNo.
RecordLayout itemV7() {
    RecordLayout l{kKbn,
                   okItem,
                   {
                       {"fKouNo", 1, 2, Enc::I16},
                       {"fFLG", 7, 1, Enc::U8},
                       {"fOKouNo", 10, 2, Enc::I16},
                   },
                   3,
                   0,
                   true};
    static const char* const kRun[] = {"fTKin",   "fTGen",   "fTZai",   "fTZGen",  "fTRou",
                                       "fTRGen",  "fTKei",   "fTKGen",  "fTEKei",  "fTEGen",
                                       "fTEKei1", "fTEGen1", "fTEKei2", "fTEGen2", "fTKake1",
                                       "fTKake2", "fTZei"};
    // The step is 24 because each name covers three doubles. fTGen, for example, starts at 40,
    // with its second item at 48. The last name starts at 400 and ends at 424, where fPNo begins.
    for (int i = 0; i < 17; ++i) l.fields.push_back({kRun[i], 16 + 24 * i, 8, Enc::F64});
    l.fields.insert(l.fields.end(), {
                                        {"fPNo", 424, 2, Enc::I16},
                                        {"fRouTan", 430, 8, Enc::F64},
                                        {"fRouGen", 454, 8, Enc::F64},
                                        {"fLayout", 478, 2, Enc::I16},
                                        {"fTSouKin", 484, 8, Enc::F64},
                                        {"fTNyukin", 508, 8, Enc::F64},
                                        {"fTKakeF1", 532, 8, Enc::F64},
                                        {"fTKakeF2", 556, 8, Enc::F64},
                                        {"fTTeiKin", 580, 8, Enc::F64},
                                        {"fPrtFlg", 604, 1, Enc::U8},
                                        {"fTEKei3", 607, 8, Enc::F64},
                                        {"fTEGen3", 631, 8, Enc::F64},
                                        {"fTEKei4", 655, 8, Enc::F64},
                                        {"fTEGen4", 679, 8, Enc::F64},
                                    });
    return l;
}

// Seventeen entries a record, again stored field by field: 17 bytes of fPHyo from 1, then 17 names
// of 8 bytes from 18 to 154. The list-ending field is given as index 1, fFldName; the index counts
// the rows of this table, so a row added before it must raise the number.
RecordLayout gridV7() {
    return {kGrd,
            okGridLayout,
            {
                {"fPHyo", 1, 1, Enc::U8},
                {"fFldName", 18, 8, Enc::Text},
                {"fWidth", 154, 2, Enc::I16},
                {"fRead", 188, 1, Enc::Flag},
                {"fCColor", 205, 4, Enc::I32, kReadOnly},
                {"fFColor", 273, 4, Enc::I32, kReadOnly},
                {"fTAlign", 341, 1, Enc::U8},
            },
            17,
            1,
            false};
}

// The page number takes byte 1, so the memo text starts at 2 and ends at 460. Versions 6, 5 and 4
// have no page byte; their text starts at 1, is one byte longer and ends at the same place.
RecordLayout memoV7() {
    return {kMem, okMemo, {{"fPage", 1, 1, Enc::U8}, {"fMemo", 2, 458, Enc::Bytes}}};
}

// Two texts a record. The last field, fURL, ends at 35 + 2 * 129 = 293, which fits even the
// 586-byte records, so versions 7 to 4 share this table unchanged. Index 3 makes fURL the
// list-ending field.
RecordLayout lineTextV7() {
    return {kMei,
            okLineText,
            {
                {"fKouNo", 1, 2, Enc::I16},
                {"fGyoNo", 5, 2, Enc::I16},
                {"field", 9, 13, Enc::Text, kNotField},
                {"fURL", 35, 129, Enc::Text},
            },
            2,
            3,
            false};
}

// Tag, size and data piece are all kNotField, being the frame and contents of an embedded block,
// not columns. The offsets and the piece length do not depend on the record size, which lets
// versions 7 to 4 use the same table although their records are 844, 788 and 586 bytes long.
RecordLayout taggedV7() {
    return {"",
            okTagged,
            {
                {"tag", 1, 4, Enc::Text, kNotField},
                {"size", 5, 4, Enc::I32, kNotField},
                {"data", 9, kTaggedPiece, Enc::Bytes, kNotField},
            }};
}

// The fields of a version-7 layout that lie wholly below `end`.
RecordLayout cut(RecordLayout l, int end) {
    // endsAt is an index into the fields, so it has to be turned into a name before rows are
    // erased and the indexes shift. The name pointer refers to a string literal and not to the
    // erased row, so it stays valid. A negative endsAt means the layout has no list-ending field;
    // where there is one, the cut has to leave it in.
    const char* endName = l.endsAt >= 0 ? l.fields[size_t(l.endsAt)].name : nullptr;
    // The end is exclusive, and all entries of a field count towards its extent. With itemV7 cut
    // at 607, fPrtFlg stays, since 604 + 1 * 3 = 607, while fTEKei3 goes, since 607 + 8 * 3 = 631.
    // A field that straddles the end is dropped whole, never shortened.
    std::erase_if(l.fields,
                  [&](const LayoutField& f) { return f.offset + f.width * l.entries > end; });
    // The list-ending field is found again by its name.
    if (endName) l.endsAt = l.indexOf(endName);
    return l;
}

// Walks version 7's fields and sorts them into three zones by offset: below 20 they are taken as
// they are, from 20 to 403 they are report names and get narrower slots, and from 404 they move
// down to close the gap. Versions 5, 4 and 3 cut their second header from this result, so their
// limits are in the moved offsets.
RecordLayout header2V6() {
    RecordLayout l{kKen, okHeader2, {}};
    const RecordLayout v7 = header2V7();
    for (const LayoutField& f : v7.fields) {
        if (f.offset < 20) {
            l.fields.push_back(f);
        } else if (f.offset < 404) {
            // Report names in 32-byte slots from offset 20.
            LayoutField g = f;
            // The division yields the slot number, which is then scaled to the new width. The
            // third name, at 148 in version 7, gives (148 - 20) / 64 = 2 and so lands at 20 + 2 *
            // 32 = 84.
            g.offset = 20 + (f.offset - 20) / 64 * 32;
            g.width = 32;
            l.fields.push_back(g);
        } else {
            LayoutField g = f;
            // Six slots that are each 32 bytes narrower save 192 bytes. fJyo2 moves from 404 to
            // 212, right behind the last name slot, and fTanKu from 641 to 449.
            g.offset -= 192;
            l.fields.push_back(g);
        }
    }
    return l;
}

// Cutting at 458 keeps everything up to fGPatNo and removes the 64-byte names and the four totals
// behind them. The narrower names are then added from the same start and end at 458 + 4 * 32 =
// 586. That is the whole record size of versions 5 and 4, so both can use this table as it stands.
RecordLayout totalsV6() {
    RecordLayout l = cut(totalsV7(), 458);
    for (int i = 6; i < 10; ++i)
        l.fields.push_back({kReportNames[i], 458 + 32 * (i - 6), 32, Enc::Text, kNotField});
    return l;
}

// Version 5: 586-byte records; the header records are version 6's, cut shorter, the line
// record ends after fHokyu, two construction items a record, no colours in the grid record.
RecordLayout itemV5() {
    // Two items a record, so the fKouNo values lie at 1 and 3, the fFLG bytes at 5 and 6 and
    // fOKouNo starts at 7. fFLG is read as a signed byte here, unlike in version 7. Versions 4 and
    // 3 are cut from this table and inherit the count of two and the list-ending field.
    RecordLayout l{kKbn,
                   okItem,
                   {
                       {"fKouNo", 1, 2, Enc::I16},
                       {"fFLG", 5, 1, Enc::I8},
                       {"fOKouNo", 7, 2, Enc::I16},
                   },
                   2,
                   0,
                   true};
    static const char* const kRun[] = {"fTKin",   "fTGen",   "fTZai",   "fTZGen",  "fTRou",
                                       "fTRGen",  "fTKei",   "fTKGen",  "fTEKei",  "fTEGen",
                                       "fTEKei1", "fTEGen1", "fTEKei2", "fTEGen2", "fTKake1",
                                       "fTKake2", "fTZei"};
    // The step is two doubles. The seventeenth name starts at 267 and ends at 283, which is where
    // fPNo begins and where version 3 makes its cut.
    for (int i = 0; i < 17; ++i) l.fields.push_back({kRun[i], 11 + 16 * i, 8, Enc::F64});
    l.fields.insert(l.fields.end(), {
                                        {"fPNo", 283, 2, Enc::I16},
                                        {"fRouTan", 287, 8, Enc::F64},
                                        {"fRouGen", 303, 8, Enc::F64},
                                        {"fLayout", 319, 2, Enc::I16},
                                        {"fTSouKin", 323, 8, Enc::F64},
                                        {"fTNyukin", 339, 8, Enc::F64},
                                        {"fTKakeF1", 355, 8, Enc::F64},
                                        {"fTKakeF2", 371, 8, Enc::F64},
                                    });
    return l;
}

// The two colour rows are picked by their kReadOnly rule, so giving that rule to another row of
// gridV7 would drop it here as well. The remaining rows keep their offsets: fTAlign stays at 341
// and bytes 205 to 340 are left undescribed.
RecordLayout gridV5() {
    RecordLayout l = gridV7();
    std::erase_if(l.fields, [](const LayoutField& f) { return f.has(kReadOnly); });
    // Erasing can shift the rows, so the index is looked up afresh. The colours stand behind
    // fFldName, so it is still 1 at present.
    l.endsAt = l.indexOf("fFldName");
    return l;
}

// Version 4: version 5 with a line name of 64 bytes and a line record that ends after
// fSouKin; shorter second header and item records; the grid record is the window's grid.
RecordLayout lineV4() {
    RecordLayout l{kMei, okLine, {}};
    // Each field is copied, changed and appended, so the cut list itself is not altered. The loop
    // keeps the temporary layout alive while it runs over its fields. The limit 424 is in version
    // 7's offsets and makes fSouKin the last field.
    for (LayoutField f : cut(lineV7(), 424).fields) {
        if (f.offset == 76) f.width = 64;
        // Shortening fMei from 80 to 64 bytes moves everything behind it down by 16: fMSu goes
        // from 156 to 140, which is 76 + 64, and fSouKin from 416 to 400.
        if (f.offset >= 156) f.offset -= 16;
        l.fields.push_back(f);
    }
    return l;
}

// The window's grid, without a pattern byte: versions 4 and 3.
RecordLayout windowGrid() {
    // Without the 17 bytes of fPHyo, every offset is 17 lower than in gridV7: fFldName moves from
    // 18 to 1, fWidth from 154 to 137 and fTAlign from 341 to 324. The list-ending field is
    // therefore index 0. The last entry ends at 341, inside the 346-byte record of version 3. The
    // colours are kNotField here, not kReadOnly, so gridV5's way of dropping rows would not catch
    // them.
    return {kGrd,
            okGridLayout,
            {
                {"fFldName", 1, 8, Enc::Text},
                {"fWidth", 137, 2, Enc::I16},
                {"fRead", 171, 1, Enc::Flag},
                {"fCColor", 188, 4, Enc::I32, kNotField},  // written, never read back
                {"fFColor", 256, 4, Enc::I32, kNotField},
                {"fTAlign", 324, 1, Enc::U8},
            },
            17,
            0,
            false};
}

// Version 3: 346-byte records, no line texts or tagged records, memo page 1.
RecordLayout header2V3() {
    // The cut leaves the six report names and fJyo2 to fJyo4, which end at 232 + 10 = 242. fJyo5
    // would start there, but version 3 has fKigen in its place. fKigen then ends at 306 and the
    // five doubles at 346, the last byte of the record.
    RecordLayout l = cut(header2V6(), 242);
    l.fields.push_back({"fKigen", 242, 64, Enc::Text});
    static const char* const kRoumu[] = {"fRoumu1", "fRoumu2", "fRoumu3", "fRoumu4", "fRoumu5"};
    for (int i = 0; i < 5; ++i) l.fields.push_back({kRoumu[i], 306 + 8 * i, 8, Enc::F64, kNum});
    return l;
}

RecordLayout totalsV3() {
    // fSeiMei ends at 137 + 42 = 179 and is the last field kept. fGaiyo and fHarai are dropped, so
    // the totals start at 179 and not at 307.
    RecordLayout l = cut(totalsV7(), 179);
    static const char* const kTotals[] = {"fKin",    "fGenka",  "fZai",    "fZGen",   "fRKin",
                                          "fRGen",   "fKKin",   "fKGen",   "fTa0Kin", "fTa0Gen",
                                          "fTa1Kin", "fTa1Gen", "fTa2Kin", "fTa2Gen", "fZei"};
    for (int i = 0; i < 15; ++i) l.fields.push_back({kTotals[i], 179 + 8 * i, 8, Enc::F64});
    // These two continue the run of doubles, as 179 + 15 * 8 = 299, but stand apart because they
    // carry kCurrency and the fifteen before them do not. They end at 315, and the ten bytes up to
    // FormatVersion belong to no field.
    l.fields.insert(l.fields.end(), {
                                        {"fBuKin", 299, 8, Enc::F64, kCurrency},
                                        {"fBuGen", 307, 8, Enc::F64, kCurrency},
                                        {"FormatVersion", 325, 2, Enc::U16, kNotField},
                                        {"fPPatNo", 327, 1, Enc::U8, kCharByte},
                                        {"fZPatNo", 328, 1, Enc::U8, kCharByte},
                                        {"fGPatNo", 329, 1, Enc::U8, kCharByte},
                                    });
    return l;
}

// Written out in full because two text fields are narrower, which moves the rest by two different
// amounts: fHinban has 16 bytes, not 64, so fMei starts 48 lower, and fMei has 64, not 80, so
// everything from fMSu on lies 64 lower. Several prices also carry kCurrency, which version 7 does
// not give them, so a cut with shifted offsets would not be enough.
RecordLayout lineV3() {
    RecordLayout l{kMei,
                   okLine,
                   {
                       {"fKouNo", 1, 2, Enc::I16},
                       {"fGyoNo", 3, 2, Enc::I16},
                       {"fHinCD", 5, 4, Enc::I32, kNumText},
                       {"fGyoKu", 9, 1, Enc::U8},
                       {"fHinsyu", 10, 2, Enc::I16},
                       {"fHinban", 12, 16, Enc::Text},
                       {"fMei", 28, 64, Enc::Text},
                       {"fMSu", 92, 8, Enc::F64, kNum},
                       {"fGSu", 100, 8, Enc::F64, kNum},
                       {"fTani", 108, 5, Enc::Text},
                       {"fKake", 113, 8, Enc::F64, kWhenSet | kCurrency},
                       {"fMTan", 121, 8, Enc::F64, kNum},
                       {"fMasTan", 129, 8, Enc::F64, kCurrency},
                       {"fMGen", 137, 8, Enc::F64, kNum},
                       {"fMasGen", 145, 8, Enc::F64, kCurrency},
                       {"fMKake1", 153, 8, Enc::F64, kCurrency},
                       {"fMKake2", 161, 8, Enc::F64, kCurrency},
                       {"fKin", 169, 8, Enc::F64, kNum},
                       {"fGen", 177, 8, Enc::F64, kWhenSet},
                   }};
    static const char* const kRun[] = {"fZai",  "fZGen", "fRoumu", "fRGen",  "fKeihi", "fKGen",
                                       "fEKei", "fEGen", "fEKei1", "fEGen1", "fEKei2", "fEGen2"};
    for (int i = 0; i < 12; ++i) l.fields.push_back({kRun[i], 185 + 8 * i, 8, Enc::F64});
    l.fields.insert(l.fields.end(), {
                                        {"fBikou", 281, 30, Enc::Text},
                                        {"fRitsu1", 311, 2, Enc::I16},
                                        {"fRitsu2", 313, 2, Enc::I16},
                                        {"fKake1", 315, 1, Enc::U8},
                                        {"fTanStr", 316, 12, Enc::Text},
                                        {"fKinStr", 328, 12, Enc::Text},
                                        {"fHikCD", 340, 2, Enc::I16},
                                        {"fHatCD", 342, 2, Enc::I16},
                                    });
    return l;
}

RecordLayout itemV3() {
    // 283 is the end of the seventeen totals, so fPNo and everything behind it go. fPNo is added
    // again below at its old offset; with two items a record it ends at 287, the end of this
    // layout.
    RecordLayout l = cut(itemV5(), 283);
    // The rule is added by name, so the other fifteen totals stay as in version 5. strcmp compares
    // the text, since equal names need not share one pointer.
    for (LayoutField& f : l.fields)
        if (std::strcmp(f.name, "fTKake1") == 0 || std::strcmp(f.name, "fTKake2") == 0)
            f.rules |= kCurrency;
    l.fields.push_back({"fPNo", 283, 2, Enc::I16});
    return l;
}

// Owns the nine record layouts of a version next to a FormatLayout that points at them. A copied
// or moved Tables would have a format still pointing into the old object, so each one is built in
// place as a static and never passed on.
struct Tables {
    RecordLayout h1, h2, tot, line, item, grid, memo, text, tagged;
    FormatLayout format;
    // The nine layouts have one type, so the compiler does not notice two that are swapped. They
    // must come in the order of the members: three headers, line, item, grid, memo, line texts,
    // tagged.
    Tables(const char* name, int size, RecordLayout a, RecordLayout b, RecordLayout c,
           RecordLayout d, RecordLayout e, RecordLayout f, RecordLayout g, RecordLayout h,
           RecordLayout i)
        : h1(std::move(a)),
          h2(std::move(b)),
          tot(std::move(c)),
          line(std::move(d)),
          item(std::move(e)),
          grid(std::move(f)),
          memo(std::move(g)),
          text(std::move(h)),
          tagged(std::move(i)),
          format{name, size, {&h1, &h2, &tot, &line, &item, &grid, &memo, &text, &tagged}} {}
};

}  // namespace

// Built at the first call and once only, even when threads meet here, as the language guarantees
// for a local static. The reference and the pointers inside it stay valid until the program ends.
// The other versions are held the same way.
const FormatLayout& LayoutV7() {
    static const Tables t(".tq7", 844, header1V7(), header2V7(), totalsV7(), lineV7(), itemV7(),
                          gridV7(), memoV7(), lineTextV7(), taggedV7());
    return t.format;
}

// Each limit is the end of the last field kept: 568 is the end of fYusen, 788 that of fRouGen and
// of the record, and 607 that of the third fPrtFlg byte. To keep one field more, the limit has to
// reach the end of that field with all its entries.
const FormatLayout& LayoutV6() {
    static const Tables t(".tq6", 788, cut(header1V7(), 568), header2V6(), totalsV6(),
                          cut(lineV7(), 788), cut(itemV7(), 607), gridV7(),
                          RecordLayout{kMem, okMemo, {{"fMemo", 1, 459, Enc::Bytes}}}, lineTextV7(),
                          taggedV7());
    return t.format;
}

// The first header ends with fTYubin at 498. The second is cut from version 6's table, where
// fBuGen2 ends at 441, so just fTeiKin and fTanKu are lost.
const FormatLayout& LayoutV5() {
    static const Tables t(".tq5", 586, cut(header1V7(), 498), cut(header2V6(), 441), totalsV6(),
                          cut(lineV7(), 484), itemV5(), gridV5(),
                          RecordLayout{kMem, okMemo, {{"fMemo", 1, 459, Enc::Bytes}}}, lineTextV7(),
                          taggedV7());
    return t.format;
}

// The second header ends with fSouKin, 376 + 8 = 384 in version 6's offsets, and the item record
// with fTSouKin, 323 + 2 * 8 = 339. lineV4 and windowGrid need no cut here.
const FormatLayout& LayoutV4() {
    static const Tables t(".tq4", 586, cut(header1V7(), 498), cut(header2V6(), 384), totalsV6(),
                          lineV4(), cut(itemV5(), 339), windowGrid(),
                          RecordLayout{kMem, okMemo, {{"fMemo", 1, 459, Enc::Bytes}}}, lineTextV7(),
                          taggedV7());
    return t.format;
}

// The first header ends with fSyaCD at 332, and the memo text takes all of the record behind byte
// 0, 1 + 345 = 346. The last two arguments are empty layouts that merely fill the places of line
// texts and tagged records.
const FormatLayout& LayoutV3() {
    static const Tables t(".tq3", 346, cut(header1V7(), 332), header2V3(), totalsV3(), lineV3(),
                          itemV3(), windowGrid(),
                          RecordLayout{kMem, okMemo, {{"fMemo", 1, 345, Enc::Bytes}}},
                          RecordLayout{}, RecordLayout{});
    // The format inside t would list all nine layouts, two of them empty, so a shorter list of
    // seven is returned in its place. It points into t, which is static as well and is initialised
    // first.
    static const FormatLayout format{
        ".tq3", 346, {&t.h1, &t.h2, &t.tot, &t.line, &t.item, &t.grid, &t.memo}};
    return format;
}

// These layouts count offsets from 0, so a field may claim the first byte of a record, and their
// second value is 0 to 4 instead of one of the ok constants. Numbers in the header records are
// big-endian, those in the item and line records are not. Real numbers use the Microsoft Binary
// Format, which has another exponent layout than IEEE and so cannot be read as Enc::F64.
const RecordLayout& LayoutTw4(Tw4Record which) {
    constexpr uint16_t kCur = kCurrency, kNumCur = kNumText | kCurrency;
    // The last fields, from fHyodai at 227 on, belong to the second header record in versions 7 to
    // 3. The record is described without gaps up to 246.
    static const RecordLayout header1{
        kKen,
        0,
        {
            {"fMisNo2", 0, 8, Enc::Text},
            {"fNengo1", 8, 4, Enc::Text},
            {"fYY1", 12, 2, Enc::I16BE},
            {"fWa1", 14, 2, Enc::I16BE},
            {"fMM1", 16, 1, Enc::U8},
            {"fDD1", 17, 1, Enc::U8},
            {"fNengo2", 18, 4, Enc::Text},
            {"fYY2", 22, 2, Enc::I16BE},
            {"fWa2", 24, 2, Enc::I16BE},
            {"fMM2", 26, 1, Enc::U8},
            {"fDD2", 27, 1, Enc::U8},
            {"fTeiCD", 28, 2, Enc::I16BE, kNumText},
            {"fTei1", 30, 42, Enc::Text},
            {"fTei2", 72, 42, Enc::Text},
            {"fHKu", 114, 1, Enc::I8, kCode},
            {"fTRitsu", 115, 2, Enc::I16BE},
            {"fHasu", 117, 1, Enc::U8},
            {"fJyo1", 118, 10, Enc::Text},
            {"fKMei", 128, 42, Enc::Text},
            {"fKBasyo", 170, 42, Enc::Text},
            {"fTanCD", 212, 2, Enc::I16BE, kNumText},
            {"fTMei", 214, 12, Enc::Text},
            {"fPHyo", 226, 1, Enc::U8, kCode},
            {"fHyodai", 227, 14, Enc::Text},
            {"fJyuKu", 241, 1, Enc::U8, kCode},
            {"fZSyori", 242, 1, Enc::U8, kCode},
            {"fZRitsu", 243, 2, Enc::I16BE, kNotField},  // tenths of a per cent
            {"fZHasu", 245, 1, Enc::U8, kCode},
        }};
    // fBikou to fMemo and fSeiMei are in the totals record in the later versions. Bytes 121, 122
    // and 124 to 127 belong to no field.
    static const RecordLayout header2{kKen,
                                      1,
                                      {
                                          {"fJyo2", 0, 10, Enc::Text},
                                          {"fJyo3", 10, 10, Enc::Text},
                                          {"fJyo4", 20, 10, Enc::Text},
                                          {"fKigen", 30, 42, Enc::Text},
                                          {"fBikou", 72, 42, Enc::Text},
                                          {"fKeiCD", 114, 1, Enc::U8, kCode},
                                          {"fKeisyo", 115, 6, Enc::Text},
                                          {"fKeiKu", 123, 1, Enc::U8, kCode},
                                          {"fMemo", 128, 42, Enc::Text},
                                          {"fRoumu1", 170, 8, Enc::MbfDoubleBE, kNumCur},
                                          {"fRoumu2", 178, 8, Enc::MbfDoubleBE, kNumCur},
                                          {"fRoumu3", 186, 8, Enc::MbfDoubleBE, kNumCur},
                                          {"fRoumu4", 194, 8, Enc::MbfDoubleBE, kNumCur},
                                          {"fRoumu5", 202, 8, Enc::MbfDoubleBE, kNumCur},
                                          {"fSeiMei", 210, 42, Enc::Text},
                                      }};
    // The lambda runs once, when the static is initialised, so the layout can be filled by a loop
    // and still be const. The fifteen doubles take bytes 0 to 119. fZai and fZGen are absent, so
    // the name list of totalsV3 cannot be shared.
    static const RecordLayout header3 = [] {
        RecordLayout l{kKen, 2, {}};
        static const char* const kTotals[] = {"fKin",    "fGenka",  "fRKin",   "fRGen",   "fKKin",
                                              "fKGen",   "fTa0Kin", "fTa0Gen", "fTa1Kin", "fTa1Gen",
                                              "fTa2Kin", "fTa2Gen", "fZei",    "fBuKin",  "fBuGen"};
        for (int i = 0; i < 15; ++i)
            l.fields.push_back({kTotals[i], 8 * i, 8, Enc::MbfDoubleBE, kCurrency});
        return l;
    }();
    // No entry count or list-ending field is given, unlike in the item tables above. Only fKouNo
    // goes without kNotField, and bytes 5 to 111 are left undescribed.
    static const RecordLayout item{kKbn,
                                   3,
                                   {
                                       {"fFLG", 0, 1, Enc::U8, kNotField},
                                       {"fKouNo", 1, 2, Enc::I16},
                                       {"fOKouNo", 3, 2, Enc::I16, kNotField},
                                       {"fPNo", 112, 2, Enc::I16, kNotField},
                                   }};
    // Single and double precision alternate in this record, so widths of 4 and 8 must match the
    // encoding row by row. fHinCD is two bytes here, where the later versions have four.
    static const RecordLayout line = [] {
        RecordLayout l{kMei,
                       4,
                       {
                           {"fGyoKu", 0, 1, Enc::U8},
                           {"fHinCD", 1, 2, Enc::I16, kNotField},  // the DOS codes mapped
                           {"fHinsyu", 3, 2, Enc::I16},
                           {"fHinban", 11, 12, Enc::Text},
                           {"fMei", 23, 40, Enc::Text},
                           {"fMSu", 63, 4, Enc::MbfSingle, kNumCur},
                           {"fGSu", 67, 4, Enc::MbfSingle, kNumCur},
                           {"fTani", 71, 4, Enc::Text},
                           {"fKake", 75, 4, Enc::MbfSingle, kCur},
                           {"fMTan", 79, 8, Enc::MbfDouble, kNumCur},
                           {"fMasTan", 87, 8, Enc::MbfDouble, kCur},
                           {"fMGen", 95, 8, Enc::MbfDouble, kNumCur},
                           {"fMasGen", 103, 8, Enc::MbfDouble, kCur},
                           {"fMKake1", 111, 4, Enc::MbfSingle, kCur},
                           {"fMKake2", 115, 4, Enc::MbfSingle, kCur},
                           {"fKin", 119, 8, Enc::MbfDouble, kNumCur},
                       }};
        static const char* const kRun[] = {"fGen",  "fRoumu", "fRGen",  "fKeihi", "fKGen", "fEKei",
                                           "fEGen", "fEKei1", "fEGen1", "fEKei2", "fEGen2"};
        // The run starts at 128 although fKin ends at 127, so one byte is skipped. Eleven doubles
        // then end at 216, where fBikou begins.
        for (int i = 0; i < 11; ++i)
            l.fields.push_back({kRun[i], 128 + 8 * i, 8, Enc::MbfDouble, kCurrency});
        l.fields.insert(l.fields.end(), {
                                            {"fBikou", 216, 30, Enc::Text},
                                            {"fRitsu1", 246, 2, Enc::I16},
                                            {"fRitsu2", 248, 2, Enc::I16},
                                            {"fKake1", 252, 1, Enc::I8},
                                        });
        return l;
    }();
    static const RecordLayout* const all[] = {&header1, &header2, &header3, &item, &line};
    // The value of which is used directly as an index, so the enumerators of Tw4Record must follow
    // the order of the array and stay within its five entries.
    return *all[which];
}

// Compares exactly, case included: ".tq7" finds version 7, ".TQ7" gives nullptr, so the caller has
// to bring the extension in lower case and with its dot. For ".tvl" and ".tqa" the layout returned
// still bears the name ".tq3"; a caller that needs the file's own extension must keep it.
const FormatLayout* LayoutForExtension(const QString& extension) {
    for (const FormatLayout* l : AllLayouts())
        if (extension == QLatin1StringView(l->name)) return l;
    // Files of the version-3 layout under their older names.
    if (extension == u".tvl" || extension == u".tqa") return &LayoutV3();
    return nullptr;
}

// The vector is new at each call, but its pointers lead to the statics and may be kept. The first
// call builds all five versions. LayoutForExtension searches this list, so a new version is not
// found by its extension until it is added here.
std::vector<const FormatLayout*> AllLayouts() {
    return {&LayoutV7(), &LayoutV6(), &LayoutV5(), &LayoutV4(), &LayoutV3()};
}

}  // namespace qe::formats
