#include "driver/quote_run.h"

#include <memory>
#include <string>

#include "driver/display_setup.h"
#include "library/library_format.h"
#include "screen/quote_screen.h"
#include "screen/text_console.h"

namespace {

// The process's way of ending with -1: only the low byte of the status reaches the caller.
constexpr int kFailureStatus = 255;

QuoteChoice damaged(LibraryDamage damage) {
  return {QuoteChoice::Outcome::damaged, damage, {}};
}

LibraryDamage index_size_damage(int64_t size) {
  if (size < 0) return LibraryDamage::index_size_unknown;
  if (size < kIndexEntryBytes) return LibraryDamage::index_without_entry;
  // Up to 3 bytes after the last whole entry are ignored, here as everywhere.
  if (size / kIndexEntryBytes > kMaxEntries) return LibraryDamage::index_too_large;
  return LibraryDamage::none;
}

}  // namespace

QuoteChoice choose_quote(QuoteIndex& index, QuoteSource& source, QuotePicker& picker) {
  const int64_t index_size = index.file_size();
  const int16_t entry = picker.pick_entry(QuoteIndex::entry_count_for_size(index_size));
  if (!index.seek_entry(entry)) return {QuoteChoice::Outcome::index_seek_failed, LibraryDamage::none, {}};
  if (LibraryDamage d = index_size_damage(index_size); d != LibraryDamage::none) return damaged(d);
  bool whole = false;
  const int32_t offset = index.read_offset(whole);
  if (!whole) return damaged(LibraryDamage::offset_read_short);
  if (!source.seek_record(offset)) return {QuoteChoice::Outcome::quote_seek_failed, LibraryDamage::none, {}};
  // Checked before the first read, so that a special file with no size (a device, a
  // file of /proc) is never read from.
  const int64_t quote_size = source.file_size();
  if (quote_size >= 0 && offset >= quote_size) return damaged(LibraryDamage::record_past_end);
  const HeaderRead read = source.read_header();
  if (LibraryDamage d = check_record(offset, read, quote_size); d != LibraryDamage::none) return damaged(d);
  return {QuoteChoice::Outcome::ready, LibraryDamage::none, read.header};
}

std::string damage_message(LibraryDamage damage, const RunOptions& options) {
  const bool in_index = damage_is_in_index(damage);
  std::string message = in_index ? "Damaged quote index file " : "Damaged quote source file ";
  message += in_index ? options.index_path : options.quote_path;
  message += ": ";
  message += describe(damage);
  message += ".\n";
  return message;
}

void run_quote(const RunOptions& options, const LibraryFiles& files, Clocks& clocks, OutputBuffer& out,
               ProgramOutput& output) {
  QuoteIndex index(files.index, options.index_path, files.index_info);
  QuoteSource source(files.quote, files.quote_info);
  QuotePicker picker(clocks);
  const QuoteChoice choice = choose_quote(index, source, picker);
  switch (choice.outcome) {
    case QuoteChoice::Outcome::index_seek_failed:
      output.fail("Error in fseek. Suspect bad index file.", kFailureStatus);
    case QuoteChoice::Outcome::quote_seek_failed:
      output.fail("Error in fseek. Bad quote source file", kFailureStatus);
    case QuoteChoice::Outcome::damaged:
      output.fail(damage_message(choice.damage, options), kFailureStatus);
    case QuoteChoice::Outcome::ready:
      break;
  }
  std::unique_ptr<Display> display = choose_display(out);
  output.attach(*display);
  TextConsole console(*display);
  const bool whole = QuoteScreen(console).show(choice.header, source, options.show_number);
  output.write("\n");
  if (!whole) output.fail(damage_message(LibraryDamage::body_ended_early, options), kFailureStatus);
  output.finish(0);
}
