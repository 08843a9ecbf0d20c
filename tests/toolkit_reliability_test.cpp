// The toolkit where a user's files meet the outside world: special files, links, modes
// and owners, a pair replaced as one, builds at the same time, streams that cannot be
// written.
#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/library_fixture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

ProcessResult toolkit(const std::vector<std::string>& words, const ProcessOptions& options = {}) {
  std::vector<std::string> argv{VELTIS_TOOLKIT};
  argv.insert(argv.end(), words.begin(), words.end());
  return run_process(argv, options);
}

// The temporary files a build leaves in folder: none, once it has ended.
std::vector<std::string> leftovers(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".v21-", 0) == 0) names.push_back(name);
  }
  return names;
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
  EXPECT_NE(r.err.find("cannot replace " + idx), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("q/lib.quo"), old_quote);
  EXPECT_EQ(dir.read("i/lib.idx"), old_index);
  EXPECT_TRUE(leftovers(dir.path("q")).empty());
  EXPECT_TRUE(leftovers(dir.path("i")).empty());
}

// Builds to one target at the same time wait for each other: after each round the pair
// is one build's, whole.
TEST(ToolkitFiles, ConcurrentBuildsToOneTarget) {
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
      builders.emplace_back([&, b] { results[static_cast<size_t>(b)] = toolkit({"build", inputs[b], quo, idx}); });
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

TEST(ToolkitFiles, StandardOutputThatCannotBeWritten) {
  TempDir dir;
  ASSERT_EQ(toolkit({"build", dir.write("in.txt", "One.\n"), dir.path("lib.quo"), dir.path("lib.idx")}).status, 0);
  for (StandardOutput out : {StandardOutput::full_device, StandardOutput::closed}) {
    ProcessOptions options;
    options.out = out;
    for (const std::vector<std::string>& words : {std::vector<std::string>{"check", dir.path("lib.quo"), dir.path("lib.idx")},
                                                 std::vector<std::string>{"dump", dir.path("lib.quo"), dir.path("lib.idx")},
                                                 std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"}}) {
      ProcessResult r = toolkit(words, options);
      EXPECT_EQ(r.status, 2) << words[0];
      EXPECT_NE(r.err.find("standard output cannot be written"), std::string::npos) << words[0] << ": " << r.err;
    }
  }
}

// A build stopped between its two replacements leaves its temporary files: check names
// them, and says whether the pair there is whole.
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
  EXPECT_NE(r.out.find(".v21-AbCdEf: warning: left by a build that was stopped"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(": damaged\n"), std::string::npos) << r.out;
}

}  // namespace
