// The keys (fMisNo) of the estimates that are, or are on their way to be, estimate windows: a
// new or opened estimate, a trial copy, an import. The work tables also hold rows under other
// keys (the estimate list's reads, print copies); only an open key gets what a window shows with
// its estimate, such as the line grid's layout a file carries. The data module allocates a key
// and the window takes its name from it.
#pragma once
#include <QString>
#include <set>

namespace qe {

class EstimateKeys {
  public:
    // Opens the first free key of stem, stem_1, stem_2 ...; AppError when none fits the key
    // field of 12 bytes.
    QString Open(const QString& stem);
    // Opens key as it is (the fixed key of a trial copy or an import); false when it was open.
    bool OpenAs(const QString& key);
    void Close(const QString& key);
    bool IsOpen(const QString& key) const { return mOpen.contains(key); }

  private:
    std::set<QString> mOpen;
};

// Holds key open for a scope: a key that was open before stays open after it.
class EstimateKeyScope {
  public:
    EstimateKeyScope(EstimateKeys& keys, const QString& key)
        : mKeys(keys), mKey(key), mOpened(keys.OpenAs(key)) {}
    ~EstimateKeyScope() {
        if (mOpened) mKeys.Close(mKey);
    }
    EstimateKeyScope(const EstimateKeyScope&) = delete;
    EstimateKeyScope& operator=(const EstimateKeyScope&) = delete;

  private:
    EstimateKeys& mKeys;
    QString mKey;
    bool mOpened;
};

}  // namespace qe
