#include "data/EstimateKeys.h"

#include "platform/Msg.h"

namespace qe {

namespace {
// The byte length of the alpha field fMisNo; keys are ASCII.
constexpr qsizetype kKeyBytes = 12;
}  // namespace

QString EstimateKeys::Open(const QString& stem) {
    for (int i = 0;; ++i) {
        const QString key = i == 0 ? stem : stem + u'_' + QString::number(i);
        if (key.size() > kKeyBytes)
            throw AppError(u"見積のキー \"%1\" が 12 文字を超えます。"_s.arg(key));
        if (OpenAs(key)) return key;
    }
}

bool EstimateKeys::OpenAs(const QString& key) {
    return mOpen.insert(key).second;
}

void EstimateKeys::Close(const QString& key) {
    mOpen.erase(key);
}

}  // namespace qe
