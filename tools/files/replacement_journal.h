#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "format/library_names.h"
#include "tools/report/report.h"
#include "tools/files/file_identity.h"

// What a build leaves beside the files it replaces while it replaces them: a temporary
// file for each, and one journal in the index's folder that names them.
//
// The temporaries are written and synced to the disk with their folders, then the
// journal is, before the first exchange; the journal is removed only after the
// exchanges and the removal of the old files are synced. So a build stopped at any step
// (killed, or the power lost) leaves either temporaries and no journal, having replaced
// nothing, or a journal from which the pair can be mended.
//
// Nothing found in a folder is taken on trust, since other users may write there: a
// journal is acted on only where it is a regular file of the user's own that records
// this very pair, and a temporary is removed only where it has the name that a build
// of this pair gives it (a name made from the pair's two paths) and is the user's own.
inline constexpr std::string_view kTemporaryPrefix = ".v21-";
inline constexpr size_t kTemporaryNameLength = 11;  // ".v21-" and 6 characters

// One file of the pair, resolved once; after the folders are locked it is reached only
// through its folder's descriptor.
struct PairFile {
  std::string path;       // as given
  std::string real;       // absolute, free of symbolic links: the file a link leads to
  std::string folder;     // real's folder
  std::string name;       // real's last part
  std::string temporary;  // the name of its temporary in folder
  int folder_fd = -1;     // borrowed
  bool folder_readable = false;
};

// The quote file, then the index.
struct LibraryPair {
  PairFile files[2];
  const PairFile& quote() const { return files[0]; }
  const PairFile& index() const { return files[1]; }
};

// The path of the file's temporary.
std::string temporary_path(const PairFile& file);

// The command that mends the pair of these two paths, quoted as a user types it.
std::string recover_command(const std::string& quote_path, const std::string& index_path);

// The temporary and the target change places: an exchange where a file stands at the
// target (exchange), or a move in where none does; move_out takes the target back to
// the temporary. False, with errno set, where the file system refuses.
bool move_in(const PairFile& file, bool exchange);
bool move_out(const PairFile& file);

// Resolves both paths and names their temporaries. Returns why the pair cannot be used
// (a folder that cannot be resolved, a link planted in a shared folder), or empty.
std::string resolve_pair(const std::string& quote_path, const std::string& index_path, LibraryPair& pair);

// Syncs the pair's one or two folders to the disk; one that cannot be synced is named
// in notes, a line, as a warning.
void sync_pair_folders(const LibraryPair& pair, const Report& notes);

// One file of the pair as a build replaces it.
struct ReplacedFile {
  bool existed = false;  // an old file was there, to be exchanged; else the new one moves in
  FileIdentity fresh;    // the new file
  FileIdentity old;      // the file it replaces, where one existed
  std::string file;      // the target's real path
  std::string temporary; // beside it: the new file until the exchange, the old one after
};

struct Journal {
  ReplacedFile files[2];
};

// Creates the journal in the index's folder (never over another), the user's alone, and
// syncs it and its folder to the disk; a folder that cannot be synced is named in notes.
// Returns why it cannot be written, or empty.
std::string write_journal(const LibraryPair& pair, const Journal& journal, const Report& notes);
// Removes it once the pair is whole.
void remove_journal(const LibraryPair& pair, const Report& notes);

// Where a stopped build left the pair, told by which file stands at each target.
enum class PairState {
  as_before,      // no file exchanged
  mixed,          // one file new, the other old
  as_after,       // both new; the old files may still lie beside them
  changed_since,  // a target is neither the old file nor the new one: something else wrote it
};

// What a look at the pair's folders finds.
struct PairFindings {
  enum class JournalKind { none, cut_short, whole, foreign } journal = JournalKind::none;
  Journal record;                       // a whole one
  PairState state = PairState::as_before;
  std::string journal_path;
  std::string foreign_reason;           // what the foreign journal is, and what to do
  std::vector<std::string> leftovers;   // the pair's own temporaries that no journal names
  std::vector<std::string> strangers;   // other files with a temporary's name: kept
  std::vector<std::string> unlisted;    // folders whose listing failed on the way, and why
};
PairFindings look_at_pair(const LibraryPair& pair);

// What the stopped build had done, as the start of a sentence that names the pair.
std::string what_happened(const LibraryPair& pair, const PairFindings& found);

enum class Mending {
  done,         // nothing was left, or it is mended: each step is a line in report
  cannot_mend,  // a file changed since: report says why
  not_ours,     // a journal there is not this pair's own record: report says what to do
};

// Mends what a stopped build of this pair left (the caller holds the folders' locks): a
// pair stopped before both exchanges gets its old files back, one stopped after keeps
// its new ones, and its journal and temporaries go. A pair half replaced whose old file
// has gone goes forward instead, where the other new file is still there. Every step
// can itself be stopped: the next call carries on from where the files stand.
Mending mend_pair(const LibraryPair& pair, const Report& report);
