#include "library/local_zone.h"

#include "base/owned_fd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int64_t kSecondsPerDay = 86400;
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int64_t floor_divide(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

bool is_leap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1970-01-01 to the first of January of year.
int64_t days_before_year(int64_t year) {
  // Leap days since 1970: those before year less the 477 before 1970.
  const int64_t y = year - 1;
  return 365 * (year - 1970) + floor_divide(y, 4) - floor_divide(y, 100) + floor_divide(y, 400) - 477;
}

int64_t year_of(int64_t seconds) {
  const int64_t days = floor_divide(seconds, kSecondsPerDay);
  int64_t year = 1970 + floor_divide(days * 400, 146097);
  while (days_before_year(year) > days) --year;
  while (days_before_year(year + 1) <= days) ++year;
  return year;
}

// ---- the POSIX TZ string, read as glibc reads it

// A number as sscanf's %hu takes it: blanks, a sign, digits, kept to 16 bits.
bool read_short(const char*& p, unsigned& value) {
  const char* q = p;
  while (is_space(*q)) ++q;
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  if (!is_digit(*q)) return false;
  uint64_t n = 0;
  bool saturated = false;
  for (; is_digit(*q); ++q) {
    const uint64_t next = n * 10 + static_cast<uint64_t>(*q - '0');
    if (n > (UINT64_MAX - 9) / 10) saturated = true;
    if (!saturated) n = next;
  }
  if (saturated) n = UINT64_MAX;
  if (negative) n = 0 - n;
  value = static_cast<unsigned>(n & 0xFFFF);
  p = q;
  return true;
}

bool read_name(const char*& p) {
  const char* q = p;
  if (*q == '<') {
    ++q;
    const char* start = q;
    while (is_alpha(*q) || is_digit(*q) || *q == '+' || *q == '-') ++q;
    if (*q != '>' || q - start < 3) return false;
    p = q + 1;
    return true;
  }
  const char* start = q;
  while (is_alpha(*q)) ++q;
  if (q - start < 3) return false;
  p = q;
  return true;
}

unsigned at_most(unsigned value, unsigned most) { return value < most ? value : most; }

// hh[:mm[:ss]] as sscanf's "%hu:%hu:%hu" takes it: the parts found are read, the others
// keep what they held; false when not even hh is there.
bool read_hms(const char*& p, unsigned& hh, unsigned& mm, unsigned& ss) {
  if (!read_short(p, hh)) return false;
  if (*p == ':') {
    const char* q = p + 1;
    if (read_short(q, mm)) {
      p = q;
      if (*p == ':') {
        q = p + 1;
        if (read_short(q, ss)) p = q;
      }
    }
  }
  return true;
}

// An offset's clock as glibc takes it: each part held to its range, not refused.
bool read_clock(const char*& p, int64_t& seconds) {
  unsigned hh = 0, mm = 0, ss = 0;
  if (!read_hms(p, hh, mm, ss)) return false;
  seconds = at_most(ss, 59) + at_most(mm, 59) * 60 + int64_t{at_most(hh, 24)} * 3600;
  return true;
}

// An offset west of UTC, as written, turned to seconds east.
bool read_offset(const char*& p, int32_t& east) {
  int64_t sign = -1;
  if (*p == '+' || *p == '-') sign = *p++ == '-' ? 1 : -1;
  int64_t seconds = 0;
  if (!read_clock(p, seconds)) return false;
  east = static_cast<int32_t>(sign * seconds);
  return true;
}

struct ChangeRule {
  enum class Kind { julian_no_leap, julian, month_week_day } kind = Kind::month_week_day;
  int day = 0, week = 0, month = 0;
  int64_t at = 7200;  // local time of day of the change, in seconds
};

bool read_rule(const char*& p, ChangeRule& rule) {
  if (*p == ',') ++p;
  const char* q = p;
  unsigned a = 0, b = 0, c = 0;
  if (*q == 'J') {
    ++q;
    if (!read_short(q, a) || a < 1 || a > 365) return false;
    rule.kind = ChangeRule::Kind::julian_no_leap;
    rule.day = static_cast<int>(a);
  } else if (*q == 'M') {
    ++q;
    if (!read_short(q, a) || *q != '.' || !read_short(++q, b) || *q != '.' || !read_short(++q, c)) return false;
    if (a < 1 || a > 12 || b < 1 || b > 5 || c > 6) return false;
    rule.kind = ChangeRule::Kind::month_week_day;
    rule.month = static_cast<int>(a);
    rule.week = static_cast<int>(b);
    rule.day = static_cast<int>(c);
  } else if (is_digit(*q)) {
    if (!read_short(q, a) || a > 365) return false;
    rule.kind = ChangeRule::Kind::julian;
    rule.day = static_cast<int>(a);
  } else {
    return false;
  }
  rule.at = 7200;
  if (*q == '/') {
    // The time of day of the change, as glibc reads it: negative or past 24 hours too.
    ++q;
    const bool negative = *q == '-';
    q += negative ? 1 : 0;
    unsigned hh = 2, mm = 0, ss = 0;
    read_hms(q, hh, mm, ss);
    const int64_t at = int64_t{hh} * 3600 + mm * 60 + ss;
    rule.at = negative ? -at : at;
  }
  p = q;
  return true;
}

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The instant, UTC, at which the rule changes the clock in year, with the offset in
// force before the change.
int64_t change_time(const ChangeRule& rule, int64_t year, int32_t offset_before) {
  // glibc counts the days of a year up to 1970 from 1970-01-01, and so does this, so
  // that both read a rule alike for any instant.
  const int64_t first_day = days_before_year(year);
  int64_t day = year > 1970 ? first_day : 0;
  switch (rule.kind) {
    case ChangeRule::Kind::julian_no_leap:
      day += rule.day - 1 + (is_leap(year) && rule.day >= 60 ? 1 : 0);
      break;
    case ChangeRule::Kind::julian:
      day += rule.day;
      break;
    case ChangeRule::Kind::month_week_day: {
      int64_t before = 0;  // the days of the months before
      for (int m = 1; m < rule.month; ++m) before += kMonthDays[m - 1] + (m == 2 && is_leap(year) ? 1 : 0);
      const int64_t first_weekday = ((first_day + before) % 7 + 7 + 4) % 7;  // 1970-01-01 was a Thursday
      int64_t d = rule.day - first_weekday;
      if (d < 0) d += 7;
      const int length = kMonthDays[rule.month - 1] + (rule.month == 2 && is_leap(year) ? 1 : 0);
      for (int w = 1; w < rule.week && d + 7 < length; ++w) d += 7;
      day += before + d;
      break;
    }
  }
  return day * kSecondsPerDay + rule.at - offset_before;
}

}  // namespace

