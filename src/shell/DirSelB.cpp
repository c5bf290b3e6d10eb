/*
 * Shows the conditions that narrow the estimate list and writes them into the HyoFilter handed to
 * it. Each of the three code tables is tied by a Master record to its cursor, model, grid, edit
 * and name label. gridRowChanged carries a picked row into the edit, and codeExit looks a typed
 * code up and moves the grid; mFilling keeps one from setting off the other. Leaving a field
 * checks that field, while OK checks everything again and stores the entries only when all of it
 * passes. FrmDbm must exist before the dialog is built.
 */
#include "shell/DirSelB.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/QETbl.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/NumberEntry.h"
#include "widgets/ScreenDpi.h"
#include "widgets/Teardown.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// Edits that take digits only: any other character is dropped with a beep.
class DigitsOnly : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Returning true drops the key, and false lets the edit handle it.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without text and control characters pass, so the arrows, Backspace, Tab and Enter
        // keep working.
        if (text.isEmpty() || text[0].unicode() < 0x20 || text[0].unicode() == 0x7F) return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        // One key event can carry several characters; a single one outside 0 to 9 drops them all.
        // Full-width digits are dropped as well.
        for (const QChar c : text)
            if (c < u'0' || c > u'9') {
                QApplication::beep();
                return true;
            }
        return false;
    }
};

QLineEdit* numberEdit(QWidget* parent, int digits, QObject* filter) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(digits);
    TakeNumbers(e, u"[0-9]{0,%1}"_s.arg(digits));
    e->installEventFilter(filter);
    // Room for the digits plus the frame: 4 digits give 12 * 4 + 16 = 64.
    e->setMaximumWidth(12 * digits + 16);
    return e;
}

// A yyyymmdd value as the three edits show it; nothing for 0 or less.
void splitDate(int32_t v, QLineEdit* yy, QLineEdit* mm, QLineEdit* dd) {
    // The value 20240305 is shown as 2024, 3 and 5, without leading zeros. Zero means no date and
    // leaves the edits empty.
    if (v <= 0) return;
    yy->setText(QString::number(v / 10000));
    mm->setText(QString::number((v / 100) % 100));
    dd->setText(QString::number(v % 100));
}

int numberOf(const QLineEdit* e) {
    return e->text().trimmed().toInt();  // digits only; empty is 0
}

}  // namespace

