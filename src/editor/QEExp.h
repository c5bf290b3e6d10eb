// The estimate export dialog "見積書ﾃｷｽﾄ出力設定": the output kind, the header items and line
// columns in their chosen order, the export and the mail of it. The estimate window also uses
// it, owned by its mail command, as the mail settings dialog.
#pragma once
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <cstdint>

#include "data/IEstimateContext.h"
#include "editor/SelMail.h"
#include "store/QEExp_Lists.h"
#include "store/QEExp_Write.h"

class TFrmExp : public QDialog {
    Q_OBJECT
  public:
    // FormCreate: the lists of the estimate, the defaults from its grid, then the settings
    // file. cover holds the window's display texts for the coded header items.
    TFrmExp(QWidget* owner, qe::IEstimateContext& estimate, qe::CoverTexts cover);
    ~TFrmExp() override;

    // Mode 1 reads the settings file into the dialog, mode 0 writes the dialog to it; nothing
    // when the mail command owns the dialog.
    void InOutStrGrd(int16_t mode);
    void SetGyoNo();
    void BtnAddClick();
    void BtnDelClick();
    virtual void BtnOkClick();
    // The export: save dialog, writer of the chosen kind, settings. False when cancelled.
    bool DoExport();
    virtual void BtnMailClick();
    // Turns the dialog into "ﾒｰﾙ送信設定": the mail button in place of "出力", text kinds only.
    void SetMailMode();

    // What the dialog holds, and setting it (tests, the settings file).
    qe::ExportSettings Settings() const;
    void SetSettings(const qe::ExportSettings& s);
    // The page shown: 0 "件名", 1 "明細".
    void SetPage(int page);
    // Makes row (from 0) of the active page's available list current.
    void SetAvailableRow(int row);
    // Makes data row (from 0) of the active page's chosen list current.
    void SetChosenRow(int row);
    // Moves data row from to place to in the active page's chosen list, as a drag does.
    void MoveChosenRow(int from, int to);
    // The chosen list of a page as shown: (order, title, key) per row, placeholder included.
    QStringList ChosenRowsShown(int page) const;

    MailOwner OwnerSW = MailOwner::Export;
    QString myIniFileName;

    QPushButton *BtnOk = nullptr, *Button1 = nullptr, *BtnAdd = nullptr, *BtnDel = nullptr,
                *BtnMail = nullptr;
    QCheckBox* CbHyousi = nullptr;
    QTabWidget* PgCtrl1 = nullptr;
    QTreeWidget *InGrd1 = nullptr, *InGrd2 = nullptr;
    QTreeWidget *ExpGrd1 = nullptr, *ExpGrd2 = nullptr;

  protected:
    // What a dialog of this family offers and where it keeps the choice: the purchase-order
    // and material-summary exports build on the same lists, editing and settings file.
    struct Form {
        QString caption;
        QString cancelCaption;
        QStringList kinds;  // captions of the output kinds offered, from kind 0
        QString chosenLabel;
        qe::ExpRows headerItems, lineItems;
        qe::ExportSettings defaults;
        QString iniFileName;
    };
    TFrmExp(QWidget* owner, qe::IEstimateContext& estimate, qe::CoverTexts cover, Form form);

    qe::IEstimateContext& Estimate() const { return mEstimate; }
    const qe::CoverTexts& Cover() const { return mCover; }
    int kind() const;

  private:
    static Form estimateForm(qe::IEstimateContext& estimate);
    void setKind(int kind);
    QTreeWidget* available() const;
    QTreeWidget* chosen() const;
    static qe::ExpRows rowsOf(const QTreeWidget* grid);
    void fill(QTreeWidget* grid, const qe::ExpRows& rows);
    qe::TEstimateExport exporter() const;

    qe::IEstimateContext& mEstimate;
    qe::CoverTexts mCover;
    qe::ExpRows mHeaderItems, mLineColumns;
    int mKindCount = 0;
    QButtonGroup* mKinds = nullptr;
    QRadioButton* mKindItems[qe::kExpKindCount] = {};
};

// The export dialog while it is open.
extern TFrmExp* FrmExp;
