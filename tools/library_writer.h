#pragma once

#include <string>
#include <vector>

#include "tools/library_build.h"

// Both files of a library, in memory: records laid end to end in number order, each a
// scrambled header ("number length" padded to 8 bytes, then a line feed) and body; the
// index holds their offsets in the same order.
struct LibraryImage {
  std::string quote_file;
  std::string index_file;
};

LibraryImage make_library_image(const std::vector<StoredQuotation>& quotations);

// Replaces both files as one. Each is written beside its target under a short temporary
// name and flushed to the disk; then each changes places with the file it replaces, and
// if the second cannot, the first changes back, so that a failure leaves the old pair or
// the new one and no temporary file. Builds into one folder wait for each other.
// Interrupting signals wait until the renames are done; the folders are synced after.
//
// An existing output must be a regular file, or a symbolic link to one: then the file it
// leads to is replaced and the link kept. A replaced file keeps its mode, and its owner
// when run as root. Other hard links to it keep the old file, which warning says.
// On failure, error says why.
bool write_library(const LibraryImage& image, const std::string& quote_path, const std::string& index_path,
                   std::string& error, std::string& warning);
