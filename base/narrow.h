#pragma once

// A value taken as a narrower or differently signed type where the code knows it fits:
// a static_cast that says so on every platform, where a plain cast would be useless on
// one (size_t is uint32_t on a 32-bit system) and needed on another.
template <typename To, typename From>
constexpr To narrow(From value) {
  return static_cast<To>(value);
}
