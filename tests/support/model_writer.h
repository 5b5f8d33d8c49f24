// Builders for the model system's stored data, written from its formats.
//
// WriteMotionController: the MotionController plug-in block (3348 bytes,
// little-endian): u32 size at 0; flags byte at 8; i32 queue length at 12;
// 127 i32 clip indices at 16; i32 base frame at 524; i32 clip count at 528;
// 64 names of 32 bytes at 532; 64 i32 first frames at 2580; 64 i32 end
// frames at 2836; 64 u32 clip flags at 3092 (0x1 backwards, 0x2 hold the
// last frame).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct MotionClipSpec {
  std::string name;
  int32_t start = 0;
  int32_t end = 0;
  uint32_t flags = 0;
};

struct MotionControllerSpec {
  uint8_t flags = 0x1;  // the queue maps the time
  std::vector<MotionClipSpec> clips;
  std::vector<int32_t> queue;
  int32_t baseFrame = 0;
  // Raw overrides, for damaged blocks: the stored counts and size word.
  std::optional<int32_t> queueLength;
  std::optional<int32_t> clipCount;
  std::optional<uint32_t> sizeWord;
};

constexpr size_t kMotionControllerBlockBytes = 3348;
constexpr size_t kControllerQueueLengthAt = 12;
constexpr size_t kControllerQueueAt = 16;
constexpr size_t kControllerBaseFrameAt = 524;

std::vector<uint8_t> WriteMotionController(const MotionControllerSpec& spec);
