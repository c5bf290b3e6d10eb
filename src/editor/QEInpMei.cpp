/*
 * Imports lines of a CSV file into the current item of the estimate window. The user picks a file,
 * which is previewed at once, and enters for each field its position in the file. These settings
 * are loaded from a file when the dialog is built and saved again once they pass the check on OK.
 * The widgets are their only store in between: the check writes its corrections back to them, and
 * the import reads them from there.
 */
#include "editor/QEInpMei.h"

#include <QButtonGroup>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "data/Globals.h"
#include "data/QETbl.h"
#include "editor/BulkChange.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "platform/Msg.h"
#include "platform/TextEncoding.h"
#include "widgets/Choosers.h"
#include "widgets/NumberEntry.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

TFrInpMei* FrInpMei = nullptr;

namespace {

// Only digits reach a position cell.
class PositionDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Allows up to three digits, or nothing at all. The default delegate code moves the text
    // between cell and editor, since text is the user property of a QLineEdit.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* e = new QLineEdit(parent);
        TakeNumbers(e, u"[0-9]{0,3}"_s);
        return e;
    }
};

// The limit goes into the pattern: 5 digits give [0-9]{0,5}. Empty text fits it too.
QLineEdit* digitsEdit(QWidget* parent, const QString& name, int digits) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    TakeNumbers(e, u"[0-9]{0,%1}"_s.arg(digits));
    return e;
}

}  // namespace

TFrInpMei::TFrInpMei(TFrmMis& window) : QDialog(&window), mWindow(window) {
    setObjectName(u"FrInpMei"_s);
    setWindowTitle(u"見積明細テキスト入力"_s);
    // The order of this list fixes the grid rows, and the positions in the settings are matched to
    // the fields by row number alone.
    const auto& fields = InpMeiFields();
    InGrd1 = new QTableWidget(int(fields.size()), 3, this);
    InGrd1->setObjectName(u"InGrd1"_s);
    InGrd1->setHorizontalHeaderLabels({u"項目名"_s, u"位置"_s, QString()});
    InGrd1->setColumnHidden(2, true);
    InGrd1->setColumnWidth(1, 40);
    InGrd1->verticalHeader()->hide();
    InGrd1->verticalHeader()->setDefaultSectionSize(20);
    InGrd1->setItemDelegateForColumn(1, new PositionDelegate(InGrd1));
    for (int r = 0; r < int(fields.size()); ++r) {
        auto* label = new QTableWidgetItem(fields[size_t(r)].label);
        // Enabled but not editable, so that only the position column takes input.
        label->setFlags(Qt::ItemIsEnabled);
        InGrd1->setItem(r, 0, label);
        // Settings and SetSettings use this item without a null test, so each row needs one even
        // while it is blank.
        InGrd1->setItem(r, 1, new QTableWidgetItem());
        InGrd1->setItem(r, 2, new QTableWidgetItem(fields[size_t(r)].field));
    }

    EdStart = digitsEdit(this, u"EdStart"_s, 9);
    EdEnd = digitsEdit(this, u"EdEnd"_s, 9);
    EdHinCD = digitsEdit(this, u"EdHinCD"_s, 5);
    EdHsyCD = digitsEdit(this, u"EdHsyCD"_s, 4);
    auto* kind = new QGroupBox(u"CSVファイルの種類"_s, this);
    auto* kl = new QVBoxLayout(kind);
    auto* kinds = new QButtonGroup(this);
    RgKind[0] = new QRadioButton(u"”…”で囲まれた項目を含む"_s, kind);
    RgKind[1] = new QRadioButton(u"カンマだけで区切る"_s, kind);
    // The button index is the value of kind in the settings: 0 with quoted items, 1 for commas
    // alone.
    for (int i = 0; i < 2; ++i) kl->addWidget(RgKind[i]), kinds->addButton(RgKind[i], i);
    RgKind[0]->setChecked(true);
    auto* codes = new QGroupBox(u"品名コード設定"_s, this);
    auto* cl = new QGridLayout(codes);
    cl->addWidget(new QLabel(u"品ｺｰﾄﾞ"_s, codes), 0, 0);
    cl->addWidget(EdHinCD, 0, 1);
    cl->addWidget(new QLabel(u"品種ｺｰﾄﾞ"_s, codes), 1, 0);
    cl->addWidget(EdHsyCD, 1, 1);

    ListBox1 = new QListWidget(this);
    LbMojiCode = new QLabel(this);
    LSum = new QLabel(this);
    LFile = new QLabel(this);
    BtFile1 = new QPushButton(u"ﾌｧｲﾙを開く"_s, this);
    Button1 = new QPushButton(u"入力"_s, this);
    Button2 = new QPushButton(u"キャンセル"_s, this);
    Button1->setDefault(true);
    connect(BtFile1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtFile1Click(); }); });
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto* rows = new QGridLayout;
    rows->addWidget(new QLabel(u"開始行"_s, this), 0, 0);
    rows->addWidget(EdStart, 0, 1);
    rows->addWidget(new QLabel(u"終了行"_s, this), 1, 0);
    rows->addWidget(EdEnd, 1, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(BtFile1);
    right->addWidget(LFile);
    right->addWidget(LbMojiCode);
    right->addWidget(LSum);
    right->addWidget(ListBox1, 1);
    right->addLayout(rows);
    right->addWidget(kind);
    right->addWidget(codes);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addWidget(InGrd1);
    main->addLayout(right, 1);
    resize(760, 560);

    // Comes last because it fills the widgets created above.
    SetSettings(ReadMeiLoad(MeiLoadFileName()));
}

