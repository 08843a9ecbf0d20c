// Faults and hostile input: every case ends with a clear message and a defined status,
// draws nothing it should not, and leaves the terminal as it was found.
#include <algorithm>
#include <filesystem>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <random>
#include <chrono>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "driver/quote_run.h"
#include "driver/terminal_size.h"
#include "tests/support/memory_display.h"
#include "screen/quote_screen.h"
#include "screen/text_console.h"
#include "tests/support/fixed_clocks.h"
#include "tests/support/library_fixture.h"
#include "tests/support/run_conditions.h"
#include "tests/support/process.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/screen_compare.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::literals;

const std::string kCredit = "VELTIS QUOTES, 2.1 by Orbanwick";

ProcessResult run(const std::string& quote, const std::string& index, const ProcessOptions& options = {}) {
  return run_process({VELTIS_PROGRAM, quote, index}, options);
}

struct PathCase {
  const char* name;
  std::string quote, index;
  int status;
  std::string out;  // exact; "" with shown = true means a quotation
  bool shown = false;
};

TEST(Hardening, PathsThatAreNotLibraryFiles) {
  TempDir dir;
  write_single_record_library(dir, "A sound record.");
  const std::string q = dir.path("lib.quo"), i = dir.path("lib.idx");
  const std::string fifo = dir.path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const PathCase cases[] = {
      {"quote_directory", dir.root().string(), i, 1, "Can't open quote source file " + dir.root().string() + " . \n"},
      {"index_directory", q, dir.root().string(), 1, "Can't open quote index file " + dir.root().string() + " . \n"},
      {"quote_fifo", fifo, i, 255, "Error in fseek. Bad quote source file"},
      {"index_fifo", q, fifo, 255, "Error in fseek. Suspect bad index file."},
      {"quote_dev_null", "/dev/null", i, 255,
       "Damaged quote source file /dev/null: a record offset lies at or past its end.\n"},
      {"index_dev_null", q, "/dev/null", 255,
       "Damaged quote index file /dev/null: it holds no whole entry (fewer than 4 bytes).\n"},
      {"quote_dev_zero", "/dev/zero", i, 255,
       "Damaged quote source file /dev/zero: a record offset lies at or past its end.\n"},
      {"index_dev_zero", q, "/dev/zero", 255,
       "Damaged quote index file /dev/zero: it holds no whole entry (fewer than 4 bytes).\n"},
  };
  for (const PathCase& c : cases) {
    ProcessResult r = run(c.quote, c.index);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

TEST(Hardening, UnreadableFiles) {
  TempDir dir;
  write_single_record_library(dir, "A sound record.");
  const std::string q = dir.path("lib.quo"), i = dir.path("lib.idx");
  ASSERT_EQ(chmod(dir.root().c_str(), 0755), 0);
  ASSERT_EQ(chmod(q.c_str(), 0644), 0);
  ASSERT_EQ(chmod(i.c_str(), 0000), 0);
  // A copy of the program where user nobody can reach it, wherever the build lies.
  const std::string program = dir.path("veltis21");
  std::filesystem::copy_file(VELTIS_PROGRAM, program);
  ProcessOptions nobody;
  nobody.as_nobody = true;
  auto run = [&](const std::string& quote, const std::string& index, const ProcessOptions& options) {
    return run_process({program, quote, index}, options);
  };
  ProcessResult r = run(q, i, nobody);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Can't open quote index file " + i + " . \n");
  ASSERT_EQ(chmod(q.c_str(), 0000), 0);
  r = run(q, i, nobody);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Can't open quote source file " + q + " . \n");
}

// Index sizes that hold a usable entry: the quotation is shown. (The sizes and offsets
// that are refused are in the run's failure table.)
TEST(Hardening, IndexSizesThatHoldAnEntry) {
  const std::string one = record("1 5     ", "found");
  const std::pair<const char*, std::string> cases[] = {
      {"4_bytes", offsets({0})},
      {"65536_bytes", std::string(65536, '\0')},
      {"65536_bytes_and_3_more", std::string(65539, '\0')},
  };
  for (const auto& [name, index] : cases) {
    TempDir dir;
    ProcessResult r = run(dir.write("lib.quo", one), dir.write("lib.idx", index));
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_NE(r.out.find(" found\n"), std::string::npos) << name;
  }
}

// A quote file of 2 GiB, almost all of it a hole, with its one record near the end.
TEST(Hardening, RecordNearTheEndOfATwoGigabyteFile) {
  TempDir dir;
  const uint32_t offset = 0x7FFFFF00;
  const std::string q = dir.path("big.quo");
  {
    const int fd = open(q.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string r = record("7 12    ", "far, far out");
    ASSERT_EQ(pwrite(fd, r.data(), r.size(), offset), static_cast<ssize_t>(r.size()));
    ASSERT_EQ(ftruncate(fd, 0x7FFFFFFF), 0);
    close(fd);
  }
  const std::string i = dir.write("big.idx", offsets({offset}));
  ProcessResult r = run_process({VELTIS_PROGRAM, q, i, "-N"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 12), "\n quote # 7\n");
  EXPECT_NE(r.out.find(" far, far out\n"), std::string::npos);
}

TEST(Hardening, StandardOutputThatCannotBeWritten) {
  TempDir dir;
  write_single_record_library(dir, "Nobody reads this.");
  const std::string q = dir.path("lib.quo"), i = dir.path("lib.idx");
  for (StandardOutput out : {StandardOutput::closed, StandardOutput::read_only}) {
    ProcessOptions options;
    options.out = out;
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{VELTIS_PROGRAM, q, i}, std::vector<std::string>{VELTIS_PROGRAM},
          std::vector<std::string>{VELTIS_PROGRAM, q, dir.path("missing")}}) {
      ProcessResult r = run_process(argv, options);
      EXPECT_TRUE(r.exited) << argv.size();
      EXPECT_NE(r.status, 0) << argv.size();
      // The reason is on standard error, after that of a file that cannot be opened.
      const std::string opening =
          argv.back() == dir.path("missing") ? "veltis21: " + argv.back() + ": No such file or directory\n" : "";
      EXPECT_EQ(r.err, opening + "veltis21: standard output: Bad file descriptor\n") << argv.size();
    }
  }
  // A reader that has gone away: the program ends at once and says nothing.
  ProcessOptions early;
  early.out = StandardOutput::closed_early;
  ProcessResult r = run_process({VELTIS_PROGRAM, q, i}, early);
  EXPECT_TRUE(r.signal == SIGPIPE || (r.exited && r.status != 0));
  EXPECT_EQ(r.err, "");
}

// With one of its standard descriptors closed, the program's library files may take
// that number; they are opened only for reading, so nothing written to it reaches them.
TEST(Hardening, ClosedStandardDescriptorsLeaveTheLibraryAlone) {
  TempDir dir;
  write_single_record_library(dir, "Closed doors.");
  const std::string q = dir.path("lib.quo"), i = dir.path("lib.idx");
  const std::string quote_bytes = dir.read("lib.quo"), index_bytes = dir.read("lib.idx");
  struct Case {
    const char* closed;
    int status;
    bool drawn;
  };
  for (const Case& c : {Case{"0<&-", 0, true}, Case{"1>&-", 1, false}, Case{"2>&-", 0, true}}) {
    const ProcessResult r =
        run_process({"/bin/sh", "-c", std::string("exec \"$0\" \"$1\" \"$2\" ") + c.closed, VELTIS_PROGRAM, q, i});
    EXPECT_TRUE(r.exited) << c.closed;
    EXPECT_EQ(r.status, c.status) << c.closed << ": " << r.err;
    EXPECT_EQ(r.out.find("Closed doors.") != std::string::npos, c.drawn) << c.closed;
    EXPECT_EQ(dir.read("lib.quo"), quote_bytes) << c.closed;
    EXPECT_EQ(dir.read("lib.idx"), index_bytes) << c.closed;
  }
}

// A pseudo-terminal's two ends, of that size, closed when it goes.
struct PseudoTerminalPair {
  int master = -1, slave = -1;
  PseudoTerminalPair(unsigned short columns, unsigned short rows) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    const winsize size{rows, columns, 0, 0};
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ioctl(master, TIOCSWINSZ, &size) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PseudoTerminalPair() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  PseudoTerminalPair(const PseudoTerminalPair&) = delete;
  PseudoTerminalPair& operator=(const PseudoTerminalPair&) = delete;
  bool opened() const { return master >= 0 && slave >= 0; }
};

// Standard output that is a pseudo-terminal's master (a program's output sent into
// /dev/ptmx) is written through as it is: opened again, it would be a new terminal that
// nothing reads. What the program writes reaches the slave's input.
TEST(Hardening, PseudoTerminalMasterAsStandardOutput) {
  TempDir dir;
  write_single_record_library(dir, "Sent into the master.");
  const PseudoTerminalPair pty(80, 25);
  ASSERT_TRUE(pty.opened());
  const int master = pty.master, slave = pty.slave;
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(master, 1);
    exec_or_exit({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")});
  }
  std::string arrived;
  int status = 0;
  for (int waited_ms = 0; waited_ms < 10000; waited_ms += 10) {
    pollfd ready{slave, POLLIN, 0};
    while (poll(&ready, 1, 10) > 0) {
      char chunk[4096];
      const ssize_t n = read(slave, chunk, sizeof chunk);
      if (n <= 0) break;
      arrived.append(chunk, static_cast<size_t>(n));
    }
    if (waitpid(child, &status, WNOHANG) == child) break;
  }
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "the program did not end";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(arrived.find("Sent into the master."), std::string::npos) << arrived.size() << " bytes arrived";
}

// Random libraries, drawn into the memory grid with the clock fixed: whatever they
// hold, the run either draws within the window or reports a positioning failure or
// damage, and never reads past what it checked.
TEST(Hardening, LibrariesOfRandomBytes) {
  std::mt19937 random(2026);
  FixedClocks clocks;
  TempDir dir;
  int drawn = 0, damaged = 0;
  for (int round = 0; round < 400; ++round) {
    std::string quote(random() % 300, '\0'), index(random() % 40, '\0');
    for (char& c : quote) c = static_cast<char>(random());
    for (char& c : index) c = static_cast<char>(random());
    // A third of them start with a record header at offset 0, so that some get drawn.
    if (round % 3 == 0) {
      quote = record(std::to_string(random() % 99) + " " + std::to_string(random() % 300), quote);
      index = offsets({0}) + index.substr(0, random() % 3);
    }
    dir.write("r.quo", quote);
    dir.write("r.idx", index);
    clocks.seconds = static_cast<int32_t>(random());
    LibraryFilesFixture files(dir.path("r.quo"), dir.path("r.idx"));
    QuotePicker picker(clocks);
    LibraryEntry choice = choose_quote(files.library(), picker);
    if (choice.sound()) {
      MemoryDisplay memory({80, 25}, {1, 25}, kTerminalDefaults);
      TextConsole console(memory);
      EXPECT_TRUE(QuoteScreen(console).show(choice.header, files.library().body(), true)) << "round " << round;
      EXPECT_EQ(memory.cursor().row, 25);
      ++drawn;
    } else {
      ++damaged;
    }
  }
  EXPECT_GT(drawn, 0);
  EXPECT_GT(damaged, 0);
}

// The quote file shrinks after the record was checked: the body stops where the file
// ends, the frame is closed, and the run reports it.
TEST(Hardening, QuoteFileThatShrinksWhileTheBodyIsRead) {
  TempDir dir;
  std::string body;
  for (int line = 0; line < 280; ++line) body += std::string(70, 'x') + "\n";
  write_single_record_library(dir, body);
  LibraryFilesFixture files(dir.path("lib.quo"), dir.path("lib.idx"));
  FixedClocks clocks;  // midnight of the first day: entry 0 of the one
  QuotePicker picker(clocks);
  LibraryEntry choice = choose_quote(files.library(), picker);
  ASSERT_TRUE(choice.sound());
  ASSERT_EQ(truncate(dir.path("lib.quo").c_str(), 9 + 5000), 0);
  MemoryDisplay memory({80, 25}, {1, 1}, kTerminalDefaults);
  TextConsole console(memory);
  EXPECT_FALSE(QuoteScreen(console).show(choice.header, files.library().body(), false));
  EXPECT_EQ(memory.row_glyphs(24), std::string(80, '\xDC'));
  EXPECT_EQ(memory.row_glyphs(25).substr(44), kCredit + "     ");
  RunOptions options;
  options.quote_path = "lib.quo";
  options.index_path = "lib.idx";
  std::string message;
  for (std::string_view piece : damage_message(LibraryDamage::body_ended_early, options).pieces) message += piece;
  EXPECT_EQ(message, "Damaged quote source file lib.quo: it ended while a record body was read.\n");
}

TEST(Hardening, TinyAndSizelessTerminals) {
  struct Case {
    const char* name;
    int columns, rows, reported_columns, reported_rows;
  } cases[] = {{"20x5", 20, 5, -1, -1}, {"reports_0x0", 80, 25, 0, 0}};
  for (const Case& c : cases) {
    TempDir dir;
    write_single_record_library(dir, "A quotation that is wider than a tiny terminal.\n\t\t-- us");
    EmulatedTerminal terminal(c.columns, c.rows);
    terminal.place_cursor(1, 2);
    MemoryDisplay memory({c.columns, c.rows}, {1, 2}, kTerminalDefaults);
    draw_expected_run(memory, dir.path("lib.quo"), true);
    TerminalRunSettings settings;
    settings.reported_columns = c.reported_columns;
    settings.reported_rows = c.reported_rows;
    TerminalRunResult r = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx"), "-N"}, settings);
    ASSERT_FALSE(r.timed_out) << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
    expect_screen_matches(terminal, memory);
    expect_default_colours_after(terminal);
  }
}

// A terminal still being sized reports 0 x 0: its first SIGWINCH is waited for, and the
// size read again, or 80 x 25 where none comes. The kernel signals only the terminal's
// foreground processes, so here the resize is followed by a SIGWINCH sent as it would
// send it; the wait is given long enough to hold on a loaded machine.
TEST(Hardening, TerminalStillBeingSized) {
  const PseudoTerminalPair pty(0, 0);
  ASSERT_TRUE(pty.opened());
  const int master = pty.master, slave = pty.slave;
  const winsize sized{30, 40, 0, 0};
  // None comes: the fallback, once the wait is over.
  const std::optional<ScreenSize> fallback = terminal_size(slave, 20);
  ASSERT_TRUE(fallback.has_value());
  EXPECT_EQ(fallback->columns, 80);
  EXPECT_EQ(fallback->rows, 25);
  // Resized 30 ms later.
  const pthread_t waiting = pthread_self();
  std::thread resizer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ioctl(master, TIOCSWINSZ, &sized);
    pthread_kill(waiting, SIGWINCH);
  });
  const std::optional<ScreenSize> resized = terminal_size(slave, 60000);
  resizer.join();
  ASSERT_TRUE(resized.has_value());
  EXPECT_EQ(resized->columns, 40);
  EXPECT_EQ(resized->rows, 30);
}

