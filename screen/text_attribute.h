#pragma once

#include <cstdint>

// A screen cell's colour code: bits 0-3 foreground, bits 4-6 background, bit 7 blink,
// with colours numbered as the 16-colour PC text palette (0 black, 1 blue, 2 green,
// 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 their bright forms).
//
// A terminal cannot tell us the colours under its cursor, and its own defaults (the
// user's theme) are none of the 16. So a colour that was never set is marked
// inherited: the code keeps its arithmetic, but the display shows the colour it found.
struct TextAttribute {
  uint8_t code = 0x07;
  bool inherited_foreground = false;
  bool inherited_background = false;

  friend bool operator==(const TextAttribute&, const TextAttribute&) = default;
};

// The colours a display had before the program set any: on a terminal, its own theme.
inline constexpr TextAttribute kDisplayOwnColours{0x07, true, true};

// The foreground and blink bits come from c; the background stays.
TextAttribute with_text_colour(TextAttribute attribute, uint8_t c);
// Bits 0-2 of c become the background; the foreground and blink stay.
TextAttribute with_background(TextAttribute attribute, uint8_t c);

inline int foreground_of(TextAttribute a) { return a.code & 0x0F; }
inline int background_of(TextAttribute a) { return (a.code >> 4) & 0x07; }
inline bool blinks(TextAttribute a) { return (a.code & 0x80) != 0; }
