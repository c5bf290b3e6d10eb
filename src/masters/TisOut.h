// The customer export (提出先テキスト出力): the customers of a code range with their rounding
// and group names, as tab-separated text, CSV or a workbook, with or without a title row.
#pragma once
#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace qe::db {
class Table;
}

namespace qe::masters {

// Kinds in the order of the dialog's choice.
enum class TisExportKind : int { Text = 0, Csv = 1, Workbook = 2 };

struct TisExportOptions {
    TisExportKind kind = TisExportKind::Text;
    int strCD = 0;
    int endCD = 99999;
    bool title = true;  // a title row first
};

// The 13 titles, and the 13 values of each customer of the range in code order.
QStringList TisExportTitles();
std::vector<QStringList> TisExportRows(db::Table& tis, db::Table& grp, int strCD, int endCD);
// Writes the file of the kind; it replaces the old one only when it was written whole.
// AppError on a failure.
void WriteTisExport(db::Table& tis, db::Table& grp, const TisExportOptions& options,
                    const QString& fileName);
// The name the export writes to: the kind's extension when the chosen name has none, and a
// workbook always ".xlsx".
QString TisExportTarget(const QString& chosen, TisExportKind kind);

class TFrTisExp : public QDialog {
    Q_OBJECT
  public:
    // tis, grp: the data module's customer and group tables.
    TFrTisExp(QWidget* owner, db::Table& tis, db::Table& grp);

    QGroupBox* rKind = nullptr;
    QButtonGroup* rKindButtons = nullptr;
    QLineEdit* eStrCD = nullptr;
    QLineEdit* eEndCD = nullptr;
    QCheckBox* CbHyousi = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* Button1 = nullptr;

    int Kind() const;
    void SetKind(int kind);
    void BtnOkClick();
    // False only when the save dialog was cancelled.
    bool DoExport();

  private:
    db::Table& mTis;
    db::Table& mGrp;
    int strCD = 0;
    int endCD = 0;
};

}  // namespace qe::masters
