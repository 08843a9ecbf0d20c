#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/library_format.h"
#include "format/quote_header.h"
#include "library/quote_index.h"
#include "library/quote_picker.h"
#include "tests/support/fixed_clocks.h"
#include "library/quote_source.h"
#include "tests/support/library_fixture.h"

namespace {

using namespace std::literals;

struct ParseCase {
  std::string text;
  int16_t number, length;
  int numbers;
};

TEST(HeaderParse, Table) {
  const ParseCase cases[] = {
      {"  17 250 ", 17, 250, 2},
      {"17 250xx", 17, 250, 2},
      {"17 25012", 17, 25012, 2},      // digits right after the length belong to it
      {"-5 10   ", -5, 10, 2},
      {"5-7     ", 5, -7, 2},          // a minus sign may follow the first number directly
      {"+5 +6   ", 5, 6, 2},
      {"32768 1 ", -32768, 1, 2},      // the low 16 bits, as a signed number
      {"65537 -1", 1, -1, 2},
      {"99999999", -7937, 0, 1},       // 99,999,999 mod 65,536 = 57,599; no second field
      {"\t\v 3\r\n4\f", 3, 4, 2},      // bytes 9-13 and 32 are white space
      {"- 5 6   ", 0, 0, 0},           // a sign must be followed directly by a digit
      {"5 - 6   ", 5, 0, 1},
      {"5 +x    ", 5, 0, 1},
      {"7\0 8    "s, 7, 0, 1},         // the text ends at its first byte 0
      {"        ", 0, 0, 0},
      {"12 345678", 12, -30969, 2},    // the ninth byte is not text; 34,567 wraps
      {"1 2\x01 3  ", 1, 2, 2},
      // The form the build writes, at each width it takes, and texts a byte away from it.
      {"1 2     ", 1, 2, 2},
      {"0 0     ", 0, 0, 2},
      {"16384 75", 16384, 75, 2},
      {"1 234567", 1, -27577, 2},     // 234,567 mod 65,536 = 37,959
      {"123456 7", -7616, 7, 2},      // 123,456 mod 65,536 = 57,920
      {"1234567 ", -10617, 0, 1},     // 1,234,567 mod 65,536 = 54,919; no second field
      {"1  2    ", 1, 2, 2},
      {"1 2 3   ", 1, 2, 2},
      {"12 3x   ", 12, 3, 2},
      {" 1 2    ", 1, 2, 2},
      {"1 \x002    "s, 1, 0, 1},
  };
  for (const ParseCase& c : cases) {
    HeaderParse p = parse_header(c.text);
    EXPECT_EQ(p.numbers, c.numbers) << c.text;
    EXPECT_EQ(p.header.number, c.number) << c.text;
    EXPECT_EQ(p.header.length, c.length) << c.text;
  }
}

TEST(HeaderFormat, FitsInEightBytesOrNot) {
  auto header_text = [](int number, int length) -> std::optional<std::string> {
    char text[kHeaderTextBytes];
    if (!write_header_text(number, length, text)) return std::nullopt;
    return std::string(text, sizeof text);
  };
  EXPECT_EQ(header_text(17, 250), "17 250  ");
  EXPECT_EQ(header_text(1, 0), "1 0     ");
  EXPECT_EQ(header_text(16384, 90), "16384 90");
  EXPECT_EQ(header_text(99, 32767), "99 32767");
  EXPECT_EQ(header_text(100, 9999), "100 9999");
  EXPECT_EQ(header_text(100, 10000), std::nullopt);
  EXPECT_EQ(header_text(10000, 99), "10000 99");
  EXPECT_EQ(header_text(10000, 100), std::nullopt);
  EXPECT_EQ(header_text(1, 32768), std::nullopt);
}

TEST(Scrambling, WrapsModulo256AndSparesTheHeaderFromLineFeeds) {
  for (int b = 0; b < 256; ++b) EXPECT_EQ(descramble(scramble(static_cast<uint8_t>(b))), b);
  // A stored byte that wraps past 255 continues at 0.
  EXPECT_EQ(descramble(static_cast<uint8_t>(256 - kScrambleOffset)), 0);
  EXPECT_EQ(descramble(static_cast<uint8_t>(257 - kScrambleOffset)), 1);
  EXPECT_EQ(descramble(0xFF), static_cast<uint8_t>(kScrambleOffset - 1));
  for (char c : " \t\n\v\f\r+-0123456789"s) EXPECT_NE(scramble(static_cast<uint8_t>(c)), 0x0A) << int(c);
}

// Bodies are descrambled 16 bytes at a time, the last 16 overlapping those before, or
// where they lie: every length up to 19 both ways.
TEST(Scrambling, BodiesOfEveryLengthBothWays) {
  const std::string plain = "0123456789abcdefXYZ";
  const uint8_t stored[] = {0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
                            0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0xFE, 0xFF, 0x00};
  for (size_t n = 0; n <= sizeof stored; ++n) {
    std::string out(n, '?');
    descramble_bytes(stored, n, reinterpret_cast<uint8_t*>(out.data()));
    EXPECT_EQ(out, plain.substr(0, n)) << n << " bytes apart";
    std::string in_place(reinterpret_cast<const char*>(stored), n);
    descramble_bytes(reinterpret_cast<const uint8_t*>(in_place.data()), n, reinterpret_cast<uint8_t*>(in_place.data()));
    EXPECT_EQ(in_place, plain.substr(0, n)) << n << " bytes in place";
  }
}

class LibraryFiles : public ::testing::Test {
 protected:
  std::string write(const char* name, const std::string& bytes) { return dir_.write(name, bytes); }
  FILE* open(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    opened_.push_back(f);
    return f;
  }
  void TearDown() override {
    for (FILE* f : opened_) std::fclose(f);
  }
  TempDir dir_;
  std::vector<FILE*> opened_;
};

TEST_F(LibraryFiles, EntryCountAndOffsets) {
  std::string path = write("ten.idx", "\x10\x00\x00\x00\xFF\xFF\xFF\xFF\x01\x02"s);
  LibraryFile file;
  ASSERT_EQ(open_library_file(path.c_str(), file), 0);
  QuoteIndex index(file);
  EXPECT_EQ(index.entry_count(), 2);  // the last 2 bytes are no entry
  bool whole = false;
  ASSERT_TRUE(index.seek_entry(0));
  EXPECT_EQ(index.read_offset(whole), 16);
  EXPECT_TRUE(whole);
  ASSERT_TRUE(index.seek_entry(1));
  EXPECT_EQ(index.read_offset(whole), -1);
  EXPECT_TRUE(whole);
  EXPECT_EQ(index.read_offset(whole), 0x0201);
  EXPECT_FALSE(whole);
  // 4k is formed modulo 65,536: entry 16,384 is entry 0 again.
  ASSERT_TRUE(index.seek_entry(16384));
  EXPECT_EQ(index.read_offset(whole), 16);
  // Read ahead, the entries come from memory alike.
  uint8_t room[8];
  ASSERT_TRUE(index.read_ahead(room));
  ASSERT_TRUE(index.seek_entry(1));
  EXPECT_EQ(index.read_offset(whole), -1);
  EXPECT_TRUE(whole);
  EXPECT_EQ(index.read_offset(whole), 0x0201);
  EXPECT_FALSE(whole);
}

TEST_F(LibraryFiles, EntryCountWrapsTo16Bits) {
  struct Case {
    int64_t size;
    int16_t count;
  } cases[] = {{0, 0}, {3, 0}, {4, 1}, {65536, 16384}, {65540, 16385}, {131072, -32768}, {262144, 0}};
  for (const Case& c : cases) {
    std::string path = dir_.path("sized.idx");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_EQ(ftruncate(fileno(f), c.size), 0);
    std::fclose(f);
    LibraryFile file;
    ASSERT_EQ(open_library_file(path.c_str(), file), 0);
    EXPECT_EQ(QuoteIndex(file).entry_count(), c.count) << c.size;
  }
  // A size that cannot be learned counts no entry.
  EXPECT_EQ(QuoteIndex(LibraryFile{}).entry_count(), 0);
}

TEST_F(LibraryFiles, HeaderAndBody) {
  // Some bytes between records are never read; the record starts at offset 3.
  std::string path = write("one.quo", "xyz" + scrambled("  17 3  \nab\xFF") + "tail");
  LibraryFilesFixture files(path, "");
  QuoteSource& source = files.source();
  ASSERT_TRUE(source.seek_record(3));
  HeaderRead read = source.read_header();
  EXPECT_EQ(read.damage, LibraryDamage::none);
  EXPECT_EQ(read.header, (QuoteHeader{17, 3}));
  uint8_t body[4] = {};
  EXPECT_EQ(source.read_body({body, 1}), 1u);
  EXPECT_EQ(source.read_body({body + 1, 2}), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(body), 3), "ab\xFF");
  EXPECT_FALSE(source.seek_record(-1));
  EXPECT_TRUE(source.seek_record(1 << 30));  // past the end is no failure
  EXPECT_EQ(source.read_body({body, 1}), 0u);
}

