// The library toolkit, run as a user runs it.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/narrow.h"
#include "format/library_format.h"
#include "tests/support/library_fixture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tools/convert/body_case.h"
#include "tools/convert/transliteration.h"
#include "tools/readers/body_search.h"
#include "tools/convert/header_numbering.h"
#include "format/text_form.h"

namespace {

using namespace std::literals;

ProcessResult toolkit(const std::vector<std::string>& words, const ProcessOptions& options = {}) {
  std::vector<std::string> argv{VELTIS_TOOLKIT};
  argv.insert(argv.end(), words.begin(), words.end());
  return run_process(argv, options);
}

class Toolkit : public ::testing::Test {
 protected:
  ProcessResult build(const std::string& text, std::vector<std::string> options = {}) {
    std::string input = dir_.write("quotes.txt", text);
    options.insert(options.end(), {input, quo(), idx()});
    options.insert(options.begin(), "build");
    return toolkit(options);
  }
  std::string quo() const { return dir_.path("lib.quo"); }
  std::string idx() const { return dir_.path("lib.idx"); }
  ProcessResult dump() { return toolkit({"dump", quo(), idx()}); }
  ProcessResult check() { return toolkit({"check", quo(), idx()}); }
  TempDir dir_;
};

// Every byte value a body can hold, in its text form, with overstruck and tabbed lines.
std::string every_byte_text() {
  std::string text = "Every byte:\n";
  for (int b = 0; b < 256; ++b) {
    if (b == 10) continue;
    append_text_form(text, std::string(1, static_cast<char>(b)));
    if (b % 32 == 31) text += '\n';
  }
  text += "\n%\n_\b_B\bBo\bol\bld\bd and u\b_n\b_d\b_e\b_r\b_l\b_i\b_n\b_e\b_d\n\tTabbed\t\tline\n%\n";
  text += "\nstarts and ends with a line feed\n\n%\n";
  return text;
}

// Long bodies are looked at 16 bytes at a time, the last 16 overlapping those before:
// each byte value at each place of bodies of 16 to 33 bytes gets the form it gets alone,
// whether appended or made in place.
TEST(TextForm, EveryByteAtEveryPlaceOfLongBodies) {
  for (size_t n : {size_t{16}, size_t{17}, size_t{31}, size_t{33}}) {
    for (size_t place = 0; place < n; ++place) {
      for (int b = 0; b < 256; ++b) {
        std::string body(n, 'a');
        body[place] = static_cast<char>(b);
        std::string alone;
        append_text_form(alone, std::string(1, static_cast<char>(b)));
        const std::string expected = std::string(place, 'a') + alone + std::string(n - place - 1, 'a');
        std::string appended = "x";
        append_text_form(appended, body);
        ASSERT_EQ(appended, "x" + expected) << "byte " << b << " at " << place << " of " << n;
        std::string room = body + std::string(kLongestForm * n, '-');
        room.resize(make_text_form_in_place(room.data(), n));
        ASSERT_EQ(room, expected) << "byte " << b << " at " << place << " of " << n << ", in place";
      }
    }
  }
}

TEST_F(Toolkit, BuildDumpBuildGivesTheSameBytes) {
  const std::string text = every_byte_text();
  ProcessResult first = build(text);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string quote = dir_.read("lib.quo"), index = dir_.read("lib.idx");

  ProcessResult dumped = dump();
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.out, text);
  ProcessResult second = build(dumped.out);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(dir_.read("lib.quo"), quote);
  EXPECT_EQ(dir_.read("lib.idx"), index);

  // The first record's body holds every byte value.
  std::string seen(256, '\0');
  const std::string plain = descrambled(quote);
  EXPECT_EQ(plain.substr(0, 9), "1 275   \n");  // "Every byte:\n", 255 bytes, 8 line ends
  for (char c : plain.substr(9, 275)) seen[static_cast<unsigned char>(c)] = 1;
  EXPECT_EQ(seen, std::string(256, '\1'));
  EXPECT_EQ(index.size(), 12u);
  EXPECT_EQ(check().status, 0);
}

// The bundled library: sound, and its dump is the text it was built from.
TEST(SampleLibrary, IsSoundAndDumpsToItsSource) {
  ProcessResult checked = toolkit({"check", VELTIS_SAMPLE_QUO, VELTIS_SAMPLE_IDX});
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_NE(checked.out.find(": sound\n"), std::string::npos);
  EXPECT_EQ(checked.out.find("warning"), std::string::npos) << checked.out;
  EXPECT_EQ(checked.err.find("warning"), std::string::npos) << checked.err;
  ProcessResult dumped = toolkit({"dump", VELTIS_SAMPLE_QUO, VELTIS_SAMPLE_IDX});
  EXPECT_EQ(dumped.status, 0);
  EXPECT_EQ(dumped.out, TempDir::read_path(VELTIS_SOURCE_DIR "/data/quotes.txt"));
}

TEST_F(Toolkit, CrLfLineEndsGiveTheSameLibrary) {
  ASSERT_EQ(build("one\ntwo\n%\nthree\n").status, 0);
  const std::string quote = dir_.read("lib.quo");
  ASSERT_EQ(build("one\r\ntwo\r\n%\r\nthree\r\n").status, 0);
  EXPECT_EQ(dir_.read("lib.quo"), quote);
  // The last line of a CR LF file may end without a line end, and keeps its last letter.
  ASSERT_EQ(build("one\r\ntwo\r\n%\r\nthree").status, 0);
  EXPECT_EQ(dir_.read("lib.quo"), quote);
  EXPECT_EQ(descrambled(quote), "1 7     \none\ntwo2 5     \nthree");
}

// A line ends in LF with any CRs before it, line by line, whatever the rest of the file
// does; a CR inside a line is its own.
TEST_F(Toolkit, LineEndsAreLfWithTheCrsBeforeIt) {
  struct Case {
    const char* name;
    std::string text, dumped;
  } cases[] = {
      {"lf_file_with_a_cr_separator", "one\n%\r\ntwo\n", "one\n%\ntwo\n%\n"},
      {"mixed_file", "one\r\n%\ntwo\n", "one\n%\ntwo\n%\n"},
      {"cr_cr_lf", "one\r\r\n%\r\r\ntwo\r\n", "one\n%\ntwo\n%\n"},
      {"cr_inside_a_line", "one\rtwo\r\n", "one\rtwo\n%\n"},
      {"cr_ends_the_text", "one\n%\ntwo\r", "one\n%\ntwo\n%\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(build(c.text).status, 0) << c.name;
    EXPECT_EQ(dump().out, c.dumped) << c.name;
  }
}

struct Refusal {
  const char* name;
  std::string text;
  std::string message;  // after "veltis21-lib: <input>:"
};

TEST_F(Toolkit, RefusesAndWritesNothing) {
  std::string header_too_small;
  for (int i = 0; i < 99; ++i) header_too_small += "q\n%\n";
  for (int i = 0; i < 1000; ++i) header_too_small += "0123456789\n";  // 11,000 bytes
  std::string too_many;
  for (int i = 0; i < 17000; ++i) too_many += "q\n%\n";
  const Refusal cases[] = {
      {"no_form", "fine\nbad \xE4\xB8\xAD here\n", "2:5: character U+4E2D has no code page 437 form"},
      {"glyph_of_a_control", "a \xE2\x80\xA2 bullet\n",
       "1:3: character U+2022 is the glyph of a byte that acts as a control on the screen"},
      {"bare_control", "esc \x1B[31m\n", "1:5: control character U+001B has no place in a quotation"},
      {"invalid_utf8", "ok\n%\nbad \xFF byte\n", "3:5: not valid UTF-8"},
      {"first_line_wider_than_79", std::string(80, 'x') + "\n",
       "1:80: line is wider than the band (79 columns on a quotation's first line)"},
      {"later_line_wider_than_80", "first\n" + std::string(81, 'x') + "\n",
       "2:81: line is wider than the band (80 columns on a quotation's later lines)"},
      {"tab_past_the_edge", "first\n" + std::string(73, 'x') + "\t\n", "2:74: line is wider than the band"},
      {"header_does_not_fit", header_too_small,
       "199: quotation 100 of 10999 bytes does not fit a record header"},
      {"more_than_16384", too_many, "32769: more than 16384 quotations: this one and the 615 after it are past them\n"},
      {"no_quotation", "%\n%\n", " no quotation to store; nothing written"},
  };
  for (const Refusal& c : cases) {
    dir_.write("lib.quo", "old quote file");
    std::remove(idx().c_str());
    ProcessResult r = build(c.text);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find("quotes.txt:" + c.message), std::string::npos) << c.name << ": " << r.err.substr(0, 300);
    EXPECT_EQ(dir_.read("lib.quo"), "old quote file") << c.name;
    EXPECT_FALSE(std::filesystem::exists(idx())) << c.name;
    // However many quotations are past the limit, the report keeps to a few lines.
    EXPECT_LT(std::count(r.err.begin(), r.err.end(), '\n'), 25) << c.name;
  }
}

