// The conversion of the open estimate into an older or sibling format: the ten kinds, the
// writer a file name gets; the dialog "見積書変換" is in formatsui/conv1Dlg.h.
#pragma once
#include <QString>
#include <array>

namespace qe {
class IEstimateContext;
}

namespace qe::formats {

struct ConversionKind {
    QString caption;  // the radio item
    QString filter;   // "TivrelV8 (*.tq8)|*.tq8"
    QString extension;
};
const std::array<ConversionKind, 10>& ConversionKinds();

// The restriction code of an estimate whose construction items reach 200 or more: only the
// first two kinds remain.
constexpr int kOnlyV8V7 = 6;
bool ConversionKindAllowed(int kind, int myVerNo);

// Writes the estimate of window as fileName, in the kind its extension names (compared without
// regard to case). An extension of no kind, or of a kind myVerNo does not allow, is refused
// with a warning and nothing is written: false.
bool ConvertEstimate(const QString& fileName, int myVerNo, IEstimateContext& window);

// name with its extension replaced by ext (appended when it has none; ext alone when empty).
QString WithExtension(const QString& name, const QString& ext);

}  // namespace qe::formats
