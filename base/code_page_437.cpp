#include "base/code_page_437.h"

#include <array>

#include "base/utf8.h"

namespace {

constexpr std::array<char32_t, 32> kPictures = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr char32_t character_of(unsigned byte) {
  if (byte < 0x20) return kPictures[byte];
  if (byte == 0x7F) return 0x2302;
  if (byte < 0x80) return byte;
  return kUpperHalf[byte - 0x80];
}


// Every character of the table lies below U+10000, so three bytes suffice.
constexpr GlyphForm encode(char32_t c) {
  char form[4] = {};
  const size_t length = encode_utf8(c, form);
  return {static_cast<uint8_t>(length), {form[0], form[1], form[2]}};
}

// An ASCII character for every glyph, for terminals that show nothing else: the letter
// without its accent, a line or a corner for box drawing, '#' for blocks and shades,
// '=' for the half blocks of which the band's rules are made ('_' is a hairline in most
// fonts).
constexpr char kAsciiPictures[33] = " oo******oo*****><|!PS-|^v><L-^v";
constexpr char kAsciiUpperHalf[129] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 0x80-0x9F
    "aiounNao?--//!<>###|++++++|+++++"  // 0xA0-0xBF
    "++++-++++++++=+++++++++++++#=||="  // 0xC0-0xDF
    "aBGpSsutFOOd8fen=+><()/~o..Vn2# "; // 0xE0-0xFF, the last a no-break space

constexpr char ascii_of(unsigned byte) {
  if (byte < 0x20) return kAsciiPictures[byte];
  if (byte == 0x7F) return '^';
  if (byte < 0x80) return static_cast<char>(byte);
  return kAsciiUpperHalf[byte - 0x80];
}

// ISO 8859-1 where the character is there (U+00A0 to U+00FF), else the ASCII one: never a
// byte of 0x80-0x9F, which an 8-bit terminal takes as a control.
constexpr GlyphForm latin1_of(unsigned byte) {
  const char32_t c = character_of(byte);
  GlyphForm g;
  g.length = 1;
  g.bytes[0] = c >= 0xA0 && c <= 0xFF ? static_cast<char>(c) : ascii_of(byte);
  return g;
}

constexpr std::array<GlyphForm, 256> make_table(TerminalCharset charset) {
  std::array<GlyphForm, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    if (charset == TerminalCharset::utf8) {
      table[b] = encode(character_of(b));
    } else if (charset == TerminalCharset::latin1) {
      table[b] = latin1_of(b);
    } else {
      table[b] = {1, {ascii_of(b)}};
    }
  }
  return table;
}

constexpr std::array<GlyphForm, 256> kUtf8 = make_table(TerminalCharset::utf8);
constexpr std::array<GlyphForm, 256> kLatin1 = make_table(TerminalCharset::latin1);
constexpr std::array<GlyphForm, 256> kAscii = make_table(TerminalCharset::ascii);

}  // namespace

char32_t code_page_437_character(uint8_t byte) { return character_of(byte); }

const std::array<GlyphForm, 256>& code_page_437_forms(TerminalCharset charset) {
  return charset == TerminalCharset::utf8 ? kUtf8 : charset == TerminalCharset::latin1 ? kLatin1 : kAscii;
}
