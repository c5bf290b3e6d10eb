/*
 * Runs a modal desk calculator on the numeric cell being edited in the line grid and writes the
 * result back. ExecCalcFromToolbar asks CanCalc first, collects the cell's value, the supply rate
 * and the tax rate, and hands them to RunCalculator, which shows TFrCalc and passes the new value
 * on after OK. Buttons and keys end in the same CalcEngine calls, and the form's own show() then
 * copies the engine's state to the two display lines. The number itself lives in the engine, not
 * in the display.
 */
#include "editor/QECalc.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

TFrCalc::TFrCalc(double value, double taxRate, double supplyRate, QWidget* parent)
    : QDialog(parent), mEngine(value, taxRate, supplyRate) {
    setWindowTitle(u"電卓"_s);
    auto* g = new QGridLayout(this);
    EdDisp = new QLineEdit(this);
    EdDisp->setReadOnly(true);
    EdDisp->setAlignment(Qt::AlignRight);
    EdDisp->setFocusPolicy(Qt::NoFocus);
    g->addWidget(EdDisp, 0, 0, 1, 4);
    LblOp = new QLabel(this);
    LblOp->setAlignment(Qt::AlignRight);
    g->addWidget(LblOp, 1, 0, 1, 4);
    // The buttons take no focus and are no auto-default, so digits and Enter typed after a click
    // still reach keyPressEvent instead of pressing the last button. Each click ends with show(),
    // since the engine calls do not touch the display.
    auto button = [this, g](const QString& caption, int row, int col, std::function<void()> f) {
        auto* b = new QPushButton(caption, this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        g->addWidget(b, row, col);
        connect(b, &QPushButton::clicked, this, [this, f = std::move(f)] {
            runGuarded(f);
            show();
        });
        return b;
    };
    // 7, 8 and 9 stand on top as on a numeric keypad: 7 gives row 2 + 2 / 3 = 2 and column 6 % 3 =
    // 0, while 1 gives row 2 + 8 / 3 = 4 and column 0.
    for (int d = 1; d <= 9; ++d)
        button(QString::number(d), 2 + (9 - d) / 3, (d - 1) % 3, [this, d] { mEngine.Digit(d); });
    button(u"0"_s, 5, 0, [this] { mEngine.Digit(0); });
    button(u"."_s, 5, 1, [this] { mEngine.Dot(); });
    button(u"="_s, 5, 2, [this] { mEngine.Equals(); });
    button(u"+"_s, 2, 3, [this] { mEngine.Operator(TCalcOp::opAdd); });
    button(u"-"_s, 3, 3, [this] { mEngine.Operator(TCalcOp::opSub); });
    button(u"*"_s, 4, 3, [this] { mEngine.Operator(TCalcOp::opMul); });
    button(u"/"_s, 5, 3, [this] { mEngine.Operator(TCalcOp::opDiv); });
    button(u"C"_s, 6, 0, [this] { mEngine.Clear(); });
    BtnSupply =
        button(u"補給率(h)："_s + FormatCalcValue(supplyRate), 6, 1, [this] { mEngine.Supply(); });
    // Two decimals, then the trailing zeros and a bare point are cut off: 10 gives "10.00" and
    // then "10", 8.5 gives "8.50" and then "8.5".
    BtnTaxIn = button(
        u"税込(z):"_s + QString::number(taxRate, 'f', 2).remove(QRegularExpression(u"\\.?0+$"_s)) +
            u"%"_s,
        7, 0, [this] { mEngine.TaxIn(); });
    BtnTaxOut = button(
        u"税抜(x):"_s + QString::number(taxRate, 'f', 2).remove(QRegularExpression(u"\\.?0+$"_s)) +
            u"%"_s,
        7, 1, [this] { mEngine.TaxOut(); });
    BtnSupply->setVisible(supplyRate != 0);
    BtnTaxIn->setVisible(taxRate != 0);
    BtnTaxOut->setVisible(taxRate != 0);
    auto* ok = new QPushButton(u"OK"_s, this);
    auto* cancel = new QPushButton(u"キャンセル"_s, this);
    for (QPushButton* b : {ok, cancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    g->addWidget(ok, 8, 2);
    g->addWidget(cancel, 8, 3);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    show();
}

// Hides QWidget::show inside this class: it refreshes the result and the pending operator and does
// not open the window, so it has to follow each engine call.
void TFrCalc::show() {
    EdDisp->setText(mEngine.Display());
    LblOp->setText(u"演算："_s + CalcOpName(int(mEngine.Pending())));
}

// True means the key is used up; on false keyPressEvent hands it to QDialog. The typed character
// is tested before the key code, so the main row and the keypad work alike, letters work in either
// case, and a full-width digit counts through digitValue(). Tab and the up and down arrows are
// swallowed without effect.
bool TFrCalc::Key(int key, const QString& text) {
    const QChar c = text.isEmpty() ? QChar() : text.at(0).toLower();
    if (c.isDigit())
        mEngine.Digit(c.digitValue());
    else if (c == u'+')
        mEngine.Operator(TCalcOp::opAdd);
    else if (c == u'-')
        mEngine.Operator(TCalcOp::opSub);
    else if (c == u'*')
        mEngine.Operator(TCalcOp::opMul);
    else if (c == u'/')
        mEngine.Operator(TCalcOp::opDiv);
    else if (c == u'.' || c == u',' || c == locale().decimalPoint().at(0))
        mEngine.Dot();
    else if (c == u'c')
        mEngine.Clear();
    else if (c == u'h')
        mEngine.Supply();
    else if (c == u'z')
        mEngine.TaxIn();
    else if (c == u'x')
        mEngine.TaxOut();
    else if (key == Qt::Key_Backspace)
        mEngine.Backspace();
    else if (key == Qt::Key_Escape)
        reject();
    else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter works in two steps: with an operator pending it computes the result, and once none
        // is pending it accepts the dialog.
        if (mEngine.Pending() != TCalcOp::opNone)
            mEngine.Equals();
        else
            accept();
    } else if (key == Qt::Key_Left)
        mEngine.CutMore();
    else if (key == Qt::Key_Right)
        mEngine.CutLess();
    else if (key == Qt::Key_Tab || key == Qt::Key_Up || key == Qt::Key_Down)
        return true;
    else
        return false;
    show();
    return true;
}

void TFrCalc::keyPressEvent(QKeyEvent* event) {
    bool handled = false;
    runGuarded([&] { handled = Key(event->key(), event->text()); });
    if (!handled) QDialog::keyPressEvent(event);
}

bool RunCalculator(double& value, double taxRate, double supplyRate, QWidget* parent) {
    TFrCalc form(value, taxRate, supplyRate, parent);
    // Leaving the form by anything but acceptance keeps the caller's value as it was.
    if (qe::RunModal(form) != QDialog::Accepted) return false;
    value = form.Engine().Value();
    return true;
}

namespace {

// When the grid reports no selected field, the one last entered decides. CanCalc and
// ExecCalcFromToolbar both ask here, so they agree on the cell.
QString calcField(TFrmMis& window) {
    QString f = window.DBGrd1->SelectedField();
    if (f.isEmpty()) f = window.FLastField;
    return f;
}

}  // namespace

bool CanCalc(TFrmMis& window) {
    if (!window.PgcMis || window.PgcMis->currentIndex() != 1) return false;
    if (!window.DBGrd1->Editing()) return false;
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != window.DBGrd1 && !window.DBGrd1->isAncestorOf(focus))) return false;
    db::Table& mei = window.TblMei();
    // An empty table passes only while a line is being inserted, because there is then a record to
    // take the kind from and to write to.
    if (!mei.Active() || (mei.IsEmpty() && mei.State() != db::DataSetState::Insert)) return false;
    const int kind = mei.FieldByName(u"fGyoKu"_s).AsInteger();
    if (kind < 0 || kind > 3) return false;
    static const QStringList fields = {u"fMSu"_s, u"fGSu"_s, u"fMTan"_s, u"fMGen"_s, u"fTeiTan"_s};
    return fields.contains(calcField(window));
}