// A line of letters and tabs (each tab 8 columns) fits the band up to its edge and not
// a column past it, on a first line and a later one, whatever its length and line end.
TEST_F(Toolkit, LettersAndTabsUpToTheEdge) {
  for (const std::string end : {"\n", "\r\n"}) {
    for (const bool first_line : {true, false}) {
      const int room = first_line ? 79 : 80;
      for (int tabs = 0; tabs <= 9; ++tabs) {
        for (int over = -1; over <= 1; ++over) {
          const int letters = room + over - 8 * tabs;
          const std::string line =
              std::string(static_cast<size_t>(tabs), '\t') + std::string(static_cast<size_t>(letters), 'x');
          ProcessResult r = build((first_line ? "" : "first" + end) + line + end);
          EXPECT_EQ(r.status, over <= 0 ? 0 : 1)
              << first_line << " " << tabs << " tabs, " << letters << " letters, " << end.size() << "-byte line end";
        }
      }
    }
  }
}

TEST_F(Toolkit, OverstruckLinesFitByWhereTheCursorEnds) {
  // 80 columns, then a backspace and one more glyph over the last column.
  ProcessResult r = build("first\n" + std::string(80, 'x') + "\by\n");
  EXPECT_EQ(r.status, 0) << r.err;
}

// Folding keeps a line's indentation on its continuation rows, and leaves a line with
// no space to fold at to the width check.
TEST_F(Toolkit, WrapFoldsAtSpacesKeepingTheIndentation) {
  std::string words;
  for (int i = 0; i < 30; ++i) words += (i ? " word" : "word") + std::to_string(i);
  const std::string attribution =
      "\t\t-- Alan Kay, in a talk given at a conference on the future of computing, September 1984";
  ProcessResult r = build(words + "\n" + attribution + "\n%\nshort\n", {"--wrap"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("2 lines folded in 1 quotation"), std::string::npos) << r.err;
  EXPECT_EQ(dump().out,
            // The rows a first line folds into are drawn under it, a column in.
            "word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11\n"
            " word12 word13 word14 word15 word16 word17 word18 word19 word20 word21 word22\n"
            " word23 word24 word25 word26 word27 word28 word29\n"
            "\t\t-- Alan Kay, in a talk given at a conference on the future of\n"
            "\t\tcomputing, September 1984\n%\nshort\n%\n");

  ProcessResult art = build("first\n" + std::string(100, 'z') + "\n", {"--wrap"});
  EXPECT_EQ(art.status, 1);
  EXPECT_NE(art.err.find("quotes.txt:2:81: line is wider than the band"), std::string::npos) << art.err;
  ProcessResult broken = build("first\n  " + std::string(100, 'z') + "\n", {"--break-words"});
  ASSERT_EQ(broken.status, 0) << broken.err;
  EXPECT_EQ(dump().out, "first\n  " + std::string(78, 'z') + "\n  " + std::string(22, 'z') + "\n%\n");
  // A quotation of blanks keeps the blanks that fit, and is never folded away.
  ProcessResult blank = build("one\n%\n" + std::string(100, ' ') + "\n%\ntwo\n", {"--break-words"});
  ASSERT_EQ(blank.status, 0) << blank.err;
  EXPECT_NE(blank.err.find("1 line folded in 1 quotation"), std::string::npos) << blank.err;
  EXPECT_EQ(dump().out, "one\n%\n" + std::string(79, ' ') + "\n%\ntwo\n%\n");
  // Past an indentation too wide to repeat, a word that folds onto a row of its own
  // must not leave a row that holds only "%", which the dump would read as a separator.
  ProcessResult percent = build("one\n" + std::string(96, ' ') + "%\n", {"--break-words"});
  EXPECT_EQ(percent.status, 1) << percent.err;
  EXPECT_NE(percent.err.find("folding would leave a line that holds only %"), std::string::npos) << percent.err;
  // Tabs whose blanks reach past the edge are dropped there, as spaces are, leaving no
  // row of blanks; the row after repeats the line's indentation, written with the tabs
  // it was laid out after: every stored row fits, and the dump builds again without
  // options.
  const std::string tabs(5, '\t');
  ProcessResult short_row = build("first\n" + tabs + std::string(38, 'x') + tabs + "y\n", {"--break-words"});
  ASSERT_EQ(short_row.status, 0) << short_row.err;
  const std::string dumped = dump().out;
  EXPECT_EQ(dumped, "first\n" + tabs + std::string(38, 'x') + "\n" + tabs + "y\n%\n");
  EXPECT_EQ(build(dumped).status, 0);
}

// A space in the band's last column is a fold point like any other: the space is dropped
// and the next word starts the next row, without --break-words.
TEST_F(Toolkit, WrapFoldsAtASpaceInTheLastColumn) {
  const struct {
    std::string text, dumped;
  } cases[] = {
      // The first line's last column is the band's 80th, its 79th.
      {std::string(78, 'x') + " bbb\n", std::string(78, 'x') + "\n bbb\n%\n"},
      {"x\n" + std::string(79, 'y') + " bbb\n", "x\n" + std::string(79, 'y') + "\nbbb\n%\n"},
      {"x\nword word word word word word word word word word word word word word word word bbb\n",
       "x\nword word word word word word word word word word word word word word word word\nbbb\n%\n"},
  };
  for (const auto& c : cases) {
    ProcessResult r = build(c.text, {"--wrap"});
    ASSERT_EQ(r.status, 0) << c.text << r.err;
    EXPECT_EQ(dump().out, c.dumped);
  }
}

// --wrap sets rows as the program sets a narrow band: an attribution that its tabs push
// past the edge is stored flush right, and another line whose indentation takes more
// than half the band starts at the row's start.
TEST_F(Toolkit, WrapSetsAnAttributionFlushRight) {
  const std::string tabs(9, '\t');
  ProcessResult r = build("Words.\n" + tabs + "-- Someone\n" + tabs + "not an attribution\n", {"--wrap"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dump().out, "Words.\n" + std::string(70, ' ') + "-- Someone\nnot an attribution\n%\n");
}

// A line of 320 KB folds in linear time: well under the test's timeout either way, but a
// quadratic fold would take minutes.
TEST_F(Toolkit, WrapOfAVeryLongLine) {
  std::string line;
  while (line.size() < 320000) line += "abcdefg ";
  ProcessResult r = build(line.substr(0, 32000) + "\n", {"--wrap"});
  ASSERT_EQ(r.status, 0) << r.err;
  ProcessResult huge = build(line + "\n", {"--wrap"});
  EXPECT_EQ(huge.status, 1);
  EXPECT_NE(huge.err.find("longer than 32767 bytes"), std::string::npos) << huge.err;
}

// Tab-aligned tables keep their columns with tabs laid out at their stops, and widths
// are then checked as the text is laid out.
TEST_F(Toolkit, TabsAtTheirStops) {
  std::string columns;
  for (int i = 0; i < 9; ++i) columns += "ab\t";  // 72 columns at stops, 90 as 8 spaces each
  const std::string table = "name\tvalue\nx\ty\n" + columns + "end\n";
  ProcessResult plain = build("first\n" + table);
  EXPECT_EQ(plain.status, 1);
  ProcessResult stops = build("first\n" + table, {"--expand-tabs"});
  ASSERT_EQ(stops.status, 0) << stops.err;
  std::string laid_out;
  for (int i = 0; i < 9; ++i) laid_out += "ab      ";
  EXPECT_EQ(dump().out, "first\nname    value\nx       y\n" + laid_out + "end\n%\n");
  // A table that starts on a quotation's first line, drawn a column in, has its stops
  // where the rows below have theirs: each "b" is drawn in column 9.
  ASSERT_EQ(build("a\tb\nc\tb\n", {"--expand-tabs"}).status, 0);
  EXPECT_EQ(dump().out, "a      b\nc       b\n%\n");
  ASSERT_EQ(build("a\t\xC3\xA9\t\xE2\x80\x94\nc\tb\n", {"--expand-tabs", "--replace"}).status, 0);
  EXPECT_EQ(dump().out, "a      \xC3\xA9       --\nc       b\n%\n");
}

TEST_F(Toolkit, TabsAtTheirStopsStillFitTheBand) {
  ASSERT_EQ(build("first\n" + std::string(9, '\t') + "x\n", {"--expand-tabs"}).status, 0);
  ProcessResult r = build("first\n" + std::string(10, '\t') + "x\n", {"--expand-tabs"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("quotes.txt:2:81: line is wider than the band"), std::string::npos) << r.err;
}

// From quotation 100 on, a body of 10,000 bytes or more does not fit a header; fitting
// moves it ahead to number 99, and nothing else.
TEST_F(Toolkit, FitHeadersMovesOnlyWhatMust) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text.append("q").append(std::to_string(i)).append("\n%\n");
  for (int i = 0; i < 1001; ++i) text += "LLLLLLLLL\n";  // 10,009 bytes
  ProcessResult plain = build(text);
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.err.find("quotation 101 of 10009 bytes does not fit a record header"), std::string::npos)
      << plain.err;
  EXPECT_NE(plain.err.find("--fit-headers"), std::string::npos) << plain.err;

  ProcessResult fitted = build(text, {"--fit-headers"});
  ASSERT_EQ(fitted.status, 0) << fitted.err;
  EXPECT_NE(fitted.err.find("1 quotation numbered ahead"), std::string::npos) << fitted.err;
  EXPECT_EQ(toolkit({"show", quo(), idx(), "98"}).out, "entry 98\nq98\n");
  EXPECT_EQ(toolkit({"show", quo(), idx(), "99"}).out.substr(0, 15), "entry 99\nLLLLLL");
  EXPECT_EQ(toolkit({"show", quo(), idx(), "100"}).out, "entry 100\nq99\n");
  EXPECT_EQ(toolkit({"show", quo(), idx(), "101"}).out, "entry 101\nq100\n");
  EXPECT_EQ(check().status, 0);
  // The records lie in number order, as a build of the dump lays them out.
  const std::string quote = dir_.read("lib.quo"), index = dir_.read("lib.idx");
  EXPECT_EQ(descrambled(quote).substr(0, 9), "1 2     \n");
  ProcessResult again = build(dump().out);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(dir_.read("lib.quo"), quote);
  EXPECT_EQ(dir_.read("lib.idx"), index);
}

// Bodies well past what a build holds in memory (they wait in a file of their own) come
// back whole and in order, numbered as the text has them or fitted.
TEST_F(Toolkit, BodiesPastTheBuildsMemory) {
  std::string text;
  for (int i = 1; i <= 3000; ++i)
    text += "Quotation " + std::to_string(i) + ", of some length to fill the spool.\n\t\t-- Author " +
            std::to_string(i % 97) + "\n%\n";
  ASSERT_GT(text.size(), size_t{3} << 16);
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, std::vector<std::string>{"--fit-headers"}}) {
    ProcessResult built = build(text, options);
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(toolkit({"dump", quo(), idx()}).out, text);
    EXPECT_EQ(check().status, 0);
    // Every body found, those that the reader's buffer of 64 KiB cuts among them.
    EXPECT_EQ(toolkit({"find", "--text", quo(), idx(), "quotation"}).out, text);
  }
  // Long quotations at the end, which --fit-headers numbers ahead of quotation 1,000: the
  // records, in number order, take bodies from two places of the spool in turn, both
  // past what the build holds in memory.
  std::string fitted = text;
  for (int i = 0; i < 40; ++i) {
    fitted += "Long " + std::to_string(i) + "\n";
    for (int line = 0; line < 16; ++line) fitted += std::string(70, static_cast<char>('a' + i % 26)) + "\n";
    fitted += "%\n";
  }
  ASSERT_EQ(build(fitted, {"--fit-headers"}).status, 0);
  const std::string quote = dir_.read("lib.quo"), index = dir_.read("lib.idx");
  const std::string dumped = dump().out;
  EXPECT_EQ(dumped.size(), fitted.size());
  EXPECT_NE(dumped.find("Quotation 995,"), std::string::npos);
  EXPECT_LT(dumped.find("Long 39\n"), dumped.find("Quotation 1000,"));
  ASSERT_EQ(build(dumped).status, 0);
  EXPECT_EQ(dir_.read("lib.quo"), quote);
  EXPECT_EQ(dir_.read("lib.idx"), index);
}

