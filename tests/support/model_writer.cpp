#include "tests/support/model_writer.h"

#include <cstring>

namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> WriteMotionController(const MotionControllerSpec& spec) {
  std::vector<uint8_t> out(kMotionControllerBlockBytes, 0);
  Put32(out, 0, spec.sizeWord.value_or(static_cast<uint32_t>(out.size())));
  out[8] = spec.flags;
  Put32(out, kControllerQueueLengthAt, static_cast<uint32_t>(spec.queueLength.value_or(static_cast<int32_t>(spec.queue.size()))));
  for (size_t i = 0; i < spec.queue.size() && i < 127; ++i) Put32(out, kControllerQueueAt + 4 * i, static_cast<uint32_t>(spec.queue[i]));
  Put32(out, kControllerBaseFrameAt, static_cast<uint32_t>(spec.baseFrame));
  Put32(out, 528, static_cast<uint32_t>(spec.clipCount.value_or(static_cast<int32_t>(spec.clips.size()))));
  for (size_t c = 0; c < spec.clips.size() && c < 64; ++c) {
    const MotionClipSpec& clip = spec.clips[c];
    std::memcpy(&out[532 + 32 * c], clip.name.data(), clip.name.size() < 32 ? clip.name.size() : 32);
    Put32(out, 2580 + 4 * c, static_cast<uint32_t>(clip.start));
    Put32(out, 2836 + 4 * c, static_cast<uint32_t>(clip.end));
    Put32(out, 3092 + 4 * c, clip.flags);
  }
  return out;
}