namespace {

// The line's own supply rate, else its item's in the item master; anything not above 0 is none.
double supplyRate(db::Table& mei) {
    // Only a rate of exactly 0 sends the search on to the item master; a negative rate on the line
    // skips it and comes out as 0.
    double rate = GetFieldFloat(mei.FindField(u"fHokyu"_s));
    if (rate == 0 && FrmDbm) {
        const int code = LineCodeNumber(mei.FieldByName(u"fHinCD"_s).AsString());
        if (code > 0) {
            const db::TableScope hin(FrmDbm->TblHin, {});
            if (hin->FindKey({code})) rate = GetFieldFloat(hin->FindField(u"fHokyu"_s));
        }
    }
    return rate > 0 ? rate : 0;
}

// The header's tax rate; while it has none, what the cover page's box shows ("10%" is 10).
double taxRate(TFrmMis& window) {
    db::Table& ken = window.TblKen();
    // A stored rate counts even when it is 0; a null or missing field, or a closed header table,
    // falls through to the box.
    if (const db::Field* f = ken.Active() ? ken.FindField(u"fZRitsu"_s) : nullptr;
        f && !f->IsNull())
        return GetFieldFloat(f);
    const QLineEdit* box = window.Edit(u"EditSyoZei"_s);
    QString text = box ? box->text() : QString();
    // Ordinary and full-width spaces go first, so that "10 % " still ends in its percent sign and
    // gives 10.
    text.remove(u' ').remove(u'　');
    if (text.endsWith(u'%')) text.chop(1);
    return text.toDouble();  // 0 when empty or not a number
}

}  // namespace

void ExecCalcFromToolbar(TFrmMis& window) {
    if (!CanCalc(window)) return;
    db::Table& mei = window.TblMei();
    // The record has to be in edit or insert state for the write after the dialog.
    if (mei.State() == db::DataSetState::Browse) mei.Edit();
    db::Field& field = mei.FieldByName(calcField(window));
    // An empty cell, or a text that is no number, starts the calculator at 0.
    double value = QString(field.AsString()).remove(u' ').remove(u'　').toDouble();
    const double supply = supplyRate(mei);
    const double tax = taxRate(window);
    if (!RunCalculator(value, tax, supply, &window)) return;
    // The checked writer: '.', no grouping, no exponent; a value that does not fit is refused.
    SetFieldCurrency(field, Currency::fromDouble(value));
}

}  // namespace qe
