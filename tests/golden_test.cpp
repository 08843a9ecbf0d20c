// Expectations written out, not drawn by the code under test: a library's bytes as build
// writes them, and the pictures a user sees, cell by cell with their colours, and byte by
// byte where the bytes are the point. A change on purpose is written anew with
// scripts/golden, and shows in review as a diff of tests/golden/.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/library_fixture.h"
#include "tests/support/process.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/temp_dir.h"
#include "tests/support/toolkit_run.h"
#include "tests/support/utf8_text.h"

namespace {

const std::string kGolden = VELTIS_SOURCE_DIR "/tests/golden/";

bool writing_golden() {
  const char* value = std::getenv("VELTIS_WRITE_GOLDEN");
  return value != nullptr && *value != '\0';
}

// Compares what was seen with the golden file, or writes it when asked to.
void expect_golden(const std::string& name, const std::string& seen) {
  const std::string path = kGolden + name;
  if (writing_golden()) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(seen.data(), 1, seen.size(), f);
    std::fclose(f);
    return;
  }
  const std::string expected = TempDir::read_path(path);
  ASSERT_FALSE(expected.empty()) << path << " is missing: scripts/golden writes it";
  EXPECT_EQ(seen, expected) << name << " differs from " << path << " (scripts/golden writes it anew)";
}

