// What the material guide lists beyond one class of the item master: the search of its
// search panel, the items of one item kind (with the kind-less items of the classes of that
// kind), the kind tree grouped by hundreds, and the in-memory rows its class and kind views
// show and sort.
#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace qe {

namespace db {
class Table;
}

// The search of "検索開始"; an empty text or bound is no condition.
struct ItemSearch {
    QString prefix;  // "品番の頭文字": the part number begins with it
    QString name;    // "品名": the name holds it
    QString parts[3];
    std::optional<double> low, high;

    bool Empty() const;
    bool Matches(const QString& hinban, const QString& mei, double tanka) const;
    // Reads the bounds once; a bound that is not a number gives nullopt and badText names it.
    static std::optional<ItemSearch> Parse(const QString& prefix, const QString& part1,
                                           const QString& part2, const QString& part3,
                                           const QString& low, const QString& high,
                                           const QString& name, QString* badText = nullptr);
};

// The kind each class gives its items without a kind of their own.
using ClassKinds = std::map<int, int>;
ClassKinds ReadClassKinds(db::Table& classes);
// An item's kind as the guide shows it: its own, else its class's.
int ShownKind(int ownKind, int code, const ClassKinds& classKinds);

struct KindNode {
    int code = 0;
    QString caption;  // code + " " + name
    std::vector<KindNode> children;
};
// Top-level nodes: a kind heads a new node when its hundreds differ from the kind before it.
std::vector<KindNode> BuildKindTree(const std::vector<std::pair<int, QString>>& kinds);

// Item rows read once, in the item columns' order (ItemColumns()).
class ItemRowsModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // The rows of the table's current order (range and filter applied) that pass keep.
    void Load(db::Table& items, const ClassKinds& classKinds,
              const std::function<bool(db::Table&)>& keep = {});
    void Clear();
    int Code(int row) const;
    int RowOfCode(int code) const;  // -1 when not listed
    // Sorts by an item column; numbers as numbers, texts in CP932 order.
    void SortBy(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

  private:
    struct Row {
        std::vector<QString> texts;
        std::vector<double> numbers;
        int code = 0;
    };
    std::vector<Row> mRows;
};

}  // namespace qe
