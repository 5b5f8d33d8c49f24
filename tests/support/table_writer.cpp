/*
 * Lays out compiled tables, CSV text and text databases from rows given by a test. Both binary
 * formats keep texts in a separate area and refer to them by offset from its start. MakeTbb fills
 * an image that Bytes then serializes as it stands, while DbinWriter collects rows and computes
 * the whole layout in Build. MakeTextDbin is a fixed two-column use of that writer.
 */
#include "tests/support/table_writer.h"

#include <algorithm>
#include <stdexcept>

#include "platform/codepage.h"

namespace {

constexpr uint32_t kFooterBytes = 64;
constexpr uint32_t kColumnBytes = 16;
constexpr uint32_t kRowsAt = 16;

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> TbbImage::Bytes() const {
  std::vector<uint8_t> out;
  Put32(out, columns);
  Put32(out, rows);
  // The size comes from the text itself, but columns, rows and offsets are written unchecked, so
  // an altered image keeps its mismatch.
  Put32(out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  for (uint32_t offset : offsets) Put32(out, offset);
  return out;
}

TbbImage MakeTbb(const TableRows& rows) {
  TbbImage image;
  // The widest row sets the column count for the whole table.
  for (const auto& row : rows) image.columns = std::max(image.columns, static_cast<uint32_t>(row.size()));
  image.rows = static_cast<uint32_t>(rows.size());
  std::vector<uint32_t> at;
  for (const auto& row : rows) {
    for (const std::string& cell : row) {
      at.push_back(static_cast<uint32_t>(image.text.size()));
      image.text += cell;
      image.text += '\0';
    }
  }
  // Rows {"a", "b"} and {"c"} give texts at 0, 2 and 4 and this shared empty text at 6, so the
  // offsets are 0, 2, 4, 6.
  const auto empty = static_cast<uint32_t>(image.text.size());
  image.text += '\0';
  size_t next = 0;
  for (const auto& row : rows) {
    // Advances only for cells that exist, which keeps it in step with the order the texts were
    // stored in.
    for (uint32_t c = 0; c < image.columns; ++c) image.offsets.push_back(c < row.size() ? at[next++] : empty);
  }
  return image;
}

std::string MakeCsv(const TableRows& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      const std::string& cell = row[c];
      if (cell.find('"') != std::string::npos) throw std::invalid_argument("MakeCsv: a quote in a cell");
      const bool quoted = cell.empty() || cell.find_first_of(",\r\n") != std::string::npos;
      if (c != 0) out += ',';
      out += quoted ? '"' + cell + '"' : cell;
    }
    out += "\r\n";
  }
  return out;
}

std::string Sjis(const std::string& utf8) {
  // Zero-filled with room for two bytes per input byte and a terminator; the resize below cuts it
  // at the first NUL.
  std::string out(utf8.size() * 2 + 1, '\0');
  if (!platform::ConvertUtf8ToAnsi(out.data(), out.size(), utf8.c_str())) throw std::runtime_error("Sjis");
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

void PutNumber(std::vector<uint8_t>& bytes, size_t at, uint64_t value, uint32_t width, bool big_endian) {
  for (uint32_t i = 0; i < width; ++i) {
    // Byte i counts from the lowest, so big-endian order fills the field from its end. Widths
    // above 8 get zeros, as shifting a 64-bit value by 64 or more is undefined. An offset outside
    // the vector throws std::out_of_range.
    bytes.at(at + (big_endian ? width - 1 - i : i)) = static_cast<uint8_t>(i < 8 ? value >> (8 * i) : 0);
  }
}

std::vector<uint8_t> DbinWriter::Build(bool big_endian) const {
  bool strings = false;
  for (const DbinColumn& c : columns_) strings = strings || c.type == 5;
  // Two rows of 8 bytes put the column table at 32, and two columns then put the string area at
  // 64.
  const uint32_t column_table = kRowsAt + row_size_ * static_cast<uint32_t>(rows_.size());
  const uint32_t string_area = column_table + kColumnBytes * static_cast<uint32_t>(columns_.size());

  std::vector<uint8_t> out(string_area, 0);
  std::string area;
  for (size_t r = 0; r < rows_.size(); ++r) {
    // Cells missing from a short row stay zero, and cells beyond the last column are ignored.
    for (size_t c = 0; c < columns_.size() && c < rows_[r].size(); ++c) {
      const DbinColumn& column = columns_[c];
      const DbinCell& cell = rows_[r][c];
      uint64_t value = cell.number;
      // The cell decides whether a text is stored, not the column's type. A text's value is its
      // offset in the string area, and none is all ones, since 0 is the first text's offset.
      if (cell.is_text) {
        value = cell.none ? 0xFFFFFFFFu : area.size();
        if (!cell.none) area += cell.text + '\0';
      }
      // Column offset plus width must fit the row size, or the value runs into the bytes after the
      // row.
      PutNumber(out, kRowsAt + r * row_size_ + column.offset, value, column.width, big_endian);
    }
  }
  for (size_t c = 0; c < columns_.size(); ++c) {
    const size_t entry = column_table + c * kColumnBytes;
    out[entry] = columns_[c].type;
    PutNumber(out, entry + 4, columns_[c].offset, 4, big_endian);
  }
  out.insert(out.end(), area.begin(), area.end());

  const size_t footer = out.size();
  out.resize(footer + kFooterBytes, 0);
  // A type shorter than three characters throws here.
  for (size_t i = 0; i < 3; ++i) out[footer + i] = static_cast<uint8_t>(type_.at(i));
  out[footer + 3] = big_endian ? 'B' : 'L';
  PutNumber(out, footer + 6, strings ? 1 : 0, 2, big_endian);
  PutNumber(out, footer + 8, wide_width, 2, big_endian);
  PutNumber(out, footer + 12, type0_width, 2, big_endian);
  PutNumber(out, footer + 16, kRowsAt, 4, big_endian);
  PutNumber(out, footer + 20, rows_.size(), 4, big_endian);
  PutNumber(out, footer + 24, row_size_, 4, big_endian);
  PutNumber(out, footer + 28, column_table, 4, big_endian);
  PutNumber(out, footer + 32, columns_.size(), 4, big_endian);
  PutNumber(out, footer + 36, string_area, 4, big_endian);
  return out;
}

std::vector<uint8_t> MakeTextDbin(const std::vector<const char*>& texts, bool big_endian) {
  // The id is at byte 0 and the text offset at byte 4 of each 8-byte row. Texts {"a", null} give
  // rows {0, 0} and {1, 0xFFFFFFFF}.
  DbinWriter writer("STR", 8, {{3, 0, 4}, {5, 4, 4}});
  for (size_t n = 0; n < texts.size(); ++n) writer.AddRow({static_cast<uint64_t>(n), texts[n]});
  return writer.Build(big_endian);
}
