// Emotion balloons: repeats, opening sounds, loops, the prompts kept alive
// by setting them each tick, a character's balloons giving way to its
// prompt, removal, the sheet's cells; and a dropped piece's shadow.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actor/char_mgr.h"
#include "effect/debris2d.h"
#include "effect/emotion_balloon.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/actor_world.h"
#include "tests/support/fake_char.h"
#include "tests/support/model_draw_fixture.h"
#include "tests/support/played_sounds.h"
#include "tests/support/recorded_draws.h"
#include "tests/support/test_game.h"

namespace {

// Balloons are driven through a manager of the test's own and judged from two sides: the state
// kept in mgr and the quads recorded in cue 0. Time moves only when a test adds to GameTicks,
// usually through Frame(), so every tick count below is exact.
class BalloonTest : public ModelDrawTest {
protected:
  void SetUp() override {
    ModelDrawTest::SetUp();
    actors = std::make_unique<ActorPools>();
    ASSERT_TRUE(actors->Made());
    sounds = std::make_unique<PlayedSounds>(game.soundTable);
    EmoBalloonInit(&mgr, &game);
    sheet = tex->Create("emotion", 256, 256, nullptr, nullptr, 0, 0);
    owner = new FakeChar();
    other = new FakeChar();
    // Taken last, so that nothing recorded during setup shows up in the first Quads().
    at_ = gs->cues.cue[0].write;
  }
  // The balloons and the sheet go first, while the sounds, the actors and the base fixture's
  // texture manager still exist.
  void TearDown() override {
    EmoBalloonRelease(&mgr);
    tex->Release(sheet, 1);
    sounds.reset();
    actors.reset();
    ModelDrawTest::TearDown();
  }

  EmoBalloonView View() {
    EmoBalloonView v{};
    v.gs = gs.get();
    v.tex = tex.get();
    v.sheet = sheet;
    v.view.SetIdentity();
    v.projection.SetIdentity();
    v.scale = 1.0f;
    v.tint[0] = v.tint[1] = v.tint[2] = 255;
    // Read at the call, so the clock must be advanced before the view is built, as Frame() does.
    v.tickClock = game.GameTickClock();
    return v;
  }
  // One tick of the clock, then a frame's draw.
  void Frame() {
    game.time.GameTicks += 1.0f;
    EmoBalloonDrawIn(&mgr, View());
  }
  // The quads drawn since the last read.
  std::vector<std::vector<RecordedVertex>> Quads() {
    std::vector<std::vector<RecordedVertex>> out;
    for (const RecordedDraw& d : RecordedDraws(*gs, *tex, 0, at_))
      out.emplace_back(d.vertices.begin(), d.vertices.begin() + std::min<size_t>(4, d.vertices.size()));
    // Moving the mark makes each read consume its draws; a bare Quads() call therefore just
    // discards what came before.
    at_ = gs->cues.cue[0].write;
    return out;
  }
  // Restart comes before silent here, but EmoBalloonSet takes them the other way round. With the
  // default 5 ticks a frame, frames 0 to 1 make a loop of 10 ticks.
  void Show(CArrangeBase* who, int32_t first, int32_t last, int32_t loops, int32_t restart = 0, int32_t silent = 0,
            int32_t ticksPerFrame = 5) {
    EmoBalloonSet(&mgr, who, 0.0f, 0.0f, first, last, ticksPerFrame, loops, 0, 1.0f, silent, restart);
  }
  EmoBalloon& First() { return mgr.balloons[0]; }

  TestGame world;
  // Bound while the fixture is constructed, so world must stay declared above it.
  CGame& game = *world.game;
  std::unique_ptr<ActorPools> actors;
  std::unique_ptr<PlayedSounds> sounds;
  EmotionBalloonMgr mgr{};
  int32_t sheet = -1;
  CArrangeBase* owner = nullptr;
  CArrangeBase* other = nullptr;

private:
  int32_t at_ = 0;
};

TEST_F(BalloonTest, TheFirstFrameChoosesTheOpeningSound) {
  const struct {
    int32_t first;
    int32_t sound;  // -1 none
  } cases[] = {{0, 28},  {1, 28},  {2, 27},  {5, 27},  {45, 29}, {24, -1}, {25, -1}, {37, -1},
               {38, 27}, {9, 28},  {12, 29}, {53, 29}, {57, 28}, {58, 27}, {55, 28}};
  for (const auto& c : cases) {
    // Without the reset a balloon from the previous row would still be held, and this row might
    // not count as a fresh opening.
    EmoBalloonResetAll(&mgr);
    sounds->Clear();
    Show(owner, c.first, c.first + 1, 1);
    EXPECT_EQ(sounds->Ids(), c.sound < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.sound}) << c.first;
  }
  EmoBalloonResetAll(&mgr);
  sounds->Clear();
  Show(owner, 0, 1, 1, 0, 1);
  EXPECT_TRUE(sounds->Ids().empty()) << "silent";
}