// The quote file takes its room on the disk for as much as its text holds; a text that
// leaves most of itself out keeps no room past the file's end.
TEST_F(Toolkit, QuoteFileKeepsNoRoomPastItsEnd) {
  std::string text = "Kept.\n%\n";
  const std::string too_wide(100, 'w');
  while (text.size() < (size_t{1} << 20)) text.append(too_wide).append("\n%\n");
  ProcessResult built = build(text, {"--skip", "--quiet"});
  ASSERT_EQ(built.status, 0) << built.err;
  struct stat info {};
  ASSERT_EQ(stat(quo().c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 9 + 5);  // one header and "Kept."
  EXPECT_LE(info.st_blocks * 512, 64 * 1024) << "blocks past the end: " << info.st_blocks;
  EXPECT_EQ(dump().out, "Kept.\n%\n");
}

// Outputs named the wrong way round: build warns and goes on; check then names the
// first 20 damaged entries, counts the rest, and says the two look swapped.
TEST_F(Toolkit, SwappedNamesAreNamed) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "Quote " + std::to_string(i) + ".\n%\n";
  const std::string input = dir_.write("many.txt", text);
  const std::string as_idx = dir_.path("lib.idx"), as_quo = dir_.path("lib.quo");
  ProcessResult built = toolkit({"build", input, as_idx, as_quo});
  EXPECT_EQ(built.status, 0);
  EXPECT_EQ(built.err, "veltis21-lib: warning: " + as_idx + " and " + as_quo +
                           " look swapped: the quote file is named first, then its index\n");
  ProcessResult checked = toolkit({"check", as_quo, as_idx});
  EXPECT_EQ(checked.status, 1);
  std::vector<std::string> lines;
  std::istringstream out(checked.out);
  for (std::string l; std::getline(out, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 22u) << checked.out;
  EXPECT_EQ(lines[20], "... and 157 more damaged entries");
  EXPECT_NE(checked.err.find("veltis21-lib: " + as_quo + ", " + as_idx +
                             ": the two look swapped: the quote file is named first, then its index\n"),
            std::string::npos)
      << checked.err;
  // A library that is only damaged says nothing of the kind.
  ASSERT_EQ(build(text).status, 0);
  ASSERT_EQ(truncate(quo().c_str(), 300), 0);
  EXPECT_EQ(check().err.find("swapped"), std::string::npos);
}

// A text in a character set of its own, named: read without loss where the code page
// has the letter, the closest form where asked for, a character that a piece's end
// cuts carried whole; without the name, the refusal names the option.
TEST_F(Toolkit, CharsetOfTheText) {
  const struct {
    const char* charset;
    std::string text;
    std::vector<std::string> more;
    std::string dumped;
  } cases[] = {
      {"ISO-8859-1", "Caf\xE9 cr\xE8me\n", {}, "Caf\u00e9 cr\u00e8me\n%\n"},
      {"CP1252", "Five \x80 \x97 and \x93so\x94\n", {"--replace"}, "Five EUR -- and \"so\"\n%\n"},
      {"CP437", "caf\x82 \xE1\n", {}, "caf\u00e9 \u00df\n%\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> options{std::string("--charset=") + c.charset};
    options.insert(options.end(), c.more.begin(), c.more.end());
    ProcessResult built = build(c.text, options);
    EXPECT_EQ(built.status, 0) << c.charset << ": " << built.err;
    EXPECT_EQ(dump().out, c.dumped) << c.charset;
  }
  // A euro sign (3 bytes) across the first 64 KiB piece's end.
  std::string cut;
  for (int line = 1; cut.size() < 65534 - 45; ++line)
    cut += line % 10 == 0 ? "%\n" : "A line of words to fill the first piece.\n";
  cut += std::string(65534 - cut.size(), 'y');  // the last line before the sign, under 80 columns
  cut += "\xE2\x82\xAC end\n";
  ProcessResult across = build(cut, {"--charset=UTF-8", "--replace"});
  EXPECT_EQ(across.status, 0) << across.err;
  EXPECT_EQ(across.err.find("not valid UTF-8"), std::string::npos) << across.err;
  EXPECT_NE(dump().out.find("EUR end\n"), std::string::npos);
  // A set of two bytes a character (EUC-JP's pi) across it, and a set of one byte a
  // character, read by a table, with a byte it does not define (CP1252's 0x81).
  const std::string cut_two = cut.substr(0, 65534) + "y\xA6\xD0 end\n";
  ProcessResult two = build(cut_two, {"--charset=EUC-JP"});
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_NE(dump().out.find("yy\u03c0 end\n"), std::string::npos);
  EXPECT_EQ(dump().out.size(), 65535 + 2 + 5 + 2);
  ProcessResult undefined = build("Five \x81 of them, and a few more words to read.\n", {"--charset=CP1252"});
  EXPECT_EQ(undefined.status, 1);
  EXPECT_NE(undefined.err.find("quotes.txt:1:6: not valid UTF-8\n"), std::string::npos) << undefined.err;

  ProcessResult unknown = build("x\n", {"--charset=NO-SUCH-SET"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("--charset names no character set that iconv knows: 'NO-SUCH-SET'"), std::string::npos)
      << unknown.err;
  ProcessResult latin = build("Caf\xE9 cr\xE8me\n");
  EXPECT_EQ(latin.status, 1);
  EXPECT_NE(latin.err.find("a text in another character set is read with --charset=NAME"), std::string::npos)
      << latin.err;
}

TEST_F(Toolkit, SeveralInputsAndStandardInput) {
  const std::string a = dir_.write("a.txt", "from a\n%\n"), b = dir_.write("b.txt", "from b\n\xFF\n");
  ProcessOptions options;
  options.input = "from standard input\n";
  ProcessResult refused = run_process({VELTIS_TOOLKIT, "build", a, "-", b, quo(), idx()}, options);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("b.txt:2:1: not valid UTF-8"), std::string::npos) << refused.err;
  dir_.write("b.txt", "from b\n");
  ProcessResult built = run_process({VELTIS_TOOLKIT, "build", a, "-", b, quo(), idx()}, options);
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(dump().out, "from a\n%\nfrom standard input\n%\nfrom b\n%\n");
}

// A folder stands for the text files in it, in name order, leaving out what is no text;
// a file named twice, by a link or again, is read once.
TEST_F(Toolkit, FoldersAndFilesNamedTwice) {
  std::filesystem::create_directory(dir_.path("fortunes"));
  dir_.write("fortunes/b", "from b\n%\n");
  dir_.write("fortunes/a", "from a\n%\n");
  dir_.write("fortunes/a.dat", std::string(100, '\0'));
  // A strfile index of b's one quotation: version 2, 1 quotation of 7 bytes, then its
  // offsets.
  dir_.write("fortunes/b.dat", std::string("\0\0\0\2\0\0\0\1\0\0\0\7\0\0\0\7\0\0\0\0%\0\0\0"
                                           "\0\0\0\0\0\0\0\11", 32));
  dir_.write("fortunes/.hidden", "hidden\n");
  std::filesystem::create_symlink("a", dir_.path("fortunes/a.u8"));
  ProcessResult folder = toolkit({"build", dir_.path("fortunes"), quo(), idx()});
  ASSERT_EQ(folder.status, 0) << folder.err;
  EXPECT_EQ(dump().out, "from a\n%\nfrom b\n%\n");
  // The strfile index and the folder's link to a text read already are no news; a file
  // that is neither text nor index is named.
  EXPECT_EQ(folder.err,
            "veltis21-lib: " + dir_.path("fortunes/a.dat") +
                ": not a text file (it holds NUL bytes or is mostly not UTF-8); left out\n");
  ProcessResult verbose = toolkit({"build", "-v", dir_.path("fortunes"), quo(), idx()});
  EXPECT_NE(verbose.err.find("1 strfile index (.dat) left out, as fortune leaves them\n"), std::string::npos)
      << verbose.err;
  EXPECT_EQ(toolkit({"build", "-q", dir_.path("fortunes"), quo(), idx()}).err, "");

  // Named again by the user: a link, the same name, a folder that holds them.
  ProcessResult twice = toolkit({"build", dir_.path("fortunes/a"), dir_.path("fortunes/a.u8"), dir_.path("fortunes/a"),
                                 dir_.path("fortunes"), quo(), idx()});
  ASSERT_EQ(twice.status, 0) << twice.err;
  EXPECT_EQ(dump().out, "from a\n%\nfrom b\n%\n");
  EXPECT_NE(twice.err.find("2 files were named again"), std::string::npos) << twice.err;
  // Named by itself, a file that is no text still refuses the build; a strfile index, as
  // a glob over the folder names it, with the way to name the folder instead.
  EXPECT_EQ(toolkit({"build", dir_.path("fortunes/a.dat"), quo(), idx()}).status, 1);
  ProcessResult globbed = toolkit({"build", dir_.path("fortunes/a"), dir_.path("fortunes/b.dat"), quo(), idx()});
  EXPECT_EQ(globbed.status, 1);
  EXPECT_EQ(globbed.err, "veltis21-lib: " + dir_.path("fortunes/b.dat") +
                             ": a strfile index (fortune's .dat), not a text; to build every text of its folder, name "
                             "the folder: 'veltis21-lib build -twbrf " + dir_.path("fortunes") +
                             " OUT.quo OUT.idx'; nothing written\n");
}

// Every problem is found in one pass; twenty are listed, the rest counted, and the
// summary names what lets each kind through.
TEST_F(Toolkit, ReportsEveryProblemAndTheWayOut) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "bad \xE4\xB8\xAD and too wide " + std::string(80, 'w') + "\n%\n";
  ProcessResult r = build(text);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("quotes.txt:1:5: character U+4E2D"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("quotes.txt:1:80: line is wider"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("... and 40 more"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("60 problems; nothing written"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("30 characters that cannot be shown: --replace"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("30 lines wider than the band: --wrap"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--skip"), std::string::npos) << r.err;
  size_t lines = 0;
  for (char c : r.err) lines += c == '\n';
  EXPECT_LE(lines, 30u) << r.err;
}

TEST_F(Toolkit, BinaryInputGetsOneLine) {
  std::string binary;
  for (int i = 0; i < 100000; ++i) binary += static_cast<char>((i * 7919) % 256);
  ProcessResult r = build(binary);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "veltis21-lib: " + dir_.path("quotes.txt") +
                       ": not a text file (it holds NUL bytes or is mostly not UTF-8); nothing written\n");
  EXPECT_FALSE(std::filesystem::exists(quo()));
}

TEST_F(Toolkit, ShowAndFind) {
  ASSERT_EQ(build("Brevity is the soul of wit.\n%\nThe pen is mightier\n\tthan the sword.\n%\nWIT and wisdom\n%\n"
                  "U+0000 stands for byte \0 and the text goes on\n"s)
                .status,
            0);
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string out;
  } cases[] = {
      {{"show", quo(), idx(), "2"}, 0, "entry 2\nThe pen is mightier\n\tthan the sword.\n"},
      {{"show", quo(), idx(), "0"}, 1, ""},
      {{"show", quo(), idx(), "4"}, 0, "entry 4\nU+0000 stands for byte \0 and the text goes on\n"s},
      {{"show", quo(), idx(), "5"}, 1, ""},
      {{"show", quo(), idx(), "two"}, 2, ""},
      {{"find", quo(), idx(), "wit"}, 0,
       "entry 1\nBrevity is the soul of wit.\n%\nentry 3\nWIT and wisdom\n"},
      {{"find", quo(), idx(), "SWORD"}, 0, "entry 2\nThe pen is mightier\n\tthan the sword.\n"},
      {{"find", quo(), idx(), "mightier\n\tthan"}, 0, "entry 2\nThe pen is mightier\n\tthan the sword.\n"},
      {{"find", quo(), idx(), "goes on"}, 0, "entry 4\nU+0000 stands for byte \0 and the text goes on\n"s},
      {{"find", quo(), idx(), "nowhere"}, 1, ""},
  };
  for (const Case& c : cases) {
    ProcessResult r = toolkit(c.words);
    EXPECT_EQ(r.status, c.status) << c.words[0] << " " << c.words[3];
    EXPECT_EQ(r.out, c.out) << c.words[0] << " " << c.words[3];
  }
  EXPECT_NE(toolkit({"show", quo(), idx(), "5"}).err.find("there is no entry 5"), std::string::npos);

  // A quote number that is not the entry's place is given after it.
  dir_.write("lib.quo", record("7 4     ", "body") + record("2 3     ", "two"));
  dir_.write("lib.idx", offsets({0, 13}));
  EXPECT_EQ(toolkit({"show", quo(), idx(), "1"}).out, "entry 1, quote # 7\nbody\n");
  EXPECT_EQ(toolkit({"find", quo(), idx(), "o"}).out, "entry 1, quote # 7\nbody\n%\nentry 2\ntwo\n");
}

// Quotations that repeat one before them are counted, and left out only when asked,
// byte for byte or loosely; the first of each is found again after the build has put it
// past its memory. An empty quotation is left out and said; one blank line is stored.
TEST_F(Toolkit, DuplicatesAndEmptyQuotations) {
  std::string filler;
  for (int n = 0; n < 1000; ++n) filler += "filler " + std::to_string(n) + "\n" + std::string(70, '.') + "\n%\n";
  const std::string text = "One.\n%\nTwo  words\nhere.\n%\n%\nOne.\n%\ntwo words HERE.\n%\n\n%\n" + filler +
                           "One.\n%\ncaf\u00e9\n%\n CAF\u00c9 \n";
  // Lines: 1 One. (first), 6 the empty one, 7 One., 9 two words HERE., 11 the blank
  // line, 13 + 3 * 1000 = 3013 One., 3015 café, 3017 " CAFÉ ".
  struct Case {
    std::vector<std::string> options;
    size_t stored;
    std::vector<std::string> said;
  } cases[] = {
      {{},
       1008,
       {"quotes.txt: 2 quotations repeat one before them: --unique keeps only the first of each\n",
        "quotes.txt: 1 empty quotation (a \"%\" line right after another) left out\n"}},
      {{"-v"},
       1008,
       {"quotes.txt:7: this quotation repeats " + dir_.path("quotes.txt") + ":1\n",
        "quotes.txt:3013: this quotation repeats " + dir_.path("quotes.txt") + ":1\n",
        "quotes.txt:6: quotation left out: it is empty (a \"%\" line right after another)\n"}},
      {{"-u", "-v"},
       1006,
       {"quotes.txt:3013: quotation left out: it repeats " + dir_.path("quotes.txt") + ":1\n",
        "quotes.txt: 2 quotations that repeat one before them left out\n"}},
      {{"-U", "-v"},
       1004,
       {"quotes.txt:9: quotation left out: it repeats " + dir_.path("quotes.txt") + ":3\n",
        "quotes.txt:3017: quotation left out: it repeats " + dir_.path("quotes.txt") + ":3015\n",
        "quotes.txt: 4 quotations that repeat one before them, but for spaces and case, left out\n"}},
  };
  for (const Case& c : cases) {
    ProcessResult r = build(text, c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& line : c.said) EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    ProcessResult sound = check();
    EXPECT_NE(sound.out.find(": " + std::to_string(c.stored) + " entries, "), std::string::npos) << sound.out;
  }
  // With -U: the first of each, the blank line as an empty body, the rest in their order.
  const std::string dumped = dump().out;
  EXPECT_EQ(dumped.substr(0, 38), "One.\n%\nTwo  words\nhere.\n%\n\n%\nfiller 0\n");
  EXPECT_EQ(dumped.substr(dumped.size() - 12), ".\n%\ncaf\u00e9\n%\n");
  // A library of one blank line, its records written at the end or as they come.
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, std::vector<std::string>{"-f"}}) {
    ASSERT_EQ(build("\n%\n", options).status, 0);
    EXPECT_EQ(dump().out, "\n%\n");
  }
  // What was counted of a repeat left out goes with it.
  ProcessResult counted = build("5 \u20ac\n%\n5 \u20ac\n%\n5\u20ac\n", {"-r", "-u"});
  EXPECT_NE(counted.err.find(": 2 characters given the closest form"), std::string::npos) << counted.err;
  // Without -v, nothing is named.
  ProcessResult plain = build(text);
  EXPECT_EQ(plain.err.find(":7:"), std::string::npos) << plain.err;
  EXPECT_EQ(plain.err.find(":6:"), std::string::npos) << plain.err;
}

// Long quotations alike at their ends and in length, as a template's are, are told apart
// by their middles: only the true repeats are counted.
TEST_F(Toolkit, RepeatsAmongQuotationsAlikeAtTheirEnds) {
  const std::string rule(40, '=');
  auto templated = [&rule](int n) {
    char middle[16];
    std::snprintf(middle, sizeof middle, "%06d", n);
    return rule + "\n" + middle + "\n" + rule + "\n%\n";
  };
  std::string text;
  for (int n = 0; n < 3000; ++n) text += templated(n);
  text += templated(7) + templated(2999);
  ProcessResult counted = build(text);
  ASSERT_EQ(counted.status, 0) << counted.err;
  EXPECT_NE(counted.err.find(": 2 quotations repeat one before them"), std::string::npos) << counted.err;
  ProcessResult unique = build(text, {"-u", "-v"});
  ASSERT_EQ(unique.status, 0) << unique.err;
  EXPECT_NE(unique.err.find("quotes.txt:12001: quotation left out: it repeats " + dir_.path("quotes.txt") + ":29\n"),
            std::string::npos)
      << unique.err;
  EXPECT_NE(check().out.find(": 3000 entries, "), std::string::npos);
}

// The lines of what find wrote that name an entry ("entry 3, quote # 7"), joined by "|".
std::string entry_lines(const std::string& out) {
  std::string entries;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("entry ", 0) != 0) continue;
    if (!entries.empty()) entries += '|';
    entries += line;
  }
  return entries;
}

// find -E reads a pattern as grep -E does, each line of a quotation a line: "^" and "$"
// at every line, "." never across a line end, every letter in either case, a NUL byte
// as text. Patterns that no search could run in bounded time or memory are refused.
TEST_F(Toolkit, FindExtendedMatchesLineByLine) {
  ASSERT_EQ(build("First line\nsecond line\n%\n\u00c9cole \u03c3\n%\nbefore"s + '\0' + "after\n%\nmicro \u00b5 sign\n%\ncode 42\ncode 17\n%\n")
                .status,
            0);
  ASSERT_NE(dump().out.find('\0'), std::string::npos);
  struct Case {
    std::string pattern;
    int status;
    std::string entries;  // the entries' lines, joined by "|"
  } cases[] = {
      {"^second", 0, "entry 1"},
      {"line$", 0, "entry 1"},
      {"^first line$", 0, "entry 1"},
      {"line.second", 1, ""},
      {"line[^x]second", 1, ""},
      {"line\\ssecond", 1, ""},
      {"line\\nsecond", 0, "entry 1"},
      {"line\\x0asecond", 0, "entry 1"},
      {"line[^x]second|line\\012", 0, "entry 1"},
      {"\u00e9COLE \u03a3", 0, "entry 2"},
      {"e.after", 0, "entry 3"},
      {"\\bsec", 0, "entry 1"},
      {"(line|\u03a3)$", 0, "entry 1|entry 2"},
      // Letters that RE2 takes as one in another case, though the code page has one of
      // them only: a Greek mu for the micro sign, a final sigma for a sigma.
      {"o \u03bc sign", 0, "entry 4"},
      {"cole \u03c2", 0, "entry 2"},
      {"\u00c9COLE \u03c2$", 0, "entry 2"},
      // A class expands into strings that begin alike, each looked for.
      {"code 4[0-9]$", 0, "entry 5"},
      {"^code [0-9]7$", 0, "entry 5"},
      {"code [05-9][0-9]", 1, ""},
  };
  for (const Case& c : cases) {
    ProcessResult r = toolkit({"find", "-E", quo(), idx(), c.pattern});
    EXPECT_EQ(r.status, c.status) << c.pattern << ": " << r.err;
    EXPECT_EQ(entry_lines(r.out), c.entries) << c.pattern;
  }
  const struct {
    std::string pattern;
    std::string err;
  } refused[] = {
      {"(a*)*\\1b", "veltis21-lib: the expression to find is refused: it holds the back-reference \\1, which find does "
                     "not take: no search with one can be bounded in time\n"},
      {"(((a{1,100}){1,100}){1,100}){1,100}",
       "veltis21-lib: the expression to find is refused: it is no POSIX extended regular expression: invalid "
       "repetition size: {1,100}\n"},
  };
  for (const auto& c : refused) {
    ProcessResult r = toolkit({"find", "-E", quo(), idx(), c.pattern});
    EXPECT_EQ(r.status, 2) << c.pattern;
    EXPECT_EQ(r.err, c.err) << c.pattern;
  }
  // Deeply nested, it is read without a crash.
  ProcessResult deep = toolkit({"find", "-E", quo(), idx(), std::string(20000, '(') + "before" + std::string(20000, ')')});
  EXPECT_TRUE(deep.exited) << deep.signal;
  EXPECT_EQ(deep.status, 0) << deep.err;
}

// Letters of code page 437 match in either case, characters match whole, one that the
// code page lacks by the closest form that --replace stores, and damage is named rather
// than passed over as no match.
TEST_F(Toolkit, FindKnowsTheCodePagesLetters) {
  ASSERT_EQ(build("Caf\u00e9 au lait\n%\n\u00c9COLE DES \u00e2nes\n%\nSIGMA \u03a3 and sigma \u03c3\n%\n"
                  "plain words\n%\nFive EUR -- and change\n%\n").status,
            0);
  struct Case {
    std::string text;
    int status;
    std::string entries;  // the entries written, by their lines
  } cases[] = {
      {"CAF\u00c9", 0, "entry 1"},
      {"\u00e9cole", 0, "entry 2"},
      {"\u03c3 AND", 0, "entry 3"},
      {"\u00c2NES", 0, "entry 2"},  // the code page has the small letter, not the capital
      {"", 0, "entry 1 entry 2 entry 3 entry 4 entry 5"},
      {"\u4e2d", 1, ""},      // no body can hold it
      // Typed as the code page lacks them, found as --replace stores them.
      {"\u20ac --", 0, "entry 5"},
      {"\u2014 AND", 0, "entry 5"},
  };
  for (const Case& c : cases) {
    ProcessResult r = toolkit({"find", quo(), idx(), c.text});
    EXPECT_EQ(r.status, c.status) << c.text;
    std::string entries;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("entry ", 0) != 0) continue;
      if (!entries.empty()) entries += ' ';
      entries.append(line, 0, 7);
    }
    EXPECT_EQ(entries, c.entries) << c.text << "\n" << r.out;
  }
  // A POSIX extended regular expression, blind to case, a character one whatever its bytes.
  const struct {
    std::string expression;
    int status;
    std::string entries;
  } expressions[] = {
      {"lait|\u03c3 AND", 0, "entry 1|entry 3"},
      {"^\u00e9cole", 0, "entry 2"},
      {"caf.( |$)", 0, "entry 1"},
      {"^nothing here$", 1, ""},
      {"(", 2, ""},
  };
  for (const auto& e : expressions) {
    ProcessResult r = toolkit({"find", "-E", quo(), idx(), e.expression});
    EXPECT_EQ(r.status, e.status) << e.expression << ": " << r.err;
    EXPECT_EQ(entry_lines(r.out), e.entries) << e.expression;
  }
  EXPECT_NE(toolkit({"find", "-E", quo(), idx(), "("}).err.find("no POSIX extended regular expression"),
            std::string::npos);
  // In the text form, the entries found make a library of their own.
  ProcessResult as_text = toolkit({"find", "--text", quo(), idx(), "sigma"});
  EXPECT_EQ(as_text.status, 0);
  EXPECT_EQ(as_text.out, "SIGMA \u03a3 and sigma \u03c3\n%\n");
  ProcessOptions piped;
  piped.input = as_text.out;
  const std::string small_quo = dir_.path("small.quo"), small_idx = dir_.path("small.idx");
  ASSERT_EQ(toolkit({"build", "-", small_quo, small_idx}, piped).status, 0);
  EXPECT_EQ(toolkit({"dump", small_quo, small_idx}).out, as_text.out);
  // A lone lead byte is no character: it is refused, not found inside the "\u00e9" of
  // entry 1.
  ProcessResult lone = toolkit({"find", quo(), idx(), "\xc3"});
  EXPECT_EQ(lone.status, 2);
  EXPECT_EQ(lone.out, "");
  EXPECT_NE(lone.err.find("not valid UTF-8"), std::string::npos) << lone.err;

  // The files given the wrong way round: every entry is damage, and it is said.
  ProcessResult swapped = toolkit({"find", idx(), quo(), "caf"});
  EXPECT_EQ(swapped.status, 2);
  EXPECT_NE(swapped.err.find("is damaged"), std::string::npos) << swapped.err;
  EXPECT_NE(swapped.err.find("'veltis21-lib check "), std::string::npos) << swapped.err;
}

