#include "guide/Guides.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>

#include "editor/QE50Mis.h"
#include "guide/QE50Gid.h"
#include "guide/QE50Gid2.h"
#include "shell/QEmain.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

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
    explicit GuideFollower(TFrmMain& main) : QObject(&main), mMain(main) {
        qApp->installEventFilter(this);
    }
    ~GuideFollower() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto t = event->type();
        if (t == QEvent::FocusIn || t == QEvent::KeyRelease || t == QEvent::MouseButtonRelease) {
            if (auto* w = qobject_cast<QWidget*>(watched); w && FrmMis && FrmMis->isAncestorOf(w))
                follow(w);
        }
        return false;
    }

  private:
    void follow(QWidget* w) {
        if (!FrmGid) return;
        int list = -1;
        bool known = false;
        if (FrmMis->DBGrd1 && (w == FrmMis->DBGrd1 || FrmMis->DBGrd1->isAncestorOf(w))) {
            list = GuideListOfLineColumn(FrmMis->DBGrd1->SelectedField());
            known = true;
        } else if (qobject_cast<TDBEdit*>(w)) {
            list = GuideListOfCoverEdit(w->objectName());
            known = true;
        }
        if (!known) return;
        QAction* autoG = mMain.action(u"MnAutoG"_s);
        const bool automatic = autoG && autoG->isChecked();
        if (list < 0) {
            if (automatic && FrmGid->isVisible()) FrmGid->hide();
            return;
        }
        if (FrmGid->TblIndex == list && FrmGid->isVisible()) return;
        FrmGid->TblIndex = int16_t(list);
        if (FrmGid->isVisible()) {
            FrmGid->GuideChange();
        } else if (automatic) {
            FrmGid->GuideChange();
            FrmGid->setAttribute(Qt::WA_ShowWithoutActivating);
            FrmGid->show();
        }
    }

    TFrmMain& mMain;
};

void attachMaterialGuide(TFrmGid2* guide) {
    for (TFrmMis* w : TFrmMis::Windows()) w->MaterialGuide = guide;
}

}  // namespace

void InstallGuides(TFrmMain& main) {
    main.setGuideFactory(1, [](QWidget* owner) -> IGuideWindow* {
        auto* g = new TFrmGid(owner);
        g->SetCodeGrdTextWidth();
        return g;
    });
    main.setGuideFactory(2, [&main](QWidget* owner) -> IGuideWindow* {
        auto* g = new TFrmGid2(owner);
        g->SetDBCtrGrdTextWidth();
        g->SetDBGridFont();
        attachMaterialGuide(g);
        QObject::connect(main.mdiArea(), &QMdiArea::subWindowActivated, g,
                         [g] { attachMaterialGuide(g); });
        return g;
    });
    new GuideFollower(main);
}

}  // namespace qe
