#include "driver/program_output.h"

#include <cstdlib>

#include <unistd.h>

void ProgramOutput::write(std::string_view text) {
  if (display_ != nullptr) display_->flush();
  out_.append(text);
}

void ProgramOutput::fail(std::string_view message, int status) {
  write(message);
  finish(status);
}

void ProgramOutput::fail_with_reason(std::string_view what, std::string_view reason, int status) {
  if (display_ != nullptr) display_->flush();
  out_.flush();
  OutputBuffer errors(STDERR_FILENO);
  errors.append("veltis21: ");
  errors.append(what);
  errors.append(": ");
  errors.append(reason);
  errors.append('\n');
  errors.flush();
  finish(status);
}

void ProgramOutput::finish(int status) {
  if (display_ != nullptr) display_->flush();
  out_.flush();
  if (out_.failed() && status == 0) status = 1;
  std::exit(status);
}