struct DamageCase {
  const char* name;
  std::string file;
  int32_t offset;
  LibraryDamage damage;
};

TEST_F(LibraryFiles, RecordDamage) {
  const std::string header = scrambled("1 4     \n");
  const DamageCase cases[] = {
      {"sound", header + scrambled("body"), 0, LibraryDamage::none},
      {"offset_at_end", header + scrambled("body"), 13, LibraryDamage::record_past_end},
      {"offset_past_end", header + scrambled("body"), 1000, LibraryDamage::record_past_end},
      // A stored 0x0A inside the header: plain byte 0x0A + S.
      {"header_cut_by_line_feed", scrambled("1 ") + "\x0A" + scrambled("4    \nbody"), 0,
       LibraryDamage::header_cut_by_line_feed},
      {"header_cut_by_end", scrambled("1 4"), 0, LibraryDamage::header_cut_by_end},
      {"header_without_numbers", scrambled("one four\nbody"), 0, LibraryDamage::header_without_numbers},
      {"header_with_one_number", scrambled("14      \nbody"), 0, LibraryDamage::header_without_numbers},
      {"body_past_end", header + scrambled("bod"), 0, LibraryDamage::body_past_end},
      {"negative_length_reads_nothing", scrambled("1 -4    \n"), 0, LibraryDamage::none},
  };
  for (const DamageCase& c : cases) {
    std::string path = write("damaged.quo", c.file);
    dir_.write("damaged.idx", offsets({static_cast<uint32_t>(c.offset)}));
    LibraryFilesFixture files(path, dir_.path("damaged.idx"));
    EXPECT_EQ(files.library().entry(0).damage, c.damage) << c.name;
  }
}

