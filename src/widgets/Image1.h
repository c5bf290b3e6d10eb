// Pictures of items and estimate lines: loading a picture file or the clipboard's bitmap, the
// JPEG data a picture is stored as, a box that draws a picture in proportion, and the picture
// dialog that stores into an estimate line or only shows a picture at its real size.
#pragma once
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QToolButton;

namespace qe {

namespace db {
class Field;
class Table;
}  // namespace db

// A picture loaded but not yet stored.
struct LoadedPicture {
    QImage image;
    QByteArray jpeg;      // a JPEG file's bytes as read; empty for a bitmap
    int16_t loadSW = 0;   // 1 a JPEG file, 2 a bitmap (a .bmp file or the clipboard)
};

// The filter of the file question of both picture screens.
QString PictureFileFilter();
// By the extension in lower case: ".jpg", ".jpeg" and ".jpe" as JPEG, ".bmp" as a bitmap.
// Any other extension or data that is no readable picture raises AppError naming the file.
LoadedPicture LoadPictureFile(const QString& path);
// The clipboard's bitmap; nothing when it holds none.
std::optional<LoadedPicture> ClipboardPicture();
void CopyPictureToClipboard(const QImage& image);
// The JPEG data stored for a loaded picture: a JPEG file's own bytes, a bitmap encoded.
// Raises AppError when a bitmap cannot be encoded.
QByteArray StoredPicture(const LoadedPicture& picture);
// The picture of a blob field; null for a null or empty field and for unreadable data.
QImage FieldPicture(const db::Field& field);

// Draws its picture centred, in proportion; larger pictures are scaled down to fit, smaller
// ones are scaled up only when `grow` is on.
class TPictureBox : public QWidget {
  public:
    explicit TPictureBox(QWidget* parent = nullptr, bool grow = false);
    void SetPicture(const QImage& image);
    const QImage& Picture() const { return mImage; }
    void Clear() { SetPicture({}); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage mImage;
    bool mGrow;
};

// Line: stores into an estimate line; Viewer: shows a picture only, without tool bar.
enum class ImageMode { Line, Viewer };

class TFrImage : public QDialog {
  public:
    explicit TFrImage(QWidget* owner, ImageMode mode = ImageMode::Line);

    // Where "登録" and "削除" write: the line cursor; postAtOnce tells whether a store is
    // posted at once (the line grid selects whole rows) or left to the window's next post;
    // changed marks the estimate changed.
    struct LineTarget {
        db::Table* table = nullptr;
        std::function<bool()> postAtOnce;
        std::function<void()> changed;
    };
    // Shows the line's picture. Raises AppError when the stored data is no readable JPEG.
    void DrawImage(LineTarget target);
    // The viewer's picture.
    void SetPicture(const QImage& image);
    const QImage& Picture() const;

    void BtSelectClick();
    void BtRealClick();
    void BtCopyClick();
    void BtPasteClick();
    void BtOkClick();
    void BtCancelClick();
    void BtDeleteClick();

    QWidget* ToolBar1 = nullptr;
    TPictureBox* Image2 = nullptr;
    QToolButton *BtSelect = nullptr, *BtReal = nullptr, *BtCopy = nullptr, *BtPaste = nullptr,
                *BtOk = nullptr, *BtCancel = nullptr, *BtDelete = nullptr;
    int16_t LoadSW = 0;

  private:
    void showLoaded(LoadedPicture picture);
    void setShown(bool picture);

    ImageMode mMode;
    LineTarget mLine;
    LoadedPicture mLoaded;
};

}  // namespace qe
