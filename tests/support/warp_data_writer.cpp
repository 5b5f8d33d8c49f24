/*
 * Builds warp destination tables in binary and text form. WarpDataTbb joins the records and leaves
 * the count word and packing to WarpDataTbbRaw, which takes both arguments as given, so a test can
 * make them disagree.
 */
#include "tests/support/warp_data_writer.h"

#include "tests/support/byte_writer.h"
#include "tests/support/lz_writer.h"

std::vector<uint8_t> WarpPointBytes(const WarpPointEntry& e) {
  std::vector<uint8_t> out;
  // The cast keeps the bit pattern, so -1 is stored as 0xFFFF.
  PutLe16(out, static_cast<uint16_t>(e.mapX));
  PutLe16(out, static_cast<uint16_t>(e.mapY));
  PutLe16(out, e.unlocked);
  PutLe16(out, static_cast<uint16_t>(e.group));
  PutText(out, e.name, 64);
  PutText(out, e.path, 64);
  PutFloat(out, e.x);
  PutFloat(out, e.y);
  PutFloat(out, e.z);
  return out;
}

std::vector<uint8_t> WarpDataTbbRaw(uint32_t count, const std::vector<uint8_t>& unpacked) {
  std::vector<uint8_t> out;
  PutLe32(out, count);
  AppendBytes(out, LzPackBlock(unpacked));
  return out;
}

std::vector<uint8_t> WarpDataTbb(const std::vector<WarpPointEntry>& entries) {
  std::vector<uint8_t> records;
  for (const WarpPointEntry& e : entries) AppendBytes(records, WarpPointBytes(e));
  return WarpDataTbbRaw(static_cast<uint32_t>(entries.size()), records);
}

std::string WarpDataTblLine(const std::vector<std::string>& tokens) {
  std::string line;
  // Tokens are not quoted, so one containing a space reads as two.
  for (size_t i = 0; i < tokens.size(); ++i) line += (i == 0 ? "" : " ") + tokens[i];
  return line + "\r\n";
}
