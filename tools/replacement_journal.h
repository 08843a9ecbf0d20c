#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// What a build leaves beside the files it replaces while it replaces them: a temporary
// file for each, and one journal that names them.
//
// The journal is written and synced to the disk, with its folder, after both new files
// are whole on the disk and before the first exchange, and removed only after the
// exchanges and the removal of the old files are synced. So a build stopped at any
// step (killed, or the power lost) leaves either temporaries and no journal, having
// replaced nothing, or a journal from which the pair can be mended.
inline constexpr std::string_view kTemporaryPrefix = ".v21-";
inline constexpr char kTemporaryPattern[] = ".v21-XXXXXX";  // for mkstemp
inline constexpr std::string_view kJournalName = ".v21-journal";

// One file of the pair as a build replaces it.
struct ReplacedFile {
  std::string file;       // its absolute path, free of symbolic links
  std::string temporary;  // beside it: the new file until the exchange, the old one after
  bool existed = false;   // an old file was there, to be exchanged; else the new one moves in
  dev_t device = 0;       // the new file's identity
  ino_t inode = 0;
};

// The quote file, then the index; the journal lives in the index's folder.
struct Journal {
  std::vector<ReplacedFile> files;
};

std::string journal_path(const std::string& folder);

// Creates the journal (never over another) and syncs it and its folder to the disk; a
// folder that cannot be synced is named in notes.
bool write_journal(const std::string& path, const Journal& journal, std::string& error, std::string& notes);

enum class JournalRead {
  absent,
  incomplete,  // cut short: its build was stopped while writing it, before any exchange
  whole,
};
JournalRead read_journal(const std::string& path, Journal& journal);

// Where a stopped build left the pair, told by where each new file is now.
enum class PairState {
  as_before,      // no file exchanged
  mixed,          // one file new, the other old
  as_after,       // both new; the old files may still lie beside them
  changed_since,  // a file is neither the old one nor the new one: something else wrote it
};
PairState pair_state(const Journal& journal);

// What the stopped build had done, as the start of a sentence that names the pair.
std::string what_happened(const Journal& journal, PairState state);

// The names of the temporary files in folder (".v21-" and 6 characters).
std::vector<std::string> temporaries_in(const std::string& folder);

// The folders that recovering the stopped builds in these folders would touch: these,
// and every folder that a journal found in them names.
std::vector<std::string> folders_to_recover(const std::vector<std::string>& folders);

// Mends what builds stopped in these folders left, which the caller has locked: a pair
// stopped before both exchanges gets its old files back, one stopped after keeps its
// new ones; the journals and every temporary file go. Each step taken is a line in
// report. False, with the reason in report, where a pair cannot be mended safely.
bool recover_stopped_builds(const std::vector<std::string>& folders, std::string& report);
