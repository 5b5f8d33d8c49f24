// Mesh drawing: the commands a draw records in their order, the choice of
// the shader set, what is recorded once per material and once per change
// of a part's settings, the hooks, and the engine's default constants.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/cue/render_state.h"
#include "graphics/device/fog.h"
#include "graphics/texture/tex_mgr.h"
#include "tests/graphics/device/mesh_fixture.h"

namespace {

using MeshDrawTest = MeshTest;
using Texts = std::vector<std::string>;

// The defaults make a plain draw: list index 8 gives set 17, and -1 for the blend or the culling
// leaves the part's own setting in force. The two values meant for the set override hook are
// passed as zeros, so a test that needs them calls DrawMesh itself.
int Draw(CpMCObj& mesh, int32_t listIndex = 8, const Vec4* colour = nullptr, int32_t forcedBlend = -1,
         int32_t forcedCull = -1, const Mat44* world = nullptr) {
  return mesh.DrawMesh(world, nullptr, nullptr, listIndex, 0, 0, nullptr, colour, nullptr, forcedBlend, forcedCull, 0,
                       0);
}

// Three parts, the first two of one material: states, stage binds and
// callbacks come once for the first two, again for the third; the states
// a part changed are put back at the end.
TEST_F(MeshDrawTest, AMultiPartMeshRecordsInOrder) {
  MeshDataBuilder data({Triangle(0), Triangle(0), Triangle(1)});
  // The strict alpha moves the alpha test's reference from 15 to 240, so part 2 differs from the
  // others in two states. Its vertices are opaque as well, but the change to unblended drawing (4)
  // is made for blend 0; the additive blend 1 stays.
  Build(data, {MakeMaterial({}), MakeMaterial({.blend = 1, .strictAlpha = 1})});
  EXPECT_EQ(Draw(mesh), 1);
  // Each text starts with the command's code: 3 is the constant table, 2 a render state and its
  // two values, 7 a shader set and stage, 4 constants as stage/register/words, 1 a texture as
  // stage/register, 0 a draw with its index count. So "4 5/0/48" is 48 words for register 0 of the
  // vertex stage.
  const Texts want = {
      "3 table",
      // part 0: opaque by its vertices, so drawn unblended; alpha test at 15
      "2 0,4,0", "2 2,1,15",
      "7 17,6", "4 6/0/3", "1 6/0",  // pixel stage and its default constants
      "7 17,5", "4 5/0/48", "4 5/1/8",  // vertex stage, once per mesh
      "0 3",
      "0 3",  // part 1: the same material and settings
      // part 2: additive, alpha test at 240
      "2 0,1,0", "2 2,1,240", "7 17,6", "4 6/0/3", "1 6/0", "0 3",
      // the blend and the alpha test go back
      "2 2,0,0", "2 0,0,0",
      "3 none"};
  // The whole list is compared, so one command too many or out of place fails. The states have to
  // come before the pixel stage's constants, which are worked out from the blend and the alpha
  // test in force at that moment.
  EXPECT_EQ(Recorded(), want);
  EXPECT_EQ(mesh.frameStamp, gs->frame_counter);
  EXPECT_EQ(Nth<CueConstantTable>(kCueConstantTable)->table->set_index, 17);
  // Draws count from 0, so this is part 2, and it must use that part's own pair of buffers.
  const CueDraw* draw = Nth<CueDraw>(kCueDraw, 2);
  EXPECT_EQ(draw->vertex_buffer, mesh.vertexBuffers[2]);
  EXPECT_EQ(draw->index_buffer, mesh.indexBuffers[2]);
  EXPECT_EQ(draw->stride, 52u);
  EXPECT_EQ(draw->primitive, 0);
  // Putting a state back has to update the cache too: a request for the value the cache already
  // holds records nothing, so a stale 1 here would swallow a later change to blend 1.
  EXPECT_EQ(gs->render_states.value1[0], 0);
}

// List indices 11, 12 and 13 name sets 20, 21 and 22, nine higher. A set without a vertex shader
// gives way to 17, or to 9 when the mesh uses bones; a set that needs bones gives way to 17 when
// the mesh has none.
TEST_F(MeshDrawTest, TheSetIsChosenWithFallbacks) {
  GiveShaders(20);
  GiveShaders(21, false, false, false, true);  // needs bones
  GiveShaders(30);
  // The pixel shader is present on purpose: the missing vertex shader alone must be enough to
  // reject set 22.
  gs->shader_sets[22].vertex = -1;
  gs->shader_sets[22].pixel = 222;
  const struct {
    const char* what;
    bool bones;
    int32_t listIndex;
    bool override;
    // The set expected at both stages. With the largest list index, adding 9 would overflow a
    // signed 32-bit integer, so the range has to be checked before any such sum.
    int32_t set;
  } cases[] = {
      {"a plain set", false, 11, false, 20},
      {"a set that needs bones, without bones", false, 12, false, 17},
      {"a set that needs bones, with bones", true, 12, false, 21},
      {"no vertex shader, without bones", false, 13, false, 17},
      {"no vertex shader, with bones", true, 13, false, 9},
      {"a list index beyond the table", false, 90, false, 17},
      {"the largest list index", false, INT32_MAX, false, 17},
      {"the override hook's choice", false, 11, true, 30},
  };
  // The hook is a plain function pointer, so its lambda can capture nothing and leaves what it was
  // given in static storage.
  static int32_t asked[3];
  // The hook receives the set already looked up from the list index and returns the one to use: 20
  // comes in, 30 goes out, and set 30 was given shaders above.
  const MeshSetOverrideHook tenOn = [](int32_t set, int32_t a, int32_t b) {
    asked[0] = set;
    asked[1] = a;
    asked[2] = b;
    return set + 10;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MeshPackSpec spec = Triangle();
    // A mesh counts as using bones when its first pack has a palette and the set-up is given a
    // bone count, so both are switched together.
    if (c.bones) spec.palette = {1};
    MeshDataBuilder data({spec});
    Build(data, {}, c.bones ? 1 : 0);
    // The hooks outlive a single draw, so the cases without an override reset the pointer
    // explicitly.
    GetMeshDrawHooks().set_override = c.override ? tenOn : nullptr;
    commands.clear();
    // The 5 and 6 are the two values handed on to the override hook, which is why the Draw helper
    // is not used here.
    mesh.DrawMesh(nullptr, nullptr, nullptr, c.listIndex, 5, 6, nullptr, nullptr, nullptr, -1, -1, 0, 0);
    const Texts got = Recorded();
    EXPECT_EQ(Nth<CueConstantTable>(kCueConstantTable)->table->set_index, c.set);
    EXPECT_EQ(CountOf(got, "7 " + std::to_string(c.set) + ",6"), 1);
    EXPECT_EQ(CountOf(got, "7 " + std::to_string(c.set) + ",5"), 1);
    if (c.override) {
      // The hook saw the set from the list index, 11 + 9 = 20, and the two draw arguments in their
      // order.
      EXPECT_EQ(asked[0], 20);
      EXPECT_EQ(asked[1], 5);
      EXPECT_EQ(asked[2], 6);
    }
  }
}

// Texture slots do not count as a change of settings. Part 1 has another texture in stage 0, yet
// the pixel stage, its states and its texture are bound once, and part 1 is drawn with what part 0
// bound.
TEST_F(MeshDrawTest, PartsDifferingOnlyInTextureSlotsShareTheirBindAndStates) {
  MeshDataBuilder data({Triangle(0), Triangle(0)});
  Build(data, {MakeMaterial({})});
  const int32_t other = tex->Create("other", 4, 4, nullptr, nullptr, 0, 0);
  // The arguments are the part, the texture slot, a zero and the stage, so this changes stage 0 of
  // part 1.
  mesh.SetMeshPartTexture(1, other, 0, 0);
  Draw(mesh);
  const Texts got = Recorded();
  EXPECT_EQ(CountOf(got, "7 17,6"), 1);
  EXPECT_EQ(CountOf(got, "2 0,"), 1 + 1) << "applied once, put back once";
  EXPECT_EQ(CountOf(got, "1 "), 1);
  EXPECT_EQ(CountOf(got, "0 "), 2);
}

// Hiding a part leaves out its draw command and nothing else. Its states and pixel stage are still
// recorded, and the next part builds on them.
TEST_F(MeshDrawTest, AHiddenPartBindsButDoesNotDraw) {
  MeshDataBuilder data({Triangle(0), Triangle(1)});
  Build(data, {MakeMaterial({.hidden = 1}), MakeMaterial({.blend = 2})});
  Draw(mesh);
  const Texts got = Recorded();
  EXPECT_EQ(CountOf(got, "7 17,6"), 2);
  EXPECT_EQ(CountOf(got, "7 17,5"), 1);
  // Both parts want the alpha test at 15. The hidden part sets it, and the visible one finds it in
  // the cache and records nothing.
  EXPECT_EQ(CountOf(got, "2 2,1,15"), 1);
  EXPECT_EQ(CountOf(got, "0 "), 1);
  // The first draw recorded is already part 1's.
  EXPECT_EQ(Nth<CueDraw>(kCueDraw)->vertex_buffer, mesh.vertexBuffers[1]);
}

TEST_F(MeshDrawTest, TheCullingHookSeesWorldSpheresAndMaySkipEveryPart) {
  // Part 0 spans (0, 0, 0) to (2, 2, 0), so its sphere is centred on (1, 1, 0), away from the
  // origin, where a missing rotation would show.
  MeshDataBuilder data({Triangle(0, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}), Triangle(1)});
  Build(data, {MakeMaterial({.cull = 2}), MakeMaterial({.blend = 3})});
  // The hook is handed pointers, so the sphere and the query are copied by value to be checked
  // after the draw.
  struct Call {
    Vec4 sphere;
    MeshCullQuery query;
    void* user;
  };
  // Static because the hook cannot capture; cleared because static storage would keep the calls of
  // an earlier run in the same process.
  static std::vector<Call> calls;
  calls.clear();
  int user = 0;
  // Returning 0 tells the draw to skip the part.
  GetMeshDrawHooks().cull = [](const Vec4* sphere, const void* query, void* u) {
    calls.push_back({*sphere, *static_cast<const MeshCullQuery*>(query), u});
    return 0;
  };
  GetMeshDrawHooks().cull_user = &user;
  Mat44 world;
  MatRotationZ(world, 1.5707964f);
  world.m[12] = 10.0f;
  // The materials ask for culling and blend settings other than the defaults, so a state applied
  // before the hook's answer would show up as a difference from this copy.
  const RenderStateCache before = gs->render_states;
  Draw(mesh, 8, nullptr, -1, -1, &world);
  EXPECT_EQ(Recorded(), (Texts{"3 table", "3 none"}));
  EXPECT_EQ(std::memcmp(before.value1, gs->render_states.value1, sizeof(before.value1)), 0);
  EXPECT_EQ(std::memcmp(before.value2, gs->render_states.value2, sizeof(before.value2)), 0);
  // Rejecting the first part does not end the loop: the hook is asked about each of the two.
  ASSERT_EQ(calls.size(), 2u);
  // The centre (1, 1, 0) turned a quarter about z and moved by the world's translation.
  Vec4 turned;
  // Vec3Rotate works out the turned centre, so the test does not depend on the direction of a
  // positive turn: x becomes 1 or -1, and the translation makes that 11 or 9.
  Vec3Rotate(turned, Vec4{1, 1, 0, 0}, world);
  EXPECT_FLOAT_EQ(calls[0].sphere.x, turned.x + 10.0f);
  EXPECT_FLOAT_EQ(calls[0].sphere.y, turned.y);
  // A rotation and a translation do not scale, so the radius stays the object's own.
  EXPECT_FLOAT_EQ(calls[0].sphere.w, mesh.spheres[0].w);
  EXPECT_EQ(calls[1].query.kind, 1);
  EXPECT_EQ(calls[1].query.part, 1);
  EXPECT_EQ(calls[1].query.mesh, &mesh);
  // The query carries the caller's own world matrix pointer, not a copy.
  EXPECT_EQ(calls[1].query.world, &world);
  EXPECT_EQ(calls[1].user, &user);
}

