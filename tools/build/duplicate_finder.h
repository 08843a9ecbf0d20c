#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/build/body_spool.h"

// How two quotations are told alike: byte for byte as stored, or loosely, where every
// run of spaces, tabs and line ends counts as one space (none at either end) and a
// letter is the same in either case.
enum class Alike { exactly, loosely };

// Where a quotation starts in the texts: which text, from 0, and its first line, from 1.
struct TextPlace {
  int32_t input = 0;
  int32_t line = 0;
};

// The quotations stored so far, each known by a hash of its body; a body of the same
// hash is compared whole with the first's, read back from the spool where it lies.
// It knows as many as a library can hold: a quotation past them is past the index's
// limit anyway, and then only looked up.
class DuplicateFinder {
 public:
  explicit DuplicateFinder(Alike alike);

  // The place of the first quotation stored that body is alike to; or none, and then
  // this one is the first of its kind, its body about to be added to spool.
  std::optional<TextPlace> first_alike(std::string_view body, TextPlace place, const BodySpool& spool);

 private:
  struct First {
    TextPlace place;
    int64_t offset;  // in the spool
    int32_t length;
    uint32_t hash;
  };
  std::string_view key_of(std::string_view body, std::string& room) const;

  Alike alike_;
  // Open addressing, twice as many slots as firsts at most: each 0, or an index into
  // firsts_ plus 1.
  std::vector<uint32_t> slots_;
  std::vector<First> firsts_;
  std::string key_, other_key_, other_body_;
};
