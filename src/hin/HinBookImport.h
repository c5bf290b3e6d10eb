// Bringing the item master in line with a workbook the user edited: a check pass judges every
// row of the class sheet and the item sheets, lists row errors and counts changes without
// writing; the apply pass writes the changes that the check pass read, all or nothing.
#pragma once
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "excel/XlsRead.h"
#include "platform/Currency.h"

namespace qe {

class TFrmDbm;
namespace db {
class Table;
}

// An item row's fields; amounts as read, before their column's rounding, so that a value
// nobody edited compares equal to what is stored.
struct HinBookItem {
    int code = 0;
    QString mei, tani, hinban, url, tiiki, expCD1, expCD2;
    Currency hinSu1, tanka, genka, teika, hokyu;
    std::array<Currency, 5> kake{};
    int hinsyu = 0, ri1 = 0, ri2 = 0;
    bool kindGiven = false;  // the kind cell held a value (a blank one keeps the stored kind)
};

enum class TImportKind { ikInsert, ikUpdate, ikDelete, ikError };

struct TImportItem {
    TImportKind Kind = TImportKind::ikError;
    int BunruiCD = 0, SeqNNN = 0, HinCD = 0;
    QString ErrField, MessageText;
};

class HinBookImport {
  public:
    // Cursors of its own on the item master of the data module.
    explicit HinBookImport(TFrmDbm& dbm);
    ~HinBookImport();
    HinBookImport(const HinBookImport&) = delete;
    HinBookImport& operator=(const HinBookImport&) = delete;

    // The check pass: reads the whole file (AppError for one that is no workbook) and keeps
    // what it read for Apply. With wait, a window's events go on while an .xls reader runs,
    // and its cancel ends the check with SilentAbort (xls::ForEachSheet).
    void RunCheck(const QString& fileName, const std::function<void(int percent)>& progress = {},
                  BusyWait* wait = nullptr);
    const std::vector<TImportItem>& Errors() const { return mErrors; }
    int FCheckedCount = 0, FBunCheckedCount = 0, FHinCheckedCount = 0, FChangeCount = 0;
    int ClassErrorCount() const;

    // The apply pass over what the last check read, in one transaction of the item master:
    // a failure leaves the master as it was and raises.
    void ApplyWorkbook();

    // The row rules, usable on their own.
    bool ParseItemRow(int sheetClass, const QString& codeText,
                      const std::vector<xls::ReadCell>& values, int& code, bool& hasData,
                      HinBookItem& record, QString& errField, QString& message);
    bool LocateHin(int code);
    bool DiffItem(const HinBookItem& record);  // against the item TblHin stands on
    void InsertItem(int code, const HinBookItem& record);
    void UpdateItem(int code, const HinBookItem& record);
    void DeleteItem(int code);
    bool LocateBun(int code);
    bool DiffBun(int code, const QString& name, const QString& kindText);
    void AppendBun(int code, const QString& name, const QString& kindText);
    void UpdateBun(int code, const QString& name, const QString& kindText);
    void DeleteBun(int code);

    db::Table& TblHin();
    db::Table& TblBun();

  private:
    struct Action {
        TImportKind kind;
        int code;
        HinBookItem item;          // items
        QString name, kindText;    // classes
        bool isClass = false;
    };
    void classSheet(const xls::ReadSheet& sheet);
    void itemSheet(const xls::ReadSheet& sheet, int sheetClass);
    void addError(int bunrui, int seq, int code, const QString& field, const QString& message);
    HinBookItem stored();  // the item TblHin stands on
    int classKind(int sheetClass);  // 0 when the class, its kind or the table is missing

    TFrmDbm& mDbm;
    struct Tables;
    std::unique_ptr<Tables> mT;
    std::vector<TImportItem> mErrors;
    std::vector<Action> mActions;
};

}  // namespace qe
