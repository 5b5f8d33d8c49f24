// Render states: what each handler caches and records, the begin and end
// of a pass, texture binds, and the device states the executor builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "graphics/cue/render_state.h"
#include "graphics/cue/state_objects.h"
#include "tests/graphics/cue/cue_fixture.h"

namespace gpu = platform::gpu;
namespace hl = platform::gpu::headless;

namespace {

// One SetRenderState call or one recorded command, in the same three fields, so that a test can
// compare the list of calls it made with the list that reached the cue.
struct Set {
  int32_t state, value1, value2;
  bool operator==(const Set& o) const { return state == o.state && value1 == o.value1 && value2 == o.value2; }
};
using Sets = std::vector<Set>;

// Gtest and SCOPED_TRACE find this operator through the namespace of Set, so a failing comparison
// prints {8, 2, 0} and not raw bytes.
std::ostream& operator<<(std::ostream& out, const Set& s) {
  return out << "{" << s.state << ", " << s.value1 << ", " << s.value2 << "}";
}

// Checks the recording side: a test notes the write position of cue 0, sets states and decodes the
// commands added since.
class RenderStateTest : public CueTest {
protected:
  // The render-state commands recorded into cue 0 from `from` on.
  Sets RecordedSince(int32_t from) {
    Sets out;
    const CommandCue& cue = Cue();
    // The command array is a ring, so the walk wraps and stops on equality. From the last entry
    // with write at 1 it visits that entry and then entry 0. Exactly kCueCommands new commands
    // would look like none.
    for (int32_t i = from; i != cue.write; i = (i + 1) % kCueCommands) {
      const ::CueCommand& c = cue.commands[i];
      // Commands of other kinds are passed over, so an expected list says nothing about them; a
      // test that cares about those walks the cue itself.
      if (c.code != kCueRenderState) continue;
      const auto* p = static_cast<const CueRenderState*>(c.payload);
      out.push_back({p->state, p->value1, p->value2});
    }
    return out;
  }
  Sets Apply(const Sets& sets) {
    // Taken before the calls, because each recorded command moves the write position.
    const int32_t from = Cue().write;
    for (const Set& s : sets) gs->SetRenderState(s.state, s.value1, s.value2);
    return RecordedSince(from);
  }
  // The render states as start-up leaves them before its defaults.
  void FreshCache() {
    ResetRenderStateCache(*gs);
    ResetStencilDefaults(*gs);
  }
};

// State 7 never shows up in an expected list: switching it is recorded through states 5 and 8. Off
// becomes {5, 0, 0} and {8, 4, 0}, no depth writes and a comparison that always passes. State 1 is
// recorded with -1 as its second value whatever was passed, and a change in that value alone
// records nothing.
TEST_F(RenderStateTest, HandlersRecordOnlyWhatChanges) {
  struct Case {
    const char* what;
    Sets setup;
    Sets calls;
    Sets recorded;
  } cases[] = {
      {"depth write while the test is off, then the test on", {{7, 0, 0}, {9, 1, 0}, {8, 5, 0}},
       {{5, 1, 0}, {7, 1, 0}}, {{5, 1, 0}, {8, 5, 0}}},
      {"depth test off", {{7, 1, 0}, {5, 1, 0}, {8, 2, 0}, {9, 1, 0}}, {{7, 0, 0}}, {{5, 0, 0}, {8, 4, 0}}},
      {"compare while its switch is off, then on, then off", {{7, 1, 0}, {9, 0, 0}},
       {{8, 2, 0}, {9, 1, 0}, {9, 0, 0}}, {{8, 2, 0}, {8, 4, 0}}},
      {"compare while the test is off", {{7, 0, 0}, {9, 1, 0}}, {{8, 3, 0}}, {}},
      {"stencil operation unchanged, changed, then functions unchanged", {{13, 4, 4}},
       {{15, 16, 16}, {15, 0, 16}, {13, 4, 4}, {13, 4, 4}}, {{15, 0, 16}, {13, 4, 4}}},
      {"stencil functions after start-up", {}, {{13, 4, 4}}, {{13, 4, 4}}},
      {"either face of an operation", {}, {{16, 16, 1}, {17, 14, 16}, {17, 14, 16}}, {{16, 16, 1}, {17, 14, 16}}},
      {"stencil reference, value 2 changed", {}, {{18, 5, 7}, {18, 5, 5}, {18, 5, 5}}, {{18, 5, 7}, {18, 5, 5}}},
      {"address mode", {}, {{1, 2, 0}, {1, 2, 9}}, {{1, 2, -1}}},
      {"alpha test on either value", {}, {{2, 1, 100}, {2, 1, 100}, {2, 1, 101}, {2, 0, 101}},
       {{2, 1, 100}, {2, 1, 101}, {2, 0, 101}}},
      {"value 1 only", {}, {{0, 1, 0}, {0, 1, 5}, {3, 2, 0}, {3, 2, 0}, {6, 1, 0}, {11, 3, 0}, {19, 1, 0}, {19, 1, 0}},
       {{0, 1, 0}, {3, 2, 0}, {6, 1, 0}, {11, 3, 0}, {19, 1, 0}}},
      {"clears every time", {}, {{21, 0, 0}, {21, 0, 0}, {22, 9, 0}, {35, 1, 0}},
       {{21, 0, 0}, {21, 0, 0}, {22, 9, 0}, {35, 1, 0}}},
      {"no record", {}, {{39, 1, 0}, {23, 1, 1}, {4, 1, 1}, {12, 1, 1}, {38, 1, 1}}, {}},
  };
  // The cache is reset for each row, so rows do not depend on their order. What the setup records
  // is dropped, and the comparison covers the calls alone.
  for (const Case& c : cases) {
    FreshCache();
    Apply(c.setup);
    EXPECT_EQ(Apply(c.calls), c.recorded) << c.what;
  }
}

// States outside the table go nowhere: no handler is called past its end.
TEST_F(RenderStateTest, StatesOutsideTheTableRecordNothing) {
  // The first index past the table is 40, as 39 is still a state with a handler. The extremes of
  // int32_t catch a range check that overflows or looks at one end only. The answer is 1 in each
  // case.
  for (int32_t state : {-1, 40, 41, 1000, INT_MIN, INT_MAX}) {
    const int32_t from = Cue().write;
    EXPECT_EQ(gs->SetRenderState(state, 1, 1), 1) << state;
    EXPECT_EQ(Cue().write, from);
  }
}

TEST_F(RenderStateTest, HandlersAnswerThePreviousValueWhereTheyKeepIt) {
  FreshCache();
  struct Case {
    Set set;
    int32_t result;
  } cases[] = {
      {{0, 3, 0}, 0},  {{0, 9, 0}, 3},      {{2, 1, 15}, 0}, {{2, 1, 240}, 15}, {{13, 5, 5}, 4},
      {{15, 0, 0}, 16}, {{18, 2, 0}, 0},    {{18, 3, 0}, 2}, {{19, 1, 0}, 0},   {{19, 0, 0}, 1},
      {{3, 1, 0}, 1},  {{5, 1, 0}, 1},      {{23, 0, 0}, 1}, {{39, 1, 0}, 1},   {{21, 0, 0}, 1},
  };
  // The rows share one cache and must stay in order: {0, 9, 0} answers 3 because the row before it
  // stored 3. State 2 answers its previous second value, 15 before 240, while the other states
  // that answer a previous value use the first.
  for (const Case& c : cases)
    EXPECT_EQ(gs->SetRenderState(c.set.state, c.set.value1, c.set.value2), c.result) << c.set;
}

// State 2 reads back as its reference while its switch is on and as 0 while it is off, so 77 shows
// up after the second call although it was cached by the first.
TEST_F(RenderStateTest, ValuesReadBackForTheShaders) {
  FreshCache();
  gs->SetRenderState(2, 0, 77);  // a reference cached while the test is off
  EXPECT_EQ(gs->GetRenderStateValue(2), 0);
  gs->SetRenderState(2, 1, 77);
  EXPECT_EQ(gs->GetRenderStateValue(2), 77);
  // The answer -1 stands for no value: here for 4 and 1, which this test never sets, and for 40,
  // which lies outside the table.
  EXPECT_EQ(gs->GetRenderStateValue(4), -1);
  EXPECT_EQ(gs->GetRenderStateValue(1), -1);
  EXPECT_EQ(gs->GetRenderStateValue(40), -1);
  gs->SetRenderState(0, 2, 0);
  gs->SetRenderState(6, 1, 0);
  EXPECT_EQ(gs->GetRenderStateValue(0), 2);
  EXPECT_EQ(gs->GetRenderStateValue(6), 1);
  EXPECT_EQ(gs->GetRenderStateValue(3), -1);  // as start-up left it
}

TEST_F(RenderStateTest, APassStartsBySendingTheDepthStatesAgain) {
  FreshCache();
  Apply({{7, 1, 0}, {9, 1, 0}, {5, 1, 0}, {8, 2, 0}});
  gs->SetRenderState(33, 0, 0);
  // Apply notes the write position after state 33 was set, so whatever that call recorded stays
  // out of the list.
  const Sets got = Apply({{24, 0, 0}});
  // The zeros passed with state 24 are replaced by the current and previous back buffer index. The
  // depth states follow although none of them changed, and the repeats are part of the expected
  // sequence.
  const Sets want = {{24, gs->back_index, gs->prev_back_index}, {8, 2, 0}, {5, 1, 0}, {5, 1, 0},
                     {8, 2, 0}, {8, 2, 0}};
  EXPECT_EQ(got, want);
  // With the test off the pass starts without depth.
  Apply({{7, 0, 0}});
  // State 29 ends the first pass before the next one is started.
  gs->SetRenderState(29, 0, 0);
  gs->SetRenderState(33, 0, 0);
  const Sets off = Apply({{24, 0, 0}});
  // Stops the test on an empty list, since back() on an empty vector is undefined.
  ASSERT_FALSE(off.empty());
  EXPECT_EQ(off.back(), (Set{8, 2, 0}));  // the compare switch still sends the compare
  EXPECT_NE(std::find(off.begin(), off.end(), Set{5, 0, 0}), off.end());
}

TEST_F(RenderStateTest, EndingAPassUnbindsTheStagesMeshesBound) {
  gs->SetRenderState(24, 0, 0);
  // Written straight into the cache, so no mesh has to be loaded for the end of the pass to find
  // these two stages in use.
  gs->mesh_set[kExecHull] = 40;
  gs->mesh_set[kExecGeometry] = 41;
  TexRecord& white = tex->records_[gs->white_texture];
  gs->BindTextureSlot(&white, 0, 4);  // geometry stage
  gs->BindTextureSlot(&white, 0, 6);  // pixel stage
  // Taken after the two texture binds, so the list holds what ending the pass records and nothing
  // else.
  const int32_t from = Cue().write;
  gs->SetRenderState(29, 0, 0);
  std::vector<std::string> got;
  for (int32_t i = from; i != Cue().write; i = (i + 1) % kCueCommands) {
    const ::CueCommand& c = Cue().commands[i];
    if (c.code == kCueShaderBind) {
      const auto* p = static_cast<const CueShaderBind*>(c.payload);
      // Shader binds are written out with index and stage, the rest by code alone. Index -1
      // unbinds, so "7 -1 4" takes the shader off the geometry stage.
      got.push_back("7 " + std::to_string(p->index) + " " + std::to_string(p->stage));
    } else {
      got.push_back(std::to_string(c.code));
    }
  }
  EXPECT_EQ(got, (std::vector<std::string>{"7 -1 2", "7 -1 4", "2", "17"}));
  EXPECT_EQ(gs->mesh_set[kExecHull], -1);
  EXPECT_EQ(gs->mesh_set[kExecGeometry], -1);
  EXPECT_EQ(gs->bound_textures[4][0], nullptr);  // geometry binds are sent again
  EXPECT_EQ(gs->bound_textures[6][0], &white);
}

TEST_F(RenderStateTest, TexturesAreBoundOncePerRegisterWithTheStatesInForce) {
  TexRecord& white = tex->records_[gs->white_texture];
  gs->SetRenderState(3, 2, 0);  // trilinear
  gs->SetRenderState(1, 2, 0);  // mirror, both directions
  gs->frame_counter = 41;
  const int32_t from = Cue().write;
  gs->BindTextureSlot(&white, 2, 6);
  gs->BindTextureSlot(&white, 2, 6);
  gs->BindTextureSlot(&white, 3, 6);
  gs->BindTextureSlot(&white, 2, 5);
  // Four binds give three commands: the second repeats texture, register and stage, while another
  // register or another stage counts as a new bind. Adding kCueCommands keeps the difference
  // positive when the ring wraps, as from the last entry to 2: still 3.
  EXPECT_EQ((Cue().write - from + kCueCommands) % kCueCommands, 3);
  const auto* p = static_cast<const CueTextureBind*>(Cue().commands[from].payload);
  EXPECT_EQ(p->view, white.view);
  EXPECT_EQ(p->filter, 2u);
  EXPECT_EQ(p->address_u, 2);
  // State 1 is recorded with -1 for the second direction. The executor then uses the first
  // direction's mode for both, which the sampler description below confirms.
  EXPECT_EQ(p->address_v, -1);
  EXPECT_EQ(p->reg, 2u);
  EXPECT_EQ(p->stage, 6u);
  EXPECT_EQ(p->comparison, 0);
  // A bind stamps the texture with the current frame, and the texture release list goes by this
  // stamp to tell whether a texture is idle.
  EXPECT_EQ(white.frame_stamp, 41u);

  gs->SetRenderState(24, 0, 0);
  // Closing the cue runs its commands; until then the context does not have the new sampler.
  gs->CloseCue(0);
  const gpu::SamplerDesc d = [&] {
    gpu::SamplerDesc desc;
    hl::ContextBindings(gs->context).samplers[static_cast<int>(gpu::Stage::Pixel)][2]->GetDesc(&desc);
    return desc;
  }();
  EXPECT_EQ(d.address_u, gpu::AddressMode::Mirror);
  EXPECT_EQ(d.address_v, gpu::AddressMode::Mirror);
  EXPECT_EQ(d.filter, gpu::Filter::MinMagMipLinear);

  // A released texture is forgotten: a new one in its slot binds again.
  gs->SetRenderState(39, 1, 0);
  const TexSlot slot = tex->Create("probe", 4, 4, nullptr, nullptr, 0, 0);
  gs->BindTextureSlot(&tex->records_[slot], 7, 6);
  // The bind runs before the texture is released, so no waiting command still holds its view.
  gs->CloseCue(0);
  tex->Release(slot, 0);
  EXPECT_EQ(gs->bound_textures[6][7], nullptr);
  const TexSlot again = tex->Create("probe2", 4, 4, nullptr, nullptr, 0, 0);
  // The check needs the same slot: the record's address is then the same as before, and a stale
  // entry in bound_textures would suppress the new bind.
  ASSERT_EQ(again, slot);
  const int32_t before = Cue().write;
  gs->BindTextureSlot(&tex->records_[again], 7, 6);
  ASSERT_NE(Cue().write, before);
  // State 39 records no command of its own. It is kept and goes out with the next bind, which is
  // why this one carries 1 where the earlier bind carried 0.
  EXPECT_EQ(static_cast<const CueTextureBind*>(Cue().commands[before].payload)->comparison, 1);
}

// ---- executor -------------------------------------------------------------------

class StateExecutorTest : public RenderStateTest {
protected:
  // The base fixture has to be up before a pass can be opened on its device.
  void SetUp() override {
    RenderStateTest::SetUp();
    OpenBoundPass();
  }
  // Unlike Apply, this closes the cue, so the commands have been executed when it returns and the
  // context can be examined. A state equal to the cached one may still be dropped before it gets
  // there.
  void Run(const Sets& sets) {
    for (const Set& s : sets) gs->SetRenderState(s.state, s.value1, s.value2);
    gs->CloseCue(0);
  }
  // Read anew on each call, so the description helpers below show what the latest Run left bound.
  // They need an object bound at that point, as they call it without a null check.
  hl::Bindings Bound() { return hl::ContextBindings(gs->context); }
  gpu::BlendDesc Blend() {
    gpu::BlendDesc d;
    Bound().blend->GetDesc(&d);
    return d;
  }
  gpu::DepthStencilDesc Depth() {
    gpu::DepthStencilDesc d;
    Bound().depth_state->GetDesc(&d);
    return d;
  }
  gpu::RasterizerDesc Raster() {
    gpu::RasterizerDesc d;
    Bound().rasterizer->GetDesc(&d);
    return d;
  }
};

TEST_F(StateExecutorTest, BlendModesMakeTheirDescriptions) {
  using F = gpu::BlendFactor;
  using O = gpu::BlendOp;
  struct Case {
    int32_t mode;
    F src, dest;
    O op;
  } cases[] = {
      {1, F::SrcAlpha, F::One, O::Add},         {0, F::SrcAlpha, F::InvSrcAlpha, O::Add},
      {2, F::DestColor, F::Zero, O::Add},       {3, F::Zero, F::One, O::Add},
      {9, F::One, F::One, O::Add},              {14, F::SrcAlpha, F::One, O::RevSubtract},
      {15, F::SrcAlpha, F::One, O::Subtract},   {4, F::One, F::Zero, O::Add},
  };
  // The colour factors vary by mode, while the alpha factors stay One and Zero and alpha is never
  // written, whichever mode is set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Run({{0, c.mode, 0}});
    const gpu::TargetBlendDesc t = Blend().target[0];
    EXPECT_TRUE(t.enable);
    EXPECT_EQ(t.src, c.src);
    EXPECT_EQ(t.dest, c.dest);
    EXPECT_EQ(t.op, c.op);
    EXPECT_EQ(t.src_alpha, F::One);
    EXPECT_EQ(t.dest_alpha, F::Zero);
    EXPECT_EQ(t.write_mask, gpu::kWriteRed | gpu::kWriteGreen | gpu::kWriteBlue);  // the back buffer's byte is 0
  }
  // Colour writes off blend to nothing; on again, the mode in force is back.
  Run({{0, 1, 0}, {19, 1, 0}});
  // Source times zero plus destination times one leaves the target's colour as it was, the same
  // factors as mode 3.
  EXPECT_EQ(Blend().target[0].src, F::Zero);
  EXPECT_EQ(Blend().target[0].dest, F::One);
  // No blend mode is set again here: SrcAlpha and One come from mode 1, which was remembered while
  // writes were off.
  Run({{19, 0, 0}});
  EXPECT_EQ(Blend().target[0].src, F::SrcAlpha);
  EXPECT_EQ(Blend().target[0].dest, F::One);
  // The blend object is kept past the frames of the release ring.
  EXPECT_EQ(hl::RefCount(Bound().blend), 1u);
  // Three counter steps are enough for the release ring to let go of a queued object, so a blend
  // state waiting there would be released by this flush.
  gs->frame_counter += 3;
  gs->FlushGpuReleases();
  EXPECT_EQ(hl::RefCount(Bound().blend), 1u);
  EXPECT_EQ(Blend().target[0].dest, F::One);
}

