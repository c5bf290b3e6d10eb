// The picture pane beside the item grid: shows the current item's picture and loads, pastes,
// copies, stores and deletes it. The item row is put into edit; the screen's next move or its
// close posts it.
#pragma once
#include <QWidget>
#include <cstdint>

#include "db/DataSource.h"
#include "widgets/Image1.h"

class QLabel;
class QToolButton;

namespace qe::db {
class Table;
}

namespace qe::masters {

class THinPicture : public QWidget {
  public:
    // items: the screen's item cursor; loadSW: the screen's record of what is shown unstored.
    THinPicture(QWidget* parent, db::Table& items, int16_t& loadSW);

    // The current item's stored picture, while the items browse and the pane is on.
    void ShowPicture();
    void LoadClick();
    void CopyClick();
    void PasteClick();
    void RealClick();
    void OkClick();
    void CancelClick();
    void DeleteClick();

    QLabel* Title = nullptr;
    TPictureBox* Image1 = nullptr;
    QToolButton *BtnLoad = nullptr, *BtnPicCopy = nullptr, *BtnPicPaste = nullptr,
                *BtnReal = nullptr, *BtnOk = nullptr, *BtnCancel = nullptr, *BtnDelete = nullptr;

  private:
    void showLoaded(LoadedPicture picture);
    void currentMoved();

    db::Table& mItems;
    int16_t& LoadSW;
    db::DataSource mSource;
    LoadedPicture mLoaded;
};

}  // namespace qe::masters
