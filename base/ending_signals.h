#pragma once

#include <csignal>

// The signals whose default action ends the process, except SIGKILL, which cannot be
// caught: a user's Ctrl-C and Ctrl-\, kill(1), a terminal that hangs up, timers,
// resource limits, a closed pipe, and the faults. The real-time signals, SIGRTMIN to
// SIGRTMAX, end a process by default too; their numbers are known only at run time.
inline constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,   SIGPIPE, SIGALRM,
                                         SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS, SIGSTKFLT,
                                         SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV};

// The signals that do not end the process by default, or cannot be caught: every
// signal below 32 is one of these or one of kEndingSignals.
inline constexpr int kOtherSignals[] = {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH};
static_assert(sizeof kEndingSignals / sizeof(int) + sizeof kOtherSignals / sizeof(int) == 31);

// The signals that stop the process by default and can be caught: Ctrl-Z, and a
// background job's read or (with tostop) write on its terminal.
inline constexpr int kCatchableStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Every signal that ends the process by default and can be caught or blocked: all but
// the others, the real-time ones included (9 calls rather than 55).
inline sigset_t ending_signal_set() {
  sigset_t set;
  sigfillset(&set);
  for (int s : kOtherSignals) sigdelset(&set, s);
  return set;
}

// While it lives, the ending signals wait: work that must not be cut short (files being
// exchanged) runs whole, and a signal sent meanwhile acts once it ends.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    const sigset_t blocked = ending_signal_set();
    sigprocmask(SIG_BLOCK, &blocked, &previous_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};
