/*
 * Joins the usage message at compile time and, on request, puts it on a cleared screen before
 * ending the program.
 */
#include "driver/usage.h"

namespace {

// VELTIS_VERSION must expand to a string literal, since it is joined to its neighbours here.
constexpr std::string_view kUsage =
    "\n\n"
    " VELTIS QUOTES " VELTIS_VERSION ", a quotation for your terminal, by the veltis21 developers"
    "\n\n"
    " I'm sorry, but I can't run Veltis_Quotes, " VELTIS_VERSION "(c) for you until you tell me\n"
    " where to find my input source file of quotes and indexes. \n\n "
    " For example, \n\n         veltis21   [\\path\\]veltis21.quo"
    "   [\\path\\]veltis21.idx [-N]\n\n"
    " If you want VELTIS21 to display the quote number, include the -N. \n\n"
    " VELTIS21 is free software under the MIT licence: you may use, copy, change\n"
    " and share it.\n";

}  // namespace

void show_usage(TextConsole& console, ProgramOutput& output) {
  console.clear_screen();
  output.write(kUsage);
  // Must not return: show_usage is declared [[noreturn]], so coming back would be undefined
  // behaviour.
  output.exit_process(ExitStatus::shown);
}
