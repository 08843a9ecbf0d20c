#include "driver/program_output.h"

#include <cstdlib>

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

void ProgramOutput::exit_process(ExitStatus status) {
  if (display_ != nullptr) display_->flush();
  out_.flush();
  std::exit(out_.failed() && status == ExitStatus::shown ? kOutputFailedStatus : static_cast<int>(status));
}
