#pragma once

// The measures of the band that a quotation is drawn in, which the screen draws by and
// the toolkit builds and checks libraries by.
inline constexpr int kBandColumns = 80;  // or the window's width, if narrower
// The text is indented by one column on a quotation's first row only, so that row
// holds 79 columns of text and the others 80.
inline constexpr int kFirstRowIndent = 1;
inline constexpr int kFirstRowColumns = kBandColumns - kFirstRowIndent;
// A tab is drawn as 8 spaces wherever it falls; in a text, it reaches the next stop of
// every 8 columns.
inline constexpr int kTabSpaces = 8;
inline constexpr int kTextTabStop = 8;
