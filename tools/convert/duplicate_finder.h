#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/keyed_hash.h"

// How two quotations are told alike: byte for byte as stored, or loosely, where every
// run of spaces, tabs and line ends counts as one space (none at either end) and a
// letter is the same in either case.
enum class Alike { exactly, loosely };

// Where a quotation starts in the texts: which text, from 0, and its first line, from 1.
struct TextPlace {
  int32_t input = 0;
  int32_t line = 0;
};

// A body where the build keeps it (-1: nowhere, and then it is compared with none), with
// the hash of its form as compared.
struct KeptBody {
  int64_t place = 0;
  int32_t length = 0;
  uint32_t hash = 0;
};

// Finds the quotations alike to one before them. Each body's hash is taken as it is
// stored, while its bytes are at hand, of its form as compared (of a long form, only of
// its length and ends); the bodies are compared once all are stored, in one pass over a
// table that then stays in the processor's cache, and those of the same hash are
// compared whole, read back from where they are kept. Long forms of the same length and
// ends are then grouped by the hash of the whole form, so that a body is compared only
// with those its whole hash meets. The hashes are keyed anew for each run: no text
// can be written whose hashes meet, which would make the work grow with the square of
// its quotations. Which body is taken as the first of a repeat does not depend on the key.
class DuplicateFinder {
 public:
  explicit DuplicateFinder(Alike alike, const HashKey& key = random_hash_key())
      : alike_(alike), key_(key), loose_(alike == Alike::loosely ? loose_bytes() : std::array<uint16_t, 256>{}) {}

  // The top bit says whether the hash is of the compared form's length and ends, for a
  // long one, or of the whole form.
  static constexpr uint32_t kOfEnds = uint32_t{1} << 31;
  uint32_t hash_of(std::string_view body);
  // For each body, the index of the first before it that it is alike to, or -1.
  // read(place, out) gives a body's plain bytes back.
  using BodyReader = std::function<bool(int64_t place, std::span<char> out)>;
  std::vector<int32_t> firsts(std::span<const KeptBody> bodies, const BodyReader& read);

 private:
  // A body read back: which, its bytes, and whether it could be read.
  struct ReadBack {
    size_t index = SIZE_MAX;
    bool read = false;
    std::string bytes;
  };

  static constexpr uint16_t kBlank = 0x100;
  static std::array<uint16_t, 256> loose_bytes();
  std::string_view compared_form(std::string_view body, std::string& room) const;
  bool load(size_t index, std::span<const KeptBody> bodies, const BodyReader& read, ReadBack& room);
  bool alike(size_t i, size_t k, std::span<const KeptBody> bodies, const BodyReader& read);
  uint64_t whole_hash(size_t index, std::span<const KeptBody> bodies, const BodyReader& read, ReadBack& room,
                      std::string& form_room);
  // The first body of i's whole hash that i is alike to, or -1; i joins the group when
  // none is. head: the first body of i's length and ends, which joins first.
  int32_t first_in_group(size_t i, size_t head, std::span<const KeptBody> bodies, const BodyReader& read);

  Alike alike_;
  HashKey key_;
  std::array<uint16_t, 256> loose_;  // for loose forms
  std::string form_, other_form_;
  ReadBack body_, other_body_;  // during firsts(): the body looked up, and a candidate
  // During firsts(): the heads that have joined the groups, each read back once for its
  // whole hash (only long bodies alike at their ends are, so most builds read none); and
  // each group: the bodies of one whole hash that are alike to none before them.
  std::unordered_set<size_t> grouped_heads_;
  std::unordered_multimap<uint64_t, uint32_t> groups_;
};
