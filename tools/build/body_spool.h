#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/owned_fd.h"

// Quotation bodies laid end to end in files of their own that have no name (memfds, or
// unnamed files in the temporary folder), one for each of a few lanes that the caller
// picks. A lane's file is made when its first 32 KiB are full and written 32 KiB at a
// time: a build holds those buffers, not the bodies, whatever the size of its texts,
// and the bodies wait in the page cache until the quote file is written from them.
// Bodies that are read back in an order of their own (the long ones that the header
// numbering moves ahead) go in a lane of their own, so that every lane is read back
// from start to end once.
class BodySpool {
 public:
  static constexpr size_t kLanes = 4;
  static constexpr size_t kBufferBytes = size_t{1} << 15;

  BodySpool() = default;

  // Where a body lies: its lane in the top byte, its offset in the lane below.
  static constexpr int64_t place(size_t lane, int64_t offset) { return int64_t{static_cast<int64_t>(lane)} << 56 | offset; }
  static constexpr size_t lane_of(int64_t place) { return static_cast<size_t>(place >> 56); }
  static constexpr int64_t offset_in_lane(int64_t place) { return place & ((int64_t{1} << 56) - 1); }

  // False once a file was needed and could not be made or written: why is then in
  // error().
  bool usable() const { return error_ == 0; }
  int error() const { return error_; }

  // Appends a body to a lane (below kLanes), and says where it lies.
  int64_t add(std::string_view body, size_t lane);

  // The bytes from a place on into out: what a buffer has not yet written is read from
  // it. False when the file cannot be read.
  bool read(int64_t place, std::span<char> out) const;

 private:
  friend class SpoolWindow;
  struct Lane {
    OwnedFd fd;
    std::unique_ptr<char[]> buffer;  // made for the first body
    size_t buffered = 0;
    int64_t written = 0;  // the bytes in the file
    int64_t size() const { return written + static_cast<int64_t>(buffered); }
  };
  void write_buffer(Lane& lane);

  std::array<Lane, kLanes> lanes_;
  int error_ = 0;
};

// Bodies read back from a spool through a window of 64 KiB for each lane, which bodies
// read in their lane's order move on by one read for many bodies. Bodies still in a
// lane's memory are read from there.
class SpoolWindow {
 public:
  static constexpr size_t kWindowBytes = size_t{1} << 16;

  explicit SpoolWindow(const BodySpool& spool) : spool_(spool) {}

  // The length bytes at a place (at most 32,767 of them), valid until the next call; null
  // where the spool cannot be read.
  const char* body(int64_t place, int32_t length);

 private:
  struct Window {
    std::unique_ptr<char[]> bytes;
    int64_t from = 0, to = 0;  // offsets in the lane
  };

  const BodySpool& spool_;
  std::array<Window, BodySpool::kLanes> windows_;
};
