#include "driver/display_setup.h"

#include <cstring>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "driver/terminal_size.h"
#include "layout/band.h"
#include "base/string_slice.h"
#include "screen/plain_text_display.h"
#include "screen/quote_layout.h"
#include "screen/terminal_display.h"
#include "screen/terminal_restore.h"

namespace {

// Set, and not empty: an empty variable counts as unset.
bool set(const char* value) { return value != nullptr && value[0] != '\0'; }

// The locale's character set, lower case, without '-' and '_': "utf8", "iso88591".
std::string_view codeset_key(std::string_view locale, char (&buffer)[32]) {
  const size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view codeset = slice(locale, dot + 1);
  codeset = slice(codeset, 0, codeset.find('@'));
  size_t n = 0;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    if (n == sizeof buffer) return {};
    buffer[n++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return {buffer, n};
}

}  // namespace

TerminalCharset charset_for_locale(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* locale = set(lc_all) ? lc_all : set(lc_ctype) ? lc_ctype : set(lang) ? lang : nullptr;
  if (locale == nullptr) return TerminalCharset::utf8;
  char buffer[32];
  const std::string_view key = codeset_key(locale, buffer);
  if (key == "utf8") return TerminalCharset::utf8;
  if (key == "iso88591" || key == "latin1") return TerminalCharset::latin1;
  return TerminalCharset::ascii;
}

namespace {

// Not when TERM is unset, empty or "dumb" (an editor's shell buffer), nor when NO_COLOR
// is set and not empty.
bool terminal_takes_escapes(const char* term, const char* no_color) {
  return !set(no_color) && set(term) && std::strcmp(term, "dumb") != 0;
}

// Whether text begins with the letters of word; checked letter by letter, inlined: the
// C library's strncmp costs more than the rest of the choice of colours.
template <size_t N>
bool begins_with(const char* text, const char (&word)[N]) {
  for (size_t k = 0; k + 1 < N; ++k)
    if (text[k] != word[k]) return false;
  return true;
}

template <size_t N>
bool term_begins_with(const RunEnvironment& env, const char (&prefix)[N]) {
  return env.term != nullptr && begins_with(env.term, prefix);
}

// Inside GNU screen (STY set) or dvtm: their windows pass COLORTERM on from the terminal
// they run in, but read 38;2 and 48;2 as something else (screen 4.9 takes the 2 for
// faint, the 0 for a reset). TERM=screen... is tmux's default too, which takes 24-bit
// colour: TMUX tells it apart.
bool inside_a_multiplexer_without_rgb(const RunEnvironment& env) {
  if (set(env.sty)) return true;
  if (set(env.tmux)) return false;
  return term_begins_with(env, "screen") || term_begins_with(env, "dvtm");
}

// TERM names 256 colours: xterm-256color, screen.xterm-256color, rxvt-unicode-256color.
// A plain search: the C library's strstr and strchr set up word-wide searches, which cost
// more than the rest of the choice on a name so short.
bool names_256_colours(const char* term) {
  if (term == nullptr) return false;
  for (const char* at = term; *at != '\0'; ++at)
    if (*at == '2' && begins_with(at, "256color")) return true;
  return false;
}

// 24-bit colour where the terminal says it takes it, by the common convention
// (COLORTERM "truecolor" or "24bit"), and the character set is UTF-8, but not inside
// screen or dvtm. Else the 256-colour cube where TERM names 256 colours (xterm-256color,
// which ssh passes on where it passes no COLORTERM; screen-256color): themes redefine
// the 16 palette entries, often into colours that cannot be read on each other, and
// leave the cube alone.
TerminalColours colours_for(const RunEnvironment& env, TerminalCharset charset) {
  const char* colorterm = env.colorterm;
  const bool rgb = set(colorterm) && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
  if (rgb && charset == TerminalCharset::utf8 && !inside_a_multiplexer_without_rgb(env)) return TerminalColours::rgb;
  if (names_256_colours(env.term)) return TerminalColours::cube;
  return term_begins_with(env, "dvtm") ? TerminalColours::palette_bright_as_bold : TerminalColours::palette;
}

// Appends n in decimal at end; returns the new end.
char* append_decimal(char* end, unsigned n) {
  char digits[12];
  int count = 0;
  do digits[count++] = static_cast<char>('0' + n % 10);
  while ((n /= 10) > 0);
  while (count > 0) *end++ = digits[--count];
  *end = '\0';
  return end;
}

// A pseudo-terminal's slave: majors 136 to 143.
bool is_pseudo_terminal_slave(const struct stat& info) {
  return S_ISCHR(info.st_mode) && major(info.st_rdev) >= 136 && major(info.st_rdev) <= 143;
}

// The slave is /dev/pts/N, which opens at half the cost of /proc/self/fd/N; it is taken
// only where it is the very device of fd, on the same devpts: a mount namespace's own
// may number another terminal alike, which is looked at, never opened (its master would
// read the close as a hang-up).
int open_own_pseudo_terminal(const struct stat& out) {
  char path[32] = "/dev/pts/";
  append_decimal(path + 9, (major(out.st_rdev) - 136) * 256 + minor(out.st_rdev));
  struct stat named {};
  if (stat(path, &named) != 0 || named.st_rdev != out.st_rdev || named.st_dev != out.st_dev) return -1;
  return open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK);
}

// A description of the terminal on fd of the program's own, which does not block, so
// that the shell's is never changed; -1 where neither /dev/pts nor /proc can give one.
// Only a pseudo-terminal's slave is opened again: /proc/self/fd/N of a master (the
// program's output sent into /dev/ptmx) would make a new terminal, which nothing reads.
int open_own_description(int fd) {
  struct stat out {};
  if (fstat(fd, &out) != 0 || !is_pseudo_terminal_slave(out)) return -1;
  if (const int own = open_own_pseudo_terminal(out); own >= 0) return own;
  char path[32] = "/proc/self/fd/";
  append_decimal(path + 14, static_cast<unsigned>(fd));
  return open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK);
}

// The colours must be put back if a signal ends the run while the terminal shows them.
// Written through a description of its own, the picture needs that only once a write
// cannot go out whole at once; on the shell's, which blocks, from the start.
void guard_the_colours(OutputBuffer& out) {
  const int own = open_own_description(out.fd());
  if (own >= 0) {
    out.write_to_own_description(own, install_terminal_restore_handlers);
  } else {
    install_terminal_restore_handlers();
  }
}

// A file or a pipe gets the plain picture at 80 columns in UTF-8; a terminal gets the
// picture at its width, in its locale's character set, in colour where it takes escape
// sequences.
Display& choose_display(OutputBuffer& out, const RunEnvironment& env, std::optional<PlainTextDisplay>& plain,
                        std::optional<TerminalDisplay>& terminal) {
  const std::optional<ScreenSize> size = terminal_size(out.fd(), kSizeWaitMs);
  if (!size) return plain.emplace(out);
  const TerminalCharset charset =
      charset_for_locale(env.lc_all, env.lc_ctype, env.lang);
  if (!terminal_takes_escapes(env.term, env.no_color))
    return plain.emplace(out, size->columns, charset);
  guard_the_colours(out);
  // The picture is made for 80 columns: on a wider terminal the console's window is the
  // 80 columns at the left, so that the band is as wide as its rules.
  return terminal.emplace(out, *size, kBandColumns, charset, colours_for(env, charset));
}

}  // namespace

DisplaySetup::DisplaySetup(OutputBuffer& out, ProgramOutput& output, const RunEnvironment& environment)
    : display(choose_display(out, environment, plain, terminal)), console(display) {
  output.attach(display);
}
