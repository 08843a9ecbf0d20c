#include "tools/convert/library_build.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "format/library_format.h"
#include "layout/band.h"
#include "layout/column_step.h"
#include "layout/row_setter.h"
#include "tools/convert/header_numbering.h"
#include "tools/convert/line_folding.h"
#include "tools/convert/plain_byte_marks.h"
#include "tools/convert/plain_lines.h"
#include "format/text_form.h"
#include "tools/convert/transliteration.h"
#include "base/byte_lanes.h"
#include "base/utf8.h"

namespace {

// A body's lane in the spool is its size class: fitting the headers reads each class
// back in its own order.
static_assert(BodySpool::kLanes == kSizeClasses);
// The longest line kept whole. A longer one stores more than a body's 32,767 bytes
// whatever it holds: each character, of at most 4 bytes, stores one byte or more (but the
// blanks that --break-words drops at a fold), and a byte-order mark may come first.
constexpr size_t kLongestLine = 4 * (INT16_MAX + 1) + 3;

size_t spool_lane(size_t length) { return static_cast<size_t>(size_class(static_cast<int>(length), kMaxEntries)); }

// Whether a body of so many lines and characters (bytes, but the line feeds between
// lines) is kept by the bounds asked for.
bool kept_by_length(int64_t length, int rows, const BuildOptions& options) {
  const int64_t lines = rows, characters = length - std::max(rows - 1, 0);
  const auto& bound = options.length;
  return (bound.max_lines < 0 || lines <= bound.max_lines) && (bound.min_lines < 0 || lines >= bound.min_lines) &&
         (bound.max_characters < 0 || characters <= bound.max_characters) &&
         (bound.min_characters < 0 || characters >= bound.min_characters);
}

}  // namespace

void QuotationConverter::start_draft(int input, int first_line) {
  draft_.input = input;
  draft_.first_line = first_line;
  draft_.body.clear();
  draft_.let_go = 0;
  draft_.long_line = 0;
  draft_.rows = 0;
  draft_.folded_lines = 0;
  draft_.problems = 0;
  if (!draft_.found.empty()) draft_.found.clear();
  draft_.replaced = draft_.transliterated = 0;
  draft_.replacements.clear();
  in_quotation_ = true;
}

void QuotationConverter::add_line(int input, int number, std::string_view line, int64_t plain_columns) {
  add_row(input, number, line, plain_columns);
  let_go_past_the_longest();
}

// A body longer than any record can hold is not kept: only its length is counted, and
// what it would say of its characters goes too.
void QuotationConverter::let_go_past_the_longest() {
  if (draft_.body.size() <= static_cast<size_t>(INT16_MAX)) return;
  draft_.let_go += static_cast<int64_t>(draft_.body.size());
  draft_.body.clear();
  draft_.replacements.clear();
}

void QuotationConverter::add_row(int input, int number, std::string_view line, int64_t plain_columns) {
  if (!in_quotation_) start_draft(input, number);
  const bool first_row = draft_.rows == 0;
  if (!first_row) draft_.body += '\n';
  ++draft_.rows;
  const int lead = first_row ? kFirstRowIndent : 0;
  const size_t row_start = draft_.body.size();
  if (stored_row_fits(line, lead, plain_columns, input, number)) return;
  BuildProblem where;
  where.input = input;
  where.line = number;
  // Too wide: folded where asked, else refused by the text column of the first
  // character past the edge.
  if (options_.wrap || options_.break_words) {
    row_.assign(draft_.body, row_start);
    draft_.body.resize(row_start == 0 ? 0 : row_start - 1);
    --draft_.rows;
    const Fold fold = fold_line(row_, first_row, options_.break_words, draft_.body, draft_.rows);
    if (fold == Fold::done) {
      ++draft_.folded_lines;
      return;
    }
    if (fold == Fold::separator) {
      where.kind = ProblemKind::folds_to_separator;
      add_problem(where);
      return;
    }
    if (draft_.rows > 0) draft_.body += '\n';
    draft_.body += row_;
    ++draft_.rows;
  }
  const size_t over = measure_line(std::string_view(draft_.body).substr(row_start), first_row).first_over;
  std::string converted;
  columns_.clear();
  convert_characters(line, lead, where, converted, Pass::place, columns_);
  where.kind = ProblemKind::too_wide;
  where.column = columns_[over];
  where.first_row = first_row;
  add_problem(where);
}

