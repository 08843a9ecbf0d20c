#pragma once

#include <cstdint>
#include <string>

#include "library/quote_picker.h"

// Clocks that give what they are set to, and note the order they were read in: 's' for
// the calendar seconds, 't' for the ticks.
class FixedClocks final : public Clocks {
 public:
  explicit FixedClocks(int32_t seconds_now = 0, int32_t ticks_now = 0) : seconds(seconds_now), ticks(ticks_now) {}
  int32_t calendar_seconds() override {
    order += 's';
    return seconds;
  }
  int32_t ticks_since_midnight() override {
    order += 't';
    return ticks;
  }

  int32_t seconds;
  int32_t ticks;
  std::string order;
};
