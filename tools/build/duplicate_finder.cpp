#include "tools/build/duplicate_finder.h"

#include <functional>

#include "format/library_format.h"
#include "tools/build/body_case.h"

namespace {

constexpr size_t kSlots = size_t{2} * kMaxEntries;
static_assert((kSlots & (kSlots - 1)) == 0, "slots are found by a mask");

}  // namespace

DuplicateFinder::DuplicateFinder(Alike alike) : alike_(alike), slots_(kSlots, 0) {}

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

std::optional<TextPlace> DuplicateFinder::first_alike(std::string_view body, TextPlace place,
                                                      const BodySpool& spool) {
  const std::string_view key = key_of(body, key_);
  const uint32_t hash = static_cast<uint32_t>(std::hash<std::string_view>{}(key));
  size_t slot = hash & (kSlots - 1);
  for (; slots_[slot] != 0; slot = (slot + 1) & (kSlots - 1)) {
    const First& first = firsts_[slots_[slot] - 1];
    if (first.hash != hash) continue;
    if (alike_ == Alike::exactly && first.length != static_cast<int32_t>(body.size())) continue;
    other_body_.resize(static_cast<size_t>(first.length));
    // A spool that cannot be read back is said when the library is written.
    if (!spool.read(first.offset, other_body_)) continue;
    if (key_of(other_body_, other_key_) == key) return first.place;
  }
  if (firsts_.size() < kMaxEntries) {
    slots_[slot] = static_cast<uint32_t>(firsts_.size() + 1);
    firsts_.push_back({place, spool.size(), static_cast<int32_t>(body.size()), hash});
  }
  return std::nullopt;
}
