// What the two price-book import dialogs share: the item master's name and folder, the file
// choice, the name options, the mapping table with its "追加", "修正" and "削除", the run with
// its progress and counts, and the log. The entry edits belong to each dialog.
#pragma once
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <optional>
#include <vector>

#include "store/PriceBook.h"

namespace qe {
class TFrmDbm;
}

namespace qe::masters {

class TFrLoadBook : public QDialog {
    Q_OBJECT
  public:
    ~TFrLoadBook() override;

    void BtOpenClick();   // "ﾌｧｲﾙを選択..."
    void BtAddClick();    // "更新"
    void Button1Click();  // "追加"
    void Button2Click();  // "修正"
    void Button3Click();  // "削除"
    void Button4Click();  // "未処理表示"
    void StrGrd1Click(int row);

    // The options and entries as the controls hold them, and back.
    PriceBookSettings Settings() const;
    void SetSettings(const PriceBookSettings& s);
    const QString& FileName() const { return mFileName; }
    const PriceBookCounts& Counts() const { return mCounts; }

    QLabel *LbHik = nullptr, *LbPath = nullptr, *LbKBFile = nullptr;
    QPushButton *BtOpen = nullptr, *BtAdd = nullptr, *BtCancel = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr;
    std::vector<QRadioButton*> RgKind;
    QRadioButton* RgHinmei[2] = {};
    QRadioButton* RgHin[2] = {};
    QLineEdit* EdSpace = nullptr;
    QTableWidget* StrGrd1 = nullptr;
    QProgressBar* PgBar1 = nullptr;
    std::vector<QLabel*> ResultLabels;  // LbKen, LbEdit, LbAdd, LbOut (, LbOver)

  protected:
    TFrLoadBook(QWidget* parent, TFrmDbm& dbm, PriceBook book);
    // Called by the dialog's own constructor once its edits are in place.
    void Finish(QWidget* entry, const QString& kindTitle, const QStringList& kinds,
                const QStringList& labels, const QStringList& headers,
                const std::vector<QPushButton*>& extraButtons = {});

    // The entry as the edits hold it; nullopt after a beep with the focus on the first empty
    // edit.
    virtual std::optional<PriceMapRow> EntryRow() = 0;
    virtual void FillEntry(const PriceMapRow& row) = 0;
    virtual void ClearEntry() = 0;
    virtual void FileChosen(const QString&) {}
    virtual QString FileFilter() const = 0;

    // An edit that moves the focus on once it is full.
    void MoveOnWhenFull(QLineEdit* edit);
    // Opens a log with the system's program for it; says so when it is missing or will not open.
    static void OpenLog(const QString& path);
    // Beep and focus on the first empty edit; false when there was one.
    static bool AllFilled(std::initializer_list<QLineEdit*> edits);

  private:
    void showRows();
    void showCounts(bool withNumbers);
    bool checkedEntry(PriceMapRow& row);

    TFrmDbm& mDbm;
    PriceBook mBook;
    QString mFileName;
    std::vector<PriceMapRow> mRows;
    QStringList mLabels;
    PriceBookCounts mCounts;
};

}  // namespace qe::masters
