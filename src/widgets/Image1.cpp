/*
 * Brings a picture in from a file or the clipboard, shows it, and stores it as JPEG data in the
 * fImage field of a line. A load yields a LoadedPicture, which showLoaded puts in the box and
 * keeps in mLoaded; it reaches the table when BtOkClick turns it into bytes with StoredPicture.
 * DrawImage has to name the line first, since storing and deleting return at once without a table.
 * LoadSW is 0 while no loaded picture is waiting to be stored.
 */
#include "widgets/Image1.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

#include "db/Field.h"
#include "db/Table.h"
#include "platform/Jpeg.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

constexpr int kClientWidth = 236, kClientHeight = 204;
// The box ends at 32 + 169 = 201 of the 204 pixels of height and at 233 of the 236 of width, so 3
// pixels stay free below and to the right.
constexpr int kImageTop = 32, kImageWidth = 233, kImageHeight = 169;

AppError unreadable(const QString& path) {
    return AppError(QFileInfo(path).fileName() + u" は画像として読み込めません。"_s);
}

}  // namespace

QString PictureFileFilter() {
    // Linux names are case-sensitive: the capital extensions are offered too.
    return u"画像ファイル (*.jpg *.bmp *.JPG *.BMP)"_s;
}

// The extension alone picks the branch, so "A.B.JPG" goes to the JPEG one. The JPEG bytes are kept
// beside the decoded image because StoredPicture hands them on unchanged.
LoadedPicture LoadPictureFile(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    LoadedPicture p;
    if (ext == u"jpg"_s || ext == u"jpeg"_s || ext == u"jpe"_s) {
        CheckedFile f(path);
        OpenToReadOrThrow(f, kMaxPictureBytes);
        p.jpeg = f.readAll();
        p.image = DecodeJpeg(p.jpeg);
        p.loadSW = 1;
    } else if (ext == u"bmp"_s) {
        p.image.loadFromData(ReadWholeFile(path, kMaxPictureBytes), "BMP");
        p.loadSW = 2;
    }
    // One test serves both failures: an extension that matched no branch leaves the image null
    // just as data that did not decode does.
    if (p.image.isNull()) throw unreadable(path);
    return p;
}

std::optional<LoadedPicture> ClipboardPicture() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage()) return std::nullopt;
    QImage image = QApplication::clipboard()->image();
    if (image.isNull()) return std::nullopt;
    // Marked 2 with no JPEG bytes, so StoredPicture encodes it.
    return LoadedPicture{std::move(image), {}, 2};
}

void CopyPictureToClipboard(const QImage& image) {
    if (!image.isNull()) QApplication::clipboard()->setImage(image);
}

// A JPEG file's bytes are reused as they are, since decoding and encoding them again would cost
// quality. Everything else is painted onto an opaque image and encoded.
QByteArray StoredPicture(const LoadedPicture& picture) {
    if (picture.loadSW == 1 && !picture.jpeg.isEmpty()) return picture.jpeg;
    // A picture with transparency is put on white, as a bitmap would show it.
    QImage flat(picture.image.size(), QImage::Format_RGB32);
    // A new QImage of a given size holds uninitialised pixels, so the fill must come before the
    // drawing.
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before the encoder reads the image it paints on.
        QPainter p(&flat);
        p.drawImage(0, 0, picture.image);
    }
    QByteArray jpeg = EncodeJpeg(flat);
    if (jpeg.isEmpty()) throw AppError(u"画像を JPEG に変換できません。"_s);
    return jpeg;
}

// Unreadable data comes back as a null image here, where DrawImage raises an error for it.
QImage FieldPicture(const db::Field& field) {
    if (field.IsNull()) return {};
    const QByteArray bytes = field.AsBytes();
    return bytes.isEmpty() ? QImage() : DecodeJpeg(bytes);
}

TPictureBox::TPictureBox(QWidget* parent, bool grow) : QWidget(parent), mGrow(grow) {}

void TPictureBox::SetPicture(const QImage& image) {
    mImage = image;
    update();
}

