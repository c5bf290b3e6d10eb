// Vantor version 1 is written down field by field; versions 2 and 3 and the Korvel files are
// told as their differences from it, as far as their records keep its offsets.
#include "formats/SiblingLayouts.h"

#include <algorithm>

#include "store/RecordWalker.h"

namespace qe::formats {

namespace {

// Builds the tables that say where each value lies in the fixed-size records of four formats:
// .vr1, .vr2, .vr3 and .kv1. One function per record kind returns a RecordLayout by value; a later
// version copies an earlier one and drops, appends or re-marks fields, or lists them afresh where
// offsets moved. Tables then gathers the records of one format and indexes them by kind, and the
// Layout functions keep each set in a static that callers share. Offsets count from the start of
// the record, so dropping a field moves no other, and the lists begin at 1, leaving byte 0
// unmapped.
constexpr const char* kKen = "M10KENMEI.DB";
constexpr const char* kMei = "M9MEISAI.DB";
constexpr const char* kKbn = "M10KBN.DB";
constexpr const char* kGrd = "M7Grid.DB";
constexpr const char* kMem = "M9memo.db";

// The rules are bits joined with |, so kNum brings kWhenSet along. A field that lists kNumText
// alone, as fHinCD does in the line records, does not get the kWhenSet part.
constexpr uint16_t kNum = kNumText | kWhenSet;           // number from text; 0 when empty
constexpr uint16_t kCodeWhenSet = kCode | kWhenSet;      // one-character code; 0 when empty
constexpr uint16_t kNumNonZero = kNum | kEmptyWhenZero;  // ... left empty when 0

// The name arrays below are walked by loops with the count written out (6, 5, 5, 10 and 4), so a
// change in an array's length has to be made in those loops too.
const char* const kReportNames[] = {"report name 1", "report name 2", "report name 3",
                                    "report name 4", "report name 5", "report name 6"};
// Starts at 2 because fJyo1 lies in the first header record, at offset 167; these five follow in
// the second header.
const char* const kJyo[] = {"fJyo2", "fJyo3", "fJyo4", "fJyo5", "fJyo6"};
const char* const kRoumu[] = {"fRoumu1", "fRoumu2", "fRoumu3", "fRoumu4", "fRoumu5"};
const char* const kPPatS[] = {"fPPatS1", "fPPatS2", "fPPatS3", "fPPatS4", "fPPatS5",
                              "fPPatS6", "fPPatS7", "fPPatS8", "fPPatS9", "fPPatS10"};
// Starts at 2 because fMasTan itself is a separate field further forward in the line record, not
// next to these four.
const char* const kMasTan[] = {"fMasTan2", "fMasTan3", "fMasTan4", "fMasTan5"};

// Removes fields by name and leaves their bytes as a gap, since the remaining fields keep their
// offsets. A name the layout does not have is passed over silently, so a misspelt one changes
// nothing and gives no sign.
void drop(RecordLayout& l, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        // Looked up anew for each name, because every erase shifts the fields behind it and an
        // index found earlier would be stale.
        const int i = l.indexOf(n);
        if (i >= 0) l.fields.erase(l.fields.begin() + i);
    }
}

// The fields follow each other without gaps: each offset is the previous one plus its width, e.g.
// fTei1 at 35 with 64 bytes puts fTei2 at 99. The last, fTYubin, ends at 491 + 8 = 499, which is
// where version 3 goes on.
RecordLayout header1V1() {
    return {kKen,
            skHeader1,
            {
                {"fMisNo2", 1, 12, Enc::Text},
                {"fNengo1", 13, 4, Enc::Text},
                {"fYY1", 17, 2, Enc::I16},
                {"fWa1", 19, 2, Enc::I16},
                {"fMM1", 21, 1, Enc::I8},
                {"fDD1", 22, 1, Enc::I8},
                {"fNengo2", 23, 4, Enc::Text},
                {"fYY2", 27, 2, Enc::I16},
                {"fWa2", 29, 2, Enc::I16},
                {"fMM2", 31, 1, Enc::I8},
                {"fDD2", 32, 1, Enc::I8},
                {"fTeiCD", 33, 2, Enc::I16, kNumNonZero},
                {"fTei1", 35, 64, Enc::Text},
                {"fTei2", 99, 64, Enc::Text},
                {"fHKu", 163, 1, Enc::I8, kCodeWhenSet},
                {"fTRitsu", 164, 2, Enc::I16},
                {"fHasu", 166, 1, Enc::I8, kEmptyWhenZero},
                {"fJyo1", 167, 10, Enc::Text},
                {"fKMei", 177, 64, Enc::Text},
                {"fKBasyo", 241, 64, Enc::Text},
                {"fTanCD", 305, 2, Enc::I16, kNumNonZero},
                {"fTMei", 307, 20, Enc::Text},
                {"fPHyo", 327, 1, Enc::I8, kCodeWhenSet | kEmptyWhenZero},
                {"FormatVersion", 328, 2, Enc::U16, kNotField},
                {"fSyaCD", 330, 2, Enc::I16},
                {"fTRKu", 332, 1, Enc::U8, kImport},
                {"fTAdd1", 333, 64, Enc::Text},
                {"fTAdd2", 397, 64, Enc::Text},
                {"fTTel1", 461, 15, Enc::Text},
                {"fTTel2", 476, 15, Enc::Text},
                {"fTYubin", 491, 8, Enc::Text},
            }};
}

RecordLayout header1V3() {
    RecordLayout l = header1V1();
    // Appended from 499, the first byte after version 1's last field, so all the earlier offsets
    // stay valid. The added fields run to 533.
    l.fields.insert(l.fields.end(), {
                                        {"fKinHa", 499, 1, Enc::I8},
                                        {"fTaniPer", 500, 1, Enc::I8},
                                        {"gMem1Str", 501, 16, Enc::Text, kNotField},
                                        {"gMem2Str", 517, 16, Enc::Text, kNotField},
                                        {"fRekiKu", 533, 1, Enc::U8, kCharByte},
                                    });
    return l;
}

RecordLayout header1KV1() {
    RecordLayout l = header1V1();
    // Bytes 328-329 and 332 become gaps here. The Korvel format version is found in the second
    // header record instead, see header2KV1.
    drop(l, {"FormatVersion", "fTRKu"});
    return l;
}

// The first fields of every second header record.
RecordLayout header2Head() {
    // These five fields end at byte 19, so each version's own part starts at 20. Changing a width
    // here would mean moving everything the callers add.
    return {kKen,
            skHeader2,
            {
                {"fHyodai", 1, 14, Enc::Text},
                {"fJyuKu", 15, 1, Enc::I8, kCodeWhenSet | kZeroReadsOne},
                {"fZSyori", 16, 1, Enc::I8, kCodeWhenSet | kEmptyWhenZero},
                {"fZRitsu", 17, 2, Enc::I16},
                {"fZHasu", 19, 1, Enc::I8, kCodeWhenSet},
            }};
}

RecordLayout header2V1() {
    RecordLayout l = header2Head();
    // Six slots of 32 bytes: the first at 20, the last at 20 + 32 * 5 = 180, ending at 212, where
    // the next group begins.
    for (int i = 0; i < 6; ++i)
        l.fields.push_back({kReportNames[i], 20 + 32 * i, 32, Enc::Text, kNotField});
    for (int i = 0; i < 5; ++i) l.fields.push_back({kJyo[i], 212 + 10 * i, 10, Enc::Text});
    l.fields.push_back({"fKigen", 262, 64, Enc::Text});
    // Five doubles from 326 to 365. Version 2 adds its own fields right behind them, at 366.
    for (int i = 0; i < 5; ++i) l.fields.push_back({kRoumu[i], 326 + 8 * i, 8, Enc::F64, kNum});
    return l;
}

RecordLayout header2V2() {
    RecordLayout l = header2V1();
    // In this record only the six report names carry kNotField, so this removes exactly those and
    // leaves bytes 20-211 unmapped. A new kNotField field in header2V1 would vanish here as well.
    // This format lists tagged records, whose "ren" blocks carry report names.
    std::erase_if(l.fields, [](const LayoutField& f) { return f.has(kNotField); });
    // One flag byte each, 366 to 375, directly before fSouKin at 376.
    for (int i = 0; i < 10; ++i) l.fields.push_back({kPPatS[i], 366 + i, 1, Enc::Flag});
    l.fields.push_back({"fSouKin", 376, 8, Enc::F64});
    return l;
}

RecordLayout header2V3() {
    // Built from the common head and not from version 2, because the 6 * 32 = 192 bytes of report
    // names are gone and what followed them has moved up by that much: fJyo2 from 212 to 20,
    // fKigen from 262 to 70, fSouKin from 376 to 184.
    RecordLayout l = header2Head();
    for (int i = 0; i < 5; ++i) l.fields.push_back({kJyo[i], 20 + 10 * i, 10, Enc::Text});
    l.fields.push_back({"fKigen", 70, 64, Enc::Text});
    for (int i = 0; i < 5; ++i) l.fields.push_back({kRoumu[i], 134 + 8 * i, 8, Enc::F64, kNum});
    for (int i = 0; i < 10; ++i) l.fields.push_back({kPPatS[i], 174 + i, 1, Enc::Flag});
    l.fields.insert(l.fields.end(), {
                                        {"fSouKin", 184, 8, Enc::F64},
                                        // 0 stands for no date
                                        {"fCrDate", 192, 8, Enc::F64, kDateTime | kEmptyWhenZero},
                                        {"fEdDate", 200, 8, Enc::F64, kDateTime | kEmptyWhenZero},
                                        {"fPrDate", 208, 8, Enc::F64, kDateTime | kEmptyWhenZero},
                                    });
    return l;
}

RecordLayout header2KV1() {
    RecordLayout l = header2V1();
    // These have to go before FormatVersion is added: fRoumu1 covers bytes 326-333 and would
    // overlap the version number at 328.
    drop(l, {"fRoumu1", "fRoumu2", "fRoumu3", "fRoumu4", "fRoumu5"});
    // Same offset as in the Vantor files, but in the second header record and not the first. Code
    // that looks for the version must know the format family before it picks the record.
    l.fields.push_back({"FormatVersion", 328, 2, Enc::U16, kNotField});
    return l;
}

RecordLayout totalsV1() {
    // Third record kind that names kKen, after the two headers; the kind tells them apart. The
    // fields are contiguous up to fID, which ends at 356; bytes 357 and 358 are not mapped, and
    // the three pattern bytes start at 359.
    return {kKen,
            skHeaderTotals,
            {
                {"fKeiCD", 1, 1, Enc::I8, kCodeWhenSet | kEmptyWhenZero},
                {"fKeisyo", 2, 6, Enc::Text},
                {"fKeiKu", 8, 1, Enc::I8, kCodeWhenSet},
                {"fBikou", 9, 64, Enc::Text},
                {"fMemo", 73, 64, Enc::Text},
                {"fSeiMei", 137, 42, Enc::Text},
                {"fGaiyo", 179, 64, Enc::Text},
                {"fHarai", 243, 64, Enc::Text},
                {"fKin", 307, 8, Enc::F64},
                {"fGenka", 315, 8, Enc::F64},
                {"fZei", 323, 8, Enc::F64},
                {"fBuKin", 331, 8, Enc::F64},
                {"fBuGen", 339, 8, Enc::F64},
                // The number's text form; a hook writes it and version 3's reader reads it.
                {"fID", 347, 10, Enc::Text, kNotField},
                {"fPPatNo", 359, 1, Enc::U8, kCharByte},
                {"fZPatNo", 360, 1, Enc::U8, kCharByte | kWhenSet},
                {"fGPatNo", 361, 1, Enc::U8, kCharByte | kWhenSet},
            }};
}

RecordLayout totalsKV1() {
    RecordLayout l = totalsV1();
    // Bytes 331-346 become a gap; fID and the fields after it stay where version 1 has them.
    drop(l, {"fBuKin", "fBuGen"});
    return l;
}

RecordLayout lineV1() {
    // This list has no gaps and sets the record size: fHokyu at 506 with 8 bytes ends at 514, the
    // size LayoutVR1 gives. Apart from fKaMei0 and fBuMei, which share one slot, no two fields
    // overlap.
    RecordLayout l{kMei,
                   skLine,
                   {
                       {"fKouNo", 1, 4, Enc::I32},
                       {"fGyoNo", 5, 2, Enc::I16},
                       {"fHinCD", 7, 4, Enc::I32, kNumText},
                       {"fGyoKu", 11, 1, Enc::I8},
                       {"fHinsyu", 12, 2, Enc::I16},
                       {"fHinban", 14, 32, Enc::Text},
                       {"fMei", 46, 64, Enc::Text},
                       {"fMSu", 110, 8, Enc::F64, kNum},
                       {"fGSu", 118, 8, Enc::F64, kNum},
                       {"fTani", 126, 5, Enc::Text},
                       {"fKake", 131, 8, Enc::F64, kWhenSet},
                       {"fMTan", 139, 8, Enc::F64, kNum},
                       {"fMasTan", 147, 8, Enc::F64},
                       {"fMGen", 155, 8, Enc::F64, kNum},
                       {"fMasGen", 163, 8, Enc::F64},
                       {"fMKake1", 171, 8, Enc::F64},
                       {"fMKake2", 179, 8, Enc::F64},
                       {"fKin", 187, 8, Enc::F64, kNum},
                       {"fGen", 195, 8, Enc::F64, kWhenSet},
                       {"fBikou", 203, 30, Enc::Text},
                       {"fRitsu1", 233, 2, Enc::I16},
                       {"fRitsu2", 235, 2, Enc::I16},
                       {"fKake1", 237, 1, Enc::I8},
                       {"fTanStr", 238, 12, Enc::Text},
                       {"fKinStr", 250, 12, Enc::Text},
                       {"fHikCD", 262, 2, Enc::I16},
                       {"fHatCD", 264, 2, Enc::I16},
                       {"fTanKu", 266, 1, Enc::I8, kImport},
                   }};
    // Four doubles at 267, 275, 283 and 291, ending at 299, where fMKake3 begins.
    for (int i = 0; i < 4; ++i) l.fields.push_back({kMasTan[i], 267 + 8 * i, 8, Enc::F64, kImport});
    l.fields.insert(l.fields.end(),
                    {
                        {"fMKake3", 299, 8, Enc::F64, kImport},
                        {"fMKake4", 307, 8, Enc::F64, kImport},
                        {"fHensu", 315, 8, Enc::F64, kImport},
                        {"fSiyo", 323, 64, Enc::Text, kImport},
                        // A link line's item number; the writer's hook fills it.
                        {"fCKouNo", 387, 4, Enc::I32, kImport},
                        {"fTanMei", 391, 30, Enc::Text, kImport},
                        // One slot: the writer stores the line's first column name, the
                        // other product its own column, which the import keeps apart.
                        {"fKaMei0", 421, 30, Enc::Text, kWriteOnly},
                        {"fBuMei", 421, 30, Enc::Text, kImport},
                        {"fFukMei", 451, 20, Enc::Text, kImport},
                        {"fSikMei", 471, 14, Enc::Text, kImport},
                        {"fTHenKu", 485, 2, Enc::I16, kImport},
                        {"fTRitsu", 487, 8, Enc::F64, kImport},
                        {"fGHenKu", 495, 2, Enc::I16, kImport},
                        {"fGRitsu", 497, 8, Enc::F64, kImport},
                        {"fHirKu", 505, 1, Enc::U8, kImport},
                        {"fHokyu", 506, 8, Enc::F64},
                    });
    return l;
}

RecordLayout lineV2() {
    RecordLayout l = lineV1();
    // Both fields lose the kImport mark they have in version 1; their place and type stay the
    // same. They are picked by offset, so moving them in lineV1 would quietly stop this from
    // matching.
    for (LayoutField& f : l.fields)
        if (f.offset == 299 || f.offset == 307) f.rules = kPlain;  // fMKake3, fMKake4
    // fHirKu grows from one byte to two, which pushes fHokyu from 506 to 507. Both old entries
    // must go first, or each name would stand in the list twice with different offsets.
    drop(l, {"fHirKu", "fHokyu"});
    // The new tail ends at 531 + 8 = 539, the record size of version 2.
    l.fields.insert(l.fields.end(), {
                                        {"fHirKu", 505, 2, Enc::U16, kImport},
                                        {"fHokyu", 507, 8, Enc::F64},
                                        {"fSouTan", 515, 8, Enc::F64},
                                        {"fSouKin", 523, 8, Enc::F64},
                                        {"fMKake5", 531, 8, Enc::F64},
                                    });
    return l;
}

RecordLayout lineV3() {
    // Written out in full because three texts are wider than in version 1, and each moves all that
    // follows. fHinban takes 64 bytes instead of 32, so fMei goes from 46 to 78; fMei takes 80
    // instead of 64, so fMSu goes from 110 to 158, a shift of 48; fSiyo takes 80 instead of 64, so
    // from fCKouNo on the shift is 64, 387 becoming 451.
    RecordLayout l{kMei,
                   skLine,
                   {
                       {"fKouNo", 1, 4, Enc::I32},
                       {"fGyoNo", 5, 2, Enc::I16},
                       {"fHinCD", 7, 4, Enc::I32, kNumText},
                       {"fGyoKu", 11, 1, Enc::I8},
                       {"fHinsyu", 12, 2, Enc::I16},
                       {"fHinban", 14, 64, Enc::Text},
                       {"fMei", 78, 80, Enc::Text},
                       {"fMSu", 158, 8, Enc::F64, kNum},
                       {"fGSu", 166, 8, Enc::F64, kNum},
                       {"fTani", 174, 5, Enc::Text},
                       {"fKake", 179, 8, Enc::F64, kWhenSet},
                       {"fMTan", 187, 8, Enc::F64, kNum},
                       {"fMasTan", 195, 8, Enc::F64},
                       {"fMGen", 203, 8, Enc::F64, kNum},
                       {"fMasGen", 211, 8, Enc::F64},
                       {"fMKake1", 219, 8, Enc::F64},
                       {"fMKake2", 227, 8, Enc::F64},
                       {"fKin", 235, 8, Enc::F64, kNum},
                       {"fGen", 243, 8, Enc::F64, kWhenSet},
                       {"fBikou", 251, 30, Enc::Text},
                       {"fRitsu1", 281, 2, Enc::I16},
                       {"fRitsu2", 283, 2, Enc::I16},
                       {"fKake1", 285, 1, Enc::I8},
                       {"fTanStr", 286, 12, Enc::Text},
                       {"fKinStr", 298, 12, Enc::Text},
                       {"fHikCD", 310, 2, Enc::I16},
                       {"fHatCD", 312, 2, Enc::I16},
                       {"fTanKu", 314, 1, Enc::I8, kImport},
                   }};
    // The version 1 group moved by 48: 315, 323, 331 and 339, ending where fMKake3 starts at 347.
    for (int i = 0; i < 4; ++i) l.fields.push_back({kMasTan[i], 315 + 8 * i, 8, Enc::F64, kImport});
    // Up to fMKake5 this is version 2's tail, 64 bytes further on from fCKouNo; fTiiki at 603
    // opens the part that is new. The last field, fFTanCD, ends at 727 + 2 = 729, the record size.
    l.fields.insert(l.fields.end(), {
                                        {"fMKake3", 347, 8, Enc::F64},
                                        {"fMKake4", 355, 8, Enc::F64},
                                        {"fHensu", 363, 8, Enc::F64, kImport},
                                        {"fSiyo", 371, 80, Enc::Text, kImport},
                                        {"fCKouNo", 451, 4, Enc::I32, kImport},
                                        {"fTanMei", 455, 30, Enc::Text, kImport},
                                        {"fKaMei0", 485, 30, Enc::Text, kWriteOnly},
                                        {"fBuMei", 485, 30, Enc::Text, kImport},
                                        {"fFukMei", 515, 20, Enc::Text, kImport},
                                        {"fSikMei", 535, 14, Enc::Text, kImport},
                                        {"fTHenKu", 549, 2, Enc::I16, kImport},
                                        {"fTRitsu", 551, 8, Enc::F64, kImport},
                                        {"fGHenKu", 559, 2, Enc::I16, kImport},
                                        {"fGRitsu", 561, 8, Enc::F64, kImport},
                                        {"fHirKu", 569, 2, Enc::U16, kImport},
                                        {"fHokyu", 571, 8, Enc::F64},
                                        {"fSouTan", 579, 8, Enc::F64},
                                        {"fSouKin", 587, 8, Enc::F64},
                                        {"fMKake5", 595, 8, Enc::F64},
                                        {"fTiiki", 603, 20, Enc::Text},
                                        {"fBikou2", 623, 30, Enc::Text},
                                        {"fExpCD1", 653, 32, Enc::Text},
                                        {"fExpCD2", 685, 18, Enc::Text},
                                        {"fBuKin", 703, 8, Enc::F64},
                                        {"fBuGen", 711, 8, Enc::F64},
                                        {"fHinSu", 719, 8, Enc::F64},
                                        // No table of ours holds it: dumped, never stored.
                                        {"fFTanCD", 727, 2, Enc::I16, kImport},
                                    });
    return l;
}

RecordLayout lineKV1() {
    // Version 1's order with a 64-byte fHinban, so from fMei on each offset is version 1's plus
    // 32: fMTan 139 + 32 = 171, fCKouNo 387 + 32 = 419. The gaps are the places of version 1
    // fields not listed here, such as 163-170 for fKake and 203-218 for fMKake1 and fMKake2.
    return {kMei,
            skLine,
            {
                {"fKouNo", 1, 4, Enc::I32},           {"fGyoNo", 5, 2, Enc::I16},
                {"fHinCD", 7, 4, Enc::I32, kNumText}, {"fGyoKu", 11, 1, Enc::I8},
                {"fHinsyu", 12, 2, Enc::I16},         {"fHinban", 14, 64, Enc::Text},
                {"fMei", 78, 64, Enc::Text},          {"fMSu", 142, 8, Enc::F64, kNum},
                {"fGSu", 150, 8, Enc::F64, kNum},     {"fTani", 158, 5, Enc::Text},
                {"fMTan", 171, 8, Enc::F64, kNum},    {"fMasTan", 179, 8, Enc::F64},
                {"fMGen", 187, 8, Enc::F64, kNum},    {"fMasGen", 195, 8, Enc::F64},
                {"fKin", 219, 8, Enc::F64, kNum},     {"fGen", 227, 8, Enc::F64, kWhenSet},
                {"fBikou", 235, 30, Enc::Text},       {"fRitsu1", 265, 2, Enc::I16},
                {"fRitsu2", 267, 2, Enc::I16},        {"fTanStr", 270, 12, Enc::Text},
                {"fKinStr", 282, 12, Enc::Text},      {"fHikCD", 294, 2, Enc::I16},
                {"fHatCD", 296, 2, Enc::I16},         {"fCKouNo", 419, 4, Enc::I32, kImport},
            }};
}

RecordLayout itemV1() {
    // Two items share a record, stored field by field: both values of one field lie side by side
    // before the next field starts. fKouNo takes 2 * 4 bytes from 1, so fFLG is at 9; its 2 * 1
    // bytes put fOKouNo at 11. The offset given is that of the first item, and the 2 after the
    // list is the number of items.
    return {kKbn,
            skItem,
            {
                {"fKouNo", 1, 4, Enc::I32},
                {"fFLG", 9, 1, Enc::I8},
                {"fOKouNo", 11, 2, Enc::I16},
                {"fTKin", 15, 8, Enc::F64},
                {"fTGen", 31, 8, Enc::F64},
                {"fTKake1", 47, 8, Enc::F64},
                {"fTKake2", 63, 8, Enc::F64},
                {"fTZei", 79, 8, Enc::F64},
                {"fPNo", 95, 2, Enc::I16},
                {"fPrtFlg", 99, 1, Enc::U8, kImport},
            },
            2,
            0,
            true};
}

RecordLayout itemV2() {
    RecordLayout l = itemV1();
    // The new pair lies beyond version 1's last field, which ends at 100, with 101-132 left
    // unmapped. The two-item spacing holds here too: 133 + 2 * 2 = 137.
    l.fields.push_back({"fLayout", 133, 2, Enc::I16});
    l.fields.push_back({"fTSouKin", 137, 8, Enc::F64});
    return l;
}

RecordLayout itemV3() {
    RecordLayout l = itemV2();
    // Only the rule changes: fPrtFlg loses its kImport mark. The result of indexOf is used as an
    // index without a check, so the field has to stay in itemV1 under this name.
    l.fields[size_t(l.indexOf("fPrtFlg"))].rules = kPlain;
    return l;
}

RecordLayout itemKV1() {
    // Four items to a record, spaced as in itemV1: fKouNo takes 4 * 4 bytes from 1, so fFLG is at
    // 17, and fTKin at 37 takes 4 * 8, so fTGen is at 69. fOKouNo is four bytes wide here and two
    // in the Vantor files.
    return {kKbn,
            skItem,
            {
                {"fKouNo", 1, 4, Enc::I32},
                {"fFLG", 17, 1, Enc::I8},
                {"fOKouNo", 21, 4, Enc::I32},
                {"fTKin", 37, 8, Enc::F64},
                {"fTGen", 69, 8, Enc::F64},
                {"fTZei", 165, 8, Enc::F64},
                {"fPNo", 197, 2, Enc::I16},
            },
            4,
            0,
            true};
}

RecordLayout gridV1() {
    // Seventeen columns to a record, each field's values side by side: fFldName takes 17 * 8 = 136
    // bytes, so fWidth starts at 137, and its 17 * 2 bytes put fRead at 171. The count and the
    // offsets depend on each other and must change together.
    return {kGrd,
            skGridLayout,
            {
                {"fFldName", 1, 8, Enc::Text},
                {"fWidth", 137, 2, Enc::I16},
                {"fRead", 171, 1, Enc::Flag},
                {"fCColor", 188, 4, Enc::I32, kNotField},  // always the system window colour
                {"fFColor", 256, 4, Enc::I32, kNotField},
                {"fTAlign", 324, 1, Enc::U8},
            },
            17,
            0,
            false};
}

RecordLayout gridKV1() {
    // The same fields for twenty columns, so 1 + 20 * 8 = 161 for fWidth and 161 + 20 * 2 = 201
    // for fRead. Both colours are ordinary fields here, without the kNotField mark they have in
    // gridV1.
    return {kGrd,
            skGridLayout,
            {
                {"fFldName", 1, 8, Enc::Text},
                {"fWidth", 161, 2, Enc::I16},
                {"fRead", 201, 1, Enc::Flag},
                {"fCColor", 221, 4, Enc::I32},
                {"fFColor", 301, 4, Enc::I32},
                {"fTAlign", 381, 1, Enc::U8},
            },
            20,
            0,
            false};
}

RecordLayout memoPage0(int width) {
    // For memo records without a page byte: the data starts right at offset 1. The width is the
    // caller's, 344 for the first two Vantor versions and 451 for Korvel.
    return {kMem, skMemo, {{"fMemo", 1, width, Enc::Bytes}}};
}

RecordLayout memoV3() {
    // A page number takes offset 1, so the data moves to 2 while keeping its 344 bytes.
    return {kMem, skMemo, {{"fPage", 1, 1, Enc::U8}, {"fMemo", 2, 344, Enc::Bytes}}};
}

RecordLayout lineText() {
    // Two entries to a record, with the same side-by-side spacing as the items: "field" at 9 takes
    // 2 * 13 bytes, which puts fURL at 35. fKouNo is only 16 bits wide here, against 32 in the
    // line record.
    return {kMei,
            skLineText,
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

RecordLayout tagged() {
    // Describes one piece of a block that may span several records. The data width is
    // kTaggedPiece, shared with RecordWalker.h, so the two cannot drift apart. It ends at 9 + 451
    // = 460, within the record size of both formats that list it.
    return {"",
            skTagged,
            {
                {"tag", 1, 4, Enc::Text, kNotField},
                {"size", 5, 4, Enc::I32, kNotField},
                {"data", 9, kTaggedPiece, Enc::Bytes, kNotField},
            }};
}

// Owns the record layouts of one format together with the index that points into them. The
// pointers refer to elements of this object's own vector, so kinds must not grow or be reassigned
// after construction, and a copy would still point into the original.
struct Tables {
    std::vector<RecordLayout> kinds;
    FormatLayout format;
    Tables(const char* name, int size, std::vector<RecordLayout> list)
        : kinds(std::move(list)), format{name, size, {}} {
        // Runs over the member and not the constructor's argument, which has been moved from by
        // now; the addresses taken here must be those of the stored elements.
        for (const RecordLayout& l : kinds) {
            // Grows the index just far enough for this kind and fills the holes with nullptr. A
            // kind the format lacks is therefore either a null entry or past the end, and a reader
            // has to allow for both. If two layouts had the same kind, the later one would win.
            if (format.kinds.size() <= l.kind) format.kinds.resize(size_t(l.kind) + 1, nullptr);
            format.kinds[l.kind] = &l;
        }
    }
};

}  // namespace

const FormatLayout& LayoutVR1() {
    // Built on the first call and kept until the program ends, so the reference and the pointers
    // inside it stay valid. C++ makes this first construction happen once even with several
    // threads. There are no lineText or tagged records in this format.
    static const Tables t(
        ".vr1", 514,
        {header1V1(), header2V1(), totalsV1(), lineV1(), itemV1(), gridV1(), memoPage0(344)});
    return t.format;
}

const FormatLayout& LayoutVR2() {
    static const Tables t(".vr2", 539,
                          {header1V1(), header2V2(), totalsV1(), lineV2(), itemV2(), gridV1(),
                           memoPage0(344), lineText(), tagged()});
    return t.format;
}

const FormatLayout& LayoutVR3() {
    static const Tables t(".vr3", 729,
                          {header1V3(), header2V3(), totalsV1(), lineV3(), itemV3(), gridV1(),
                           memoV3(), lineText(), tagged()});
    return t.format;
}

const FormatLayout& LayoutKV1() {
    // 546 can't be read off the field lists as it can for the Vantor formats: the furthest field,
    // fTYubin in the first header, ends at 498, and the rest of the record is unmapped.
    static const Tables t(
        ".kv1", 546,
        {header1KV1(), header2KV1(), totalsKV1(), lineKV1(), itemKV1(), gridKV1(), memoPage0(451)});
    return t.format;
}

// Compares exactly, with the dot and in lower case: ".vr2" is found, while "vr2" and ".VR2" give
// nullptr. The caller has to normalise the extension and handle the null result.
const FormatLayout* SiblingLayoutForExtension(const QString& extension) {
    // The vector is a temporary, but the pointers in it refer to the statics, so the one returned
    // outlives the loop.
    for (const FormatLayout* l : SiblingLayouts())
        if (extension == QLatin1StringView(l->name)) return l;
    return nullptr;
}

// Makes a new vector on each call, though the pointers are the same every time. The first call
// builds whichever of the four tables do not exist yet. A new format must be added here for
// SiblingLayoutForExtension to find it.
std::vector<const FormatLayout*> SiblingLayouts() {
    return {&LayoutVR1(), &LayoutVR2(), &LayoutVR3(), &LayoutKV1()};
}

}  // namespace qe::formats
