// Installs the two guide windows into the main window: their factories, and the following of
// the focused estimate field that tells the code guide which list to show.
#pragma once
#include <QString>

class TFrmMain;

namespace qe {

void InstallGuides(TFrmMain& main);

// The code guide's list for an estimate window's field: a cover-page edit by name, or a line
// grid column by field; -1 when the field has no list.
int GuideListOfCoverEdit(const QString& editName);
int GuideListOfLineColumn(const QString& field);

}  // namespace qe