// Ctrl-C, SIGTERM and SIGHUP while the frame is being written to a terminal that has
// stopped reading: the colours and the line mode are put back.
TEST(Hardening, SignalWhileDrawing) {
  struct Case {
    const char* name;
    std::string typed;
    int signal;
  } cases[] = {{"ctrl-c", "\x03", 0}, {"sigterm", "", SIGTERM}, {"sighup", "", SIGHUP}};
  TempDir dir;
  std::string body;
  for (int line = 0; line < 400; ++line) body += std::string(70, 'x') + "\n";
  write_single_record_library(dir, body.substr(0, 30000));
  for (const Case& c : cases) {
    EmulatedTerminal terminal(80, 25);
    TerminalRunSettings settings;
    settings.stall_ms = 420;  // reads again within the program's wait for its reset
    if (!c.typed.empty()) settings.typed_later = {{400, c.typed}};
    settings.signal = c.signal;
    settings.signal_ms = 400;
    TerminalRunResult r = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")}, settings);
    ASSERT_FALSE(r.timed_out) << c.name;
    EXPECT_EQ(r.signal, c.signal == 0 ? SIGINT : c.signal) << c.name;
    EXPECT_TRUE(r.echo_after && r.canonical_after) << c.name;
    EXPECT_NE(r.sent.find("36;44m"), std::string::npos) << c.name << ": the frame had begun";
    expect_default_colours_after(terminal);
  }
}

}  // namespace

