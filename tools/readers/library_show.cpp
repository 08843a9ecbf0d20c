/*
 * Writes quotations from a library as text: one entry picked by its place, or those that hold a
 * text or match an expression. Both public functions open a LibraryReader first and stop if that
 * fails. show_entry() lets the reader descramble its entry, while find_entries() walks the stored
 * bodies and descrambles only those that pass a first search. Entries go to out, damage and
 * refusals to the report.
 */
#include "tools/report/quoted_name.h"
#include "tools/readers/library_show.h"

#include <algorithm>
#include <optional>
#include <string>

#include "tools/readers/body_search.h"
#include "tools/readers/library_reader.h"
#include "tools/readers/text_expression.h"
#include "format/library_format.h"
#include "format/text_form.h"

namespace {

// An entry as show and find write it: a line with its place, and its quote number where
// that differs, then its text form (of a body that may hold byte 0, which stands for U+0000).
void write_entry(std::FILE* out, int n, const LibraryEntry& entry, const std::string& text) {
  if (entry.header.number == n)
    std::fprintf(out, "entry %d\n", n);
  else
    std::fprintf(out, "entry %d, quote # %d\n", n, entry.header.number);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
}

}  // namespace

Verdict show_entry(const char* quote_path, const char* index_path, long n, std::string_view given, std::FILE* out,
                   const Report& report) {
  LibraryReader files;
  if (const std::string failure = files.open(quote_path, index_path); !failure.empty()) {
    report.line("%s", failure.c_str());
    return Verdict::failed;
  }
  const int entries = files.library().usable_entries();
  // Checked while n is still a long, so that narrowing it to int below loses nothing; an index
  // without usable entries refuses every n.
  if (n < 1 || n > entries) {
    report.line("%s: there is no entry %.*s; it holds %d", quoted_name(index_path).c_str(),
                static_cast<int>(given.size()), given.data(), entries);
    return Verdict::refused;
  }
  const int k = static_cast<int>(n);
  std::string_view body;
  const LibraryEntry r = files.entry(k - 1, body);
  if (!r.sound()) {
    report.line("%s", damaged_entry(quote_path, index_path, k, r).c_str());
    return Verdict::refused;
  }
  std::string text;
  append_text_form(text, body);
  write_entry(out, k, r, text);
  return Verdict::success;
}

Verdict find_entries(const char* quote_path, const char* index_path, const FindRequest& request,
                     std::FILE* out, const Report& report) {
  // For an expression this pattern is made from an empty text and decides no match. Both kinds of
  // request are checked before a file is opened.
  const SearchPattern pattern = make_search_pattern(request.extended ? std::string_view() : request.text);
  if (!pattern.valid_utf8) {
    report.line("the text to find is not valid UTF-8");
    return Verdict::failed;
  }
  std::optional<TextExpression> expression;
  if (request.extended) {
    expression.emplace(request.text);
    if (!expression->failure().empty()) {
      report.line("the expression to find is refused: %s", expression->failure().c_str());
      return Verdict::failed;
    }
  }
  const FoundForm form = request.form;
  LibraryReader files;
  if (const std::string failure = files.open(quote_path, index_path); !failure.empty()) {
    report.line("%s", failure.c_str());
    return Verdict::failed;
  }
  int found = 0, damaged = 0;
  const LibraryDamage size_damage = files.library().size_damage();
  if (size_damage != LibraryDamage::none) {
    report.line("%s: %.*s", quoted_name(index_path).c_str(), static_cast<int>(describe(size_damage).size()),
                describe(size_damage).data());
    // Counted with the damaged entries: the walk still covers the usable ones, but the verdict
    // will be failed.
    ++damaged;
  }
  // Bodies are searched as they are stored, and only one that holds the text is
  // descrambled.
  const SearchPattern stored_pattern = for_stored_bodies(pattern);
  std::string_view stored;
  std::string body, text;
  for (int k = 0, entries = files.library().usable_entries(); k < entries; ++k) {
    const LibraryEntry r = files.stored_entry(k, stored);
    if (!r.sound()) {
      // With 25 damaged entries, 20 are named here and a closing line counts 5 more; damage to the
      // index's size takes one of the 20 places.
      if (++damaged <= kDamageListed) report.line("%s", damaged_entry(quote_path, index_path, k + 1, r).c_str());
      continue;
    }
    // A plain text is settled here, but may_match() only rules bodies out, so an expression is
    // still matched on the text form below.
    if (expression ? !expression->may_match(stored) : !body_holds(stored, stored_pattern)) continue;
    body.resize(stored.size());
    descramble_bytes(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(),
                     reinterpret_cast<uint8_t*>(body.data()));
    // The text form, made once: an expression is matched on it, and it is written.
    text.clear();
    append_text_form(text, body);
    if (expression && !expression->matches(text)) continue;
    if (form == FoundForm::text) {
      ++found;
      // Added only after the match, so that an expression never sees the separator.
      text += "\n%\n";
      std::fwrite(text.data(), 1, text.size(), out);
      continue;
    }
    // The separator goes before each entry but the first: three entries have two "%" lines between
    // them.
    if (found++ > 0) std::fputs("%\n", out);
    write_entry(out, k + 1, r, text);
  }
  if (damaged > kDamageListed) report.line("... and %d more damaged entries", damaged - kDamageListed);
  // Damage outweighs what was found: entries may be on out already, yet the verdict is failed,
  // since a damaged entry was not searched.
  if (damaged > 0) {
    report.line("%s, %s: damaged; 'veltis21-lib check %s %s' tells more", quoted_name(quote_path).c_str(),
                quoted_name(index_path).c_str(), quoted_name(quote_path).c_str(), quoted_name(index_path).c_str());
    return Verdict::failed;
  }
  return found > 0 ? Verdict::success : Verdict::refused;
}
