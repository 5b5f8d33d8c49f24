// What the 2D list builders recorded into a command cue, read back from the
// cue's waiting commands and from the headless device's copies of the
// per-frame vertex buffers: each draw with the texture, shader sets and
// pixel constants in force when it was recorded, and its device vertices.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "graphics/cue/command_cue.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/shader.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/gpu/gpu.h"

// A device vertex of either builder; u and v stay 0 for untextured lists.
struct RecordedVertex {
  float u, v;  // fractions of the texture
  uint8_t r, g, b, a;
  float x, y, z;  // clip space
};

struct RecordedDraw {
  int32_t slot = -1;  // the texture at pixel register 0; -1 none bound
  bool texture_bound = false;  // its bind was recorded since the draw before
  uint8_t primitive = 0;
  uint32_t count = 0;  // indices
  uint32_t stride = 0;
  uint8_t wireframe = 0;
  platform::gpu::Buffer* index_buffer = nullptr;
  platform::gpu::Buffer* vertex_buffer = nullptr;
  std::vector<uint8_t> bytes;  // the vertex buffer as the device holds it
  std::vector<RecordedVertex> vertices;
  // Recorded since the draw before: shader-set binds per stage code (-2
  // none) and the words of the last constant upload per stage code.
  int32_t set[8] = {-2, -2, -2, -2, -2, -2, -2, -2};
  std::vector<std::vector<float>> constants[8];
};

// Commands waiting in the cue from `from` (its read index for -1) up to its
// write index.
inline std::vector<::CueCommand> WaitingCommands(const GraphicSystem& gs, int cue = 0, int32_t from = -1) {
  const CommandCue& c = gs.cues.cue[cue];
  std::vector<::CueCommand> out;
  for (int32_t i = from < 0 ? c.read : from; i != c.write; i = (i + 1) % kCueCommands) out.push_back(c.commands[i]);
  return out;
}

inline std::vector<RecordedDraw> RecordedDraws(const GraphicSystem& gs, const CTexMgr& tex, int cue = 0,
                                               int32_t from = -1) {
  std::vector<RecordedDraw> draws;
  RecordedDraw next;
  int32_t bound = -1;
  for (const ::CueCommand& command : WaitingCommands(gs, cue, from)) {
    if (command.payload == nullptr) continue;
    switch (command.code) {
      case kCueTextureBind: {
        const auto& bind = *static_cast<const CueTextureBind*>(command.payload);
        if (bind.stage != kStagePixel || bind.reg != 0) break;
        bound = -1;
        next.texture_bound = true;
        for (int32_t slot = 0; slot < kTexSlots; ++slot)
          if (tex.records_[slot].view != nullptr && tex.records_[slot].view == bind.view) bound = slot;
        break;
      }
      case kCueShaderBind: {
        const auto& bind = *static_cast<const CueShaderBind*>(command.payload);
        if (bind.stage < 8) next.set[bind.stage] = bind.index;
        break;
      }
      case kCueConstants: {
        const auto& upload = *static_cast<const CueConstants*>(command.payload);
        if (upload.stage >= 8) break;
        std::vector<float> words(upload.count);
        std::memcpy(words.data(), upload.words, words.size() * 4);
        next.constants[upload.stage].push_back(words);
        break;
      }
      case kCueDraw: {
        const auto& draw = *static_cast<const CueDraw*>(command.payload);
        next.slot = bound;
        next.primitive = draw.primitive;
        next.count = draw.index_count;
        next.stride = draw.stride;
        next.wireframe = draw.wireframe;
        next.index_buffer = draw.index_buffer;
        next.vertex_buffer = draw.vertex_buffer;
        // A buffer released after the draw ran (a model released by the
        // frame's update) has no contents left to read.
        if (platform::gpu::headless::IsLive(draw.vertex_buffer))
          next.bytes = platform::gpu::headless::Contents(draw.vertex_buffer);
        for (size_t at = 0; draw.stride >= 16 && at + draw.stride <= next.bytes.size(); at += draw.stride) {
          RecordedVertex v{};
          const uint8_t* p = next.bytes.data() + at;
          if (draw.stride == 24) {
            std::memcpy(&v.u, p, 4);
            std::memcpy(&v.v, p + 4, 4);
            p += 8;
          }
          v.r = p[0], v.g = p[1], v.b = p[2], v.a = p[3];
          std::memcpy(&v.x, p + 4, 4);
          std::memcpy(&v.y, p + 8, 4);
          std::memcpy(&v.z, p + 12, 4);
          next.vertices.push_back(v);
        }
        draws.push_back(next);
        next = RecordedDraw{};
        break;
      }
      default:
        break;
    }
  }
  return draws;
}

