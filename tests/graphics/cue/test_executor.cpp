// The command executor on the headless device: the calls each command makes,
// draws and topologies, samplers, constant uploads and their tables, shader
// binds, targets, copies and resolves.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>

#include "core/memory/mem_alloc.h"
#include "graphics/texture/render_target.h"
#include "tests/graphics/cue/cue_fixture.h"
#include "tests/support/shader_writer.h"

namespace gpu = platform::gpu;
namespace hl = platform::gpu::headless;

namespace {

using Calls = std::vector<std::string>;

// Runs recorded commands through cue 0 on the headless device, then checks three views of the
// result: the call trace, the context's bindings and the graphics system's own fields. Set-up
// opens a bound pass, so a test's first Run starts with a target in place. Run clears the trace,
// lets the callback record, and closes the cue, which is when the commands take effect. The
// graphics system lives through the whole test, so one Run sees the topology, shaders, constant
// table and state objects that the Run before it left behind. AddShader fills the shader cache
// directly for the tests that need shader ids.
class ExecutorTest : public CueTest {
protected:
  void SetUp() override {
    CueTest::SetUp();
    // Opened before a test calls Run, whose clearing of the trace then keeps the pass's own device
    // calls out of the expected lists.
    OpenBoundPass();
  }

  // Records, runs cue 0, and gives the calls made.
  Calls Run(const std::function<void()>& record) {
    // Without this, calls from set-up or an earlier Run would be counted with the new ones.
    hl::ClearTrace();
    record();
    // Commands hold raw pointers that are read here, after the callback has returned. Data they
    // point to must therefore belong to the test body, not to the callback.
    gs->CloseCue(0);
    return hl::TraceCalls();
  }

  // Six indices from a vertex buffer with a stride of 24 bytes; the trace shows both numbers again
  // as "6 from 0 base 0" and "stride=24". The wireframe flag asks for a rasterizer change around
  // this one draw.
  void Draw(uint8_t primitive, uint8_t wireframe = 0) {
    *Record<CueDraw>(kCueDraw) = CueDraw{6, primitive, wireframe, 24, gs->index_buffer, gs->quad_buffer};
  }

  // A shader in the cache, as its loader leaves it: the file's bytes and a
  // device object (made from a program the device takes, so that the bytes
  // may be anything).
  int32_t AddShader(int32_t stage_code, const std::vector<uint8_t>& code) {
    // Indexed by the stage code that commands and cache entries use: 2 hull, 3 domain, 4 geometry,
    // 5 vertex, 6 pixel, with 0, 1 and 7 as compute. The code isn't checked, so callers must stay
    // within 0 to 7.
    static const gpu::Stage stages[] = {gpu::Stage::Compute, gpu::Stage::Compute, gpu::Stage::Hull,
                                        gpu::Stage::Domain,  gpu::Stage::Geometry, gpu::Stage::Vertex,
                                        gpu::Stage::Pixel,   gpu::Stage::Compute};
    // Must match the table above index by index, so that the minimal program is of the kind the
    // device object is created for.
    static const gpu::ProgramType types[] = {gpu::ProgramType::Compute, gpu::ProgramType::Compute,
                                             gpu::ProgramType::Hull,    gpu::ProgramType::Domain,
                                             gpu::ProgramType::Geometry, gpu::ProgramType::Vertex,
                                             gpu::ProgramType::Pixel,   gpu::ProgramType::Compute};
    const std::vector<uint8_t> program = MinimalShader(types[stage_code]);
    ShaderCache& cache = *gs->shader_cache;
    // Takes the first free entry, and the entry's index becomes the shader id. Setting the stage
    // marks it as taken, so the next call moves on to another one.
    for (int32_t id = 0; id < cache.capacity; ++id) {
      ShaderCacheEntry& e = cache.entries[id];
      if (e.stage != kStageFree) continue;
      e.stage = stage_code;
      e.uses = 1;
      // The entry gets its own copy because the caller's bytes are often a temporary, such as {5},
      // that is gone after the call.
      e.bytecode = MemAlloc(static_cast<uint32_t>(code.size()), "tmpshdbuf");
      std::memcpy(e.bytecode, code.data(), code.size());
      e.bytecode_size = static_cast<uint32_t>(code.size());
      // An EXPECT, because gtest's ASSERT macros return without a value and can't be used in a
      // function that returns an id.
      EXPECT_EQ(gs->device->CreateShader(stages[stage_code], program.data(), program.size(), &e.shader), gpu::kOk);
      return id;
    }
    // No free entry. The value is the same one a shader set uses for a stage it lacks.
    return -1;
  }

