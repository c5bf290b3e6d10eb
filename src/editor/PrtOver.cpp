/*
 * Edits the texts that a printing recorded in M10PrtMei.DB and carries each posted row back into
 * the estimate's lines. Selecting a grid row moves the table to it, while the delegate draws the
 * other rows with a box for the paper frame, asking the dialog for the text number and the scale.
 * A post fires TblPMeiAfterPost, which writes the matching line of TblMei as one change of the
 * window. The constructor opens the table without a range, so SetEditKoumoku has to run before the
 * grid is limited to the window's estimate.
 */
#include "editor/PrtOver.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "editor/BulkChange.h"
#include "editor/QE50Mis.h"
#include "platform/Color.h"
#include "platform/Msg.h"
#include "print/PrintCanvas.h"
#include "widgets/Cp932Entry.h"
#include "widgets/ImeMode.h"
#include "widgets/ScreenDpi.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

constexpr int32_t kFrameColor = 9234160;
// The widest frame a report page can hold (an A3 sheet across), in 0.1 mm: a damaged width
// must not become a box of thousands of pixels.
constexpr int kMaxOverP = 4200;

// The order matters: a field's position plus one is the number that ends its companion fields.
// fBikou is fourth, so its font name is in fFName4 and its frame width in fOverP4.
const char16_t* const kTextFields[] = {u"fMei",   u"fMei2",   u"fMei3",
                                       u"fBikou", u"fBikou2", u"fHinban"};

}  // namespace

// Paints, behind every text that overflowed, a box as wide as its frame on paper, in the font
// it was printed with; the cell editor takes the same font.
class PrtOverDelegate : public QStyledItemDelegate {
  public:
    explicit PrtOverDelegate(TFrPrtOver& dialog) : QStyledItemDelegate(&dialog), mDialog(dialog) {}

    // A text printed in a font of its own is typed in Japanese; the others take their keys past
    // the input method.
    ImeMode Ime(const QModelIndex& index) const {
        return printed(index) ? ImeMode::Hiragana : ImeMode::Off;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Zero means an ordinary cell: not a text column, no font recorded, or a cell of the
        // current row. Those get the standard drawing.
        const int n = mDialog.CellTextNumber(index);
        if (n == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.font = fontOf(index.row(), n);
        painter->fillRect(opt.rect, opt.palette.base());
        const int overP = mDialog.Model()->Value(index.row(), field(u"fOverP", n)).toInt();
        const QRect box(opt.rect.left(), opt.rect.top(),
                        TFrPrtOver::FrameBoxPixels(overP, mDialog.Dpi()), opt.rect.height());
        painter->fillRect(box, TColorToQColor(kFrameColor));
        // The base and the box are already painted; a background brush left in the option would be
        // filled over them when the style draws the text.
        opt.backgroundBrush = Qt::NoBrush;
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        const QString f = mDialog.Model()->Columns()[size_t(index.column())].field;
        // The second and third name parts exist only where the name was split for printing.
        if ((f == u"fMei2"_s && !mDialog.Model()->Value(index.row(), u"fMei2Flg"_s).toBool()) ||
            (f == u"fMei3"_s && !mDialog.Model()->Value(index.row(), u"fMei3Flg"_s).toBool()))
            return nullptr;
        auto* e = new QLineEdit(parent);
        e->setFrame(true);
        GuardCp932(e, RoomOf(mDialog.Model()->GetTable().FindField(f)));
        const ImeMode ime = Ime(index);
        // Ime answers Hiragana only for a column with a recorded font, so TextNumber cannot be 0
        // here and the font fields exist under that number.
        if (ime == ImeMode::Hiragana) e->setFont(fontOf(index.row(), TFrPrtOver::TextNumber(f)));
        SetImeMode(e, ime);
        return e;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QStyledItemDelegate::setEditorData(editor, index);
        if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            e->deselect();
            e->setCursorPosition(0);
        }
    }

