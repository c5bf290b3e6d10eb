// "品名マスタ EXCEL出力": the whole item master of the master in use as one protected workbook
// (the class sheet, then one sheet of 999 code rows per class), for the office to edit and
// read back.
#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "db/Table.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qe {
class TFrmDbm;
}
namespace qe::xls {
class Book;
class Sheet;
}  // namespace qe::xls

namespace qe::masters {

struct HinExportOptions {
    QString password = QStringLiteral("pordav");
    bool constantMemory = false;  // see xls::Book::SaveOptions
    // 0 to 100: the classes up to 50, the finishing of the file the rest.
    std::function<void(int percent)> progress;
};

// Writes the workbook of the classes of `bun` and the items of `hin` to fileName, replacing
// the old file only when the new one is whole; both tables are left as they were found. A
// failure raises AppError "EXCEL操作エラー（<step>）: <cause>".
void ExportHinWorkbook(db::Table& bun, db::Table& hin, const QString& fileName,
                       const HinExportOptions& options);

// The sheets one by one, for the export and its tests.
class THinWorkbook {
  public:
    THinWorkbook(db::Table& bun, db::Table& hin, QString password);
    ~THinWorkbook();

    void WriteClassSheet();
    // The sheet of one class; AppError "分類別シート出力エラー（分類=%d 工程=%s）: %s".
    void WriteItemSheet(int hinClass);
    xls::Book& Book() { return *mBook; }

  private:
    struct Fields;
    xls::Sheet& NextSheet(const QString& name);
    void BuildItemRow(xls::Sheet& sheet, int hinClass, int number, const Fields* found);

    db::Table& mBun;
    db::Table& mHin;
    QString mPassword;
    std::unique_ptr<xls::Book> mBook;
    int mUnlocked = 0, mBold = 0, mBoldUnlocked = 0;  // format ids
};

class TFrmHinmeiExport : public QDialog {
    Q_OBJECT
  public:
    TFrmHinmeiExport(QWidget* owner, TFrmDbm& dbm);
    ~TFrmHinmeiExport() override;

    QLabel* Label1 = nullptr;
    QLineEdit* EdFile = nullptr;
    QPushButton* BtnBrowse = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BtnExport = nullptr;
    QPushButton* BtnClose = nullptr;
    QProgressBar* ProgressBar = nullptr;
    db::Table TblHin, TblBun;

    void BtnBrowseClick();
    void BtnExportClick();
    // False after telling the user why the file cannot be written.
    bool ValidateExportTarget(const QString& fileName);
    void SaveHinmeiExcelIni(const QString& fileName);
    void ExportHinWorkbook(const QString& fileName);

    // The folder the dialog starts in and the file name it proposes.
    QString InitialDir() const { return mInitialDir; }
    QString InitialFile() const { return mInitialFile; }

  private:
    QString mInitialDir, mInitialFile;
};

}  // namespace qe::masters
