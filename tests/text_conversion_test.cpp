// Texts turned into the bodies to store, given whole or in pieces cut anywhere.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/code_page_437.h"
#include "base/utf8.h"
#include "format/text_form.h"
#include "layout/column_step.h"
#include "tools/convert/library_build.h"
#include "tools/convert/plain_byte_marks.h"
#include "tools/convert/text_decoding.h"

namespace {

using namespace std::literals;

struct Converted {
  std::vector<std::string> bodies;  // in number order
  std::vector<ProblemKind> problems;
  int empty = 0;
};

// The text given in pieces of at most piece bytes.
Converted convert_in_pieces(std::string_view text, const BuildOptions& options, size_t piece) {
  QuotationConverter converter(options);
  for (size_t at = 0; at < text.size(); at += piece) converter.add_piece(0, text.substr(at, piece));
  converter.end_text();
  const BuildResult result = converter.finish();
  Converted out;
  for (const StoredQuotation& q : result.stored) {
    std::string body(static_cast<size_t>(q.length), '\0');
    EXPECT_TRUE(result.bodies.read(q.place, std::span<char>(body)));
    out.bodies.push_back(body);
  }
  for (const BuildProblem& p : result.problems.listed()) out.problems.push_back(p.kind);
  out.empty = result.empty;
  return out;
}

std::string repeat(char c, size_t n) { return std::string(n, c); }

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

struct ConversionCase {
  const char* what;
  std::string text;
  bool expand_tabs;
  std::vector<std::string> bodies;
  std::vector<ProblemKind> problems;
};

// Lines as they reach the band's edge: a first row has 79 columns after its indent, the
// others 80; a tab kept as it is takes 8.
std::vector<ConversionCase> edge_cases() {
  const std::string a79 = repeat('a', 79), b80 = repeat('b', 80);
  return {
      {"first row of 79, then rows of 80", cat({a79, "\n", b80, "\n", b80, "\n%\n"}), false,
       {cat({a79, "\n", b80, "\n", b80})}, {}},
      {"first row of 80", cat({repeat('a', 80), "\n%\n"}), false, {}, {ProblemKind::too_wide}},
      {"later row of 81", cat({"a\n", repeat('b', 81), "\n%\n"}), false, {}, {ProblemKind::too_wide}},
      {"tab kept: 8 + 72 columns as a later row", cat({"a\n\t", repeat('c', 72), "\n%\n"}), false,
       {cat({"a\n\t", repeat('c', 72)})}, {}},
      {"tab kept: 8 + 72 columns as a first row", cat({"\t", repeat('c', 72), "\n%\n"}), false, {},
       {ProblemKind::too_wide}},
      {"tabs laid out at stops, first row drawn from column 2", "a\tb\n\tc\n%\n", true, {"a      b\n        c"}, {}},
      {"a row after a laid-out one has 80 columns", cat({"\tx\n", b80, "\n%\n"}), true, {cat({"       x\n", b80})}, {}},
      {"only \"%\" separates", "%%\n %\n% \n%\nnext\n%\n", false, {"%%\n %\n% ", "next"}, {}},
      {"blank lines are rows; one alone is a body", "\n\nx\n\n%\n\n%\n", false, {"\n\nx\n", ""}, {}},
      {"CR LF and a last line without its end", "one\r\ntwo\r\n%\r\nthree", false, {"one\ntwo", "three"}, {}},
      {"a byte that is not printable ASCII", cat({"caf\xC3\xA9 au lait\n", b80, "\n%\n"}), false,
       {cat({"caf\x82 au lait\n", b80})}, {}},
  };
}

TEST(TextConversion, LinesAtTheEdgeWholeOrInPieces) {
  for (const ConversionCase& c : edge_cases()) {
    BuildOptions options;
    options.expand_tabs = c.expand_tabs;
    for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{63}, size_t{64}, size_t{65}, c.text.size()}) {
      const Converted got = convert_in_pieces(c.text, options, piece);
      EXPECT_EQ(got.problems, c.problems) << c.what << ", pieces of " << piece;
      if (c.problems.empty()) {
        EXPECT_EQ(got.bodies, c.bodies) << c.what << ", pieces of " << piece;
      }
    }
  }
}

