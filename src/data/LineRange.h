// A range of line numbers of one construction item, as every range dialog of the estimate
// window reads it from its two edits: an empty first line is 1, an empty last line is the
// number of lines, and 999 stands for the last line whatever the count.
#pragma once
#include <QString>
#include <QStringView>

namespace qe {

// The largest line number an item can hold; typed as a last line it means "up to the end".
inline constexpr int kMaxGyoNo = 999;

enum class RangeProblem { None, Zero, BeyondLines, Reversed };

struct LineRange {
    int first = 1;
    int last = 0;

    // The two edits' texts against count lines. Blanks around a number are ignored; a text that
    // is not a whole number raises AppError (the conversion error).
    static LineRange Read(QStringView firstText, QStringView lastText, int count);

    // The check of the range dialogs: a 0 on either side, then a side above the count (a last
    // line of 999 or more counts as the count), then a first line above the last.
    RangeProblem Check(int count) const;
    // The same range with a last line above the count cut to the count.
    LineRange Clamped(int count) const;
    bool Contains(int gyoNo) const { return gyoNo >= first && gyoNo <= last; }
};

// The message of a problem of Check ("行に 0 は指定できません。" ...); empty for None.
QString RangeProblemText(RangeProblem problem);

}  // namespace qe