// The closest forms, whatever the locale the toolkit runs in: a letter's base where the
// code page lacks it with its mark, the code page's bullet operator for a bullet, the
// tables' words for signs, and nothing where there is no form.
TEST(Transliteration, ClosestFormsInCodePage437) {
  const struct {
    char32_t character;
    std::string form;  // code page 437 bytes
  } cases[] = {
      {U'\u00e3', "a"},   // a with a tilde
      {U'\u0141', "L"},   // L with a stroke
      {U'\u0151', "o"},   // o with a double acute
      {U'\u015c', "S"},   // S with a circumflex
      {U'\u2022', "\xF9"},  // a bullet: the bullet operator
      {U'\u2014', "--"},  // an em dash
      {U'\u20ac', "EUR"},
      {U'\u4e2d', ""},    // none
  };
  Transliteration transliteration;
  for (const auto& c : cases)
    EXPECT_EQ(transliteration.closest_form(c.character), c.form) << static_cast<uint32_t>(c.character);
}

// A match is found wherever it starts, across the blocks of the search and up to
// the body's last byte, and a near miss is not taken for one.
TEST(BodySearch, FindsAMatchAtEveryPlace) {
  // Found by its last letter, in both forms; by its digit, which has one form; by two
  // letters of two forms each; and where the near miss differs only between the two
  // bytes that a match is first looked for by. Bodies reach past two blocks of 32.
  const struct {
    const char* text;
    std::string in_body, near_miss;
  } cases[] = {{"Ab\u00c9", "aB\x82", "aBe"},  // \x82: small e acute
               {"x 4y", "X 4Y", "X 4Z"},
               {"qa", "Qa", "Qb"},
               {"author 42", "AuThOr 42", "AuThOx 42"}};
  // The same bodies as the quote file stores them, searched with the pattern for them.
  const auto stored = [](std::string body) {
    for (char& b : body) b = static_cast<char>(scramble(static_cast<uint8_t>(b)));
    return body;
  };
  for (const auto& c : cases) {
    const SearchPattern pattern = make_search_pattern(c.text);
    ASSERT_TRUE(pattern.valid_utf8);
    const SearchPattern stored_pattern = for_stored_bodies(pattern);
    const size_t n = c.in_body.size();
    for (size_t length = n; length <= 80; ++length) {
      for (size_t at = 0; at + n <= length; ++at) {
        std::string body(length, 'a');
        body.replace(at, n, c.in_body);
        EXPECT_TRUE(body_holds(body, pattern)) << c.text << " " << length << " " << at;
        EXPECT_TRUE(body_holds(stored(body), stored_pattern)) << c.text << " " << length << " " << at;
        body.replace(at, n, c.near_miss);
        EXPECT_FALSE(body_holds(body, pattern)) << c.text << " " << length << " " << at;
        EXPECT_FALSE(body_holds(stored(body), stored_pattern)) << c.text << " " << length << " " << at;
      }
    }
    EXPECT_FALSE(body_holds(c.in_body.substr(1), pattern)) << c.text;
    // A near miss first does not hide a match after it, in the same block or a later one.
    for (size_t length = 2 * n; length <= 80; ++length) {
      const std::string body = c.near_miss + std::string(length - 2 * n, 'a') + c.in_body;
      EXPECT_TRUE(body_holds(body, pattern)) << c.text << " " << length;
      EXPECT_TRUE(body_holds(stored(body), stored_pattern)) << c.text << " " << length;
    }
  }
}

