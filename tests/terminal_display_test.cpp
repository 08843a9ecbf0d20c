#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "driver/display_setup.h"
#include "base/code_page_437.h"
#include "screen/terminal_display.h"
#include "screen/text_console.h"
#include "tests/support/console_script.h"
#include "tests/support/pipe_capture.h"

namespace {

const std::string kRowOfSpaces(80, ' ');

struct BytesCase {
  const char* name;
  int columns;  // of the terminal; the window is at most 80
  std::vector<std::string> script;
  std::string bytes;
};

// The bytes themselves, which an emulator's cells cannot show: motion is relative,
// attributes are sent only when they change, the first of them after resetting what the
// shell left on, the colours found are drawn in without a word, rows are painted with
// spaces and never erased, a scrolled-in row is painted once, and the end resets the
// colours.
TEST(TerminalDisplay, SendsRelativeMotionAndOnlyWhatChanges) {
  const BytesCase cases[] = {
      {"glyphs_go_where_the_cursor_stands", 80, {"t=ab", "b=13", "t=c"}, "ab\rc"},
      {"pen_changes_only",
       80,
       {"b=13", "t=a", "bg=1", "t=b", "fg=11", "t=c", "fg=139", "t=d"},
       "\ra\033[0;44mb\033[96mc\033[5md\033[0m"},
      {"moves_right_left_and_up",
       80,
       {"b=13", "mv=5,25", "t=x", "b=8", "b=8", "t=y", "mv=5,23", "t=z"},
       "\r\033[4Cx\033[2Dy\033[2Az"},
      {"a_row_is_painted_with_spaces",
       80,
       {"b=13", "bg=1", "eol", "t=x"},
       "\r\033[0;44m" + kRowOfSpaces + "\rx\033[0m"},
      {"a_line_feed_moves_down_with_ind", 80, {"b=13", "t=a", "b=10", "t=b"}, "\ra\033Db"},
      {"scrolled_in_row_painted_once",
       80,
       {"b=13", "bg=4", "x=0D0A", "eol"},
       "\r\033D\033[0;41m" + kRowOfSpaces + "\r\033[0m"},
      {"scrolled_in_row_painted_before_drawing",
       100,
       {"b=13", "bg=4", "x=0A", "t=y"},
       "\r\033D\033[0;41m" + kRowOfSpaces + "\ry\033[0m"},
      {"last_column_then_carriage_return",
       80,
       {"b=13", "wrap=0", "t=" + std::string(80, 'w') + "v"},
       "\r" + std::string(80, 'w') + "\rv"},
      {"line_feed_after_the_last_column",
       80,
       {"b=13", "wrap=0", "t=" + std::string(80, 'w'), "x=0D0A", "t=v"},
       "\r" + std::string(80, 'w') + "\r\033Dv"},
      {"nothing_drawn_sends_nothing", 80, {}, ""},
  };
  for (const BytesCase& c : cases) {
    PipeCapture pipe;
    OutputBuffer out(pipe.write_end());
    TerminalDisplay display(out, {c.columns, 25}, 80);
    TextConsole console(display);
    std::string error;
    ASSERT_TRUE(play_console_script(console, c.script, error)) << c.name << ": " << error;
    display.flush();
    out.flush();
    EXPECT_EQ(pipe.drain(), c.bytes) << c.name;
  }
}

}  // namespace

