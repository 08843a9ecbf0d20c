#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "driver/invocation.h"
#include "driver/program_output.h"
#include "driver/run_environment.h"
#include "format/library_damage.h"
#include "library/quote_library.h"
#include "library/quote_picker.h"
#include "screen/output_buffer.h"

// The record that the clocks chose, followed from the index and checked before
// anything is drawn: an index that cannot be positioned, then one whose size holds no
// usable entry, then what the entry leads to.
LibraryEntry choose_quote(QuoteLibrary& library, QuotePicker& picker);

// The message for a damaged library, in the pieces it is written in: the file and what
// is wrong, with a line end.
struct DamageMessage {
  std::array<std::string_view, 5> pieces;
};
DamageMessage damage_message(LibraryDamage damage, const RunOptions& options);

// Shows the chosen quotation and ends the process: 0 after a display, 255 after a
// positioning failure or damage, with its message on standard output. The record is
// read through record_room, which the clocks may use only while the entry is chosen: a
// header and the start of its body in one read, and no more of a large quote file
// copied than kRecordReadBytes.
inline constexpr size_t kRecordReadBytes = 4096;
[[noreturn]] void run_quote(const RunOptions& options, const LibraryFiles& files, Clocks& clocks,
                            std::span<uint8_t> record_room, const RunEnvironment& environment, OutputBuffer& out,
                            ProgramOutput& output);
