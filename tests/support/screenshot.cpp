// Runs a command in the emulated terminal after a shell-like prompt and writes the
// screen it leaves as an SVG picture, cell by cell.
//   veltis_screenshot OUT.svg "COMMAND LINE AS SHOWN" COMMAND [ARGS...]
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/support/utf8_text.h"

namespace {

// At 9 by 18 units a cell, the picture measures 720 by 234.
constexpr int kColumns = 80, kRows = 13;
constexpr double kCellWidth = 9.0, kCellHeight = 18.0;
// The 16 colours as the PC showed them, in the emulator's (ANSI) order.
const char* const kPalette[16] = {"#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa",
                                  "#00aaaa", "#aaaaaa", "#555555", "#ff5555", "#55ff55", "#ffff55",
                                  "#5555ff", "#ff55ff", "#55ffff", "#ffffff"};
const char* const kDefaultBackground = "#1e1e1e";
const char* const kDefaultForeground = "#d0d0d0";

const char* colour(int index, bool foreground) {
  // The negative markers kDefaultColour and kRgbColour land here too, as do palette indexes above
  // 15.
  if (index < 0 || index > 15) return foreground ? kDefaultForeground : kDefaultBackground;
  return kPalette[index];
}

// These three characters would be read as markup inside an SVG text element; other characters are
// written as UTF-8.
std::string escaped(uint32_t c) {
  if (c == '&') return "&amp;";
  if (c == '<') return "&lt;";
  if (c == '>') return "&gt;";
  std::string s;
  append_utf8(s, static_cast<char32_t>(c));
  return s;
}

}  // namespace

// Exits with 2 for missing arguments or an output file that cannot be opened, and with 1 when the
// command is killed, times out or returns a non-zero status.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: veltis_screenshot OUT.svg \"COMMAND LINE AS SHOWN\" COMMAND [ARGS...]\n");
    return 2;
  }
  EmulatedTerminal terminal(kColumns, kRows);
  // argv[2] is only shown, while the command that runs starts at argv[3]. The CR is needed because
  // fed bytes pass through no tty that would turn LF into CR LF.
  terminal.feed(std::string("$ ") + argv[2] + "\r\n");
  std::vector<std::string> command(argv + 3, argv + argc);
  TerminalRunResult run = terminal.run(command);
  terminal.feed("$ ");
  // Checked before the output is opened, so a failed command leaves an existing picture untouched.
  if (!run.exited || run.status != 0) {
    std::fprintf(stderr, "the command did not succeed\n");
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 2;
  std::fprintf(out,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" "
               "font-family=\"DejaVu Sans Mono, monospace\" font-size=\"15\">\n"
               "<rect width=\"100%%\" height=\"100%%\" fill=\"%s\"/>\n",
               kColumns * kCellWidth, kRows * kCellHeight, kDefaultBackground);
  for (int r = 1; r <= kRows; ++r) {
    const double y = (r - 1) * kCellHeight;
    // Backgrounds and rules as one rectangle per run of equal cells.
    for (int c = 1; c <= kColumns;) {
      // end stops one past the run: cells 3 to 7 give end 8, so x is 18 and the width 45. Default
      // cells need no rectangle, as the full-size one already shows their colour.
      const int bg = terminal.background(c, r);
      int end = c;
      while (end <= kColumns && terminal.background(end, r) == bg) ++end;
      if (bg != kDefaultColour)
        std::fprintf(out, "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"%s\"/>\n", (c - 1) * kCellWidth,
                     y, (end - c) * kCellWidth, kCellHeight, colour(bg, false));
      c = end;
    }
    for (int c = 1; c <= kColumns;) {
      // This pass follows the backgrounds because SVG paints later elements over earlier ones; the
      // upper half of the cell keeps its background. Neighbouring blocks merge only when their
      // foregrounds are equal.
      if (terminal.code_point(c, r) != 0x2584) {
        ++c;
        continue;
      }
      const int fg = terminal.foreground(c, r);
      int end = c;
      while (end <= kColumns && terminal.code_point(end, r) == 0x2584 && terminal.foreground(end, r) == fg) ++end;
      // The lower half block, drawn exactly rather than by the font.
      std::fprintf(out, "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"%s\"/>\n", (c - 1) * kCellWidth,
                   y + kCellHeight / 2, (end - c) * kCellWidth, kCellHeight / 2, colour(fg, true));
      c = end;
    }
    for (int c = 1; c <= kColumns; ++c) {
      const uint32_t cp = terminal.code_point(c, r);
      // Empty cells and spaces have nothing to draw, and the half blocks are already there as
      // rectangles.
      if (cp == 0 || cp == ' ' || cp == 0x2584) continue;
      // Each character gets its own x, so the font's advance width cannot shift later columns. The
      // baseline lies 5 units above the cell's bottom edge.
      std::fprintf(out, "<text x=\"%g\" y=\"%g\" fill=\"%s\">%s</text>\n", (c - 1) * kCellWidth, y + kCellHeight - 5,
                   colour(terminal.foreground(c, r), true), escaped(cp).c_str());
    }
  }
  std::fprintf(out, "</svg>\n");
  std::fclose(out);
  return 0;
}
