// The toolkit in folders that other users write to: what it finds there is evidence,
// never an order; a link cannot redirect its outputs; it removes only what is provably
// its own; a recovery can be stopped at any step; its locks never wait unseen or on
// themselves.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/run_conditions.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/toolkit_run.h"

namespace {

namespace fs = std::filesystem;

const std::string kOldText = "Old one.\n%\nOld two.\n%\n";
const std::string kNewText = "New one.\n%\nNew two.\n%\nNew six.\n%\n";

// A uid that no account on this machine has.
uid_t unused_uid() {
  uid_t uid = 61000;
  while (getpwuid(uid) != nullptr) ++uid;
  return uid;
}

// A journal in the toolkit's format: NUL-ended fields after its header, then "end".
std::string journal_bytes(const std::vector<std::string>& fields) {
  std::string text = std::string("veltis21-lib journal 2") + '\0';
  for (const std::string& f : fields) text += f + '\0';
  return text + "end" + '\0';
}

// The fields that a build writes for one file: existed, the new file's device and inode,
// the old file's, the target and the temporary.
std::vector<std::string> file_fields(bool existed, const std::string& fresh, const std::string& old,
                                     const std::string& target, const std::string& temporary) {
  std::vector<std::string> fields{existed ? "1" : "0"};
  for (const std::string& path : {fresh, old}) {
    struct stat info {};
    lstat(path.c_str(), &info);
    fields.push_back(std::to_string(info.st_dev));
    fields.push_back(std::to_string(info.st_ino));
  }
  fields.push_back(target);
  fields.push_back(temporary);
  return fields;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A shared sticky folder S beside a folder only root may enter, whose two files a
// planted journal tries to have deleted, exchanged or replaced.
struct SharedFolder {
  TempDir dir;
  std::string shared, secret, victim1, victim2, quo, idx, input;

  SharedFolder() {
    chmod(dir.path("").c_str(), 0755);
    shared = dir.path("S");
    secret = dir.path("secret");
    mkdir(shared.c_str(), 01777);
    chmod(shared.c_str(), 01777);
    mkdir(secret.c_str(), 0700);
    victim1 = dir.write("secret/f1", "root's first file\n");
    victim2 = dir.write("secret/f2", "root's second file\n");
    quo = shared + "/lib.quo";
    idx = shared + "/lib.idx";
    input = dir.write("q.txt", kNewText);
  }
  bool victims_untouched() const {
    return TempDir::read_path(victim1) == "root's first file\n" && TempDir::read_path(victim2) == "root's second file\n";
  }
};

// Writes bytes as path, as user uid, through a child that has dropped root's rights.
void write_as(uid_t uid, const std::string& path, const std::string& bytes) {
  ProcessOptions as_user;
  as_user.as_uid = uid;
  as_user.input = bytes;
  ProcessResult r = run_process({"/bin/sh", "-c", "cat > \"$1\"", "sh", path}, as_user);
  ASSERT_EQ(r.status, 0) << r.err;
}

TEST(SharedFolders, PlantedJournalsAreNeverActedOn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant files as another user";
  const uid_t stranger = unused_uid();
  struct Case {
    const char* name;
    bool by_stranger;  // else root's own file, as if root had written it
    std::string why;   // in the message
  };
  for (const Case& c : {Case{"as_after, deleting root's files", true, "it belongs to uid " + std::to_string(stranger)},
                        Case{"mixed, exchanging a root file", true, "it belongs to uid"},
                        Case{"another pair's", false, "it records a build of another pair"},
                        Case{"temporaries outside the folder", false, "which is no file of this pair's build"},
                        Case{"a folder", false, "not a regular file"},
                        Case{"a link to a journal", false, "not a regular file"}}) {
    SharedFolder s;
    const std::string journal = s.shared + "/.v21-journal", evil = s.shared + "/evil";
    write_as(stranger, evil, "#!/bin/sh\necho owned\n");
    const std::string name = c.name;
    std::string bytes;
    if (name.rfind("as_after", 0) == 0) {
      // Both targets "new", so that the temporaries, root's files, would be removed.
      write_as(stranger, s.quo, "x");
      write_as(stranger, s.idx, "y");
      bytes = journal_bytes(joined(file_fields(true, s.quo, s.victim1, s.quo, s.victim1),
                                   file_fields(true, s.idx, s.victim2, s.idx, s.victim2)));
    } else if (name.rfind("mixed", 0) == 0) {
      bytes = journal_bytes(joined(file_fields(true, s.victim1, evil, s.victim1, evil),
                                   file_fields(false, evil, evil, s.idx, s.shared + "/.v21-AAAAAA")));
    } else if (name == "another pair's") {
      bytes = journal_bytes(joined(file_fields(true, s.victim1, s.victim1, s.victim1, s.secret + "/.v21-AAAAAA"),
                                   file_fields(true, s.victim2, s.victim2, s.victim2, s.secret + "/.v21-BBBBBB")));
    } else if (name == "temporaries outside the folder") {
      bytes = journal_bytes(joined(file_fields(false, s.victim1, s.victim1, s.quo, s.victim1),
                                   file_fields(false, s.victim2, s.victim2, s.idx, s.victim2)));
    }
    if (name == "a folder") {
      ASSERT_EQ(mkdir(journal.c_str(), 0755), 0);
    } else if (name == "a link to a journal") {
      const std::string real = s.dir.write("real-journal", journal_bytes(joined(
          file_fields(false, s.victim1, s.victim1, s.quo, s.victim1), file_fields(false, s.victim2, s.victim2, s.idx, s.victim2))));
      ASSERT_EQ(symlink(real.c_str(), journal.c_str()), 0);
    } else if (c.by_stranger) {
      write_as(stranger, journal, bytes);
    } else {
      s.dir.write("S/.v21-journal", bytes);
    }
    const auto before = leftovers(s.shared);
    for (const char* command : {"build", "recover"}) {
      ProcessResult r = std::string(command) == "build" ? toolkit({"build", s.input, s.quo, s.idx})
                                                        : toolkit({"recover", s.quo, s.idx});
      EXPECT_EQ(r.status, 2) << c.name << ", " << command << ": " << r.out << r.err;
      EXPECT_NE(r.err.find("veltis21-lib: " + journal + ": not acted on: "), std::string::npos)
          << c.name << ", " << command << ": " << r.err;
      EXPECT_NE(r.err.find(c.why), std::string::npos) << c.name << ", " << command << ": " << r.err;
      EXPECT_NE(r.err.find("remove it, or build elsewhere"), std::string::npos) << r.err;
      EXPECT_TRUE(s.victims_untouched()) << c.name << ", " << command;
      EXPECT_EQ(leftovers(s.shared), before) << c.name << ", " << command;
      EXPECT_EQ(TempDir::read_path(evil), "#!/bin/sh\necho owned\n") << c.name;
    }
    // check, where there are files to check, reports it and leaves it.
    if (fs::exists(s.quo)) {
      ProcessResult checked = toolkit({"check", s.quo, s.idx});
      EXPECT_NE(checked.err.find("veltis21-lib: " + journal + ": warning: not this pair's journal"), std::string::npos)
          << checked.err;
    }
    EXPECT_TRUE(fs::exists(fs::symlink_status(journal))) << c.name;
  }
}

// Links in a shared folder are followed as the kernel's protected_symlinks rule follows
// them: a stranger's link, as the output or as a folder on the way to it, turns no write
// onto the file it leads to; the user's own, and the folder owner's, are followed.
TEST(SharedFolders, PlantedLinksAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant links as another user";
  const uid_t stranger = unused_uid();
  struct Case {
    const char* name;
    bool folder_part;     // the link is a folder on the way, not the output itself
    bool folder_owned;    // the shared folder belongs to the link's owner
    uid_t link_owner;
    bool followed;
  };
  for (const Case& c : {Case{"a stranger's link as the output", false, false, stranger, false},
                        Case{"a stranger's link as the folder", true, false, stranger, false},
                        Case{"the user's own link", false, false, 0, true},
                        Case{"the folder owner's link", false, true, stranger, true}}) {
    SharedFolder s;
    if (c.folder_owned) {
      ASSERT_EQ(chown(s.shared.c_str(), stranger, stranger), 0);
    }
    std::string quo = s.quo, idx = s.idx;
    std::vector<std::pair<std::string, std::string>> links;  // each link and where it leads
    if (c.folder_part) {
      links = {{s.shared + "/team", s.secret}};
      quo = s.shared + "/team/f1";
      idx = s.shared + "/team/f2";
    } else {
      links = {{s.quo, s.victim1}, {s.idx, s.victim2}};
    }
    for (const auto& [link, target] : links) {
      if (c.link_owner == 0) {
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        continue;
      }
      ProcessOptions as_owner;
      as_owner.as_uid = c.link_owner;
      const ProcessResult planted = run_process({"/bin/ln", "-s", target, link}, as_owner);
      ASSERT_EQ(planted.status, 0) << planted.err;
    }
    const ProcessResult built = toolkit({"build", s.input, quo, idx});
    const ProcessResult recovered = toolkit({"recover", quo, idx});
    if (c.followed) {
      EXPECT_EQ(built.status, 0) << c.name << ": " << built.err;
      EXPECT_EQ(toolkit({"dump", s.victim1, s.victim2}).out, kNewText) << c.name;
      EXPECT_EQ(recovered.status, 0) << c.name << ": " << recovered.err;
      continue;
    }
    const std::string refusal = "veltis21-lib: " + quo + ": not followed: " + links[0].first + " is a symbolic link owned by uid " +
                                std::to_string(stranger) + " in the shared folder " + s.shared +
                                ", and a link in a sticky folder that others may write to is followed only when it is "
                                "your own or the folder owner's";
    EXPECT_EQ(built.status, 2) << c.name;
    EXPECT_EQ(built.err, refusal + "; nothing written\n") << c.name;
    EXPECT_EQ(recovered.status, 2) << c.name;
    EXPECT_EQ(recovered.err, refusal + "\n") << c.name;
    EXPECT_TRUE(s.victims_untouched()) << c.name;
    EXPECT_EQ(leftovers(s.shared), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(leftovers(s.secret), std::vector<std::string>{}) << c.name;
  }
}

// The real path is resolved before the wait for the lock. An output that another user
// turns into a link meanwhile is refused, and the file the link leads to is untouched.
TEST(SharedFolders, OutputTurnedIntoALinkWhileWaitingIsRefused) {
  TempDir dir;
  const std::string shared = dir.path("S");
  ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
  const std::string victim = dir.write("victim", "another folder's file\n");
  const std::string quo = shared + "/x.quo", idx = shared + "/x.idx";
  dir.write("S/x.quo", "a decoy");
  const int folder = open(shared.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(flock(folder, LOCK_SH), 0);
  ProcessResult r;
  std::thread builder([&] { r = toolkit({"build", dir.write("new.txt", kNewText), quo, idx}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(unlink(quo.c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), quo.c_str()), 0);
  close(folder);
  builder.join();
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(quo + " changed while the build waited for the lock on its folder; nothing written"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir.read("victim"), "another folder's file\n");
  EXPECT_FALSE(fs::exists(idx));
  EXPECT_EQ(leftovers(shared), std::vector<std::string>{});
}

// Files with a temporary's name that a build of this pair did not make are kept and
// named: a user's own, and what a stopped build of another pair left in a shared folder,
// which that pair's recovery still needs.
TEST(SharedFolders, OnlyThePairsOwnFilesAreRemoved) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.path("d1").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.path("d2").c_str(), 0755), 0);
  const std::string own = dir.write("d1/.v21-abcdef", "a user's own file\n");
  // Pair A: its quote file in d1, its index and journal in d2, stopped between the two
  // exchanges.
  const std::string a_quo = dir.path("d1/a.quo"), a_idx = dir.path("d2/a.idx");
  ASSERT_EQ(toolkit({"build", dir.write("old.txt", kOldText), a_quo, a_idx}).status, 0);
  ProcessResult killed = toolkit_injected("renameat2", "signal=SIGKILL", 2, {"build", dir.write("new.txt", kNewText), a_quo, a_idx});
  ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
  const auto a_left = leftovers(dir.path("d1"));
  ASSERT_EQ(a_left.size(), 2u);  // the user's file, and A's old quote file
  // Pair B, wholly in d1.
  ProcessResult b = toolkit({"build", dir.write("b.txt", "B.\n"), dir.path("d1/b.quo"), dir.path("d1/b.idx")});
  ASSERT_EQ(b.status, 0) << b.err;
  for (const std::string& name : a_left) {
    EXPECT_NE(b.err.find("veltis21-lib: warning: " + dir.path("d1/" + name) +
                         ": kept: it is no file that a build of this pair left\n"),
              std::string::npos)
        << b.err;
  }
  EXPECT_EQ(leftovers(dir.path("d1")), a_left);
  EXPECT_EQ(dir.read("d1/.v21-abcdef"), "a user's own file\n");
  ProcessResult mended = toolkit({"recover", a_quo, a_idx});
  EXPECT_EQ(mended.status, 0) << mended.out << mended.err;
  EXPECT_NE(mended.out.find("the pair it replaced is back"), std::string::npos) << mended.out;
  EXPECT_EQ(toolkit({"check", a_quo, a_idx}).status, 0);
  EXPECT_EQ(toolkit({"dump", a_quo, a_idx}).out, kOldText);
  EXPECT_EQ(leftovers(dir.path("d1")), std::vector<std::string>{".v21-abcdef"});
  EXPECT_EQ(leftovers(dir.path("d2")), std::vector<std::string>{});
}

// A recovery killed at any step it takes leaves what the next one carries on from: the
// old or the new pair, whole, and nothing of the build's. Builds stopped before the
// exchanges, between them and after them are each recovered so.
std::string recover_case_name(const testing::TestParamInfo<std::tuple<int, std::string>>& recover_case) {
  static const char* const kStops[] = {"BeforeExchanges", "BetweenExchanges", "AfterExchanges"};
  return std::string(kStops[std::get<0>(recover_case.param)]) + "_" + std::get<1>(recover_case.param);
}

class RecoverKilledAtAnyStep : public testing::TestWithParam<std::tuple<int, std::string>> {};

TEST_P(RecoverKilledAtAnyStep, LeavesWhatTheNextOneMends) {
  // The build is stopped at its first or second exchange, or at the removal of the old
  // files that follows them.
  const auto [stop, syscall] = GetParam();
  const char* build_call = stop < 2 ? "renameat2" : "unlinkat";
  const int build_when = stop < 2 ? stop + 1 : 1;
  int kills = 0;
  for (int when = 1;; ++when) {
    TempDir dir;
    const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
    ASSERT_EQ(toolkit({"build", dir.write("old.txt", kOldText), quo, idx}).status, 0);
    ProcessResult stopped = toolkit_injected(build_call, "signal=SIGKILL", build_when,
                                             {"build", dir.write("new.txt", kNewText), quo, idx});
    ASSERT_EQ(stopped.signal, SIGKILL) << build_call << " #" << build_when;
    const std::string step = std::string(build_call) + " #" + std::to_string(build_when) + ", then recover's " +
                             syscall + " #" + std::to_string(when);
    ProcessResult killed = toolkit_injected(syscall, "signal=SIGKILL", when, {"recover", quo, idx});
    if (killed.exited) {
      ASSERT_EQ(killed.status, 0) << step << ": " << killed.out << killed.err;
      break;
    }
    ++kills;
    expect_recovered(quo, idx, dir.path(""), {kOldText, kNewText}, step);
  }
  // Only a pair half replaced is exchanged back.
  if (stop == 1 || syscall != "renameat2") {
    EXPECT_GT(kills, 0) << "recover makes no " << syscall;
  }
}

INSTANTIATE_TEST_SUITE_P(SharedFolders, RecoverKilledAtAnyStep,
                         testing::Combine(testing::Values(0, 1, 2),
                                          testing::Values(std::string("renameat2"), std::string("unlinkat"),
                                                          std::string("fsync"), std::string("openat"))),
                         recover_case_name);

// A temporary that has gone some other way (a cleaner of old files) does not stop the
// pair from being mended: stopped before its exchanges, the old pair stays, and check
// calls it sound; half replaced, with the old quote file gone, it goes forward.
TEST(SharedFolders, TemporaryGoneOtherwise) {
  for (int exchanged : {0, 1}) {
    TempDir dir;
    const std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
    ASSERT_EQ(toolkit({"build", dir.write("old.txt", kOldText), quo, idx}).status, 0);
    ProcessResult stopped = toolkit_injected("renameat2", "signal=SIGKILL", exchanged + 1,
                                             {"build", dir.write("new.txt", kNewText), quo, idx});
    ASSERT_EQ(stopped.signal, SIGKILL);
    // The quote file's temporary is the one larger than an index of three entries.
    int removed = 0;
    for (const std::string& name : leftovers(dir.path(""))) {
      if (name != ".v21-journal" && fs::file_size(dir.path(name)) > 12) removed += fs::remove(dir.path(name)) ? 1 : 0;
    }
    ASSERT_EQ(removed, 1) << exchanged;
    if (exchanged == 0) {
      EXPECT_EQ(toolkit({"check", quo, idx}).status, 0);
    }
    ProcessResult mended = toolkit({"recover", quo, idx});
    EXPECT_EQ(mended.status, 0) << exchanged << ": " << mended.out << mended.err;
    EXPECT_EQ(toolkit({"dump", quo, idx}).out, exchanged == 0 ? kOldText : kNewText) << exchanged;
    EXPECT_EQ(toolkit({"check", quo, idx}).status, 0) << exchanged;
    EXPECT_EQ(leftovers(dir.path("")), std::vector<std::string>{}) << exchanged;
  }
}

// One folder reached through two paths (a bind mount) is locked once: a build and a
// recovery through both end, rather than wait on their own lock. They run in a mount
// namespace of their own, so the mount goes with them.
TEST(SharedFolders, FolderThroughTwoMountsIsLockedOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount";
  TempDir dir;
  ASSERT_EQ(mkdir(dir.path("a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.path("b").c_str(), 0755), 0);
  const std::string input = dir.write("new.txt", kNewText);
  if (run_process({"/usr/bin/unshare", "-m", "/bin/true"}).status != 0) GTEST_SKIP() << "no mount namespace here";
  const std::string script = "mount --bind \"$1\" \"$2\" || exit 77; shift 2; exec timeout -s KILL 10 \"$@\"";
  for (const char* command : {"build", "recover"}) {
    std::vector<std::string> argv{"/usr/bin/unshare", "-m", "/bin/sh", "-c", script, "sh", dir.path("a"), dir.path("b"),
                                  VELTIS_TOOLKIT, command};
    if (std::string(command) == "build") argv.push_back(input);
    argv.push_back(dir.path("a/lib.quo"));
    argv.push_back(dir.path("b/lib.idx"));
    ProcessResult r = run_process(argv);
    if (r.status == 77) GTEST_SKIP() << "no mount here: " << r.err;
    EXPECT_TRUE(r.exited) << command << ": ended by signal " << r.signal;
    EXPECT_EQ(r.status, 0) << command << ": " << r.err;
  }
  EXPECT_EQ(toolkit({"dump", dir.path("a/lib.quo"), dir.path("a/lib.idx")}).out, kNewText);
}

// A library whose folder another process holds locked, as long as this lives.
struct LockedLibrary {
  TempDir dir;
  std::string quo = dir.path("lib.quo"), idx = dir.path("lib.idx");
  int folder = -1;

  LockedLibrary() {
    EXPECT_EQ(toolkit({"build", dir.write("old.txt", kOldText), quo, idx}).status, 0);
    folder = open(dir.path("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(folder, 0);
    EXPECT_EQ(flock(folder, LOCK_EX), 0);
  }
  ~LockedLibrary() { unlock(); }
  void unlock() {
    if (folder >= 0) close(folder);
    folder = -1;
  }
  // What a command says after a second of waiting for the lock.
  std::string waiting() const {
    return "veltis21-lib: waiting for " + dir.root().string() +
           ": another process holds its lock (a build or check of a library there)\n";
  }
};

// check, which only reads, gives up after 10 seconds (here on a clock that runs ten
// times as fast), having named its wait after a second.
TEST(SharedFolders, CheckGivesUpOnALockedFolder) {
  SKIP_WITHOUT_RELATIVE_FAKETIME();
  LockedLibrary locked;
  ASSERT_GE(locked.folder, 0);
  ProcessResult checked = run_process({"/usr/bin/env", "ASAN_OPTIONS=verify_asan_link_order=0", "/usr/bin/faketime",
                                       "-f", "+0 x10", VELTIS_TOOLKIT, "check", locked.quo, locked.idx});
  EXPECT_EQ(checked.status, 2) << checked.out << checked.err;
  EXPECT_EQ(checked.err, locked.waiting() + "veltis21-lib: " + locked.dir.root().string() +
                             ": still locked by another process after 10 seconds; gave up\n");
  EXPECT_EQ(checked.out, "");
}

// A build waits for as long as it takes, saying so after a second.
TEST(SharedFolders, BuildWaitsForALockedFolder) {
  LockedLibrary locked;
  ASSERT_GE(locked.folder, 0);
  ProcessResult built;
  std::atomic<bool> done = false;
  std::thread builder([&] {
    built = toolkit({"build", locked.dir.write("new.txt", kNewText), locked.quo, locked.idx});
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_FALSE(done);
  locked.unlock();
  builder.join();
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.err, locked.waiting());
  EXPECT_EQ(toolkit({"dump", locked.quo, locked.idx}).out, kNewText);
}


// A name is shown as a shell would read it back, never as bytes that drive the terminal.
TEST(HostileInputs, NamesWithControlBytesAreQuoted) {
  TempDir dir;
  const std::string input = dir.write("a\033[2Jb.txt", std::string("x\0y", 3));
  ProcessResult r = toolkit({"build", input, dir.path("lib.quo"), dir.path("lib.idx")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "veltis21-lib: '" + dir.root().string() +
                       "/a'$'\\033''[2Jb.txt': not a text file (it holds NUL bytes or is mostly not UTF-8); nothing written\n");
}

// A folder stands for the text files in it: a link there that leads out of it is left
// out, as is a file that cannot be read, each with a line; the rest is built.
TEST(HostileInputs, FolderLinksOutAndUnreadableFilesAreLeftOut) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to build as a user who cannot read a file";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path("").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(dir.path("f").c_str(), 0755), 0);
  dir.write("f/a", "Inside.\n");
  ASSERT_EQ(chmod(dir.path("f/a").c_str(), 0644), 0);
  const std::string secret = dir.write("secret", "Outside.\n");
  ASSERT_EQ(chmod(secret.c_str(), 0644), 0);
  ASSERT_EQ(symlink(secret.c_str(), dir.path("f/b").c_str()), 0);
  ASSERT_EQ(symlink("a", dir.path("f/c").c_str()), 0);  // a link within: read once, as a
  ASSERT_EQ(symlink("c", dir.path("f/0").c_str()), 0);  // a link to that link, ahead of both
  dir.write("f/d", "Unreadable.\n");
  ASSERT_EQ(chmod(dir.path("f/d").c_str(), 0), 0);
  // A copy of the toolkit where that user can reach it, wherever the build lies.
  const std::string copy = dir.path("veltis21-lib");
  fs::copy_file(VELTIS_TOOLKIT, copy);
  ProcessOptions as_user;
  as_user.as_uid = unused_uid();
  ProcessResult r = run_process({copy, "build", dir.path("f"), dir.path("lib.quo"), dir.path("lib.idx")}, as_user);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("veltis21-lib: " + dir.path("f/b") +
                       ": a symbolic link that leads out of the folder; left out (name it to read it)\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("veltis21-lib: " + dir.path("f/d") + ": cannot be read: Permission denied; left out\n"),
            std::string::npos)
      << r.err;
  // The links within are no news.
  EXPECT_EQ(r.err.find(dir.path("f/0")), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(dir.path("f/c")), std::string::npos) << r.err;
  EXPECT_EQ(toolkit({"dump", dir.path("lib.quo"), dir.path("lib.idx")}).out, "Inside.\n%\n");
  // Named itself, the link is read.
  ProcessResult named = toolkit({"build", dir.path("f/b"), dir.path("lib.quo"), dir.path("lib.idx")});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(toolkit({"dump", dir.path("lib.quo"), dir.path("lib.idx")}).out, "Outside.\n%\n");
}

// A library whose files the user may write, in a folder the user may not: the build
// says that the folder must take new files, and why, and leaves the pair as it was.
TEST(HostileInputs, WritableFilesInAFolderThatTakesNoNewOnes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to build as a user who cannot write the folder";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path("").c_str(), 0755), 0);
  ASSERT_EQ(toolkit({"build", dir.write("old.txt", "Old.\n"), dir.path("lib.quo"), dir.path("lib.idx")}).status, 0);
  for (const char* f : {"lib.quo", "lib.idx"}) ASSERT_EQ(chmod(dir.path(f).c_str(), 0666), 0);
  const std::string input = dir.write("new.txt", "New.\n");
  ASSERT_EQ(chmod(input.c_str(), 0644), 0);
  const std::string copy = dir.path("veltis21-lib");
  fs::copy_file(VELTIS_TOOLKIT, copy);
  ProcessOptions as_user;
  as_user.as_uid = unused_uid();
  const ProcessResult r = run_process({copy, "build", input, dir.path("lib.quo"), dir.path("lib.idx")}, as_user);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(": no new file can be made beside it: Permission denied; the folder " + dir.root().string() +
                       " must take new files, since a library is replaced as a whole by files made beside the old ones"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(toolkit({"dump", dir.path("lib.quo"), dir.path("lib.idx")}).out, "Old.\n%\n");
}

// Replacements are counted, and listed, only in the quotations that are stored: each
// list line goes out as its quotation is stored.
TEST(HostileInputs, ReplacementsCountOnlyStoredQuotations) {
  TempDir dir;
  const std::string input =
      dir.write("in.txt", "A quotation \u2014 too long to be kept.\n%\n\u2014 short\n%\nLong, \u2014 again, not kept.\n");
  ProcessResult r = toolkit({"build", "-rv", "--max-chars=10", input, dir.path("lib.quo"), dir.path("lib.idx")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "veltis21-lib: " + input + ":3:1: U+2014 replaced with --\n" +
                       "veltis21-lib: " + input + ": 2 quotations left out by their length\n" +
                       "veltis21-lib: " + input + ": 1 character given the closest form that code page 437 has\n");
  EXPECT_EQ(toolkit({"dump", dir.path("lib.quo"), dir.path("lib.idx")}).out, "-- short\n%\n");
}

// A library is judged as it is stored: one whose NUL bytes a quotation left out had
// diluted is refused, since its dump would not read back; one where they stay few
// builds again from its dump, byte for byte.
TEST(HostileInputs, NulBytesJudgedAsStored) {
  TempDir dir;
  const std::string quo = dir.path("n.quo"), idx = dir.path("n.idx");
  const std::string diluted =
      dir.write("n.txt", std::string("A long enough first quotation, left out by its length.\n%\nab\0\0\0cd\n", 65));
  ProcessResult r = toolkit({"build", "-s", "--max-chars=10", diluted, quo, idx});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(diluted + ": the quotations stored would hold so many NUL bytes (U+0000) that their dump would "
                                 "not read back as a text; nothing written\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(quo));
  const std::string few = dir.write("few.txt", std::string("A quotation that holds a NUL \0 byte, and is long.\n", 50));
  ASSERT_EQ(toolkit({"build", few, quo, idx}).status, 0);
  const std::string old_quote = dir.read("n.quo"), old_index = dir.read("n.idx");
  const std::string dumped = dir.write("d.txt", toolkit({"dump", quo, idx}).out);
  ProcessResult again = toolkit({"build", dumped, quo, idx});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(dir.read("n.quo"), old_quote);
  EXPECT_EQ(dir.read("n.idx"), old_index);
}

// Both folders that hold a new temporary are synced before the journal is made, so
// that after a power loss the journal never names a file the disk has lost.
TEST(SharedFolders, FoldersSyncedBeforeTheJournal) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.path("q").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.path("i").c_str(), 0755), 0);
  const std::string quo = dir.path("q/lib.quo"), idx = dir.path("i/lib.idx"), trace = dir.path("trace");
  ASSERT_EQ(toolkit({"build", dir.write("old.txt", kOldText), quo, idx}).status, 0);
  ProcessResult r = run_process({"/usr/bin/strace", "-f", "-qq", "-y", "-e", "trace=fsync,openat,linkat", "-o", trace,
                                 "-E", "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0", VELTIS_TOOLKIT, "build",
                                 dir.write("new.txt", kNewText), quo, idx});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string calls = dir.read("trace");
  // Named whole, or created in place where the file system makes no unnamed files.
  const size_t journal = calls.find(".v21-journal\",");
  ASSERT_NE(journal, std::string::npos) << calls;
  const std::string before = calls.substr(0, journal);
  for (const std::string& folder : {dir.path("q"), dir.path("i")})
    EXPECT_NE(before.find("<" + folder + ">) = 0"), std::string::npos) << folder << " is not synced before\n" << before;
}

}  // namespace
