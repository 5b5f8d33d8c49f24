// Writers of the map's entry-point (".ent") and event-box (".evb") files:
// records built field by field, packed with the LZ writer, with hooks that
// break the count, the packed size, the magic, the version or the length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct EntrySpec {
  std::string name;
  uint32_t enabled = 1;
  float centre[3] = {};
  float halfX = 1.0f, halfY = 1.0f, height = 2.0f, angle = 0.0f;
  std::string targetMap = {};
  int32_t targetEntry = -1;
};

struct EventBoxSpec {
  std::string name;   // bytes written as given (up to the field's size)
  std::string label;
  int32_t kind = 0;
  uint32_t enabled = 1;
  int32_t shape = 0;  // 0 box, 1 cylinder
  uint32_t entered = 0;
  float centre[3] = {};
  float sizeX = 1.0f;  // half extent x, or the radius as the file holds it
  float sizeY = 1.0f, height = 2.0f, angle = 0.0f;
};

// Raw hooks: each, when set, replaces what the writer would put there.
struct TriggerFileHooks {
  std::optional<uint32_t> count;
  std::optional<uint32_t> packedSize;
  std::optional<std::string> magic;    // the 12 bytes of the current form
  std::optional<uint32_t> version;     // the current form's version word
  std::optional<size_t> truncateTo;    // the file cut to this many bytes
  std::vector<uint8_t> extraRecordBytes;  // appended to the records before packing
};

// One 84-byte record, and the 108- and 92-byte event-box records.
std::vector<uint8_t> EntryRecord(const EntrySpec& e);
std::vector<uint8_t> EventBoxRecordBytes(const EventBoxSpec& b);
std::vector<uint8_t> OldEventBoxRecordBytes(const EventBoxSpec& b);

// u32 count, u32 packed size, the packed records.
std::vector<uint8_t> EntFile(const std::vector<EntrySpec>& entries, const TriggerFileHooks& hooks = {});
// "MISCEVENTBOX", version 2000, count, packed size, the packed 108-byte records.
std::vector<uint8_t> EvbFile(const std::vector<EventBoxSpec>& boxes, const TriggerFileHooks& hooks = {});
// The older form: count, packed size, the packed 92-byte records.
std::vector<uint8_t> OldEvbFile(const std::vector<EventBoxSpec>& boxes, const TriggerFileHooks& hooks = {});
