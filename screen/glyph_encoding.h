#pragma once

#include <array>
#include <string_view>

#include "base/code_page_437.h"
#include "screen/output_buffer.h"

// Appends the glyph forms of cells to out: printable ASCII as itself, every other byte
// by its form, at most 3 bytes a cell, straight into the buffer. A run of cells is
// split only where the buffer fills.
void append_glyphs(OutputBuffer& out, std::string_view cells, const std::array<GlyphForm, 256>& forms);

// The same into room, which holds 3 bytes a cell: the bytes written.
size_t encode_glyphs(std::string_view cells, const std::array<GlyphForm, 256>& forms, char* room);
