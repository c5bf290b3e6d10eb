// The layout files a list dialog offers: the files of the layout folder whose first record
// names the dialog's report kind, with their paper and whether the choice of the design
// resolution applies to them.
#pragma once
#include <QChar>
#include <QString>
#include <vector>

namespace qe {

struct LayoutListEntry {
    QString fileName;     // without folder
    bool usable = false;  // false: the file could not be read (listed grey)
    bool fixedPixel = true;  // the design-resolution choice does not apply
    QString paperText;
    // "1" usable, then "1" fixed resolution or "0", then the paper text; "0" when unusable.
    QString info() const;
};

// Files ending exactly in ".rp8", ".rp6", ".rp5", ".rp4", ".rp2" or ".tqp" (lower case), by
// name. A file that cannot be read is listed unusable whatever its kind.
std::vector<LayoutListEntry> ListLayoutFiles(const QString& folder, int repKind);

// folder and name joined by one separator, whether or not the folder ends in one.
QString LayoutFilePath(const QString& folder, const QString& fileName);

}  // namespace qe