  gpu::SamplerDesc BoundSampler(gpu::Stage stage, uint32_t reg) {
    gpu::SamplerDesc desc;
    gpu::SamplerState* sampler = hl::ContextBindings(gs->context).samplers[static_cast<int>(stage)][reg];
    // With nothing bound, the test is marked as failed and the description stays as constructed,
    // so the caller's comparisons still run instead of reading through null.
    EXPECT_NE(sampler, nullptr);
    if (sampler != nullptr) sampler->GetDesc(&desc);
    return desc;
  }

  // Gives the bound pointer itself, so that a test can tell a table's own buffer from a pooled one
  // by identity.
  gpu::Buffer* BoundConstants(gpu::Stage stage, uint32_t reg) {
    return hl::ContextBindings(gs->context).constant_buffers[static_cast<int>(stage)][reg];
  }
};

TEST_F(ExecutorTest, EachCommandMakesItsDeviceCalls) {
  const TexSlot copy = tex->Create("copy", 0, 0, nullptr, nullptr, kFormatScreenCopy, 0);
  ASSERT_GE(copy, 0);
  // Copy and resolve commands take the addresses of slots, so these must be variables that outlive
  // the Run.
  const TexSlot free_slot = 500, no_slot = -1;
  float words[4] = {1, 2, 3, 4};
  // The cases share one graphics system and run in order. A state object made by one case is still
  // kept in the next, so moving or adding a case can change which Create calls a later one
  // expects.
  struct Case {
    const char* what;
    std::function<void()> record;
    Calls calls;
  } cases[] = {
      {"draw", [&] { Draw(0); },
       {"IASetIndexBuffer", "IASetVertexBuffers", "IASetPrimitiveTopology", "DrawIndexed"}},
      {"second draw of the same type", [&] {
         // The first draw sets the topology and the second finds the same type already set, so the
         // expected list has two DrawIndexed calls but one IASetPrimitiveTopology.
         Draw(1);
         Draw(1);
       },
       {"IASetIndexBuffer", "IASetVertexBuffers", "IASetPrimitiveTopology", "DrawIndexed", "IASetIndexBuffer",
        "IASetVertexBuffers", "DrawIndexed"}},
      {"rectangle lists draw nothing", [&] {
         // Both types still bind their index and vertex buffers, which is why the list isn't
         // empty; the topology and the draw call are what is left out.
         Draw(2);
         Draw(3);
       },
       {"IASetIndexBuffer", "IASetVertexBuffers", "IASetIndexBuffer", "IASetVertexBuffers"}},
      // The state the draw goes back to was made before: its object is kept.
      {"wireframe draw", [&] { Draw(4, 1); },
       {"IASetIndexBuffer", "IASetVertexBuffers", "IASetPrimitiveTopology", "CreateRasterizerState", "RSSetState",
        "DrawIndexed", "RSSetState"}},
      {"texture bind",
       [&] {
         *Record<CueTextureBind>(kCueTextureBind) = CueTextureBind{tex->records_[copy].view, 2, 0, -1, 1, 6, 0};
       },
       {"CreateSamplerState", "SetSamplers", "SetShaderResources"}},
      {"texture bind for no stage", [&] { *Record<CueTextureBind>(kCueTextureBind) = CueTextureBind{}; },
       {}},
      {"constant table", [&] { *Record<CueConstantTable>(kCueConstantTable) = CueConstantTable{nullptr}; }, {}},
      {"constants into a pooled buffer", [&] { *Record<CueConstants>(kCueConstants) = CueConstants{words, 0, 4, 5}; },
       {"CreateBuffer", "UpdateSubresource", "SetConstantBuffers"}},
      {"buffer update",
       [&] { *Record<CueBufferUpdate>(kCueBufferUpdate) = CueBufferUpdate{gs->shared_constants, words, 16}; },
       {"UpdateSubresource"}},
      {"constant bind",
       [&] {
         *Record<CueConstantBind>(kCueConstantBind) = CueConstantBind{gs->shared_constants, 1, 6};
         *Record<CueConstantBind>(kCueConstantBind) = CueConstantBind{gs->shared_constants, 1, 7};
       },
       {"SetConstantBuffers"}},
      {"shader bind",
       [&] {
         *Record<CueShaderBind>(kCueShaderBind) = CueShaderBind{-1, 5};
         *Record<CueShaderBind>(kCueShaderBind) = CueShaderBind{-1, 4};
         *Record<CueShaderBind>(kCueShaderBind) = CueShaderBind{-1, 7};
       },
       {"SetShader", "IASetInputLayout", "SetShader"}},
      // The depth state's description was bound before: its object is kept.
      {"back-buffer target, bound by the end command",
       [&] { *Record<CueTarget>(kCueTarget) = CueTarget{nullptr, 0}; },
       {"SetShaderResources", "OMSetRenderTargets", "RSSetViewports", "RSSetScissorRects",
        "OMSetDepthStencilState"}},
      {"target of an unknown kind", [&] { *Record<CueTarget>(kCueTarget) = CueTarget{nullptr, 2}; }, {}},
      {"screen copy", [&] { *Record<CueCopy>(kCueCopy) = CueCopy{nullptr, copy, 1, 0}; }, {"CopyResource"}},
      {"copy into a free slot", [&] { *Record<CueCopy>(kCueCopy) = CueCopy{nullptr, free_slot, 1, 0}; }, {}},
      {"copy from no slot", [&] { *Record<CueCopy>(kCueCopy) = CueCopy{&no_slot, copy, 1, 0}; }, {}},
      {"resolve", [&] { *Record<CueResolve>(kCueResolve) = CueResolve{&copy, &copy}; }, {"ResolveSubresource"}},
      {"resolve with a free slot", [&] { *Record<CueResolve>(kCueResolve) = CueResolve{&free_slot, &copy}; }, {}},
      {"resolve without a slot", [&] { *Record<CueResolve>(kCueResolve) = CueResolve{&copy, nullptr}; }, {}},
      {"no shader set", [&] { *Record<CueShaderSet>(kCueShaderSet) = CueShaderSet{nullptr}; }, {}},
      {"depth bias", [&] { *Record<CueDepthBias>(kCueDepthBias) = CueDepthBias{2, 100}; },
       {"CreateRasterizerState", "RSSetState"}},
      {"view rectangle", [&] { *Record<CueViewRect>(kCueViewRect) = CueViewRect{10, 20, 110, 70}; },
       {"RSSetScissorRects", "RSSetViewports"}},
      {"reserved codes",
       [&] {
         // The eight bytes of each command are left unwritten, and the empty call list shows that
         // the executor passes over them.
         for (uint32_t code : {9u, 10u, 16u, 40u}) gs->CueCommand(code, 8);
       },
       {}},
  };
  for (const Case& c : cases) {
    // Matches no primitive type drawn here, so the first draw of a case has to set its topology
    // whatever the case before it drew.
    gs->last_primitive = 0xFF;
    EXPECT_EQ(Run(c.record), c.calls) << c.what;
  }
}

TEST_F(ExecutorTest, DrawsSetTheTopologyOfTheirPrimitiveType) {
  struct Case {
    // Types 2 and 3 are absent because they draw nothing. The topologies are text, as the trace
    // gives them; "3" for type 5 is the LineStrip checked after the loop.
    uint8_t primitive;
    const char* topology;
  } cases[] = {{0, "4"}, {1, "5"}, {4, "2"}, {5, "3"}};
  // Neighbouring cases differ in type, so each Run has a topology call to look at. Two equal types
  // in a row would leave the second without one.
  for (const Case& c : cases) {
    Run([&] { Draw(c.primitive); });
    EXPECT_EQ(Detail("IASetPrimitiveTopology"), c.topology);
    EXPECT_EQ(Detail("DrawIndexed"), "6 from 0 base 0");
    EXPECT_EQ(Detail("IASetIndexBuffer"), Id(gs->index_buffer) + " R32U");
    EXPECT_EQ(Detail("IASetVertexBuffers"), "slot=0 " + Id(gs->quad_buffer) + " stride=24 offset=0");
  }
  // A type that draws nothing leaves the topology as it was.
  Run([&] { Draw(3); });
  EXPECT_EQ(hl::ContextBindings(gs->context).topology, gpu::Topology::LineStrip);
  // The remembered type must stay in step with the device's topology. Had the rectangle draw
  // stored 3 here, the record would no longer describe the line strip that is still set.
  EXPECT_EQ(gs->last_primitive, 5);

  // The wireframe copy of the bound rasterizer state is for its draw only.
  Run([&] { Draw(0, 1); });
  gpu::RasterizerDesc desc;
  // Read after the cue has run, so this is the state the draw went back to, not the wireframe one
  // it used.
  hl::ContextBindings(gs->context).rasterizer->GetDesc(&desc);
  EXPECT_EQ(desc.fill, gpu::FillMode::Solid);
  EXPECT_EQ(desc.cull, gpu::CullMode::Back);
}

TEST_F(ExecutorTest, AHullShaderBoundByItsOwnCommandDrawsPatches) {
  const int32_t hull = AddShader(2, {1, 2, 3, 4});
  // The bind command names entry 30 of the shader table and stage code 2, so the executor finds
  // both the hull shader and its point count in this entry.
  gs->shader_sets[30].hull = hull;
  gs->shader_sets[30].value = 3;  // control points
  Run([&] {
    *Record<CueShaderBind>(kCueShaderBind) = CueShaderBind{30, 2};
    Draw(0);
  });
  // A shader bound by its own command leaves its cache id here, and the draw that follows uses
  // patches. Patch topologies count up from 32, so 3 control points give 32 + 3 = 35.
  EXPECT_EQ(gs->bound_shader[kExecHull], hull);
  EXPECT_EQ(Detail("IASetPrimitiveTopology"), "35");  // a patch list of 3 points

  // Bound through a whole shader set it is marked -2: triangles again.
  const ShaderSet set{AddShader(5, {5}), AddShader(6, {6}), hull, -1, -1, 3};
  // Both runs draw type 0. Forgetting the last type forces the topology to be set again; otherwise
  // the trace could lack the call checked below.
  gs->last_primitive = 0xFF;
  Run([&] {
    *Record<CueShaderSet>(kCueShaderSet) = CueShaderSet{&set};
    Draw(0);
  });
  // The hull shader is the same one as before, but the mark differs, and with it the draw's
  // topology: 4 here against 35 above.
  EXPECT_EQ(gs->bound_shader[kExecHull], -2);
  EXPECT_EQ(Detail("IASetPrimitiveTopology"), "4");
}

TEST_F(ExecutorTest, AShaderSetBindsTheStagesItHas) {
  const int32_t vertex = AddShader(5, {1});
  const int32_t pixel = AddShader(6, {2});
  const int32_t geometry = AddShader(4, {3});
  // Vertex comes first in the initialiser, pixel second and geometry fifth, with -1 for a stage
  // the set lacks. The device sees another order: vertex, geometry, pixel.
  const ShaderSet set{vertex, pixel, -1, -1, geometry, 0};
  const Calls calls = Run([&] { *Record<CueShaderSet>(kCueShaderSet) = CueShaderSet{&set}; });
  // The input layout is set right after the vertex shader; the geometry and pixel shaders need one
  // call each.
  EXPECT_EQ(calls, (Calls{"SetShader", "IASetInputLayout", "SetShader", "SetShader"}));
  EXPECT_EQ(Detail("SetShader", 0), "VS " + Id(gs->shader_cache->entries[vertex].shader));
  EXPECT_EQ(Detail("SetShader", 1), "GS " + Id(gs->shader_cache->entries[geometry].shader));
  EXPECT_EQ(Detail("SetShader", 2), "PS " + Id(gs->shader_cache->entries[pixel].shader));
  // The caller's pointer is kept, so a set has to stay alive while it is the current one.
  EXPECT_EQ(gs->shader_set, &set);
  // Stages bound through a set are marked -2 rather than with their cache ids, and the two stages
  // this set lacks hold -1.
  const int32_t expected[kExecStages] = {-2, -1, -1, -2, -2};
  for (int32_t stage = 0; stage < kExecStages; ++stage) EXPECT_EQ(gs->bound_shader[stage], expected[stage]) << stage;

  // A set without a vertex shader is only remembered.
  const ShaderSet partial{-1, pixel, -1, -1, -1, 0};
  EXPECT_EQ(Run([&] { *Record<CueShaderSet>(kCueShaderSet) = CueShaderSet{&partial}; }), Calls{});
  EXPECT_EQ(gs->shader_set, &partial);

  // A shader-table entry binds its shader for the one stage named.
  gs->shader_sets[12].vertex = vertex;
  // The entry has both shaders, but the command names stage 6, so the vertex shader stays out of
  // the trace and no input layout is set.
  gs->shader_sets[12].pixel = pixel;
  Run([&] { *Record<CueShaderBind>(kCueShaderBind) = CueShaderBind{12, 6}; });
  EXPECT_EQ(hl::TraceCalls(), Calls{"SetShader"});
  EXPECT_EQ(Detail("SetShader"), "PS " + Id(gs->shader_cache->entries[pixel].shader));
  // The single bind replaces the -2 left by the whole set with the shader's own id.
  EXPECT_EQ(gs->bound_shader[kExecPixel], pixel);
}

TEST_F(ExecutorTest, SamplersFollowTheFilterKindTheSettingAndTheAddressModes) {
  struct Case {
    // Kind 1 follows the texture filter setting. Kinds 0 and 2 don't: the last row stays at point
    // filtering under setting 2, and the row before it stays linear under setting 6.
    uint32_t filter;
    uint8_t setting;
    // Address codes: 0 wraps, 1 clamps, 2 mirrors, and the unlisted 7 falls back to wrap. A v of
    // -1 takes over the mode of u, so {1, -1} clamps both ways while {2, 1} mirrors u and clamps
    // v.
    int32_t u, v;
    gpu::Filter want_filter;
    // Above 1 for the anisotropic filter alone: setting 3 gives 2 and setting 6 gives 16.
    uint32_t want_anisotropy;
    gpu::AddressMode want_u, want_v;
  } cases[] = {
      {1, 0, 0, -1, gpu::Filter::MinMagMipPoint, 1, gpu::AddressMode::Wrap, gpu::AddressMode::Wrap},
      {1, 1, 1, -1, gpu::Filter::MinMagLinearMipPoint, 1, gpu::AddressMode::Clamp, gpu::AddressMode::Clamp},
      {1, 2, 2, -1, gpu::Filter::MinMagMipLinear, 1, gpu::AddressMode::Mirror, gpu::AddressMode::Mirror},
      {1, 3, 2, 1, gpu::Filter::Anisotropic, 2, gpu::AddressMode::Mirror, gpu::AddressMode::Clamp},
      {1, 6, 1, 2, gpu::Filter::Anisotropic, 16, gpu::AddressMode::Clamp, gpu::AddressMode::Mirror},
      {2, 6, 7, 0, gpu::Filter::MinMagMipLinear, 1, gpu::AddressMode::Wrap, gpu::AddressMode::Wrap},
      {0, 2, 0, 0, gpu::Filter::MinMagMipPoint, 1, gpu::AddressMode::Wrap, gpu::AddressMode::Wrap},
  };
  gpu::ShaderResourceView* view = tex->records_[gs->white_texture].view;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.filter << " " << int(c.setting));
    // Has to be in place before the cue runs, since kind 1 picks its sampler from it.
    host.settings[kSettingTextureFilter] = c.setting;
    // The fields are view, filter kind, u mode, v mode, register, stage code and comparison flag,
    // so this binds register 3 of the pixel stage with an ordinary sampler.
    Run([&] { *Record<CueTextureBind>(kCueTextureBind) = CueTextureBind{view, c.filter, c.u, c.v, 3, 6, 0}; });
    const gpu::SamplerDesc d = BoundSampler(gpu::Stage::Pixel, 3);
    EXPECT_EQ(d.filter, c.want_filter);
    EXPECT_EQ(d.max_anisotropy, c.want_anisotropy);
    EXPECT_EQ(d.address_u, c.want_u);
    EXPECT_EQ(d.address_v, c.want_v);
    // The third axis wraps whatever u and v ask for.
    EXPECT_EQ(d.address_w, gpu::AddressMode::Wrap);
    EXPECT_EQ(d.min_lod, 0.0f);
    EXPECT_EQ(d.max_lod, FLT_MAX);
    EXPECT_EQ(hl::ContextBindings(gs->context).resources[static_cast<int>(gpu::Stage::Pixel)][3], view);
  }
  // The comparison sampler of shadow lookups, bound to the hull stage.
  Run([&] { *Record<CueTextureBind>(kCueTextureBind) = CueTextureBind{view, 2, 1, 1, 1, 2, 1}; });
  // The comparison flag overrides the other choices: the command asks for kind 2 and clamping, yet
  // gets the comparison filter and border addressing.
  const gpu::SamplerDesc d = BoundSampler(gpu::Stage::Hull, 1);
  EXPECT_EQ(d.filter, gpu::Filter::ComparisonMinMagLinearMipPoint);
  EXPECT_EQ(d.address_u, gpu::AddressMode::Border);
  EXPECT_EQ(d.address_w, gpu::AddressMode::Border);
  EXPECT_EQ(d.comparison, gpu::Comparison::LessEqual);
  EXPECT_EQ(d.border_color[3], 1.0f);
  EXPECT_EQ(d.min_lod, -FLT_MAX);
  // The kept sampler's one reference is the executor's.
  EXPECT_EQ(hl::RefCount(hl::ContextBindings(gs->context).samplers[static_cast<int>(gpu::Stage::Hull)][1]), 1u);
}