  private:
    static QString field(const char16_t* base, int n) {
        return QString::fromUtf16(base) + QString::number(n);
    }
    // Unlike CellTextNumber this does not exclude the current row, because the cell being edited
    // lies in it and still needs its font and input mode.
    bool printed(const QModelIndex& index) const {
        const int n =
            TFrPrtOver::TextNumber(mDialog.Model()->Columns()[size_t(index.column())].field);
        return n > 0 &&
               !mDialog.Model()->Value(index.row(), field(u"fFName", n)).toString().isEmpty();
    }
    // The font is made for the same dots per inch that the frame box uses, so text and box are
    // drawn to one scale.
    QFont fontOf(int row, int n) const {
        const db::TableModel& m = *mDialog.Model();
        const QString name = m.Value(row, field(u"fFName", n)).toString();
        const int size = m.Value(row, field(u"fFSize", n)).toInt();
        const int style = m.Value(row, field(u"fFStyle", n)).toInt();
        return MakePrintFont(name, size, style, int(std::lround(mDialog.Dpi())));
    }

    TFrPrtOver& mDialog;
};

TFrPrtOver::TFrPrtOver(TFrmMis& window)
    : QDialog(&window), mWindow(window), mTblPMei(FrmDbm->DbPrv, u"M10PrtMei.DB"_s) {
    setWindowTitle(u"印刷で枠に入りきらない項目の編集"_s);
    resize(1024, 480);
    mTblPMei.Open();
    // Only the rows the printing recorded can be edited.
    mTblPMei.BeforeInsert = [](db::Table&) { throw SilentAbort{}; };
    mTblPMei.AfterPost = [this](db::Table&) { TblPMeiAfterPost(); };

    mModel = new db::TableModel(mTblPMei, this);
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    mModel->SetColumns({
        {u"fKouNo"_s, u"工事"_s, 40, true, right},
        {u"fGyoNo"_s, u"行"_s, 40, true, right},
        {u"fHinCD"_s, u"コード"_s, 60, true, left},
        {u"fMei"_s, u"品名"_s, 200, false, left},
        {u"fMei2"_s, u"品名２"_s, 160, false, left},
        {u"fMei3"_s, u"品名３"_s, 160, false, left},
        {u"fBikou"_s, u"備考"_s, 140, false, left},
        {u"fBikou2"_s, u"備考２"_s, 140, false, left},
        {u"fHinban"_s, u"品番"_s, 140, false, left},
    });

    auto* v = new QVBoxLayout(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    DBGrid1->setModel(mModel);
    auto* cells = new PrtOverDelegate(*this);
    DBGrid1->setItemDelegate(cells);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(23);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    for (int c = 0; c < int(mModel->Columns().size()); ++c)
        DBGrid1->setColumnWidth(c, mModel->Columns()[size_t(c)].width);
    v->addWidget(DBGrid1);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The table follows the selection because posting, cancelling and BtMeiClick work
                // on the table's record and not on the grid's index.
                if (current.isValid())
                    runGuarded([this, row = current.row()] { mModel->GotoRow(row); });
                DsrPMeiDataChange();
            });
    // A key typed on a cell opens its editor with what the input method made of it.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, cells](const QModelIndex& current) {
                // This follows the cell and not just the row, since the input mode can differ from
                // column to column.
                if (current.isValid()) SetImeMode(DBGrid1, cells->Ime(current));
            });

    auto* buttons = new QHBoxLayout;
    BtMei = new QPushButton(u"明細画面を表示"_s, this);
    BtPost = new QPushButton(u"確定"_s, this);
    btCancel = new QPushButton(u"キャンセル"_s, this);
    BtClose = new QPushButton(u"閉じる"_s, this);
    buttons->addWidget(BtMei);
    buttons->addStretch();
    for (QPushButton* b : {BtPost, btCancel, BtClose}) buttons->addWidget(b);
    v->addLayout(buttons);
    // Each handler runs inside runGuarded, since an exception must not travel out through Qt's
    // signal delivery.
    auto guarded = [this](QPushButton* b, void (TFrPrtOver::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    };
    guarded(BtMei, &TFrPrtOver::BtMeiClick);
    guarded(BtPost, &TFrPrtOver::BtPostClick);
    guarded(btCancel, &TFrPrtOver::btCancelClick);
    guarded(BtClose, &TFrPrtOver::BtCloseClick);
    connect(&mModel->Source(), &db::DataSource::stateChanged, this,
            [this] { DsrPMeiStateChange(); });
    // The signal reports later changes only; this call sets the buttons for the state at opening.
    DsrPMeiStateChange();
}

