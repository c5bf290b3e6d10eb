/*
 * Provides the entry row, file filter and file-type choice for one price book's import dialog. A
 * classification code is typed as three two-digit cells and held in a PriceMapRow as one six-digit
 * string. EntryRow joins the cells and FillEntry splits them again, so both depend on the same
 * fixed width. The constructor builds the cells first and then hands them to Finish with the texts
 * for the choices, counters and table.
 */
#include "masters/QELoadKB.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "widgets/DigitCells.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrLoadKB::TFrLoadKB(QWidget* parent, TFrmDbm& dbm)
    : TFrLoadBook(parent, dbm, PriceBook::Kensetsu) {
    setWindowTitle(u"建設物価データ入力"_s);
    auto* entry = new QGroupBox(this);
    auto* g = new QGridLayout(entry);
    EdKB1S = DigitsEdit(entry, 2);
    EdKB2S = DigitsEdit(entry, 2);
    EdKB3S = DigitsEdit(entry, 2);
    EdKB1E = DigitsEdit(entry, 2);
    EdKB2E = DigitsEdit(entry, 2);
    EdKB3E = DigitsEdit(entry, 2);
    EdHmeS = DigitsEdit(entry, 2);
    // The class end takes any key; the entry check refuses what is no class.
    EdHmeE = new QLineEdit(entry);
    EdHmeE->setMaxLength(2);
    int col = 0;
    // The labels and cells share one running column number, so the order of these calls is the
    // order on screen. A dash goes before each cell but the first.
    for (QLineEdit* e : {EdKB1S, EdKB2S, EdKB3S}) {
        if (col) g->addWidget(new QLabel(u"-"_s, entry), 0, col++);
        g->addWidget(e, 0, col++);
    }
    g->addWidget(new QLabel(u"～"_s, entry), 0, col++);
    bool first = true;
    for (QLineEdit* e : {EdKB1E, EdKB2E, EdKB3E}) {
        if (!first) g->addWidget(new QLabel(u"-"_s, entry), 0, col++);
        first = false;
        g->addWidget(e, 0, col++);
    }
    g->addWidget(new QLabel(u"→"_s, entry), 0, col++);
    g->addWidget(EdHmeS, 0, col++);
    g->addWidget(new QLabel(u"～"_s, entry), 0, col++);
    g->addWidget(EdHmeE, 0, col++);
    for (QLineEdit* e : {EdKB1S, EdKB2S, EdKB3S, EdKB1E, EdKB2E, EdKB3E, EdHmeS, EdHmeE}) {
        e->setMaximumWidth(36);
        // The last cell has no next entry cell to move on to.
        if (e != EdHmeE) MoveOnWhenFull(e);
    }
    Finish(entry, u"ファイルの種類"_s, {u"CSV"_s, u"固定長レコード"_s},
           {u"読込件数　"_s, u"更新件数　"_s, u"追加件数　"_s, u"未処理件数　"_s},
           {u"No."_s, u"建設物価コード"_s, u"分類コード"_s});
}

// Returns no row until all eight cells are filled, so a half-typed range is not taken over.
std::optional<PriceMapRow> TFrLoadKB::EntryRow() {
    if (!AllFilled({EdKB1S, EdKB2S, EdKB3S, EdKB1E, EdKB2E, EdKB3E, EdHmeS, EdHmeE}))
        return std::nullopt;
    // Cells 1, 2 and 3 give 1 * 10000 + 2 * 100 + 3 = 10203, padded to "010203". Without the
    // leading zero, FillEntry would cut the pairs in the wrong places.
    auto six = [](QLineEdit* a, QLineEdit* b, QLineEdit* c) {
        const int v = a->text().toInt() * 10000 + b->text().toInt() * 100 + c->text().toInt();
        return u"%1"_s.arg(v, 6, 10, QChar(u'0'));
    };
    PriceMapRow r;
    r.start = six(EdKB1S, EdKB2S, EdKB3S);
    r.end = six(EdKB1E, EdKB2E, EdKB3E);
    r.hmeS = EdHmeS->text();
    r.hmeE = EdHmeE->text();
    return r;
}

// Takes the pairs at positions 0, 2 and 4, so "010203" comes back as 01, 02 and 03.
void TFrLoadKB::FillEntry(const PriceMapRow& row) {
    QLineEdit* const s[] = {EdKB1S, EdKB2S, EdKB3S};
    QLineEdit* const e[] = {EdKB1E, EdKB2E, EdKB3E};
    for (int i = 0; i < 3; ++i) {
        s[i]->setText(row.start.mid(i * 2, 2));
        e[i]->setText(row.end.mid(i * 2, 2));
    }
    EdHmeS->setText(row.hmeS);
    EdHmeE->setText(row.hmeE);
}

void TFrLoadKB::ClearEntry() {
    for (QLineEdit* e : {EdKB1S, EdKB2S, EdKB3S, EdKB1E, EdKB2E, EdKB3E, EdHmeS, EdHmeE})
        e->clear();
    // The cursor returns to the first cell, ready for the next range.
    EdKB1S->setFocus();
}

// The suffix sets the file type, ignoring case. CSV is button 0 and fixed length is button 1, in
// the order given to Finish, and any suffix other than csv selects fixed length.
void TFrLoadKB::FileChosen(const QString& fileName) {
    const bool csv = QFileInfo(fileName).suffix().compare(u"csv"_s, Qt::CaseInsensitive) == 0;
    RgKind[csv ? 0 : 1]->setChecked(true);
}

QString TFrLoadKB::FileFilter() const {
    return u"ﾃｷｽﾄ ﾌｧｲﾙ (*.txt *.csv *.dat);;全てのﾌｧｲﾙ (*)"_s;
}

}  // namespace qe::masters
