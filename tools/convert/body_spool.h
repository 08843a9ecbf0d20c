#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tools/convert/append_file.h"

// Quotation bodies laid end to end in files of their own that have no name, one for each
// of a few lanes that the caller picks, each written 32 KiB at a time: a build holds
// those buffers, not the bodies, whatever the size of its texts, and the bodies wait in
// the page cache until the quote file is written from them. Bodies that are read back in
// an order of their own (the long ones that the header numbering moves ahead) go in a
// lane of their own, so that every lane is read back from start to end once.
class BodySpool {
 public:
  static constexpr size_t kLanes = 4;
  static constexpr size_t kBufferBytes = size_t{1} << 15;

  BodySpool() = default;
  // Its files made in that folder (see AppendFile).
  explicit BodySpool(const std::string& folder)
      : lanes_{AppendFile(kBufferBytes, folder), AppendFile(kBufferBytes, folder), AppendFile(kBufferBytes, folder),
               AppendFile(kBufferBytes, folder)} {}

  // Where a body lies: its lane in the top byte, its offset in the lane below.
  static constexpr int64_t place(size_t lane, int64_t offset) { return int64_t{static_cast<int64_t>(lane)} << 56 | offset; }
  static constexpr size_t lane_of(int64_t place) { return static_cast<size_t>(place >> 56); }
  static constexpr int64_t offset_in_lane(int64_t place) { return place & ((int64_t{1} << 56) - 1); }

  // False once a file was needed and could not be made or written: why is then in
  // error().
  bool usable() const { return error() == 0; }
  int error() const;

  // Appends a body to a lane (below kLanes).
  void add(std::string_view body, size_t lane) { lanes_[lane].append(body); }

  // The bytes from a place on into out. False when the file cannot be read.
  bool read(int64_t place, std::span<char> out) const { return lanes_[lane_of(place)].read(offset_in_lane(place), out); }

 private:
  friend class SpoolWindow;
  std::array<AppendFile, kLanes> lanes_{AppendFile(kBufferBytes), AppendFile(kBufferBytes), AppendFile(kBufferBytes),
                                        AppendFile(kBufferBytes)};
};

// Bodies read back from a spool through a window of 64 KiB for each lane, which bodies
// read in their lane's order move on by one read for many.
class SpoolWindow {
 public:
  explicit SpoolWindow(const BodySpool& spool)
      : windows_{FileWindow(spool.lanes_[0]), FileWindow(spool.lanes_[1]), FileWindow(spool.lanes_[2]),
                 FileWindow(spool.lanes_[3])} {}

  // The length bytes at a place (at most 32,767 of them), valid until the next call; null
  // where the spool cannot be read.
  const char* body(int64_t place, int32_t length) {
    return windows_[BodySpool::lane_of(place)].bytes(BodySpool::offset_in_lane(place), length);
  }

 private:
  std::array<FileWindow, BodySpool::kLanes> windows_;
};
