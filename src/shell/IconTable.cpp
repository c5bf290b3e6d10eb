/*
 * Finds theme icons for tool buttons and paints the program's own icon. A button's name is looked
 * up in a constant map, and the icon name found there is resolved by Qt's current theme or its
 * fallback. setUpIconThemes therefore has to run before the first theme icon is asked for.
 * ProgramIcon uses no theme, but it paints on pixmaps and so needs the application object to
 * exist.
 */
#include "shell/IconTable.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <map>

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {
// The map is built on the first call and only read afterwards. Keys must match the button's name
// exactly, including case, and several buttons may share an icon. If a key were listed twice, the
// first entry would win without any warning.
const std::map<QString, QString>& table() {
    static const std::map<QString, QString> t = {
        {u"SpBtn3"_s, u"document-new"_s},
        {u"SpBtn4"_s, u"document-open"_s},
        {u"SpHyo"_s, u"view-list-details"_s},
        {u"SpSave"_s, u"document-save"_s},
        {u"SpMail"_s, u"mail-send"_s},
        {u"SpPrt"_s, u"document-print"_s},
        {u"SpUekai"_s, u"go-up"_s},
        {u"SpSitakai"_s, u"go-down"_s},
        {u"SpHaba"_s, u"zoom-fit-width"_s},
        {u"SpTree"_s, u"view-list-tree"_s},
        {u"SpKin"_s, u"view-currency-list"_s},
        {u"SpKinSet"_s, u"view-financial-list"_s},
        {u"SpSai"_s, u"view-refresh"_s},
        {u"SpDEdit"_s, u"insert-table"_s},
        {u"SpPEdit"_s, u"documentinfo"_s},
        {u"SpFuku"_s, u"mathmode"_s},
        {u"SpFuEdit"_s, u"insert-math-expression"_s},
        {u"SpAuto"_s, u"tools-wizard"_s},
        {u"SpCalc"_s, u"accessories-calculator"_s},
        {u"SpSort"_s, u"view-sort-ascending"_s},
        {u"SpTanHen"_s, u"edit-find-replace"_s},
        {u"SpGenHen"_s, u"edit-find-replace"_s},
        {u"SpSuHen"_s, u"transform-scale"_s},
        {u"SpMSuHen"_s, u"format-precision-more"_s},
        {u"SpGSuHen"_s, u"format-precision-more"_s},
        {u"SpKakeHen"_s, u"view-time-schedule-calculus"_s},
        {u"SpBtn24"_s, u"format-number-percent"_s},
        {u"SpBtn25"_s, u"format-number-percent"_s},
        {u"SpBtn21"_s, u"view-calendar-tasks"_s},
        {u"SpBtn22"_s, u"office-chart-line-percentage"_s},
        {u"SpBtn23"_s, u"edit-select-all"_s},
        {u"SpKinP"_s, u"view-bank"_s},
        {u"SpTanP"_s, u"format-number-percent"_s},
        {u"SpGenP"_s, u"format-number-percent"_s},
        {u"SpTeiP"_s, u"format-number-percent"_s},
        {u"SpKakeP"_s, u"format-number-percent"_s},
        {u"SpTMoji"_s, u"draw-text"_s},
        {u"SpSum"_s, u"format-list-ordered"_s},
        {u"SpZei"_s, u"view-statistics"_s},
        {u"SpRem"_s, u"edit-comment"_s},
        {u"SpNyu"_s, u"edit-table-insert-row-below"_s},
        {u"SBKake1"_s, u"games-config-options"_s},
    };
    return t;
}
}  // namespace

void setUpIconThemes() {
    // Qt's own paths stay in front and keep their order; a directory already among them is not
    // added again.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& dir : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, u"icons"_s, QStandardPaths::LocateDirectory))
        if (!paths.contains(dir)) paths << dir;
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(u"breeze"_s);
    // A theme the desktop has already chosen is kept.
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(u"breeze"_s);
}

QIcon ProgramIcon() {
    QIcon icon;
    // Each size is painted afresh instead of scaled from one picture, so lines and text stay
    // sharp.
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // All measures are in sixteenths of the side. At 48 pixels u is 3, so the sheet starts at
        // (6, 3) and is 36 wide and 42 high.
        const qreal u = side / 16.0;
        p.setPen(QPen(QColor(0x1f, 0x3a, 0x68), u * 0.8));
        p.setBrush(QColor(0xfb, 0xfb, 0xf4));
        p.drawRoundedRect(QRectF(2 * u, 1 * u, 12 * u, 14 * u), u, u);
        p.setPen(QPen(QColor(0x7f, 0x9c, 0xc4), u * 0.6));
        // The rules lie at 9.5, 11.3 and 13.1 units, below the yen mark's box, which ends at 8.5,
        // and above the sheet's lower edge at 15.
        for (int i = 0; i < 3; ++i) p.drawLine(QPointF(4 * u, (9.5 + 1.8 * i) * u),
                                             QPointF(12 * u, (9.5 + 1.8 * i) * u));
        p.setPen(QColor(0xb0, 0x20, 0x20));
        QFont f(u"IPAPGothic"_s);
        // The size is cut to whole pixels: at 24 pixels u is 1.5, and 10.5 becomes 10.
        f.setPixelSize(qMax(6, int(7 * u)));
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(2 * u, 1.5 * u, 12 * u, 7 * u), Qt::AlignCenter, u"¥"_s);
        // The painter has to release the pixmap before the icon takes its copy.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QString toolButtonIconName(const QString& button) {
    const auto it = table().find(button);
    return it == table().end() ? QString() : it->second;
}

QIcon toolButtonIcon(const QString& button) {
    const QString name = toolButtonIconName(button);
    // A button without an entry gets a null icon and the theme is not searched.
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}

}  // namespace qe