bool offset_in_zone_rule(const char* rule, int64_t now, int32_t& offset) {
  const char* p = rule;
  offset = 0;
  int32_t standard = 0;
  if (!read_name(p) || !(*p == '+' || *p == '-' || is_digit(*p)) || !read_offset(p, standard)) return false;
  offset = standard;
  if (*p == '\0' || !read_name(p)) return true;
  int32_t daylight = standard + 3600;
  if (*p != '\0' && *p != ',') read_offset(p, daylight);
  // Without rules, the United States' since 2007.
  ChangeRule start, end;
  start.month = 3, start.week = 2, start.day = 0;
  end.month = 11, end.week = 1, end.day = 0;
  if (!(*p == '\0' || (p[0] == ',' && p[1] == '\0')) && !(read_rule(p, start) && read_rule(p, end))) return true;
  const int64_t year = year_of(now);
  const int64_t begins = change_time(start, year, standard), ends = change_time(end, year, daylight);
  const bool summer = begins > ends ? (now < ends || now >= begins) : (now >= begins && now < ends);
  if (summer) offset = daylight;
  return true;
}

namespace {

// ---- the zone file (RFC 8536)

struct Bytes {
  const unsigned char* at;
  size_t left;

  bool take(size_t n, const unsigned char*& out) {
    if (n > left) return false;
    out = at;
    at += n, left -= n;
    return true;
  }
};

uint32_t be32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
int64_t be_time(const unsigned char* p, size_t width) {
  if (width == 4) return static_cast<int32_t>(be32(p));
  return static_cast<int64_t>(uint64_t{be32(p)} << 32 | be32(p + 4));
}

struct Header {
  uint32_t isut, isstd, leaps, times, types, chars;
};

bool read_header(Bytes& b, Header& h, char& version) {
  const unsigned char* p;
  if (!b.take(44, p) || std::memcmp(p, "TZif", 4) != 0) return false;
  version = static_cast<char>(p[4]);
  h = {be32(p + 20), be32(p + 24), be32(p + 28), be32(p + 32), be32(p + 36), be32(p + 40)};
  return h.types >= 1 && h.types <= 256 && h.chars >= 1 && (h.isut == 0 || h.isut == h.types) &&
         (h.isstd == 0 || h.isstd == h.types) && h.times <= 100000 && h.leaps <= 100000 && h.chars <= 100000;
}

struct Block {
  Header h;
  size_t width;
  const unsigned char *times, *indices, *types, *leaps;
};

bool read_block(Bytes& b, const Header& h, size_t width, Block& out) {
  out.h = h;
  out.width = width;
  const unsigned char *chars, *isstd, *isut;
  if (!b.take(h.times * width, out.times) || !b.take(h.times, out.indices) || !b.take(h.types * 6u, out.types) ||
      !b.take(h.chars, chars) || !b.take(h.leaps * (width + 4), out.leaps) || !b.take(h.isstd, isstd) ||
      !b.take(h.isut, isut))
    return false;
  for (uint32_t k = 0; k < h.times; ++k)
    if (out.indices[k] >= h.types) return false;
  for (uint32_t k = 0; k < h.types; ++k)
    if (out.types[k * 6 + 5] >= h.chars) return false;
  return true;
}

int32_t type_offset(const Block& b, size_t type) { return static_cast<int32_t>(be32(b.types + type * 6)); }
bool type_is_dst(const Block& b, size_t type) { return b.types[type * 6 + 4] != 0; }

// The total leap-second correction in force at now.
int32_t leap_correction(const Block& b, int64_t now) {
  int32_t correction = 0;
  for (uint32_t k = 0; k < b.h.leaps; ++k) {
    const unsigned char* record = b.leaps + k * (b.width + 4);
    if (be_time(record, b.width) > now) break;
    correction = static_cast<int32_t>(be32(record + b.width));
  }
  return correction;
}

}  // namespace