// Appends the line's stored form to the body and measures it, once: a plain line (printable
// ASCII and tabs, as the scan for its end found it) by that scan or as its tabs are laid
// out at stops, any other as it is stored. Whether it fits the band after lead.
bool QuotationConverter::stored_row_fits(std::string_view line, int lead, int64_t plain_columns, int input,
                                         int number) {
  const int room = kBandColumns - lead;
  const int64_t width = plain_columns == kUnknownWidth ? plain_width(line) : plain_columns;
  if (width >= 0 && (width == static_cast<int64_t>(line.size()) || !options_.expand_tabs)) {
    draft_.body += line;
    return width <= room;
  }
  if (width >= 0) return append_at_stops(line, lead, draft_.body) <= room;
  BuildProblem where;
  where.input = input;
  where.line = number;
  const size_t row_start = draft_.body.size();
  convert_characters(line, lead, where, draft_.body, Pass::store, columns_);
  return measure_line(std::string_view(draft_.body).substr(row_start), lead > 0).fits;
}

void QuotationConverter::add_problem(const BuildProblem& problem) {
  if (draft_.problems++ == 0) draft_.first_problem = problem;
  if (!options_.skip) draft_.found.add(problem);
}

// A problem of a quotation that cannot be stored: with skip, it is left out, and said
// where asked; without, the build is refused for it.
void QuotationConverter::set_aside(const BuildProblem& problem, size_t times) {
  if (!options_.skip) {
    result_.problems.add(problem, times);
    return;
  }
  if (options_.on_skipped) options_.on_skipped(problem);
  result_.skipped.add(problem, times);
}

void QuotationConverter::end_quotation() {
  if (!in_quotation_) return;
  in_quotation_ = false;
  const int64_t length = draft_.let_go + static_cast<int64_t>(draft_.body.size());
  if (length > INT16_MAX) {
    BuildProblem p;
    p.kind = ProblemKind::too_long;
    p.input = draft_.input;
    p.line = draft_.first_line;
    p.length = static_cast<int>(std::min<int64_t>(length, INT32_MAX));
    p.long_line = draft_.long_line;
    add_problem(p);
  }
  if (!kept_by_length(length, draft_.rows, options_)) {
    ++result_.left_out_by_length;
    return;
  }
  if (draft_.problems > 0) {
    if (options_.skip) set_aside(draft_.first_problem);
    result_.problems.merge(draft_.found);
    return;
  }
  // A build that a problem already refuses stores nothing.
  const bool storing = options_.skip || result_.problems.empty();
  if (draft_.folded_lines > 0) {
    result_.folded_lines += draft_.folded_lines;
    ++result_.folded_quotations;
  }
  result_.replaced += draft_.replaced;
  result_.transliterated += draft_.transliterated;
  for (const Replacement& r : draft_.replacements) {
    if (options_.on_replacement) {
      options_.on_replacement(r);
    } else {
      result_.replacements.push_back(r);
    }
  }
  if (result_.records) {
    if (!number_as_it_comes(storing)) return;
  } else if (storing) {
    result_.bodies.add(draft_.body, spool_lane(draft_.body.size()));
  }
  // The hash is taken while the body is at hand; the bodies are compared at the end.
  const uint32_t hash = storing ? duplicates_.hash_of(draft_.body) : 0;
  accepted_.push_back({draft_.input, draft_.first_line, static_cast<int32_t>(draft_.body.size()), hash});
  if (options_.unique)
    changes_.push_back({static_cast<int16_t>(draft_.replaced), static_cast<int16_t>(draft_.transliterated),
                        static_cast<int16_t>(draft_.folded_lines)});
}

// Numbers the draft as the plain numbering does, as it comes, and writes its record when
// it is kept: the next number where its header holds it. One it cannot be given is a
// problem at once, and is not kept: a text of millions of quotations past the last
// number holds no memory for them.
bool QuotationConverter::number_as_it_comes(bool storing) {
  const int length = static_cast<int>(draft_.body.size());
  const int number = numbered_ + 1;
  BuildProblem p;
  p.input = draft_.input;
  p.line = draft_.first_line;
  p.number = number;
  p.length = length;
  if (number > kMaxEntries) {
    // Named once, by the first of them, in finish().
    if (past_last_++ == 0) first_past_last_ = p;
    return false;
  }
  if (number > largest_number_for_length(length, kMaxEntries)) {
    p.kind = ProblemKind::header_too_small;
    set_aside(p);
    return false;
  }
  ++numbered_;
  if (storing) result_.records->add(number, draft_.body);
  return true;
}

