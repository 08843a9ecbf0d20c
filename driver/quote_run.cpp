/*
 * Picks an entry and checks its record before any display exists, so a failure found by then is
 * plain text on standard output. Only a sound record gets a display and is drawn. Each path
 * through run_quote ends in exit_process, which flushes what was drawn and written.
 */
#include "driver/quote_run.h"

#include "driver/display_setup.h"
#include "driver/library_hints.h"
#include "screen/quote_screen.h"
#include "screen/text_console.h"

LibraryEntry choose_quote(QuoteLibrary& library, QuotePicker& picker) {
  // The pick is an argument, so the clocks have finished with the shared room before entry reads
  // the record into it.
  const LibraryEntry entry = library.entry(picker.pick_entry(library.entry_count()));
  if (entry.outcome == LibraryEntry::Outcome::index_seek_failed) return entry;
  // Damage in the sizes outranks what the entry led to, a failed seek in the quote file included;
  // only a failed index seek comes before it.
  if (const LibraryDamage d = library.size_damage(); d != LibraryDamage::none)
    return {LibraryEntry::Outcome::damaged, d, 0, {}};
  return entry;
}

DamageMessage damage_message(LibraryDamage damage, const RunOptions& options) {
  const bool in_index = damage_is_in_index(damage);
  return {{in_index ? "Damaged quote index file " : "Damaged quote source file ",
           in_index ? options.index_path : options.quote_path, ": ", describe(damage), ".\n"}};
}

namespace {

// The message on standard output, as it always was; where the files were never a
// library, what they look like on standard error.
[[noreturn]] void fail_with_damage(ProgramOutput& output, LibraryDamage damage, const RunOptions& options,
                                   const LibraryFiles* files = nullptr) {
  const DamageMessage message = damage_message(damage, options);
  for (const std::string_view piece : message.pieces) output.write(piece);
  // Null when the body ended early: the header was sound by then, so a guess at what the files are
  // would mislead.
  if (files != nullptr) hint_at_what_the_files_are(options, *files, output);
  hint_at_a_stopped_build(options, output);
  output.exit_process(ExitStatus::damaged);
}

}  // namespace

void run_quote(const RunOptions& options, const LibraryFiles& files, Clocks& clocks, std::span<uint8_t> record_room,
               const RunEnvironment& environment, OutputBuffer& out, ProgramOutput& output) {
  QuoteLibrary library(files.quote, files.index, record_room);
  QuotePicker picker(clocks);
  const LibraryEntry choice = choose_quote(library, picker);
  // exit_process and fail_with_damage never return, so the failing cases need no break.
  switch (choice.outcome) {
    case LibraryEntry::Outcome::index_seek_failed:
      output.write("Error in fseek. Suspect bad index file.");
      hint_at_what_the_files_are(options, files, output);
      output.exit_process(ExitStatus::damaged);
    case LibraryEntry::Outcome::quote_seek_failed:
      output.write("Error in fseek. Bad quote source file");
      hint_at_what_the_files_are(options, files, output);
      output.exit_process(ExitStatus::damaged);
    case LibraryEntry::Outcome::damaged:
      fail_with_damage(output, choice.damage, options, &files);
    case LibraryEntry::Outcome::sound:
      break;
  }
  // From here output keeps a pointer to this display and flushes it before each write and at exit,
  // so screen must live until the process ends.
  DisplaySetup screen(out, output, environment);
  const bool whole = QuoteScreen(screen.console).show(choice.header, library.body(), options.show_number);
  output.write("\n");
  if (!whole) fail_with_damage(output, LibraryDamage::body_ended_early, options);
  output.exit_process(ExitStatus::shown);
}
