#pragma once

#include <cstdint>
#include <span>

// The two clocks that seed the choice, behind an interface so that tests can fix them.
// Never deleted through this interface: its destructor is not virtual, which would
// bring in operator delete.
class Clocks {
 public:
  // Whole seconds since 1970-01-01 00:00:00 UTC, cut to 32 bits.
  virtual int32_t calendar_seconds() = 0;
  // The PC day clock: 0x1800B0 ticks a day (about 18.2 a second), 0 at local midnight.
  virtual int32_t ticks_since_midnight() = 0;

 protected:
  Clocks() = default;
  Clocks(const Clocks&) = default;
  Clocks& operator=(const Clocks&) = default;
  ~Clocks() = default;
};

// The system's clocks; the tick count is derived from the local time of day.
class SystemClocks final : public Clocks {
 public:
  // tz: the TZ variable's value, or null where it is unset; zone_room: where the zone
  // file is read, during a call and not after.
  SystemClocks(const char* tz, std::span<unsigned char> zone_room) : tz_(tz), zone_room_(zone_room) {}
  int32_t calendar_seconds() override;
  int32_t ticks_since_midnight() override;

 private:
  const char* tz_;
  std::span<unsigned char> zone_room_;
};

// Ticks at the PC timer's rate for a time of day given in milliseconds since midnight.
int32_t ticks_for_time_of_day(int64_t milliseconds);

// The entry for one seed: 0 <= entry < count whenever count >= 1.
int16_t entry_for_seed(int32_t seed, int16_t count);

class QuotePicker {
 public:
  explicit QuotePicker(Clocks& clocks) : clocks_(clocks) {}
  // Seeds from calendar seconds plus ticks (read in that order) and draws once.
  int16_t pick_entry(int16_t count);

 private:
  Clocks& clocks_;
};
