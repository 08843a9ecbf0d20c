#pragma once

#include <locale.h>

// The C library's C.UTF-8 locale, for its character tables (case, transliteration,
// regular expressions), whatever locale the user runs in; get() is 0 where it is not
// installed, and then the tables of the locale in force apply.
class Utf8Locale {
 public:
  Utf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
  ~Utf8Locale() {
    if (locale_ != locale_t{}) freelocale(locale_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

  locale_t get() const { return locale_; }

  // While it lives, the thread's locale is this one: the calls that take no locale of
  // their own (iconv, regcomp, regexec) use its tables.
  class InUse {
   public:
    explicit InUse(const Utf8Locale& locale)
        : previous_(locale.get() != locale_t{} ? uselocale(locale.get()) : locale_t{}) {}
    ~InUse() {
      if (previous_ != locale_t{}) uselocale(previous_);
    }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

   private:
    locale_t previous_;
  };

 private:
  locale_t locale_;
};
