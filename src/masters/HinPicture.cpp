/*
 * Keeps a picture pane in step with the item table's current row and carries pictures between
 * files, the clipboard and the row's fImage field. Signals from the data source lead to a redraw
 * while the table browses. A loaded or pasted picture is at first only shown: it waits in mLoaded,
 * with its mark in the LoadSW shared with the screen, until OkClick writes it to the row or
 * CancelClick brings the row's own picture back. Storing and deleting put the row into edit and
 * leave the posting to others.
 */
#include "masters/HinPicture.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "db/Field.h"
#include "db/Table.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

THinPicture::THinPicture(QWidget* parent, db::Table& items, int16_t& loadSW)
    : QWidget(parent), mItems(items), LoadSW(loadSW), mSource(&items) {
    setObjectName(u"PnImage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Title = new QLabel(u"画像"_s, this);
    Title->setAlignment(Qt::AlignCenter);
    Title->setAutoFillBackground(true);
    QPalette sky = Title->palette();
    sky.setColor(QPalette::Window, QColor(0xa6, 0xca, 0xf0));  // clSkyBlue
    Title->setPalette(sky);
    column->addWidget(Title);
    Image1 = new TPictureBox(this, true);
    Image1->setMinimumSize(120, 120);
    column->addWidget(Image1, 1);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(0);
    // The hint doubles as the button text, so a button whose icon the desktop theme lacks still
    // shows its words.
    auto button = [&](const QString& hint, const char* icon) {
        auto* b = new QToolButton(this);
        b->setToolTip(hint);
        b->setText(hint);
        const QIcon image = QIcon::fromTheme(QString::fromLatin1(icon));
        if (!image.isNull()) {
            b->setIcon(image);
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    BtnLoad = button(u"画像読み込み"_s, "document-open");
    BtnPicCopy = button(u"画像ｺﾋﾟｰ"_s, "edit-copy");
    BtnPicPaste = button(u"画像貼り付け"_s, "edit-paste");
    BtnReal = button(u"実寸大"_s, "zoom-original");
    bar->addSpacing(6);
    BtnOk = button(u"登録"_s, "document-save");
    BtnCancel = button(u"ｷｬﾝｾﾙ"_s, "dialog-cancel");
    bar->addSpacing(6);
    BtnDelete = button(u"画像削除"_s, "edit-delete");
    bar->addStretch();
    column->addLayout(bar);
    BtnOk->setEnabled(false);
    BtnCancel->setEnabled(false);

    const std::pair<QToolButton*, void (THinPicture::*)()> actions[] = {
        {BtnLoad, &THinPicture::LoadClick},     {BtnPicCopy, &THinPicture::CopyClick},
        {BtnPicPaste, &THinPicture::PasteClick}, {BtnReal, &THinPicture::RealClick},
        {BtnOk, &THinPicture::OkClick},         {BtnCancel, &THinPicture::CancelClick},
        {BtnDelete, &THinPicture::DeleteClick},
    };
    // The member pointer is copied into the handler because the actions array ends with the
    // constructor, long before a click.
    for (const auto& [b, act] : actions)
        connect(b, &QToolButton::clicked, this, [this, act = act] { runGuarded([&] { (this->*act)(); }); });

    // A change to a single field arrives with that field and is skipped; only a null field counts
    // as a change of the row.
    connect(&mSource, &db::DataSource::dataChanged, this, [this](db::Field* field) {
        if (!field) currentMoved();
    });
    connect(&mSource, &db::DataSource::dataSetChanged, this, [this] { currentMoved(); });
    connect(&mSource, &db::DataSource::stateChanged, this, [this] { currentMoved(); });
}

// OkClick and DeleteClick call Edit before they touch the field, and that state change can arrive
// here. The Browse test stops a redraw at that moment, which would drop mLoaded and show the old
// picture again.
void THinPicture::currentMoved() {
    if (mItems.State() == db::DataSetState::Browse) ShowPicture();
}

void THinPicture::ShowPicture() {
    // A hidden pane leaves here before anything is reset, so LoadSW and the shown picture stay as
    // they were until the next call with the pane on.
    if (isHidden()) return;
    // An unstored picture belongs to the row it was loaded for, so redrawing for a row discards it
    // together with its mark.
    LoadSW = 0;
    mLoaded = {};
    BtnOk->setEnabled(false);
    BtnCancel->setEnabled(false);
    QImage image;
    if (mItems.Active()) {
        try {
            image = FieldPicture(mItems.FieldByName(u"fImage"_s));
        } catch (...) {
            image = {};  // a row that cannot be read shows no picture
        }
    }
    Image1->SetPicture(image);
    const bool shown = !image.isNull();
    for (QToolButton* b : {BtnPicCopy, BtnReal, BtnDelete}) b->setEnabled(shown);
    BtnPicPaste->setEnabled(true);
}

void THinPicture::showLoaded(LoadedPicture picture) {
    // The image and the mark are read before the move on the last step, which empties the
    // parameter.
    Image1->SetPicture(picture.image);
    LoadSW = picture.loadSW;
    mLoaded = std::move(picture);
    for (QToolButton* b : {BtnOk, BtnCancel, BtnReal, BtnDelete, BtnPicCopy}) b->setEnabled(true);
}

void THinPicture::LoadClick() {
    FileQuestion q;
    q.parent = window();
    q.filter = PictureFileFilter();
    const QString path = ChooseOpenFile(q);
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    showLoaded(LoadPictureFile(path));
}

void THinPicture::CopyClick() {
    CopyPictureToClipboard(Image1->Picture());
}

void THinPicture::PasteClick() {
    if (std::optional<LoadedPicture> p = ClipboardPicture()) showLoaded(std::move(*p));
}

void THinPicture::RealClick() {
    if (Image1->Picture().isNull()) return;
    // The viewer gets what the pane shows, so a picture not yet stored can be seen at real size
    // too.
    TFrImage d(window(), ImageMode::Viewer);
    d.SetPicture(Image1->Picture());
    if (mItems.Active()) d.setWindowTitle(mItems.FieldByName(u"fMei"_s).AsString());
    d.BtRealClick();
    RunModal(d);
}

void THinPicture::OkClick() {
    if (LoadSW == 0 || !mItems.Active()) return;
    // With no item there is no row to give the picture to.
    if (!mItems.Editing() && mItems.IsEmpty()) return;
    // The bytes are made before the row goes into edit, so a conversion that throws leaves the
    // row's state untouched.
    const QByteArray jpeg = StoredPicture(mLoaded);
    mItems.Edit();
    mItems.FieldByName(u"fImage"_s).SetAsBytes(jpeg);
    LoadSW = 0;
    BtnOk->setEnabled(false);
    BtnCancel->setEnabled(false);
}

void THinPicture::CancelClick() {
    // The row's own picture comes back, also one stored but not yet posted.
    const bool editing = mItems.Editing();
    LoadSW = 0;
    mLoaded = {};
    if (!editing) {
        ShowPicture();
        return;
    }
    // ShowPicture is not used during an edit; the field is read directly, and one that cannot be
    // read leaves a null image, which turns copy, real size and delete off.
    QImage image;
    try {
        image = FieldPicture(mItems.FieldByName(u"fImage"_s));
    } catch (...) {
    }
    Image1->SetPicture(image);
    for (QToolButton* b : {BtnPicCopy, BtnReal, BtnDelete}) b->setEnabled(!image.isNull());
    BtnOk->setEnabled(false);
    BtnCancel->setEnabled(false);
}

void THinPicture::DeleteClick() {
    // An empty table is refused only outside an edit, because a row still being entered may
    // already hold a picture.
    if (!mItems.Active() || (!mItems.Editing() && mItems.IsEmpty())) return;
    if (Msg::confirm(u"この画像を削除しますか？"_s) != MsgResult::Yes) return;
    mItems.Edit();
    mItems.FieldByName(u"fImage"_s).Clear();
    Image1->Clear();
    LoadSW = 0;
    mLoaded = {};
    for (QToolButton* b : {BtnOk, BtnCancel, BtnReal, BtnDelete, BtnPicCopy}) b->setEnabled(false);
}

}  // namespace qe::masters
