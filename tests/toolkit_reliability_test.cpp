// The toolkit where a user's files meet the outside world: special files, links, modes
// and owners, a pair replaced as one, builds at the same time, streams that cannot be
// written.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/run_conditions.h"
#include "tests/support/library_fixture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/toolkit_run.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

const std::string kOldText = "Old one.\n%\nOld two.\n%\n";
// Records as long as the old ones, one more of them: the new quote file with the old
// index reads as a sound library that is neither.
const std::string kNewText = "New one.\n%\nNew two.\n%\nNew six.\n%\n";

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}


TEST(ToolkitFiles, SpecialFilesAtAnOutputPathAreRefused) {
  TempDir dir;
  const std::string input = dir.write("in.txt", "A quotation.\n");
  ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink(dir.path("fifo").c_str(), dir.path("to_fifo").c_str()), 0);
  ASSERT_EQ(symlink(dir.path("nowhere").c_str(), dir.path("dangling").c_str()), 0);
  ASSERT_EQ(mkdir(dir.path("folder").c_str(), 0755), 0);
  const std::pair<const char*, const char*> cases[] = {{"fifo", "a device, a FIFO or a socket"},
                                                       {"to_fifo", "a device, a FIFO or a socket"},
                                                       {"dangling", "a symbolic link that leads nowhere"},
                                                       {"folder", "a directory"}};
  for (const auto& [name, what] : cases) {
    for (bool as_index : {false, true}) {
      const std::string special = dir.path(name), other = dir.path("lib.other");
      ProcessResult r = toolkit({"build", input, as_index ? other : special, as_index ? special : other});
      EXPECT_EQ(r.status, 2) << name;
      EXPECT_NE(r.err.find(special + " exists and is not a regular file (" + what + ")"), std::string::npos)
          << name << ": " << r.err;
      EXPECT_FALSE(fs::exists(other)) << name;
    }
  }
  EXPECT_TRUE(fs::is_fifo(dir.path("fifo")));
  EXPECT_TRUE(fs::is_symlink(dir.path("dangling")));
  EXPECT_TRUE(leftovers(dir.path("")).empty());
}

