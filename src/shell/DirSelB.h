// The browser's filter dialog: order status, estimate kind, a submission-date range, the
// customer, person and own company picked from their masters, and the file kinds. The
// browser's filter changes only on "OK".
#pragma once
#include <QDate>
#include <QDialog>
#include <array>
#include <functional>
#include <memory>

#include "store/DirSel4List.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
namespace qe::db {
class Table;
class TableModel;
}  // namespace qe::db

class TFrmSibo : public QDialog {
  public:
    // filter: the browser's; written only when the dialog is confirmed.
    TFrmSibo(qe::HyoFilter& filter, QWidget* parent = nullptr);
    ~TFrmSibo() override;

    QButtonGroup *rJyuKu = nullptr, *rMisKu = nullptr;
    QLineEdit *eStrYY = nullptr, *eStrMM = nullptr, *eStrDD = nullptr;
    QLineEdit *eEndYY = nullptr, *eEndMM = nullptr, *eEndDD = nullptr;
    QPushButton *BtZen = nullptr, *BtKon = nullptr, *BtCle = nullptr;
    QLineEdit *eTeiCD = nullptr, *eTanCD = nullptr, *eSyaCD = nullptr;
    QLabel *lTisMei = nullptr, *lTMei = nullptr, *lSyaMei = nullptr;
    QTableView *dbTis = nullptr, *dbTnt = nullptr, *DBGrid1 = nullptr;
    QCheckBox *CbV5 = nullptr, *CbV4 = nullptr, *CbV3 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

    // Leaving an edit: false when it refuses (after its message, the focus back on it).
    bool EditExit(QLineEdit* edit);
    void BtZenClick();
    void BtKonClick();
    void BtCleClick();
    // "OK": the checks in order; true when the filter was written and the dialog accepted.
    bool Button1Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Master {
        std::unique_ptr<qe::db::Table> table;
        qe::db::TableModel* model = nullptr;
        QLineEdit* edit = nullptr;
        QLabel* label = nullptr;
        QTableView* grid = nullptr;
        QString keyField, nameField;
        const char16_t* what = nullptr;  // "提出先コード" ...
    };
    void buildMaster(Master& m, QWidget* box, const std::vector<std::pair<QString, QString>>& cols,
                     const std::vector<int>& widths);
    Master* masterOf(QLineEdit* edit);
    bool codeExit(Master& m, bool moveGrid);
    void gridRowChanged(Master& m, bool onlyWhenEmpty);
    void setMonth(const QDate& day);
    bool refuse(QLineEdit* edit, const QString& message);
    // The number in a code edit; nullopt (after the conversion message) when it holds none.
    std::optional<int> codeValue(QLineEdit* edit);

    qe::HyoFilter& mFilter;
    std::array<Master, 3> mMasters;
    bool mFilling = false;
};