// Bytes as text: printable ASCII and line feeds as they are, the rest as \xHH.
std::string escaped(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\n' || (b >= 0x20 && b < 0x7F && b != '\\')) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

// A colour that a picture's legend names: a 24-bit one, or an entry of the 256 past
// the first 16.
struct LegendColour {
  bool indexed;
  int32_t value;
  friend bool operator==(const LegendColour&, const LegendColour&) = default;
};

// A cell's colour as one character: a palette index (0-15) in hex, "." for the
// terminal's own, or for a 24-bit colour or one of the 256 past the first 16 a capital
// letter that the picture's legend gives.
char colour_code(const EmulatedTerminal& t, int column, int row, bool foreground, std::vector<LegendColour>& legend) {
  const int colour = foreground ? t.foreground(column, row) : t.background(column, row);
  if (colour == kDefaultColour) return '.';
  if (colour >= 0 && colour < 16) return "0123456789abcdef"[colour];
  const LegendColour named = colour == kRgbColour ? LegendColour{false, t.rgb(column, row, foreground)}
                                                  : LegendColour{true, colour};
  size_t k = 0;
  while (k < legend.size() && !(legend[k] == named)) ++k;
  if (k == legend.size()) legend.push_back(named);
  return static_cast<char>('A' + k % 26);
}

// The screen, row by row down to the last one that holds anything: the glyphs, then the
// foreground and background of each cell (colour_code), then its attributes where any
// is on (b bold, i italic, u underline, r reverse, s strike, k blink); last, the legend
// of the 24-bit and 256-colour entries where there are any, and the cursor.
std::string cells(const EmulatedTerminal& t) {
  int last = 1;
  for (int r = 1; r <= t.rows(); ++r) {
    for (int c = 1; c <= t.columns(); ++c) {
      if (t.code_point(c, r) > U' ' || t.background(c, r) != kDefaultColour || t.attributes(c, r).any()) last = r;
    }
  }
  std::string out;
  std::vector<LegendColour> legend;
  for (int r = 1; r <= last; ++r) {
    std::string text, fg, bg, attributes;
    bool any = false;
    for (int c = 1; c <= t.columns(); ++c) {
      const uint32_t cp = t.code_point(c, r);
      append_utf8(text, cp == 0 ? U' ' : static_cast<char32_t>(cp));
      fg += colour_code(t, c, r, true, legend);
      bg += colour_code(t, c, r, false, legend);
      const CellAttributes a = t.attributes(c, r);
      std::string here;
      if (a.bold) here += 'b';
      if (a.italic) here += 'i';
      if (a.underline) here += 'u';
      if (a.reverse) here += 'r';
      if (a.strike) here += 's';
      if (a.blink) here += 'k';
      any = any || !here.empty();
      attributes += here.empty() ? "." : here.substr(0, 1);
    }
    out += "row " + std::to_string(r) + "\n  |" + text + "|\n  fg " + fg + "\n  bg " + bg + "\n";
    if (any) out += "  at " + attributes + "\n";
  }
  for (size_t k = 0; k < legend.size(); ++k) {
    char line[24];
    const char letter = static_cast<char>('A' + k % 26);
    const auto value = static_cast<unsigned>(legend[k].value);
    if (legend[k].indexed) {
      std::snprintf(line, sizeof line, "256 %c %u\n", letter, value);
    } else {
      std::snprintf(line, sizeof line, "rgb %c #%06X\n", letter, value);
    }
    out += line;
  }
  out += "cursor " + std::to_string(t.cursor_column()) + "," + std::to_string(t.cursor_row()) + "\n";
  return out;
}

// A library of one quotation, so that the clock cannot choose another.
struct OneQuotation {
  TempDir dir;
  std::string quo = dir.path("one.quo"), idx = dir.path("one.idx");
  OneQuotation() {
    ProcessResult built = toolkit({"build", kGolden + "franklin.txt", quo, idx});
    EXPECT_EQ(built.status, 0) << built.err;
  }
};

TEST(GoldenLibrary, BuildWritesTheseBytes) {
  TempDir dir;
  const std::string quo = dir.path("three.quo"), idx = dir.path("three.idx");
  ProcessResult built = toolkit({"build", kGolden + "three.txt", quo, idx});
  ASSERT_EQ(built.status, 0) << built.err;
  expect_golden("three.quo", TempDir::read_path(quo));
  expect_golden("three.idx", TempDir::read_path(idx));
  EXPECT_EQ(toolkit({"dump", kGolden + "three.quo", kGolden + "three.idx"}).out,
            TempDir::read_path(kGolden + "three.txt"));
}

struct Picture {
  const char* name;
  int columns, rows;
  std::vector<std::string> environment;
  bool numbered;
  bool bytes;  // the bytes sent are the golden file too
};

TEST(GoldenScreens, ThePicturesAUserSees) {
  OneQuotation library;
  const Picture pictures[] = {
      {"80-number", 80, 16, {}, true, true},
      {"80", 80, 16, {}, false, false},
      {"40", 40, 18, {}, false, false},
      {"24", 24, 22, {}, false, false},
      {"10", 10, 40, {}, false, false},
      {"ascii-40", 40, 18, {"LANG=C"}, false, true},
      {"latin1-40", 40, 18, {"LANG=fr_FR.ISO-8859-1"}, false, true},
      {"dumb-40", 40, 18, {"TERM=dumb"}, false, true},
      {"no-color-ascii-40", 40, 18, {"LANG=C", "NO_COLOR=1"}, false, true},
      {"rgb-80-number", 80, 16, {"COLORTERM=truecolor"}, true, true},
      {"rgb-24", 24, 22, {"COLORTERM=24bit"}, false, false},
      // Where COLORTERM comes from the terminal around: plain xterm takes it; GNU screen and
      // dvtm do not (the cube where TERM says 256 colours, else the palette); tmux, whose
      // TERM is screen... too, takes it.
      {"xterm-rgb-40", 40, 18, {"TERM=xterm", "COLORTERM=truecolor"}, false, true},
      {"screen-rgb-80", 80, 16, {"TERM=screen", "COLORTERM=truecolor", "STY=4242.pts-1.host"}, false, true},
      {"dvtm-rgb-40", 40, 18, {"TERM=dvtm-256color", "COLORTERM=truecolor"}, false, true},
      {"tmux-rgb-24", 24, 22, {"TERM=screen-256color", "COLORTERM=truecolor", "TMUX=/tmp/tmux-0/default,1,0"}, false,
       true},
      // A TERM of 256 colours and no COLORTERM, as over ssh: the cube's entries.
      {"256-80-number", 80, 16, {"TERM=xterm-256color"}, true, true},
      {"256-24", 24, 22, {"TERM=xterm-256color"}, false, false},
      {"screen-256-40", 40, 18, {"TERM=screen-256color", "COLORTERM=truecolor", "STY=4242.pts-1.host"}, false, true},
      // dvtm without 256 colours ignores the bright foregrounds: bold instead.
      {"dvtm-40", 40, 18, {"TERM=dvtm", "COLORTERM=truecolor"}, false, true},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    EmulatedTerminal terminal(p.columns, p.rows);
    terminal.feed("$ veltis21\r\n");
    TerminalRunSettings settings;
    settings.environment = p.environment;
    std::vector<std::string> argv{VELTIS_PROGRAM, library.quo, library.idx};
    if (p.numbered) argv.push_back("-N");
    const TerminalRunResult run = terminal.run(argv, settings);
    ASSERT_EQ(run.status, 0);
    expect_golden("screens/" + std::string(p.name) + ".cells", cells(terminal));
    if (p.bytes) expect_golden("screens/" + std::string(p.name) + ".bytes", escaped(run.sent));
  }
}

// Bodies whose bytes act on the screen, or whose lines reach the band's edge, framed on
// 80 columns with their numbers. Each record is made by hand, so that its header may
// say what no build writes.
TEST(GoldenScreens, BodiesThatActOnTheScreen) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  const struct {
    const char* name;
    const char* header;  // 8 bytes of header text; empty for number 1 and the body's length
    std::string body;
  } bodies[] = {
      {"tabs", "", "\tTabbed\ttext\t."},
      {"first-line-past-79", "", std::string(85, 'a') + "bcdef"},
      {"tab-in-column-75", "", std::string(73, 't') + "\tend"},
      {"bell-backspace-return", "", "ring\a back\bX carriage\rCR"},
      {"escape-byte", "", "esc \x1B[31m is no colour"},
      {"ends-with-line-feed", "", "last line\n"},
      {"length-zero", "", ""},
      {"length-negative", "1 -5    ", "never read"},
      {"every-byte", "", every_byte},
  };
  for (const auto& b : bodies) {
    SCOPED_TRACE(b.name);
    TempDir dir;
    std::string header = *b.header != '\0' ? b.header : "1 " + std::to_string(b.body.size());
    header.resize(8, ' ');
    dir.write("lib.quo", record(header, b.body));
    dir.write("lib.idx", offsets({0}));
    EmulatedTerminal terminal(80, 25);
    terminal.feed("$ veltis21\r\n");
    const TerminalRunResult run = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx"), "-N"});
    ASSERT_EQ(run.status, 0);
    expect_golden("screens/body-" + std::string(b.name) + ".cells", cells(terminal));
  }
}

// To a pipe: the plain picture, 80 columns wide, in UTF-8.
TEST(GoldenScreens, ToAPipe) {
  OneQuotation library;
  for (bool numbered : {false, true}) {
    std::vector<std::string> argv{VELTIS_PROGRAM, library.quo, library.idx};
    if (numbered) argv.push_back("-N");
    const ProcessResult run = run_process(argv);
    ASSERT_EQ(run.status, 0);
    expect_golden(numbered ? "screens/pipe-number.txt" : "screens/pipe.txt", run.out);
  }
  const ProcessResult usage = run_process({"/usr/bin/env", "TERM=dumb", VELTIS_PROGRAM});
  EXPECT_EQ(usage.status, 0);
  expect_golden("screens/usage-pipe.txt", usage.out);
}

// The help the toolkit gives, whole and for each command.
TEST(GoldenHelp, WholeAndForEachCommand) {
  expect_golden("help/all.txt", toolkit({"--help"}).out);
  for (const char* command : {"build", "check", "dump", "show", "find", "recover"})
    expect_golden("help/" + std::string(command) + ".txt", toolkit({command, "--help"}).out);
}

}  // namespace
