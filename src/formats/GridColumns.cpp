/*
 * Answers, from fixed name lists, whether a grid field belongs to a given group of columns; the
 * checks depend on the name alone and need no order of calls.
 */
#include "formats/GridColumns.h"

#include <initializer_list>

namespace qe {

namespace {

bool isOneOf(QStringView name, std::initializer_list<const char16_t*> names) {
    for (const char16_t* n : names)
        if (name == QStringView(n)) return true;
    return false;
}

}  // namespace

bool IsPostV5GridField(QStringView fieldName) {
    if (isOneOf(fieldName, {u"fBikou2", u"fKake1", u"fExpCD1", u"fExpCD2", u"fMasTan", u"fMasGen",
                            u"fFSiki1", u"fFSiki2", u"fTeiTan", u"fTeiKin", u"fFTanCD"}))
        return true;
    // These two match anywhere in the name, unlike the list above, so "fMKake1" and "fMKake2" both
    // count.
    return fieldName.contains(u"fKaMei") || fieldName.contains(u"fMKake");
}

bool IsPostV6GridField(QStringView fieldName) {
    return isOneOf(fieldName,
                   {u"fEKei3", u"fEGen3", u"fEKei4", u"fEGen4", u"fBuKin", u"fBuGen", u"fHinSu"});
}

// This list and the two below share no name, so a field is in at most one of them.
bool IsVantorV1GridField(QStringView fieldName) {
    return isOneOf(fieldName, {u"fGyoNo",  u"fHinCD",  u"fMei",   u"fSiyo",  u"fMSu",    u"fGSu",
                               u"fTani",   u"fMTan",   u"fMGen",  u"fKin",   u"fGen",    u"fKake",
                               u"fHinban", u"fHinsyu", u"fBikou", u"fHatCD", u"fRitsu1", u"fRitsu2",
                               u"fTanKu",  u"fTanMei", u"fKake1", u"fBuMei"});
}

bool IsVantorV2GridField(QStringView fieldName) {
    return isOneOf(fieldName, {u"fURL", u"fImage"});
}

bool IsVantorV3GridField(QStringView fieldName) {
    return isOneOf(fieldName, {u"fBikou2", u"fTiiki", u"fExpCD1", u"fExpCD2"});
}

}  // namespace qe
