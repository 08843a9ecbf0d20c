// The header parser over any bytes, and every header the toolkit can write parses back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string_view>

#include "format/library_format.h"
#include "format/quote_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const HeaderParse parse = parse_header(text);
  if (parse.numbers < 0 || parse.numbers > 2) std::abort();
  // Only the first 8 bytes count.
  const HeaderParse cut = parse_header(text.substr(0, 8));
  if (!(cut.header == parse.header) || cut.numbers != parse.numbers) std::abort();
  // The C library reads the same numbers, as ints, of which the low 16 bits are kept.
  char copy[9] = {};
  std::memcpy(copy, data, std::min<size_t>(size, 8));
  int scanned[2] = {0, 0};
  const int found = std::max(0, std::sscanf(copy, "%d %d", &scanned[0], &scanned[1]));
  if (found != parse.numbers || static_cast<int16_t>(scanned[0]) != parse.header.number ||
      static_cast<int16_t>(scanned[1]) != parse.header.length)
    std::abort();

  if (size >= 4) {
    const int number = (data[0] | data[1] << 8) & 0x7FFF;
    const int length = (data[2] | data[3] << 8) & 0x7FFF;
    if (char written[kHeaderTextBytes]; write_header_text(number, length, written)) {
      const HeaderParse back = parse_header({written, sizeof written});
      if (back.numbers != 2 || back.header.number != number || back.header.length != length) std::abort();
    }
  }
  return 0;
}
