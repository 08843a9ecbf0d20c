#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

// Quotation bodies laid end to end in blocks of a megabyte that never move once written,
// so that storing more copies nothing, and memory is taken only as bodies fill it. A
// body that the last block has no room for starts a new one.
class BodyStore {
 public:
  static constexpr size_t kBlockBytes = size_t{1} << 20;  // more than any body's 32,767

  void add(std::string_view body);

  // The bodies in the order they were added, each found by its length alone.
  class Reader {
   public:
    explicit Reader(const BodyStore& store) : store_(store) {}
    std::string_view next(size_t length);

   private:
    const BodyStore& store_;
    size_t block_ = 0;  // one past the block being read
    size_t used_ = kBlockBytes;
  };

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = kBlockBytes;  // of the last block
};