// A 400x200 picture in a 200x200 box shrinks to 200x100 and is drawn at (0, 50). A 100x100 one
// without mGrow keeps its size and is drawn at (50, 50).
void TPictureBox::paintEvent(QPaintEvent*) {
    if (mImage.isNull()) return;
    QSize size = mImage.size();
    if (mGrow || size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, mImage);
}

TFrImage::TFrImage(QWidget* owner, ImageMode mode) : QDialog(owner), mMode(mode) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ToolBar1 = new QWidget(this);
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(0);
    auto button = [&](const QString& hint, const QString& caption, const char* icon) {
        auto* b = new QToolButton(ToolBar1);
        b->setToolTip(hint);
        b->setText(caption);
        // A theme without this icon gives a null one; the button then keeps its caption and its
        // natural width, which is why the bar can grow wider than the client area.
        const QIcon image = QIcon::fromTheme(QString::fromLatin1(icon));
        if (!image.isNull()) {
            b->setIcon(image);
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
            b->setFixedSize(25, 24);
        }
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    auto separator = [&] { bar->addSpacing(8); };
    BtSelect = button(u"読込"_s, u"読込"_s, "document-open");
    BtReal = button(u"実寸"_s, u"実寸"_s, "zoom-original");
    separator();
    BtCopy = button(u"コピー"_s, u"copy"_s, "edit-copy");
    BtPaste = button(u"ペースト"_s, u"paste"_s, "edit-paste");
    separator();
    BtOk = button(u"登録"_s, u"登録"_s, "document-save");
    BtCancel = button(u"キャンセル"_s, u"キャンセル"_s, "dialog-cancel");
    separator();
    BtDelete = button(u"削除"_s, u"削除"_s, "edit-delete");
    bar->addStretch();
    // Nothing is loaded yet, so there is nothing to store or give up; showLoaded turns both on.
    BtOk->setEnabled(false);
    BtCancel->setEnabled(false);

    Image2 = new TPictureBox(this);
    const int barHeight = ToolBar1->sizeHint().height();
    ToolBar1->setGeometry(0, 0, std::max(kClientWidth, ToolBar1->sizeHint().width()), barHeight);
    Image2->setGeometry(0, kImageTop, kImageWidth, kImageHeight);
    // Without the theme's images the captions may need more room than the usual client area.
    setFixedSize(std::max(kClientWidth, ToolBar1->width()), kClientHeight);

    const std::pair<QToolButton*, void (TFrImage::*)()> actions[] = {
        {BtSelect, &TFrImage::BtSelectClick}, {BtReal, &TFrImage::BtRealClick},
        {BtCopy, &TFrImage::BtCopyClick},     {BtPaste, &TFrImage::BtPasteClick},
        {BtOk, &TFrImage::BtOkClick},         {BtCancel, &TFrImage::BtCancelClick},
        {BtDelete, &TFrImage::BtDeleteClick},
    };
    // The handler pointer is copied into the lambda because the table is local to the constructor.
    // Several handlers raise AppError, and Qt does not support exceptions leaving a slot, hence
    // runGuarded.
    for (const auto& [b, act] : actions)
        connect(b, &QToolButton::clicked, this, [this, act = act] { runGuarded([&] { (this->*act)(); }); });

    if (mMode == ImageMode::Viewer) {
        ToolBar1->hide();
        Image2->move(0, 0);
    }
}

const QImage& TFrImage::Picture() const {
    return Image2->Picture();
}

void TFrImage::setShown(bool picture) {
    for (QToolButton* b : {BtReal, BtCopy, BtDelete}) b->setEnabled(picture);
}

// The target must carry a table, which is read without a test. Setting LoadSW to 0 drops a picture
// loaded for the previous line, so that it cannot be stored into this one.
void TFrImage::DrawImage(LineTarget target) {
    mLine = std::move(target);
    LoadSW = 0;
    BtOk->setEnabled(false);
    BtCancel->setEnabled(false);
    const db::Field& field = mLine.table->FieldByName(u"fImage"_s);
    if (field.IsNull() || field.AsBytes().isEmpty()) {
        Image2->Clear();
        setShown(false);
        return;
    }
    const QImage image = DecodeJpeg(field.AsBytes());
    if (image.isNull()) throw AppError(u"明細の画像を読み込めません。"_s);
    Image2->SetPicture(image);
    setShown(true);
}