namespace {

std::string large_body() {
  std::string body;
  for (int line = 0; line < 400; ++line) body += std::string(70, 'x') + "\n";
  return body.substr(0, 30000);
}

// How soon a signal ends the program, on the harness's clock, which looks every 5 ms. A
// sanitized program takes longer to tear its process down.
#if defined(VELTIS_ASAN)
constexpr int kEndsWithinMs = 150;
#else
constexpr int kEndsWithinMs = 100;
#endif

// Output of the user's that was still queued in the terminal when the program started:
// no ending of the program may discard it. No line feed, which the tty would turn into
// CR LF.
std::string earlier_output() {
  std::string bytes;
  for (int i = 0; i < 540; ++i) bytes += "earlier output ";
  return bytes;
}

// A terminal that has stopped reading cannot keep the program from dying: any signal
// whose default action ends a process ends it within 100 ms, in the foreground or as a
// background job, and never stops it; nothing queued is discarded. A terminal that reads
// again within the wait gets the colours reset.
std::string signal_case_name(const testing::TestParamInfo<std::tuple<int, bool>>& signal_case) {
  const int signal = std::get<0>(signal_case.param);
  const std::string name = signal >= SIGRTMIN ? "RTMIN3" : sigabbrev_np(signal);
  return name + (std::get<1>(signal_case.param) ? "_ReadsAgain" : "_StaysStalled");
}

class FatalSignalOnAStalledTerminal : public testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(FatalSignalOnAStalledTerminal, EndsPromptlyAndKeepsWhatWasQueued) {
  const auto [signal, reads_again] = GetParam();
  if (signal == SIGQUIT) SKIP_UNDER_EMULATION("which dumps a core of its own on SIGQUIT, for seconds, whatever the limit");
  TempDir dir;
  write_single_record_library(dir, large_body());
  EmulatedTerminal terminal(80, 25);
  TerminalRunSettings settings;
  settings.written_before = earlier_output();
  settings.signal = signal;
  settings.signal_ms = 300;
  // Reading again 20 ms after the signal, or only long after the program has ended.
  settings.stall_ms = reads_again ? 320 : 3000;
  TerminalRunResult r = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")}, settings);
  ASSERT_FALSE(r.timed_out);
  // Ended by the signal, not by its own end: it was still blocked on the stalled
  // terminal 300 ms after it started, the path under test.
  EXPECT_EQ(r.signal, signal);
  EXPECT_LT(r.exit_ms - settings.signal_ms, kEndsWithinMs);
  EXPECT_TRUE(r.sent.substr(0, settings.written_before.size()) == settings.written_before)
      << "of the earlier output, " << r.sent.find("\033[") << " bytes arrived";
  EXPECT_NE(r.sent.find("36;44m"), std::string::npos) << "the frame had begun";
  EXPECT_TRUE(r.echo_after && r.canonical_after);
  if (reads_again) expect_default_colours_after(terminal);
}

INSTANTIATE_TEST_SUITE_P(Hardening, FatalSignalOnAStalledTerminal,
                         testing::Combine(testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE,
                                                          SIGALRM, SIGXFSZ, SIGRTMIN + 3),
                                          testing::Bool()),
                         signal_case_name);

