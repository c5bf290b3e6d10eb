#include "formatsui/VantorKeihi.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "data/QETbl.h"
#include "db/TableModel.h"
#include "formats/ReadVantor.h"
#include "platform/Msg.h"
#include "widgets/DBNavigator.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

TFrVtoT::TFrVtoT(QWidget* owner)
    : QDialog(owner), mTable(std::make_unique<db::Table>(FrmDbm->DbIni, u"M10VtoT.DB"_s)) {
    setWindowTitle(u"Vantor　経費読込設定"_s);
    resize(456, 366);
    mTable->Open();
    mTable->BeforePost = [](db::Table& t) {
        db::Field& sub = t.FieldByName(u"fSubCD"_s);
        if (!sub.IsNull() && sub.AsInteger() > 7) {
            sub.FocusControl();
            throw AppError(u"Tivrelの経費は 7 以下の値を入力してください"_s);
        }
    };
    auto* column = new QVBoxLayout(this);
    auto* navigator = new QHBoxLayout;
    DBNavigator1 = new TDBNavigator(this);
    navigator->addWidget(DBNavigator1);
    navigator->addStretch();
    column->addLayout(navigator);
    DBGrd1 = new TQEGrid(this);
    mModel = new db::TableModel(*mTable, DBGrd1);
    DBGrd1->SetModel(mModel);
    DBNavigator1->SetDataSource(&mModel->Source());
    GridColumn cd, sub, name;
    cd.field = u"fCD"_s;
    cd.title = u"品種コード"_s;
    cd.width = 68;
    cd.ime = ImeMode::Off;
    sub.field = u"fSubCD"_s;
    sub.title = u"Tivrelの経費"_s;
    sub.width = 68;
    sub.ime = ImeMode::Off;
    sub.pickList = {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s};
    // The class name of the class code beside it.
    name.field = u"fSubCD"_s;
    name.title = u"名称"_s;
    name.width = 96;
    name.lookup = [](const db::Field& sub) {
        return sub.IsNull() ? QString() : ExpenseClassName(sub.AsInteger());
    };
    DBGrd1->SetColumns({cd, sub, name});
    DBGrd1->SetEditing(true);
    // A new row starts on its key.
    DBGrd1->SetStartColumn(0);
    DBGrd1->SetNewRowsAtStart(true);
    column->addWidget(DBGrd1, 1);
    auto* Button1 = new QPushButton(u"閉じる"_s, this);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Button1);
    column->addLayout(bottom);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    for (int width : {350, 50}) {
        auto* panel = new QLabel(status);
        panel->setFixedWidth(width);
        status->addWidget(panel);
    }
    column->addWidget(status);
}

void TFrVtoT::done(int result) {
    // Closing posts a row left in edit; a row the table refuses keeps the form open, with the
    // reason shown, so that it can be corrected or cancelled.
    if (!DBGrd1->PostPendingRow()) return;
    mTable->Close();
    QDialog::done(result);
}

TFrVtoT::~TFrVtoT() {
    // Only a form that was never closed gets here with a row in edit: it is dropped.
    if (mTable->Editing()) mTable->Cancel();
    mTable->Close();
}

}  // namespace qe::formats
