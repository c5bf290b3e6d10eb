/*
 * Ties the two guide windows to the main window. InstallGuides registers a factory for each; when
 * run, a factory builds the window, hands it the shared host, lays the fonts and colours of the
 * settings record over its list and sizes it. An event filter on the whole application then
 * watches focus, key and mouse events, turns the focused field of the estimate window into a list
 * number and points the code guide at that list. The host answers the guides' questions about menu
 * items and gives plain negative answers once the main window is gone.
 */
#include "guide/Guides.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <optional>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "editor/QE50Mis.h"
#include "guide/GuideGrids.h"
#include "guide/QE50Gid.h"
#include "guide/QE50Gid2.h"
#include "platform/Color.h"
#include "platform/FontNames.h"
#include "platform/RegistryStore.h"
#include "shell/QEmain.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

// The numbers are those TFrmGid::SelectCode switches on, so an edit added here also needs its
// branch there to receive the choice. The comparison is exact: "EditKouMei" gives 2, "editkoumei"
// gives -1.
int GuideListOfCoverEdit(const QString& editName) {
    static const std::pair<const char16_t*, int> kEdits[] = {
        {u"EditTeiCD", 0},    {u"EditTanCD", 1}, {u"EditKouMei", 2}, {u"EditKouBasyo", 2},
        {u"EditYuuKigen", 2}, {u"EditBikou", 2}, {u"EdGaiyo", 2},    {u"EdHarai", 2},
        {u"DbSyaCD", 6},      {u"EdGrpCD", 9},
    };
    for (const auto& [name, list] : kEdits)
        if (editName == QStringView(name)) return list;
    return -1;
}

// Both fBikou columns share list 8; SelectCode writes into whichever of the two is selected.
int GuideListOfLineColumn(const QString& field) {
    static const std::pair<const char16_t*, int> kColumns[] = {
        {u"fMei", 3},   {u"fTani", 4},  {u"fHinsyu", 5},
        {u"fHatCD", 7}, {u"fBikou", 8}, {u"fBikou2", 8},
    };
    for (const auto& [name, list] : kColumns)
        if (field == QStringView(name)) return list;
    return -1;
}

namespace {

// Follows the focused field of the estimate window: a field with a list puts the code guide
// on it (showing the guide when guides are shown automatically); a field without one hides it
// then.
class GuideFollower : public QObject {
  public:
    // The filter sits on the application because focus and key events go to the single controls,
    // among them cell editors that do not exist yet.
    explicit GuideFollower(TFrmMain& main) : QObject(&main), mMain(main) {
        qApp->installEventFilter(this);
    }
    ~GuideFollower() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto t = event->type();
        if (t == QEvent::FocusIn || t == QEvent::KeyRelease || t == QEvent::MouseButtonRelease ||
            t == QEvent::KeyPress) {
            // The filter sees the events of all objects, so those that are no widgets or lie
            // outside the estimate window drop out here.
            if (auto* w = qobject_cast<QWidget*>(watched); w && FrmMis && FrmMis->isAncestorOf(w)) {
                // The filter runs before the widget handles the key, so on a press the focus is
                // still where it was. Only F1 is looked at now; following waits for the release.
                if (t == QEvent::KeyPress) return helpKey(w, *static_cast<QKeyEvent*>(event));
                // A window created after the guide learns of it when it is first used.
                if (FrmGid2 && FrmMis->MaterialGuide != FrmGid2) FrmMis->MaterialGuide = FrmGid2;
                follow(w);
            }
        }
        return false;
    }

  private:
    // The line grid or its open cell.
    static bool inGrid(const QWidget* w) {
        return FrmMis->DBGrd1 && FrmMis->DBGrd1->isAncestorOf(w);
    }

    // The list of the field w; nullopt when w is no field of the estimate window.
    static std::optional<int> listOf(const QWidget* w) {
        // Two kinds of "no" leave here: -1 is a field without a list, for which follow may hide
        // the guide, while nullopt is no field at all and leaves the guide as it is.
        if (inGrid(w)) return GuideListOfLineColumn(FrmMis->DBGrd1->SelectedField());
        if (qobject_cast<const TDBEdit*>(w)) return GuideListOfCoverEdit(w->objectName());
        return std::nullopt;
    }

