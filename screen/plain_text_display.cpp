#include "screen/plain_text_display.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>

#include "base/code_page_437.h"

namespace {

// Byte 0 shows as a space, so it is trimmed like one.
bool blank(uint8_t glyph) { return glyph == ' ' || glyph == 0; }

constexpr size_t kCellBytes = size_t{PlainTextDisplay::kRows} * PlainTextDisplay::kMaxColumns;

}  // namespace

PlainTextDisplay::PlainTextDisplay(OutputBuffer& out, int columns, TerminalCharset charset)
    : out_(out), columns_(std::clamp(columns, 1, kMaxColumns)), glyphs_(code_page_437_forms(charset)) {}

PlainTextDisplay::~PlainTextDisplay() {
  if (mapped_) munmap(cells_, kCellBytes);
}

uint8_t* PlainTextDisplay::row(int number) {
  if (number < 1 || number > kRows) return spare_row_;
  if (number > kOwnRows && !mapped_) {
    void* mapped = mmap(nullptr, kCellBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return spare_row_;
    cells_ = static_cast<uint8_t*>(std::memcpy(mapped, own_cells_, sizeof own_cells_));
    mapped_ = true;
  }
  rows_used_ = std::max(rows_used_, static_cast<size_t>(number));
  return cells_ + static_cast<size_t>(number - 1) * kMaxColumns;
}

void PlainTextDisplay::clear_rows() {
  std::memset(cells_, 0, rows_used_ * kMaxColumns);
  rows_used_ = 0;
}

TextAttribute PlainTextDisplay::attribute_at(CellPosition) const { return kDisplayOwnColours; }

void PlainTextDisplay::put_glyphs(CellPosition position, std::string_view glyphs, TextAttribute) {
  std::memcpy(row(position.row) + (position.column - 1), glyphs.data(), glyphs.size());
}

void PlainTextDisplay::clear_row_from(CellPosition position, TextAttribute) {
  uint8_t* r = row(position.row);
  std::memset(r + (position.column - 1), ' ', static_cast<size_t>(columns_ - (position.column - 1)));
}

void PlainTextDisplay::clear_all(TextAttribute) { clear_rows(); }

void PlainTextDisplay::scroll_up(TextAttribute) {
  if (rows_used_ == 0) return;
  std::memmove(cells_, cells_ + kMaxColumns, (rows_used_ - 1) * kMaxColumns);
  std::memset(cells_ + (rows_used_ - 1) * kMaxColumns, 0, kMaxColumns);
  --rows_used_;
}

void PlainTextDisplay::flush() {
  const size_t last = std::max(rows_used_, static_cast<size_t>(cursor_.row));
  for (size_t r = 0; r < last; ++r) {
    if (r > 0) out_.append('\n');
    if (r >= rows_used_) continue;
    const uint8_t* cells = cells_ + r * kMaxColumns;
    size_t end = static_cast<size_t>(columns_);
    while (end > 0 && blank(cells[end - 1])) --end;
    for (size_t c = 0; c < end;) {
      // Printable ASCII is its own UTF-8: a run of it goes out at once.
      size_t plain = c;
      while (plain < end && cells[plain] >= 0x20 && cells[plain] < 0x7F) ++plain;
      if (plain > c) {
        out_.append({reinterpret_cast<const char*>(cells) + c, plain - c});
        c = plain;
      } else {
        out_.append(glyphs_[cells[c++]].view());
      }
    }
  }
  clear_rows();
  cursor_ = {1, 1};
}