TEST(QuotePicker, WorkedValuesAndEdges) {
  struct Case {
    int32_t seed;
    int16_t count;
    int16_t entry;
  } cases[] = {
      {1, 100, 1},        {1, 1000, 10},   {2, 100, 2},       {2, 1000, 21},
      {12345, 1, 0},      {999999, 1, 0},  {12345, 0, 0},     {65535 + 1, 1000, 10},
      {65535 + 2, 100, 2}, {0, 16384, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(entry_for_seed(c.seed, c.count), c.entry) << c.seed << " " << c.count;

  // Seed -1 leaves remainder -1, whose low 16 bits put 65,535 into the state.
  const uint32_t state = 65535u * 0x015A4E35u + 1u;
  const int32_t r = static_cast<int32_t>((state >> 16) & 0x7FFF);
  EXPECT_EQ(entry_for_seed(-1, 16384), 16384 * r / 32768);
  EXPECT_EQ(entry_for_seed(INT32_MIN, 1000), entry_for_seed(INT32_MIN % 65535, 1000));

  // The largest draw reaches the last entry, one below the count.
  bool reached_last = false;
  for (int32_t seed = 0; seed < 65535 && !reached_last; ++seed) {
    int16_t e = entry_for_seed(seed, 16384);
    ASSERT_GE(e, 0);
    ASSERT_LT(e, 16384);
    reached_last = e == 16383;
  }
  EXPECT_TRUE(reached_last);
}

TEST(QuotePicker, SeedsFromCalendarSecondsPlusTicks) {
  FixedClocks clocks(1, 1);
  EXPECT_EQ(QuotePicker(clocks).pick_entry(1000), 21);  // seed 2
  EXPECT_EQ(clocks.order, "st");
  FixedClocks wrapping(INT32_MAX, 2);  // adds with 32-bit wrap-around to INT32_MIN + 1
  EXPECT_EQ(QuotePicker(wrapping).pick_entry(1000), entry_for_seed(INT32_MIN + 1, 1000));
}

TEST(QuotePicker, TicksFollowThePcDayClock) {
  EXPECT_EQ(ticks_for_time_of_day(0), 0);
  EXPECT_EQ(ticks_for_time_of_day(1000), 18);              // 18.2 ticks a second
  EXPECT_EQ(ticks_for_time_of_day(3600 * 1000), 65543);    // 1,573,040 / 24 = 65,543.3
  EXPECT_EQ(ticks_for_time_of_day(86400000 - 1), 0x1800B0 - 1);
}

}  // namespace