// A text that is all ASCII is folded by a table made with no locale: it must agree with
// the locale's for every ASCII byte, and no byte beyond ASCII may fold into ASCII.
TEST(BodyCase, AsciiTableAgreesWithTheLocalesForAsciiText) {
  const std::array<uint8_t, 256>& ascii = ascii_lower_case_bytes();
  const std::array<uint8_t, 256>& full = lower_case_bytes();
  const struct {
    uint8_t byte, ascii_lower, full_lower;
  } cases[] = {{'A', 'a', 'a'}, {'Z', 'z', 'z'}, {'a', 'a', 'a'}, {'@', '@', '@'}, {'[', '[', '['},
               {0x8E, 0x8E, 0x84},   // A diaeresis: its small letter is in the code page
               {0xE4, 0xE4, 0xE5},   // capital sigma to small sigma
               {0xE2, 0xE2, 0xE2}};  // capital gamma: the code page has no small one
  for (const auto& c : cases) {
    EXPECT_EQ(ascii[c.byte], c.ascii_lower) << int(c.byte);
    EXPECT_EQ(full[c.byte], c.full_lower) << int(c.byte);
  }
  for (int b = 0; b < 256; ++b) {
    if (b < 0x80)
      EXPECT_EQ(full[static_cast<size_t>(b)], ascii[static_cast<size_t>(b)]) << b;
    else
      EXPECT_GE(full[static_cast<size_t>(b)], 0x80) << b;
  }
}

