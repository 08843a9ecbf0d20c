#include "tools/build/duplicate_finder.h"

#include <bit>
#include <cstring>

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

namespace {

// A 64-bit hash of bytes taken 8 at a time, each word mixed in by a multiply and a
// shift, the tail bytes as one more word, and the low bits (a table's slot) mixed from
// all of them at the end: a few steps a word, and a collision costs only a comparison.
uint64_t hash_bytes(std::string_view bytes) {
  constexpr uint64_t kMix = 0xFF51AFD7ED558CCD;
  uint64_t h = bytes.size() * 0x9E3779B97F4A7C15;
  const auto mix = [&h](uint64_t word) {
    h = (h ^ word) * kMix;
    h ^= h >> 32;
  };
  size_t at = 0;
  for (uint64_t word; at + 8 <= bytes.size(); at += 8) {
    std::memcpy(&word, bytes.data() + at, sizeof word);
    mix(word);
  }
  if (at < bytes.size()) {
    uint64_t word = 0;
    for (size_t k = 0; at + k < bytes.size(); ++k) word |= uint64_t{static_cast<uint8_t>(bytes[at + k])} << (8 * k);
    mix(word);
  }
  h = (h ^ (h >> 29)) * 0xC4CEB9FE1A85EC53;
  return h ^ (h >> 32);
}

// Bodies compared byte for byte are first told apart by their length and their first
// and last bytes, which costs the same for a body of any length.
constexpr size_t kEnds = 32;

bool hashed_whole(Alike alike, int32_t length) { return alike == Alike::loosely || length <= int32_t{2 * kEnds}; }

}  // namespace

uint32_t DuplicateFinder::hash_of(std::string_view body) {
  if (hashed_whole(alike_, static_cast<int32_t>(body.size())))
    return static_cast<uint32_t>(hash_bytes(key_of(body, key_)));
  char ends[2 * kEnds + sizeof(size_t)];
  const size_t length = body.size();
  std::memcpy(ends, body.data(), kEnds);
  std::memcpy(ends + kEnds, body.data() + length - kEnds, kEnds);
  std::memcpy(ends + 2 * kEnds, &length, sizeof length);
  return static_cast<uint32_t>(hash_bytes({ends, sizeof ends}));
}

// The body of that index in room, read back unless room holds it already: a body is
// compared with each of its candidates, and the bytes read for its whole hash serve the
// comparison too.
bool DuplicateFinder::load(size_t index, std::span<const KeptBody> bodies, const BodyReader& read, ReadBack& room) {
  if (room.index != index) {
    room.bytes.resize(static_cast<size_t>(bodies[index].length));
    room.index = index;
    room.read = read(bodies[index].place, room.bytes);
  }
  return room.read;
}

// A body that cannot be read back is alike to none; it is said when the library is
// written.
bool DuplicateFinder::alike(size_t i, size_t k, std::span<const KeptBody> bodies, const BodyReader& read) {
  if (alike_ == Alike::exactly && bodies[i].length != bodies[k].length) return false;
  if (!load(i, bodies, read, body_) || !load(k, bodies, read, other_body_)) return false;
  return key_of(body_.bytes, key_) == key_of(other_body_.bytes, other_key_);
}

// The hash of the whole body, read back once and kept: many bodies alike at their ends
// (a template's) are then told apart by one read each, not compared two by two.
uint64_t DuplicateFinder::whole_hash(size_t index, std::span<const KeptBody> bodies, const BodyReader& read,
                                     ReadBack& room) {
  const auto [at, made] = whole_.try_emplace(index, 0);
  if (!made) return at->second;
  // A body that cannot be read back hashes to its index, alike to none.
  at->second = load(index, bodies, read, room) ? hash_bytes(room.bytes) : ~uint64_t{index};
  return at->second;
}

std::vector<int32_t> DuplicateFinder::firsts(std::span<const KeptBody> bodies, const BodyReader& read) {
  std::vector<int32_t> first(bodies.size(), -1);
  whole_.clear();
  body_ = other_body_ = ReadBack{};
  // Open addressing, at most half full: each slot 0, or the index of a first plus 1.
  const size_t slots = std::bit_ceil(2 * bodies.size() + 2);
  std::vector<uint32_t> table(slots, 0);
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (bodies[i].place < 0) continue;
    size_t slot = bodies[i].hash & (slots - 1);
    for (; table[slot] != 0; slot = (slot + 1) & (slots - 1)) {
      const uint32_t k = table[slot] - 1;
      const KeptBody &a = bodies[i], &b = bodies[k];
      if (b.hash != a.hash) continue;
      if (!hashed_whole(alike_, a.length) &&
          (b.length != a.length || whole_hash(i, bodies, read, body_) != whole_hash(k, bodies, read, other_body_)))
        continue;
      if (alike(i, k, bodies, read)) {
        first[i] = static_cast<int32_t>(k);
        break;
      }
    }
    if (first[i] < 0) table[slot] = static_cast<uint32_t>(i + 1);
  }
  std::unordered_map<size_t, uint64_t>().swap(whole_);
  body_ = other_body_ = ReadBack{};
  return first;
}