// Modes 2 and 0 both cull back faces and differ in which winding counts as the front, so they
// remove opposite sides. Fill and depth clip are checked to show that the rest of the description
// is carried over.
TEST_F(StateExecutorTest, CullModesCopyTheBoundRasterizerState) {
  struct Case {
    int32_t mode;
    gpu::CullMode cull;
    bool ccw;
  } cases[] = {{1, gpu::CullMode::None, false}, {2, gpu::CullMode::Back, true}, {0, gpu::CullMode::Back, false}};
  for (const Case& c : cases) {
    Run({{6, c.mode, 0}});
    EXPECT_EQ(Raster().cull, c.cull) << c.mode;
    EXPECT_EQ(Raster().front_ccw, c.ccw) << c.mode;
    EXPECT_EQ(Raster().fill, gpu::FillMode::Solid);
    EXPECT_TRUE(Raster().depth_clip);
  }
}

TEST_F(StateExecutorTest, DepthFunctionsAndWrites) {
  // Both switches must be on, or the handler holds the comparison back and the codes below never
  // reach the device.
  Run({{7, 1, 0}, {9, 1, 0}});
  struct Case {
    int32_t code;
    gpu::Comparison func;
  } cases[] = {{2, gpu::Comparison::Greater}, {3, gpu::Comparison::Equal}, {4, gpu::Comparison::Always},
               {5, gpu::Comparison::Less},    {0, gpu::Comparison::LessEqual}, {7, gpu::Comparison::LessEqual}};
  for (const Case& c : cases) {
    Run({{8, c.code, 0}});
    EXPECT_EQ(Depth().depth_func, c.func) << c.code;
  }
  // The last row left code 7 in force, which gives LessEqual just as code 0 does; that is the
  // function expected after this change.
  Run({{5, 1, 0}});
  EXPECT_TRUE(Depth().depth_write);
  EXPECT_EQ(Depth().depth_func, gpu::Comparison::LessEqual);  // a copy keeps the function
  Run({{5, 0, 0}});
  EXPECT_FALSE(Depth().depth_write);
}

