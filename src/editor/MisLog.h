// "見積書　保存履歴": the save history of the estimate, one row per save, read-only.
#pragma once
#include <QDialog>
#include <QTableView>
#include <functional>
#include <vector>

#include "db/Table.h"
#include "db/TableModel.h"

class TFrMisLog : public QDialog {
    Q_OBJECT
  public:
    // FormCreate: the grid over the history rows of the table as it stands (ranged by the
    // caller), with the display rules of its columns for the dialog's lifetime.
    explicit TFrMisLog(qe::db::Table& history, QWidget* parent = nullptr);
    ~TFrMisLog() override;

    QTableView* DbMLog = nullptr;
    qe::db::TableModel* Model() const { return mModel; }

  private:
    qe::db::Table& mTable;
    qe::db::TableModel* mModel = nullptr;
    using GetText = std::function<void(qe::db::Field&, QString&, bool)>;
    std::vector<std::pair<QString, GetText>> mSavedRules;
};
