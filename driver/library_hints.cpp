/*
 * Judges by the two names, then by the files' first bytes, what the user gave in place of a
 * library, and looks beside the index for a stopped build's journal. The first guess that fits is
 * the only one said. Reads go through pread, which leaves the file positions alone.
 */
#include "driver/library_hints.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include <unistd.h>

#include "base/utf8.h"
#include "format/library_names.h"
#include "format/strfile_index.h"

namespace {

bool holds_strfile_index(const LibraryFile& file) {
  char start[24];
  return pread(file.fd(), start, sizeof start, 0) == static_cast<ssize_t>(sizeof start) &&
         is_strfile_index({start, sizeof start}, file.size);
}

// Its first bytes are UTF-8 text with a line end among them: a quote file's are
// scrambled, and a header's scrambled digits are no UTF-8.
bool is_text(const LibraryFile& file) {
  char start[128];
  const ssize_t n = pread(file.fd(), start, sizeof start, 0);
  // An empty file gives 0 and a failed read -1; both stop here, before the cast could turn -1 into
  // a huge length.
  if (n <= 0) return false;
  std::string_view text(start, static_cast<size_t>(n));
  bool line_end = false;
  for (size_t at = 0; at < text.size();) {
    const uint8_t b = static_cast<uint8_t>(text[at]);
    if (b < 0x80) {
      if (b < 0x20 && b != '\n' && b != '\r' && b != '\t') return false;
      line_end = line_end || b == '\n';
      ++at;
      continue;
    }
    // A UTF-8 character takes at most 4 bytes: of 128 bytes read, one starting at 125 may have
    // been cut (125 + 4 > 128), while a bad one at 124 had room for all its bytes and is refused.
    const DecodedCharacter d = decode_utf8(text, at);
    // A character cut by the end of what was read is no fault.
    if (!d.valid) return at + 4 > text.size() && line_end;
    at += static_cast<size_t>(d.length);
  }
  return line_end;
}

}  // namespace

void hint_at_what_the_files_are(const RunOptions& options, const LibraryFiles& files, ProgramOutput& output) {
  const char* quote = options.quote_path;
  const char* index = options.index_path;
  if (library_names_look_swapped(quote, index)) {
    output.hint({"the two names look swapped: the quote file (", index, ") comes first, then its index (", quote, ")"});
  } else if (holds_strfile_index(files.index)) {
    output.hint({index, " is a strfile index, not a library's: 'veltis21-lib build ", is_text(files.quote) ? quote : "TEXT",
                 " OUT.quo OUT.idx' makes a library of the text"});
  } else if (is_text(files.quote)) {
    output.hint({quote, " is a text of quotations, not a library: 'veltis21-lib build ", quote,
                 " OUT.quo OUT.idx' makes a library of it"});
  }
}

void hint_at_a_stopped_build(const RunOptions& options, ProgramOutput& output) {
  const std::string_view index(options.index_path);
  const size_t slash = index.rfind('/');
  // "lib/a.idx" gives "lib/", its slash kept; "a.idx" gives ".", which gets its slash below.
  const std::string_view folder = slash == std::string_view::npos ? std::string_view(".") : index.substr(0, slash + 1);
  char journal[4096];
  // The 1 is for the slash that "." still needs, and >= keeps a byte for the closing NUL. A longer
  // path gets no hint.
  if (folder.size() + 1 + kJournalName.size() >= sizeof journal) return;
  size_t n = folder.size();
  std::memcpy(journal, folder.data(), n);
  if (slash == std::string_view::npos) journal[n++] = '/';
  std::memcpy(journal + n, kJournalName.data(), kJournalName.size());
  journal[n + kJournalName.size()] = '\0';
  if (access(journal, F_OK) != 0) return;
  output.hint({journal, ": a build that was replacing the library was stopped: 'veltis21-lib recover ",
               options.quote_path, " ", options.index_path, "' mends the pair"});
}