// Ctrl-S stops the terminal while the picture is drawn. Ctrl-Q 45 ms after a signal
// lets the reset out; Ctrl-C makes the tty itself restart output, so its reset goes out
// too. As a background job, a signal on a stalled terminal ends the job instead of
// stopping it.
struct CtrlSCase {
  const char* name;
  std::vector<TerminalRunSettings::Keys> keys;
  int signal;
  bool background;
  int ended_by;  // the signal that ended the program
};

void PrintTo(const CtrlSCase& c, std::ostream* os) { *os << c.name; }

class SignalsOnATerminalStoppedWithCtrlS : public testing::TestWithParam<CtrlSCase> {};

TEST_P(SignalsOnATerminalStoppedWithCtrlS, EndTheProgramResetTheColours) {
  const CtrlSCase& c = GetParam();
  TempDir dir;
  write_single_record_library(dir, large_body());
  EmulatedTerminal terminal(80, 25);
  TerminalRunSettings settings;
  settings.typed_later = c.keys;
  settings.signal = c.signal;
  settings.signal_ms = 400;
  // The background job's terminal reads again only long after the job has ended (its
  // shell then reports it there).
  settings.stall_ms = c.background ? 1000 : 300;
  settings.background_job = c.background;
  TerminalRunResult r = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")}, settings);
  ASSERT_FALSE(r.timed_out);
  if (c.background) {
    // The job's shell reports how its wait ended: 128 + SIGTTOU had it been stopped.
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 128 + c.ended_by);
  } else {
    EXPECT_EQ(r.signal, c.ended_by);
    EXPECT_LT(r.exit_ms - settings.signal_ms, kEndsWithinMs);
  }
  EXPECT_NE(r.sent.find("36;44m"), std::string::npos) << "the frame had begun";
  if (!c.background) expect_default_colours_after(terminal);
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, SignalsOnATerminalStoppedWithCtrlS,
    testing::Values(CtrlSCase{"kill_then_ctrl_q", {{250, "\x13"}, {445, "\x11"}}, SIGINT, false, SIGINT},
                    CtrlSCase{"kill_TERM_then_ctrl_q", {{250, "\x13"}, {445, "\x11"}}, SIGTERM, false, SIGTERM},
                    CtrlSCase{"ctrl_c", {{250, "\x13"}, {400, "\x03"}}, 0, false, SIGINT},
                    CtrlSCase{"background_job_kill_TERM", {}, SIGTERM, true, SIGTERM}),
    [](const testing::TestParamInfo<CtrlSCase>& ctrl_s) { return std::string(ctrl_s.param.name); });

