#pragma once

#include <cstdint>
#include <string_view>

// Every byte drawn on the screen shows as its code page 437 character: 0x01-0x1F and
// 0x7F as the PC's pictorial glyphs, 0x80-0xFF by the code page's table. Byte 0 has no
// agreed picture and shows as a space.
char32_t code_page_437_character(uint8_t byte);

// The glyph of byte as UTF-8: one to three bytes, never a control code.
std::string_view code_page_437_utf8(uint8_t byte);
