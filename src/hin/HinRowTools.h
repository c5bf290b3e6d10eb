// The work behind the item screen's row tools: copy, cut, undo, code move, field clear,
// paste with field choice and the bulk changes of prices, labour factors and texts. Each
// operation that changes items runs in one transaction of the item master and writes its
// undo files afresh; the files take their names only after the commit, and only then does
// undo become available. A failure leaves items, set rows and undo files as they were. No
// widgets here: the dialogs gather the choices and call these.
#pragma once
#include <QString>
#include <bitset>
#include <functional>
#include <vector>

namespace qe {
class TFrmDbm;
}

namespace qe::masters {

class HinMaster;

// The fields a clear can empty, in the order of its check boxes.
enum class ClearField {
    Mei, Tani, Tan, Gen, Kake1, Kake2, Hinsyu, Hinban, Color, URL, Image, Kake3, Kake4, Kake5,
    Tiiki, ExpCD1, ExpCD2, Ri1, Ri2, Hokyu, Teika, HinSu1, Date1, Count
};
using ClearFields = std::bitset<size_t(ClearField::Count)>;

// The fields a paste can write, in the order of its check boxes.
enum class PasteField {
    Mei, Tani, Tan, Gen, Kake1, Kake2, Hinsyu, Hinban, URL, Image, Kake3, Kake4, Kake5, Tiiki,
    ExpCD1, ExpCD2, Ri1, Ri2, Hokyu, Teika, HinSu1, Date1, Count
};
using PasteFields = std::bitset<size_t(PasteField::Count)>;

// The field a price change writes; the caller names it, never a caption.
enum class PriceTarget { Tanka, Genka, Teika };

struct PriceChange {
    int source = 0;        // 0 fTanka, 1 fGenka, 2 fTeika
    PriceTarget target = PriceTarget::Tanka;
    QString percent;       // as typed; empty sets 0
    int digits = 0;        // 0 one decimal, 1 whole, 2..8 tens to ten millions
    int mode = 1;          // 1 half up, 2 down, 3 up
};

struct FactorChange {
    int source = 0;   // fKake1..fKake5
    int target = 0;   // fKake1..fKake5
    QString percent;  // as typed; empty sets 0
    int digits = 0;   // 0 "0.0001", 1 "0.001", 2 "0.01", 3 "0.1", 4 whole
    int mode = 1;
};

struct ReplaceChange {
    QString oldText, newText;
    bool matchCase = false;
    bool name = true, hinban = true, unit = true;
};

// The new value of a price change from its source; the percentage already checked.
double PriceValue(double source, int percent, int digits, int mode);
double FactorValue(double source, int percent, int digits, int mode);
// The typed percentage, or the conversion error "'-' は整数ではありません".
int PercentOf(const QString& text);

class HinRowTools {
  public:
    // Works on the master's cursors and tells its notifier what changed.
    explicit HinRowTools(HinMaster& master);

    // The clipboard gets the rows (and the copied sets' rows); undo stays as it was.
    void Copy(const std::vector<int>& codes);
    // Copy, then the rows go with their set rows; undo can bring them back.
    void Cut(const std::vector<int>& codes);
    // Replays the undo files and leaves their reverse in their place.
    void Undo();

    // The move of the range [start, end] to newCode, checks included. False when refused (the
    // message shown); focus names the edit to focus: 1 start, 2 end, 3 new code.
    bool Move(int start, int end, int newCode, bool renumber, int* focus = nullptr);
    // Empties the ticked fields of the range's items. False when refused.
    bool Clear(int start, int end, const ClearFields& fields, int* focus = nullptr);
    // The clipboard's items to consecutive codes from start. False when refused or cancelled.
    bool Paste(int start, const PasteFields& fields, bool keepGaps);

    void ChangePrices(const std::vector<int>& codes, const PriceChange& change);
    void ChangeFactors(const std::vector<int>& codes, const FactorChange& change);
    // False when refused (a box or a text missing); focus as for Move (1 old, 2 new text).
    bool Replace(const std::vector<int>& codes, const ReplaceChange& change, int* focus = nullptr);

    // The item codes of the last paste or move, for positioning the grid.
    int LastCode() const { return mLastCode; }

  private:
    template <class Work>
    void run(bool writesUndo, Work&& work);
    void writeClipboard(const std::vector<int>& codes, bool cut);
    // Writes target of every listed item as value of its source (an empty source reads 0),
    // journaled for undo.
    void setFromColumn(const std::vector<int>& codes, const QString& source, const QString& target,
                       const std::function<double(double)>& value);

    HinMaster& mMaster;
    TFrmDbm& mDbm;
    int mLastCode = 0;
};

}  // namespace qe::masters