// The view goes before its model, and the model before the table closes. Both pointers are cleared
// because updateReadOnly and CellTextNumber test them. A pending edit is cancelled, not posted, so
// it does not reach the estimate's lines. The catch is needed because an exception leaving a
// destructor would end the program.
TFrPrtOver::~TFrPrtOver() {
    delete DBGrid1;
    DBGrid1 = nullptr;
    delete mModel;
    mModel = nullptr;
    try {
        if (mTblPMei.Editing()) mTblPMei.Cancel();
        mTblPMei.Close();
    } catch (...) {
        reportCurrentException();
    }
}

int TFrPrtOver::TextNumber(const QString& field) {
    for (int i = 0; i < 6; ++i)
        if (field == QStringView(kTextFields[i])) return i + 1;
    return 0;
}

// An inch is 254 tenths of a millimetre. At 96 dpi a width of 1000 gives 377.95, rounded to 378,
// plus 5 is 383 pixels. A negative width counts as 0 and gives 5; one above the limit is cut to
// 4200.
int TFrPrtOver::FrameBoxPixels(int overP, double dpi) {
    const int p = std::clamp(overP, 0, kMaxOverP);
    return int(std::lround(p * dpi / 254.0)) + 5;
}

// Rebuilds one name from its printed parts and skips an empty second or third part: "A", "B", "C"
// gives "A_B_C", and "A", "", "C" gives "A_C".
QString TFrPrtOver::JoinName(const QString& mei, const QString& mei2, const QString& mei3) {
    QString name = mei;
    if (!mei2.isEmpty()) name += u"_"_s + mei2;
    if (!mei3.isEmpty()) name += u"_"_s + mei3;
    return name;
}

// A positive mDpi takes precedence over the resolution of the screen.
double TFrPrtOver::Dpi() const {
    return mDpi > 0 ? mDpi : ScreenDpi(this);
}

int TFrPrtOver::CellTextNumber(const QModelIndex& index) const {
    if (!index.isValid() || !mModel) return 0;
    // The current row counts as plain, so moving to another row changes the look of both the old
    // and the new one.
    if (DBGrid1 && DBGrid1->currentIndex().row() == index.row()) return 0;
    const QString f = mModel->Columns()[size_t(index.column())].field;
    const int n = TextNumber(f);
    if (n == 0) return 0;
    if (mModel->Value(index.row(), u"fFName"_s + QString::number(n)).toString().isEmpty()) return 0;
    if (n == 6 && !mModel->Value(index.row(), u"fHinban"_s).isValid()) return 0;
    return n;
}

void TFrPrtOver::SetEditKoumoku() {
    const QString misNo = mWindow.misNo();
    // Both ends are the same estimate number, which leaves just its rows. The scan then covers
    // them all, since a single split name is enough to show its column.
    mTblPMei.SetRange({misNo}, {misNo});
    bool mei2 = false, mei3 = false;
    for (mTblPMei.First(); !mTblPMei.Eof(); mTblPMei.Next()) {
        mei2 = mei2 || mTblPMei.FieldByName(u"fMei2Flg"_s).AsBoolean();
        mei3 = mei3 || mTblPMei.FieldByName(u"fMei3Flg"_s).AsBoolean();
    }
    mTblPMei.First();
    mModel->Reload();
    // The numbers are positions in the constructor's column list: 3 is fMei, 4 fMei2 and 5 fMei3.
    // A column inserted before them shifts all three. With no rows, no cell is made current.
    DBGrid1->setColumnHidden(4, !mei2);
    DBGrid1->setColumnHidden(5, !mei3);
    if (mModel->rowCount() > 0) DBGrid1->setCurrentIndex(mModel->index(0, 3));
    DsrPMeiDataChange();
}

