// Motion controllers: a plug-in block of any bytes in slots 6 and 7 of a
// node, driven by a list of calls to PlayModelMotion, QueueMotionClip,
// ClearMotionQueue and MapMotionTime with the input's clip names, frames,
// positions and times. The block lies in a room whose end is poisoned, so
// any read or write past it is caught.
//
// Input: the block, the clip names (one a line) and the calls (9 bytes
// each: an operation byte, a 32-bit integer, a 32-bit float), as parts.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/sys/byte_order.h"
#include "fuzz/harness.h"
#include "model/model_node.h"
#include "model/motion_clip.h"
#include "tests/support/model_writer.h"

namespace {

constexpr size_t kCallBytes = 9;
constexpr size_t kMaxCalls = 512;

std::vector<uint8_t> Call(uint8_t op, int32_t value, float time) {
  std::vector<uint8_t> out(kCallBytes);
  out[0] = op;
  StoreLe32(&out[1], static_cast<uint32_t>(value));
  uint32_t bits;
  std::memcpy(&bits, &time, 4);
  StoreLe32(&out[5], bits);
  return out;
}

std::string Calls(std::initializer_list<std::vector<uint8_t>> calls) {
  std::string out;
  for (const std::vector<uint8_t>& c : calls) out.append(c.begin(), c.end());
  return out;
}

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  MotionControllerSpec door;
  door.clips = {{"close", 40, 50, 0}, {"open", 0, 30, 0}, {"open_keep", 30, 40, 0x2}, {"swing", 60, 50, 0x1}};
  door.queue = {1, 2};
  door.baseFrame = 100;
  const std::string calls = Calls({Call(0, 100, 0), Call(4, 1, 0), Call(2, 0, 135.5f), Call(1, -1, 0),
                                   Call(6, 0, -3.0f), Call(3, 0, 0), Call(10, 2, 1e9f), Call(9, 5, 0)});
  seeds.Add(FuzzJoin({AsText(WriteMotionController(door)), "open\nopen_keep\nclose\nswing\nmissing", calls}));
  MotionControllerSpec backwards = door;
  backwards.flags = 0x3;
  backwards.queue = {3, 3, 0};
  seeds.Add(FuzzJoin({AsText(WriteMotionController(backwards)), "swing\nclose", calls}));
  std::vector<uint8_t> short_block = WriteMotionController(door);
  short_block.resize(600);
  seeds.Add(FuzzJoin({AsText(short_block), "open", calls}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = FuzzParts(data, size, 3);
  const std::string_view bytes = parts[0];
  const FuzzRoom room(static_cast<uint32_t>(std::clamp<size_t>(bytes.size(), 4, FuzzRoom::kMaxBytes)));
  std::memset(room.Data(), 0, room.Size());
  std::memcpy(room.Data(), bytes.data(), std::min<size_t>(bytes.size(), room.Size()));
  // The model reader allocates a block of the size its first word gives;
  // a word beyond the room would be a block the reader never makes.
  StoreLe32(room.Data(), std::min(LoadLe32(room.Data()), room.Size()));

  std::vector<std::string> names = FuzzLines(parts[1]);
  if (names.empty()) names.emplace_back("open");

  ModelNode node;
  std::memset(static_cast<void*>(&node), 0, sizeof(node));
  InitModelNode(&node);
  node.m_plugtag[6] = node.m_plugtag[7] = kMotionControllerTag;
  node.m_plugdata[6] = node.m_plugdata[7] = room.Data();

  const std::string_view calls = parts[2];
  for (size_t at = 0, n = 0; at + kCallBytes <= calls.size() && n < kMaxCalls; at += kCallBytes, ++n) {
    const auto* call = reinterpret_cast<const uint8_t*>(calls.data() + at);
    const uint8_t op = call[0];
    const auto value = static_cast<int32_t>(LoadLe32(call + 1));
    float time;
    const uint32_t bits = LoadLe32(call + 5);
    std::memcpy(&time, &bits, 4);
    const char* name = names[(op >> 4) % names.size()].c_str();
    switch (op & 3) {
      case 0: PlayModelMotion(&node, name, value, (op >> 2) & 3 ? -1 : 0); break;
      case 1: QueueMotionClip(room.Data(), value, name, value); break;
      case 2: {
        int queue_index = -1;
        int clip = -1;
        MapMotionTime(room.Data(), time, &queue_index, &clip, (op & 8) != 0);
        if (queue_index >= 0) {
          FuzzCheck(IsMotionController(room.Data()), "a block that is no controller mapped a clip");
          FuzzCheck(queue_index < static_cast<int32_t>(LoadLe32(room.Data() + 12)), "queue index past the queue");
          FuzzCheck(clip >= 0 && clip < static_cast<int32_t>(LoadLe32(room.Data() + 528)), "clip past the clips");
        }
        break;
      }
      default: ClearMotionQueue(room.Data()); break;
    }
  }
}
