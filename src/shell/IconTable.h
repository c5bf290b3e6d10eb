// Images of tool buttons and menus: freedesktop icon names, drawn from the desktop's theme
// with Breeze as the fallback.
#pragma once
#include <QIcon>
#include <QString>

namespace qe {

// Points Qt at the system's icon themes (a session without a desktop gives it none) and
// makes Breeze the fallback theme; called once at start-up.
void setUpIconThemes();

// The program's own icon, given to every window in place of the toolkit's logo: a sheet with
// ruled lines and a yen mark, drawn at the sizes a desktop asks for.
QIcon ProgramIcon();

// The icon name of a tool button ("SpSave" -> "document-save"); empty when it has none.
QString toolButtonIconName(const QString& button);
QIcon toolButtonIcon(const QString& button);

}  // namespace qe