    // F1 in a field with a list (a line's cell only while the lines are edited) puts the
    // keyboard into the guide's list.
    static bool helpKey(QWidget* w, const QKeyEvent& key) {
        // The keypad flag is masked out, but Shift, Ctrl or Alt with F1 is left to the widget.
        if (key.key() != Qt::Key_F1 || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
            !FrmGid)
            return false;
        const std::optional<int> list = listOf(w);
        if (!list || *list < 0) return false;
        if (inGrid(w) && FrmMis->wEditFLG != 1) return false;
        // Unlike follow, this shows and activates the guide even when automatic showing is off.
        // Returning true then keeps the key from the field.
        FrmGid->ShowList(*list);
        return true;
    }

    // Runs on each focus change, key release and click in the estimate window, so it must cost
    // little when nothing has changed.
    void follow(QWidget* w) {
        if (!FrmGid) return;
        const std::optional<int> known = listOf(w);
        if (!known) return;
        const int list = *known;
        QAction* autoG = mMain.action(u"MnAutoG"_s);
        const bool automatic = autoG && autoG->isChecked();
        if (list < 0) {
            // With automatic showing off, a guide that is open stays open on its last list.
            if (automatic && FrmGid->isVisible()) FrmGid->hide();
            return;
        }
        // Five characters typed into EditTeiCD bring five key releases; without this return each
        // would go through GuideChange again.
        if (FrmGid->TblIndex == list && FrmGid->isVisible()) return;
        // The number is noted even if the guide stays hidden. Its rows and caption keep the old
        // list until GuideChange runs.
        FrmGid->TblIndex = int16_t(list);
        if (FrmGid->isVisible()) {
            FrmGid->GuideChange();
        } else if (automatic) {
            FrmGid->GuideChange();
            // Must be set before show(), or the guide would take the keyboard from the field being
            // typed in.
            FrmGid->setAttribute(Qt::WA_ShowWithoutActivating);
            FrmGid->show();
        }
    }

    TFrmMain& mMain;
};

// Colours and font of a guide's lists from the settings record; a field left empty keeps
// the guide's own.
struct GuideLook {
    // An invalid colour, an empty font name and a size of 0 stand for "not set", and applyLook
    // skips them.
    QColor text, back, select;
    QString font;
    int size = 0;
};

// The field names are put together from the prefix: "fCode" reads fCodeFColor, fCodeBColor,
// fCodeFSColor, fCodeFont and fCodeFSize.
GuideLook readLook(const QString& prefix) {
    GuideLook look;
    auto color = [&](const QString& name) {
        // A stored 0 is a colour like others, so a missing value is told by the invalid variant
        // and not by zero.
        const QVariant v = FrmDbm->SettingsField(prefix + name);
        return v.isValid() ? TColorToQColor(v.toInt()) : QColor();
    };
    look.text = color(u"FColor"_s);
    look.back = color(u"BColor"_s);
    look.select = color(u"FSColor"_s);
    look.font = FrmDbm->SettingsField(prefix + u"Font"_s).toString().trimmed();
    bool ok = false;
    // Read as text so that an empty or malformed size fails to convert: "9" gives 9, "9.5" gives 0
    // and keeps the present size.
    const int size = FrmDbm->SettingsField(prefix + u"FSize"_s).toString().trimmed().toInt(&ok);
    look.size = ok ? size : 0;
    return look;
}

void applyLook(const GuideLook& look, QWidget* list, QColor& text, QColor& select) {
    if (look.text.isValid()) text = look.text;
    if (look.select.isValid()) select = look.select;
    // Starts from the list's present font, so that setting the family alone keeps the size and the
    // other way round.
    QFont f = list->font();
    if (!look.font.isEmpty()) f.setFamily(MapFontName(look.font));
    if (look.size > 0) f.setPointSize(look.size);
    list->setFont(f);
    if (look.back.isValid()) {
        QPalette p = list->palette();
        p.setColor(QPalette::Base, look.back);
        list->setPalette(p);
    }
}