// No build ever writes over one of its inputs, nor writes both files to one.
TEST_F(Toolkit, OutputsThatAreInputsOrOneFile) {
  const std::string text = "A quotation.\n";
  const std::string input = dir_.write("in.txt", text);
  ASSERT_EQ(link(input.c_str(), dir_.path("hard.txt").c_str()), 0);
  ASSERT_EQ(symlink(input.c_str(), dir_.path("soft.txt").c_str()), 0);
  ASSERT_EQ(mkdir(dir_.path("d").c_str(), 0755), 0);
  ASSERT_EQ(symlink(dir_.path("d").c_str(), dir_.path("via").c_str()), 0);
  ASSERT_EQ(build(text).status, 0);  // lib.quo exists from here on
  struct Case {
    const char* name;
    std::string quote, index;
    std::string message;
  } cases[] = {
      {"same_path", input, idx(), "in.txt is the same file as the input " + input},
      {"index_is_input", dir_.path("x.quo"), input, "in.txt is the same file as the input"},
      {"hard_link", dir_.path("hard.txt"), idx(), "hard.txt is the same file as the input"},
      {"symbolic_link", dir_.path("soft.txt"), idx(), "soft.txt is the same file as the input"},
      {"dot_slash", quo(), dir_.path("./lib.quo"), "are one file"},
      {"new_dot_slash", dir_.path("n.quo"), dir_.path("./n.quo"), "are one file"},
      {"double_slash", dir_.path("d/b.lib"), dir_.path("d//b.lib"), "are one file"},
      {"folder_through_link", dir_.path("d/c.lib"), dir_.path("via/c.lib"), "are one file"},
  };
  for (const Case& c : cases) {
    ProcessResult r = toolkit({"build", input, c.quote, c.index});
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(dir_.read("in.txt"), text) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.path("n.quo")));
  EXPECT_FALSE(std::filesystem::exists(dir_.path("d/b.lib")));
}

TEST_F(Toolkit, ReplaceAndSkip) {
  // The closest form where there is one (a bullet is the glyph of byte 7, so it is no
  // glyph of its own in a body: the bullet operator stands for it), and "?" where not.
  ProcessResult replaced = build("caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xE2\x80\xA2\n", {"--replace", "--verbose"});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(replaced.err.find("2 characters replaced with ?"), std::string::npos) << replaced.err;
  EXPECT_NE(replaced.err.find("1 character given the closest form"), std::string::npos) << replaced.err;
  EXPECT_NE(replaced.err.find("quotes.txt:1:6: U+4E2D replaced with ?\n"), std::string::npos) << replaced.err;
  EXPECT_NE(replaced.err.find("quotes.txt:1:9: U+2022 replaced with \u2219\n"), std::string::npos) << replaced.err;
  EXPECT_EQ(dump().out, "caf\xC3\xA9 ?? \u2219\n%\n");
  // A byte that is not UTF-8 is a character of another set, which --replace does not
  // guess at: refused, naming the place and --charset.
  ProcessResult foreign = build("Un caf\xE9 au lait, s'il vous pla\xEEt.\n", {"--replace"});
  EXPECT_EQ(foreign.status, 1);
  EXPECT_NE(foreign.err.find("quotes.txt:1:7: not valid UTF-8\n"), std::string::npos) << foreign.err;
  EXPECT_NE(foreign.err.find("with --charset=NAME"), std::string::npos) << foreign.err;
  ProcessResult typography = build("\u2014 \u201Cq\u201D \u2018s\u2019 \u2026 \u20AC \u0153 \u2122\n", {"--replace"});
  ASSERT_EQ(typography.status, 0) << typography.err;
  EXPECT_EQ(typography.err.find("replaced with ?"), std::string::npos) << typography.err;
  EXPECT_EQ(dump().out, "-- \"q\" 's' ... EUR oe (TM)\n%\n");

  ProcessResult skipped = build("one\n%\nbad \xE4\xB8\xAD\n%\n" + std::string(90, 'w') + "\n%\nfour\n", {"--skip"});
  ASSERT_EQ(skipped.status, 0) << skipped.err;
  EXPECT_NE(skipped.err.find("quotes.txt:3:5: quotation left out: character U+4E2D"), std::string::npos)
      << skipped.err;
  EXPECT_NE(skipped.err.find("quotes.txt:5:80: quotation left out: line is wider"), std::string::npos)
      << skipped.err;
  EXPECT_NE(skipped.err.find("2 quotations left out"), std::string::npos);
  EXPECT_EQ(dump().out, "one\n%\nfour\n%\n");
  EXPECT_EQ(descrambled(dir_.read("lib.quo")), "1 3     \none2 4     \nfour");  // the stored ones are numbered 1, 2
}