// A replaced file keeps its mode and owner; a symbolic link stays a link to the new file;
// other hard links keep the old library, which the build says.
TEST(ToolkitFiles, ReplacedFilesKeepModeOwnerAndLinks) {
  TempDir dir;
  const std::string input = dir.write("in.txt", "New.\n");
  const std::string quo = dir.write("lib.quo", "old quote"), real_idx = dir.write("real.idx", "old index");
  ASSERT_EQ(chmod(quo.c_str(), 0600), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(quo.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(symlink(real_idx.c_str(), dir.path("lib.idx").c_str()), 0);
  ASSERT_EQ(link(quo.c_str(), dir.path("copy.quo").c_str()), 0);

  ProcessResult r = toolkit({"build", input, quo, dir.path("lib.idx")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(quo + " had 1 other hard links; they keep the library as it was"), std::string::npos) << r.err;
  struct stat info {};
  ASSERT_EQ(stat(quo.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(info.st_uid, kNobody);
  }
  EXPECT_EQ(descrambled(dir.read("lib.quo")), "1 4     \nNew.");
  EXPECT_TRUE(fs::is_symlink(dir.path("lib.idx")));
  EXPECT_EQ(dir.read("real.idx"), offsets({0}));
  EXPECT_EQ(dir.read("copy.quo"), "old quote");
  EXPECT_TRUE(leftovers(dir.path("")).empty());
}

// The index cannot be replaced (a sticky folder, another user's file): the quote file
// goes back, and the old pair is left whole with no temporary file.
TEST(ToolkitFiles, SecondReplacementRefusedLeavesTheOldPair) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to build as another user";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path("").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.path("q").c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.path("q").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(dir.path("i").c_str(), 01777), 0);
  ASSERT_EQ(chmod(dir.path("i").c_str(), 01777), 0);
  const std::string input = dir.write("in.txt", "New.\n");
  ASSERT_EQ(chmod(input.c_str(), 0644), 0);
  const std::string old_quote = record("1 4     ", "Old."), old_index = offsets({0});
  const std::string quo = dir.write("q/lib.quo", old_quote), idx = dir.write("i/lib.idx", old_index);
  ASSERT_EQ(chown(quo.c_str(), kNobody, kNobody), 0);
  // A copy of the toolkit where user nobody can reach it, wherever the build lies.
  const std::string copy = dir.path("veltis21-lib");
  fs::copy_file(VELTIS_TOOLKIT, copy);
  ProcessOptions nobody;
  nobody.as_nobody = true;
  ProcessResult r = run_process({copy, "build", input, quo, idx}, nobody);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(idx + ": cannot be replaced"), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("q/lib.quo"), old_quote);
  EXPECT_EQ(dir.read("i/lib.idx"), old_index);
  EXPECT_TRUE(leftovers(dir.path("q")).empty());
  EXPECT_TRUE(leftovers(dir.path("i")).empty());
}

// Builds to one target at the same time wait for each other: after each round the pair
// is one build's, whole.
TEST(ToolkitFiles, ConcurrentBuildsToOneTarget) {
  // Seen once in 300 s of nothing: qemu-user emulates a spawn from one of several
  // threads as a fork, whose child can stop on a lock another thread of qemu held.
  SKIP_UNDER_EMULATION("whose fork from one of several threads can hang in the child");
  TempDir dir;
  const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
  constexpr int kBuilders = 4;
  for (int round = 0; round < 8; ++round) {
    std::vector<std::string> texts, inputs;
    for (int b = 0; b < kBuilders; ++b) {
      std::string text;
      for (int q = 0; q <= b * 50; ++q) text += "round " + std::to_string(round) + " builder " + std::to_string(b) +
                                                 " quotation " + std::to_string(q) + "\n%\n";
      texts.push_back(text);
      inputs.push_back(dir.write("in" + std::to_string(b) + ".txt", text));
    }
    std::vector<ProcessResult> results(kBuilders);
    std::vector<std::thread> builders;
    for (int b = 0; b < kBuilders; ++b)
      builders.emplace_back([&, b] { results[static_cast<size_t>(b)] = toolkit({"build", inputs[static_cast<size_t>(b)], quo, idx}); });
    for (std::thread& t : builders) t.join();
    for (const ProcessResult& r : results) EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(toolkit({"check", quo, idx}).status, 0) << "round " << round;
    const std::string dumped = toolkit({"dump", quo, idx}).out;
    EXPECT_NE(std::find(texts.begin(), texts.end(), dumped), texts.end()) << "round " << round;
    EXPECT_TRUE(leftovers(dir.path("")).empty());
  }
}

TEST(ToolkitFiles, LongOutputNames) {
  TempDir dir;
  const std::string input = dir.write("in.txt", "A quotation.\n");
  const std::string name(250, 'n');
  ProcessResult r = toolkit({"build", input, dir.path(name + ".q"), dir.path(name + ".i")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(toolkit({"check", dir.path(name + ".q"), dir.path(name + ".i")}).status, 0);
}

// A text that is not one is refused from its first bytes, however large it is.
TEST(ToolkitFiles, InputsThatAreNotText) {
  TempDir dir;
  const std::string zeros = dir.path("zeros");
  {
    const int fd = open(zeros.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{8} << 30), 0);  // 8 GiB, sparse
    close(fd);
  }
  std::string noise;
  uint32_t x = 12345;
  for (int i = 0; i < (10 << 20); ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  const std::string random = dir.write("random", noise);
  for (const std::string& input : {zeros, random}) {
    ProcessResult r = toolkit({"build", input, dir.path("lib.quo"), dir.path("lib.idx")});
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.err, "veltis21-lib: " + input +
                         ": not a text file (it holds NUL bytes or is mostly not UTF-8); nothing written\n");
  }
}

TEST(ToolkitFiles, CheckAndDumpOnFilesThatAreNoLibrary) {
  TempDir dir;
  ASSERT_EQ(toolkit({"build", dir.write("in.txt", "One.\n"), dir.path("lib.quo"), dir.path("lib.idx")}).status, 0);
  ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.path("folder").c_str(), 0755), 0);
  const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
  for (const char* command : {"check", "dump", "show", "find"}) {
    for (const char* special : {"fifo", "folder"}) {
      for (bool as_index : {false, true}) {
        std::vector<std::string> words{command, as_index ? quo : dir.path(special), as_index ? dir.path(special) : idx};
        if (std::string(command) == "show") words.push_back("1");
        if (std::string(command) == "find") words.push_back("One");
        ProcessResult r = toolkit(words);
        EXPECT_EQ(r.status, 2) << command << " " << special;
        EXPECT_NE(r.err.find(dir.path(special) + ": cannot be read"), std::string::npos) << command << ": " << r.err;
        EXPECT_EQ(r.out, "") << command << " " << special;
      }
    }
  }
  // dump reports an index with no whole entry, or too many, as check does.
  const std::string quote = dir.read("lib.quo");
  for (const std::string& index : {std::string(), std::string(3, '\0'), offsets({0}) + std::string(65536, '\0')}) {
    dir.write("bad.idx", index);
    ProcessResult dumped = toolkit({"dump", quo, dir.path("bad.idx")});
    EXPECT_EQ(dumped.status, 1) << index.size();
    EXPECT_NE(dumped.err.find("bad.idx: it holds"), std::string::npos) << dumped.err;
    EXPECT_EQ(toolkit({"check", quo, dir.path("bad.idx")}).status, 1) << index.size();
  }
  // 16,384 whole entries and 3 bytes more: the bytes are ignored, as everywhere.
  std::string full;
  for (int i = 0; i < 16384; ++i) full += offsets({0});
  dir.write("full.idx", full + "xyz");
  EXPECT_EQ(toolkit({"check", quo, dir.path("full.idx")}).status, 0);
  EXPECT_EQ(toolkit({"dump", quo, dir.path("full.idx")}).status, 0);
}

// Every reader names a damaged entry alike, after the file the damage lies in; what
// ends a command comes last.
TEST(ToolkitFiles, ReadersNameADamagedEntryAlike) {
  TempDir dir;
  dir.write("lib.quo", TempDir::read_path(VELTIS_SOURCE_DIR "/tests/golden/three.quo"));
  dir.write("lib.idx", offsets({0, 9999, 185}));  // entry 2 points past the quote file
  const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
  const std::string damaged = "veltis21-lib: " + quo + ": entry 2 (offset 9999) is damaged";
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"dump", quo, idx}, 1, damaged + " and left out\n"},
      {{"show", quo, idx, "2"}, 1, damaged + "\n"},
      {{"show", quo, idx, "7"}, 1, "veltis21-lib: " + idx + ": there is no entry 7; it holds 3\n"},
      {{"find", quo, idx, "e"}, 2,
       damaged + "\nveltis21-lib: " + quo + ", " + idx + ": damaged; 'veltis21-lib check " + quo + " " + idx +
           "' tells more\n"},
      {{"check", quo, idx}, 1, ""},
  };
  for (const Case& c : cases) {
    const ProcessResult r = toolkit(c.words);
    EXPECT_EQ(r.status, c.status) << c.words[0];
    EXPECT_EQ(r.err, c.err) << c.words[0];
  }
  EXPECT_EQ(toolkit({"check", quo, idx}).out,
            quo + ": entry 2 (offset 9999): a record offset lies at or past its end\n" + quo + ", " + idx +
                ": 3 entries, 2 distinct records, 246 bytes of quotes: damaged\n");
}

