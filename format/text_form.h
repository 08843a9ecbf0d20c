#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How the text form of a quotation stands for body bytes, both ways. Every byte has
// one form, so that a dump builds back byte for byte:
//   - bytes 7, 8, 9 and 13 act on the screen (bell, backspace, tab, carriage return)
//     and are written as those control characters themselves;
//   - byte 10 ends a line;
//   - byte 0 shows as a blank and is written as the character U+0000;
//   - every other byte is written as the character it shows, by code page 437.
enum class CharacterFate {
  stored,        // byte holds the body byte
  no_form,       // code page 437 has no such character
  acts_as_control,  // its byte (7, 8, 9, 10 or 13) would act on the screen, not show
  bare_control,  // a control character other than U+0000, BEL, BS, TAB and CR
};

struct CharacterConversion {
  CharacterFate fate = CharacterFate::no_form;
  uint8_t byte = 0;
};

CharacterConversion body_byte_for(char32_t character);

// Appends the body bytes of the characters from at on that are stored as they are:
// printable ASCII, and those of two or three bytes that body_byte_for stores. Returns
// where they end: at the text's end, or at a character to be taken on its own (another
// ASCII byte, one the code page lacks, the glyph of a byte that acts on the screen, a
// byte that is no UTF-8).
size_t append_stored_characters(std::string_view text, size_t at, std::string& out);

// The bytes that are their own body byte and their own text form: printable ASCII,
// byte 0, the line feed and the bytes that act on the screen.
extern const std::array<bool, 256> kStandsForItself;

// Appends the text form of body bytes: UTF-8 of each byte's glyph, but for the bytes
// that stand for themselves (printable ASCII, byte 0, the line feed and the bytes that
// act on the screen).
void append_text_form(std::string& out, std::string_view body);

// A form takes at most this many bytes.
inline constexpr size_t kLongestForm = 3;
// The text form of the n body bytes at body, made where they lie, with room there for
// kLongestForm * n bytes: the bytes it takes. A body whose bytes all stand for
// themselves (the usual case) is only looked at.
size_t make_text_form_in_place(char* body, size_t n);
