// Process-wide one-byte settings taken from the settings record (see DrvSettings.h). Loaded
// when the main window is created and reloaded when the settings dialog is confirmed.
#pragma once
#include <cstdint>

namespace qe {

extern std::uint8_t gSuSyo;      // quantity decimals
extern std::uint8_t gTanSyo;     // unit-price decimals
extern std::uint8_t gSuHa;       // quantity rounding mode
extern std::uint8_t gSouTanSyo;  // decimals of the tax-inclusive unit price
extern std::uint8_t gKinHa;      // amount rounding mode
extern std::uint8_t gGSyori;     // cost rule: 1 cost quantity x cost, 2 quantity x cost
extern std::uint8_t gIniFName;   // default save-file name rule
extern std::uint8_t gDEdit;      // 1: table-form line input
extern std::uint8_t gKakeKu;     // chosen labour factor, 0 = ask every time
extern std::uint8_t gTaniPer;    // 1: "%" lines divide their amounts by 100

}  // namespace qe
