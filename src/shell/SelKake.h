// The labour-factor choice: a modal dialog listing the five labour factors of a line's item kind
// with the line's master values. TFrSelKakeChooser puts it behind the engine's chooser.
#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>

#include "data/KakeChooser.h"
#include "platform/Currency.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qe {

class TFrSelKake : public QDialog {
    Q_OBJECT
  public:
    explicit TFrSelKake(QWidget* parent = nullptr);

    // Fills kind 1: names from the item-kind table, code, name and master factors of the line
    // (line: the line shown, none for no line values).
    void SetKakeValue(int16_t myHsyCD, db::Table* line, const QString& myHinCD);
    // Hides "ｷｬﾝｾﾙ"; the dialog then closes only by OK.
    void SetCancelVisible(bool visible);

    // The grid's layout: which columns hold the values OK reads.
    enum class Kind : uint8_t {
        Factors = 1,          // the line's five factors in column 2 (what SetKakeValue fills)
        FactorAndMaster = 2,  // the value in column 2, the master's in column 3
        AllColumns = 3,       // every column from 2 on holds a value
        CodeColumn = 4,       // the chosen code in column 4
    };
    Kind FormKind = Kind::Factors;
    QString FmtStr;
    int16_t SelCD = 0;
    Currency SelValue;
    Currency MasValue;
    QString SelName;

    QTableWidget* StrSelGrd1;
    QLineEdit* EdKake1;
    QLineEdit* EdKake2;
    QLabel* LbMsg1;
    QLabel* LbMsg2;
    QCheckBox* CkDef;
    QPushButton* BtOK;
    QPushButton* BtCancel;

    // The value cell's text as stored (not as shown).
    QString CellText(int row, int col) const;
    void SetCellText(int row, int col, const QString& text);

    void reject() override;

  private:
    void BtOKClick();
    void fitToGrid();
};

// The chooser the main window installs: asks through TFrSelKake.
class TFrSelKakeChooser {
  public:
    explicit TFrSelKakeChooser(QWidget* parent = nullptr) : mParent(parent) {}
    KakeChoice ChooseKake(const KakeRequest& request);

  private:
    QWidget* mParent;
};

}  // namespace qe
