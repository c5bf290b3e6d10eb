// The link between a table cursor and the controls bound to it: a control learns of state
// changes, of a moved or changed row and of a changed row set through the signals, and is
// asked to hand over its pending text before a post. Silent while the table's controls are
// disabled; EnableControls at the outermost level reports one dataSetChanged.
#pragma once
#include <QObject>

namespace qe::db {

class Table;
class Field;

class DataSource : public QObject {
    Q_OBJECT
  public:
    explicit DataSource(QObject* parent = nullptr);
    explicit DataSource(Table* table, QObject* parent = nullptr);
    ~DataSource() override;

    Table* DataSet() const { return mTable; }
    void SetDataSet(Table* table);
    bool Enabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    // A typing control may put the table into edit state itself.
    bool AutoEdit() const { return mAutoEdit; }
    void SetAutoEdit(bool autoEdit) { mAutoEdit = autoEdit; }

  signals:
    void stateChanged();
    // field: the one field whose value changed; nullptr: the current row moved or was
    // re-read.
    void dataChanged(qe::db::Field* field);
    // Rows were added, deleted, reordered, ranged or filtered.
    void dataSetChanged();
    // Sent at the start of Post: controls store their pending text now.
    void updateData();
    // A refusal is about this field (a required value missing, a key already used, a rule
    // of the screen): the control that shows it goes there, so the correction lands in it.
    void focusControl(qe::db::Field* field);

  private:
    friend class Table;
    void tableGone() { mTable = nullptr; }

    Table* mTable = nullptr;
    bool mEnabled = true;
    bool mAutoEdit = true;
};

}  // namespace qe::db
