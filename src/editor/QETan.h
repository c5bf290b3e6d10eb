// The bulk changes of the estimate window: unit prices or costs (TFrmTan1), both quantities
// (TFrmTan2), one quantity from either (TFrmTan3) and labour factors (TFrmTan4) of the item
// lines of a range, each by a percentage with rounding, as one undoable change. TFrmTan holds
// what they share: the range, the percentage, the rounding digit and the run over the lines.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <optional>

#include "platform/Currency.h"

class QVBoxLayout;
class TFrmMis;

namespace qe::db {
class Table;
}

class TFrmTan : public QDialog {
  public:
    void CkAllClick();
    // OK: the base check, the member's own check, then the run; closes when it has run.
    void Button2Click();
    // The base check; false (errFlg) after its message.
    bool CheckBase();

    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    QLabel* Label4 = nullptr;  // the caption of Edit4
    QComboBox* Combo1 = nullptr;
    QCheckBox* CkAll = nullptr;
    QPushButton *Button2 = nullptr, *Button1 = nullptr;

    int wRitsu = 100;
    std::optional<int> wKeta;
    int strGyo = 1, endGyo = 0;
    bool errFlg = false;

  protected:
    TFrmTan(TFrmMis& window, const QString& caption, const QStringList& items);
    virtual bool OwnCheck() { return true; }
    // Changes the current line of the window's line table when it should change (edit and
    // post); the cursor stays on the line.
    virtual void ChangeLine(qe::db::Table& mei) = 0;
    virtual void AfterRun() {}
    // A box of the option "<source>＝0の行は処理しない" kept under the registry value.
    QCheckBox* addOption(const QString& registryValue);
    void writeOption();

    TFrmMis& mWindow;
    QVBoxLayout* mBody = nullptr;  // members add their controls here
    QCheckBox* mOption = nullptr;
    QString mOptionValue;

  private:
    void run();
};

class TFrmTan1 : public TFrmTan {
  public:
    enum class Target { UnitPrice, Cost };
    TFrmTan1(TFrmMis& window, Target target);

    void Combo1Change();

    QGroupBox* RgFuku = nullptr;
    std::array<QRadioButton*, 3> RgFukuItems{};
    QCheckBox* CbOption1 = nullptr;

  protected:
    bool OwnCheck() override;
    void ChangeLine(qe::db::Table& mei) override;
    void AfterRun() override { writeOption(); }

  private:
    // The compound value of the line by its kind's formula; 0 when none is found.
    qe::Currency compound(qe::db::Table& mei, int16_t& kakeKu);
    int fukuIndex() const;
    Target mTarget;
};

class TFrmTan2 : public TFrmTan {
  public:
    explicit TFrmTan2(TFrmMis& window);

  protected:
    bool OwnCheck() override;
    void ChangeLine(qe::db::Table& mei) override;

  private:
    int mDecimals = 3;
};

class TFrmTan3 : public TFrmTan {
  public:
    enum class Target { EstimateQuantity, CostQuantity };
    TFrmTan3(TFrmMis& window, Target target);

    QCheckBox* CbOption1 = nullptr;

  protected:
    bool OwnCheck() override;
    void ChangeLine(qe::db::Table& mei) override;
    void AfterRun() override { writeOption(); }

  private:
    Target mTarget;
    int mDecimals = 3;
};

class TFrmTan4 : public TFrmTan {
  public:
    explicit TFrmTan4(TFrmMis& window);

    QComboBox* Combo2 = nullptr;

  protected:
    void ChangeLine(qe::db::Table& mei) override;
};

namespace qe {
// The window's commands of the bulk changes.
void RunTanHen(TFrmMis& window, TFrmTan1::Target target);
void RunSuHen(TFrmMis& window);
void RunSuHen2(TFrmMis& window, TFrmTan3::Target target);
void RunKakeHen(TFrmMis& window);
}  // namespace qe