// A stop signal in the middle of the picture, on a terminal that reads slowly: the
// colours are reset before the process stops, so the shell gets its terminal back
// uncoloured. The stopped job is then killed, which no handler can see.
class StopSignalWhileDrawing : public testing::TestWithParam<int> {};

TEST_P(StopSignalWhileDrawing, ResetsTheColoursThenStops) {
  TempDir dir;
  write_single_record_library(dir, large_body());
  EmulatedTerminal terminal(80, 25);
  TerminalRunSettings settings;
  settings.background_job = true;
  settings.signal = GetParam();
  settings.signal_ms = 400;
  settings.stall_ms = 420;  // reads again within the program's wait for its reset
  settings.kill_after_signal_ms = 300;
  settings.flags_file = dir.path("flags");
  settings.job_pid_file = dir.path("job");  // the signal before the terminal reads again
  TerminalRunResult r = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")}, settings);
  ASSERT_FALSE(r.timed_out);
  // The job's shell reports that the job stopped, by that signal.
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 128 + GetParam());
  EXPECT_NE(r.sent.find("36;44m"), std::string::npos) << "the frame had begun";
  expect_default_colours_after(terminal);
}

INSTANTIATE_TEST_SUITE_P(Hardening, StopSignalWhileDrawing, testing::Values(SIGTSTP, SIGTTIN, SIGTTOU),
                         [](const testing::TestParamInfo<int>& stop) { return std::string(sigabbrev_np(stop.param)); });

