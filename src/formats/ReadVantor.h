// The import of a Vantor file as a new estimate: the file is read into the staging tables,
// copied under the work key into the copy buffers while Vantor's expense lines get this
// system's expense item codes, and written as a temporary current-format file that the main
// window opens. What the user should check is gathered in a log; the dialog is in
// formatsui/ReadVantorDlg.h.
#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace qe::db {
class Table;
}

namespace qe::formats {

// The work key of the import, open as an estimate while a file is imported.
extern const QString kVantorKey;

// The names of the seven expense classes (fSubCD 1 to 7); empty for any other value.
QString ExpenseClassName(int subCD);
// The settings' range pair of expense class s (1 to 7); 0 for any other value.
int ExpenseRangePair(int s);

class VantorImport {
  public:
    // FormCreate: the seven counters from the settings' ranges.
    VantorImport();

    // Reads fileName, copies and saves; true when nothing was logged. Stopped() tells when no
    // file was written (a refused file, another version, no free item number).
    bool ImportVantorFile(const QString& fileName);
    bool Stopped() const { return mStopped; }

    void DeleteWorkKey(const QString& key);
    void CopyStagingTables();
    void SaveImportedFile();

    qint16 myVerNo = 0;
    std::array<qint32, 7> myKeihiCD{};
    QString myTempName;
    QString fileName;  // the Vantor file chosen
    QStringList log;

  private:
    struct Ranges {
        std::array<int, 15> s{}, e{};  // fBunS1..14, fBunE1..14 (index 1..14)
    };
    struct LinkLine {
        int kouNo, gyoNo, link;
    };
    // The expense code of the work line (already a copy of the staged line) of class s.
    void SetKeihiCode(qint16 s, db::Table& line, int stagedHinCD);
    void renumberItems(db::Table& stagedItems);
    Ranges readRanges() const;

    Ranges mRanges;
    QHash<int, int> mVtoT;   // Vantor item kind -> class
    QHash<int, int> mGiven;  // Vantor item code -> the code it was given
    std::vector<LinkLine> mLinks;
    db::Table* mWVtoT = nullptr;  // M10WVtoT.DB while the lines are copied
    bool mLongNameHeading = false;
    bool mStopped = false;
};

}  // namespace qe::formats