TFrmSibo::TFrmSibo(HyoFilter& filter, QWidget* parent) : QDialog(parent), mFilter(filter) {
    setWindowTitle(u"絞り込み設定"_s);
    auto* digits = new DigitsOnly(this);

    auto radios = [this](const QString& title, const QStringList& items, QButtonGroup*& group) {
        auto* box = new QGroupBox(title, this);
        auto* lay = new QVBoxLayout(box);
        group = new QButtonGroup(box);
        for (int i = 0; i < items.size(); ++i) {
            auto* r = new QRadioButton(items[i], box);
            // The button's id is its place in the list and is stored as the filter's code, so the
            // order of the texts must not change: 受注 is id 2, which UpdateStatus shows as 受注 too.
            group->addButton(r, i);
            lay->addWidget(r);
        }
        return box;
    };
    QGroupBox* boxJyu =
        radios(u"１．受注区分"_s,
               {u"全て"_s, u"未定"_s, u"受注"_s, u"失注"_s, u"請求前"_s, u"請求済"_s}, rJyuKu);
    QGroupBox* boxMis =
        radios(u"２．見積区分"_s, {u"全て"_s, u"見積書"_s, u"請求書"_s, u"その他"_s}, rMisKu);

    auto* GroupBox2 = new QGroupBox(u"３．提出日付（西暦）"_s, this);
    eStrYY = numberEdit(GroupBox2, 4, digits);
    eStrMM = numberEdit(GroupBox2, 2, digits);
    eStrDD = numberEdit(GroupBox2, 2, digits);
    eEndYY = numberEdit(GroupBox2, 4, digits);
    eEndMM = numberEdit(GroupBox2, 2, digits);
    eEndDD = numberEdit(GroupBox2, 2, digits);
    BtZen = new QPushButton(u"前月"_s, GroupBox2);
    BtKon = new QPushButton(u"当月"_s, GroupBox2);
    BtCle = new QPushButton(u"ｸﾘｱ"_s, GroupBox2);
    {
        auto* g = new QGridLayout(GroupBox2);
        const std::pair<QLineEdit*, const char16_t*> row1[] = {
            {eStrYY, u"年"}, {eStrMM, u"月"}, {eStrDD, u"日から"}};
        const std::pair<QLineEdit*, const char16_t*> row2[] = {
            {eEndYY, u"年"}, {eEndMM, u"月"}, {eEndDD, u"日まで"}};
        // Each edit takes an even column and its label the next one: the month, i = 1, uses
        // columns 2 and 3. That makes six columns, which the button row below spans.
        for (int i = 0; i < 3; ++i) {
            g->addWidget(row1[i].first, 0, 2 * i);
            g->addWidget(new QLabel(QString::fromUtf16(row1[i].second), GroupBox2), 0, 2 * i + 1);
            g->addWidget(row2[i].first, 1, 2 * i);
            g->addWidget(new QLabel(QString::fromUtf16(row2[i].second), GroupBox2), 1, 2 * i + 1);
        }
        auto* b = new QHBoxLayout;
        b->addWidget(BtZen);
        b->addWidget(BtKon);
        b->addWidget(BtCle);
        b->addStretch();
        g->addLayout(b, 2, 0, 1, 6);
    }

    auto* GroupBox1 = new QGroupBox(u"４．提出先"_s, this);
    auto* GroupBox3 = new QGroupBox(u"５．担当者"_s, this);
    auto* GroupBox4 = new QGroupBox(u"６．自社名"_s, this);
    eTeiCD = numberEdit(GroupBox1, 4, digits);
    eTanCD = numberEdit(GroupBox3, 3, digits);
    // The own-company code takes any key, as designed; four digits are the most it can hold.
    eSyaCD = new QLineEdit(GroupBox4);
    eSyaCD->setMaxLength(4);
    eSyaCD->setMaximumWidth(64);
    lTisMei = new QLabel(GroupBox1);
    lTMei = new QLabel(GroupBox3);
    lSyaMei = new QLabel(GroupBox4);
    dbTis = new QTableView(GroupBox1);
    dbTnt = new QTableView(GroupBox3);
    DBGrid1 = new QTableView(GroupBox4);

    Master& tis = mMasters[0];
    tis.table = std::make_unique<db::Table>(FrmDbm->DbTbl, u"M8TIS.DB"_s);
    // Edit, label and grid must be set before buildMaster, which lays them out and connects them.
    tis.edit = eTeiCD, tis.label = lTisMei, tis.grid = dbTis;
    tis.keyField = u"fTeiCD"_s, tis.nameField = u"fTei1"_s, tis.what = u"提出先コード";
    buildMaster(tis, GroupBox1,
                {{u"fTeiCD"_s, u"ｺｰﾄﾞ"_s},
                 {u"fTei1"_s, u"提出先（上）"_s},
                 {u"fTei2"_s, u"提出先（下）"_s}},
                {36, 126, 126});
    Master& tnt = mMasters[1];
    tnt.table = std::make_unique<db::Table>(FrmDbm->DbTbl, u"M10TNT.DB"_s);
    tnt.edit = eTanCD, tnt.label = lTMei, tnt.grid = dbTnt;
    tnt.keyField = u"fTanCD"_s, tnt.nameField = u"fTMei"_s, tnt.what = u"担当者コード";
    buildMaster(tnt, GroupBox3, {{u"fTanCD"_s, u"ｺｰﾄﾞ"_s}, {u"fTMei"_s, u"担当者名"_s}}, {36, 108});
    Master& sya = mMasters[2];
    sya.table = std::make_unique<db::Table>(FrmDbm->DbTbl, u"M10SYA.db"_s);
    sya.edit = eSyaCD, sya.label = lSyaMei, sya.grid = DBGrid1;
    sya.keyField = u"fCD"_s, sya.nameField = u"fMei1"_s, sya.what = u"自社名コード";
    buildMaster(sya, GroupBox4,
                {{u"fCD"_s, u"ｺｰﾄﾞ"_s}, {u"fMei1"_s, u"社名"_s}, {u"fMei2"_s, u"名称２"_s}},
                {36, 210, 210});

    auto* GroupBox5 = new QGroupBox(u"７．ファイルの種類"_s, this);
    CbV5 = new QCheckBox(u"Tivrel9"_s, GroupBox5);
    CbV4 = new QCheckBox(u"Tivrel8"_s, GroupBox5);
    CbV3 = new QCheckBox(u"Tivrel 1-7"_s, GroupBox5);
    {
        auto* l = new QHBoxLayout(GroupBox5);
        l->addWidget(CbV5);
        l->addWidget(CbV4);
        l->addWidget(CbV3);
        l->addStretch();
    }
    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(boxJyu, 0, 0);
    grid->addWidget(boxMis, 0, 1);
    grid->addWidget(GroupBox2, 1, 0, 1, 2);
    grid->addWidget(GroupBox5, 2, 0, 1, 2);
    grid->addWidget(GroupBox1, 0, 2, 2, 1);
    grid->addWidget(GroupBox3, 0, 3, 2, 1);
    grid->addWidget(GroupBox4, 2, 2, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 4, 0, 1, 4);

    // The year edits are left out because EditExit has no range to test for them; Button1Click
    // deals with the years.
    for (QLineEdit* e : {eStrMM, eStrDD, eEndMM, eEndDD, eTeiCD, eTanCD, eSyaCD})
        e->installEventFilter(this);
    connect(BtZen, &QPushButton::clicked, this, [this] { BtZenClick(); });
    connect(BtKon, &QPushButton::clicked, this, [this] { BtKonClick(); });
    connect(BtCle, &QPushButton::clicked, this, [this] { BtCleClick(); });
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // What the browser's filter holds now.
    mFilling = true;
    // The clamp makes sure a button exists for the id: a stored 7 checks button 5, where button(7)
    // would return null.
    rJyuKu->button(std::clamp(mFilter.gJyuKu, 0, 5))->setChecked(true);
    rMisKu->button(std::clamp(mFilter.gMisKu, 0, 3))->setChecked(true);
    splitDate(mFilter.gStrYMD, eStrYY, eStrMM, eStrDD);
    splitDate(mFilter.gEndYMD, eEndYY, eEndMM, eEndDD);
    const int codes[] = {mFilter.gTeiCD, mFilter.gTanCD, mFilter.gSyaCD};
    for (size_t i = 0; i < mMasters.size(); ++i) {
        Master& m = mMasters[i];
        // A stored code the edit cannot hold whole is not shown cut to another code.
        const QString code = QString::number(codes[i]);
        if (codes[i] == 0 || code.size() > m.edit->maxLength()) continue;
        m.edit->setText(code);
        // FindKey puts the cursor on the record, from which the name and the grid row are then
        // taken. A code without a record stays in the edit with no name beside it.
        if (m.table->FindKey({codes[i]})) {
            m.label->setText(m.table->FieldByName(m.nameField).AsString());
            m.grid->setCurrentIndex(m.model->index(m.model->CurrentRow(), 0));
        }
    }
    // The flags are brought in line with the string form first, since the check boxes show the
    // flags.
    mFilter.SyncFilterFlagsFromExtStr();
    CbV5->setChecked(mFilter.gFileSelTq9);
    CbV4->setChecked(mFilter.gFileSelTq8);
    CbV3->setChecked(mFilter.gFileSelTq17);
    // From here on a change of row in a grid counts as the user's choice.
    mFilling = false;
}

