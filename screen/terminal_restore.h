#pragma once

#include <termios.h>

// Puts the terminal back as it was found when the process is ended by a signal
// (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT) while its mode or colours are changed.
// A signal handler can reach only global state, so this is the one place that has it.

void install_terminal_restore_handlers();

// The terminal on fd is in a changed mode until restore_terminal_mode; saved is its
// mode as found.
void note_terminal_mode_changed(int fd, const termios& saved);
// Sets the mode saved by note_terminal_mode_changed back, and forgets it.
void restore_terminal_mode();

// Colours have been sent to the terminal on fd: a signal must reset them (SGR 0).
// Once noted it stays: a reset that reaches an unchanged terminal does no harm.
void note_terminal_colours_changed(int fd);
