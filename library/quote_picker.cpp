#include "library/quote_picker.h"

#include <cstdlib>
#include <ctime>

#include "library/local_zone.h"

namespace {

constexpr uint32_t kMultiplier = 0x015A4E35;  // 22,695,477
constexpr int32_t kSeedModulus = 65535;       // not 65,536: seeds 65,535 apart seed alike
constexpr int64_t kTicksPerDay = 0x1800B0;    // 1,573,040
constexpr int64_t kMillisecondsPerDay = 86400000;

int32_t add_wrapping(int32_t a, int32_t b) {
  // Added as unsigned because signed overflow is undefined.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

int16_t entry_for_seed(int32_t seed, int16_t count) {
  // Truncating division: the remainder has the seed's sign; its low 16 bits seed.
  const int32_t remainder = seed % kSeedModulus;
  uint32_t state = static_cast<uint16_t>(remainder & 0xFFFF);
  state = state * kMultiplier + 1u;  // modulo 2^32
  // For seed 1 the state is 0x015A4E36, so r is 346; with a count of 100, 34,600 / 32,768 picks
  // entry 1.
  const int32_t r = static_cast<int32_t>((state >> 16) & 0x7FFF);
  // count x r lies within 32 bits: |count| <= 32,768 and r <= 32,767.
  const int32_t entry = (int32_t{count} * r) / 32768;
  return static_cast<int16_t>(entry);
}

int16_t QuotePicker::pick_entry(int16_t count) {
  const int32_t seconds = clocks_.calendar_seconds();
  const int32_t ticks = clocks_.ticks_since_midnight();
  return entry_for_seed(add_wrapping(seconds, ticks), count);
}

int32_t ticks_for_time_of_day(int64_t milliseconds) {
  // Multiplying first keeps the precision, and a day's product fits 64 bits; noon, 43,200,000 ms,
  // gives 786,520.
  return static_cast<int32_t>(milliseconds * kTicksPerDay / kMillisecondsPerDay);
}

// Past 2038 a 32-bit time_t reads -1; 32-bit glibc gives 64 bits with _TIME_BITS=64.
static_assert(sizeof(time_t) >= 8, "the calendar second needs a 64-bit time_t");

int32_t SystemClocks::calendar_seconds() {
  const time_t now = std::time(nullptr);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(now) & 0xFFFFFFFF));
}

int32_t SystemClocks::ticks_since_midnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t local = int64_t{now.tv_sec} + local_offset(now.tv_sec, tz_, zone_room_);
  // The second remainder lifts negative times into the day: -3,600 becomes 82,800.
  const int64_t seconds = (local % 86400 + 86400) % 86400;
  return ticks_for_time_of_day(seconds * 1000 + now.tv_nsec / 1000000);
}