TFrmSibo::~TFrmSibo() {
    DetachFromEvents(this);
    // The models read their cursors: they go first.
    for (Master& m : mMasters) {
        // The grid lets go of its model before the model is deleted, and the table is closed last.
        // Deleting the model also takes it off the dialog's list of children, so it is not deleted
        // a second time.
        if (m.grid) m.grid->setModel(nullptr);
        delete m.model;
        m.model = nullptr;
        if (m.table) m.table->Close();
    }
}

void TFrmSibo::buildMaster(Master& m, QWidget* box,
                           const std::vector<std::pair<QString, QString>>& cols,
                           const std::vector<int>& widths) {
    // The table must be open before the model is built on it.
    m.table->Open();
    m.model = new db::TableModel(*m.table, this);
    std::vector<db::ColumnDef> defs;
    for (size_t i = 0; i < cols.size(); ++i) {
        db::ColumnDef d;
        d.field = cols[i].first;
        d.title = cols[i].second;
        // Widths are matched to columns by position, so both lists must have the same length.
        d.width = widths[i];
        d.readOnly = true;
        defs.push_back(d);
    }
    m.model->SetColumns(std::move(defs));
    m.grid->setModel(m.model);
    m.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m.grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m.grid->verticalHeader()->hide();
    // The model hints a title height of 0, which would fold the title row away.
    m.grid->horizontalHeader()->setFixedHeight(m.grid->fontMetrics().height() + 6);
    m.grid->verticalHeader()->setDefaultSectionSize(m.grid->fontMetrics().height() + 4);
    // The widths are meant for 96 dots per inch: 126 becomes 126 * 144 / 96 = 189 at 144 dots.
    for (size_t i = 0; i < widths.size(); ++i)
        m.grid->setColumnWidth(int(i), widths[i] * ScreenDots(this) / 96);
    auto* lay = new QGridLayout(box);
    lay->addWidget(m.edit, 0, 0);
    lay->addWidget(m.label, 0, 1);
    lay->addWidget(m.grid, 1, 0, 1, 2);
    lay->setColumnStretch(1, 1);
    // The pointer leads into mMasters, so its elements must stay where they are as long as these
    // connections exist.
    Master* mp = &m;
    // Must follow setModel, which gives the grid a new selection model. A change of row replaces
    // the code in the edit.
    connect(m.grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, mp] { gridRowChanged(*mp, false); });
    // Clicking the row that is already current changes no row and sends no signal above. This
    // connection covers that case, but fills the edit only when it is empty.
    connect(m.grid, &QTableView::clicked, this, [this, mp] { gridRowChanged(*mp, true); });
}