// The text arrives in pieces cut anywhere; each line is taken whole, with its width when
// the scan for its end found it plain. A line cut by the piece's end waits in carry_.
void QuotationConverter::add_piece(int input, std::string_view piece) {
  input_ = input;
  marks_.resize((piece.size() + 63) / 64);
  mark_not_printable(piece.data(), piece.size(), marks_.data());
  size_t start = 0;
  if (line_carried()) {
    const void* feed = std::memchr(piece.data(), '\n', piece.size());
    if (feed == nullptr) {
      carry(piece);
      return;
    }
    const size_t end = static_cast<size_t>(static_cast<const char*>(feed) - piece.data());
    carry(piece.substr(0, end));
    take_carried_line();
    start = end + 1;
  }
  for (;;) {
    start = take_plain_lines(piece, start);
    int64_t columns = kUnknownWidth;
    const size_t end = scan_line(piece, start, columns);
    if (end == piece.size()) {
      carry(piece.substr(start));
      return;
    }
    take_line(piece.substr(start, end - start), columns);
    start = end + 1;
  }
}

// A line longer than kLongestLine is not kept whole: only its length is counted. The
// CRs at its end go with its line feed, so they are set aside as they come.
void QuotationConverter::carry(std::string_view bytes) {
  if (long_line_ > 0) {
    long_line_ += static_cast<int64_t>(bytes.size());
    return;
  }
  if (carried_crs_ > 0 && bytes.find_first_not_of('\r') != std::string_view::npos) {
    // The CRs set aside were inside the line, which is then longer than the longest.
    long_line_ = static_cast<int64_t>(carry_.size() + carried_crs_ + bytes.size());
    let_go_of_carry();
    return;
  }
  carry_.append(bytes);
  if (carry_.size() <= kLongestLine) return;
  const size_t text = carry_.find_last_not_of('\r') + 1;  // 0 where it is all CRs
  carried_crs_ += carry_.size() - text;
  carry_.resize(text);
  if (carry_.size() <= kLongestLine) return;
  long_line_ = static_cast<int64_t>(carry_.size() + carried_crs_);
  let_go_of_carry();
}

void QuotationConverter::let_go_of_carry() {
  carry_.clear();
  carry_.shrink_to_fit();
  carried_crs_ = 0;
}

void QuotationConverter::take_carried_line() {
  if (long_line_ > 0) {
    take_long_line();
  } else {
    take_line(carry_, kUnknownWidth);
  }
  carry_.clear();
  carried_crs_ = 0;
  long_line_ = 0;
}

// Such a line makes its quotation longer than a body can be, whatever it holds: each of
// its characters, of at most 4 bytes, stores at least one byte. Nothing else is said of
// it.
void QuotationConverter::take_long_line() {
  ++line_number_;
  after_separator_ = false;
  if (!in_quotation_) start_draft(input_, line_number_);
  if (draft_.rows++ > 0) draft_.body += '\n';
  draft_.let_go += long_line_;
  draft_.long_line = std::max(draft_.long_line, long_line_);
  let_go_past_the_longest();
}

// Takes the lines from start on while each is plain, printable ASCII and tabs, and ends
// in the piece, as the piece's marks find them. Most lines are plain, fit the band and
// are not "%": their stored bytes are the text's own, so a run of them goes to the body
// as it lies in the piece, line feeds and all, in one append. Any other plain line is
// taken with its width. Returns where the first line not taken starts.
size_t QuotationConverter::take_plain_lines(std::string_view piece, size_t start) {
  const char* bytes = piece.data();
  const size_t size = piece.size();
  const auto room_now = [this] { return in_quotation_ && draft_.rows > 0 ? kBandColumns : kFirstRowColumns; };
  size_t run_start = start, line_start = start;
  int run_lines = 0;
  int64_t tabs = 0;
  int64_t room = room_now();
  const auto take_run = [&] {
    if (run_lines == 0) return;
    add_plain_run(std::string_view(bytes + run_start, line_start - 1 - run_start), run_lines);
    run_lines = 0;
  };
  // At the line feed that ends a plain line: adds it to the run, or takes it alone.
  const auto line_ended = [&](size_t feed) {
    const size_t length = feed - line_start;
    const int64_t width = plain_line_columns(static_cast<int64_t>(length), tabs);
    const bool as_it_lies = tabs == 0 || !options_.expand_tabs;
    const bool separator = length == 1 && bytes[line_start] == '%';
    if (as_it_lies && width >= 0 && width <= room && !separator) {
      if (run_lines++ == 0) run_start = line_start;
      room = kBandColumns;
    } else {
      take_run();
      take_line(std::string_view(bytes + line_start, length), width);
      room = room_now();
    }
    line_start = feed + 1;
    tabs = 0;
  };
  bool plain = true;
  for (size_t j = start / 64; plain && 64 * j < size; ++j) {
    uint64_t other = marks_[j];
    if (64 * j < start) other &= ~uint64_t{0} << (start - 64 * j);
    for (; other != 0; other &= other - 1) {
      const size_t i = 64 * j + static_cast<size_t>(std::countr_zero(other));
      if (bytes[i] == '\n') {
        line_ended(i);
      } else if (bytes[i] == kTab) {
        ++tabs;
      } else {
        plain = false;
        break;
      }
    }
  }
  take_run();
  return line_start;
}

