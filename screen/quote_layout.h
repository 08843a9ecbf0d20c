#pragma once

#include <cstdint>
#include <string_view>

// The framed quotation: a band 80 columns wide (or the window's width, if narrower),
// ruled above and below, the text indented by one column on its first row only, a tab
// drawn as 8 spaces wherever it falls.
inline constexpr int kBandColumns = 80;
inline constexpr int kFirstRowIndent = 1;
inline constexpr int kTabSpaces = 8;
inline constexpr uint8_t kRuleGlyph = 0xDC;  // lower half block
inline constexpr uint8_t kBandBackground = 1;  // blue
inline constexpr uint8_t kRuleColour = 3;      // cyan
inline constexpr uint8_t kTextColour = 15;     // white
// The credit ends this many columns before the band's edge: in column 75 of 80.
inline constexpr int kCreditMargin = 5;
inline constexpr std::string_view kCredit = "VELTIS QUOTES, 2.1 by Orbanwick";
inline constexpr std::string_view kNumberLine = "\n quote # %d\n";