TFrmSibo::Master* TFrmSibo::masterOf(QLineEdit* edit) {
    for (Master& m : mMasters)
        if (m.edit == edit) return &m;
    return nullptr;
}

void TFrmSibo::gridRowChanged(Master& m, bool onlyWhenEmpty) {
    if (mFilling) return;
    if (onlyWhenEmpty && !m.edit->text().trimmed().isEmpty()) return;
    const int row = m.grid->currentIndex().row();
    // The cursor has to be on the chosen row before the fields are read, or they would come from
    // another record.
    if (row < 0 || !m.model->GotoRow(row)) return;
    const QString code = m.table->FieldByName(m.keyField).AsString();
    // A code longer than its edit would be cut into another code: refused.
    if (code.size() > m.edit->maxLength()) {
        QApplication::beep();
        return;
    }
    m.edit->setText(code);
    m.label->setText(m.table->FieldByName(m.nameField).AsString());
}

// Returns false so that a check can report and fail in one statement. The focus is set after the
// message has closed, which puts the user back in the edit at fault.
bool TFrmSibo::refuse(QLineEdit* edit, const QString& message) {
    Msg::error(message);
    edit->setFocus();
    return false;
}

// Text that is no integer, possible in the own-company edit, is reported here; a caller that gets
// nothing back just stops. Empty text would fail as well, so codeExit handles it beforehand.
std::optional<int> TFrmSibo::codeValue(QLineEdit* edit) {
    const QString text = edit->text().trimmed();
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok) {
        refuse(edit, u"\r\n'"_s + text + u"' は整数ではありません"_s);
        return std::nullopt;
    }
    return v;
}

