// A whole run over any index and quote bytes, with the clock taken from the input:
// the record is chosen and checked, then drawn into the memory grid and through the
// terminal display. Nothing may crash, read past what was checked, or leave the window.
#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "driver/quote_run.h"
#include "fuzz/memory_file.h"
#include "tests/support/memory_display.h"
#include "screen/quote_screen.h"
#include "screen/terminal_display.h"
#include "screen/text_console.h"

namespace {

class InputClocks final : public Clocks {
 public:
  int32_t seconds = 0;
  int32_t ticks = 0;
  int32_t calendar_seconds() override { return seconds; }
  int32_t ticks_since_midnight() override { return ticks; }
};

// Input: 2 bytes of index length, 4 of calendar seconds, 3 of ticks, the index, the quote file.
constexpr size_t kPrefix = 9;

bool draw(MemoryFile& quote_file, MemoryFile& index_file, InputClocks& clocks, Display& display) {
  LibraryFile quote, index;
  if (open_library_file(quote_file.path(), quote) != 0) std::abort();
  if (open_library_file(index_file.path(), index) != 0) std::abort();
  uint8_t buffer[4096];
  QuoteLibrary library(quote, index, buffer);
  QuotePicker picker(clocks);
  const LibraryEntry choice = choose_quote(library, picker);
  bool whole = true;
  if (choice.sound()) {
    TextConsole console(display);
    whole = QuoteScreen(console).show(choice.header, library.body(), choice.header.number % 2 == 0);
  }
  return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile quote_file("quote"), index_file("index");
  static int null_fd = open("/dev/null", O_WRONLY);
  if (size < kPrefix) return 0;
  const size_t index_size = std::min<size_t>(size_t{data[0]} | size_t{data[1]} << 8, size - kPrefix);
  InputClocks clocks;
  clocks.seconds = static_cast<int32_t>(uint32_t{data[2]} | uint32_t{data[3]} << 8 | uint32_t{data[4]} << 16 | uint32_t{data[5]} << 24);
  clocks.ticks = data[6] | data[7] << 8 | data[8] << 16;
  index_file.hold(data + kPrefix, index_size);
  quote_file.hold(data + kPrefix + index_size, size - kPrefix - index_size);

  // Every width a narrow band takes, and the full band.
  const int columns = 1 + data[8] % 80;
  MemoryDisplay memory({columns, 25}, {1, 1 + data[6] % 25}, kDisplayOwnColours);
  // The files do not change between check and body, so the body is always whole.
  if (!draw(quote_file, index_file, clocks, memory)) std::abort();
  const CellPosition end = memory.cursor();
  if (end.column < 1 || end.column > columns || end.row < 1 || end.row > 25) std::abort();

  OutputBuffer out(null_fd);
  constexpr TerminalColours kColours[] = {TerminalColours::palette, TerminalColours::palette_bright_as_bold,
                                          TerminalColours::cube, TerminalColours::rgb};
  const TerminalColours colours = kColours[(data[6] >> 6) & 3];
  TerminalDisplay terminal(out, {2 + data[7] % 118, 1 + data[8] % 30}, 80, TerminalCharset::utf8, colours);
  draw(quote_file, index_file, clocks, terminal);
  terminal.flush();
  out.flush();
  return 0;
}