// The first value of each pair is for front faces, the second for back faces. The codes are not
// those of the depth comparison: 5 is LessEqual here and Less there, 0 is Always here and
// LessEqual there. Stencil stays disabled in the first row, where both functions always pass and
// all operations keep; a single other operation or function enables it.
TEST_F(StateExecutorTest, StencilCodesBuildTheStencilOfTheDepthState) {
  using C = gpu::Comparison;
  using S = gpu::StencilOp;
  struct Case {
    Set fail, depth_fail, pass, funcs;
    C front_func, back_func;
    S front_pass, back_pass, front_fail, back_depth_fail;
    bool enable;
  } cases[] = {
      {{15, 16, 16}, {16, 16, 16}, {17, 16, 16}, {13, 0, 4}, C::Always, C::Always, S::Keep, S::Keep, S::Keep,
       S::Keep, false},
      {{15, 16, 16}, {16, 16, 16}, {17, 0, 1}, {13, 4, 0}, C::Always, C::Always, S::Replace, S::Incr, S::Keep,
       S::Keep, true},
      {{15, 14, 16}, {16, 16, 17}, {17, 16, 16}, {13, 2, 17}, C::Greater, C::Greater, S::Keep, S::Keep, S::Decr,
       S::Zero, true},
      {{15, 16, 16}, {16, 16, 16}, {17, 16, 16}, {13, 3, 5}, C::Equal, C::LessEqual, S::Keep, S::Keep, S::Keep,
       S::Keep, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.funcs);
    // INT_MIN matches no code in the table, so each state differs from its cached value. Without
    // this, {15, 16, 16} in the second row would be dropped as a repeat of the first.
    for (int32_t state : {13, 15, 16, 17}) gs->render_states.value1[state] = INT_MIN;  // all are sent
    Run({c.fail, c.depth_fail, c.pass, c.funcs});
    const gpu::DepthStencilDesc d = Depth();
    EXPECT_EQ(d.front.func, c.front_func);
    EXPECT_EQ(d.back.func, c.back_func);
    EXPECT_EQ(d.front.pass, c.front_pass);
    EXPECT_EQ(d.back.pass, c.back_pass);
    EXPECT_EQ(d.front.fail, c.front_fail);
    EXPECT_EQ(d.back.depth_fail, c.back_depth_fail);
    EXPECT_EQ(d.stencil_enable, c.enable);
  }
  Run({{18, 7, 0}});
  EXPECT_EQ(Bound().stencil_ref, 7u);
  EXPECT_TRUE(Depth().stencil_enable);  // the rest of the state is kept
}