// --charset names the set of the texts that are not UTF-8: a text that is valid UTF-8
// stays UTF-8, another is read in that set, and -v says which, whether the text is a file
// or standard input.
TEST_F(Toolkit, CharsetForTheTextsThatAreNotUtf8) {
  const std::string mine = dir_.write("mine.txt", "Paul \xC3\x89luard\n%\n");
  const std::string latin1 = dir_.write("latin1.txt", "\xDC" "ber allen Gipfeln\n%\n");
  const std::string quo = dir_.path("lib.quo"), idx = dir_.path("lib.idx");
  ProcessResult mixed = toolkit({"build", "-v", "--charset=ISO-8859-1", mine, latin1, quo, idx});
  ASSERT_EQ(mixed.status, 0) << mixed.err;
  EXPECT_NE(mixed.err.find(latin1 + ": not UTF-8: read as ISO-8859-1\n"), std::string::npos) << mixed.err;
  EXPECT_EQ(mixed.err.find(mine + ": not UTF-8"), std::string::npos) << mixed.err;
  EXPECT_EQ(toolkit({"dump", quo, idx}).out, "Paul \xC3\x89luard\n%\n\xC3\x9C" "ber allen Gipfeln\n%\n");
  // Texts in a set that holds the last letter back for marks that may follow (CP1258),
  // each ending in one, read one after the other: each text gets its own last letter.
  const std::string first = dir_.write("first.txt", "Un caf\xE9"), second = dir_.write("second.txt", "Deux th\xE9");
  ASSERT_EQ(toolkit({"build", "--charset=CP1258", first, second, quo, idx}).status, 0);
  EXPECT_EQ(toolkit({"dump", quo, idx}).out, "Un caf\u00e9\n%\nDeux th\u00e9\n%\n");
  ProcessOptions from_latin1;
  from_latin1.input = "\xDC" "ber\n%\n";
  ASSERT_EQ(toolkit({"build", "--charset=ISO-8859-1", "-", quo, idx}, from_latin1).status, 0);
  EXPECT_EQ(toolkit({"dump", quo, idx}).out, "\xC3\x9C" "ber\n%\n");
  ProcessOptions from_utf8;
  from_utf8.input = "\xC3\x9C" "ber\n%\n";
  ASSERT_EQ(toolkit({"build", "--charset=ISO-8859-1", "-", quo, idx}, from_utf8).status, 0);
  EXPECT_EQ(toolkit({"dump", quo, idx}).out, "\xC3\x9C" "ber\n%\n");
}

// A quotation past a body's 32,767 bytes, of many lines or of one line too long to keep,
// is counted to its end and named; CRs that end a long line go with its line feed.
TEST_F(Toolkit, QuotationsPastTheLongestBody) {
  std::string many;
  for (int k = 0; k < 40000; ++k) many += "y\n";
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    int status;
    std::string err;
  } cases[] = {
      {"many lines", "one\n%\n" + many + "%\nthree\n", {},
       1, "quotes.txt:3: quotation of 79999 bytes is longer than 32767 bytes\n"},
      {"a line too long", "one\n%\nx" + std::string(200000, 'x') + "\n%\nthree\n", {},
       1, "quotes.txt:3: quotation is longer than 32767 bytes: it holds a line of 200001 bytes\n"},
      {"the same, skipped", "one\n%\n" + std::string(200000, 'x') + "\nmore\n%\nthree\n", {"-s"},
       0, "quotes.txt:3: quotation left out: quotation is longer than 32767 bytes: it holds a line of 200000 bytes\n"},
      {"a line that ends in CRs", "one\n%\nx" + std::string(200000, '\r') + "\n%\nthree\n", {},
       0, ""},
  };
  for (const auto& c : cases) {
    const ProcessResult r = build(c.text, c.options);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    if (!c.err.empty()) {
      EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "veltis21-lib: " + dir_.path("") + c.err) << c.name;
    }
  }
  EXPECT_EQ(dump().out, "one\n%\nx\n%\nthree\n%\n");
}

// With --verbose, each quotation left out is named as it is found, among the
// replacements of the quotations stored around it.
TEST_F(Toolkit, VerboseNamesEachQuotationLeftOutAsFound) {
  const ProcessResult r =
      build("one \u2014\n%\n" + std::string(90, 'w') + "\n%\nthree \u2014\n", {"-v", "-s", "-r"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string in = dir_.path("quotes.txt");
  EXPECT_EQ(r.err.substr(0, r.err.find("\nveltis21-lib: " + in + ": 1 quotation left out")),
            "veltis21-lib: " + in + ":1:5: U+2014 replaced with --\n" +
            "veltis21-lib: " + in + ":3:80: quotation left out: line is wider than the band (79 columns on a "
            "quotation's first line)\n" +
            "veltis21-lib: " + in + ":5:7: U+2014 replaced with --");
}

// Only the quotations within the bounds asked for are kept, counted by their stored
// lines and characters; one left out does not refuse the build for its problems.
TEST_F(Toolkit, ShortOrLongQuotationsOnly) {
  const std::string text = "a\n%\nbb\nbb\n%\nccc\nccc\nccc\n%\nbad \xE4\xB8\xAD\nbad\nbad\nbad\n%\n";
  const struct {
    std::vector<std::string> options;
    std::string kept;
    const char* left_out;
  } cases[] = {
      {{"--max-lines=2"}, "a\n%\nbb\nbb\n%\n", "2 quotations left out by their length"},
      {{"--min-lines=2", "--max-lines=3"}, "bb\nbb\n%\nccc\nccc\nccc\n%\n", "2 quotations left out"},
      {{"--max-chars=4"}, "a\n%\nbb\nbb\n%\n", "2 quotations left out"},
      {{"--min-chars=9", "--max-chars=9"}, "ccc\nccc\nccc\n%\n", "3 quotations left out"},
  };
  for (const auto& c : cases) {
    ProcessResult r = build(text, c.options);
    ASSERT_EQ(r.status, 0) << c.options[0] << "\n" << r.err;
    EXPECT_NE(r.err.find(c.left_out), std::string::npos) << r.err;
    EXPECT_EQ(dump().out, c.kept) << c.options[0];
  }
  EXPECT_EQ(build(text, {"--min-lines=4"}).status, 1);  // the one kept cannot be stored
  // The lines folded are counted only in the quotations kept.
  ProcessResult folded = build("short\n%\n" + std::string(50, 'x') + " " + std::string(50, 'y') + "\n%\n",
                               {"--wrap", "--max-lines=1"});
  ASSERT_EQ(folded.status, 0) << folded.err;
  EXPECT_EQ(folded.err.find("folded"), std::string::npos) << folded.err;
  EXPECT_EQ(dump().out, "short\n%\n");
}

struct Damage {
  const char* name;
  std::string quote, index;
  std::string line;  // the start of one line of check's report
};

TEST_F(Toolkit, CheckFindsEachDamage) {
  const std::string one = record("1 4     ", "body");
  const Damage cases[] = {
      {"index_without_entry", one, "\x00\x00\x00"s, "lib.idx: it holds no whole entry"},
      {"record_past_end", one, offsets({0, 13}), "lib.quo: entry 2 (offset 13): a record offset lies at or past"},
      {"negative_offset", one, offsets({0xFFFFFFFF}), "lib.quo: entry 1 (offset -1): the offset cannot be positioned"},
      {"header_cut_by_line_feed", scrambled("1 ") + "\x0A" + scrambled("4    \nbody"), offsets({0}),
       "lib.quo: entry 1 (offset 0): a record header is cut short by a line feed"},
      {"header_cut_by_end", one + scrambled("2 4"), offsets({0, 13}),
       "lib.quo: entry 2 (offset 13): it ends inside a record header"},
      {"header_without_numbers", scrambled("one four\nbody"), offsets({0}),
       "lib.quo: entry 1 (offset 0): a record header does not hold two numbers"},
      {"body_past_end", scrambled("1 5     \nbody"), offsets({0}),
       "lib.quo: entry 1 (quote 1, offset 0): a record body runs past its end"},
      {"index_too_large", one, std::string(65540, '\0'), "lib.idx: it holds more than 16384 entries"},
  };
  for (const Damage& c : cases) {
    dir_.write("lib.quo", c.quote);
    dir_.write("lib.idx", c.index);
    ProcessResult r = check();
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(dir_.path(c.line)), std::string::npos) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(": damaged\n"), std::string::npos) << c.name;
  }
  // Two trailing index bytes are a warning, not damage; so is a line past the band.
  dir_.write("lib.quo", scrambled("1 82    \n") + scrambled(std::string(82, 'x')));
  dir_.write("lib.idx", offsets({0, 0}) + "\x01\x02"s);
  ProcessResult sound = check();
  EXPECT_EQ(sound.status, 0) << sound.out;
  EXPECT_NE(sound.err.find("warning: 2 bytes after the last whole entry are ignored"), std::string::npos);
  EXPECT_NE(sound.err.find("(quote 1): warning: line 1 reaches column 83"), std::string::npos) << sound.err;
  EXPECT_NE(sound.out.find("2 entries, 1 distinct records, 91 bytes of quotes: sound"), std::string::npos)
      << sound.out;
}

