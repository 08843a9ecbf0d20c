#include "tools/convert/text_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/code_page_437.h"
#include "base/owned_fd.h"
#include "base/read_up_to.h"
#include "base/utf8.h"
#include "format/library_format.h"
#include "tools/files/file_paths.h"
#include "format/strfile_index.h"
#include "tools/convert/text_decoding.h"
#include "tools/report/quoted_name.h"

std::string shown_name(const std::string& name) { return name == "-" ? "(standard input)" : quoted_name(name); }

namespace {

// The largest text a library can come from: 16,384 bodies of 32,767 bytes, each byte
// at most 3 bytes of UTF-8 (or a CR LF), with a separator line each.
constexpr int64_t kMaxTextBytes = int64_t{kMaxEntries} * (kMostGlyphBytes * (INT16_MAX + 1) + 3);

}  // namespace

namespace {

// Whether a regular file is valid UTF-8 from its start to its end, or to past the
// largest text a library is built from: read once before the read proper, which a read
// that fails here leaves to say why.
bool is_utf8_file(int fd, std::span<char> room) {
  Utf8Check check;
  for (off_t at = 0; at <= kMaxTextBytes;) {
    const ssize_t n = pread(fd, room.data(), room.size(), at);
    if (n <= 0) return n < 0 || check.finish();
    if (!check.add({room.data(), static_cast<size_t>(n)})) return false;
    at += n;
  }
  return true;
}

// The read itself: error says why it failed, or why the text was left out (skipped);
// a folder's strfile index is skipped with error empty. With a character set named, a
// text that is valid UTF-8 is read as UTF-8 and any other in that set (converted): a
// regular file is looked at whole first, any other by its first piece.
Verdict read_text_saying(const InputText& input, int number, QuotationConverter& converter, std::span<char> room,
                         TextDecoding& set, bool& skipped, bool& converted, std::string& error) {
  converted = false;
  skipped = false;
  if (input.listing_error != 0) {
    error = shown_name(input.name) + ": the folder cannot be read: " + std::strerror(input.listing_error);
    return Verdict::failed;
  }
  const bool standard_input = input.name == "-";
  OwnedFd opened(standard_input ? -1 : open(input.name.c_str(), O_RDONLY | O_CLOEXEC));
  const int fd = standard_input ? STDIN_FILENO : opened.get();
  if (fd < 0) {
    error = shown_name(input.name) + ": cannot be read: " + std::strerror(errno);
    // A file of a folder is one of many, named by nobody: it is left out, as one that is
    // no text is.
    if (!input.in_folder) return Verdict::failed;
    skipped = true;
    error += "; left out";
    return Verdict::success;
  }
  struct stat info {};
  Verdict status = Verdict::success;
  int64_t total = 0;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    status = Verdict::failed;
  }
  // Decided here, but for a text that is not a regular file, read in a set of its own:
  // its first piece decides. A text read as UTF-8 passes as it is (no decoding).
  TextDecoding* decoding = nullptr;
  bool decided = !set.names_a_set();
  const auto decide = [&](bool is_utf8) {
    converted = !is_utf8;
    decided = true;
    if (converted) {
      set.restart();
      decoding = &set;
    }
  };
  if (!decided && status == Verdict::success && S_ISREG(info.st_mode)) decide(is_utf8_file(fd, room));
  bool ended = false;
  for (bool first = true; status == Verdict::success; first = false) {
    const ssize_t n = read_up_to(fd, room.data(), room.size());
    if (n < 0) {
      status = Verdict::failed;
      break;
    }
    const std::string_view raw(room.data(), static_cast<size_t>(n));
    if (!decided) {
      Utf8Check check;
      decide(check.add(raw));
    }
    // A strfile index is known by its own bytes, whatever the texts' set.
    const bool strfile_index = first && is_strfile_index(raw, info.st_size);
    const std::string_view piece = strfile_index || decoding == nullptr ? raw : decoding->decode(raw);
    // A folder's strfile index is left out without a word, as fortune leaves it; the
    // caller counts it.
    if (strfile_index && input.in_folder) {
      skipped = true;
      error.clear();
      break;
    }
    if (strfile_index) {
      // Named, as a glob over a fortune folder names it.
      error = shown_name(input.name) + ": a strfile index (fortune's .dat), not a text; to build every text of its "
              "folder, name the folder: 'veltis21-lib build -twbrf " + quoted_name(folder_of(input.name)) +
              " OUT.quo OUT.idx'; nothing written";
      status = Verdict::refused;
      break;
    }
    if (first && looks_binary(piece)) {
      error = shown_name(input.name) + ": not a text file (it holds NUL bytes or is mostly not UTF-8)";
      if (input.in_folder) {
        skipped = true;
        error += "; left out";
      } else {
        error += "; nothing written";
        // No NUL byte: likely a text in another character set.
        if (!set.names_a_set() && piece.find('\0') == std::string_view::npos)
          error += "\na text in another character set is read with --charset=NAME (ISO-8859-1, CP1252, CP437)";
        status = Verdict::refused;
      }
      break;
    }
    total += n;
    if (total > kMaxTextBytes) {
      error = shown_name(input.name) + ": longer than the largest text a library can hold (" +
              std::to_string(kMaxTextBytes) + " bytes); nothing written";
      status = Verdict::refused;
      break;
    }
    if (first && S_ISREG(info.st_mode)) converter.expect_text(info.st_size);
    converter.add_piece(number, piece);
    if (static_cast<size_t>(n) < room.size()) {  // the file has ended
      ended = true;
      break;
    }
  }
  if (ended && decoding != nullptr) converter.add_piece(number, decoding->finish());
  if (status == Verdict::failed) error = shown_name(input.name) + ": cannot be read: " + std::strerror(errno);
  if (status == Verdict::success && !skipped) converter.end_text();
  return status;
}

}  // namespace