TEST_F(StateExecutorTest, ClearsReachTheBoundTargets) {
  Run({{21, 0x336699, 0}});
  // Each colour byte is divided by 255: 0x33 is 51, giving 0.2, 0x66 gives 0.4 and 0x99 gives 0.6.
  // Alpha is 1.
  EXPECT_EQ(Detail("ClearRenderTargetView"), Id(gs->screen_target_view[gs->back_index]) + " (0.2 0.4 0.6 1)");
  EXPECT_EQ(Detail("ClearDepthStencilView"), Id(gs->depth_view) + " flags=3 depth=1 stencil=0");
  hl::ClearTrace();
  // State 21 clears colour, depth and stencil together. These two split that up: 22 clears depth
  // without stencil, hence flags=1, and 35 clears colour alone.
  Run({{22, 65535, 0}, {35, 0xFF0000, 0}});
  EXPECT_EQ(hl::TraceCalls(), (std::vector<std::string>{"ClearDepthStencilView", "ClearRenderTargetView"}));
  EXPECT_EQ(Detail("ClearDepthStencilView"), Id(gs->depth_view) + " flags=1 depth=1 stencil=0");
  EXPECT_EQ(Detail("ClearRenderTargetView"), Id(gs->screen_target_view[gs->back_index]) + " (1 0 0 1)");
}

