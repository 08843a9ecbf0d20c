#include "tools/convert/duplicate_finder.h"

#include <bit>
#include <cstring>

#include "base/narrow.h"
#include "tools/convert/body_case.h"

std::string_view DuplicateFinder::compared_form(std::string_view body, std::string& room) const {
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

// Bodies compared byte for byte are first told apart by their length and their first
// and last bytes, which costs the same for a body of any length.
constexpr size_t kEnds = 32;

bool hashed_whole(Alike alike, int32_t length) { return alike == Alike::loosely || length <= int32_t{2 * kEnds}; }

}  // namespace

uint32_t DuplicateFinder::hash_of(std::string_view body) {
  if (hashed_whole(alike_, static_cast<int32_t>(body.size())))
    return static_cast<uint32_t>(sip_hash(key_, compared_form(body, form_)));
  char ends[2 * kEnds + sizeof(uint64_t)];
  const uint64_t length = body.size();
  std::memcpy(ends, body.data(), kEnds);
  std::memcpy(ends + kEnds, body.data() + length - kEnds, kEnds);
  std::memcpy(ends + 2 * kEnds, &length, sizeof length);
  return static_cast<uint32_t>(sip_hash(key_, {ends, sizeof ends}));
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
  return compared_form(body_.bytes, form_) == compared_form(other_body_.bytes, other_form_);
}

// The hash of the whole body, read back.
uint64_t DuplicateFinder::whole_hash(size_t index, std::span<const KeptBody> bodies, const BodyReader& read,
                                     ReadBack& room) {
  // A body that cannot be read back hashes to its index, alike to none.
  return load(index, bodies, read, room) ? sip_hash(key_, room.bytes) : ~uint64_t{index};
}

int32_t DuplicateFinder::first_in_group(size_t i, size_t head, std::span<const KeptBody> bodies,
                                        const BodyReader& read) {
  if (grouped_heads_.insert(head).second)
    groups_.emplace(whole_hash(head, bodies, read, other_body_), narrow<uint32_t>(head));
  const uint64_t whole = whole_hash(i, bodies, read, body_);
  for (auto [at, end] = groups_.equal_range(whole); at != end; ++at)
    if (alike(i, at->second, bodies, read)) return static_cast<int32_t>(at->second);
  groups_.emplace(whole, narrow<uint32_t>(i));
  return -1;
}

std::vector<int32_t> DuplicateFinder::firsts(std::span<const KeptBody> bodies, const BodyReader& read) {
  std::vector<int32_t> first(bodies.size(), -1);
  grouped_heads_.clear();
  groups_.clear();
  body_ = other_body_ = ReadBack{};
  // Open addressing, at most half full: each slot 0, or the index of a first plus 1.
  const size_t slots = std::bit_ceil(2 * bodies.size() + 2);
  std::vector<uint32_t> table(slots, 0);
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (bodies[i].place < 0) continue;
    const KeptBody& a = bodies[i];
    size_t slot = a.hash & (slots - 1);
    bool grouped = false;
    for (; table[slot] != 0; slot = (slot + 1) & (slots - 1)) {
      const uint32_t k = table[slot] - 1;
      const KeptBody& b = bodies[k];
      if (b.hash != a.hash) continue;
      if (!hashed_whole(alike_, a.length)) {
        if (b.length != a.length) continue;
        first[i] = first_in_group(i, k, bodies, read);
        grouped = true;
        break;
      }
      if (alike(i, k, bodies, read)) {
        first[i] = static_cast<int32_t>(k);
        break;
      }
    }
    if (first[i] < 0 && !grouped) table[slot] = narrow<uint32_t>(i + 1);
  }
  std::unordered_set<size_t>().swap(grouped_heads_);
  std::unordered_multimap<uint64_t, uint32_t>().swap(groups_);
  body_ = other_body_ = ReadBack{};
  return first;
}