// The item master's name for the material guide's caption; empty when there is none.
QString itemMasterName() {
    const QVariant hik = FrmDbm->SettingsField(u"fHikCD"_s);
    if (!hik.isValid()) return {};
    db::TableScope masters(FrmDbm->TblHik, QString());
    // A code the item master does not hold gives an empty name, and the material guide then keeps
    // its own title.
    return masters->FindKey({hik}) ? masters->FieldByName(u"fMei"_s).AsString().trimmed()
                                   : QString();
}

// Run when the guide is made and again at each change of the active sub-window, so estimate
// windows opened later get the pointer too.
void attachMaterialGuide(TFrmGid2* guide) {
    for (TFrmMis* w : TFrmMis::Windows()) w->MaterialGuide = guide;
}

// The main window the guides were installed into; once it is gone, there is none.
class MainGuideHost : public IGuideHost {
  public:
    explicit MainGuideHost(TFrmMain& main) : mMain(&main) {}
    bool ActionChecked(const QString& name) const override {
        const QAction* a = action(name);
        return a && a->isChecked();
    }
    bool ActionEnabled(const QString& name) const override {
        const QAction* a = action(name);
        return a && a->isEnabled();
    }
    void TriggerAction(const QString& name) override {
        if (QAction* a = action(name)) a->trigger();
    }
    void CheckAction(const QString& name, bool on) override {
        // setChecked emits toggled but not triggered, so reporting that a guide was shown or
        // hidden does not run the menu item.
        if (QAction* a = action(name)) a->setChecked(on);
    }
    bool ActivateMain() override {
        if (!mMain) return false;
        mMain->activateWindow();
        return true;
    }

  private:
    // Null both for an unknown name and after the main window is destroyed; the callers above test
    // for it.
    QAction* action(const QString& name) const { return mMain ? mMain->action(name) : nullptr; }
    QPointer<TFrmMain> mMain;
};

// Lets a guide call its host without asking each time whether it has one.
class NoMainGuideHost : public IGuideHost {
  public:
    bool ActionChecked(const QString&) const override { return false; }
    bool ActionEnabled(const QString&) const override { return false; }
    void TriggerAction(const QString&) override {}
    void CheckAction(const QString&, bool) override {}
    bool ActivateMain() override { return false; }
};

}  // namespace

// The fallback is one static object shared by all callers, which works because it holds no state.
IGuideHost& GuideHostOr(const GuideHostPtr& host) {
    static NoMainGuideHost none;
    return host ? *host : none;
}

void InstallGuides(TFrmMain& main) {
    const GuideHostPtr host = std::make_shared<MainGuideHost>(main);
    // The lambda keeps its own share of the host. Settings are read inside it, so each new guide
    // takes the values of that moment.
    main.setGuideFactory(1, [host](QWidget* owner) -> IGuideWindow* {
        auto* g = new TFrmGid(owner);
        g->Host = host;
        applyLook(readLook(u"fCode"_s), g->DBCtrGrd1, g->myFontColor, g->mySelectColor);
        // The order counts: the code width is measured in the font just applied, and FormResize
        // works from the panel height that follows.
        g->SetCodeGrdTextWidth();
        g->FormResize();
        return g;
    });
    main.setGuideFactory(2, [&main, host](QWidget* owner) -> IGuideWindow* {
        auto* g = new TFrmGid2(owner);
        g->Host = host;
        const GuideLook look = readLook(u"fZai"_s);
        applyLook(look, g->DBCtrGrd2, g->myFontColor, g->mySelectColor);
        if (!look.font.isEmpty() || look.size > 0) g->Panel2->setFont(g->DBCtrGrd2->font());
        g->SetDBCtrGrdTextWidth();
        g->SetDBGridFont();
        if (const int cols = RegistryStore().ReadInteger(u"Gide2Col"_s); cols > 0)
            g->DBCtrGrd2->SetColCount(cols);
        g->FormResize();
        if (const QString name = itemMasterName(); !name.isEmpty())
            g->setWindowTitle(u"材料 ガイド ["_s + name + u"]"_s);
        attachMaterialGuide(g);
        // With g as the context object the connection ends with the guide, so the lambda cannot
        // run on a deleted one.
        QObject::connect(main.mdiArea(), &QMdiArea::subWindowActivated, g,
                         [g] { attachMaterialGuide(g); });
        return g;
    });
    // Not leaked: the follower makes the main window its parent and is deleted with it.
    new GuideFollower(main);
}

}  // namespace qe