bool offset_in_zone_file(const unsigned char* bytes, size_t size, int64_t now, int32_t& offset) {
  Bytes b{bytes, size};
  Header h{};
  char version = 0;
  Block block{};
  if (!read_header(b, h, version) || !read_block(b, h, 4, block)) return false;
  // The footer's rule, for the instants after the last change.
  char rule[128] = {};
  if (version >= '2') {
    if (!read_header(b, h, version) || !read_block(b, h, 8, block)) return false;
    const unsigned char* newline;
    if (b.take(1, newline) && *newline == '\n') {
      size_t n = 0;
      while (n < b.left && b.at[n] != '\n' && n + 1 < sizeof rule) ++n;
      if (n < b.left && b.at[n] == '\n') std::memcpy(rule, b.at, n);
    }
  }
  const uint32_t times = block.h.times;
  if (times == 0 || now < be_time(block.times, block.width)) {
    // Before the first change: the first type of standard time.
    size_t type = 0;
    while (type < block.h.types && type_is_dst(block, type)) ++type;
    offset = type_offset(block, type < block.h.types ? type : 0);
  } else if (rule[0] != '\0' && now >= be_time(block.times + (times - 1) * block.width, block.width)) {
    // A rule that names no zone is UTC, as for TZ.
    offset_in_zone_rule(rule, now, offset);
  } else {
    uint32_t low = 0, high = times;  // the last change at or before now lies in [low, high)
    while (high - low > 1) {
      const uint32_t mid = low + (high - low) / 2;
      if (be_time(block.times + mid * block.width, block.width) <= now) {
        low = mid;
      } else {
        high = mid;
      }
    }
    offset = type_offset(block, block.indices[low]);
  }
  // Modulo 2^32, as the file's own 32-bit fields are.
  offset = static_cast<int32_t>(int64_t{offset} - leap_correction(block, now));
  return true;
}

namespace {

// The file's bytes into room: its size, or -1 when it cannot be read or is too large.
// A read of a regular file stops short only at its end, so one read takes a zone file.
ssize_t read_zone_file(const char* path, unsigned char* room, size_t size) {
  const OwnedFd fd(open(path, O_RDONLY | O_NONBLOCK));
  if (!fd.valid()) return -1;
  ssize_t n;
  while ((n = read(fd.get(), room, size)) < 0 && errno == EINTR) {
  }
  return n >= 0 && static_cast<size_t>(n) < size ? n : -1;
}

// A zone named relative to the zone folder ($TZDIR, or /usr/share/zoneinfo), read there.
// Apart, so that the run without TZ keeps its stack to a page.
[[gnu::noinline]] ssize_t read_named_zone_file(const char* name, unsigned char* room, size_t size) {
  char path[4096];
  const char* tzdir = std::getenv("TZDIR");
  const char* folder = tzdir != nullptr && *tzdir != '\0' ? tzdir : "/usr/share/zoneinfo";
  const size_t folder_length = std::strlen(folder), name_length = std::strlen(name);
  if (folder_length + 1 + name_length >= sizeof path) return -1;
  std::memcpy(path, folder, folder_length);
  path[folder_length] = '/';
  std::memcpy(path + folder_length + 1, name, name_length + 1);
  return read_zone_file(path, room, size);
}

}  // namespace

int32_t local_offset(int64_t now, const char* tz, std::span<unsigned char> room) {
  const char* name = tz == nullptr ? "/etc/localtime" : tz;
  if (*name == ':') ++name;
  if (*name == '\0') return 0;
  const ssize_t size = *name == '/' ? read_zone_file(name, room.data(), room.size())
                                     : read_named_zone_file(name, room.data(), room.size());
  int32_t offset = 0;
  if (size >= 0 && offset_in_zone_file(room.data(), static_cast<size_t>(size), now, offset)) return offset;
  if (tz == nullptr) return 0;
  return offset_in_zone_rule(name, now, offset) ? offset : 0;
}