TEST_F(BalloonTest, ARepeatChangesNothingUnlessItRestartsAndNeverSoundsAgain) {
  Show(owner, 0, 1, 3);
  // Showing begins at tick 4, so 20 ticks cover 16 of showing: one loop of 10 is complete and the
  // third is far off. The count is then nonzero and a restart can be seen to clear it.
  for (int t = 0; t < 20; ++t) Frame();
  ASSERT_EQ(First().state, kEmoShowing);
  const uint8_t loops = First().loopCount;
  ASSERT_GT(loops, 0);
  sounds->Tick();
  sounds->Clear();
  Show(owner, 0, 1, 3);
  EXPECT_EQ(First().loopCount, loops);
  Show(owner, 0, 1, 3, 1);
  EXPECT_EQ(First().loopCount, 0) << "restarted";
  EXPECT_EQ(First().state, kEmoShowing);
  EXPECT_EQ(mgr.balloons[1].state, kEmoFree) << "the same balloon";
  EXPECT_TRUE(sounds->Ids().empty());
}

// Opening takes 3.825 ticks; loops 0 plays on; duration 0 completes a loop
// on every draw; a counted balloon closes after its loops and goes free.
TEST_F(BalloonTest, LoopsRunOutOrNot) {
  // Stepped without a manager. Its start is 0, so the first clock values are also the balloon's
  // age in ticks.
  EmoBalloon b{};
  b.firstFrame = 10;
  b.lastFrame = 13;
  b.duration = 8;
  b.state = kEmoOpening;
  EXPECT_EQ(EmoBalloonStep(&b, 3.0f), 10);
  // Opening adds 255 / 3.825 = 66.67 a tick, which gives 200 after 3 ticks.
  EXPECT_EQ(b.openValue, 200);
  EXPECT_EQ(EmoBalloonStep(&b, 4.0f), 10);
  EXPECT_EQ(b.state, kEmoShowing);
  EXPECT_EQ(b.start, 4u);
  // Frames follow the ticks since start, 4 frames over 8 ticks: (6 - 4) x 4 / 8 = 1 gives frame
  // 11, and 7.9 ticks give 3.95, cut to 3, frame 13.
  EXPECT_EQ(EmoBalloonStep(&b, 6.0f), 11);
  EXPECT_EQ(EmoBalloonStep(&b, 11.9f), 13);
  for (int t = 12; t < 400; ++t) EmoBalloonStep(&b, static_cast<float>(t));
  EXPECT_EQ(b.state, kEmoShowing) << "loops 0 never ends";

  b.duration = 0;
  b.loopCount = 0;
  EmoBalloonStep(&b, 400.0f);
  EmoBalloonStep(&b, 400.0f);
  EXPECT_EQ(b.loopCount, 2);

  b.duration = 8;
  b.loopsWanted = 2;
  b.loopCount = 0;
  // Moving the start to 400 puts the ends of the two wanted loops at 408 and 416; only the second
  // begins the closing.
  b.start = 400;
  EmoBalloonStep(&b, 408.0f);
  EXPECT_EQ(b.state, kEmoShowing);
  EmoBalloonStep(&b, 416.0f);
  EXPECT_EQ(b.state, kEmoClosing);
  EXPECT_EQ(EmoBalloonStep(&b, 418.0f), 13);
  // Closing falls at the opening's rate: 2 ticks take 133 off 255. At 420 four ticks have passed,
  // more than 3.825, so the balloon is free.
  EXPECT_EQ(b.openValue, 255 - 133);
  EmoBalloonStep(&b, 420.0f);
  EXPECT_EQ(b.state, kEmoFree);
}

