// The column-pattern dialog "明細項目の初期設定": which columns a display pattern of the line
// grid shows, in which order and width. Settings mode edits the pattern file that new estimates
// take; view mode edits the columns of the grid on screen and hands the result back.
#pragma once
#include <QDialog>
#include <functional>
#include <vector>

#include "data/GridLayout.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TFrmMIni : public QDialog {
    Q_OBJECT
  public:
    enum class Mode { Settings, View };

    // iniDir: the folder of the alias QEVOINI8, where the pattern files are.
    explicit TFrmMIni(const QString& iniDir, QWidget* parent = nullptr);
    ~TFrmMIni() override;

    // The pattern files settings mode edits: the estimate (1), the invoice (2), compound
    // price input (4) and the five user patterns of the estimate (11 to 15).
    enum class Pattern { Estimate, Invoice, Compound, User };
    // Settings mode; user is 1 to 5 for Pattern::User (myMeiPat set first), else unused.
    void SetIniMod(Pattern pattern, int user = 0);
    // View mode for the estimate window's pattern: columns are the grid's, widths on screen.
    void SetViewMod(int pattern, const std::vector<qe::PatternColumn>& screenColumns);

    // Pixels per inch of the screen the widths are typed for; the screen's by default.
    void SetDpi(double dpi) { mDpi = dpi; }
    double Dpi() const { return mDpi; }

    Mode mode() const { return mMode; }
    int tPHyo = 1;
    QString myMeiPat;         // the user pattern's name
    int PatternNameRoom = 0;  // the CP932 bytes of the settings field the name goes to

    // View-mode OK: the written pattern file goes to the estimate window (load it as the
    // pattern's layout, rebuild the grid, refresh the list-price titles).
    std::function<void(const QString& fileName, int pattern)> OnApplyView;
    // The name box of "ﾊﾟﾀｰﾝ名称変更"; false when cancelled. Qt's input box by default.
    std::function<bool(QString& name)> AskPatternName;

    // The chosen columns in order with their kinds' widths (96 dpi).
    std::vector<qe::PatternColumn> ChosenColumns() const;
    QStringList ChosenNames() const;
    int KindWidth(int kind) const { return mHaba.at(size_t(kind)); }

    // The controls, for the commands and the tests.
    QListWidget* LstSource = nullptr;  // the 66 kinds
    QListWidget* LstSel = nullptr;     // the chosen columns
    QPushButton *BtnIn = nullptr, *BtnOut = nullptr, *BtnUp = nullptr, *BtnDown = nullptr;
    QPushButton *BtnReset = nullptr, *BtnName = nullptr, *BtnOK = nullptr, *BtnOK2 = nullptr,
                *BtnCancel = nullptr;
    QLineEdit* EdWidth = nullptr;
    QCheckBox* CbDefault = nullptr;
    QLabel* LbSel = nullptr;

    void BtnInClick();
    void BtnOutClick();
    void BtnUpClick();
    void BtnDownClick();
    void BtnResetClick();
    void BtnNameClick();
    void BtnOKClick();
    void BtnOK2Click();
    // Dropping the selected columns on an unselected one: above it when they were dragged
    // upwards, below it when dragged downwards.
    void DropSelectedOn(QListWidgetItem* target);
    // A click on a chosen column and leaving the width edit.
    void LstSelClick();
    void EdWidthExit();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString patternFile() const;
    void fillChosen(const std::vector<qe::PatternColumn>& columns, bool takeWidths);
    void fillDefaults();
    void defaultWidths();
    void refreshSource();
    void refreshButtons();
    bool grey(int kind) const;
    int kindOf(const QListWidgetItem* item) const;
    void moveSelected(bool up);
    QString patternCaption(bool view) const;

    QString mIniDir;
    Mode mMode = Mode::Settings;
    double mDpi = 96;
    std::vector<int> mHaba;                 // kHaba: width per kind, 96 dpi
    QListWidgetItem* mWidthItem = nullptr;  // the column whose width the edit shows
    bool mAddBlocked = false;
};