// Constant uploads go into the shader set's own buffers where it has them,
// and update only the bytes given.
TEST_F(ExecutorTest, ConstantUploadsUseTheSetsTableExceptForTheVertexStage) {
  // Both stages get the same container, so any difference between their uploads comes from the
  // stage and not from the reflection.
  const std::vector<uint8_t> code =
      ShaderContainerWriter().Reflection({{"Light", 64}, {"Material", 32}}).Build();
  gs->shader_sets[20].vertex = AddShader(5, code);
  gs->shader_sets[20].pixel = AddShader(6, code);
  ConstantTable* table = gs->GetConstantTable(20);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(gs->GetConstantTable(20), table);  // made once
  ASSERT_EQ(table->count[kExecPixel], 2u);
  // The vertex stage's buffers are made and counted like the pixel stage's, although uploads to
  // that stage don't use them.
  EXPECT_EQ(table->count[kExecVertex], 2u);
  EXPECT_EQ(table->count[kExecHull], 0u);
  gpu::BufferDesc desc;
  // Buffers keep the order of the reflection: index 0 is "Light" with 64 bytes, room for the
  // sixteen floats uploaded below.
  table->buffers[kExecPixel][0]->GetDesc(&desc);
  EXPECT_EQ(desc.byte_width, 64u);

  const float first[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  const float words[3] = {1, 2, 3};
  // The upload fields are data, register, word count and stage code. The first upload fills the
  // pixel buffer with nines, the second overwrites three of them, and the last two test the ways
  // out of the table: the vertex stage, and register 2 where the table ends at 1.
  Run([&] {
    *Record<CueConstantTable>(kCueConstantTable) = CueConstantTable{table};
    *Record<CueConstants>(kCueConstants) = CueConstants{first, 0, 16, 6};
    *Record<CueConstants>(kCueConstants) = CueConstants{words, 0, 3, 6};
    *Record<CueConstants>(kCueConstants) = CueConstants{words, 0, 3, 5};
    *Record<CueConstants>(kCueConstants) = CueConstants{words, 2, 3, 6};  // beyond the table
  });
  EXPECT_EQ(BoundConstants(gpu::Stage::Pixel, 0), table->buffers[kExecPixel][0]);
  const std::vector<uint8_t> bytes = hl::Contents(table->buffers[kExecPixel][0]);
  float got[16];
  std::memcpy(got, bytes.data(), sizeof(got));
  EXPECT_EQ(got[0], 1.0f);
  EXPECT_EQ(got[2], 3.0f);
  EXPECT_EQ(got[3], 9.0f);  // past the words given: untouched
  // Entry 1 is the second upload: 3 words of 4 bytes give the box 0 to 12.
  EXPECT_EQ(Detail("UpdateSubresource", 1), Id(table->buffers[kExecPixel][0]) + " sub=0 box=0..12");
  EXPECT_NE(BoundConstants(gpu::Stage::Vertex, 0), table->buffers[kExecVertex][0]);
  EXPECT_EQ(Count("CreateBuffer"), 2);  // the vertex stage's and register 2's, from the pool
  gpu::Buffer* pooled = BoundConstants(gpu::Stage::Pixel, 2);
  pooled->GetDesc(&desc);
  EXPECT_EQ(desc.byte_width, 16u);  // 12 bytes rounded up

  // More words than the buffer holds update the whole buffer and no more.
  float many[40] = {};
  many[15] = 5.0f;
  // No table is recorded here; the one set in the earlier Run is still current, which is why this
  // upload reaches its buffer.
  Run([&] { *Record<CueConstants>(kCueConstants) = CueConstants{many, 0, 40, 6}; });
  // 40 words are 160 bytes, cut to the buffer's 64. An update of the full size is made without a
  // box, so the trace shows bytes instead.
  EXPECT_EQ(Detail("UpdateSubresource"), Id(table->buffers[kExecPixel][0]) + " sub=0 bytes=64");

  // A buffer update of fewer bytes than the buffer touches only those.
  Run([&] { *Record<CueBufferUpdate>(kCueBufferUpdate) = CueBufferUpdate{gs->shared_constants, words, 12}; });
  EXPECT_EQ(Detail("UpdateSubresource"), Id(gs->shared_constants) + " sub=0 box=0..12");
}

TEST_F(ExecutorTest, AContainerWithoutReflectionGivesAnEmptyTable) {
  std::vector<uint8_t> broken = ShaderContainerWriter().Reflection({{"Light", 64}}).Build();
  // Spoiling the first byte makes the container unreadable, so its "Light" buffer isn't found. The
  // table is still made, just with a count of zero.
  broken[0] = 'X';
  gs->shader_sets[21].pixel = AddShader(6, broken);
  ConstantTable* table = gs->GetConstantTable(21);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->count[kExecPixel], 0u);
  // These indexes give null, unlike the unreadable container above, which gives a table. Callers
  // have to tell no table from an empty one.
  EXPECT_EQ(gs->GetConstantTable(71), nullptr);
  EXPECT_EQ(gs->GetConstantTable(-1), nullptr);
}

