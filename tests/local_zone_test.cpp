// The local time of day, as the choice of a quotation sees it, against the C library's
// own localtime on this machine: every zone file installed, TZ values that are rules,
// names, paths and nonsense, and zone files that are damaged.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/local_zone.h"
#include "tests/support/library_fixture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kZoneFolder[] = "/usr/share/zoneinfo";

// While it lives, glibc's zone may be changed: the test process's own TZ is put back
// at its end, since the zone stays glibc's for every later test in the process, and
// with one that counts leap seconds ("right/...") even gmtime_r moves by them.
class OwnZoneKept {
 public:
  OwnZoneKept() {
    const char* const own = std::getenv("TZ");
    had_ = own != nullptr;
    if (had_) own_ = own;
  }
  ~OwnZoneKept() {
    if (had_) {
      setenv("TZ", own_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  OwnZoneKept(const OwnZoneKept&) = delete;
  OwnZoneKept& operator=(const OwnZoneKept&) = delete;

 private:
  bool had_ = false;
  std::string own_;
};

// Seconds since local midnight at t, by glibc with this TZ value (nullptr: unset); only
// while an OwnZoneKept lives.
int64_t glibc_time_of_day(const char* tz, int64_t t) {
  if (tz == nullptr) {
    unsetenv("TZ");
  } else {
    setenv("TZ", tz, 1);
  }
  tzset();
  const time_t when = t;
  tm local{};
  localtime_r(&when, &local);
  return int64_t{local.tm_hour} * 3600 + local.tm_min * 60 + local.tm_sec;
}

int64_t time_of_day(int64_t t, int32_t offset) { return ((t + offset) % 86400 + 86400) % 86400; }

int32_t offset_at(int64_t t, const char* tz) {
  static unsigned char room[kZoneRoomBytes];
  return local_offset(t, tz, room);
}

// Instants from 1901 to 2037, a little under a month apart, so that each falls at
// another time of day and season, and the week around now in steps of five hours.
std::vector<int64_t> instants() {
  std::vector<int64_t> all;
  for (int64_t t = -2100000000; t < 2140000000; t += 2'419'147) all.push_back(t);
  for (int64_t t = 1766000000; t < 1766000000 + 7 * 86400; t += 18'007) all.push_back(t);
  return all;
}

// In four shards of the zone files, which ctest spreads.
class EveryInstalledZoneFile : public testing::TestWithParam<int> {};

TEST_P(EveryInstalledZoneFile, AsGlibcReadsIt) {
  const OwnZoneKept own_zone;
  constexpr int kShards = 4;
  if (!fs::exists(std::string(kZoneFolder) + "/UTC")) GTEST_SKIP() << "tzdata is not installed";
  const std::vector<int64_t> when = instants();
  std::vector<std::string> paths;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(kZoneFolder))
    if (e.is_regular_file() && !e.is_symlink()) paths.push_back(e.path().string());
  std::sort(paths.begin(), paths.end());
  int zones = 0, shard = -1;
  for (const std::string& path : paths) {
    const std::string bytes = TempDir::read_path(path);
    if (bytes.rfind("TZif", 0) != 0) continue;
    if (++shard % kShards != GetParam()) continue;
    ++zones;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (int64_t t : when) {
      int32_t offset = 0;
      ASSERT_TRUE(offset_in_zone_file(data, bytes.size(), t, offset)) << path;
      ASSERT_EQ(time_of_day(t, offset), glibc_time_of_day(path.c_str(), t)) << path << " at " << t;
    }
  }
  EXPECT_GT(zones, 300 / kShards);
}

INSTANTIATE_TEST_SUITE_P(LocalZone, EveryInstalledZoneFile, testing::Range(0, 4));

TEST(LocalZone, TzValuesAsGlibcReadsThem) {
  const OwnZoneKept own_zone;
  const std::vector<const char*> values = {
      "", ":", "UTC", "A-5", "AB-5", "<>-5", "XXX-25", "XXX-24", "XXX-23:59:59", "XXX", "XXX5", "XXX+5", "XXX+ 5",
      "XXX 5", "XXX5:70", "XXX5:30:99", "XXX70000", "XXX99999999999999999999999", "<A1B>-3", "<+0330>-3:30",
      "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3", "XXX-5YYY", "XXX5YYY", "XXX5YYY,", "XXX5YYY4,J60/2,J300/2",
      "XXX5YYY,59,300", "XXX5YYY,0,365", "XXX5YYY,J1,J365", "XXX5YYY,M3.2.0/-1,M11.1.0/26",
      "XXX-5YYY,M10.5.0,M3.5.0", "XXX-5YYY-7,M3.5.0/-1,M10.5.0/26", "NZST-12NZDT,M9.5.0,M4.1.0/3",
      "XXX5YYY,M2.5.6/100,M12.5.6/-100", ":Europe/Paris", "Europe/Paris", "America/New_York", "Asia/Kolkata",
      "/usr/share/zoneinfo/Asia/Tokyo", "nonexistent/zone", "../zoneinfo/UTC", "right/UTC"};
  const std::vector<int64_t> when = instants();
  for (const char* tz : values) {
    // A summer time without rules follows glibc's posixrules file, New York's, whose
    // history this does not keep: only its rules since 2007.
    const std::string value = tz;
    const bool ruleless = value == "XXX-5YYY" || value == "XXX5YYY" || value == "XXX5YYY,";
    for (int64_t t : when) {
      if (ruleless && t < 1199145600) continue;
      ASSERT_EQ(time_of_day(t, offset_at(t, tz)), glibc_time_of_day(tz, t)) << "TZ=" << tz << " at " << t;
    }
  }
  const int64_t now = 1766250000;
  EXPECT_EQ(time_of_day(now, offset_at(now, nullptr)), glibc_time_of_day(nullptr, now));
}

// Damaged zone files: a header of nonsense counts, and every cut of a real file.
TEST(LocalZone, DamagedZoneFiles) {
  const OwnZoneKept own_zone;
  TempDir dir;
  std::vector<std::string> files = {"TZif2" + std::string(39, '0') + "\n", "TZif", std::string(44, '\0'),
                                    "TZif2" + std::string(39, '\xff')};
  const std::string real = TempDir::read_path(std::string(kZoneFolder) + "/Europe/Paris");
  for (size_t cut = 0; cut + 1 < real.size(); cut += 37) files.push_back(real.substr(0, cut));
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string path = dir.write("zone" + std::to_string(k), files[k]);
    for (int64_t t : {int64_t{1766250000}, int64_t{1784000000}}) {
      EXPECT_EQ(time_of_day(t, offset_at(t, path.c_str())), glibc_time_of_day(path.c_str(), t))
          << "file " << k << " of " << files[k].size() << " bytes";
    }
  }
}

// A zone file that fills the room it is read into is taken for none.
TEST(LocalZone, ZoneFileLargerThanItsRoom) {
  const std::string path = std::string(kZoneFolder) + "/Europe/Paris";
  const size_t size = TempDir::read_path(path).size();
  std::vector<unsigned char> room(size + 1);
  const int64_t summer = 1784000000;
  EXPECT_EQ(local_offset(summer, path.c_str(), room), 7200);
  EXPECT_EQ(local_offset(summer, path.c_str(), std::span(room).first(size)), 0);
}

// The program, static and all, shows a quotation whatever TZ says.
TEST(LocalZone, ProgramShowsAQuotationUnderADamagedZone) {
  TempDir dir;
  write_single_record_library(dir, "Time will tell.");
  const std::string bad = dir.write("bad", "TZif2" + std::string(39, '0') + "\n");
  // A real zone file too: it is read into the room that the record is read into next.
  for (const std::string& tz : {bad, std::string("A-5"), std::string("XXX-25"), std::string("<>-5"),
                                std::string(kZoneFolder) + "/America/New_York"}) {
    ProcessResult r = run_process({"/usr/bin/env", "TZ=" + tz, VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")});
    EXPECT_TRUE(r.exited) << tz << ": ended by signal " << r.signal;
    EXPECT_EQ(r.status, 0) << tz;
    EXPECT_NE(r.out.find("Time will tell."), std::string::npos) << tz;
  }
}

}  // namespace
