// The line field rules as the estimate window answers them: its menus, its grid columns and
// labels, and the row a new line is inserted at.
#include <QAction>

#include "data/LineFields.h"
#include "data/QETbl.h"
#include "editor/QE50Mis.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// Answers the rules' questions from the window's live state when they ask, so a toggled menu or
// rebuilt columns need no notice here.
class WindowFieldHost : public ILineFieldHost {
  public:
    explicit WindowFieldHost(TFrmMis& w) : w(w) {}
    bool TableForm() const override { return w.MenuItem(u"MnDEdit"_s)->isChecked(); }
    bool FukuBulk() const override { return w.MenuItem(u"MnFuEdit"_s)->isChecked(); }
    int CodeMode() const override { return w.KouFLG; }
    // A grid not yet built counts as not showing the column.
    bool CostQuantityShown() const override {
        return w.DBGrd1 && w.DBGrd1->FindColumn(u"fGSu"_s) >= 0;
    }
    int InsGyoNo() const override { return w.InsGyoNo; }
    void SetErrIX(int column) override { w.errIX = column; }
    // Without a grid the answer is 999, the value errIX holds when no column is in error.
    int ColumnOf(const QString& field) const override {
        return w.DBGrd1 ? w.DBGrd1->FindColumn(field) : 999;
    }
    QString Label(const QString& field) const override { return w.FieldLabel(field); }

  private:
    TFrmMis& w;
};

}  // namespace

void TFrmMis::attachLineFieldRules() {
    // The host must exist first, because the next call dereferences it; the window owns it.
    mFieldHost = std::make_unique<WindowFieldHost>(*this);
    AttachLineFieldRules(*this, *mFieldHost, *FrmDbm);
}

bool TFrmMis::CanEditMeiField(const QString& field) {
    // The qe prefix reaches the free function; unqualified, the name would find this member.
    return qe::CanEditMeiField(mTblMei, field, tableForm());
}

void TFrmMis::SetDefaultHinCD() {
    qe::SetDefaultHinCD(mTblMei, *FrmDbm);
}

void TFrmMis::RecalcFukuTanka(int16_t priceSwitch) {
    qe::RecalcFukuTanka(*this, priceSwitch, *FrmDbm);
}
