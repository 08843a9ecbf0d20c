#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

// Part of text from from, at most count bytes, as string_view::substr gives it, but a
// from past the end gives an empty view instead of an exception, whose code lives in
// the compiled C++ library that the program does without.
constexpr std::string_view slice(std::string_view text, size_t from, size_t count = std::string_view::npos) {
  from = std::min(from, text.size());
  return {text.data() + from, std::min(count, text.size() - from)};
}
