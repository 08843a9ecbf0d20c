// veltis21-lib: builds, checks and dumps the quote libraries that veltis21 shows.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tools/library_build.h"
#include "tools/library_check.h"
#include "tools/library_dump.h"
#include "tools/library_writer.h"

namespace {

// The run_ functions return these and main passes them on as the exit status. The help text below
// states the same three numbers, so the two have to change together.
constexpr int kSuccess = 0;
constexpr int kRefused = 1;
constexpr int kUsageOrFile = 2;

constexpr char kHelp[] =
    "Usage: veltis21-lib build [--wrap] [--replace] [--skip] QUOTES.txt OUT.quo OUT.idx\n"
    "       veltis21-lib check QUOTE INDEX\n"
    "       veltis21-lib dump QUOTE INDEX\n"
    "       veltis21-lib --help | --version\n"
    "\n"
    "Builds, checks and dumps the quote libraries that veltis21 shows.\n"
    "\n"
    "build  reads quotations separated by lines that hold only \"%\" (UTF-8, with LF or\n"
    "       CR LF line ends; - reads standard input), converts them to code page 437,\n"
    "       numbers them 1, 2, 3, ... and writes the quote file and its index. Anything\n"
    "       it cannot store is named by line and column, and nothing is written.\n"
    "  -w, --wrap     fold lines wider than the band at word boundaries\n"
    "  -r, --replace  put \"?\" for each character that cannot be shown\n"
    "  -s, --skip     leave out the quotations that cannot be stored, naming each\n"
    "check  follows every index entry, reports each damage found and, as warnings,\n"
    "       lines wider than the band; ends with a summary line\n"
    "dump   writes the quotations back as text, UTF-8, in index order; the build of a\n"
    "       dump gives both files again, byte for byte\n"
    "\n"
    "In the text, the control characters BEL, BS, TAB and CR stand for themselves and\n"
    "act on the screen; U+0000 stands for byte 0; every other character is shown as\n"
    "its code page 437 glyph.\n"
    "\n"
    "Exit status:\n"
    "  0  success; for check, the library is sound\n"
    "  1  build refused its input, check found damage, or dump left damaged entries out\n"
    "  2  a usage error, or a file that cannot be read or written\n";

// Returns the status as well as printing, so that a caller can end with it in one statement. The
// message is read only during the call, so a pointer into a temporary string will do.
int usage_error(const char* message) {
  std::fprintf(stderr, "veltis21-lib: %s\nTry 'veltis21-lib --help'.\n", message);
  return kUsageOrFile;
}

// Appends to bytes, which on failure may hold the part read so far. A named file is opened in
// binary mode so that its CRs arrive as they are, since they count in telling how its lines end.
bool read_whole(const char* path, std::string& bytes) {
  std::FILE* f = std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "rb");
  if (f == nullptr) return false;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  // A count of 0 ends the loop at the end of the file and on a read error alike. ferror tells them
  // apart, and has to be asked before the stream is closed.
  bool ok = !std::ferror(f);
  if (f != stdin) std::fclose(f);
  return ok;
}

void print_problem(const char* input, const BuildProblem& p, const char* prefix) {
  if (p.column > 0) {
    std::fprintf(stderr, "veltis21-lib: %s:%d:%d: %s%s\n", input, p.line, p.column, prefix, p.reason.c_str());
  } else {
    std::fprintf(stderr, "veltis21-lib: %s:%d: %s%s\n", input, p.line, prefix, p.reason.c_str());
  }
}

