// The record navigator of the data forms: buttons that move a table cursor and change its
// state, each enabled only when it can act (no "first" on the first row, "post" only while
// a row is edited), with the delete confirmation of the grid.
#pragma once
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>
#include <initializer_list>

namespace qe {

namespace db {
class DataSource;
class Table;
}  // namespace db

enum class NavBtn { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel };

class TDBNavigator : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kButtonCount = 9;

    explicit TDBNavigator(QWidget* parent = nullptr);
    ~TDBNavigator() override;

    void SetDataSource(db::DataSource* source);
    db::DataSource* DataSource() const { return mSource; }
    // The buttons shown; all nine by default.
    void SetVisibleButtons(std::initializer_list<NavBtn> buttons);
    // Delete asks "レコードを削除しますか？" first while this is on (the default).
    void SetConfirmDelete(bool on) { mConfirmDelete = on; }
    bool ConfirmDelete() const { return mConfirmDelete; }

    QToolButton* Button(NavBtn b) const { return mButtons[size_t(b)]; }
    // Does what the button does (errors pass on to the caller).
    void BtnClick(NavBtn b);
    // Runs after a button acted.
    std::function<void(NavBtn)> OnClick;

  private:
    void updateButtons();

    db::DataSource* mSource = nullptr;
    std::array<QToolButton*, kButtonCount> mButtons{};
    bool mConfirmDelete = true;
};

}  // namespace qe
