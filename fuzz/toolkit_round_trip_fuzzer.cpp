// The toolkit's build over any text: whatever it accepts, check must find sound, dump
// must give back a text whose build is the same library, byte for byte, show must give
// each entry whole, and find must find an entry by its own text.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "base/owned_fd.h"
#include "fuzz/memory_file.h"
#include "tools/convert/library_build.h"
#include "tools/readers/library_check.h"
#include "tools/readers/library_dump.h"
#include "tools/readers/library_show.h"
#include "format/text_form.h"
#include "tools/convert/library_image.h"
#include "tools/files/library_writer.h"

namespace {

// What command wrote to its stream, run on a stream in memory.
template <typename Command>
std::string output_of(Command command) {
  char* bytes = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&bytes, &size);
  command(out);
  std::fclose(out);
  std::string text(bytes, size);
  std::free(bytes);
  return text;
}

void check_show_and_find(const MemoryFile& quote_file, const MemoryFile& index_file,
                         const BuildResult& built, const Report& quiet) {
  const std::vector<StoredQuotation>& stored = built.stored;
  for (size_t k = 0; k < stored.size() && k < 4; ++k) {
    const int n = static_cast<int>(k) + 1;
    std::string text;
    SpoolWindow window(built.bodies);
    const char* body = window.body(stored[k].place, stored[k].length);
    if (body == nullptr) std::abort();
    append_text_form(text, {body, static_cast<size_t>(stored[k].length)});
    const std::string shown = output_of([&](std::FILE* out) {
      if (show_entry(quote_file.path(), index_file.path(), n, std::to_string(n), out, quiet) != Verdict::success)
        std::abort();
    });
    std::string label = "entry " + std::to_string(n);
    if (stored[k].number != n) label += ", quote # " + std::to_string(stored[k].number);
    if (shown != label + "\n" + text + "\n") std::abort();
    // Up to 6 bytes of the first line, cut where a character starts.
    size_t cut = std::min(text.find('\n'), std::min(text.size(), size_t{6}));
    while (cut > 0 && cut < text.size() && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
    const std::string needle = text.substr(0, cut);
    const std::string found = output_of([&](std::FILE* out) {
      if (find_entries(quote_file.path(), index_file.path(), FindRequest{needle}, out, quiet) != Verdict::success) std::abort();
    });
    if (found.find(label + "\n" + text + "\n") == std::string::npos) std::abort();
  }
}

}  // namespace

// The quote file as the writer would write it, read back whole: a file in memory.
std::string quote_file_of(const LibraryImage& image) {
  const OwnedFd file(memfd_create("quote-file", MFD_CLOEXEC));
  if (!file.valid() || !image.write_quote_file(file.get())) std::abort();
  std::string bytes;
  char piece[65536];
  for (off_t at = 0;;) {
    const ssize_t n = pread(file.get(), piece, sizeof piece, at);
    if (n < 0) std::abort();
    if (n == 0) break;
    bytes.append(piece, static_cast<size_t>(n));
    at += n;
  }
  return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile quote_file("quote"), index_file("index");
  static std::FILE* null_out = std::fopen("/dev/null", "w");
  const Report quiet([](void*, std::string_view) {}, nullptr);
  if (size < 1) return 0;
  BuildOptions options;
  options.wrap = data[0] & 1;
  options.replace = data[0] & 2;
  options.skip = data[0] & 4;
  options.expand_tabs = data[0] & 8;
  options.fit_headers = data[0] & 16;
  options.break_words = data[0] & 32;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const BuildResult built = convert_quotations(text, options);
  if (!built.problems.empty() || built.stored.empty()) return 0;
  const LibraryImage image(built);
  const std::string quote_bytes = quote_file_of(image);
  quote_file.hold(quote_bytes);
  index_file.hold(image.index_file());

  // The same text read in pieces, lines cut anywhere, gives the same library; its quote
  // file written as the quotations are stored, where the numbers allow, too. Pieces of a
  // few bytes end few lines, and those of about 64 cut the steps of 64 bytes that plain
  // lines are taken in.
  QuotationConverter in_pieces(options, std::make_unique<RecordStream>(OwnedFd(memfd_create("records", MFD_CLOEXEC))));
  const size_t step = size % 2 == 0 ? 1 + size % 7 : 60 + size % 9;
  for (size_t at = 0; at < text.size(); at += step)
    in_pieces.add_piece(0, text.substr(at, step));
  in_pieces.end_text();
  const BuildResult pieced = in_pieces.finish();
  const LibraryImage pieced_image(pieced);
  if (quote_file_of(pieced_image) != quote_bytes || pieced_image.index_file() != image.index_file()) std::abort();

  if (check_library(quote_file.path(), index_file.path(), null_out, quiet) != Verdict::success) std::abort();

  check_show_and_find(quote_file, index_file, built, quiet);

  char* dumped = nullptr;
  size_t dumped_size = 0;
  std::FILE* dump = open_memstream(&dumped, &dumped_size);
  if (dump_library(quote_file.path(), index_file.path(), dump, quiet) != Verdict::success) std::abort();
  std::fclose(dump);
  const BuildResult rebuilt = convert_quotations(std::string_view(dumped, dumped_size), BuildOptions{});
  std::free(dumped);
  if (!rebuilt.problems.empty() || !rebuilt.skipped.empty()) std::abort();
  const LibraryImage again(rebuilt);
  if (quote_file_of(again) != quote_bytes || again.index_file() != image.index_file()) std::abort();
  return 0;
}