TEST(ToolkitFiles, StandardOutputThatCannotBeWritten) {
  TempDir dir;
  ASSERT_EQ(toolkit({"build", dir.write("in.txt", "One.\n"), dir.path("lib.quo"), dir.path("lib.idx")}).status, 0);
  for (StandardOutput out : {StandardOutput::read_only, StandardOutput::closed}) {
    ProcessOptions options;
    options.out = out;
    for (const std::vector<std::string>& words : {std::vector<std::string>{"check", dir.path("lib.quo"), dir.path("lib.idx")},
                                                 std::vector<std::string>{"dump", dir.path("lib.quo"), dir.path("lib.idx")},
                                                 std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"}}) {
      ProcessResult r = toolkit(words, options);
      EXPECT_EQ(r.status, 2) << words[0];
      // With the reason the write was refused for, whatever the buffering.
      EXPECT_EQ(r.err, "veltis21-lib: standard output cannot be written: Bad file descriptor\n") << words[0];
    }
  }
}

// The toolkit started with one of its standard descriptors closed: the files it opens
// never take that number, so no message lands in a new library and no library is read
// as standard input. Each library equals the one built with all three open.
TEST(ToolkitFiles, ClosedStandardDescriptorsTakeNoFile) {
  TempDir dir;
  std::string dashes;
  for (int k = 1; k <= 50; ++k) dashes += "Quotation " + std::to_string(k) + " \u2014 with a dash.\n%\n";
  const std::string dashed = dir.write("dashes.txt", dashes), plain = dir.write("plain.txt", "One.\n%\nTwo.\n");
  struct Case {
    const char* closed;  // as the shell closes it
    std::vector<std::string> words;  // building into "new.quo" "new.idx", or the two swapped
  };
  const std::string q = dir.path("new.quo"), i = dir.path("new.idx");
  for (const Case& c : {Case{"2>&-", {"build", "-v", "-r", dashed, q, i}}, Case{"2>&-", {"build", plain, i, q}},
                        Case{"1>&-", {"build", "-v", "-r", dashed, q, i}}, Case{"0<&-", {"build", plain, q, i}}}) {
    fs::remove(q);
    fs::remove(i);
    const ProcessResult built = run_process(
        joined({"/bin/sh", "-c", std::string("exec \"$0\" \"$@\" ") + c.closed, VELTIS_TOOLKIT}, c.words));
    ASSERT_EQ(built.status, 0) << c.closed << ": " << built.err;
    const std::string made_q = TempDir::read_path(q), made_i = TempDir::read_path(i);
    fs::remove(q);
    fs::remove(i);
    ASSERT_EQ(toolkit(c.words).status, 0) << c.closed;
    EXPECT_EQ(made_q, TempDir::read_path(q)) << c.closed << " " << c.words[1];
    EXPECT_EQ(made_i, TempDir::read_path(i)) << c.closed << " " << c.words[1];
  }
  // Standard input closed: "-" is an empty text, never the build's own file.
  fs::remove(q);
  fs::remove(i);
  const ProcessResult r = run_process({"/bin/sh", "-c", "exec \"$0\" build - \"$1\" \"$2\" <&-", VELTIS_TOOLKIT, q, i});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "veltis21-lib: (standard input): no quotation to store; nothing written\n");
  EXPECT_FALSE(fs::exists(q));
}

