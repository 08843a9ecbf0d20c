#pragma once

#include <string>
#include <string_view>

// Folds a line that is wider than the band at its spaces, greedily, and appends the rows
// to body, joined by line feeds; rows counts the lines in body. Continuation rows
// repeat the line's leading indentation where it takes at most half the band. Fails,
// appending nothing, when the line overstrikes (backspace, carriage return), when a row
// has no space to break at before the edge (unless words may be broken there), or when
// a row would hold only "%". A blank row keeps the blanks that fit.
enum class Fold { done, impossible, separator };

Fold fold_line(std::string_view row, bool first_row, bool break_words, std::string& body, int& rows);
