#pragma once

#include <cstdint>
#include <string>

#include "tools/convert/build_result.h"
#include "tools/files/library_writer.h"

// Both files of a library: records laid end to end in number order, each a scrambled
// header ("number length" padded to 8 bytes, then a line feed) and body; the index holds
// their offsets. The index is made in memory; the quote file is written from the spool
// in pieces, read in one pass, so that it is never whole in memory, or it was written
// already, record by record, as the build stored the quotations.
class LibraryImage final : public LibraryBytes {
 public:
  // The result, whose quotations and spool it reads, must outlive the image.
  explicit LibraryImage(const BuildResult& result);

  const std::string& index_file() const override { return index_file_; }
  // The quote file already written whole, unnamed, in its folder, to be put in place as
  // it is; or -1.
  int written_quote_file() const override { return result_.records ? result_.records->fd() : -1; }
  // Writes the quote file to fd: false, with errno set, when a write fails.
  bool write_quote_file(int fd) const override;

 private:
  // Calls take(bytes) for the quote file laid out from the spool, piece by piece, until
  // take returns false.
  template <typename Take>
  bool lay_out_quote_file(Take take) const;
  // The quote file's bytes to take, in pieces: copied from the records written already,
  // or laid out from the spool.
  template <typename Take>
  bool take_quote_file(Take take) const;

  const BuildResult& result_;
  std::string index_file_;
  int64_t quote_bytes_ = 0;  // the quote file's length, as the index's offsets lay it out
};
