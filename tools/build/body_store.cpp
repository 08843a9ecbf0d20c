#include "tools/build/body_store.h"

#include <cstring>

void BodyStore::add(std::string_view body) {
  if (body.empty()) return;
  if (used_ + body.size() > kBlockBytes) {
    // Left uninitialized: a page is touched only when a body is written to it.
    blocks_.emplace_back(new char[kBlockBytes]);
    used_ = 0;
  }
  std::memcpy(blocks_.back().get() + used_, body.data(), body.size());
  used_ += body.size();
}

std::string_view BodyStore::Reader::next(size_t length) {
  if (length == 0) return {};
  if (used_ + length > kBlockBytes) {
    ++block_;
    used_ = 0;
  }
  const std::string_view body(store_.blocks_[block_ - 1].get() + used_, length);
  used_ += length;
  return body;
}