// An opaque part draws unblended only with a material colour that is opaque
// too; a forced blend wins over the part's.
TEST_F(MeshDrawTest, BlendFollowsTheOpaqueFlagAndTheMaterialColour) {
  MeshPackSpec spec = Triangle();
  // Alpha 0x80 keeps the vertices from making the part opaque, so the flag can come only from the
  // blend mode set below.
  spec.vertices[0].colour[3] = 0x80;
  MeshDataBuilder data({spec});
  Build(data, {MakeMaterial({.blend = 1})});
  // Code 4 replaces the material's blend 1 with blend 0 and sets the opaque flag.
  mesh.SetMeshBlendMode(4);
  const Vec4 half = {1, 1, 1, 0.5f};
  // An alpha this close to 1 still counts as opaque, so the comparison has a tolerance.
  const Vec4 whole = {1, 1, 1, 0.99999f};
  const struct {
    const char* what;
    const Vec4* colour;
    int32_t forced;
    // The value expected for state 0, where 4 means unblended. With half alpha the opaque flag is
    // not enough, and the part's blend 0 is used.
    int32_t blend;
  } cases[] = {
      {"half alpha", &half, -1, 0},
      {"no colour", nullptr, -1, 4},
      {"alpha 0.99999", &whole, -1, 4},
      {"forced", &half, 9, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // None of the cases blends with 7, so each draw has to record a change, and the value put back
    // afterwards can be told from the drawn one.
    gs->SetRenderState(0, 7, 0);
    // This takes the set-up command out of the cue, so that the draw's list starts with the
    // constant table and its blend is the second entry.
    Recorded();
    Draw(mesh, 8, c.colour, c.forced);
    const Texts got = Recorded();
    EXPECT_EQ(got[1], "2 0," + std::to_string(c.blend) + ",0");
    EXPECT_EQ(gs->render_states.value1[0], 7) << "put back";
    // The pixel constants see the blend of the part: unblended clears the alpha reference.
    const float* words = static_cast<const float*>(Nth<CueConstants>(kCueConstants, 0)->words);
    // Word 2 is 1 for an unblended part. Word 0 is the alpha reference as a fraction of 255: 15 /
    // 255 is about 0.059, or 0 when unblended.
    EXPECT_EQ(words[2], c.blend == 4 ? 1.0f : 0.0f);
    EXPECT_EQ(words[0], c.blend == 4 ? 0.0f : 15.0f / 255.0f);
    commands.clear();
  }
}

// The part's culling code is translated and a forced one is not: the material's 2 is recorded as 1
// in state 6, while a forced 2 is recorded as 2.
TEST_F(MeshDrawTest, ForcedAndPartCullingAndTheAddressingOfStageZero) {
  MeshDataBuilder data({Triangle()});
  // Stage 0 is given as filter 0, U addressing 2 and V addressing 1, the values the texture bind
  // must carry below.
  Build(data, {MakeMaterial({.cull = 2, .stages = {{{0, 2, 1}, {}, {}, {}}}})});
  Draw(mesh);
  Texts got = Recorded();
  EXPECT_EQ(CountOf(got, "2 6,1,0"), 1) << "drawn from both sides";
  EXPECT_EQ(CountOf(got, "2 6,0,0"), 1) << "and back";
  EXPECT_EQ(CountOf(got, "2 3,0,0"), 1) << "point filtering";
  const CueTextureBind* bind = Nth<CueTextureBind>(kCueTextureBind);
  EXPECT_EQ(bind->address_u, 2);
  EXPECT_EQ(bind->address_v, 1);
  EXPECT_EQ(bind->filter, 0u);
  EXPECT_EQ(gs->render_states.value2[1], -1) << "the addressing is back to V as U";

  commands.clear();
  Draw(mesh, 8, nullptr, -1, 2);
  got = Recorded();
  EXPECT_EQ(CountOf(got, "2 6,1,0"), 0) << "a forced cull wins";
  EXPECT_EQ(CountOf(got, "2 6,2,0"), 1);
  // A forced culling mode is put back after the mesh just as a part's own is.
  EXPECT_EQ(CountOf(got, "2 6,0,0"), 1);
}

// Hull, domain and geometry stages are bound with each material, handed
// the part, and unbound when the mesh is done.
TEST_F(MeshDrawTest, ExtraStagesAreBoundPerMaterialAndUnboundAfter) {
  // Set 20 gets hull and geometry shaders but no domain shader, so an absent stage between two
  // present ones is covered. List index 11 selects it.
  GiveShaders(20, true, false, true);
  static std::vector<std::string> seen;
  seen.clear();
  GetMeshDrawHooks().hull = [](const MeshPartRecord* r) { seen.push_back("hull " + std::to_string(r->part)); };
  // Installed although the set has no domain stage: no "domain" entry may appear among the calls.
  GetMeshDrawHooks().domain = [](const MeshPartRecord* r) { seen.push_back("domain " + std::to_string(r->part)); };
  // The record has to be filled before the hooks run. Its blend is the part's own, so part 0
  // reports 0 here even though it is drawn unblended.
  GetMeshDrawHooks().geometry = [](const MeshPartRecord* r) {
    seen.push_back("geometry " + std::to_string(r->part) + " " + std::to_string(r->newMaterial) + " " +
                   std::to_string(r->copy.blend) + " " + std::to_string(r->context->set));
  };
  GetMeshDrawHooks().pixel = [](const MeshPartRecord* r) { seen.push_back("pixel " + std::to_string(r->part)); };
  // The vertex stage is set once per mesh, so its hook gets the draw's context and not a part's
  // record. A stage code of 0 marks an absent stage, hence "204" for hull, no domain, geometry.
  GetMeshDrawHooks().vertex = [](const MeshDrawContext* c) {
    seen.push_back("vertex " + std::to_string(c->stageCodes[1]) + std::to_string(c->stageCodes[2]) +
                   std::to_string(c->stageCodes[3]));
  };
  MeshDataBuilder data({Triangle(0), Triangle(1)});
  Build(data, {MakeMaterial({}), MakeMaterial({.blend = 2})}, 0, 11);
  Draw(mesh, 11);
  const Texts got = Recorded();
  // Within a part the order is pixel, hull, geometry. The vertex hook follows the first part's
  // hooks and is not called again for the second.
  EXPECT_EQ(seen, (std::vector<std::string>{"pixel 0", "hull 0", "geometry 0 1 0 20", "vertex 204", "pixel 1",
                                            "hull 1", "geometry 1 1 2 20"}));
  // The stages that were bound are released with set -1, and the domain stage, never bound, needs
  // no command. The constant table goes last.
  const Texts tail(got.end() - 3, got.end());
  EXPECT_EQ(tail, (Texts{"7 -1,2", "7 -1,4", "3 none"}));
  EXPECT_EQ(CountOf(got, "7 20,2"), 2);
  EXPECT_EQ(CountOf(got, "7 20,3"), 0);
  EXPECT_EQ(CountOf(got, "4 "), 0) << "the installed callbacks replace the defaults";
  // The record of what is bound must be reset too, or a later draw could take the hull stage as
  // still in place.
  EXPECT_EQ(gs->mesh_set[kExecHull], -1);
}

// ---- the default constants ----

TEST_F(MeshDrawTest, DefaultVertexConstantsBySet) {
  MeshPackSpec spec = Triangle();
  spec.palette = {1};
  MeshDataBuilder data({spec});
  // Two bones make three matrices, since an identity follows the last bone: 3 x 16 = 48 words.
  Build(data, {}, 2);
  SetFog(Vec4{0.25f, 0.5f, 0.75f, 1.0f}, 10.0f, 30.0f, 0.125f);
  gs->fog_mode = 3;
  gs->light_color[0] = 0.1f;
  gs->light_color[1] = 0.2f;
  gs->light_color[2] = 0.3f;
  for (int k = 0; k < 12; ++k) gs->shadow_rows[k] = static_cast<float>(k);
  gs->depth_offset = 0.25f;
  // Each translation has its own numbers, so swapped matrices or a transposed layout would give a
  // wrong value in the checks below.
  Mat44 world, view, projection;
  MatTranslation(world, 1, 2, 3);
  MatTranslation(view, 4, 5, 6);
  MatTranslation(projection, 7, 8, 9);
  const Vec4 extra = {5, 6, 7, 8};
  const Vec4 colour = {0.5f, 0.5f, 0.5f, 1.0f};

  // Registers 0 (48 words) and 1 (8 words) always; then by set.
  const int bones = 16 * 3;
  // The word count tells the blocks apart: 48 for bones, 7 for fog, 99 ending in the light colour,
  // 12 for the shadow rows, 4 for the extra vector. They take registers from 2 upwards without
  // gaps, so fog is at 3 after bones in set 10 but at 2 in set 33.
  const struct {
    int32_t set;
    std::vector<std::pair<uint32_t, uint32_t>> more;  // register, words
  } cases[] = {
      {9, {{2, bones}}},
      {54, {{2, bones}}},
      {10, {{2, bones}, {3, 7}, {4, 99}}},
      {32, {{2, bones}, {3, 7}}},
      {53, {{2, bones}, {3, 7}}},
      {63, {{2, bones}, {3, 7}}},
      {33, {{2, 7}}},
      {39, {{2, 7}}},
      {61, {{2, 7}}},
      {65, {{2, 7}}},
      {31, {{2, 12}}},
      {35, {{2, 99}}},
      {38, {{2, 7}, {3, 99}}},
      {42, {{2, bones}, {3, 7}, {4, 4}}},
      {62, {{2, 7}, {3, 12}}},
      {17, {}},
      {18, {}},
      {40, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    // Fields not set below stay null, among them the additive colour, which the callback must turn
    // into zeros.
    MeshDrawContext context{};
    context.set = c.set;
    context.world = &world;
    context.view = &view;
    context.projection = &projection;
    context.extra = &extra;
    context.materialColour = &colour;
    context.gs = gs.get();
    context.mesh = &mesh;
    commands.clear();
    DefaultVertexConstants(&context);
    // Called for its side effect: it collects the recorded commands into the list that the loop
    // reads.
    Recorded();
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (const ::CueCommand& cmd : commands) {
      ASSERT_EQ(cmd.code, kCueConstants);
      const auto* p = static_cast<const CueConstants*>(cmd.payload);
      EXPECT_EQ(p->stage, 5u);
      got.emplace_back(p->reg, p->count);
    }
    std::vector<std::pair<uint32_t, uint32_t>> want = {{0, 48}, {1, 8}};
    want.insert(want.end(), c.more.begin(), c.more.end());
    EXPECT_EQ(got, want);

    const auto* matrices = static_cast<const float*>(Nth<CueConstants>(kCueConstants, 0)->words);
    EXPECT_EQ(matrices[12], 1.0f);
    EXPECT_EQ(matrices[16 + 13], 5.0f);
    // World, view and projection take 16 words each. Sets 18 and 40 pull the projection's z
    // translation back by four depth offsets: 9 - 4 x 0.25 = 8.
    EXPECT_EQ(matrices[32 + 14], c.set == 18 || c.set == 40 ? 9.0f - 4 * 0.25f : 9.0f);
    const auto* colours = static_cast<const float*>(Nth<CueConstants>(kCueConstants, 1)->words);
    EXPECT_EQ(colours[0], 0.5f);
    EXPECT_EQ(colours[7], 0.0f) << "no additive colour";
    for (size_t k = 0; k < c.more.size(); ++k) {
      // The first two uploads are the matrices and the colours, so the set's own blocks start at
      // the third.
      const auto* words = static_cast<const float*>(Nth<CueConstants>(kCueConstants, static_cast<int>(k) + 2)->words);
      switch (c.more[k].second) {
        case 7: {
          // Fog from 10 to 30 gives -1 / (30 - 10) = -0.05, then the end 30, the third number
          // given to SetFog, the mode, and the colour without its alpha.
          const float fog[7] = {-1.0f / 20.0f, 30.0f, 0.125f, 3.0f, 0.25f, 0.5f, 0.75f};
          for (int w = 0; w < 7; ++w) EXPECT_FLOAT_EQ(words[w], fog[w]) << w;
          break;
        }
        case 99:
          // The light colour sits in words 96 to 98, after 96 words of which the last is zero
          // here.
          EXPECT_EQ(words[95], 0.0f);
          EXPECT_EQ(words[96], 0.1f);
          EXPECT_EQ(words[98], 0.3f);
          break;
        case 12: EXPECT_EQ(words[11], 11.0f); break;
        case 4: EXPECT_EQ(words[3], 8.0f); break;
        default:
          EXPECT_EQ(std::memcmp(words, mesh.boneMatrices, 3 * sizeof(Mat44)), 0);
          EXPECT_EQ(words[2 * 16 + 15], 1.0f) << "the identity after the last bone";
          break;
      }
    }
  }
}

TEST_F(MeshDrawTest, DefaultPixelConstantsAndTexturesBySet) {
  const int32_t base = tex->Create("base", 4, 4, nullptr, nullptr, 0, 0);
  const int32_t detail = tex->Create("detail", 4, 4, nullptr, nullptr, 0, 0);
  // A bind command carries the texture's view, so the expected slots are turned into views for the
  // comparison.
  const auto view = [this](int32_t slot) { return tex->records_[slot].view; };
  const struct {
    const char* what;
    int32_t set;
    int32_t stage0, stage3;
    std::vector<int32_t> bound;  // slots at registers 0, 1
  } cases[] = {
      {"base only", 17, base, -1, {base}},
      {"none: white", 17, -1, detail, {gs->white_texture}},
      {"set 32: the stage-3 texture second", 32, base, detail, {base, detail}},
      {"set 33: else the base again", 33, base, -1, {base, base}},
      {"set 42: else white", 42, -1, -1, {gs->white_texture, gs->white_texture}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The three words are the same in each case, so without this the cache would suppress the
    // upload from the second case on.
    ClearConstantCache();
    // Likewise for textures: the base texture is expected at register 0 in three cases and would
    // not be bound again.
    for (auto& stage : gs->bound_textures) std::fill(std::begin(stage), std::end(stage), nullptr);
    MeshDrawContext context{};
    context.set = c.set;
    context.gs = gs.get();
    MeshPartRecord record{};
    record.context = &context;
    InitMeshPart(&record.copy);
    SetPartStageTexture(&record.copy, 0, c.stage0);
    SetPartStageTexture(&record.copy, 3, c.stage3);
    // The part's copy is left at its initial blend, so the words checked below show that the
    // callback reads the current render states and not the part.
    gs->SetRenderState(2, 1, 240);
    gs->SetRenderState(0, 2, 0);
    Recorded();
    commands.clear();
    DefaultPixelConstants(&record);
    Recorded();
    const auto* words = static_cast<const float*>(Nth<CueConstants>(kCueConstants)->words);
    EXPECT_EQ(Nth<CueConstants>(kCueConstants)->count, 3u);
    EXPECT_EQ(words[0], 240.0f / 255.0f);
    EXPECT_EQ(words[1], 1.0f) << "multiplying blend";
    EXPECT_EQ(words[2], 0.0f);
    for (size_t r = 0; r < c.bound.size(); ++r) {
      const CueTextureBind* bind = Nth<CueTextureBind>(kCueTextureBind, static_cast<int>(r));
      ASSERT_NE(bind, nullptr) << r;
      EXPECT_EQ(bind->reg, r);
      EXPECT_EQ(bind->stage, 6u);
      EXPECT_EQ(bind->view, view(c.bound[r]));
    }
    // Looking one past the expected binds shows that there is no extra one, such as the stage-3
    // texture in a set that takes a single texture.
    EXPECT_EQ(Nth<CueTextureBind>(kCueTextureBind, static_cast<int>(c.bound.size())), nullptr);
  }
}

}  // namespace