// A folder whose listing fails on the way (readdir's EOVERFLOW on a 32-bit system, with
// 64-bit inodes) is never taken for one that ended there: the build names it, and
// recover still finds the pair's own temporaries, and says what it could not look for.
TEST(ToolkitFiles, FolderListingThatFailsIsNamed) {
  SKIP_UNDER_EMULATION("whose own system calls strace sees, not the toolkit's, so the failure falls elsewhere");
  TempDir dir;
  ASSERT_EQ(mkdir(dir.path("texts").c_str(), 0755), 0);
  dir.write("texts/a", "One.\n");
  dir.write("texts/b", "Two.\n");
  const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
  const ProcessResult built = toolkit_injected("getdents64", "error=EOVERFLOW", 1, {"build", dir.path("texts"), quo, idx});
  EXPECT_EQ(built.status, 2) << built.err;
  EXPECT_NE(built.err.find(dir.path("texts") + ": the folder cannot be read: Value too large for defined data type"),
            std::string::npos)
      << built.err;
  EXPECT_FALSE(fs::exists(quo));

  ASSERT_EQ(toolkit({"build", dir.write("old.txt", kOldText), quo, idx}).status, 0);
  // Stopped at the journal's write: the new files wait beside the pair, replacing nothing.
  ProcessResult killed = toolkit_injected("fsync", "signal=SIGKILL", 3, {"build", dir.write("new.txt", kNewText), quo, idx});
  ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
  ASSERT_EQ(leftovers(dir.path("")).size(), 2u);
  const ProcessResult mended = toolkit_injected("getdents64", "error=EOVERFLOW", 1, {"recover", quo, idx});
  EXPECT_EQ(mended.status, 0) << mended.out << mended.err;
  EXPECT_NE((mended.out + mended.err).find("the folder cannot be listed whole (Value too large"), std::string::npos)
      << mended.out << mended.err;
  EXPECT_EQ(leftovers(dir.path("")), std::vector<std::string>{});
  EXPECT_EQ(toolkit({"dump", quo, idx}).out, kOldText);
}

// A journal cut short after the first exchange (emptied, say) cannot tell which
// temporary holds the only copy of the old quote file: recover and the next build say
// so, leave every file where it is, and end with status 1 and 2.
TEST(ToolkitFiles, JournalCutShortIsNoOrderToDelete) {
  TempDir dir;
  const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
  ASSERT_EQ(toolkit({"build", dir.write("old.txt", "Old one.\n%\nOld two.\n"), quo, idx}).status, 0);
  const std::string old_quote = dir.read("lib.quo");
  const std::string new_text = dir.write("new.txt", "New one.\n%\nNew two.\n%\nNew three.\n");
  ProcessResult killed = toolkit_injected("renameat2", "signal=SIGKILL", 2, {"build", new_text, quo, idx});
  ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
  const std::string journal = dir.path(".v21-journal");
  ASSERT_EQ(truncate(journal.c_str(), 0), 0);
  const std::vector<std::string> left = leftovers(dir.path(""));
  ASSERT_EQ(left.size(), 3u);  // the journal and the two temporaries
  const ProcessResult mended = toolkit({"recover", quo, idx});
  EXPECT_EQ(mended.status, 1) << mended.out << mended.err;
  EXPECT_NE((mended.out + mended.err).find(journal + ": cut short, so it does not say what the build that wrote it "
                                           "had done; nothing done: "),
            std::string::npos)
      << mended.out << mended.err;
  EXPECT_NE((mended.out + mended.err).find("may hold the only copy of a file it replaced"), std::string::npos);
  EXPECT_EQ(leftovers(dir.path("")), left);
  const ProcessResult rebuilt = toolkit({"build", new_text, quo, idx});
  EXPECT_EQ(rebuilt.status, 2) << rebuilt.err;
  EXPECT_EQ(leftovers(dir.path("")), left);
  const ProcessResult checked = toolkit({"check", quo, idx});
  EXPECT_NE(checked.err.find(journal + ": warning: cut short"), std::string::npos) << checked.err;
  // The old quote file is still there, under its temporary's name.
  EXPECT_NE(std::find_if(left.begin(), left.end(), [&](const std::string& name) { return dir.read(name) == old_quote; }),
            left.end());
}

