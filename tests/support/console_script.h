#pragma once

#include <string>
#include <vector>

#include "screen/text_console.h"

// A sequence of console operations written as words, so that one script can be played
// on the memory grid inside a test and on a real terminal through a separate program:
//   t=TEXT   write_text(TEXT)          x=HEX   write_text of the bytes given in hex
//   b=N      put_byte(N)               fg=N    set_text_colour(N)
//   bg=N     set_background(N)         mv=C,R  move_to(C, R)
//   wrap=N   set_wrap_advance(N)       eol     clear_to_line_end()
//   cls      clear_screen()            edge=wrap, edge=fold   set_edge_mode
// Returns false, naming the word in error, when a word is not one of these.
bool play_console_script(TextConsole& console, const std::vector<std::string>& words,
                         std::string& error);
