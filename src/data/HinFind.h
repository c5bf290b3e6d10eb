// Finding a line by a text in its item name, forward or backward, within the shown
// construction item or through the whole estimate (a link line's name, then every line of the
// item it stands for, then the next line). No widget code: the dialog hands in the window's
// current line and shows the hit.
#pragma once
#include <QString>
#include <optional>
#include <vector>

namespace qe {

class TFrmDbm;

struct LinePos {
    int kouNo = 0;
    int gyoNo = 0;
    bool operator==(const LinePos&) const = default;
};

class HinFinder {
  public:
    HinFinder(TFrmDbm& dbm, QString misNo);

    QString text;                // EdMei
    bool caseSensitive = false;  // Cb1
    bool wholeEstimate = false;  // Rg1 = 1
    int strKouNo = 0;            // the item the search stays within (0 with wholeEstimate)
    int findCnt = 0;             // hits since the dialog opened

    // One step from the window's current line; a hit counts in findCnt. The first step tests
    // the current line itself, later ones start beside it. atEdge: the window's line cursor
    // stands past its end (forward) or before its start (backward).
    std::optional<LinePos> Next(LinePos current, bool atEdge = false);
    std::optional<LinePos> Prev(LinePos current, bool atEdge = false);

    bool Matches(const QString& name) const;

  private:
    struct Entry {
        LinePos pos;
        int blockEnd;  // a link line: one past the last line of the item it stands for
        int entered;   // the item whose lines follow (0: none)
        QString name;
    };
    // The search order from item root; every item is entered once per path (a cycle in a
    // damaged estimate ends there).
    void build(int root);
    void walk(int kouNo, std::vector<int>& path);
    // The index where the current line stands in the order (the next line when it is gone).
    std::optional<size_t> locate(LinePos current) const;

    TFrmDbm& mDbm;
    QString mMisNo;
    std::vector<Entry> mOrder;
    int mRoot = 0;
    bool mDescend = false;
};

}  // namespace qe