// A file beside the pair with a temporary's name that no build of this pair gave it is
// named, as one build and recover keep; the pair's damage is reported as ever.
TEST(ToolkitFiles, CheckAfterAStoppedBuild) {
  TempDir dir;
  const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
  ASSERT_EQ(toolkit({"build", dir.write("a.txt", "Old one.\n%\nOld two.\n"), quo, idx}).status, 0);
  const std::string old_quote = dir.read("lib.quo");
  ASSERT_EQ(toolkit({"build", dir.write("b.txt", "A new and longer quotation.\n"), quo, idx}).status, 0);
  // As a build stopped after replacing the quote file: the old one kept aside.
  dir.write(".v21-AbCdEf", old_quote);
  dir.write("lib.idx", offsets({0, 18}));
  ProcessResult r = toolkit({"check", quo, idx});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.err.find(".v21-AbCdEf: warning: no file of a build of this pair; build and recover keep it\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find(": damaged\n"), std::string::npos) << r.out;
}

}  // namespace

namespace {


bool one_of_the_pairs(const std::string& dumped) { return dumped == kOldText || dumped == kNewText; }


// A build killed at any step it takes (each open, write, sync, exchange, removal and
// lock) leaves a pair that check calls sound only when it is the old or the new one;
// recover then leaves the old or the new pair, sound, and no file of the build's.
class BuildKilledAtAnyStep : public testing::TestWithParam<std::string> {};

TEST_P(BuildKilledAtAnyStep, LeavesWhatRecoverMends) {
  const std::string& syscall = GetParam();
  bool saw_mixed = false;
  int kills = 0;
  for (int when = 1;; ++when) {
    TempDir dir;
    const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
    ASSERT_EQ(toolkit({"build", dir.write("old.txt", kOldText), quo, idx}).status, 0);
    const std::string step = syscall + " #" + std::to_string(when);
    ProcessResult killed = toolkit_injected(syscall, "signal=SIGKILL", when, {"build", dir.write("new.txt", kNewText), quo, idx});
    if (killed.exited) {
      // The build makes fewer such calls: it ran to its end, and every one was tried.
      ASSERT_EQ(killed.status, 0) << step << ": " << killed.err;
      break;
    }
    ASSERT_EQ(killed.signal, SIGKILL) << step;
    ++kills;
    const ProcessResult checked = toolkit({"check", quo, idx});
    if (checked.status == 0) {
      EXPECT_TRUE(one_of_the_pairs(toolkit({"dump", quo, idx}).out)) << step << ": " << checked.out;
    } else {
      EXPECT_NE(checked.out.find("'veltis21-lib recover " + quo + " " + idx + "'"), std::string::npos)
          << step << ": " << checked.out;
      saw_mixed = saw_mixed || checked.out.find(": mixed: ") != std::string::npos;
    }
    expect_recovered(quo, idx, dir.path(""), {kOldText, kNewText}, step);
  }
  EXPECT_GT(kills, 0) << "the build makes no " << syscall;
  if (syscall == "renameat2") {
    EXPECT_TRUE(saw_mixed) << "no kill fell between the two exchanges";
  }
}

INSTANTIATE_TEST_SUITE_P(ToolkitFiles, BuildKilledAtAnyStep,
                         testing::ValuesIn(std::vector<std::string>{"openat", "write", "fsync", "renameat2",
                                                                    "unlinkat", "close", "fchmod", "flock"}),
                         [](const testing::TestParamInfo<std::string>& call) { return call.param; });

// A signal that can be caught ends the build where it comes. While the quotations are
// read and stored (the first write is the new quote file's, still unnamed) the old pair
// stays; while the files are put in place (the first fsync is the new quote file's,
// named as its temporary) it waits until the pair is replaced and the temporaries are
// gone. Either way nothing is left behind.
TEST(ToolkitFiles, SignalsDuringTheWriteLeaveNoTemporary) {
  struct Case {
    const char* call;
    const std::string& library;
  } cases[] = {{"write", kOldText}, {"fsync", kNewText}};
  for (const Case& c : cases) {
    for (const char* signal : {"SIGUSR1", "SIGALRM", "SIGPIPE", "SIGTERM"}) {
      TempDir dir;
      const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
      ASSERT_EQ(toolkit({"build", dir.write("old.txt", kOldText), quo, idx}).status, 0);
      ProcessResult r = toolkit_injected(c.call, std::string("signal=") + signal, 1,
                                         {"build", dir.write("new.txt", kNewText), quo, idx});
      EXPECT_FALSE(r.exited) << c.call << " " << signal << ": " << r.err;
      EXPECT_STREQ(sigabbrev_np(r.signal), signal + 3);
      EXPECT_EQ(toolkit({"dump", quo, idx}).out, c.library) << c.call << " " << signal;
      EXPECT_EQ(leftovers(dir.path("")), std::vector<std::string>{}) << c.call << " " << signal;
    }
  }
}

// Killed between its two exchanges, over a library whose index does not fit the new
// quote file: check says what happened first, before the damage that it explains.
TEST(ToolkitFiles, CheckSaysAStoppedBuildBeforeItsDamage) {
  TempDir dir;
  const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
  std::string old_text, new_text;
  for (int k = 0; k < 40; ++k) {
    old_text += "Old quotation " + std::to_string(k) + "\n%\n";
    new_text += std::string(static_cast<size_t>(5 + k % 7), 'n') + " a new one\n%\n";
  }
  ASSERT_EQ(toolkit({"build", dir.write("old.txt", old_text), quo, idx}).status, 0);
  ProcessResult killed = toolkit_injected("renameat2", "signal=SIGKILL", 2, {"build", dir.write("new.txt", new_text), quo, idx});
  ASSERT_EQ(killed.signal, SIGKILL);
  const ProcessResult checked = toolkit({"check", quo, idx});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out.rfind(dir.path(".v21-journal") + ": mixed: ", 0), 0u) << checked.out;
  EXPECT_NE(checked.out.find(quo + ": entry "), std::string::npos) << "no damage to explain: " << checked.out;
}