// The draws of a texture recorded into the cue from `from`, each with
// whether it lies in a pass that opens (render state 24 or 25) and ends (29
// or 26) among those commands: a draw outside such a pass reaches no target
// in its frame.
inline std::vector<bool> DrawsInClosedPasses(const GraphicSystem& gs, const CTexMgr& tex, int32_t slot, int cue,
                                             int32_t from) {
  std::vector<bool> inside;
  std::vector<size_t> open_draws;
  bool open = false;
  int32_t bound = -1;
  for (const ::CueCommand& command : WaitingCommands(gs, cue, from)) {
    if (command.payload == nullptr) continue;
    if (command.code == kCueRenderState) {
      const int32_t state = static_cast<const CueRenderState*>(command.payload)->state;
      if (state == 24 || state == 25) {
        open = true;
        open_draws.clear();
      } else if (state == 29 || state == 26) {
        if (open)
          for (size_t at : open_draws) inside[at] = true;
        open = false;
        open_draws.clear();
      }
    } else if (command.code == kCueTextureBind) {
      const auto& bind = *static_cast<const CueTextureBind*>(command.payload);
      if (bind.stage != kStagePixel || bind.reg != 0) continue;
      bound = -1;
      for (int32_t s = 0; s < kTexSlots; ++s)
        if (tex.records_[s].view != nullptr && tex.records_[s].view == bind.view) bound = s;
    } else if (command.code == kCueDraw && bound == slot && slot >= 0) {
      if (open) open_draws.push_back(inside.size());
      inside.push_back(false);
    }
  }
  return inside;
}

// Draws read back from a cue with the words the vertex stage's registers
// hold at each, whether uploaded loose or through a bound constant buffer.
// Buffer contents and register binds carry over from one Read to the next,
// as the device keeps them from frame to frame, so that a draw whose
// constants were cached (neither updated nor bound again) still shows them.
class VertexConstantReader {
public:
  static constexpr uint32_t kRegisters = 16;
  struct Draw {
    platform::gpu::Buffer* vertex_buffer = nullptr;
    std::vector<float> reg[kRegisters];
  };

  // The draws recorded from `from` (the read index for -1) to the write index.
  std::vector<Draw> Read(const GraphicSystem& gs, int cue, int32_t from) {
    std::vector<Draw> draws;
    for (const ::CueCommand& command : WaitingCommands(gs, cue, from)) {
      if (command.payload == nullptr) continue;
      switch (command.code) {
        case kCueBufferUpdate: {
          const auto& update = *static_cast<const CueBufferUpdate*>(command.payload);
          const auto* words = static_cast<const float*>(update.data);
          contents_[update.buffer].assign(words, words + update.bytes / 4);
          break;
        }
        case kCueConstantBind: {
          const auto& bind = *static_cast<const CueConstantBind*>(command.payload);
          if (bind.stage == kStageVertex && bind.reg < kRegisters) regs_[bind.reg] = {bind.buffer, {}};
          break;
        }
        case kCueConstants: {
          const auto& upload = *static_cast<const CueConstants*>(command.payload);
          const auto* words = static_cast<const float*>(upload.words);
          if (upload.stage == kStageVertex && upload.reg < kRegisters)
            regs_[upload.reg] = {nullptr, std::vector<float>(words, words + upload.count)};
          break;
        }
        case kCueDraw: {
          Draw draw;
          draw.vertex_buffer = static_cast<const CueDraw*>(command.payload)->vertex_buffer;
          for (uint32_t r = 0; r < kRegisters; ++r)
            draw.reg[r] = regs_[r].buffer != nullptr ? contents_[regs_[r].buffer] : regs_[r].loose;
          draws.push_back(std::move(draw));
          break;
        }
        default:
          break;
      }
    }
    return draws;
  }

private:
  struct Register {
    platform::gpu::Buffer* buffer = nullptr;  // null: the loose words
    std::vector<float> loose;
  };
  std::map<platform::gpu::Buffer*, std::vector<float>> contents_;
  Register regs_[kRegisters];
};
