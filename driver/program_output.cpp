#include "driver/program_output.h"

#include <cstdlib>

void ProgramOutput::write(std::string_view text) {
  if (display_ != nullptr) display_->flush();
  out_.append(text);
}

void ProgramOutput::fail(std::string_view message, int status) {
  write(message);
  finish(status);
}

void ProgramOutput::finish(int status) {
  if (display_ != nullptr) display_->flush();
  out_.flush();
  if (out_.failed() && status == 0) status = 1;
  std::exit(status);
}