// Runs of plain lines are taken 64 bytes at a time: a "%" line, an empty quotation and a
// line too wide must be found at every place of such a step, and past its end.
TEST(TextConversion, SeparatorsAtEveryPlaceOfAStep) {
  std::string text;
  std::vector<std::string> bodies;
  for (size_t n = 0; n <= 140; ++n) {
    std::string body = "q";
    body.append(std::to_string(n)).append("\n").append(repeat('x', n % 81));
    if (n % 5 == 0) body.append("\n").append(repeat('y', 80));
    text.append(body).append("\n%\n");
    bodies.push_back(body);
    if (n % 7 == 0) text += "%\n";  // an empty quotation, left out
  }
  for (size_t piece : {size_t{64}, size_t{100}, size_t{4096}, text.size()}) {
    const Converted got = convert_in_pieces(text, BuildOptions{}, piece);
    EXPECT_TRUE(got.problems.empty()) << "pieces of " << piece;
    EXPECT_EQ(got.bodies, bodies) << "pieces of " << piece;
    EXPECT_EQ(got.empty, 21) << "pieces of " << piece;
  }
  for (size_t at = 0; at < 64; ++at) {
    const std::string wide = cat({repeat('p', at), "\n", repeat('w', 81), "\n%\n"});
    EXPECT_EQ(convert_in_pieces(wide, BuildOptions{}, wide.size()).problems,
              std::vector<ProblemKind>{ProblemKind::too_wide})
        << "after " << at << " bytes";
  }
}

// Each byte value at each place of texts shorter and longer than a step of 64, through
// both ways of marking: only a byte outside 0x20 to 0x7E is marked, at its own place.
TEST(PlainByteMarks, EveryByteAtEveryPlace) {
  for (size_t n : {size_t{1}, size_t{31}, size_t{64}, size_t{65}, size_t{100}, size_t{128}}) {
    std::string text(n, 'a');
    std::vector<uint64_t> marks((n + 63) / 64), by_16(marks.size());
    for (int b = 0; b < 256; ++b) {
      const bool printable = b >= 0x20 && b <= 0x7E;
      for (size_t at = 0; at < n; ++at) {
        text[at] = static_cast<char>(b);
        std::vector<uint64_t> expected(marks.size(), 0);
        if (!printable) expected[at / 64] = uint64_t{1} << (at % 64);
        mark_not_printable(text.data(), n, marks.data());
        mark_not_printable_by_16(text.data(), n, by_16.data());
        ASSERT_EQ(marks, expected) << "byte " << b << " at " << at << " of " << n;
        ASSERT_EQ(by_16, expected) << "byte " << b << " at " << at << " of " << n;
        text[at] = 'a';
      }
    }
  }
}

}  // namespace

// A body's text form is made 16 bytes at a time where the machine can, and a byte at a
// time by the conversion's own table elsewhere: every byte gets the same form both ways,
// alone and among printable ones.
TEST(TextForm, EveryByteTheSameInRunsAndAlone) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    std::string alone;
    append_text_form(alone, one);
    std::string run, expected;
    append_text_form(run, std::string(20, static_cast<char>(b)));
    for (int k = 0; k < 20; ++k) expected += alone;
    EXPECT_EQ(run, expected) << "byte " << b;
    std::string among;
    append_text_form(among, "abcdefghij" + one + "klmnopqrstuvw");
    EXPECT_EQ(among, "abcdefghij" + alone + "klmnopqrstuvw") << "byte " << b;
  }
}

// The characters the fast step takes are stored as the code page's table says (each of
// its 256 characters is found again as its own byte), at every place of a line, alone or
// in a run; a byte sequence that is no UTF-8, too long a form or a surrogate is left to
// the careful path; and every character below U+10000 that the step takes is one that
// body_byte_for stores, as that byte.
TEST(TextForm, StoredCharactersTakenFast) {
  for (int b = 1; b < 256; ++b) {
    const char32_t c = code_page_437_character(static_cast<uint8_t>(b));
    const CharacterConversion conversion = body_byte_for(c);
    if (acts_on_screen(static_cast<uint8_t>(b))) {
      EXPECT_EQ(conversion.fate, CharacterFate::acts_as_control) << b;
      continue;
    }
    if (b >= 0x20 && b < 0x7F) continue;  // ASCII, which stands for itself
    EXPECT_EQ(conversion.fate, CharacterFate::stored) << b;
    EXPECT_EQ(conversion.byte, b) << b;
  }
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    char utf8[4];
    const std::string one(utf8, encode_utf8(c, utf8));
    const CharacterConversion conversion = body_byte_for(c);
    for (const std::string& line : {one, "ab" + one, one + one + one + "z", "x" + one + "y"}) {
      std::string out = "kept";
      const size_t end = append_stored_characters(line, 0, out);
      const size_t before = line.find(one);
      if (end <= before) continue;  // declined: the careful path takes it
      ASSERT_EQ(conversion.fate, CharacterFate::stored) << std::hex << static_cast<uint32_t>(c);
      EXPECT_EQ(out.substr(4, before + 1), line.substr(0, before) + static_cast<char>(conversion.byte))
          << std::hex << static_cast<uint32_t>(c);
    }
  }
  for (const std::string bad : {"\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE2\x28\xA1", "\xE2\x94", "\xC3",
                                "\xC3\x28", "\xED\xA0\x80", "\x80", "\xE2\x94\x80\xE2"}) {
    std::string out;
    const size_t end = append_stored_characters("a" + bad, 0, out);
    const size_t whole = bad == "\xE2\x94\x80\xE2" ? 4 : 1;  // a box line (U+2500), then a cut lead
    EXPECT_EQ(end, whole) << bad.size();
  }
}

