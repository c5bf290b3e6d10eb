// "請求書　詳細": the billing figures of an invoice. This month's sales and tax come from the
// estimate's totals; the previous month's billing and this month's payment are typed into the
// header, and this month's billing and the carry-over follow them.
#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "db/Field.h"
#include "editor/DBControls.h"
#include "platform/Currency.h"

class TFrmMis;
class QGroupBox;

class TFrSeikyu : public QDialog {
    Q_OBJECT
  public:
    // FormCreate: keeps the header's billing and payment for Cancel and computes the figures.
    explicit TFrSeikyu(TFrmMis& window);
    ~TFrSeikyu() override;

    // The payment-entry mode from the header, without running its click handler.
    void InitMod();
    // The payment-entry mode was chosen (0 payment lines, 1 typed payment).
    void RbKubunClick(int index);
    int RbKubunIndex() const;
    void CalcSeikyu();
    void Button2Click();

    qe::TDBEdit* DbZenSei = nullptr;
    qe::TDBEdit* DbNyukin = nullptr;
    QLineEdit *EdNyukin = nullptr, *EdKin = nullptr, *EdZei = nullptr, *EdSei = nullptr,
              *EdKuri = nullptr;
    QGroupBox* RbKubun = nullptr;
    QRadioButton* RbKubunItems[2] = {};
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

  public slots:
    // FormClose: Cancel puts the typed values back; OK keeps the payment-entry mode.
    void done(int result) override;

  private:
    void setKubun(int index);
    void showNyukin();
    void restoreFormats();

    TFrmMis& mWindow;
    qe::Currency myUri, myZei;
    QVariant myZenSei, myNyukin;
    using GetText = std::function<void(qe::db::Field&, QString&, bool)>;
    GetText mOldZenSeiText, mOldNyukinText;
    bool mClosed = false;
};