// A SIGKILL while the reset waits for a stalled terminal leaves the terminal's open file,
// which the shell shares, as it was: blocking.
// The SIGKILL lands at one moment or another of the 60 ms wait, as the machine allows; a
// run that the first signal ended sooner shows nothing, and another moment is tried. On a
// loaded machine the program may not wait on the terminal yet when the first signal
// comes (nothing drawn, no handler yet, so SIGTERM simply ends it): later attempts send
// it later, within the stall.
TEST(Hardening, KilledWhileTheResetWaits) {
  TempDir dir;
  write_single_record_library(dir, large_body());
  for (int attempt = 0; attempt < 8; ++attempt) {
    EmulatedTerminal terminal(80, 25);
    TerminalRunSettings settings;
    settings.background_job = true;
    settings.signal = SIGTERM;
    settings.signal_ms = 300 + 100 * (attempt / 2);
    settings.kill_after_signal_ms = 25 + 10 * (attempt % 3);
    settings.stall_ms = 800;
    settings.flags_file = dir.path("flags");
    TerminalRunResult r = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")}, settings);
    ASSERT_FALSE(r.timed_out);
    if (r.status != 128 + SIGKILL) continue;
    const std::string line = dir.read("flags");
    ASSERT_EQ(line.rfind("flags:\t", 0), 0u) << line;
    const long flags = std::strtol(line.c_str() + 7, nullptr, 8);
    EXPECT_EQ(flags & O_NONBLOCK, 0) << settings.kill_after_signal_ms << " ms: flags " << std::oct << flags;
    return;
  }
  ADD_FAILURE() << "no SIGKILL fell within the wait";
}

// A terminal left non-blocking takes the picture in pieces: the program waits for it,
// draws everything and ends with the colours reset.
TEST(Hardening, NonBlockingTerminal) {
  TempDir dir;
  write_single_record_library(dir, large_body());
  EmulatedTerminal terminal(80, 25);
  TerminalRunSettings settings;
  settings.nonblocking_output = true;
  settings.stall_ms = 300;
  TerminalRunResult r = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")}, settings);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  // It ended only once the terminal read again: it waited on the full terminal, the
  // path under test.
  EXPECT_GE(r.exit_ms, settings.stall_ms);
  EXPECT_EQ(terminal.row_text(24), std::string(44, ' ') + kCredit);
  expect_default_colours_after(terminal);
}

}  // namespace
