#pragma once

#include <string>
#include <vector>

#include "tools/files/replacement_journal.h"
#include "tools/report/report.h"

// What a library's two files hold, as the writer takes them: the index whole, and the
// quote file written to a descriptor, or made already, unnamed, in its folder.
class LibraryBytes {
 public:
  virtual const std::string& index_file() const = 0;
  // The quote file already written whole, unnamed, in its folder, to be put in place as
  // it is; or -1.
  virtual int written_quote_file() const = 0;
  // Writes the quote file to fd: false, with errno set, when a write fails.
  virtual bool write_quote_file(int fd) const = 0;

 protected:
  ~LibraryBytes() = default;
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
// each. Waits for a lock go to report. Returns why nothing was written, or empty.
std::string write_library(const LibraryBytes& image, const std::string& quote_path, const std::string& index_path,
                          const Report& notes, const Report& report);

// Mends what a stopped build of this pair left in the folders of the two files: a pair
// stopped before both exchanges gets its old files back, one stopped after keeps its
// new ones, and its journal and temporary files go. Each step is a line in steps.
// Anything there that is not provably this pair's is named and left alone.
Mending recover_library(const std::string& quote_path, const std::string& index_path, const Report& steps,
                        const Report& report);
