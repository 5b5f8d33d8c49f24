// Drawing a 64-part skinned mesh in eight materials with DrawMesh, against
// recording the very commands it records straight into the cue, as a
// hand-written draw loop would.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/graphics_bench.h"
#include "graphics/device/mesh_hooks.h"
#include "graphics/device/mesh_obj.h"
#include "tests/support/mesh_builder.h"

namespace {

// With 64 parts and 8 materials, eight consecutive parts share a material.
constexpr int kParts = 64;
constexpr int kMaterials = 8;
constexpr int kBones = 32;
// Draws recorded per frame: a cue holds 48,000 commands.
constexpr int kDrawsPerFrame = 100;
// The constructor passes this index to SetMeshData and Draw passes it to DrawMesh; the two must
// agree with the shader set filled in by the constructor.
constexpr int32_t kSkinnedListIndex = 0;  // set 9

// A started graphics system with the skinned mesh set up.
class MeshScene {
public:
  MeshScene() {
    if (!graphics_.started()) return;
    GraphicSystem& gs = graphics_.gs();
    ShaderSetRecord& set = gs.shader_sets[9];
    set.vertex = 1;
    set.pixel = 2;
    set.hull = set.domain = set.geometry = -1;
    std::vector<MeshPackSpec> specs;
    for (int i = 0; i < kParts; ++i) {
      MeshPackSpec spec;
      // The third bone index runs from 0 to 7, so all four stay inside the eight-entry palette
      // given to the part below.
      for (int v = 0; v < 24; ++v)
        spec.vertices.push_back({.pos = {float(v), float(i), 0.0f}, .bones = {1, 2, uint8_t(v % 8), 0}});
      // 36 indices over 24 vertices make 12 triangles, the last four reusing vertices 0 to 11.
      for (uint32_t k = 0; k < 36; ++k) spec.indices.push_back(k % 24);
      // The multiplication must come before the integer division, as kMaterials / kParts alone is
      // 0. Part 13 gives 13 * 8 / 64 = material 1.
      spec.material = static_cast<int16_t>(i * kMaterials / kParts);
      // The first two entries shift with the part, so neighbouring parts have different palettes,
      // and the pattern repeats after 16 parts. The highest bone is 17 (part 15), well below
      // kBones.
      spec.palette = {1 + i % 16, 2 + i % 16, 3, 4, 5, 6, 7, 8};
      specs.push_back(spec);
    }
    MeshDataBuilder data(specs);
    std::vector<ModelMaterial> materials;
    // Neighbouring materials differ in both blend and strictAlpha, so moving to the next material
    // is a real change of state.
    for (int m = 0; m < kMaterials; ++m)
      materials.push_back(MakeMaterial({.blend = static_cast<uint32_t>(m % 3), .strictAlpha = uint32_t(m % 2)}));
    std::memset(static_cast<void*>(&mesh_), 0, sizeof(mesh_));
    mesh_.InitCpMCObj();
    mesh_.SetMeshData(data.Packs(), data.Indices(), kParts, materials.data(), 1, kSkinnedListIndex, 0, kBones,
                      kMaterials);
    Mat44 bones[kBones];
    for (int b = 0; b < kBones; ++b) bones[b].SetIdentity().m[12] = float(b);
    mesh_.CopyBoneMatrices(bones, kBones);
    world_.SetIdentity();
  }
  ~MeshScene() { mesh_.ReleaseCpMCObj(); }

  bool ok() const { return graphics_.started() && mesh_.setUp == 1; }
  GraphicSystem& gs() { return graphics_.gs(); }

  void Draw() {
    mesh_.DrawMesh(&world_, &world_, &world_, kSkinnedListIndex, 0, 0, nullptr, nullptr, nullptr, -1, -1, 0, 0);
  }

