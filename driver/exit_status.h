#pragma once

// The program's exit statuses.
enum class ExitStatus {
  shown = 0,        // a quotation, or the usage screen
  cannot_open = 1,  // a library file cannot be opened: the failure is not a success
  // An index or quote file that cannot be positioned, or a damaged library: the
  // process's way of ending with -1, since only the low byte reaches the caller.
  damaged = 255,
};
// Standard output that could not be written turns a success into this.
inline constexpr int kOutputFailedStatus = 1;