// An empty edit is valid and means no condition. moveGrid is true when a field is left and false
// for OK, where the grid need not follow.
bool TFrmSibo::codeExit(Master& m, bool moveGrid) {
    if (m.edit->text().trimmed().isEmpty()) {
        m.label->clear();
        return true;
    }
    const std::optional<int> code = codeValue(m.edit);
    if (!code) return false;
    if (!m.table->FindKey({*code})) {
        // The name of the earlier code must not stay beside one that was not found.
        m.label->clear();
        return refuse(m.edit, u"\r\n"_s + QString::fromUtf16(m.what) + u" "_s +
                                  QString::number(*code) + u" が見つかりません。"_s);
    }
    const QString name = m.table->FieldByName(m.nameField).AsString();
    if (moveGrid) {
        // Moving the grid reports a change of row, and gridRowChanged would then write the code
        // back over what was typed. The flag stops that.
        mFilling = true;
        m.grid->setCurrentIndex(m.model->index(m.model->CurrentRow(), 0));
        mFilling = false;
    }
    m.label->setText(name);
    return true;
}

bool TFrmSibo::EditExit(QLineEdit* edit) {
    // The code edits go to codeExit; masterOf returns null for the date edits, which are checked
    // below.
    if (Master* m = masterOf(edit)) return codeExit(*m, true);
    const QString text = edit->text().trimmed();
    if (text.isEmpty()) return true;
    // The edits hold digits, so the upper limits decide: month 12 passes and 13 is refused. An
    // empty field is left for Button1Click, which knows whether the others are filled.
    const int v = text.toInt();
    if ((edit == eStrMM || edit == eEndMM) && (v < 0 || v > 12))
        return refuse(edit, u"\r\n１から１２の値で入力してください。"_s);
    if ((edit == eStrDD || edit == eEndDD) && (v < 0 || v > 31))
        return refuse(edit, u"\r\n１から３１の値で入力してください。"_s);
    return true;
}

bool TFrmSibo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // When an edit is told it lost the focus, the application already names the widget that
        // gets it.
        QWidget* next = QApplication::focusWidget();
        // Only a move to another field of this dialog is checked: cancelling, Esc and
        // closing always go through, and "OK" runs the checks itself.
        const bool toField =
            next && next != edit && next != Button2 && next != Button1 && isAncestorOf(next);
        // Switching to another window or opening a popup comes with other reasons, so neither
        // brings up a message.
        const bool byUser = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                            reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason ||
                            reason == Qt::OtherFocusReason;
        // The result is not needed: a failed check has already shown its message and put the focus
        // back.
        if (edit && toField && byUser && isVisible()) EditExit(edit);
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmSibo::setMonth(const QDate& day) {
    const QDate first(day.year(), day.month(), 1);
    // The day before the first of the next month is the last of this one, whatever its length: any
    // day in February 2024 gives 1 to 29.
    const QDate last = first.addMonths(1).addDays(-1);
    eStrYY->setText(QString::number(first.year()));
    eStrMM->setText(QString::number(first.month()));
    eStrDD->setText(QString::number(first.day()));
    eEndYY->setText(QString::number(last.year()));
    eEndMM->setText(QString::number(last.month()));
    eEndDD->setText(QString::number(last.day()));
}

void TFrmSibo::BtZenClick() {
    // Qt shortens a day the earlier month lacks, so from 31 March this lands on the last of
    // February and not in March.
    setMonth(qe::CurrentDate().addMonths(-1));
}

