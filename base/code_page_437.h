#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Every byte drawn on the screen shows as its code page 437 character: 0x01-0x1F and
// 0x7F as the PC's pictorial glyphs, 0x80-0xFF by the code page's table. Byte 0 has no
// agreed picture and shows as a space.
char32_t code_page_437_character(uint8_t byte);

// What a terminal shows, by its locale's character set.
enum class TerminalCharset { utf8, latin1, ascii };

// The glyphs of all 256 bytes in one character set: as UTF-8; or one ISO 8859-1 byte
// where the character is there and an ASCII stand-in where not; or an ASCII stand-in.
// Never a byte of 0x80-0x9F unless as part of UTF-8.
struct GlyphForm {
  uint8_t length = 0;
  char bytes[3] = {};
  std::string_view view() const { return {bytes, length}; }
};
const std::array<GlyphForm, 256>& code_page_437_forms(TerminalCharset charset);

// A code page 437 character's UTF-8 form takes at most this many bytes (every one lies
// below U+10000).
inline constexpr int kMostGlyphBytes = 3;

// The full, lower half and upper half blocks, which a terminal without them shows in
// colour as a cell of the glyph's own colour, where it can.
constexpr bool is_solid_block(uint8_t byte) { return byte == 0xDB || byte == 0xDC || byte == 0xDF; }
