/*
 * Searches item names by first flattening the estimate's lines into one ordered list and then
 * scanning it from the current line. Each Next or Prev rebuilds the list through build and walk,
 * finds the starting index with locate and steps from there, so indexes never outlive one call.
 * The hit count is carried between calls and helps decide whether the current line itself is
 * tested.
 */
#include "data/HinFind.h"

#include <algorithm>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "platform/TextMatch.h"

using namespace Qt::StringLiterals;

namespace qe {

HinFinder::HinFinder(TFrmDbm& dbm, QString misNo) : mDbm(dbm), mMisNo(std::move(misNo)) {}

bool HinFinder::Matches(const QString& name) const {
    if (text.isEmpty()) return false;
    return ContainsText(name, text, caseSensitive ? MatchRule::Exact : MatchRule::CaseFold);
}

void HinFinder::build(int root) {
    mOrder.clear();
    mRoot = root;
    mDescend = wholeEstimate;
    std::vector<int> path;
    walk(root, path);
}

void HinFinder::walk(int kouNo, std::vector<int>& path) {
    struct Line {
        int gyoNo;
        int link;
        QString name;
    };
    // The lines are read out and the table closed before the walk descends, so nested items do not
    // hold a table open per level.
    std::vector<Line> lines;
    {
        db::Table mei(mDbm.DbPrv, u"M9MEISAI.DB"_s);
        mei.Open();
        mei.SetRange({mMisNo, kouNo}, {mMisNo, kouNo});
        for (mei.First(); !mei.Eof(); mei.Next())
            lines.push_back({mei.FieldByName(u"fGyoNo"_s).AsInteger(),
                             LinkCode(mei.FieldByName(u"fHinCD"_s).AsString()),
                             mei.FieldByName(u"fMei"_s).AsString()});
    }
    path.push_back(kouNo);
    for (const Line& line : lines) {
        // An index and not a reference, as the nested walk appends to mOrder and may move its
        // entries.
        const size_t at = mOrder.size();
        mOrder.push_back({{kouNo, line.gyoNo}, 0, 0, line.name});
        if (mDescend && line.link != 0 &&
            std::find(path.begin(), path.end(), line.link) == path.end()) {
            mOrder[at].entered = line.link;
            walk(line.link, path);
        }
        // A line that enters no item gets its own index plus one, which lets Prev use blockEnd for
        // either sort of line.
        mOrder[at].blockEnd = int(mOrder.size());
    }
    path.pop_back();
}

std::optional<size_t> HinFinder::locate(LinePos current) const {
    // The item's lines follow its first link line; the root's are the whole order.
    size_t begin = 0, end = mOrder.size();
    if (current.kouNo != mRoot) {
        size_t link = 0;
        while (link < mOrder.size() && mOrder[link].entered != current.kouNo) ++link;
        // No link line was entered for this item, so the current line is outside the search.
        if (link == mOrder.size()) return std::nullopt;
        begin = link + 1;
        end = size_t(mOrder[link].blockEnd);
    }
    for (size_t i = begin; i < end; ++i)
        if (mOrder[i].pos.kouNo == current.kouNo && mOrder[i].pos.gyoNo >= current.gyoNo) return i;
    return end;
}

std::optional<LinePos> HinFinder::Next(LinePos current, bool atEdge) {
    build(wholeEstimate ? 0 : strKouNo);
    const std::optional<size_t> at = locate(current);
    if (!at) return std::nullopt;
    size_t i = *at;
    // Once something was found, the search goes on beside the current line, also when that
    // line is no item line (else a matching comment would be found for ever).
    if (findCnt > 0 && !atEdge && i < mOrder.size() && mOrder[i].pos == current) ++i;
    for (; i < mOrder.size(); ++i)
        if (Matches(mOrder[i].name)) {
            ++findCnt;
            return mOrder[i].pos;
        }
    return std::nullopt;
}

std::optional<LinePos> HinFinder::Prev(LinePos current, bool atEdge) {
    build(wholeEstimate ? 0 : strKouNo);
    const std::optional<size_t> at = locate(current);
    if (!at) return std::nullopt;
    const bool onCurrent = *at < mOrder.size() && mOrder[*at].pos == current;
    // Backwards, a link line's own name comes after the lines of its item.
    long i = long(*at) - 1;
    // With a link at 4 whose item fills 5 to 7, blockEnd is 8: the first step starts at 7 and
    // reaches the link's own name last.
    if (onCurrent && (findCnt == 0 || atEdge)) i = long(mOrder[*at].blockEnd) - 1;
    for (; i >= 0; --i)
        if (Matches(mOrder[size_t(i)].name)) {
            ++findCnt;
            return mOrder[size_t(i)].pos;
        }
    return std::nullopt;
}

}  // namespace qe
