// What messages call the fields of an estimate's header and lines: the captions of the cover
// page and the titles of the line grid, never the field names.
#pragma once
#include <QString>
#include <map>

namespace qe {

std::map<QString, QString> HeaderFieldCaptions();
std::map<QString, QString> LineFieldCaptions();

}  // namespace qe
