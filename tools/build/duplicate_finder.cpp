#include "tools/build/duplicate_finder.h"

#include <bit>
#include <functional>

#include "tools/build/body_case.h"

std::string_view DuplicateFinder::key_of(std::string_view body, std::string& room) const {
  if (alike_ == Alike::exactly) return body;
  const std::array<uint8_t, 256>& lower = lower_case_bytes();
  room.clear();
  bool blank = false;
  for (const char c : body) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = !room.empty();
      continue;
    }
    if (blank) room += ' ';
    blank = false;
    room += static_cast<char>(lower[static_cast<uint8_t>(c)]);
  }
  return room;
}

uint32_t DuplicateFinder::hash_of(std::string_view body) {
  return static_cast<uint32_t>(std::hash<std::string_view>{}(key_of(body, key_)));
}

// A body that cannot be read back is alike to none; it is said when the library is
// written.
bool DuplicateFinder::alike(const SpooledBody& a, const SpooledBody& b, const BodyReader& read) {
  if (alike_ == Alike::exactly && a.length != b.length) return false;
  body_.resize(static_cast<size_t>(a.length));
  other_body_.resize(static_cast<size_t>(b.length));
  if (!read(a.place, body_) || !read(b.place, other_body_)) return false;
  return key_of(body_, key_) == key_of(other_body_, other_key_);
}

std::vector<int32_t> DuplicateFinder::firsts(std::span<const SpooledBody> bodies, const BodyReader& read) {
  std::vector<int32_t> first(bodies.size(), -1);
  // Open addressing, at most half full: each slot 0, or the index of a first plus 1.
  const size_t slots = std::bit_ceil(2 * bodies.size() + 2);
  std::vector<uint32_t> table(slots, 0);
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (bodies[i].place < 0) continue;
    size_t slot = bodies[i].hash & (slots - 1);
    for (; table[slot] != 0; slot = (slot + 1) & (slots - 1)) {
      const uint32_t k = table[slot] - 1;
      if (bodies[k].hash == bodies[i].hash && alike(bodies[i], bodies[k], read)) {
        first[i] = static_cast<int32_t>(k);
        break;
      }
    }
    if (first[i] < 0) table[slot] = static_cast<uint32_t>(i + 1);
  }
  return first;
}
