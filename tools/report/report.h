#pragma once

#include <string>
#include <string_view>

// Where a command's lines to its user go while it runs, beside its output: a damaged
// entry met, a warning, a wait for a lock. The rooms that find them give each as
// "PATH: what happened; what to do", without the program's name, and go on; the
// command line's report puts the name before each line and writes it on standard
// error, where it comes in order with the output. What ends a command is returned to
// it instead.
class Report {
 public:
  using Sink = void (*)(void* context, std::string_view line);

  Report(Sink sink, void* context) : sink_(sink), context_(context) {}

  [[gnu::format(printf, 2, 3)]] void line(const char* format, ...) const;
  // Each line of text.
  void lines(std::string_view text) const;

 private:
  Sink sink_;
  void* context_;
};

// A report that says nothing: where a command is asked to be quiet.
Report silent_report();

// A report that keeps its lines, each with a line feed, for the command to say later,
// or where it chooses (recover's steps are its output, or on standard error its reason
// to refuse).
class KeptLines {
 public:
  Report report() { return Report(&KeptLines::keep, this); }
  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  static void keep(void* self, std::string_view line);

  std::string text_;
};
