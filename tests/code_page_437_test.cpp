#include <string>

#include <gtest/gtest.h>

#include "base/code_page_437.h"

namespace {

TEST(CodePage437, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t character;
    const char* utf8;
  } cases[] = {
      {0x00, U' ', " "},           {0x01, U'\u263A', "\xE2\x98\xBA"}, {0x07, U'\u2022', "\xE2\x80\xA2"},
      {0x0A, U'\u25D9', "\xE2\x97\x99"}, {0x1B, U'\u2190', "\xE2\x86\x90"}, {'A', U'A', "A"},
      {0x7F, U'\u2302', "\xE2\x8C\x82"}, {0x80, U'\u00C7', "\xC3\x87"},     {0x9E, U'\u20A7', "\xE2\x82\xA7"},
      {0xDC, U'\u2584', "\xE2\x96\x84"}, {0xDB, U'\u2588', "\xE2\x96\x88"}, {0xE1, U'\u00DF', "\xC3\x9F"},
      {0xFF, U'\u00A0', "\xC2\xA0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(code_page_437_character(c.byte)), static_cast<uint32_t>(c.character)) << int(c.byte);
    EXPECT_EQ(code_page_437_forms(TerminalCharset::utf8)[c.byte].view(), c.utf8) << int(c.byte);
  }
}

// No byte may reach a terminal as a control: every glyph is printable UTF-8, and no two
// bytes share a character (the library toolkit maps characters back to bytes).
TEST(CodePage437, EveryGlyphIsPrintableAndDistinct) {
  std::u32string seen;
  for (int b = 0; b < 256; ++b) {
    std::string_view g = code_page_437_forms(TerminalCharset::utf8)[static_cast<uint8_t>(b)].view();
    ASSERT_FALSE(g.empty());
    unsigned lead = static_cast<unsigned char>(g[0]);
    EXPECT_TRUE(lead >= 0x20 && lead != 0x7F) << b;
    char32_t c = code_page_437_character(static_cast<uint8_t>(b));
    EXPECT_FALSE(c >= 0x80 && c < 0xA0) << b;  // C1 controls
    if (b != 0) {
      EXPECT_EQ(seen.find(c), std::u32string::npos) << b;
      seen += c;
    }
  }
}

}  // namespace
