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

void ProgramOutput::fail_with_reason(std::string_view what, std::string_view reason, ExitStatus status) {
  if (display_ != nullptr) display_->flush();
  out_.flush();
  OutputBuffer errors(STDERR_FILENO);
  errors.append("veltis21: ");
  errors.append(what);
  errors.append(": ");
  errors.append(reason);
  errors.append('\n');
  errors.flush();
  exit_process(status);
}

// Output that could not be written is said on standard error, as an open failure is,
// but for a pipe closed by its reader, which wants no more.
void ProgramOutput::exit_process(ExitStatus status) {
  if (display_ != nullptr) display_->flush();
  out_.flush();
  if (out_.failed() && out_.error() != EPIPE) {
    OutputBuffer errors(STDERR_FILENO);
    errors.append("veltis21: standard output: ");
    errors.append(std::strerror(out_.error()));
    errors.append('\n');
    errors.flush();
  }
  std::exit(out_.failed() && status == ExitStatus::shown ? kOutputFailedStatus : static_cast<int>(status));
}