TEST_F(BalloonTest, APromptKeptAliveNeverClosesAndClosesWithinTwoLoopsAfterTheLastCall) {
  // A hundred ticks span about ten loops, so the prompts would run out if the call before each
  // frame did not renew them.
  for (int t = 0; t < 100; ++t) {
    EmoBalloonSetPrompt(&mgr, owner, other, 58, 59, 5, 0, 1.0f, 0);
    Frame();
    ASSERT_NE(mgr.promptA.state, kEmoClosing) << t;
    ASSERT_NE(mgr.promptB.state, kEmoClosing) << t;
  }
  EXPECT_EQ(sounds->Ids(), std::vector<int32_t>{27}) << "once, as prompt A opened";
  int closedAfter = -1;
  for (int t = 0; t < 40 && closedAfter < 0; ++t) {
    Frame();
    if (mgr.promptA.state == kEmoClosing) closedAfter = t;
  }
  EXPECT_GE(closedAfter, 0);
  EXPECT_LE(closedAfter, 20) << "two loops of 10 ticks";
  // Five ticks outlast the 3.825 of closing, and the draws among them also clear the owner
  // pointer.
  for (int t = 0; t < 5; ++t) Frame();
  EXPECT_EQ(mgr.promptA.state, kEmoFree);
  EXPECT_EQ(mgr.promptOwnerA, nullptr) << "the draw drops a free prompt's owner";

  // With no second character only prompt A opens. The null call that follows starts A closing
  // instead of freeing it at once.
  EmoBalloonSetPrompt(&mgr, owner, nullptr, 58, 59, 5, 0, 1.0f, 0);
  EXPECT_EQ(mgr.promptB.state, kEmoFree);
  EmoBalloonSetPrompt(&mgr, nullptr, nullptr, 58, 59, 5, 0, 1.0f, 0);
  EXPECT_EQ(mgr.promptA.state, kEmoClosing) << "a null owner closes an open prompt";
}

TEST_F(BalloonTest, ABalloonFadesUnderItsOwnersPromptAndReappearsAsItCloses) {
  Show(owner, 0, 1, 0);
  // Six ticks take the prompt past its 3.825 of opening, so it stands at 255 and the balloon's
  // alpha becomes 255 x (255 - 255) / 255 = 0.
  for (int t = 0; t < 6; ++t) {
    EmoBalloonSetPrompt(&mgr, owner, nullptr, 60, 61, 5, 0, 1.0f, 1);
    Frame();
  }
  Quads();
  EmoBalloonSetPrompt(&mgr, owner, nullptr, 60, 61, 5, 0, 1.0f, 1);
  Frame();
  std::vector<std::vector<RecordedVertex>> quads = Quads();
  ASSERT_EQ(quads.size(), 2u) << "the balloon, then the prompt";
  EXPECT_EQ(quads[0][0].a, 0) << "the prompt is fully open";
  EXPECT_EQ(quads[1][0].a, 255);

  // Closing by owner takes the prompt along with the balloon, which is why the prompt is down to
  // 55 below.
  EmoBalloonClose(&mgr, owner);
  EXPECT_EQ(First().state, kEmoClosing);
  // The first balloon is closing, so this one gets a quad of its own, drawn after it and before
  // the prompt: index 1 in both reads.
  EmoBalloonSet(&mgr, owner, 0.0f, 0.0f, 2, 3, 5, 0, 0, 1.0f, 1, 0);
  // Two ticks here and one in Frame() make three, leaving the prompt at 255 - 200 = 55. Balloons
  // are drawn first and use the prompt's value from the frame before, still 255, so the fade lifts
  // one frame late.
  game.time.GameTicks += 2.0f;
  Frame();
  quads = Quads();
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_EQ(quads[1][0].a, 0) << "the prompt was still open as the frame began";
  Frame();
  quads = Quads();
  ASSERT_GE(quads.size(), 2u);
  EXPECT_EQ(quads[1][0].a, 200) << "255 x (255 - 55) / 255: the prompt closing shows the balloon again";
}

TEST_F(BalloonTest, RemovingNullDoesNothingAndMinusOneLeavesOwnerlessBalloons) {
  Show(owner, 0, 1, 0);
  Show(nullptr, 2, 3, 0);
  Show(other, 4, 5, 0);
  // Prompt A belongs to owner and prompt B to other, so each removal below must reach both a
  // balloon and a prompt.
  EmoBalloonSetPrompt(&mgr, owner, other, 58, 59, 5, 0, 1.0f, 1);
  // Null must not be matched against balloons that have no owner, or the one in slot 1 would go.
  EmoBalloonRemove(&mgr, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mgr.balloons[i].state, kEmoOpening);
  EmoBalloonRemove(&mgr, other);
  EXPECT_EQ(mgr.balloons[2].state, kEmoFree);
  EXPECT_EQ(mgr.promptOwnerB, nullptr);
  EXPECT_EQ(mgr.promptA.state, kEmoOpening);
  EmoBalloonRemove(&mgr, kEveryOwnedBalloon);
  EXPECT_EQ(mgr.balloons[0].state, kEmoFree);
  EXPECT_EQ(mgr.balloons[1].state, kEmoOpening) << "no owner: kept";
  EXPECT_EQ(mgr.promptA.state, kEmoFree);
  EXPECT_EQ(mgr.promptOwnerA, nullptr);
}