void TFrImage::SetPicture(const QImage& image) {
    Image2->SetPicture(image);
    setShown(!image.isNull());
}

// The image and the switch are read before the move, which leaves the parameter emptied.
void TFrImage::showLoaded(LoadedPicture picture) {
    Image2->SetPicture(picture.image);
    LoadSW = picture.loadSW;
    mLoaded = std::move(picture);
    for (QToolButton* b : {BtOk, BtCancel, BtDelete, BtReal, BtCopy}) b->setEnabled(true);
}

void TFrImage::BtSelectClick() {
    FileQuestion q;
    q.parent = this;
    q.filter = PictureFileFilter();
    const QString path = ChooseOpenFile(q);
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    // LoadPictureFile raises before showLoaded starts, so a file that cannot be read leaves the
    // shown picture and the buttons as they were.
    showLoaded(LoadPictureFile(path));
}

void TFrImage::BtRealClick() {
    const QImage& image = Image2->Picture();
    if (image.isNull()) return;
    const QSize natural = image.size();
    // Tests the explicit hide made for the viewer; isVisible would also be false for a bar whose
    // dialog is not on screen yet.
    if (ToolBar1->isHidden()) {
        Image2->setGeometry(0, 0, natural.width(), natural.height());
        setFixedSize(natural);
        return;
    }
    // Button positions are settled by the layout, so it has to run before the position of BtCancel
    // is read.
    ToolBar1->layout()->activate();
    const int barHeight = ToolBar1->height();
    const int cancelRight = BtCancel->geometry().right() + 1;
    // The dialog must not cut off the buttons up to BtCancel. If that one ends at 150, a picture
    // up to 158 wide leaves the width alone, and one of 300 makes the dialog 300 wide.
    const int w = natural.width() <= cancelRight + 8 ? width() : natural.width();
    Image2->setGeometry(0, barHeight, natural.width(), natural.height());
    setFixedSize(w, barHeight + natural.height());
    ToolBar1->resize(std::max(w, ToolBar1->width()), barHeight);
}

void TFrImage::BtCopyClick() {
    CopyPictureToClipboard(Image2->Picture());
}

void TFrImage::BtPasteClick() {
    if (std::optional<LoadedPicture> p = ClipboardPicture()) showLoaded(std::move(*p));
}

void TFrImage::BtOkClick() {
    if (!mLine.table || LoadSW == 0) return;
    // Encoding comes before Edit, so a picture that cannot be encoded raises an error with the
    // line not yet touched.
    const QByteArray jpeg = StoredPicture(mLoaded);
    db::Table& line = *mLine.table;
    line.Edit();
    line.FieldByName(u"fImage"_s).SetAsBytes(jpeg);
    if (mLine.changed) mLine.changed();
    // Without a postAtOnce function, or when it answers false, the edit stays open on the line.
    if (mLine.postAtOnce && mLine.postAtOnce()) line.Post();
    done(QDialog::Accepted);
}

void TFrImage::BtCancelClick() {
    done(QDialog::Rejected);
}

// Works on the stored field, even while a newly loaded picture is on show. Unlike BtOkClick it
// posts without asking postAtOnce, and the dialog stays open with an empty box.
void TFrImage::BtDeleteClick() {
    if (!mLine.table) return;
    if (Msg::confirm(u"この画像を削除しますか？"_s) != MsgResult::Yes) return;
    db::Table& line = *mLine.table;
    line.Edit();
    line.FieldByName(u"fImage"_s).Clear();
    line.Post();
    if (mLine.changed) mLine.changed();
    Image2->Clear();
    LoadSW = 0;
    mLoaded = {};
    for (QToolButton* b : {BtCopy, BtReal, BtOk, BtCancel, BtDelete}) b->setEnabled(false);
}

}  // namespace qe