TEST_F(ExecutorTest, APendingTargetIsBoundOnceBeforeTheFirstCommandThatNeedsIt) {
  DepthBuffer depth{};
  gpu::Texture2DDesc desc;
  // Larger than the 200 by 100 target on purpose: the viewport checked below can then be seen to
  // come from the target's fields and not from the texture.
  desc.width = 256;
  desc.height = 128;
  desc.format = gpu::Format::D32_FLOAT_S8X24_UINT;
  desc.bind = gpu::kBindDepthStencil;
  gpu::Texture2D* depth_texture = nullptr;
  ASSERT_EQ(gs->device->CreateTexture2D(desc, nullptr, &depth_texture), gpu::kOk);
  ASSERT_EQ(gs->device->CreateDepthStencilView(depth_texture, nullptr, &depth.view), gpu::kOk);
  UserRenderTarget target{};
  target.color_slot = gs->white_texture;
  target.width = 200;
  target.height = 100;
  target.depth = &depth;
  target.option = 1;
  // The same description now serves for the colour texture, so its size matches the depth
  // texture's.
  desc.format = gpu::Format::R8G8B8A8_UNORM;
  desc.bind = gpu::kBindRenderTarget;
  gpu::Texture2D* color = nullptr;
  ASSERT_EQ(gs->device->CreateTexture2D(desc, nullptr, &color), gpu::kOk);
  ASSERT_EQ(gs->device->CreateRenderTargetView(color, nullptr, &target.view), gpu::kOk);

  const Calls calls = Run([&] {
    *Record<CueTarget>(kCueTarget) = CueTarget{&target, 4};
    *Record<CueTarget>(kCueTarget) = CueTarget{&target, 4};  // a second change binds nothing more
    // The first draw is what brings on the waiting bind, ahead of its own index buffer call. The
    // second finds nothing pending and, being of the same type, doesn't set the topology again.
    Draw(0);
    Draw(0);
  });
  EXPECT_EQ(calls, (Calls{"SetShaderResources", "OMSetRenderTargets", "RSSetViewports", "RSSetScissorRects",
                          "OMSetDepthStencilState", "IASetIndexBuffer",
                          "IASetVertexBuffers", "IASetPrimitiveTopology", "DrawIndexed", "IASetIndexBuffer",
                          "IASetVertexBuffers", "DrawIndexed"}));
  // Four pixel registers are emptied before the target is bound, since a texture can't be read and
  // drawn to at the same time.
  EXPECT_EQ(Detail("SetShaderResources"), "PS slot=0 null null null null");
  EXPECT_EQ(Detail("OMSetRenderTargets"), Id(target.view) + " depth=" + Id(depth.view));
  EXPECT_EQ(Detail("RSSetViewports"), "(0 0 200 100 0 1)");
  // The scissor's right and bottom are one less than the size, 199 and 99, while the viewport has
  // the full 200 and 100.
  EXPECT_EQ(Detail("RSSetScissorRects"), "1 (0 0 199 99)");
  // Comes from the target's option of 1; the back buffer sets it to 0 again below.
  EXPECT_EQ(gs->alpha_write, 1);
  EXPECT_EQ(gs->pending.pending, 0);

  // The back buffer comes back with the shared depth target and the render size.
  Run([&] { *Record<CueTarget>(kCueTarget) = CueTarget{nullptr, 0}; });
  // No draw follows this change, so it is the closing of the cue that binds the target.
  EXPECT_EQ(Detail("OMSetRenderTargets"),
            Id(gs->screen_target_view[gs->back_index]) + " depth=" + Id(gs->depth_view));
  EXPECT_EQ(Detail("RSSetViewports"), "(0 0 1280 720 0 1)");
  EXPECT_EQ(gs->alpha_write, 0);

  // The test made these objects and gives up its own references. The back buffer has been bound
  // again by now, so none of them is still the context's target.
  color->Release();
  depth_texture->Release();
  target.view->Release();
  depth.view->Release();
}

