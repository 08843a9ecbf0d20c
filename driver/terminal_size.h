#pragma once

#include <optional>

#include "screen/display.h"

// How long a terminal still being sized is waited for.
inline constexpr int kSizeWaitMs = 100;

// The terminal's size, or nothing when fd is no terminal: one ioctl answers both. A
// terminal still being sized reports 0 x 0 (an emulator that runs the shell's start-up
// file before its window has its size): its first SIGWINCH is waited for, wait_ms at
// most, and the size read again; where it still reports none, 80 x 25. Only the size is
// waited on, never input.
std::optional<ScreenSize> terminal_size(int fd, int wait_ms);