// A text in pieces cut anywhere is judged as the whole: a character that a cut splits
// is carried over, and one that the end cuts is no UTF-8.
TEST(Utf8Check, PiecesCutAnywhere) {
  const std::string text = "a\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 z";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    for (size_t second = cut; second <= text.size(); ++second) {
      Utf8Check check;
      EXPECT_TRUE(check.add(std::string_view(text).substr(0, cut)));
      EXPECT_TRUE(check.add(std::string_view(text).substr(cut, second - cut)));
      EXPECT_TRUE(check.add(std::string_view(text).substr(second)));
      EXPECT_TRUE(check.finish()) << cut << ", " << second;
    }
  }
  const struct {
    std::string piece;
    bool added, whole;
  } cases[] = {
      {"\xE9t\xE9", false, false},      // ISO 8859-1
      {"\xC0\xAF", false, false},        // an overlong form
      {"\xED\xA0\x80", false, false},    // a surrogate
      {"\xF4\x90\x80\x80", false, false},  // past U+10FFFF
      {"ab\xE2\x80", true, false},       // cut by the end
      {"\x80", false, false},            // a stray continuation byte
  };
  for (const auto& c : cases) {
    Utf8Check check;
    EXPECT_EQ(check.add(c.piece), c.added) << c.piece;
    EXPECT_EQ(check.finish(), c.whole) << c.piece;
  }
}

namespace {

// A text as iconv(3) turns it into UTF-8 in one call, a byte the set does not define
// passed on as it is.
std::string whole_by_iconv(const std::string& charset, std::string text) {
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << charset;
  std::string out;
  char* in = text.data();
  size_t in_left = text.size();
  while (in_left > 0) {
    char buffer[4096];
    char* to = buffer;
    size_t out_left = sizeof buffer;
    const size_t done = iconv(cd, &in, &in_left, &to, &out_left);
    out.append(buffer, static_cast<size_t>(to - buffer));
    if (done == static_cast<size_t>(-1) && errno == EILSEQ) {
      out += *in++;
      --in_left;
    } else if (done == static_cast<size_t>(-1) && errno == EINVAL) {
      out.append(in, in_left);
      break;
    }
  }
  char buffer[64];
  char* to = buffer;
  size_t out_left = sizeof buffer;
  iconv(cd, nullptr, nullptr, &to, &out_left);
  out.append(buffer, static_cast<size_t>(to - buffer));
  iconv_close(cd);
  return out;
}

}  // namespace

// Sets of one byte a character are read by a table learnt from iconv; sets of more, or
// with a state (CP1255 holds a letter for the marks after it), by iconv itself. Either
// way, a text given in pieces of 7 bytes reads as iconv reads it whole: every byte,
// each after a letter and after a mark.
TEST(TextDecoding, EveryByteAsIconvReadsTheWholeText) {
  std::string text;
  for (int b = 0; b < 256; ++b) text += std::string("a") + static_cast<char>(b) + "\xE0\xCC";
  for (const char* charset : {"ISO-8859-1", "ISO-8859-7", "ISO-8859-15", "CP1251", "CP1252", "CP1255", "CP1258",
                              "KOI8-R", "IBM437", "IBM850", "MACINTOSH", "TCVN5712-1", "EUC-JP", "SHIFT_JIS"}) {
    TextDecoding decoding(charset);
    ASSERT_TRUE(decoding.usable()) << charset;
    std::string read;
    for (size_t at = 0; at < text.size(); at += 7) read += decoding.decode(std::string_view(text).substr(at, 7));
    read += decoding.finish();
    const std::string whole = whole_by_iconv(charset, text);
    const auto differ = std::mismatch(read.begin(), read.end(), whole.begin(), whole.end());
    EXPECT_TRUE(read == whole) << charset << ": " << read.size() << " bytes read, " << whole.size()
                               << " by iconv; they part at byte " << differ.first - read.begin();
  }
}