InpMeiSettings TFrInpMei::Settings() const {
    InpMeiSettings s;
    // Blank positions are kept in the list; leaving one out would shift the later ones to the
    // wrong fields.
    for (int r = 0; r < InGrd1->rowCount(); ++r)
        s.positions << InGrd1->item(r, 1)->text().trimmed();
    s.start = EdStart->text();
    s.end = EdEnd->text();
    s.kind = RgKind[1]->isChecked() ? 1 : 0;
    s.hinCD = EdHinCD->text();
    s.hsyCD = EdHsyCD->text();
    return s;
}

void TFrInpMei::SetSettings(const InpMeiSettings& s) {
    // value() gives an empty string past the end of the list, so a shorter list blanks the
    // remaining rows.
    for (int r = 0; r < InGrd1->rowCount(); ++r) InGrd1->item(r, 1)->setText(s.positions.value(r));
    EdStart->setText(s.start);
    EdEnd->setText(s.end);
    // Any kind other than 1 selects the first button, so one of the two is always checked.
    RgKind[s.kind == 1 ? 1 : 0]->setChecked(true);
    EdHinCD->setText(s.hinCD);
    EdHsyCD->setText(s.hsyCD);
}

void TFrInpMei::BtFile1Click() {
    const QString file = ChooseOpenFile({.filter = u"CSVファイル (*.csv)"_s});
    // A cancelled choice keeps the former file and its preview.
    if (file.isEmpty()) return;
    // Set before the preview, so a file without records also becomes the chosen one, although the
    // warning follows.
    mFileName = file;
    LFile->setText(file);
    const InpMeiPreview p = PreviewCsvFile(file);
    myCCode = CodePageName(p.codePage);
    LbMojiCode->setText(myCCode);
    ListBox1->clear();
    ListBox1->addItems(p.lines);
    if (p.lines.isEmpty()) {
        Msg::warning(u"ﾚｺｰﾄﾞが１件も存在しません"_s, MsgButtons::YesOnly);
        LSum->clear();
        return;
    }
    LSum->setText(u"項目数 "_s + QString::number(p.fieldCount));
}

void TFrInpMei::Button1Click() {
    InpMeiSettings s = Settings();
    const bool ok = CheckInpMeiSettings(s);
    // The check may change start and end in s. They go back to the edits even when it fails, so
    // the user sees them, and ImportLines depends on it because it reads the widgets again.
    EdStart->setText(s.start);
    EdEnd->setText(s.end);
    if (!ok) return;
    // Saved before the import, so the settings are kept even if the file turns out to be missing.
    WriteMeiLoad(MeiLoadFileName(), s);
    ImportLines();
}

void TFrInpMei::ImportLines() {
    // Tested again at this point because the file may have been moved or deleted since it was
    // chosen.
    if (mFileName.isEmpty() || !QFile::exists(mFileName)) {
        Msg::error(u"\r\nファイルが見つかりません。\r\n"_s + mFileName);
        return;
    }
    const InpMeiSettings s = Settings();
    WaitCursor wait;
    const QStringList lines = ReadCsvLines(mFileName, s.kind);
    // With 9 lines a start of 10 returns here, while a start of 9 still reads the last line. No
    // BulkChange has been opened yet.
    if (s.start.toInt() > lines.size()) return;  // nothing to read: the dialog stays open
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    // Opened only after the tests that can still give up. If ImportCsvLines throws, Finish and
    // accept are both skipped, and change is destroyed without having been finished.
    BulkChange change(mWindow);
    ImportCsvLines(*FrmDbm, mWindow.misNo(), mWindow.CurrentKouNo(), lines, s, gKakeKu);
    change.Finish();
    accept();
}
