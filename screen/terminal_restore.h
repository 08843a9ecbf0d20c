#pragma once

#include <string_view>

// The sequence that puts the terminal's own colours back (SGR 0).
inline constexpr std::string_view kColourReset = "\033[0m";

// Puts the terminal's colours back when the process is ended by a signal while they are
// changed: any signal whose default action ends the process, caught here, resets them
// and then ends the process as that signal would. A signal handler can reach only
// global state, so this is the one place that has it.
void install_terminal_restore_handlers();

// Colours have been sent to the terminal on fd: a signal must reset them (SGR 0),
// waiting a little for a terminal that has stopped reading where fd does not block.
// Once noted it stays: a reset that reaches an unchanged terminal does no harm.
void note_terminal_colours_changed(int fd);