// Options and paths may be mixed in any order; the paths are told apart by their order among
// themselves. The input is read and converted in memory before write_library is called, so that a
// refusal leaves the outputs untouched.
int run_build(const std::vector<std::string_view>& words) {
  BuildOptions options;
  std::vector<const char*> paths;
  for (std::string_view w : words) {
    if (w == "-w" || w == "--wrap") {
      options.wrap = true;
    } else if (w == "-r" || w == "--replace") {
      options.replace = true;
    } else if (w == "-s" || w == "--skip") {
      options.skip = true;
    } else if (w.size() > 1 && w[0] == '-') {
      // A lone "-" has size 1 and goes on to the paths, where read_whole takes it for standard
      // input. Short options cannot be joined: "-wr" ends here.
      return usage_error(("unknown option for build: " + std::string(w)).c_str());
    } else {
      // The pointer can serve as a C string because each view covers a whole argv string, so a
      // zero byte follows it. A view cut short would lose that.
      paths.push_back(w.data());
    }
  }
  if (paths.size() != 3) return usage_error("build needs QUOTES.txt OUT.quo OUT.idx");
  const char* input = paths[0];
  std::string text;
  if (!read_whole(input, text)) {
    std::fprintf(stderr, "veltis21-lib: %s: cannot be read: %s\n", input, std::strerror(errno));
    return kUsageOrFile;
  }
  BuildResult result = convert_quotations(text, options);
  // Every problem is printed before the refusal below, so that one run names them all. Quotations
  // left out and characters replaced are told too, but do not by themselves stop the build.
  for (const BuildProblem& p : result.problems) print_problem(input, p, "");
  for (const BuildProblem& p : result.skipped) print_problem(input, p, "quotation left out: ");
  if (!result.skipped.empty())
    std::fprintf(stderr, "veltis21-lib: %s: %zu %s left out\n", input, result.skipped.size(),
                 result.skipped.size() == 1 ? "quotation" : "quotations");
  if (result.replaced > 0)
    std::fprintf(stderr, "veltis21-lib: %s: %d %s replaced with ?\n", input, result.replaced,
                 result.replaced == 1 ? "character" : "characters");
  if (!result.problems.empty()) {
    std::fprintf(stderr, "veltis21-lib: %s: %zu %s; nothing written\n", input, result.problems.size(),
                 result.problems.size() == 1 ? "problem" : "problems");
    return kRefused;
  }
  // Reached when the text held no quotation or skipping left none. Refusing here keeps an existing
  // library from being replaced by an empty one.
  if (result.stored.empty()) {
    std::fprintf(stderr, "veltis21-lib: %s: no quotation to store; nothing written\n", input);
    return kRefused;
  }
  std::string error;
  if (!write_library(make_library_image(result.stored), paths[1], paths[2], error)) {
    std::fprintf(stderr, "veltis21-lib: %s\n", error.c_str());
    return kUsageOrFile;
  }
  return kSuccess;
}

int run_check(const std::vector<std::string_view>& words) {
  if (words.size() != 2) return usage_error("check needs QUOTE INDEX");
  switch (check_library(words[0].data(), words[1].data(), stdout, stderr)) {
    case CheckVerdict::sound: return kSuccess;
    case CheckVerdict::damaged: return kRefused;
    case CheckVerdict::unreadable: return kUsageOrFile;
  }
  return kUsageOrFile;
}

int run_dump(const std::vector<std::string_view>& words) {
  if (words.size() != 2) return usage_error("dump needs QUOTE INDEX");
  DumpVerdict verdict = dump_library(words[0].data(), words[1].data(), stdout, stderr);
  // Text may still wait in the buffer of stdout, so a full disk can show up as late as this. A
  // failed flush outranks the verdict: even a whole dump then returns 2.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "veltis21-lib: standard output cannot be written\n");
    return kUsageOrFile;
  }
  switch (verdict) {
    case DumpVerdict::whole: return kSuccess;
    case DumpVerdict::damaged: return kRefused;
    case DumpVerdict::unreadable: return kUsageOrFile;
  }
  return kUsageOrFile;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage_error("no command given");
  const std::string_view command = argv[1];
  // The test of argc above makes argv + 2 valid: with argc 2 the range is empty, and the command
  // gets no words.
  const std::vector<std::string_view> words(argv + 2, argv + argc);
  if (command == "--help" || command == "-h") {
    std::fputs(kHelp, stdout);
    return kSuccess;
  }
  if (command == "--version") {
    std::puts("veltis21-lib 2.1");
    return kSuccess;
  }
  if (command == "build") return run_build(words);
  if (command == "check") return run_check(words);
  if (command == "dump") return run_dump(words);
  return usage_error(("unknown command: " + std::string(command)).c_str());
}
