/*
 * Shows an estimate's save history in a read-only grid, one row per record of the table the caller
 * hands in. The readable texts come from display rules hung on the table's own fields, so the
 * change lies on the shared table and not in the grid. The constructor keeps the rules it replaces
 * and the destructor puts them back, so the table must outlive the dialog.
 */
#include "editor/MisLog.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "platform/FloatFormat.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

QString mark(bool on) {
    return on ? u"〇"_s : QString();
}

}  // namespace

TFrMisLog::TFrMisLog(db::Table& history, QWidget* parent) : QDialog(parent), mTable(history) {
    setWindowTitle(u"見積書　保存履歴"_s);
    resize(900, 300);

    using Rule = GetText;
    const std::pair<QString, Rule> rules[] = {
        {u"fNewMisKu"_s,
         [](db::Field& f, QString& text, bool) {
             // The stored value is trimmed before it is compared, so " 2" shows 請求書; an empty or
             // unknown value gives a blank cell.
             const QString k = f.AsString().trimmed();
             text = k == u"1"_s   ? u"見積書"_s
                    : k == u"2"_s ? u"請求書"_s
                    : k == u"3"_s ? u"その他"_s
                                  : QString();
         }},
        {u"fKenEdit"_s,
         [](db::Field& f, QString& text, bool) { text = mark(!f.IsNull() && f.AsBoolean()); }},
        {u"fMeiEdit"_s,
         [](db::Field& f, QString& text, bool) { text = mark(!f.IsNull() && f.AsBoolean()); }},
        // Printed with either report: the row names the report it was printed with.
        {u"fOldMisKu"_s,
         [](db::Field& f, QString& text, bool) {
             // The rule hangs on fOldMisKu but ignores its value: it reads two other fields of the
             // record the table stands on when it is called.
             db::Table& t = f.DataSet();
             text = mark(!t.FieldByName(u"fPrtMis"_s).AsString().isEmpty() ||
                         !t.FieldByName(u"fPrtTa"_s).AsString().isEmpty());
         }},
        {u"fSaveKin"_s,
         [](db::Field& f, QString& text, bool) {
             text = f.IsNull() ? QString() : FormatFloat(u"#,##0", f.AsFloat());
         }},
    };
    for (const auto& [name, rule] : rules) {
        db::Field& f = mTable.FieldByName(name);
        // The exchange installs the new rule and returns the old one, which may be empty, for the
        // destructor.
        mSavedRules.emplace_back(name, std::exchange(f.OnGetText, rule));
    }

    mModel = new db::TableModel(mTable, this);
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    const auto centre = Qt::AlignHCenter | Qt::AlignVCenter;
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    mModel->SetColumns({
        {u"fSaveDate"_s, u"保存日付"_s, 130, true, left},
        {u"fOldFName"_s, u"呼び出し時のファイル名"_s, 200, true, left},
        {u"fNewMisKu"_s, u"印刷表題"_s, 64, true, left},
        {u"fKenEdit"_s, u"表紙編集"_s, 64, true, centre},
        {u"fMeiEdit"_s, u"明細編集"_s, 64, true, centre},
        {u"fOldMisKu"_s, u"印刷有無"_s, 64, true, centre},
        {u"fSaveKin"_s, u"見積金額"_s, 100, true, right},
        {u"fPrtMis"_s, u"見積レポートファイル名"_s, 160, true, left},
        {u"fPrtTa"_s, u"その他レポートファイル名"_s, 160, true, left},
        {u"fPCName"_s, u"コンピュータ名"_s, 120, true, left},
    });

    auto* v = new QVBoxLayout(this);
    DbMLog = new QTableView(this);
    DbMLog->setObjectName(u"DbMLog"_s);
    DbMLog->setModel(mModel);
    DbMLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbMLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    DbMLog->verticalHeader()->hide();
    for (int c = 0; c < int(mModel->Columns().size()); ++c)
        DbMLog->setColumnWidth(c, mModel->Columns()[size_t(c)].width);
    v->addWidget(DbMLog);
}

TFrMisLog::~TFrMisLog() {
    // The grid goes before the model it shows, and both go before the old rules return. A closed
    // table is left alone.
    delete DbMLog;
    delete mModel;
    if (!mTable.Active()) return;
    for (auto& [name, rule] : mSavedRules)
        if (db::Field* f = mTable.FindField(name)) f->OnGetText = std::move(rule);
}