// Lines that fit the band as they are, joined by their line feeds, as the text holds
// them.
void QuotationConverter::add_plain_run(std::string_view lines, int count) {
  after_separator_ = false;
  if (!in_quotation_) start_draft(input_, line_number_ + 1);
  if (draft_.rows > 0) draft_.body += '\n';
  draft_.body += lines;
  draft_.rows += count;
  line_number_ += count;
  let_go_past_the_longest();
}

void QuotationConverter::end_text() {
  if (line_carried()) take_carried_line();
  end_quotation();
  line_number_ = 0;
  after_separator_ = false;
}

// A line ends in LF, line by line with any CRs before it (CR LF, or CR CR LF from a text
// converted twice); CRs that end the text end its last line too. So no stored line ends
// in a CR, which would only return the cursor. A line that holds only "%" separates
// quotations.
void QuotationConverter::take_line(std::string_view line, int64_t plain_columns) {
  // A byte-order mark says only that the text is UTF-8.
  if (++line_number_ == 1 && line.starts_with("\xEF\xBB\xBF")) {
    line.remove_prefix(3);
    plain_columns = kUnknownWidth;
  }
  while (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
    plain_columns = kUnknownWidth;
  }
  if (line == "%") {
    if (after_separator_) {
      ++result_.empty;
      if (options_.on_empty) options_.on_empty({input_, line_number_});
    }
    after_separator_ = true;
    end_quotation();
    return;
  }
  after_separator_ = false;
  add_line(input_, line_number_, line, plain_columns);
}

// With unique, those alike to one before them are given no number; what was counted of
// them goes back.
std::vector<char> QuotationConverter::mark_duplicates(const std::vector<KeptBody>& bodies) {
  std::vector<char> left_out(accepted_.size(), 0);
  const auto read = [this](int64_t place, std::span<char> out) {
    return result_.records ? result_.records->read(place, out) : result_.bodies.read(place, out);
  };
  const std::vector<int32_t> first = duplicates_.firsts(bodies, read);
  for (size_t i = 0; i < accepted_.size(); ++i) {
    if (first[i] < 0) continue;
    ++result_.duplicates;
    const Accepted& a = accepted_[i];
    const Accepted& f = accepted_[static_cast<size_t>(first[i])];
    if (options_.on_duplicate) options_.on_duplicate({a.input, a.first_line}, {f.input, f.first_line});
    if (!options_.unique) continue;
    left_out[i] = 1;
    const Changes& c = changes_[i];
    result_.replaced -= c.replaced;
    result_.transliterated -= c.transliterated;
    if (c.folded_lines > 0) {
      result_.folded_lines -= c.folded_lines;
      --result_.folded_quotations;
    }
  }
  return left_out;
}

// Each accepted body where it lies in the spool: each lane's bodies end to end.
std::vector<KeptBody> QuotationConverter::spool_bodies() const {
  std::vector<KeptBody> bodies;
  bodies.reserve(accepted_.size());
  std::array<int64_t, BodySpool::kLanes> end{};
  for (const Accepted& a : accepted_) {
    const size_t lane = spool_lane(static_cast<size_t>(a.length));
    bodies.push_back({BodySpool::place(lane, end[lane]), a.length, a.hash});
    end[lane] += a.length;
  }
  return bodies;
}

// Each accepted body where it lies among the records: those numbered, in their order,
// each after its header; at -1 the others. Every quotation was a candidate, in its order.
std::vector<KeptBody> QuotationConverter::record_bodies(const Numbering& numbering) const {
  std::vector<KeptBody> bodies;
  bodies.reserve(accepted_.size());
  int64_t end = 0;
  for (size_t i = 0; i < accepted_.size(); ++i) {
    const Accepted& a = accepted_[i];
    if (numbering.number[i] <= 0) {
      bodies.push_back({-1, a.length, a.hash});
      continue;
    }
    bodies.push_back({end + kHeaderBytes, a.length, a.hash});
    end += record_bytes(a.length);
  }
  return bodies;
}