// Blend, depth-write and depth-compare states that follow a target change
// wait for it and come after it is bound, in the order compare, write,
// blend; a cull state binds the target first.
TEST_F(StateExecutorTest, StatesWaitForAPendingTarget) {
  Run({{7, 1, 0}, {9, 1, 0}});
  hl::ClearTrace();
  // The first three states meet a bound target and act at once. State 24 makes a new target
  // pending, and the next three are given as blend, write, compare, the reverse of the order in
  // which they are applied.
  Run({{0, 9, 0}, {5, 1, 0}, {8, 3, 0}, {24, 0, 0}, {0, 1, 0}, {5, 0, 0}, {8, 2, 0}, {6, 1, 0}});
  EXPECT_EQ(hl::TraceCalls(), (std::vector<std::string>{
                                  // before the target change: applied at once
                                  "CreateBlendState", "OMSetBlendState", "CreateDepthStencilState",
                                  "OMSetDepthStencilState", "CreateDepthStencilState", "OMSetDepthStencilState",
                                  // the cull state binds the target
                                  // (with the depth state's copy, made before and kept)
                                  "SetShaderResources", "OMSetRenderTargets", "RSSetViewports", "RSSetScissorRects",
                                  "OMSetDepthStencilState",
                                  // what waited: compare, write, blend
                                  "CreateDepthStencilState", "OMSetDepthStencilState", "CreateDepthStencilState",
                                  "OMSetDepthStencilState", "CreateBlendState", "OMSetBlendState",
                                  // and the cull itself
                                  "CreateRasterizerState", "RSSetState"}));
  EXPECT_EQ(Depth().depth_func, gpu::Comparison::Greater);
  EXPECT_FALSE(Depth().depth_write);
  EXPECT_EQ(Blend().target[0].dest, gpu::BlendFactor::One);
  EXPECT_EQ(Raster().cull, gpu::CullMode::None);
  // The compare came first: its state still writes depth as set before.
  std::vector<uint32_t> made;  // "-> #n"
  // The detail starts with "-> #", four characters, and the object's number follows.
  for (const hl::TraceEntry& e : hl::Trace())
    if (e.call == "CreateDepthStencilState") made.push_back(static_cast<uint32_t>(std::stoul(e.detail.substr(4))));
  // With fewer than two entries the index below would wrap round, as size() is unsigned.
  ASSERT_GE(made.size(), 2u);
  // The compare and then the write made the last two depth states, so the compare's is the last
  // but one.
  const uint32_t compare_id = made[made.size() - 2];
  // The kept object of that description is the one the compare made.
  gpu::DepthStencilDesc compare = Depth();
  // The bound state has writes off by now. Turning them on gives the description that existed
  // between the two steps: Greater with writes. Had the write come first, the step between would
  // have been Equal without writes, and this look-up would find nothing kept.
  compare.depth_write = true;
  bool kept = false;
  hl::ClearTrace();
  gpu::DepthStencilState* state = gs->state_objects->DepthStencil(gs->device, compare, &kept);
  EXPECT_TRUE(kept);
  // An empty trace shows that the look-up answered from its kept objects and did not ask the
  // device for a new one.
  EXPECT_TRUE(hl::TraceCalls().empty());
  EXPECT_EQ(hl::ObjectId(state), compare_id);
}

}  // namespace