// Killed between its two exchanges: check names the mixed pair, and the next build into
// the folder mends it before it writes its own.
TEST(ToolkitFiles, NextBuildMendsAStoppedOne) {
  TempDir dir;
  const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
  ASSERT_EQ(toolkit({"build", dir.write("old.txt", kOldText), quo, idx}).status, 0);
  ProcessResult killed = toolkit_injected("renameat2", "signal=SIGKILL", 2, {"build", dir.write("new.txt", kNewText), quo, idx});
  ASSERT_EQ(killed.signal, SIGKILL);
  const ProcessResult checked = toolkit({"check", quo, idx});
  EXPECT_EQ(checked.status, 1);
  // That line first, before the damage it explains.
  EXPECT_EQ(checked.out.find(dir.path(".v21-journal") + ": mixed: " + quo + ", " + idx +
                             ": a build was stopped after it replaced " + quo + " and before it replaced " + idx),
            0u)
      << checked.out;
  const ProcessResult next = toolkit({"build", dir.write("third.txt", "Third.\n"), quo, idx});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_NE(next.err.find("the pair it replaced is back"), std::string::npos) << next.err;
  EXPECT_EQ(toolkit({"check", quo, idx}).status, 0);
  EXPECT_EQ(toolkit({"dump", quo, idx}).out, "Third.\n%\n");
  EXPECT_EQ(leftovers(dir.path("")), std::vector<std::string>{});
}

// A file system that cannot exchange two files in one step: the build fails cleanly,
// saying why, whichever exchange is refused, and leaves the old pair.
TEST(ToolkitFiles, FileSystemWithoutExchange) {
  for (int when : {1, 2}) {
    TempDir dir;
    const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
    ASSERT_EQ(toolkit({"build", dir.write("old.txt", kOldText), quo, idx}).status, 0);
    ProcessResult r = toolkit_injected("renameat2", "error=EINVAL", when, {"build", dir.write("new.txt", kNewText), quo, idx});
    EXPECT_EQ(r.status, 2) << when;
    EXPECT_NE(r.err.find("this file system cannot exchange two files in one step"), std::string::npos) << r.err;
    EXPECT_EQ(toolkit({"dump", quo, idx}).out, kOldText) << when;
    EXPECT_EQ(leftovers(dir.path("")), std::vector<std::string>{}) << when;
  }
  // A file system that takes no flags to rename (FUSE's) refuses the move of a new file
  // into a free name too: a hard link puts it in place, and the build goes on.
  for (int when : {1, 2}) {
    TempDir dir;
    const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
    ProcessResult r = toolkit_injected("renameat2", "error=EINVAL", when, {"build", dir.write("new.txt", kNewText), quo, idx});
    EXPECT_EQ(r.status, 0) << when << ": " << r.err;
    EXPECT_EQ(toolkit({"dump", quo, idx}).out, kNewText) << when;
    EXPECT_EQ(toolkit({"check", quo, idx}).status, 0) << when;
    EXPECT_EQ(leftovers(dir.path("")), std::vector<std::string>{}) << when;
  }
}