TEST_F(ExecutorTest, AScreenCopyTakesTheBackBufferOfTheFrameAsked) {
  const TexSlot copy = tex->Create("copy", 0, 0, nullptr, nullptr, kFormatScreenCopy, 0);
  const TexSlot other = tex->Create("other", 0, 0, nullptr, nullptr, kFormatScreenCopy, 0);
  ASSERT_GE(other, 0);
  const std::string into = Id(tex->GetTexture(copy)) + " <- ";
  struct Case {
    // Null means a back buffer. With current_frame 1 the copy takes buffer `back` itself, with 0
    // the other of the two: back 0 gives texture 1, and back 1 gives texture 0. A given slot is
    // copied whatever the buffers are.
    const TexSlot* source;
    uint8_t current_frame;
    uint8_t back;
    std::string from;
  } cases[] = {
      {nullptr, 0, 0, Id(gs->screen_texture[1])},  // the previous frame's
      {nullptr, 0, 1, Id(gs->screen_texture[0])},
      {nullptr, 1, 0, Id(gs->screen_texture[0])},
      {nullptr, 1, 1, Id(gs->screen_texture[1])},
      {&other, 0, 0, Id(tex->GetTexture(other))},
  };
  for (const Case& c : cases) {
    Run([&] { *Record<CueCopy>(kCueCopy) = CueCopy{c.source, copy, c.current_frame, c.back}; });
    EXPECT_EQ(Detail("CopyResource"), into + c.from);
  }
}