namespace {

TEST(TerminalCharset, FollowsTheLocale) {
  struct Case {
    const char *lc_all, *lc_ctype, *lang;
    TerminalCharset charset;
  } cases[] = {
      {nullptr, nullptr, nullptr, TerminalCharset::utf8},
      {nullptr, nullptr, "en_US.UTF-8", TerminalCharset::utf8},
      {nullptr, nullptr, "de_DE.utf8", TerminalCharset::utf8},
      {nullptr, nullptr, "C.UTF-8", TerminalCharset::utf8},
      {nullptr, nullptr, "C", TerminalCharset::ascii},
      {nullptr, nullptr, "POSIX", TerminalCharset::ascii},
      {nullptr, nullptr, "en_US", TerminalCharset::ascii},
      {nullptr, nullptr, "fr_FR.ISO-8859-1", TerminalCharset::latin1},
      {nullptr, nullptr, "fr_FR.iso88591@euro", TerminalCharset::latin1},
      {nullptr, nullptr, "fr_FR.ISO-8859-15", TerminalCharset::ascii},
      {nullptr, nullptr, "ja_JP.eucJP", TerminalCharset::ascii},
      {"C", nullptr, "en_US.UTF-8", TerminalCharset::ascii},                 // LC_ALL first
      {nullptr, "en_US.ISO-8859-1", "en_US.UTF-8", TerminalCharset::latin1},  // then LC_CTYPE
      {"", "", "en_US.UTF-8", TerminalCharset::utf8},                        // empty is unset
  };
  for (const Case& c : cases) {
    EXPECT_EQ(charset_for_locale(c.lc_all, c.lc_ctype, c.lang), c.charset)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

// An 8-bit terminal takes 0x80-0x9F as controls: no glyph may hold one there.
TEST(TerminalCharset, StandInsNeverHoldEightBitControls) {
  for (int b = 0; b < 256; ++b) {
    const std::string_view ascii = code_page_437_forms(TerminalCharset::ascii)[static_cast<uint8_t>(b)].view();
    ASSERT_EQ(ascii.size(), 1u) << b;
    EXPECT_TRUE(ascii[0] >= 0x20 && ascii[0] < 0x7F) << b;
    const std::string_view latin1 = code_page_437_forms(TerminalCharset::latin1)[static_cast<uint8_t>(b)].view();
    ASSERT_EQ(latin1.size(), 1u) << b;
    const auto byte = static_cast<uint8_t>(latin1[0]);
    EXPECT_TRUE((byte >= 0x20 && byte < 0x7F) || byte >= 0xA0) << b;
  }
  struct Case {
    uint8_t glyph;
    char ascii, latin1;
  } cases[] = {{0x82, 'e', '\xE9'}, {0x9B, 'c', '\xA2'}, {0xDC, '=', '='}, {0xC4, '-', '-'},
               {0xB3, '|', '|'},    {0xE1, 'B', '\xDF'}, {0x01, 'o', 'o'}, {'A', 'A', 'A'}};
  for (const Case& c : cases) {
    EXPECT_EQ(code_page_437_forms(TerminalCharset::ascii)[c.glyph].view(), std::string(1, c.ascii)) << int(c.glyph);
    EXPECT_EQ(code_page_437_forms(TerminalCharset::latin1)[c.glyph].view(), std::string(1, c.latin1)) << int(c.glyph);
  }
}

}  // namespace

namespace {

// Every write that reaches the terminal ends with the colours reset, and the next one
// sets them again before it draws: a process killed between two writes leaves the
// terminal in its own colours. A socket of packets keeps each write apart.
TEST(TerminalDisplay, EveryWriteEndsWithTheColoursReset) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  {
    OutputBuffer out(fds[1]);
    TerminalDisplay display(out, {80, 25}, 80);
    TextConsole console(display);
    console.put_byte('\r');
    console.set_background(1);
    console.set_text_colour(15);
    for (int row = 0; row < 300; ++row) console.write_text(std::string(80, 'x') + "\r\n");
    display.flush();
    out.flush();
  }
  close(fds[1]);
  std::vector<std::string> writes;
  for (;;) {
    std::string packet(1 << 17, '\0');
    const ssize_t n = read(fds[0], packet.data(), packet.size());
    if (n <= 0) break;
    packet.resize(static_cast<size_t>(n));
    writes.push_back(packet);
  }
  close(fds[0]);
  ASSERT_GE(writes.size(), 2u) << "the drawing should take more than one write";
  for (size_t i = 0; i < writes.size(); ++i) {
    const std::string& w = writes[i];
    EXPECT_EQ(w.substr(w.size() - 4), "\033[0m") << "write " << i;
    const size_t first_glyph = w.find('x');
    ASSERT_NE(first_glyph, std::string::npos) << "write " << i;
    EXPECT_NE(w.substr(0, first_glyph).find("44m"), std::string::npos) << "write " << i << " draws before its colours";
  }
}

}  // namespace
