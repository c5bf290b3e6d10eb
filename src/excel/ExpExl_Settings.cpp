// "M7expexl.dat", the export dialog's options, and the small shared helpers of the workbook.
#include "data/QETbl.h"
#include "excel/ExpExl.h"
#include "platform/CodePage.h"
#include "platform/FloatFormat.h"
#include "platform/SettingsFile.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

// Joins the folder that the QEVOINI8 alias stands for and the file name with nothing between them,
// so the alias path must end in its own separator.
QString ExpExlSettingsFile() {
    return GetAliasPath(u"QEVOINI8"_s) + u"M7expexl.dat"_s;
}

namespace {

bool flagChar(QChar c) {
    return c == u'0' || c == u'1';
}

}  // namespace

// The options passed in serve as defaults: if the lines cannot be read they come back unchanged,
// and a short or malformed line leaves just its own fields as they were. A text line that is
// present but empty does replace its default.
ExpExlOptions LoadExpExlSettings(const QString& fileName, ExpExlOptions o) {
    const auto read = ReadSettingsLines(fileName);
    if (!read) return o;
    const QStringList& lines = *read;
    // Counts lines from 1 and gives null past the end, so a shorter file is accepted.
    auto line = [&](int n) -> const QString* {
        return n <= lines.size() ? &lines[n - 1] : nullptr;
    };

    // Line 1: the layout digit and five flags (a missing last flag leaves it off).
    if (const QString* l = line(1); l && (l->size() == 5 || l->size() == 6) &&
                                    (*l)[0] >= u'0' && (*l)[0] <= u'7' &&
                                    std::all_of(l->begin() + 1, l->end(), flagChar)) {
        o.paper = (*l)[0].unicode() - u'0';
        bool* flags[] = {&o.keisen, &o.pageBreak, &o.sheet, &o.siki, &o.speed1};
        // "30110" has no sixth character, so it gives paper 3, pageBreak and sheet on, and keisen,
        // siki and speed1 off.
        for (int i = 0; i < 5; ++i) *flags[i] = i + 1 < l->size() && (*l)[i + 1] == u'1';
    }
    QString* texts[] = {&o.mMoji[0], &o.mMoji[1], &o.mMoji[2], &o.jiyo, &o.kei, &o.zenyo};
    const int lengths[] = {kExpExlMojiLength,    kExpExlMojiLength,    kExpExlMojiLength,
                           kExpExlRowTextLength, kExpExlRowTextLength, kExpExlRowTextLength};
    for (int i = 0; i < 6; ++i)
        if (const QString* l = line(i + 2)) *texts[i] = l->left(lengths[i]);
    // Line 8: the title choice digit, then the title text.
    if (const QString* l = line(8); l && !l->isEmpty() && (*l)[0] >= u'0' && (*l)[0] <= u'2') {
        // "2ABC" gives choice 2 and the text ABC; a digit outside 0 to 2 leaves both fields alone.
        o.hyodai = (*l)[0].unicode() - u'0';
        o.hyodaiText = l->mid(1).left(kExpExlHyodaiLength);
    }
    return o;
}

// The order of the lines must stay the one LoadExpExlSettings() reads, since nothing in the file
// names them.
void SaveExpExlSettings(const QString& fileName, const ExpExlOptions& o) {
    // The paper must be a single digit, because the flags are set by position: paper 3 with keisen
    // and siki gives "310010".
    QString first = QString::number(o.paper) + u"00000"_s;
    const bool flags[] = {o.keisen, o.pageBreak, o.sheet, o.siki, o.speed1};
    for (int i = 0; i < 5; ++i)
        if (flags[i]) first[i + 1] = u'1';
    SaveSettingsLines(fileName, {first, o.mMoji[0], o.mMoji[1], o.mMoji[2], o.jiyo, o.kei, o.zenyo,
                                 QString::number(o.hyodai) + o.hyodaiText});
}

QString TaxRateText(double rate) {
    return u"消費税"_s + FormatFloat(u"0.##", rate) + u"%"_s;
}

double MmToPoints(double mm) {
    // An inch is 72 points or 25.4 mm, so 10 mm gives about 28.35 points.
    return mm * 72 / 25.4;
}

double WidthFactor(const ExpExlOptions& o) {
    return o.printMargin ? 0.95 : 1.0;
}

}  // namespace qe
