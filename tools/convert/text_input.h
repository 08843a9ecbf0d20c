#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/convert/library_build.h"
#include "tools/convert/text_decoding.h"
#include "tools/files/output_paths.h"
#include "tools/report/report.h"
#include "tools/report/verdict.h"

struct InputText {
  std::string name;  // as given, or a folder's file as folder/name; "-" is standard input
  bool in_folder = false;  // found in a folder given: left out, not refused, if no text
  std::optional<FileIdentity> identity;  // the file it was when gathered, if it could be looked at
  int listing_error = 0;  // a folder whose files could not be listed: the errno that said why
};

std::string shown_name(const std::string& name);

// The texts that the paths name, each file once: a folder stands for the files in it
// (not those whose names start with "."), in byte order of their names; a file already
// named (under another name, or by a link) is not named again. A line in notes says how
// many were named again.
std::vector<InputText> gather_inputs(const std::vector<std::string>& paths, const Report& notes);

// What became of a text: read; left out (a folder's file that is no text); or passed
// over without a word, as fortune passes over a folder's strfile index (.dat).
enum class TextRead { read, left_out, passed_over };

// Reads a text in pieces into the converter, deciding from its first 64 KiB whether it
// is text at all, and stopping past the largest text that a library can be built from.
// Where set names a character set, a text that is valid UTF-8 stays UTF-8, and any
// other is read in that set (converted).
// Returns success, or failed for a file that cannot be read, or refused for one that is
// no library text, failures saying why. A file from a folder that is no text is left
// out, notes saying why, and the build goes on.
Verdict read_text(const InputText& input, int number, QuotationConverter& converter, std::span<char> room,
                  TextDecoding& set, TextRead& kept, bool& converted, const Report& failures,
                  const Report& notes);

// Whether text is plainly not a text file: it holds NUL bytes or bytes that are not
// UTF-8 in more than one of every 8 of its first 64 KiB.
bool looks_binary(std::string_view text);
