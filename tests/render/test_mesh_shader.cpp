// The per-draw mesh constants on the headless recorder: what each shader
// kind gets bound per register of the vertex and pixel stages, from the game
// scene or without one, the cached uploads, and the tint reset of pass 4.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "graphics/device/binding.h"
#include "graphics/texture/render_target.h"
#include "render/mesh_shader.h"
#include "shell/system_data.h"
#include "tests/support/model_draw_fixture.h"
#include "tests/support/test_game.h"

namespace {

using Key = std::pair<uint32_t, uint32_t>;  // stage, register

// One recorded texture bind. The slot is found by comparing views, and is -2 when no texture
// record holds the bound view.
struct TexBind {
  int32_t slot;
  uint32_t filter;
  uint8_t comparison;
};

// What the callbacks left bound, read from the cue.
struct Bound {
  // A later bind to the same register replaces its constants and buffer, while the texture lists
  // keep every bind in order: the front is the first bind and the back is what stayed bound.
  std::map<Key, std::vector<float>> constants;
  std::map<Key, platform::gpu::Buffer*> buffers;
  std::map<Key, std::vector<TexBind>> textures;
  int commands = 0;
};

// Runs the shader callbacks on a one-part mesh and checks what they recorded. A test calls NewDraw
// for a fresh mesh, context and part record, then the callbacks, then Read, which decodes the
// commands since the last mark and moves the mark on. The context points at the fixture's matrices
// and colours, so a test can change those between two calls.
class MeshShaderTest : public ModelDrawTest {
protected:
  void SetUp() override {
    ModelDrawTest::SetUp();
    base_ = tex->Create("base", 32, 32, nullptr, nullptr, 0, 0);
    second_ = tex->Create("second", 32, 32, nullptr, nullptr, 0, 0);
    black_ = tex->Create("black", 32, 32, nullptr, nullptr, 0, 0);
    GetGlobalObject()->system_textures[kTexBlack] = black_;
    shadow_ = CreateUserRenderTarget(gs.get(), "rtshadow", 64, 64, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(shadow_, nullptr);
    game_.game->sceneTargets.shadow = shadow_;
    // The settings outlive a single test, so they are copied here and put back in TearDown; some
    // cases change the shadow mode and byte 29.
    saved_settings_ = GetSystemData();
    gs->SetRenderState(0, 0, 0);
    gs->SetRenderState(2, 0, 0);
    gs->SetRenderState(3, 0, 0);
    Mark();
  }
  void TearDown() override {
    GetSystemData() = saved_settings_;
    ReleaseMesh();
    ReleaseUserRenderTarget(gs.get(), shadow_);
    for (TexSlot slot : {base_, second_, black_}) tex->Release(slot, 1);
    // Names written into shader cache entries are blanked again, so that no later lookup takes the
    // entry for the named shader.
    for (ShaderCacheEntry* e : named_) e->key[0] = '\0';
    ModelDrawTest::TearDown();
  }

  // A fresh mesh of one part whose stages 0 and 1 hold the two textures, and
  // the draw and part records mesh drawing would hand the callbacks.
  void NewDraw(int32_t kind, uint32_t attr) {
    ReleaseMesh();
    // As mesh drawing does when it binds a set to the two stages.
    ClearConstantCache();
    // A texture that is already bound is not recorded again. Forgetting the bound records makes
    // each draw start from nothing, so Read sees its full set of binds.
    for (int32_t stage : {kStageVertex, kStagePixel})
      for (const TexRecord*& bound : gs->bound_textures[stage]) bound = nullptr;
    mesh_ = static_cast<CpMCObj*>(MemAlloc(sizeof(CpMCObj), "test"));
    // The raw allocation runs no constructor, so the bytes are zeroed before InitCpMCObj.
    // ReleaseMesh mirrors this with ReleaseCpMCObj and MemFree instead of delete.
    std::memset(static_cast<void*>(mesh_), 0, sizeof(CpMCObj));
    mesh_->InitCpMCObj();
    MeshDataBuilder data({TrianglePack()});
    mesh_->SetMeshData(data.Packs(), data.Indices(), data.Count(), nullptr, 1, 8, 0, 0, 0);
    // Only stages 0 and 1 get a texture. Stage 2 stays empty, which the vertex texture check
    // relies on to reach the black fallback.
    SetPartStageTexture(&mesh_->parts[0], 0, base_);
    SetPartStageTexture(&mesh_->parts[0], 1, second_);
    context_ = MeshDrawContext{};
    context_.set = kind;
    context_.world = context_.view = context_.projection = &identity_;
    context_.materialColour = &mul_;
    context_.additiveColour = &add_;
    context_.overrideArg1 = static_cast<int32_t>(attr);
    context_.stageCodes[0] = kStageVertex;
    context_.stageCodes[4] = kStagePixel;
    context_.gs = gs.get();
    context_.texMgr = tex.get();
    context_.mesh = mesh_;
    part_ = MeshPartRecord{&context_, 0, 1, {}};
    CopyMeshPart(&part_.copy, &mesh_->parts[0]);
    // Drops the words remembered for the previous draw's buffers. A bind whose buffer has had no
    // upload read since then shows up as an empty vector, not as stale values.
    contents_.clear();
    Mark();
  }
  void ReleaseMesh() {
    // The pointer is cleared after the release, so NewDraw and TearDown can both call this whether
    // or not a mesh exists.
    if (mesh_ == nullptr) return;
    mesh_->ReleaseCpMCObj();
    MemFree(mesh_);
    mesh_ = nullptr;
  }
  // Names the pixel shader of the kind.
  void NamePixelShader(int32_t kind, const char* name) {
    // Gives the kind a cache entry between 240 and 255, for example 243 for kind 19. Kinds that
    // differ by a multiple of 16 share an entry, so naming one renames the other.
    const int32_t id = 240 + kind % 16;
    gs->shader_sets[kind].pixel = id;
    ShaderCacheEntry* e = gs->shader_cache->GetShaderEntry(id);
    ASSERT_NE(e, nullptr);
    CopyCut(e->key, name);
    // Remembered so that the name can be blanked before the next case and at teardown.
    named_.push_back(e);
  }

  // Replays the commands since the last mark in recording order. The order matters because a
  // buffer's upload has to be seen before the bind that takes its words.
  Bound Read() {
    Bound b;
    const CommandCue& cue = gs->cues.cue[0];
    // The cue is a ring, so the index wraps: from the last index with write at 2, the loop visits
    // the last command, then 0 and 1. A full lap would look the same as no commands at all.
    for (int32_t i = from_; i != cue.write; i = (i + 1) % kCueCommands) {
      const ::CueCommand& c = cue.commands[i];
      if (c.payload == nullptr) continue;
      ++b.commands;
      switch (c.code) {
        case kCueBufferUpdate: {
          const auto& u = *static_cast<const CueBufferUpdate*>(c.payload);
          const auto* words = static_cast<const float*>(u.data);
          // The size is in bytes, so 64 bytes give 16 floats. The words are kept in the fixture
          // and not in the result, so a bind read by a later call still finds them.
          contents_[u.buffer].assign(words, words + u.bytes / 4);
          break;
        }
        case kCueConstantBind: {
          const auto& k = *static_cast<const CueConstantBind*>(c.payload);
          b.buffers[Key(k.stage, k.reg)] = k.buffer;
          b.constants[Key(k.stage, k.reg)] = contents_[k.buffer];
          break;
        }
        // These constants carry their words in the command itself, so the register gets no entry
        // among the buffers.
        case kCueConstants: {
          const auto& k = *static_cast<const CueConstants*>(c.payload);
          const auto* words = static_cast<const float*>(k.words);
          b.constants[Key(k.stage, k.reg)].assign(words, words + k.count);
          break;
        }
        case kCueTextureBind: {
          const auto& t = *static_cast<const CueTextureBind*>(c.payload);
          // Different from the -1 of a slot that was never set, so an unknown view cannot match an
          // unset slot by accident.
          int32_t slot = -2;
          for (int32_t s = 0; s < kTexSlots; ++s)
            if (tex->records_[s].view != nullptr && tex->records_[s].view == t.view) slot = s;
          b.textures[Key(t.stage, t.reg)].push_back({slot, t.filter, t.comparison});
          break;
        }
        default: break;
      }
    }
    Mark();
    return b;
  }
  void Mark() { from_ = gs->cues.cue[0].write; }

  TestGame game_;
  TexSlot base_ = -1, second_ = -1, black_ = -1;
  UserRenderTarget* shadow_ = nullptr;
  CpMCObj* mesh_ = nullptr;
  MeshDrawContext context_{};
  MeshPartRecord part_{};
  Mat44 identity_ = Mat44{}.SetIdentity();
  Vec4 mul_ = {0.5f, 0.5f, 0.5f, 1.0f};
  Vec4 add_ = {0.0f, 0.0f, 0.25f, 0.0f};
  std::map<platform::gpu::Buffer*, std::vector<float>> contents_;
  std::vector<ShaderCacheEntry*> named_;
  SystemData saved_settings_{};
  int32_t from_ = 0;
};

// The parentheses of the call shield the commas of a braced list, which the test macros would
// otherwise split into separate arguments.
std::vector<float> V(std::initializer_list<float> f) { return f; }

// Each row runs both callbacks on a fresh draw and checks both stages. The pixel registers are
// packed: a block that a kind does not get leaves no gap, and the ones behind it move down.
TEST_F(MeshShaderTest, ConstantsAndTexturesByKindAttributesAndScene) {
  GameMain& scene = *game_.main;
  const std::vector<float> splits = {0.1f, 0.2f, 0.3f, 0.4f};
  const std::vector<float> noSplits = {-1.0f, -1.0f, -1.0f, -1.0f};
  const std::vector<float> grey = {0.5f, 0.5f, 0.5f, 1.0f};
  const std::vector<float> white = {1.0f, 1.0f, 1.0f, 1.0f};
  const int32_t depth = shadow_->depth->slot;
  const int32_t none = -1;
  struct Case {
    const char* what;
    int32_t kind;
    uint32_t attr;
    bool withScene;
    std::function<void()> setup;
    bool cascades;                            // vertex register 1
    std::vector<float> flags;                 // pixel register 0
    std::optional<std::vector<float>> light;  // pixel register 1
    std::optional<std::vector<float>> split;  // pixel register 2
    // Shows the packing: the point lights sit at 3 behind flags, light and splits, at 2 when the
    // splits are absent, and at 1 when the light colour is absent too.
    int32_t pointLightsAt;                    // pixel register, -1 none
    std::vector<int32_t> textures;            // pixel registers 0, 1, ... by slot
    bool shadowMap;                           // filter raised at t1, compared at the last
  };
  // In the attributes, 0x8000 marks a part that receives shadows and 0x10000 one with its own
  // light, so 0x18000 is both. Kind 17 expects the shadow map even with attribute 0, unless its
  // pixel shader is the unshadowed one.
  const Case cases[] = {
      {"kind 20 receiving shadows", 20, 0x8000, true, [] {}, true, V({0, 1, 0, 0, 0, 0, 0, 0}), grey, splits, 3,
       {base_, depth, depth}, true},
      {"kind 20 not receiving", 20, 0, true, [] {}, false, V({0, 1, 0, 0, 0, 0, 0, 0}), grey, std::nullopt, 2,
       {base_}, false},
      {"kind 30 not receiving", 30, 0, true, [] {}, false, V({0, 1, 0, 0, 0, 0, 0, 0}), grey, std::nullopt, 2,
       {base_}, false},
      {"kind 57", 57, 0x8000, true, [] {}, false, V({0, 1, 0, 0, 0, 0, 0, 0}), std::nullopt, std::nullopt, none,
       {base_}, false},
      {"shadow mode 2 lights a shadowed part with the scene's light", 20, 0x18000, true,
       [] { GetSystemData().SetByte(kSysShadowMode, 2); }, true, V({0, 1, 0, 0, 0, 0, 0, 0}), grey, splits, 3,
       {base_, depth, depth}, true},
      {"shadow mode 2 leaves an unshadowed part with its own light white", 20, 0x10000, true,
       [] { GetSystemData().SetByte(kSysShadowMode, 2); }, false, V({0, 1, 0, 0, 0, 0, 0, 0}), white, std::nullopt, 2,
       {base_}, false},
      {"kind 19 not receiving: cascades, but no light colour; the second texture at t1", 19, 0, true, [] {}, true,
       V({0, 1, 0, 0, 0, 0, 0, 0}), std::nullopt, std::nullopt, 1, {base_, second_}, false},
      {"mode 1: a part with its own light stays white", 20, 0x18000, true, [] {}, true, V({0, 1, 0, 0, 0, 0, 0, 0}),
       white, splits, 3, {base_, depth, depth}, true},
      {"while the objects draw", 20, 0, true, [&] { scene.drawingObjects = 1; }, false, V({0, 1, 0, 0, 0, 0, 0, 0}),
       V({0.65f, 0.65f, 0.65f, 1.0f}), std::nullopt, 2, {base_}, false},
      {"the alternate view: no lit flag or splits, no shadow map for eshd_p", 19, 0x8000, true,
       [&] {
         scene.altView = 1;
         NamePixelShader(19, "eshd_p.shd");
       },
       true, V({0, 0, 0, 0, 0, 0, 0, 0}), grey, noSplits, 3, {base_, second_}, false},
      {"an alpha reference of 63, point lights, byte 29", 17, 0, true,
       [&] {
         // The reference reaches the first flag word as 63/255, and the light count and byte 29
         // raise the fifth and sixth words.
         gs->SetRenderState(2, 1, 63);
         GetSystemData().SetByte(29, 1);
         scene.charLightCount = 1;
       },
       true, V({63.0f / 255.0f, 1, 0, 0, 1, 1, 0, 0}), grey, splits, 3, {base_, depth, depth}, true},
      {"an unshadowed pixel shader", 17, 0, true, [&] { NamePixelShader(17, "ns_p.shd"); }, true,
       V({0, 1, 0, 0, 0, 0, 0, 0}), std::nullopt, std::nullopt, 1, {base_}, false},
      {"no game scene", 17, 0x8000, false, [] {}, true, V({0, 0, 0, 0, 0, 0, 0, 0}), white, noSplits, 3,
       {base_, depth, depth}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The scene, settings and render states are shared by all rows, so everything a setup may
    // change is put back first. The setup runs after this and after NewDraw, or its changes would
    // be overwritten.
    scene.sceneLit = 1;
    scene.altView = 0;
    scene.drawingObjects = 0;
    scene.charLightCount = 0;
    std::copy(splits.begin(), splits.end(), scene.camera.splitDepths);
    // Every component differs, so the checks below can tell positions from colours. The lights are
    // expected in the block even in rows where the light count is 0.
    scene.charLightPositions[0] = {1, 2, 3, 4};
    scene.charLightColours[0] = {5, 6, 7, 8};
    scene.camera.lookAt = {0, 0, 9, 0};
    scene.currentLightColour = {0.5f, 0.5f, 0.5f, 1.0f};
    GetSystemData().SetByte(kSysShadowMode, 1);
    GetSystemData().SetByte(29, 0);
    gs->SetRenderState(2, 0, 0);
    for (ShaderCacheEntry* e : named_) e->key[0] = '\0';
    NewDraw(c.kind, c.attr);
    c.setup();
    GameMain* g = c.withScene ? &scene : nullptr;
    MeshShaderSetupAlt(g, &context_);
    MeshShaderSetup(g, &part_);
    Bound b = Read();

    // Vertex stage: matrices at 0, the cascades at 1, the colours at 2.
    EXPECT_EQ(b.constants[Key(kStageVertex, 0)].size(), 48u);
    // Uses count because indexing the map would insert the missing register and hide its absence.
    ASSERT_EQ(b.constants.count(Key(kStageVertex, 1)), c.cascades ? 1u : 0u);
    if (c.cascades && c.withScene) {
      EXPECT_EQ(b.buffers[Key(kStageVertex, 1)], gs->GetSharedConstantBuffer());
    }
    if (c.cascades && !c.withScene) {
      // Without a scene there is no shared buffer to compare, so the words are checked: 64 are
      // four 4 by 4 matrices, with a 1 on the diagonal at word 0 and a 0 beside it.
      ASSERT_EQ(b.constants[Key(kStageVertex, 1)].size(), 64u);
      EXPECT_EQ(b.constants[Key(kStageVertex, 1)][0], 1.0f) << "identity matrices";
      EXPECT_EQ(b.constants[Key(kStageVertex, 1)][1], 0.0f);
    }
    EXPECT_EQ(b.constants[Key(kStageVertex, 2)], V({0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0.25f, 0.0f}));

    // Pixel stage.
    EXPECT_EQ(b.constants[Key(kStagePixel, 0)], c.flags);
    if (c.light) {
      const std::vector<float>& light = b.constants[Key(kStagePixel, 1)];
      ASSERT_EQ(light.size(), 4u);
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(light[i], (*c.light)[i], 1e-6f) << i;
    }
    if (c.split) {
      EXPECT_EQ(b.constants[Key(kStagePixel, 2)], *c.split);
    }
    if (c.pointLightsAt >= 0) {
      const std::vector<float>& lights = b.constants[Key(kStagePixel, static_cast<uint32_t>(c.pointLightsAt))];
      // 48 words hold six positions followed by six colours of four words each. Colours therefore
      // start at word 24, and word 27 is the first colour's w, 8.
      ASSERT_EQ(lights.size(), 48u);
      EXPECT_EQ(lights[0], c.withScene ? 1.0f : 0.0f);
      EXPECT_EQ(lights[24 + 3], c.withScene ? 8.0f : 0.0f);
    }
    // Counts the expected blocks so that an extra constant bind also fails. Kind 20 receiving
    // shadows gives 1 + 1 + 1 + 1 = 4, and kind 57 gives 1.
    const uint32_t pixelRegisters = 1 + (c.light ? 1 : 0) + (c.split ? 1 : 0) + (c.pointLightsAt >= 0 ? 1 : 0);
    uint32_t bound = 0;
    for (const auto& [key, words] : b.constants) bound += key.first == kStagePixel ? 1 : 0;
    EXPECT_EQ(bound, pixelRegisters);

    std::vector<int32_t> textures;
    // Walks up from register 0 and stops at the first gap, so a texture bound beyond a gap shows
    // as a shorter list.
    for (uint32_t t = 0; b.textures.count(Key(kStagePixel, t)) != 0; ++t)
      textures.push_back(b.textures[Key(kStagePixel, t)].back().slot);
    EXPECT_EQ(textures, c.textures);
    if (c.shadowMap) {
      // The same depth texture is bound twice, first filtered without comparison and then with
      // comparison. Both states must be back at 0 afterwards, or later binds would inherit them.
      EXPECT_EQ(b.textures[Key(kStagePixel, 1)][0].filter, 1u) << "filtered while bound";
      EXPECT_EQ(b.textures[Key(kStagePixel, 1)][0].comparison, 0);
      EXPECT_EQ(b.textures[Key(kStagePixel, static_cast<uint32_t>(c.textures.size() - 1))][0].comparison, 1);
      EXPECT_EQ(gs->render_states.value1[3], 0) << "point filtering again afterwards";
      EXPECT_EQ(gs->render_states.value1[39], 0);
    }
  }
}

// Checks which blocks follow the matrices, cascades and colours in the vertex stage, and how many
// words each has, since a kind's registers are numbered by the blocks before them.
TEST_F(MeshShaderTest, VertexRegistersAfterTheColoursByKind) {
  GameMain& scene = *game_.main;
  // The direction is bound negated: (0.5, -0.25, 1) arrives as (-0.5, 0.25, -1). Without a scene
  // the table expects (1, 0, 0, 0) instead.
  scene.ModelLightVector = {0.5f, -0.25f, 1.0f, 0.0f};
  scene.camera.lookAt = {1.0f, 2.0f, 9.0f, 0.0f};
  gs->light_values[0] = 3.0f;
  gs->light_count = 2;
  // Marks the light values as changed, so the check after the loop can show that an upload clears
  // the mark.
  gs->light_changed = 1;
  const struct {
    int32_t kind;
    bool withScene;
    std::vector<std::pair<uint32_t, uint32_t>> registers;  // from register 3: register, words
    std::vector<float> direction;                           // at the last register, when any
  } cases[] = {
      {9, true, {{3, 16}, {4, 4}}, {-0.5f, 0.25f, -1.0f, -0.0f}},
      {23, true, {{3, 4}, {4, 4}, {5, 4}}, {-0.5f, 0.25f, -1.0f, -0.0f}},
      {22, true, {{3, 16}, {4, 4}, {5, 4}, {6, 4}}, {-0.5f, 0.25f, -1.0f, -0.0f}},
      {35, true, {{3, 18}, {4, 18}, {5, 18}, {6, 18}, {7, 24}, {8, 3}}, {}},
      {42, true, {{3, 16}, {4, 4}, {5, 4}, {6, 3}}, {}},
      {57, true, {{3, 1}}, {}},
      {18, false, {{3, 4}}, {1.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    NewDraw(c.kind, 0x8000);
    MeshShaderSetupAlt(c.withScene ? &scene : nullptr, &context_);
    Bound b = Read();
    std::vector<std::pair<uint32_t, uint32_t>> got;
    // The map is ordered by stage and then register, so the list comes out ascending and can be
    // compared with the table directly.
    for (const auto& [key, words] : b.constants)
      if (key.first == kStageVertex && key.second >= 3)
        got.push_back({key.second, static_cast<uint32_t>(words.size())});
    EXPECT_EQ(got, c.registers);
    if (!c.direction.empty()) {
      EXPECT_EQ(b.constants[Key(kStageVertex, c.registers.back().first)], c.direction);
    }
    if (c.kind == 57) {
      EXPECT_EQ(b.constants[Key(kStageVertex, 3)], V({9.0f})) << "the height the camera looks at";
    }
  }
  EXPECT_EQ(gs->light_changed, 0u) << "the light upload clears it";

  // The vertex texture: the first part's stage 2, else the black texture,
  // clamped for the bind only.
  NewDraw(20, 0);
  MeshShaderSetupAlt(&scene, &context_);
  Bound b = Read();
  ASSERT_EQ(b.textures[Key(kStageVertex, 0)].size(), 1u);
  EXPECT_EQ(b.textures[Key(kStageVertex, 0)][0].slot, black_);
  // The clamp must not outlast the bind, so the state is expected back at 0.
  EXPECT_EQ(gs->render_states.value1[1], 0);
}

// The shader set's flags decide the layout: flag_b widens the colour block from 4 words to 8 by
// adding the addend, and flag_a adds 16 words at register 3. Register 1 stays free although the
// part has the shadow attribute.
TEST_F(MeshShaderTest, OutlineKindsTakeTheAddendAndBonesByTheirFlags) {
  const struct {
    int32_t kind;
    bool addend, skinning;
    std::vector<std::pair<uint32_t, uint32_t>> registers;  // register, words
  } cases[] = {
      {12, false, false, {{0, 48}, {2, 4}}},
      {13, true, false, {{0, 48}, {2, 8}}},
      {15, true, true, {{0, 48}, {2, 8}, {3, 16}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    gs->shader_sets[c.kind].flag_a = c.skinning ? 1 : 0;
    gs->shader_sets[c.kind].flag_b = c.addend ? 1 : 0;
    NewDraw(c.kind, 0x8000);
    MeshShaderSetupAlt(game_.main.get(), &context_);
    MeshShaderSetup(game_.main.get(), &part_);
    Bound b = Read();
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (const auto& [key, words] : b.constants)
      if (key.first == kStageVertex) got.push_back({key.second, static_cast<uint32_t>(words.size())});
    EXPECT_EQ(got, c.registers);
    EXPECT_EQ(b.buffers[Key(kStagePixel, 0)], mesh_->partConstants[0]->pair[0].buffer) << "the outline group's block";
    // The count covers both stages, so it also rules out a vertex texture and the shadow map.
    EXPECT_EQ(b.textures.size(), 1u) << "the base texture only";
  }
}

// The first argument selects the view. Each call binds two blocks and moves the register on by
// two, so the first uses 4 and 5 and the second 6 and 7.
TEST_F(MeshShaderTest, TheTwoViewsKeepTheirOwnLightBuffers) {
  NewDraw(19, 0x8000);
  gs->light_values[1] = 2.0f;
  gs->light_count = 3;
  gs->light_color[0] = 0.75f;
  int32_t r = 4;
  SetMeshLightConstants(0, kStageVertex, mesh_, gs.get(), &r);
  EXPECT_EQ(r, 6);
  Bound normal = Read();
  // The second light value lands in word 1 and the light count, 3, in word 3.
  EXPECT_EQ(normal.constants[Key(kStageVertex, 4)], V({0.0f, 2.0f, 0.0f, 3.0f}));
  EXPECT_EQ(normal.constants[Key(kStageVertex, 5)][0], 0.75f);
  SetMeshLightConstants(1, kStageVertex, mesh_, gs.get(), &r);
  Bound alternate = Read();
  EXPECT_EQ(alternate.constants[Key(kStageVertex, 6)], V({0.0f, 2.0f, 0.0f, 3.0f})) << "uploaded into its own buffer";
  EXPECT_NE(alternate.buffers[Key(kStageVertex, 6)], normal.buffers[Key(kStageVertex, 4)]);
  EXPECT_NE(alternate.buffers[Key(kStageVertex, 7)], normal.buffers[Key(kStageVertex, 5)]);
}

// The repeated calls must share one NewDraw, because it clears the constant cache and the bound
// textures that let unchanged blocks be skipped.
TEST_F(MeshShaderTest, UnchangedConstantsRecordNothing) {
  GameMain& scene = *game_.main;
  scene.sceneLit = 1;
  NewDraw(20, 0);
  MeshShaderSetupAlt(&scene, &context_);
  MeshShaderSetup(&scene, &part_);
  // Makes sure the first round did record something; otherwise the zero expected below would prove
  // nothing.
  EXPECT_GT(Read().commands, 0);
  MeshShaderSetupAlt(&scene, &context_);
  MeshShaderSetup(&scene, &part_);
  EXPECT_EQ(Read().commands, 0) << "every block and texture is where it was";
  // The context holds a pointer to this colour, so the change reaches the next call without a new
  // draw.
  mul_.x = 0.25f;
  MeshShaderSetupAlt(&scene, &context_);
  const Bound b = Read();
  EXPECT_EQ(b.commands, 2) << "the colours' upload and bind";
}

// The last argument of the submit is the pass, and the entries are in submission order: entry 0 is
// pass 4 and entry 1 is pass 3. The reset acts on entries already in the list, so it comes after
// both.
TEST_F(MeshShaderTest, ResettingTheTintWhitensPassFourOnly) {
  ModelNode* root = NewModel("root");
  const Vec4 tint = {0.25f, 0.5f, 0.75f, 0.5f};
  SubmitModelDraw(root, nullptr, nullptr, nullptr, &tint, nullptr, 4);
  SubmitModelDraw(root, nullptr, nullptr, nullptr, &tint, nullptr, 3);
  ResetDrawListTint();
  const ModelDrawList& list = GetModelDrawList();
  EXPECT_EQ(list.entries[0].colourMul.x, 1.0f);
  EXPECT_EQ(list.entries[0].colourMul.z, 1.0f);
  // Only the colour turns white. The alpha keeps its 0.5, so a translucent model stays
  // translucent.
  EXPECT_EQ(list.entries[0].colourMul.w, 0.5f);
  EXPECT_EQ(list.entries[1].colourMul.x, 0.25f);
}

}  // namespace
