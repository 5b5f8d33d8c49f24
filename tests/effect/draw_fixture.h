// Live effects on a started graphics system with cue 0 open for drawing, as
// the game's draw passes find it. Definitions load from effect files in
// memory; each gets a texture of its own. What drawing recorded reads back
// per draw: the render states since the draw before, the matrices and
// colours of the polygon constants, the fog flag and the vertices.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "effect/efx_draw.h"
#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "effect/efx_trail.h"
#include "effect/efx_update.h"
#include "graphics/texture/draw_2d.h"
#include "platform/file.h"
#include "shell/display.h"
#include "tests/support/efx_writer.h"
#include "tests/support/model_draw_fixture.h"
#include "tests/support/recorded_draws.h"
#include "tests/support/render_state_log.h"

// A draw with the vertices it was given.
struct EfxSeenDraw : SeenDraw {
  int32_t slot = -1;
  std::vector<RecordedVertex> vertices;
};

class EfxDrawTest : public ModelDrawTest {
protected:
  static constexpr char kFolder[] = "/kestrova-efx-draw";

  void SetUp() override {
    ModelDrawTest::SetUp();
    FileSystemInit();
    SetScreenWidth(960);
    SetScreenHeight(540);
    EfxInit(lib.get(), gs.get(), 0);
    Mark();
    at_start_ = gs->cues.cue[0].write;
    log_.Attach(*gs);
  }

  void TearDown() override {
    log_.Detach();
    EfxShutdown(lib.get());
    for (const std::string& path : mounted_) platform::UnmountMemoryFile(path.c_str());
    FileSystemExit();
    ModelDrawTest::TearDown();
  }

  // Loads the definitions as one effect file; each gets its own texture.
  void Define(const std::vector<std::pair<int32_t, EfxBaseSpec>>& defs) {
    std::vector<ByteVector> bodies;
    for (const auto& [id, base] : defs) bodies.push_back(EfxDefWriter(id).Base(base).Bytes());
    const std::string path = std::string(kFolder) + "/efx/draw" + std::to_string(files_.size()) + ".ite";
    files_.push_back(EfxFileOf(bodies));
    platform::MountMemoryFile(path.c_str(), files_.back().data(), files_.back().size());
    mounted_.push_back(path);
    ASSERT_EQ(EfxLoadFile(lib.get(), path.c_str()), 1);
    for (const auto& [id, base] : defs) {
      EfxDef* def = EfxFindDef(lib.get(), id);
      ASSERT_NE(def, nullptr);
      def->textureSlot = static_cast<int16_t>(tex->Create(("efx" + std::to_string(id)).c_str(), 32, 32, nullptr,
                                                          nullptr, 0, 0));
    }
  }

  int32_t Create(int32_t id, Vec4 at = {}) {
    return EfxCreate(lib.get(), id, &at, nullptr, nullptr, nullptr, 0.0f, nullptr, 0, -1, 0, nullptr, nullptr, -1,
                     1.0f);
  }
  EfxObject& Obj(int32_t slot) { return *lib->slots[slot].object; }
  EfxDef& DefOf(int32_t slot) { return *lib->slots[slot].def; }

  int32_t Draw(int32_t list, int32_t pass = 0) { return EfxDraw(lib.get(), list, &view, &projection, pass); }

  // Draws recorded since the last read.
  std::vector<EfxSeenDraw> Seen() {
    const std::vector<RecordedDraw> recorded = RecordedDraws(*gs, *tex, 0, at_start_);
    const std::vector<SeenDraw> seen = Draws();
    std::vector<EfxSeenDraw> out;
    for (size_t i = 0; i < seen.size() && i < recorded.size(); ++i) {
      EfxSeenDraw draw;
      static_cast<SeenDraw&>(draw) = seen[i];
      draw.slot = recorded[i].slot;
      const RecordedDraw& r = recorded[i];
      draw.vertices.assign(r.vertices.begin(), r.vertices.begin() + std::min<size_t>(r.count, r.vertices.size()));
      out.push_back(draw);
    }
    at_start_ = gs->cues.cue[0].write;
    return out;
  }

  // The value a state was last recorded with among the list, or -99.
  static int32_t Last(const std::vector<CueRenderState>& states, int32_t state, bool second = false) {
    int32_t value = -99;
    for (const CueRenderState& s : states)
      if (s.state == state) value = second ? s.value2 : s.value1;
    return value;
  }

  // The states sent, as (state, value 1, value 2), whether or not the
  // graphics layer recorded them.
  RenderStateLog log_;
  std::vector<CueRenderState>& sent = log_.sent;

  std::unique_ptr<EfxLibrary> lib = std::make_unique<EfxLibrary>();
  Mat44 view = Mat44{}.SetIdentity();
  Mat44 projection = Mat44{}.SetIdentity();

private:
  std::list<ByteVector> files_;
  std::vector<std::string> mounted_;
  int32_t at_start_ = 0;
};
