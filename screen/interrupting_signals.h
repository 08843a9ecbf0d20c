#pragma once

#include <csignal>

// The signals with which a user or the system ends a program: Ctrl-C, SIGTERM, a terminal
// that hangs up, Ctrl-\.
inline constexpr int kInterruptingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
