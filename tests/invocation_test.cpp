#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/run_environment.h"
#include "driver/usage.h"
#include "tests/support/process.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class Invocation : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("present.quo", "x");
    fs::create_directory(directory());
  }

  std::string present() const { return dir_.path("present.quo"); }
  std::string missing() const { return dir_.path("missing.idx"); }
  std::string directory() const { return dir_.path("a-directory"); }

  TempDir dir_;
};

struct Expected {
  std::vector<std::string> words;
  std::string out;
  std::string err;  // the reason, on standard error
  int status;
};

TEST_F(Invocation, StandardOutputAndStatus) {
  const std::string usage(golden_usage());
  const Expected cases[] = {
      {{}, usage, "", 0},
      {{present()}, usage, "", 0},
      // The index file is not tried when the quote file fails.
      {{missing(), missing()},
       "Can't open quote source file " + missing() + " . \n",
       "veltis21: " + missing() + ": No such file or directory\n",
       1},
      {{present(), missing(), "-N"},
       "Can't open quote index file " + missing() + " . \n",
       "veltis21: " + missing() + ": No such file or directory\n",
       1},
      {{directory(), present()},
       "Can't open quote source file " + directory() + " . \n",
       "veltis21: " + directory() + ": Is a directory\n",
       1},
      {{present(), directory()},
       "Can't open quote index file " + directory() + " . \n",
       "veltis21: " + directory() + ": Is a directory\n",
       1},
  };
  for (const Expected& c : cases) {
    std::vector<std::string> argv{VELTIS_PROGRAM};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    ProcessResult r = run_process(argv);
    std::string label = std::to_string(c.words.size()) + " words";
    EXPECT_TRUE(r.exited) << label;
    EXPECT_EQ(r.status, c.status) << label;
    EXPECT_EQ(r.out, c.out) << label;
    EXPECT_EQ(r.err, c.err) << label;
  }
}

// The usage text's fixed lines, byte for byte, with the example on one line.
TEST(Usage, FixedLines) {
  const std::string usage(golden_usage());
  EXPECT_EQ(usage.substr(0, 3), "\n\n ");
  const std::string fixed =
      " I'm sorry, but I can't run Veltis_Quotes, 2.1(c) for you until you tell me\n"
      " where to find my input source file of quotes and indexes. \n\n "
      " For example, \n\n         veltis21   [\\path\\]veltis21.quo"
      "   [\\path\\]veltis21.idx [-N]\n\n"
      " If you want VELTIS21 to display the quote number, include the -N. \n\n";
  size_t at = usage.find(fixed);
  ASSERT_NE(at, std::string::npos);
  const std::string title = usage.substr(3, at - 3);
  EXPECT_NE(title.find("VELTIS QUOTES"), std::string::npos);
  EXPECT_NE(title.find("2.1"), std::string::npos);
  EXPECT_EQ(title.substr(title.size() - 2), "\n\n");
  EXPECT_EQ(title.find('\n'), title.size() - 2) << "one title line";
  const std::string notice = usage.substr(at + fixed.size());
  EXPECT_NE(notice.find("MIT"), std::string::npos);
  // The project has no public address yet: the notice names none rather than a place
  // that does not exist.
  EXPECT_EQ(notice.find("tracker"), std::string::npos);
}

// The run's variables in one pass: the first of a name wins, as getenv finds it, an
// empty value is still a value, and a longer name that starts alike is another one.
TEST(RunEnvironment, FoundInOnePass) {
  std::vector<std::string> entries = {"PATH=/bin",   "TERMINAL=kitty", "TERM=xterm", "TERM=dumb",     "LANGUAGE=fr",
                                      "LANG=C.UTF-8", "LC_CTYPE=",      "TZ=UTC0",    "COLORTERM=24bit", "NO_COLORS=1",
                                      "LC_ALL"};
  std::vector<char*> environment;
  for (std::string& e : entries) environment.push_back(e.data());
  environment.push_back(nullptr);
  const RunEnvironment found = read_run_environment(environment.data());
  EXPECT_STREQ(found.term, "xterm");
  EXPECT_STREQ(found.lang, "C.UTF-8");
  EXPECT_STREQ(found.lc_ctype, "");
  EXPECT_STREQ(found.tz, "UTC0");
  EXPECT_STREQ(found.colorterm, "24bit");
  EXPECT_EQ(found.no_color, nullptr);
  EXPECT_EQ(found.lc_all, nullptr);  // an entry without "=" sets nothing
  EXPECT_EQ(read_run_environment(nullptr).term, nullptr);
}

}  // namespace
