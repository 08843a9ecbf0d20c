#include "driver/quote_run.h"

#include <memory>
#include <string>

#include "driver/display_setup.h"
#include "screen/quote_screen.h"
#include "screen/text_console.h"

namespace {

// The process's way of ending with -1: only the low byte of the status reaches the caller.
constexpr int kFailureStatus = 255;

}  // namespace

RecordLookup choose_quote(QuoteIndex& index, QuoteSource& source, QuotePicker& picker) {
  const int64_t index_size = index.file_size();
  const int16_t entry = picker.pick_entry(QuoteIndex::entry_count_for_size(index_size));
  return look_up_record(index, source, entry, index_size, source.file_size(), true);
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
  const RecordLookup choice = choose_quote(index, source, picker);
  switch (choice.outcome) {
    case RecordLookup::Outcome::index_seek_failed:
      output.fail("Error in fseek. Suspect bad index file.", kFailureStatus);
    case RecordLookup::Outcome::quote_seek_failed:
      output.fail("Error in fseek. Bad quote source file", kFailureStatus);
    case RecordLookup::Outcome::damaged:
      output.fail(damage_message(choice.damage, options), kFailureStatus);
    case RecordLookup::Outcome::ready:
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
