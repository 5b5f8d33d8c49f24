// Writers of the warp destination tables, written from their formats.
//
// "text/warpdata.tbb" (language folder), little-endian: u32 record count,
// then one block in the engine's LZ format (u32 packed size, the stream)
// that unpacks to the 148-byte records: i16 map x, i16 map y, u16 unlocked,
// i16 group, name (64, zero-padded), arrangement path (64), f32 x, y, z.
//
// "text/warpdata.tbl" (language folder): one destination a line, nine
// tokens apart by spaces: index, name, world x, world z, arrangement path, arrival x, y, z,
// group.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WarpPointEntry {
  int16_t mapX = 0;
  int16_t mapY = 0;
  uint16_t unlocked = 0;
  int16_t group = 0;
  std::string name;
  std::string path;
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// One record's 148 bytes; names cut to their 64 bytes.
std::vector<uint8_t> WarpPointBytes(const WarpPointEntry& entry);
// The compiled file with the records and their count.
std::vector<uint8_t> WarpDataTbb(const std::vector<WarpPointEntry>& entries);
// Raw hook: any count word over any unpacked block.
std::vector<uint8_t> WarpDataTbbRaw(uint32_t count, const std::vector<uint8_t>& unpacked);
// One text line (CR LF ended) of the given tokens, as they stand.
std::string WarpDataTblLine(const std::vector<std::string>& tokens);