TEST_F(BalloonTest, Frame13IsTheCellInColumn5OfRow1) {
  // Cells are 32 pixels wide, 8 to a row: 13 = 1 x 8 + 5, so the cell starts at (160, 32). Half a
  // texel is trimmed on each side, giving 160.5 to 191.5 across.
  Show(nullptr, 13, 13, 0, 0, 1);
  for (int t = 0; t < 5; ++t) Frame();
  const std::vector<std::vector<RecordedVertex>> quads = Quads();
  ASSERT_FALSE(quads.empty());
  const std::vector<RecordedVertex>& q = quads.back();
  EXPECT_FLOAT_EQ(q[0].u, 160.5f / 256.0f);
  EXPECT_FLOAT_EQ(q[0].v, 32.5f / 256.0f);
  EXPECT_FLOAT_EQ(q[3].u, 191.5f / 256.0f);
  EXPECT_FLOAT_EQ(q[3].v, 63.5f / 256.0f);
  // 37 = 4 x 8 + 5: u0 is 160.5 / 256 and v1 is 159.5 / 256.
  const EmoCell overlay = EmoBalloonCell(37);
  EXPECT_NEAR(overlay.u0, 0.62695f, 1e-5f);
  EXPECT_NEAR(overlay.v1, 0.62305f, 1e-5f);
}

TEST_F(BalloonTest, AllBalloonsInUseShowNoMore) {
  // The last frame grows by one after every 200 balloons, so no two share a first and last frame
  // and none can pass for a repeat of another.
  for (int i = 0; i < kEmoBalloonCount; ++i) Show(nullptr, i % 200, i % 200 + 1 + i / 200, 0, 0, 1);
  Show(owner, 0, 1, 0);
  // The extra request is dropped; it does not push out a balloon already showing.
  for (const EmoBalloon& b : mgr.balloons) EXPECT_NE(b.owner, owner);
}

// A piece's shadow: 153 opaque on the floor, 12 at 6 units or more above
// it; drawn once, then hidden until the next pose update.
TEST_F(BalloonTest, APiecesShadowFadesWithHeight) {
  // Alpha falls in a straight line, 141 over 6 units: at height 3 it is 153 - 70.5 = 82.5, cut to
  // 82. Beyond 6 it stays at 12.
  const struct {
    float height;
    uint8_t alpha;
  } cases[] = {{0.0f, 153}, {6.0f, 12}, {10.0f, 12}, {3.0f, 82}};
  const Mat44 identity = Mat44{}.SetIdentity();
  for (const auto& c : cases) {
    auto* p = new CDebris2D();
    ASSERT_NE(p, nullptr);
    p->SetPos(1, 2, c.height);
    p->shadowPoint = Vec4::Vec4XYZ(1, 2, 0);
    p->visible = 1;
    p->drawAlpha = 1.0f;
    // Discards earlier draws so that the count below is this shadow's alone.
    Quads();
    p->DrawShadowIn(*gs, *tex, sheet, &identity, &identity, &identity, 1.0f);
    const std::vector<std::vector<RecordedVertex>> quads = Quads();
    ASSERT_EQ(quads.size(), 1u) << c.height;
    for (const RecordedVertex& v : quads[0]) EXPECT_EQ(v.a, c.alpha) << c.height;
    EXPECT_FLOAT_EQ(quads[0][0].u, 0.001953125f);
    EXPECT_FLOAT_EQ(quads[0][3].v, 0.998046875f);
    EXPECT_EQ(p->visible, 0u);
    // Drawing cleared visible, so a second call in the same pose must record nothing.
    p->DrawShadowIn(*gs, *tex, sheet, &identity, &identity, &identity, 1.0f);
    EXPECT_TRUE(Quads().empty());
    delete p;
  }
}

}  // namespace
