#include "driver/display_setup.h"

#include <cstdlib>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

#include "screen/plain_text_display.h"
#include "screen/quote_layout.h"
#include "screen/terminal_display.h"
#include "screen/terminal_restore.h"

namespace {

constexpr ScreenSize kFallbackSize{80, 25};

ScreenSize terminal_size(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return kFallbackSize;
  return {ws.ws_col, ws.ws_row};
}

}  // namespace

bool terminal_takes_escapes(const char* term, const char* no_color) {
  if (no_color != nullptr && no_color[0] != '\0') return false;
  return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

std::unique_ptr<Display> choose_display(OutputBuffer& out) {
  if (!isatty(out.fd()) || !terminal_takes_escapes(std::getenv("TERM"), std::getenv("NO_COLOR"))) {
    return std::make_unique<PlainTextDisplay>(out);
  }
  install_terminal_restore_handlers();
  // The picture is made for 80 columns: on a wider terminal the console's window is the
  // 80 columns at the left, so that the band is as wide as its rules.
  return std::make_unique<TerminalDisplay>(out, terminal_size(out.fd()), kBandColumns);
}
