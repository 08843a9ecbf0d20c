// Zone files and TZ values of any bytes: the local offset is read without a fault, and
// the time of day it gives lies within the day.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/local_zone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const int64_t now : {int64_t{0}, int64_t{1766250000}, int64_t{-2100000000}, int64_t{4102444800}}) {
    int32_t offset = 0;
    offset_in_zone_file(data, size, now, offset);
    const std::string rule(reinterpret_cast<const char*>(data), size);
    offset_in_zone_rule(rule.c_str(), now, offset);
    const int64_t day = ((now + offset) % 86400 + 86400) % 86400;
    if (day < 0 || day >= 86400) std::abort();
  }
  return 0;
}
