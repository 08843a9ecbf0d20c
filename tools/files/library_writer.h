#pragma once

#include <string>
#include <vector>

#include "tools/build/library_build.h"
#include "tools/files/replacement_journal.h"
#include "tools/report/report.h"

// Both files of a library: records laid end to end in number order, each a scrambled
// header ("number length" padded to 8 bytes, then a line feed) and body; the index holds
// their offsets. The index is made in memory; the quote file is written from the spool
// in pieces, read in one pass, so that it is never whole in memory, or it was written
// already, record by record, as the build stored the quotations.
class LibraryImage {
 public:
  // The result, whose quotations and spool it reads, must outlive the image.
  explicit LibraryImage(const BuildResult& result);

  const std::string& index_file() const { return index_file_; }
  // The quote file already written whole, unnamed, in its folder, to be put in place as
  // it is; or -1.
  int written_quote_file() const { return result_.records ? result_.records->fd() : -1; }
  // Writes the quote file to fd: false, with errno set, when a write fails.
  bool write_quote_file(int fd) const;
  // A seam for the fuzzer, which holds the file whole: the program writes it in pieces.
  std::string quote_file() const;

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

// Replaces both files as one. Each is written beside its target under a short temporary
// name and flushed to the disk; a journal that names them is synced to the disk; then
// each changes places with the file it replaces, and if the second cannot, the first
// changes back, so that a failure leaves the old pair or the new one and no temporary
// file. The folders are synced, and the journal goes. A build stopped at any step, even
// by SIGKILL or a power loss, is mended by the next build into its folders, or by
// recover_library. Signals that would end the process wait until the work is done.
//
// Builds into the same folders (where the files really live, through any symbolic
// link) wait for each other. A folder that cannot be locked is named in notes and the
// build goes on, unless a journal lies there, which it then cannot tell from a running
// build's.
//
// An existing output must be a regular file, or a symbolic link to one: then the file it
// leads to is replaced and the link kept. A replaced file keeps its mode, and its owner
// when run as root. Other hard links to it keep the old file, which notes says, a line
// each. On failure, error says why.
bool write_library(const LibraryImage& image, const std::string& quote_path, const std::string& index_path,
                   std::string& error, std::string& notes, const Report& report);

// Mends what a stopped build of this pair left in the folders of the two files: a pair
// stopped before both exchanges gets its old files back, one stopped after keeps its
// new ones, and its journal and temporary files go. Each step is a line in steps.
// Anything there that is not provably this pair's is named and left alone.
Mending recover_library(const std::string& quote_path, const std::string& index_path, std::string& steps,
                        const Report& report);
