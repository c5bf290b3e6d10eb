// "明細プロパティ" and "工事項目ﾌﾟﾛﾊﾟﾃｨ": every field of the estimate window's current line on one
// page. The edits are bound to the window's line source, so a value typed here goes through the
// window's own field rules and OK posts through the window's own post, exactly as the grid does.
#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <map>

#include "editor/DBControls.h"
#include "widgets/ImeMode.h"

class QGridLayout;
class TFrmMis;

// The name of a line kind (fGyoKu): 0 "通常" ... 11 "入金"; empty for any other kind.
QString GyoKuName(int kind);

// What both property dialogs share: the read-only top panel, the bound edits, Enter and
// Shift+Enter between them, OK that posts the line and every other close that cancels it.
class TLinePropsDialog : public QDialog {
    Q_OBJECT
  public:
    ~TLinePropsDialog() override;

    // A bound edit by its name ("DbMSu", "DbTeiTan2" ...); nullptr when there is none.
    qe::TDBEdit* Edit(const QString& name) const;

    // OK: the typed texts are handed over and the line is posted by the window's rules. A
    // refused entry or post keeps the dialog open with the line still in edit state.
    void Button2Click();

    QLineEdit *EdKuMei = nullptr, *EdKomMei = nullptr;
    QPushButton *Button2 = nullptr, *Button1 = nullptr;

  public slots:
    // FormClose: any close but a posted OK cancels the line's pending edit.
    void done(int result) override;

  protected:
    TLinePropsDialog(TFrmMis& window, const QString& caption);

    // A bound edit for field, named "Db" + the field without its "f" unless a name is given.
    qe::TDBEdit* addEdit(const QString& field, bool readOnly,
                         qe::ImeMode ime = qe::ImeMode::DontCare, const QString& name = {});
    static QLineEdit* addDisplay(QWidget* parent, const QString& name);
    // Read-only: silver and skipped by Tab and Enter; editable: window colour and a tab stop.
    static void setLocked(QLineEdit* edit, bool locked);
    // Puts "label edit" pairs into row of grid from column 0.
    void addRow(QGridLayout* grid, int row, std::initializer_list<std::pair<QString, QWidget*>>);
    // The top panel (行, 区分, 工事項目, 品ｺｰﾄﾞ) and the OK / Cancel row around main.
    void buildFrame(QWidget* main);
    // Hands every pending text over to the line; false when one was refused.
    virtual bool handOver();
    bool eventFilter(QObject* watched, QEvent* event) override;
    int lineKind() const;

    TFrmMis& mWindow;
    std::map<QString, qe::TDBEdit*> mEdits;
};

// "明細プロパティ": an item, special or text line with its master values, its factors, its
// compound and automatic-calculation formulas, and the write-back into the item master.
class TFrMeiEd1 : public TLinePropsDialog {
    Q_OBJECT
  public:
    // FukuBulk: opened while "複合単価一括修正(&P)" is on; the caption says so.
    enum class Mode { Normal, FukuBulk };
    // FormCreate: binds the edits to the window's current line and shows its names and formulas.
    TFrMeiEd1(TFrmMis& window, Mode mode);

    // A formula with its letters spelled out; "T" stands for the chosen labour factor kake1.
    static QString ShowSiki(const QString& formula, int kake1);

    // The labour-factor list: entering it keeps the factor name, choosing item index names
    // the factor after the line's name of that factor, Escape puts the kept name back.
    void DbKake1Enter();
    void DbKake1Change(int index);
    void DbKake1Escape();
    // "品名マスタ更新": asks, then writes the line into the item master.
    void BtHinAddClick();
    // The line's item data into its item-master row (appended when missing); false when the
    // code's class is not in the class master (after the warning). The line is not changed.
    bool UpdateHinMaster();

    QLineEdit *EdHsyMei = nullptr, *EdHatMei = nullptr, *EdFTanCD = nullptr, *EdFSiki1 = nullptr,
              *EdFSiki2 = nullptr, *EdKSiki1 = nullptr, *EdKSiki2 = nullptr;
    qe::TDBComboBox* DbKake1 = nullptr;
    QPushButton* BtHinAdd = nullptr;

  protected:
    bool handOver() override;

  private:
    // The names and formulas that follow the line's kind and supplier.
    void showKind();
    void showSupplier();
    void showKeisanSiki();

    QString oldKaMei0;
};

// "工事項目ﾌﾟﾛﾊﾟﾃｨ": the properties of a link line, the line that stands for a lower
// construction item in its parent.
class TFrMeiEd2 : public TLinePropsDialog {
    Q_OBJECT
  public:
    explicit TFrMeiEd2(TFrmMis& window);
};