Verdict read_text(const InputText& input, int number, QuotationConverter& converter, std::span<char> room,
                  TextDecoding& set, TextRead& kept, bool& converted, const Report& failures,
                  const Report& notes) {
  bool skipped = false;
  std::string why;
  const Verdict status = read_text_saying(input, number, converter, room, set, skipped, converted, why);
  kept = !skipped ? TextRead::read : why.empty() ? TextRead::passed_over : TextRead::left_out;
  if (status != Verdict::success) {
    failures.lines(why);
  } else if (kept == TextRead::left_out) {
    notes.lines(why);
  }
  return status;
}

namespace {

// A file of a folder: its name, what stat(2) says of it (of the file it leads to, for a
// symbolic link), and whether the entry is a link.
struct FolderFile {
  std::string name;
  struct stat info;
  bool link;
};

// The files of a folder, in byte order of their names, but the hidden ones: each looked
// at once, from the folder, and a link told by the folder's own entry where the file
// system gives its type. Only files: a folder in a folder is not looked into.
bool folder_files(const std::string& folder, std::vector<FolderFile>& files) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  const int fd = dirfd(dir);
  // readdir(3) ends the listing with NULL both at the end and on an error, which only
  // errno tells apart.
  for (;;) {
    errno = 0;
    const dirent* e = readdir(dir);
    if (e == nullptr) break;
    if (e->d_name[0] == '.') continue;
    struct stat info {};
    if (fstatat(fd, e->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    bool link = e->d_type == DT_LNK;
    if (e->d_type == DT_UNKNOWN) {
      struct stat entry {};
      link = fstatat(fd, e->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
    }
    files.push_back({e->d_name, info, link});
  }
  const int listing = errno;
  closedir(dir);
  if (listing != 0) {
    errno = listing;
    return false;
  }
  std::sort(files.begin(), files.end(), [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
  return true;
}

using Identities = std::set<std::pair<dev_t, ino_t>>;

// Whether a link of the folder leads to a file in the folder (or below it): a link in a
// folder stands for a file there, not for one anywhere. One that leads to a file that is
// itself an entry of the folder, not a link (as Debian's .u8 links do), is known so
// without resolving it.
bool leads_within(const std::string& path, const FolderFile& file, const Identities& entries,
                  std::optional<std::optional<std::string>>& real_folder, const std::string& folder) {
  if (entries.contains({file.info.st_dev, file.info.st_ino})) return true;
  if (!real_folder) real_folder = real_path_of(folder);
  const std::optional<std::string> real = real_path_of(path);
  if (!real || !*real_folder) return false;
  const std::string inside = **real_folder == "/" ? "/" : **real_folder + "/";
  return real->compare(0, inside.size(), inside) == 0;
}

}  // namespace

std::vector<InputText> gather_inputs(const std::vector<std::string>& paths, const Report& notes) {
  std::vector<InputText> inputs;
  Identities seen;
  size_t again = 0;
  // A file that cannot be looked at is kept, for its read to say why.
  // status and info: what stat(2) said of name, or of standard input for "-".
  auto add = [&](const std::string& name, bool in_folder, int status, const struct stat& info) {
    // A folder's entry that leads to a file already read (Debian's .u8 links) is no news.
    if (status == 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) && !seen.insert({info.st_dev, info.st_ino}).second) {
      if (!in_folder) ++again;
      return;
    }
    std::optional<FileIdentity> identity;
    if (status == 0) identity = FileIdentity{info.st_dev, info.st_ino};
    inputs.push_back({name, in_folder, identity});
  };
  for (const std::string& path : paths) {
    struct stat info {};
    std::vector<FolderFile> files;
    const int status = path == "-" ? fstat(STDIN_FILENO, &info) : stat(path.c_str(), &info);
    if (path == "-" || status != 0 || !S_ISDIR(info.st_mode)) {
      add(path, false, status, info);
      continue;
    }
    if (!folder_files(path, files)) {
      inputs.push_back({path, false, FileIdentity{info.st_dev, info.st_ino}, errno});
      continue;
    }
    if (!seen.insert({info.st_dev, info.st_ino}).second) {
      ++again;
      continue;
    }
    const std::string prefix = path.back() == '/' ? path : path + "/";
    Identities entries;  // the files that are entries of the folder, not links
    for (const FolderFile& file : files)
      if (!file.link) entries.insert({file.info.st_dev, file.info.st_ino});
    std::optional<std::optional<std::string>> real_folder;  // resolved when first wanted
    for (const FolderFile& file : files) {
      if (file.link && !leads_within(prefix + file.name, file, entries, real_folder, path)) {
        notes.line("%s: a symbolic link that leads out of the folder; left out (name it to read it)",
                   quoted_name(prefix + file.name).c_str());
        continue;
      }
      add(prefix + file.name, true, 0, file.info);
    }
  }
  if (again > 0)
    notes.line("%zu %s named again (by another name, a link or a folder) and read once", again,
               again == 1 ? "file was" : "files were");
  return inputs;
}

namespace {

// Whether the 64 bytes are all ASCII and none is NUL: 16 at a time with SSE2 (a byte
// from 0x80 has its sign bit set), else in a loop the compiler can make wide.
bool plain_ascii_64(const char* bytes) {
#if defined(__SSE2__)
  __m128i odd = _mm_setzero_si128();
  for (size_t i = 0; i < 64; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    odd = _mm_or_si128(odd, _mm_or_si128(v, _mm_cmpeq_epi8(v, _mm_setzero_si128())));
  }
  return _mm_movemask_epi8(odd) == 0;
#else
  uint8_t any = 0, least = 0xFF;
  for (size_t i = 0; i < 64; ++i) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    any |= b;
    least = std::min(least, b);
  }
  return any < 0x80 && least != 0;
#endif
}

// The length of the character of two or three bytes at at, where it is valid UTF-8 and
// not too long a form, nor a surrogate: 0 for any other, which decode_utf8 judges.
size_t valid_two_or_three_bytes(std::string_view text, size_t at) {
  const auto byte = [&text](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(at);
  if (lead >= 0xC2 && lead <= 0xDF && at + 1 < text.size() && (byte(at + 1) & 0xC0) == 0x80) return 2;
  if (lead < 0xE1 || lead > 0xEC || at + 2 >= text.size()) return 0;
  return (byte(at + 1) & 0xC0) == 0x80 && (byte(at + 2) & 0xC0) == 0x80 ? 3 : 0;
}

}  // namespace

bool looks_binary(std::string_view text) {
  constexpr size_t kLookedAt = 65536;
  text = text.substr(0, kLookedAt);
  size_t bad = 0;
  for (size_t at = 0; at < text.size();) {
    // 64 bytes of ASCII without a NUL are passed over at once.
    constexpr size_t kBlock = 64;
    if (at + kBlock <= text.size() && plain_ascii_64(text.data() + at)) {
      at += kBlock;
      continue;
    }
    const uint8_t b = static_cast<uint8_t>(text[at]);
    if (b == 0) {
      ++bad, ++at;
    } else if (b < 0x80) {
      ++at;
    } else if (const size_t two = valid_two_or_three_bytes(text, at); two > 0) {
      at += two;
    } else {
      const DecodedCharacter d = decode_utf8(text, at);
      bad += !d.valid;
      at += static_cast<size_t>(d.length);
    }
  }
  return bad * 8 > text.size();
}
