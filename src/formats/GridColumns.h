// The line-grid columns each older or sibling file format can carry: a format leaves out the
// columns that came after it. Names are matched whole and with case.
#pragma once
#include <QStringView>

namespace qe {

bool IsPostV5GridField(QStringView fieldName);
bool IsPostV6GridField(QStringView fieldName);
bool IsVantorV1GridField(QStringView fieldName);
bool IsVantorV2GridField(QStringView fieldName);
bool IsVantorV3GridField(QStringView fieldName);

}  // namespace qe