// The lock is on the folder where the index really lives: a build that reaches it
// through a symbolic link from another folder waits for a lock taken on the real one.
TEST(ToolkitFiles, LockOnTheFolderTheFileLivesIn) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.path("a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.path("b").c_str(), 0755), 0);
  const std::string quo = dir.path("a/lib.quo"), real_idx = dir.path("b/lib.idx");
  ASSERT_EQ(toolkit({"build", dir.write("old.txt", kOldText), quo, real_idx}).status, 0);
  ASSERT_EQ(symlink(real_idx.c_str(), dir.path("a/lib.idx").c_str()), 0);
  const int folder = open(dir.path("b").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(flock(folder, LOCK_EX), 0);
  std::atomic<bool> done = false;
  ProcessResult r;
  std::thread builder([&] {
    r = toolkit({"build", dir.write("new.txt", kNewText), quo, dir.path("a/lib.idx")});
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(done) << "the build did not wait for the lock on " << dir.path("b");
  EXPECT_EQ(dir.read("a/lib.quo"), TempDir::read_path(quo));
  close(folder);
  builder.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(toolkit({"dump", quo, real_idx}).out, kNewText);
}

// A folder that cannot be locked (no lock daemon: ENOLCK; or one that cannot be opened
// for reading, mode 0333) is named, and the build goes on without the lock.
TEST(ToolkitFiles, FolderThatCannotBeLocked) {
  {
    TempDir dir;
    const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
    ProcessResult r = toolkit_injected("flock", "error=ENOLCK", 1, {"build", dir.write("new.txt", kNewText), quo, idx});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("veltis21-lib: warning: " + dir.root().string() +
                         ": the folder cannot be locked (No locks available): a build into it at the same time is "
                         "not waited for\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(toolkit({"dump", quo, idx}).out, kNewText);
  }
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to build as another user";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path("").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.path("out").c_str(), 0333), 0);
  ASSERT_EQ(chmod(dir.path("out").c_str(), 0333), 0);
  const std::string input = dir.write("new.txt", kNewText);
  ASSERT_EQ(chmod(input.c_str(), 0644), 0);
  const std::string copy = dir.path("veltis21-lib");
  fs::copy_file(VELTIS_TOOLKIT, copy);
  ProcessOptions nobody;
  nobody.as_nobody = true;
  const std::string quo = dir.path("out/lib.quo"), idx = dir.path("out/lib.idx");
  ProcessResult r = run_process({copy, "build", input, quo, idx}, nobody);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("veltis21-lib: warning: " + dir.path("out") +
                       ": the folder cannot be opened to be locked (Permission denied)"),
            std::string::npos)
      << r.err;
  // Once: both files live in that one folder.
  const std::string unlocked = ": the folder cannot be opened to be locked";
  EXPECT_EQ(r.err.find(unlocked), r.err.rfind(unlocked)) << r.err;
  EXPECT_NE(r.err.find(": the folder cannot be synced to the disk (Permission denied)"), std::string::npos) << r.err;
  EXPECT_EQ(toolkit({"dump", quo, idx}).out, kNewText);
}

// A write past the file-size limit fails with its reason, and leaves the old pair and no
// temporary file.
// The quote file is written as the quotations are stored, then given its temporary's
// name; where the file system cannot link it there, its bytes are copied. The pair is
// the same either way, and so is that of a build that lays its records out at the end.
TEST(ToolkitFiles, QuoteFileWrittenAsStoredIsLinkedOrCopied) {
  TempDir dir;
  const std::string text = dir.write("new.txt", kNewText);
  ASSERT_EQ(toolkit({"build", text, dir.path("a.quo"), dir.path("a.idx")}).status, 0);
  ProcessResult copied =
      toolkit_injected("linkat", "error=EXDEV", 1, {"build", text, dir.path("b.quo"), dir.path("b.idx")});
  ASSERT_EQ(copied.status, 0) << copied.err;
  ASSERT_EQ(toolkit({"build", "--fit-headers", text, dir.path("c.quo"), dir.path("c.idx")}).status, 0);
  for (const char* other : {"b", "c"}) {
    EXPECT_EQ(dir.read(std::string(other) + ".quo"), dir.read("a.quo")) << other;
    EXPECT_EQ(dir.read(std::string(other) + ".idx"), dir.read("a.idx")) << other;
  }
  EXPECT_EQ(toolkit({"dump", dir.path("a.quo"), dir.path("a.idx")}).out, kNewText);
  EXPECT_EQ(leftovers(dir.path("")), std::vector<std::string>{});
}

TEST(ToolkitFiles, FileSizeLimit) {
  TempDir dir;
  const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
  ASSERT_EQ(toolkit({"build", dir.write("old.txt", kOldText), quo, idx}).status, 0);
  std::string big;
  for (int i = 0; i < 200; ++i) big += "A quotation long enough to pass the limit soon.\n%\n";
  const std::string input = dir.write("big.txt", big);
  // ulimit -f counts blocks of 1,024 bytes.
  ProcessResult r = run_process({"/bin/bash", "-c", "ulimit -f 4; exec \"$@\"", "bash", VELTIS_TOOLKIT, "build", input, quo, idx});
  EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(quo + ": the new file beside it cannot be written: File too large"), std::string::npos) << r.err;
  EXPECT_EQ(toolkit({"dump", quo, idx}).out, kOldText);
  EXPECT_EQ(leftovers(dir.path("")), std::vector<std::string>{});
}

}  // namespace

namespace {

// A run of the toolkit with its address space limited to kilobytes: whatever it cannot
// have, it says so and ends with status 2, never an abort.
ProcessResult toolkit_in_memory(int kilobytes, const std::string& shell_command) {
  return run_process({"/bin/bash", "-c", "ulimit -v " + std::to_string(kilobytes) + "; " + shell_command, "bash",
                      VELTIS_TOOLKIT});  // the toolkit is $1
}

#if defined(VELTIS_ASAN)
#define SKIP_UNDER_A_MEMORY_LIMIT() GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves"
#elif defined(VELTIS_EMULATED)
#define SKIP_UNDER_A_MEMORY_LIMIT() SKIP_UNDER_EMULATION("which reserves more address space than the limit leaves")
#else
#define SKIP_UNDER_A_MEMORY_LIMIT() (void)0
#endif

// The first 64 KiB are judged before room is made for the rest.
TEST(ToolkitMemory, ALargeFileOfZerosIsJudgedByItsStart) {
  SKIP_UNDER_A_MEMORY_LIMIT();
  TempDir dir;
  const std::string sparse = dir.path("sparse.txt");
  {
    const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{1200} << 20), 0);  // 1.2 GB, all of it a hole
    close(fd);
  }
  const std::string out = dir.path("lib.quo") + " " + dir.path("lib.idx");
  ProcessResult zeros = toolkit_in_memory(300000, "exec \"$1\" build " + sparse + " " + out);
  EXPECT_EQ(zeros.status, 1) << zeros.err;
  EXPECT_NE(zeros.err.find("not a text file"), std::string::npos) << zeros.err;
}

