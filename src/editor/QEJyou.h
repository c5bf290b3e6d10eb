// The conditions of a material summary: which construction items take part, how labour hours
// and compound prices are counted, whether names split rows and which code is never merged.
#pragma once
#include <QDialog>
#include <QSet>

#include "data/ZaiSummary.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFrmJyou : public QDialog {
    Q_OBJECT
  public:
    // FormCreate: the options from current, the tree of estimate misNo's items.
    TFrmJyou(QWidget* owner, const qe::ZaiConditions& current, const QString& misNo);
    ~TFrmJyou() override;

    // What OK stored (Button1Click); the current conditions until then.
    const qe::ZaiConditions& Conditions() const { return mCond; }

    // The tree's image of a node: 0 chosen, 1 not chosen.
    static int NodeImage(const QTreeWidgetItem* node);
    // The item number a node stands for.
    static int NodeKouNo(const QTreeWidgetItem* node);

    void SpeedButton1Click();  // choose the selected node with its sub-items
    void SpeedButton2Click();  // drop them
    void Button4Click(bool all);
    void Button1Click();
    void ToggleSelected();  // Space on the tree

    QTreeWidget* TreeView1 = nullptr;
    QLabel* lSelCnt = nullptr;
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
    QPushButton *Button4 = nullptr, *Button5 = nullptr, *Button1 = nullptr, *Button2 = nullptr;
    QButtonGroup *RadioGroup1 = nullptr, *RadioGroup2 = nullptr, *RgCdMei1 = nullptr;
    QLineEdit* EdCd1 = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void AddKouNodes(QTreeWidgetItem* parent, int kouNo, QSet<int>& visited);
    void SetNodeImage(QTreeWidgetItem* node, int image);
    void MarkSelectedNodes();
    void ShowSelCount();

    qe::ZaiConditions mCond;
    QString mMisNo;
};