void TFrPrtOver::DsrPMeiDataChange() {
    // Read-only parts are refused by the cell editor of the row; nothing to keep here.
    updateReadOnly();
}

void TFrPrtOver::updateReadOnly() {
    if (!DBGrid1) return;
    // Whether a cell has a box depends on the current row, so the whole viewport is repainted
    // after a move.
    DBGrid1->viewport()->update();
}

void TFrPrtOver::DsrPMeiStateChange() {
    // The buttons exclude each other: post and cancel work only during an edit, close only outside
    // one.
    const bool editing = mTblPMei.Editing();
    BtClose->setEnabled(!editing);
    BtPost->setEnabled(editing);
    btCancel->setEnabled(editing);
}

void TFrPrtOver::BtPostClick() {
    if (mTblPMei.Editing()) mTblPMei.Post();
}

void TFrPrtOver::btCancelClick() {
    if (mTblPMei.Editing()) mTblPMei.Cancel();
    // The reload also runs when no edit was pending, so the grid is read afresh from the table
    // either way.
    mModel->Reload();
}

void TFrPrtOver::BtCloseClick() {
    close();
}

void TFrPrtOver::TblPMeiAfterPost() {
    auto text = [this](const char16_t* name) {
        return mTblPMei.FieldByName(QString::fromUtf16(name)).AsString();
    };
    const QString misNo = text(u"fMisNo");
    const int kouNo = mTblPMei.FieldByName(u"fKouNo"_s).AsInteger();
    const int gyoNo = mTblPMei.FieldByName(u"fGyoNo"_s).AsInteger();
    {
        const db::TableScope mei(FrmDbm->TblMei, {});
        // A line that no longer exists ends the work here, before a BulkChange is begun with
        // nothing to write.
        if (!mei->FindKey({misNo, kouNo, gyoNo})) return;
    }
    // One change of the estimate's lines: it can be undone, and the window shows it and
    // counts it as edited.
    BulkChange change(mWindow);
    {
        const db::TableScope mei(FrmDbm->TblMei, {});
        // The key is looked up again because this is a new scope; the position found by the first
        // one is not carried over.
        if (!mei->FindKey({misNo, kouNo, gyoNo})) return;
        mei->Edit();
        mei->FieldByName(u"fMei"_s).SetAsString(
            JoinName(text(u"fMei"), text(u"fMei2"), text(u"fMei3")));
        for (const char16_t* n : {u"fBikou", u"fBikou2", u"fHinban"})
            mei->FieldByName(QString::fromUtf16(n)).SetAsString(text(n));
        mei->Post();
    }
    // The block above ends first, so the scope on TblMei is gone before the change is finished.
    change.Finish();
}

void TFrPrtOver::BtMeiClick() {
    // Standing at both ends at once means the table has no rows, so there is no line to show.
    if (mTblPMei.Eof() && mTblPMei.Bof()) return;
    const int kouNo = mTblPMei.FieldByName(u"fKouNo"_s).AsInteger();
    const int gyoNo = mTblPMei.FieldByName(u"fGyoNo"_s).AsInteger();
    if (kouNo != mWindow.CurrentKouNo()) {
        // Selecting the tree node keeps the tree in step with the lines; an item without a node is
        // opened directly.
        if (QTreeWidgetItem* target = mWindow.TreeNodeOf(kouNo))
            mWindow.Tree1->setCurrentItem(target);
        else
            mWindow.SetMeisai(kouNo);
    }
    db::Table& lines = mWindow.TblMei();
    // A line still in edit is posted before Locate moves the cursor. Should the post throw, the
    // jump ends here and the cursor is not moved.
    if (lines.Editing()) lines.Post();
    lines.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {mWindow.misNo(), kouNo, gyoNo});
    if (mWindow.DBGrd1) mWindow.DBGrd1->SelectCursorOnly();
}
