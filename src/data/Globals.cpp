#include "data/Globals.h"

namespace qe {

// The values an empty settings record gives.
std::uint8_t gSuSyo = 3;
std::uint8_t gTanSyo = 1;
std::uint8_t gSuHa = 1;
std::uint8_t gSouTanSyo = 1;
std::uint8_t gKinHa = 1;
std::uint8_t gGSyori = 1;
std::uint8_t gIniFName = 0;
std::uint8_t gDEdit = 0;
std::uint8_t gKakeKu = 0;
std::uint8_t gTaniPer = 0;

}  // namespace qe