// State objects are made once per description and kept, across frames,
// until the device goes: a graphics system started again on a new device
// makes its own.
TEST_F(ExecutorTest, EachStateDescriptionIsMadeOnceAndKeptWhileTheDeviceLives) {
  // The white texture of the device started last.
  const auto bind = [&](uint32_t filter) {
    *Record<CueTextureBind>(kCueTextureBind) =
        CueTextureBind{tex->records_[gs->white_texture].view, filter, 1, -1, 0, 6, 0};
  };
  // Looks the context up at each call, so it still works after the restart below.
  const auto bound = [&] { return hl::ContextBindings(gs->context).samplers[static_cast<int>(gpu::Stage::Pixel)][0]; };
  // Kind 2 returns after kind 0, so three binds need two samplers. Culling likewise goes on, off
  // and on, and the off state is the one rasterizer state that has to be made.
  Run([&] {
    bind(2);
    bind(0);
    bind(2);
    *Record<CueRenderState>(kCueRenderState) = CueRenderState{6, 1, 0};
    *Record<CueRenderState>(kCueRenderState) = CueRenderState{6, 0, 0};
    *Record<CueRenderState>(kCueRenderState) = CueRenderState{6, 1, 0};
  });
  EXPECT_EQ(Count("CreateSamplerState"), 2);
  EXPECT_EQ(Count("SetSamplers"), 3);
  EXPECT_EQ(Count("CreateRasterizerState"), 1) << "culling on was made at start-up";
  gpu::SamplerState* const linear = bound();
  // The pointer can't be used once the object is gone, but its id can still be asked about after
  // the shut-down.
  const uint32_t id = hl::ObjectId(linear);

  // Frames later the same description binds the same object, made no more.
  for (int i = 0; i < 4; ++i) gs->FlushCues();
  // The frames above give any queued release time to fall due, and this carries it out, so an
  // object wrongly queued would be gone before the next bind.
  gs->FlushGpuReleases();
  Run([&] {
    // Binding the other kind first makes the bind of kind 2 a real change of sampler.
    bind(0);
    bind(2);
  });
  EXPECT_EQ(Count("CreateSamplerState"), 0);
  EXPECT_EQ(bound(), linear);
  EXPECT_EQ(hl::RefCount(linear), 1u);

  Stop();
  EXPECT_FALSE(hl::IsLiveObject(id)) << "shut-down gives the kept objects up";
  ASSERT_EQ(Start(), 1);
  // The new device starts without a bound pass, just as in SetUp.
  OpenBoundPass();
  Run([&] { bind(2); });
  EXPECT_EQ(Count("CreateSamplerState"), 1) << "a new device keeps nothing of the old one";
  // Checks that the object is alive rather than that its pointer is new, because a new object may
  // get the old one's address.
  EXPECT_TRUE(hl::IsLive(bound()));
}

