#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>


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
// stored, while its bytes are at hand (of a long body compared byte for byte, only of its
// length and ends); the bodies are compared once all are stored, in one pass over a
// table that then stays in the processor's cache, and those of the same hash are
// compared whole, read back from where they are kept.
class DuplicateFinder {
 public:
  explicit DuplicateFinder(Alike alike) : alike_(alike) {}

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

  std::string_view key_of(std::string_view body, std::string& room) const;
  bool load(size_t index, std::span<const KeptBody> bodies, const BodyReader& read, ReadBack& room);
  bool alike(size_t i, size_t k, std::span<const KeptBody> bodies, const BodyReader& read);
  uint64_t whole_hash(size_t index, std::span<const KeptBody> bodies, const BodyReader& read, ReadBack& room);

  Alike alike_;
  std::string key_, other_key_;
  ReadBack body_, other_body_;  // during firsts(): the body looked up, and a candidate
  // During firsts(): the whole hash of each body read back for one, by its index; only
  // long bodies alike at their ends are, so most builds read none.
  std::unordered_map<size_t, uint64_t> whole_;
};