// Warnings about entries are capped as damage is: 20 said, the rest counted. A body that
// another tool wrote, whose dump would build into something else, is named.
TEST_F(Toolkit, CheckWarnsOfEntriesThatDoNotBuildBack) {
  const std::string wide(82, 'x');
  std::string quote;
  std::vector<uint32_t> places;
  for (int n = 1; n <= 30; ++n) {
    places.push_back(narrow<uint32_t>(quote.size()));
    std::string header = std::to_string(n) + " 82";
    header.resize(8, ' ');
    quote += record(header, wide);
  }
  dir_.write("lib.quo", quote);
  std::string index;
  for (uint32_t place : places) index += offsets({place});
  dir_.write("lib.idx", index);
  const ProcessResult capped = check();
  EXPECT_EQ(capped.status, 0) << capped.out;
  size_t said = 0;
  for (size_t at = 0; (at = capped.err.find("warning: line 1 reaches column 83", at)) != std::string::npos; ++at) ++said;
  EXPECT_EQ(said, 20u) << capped.err;
  EXPECT_NE(capped.err.find("veltis21-lib: ... and 10 more warnings about entries\n"), std::string::npos) << capped.err;

  const std::string first = record("1 12    ", "one\n%\nthree"), second = record("2 5     ", "two\r\n");
  dir_.write("lib.quo", first + second + record("3 4     ", "four"));
  dir_.write("lib.idx", offsets({0, narrow<uint32_t>(first.size()), narrow<uint32_t>(first.size() + second.size())}));
  const ProcessResult r = check();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.err.find("lib.quo: entry 1 (quote 1): warning: line 2 holds only %, which separates quotations in the "
                       "text, so its dump does not build back the same\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("lib.quo: entry 2 (quote 2): warning: line 1 ends in a CR, which the text's line end takes, so "
                       "its dump does not build back the same\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("entry 3"), std::string::npos) << r.err;
}

// The way out of a refusal names only the options not given already.
TEST_F(Toolkit, HintsNameOnlyOptionsNotGiven) {
  const std::string wide = "first\n" + std::string(100, 'x') + "\n";
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> named, not_named;
  } cases[] = {
      {{}, {"--wrap", "--expand-tabs", "--break-words", "--skip"}, {}},
      {{"--wrap", "--expand-tabs"}, {"--break-words"}, {"--wrap folds", "--expand-tabs lays"}},
  };
  for (const auto& c : cases) {
    ProcessResult r = build(wide, c.options);
    EXPECT_EQ(r.status, 1);
    const std::string hint = r.err.substr(r.err.find("lines wider") == std::string::npos ? r.err.find("line wider")
                                                                                         : r.err.find("lines wider"));
    for (const std::string& n : c.named) EXPECT_NE(hint.find(n), std::string::npos) << n << "\n" << hint;
    for (const std::string& n : c.not_named) EXPECT_EQ(hint.find(n), std::string::npos) << n << "\n" << hint;
  }
  // --fit-headers, given, does not advise itself.
  // 1,000 quotations of 1,000 bytes and more: only numbers below 1,000 have room.
  std::string crowded;
  for (int i = 0; i < 1000; ++i) {
    for (int line = 0; line < 13; ++line) crowded += std::string(77, 'x') + "\n";
    crowded += "%\n";
  }
  ProcessResult fitted = build(crowded, {"--fit-headers"});
  EXPECT_EQ(fitted.status, 1) << fitted.err;
  EXPECT_NE(fitted.err.find("do not fit a record header"), std::string::npos) << fitted.err;
  EXPECT_EQ(fitted.err.find("--fit-headers numbers"), std::string::npos) << fitted.err;
}

// Options are read as getopt_long(3) reads them, each command has its own help, and a
// mistake is named for what it is.
TEST_F(Toolkit, OptionsAndArgumentsAsGetoptReadsThem) {
  const std::string text = dir_.write("q.txt", "one\n%\n-dash\n"), dash = dir_.write("-q.txt", "two\n");
  ASSERT_EQ(build("one\n%\n-dash\n").status, 0);
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string err;  // what standard error holds, or for status 0, standard output
  } cases[] = {
      {{"build", "-twr", text, quo(), idx()}, 0, ""},
      {{"build", text, "--wra", quo(), idx()}, 0, ""},
      {{"build", "--", dash, dir_.path("dash.quo"), dir_.path("dash.idx")}, 0, ""},
      {{"build", "-tz", text, quo(), idx()}, 2, "unknown option for build: -z\n"},
      {{"build", "--m=3", text, quo(), idx()}, 2, "ambiguous option for build: --m=3 could be --max-lines, --min-lines"},
      {{"build", "--wrap=3", text, quo(), idx()}, 2, "option --wrap for build takes no value"},
      {{"build", "--max-lines=x", text, quo(), idx()}, 2, "--max-lines for build needs a number of 0 or more, not 'x'"},
      {{"build", "-", "-", idx()}, 2, "standard input (-) can be read only once"},
      {{"build", "-", "-"}, 2, "standard input (-) can be read only once"},
      {{"build", text, "-", idx()}, 2, "- is standard input, which is read, not written"},
      {{"check", quo(), idx(), "extra"}, 2, "too many arguments: check needs QUOTE INDEX\nTry 'veltis21-lib check --help'.\n"},
      {{"bogus"}, 2, "unknown command: bogus\nTry 'veltis21-lib --help'.\n"},
      // An output folder that is not there is named, before anything is read.
      {{"build", "-r", text, dir_.path("nowhere/x.quo"), dir_.path("nowhere/x.idx")}, 2,
       "veltis21-lib: " + dir_.path("nowhere/x.quo") + ": cannot be written: the folder " + dir_.path("nowhere") +
           " does not exist; nothing written\n"},
      {{"build", "--help"}, 0, "Usage: veltis21-lib build [OPTIONS] QUOTES.txt... OUT.quo OUT.idx\n"},
      {{"find", "-h"}, 0, "Usage: veltis21-lib find [OPTIONS] QUOTE INDEX TEXT\n"},
      {{"find", quo(), idx(), "-dash"}, 0, "entry 2\n-dash\n"},
      // After all three operands, options are options again.
      {{"find", quo(), idx(), "-dash", "--text"}, 0, "-dash\n%\n"},
      {{"find", quo(), idx(), "DASH", "-E", "--", "-x"}, 2, "too many arguments: find needs QUOTE INDEX TEXT\n"},
      {{"find", quo(), idx(), "one", "-z"}, 2, "unknown option for find: -z\n"},
      {{"show", quo(), idx(), " 1"}, 0, "entry 1\none\n"},
      {{"show", quo(), idx(), "1 "}, 2, "show needs an entry number N, not '1 '"},
      {{"show", quo(), idx(), "-5"}, 1, "idx: there is no entry -5; it holds 2\n"},
      {{"show", quo(), idx(), "100000"}, 1, "idx: there is no entry 100000; it holds 2\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = toolkit(c.words);
    std::string words;
    for (const std::string& w : c.words) words += w + " ";
    EXPECT_EQ(r.status, c.status) << words << "\n" << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.err), std::string::npos) << words << "\n" << r.out << r.err;
  }
}

TEST_F(Toolkit, UsageAndUnreadableFiles) {
  struct Case {
    std::vector<std::string> words;
    int status;
  } cases[] = {
      {{}, 2},
      {{"--help"}, 0},
      {{"--version"}, 0},
      {{"frobnicate"}, 2},
      {{"build", "only-one"}, 2},
      {{"build", "--bogus", "a", "b", "c"}, 2},
      {{"build", dir_.path("missing.txt"), quo(), idx()}, 2},
      {{"check", dir_.path("missing.quo"), idx()}, 2},
      {{"dump", dir_.path("missing.quo"), idx()}, 2},
      {{"build", dir_.write("q.txt", "q\n"), quo(), quo()}, 2},
  };
  for (const Case& c : cases) {
    ProcessResult r = toolkit(c.words);
    EXPECT_EQ(r.status, c.status) << (c.words.empty() ? "" : c.words[0]);
    if (c.status == 2) {
      EXPECT_NE(r.err.find("veltis21-lib: "), std::string::npos) << r.err;
    }
  }
  EXPECT_NE(toolkit({"--help"}).out.find("Exit status:"), std::string::npos);
}

}  // namespace

namespace {

TEST(HeaderNumbering, LargestNumberForALength) {
  const std::pair<int, int> cases[] = {{0, 16384}, {99, 16384}, {100, 9999}, {999, 9999},
                                       {1000, 999}, {9999, 999}, {10000, 99}, {32767, 99}};
  for (const auto& [length, largest] : cases) EXPECT_EQ(largest_number_for_length(length, 16384), largest) << length;
}

TEST(HeaderNumbering, FittingMovesAsLittleAsItCan) {
  std::vector<NumberingCandidate> short_then_long(120, {10});
  short_then_long.push_back({1000});   // must be 999 or less: fits where it is
  short_then_long.insert(short_then_long.begin() + 100, {20000});  // 101st: must move to 99
  Numbering n = number_quotations(short_then_long, true, 16384);
  EXPECT_EQ(n.stored, 122);
  EXPECT_EQ(n.moved, 1);
  EXPECT_EQ(n.number[100], 99);
  EXPECT_EQ(n.number[97], 98);
  EXPECT_EQ(n.number[98], 100);
  EXPECT_EQ(n.number[121], 122);

  Numbering plain = number_quotations(short_then_long, false, 16384);
  EXPECT_EQ(plain.number[100], -101);
  EXPECT_EQ(plain.number[101], 101);

  // Only 99 numbers can hold a length of five digits.
  Numbering crowded = number_quotations(std::vector<NumberingCandidate>(101, {12345}), true, 16384);
  EXPECT_EQ(crowded.stored, 99);
  EXPECT_EQ(crowded.number[98], 99);
  EXPECT_LT(crowded.number[99], 0);
  EXPECT_LT(crowded.number[100], 0);
}

}  // namespace