// A description the device refuses keeps the bound object and is asked for
// again at its next bind; one beyond the most kept serves its bind alone and
// is released once the device is done with it.
TEST_F(ExecutorTest, RefusedAndUnkeptStateObjectsLeaveNothingBehind) {
  gpu::ShaderResourceView* view = tex->records_[gs->white_texture].view;
  const auto bound = [&] { return hl::ContextBindings(gs->context).samplers[static_cast<int>(gpu::Stage::Pixel)][0]; };
  // Something has to be bound first, so that the refused description has a sampler to leave in
  // place.
  Run([&] { *Record<CueTextureBind>(kCueTextureBind) = CueTextureBind{view, 0, 1, -1, 0, 6, 0}; });
  gpu::SamplerState* const before = bound();
  // Makes the next creation fail and no later one: the second run of the same bind succeeds.
  hl::FailCall("CreateSamplerState");
  const auto linear = [&] { *Record<CueTextureBind>(kCueTextureBind) = CueTextureBind{view, 2, 1, -1, 0, 6, 0}; };
  Run(linear);
  EXPECT_EQ(bound(), before);
  Run(linear);
  // A refusal isn't remembered as the answer for this description, so the device is asked once
  // more.
  EXPECT_EQ(Count("CreateSamplerState"), 1);
  ASSERT_NE(bound(), before);
  gpu::SamplerState* const made = bound();
  Run(linear);
  EXPECT_EQ(bound(), made);

  // Taken after the samplers are made, so that the count below grows by rasterizer states alone.
  const size_t live = hl::LiveObjectCount();
  const int32_t kMostKept = 4096;
  Run([&] {
    // Each bias is a description of its own, 4,106 in all, so at least ten of them find no room
    // among the kept.
    for (int32_t bias = 1; bias <= kMostKept + 10; ++bias)
      *Record<CueDepthBias>(kCueDepthBias) = CueDepthBias{bias, 0};
  });
  for (int i = 0; i < 4; ++i) gs->FlushCues();
  gs->FlushGpuReleases();
  // If the surplus weren't released, the count would grow by 4,106, past the 4,097 allowed. The
  // extra one is the last bias, which is bound but not kept.
  EXPECT_LE(hl::LiveObjectCount(), live + kMostKept + 1) << "the kept ones and the one still bound";
}

}  // namespace
