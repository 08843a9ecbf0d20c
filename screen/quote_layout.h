#pragma once

#include <cstdint>
#include <string_view>

#include "layout/band.h"

#ifndef VELTIS_VERSION
#error "VELTIS_VERSION names the release (the project's version in CMakeLists.txt)"
#endif

// The framed quotation: the band (layout/band.h), ruled above and below, in these
// colours and glyphs.
inline constexpr uint8_t kRuleGlyph = 0xDC;  // lower half block
inline constexpr uint8_t kBandBackground = 1;  // blue
inline constexpr uint8_t kRuleColour = 3;      // cyan
inline constexpr uint8_t kTextColour = 15;     // white
inline constexpr std::string_view kCredit = "VELTIS QUOTES, " VELTIS_VERSION " by Orbanwick";
// The credit ends this many columns before the band's edge: in column 75 of 80.
inline constexpr int kCreditMargin = 5;
inline constexpr std::string_view kNumberLine = "\n quote # %d\n";
