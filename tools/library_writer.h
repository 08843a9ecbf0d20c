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

// Writes both files beside their targets under temporary names and renames them into
// place only once both are whole, so that a failure leaves any earlier library as it
// was. Interrupting signals wait until the renames are done. On failure, error says why.
bool write_library(const LibraryImage& image, const std::string& quote_path, const std::string& index_path,
                   std::string& error);
