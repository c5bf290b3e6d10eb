// The line grid's model against the table store: opening the lines page of an item with 5,000
// lines and scrolling it from top to bottom asks the model for every cell of every row (text
// and alignment, as a view does); the baseline walks the same rows with a cursor and reads the
// same fields. Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>.
#include <QCoreApplication>
#include <QTemporaryDir>

#include "data/GridLayout.h"
#include "data/TableLayouts.h"
#include "db/Database.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "support/BenchReport.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kLines = 5000;
constexpr int kPage = 30;  // rows a screen shows

void fill(db::Database& prv) {
    prv.CreateTable(LayoutMei());
    db::Table t(prv, u"M9MEISAI.DB"_s);
    t.Open();
    for (int i = 1; i <= kLines; ++i) {
        t.Append();
        t.FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis"_s);
        t.FieldByName(u"fKouNo"_s).SetAsInteger(1);
        t.FieldByName(u"fGyoNo"_s).SetAsInteger(i);
        t.FieldByName(u"fHinCD"_s).SetAsString(QString::number(1000 + i % 900));
        t.FieldByName(u"fGyoKu"_s).SetAsInteger(0);
        t.FieldByName(u"fMei"_s).SetAsString(u"異形鉄筋 SD295A D13 "_s + QString::number(i));
        t.FieldByName(u"fMSu"_s).SetAsString(QString::number(i % 97 + 0.5));
        t.FieldByName(u"fGSu"_s).SetAsString(QString::number(i % 97 + 0.5));
        t.FieldByName(u"fTani"_s).SetAsString(u"ｔ"_s);
        t.FieldByName(u"fMTan"_s).SetAsString(QString::number(1200 + i));
        t.FieldByName(u"fMGen"_s).SetAsString(QString::number(1000 + i));
        t.FieldByName(u"fKin"_s).SetAsString(QString::number((1200 + i) * (i % 97)));
        t.FieldByName(u"fBikou"_s).SetAsString(u"備考"_s);
        t.Post();
    }
    // Another item's lines around it, so that the range matters.
    for (int i = 1; i <= 500; ++i) {
        t.Append();
        t.FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis"_s);
        t.FieldByName(u"fKouNo"_s).SetAsInteger(2);
        t.FieldByName(u"fGyoNo"_s).SetAsInteger(i);
        t.Post();
    }
}

std::vector<db::ColumnDef> columns() {
    std::vector<db::ColumnDef> out;
    for (const PatternColumn& p : DefaultGridPattern(1))
        out.push_back({p.field, GridKindName(p.field), p.width, GridFieldReadOnly(p.field),
                       Qt::AlignRight | Qt::AlignVCenter});
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    runs = 11;  // a shared machine: more runs for a steadier median
    QTemporaryDir dir;
    db::Database prv(u"QEVOPRV"_s, dir.path());
    fill(prv);
    const std::vector<db::ColumnDef> cols = columns();
    volatile qsizetype sink = 0;

    report(
        "grid_open_and_scroll_5000_lines",
        [&] {
            db::Table t(prv, u"M9MEISAI.DB"_s);
            t.Open();
            t.SetRange({u"FrmMis"_s, 1}, {u"FrmMis"_s, 1});
            db::TableModel model(t);
            model.SetColumns(cols);
            const int rows = model.rowCount();
            // Each page is shown once, top to bottom.
            for (int top = 0; top < rows; top += kPage)
                for (int r = top; r < std::min(rows, top + kPage); ++r)
                    for (int c = 0; c < model.columnCount(); ++c) {
                        const QModelIndex i = model.index(r, c);
                        sink = sink + model.data(i, Qt::DisplayRole).toString().size();
                        sink = sink + model.data(i, Qt::TextAlignmentRole).toInt();
                    }
        },
        [&] {
            db::Table t(prv, u"M9MEISAI.DB"_s);
            t.Open();
            t.SetRange({u"FrmMis"_s, 1}, {u"FrmMis"_s, 1});
            std::vector<db::Field*> fields;
            for (const db::ColumnDef& c : cols) fields.push_back(t.FindField(c.field));
            for (t.First(); !t.Eof(); t.Next())
                for (db::Field* f : fields) sink = sink + (f ? f->DisplayText().size() : 0);
        });
    return qe::bench::exitStatus();
}
