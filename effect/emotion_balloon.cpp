/*
 * Keeps and draws small animated pictures that hang over characters: a table of ordinary balloons
 * and two prompts, A and B. Setting or closing one only changes its state; drawing moves it on, as
 * EmoBalloonDrawIn runs EmoBalloonStep on the live entries, from opening through showing to
 * closing and free, and draws each result as a quad facing the camera. EmoBalloonInit must come
 * first, since it creates the lock guarding this shared state. Owners are raw pointers that
 * drawing follows, so EmoBalloonRemove must run before an owner is destroyed.
 */
#include "effect/emotion_balloon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_mgr.h"
#include "core/math/math_constants.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/render_states.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/tex_mgr.h"
#include "model/model_node.h"

namespace {

constexpr float kOpenTicksPerStep = 0.015f;  // 255 steps open in 3.825 ticks
constexpr int32_t kOpen = 255;
constexpr int32_t kSheetColumns = 8;
constexpr float kCellPixels = 32.0f;
constexpr float kSheetPixels = 256.0f;
// The cell EmoBalloonCell gives for frame 37, column 5 of row 4: u0 is 160.5 / 256 = 0.62695 and
// v0 is 128.5 / 256 = 0.50195.
constexpr EmoCell kOverlayCell{0.62695f, 0.50195f, 0.74805f, 0.62305f};
constexpr int32_t kQuadVertices = 4;
constexpr float kReferenceDistance = 14.0f;
constexpr float kReferenceScale = 0.45f;
constexpr float kReferenceFov = 0.69813f;
constexpr float kHeadLift = 0.2f;
constexpr float kAboveOrigin = 2.0f;
constexpr float kNoOwnerX = -20000.0f;
constexpr uint32_t kStateLying = 0x40000000;  // "D": the prompt hangs off the body's side

// Holds the lock for a scope, so the early returns below release it too. A copy would unlock a
// second time, hence no copying.
class Locked {
public:
  explicit Locked(EmotionBalloonMgr* mgr) : sema_(mgr->lock) { sema_.Lock(); }
  ~Locked() { sema_.Unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

private:
  Sema& sema_;
};

// Whole ticks, the fraction cut off. A phase begun at 10.7 is stored as 10, so its first step may
// already see most of a tick elapsed.
uint32_t Now(const EmotionBalloonMgr* mgr) {
  const float c = mgr->game != nullptr ? mgr->game->GameTickClock() : 0.0f;
  return static_cast<uint32_t>(c);
}

// The sound a balloon opens with by its first frame; -1 none.
int32_t OpeningSound(int32_t first) {
  if ((first >= 24 && first <= 27) || first == 37) return -1;
  if (first <= 1 || (first >= 8 && first <= 10) || (first >= 28 && first <= 33) || (first >= 54 && first <= 57))
    return 28;
  if ((first >= 11 && first <= 23) || (first >= 40 && first <= 53)) return 29;
  // Left over are 2 to 7, 34 to 36, 38, 39 and everything from 58 up.
  return 27;
}

void PlaySound(const EmotionBalloonMgr* mgr, int32_t id) {
  if (id >= 0 && mgr->game != nullptr) mgr->game->soundTable.PlaySEOrVoice(id, 100, 0, 0, 0, 1);
}

uint32_t Duration(int32_t first, int32_t last, int32_t ticksPerFrame) {
  return static_cast<uint32_t>((last - first + 1) * ticksPerFrame);
}

void Free(EmoBalloon* b) {
  std::memset(b, 0, sizeof *b);
  b->state = kEmoFree;
}

bool Up(const EmoBalloon& b) { return b.state == kEmoOpening || b.state == kEmoShowing; }

// start is the clock of the current phase, be it opening, one loop or closing, so a change of
// phase has to move it as well.
void StartClosing(EmoBalloon* b, uint32_t now) {
  b->state = kEmoClosing;
  b->start = now;
}

// Where a balloon over the object hangs: its balloon node, its stun-stars
// node, its head node a little raised, else null.
const ModelNode* AnchorNode(CArrangeBase* owner, float* lift) {
  CCharMgr* c = AsCharMgr(owner);
  *lift = 0.0f;
  if (c == nullptr) return nullptr;
  if (c->xform.emotionNode != nullptr) return c->xform.emotionNode;
  if (c->xform.piyoNode != nullptr) return c->xform.piyoNode;
  *lift = kHeadLift;
  // May be null too; Anchor then ignores the lift and falls back to the object's position.
  return c->xform.headNode;
}

Vec4 Anchor(CArrangeBase* owner, bool prompt) {
  if (owner == nullptr) return prompt ? Vec4::Vec4XYZ(kNoOwnerX, 0.0f, 0.0f) : Vec4{};
  float lift = 0.0f;
  if (const ModelNode* node = AnchorNode(owner, &lift)) {
    Vec4 at;
    node->m_world.GetTranslation(at);
    at.z += lift;
    return at;
  }
  Vec4 at = *owner->GetPos();
  const CCharMgr* c = AsCharMgr(owner);
  // Reached only when no node was found. The prompt then sits half a unit up and half a unit
  // sideways, turned by the body's yaw, instead of two units above the origin.
  if (prompt && c != nullptr && (c->motion.stateBits & kStateLying) != 0) {
    Vec4 side = Vec4::Vec4XYZ(0.0f, -0.5f, 0.5f);
    side.RotateZ(kPi - c->motion.yaw);
    at.x += side.x;
    at.y += side.y;
    at.z += side.z;
  } else {
    at.z += kAboveOrigin;
  }
  return at;
}

// The quad is 2h wide and 2h high with its origin in the middle of the bottom edge, so a larger
// balloon grows upwards from its anchor. The vertices run in triangle strip order: the two at 2h
// first, then the two at 0.
void FillQuad(PolygonVertex* v, float h, const EmoCell& cell, uint8_t alpha, const uint8_t tint[3]) {
  const float xs[kQuadVertices] = {-h, h, -h, h};
  const float ys[kQuadVertices] = {2.0f * h, 2.0f * h, 0.0f, 0.0f};
  const float us[kQuadVertices] = {cell.u0, cell.u1, cell.u0, cell.u1};
  const float vs[kQuadVertices] = {cell.v0, cell.v0, cell.v1, cell.v1};
  for (int32_t i = 0; i < kQuadVertices; ++i)
    v[i] = PolygonVertex{us[i], vs[i], tint[0], tint[1], tint[2], alpha, xs[i], ys[i], 0.0f};
}

// Draws one balloon at the position; false when the frame's vertex memory
// has run out.
bool DrawOne(const EmoBalloonView& in, const Mat44& billboard, const EmoBalloon& b, int32_t frame, const Vec4& at,
             uint8_t alpha) {
  // Both quads come from one allocation, so a balloon is never drawn without its overlay when
  // memory runs short.
  const uint32_t quads = b.overlay != 0 ? 2 : 1;
  auto* v = static_cast<PolygonVertex*>(
      in.gs->AllocCuePayload(quads * kQuadVertices * static_cast<uint32_t>(sizeof(PolygonVertex)), 16));
  if (v == nullptr) return false;
  Mat44 world = billboard;
  world.SetTranslation(at);
  const float h = b.size * in.scale;
  FillQuad(v, h, EmoBalloonCell(frame), alpha, in.tint);
  in.tex->DrawPolygon3D(in.sheet, &world, &in.view, &in.projection, v, kQuadVertices, kPrimTriangleStrip, nullptr,
                        nullptr, nullptr, 0);
  if (b.overlay != 0) {
    FillQuad(v + kQuadVertices, h, kOverlayCell, alpha, in.tint);
    in.tex->DrawPolygon3D(in.sheet, &world, &in.view, &in.projection, v + kQuadVertices, kQuadVertices,
                          kPrimTriangleStrip, nullptr, nullptr, nullptr, 0);
  }
  return true;
}

}  // namespace

// The half-pixel inset keeps filtering from picking up the neighbouring cells. Frame 10 is column
// 2 of row 1, so u runs from 64.5 / 256 to 95.5 / 256 and v from 32.5 / 256 to 63.5 / 256. The
// sheet holds frames 0 to 63.
EmoCell EmoBalloonCell(int32_t frame) {
  const auto column = static_cast<float>(frame % kSheetColumns);
  const auto row = static_cast<float>(frame / kSheetColumns);
  return {(kCellPixels * column + 0.5f) / kSheetPixels, (kCellPixels * row + 0.5f) / kSheetPixels,
          (kCellPixels * column + 31.5f) / kSheetPixels, (kCellPixels * row + 31.5f) / kSheetPixels};
}

void EmoBalloonInit(EmotionBalloonMgr* mgr, CGame* game) {
  mgr->game = game;
  mgr->kernel = game != nullptr ? game->kernel : nullptr;
  mgr->texMgr = game != nullptr ? game->texMgr : nullptr;
  mgr->texture = static_cast<int16_t>(game != nullptr ? game->gameTextures[kGameTexEmotion] : -1);
  mgr->promptOwnerA = mgr->promptOwnerB = nullptr;
  for (EmoBalloon& b : mgr->balloons) Free(&b);
  Free(&mgr->promptA);
  Free(&mgr->promptB);
  mgr->lock.Create("EmoSema");
}

// An entry is known by its owner and its first and last frame. Asking again for one that is in the
// table only touches its loops; size, offset, overlay and speed stay as first set, and no sound
// plays. With loops 0 it shows until it is closed or removed.
void EmoBalloonSet(EmotionBalloonMgr* mgr, CArrangeBase* owner, float offsetX, float offsetZ, int32_t firstFrame,
                   int32_t lastFrame, int32_t ticksPerFrame, int32_t loops, int32_t overlay, float size,
                   int32_t silent, int32_t restart) {
  Locked hold(mgr);
  // Narrowed before the search, because the entries store bytes and the comparison has to be made
  // on the same values.
  const auto first = static_cast<uint8_t>(firstFrame);
  const auto last = static_cast<uint8_t>(lastFrame);
  const auto wanted = static_cast<uint8_t>(loops);
  EmoBalloon* free = nullptr;
  for (EmoBalloon& b : mgr->balloons) {
    if (b.state == kEmoFree) {
      if (free == nullptr) free = &b;
      continue;
    }
    if (b.owner != owner || b.firstFrame != first || b.lastFrame != last) continue;
    // Already up: only its loops start again (a closing one goes on closing).
    if (b.loopsWanted == wanted && restart == 0) return;
    b.loopsWanted = wanted;
    b.loopCount = 0;
    return;
  }
  // With the table full the request is dropped without a sound.
  if (free == nullptr) return;
  EmoBalloon& b = *free;
  Free(&b);
  b.owner = owner;
  b.firstFrame = first;
  b.lastFrame = last;
  b.state = kEmoOpening;
  b.loopsWanted = wanted;
  b.start = Now(mgr);
  b.offset[0] = offsetX;
  b.offset[2] = offsetZ;
  b.size = size;
  b.overlay = static_cast<uint8_t>(overlay);
  if (silent == 0) PlaySound(mgr, OpeningSound(first));
  b.duration = Duration(first, last, ticksPerFrame);
}

// Meant to be called again and again while the prompt is wanted: each call grants only a loop or
// two beyond those already played. A null owner closes that prompt.
void EmoBalloonSetPrompt(EmotionBalloonMgr* mgr, CArrangeBase* ownerA, CArrangeBase* ownerB, int32_t firstFrame,
                         int32_t lastFrame, int32_t ticksPerFrame, int32_t overlay, float size, int32_t silent) {
  Locked hold(mgr);
  const uint32_t now = Now(mgr);
  const float clock = mgr->game != nullptr ? mgr->game->GameTickClock() : 0.0f;
  const auto first = static_cast<uint8_t>(firstFrame);
  const auto last = static_cast<uint8_t>(lastFrame);
  struct {
    EmoBalloon* prompt;
    CArrangeBase** ownerField;
    CArrangeBase* owner;
    bool sounds;
  } const prompts[2] = {{&mgr->promptA, &mgr->promptOwnerA, ownerA, true},
                        {&mgr->promptB, &mgr->promptOwnerB, ownerB, false}};
  for (const auto& p : prompts) {
    EmoBalloon& b = *p.prompt;
    if (p.owner == nullptr) {
      if (Up(b)) StartClosing(&b, now);
      // The owner stays recorded during the fade, because drawing still needs it to place the
      // closing prompt.
      if (b.state == kEmoFree) *p.ownerField = nullptr;
      continue;
    }
    // The same prompt still up is left running. A new owner, other frames or a prompt already
    // closing starts over from an opening value of 0.
    if (!(*p.ownerField == p.owner && Up(b) && b.firstFrame == first && b.lastFrame == last)) {
      b.loopCount = 0;
      b.loopsWanted = 0;
      b.firstFrame = first;
      b.lastFrame = last;
      b.state = kEmoOpening;
      b.duration = Duration(first, last, ticksPerFrame);
      b.start = now;
      b.openValue = 0;
      b.owner = p.owner;
      *p.ownerField = p.owner;
      b.size = size;
      b.overlay = static_cast<uint8_t>(overlay);
      if (p.sounds && silent == 0) PlaySound(mgr, 27);
    }
    // One more loop, or two when this one ends within a tick: a prompt no
    // longer set finishes its loop and closes.
    b.overlay = static_cast<uint8_t>(overlay);
    // With start 100 and duration 20, a call at 110 grants one loop. At 119 the current loop would
    // end before the next call could extend it, so two are granted.
    const uint8_t d = clock + 1.0f >= static_cast<float>(b.start) + static_cast<float>(b.duration) ? 2 : 1;
    const auto sum = static_cast<uint8_t>(b.loopCount + d);
    // The byte wrapped: 255 + 1 gives 0, which as loopsWanted would mean endless. Both counters
    // restart instead, here at 0 played and 1 wanted.
    if (sum < b.loopCount) {
      b.loopCount = sum;
      b.loopsWanted = static_cast<uint8_t>(sum + d);
    } else {
      b.loopsWanted = sum;
    }
  }
}

// Lets balloons fade out over the following draws. A null owner means everyone here, whereas
// EmoBalloonRemove ignores null and takes kEveryOwnedBalloon for that.
void EmoBalloonClose(EmotionBalloonMgr* mgr, CArrangeBase* owner) {
  Locked hold(mgr);
  const uint32_t now = Now(mgr);
  for (EmoBalloon& b : mgr->balloons)
    if (Up(b) && (owner == nullptr || b.owner == owner)) StartClosing(&b, now);
  if (mgr->promptOwnerA != nullptr && (owner == nullptr || mgr->promptOwnerA == owner))
    StartClosing(&mgr->promptA, now);
  if (mgr->promptOwnerB != nullptr && (owner == nullptr || mgr->promptOwnerB == owner))
    StartClosing(&mgr->promptB, now);
}

// Frees at once, with no fade, so that no later draw reads the owner.
void EmoBalloonRemove(EmotionBalloonMgr* mgr, CArrangeBase* owner) {
  if (owner == nullptr) return;
  Locked hold(mgr);
  const bool every = owner == kEveryOwnedBalloon;
  // Balloons without an owner stay, even when every owned one is removed.
  auto matches = [&](const CArrangeBase* o) { return o != nullptr && (every || o == owner); };
  for (EmoBalloon& b : mgr->balloons)
    if (matches(b.owner)) Free(&b);
  if (matches(mgr->promptOwnerA)) {
    Free(&mgr->promptA);
    mgr->promptOwnerA = nullptr;
  }
  if (matches(mgr->promptOwnerB)) {
    Free(&mgr->promptB);
    mgr->promptOwnerB = nullptr;
  }
}

void EmoBalloonResetAll(EmotionBalloonMgr* mgr) {
  Locked hold(mgr);
  for (EmoBalloon& b : mgr->balloons) Free(&b);
  Free(&mgr->promptA);
  Free(&mgr->promptB);
}

void EmoBalloonRelease(EmotionBalloonMgr* mgr) {
  // Has to come before Delete, since it takes the lock itself.
  EmoBalloonResetAll(mgr);
  mgr->lock.Delete();
}

// Works from the clock rather than from a count of calls, so a skipped draw does not slow the
// fades. Returns the frame to show and leaves the alpha in openValue.
int32_t EmoBalloonStep(EmoBalloon* b, float c) {
  const float e = c - static_cast<float>(b->start);
  switch (b->state) {
    case kEmoOpening:
      b->openValue = static_cast<int32_t>(e / kOpenTicksPerStep);
      if (b->openValue >= kOpen) {
        b->openValue = kOpen;
        b->state = kEmoShowing;
        b->start = static_cast<uint32_t>(c);
      }
      return b->firstFrame;
    case kEmoShowing: {
      // A duration of 0 counts as a finished loop, which avoids the division.
      const float p = b->duration == 0 ? 1.0f : e / static_cast<float>(b->duration);
      const int32_t span = b->lastFrame - b->firstFrame + 1;
      // For frames 24 to 27 at 5 ticks each the duration is 20; after 10 ticks p is 0.5 and the
      // frame 24 + 2 = 26.
      int32_t frame = static_cast<uint8_t>(b->firstFrame + static_cast<int32_t>(static_cast<float>(span) * p));
      // However late the step comes, it counts one loop.
      if (p >= 1.0f) {
        ++b->loopCount;
        b->start = static_cast<uint32_t>(c);
      }
      // At p = 1 the sum is one past the last frame. The max keeps the upper bound from falling
      // below the lower one, which std::clamp does not allow.
      frame = std::clamp(frame, static_cast<int32_t>(b->firstFrame), std::max<int32_t>(b->firstFrame, b->lastFrame));
      // start was moved when the loop ended, so the fade counts from there.
      if (b->loopsWanted != 0 && b->loopCount >= b->loopsWanted) b->state = kEmoClosing;
      return frame;
    }
    case kEmoClosing:
      b->openValue = kOpen - static_cast<int32_t>(e / kOpenTicksPerStep);
      if (b->openValue <= 0) {
        b->openValue = 0;
        b->state = kEmoFree;
      }
      return b->lastFrame;
    default:
      return b->lastFrame;
  }
}

void EmoBalloonDraw(EmotionBalloonMgr* mgr) {
  CGame* game = mgr->game;
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr || mgr->kernel == nullptr || mgr->texMgr == nullptr) return;
  EmoBalloonView in{};
  in.gs = mgr->kernel;
  in.tex = mgr->texMgr;
  in.sheet = mgr->texture;
  CameraSystem& camera = scene->camera;
  in.view = camera.blocks[1];
  in.projection = camera.blocks[0];
  Vec4 eye, at;
  camera.GetEye(&eye);
  camera.GetLookAt(&at);
  const float dx = eye.x - at.x, dy = eye.y - at.y, dz = eye.z - at.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float phi = std::max(0.001f, camera.GetFOV() * camera.fovScale + camera.typeFovAdd);
  // Growing with distance and field of view keeps the size on screen about even: 0.45 at distance
  // 14 and the reference angle, 0.9 at 28. The distance is to the look-at point, so all balloons
  // share one scale.
  in.scale = d / kReferenceDistance * kReferenceScale * (phi / kReferenceFov);
  in.yaw = camera.GetYaw();
  in.tint[0] = static_cast<uint8_t>(scene->hudTint >> 16);
  in.tint[1] = static_cast<uint8_t>(scene->hudTint >> 8);
  in.tint[2] = static_cast<uint8_t>(scene->hudTint);
  in.tickClock = game->GameTickClock();
  EmoBalloonDrawIn(mgr, in);
}