  void BeginFrame() { graphics_.BeginFrame(); }
  void EndFrame() { graphics_.EndFrame(); }

private:
  // Declared before the mesh so that it is constructed first and destroyed last; the mesh is
  // released while the graphics system still exists.
  Graphics graphics_;
  CpMCObj mesh_;
  Mat44 world_;
};

// One recorded command with what its payload held.
struct Captured {
  // Owns copies of everything it needs. A constants payload holds a pointer to its words, not the
  // words themselves, so these are copied separately.
  uint32_t code;
  uint32_t size;
  std::vector<uint8_t> payload;
  std::vector<float> words;  // constants (code 4)
  CueConstants constants;
};

std::vector<Captured> Capture(MeshScene& scene) {
  GraphicSystem& gs = scene.gs();
  scene.BeginFrame();
  const CommandCue& cue = gs.cues.cue[0];
  // Read after BeginFrame, so commands recorded by the start of the frame are left out and the
  // capture holds exactly one draw.
  const int32_t start = cue.write;
  scene.Draw();
  std::vector<Captured> out;
  // The cue is a ring, hence the modulo and the test for inequality: with 48,000 commands, a start
  // of 47,990 and a write position of 10 yield 20 commands.
  for (int32_t i = start; i != cue.write; i = (i + 1) % kCueCommands) {
    const ::CueCommand& c = cue.commands[i];
    Captured k{c.code, c.size, {}, {}, {}};
    const auto* bytes = static_cast<const uint8_t*>(c.payload);
    k.payload.assign(bytes, bytes + c.size);
    if (c.code == kCueConstants) {
      std::memcpy(&k.constants, c.payload, sizeof(k.constants));
      const auto* words = static_cast<const float*>(k.constants.words);
      k.words.assign(words, words + k.constants.count);
    }
    out.push_back(std::move(k));
  }
  scene.EndFrame();
  return out;
}

void BM_DrawMesh(benchmark::State& state) {
  MeshScene scene;
  if (!scene.ok()) {
    state.SkipWithError("the mesh was not set up");
    return;
  }
  // Beginning and ending the frame happen with the timer paused, so the time covers recording
  // alone.
  for (auto _ : state) {
    state.PauseTiming();
    scene.BeginFrame();
    state.ResumeTiming();
    for (int d = 0; d < kDrawsPerFrame; ++d) scene.Draw();
    state.PauseTiming();
    scene.EndFrame();
    state.ResumeTiming();
  }
  // A refused command costs almost nothing and would flatter the result. At 100 draws a frame, one
  // draw may record at most 480 commands to stay within the cue's 48,000.
  if (scene.gs().cues.cue[0].refused != 0) state.SkipWithError("the cue refused commands");
  state.SetItemsProcessed(state.iterations() * kDrawsPerFrame * kParts);
}
BENCHMARK(BM_DrawMesh)->Unit(benchmark::kMicrosecond);

// The reference: the same commands and payloads, recorded one by one.
void BM_SameCommandsRecordedDirectly(benchmark::State& state) {
  MeshScene scene;
  if (!scene.ok()) {
    state.SkipWithError("the mesh was not set up");
    return;
  }
  // Captured in a frame of its own before timing starts, so the copying is not part of the
  // measurement.
  const std::vector<Captured> commands = Capture(scene);
  GraphicSystem& gs = scene.gs();
  for (auto _ : state) {
    state.PauseTiming();
    scene.BeginFrame();
    state.ResumeTiming();
    for (int d = 0; d < kDrawsPerFrame; ++d) {
      for (const Captured& c : commands) {
        // Constants go through SetStageConstants with the saved words. Copying their raw payload
        // would record the pointer from the captured frame instead.
        if (c.code == kCueConstants) {
          gs.SetStageConstants(static_cast<int32_t>(c.constants.stage), static_cast<int32_t>(c.constants.reg),
                               c.words.data(), c.constants.count);
          continue;
        }
        // A null payload means there is nowhere to copy to, so the command is skipped; the refused
        // count after the loop then decides whether the run is valid.
        void* payload = gs.CueCommand(c.code, c.size);
        if (payload != nullptr) std::memcpy(payload, c.payload.data(), c.size);
      }
    }
    state.PauseTiming();
    scene.EndFrame();
    state.ResumeTiming();
  }
  if (gs.cues.cue[0].refused != 0) state.SkipWithError("the cue refused commands");
  state.SetItemsProcessed(state.iterations() * kDrawsPerFrame * kParts);
  state.counters["commands"] = static_cast<double>(commands.size());
}
BENCHMARK(BM_SameCommandsRecordedDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
