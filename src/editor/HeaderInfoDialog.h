// The small dialogs of the cover page that edit a few header fields through edits bound to the
// window's header source: each edit shows its input limits in the main status bar, and the
// dialog takes the cover page's font, scaled from the designed size 9.
#pragma once
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <vector>

#include "editor/DBControls.h"
#include "widgets/ImeMode.h"

class TFrmMis;

namespace qe {

struct HeaderInfoEdit {
    const char16_t* name;     // "DbYubin"
    const char16_t* caption;  // "郵便番号"
    const char16_t* field;    // "fTYubin"
    const char16_t* help;     // status-bar text while the edit has the focus
    ImeMode ime;
};

class HeaderInfoDialog : public QDialog {
    Q_OBJECT
  public:
    // The designed size, at font size 9.
    static constexpr QSize kDesignSize{440, 240};

    HeaderInfoDialog(TFrmMis& window, const QString& title, const QString& nameCaption,
                     int nameLines, const std::vector<HeaderInfoEdit>& edits);

    // OK: the edit being typed in hands its text to the header first.
    void Button1Click();
    TDBEdit* Edit(const QString& name) const;

    std::vector<QLabel*> LbMei;  // LbMei1, LbMei2
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

  private:
    std::vector<TDBEdit*> mEdits;
};

}  // namespace qe