void EmoBalloonDrawIn(EmotionBalloonMgr* mgr, const EmoBalloonView& in) {
  if (in.gs == nullptr || in.tex == nullptr) return;
  in.gs->SetRenderState(kRsDepthWrite, 0, 0);
  in.gs->SetRenderState(kRsDepthCompare, 0, 0);
  in.gs->SetRenderState(kRsDepthTest, 0, 0);
  Locked hold(mgr);
  const float c = in.tickClock;
  Mat44 billboard;
  billboard.SetIdentity();
  // The transpose of the view's rotation is its inverse, which turns the quads to face the camera.
  billboard.SetTransposed3(in.view);

  for (EmoBalloon& b : mgr->balloons) {
    if (b.state == kEmoFree) continue;
    const int32_t frame = EmoBalloonStep(&b, c);
    Vec4 offset = Vec4::Vec4XYZ(b.offset[0], 0.0f, b.offset[2]);
    // The offset turns with the camera's yaw, so it keeps its place relative to the view; its
    // height is unaffected.
    offset.RotateZ(-in.yaw);
    float fade = 1.0f;
    // A character's own balloons give way to its prompt.
    if (b.owner != nullptr && b.owner == mgr->promptOwnerB) {
      // With the prompt at 100 of 255, a fully open balloon is drawn at an alpha of about 155.
      // Prompts are stepped further down, so this is their value from the previous draw.
      fade = static_cast<float>(kOpen - mgr->promptB.openValue) / 255.0f;
    } else if (b.owner != nullptr && b.owner == mgr->promptOwnerA) {
      fade = static_cast<float>(kOpen - mgr->promptA.openValue) / 255.0f;
    }
    Vec4 at = Anchor(b.owner, false);
    at.x += offset.x;
    at.y += offset.y;
    at.z += offset.z;
    const auto alpha = static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(b.openValue) * fade));
    // The rest go undrawn and unstepped this time, and catch up by the clock at the next draw.
    if (!DrawOne(in, billboard, b, frame, at, alpha)) return;
  }

  struct {
    EmoBalloon* prompt;
    CArrangeBase** owner;
  } const prompts[2] = {{&mgr->promptA, &mgr->promptOwnerA}, {&mgr->promptB, &mgr->promptOwnerB}};
  for (const auto& p : prompts) {
    EmoBalloon& b = *p.prompt;
    // A prompt that ends its fade in the step below is still placed by its owner in that draw; the
    // owner is let go at the next one.
    if (b.state == kEmoFree) {
      *p.owner = nullptr;
      continue;
    }
    const int32_t frame = EmoBalloonStep(&b, c);
    const Vec4 at = Anchor(*p.owner, true);
    if (!DrawOne(in, billboard, b, frame, at, static_cast<uint8_t>(b.openValue))) return;
    // The step has already moved start past a finished loop, so with a duration of a tick or more
    // this catches only a prompt whose duration runs out while it is still opening.
    if (c > static_cast<float>(b.start) + static_cast<float>(b.duration) && Up(b))
      StartClosing(&b, static_cast<uint32_t>(c));
  }
}
