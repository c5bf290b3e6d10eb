/*
 * Shows and edits the table M10VtoT.DB, which assigns an expense class number to each item type
 * code. The grid and the navigation buttons work on one shared table cursor: a button moves or
 * changes it and then has the model reload. The model adds a class name worked out from the
 * number, and a delegate offers the choices 1 to 7. A check before posting refuses larger numbers,
 * whichever way the row is posted. Closing the dialog posts a row still being edited.
 */
#include "formats/VantorKeihi.h"

#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/QETbl.h"
#include "db/TableModel.h"
#include "formats/ReadVantor.h"
#include "platform/Msg.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

namespace {

// Must match the place of the name column in the SetColumns call of the constructor.
constexpr int kNameColumn = 2;

// The mapping rows with the calculated class name beside the class code.
class VtoTModel : public db::TableModel {
  public:
    using db::TableModel::TableModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() == kNameColumn && (role == Qt::DisplayRole || role == Qt::EditRole)) {
            // The name is worked out from the row's class code on each request and never stored,
            // so it follows a changed code. A row without a valid code shows an empty name.
            const QVariant sub = Value(index.row(), u"fSubCD"_s);
            return sub.isValid() ? ExpenseClassName(sub.toInt()) : QString();
        }
        return db::TableModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Leaving out the editable flag keeps the grid from opening an editor on the calculated
        // name; setData() refuses a value as well.
        if (index.column() == kNameColumn) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        return db::TableModel::flags(index);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (index.column() == kNameColumn) return false;
        return db::TableModel::setData(index, value, role);
    }
};

// The class column's pick list "1" to "7": the grid's own editor with the choices offered
// beside it as soon as it opens.
class PickListDelegate : public QStyledItemDelegate {
  public:
    PickListDelegate(TQEGrid* grid, QStringList items)
        : QStyledItemDelegate(grid), mGrid(grid), mItems(std::move(items)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The grid's own delegate makes the editor, so it must also load and store the value,
        // which is why the two methods below forward to it.
        QWidget* editor = mGrid->itemDelegate()->createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            auto* choices = new QCompleter(mItems, line);
            // Unfiltered, so that all the choices appear even when the cell already holds a
            // number.
            choices->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
            line->setCompleter(choices);
            // Queued, so the list opens after the view has finished setting up the editor. With
            // the completer as context, the call is dropped if the editor is gone by then.
            QMetaObject::invokeMethod(
                choices, [choices] { choices->complete(); }, Qt::QueuedConnection);
        }
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        mGrid->itemDelegate()->setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        mGrid->itemDelegate()->setModelData(editor, model, index);
    }

  private:
    TQEGrid* mGrid;
    QStringList mItems;
};

}  // namespace

TFrVtoT::TFrVtoT(QWidget* owner)
    : QDialog(owner), mTable(std::make_unique<db::Table>(FrmDbm->DbIni, u"M10VtoT.DB"_s)) {
    setWindowTitle(u"Vantor　経費読込設定"_s);
    resize(456, 366);
    mTable->Open();
    // Runs before each Post of this table, from the buttons, the grid or the destructor. A null
    // class is accepted; 7 passes and 8 throws, which leaves the row unposted.
    mTable->BeforePost = [](db::Table& t) {
        db::Field& sub = t.FieldByName(u"fSubCD"_s);
        if (!sub.IsNull() && sub.AsInteger() > 7)
            throw AppError(u"Tivrelの経費は 7 以下の値を入力してください"_s);
    };
    auto* column = new QVBoxLayout(this);
    auto* navigator = new QHBoxLayout;
    const struct {
        const char16_t* text;
        const char16_t* hint;
        void (*act)(db::Table&);
    } buttons[] = {
        {u"|◀", u"先頭レコード", [](db::Table& t) { t.First(); }},
        {u"◀", u"前レコード", [](db::Table& t) { t.Prior(); }},
        {u"▶", u"次レコード", [](db::Table& t) { t.Next(); }},
        {u"▶|", u"最終レコード", [](db::Table& t) { t.Last(); }},
        {u"+", u"挿入", [](db::Table& t) { t.Insert(); }},
        {u"-", u"削除",
         [](db::Table& t) {
             // Deleting does nothing in an empty table; likewise, saving and cancelling below act
             // only while a row is being edited.
             if (!t.IsEmpty()) t.Delete();
         }},
        {u"▲", u"編集", [](db::Table& t) { t.Edit(); }},
        {u"✔", u"保存",
         [](db::Table& t) {
             if (t.Editing()) t.Post();
         }},
        {u"✖", u"キャンセル",
         [](db::Table& t) {
             if (t.Editing()) t.Cancel();
         }},
    };
    for (const auto& b : buttons) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromUtf16(b.text));
        button->setToolTip(QString::fromUtf16(b.hint));
        navigator->addWidget(button);
        // act is copied into the handler, because b ends with the loop while the button lives on.
        connect(button, &QToolButton::clicked, this, [this, act = b.act] {
            runGuarded([this, act] {
                act(*mTable);
                // Reached only if the action succeeds; an exception such as a refused class number
                // leaves the lambda for runGuarded.
                mModel->Reload();
            });
        });
    }
    navigator->addStretch();
    column->addLayout(navigator);
    DBGrd1 = new TQEGrid(this);
    mModel = new VtoTModel(*mTable, DBGrd1);
    DBGrd1->SetModel(mModel);
    GridColumn cd, sub, name;
    cd.field = u"fCD"_s;
    cd.title = u"品種コード"_s;
    cd.width = 68;
    sub.field = u"fSubCD"_s;
    sub.title = u"Tivrelの経費"_s;
    sub.width = 68;
    name.field = u"fKName"_s;
    name.title = u"名称"_s;
    name.width = 96;
    name.readOnly = true;
    DBGrd1->SetColumns({cd, sub, name});
    DBGrd1->SetEditing(true);
    // Column 1 is the class code, the second entry in SetColumns. The list offers the same upper
    // limit that BeforePost enforces, since a number can still be typed.
    DBGrd1->setItemDelegateForColumn(
        1, new PickListDelegate(DBGrd1, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s}));
    column->addWidget(DBGrd1, 1);
    auto* Button1 = new QPushButton(u"閉じる"_s, this);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Button1);
    column->addLayout(bottom);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    for (int width : {350, 50}) {
        auto* panel = new QLabel(status);
        panel->setFixedWidth(width);
        status->addWidget(panel);
    }
    column->addWidget(status);
}

TFrVtoT::~TFrVtoT() {
    // A row left in edit is kept, as closing a data form posts it.
    try {
        // The check in BeforePost applies here too. Its exception must not leave the destructor,
        // as that would end the program, so it is reported and the table is still closed.
        if (mTable->Editing()) mTable->Post();
    } catch (...) {
        reportCurrentException();
    }
    mTable->Close();
}

}  // namespace qe::formats