BuildResult QuotationConverter::finish() {
  // A build that a problem already refuses kept no body to compare. Repeats are left out
  // before the numbering, which they would change; where the records were written as
  // the quotations came (no --unique), they are only counted, once the numbers are known.
  const bool compared = options_.skip || result_.problems.empty();
  std::vector<KeptBody> bodies;
  std::vector<char> left_out(accepted_.size(), 0);
  if (compared && !result_.records) {
    bodies = spool_bodies();
    left_out = mark_duplicates(bodies);
  }
  std::vector<int32_t> kept;  // indexes into accepted_, of those numbered
  std::vector<NumberingCandidate> candidates;
  kept.reserve(accepted_.size());
  candidates.reserve(accepted_.size());
  for (size_t i = 0; i < accepted_.size(); ++i) {
    if (left_out[i]) continue;
    kept.push_back(static_cast<int32_t>(i));
    candidates.push_back({accepted_[i].length});
  }
  const Numbering numbering = number_quotations(candidates, options_.fit_headers, kMaxEntries);
  result_.renumbered = numbering.moved;
  // The quotations past the limit are named by the first of them, once.
  BuildProblem past_limit;
  size_t past = 0;
  for (size_t j = 0; j < kept.size(); ++j) {
    if (numbering.number[j] > 0) continue;
    const Accepted& a = accepted_[static_cast<size_t>(kept[j])];
    BuildProblem p;
    p.input = a.input;
    p.line = a.first_line;
    p.number = -numbering.number[j];
    p.length = a.length;
    p.kind = p.number > kMaxEntries ? ProblemKind::too_many : ProblemKind::header_too_small;
    if (p.kind == ProblemKind::too_many) {
      if (past++ == 0) past_limit = p;
      continue;
    }
    set_aside(p);
  }
  if (past == 0 && past_last_ > 0) {
    past_limit = first_past_last_;
    past_limit.kind = ProblemKind::too_many;
    past = past_last_;
  }
  if (past > 0) {
    past_limit.more = static_cast<int>(past - 1);
    set_aside(past_limit, past);
  }
  if (!result_.problems.empty()) return std::move(result_);
  if (result_.records) {
    bodies = record_bodies(numbering);
    mark_duplicates(bodies);
  }
  // Every accepted body was kept, those left out as repeats too.
  result_.stored.resize(static_cast<size_t>(numbering.stored));
  for (size_t j = 0; j < kept.size(); ++j) {
    const int number = numbering.number[j];
    const KeptBody& body = bodies[static_cast<size_t>(kept[j])];
    if (number > 0) result_.stored[static_cast<size_t>(number - 1)] = {body.place, number, body.length};
  }
  // The records written must be those the numbering numbers, in its order.
  if (result_.records) {
    if (numbered_ != numbering.stored) result_.records->fail(EIO);
    result_.records->flush();
  }
  std::vector<Accepted>().swap(accepted_);
  return std::move(result_);
}

// Every record fits below 2 GiB, so a quote file cannot outgrow its 32-bit offsets.
static_assert(int64_t{kMaxEntries} * (kHeaderBytes + INT16_MAX) < INT32_MAX);

QuotationConverter::QuotationConverter(const BuildOptions& options, std::unique_ptr<RecordStream> records,
                                       const std::string& spool_folder)
    : options_(options), duplicates_(options.alike) {
  // The numbers are known as the quotations come only where nothing renumbers them.
  if (!options.fit_headers && !options.unique) result_.records = std::move(records);
  if (!result_.records && !spool_folder.empty()) result_.bodies = BodySpool(spool_folder);
  // Room for as many as a library holds, which takes memory only as it is used: grown
  // one doubling at a time, the list would be copied whole at each.
  accepted_.reserve(kMaxEntries);
  if (options.on_skipped) {
    result_.skipped = ProblemList(0);
  } else if (options.verbose) {
    result_.skipped = ProblemList(SIZE_MAX);
  }
}

QuotationConverter::~QuotationConverter() = default;

Transliteration& QuotationConverter::transliteration() {
  if (!transliteration_) transliteration_ = std::make_unique<Transliteration>();
  return *transliteration_;
}

BuildResult convert_quotations(const std::vector<std::string_view>& texts, const BuildOptions& options) {
  QuotationConverter converter(options);
  for (size_t i = 0; i < texts.size(); ++i) {
    converter.add_piece(static_cast<int>(i), texts[i]);
    converter.end_text();
  }
  return converter.finish();
}
