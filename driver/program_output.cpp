#include "driver/program_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

void ProgramOutput::write(std::string_view text) {
  if (display_ != nullptr) display_->flush();
  out_.append(text);
}

void ProgramOutput::fail(std::string_view message, ExitStatus status) {
  write(message);
  exit_process(status);
}

namespace {

// One line on standard error, after the program's name. Apart, with its buffer, so that
// the frames of a run that says nothing there stay small: a 16 KiB frame costs the
// stack pages of everything called below it.
[[gnu::noinline]] void say_on_standard_error(std::initializer_list<std::string_view> pieces) {
  OutputBuffer errors(STDERR_FILENO);
  errors.append("veltis21: ");
  for (const std::string_view piece : pieces) errors.append(piece);
  errors.append('\n');
  errors.flush();
}

}  // namespace

void ProgramOutput::hint(std::initializer_list<std::string_view> pieces) {
  if (display_ != nullptr) display_->flush();
  out_.flush();
  say_on_standard_error(pieces);
}

void ProgramOutput::fail_with_reason(std::string_view what, std::string_view reason, ExitStatus status) {
  if (display_ != nullptr) display_->flush();
  out_.flush();
  say_on_standard_error({what, ": ", reason});
  exit_process(status);
}

// Output that could not be written is said on standard error, as an open failure is,
// but for a pipe closed by its reader, which wants no more.
void ProgramOutput::exit_process(ExitStatus status) {
  if (display_ != nullptr) display_->flush();
  out_.flush();
  if (out_.failed() && out_.error() != EPIPE) say_on_standard_error({"standard output: ", std::strerror(out_.error())});
  std::exit(out_.failed() && status == ExitStatus::shown ? kOutputFailedStatus : static_cast<int>(status));
}
