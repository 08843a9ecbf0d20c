#include "driver/quote_run.h"

#include "driver/display_setup.h"
#include "screen/quote_screen.h"
#include "screen/text_console.h"

LibraryEntry choose_quote(QuoteLibrary& library, QuotePicker& picker) {
  const LibraryEntry entry = library.entry(picker.pick_entry(library.entry_count()));
  if (entry.outcome == LibraryEntry::Outcome::index_seek_failed) return entry;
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

[[noreturn]] void fail_with_damage(ProgramOutput& output, LibraryDamage damage, const RunOptions& options) {
  const DamageMessage message = damage_message(damage, options);
  for (size_t i = 0; i + 1 < message.pieces.size(); ++i) output.write(message.pieces[i]);
  output.fail(message.pieces.back(), ExitStatus::damaged);
}

}  // namespace

void run_quote(const RunOptions& options, const LibraryFiles& files, Clocks& clocks,
               const RunEnvironment& environment, OutputBuffer& out, ProgramOutput& output) {
  // One entry is read: a header and the start of its body fill the buffer.
  uint8_t buffer[4096];
  QuoteLibrary library(files.quote, files.index, buffer);
  QuotePicker picker(clocks);
  const LibraryEntry choice = choose_quote(library, picker);
  switch (choice.outcome) {
    case LibraryEntry::Outcome::index_seek_failed:
      output.fail("Error in fseek. Suspect bad index file.", ExitStatus::damaged);
    case LibraryEntry::Outcome::quote_seek_failed:
      output.fail("Error in fseek. Bad quote source file", ExitStatus::damaged);
    case LibraryEntry::Outcome::damaged:
      fail_with_damage(output, choice.damage, options);
    case LibraryEntry::Outcome::sound:
      break;
  }
  DisplaySetup screen(out, output, environment);
  const bool whole = QuoteScreen(screen.console).show(choice.header, library.body(), options.show_number);
  output.write("\n");
  if (!whole) fail_with_damage(output, LibraryDamage::body_ended_early, options);
  output.exit_process(ExitStatus::shown);
}
