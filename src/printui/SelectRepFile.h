// "保存するレポートファイルを選択": which of the ten layout slots are saved with the
// estimate file.
#pragma once
#include <QDialog>
#include <QStringList>
#include <array>

class QListWidget;

namespace qe {

class TFrSelRep : public QDialog {
  public:
    TFrSelRep(const QStringList& items, const std::array<bool, 10>& checks,
              QWidget* parent = nullptr);
    std::array<bool, 10> Checks() const;

    QListWidget* CkRep2 = nullptr;
};

}  // namespace qe
