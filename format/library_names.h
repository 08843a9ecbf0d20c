#pragma once

#include <string_view>

// The journal that a build writes beside a library's index while it replaces the pair,
// and removes once the pair is whole: one left behind means a build was stopped.
inline constexpr std::string_view kJournalName = ".v21-journal";

// Whether the names given for a library's quote file and index look the wrong way round:
// an index's name (.idx, or fortune's .dat) first and a quote file's (.quo) second.
inline bool library_names_look_swapped(std::string_view quote_path, std::string_view index_path) {
  return (quote_path.ends_with(".idx") || quote_path.ends_with(".dat")) && index_path.ends_with(".quo");
}
