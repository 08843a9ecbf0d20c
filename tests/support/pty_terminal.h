#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/pty_process.h"

struct VTerm;
struct VTermScreen;

// Colour of a cell: a palette index 0-15, or kDefaultColour for the terminal's own.
constexpr int kDefaultColour = -1;
constexpr int kRgbColour = -2;

// The attributes of a cell other than its colours.
struct CellAttributes {
  bool bold = false, italic = false, underline = false, reverse = false, strike = false, blink = false;
  bool any() const { return bold || italic || underline || reverse || strike || blink; }
};

// A libvterm emulator: the screen on which a program run by run_on_pseudo_terminal is
// shown, answering its queries as a terminal would.
class EmulatedTerminal {
 public:
  EmulatedTerminal(int columns, int rows);
  ~EmulatedTerminal();
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  // Bytes shown by the emulator directly, to prepare the screen before a run.
  void feed(const std::string& bytes);
  void place_cursor(int column, int row);

  TerminalRunResult run(const std::vector<std::string>& argv,
                        const TerminalRunSettings& settings = {});

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // 1-based, as the program counts.
  uint32_t code_point(int column, int row) const;
  // A palette index, kDefaultColour, or kRgbColour for a 24-bit one, which rgb gives.
  int foreground(int column, int row) const;
  int background(int column, int row) const;
  int32_t rgb(int column, int row, bool foreground) const;  // 0xRRGGBB, or -1
  bool blink(int column, int row) const;
  CellAttributes attributes(int column, int row) const;
  // A row as UTF-8, blanks as spaces, trailing spaces trimmed.
  std::string row_text(int row) const;
  int cursor_column() const;
  int cursor_row() const;
  int bells() const { return bells_; }

 private:
  static int on_bell(void* user);
  static void on_output(const char* bytes, size_t length, void* user);

  int columns_;
  int rows_;
  VTerm* vt_;
  VTermScreen* screen_;
  int bells_ = 0;
  bool answering_ = true;
  int master_fd_ = -1;
};
