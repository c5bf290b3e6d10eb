// Helpers shared by the main window's file commands.
#pragma once
#include <QApplication>
#include <QDateTime>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>
#include <QString>
#include <QTabWidget>
#include <QVariant>
#include "platform/Choosers.h"
#include "platform/FileNames.h"
#include "widgets/WaitCursor.h"

#include "data/DrvSettings.h"
#include "data/QETbl.h"
#include "db/Table.h"
#include "editor/DBControls.h"
#include "editor/QE50Mis.h"
#include "widgets/QEGrid.h"

namespace qe::shell {

using namespace Qt::Literals::StringLiterals;

using qe::WaitCursor;

// A field of the settings record; an empty field stands for its default.
inline QVariant Drv(const QString& name) {
    if (!FrmDbm) return {};
    return DrvValue([](const QString& field) { return FrmDbm->SettingsField(field); }, name);
}

// Closes an estimate window at once; its close removes the estimate's rows.
inline void closeWindow(TFrmMis* w) {
    if (QMdiSubWindow* sub = w->SubWindow())
        sub->close();
    else
        w->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline void PostIfEditing(db::Table& t) {
    if (t.Editing()) t.Post();
}

// Shows a new estimate window and makes it the active child. A window larger than the area
// is placed so that its title and page tabs stay in view.
inline void ShowChild(QMdiArea* mdi, QMdiSubWindow* sub) {
    if (!sub) return;
    sub->show();
    if (sub->x() < 0 || sub->y() < 0) sub->move(std::max(0, sub->x()), std::max(0, sub->y()));
    mdi->setActiveSubWindow(sub);
    // A window that comes up takes the keyboard at its first field, so that no key typed
    // at once is lost.
    QWidget* w = sub->widget();
    if (!w) return;
    // An estimate starts at its number on the cover and in the grid on the lines page, not
    // at the page tabs that the activation gives the focus.
    if (auto* mis = dynamic_cast<TFrmMis*>(w); mis && mis->PgcMis) {
        const int page = mis->PgcMis->currentIndex();
        QWidget* start = page == 0   ? static_cast<QWidget*>(mis->Edit(u"EditMisNo2"_s))
                         : page == 1 ? static_cast<QWidget*>(mis->DBGrd1)
                                     : nullptr;
        if (start && start->isVisibleTo(w) && start->isEnabled()) {
            start->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (w->isAncestorOf(QApplication::focusWidget())) return;
    for (QWidget* next = w->nextInFocusChain(); next && next != w; next = next->nextInFocusChain())
        if (w->isAncestorOf(next) && next->isVisibleTo(w) && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
}

// The data module's header table on the estimate's row, opened when closed.
inline db::Table& HeaderOn(const QString& key) {
    db::Table& ken = FrmDbm->TblKen;
    ken.Open();
    if (!ken.IndexName().isEmpty()) ken.SetIndexName({});
    if (!ken.FindKey({key})) throw AppError(u"The estimate "_s + key + u" has no header row"_s);
    return ken;
}

// The window title + " " + the time as "mmdd_hhnnss".
inline QString BackUpName(const QString& title) {
    return title + u' ' + CurrentDateTime().toString(u"MMdd_hhmmss"_s);
}

// The file name without folder and without its last four characters.
inline QString TitleOf(const QString& fileName) {
    const qsizetype cut = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const QString name = fileName.mid(cut + 1);
    return name.left(std::max<qsizetype>(0, name.size() - 4));
}

using qe::FileNameOf;

}  // namespace qe::shell