// An endless text is read as it arrives and counted, not kept, whether it is one
// quotation of endless lines or one endless line: it is refused once it passes the
// largest text a library can be built from, in 60 MB of address space.
TEST(ToolkitMemory, AnEndlessTextIsCountedNotKept) {
  SKIP_UNDER_A_MEMORY_LIMIT();
  TempDir dir;
  const std::string out = dir.path("lib.quo") + " " + dir.path("lib.idx");
  for (const char* text : {"yes 'a line'", "tr '\\0' x < /dev/zero"}) {
    ProcessResult endless = toolkit_in_memory(60000, std::string(text) + " | \"$1\" build - " + out);
    EXPECT_TRUE(endless.exited) << text << ": ended by signal " << endless.signal;
    EXPECT_EQ(endless.status, 1) << text << ": " << endless.err;
    EXPECT_EQ(endless.err,
              "veltis21-lib: (standard input): longer than the largest text a library can hold (1610661888 bytes); "
              "nothing written\n")
        << text;
  }
}

// Ten million problems take no more memory than a few.
// Quotations past the last number are counted, not kept: two million of them fit in
// 60 MB of address space, with or without --skip.
TEST(ToolkitMemory, TwoMillionQuotationsPastTheLastInLittleMemory) {
  SKIP_UNDER_A_MEMORY_LIMIT();
  TempDir dir;
  const std::string out = dir.path("lib.quo") + " " + dir.path("lib.idx");
  std::string text;
  for (int i = 1; i <= 2000000; ++i) text.append("q").append(std::to_string(i)).append("\n%\n");
  const std::string input = dir.write("many.txt", text);
  ProcessResult refused = toolkit_in_memory(60000, "exec \"$1\" build " + input + " " + out);
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find("many.txt:32769: more than 16384 quotations: this one and the 1983615 after it are past them"),
            std::string::npos)
      << refused.err;
  ProcessResult skipped = toolkit_in_memory(60000, "exec \"$1\" build --skip " + input + " " + out);
  EXPECT_EQ(skipped.status, 0) << skipped.err;
  EXPECT_NE(skipped.err.find(": 1983616 quotations left out"), std::string::npos) << skipped.err;
  EXPECT_EQ(toolkit({"show", dir.path("lib.quo"), dir.path("lib.idx"), "16384"}).out, "entry 16384\nq16384\n");
}

TEST(ToolkitMemory, TenMillionProblemsInLittleMemory) {
  SKIP_UNDER_A_MEMORY_LIMIT();
  TempDir dir;
  const std::string out = dir.path("lib.quo") + " " + dir.path("lib.idx");
  std::string wide;
  for (int i = 0; i < 26; ++i) wide += "\xE4\xB8\xAD";  // a character with no code page 437 form
  std::string text;
  // One quotation: 26 problems a line, and one more, for its length.
  for (int line = 0; line < 400000; ++line) text += wide + "\n";
  const std::string input = dir.write("wide.txt", text);
  ProcessResult problems = toolkit_in_memory(300000, "exec \"$1\" build " + input + " " + out);
  EXPECT_EQ(problems.status, 1) << problems.err;
  EXPECT_NE(problems.err.find(": 10400001 problems; nothing written"), std::string::npos) << problems.err;
  EXPECT_NE(problems.err.find("... and 10399981 more"), std::string::npos) << problems.err;
  EXPECT_FALSE(fs::exists(dir.path("lib.quo")));
}

}  // namespace