void TFrmSibo::BtKonClick() {
    setMonth(qe::CurrentDate());
}

void TFrmSibo::BtCleClick() {
    // Empty edits count as 0 when confirmed, which makes both dates 0: no date condition.
    for (QLineEdit* e : {eStrYY, eStrMM, eStrDD, eEndYY, eEndMM, eEndDD}) e->clear();
}

// Everything is checked before the first value is stored, so a refused entry leaves the browser's
// conditions as they were and the dialog open.
bool TFrmSibo::Button1Click() {
    // A code that could not be left cannot be confirmed either.
    for (Master& m : mMasters)
        if (!codeExit(m, false)) return false;

    const auto filled = [](const QLineEdit* e) { return !e->text().trimmed().isEmpty(); };
    const int strYY = numberOf(eStrYY);
    int strMM = numberOf(eStrMM), strDD = numberOf(eStrDD);
    // A month or day needs its year. The text is tested and not the number, so a typed 0 counts as
    // filled.
    if ((filled(eStrMM) || filled(eStrDD)) && strYY == 0)
        return refuse(eStrYY, u"\r\n開始年を入力してください。"_s);
    if (strMM >= 13) return refuse(eStrMM, u"\r\n０から１２の値で入力してください。"_s);
    if (strDD >= 32) return refuse(eStrDD, u"\r\n０から３１の値で入力してください。"_s);
    const int endYY = numberOf(eEndYY);
    int endMM = numberOf(eEndMM), endDD = numberOf(eEndDD);
    if ((filled(eEndMM) || filled(eEndDD)) && endYY == 0)
        return refuse(eEndYY, u"\r\n終了年を入力してください。"_s);
    if (endMM >= 13) return refuse(eEndMM, u"\r\n０から１２の値で入力してください。"_s);
    // An end left partly open reaches to the end of its period: 2024 alone becomes 20241231, and
    // 2024 with month 2 becomes 20240231, above every day of that February. With no year, month
    // and day stay 0.
    if (endYY != 0 && endMM == 0) endMM = 12;
    if (endDD >= 32) return refuse(eEndDD, u"\r\n０から３１の値で入力してください。"_s);
    if (endYY != 0 && endDD == 0) endDD = 31;
    // A start keeps 0 for what is left open: 2024 alone gives 20240000, which lies below 20240101,
    // so the whole year is covered.
    const int32_t start = strYY * 10000 + strMM * 100 + strDD;
    const int32_t end = endYY * 10000 + endMM * 100 + endDD;
    // Also catches a start without an end, as the end is then 0. Together with the next test this
    // leaves either both dates set or both 0.
    if (end < start) return refuse(eStrYY, u"\r\n開始日付が終了日付より大きい。"_s);
    if (start == 0 && end != 0) return refuse(eStrYY, u"\r\n開始日付を入力してください。"_s);

    // checkedId is -1 when no button is checked; that is stored as 0, meaning all.
    mFilter.gJyuKu = std::max(0, rJyuKu->checkedId());
    mFilter.gMisKu = std::max(0, rMisKu->checkedId());
    mFilter.gStrYMD = start;
    mFilter.gEndYMD = end;
    QLineEdit* const edits[] = {eTeiCD, eTanCD, eSyaCD};
    int* const codes[] = {&mFilter.gTeiCD, &mFilter.gTanCD, &mFilter.gSyaCD};
    // codeExit has passed all three, so each text is either a number found in its table or empty,
    // and empty becomes 0, no condition.
    for (int i = 0; i < 3; ++i) *codes[i] = edits[i]->text().trimmed().toInt();
    mFilter.gFileSelTq9 = CbV5->isChecked();
    mFilter.gFileSelTq8 = CbV4->isChecked();
    mFilter.gFileSelTq17 = CbV3->isChecked();
    // Keeps the string form in step with the flags just stored, as the next opening sets the flags
    // from it.
    mFilter.SyncExtStrFromFilterFlags();
    accept();
    return true;
}
