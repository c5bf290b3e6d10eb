// The splash window shown while the data module starts, also the About box, and the
// environment check that the data module runs first.
#pragma once
#include <QDialog>
#include <functional>

namespace qe {

// What the environment check looks at; tests replace parts of it.
struct AliasCheckEnv {
    std::function<bool()> printingPossible;
    std::function<QString()> aliasIni;                // INI [Path] AliasIni
    std::function<bool(const QString&)> aliasExists;  // the alias list knows the name
};

// Printer list non-empty or output to a PDF file possible (always so with Qt).
bool printingPossible();

AliasCheckEnv defaultAliasCheckEnv();

}  // namespace qe

class TFrmSpr : public QDialog {
  public:
    explicit TFrmSpr(QWidget* owner = nullptr);

    // 0 usable; 2 alias QEVOINI8 missing; 3 alias QEVOTBL8 missing; 4 no printing possible;
    // 5 first run after an installation or update.
    static quint16 CheckAlias(const qe::AliasCheckEnv& env = qe::defaultAliasCheckEnv());

    // Shows the window modally as the About box; a click anywhere closes it.
    int execAbout();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void Shape1MouseDown();
    bool mModal = false;
};

// Set while the splash window or the About box exists.
extern TFrmSpr* FrmSpr;
