// The editor of which Vantor item kind is which of this system's seven expense classes
// (M10VtoT.DB): the dialog "Vantor　経費読込設定".
#pragma once
#include <QDialog>
#include <memory>

namespace qe {
class TQEGrid;
class TDBNavigator;
namespace db {
class Table;
class TableModel;
}  // namespace db
}  // namespace qe

namespace qe::formats {

class TFrVtoT : public QDialog {
  public:
    explicit TFrVtoT(QWidget* owner);
    ~TFrVtoT() override;
    void done(int result) override;

    db::Table& TblVtoT() { return *mTable; }
    TQEGrid* DBGrd1 = nullptr;
    TDBNavigator* DBNavigator1 = nullptr;

  private:
    std::unique_ptr<db::Table> mTable;
    db::TableModel* mModel = nullptr;
};

}  // namespace qe::formats
