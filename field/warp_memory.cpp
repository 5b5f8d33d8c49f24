// Warp points heal the party and record their check point; memory points
// fade in near the leader and drive the scene's memory screen effect.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actor/game_state.h"
#include "actor/screen_effects.h"
#include "core/table/number.h"
#include "field/field_object_calls.h"
#include "field/field_objects.h"
#include "game/effects/char_effect.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/crt.h"
#include "render/tex_mgr_y.h"
#include "shell/paths.h"

namespace {

// Half an edge: the trigger box is 5 units wide on each axis, centred on the point.
constexpr float kWarpBoxHalf = 2.5f;
// The probe starts this far above the object, so a floor slightly above its origin is still found.
constexpr float kSnapRise = 0.5f;
constexpr float kSnapDepth = -10000.0f;
constexpr uint32_t kSnapMask = 0x45F;
// The same mask without bit 0x2, for characters that pass that kind of collision.
constexpr uint32_t kSnapMaskPassCT = 0x45D;
constexpr uint32_t kStatePassCT = 0x1000;
constexpr uint32_t kActPassCT = 0x800000;
constexpr uint32_t kStateGrounded = 0x3;
constexpr uint32_t kGamePaused = 0x1;

constexpr int32_t kHealDelay = 60;
constexpr float kHealAmount = 9999.0f;
// Parked members stand far beyond kInPlayX, so comparing x with that limit tells them from members
// in play.
constexpr float kParkedX = -100000.0f;
constexpr float kInPlayX = -50000.0f;
constexpr uint32_t kHealEffect = 100200;
constexpr uint32_t kHealEffectFlags = 0x440300;
constexpr int32_t kWarpSound = 7;
constexpr uint32_t kSnapshotRequestFlag = 437;
constexpr int32_t kWarpMarkerKind = 12;

constexpr float kRevealReach = 5.0f;
constexpr float kFadeRate = 0.1f;
constexpr float kMarkerOpacity = 0.8f;
constexpr int32_t kPictureTicks = 10;
constexpr int32_t kWaveTicks = 10;

// A missing game counts as not paused.
bool Paused(const CGame* game) { return game != nullptr && (game->EventStateBits & kGamePaused) != 0; }

bool Inside(const Vec4& p, const Vec4& lo, const Vec4& hi) {
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// One member whose value 2 is below value 1 is enough; HealMember uses value 1 as the full hit
// points.
bool SomebodyHurt(GameMain& scene) {
  for (int32_t m = 0; m < kPartyMemberCount; ++m)
    if (scene.GetPartyMemberParam(m, 1) > scene.GetPartyMemberParam(m, 2)) return true;
  return false;
}

// Heals one member in one of two ways: without a character object only the stored values are
// rewritten, otherwise the live character is healed and may show the effect.
void HealMember(CGame& game, GameMain& scene, int32_t m) {
  CCharMgr* c = game.partyChars.entries[m].character;
  if (c == nullptr) {
    // The stored hit points, both as the member's record and as its
    // block keeps them for the character's return.
    const float full = scene.GetPartyMemberParam(m, 1);
    scene.MemberStatusStore.levelRecords[m].hp = full;
    MemberBlock& block = scene.members[m];
    // Clamped before the cast to 16 bits: zero, negative or NaN gives 0, 70000 gives 65535 and
    // 1234.5 gives 1234.
    block.storedValue = !(full > 0.0f) ? 0 : (full >= 65535.0f ? 65535 : static_cast<uint16_t>(full));
    std::memset(block.ailments, 0, sizeof block.ailments);
    block.storedWord = 0;
    return;
  }
  c->AddHP(kHealAmount, 1, nullptr);
  c->ClearAilments();
  c->damageCooldown = 0.0f;
  // Puts a parked member back at its parking place before the position test below, which then
  // skips the effect for it.
  if (scene.MemberState[m] == kMemberParked) c->SetPos(kParkedX, 0.0f, 0.0f);
  if (c->GetPos()->x >= kInPlayX && !Paused(&game)) {
    CharEffectRequest r{};
    r.owner = c;
    r.effectId = kHealEffect;
    r.flags = kHealEffectFlags;
    r.attachMode = (c->kind & 0x3) != 0 ? 12 : 3;
    r.valueA = 1.0f;
    scene.PlayCharEffect(&r, nullptr);
  }
}

}  // namespace

// Probes from a point down to height toZ. The collision test takes a displacement, not an end
// point, hence the subtraction. False without a scene or a hit.
bool FloorBelow(CCharMgr& c, const Vec4& from, float toZ, Vec4* hit) {
  GameMain* scene = GetGameMain();
  const bool passCT = (c.motion.stateBits & kStatePassCT) != 0 || (c.GetActFlags() & kActPassCT) != 0;
  const Vec4 down = Vec4::Vec4XYZ(0.0f, 0.0f, toZ - from.z);
  return scene != nullptr &&
         scene->TestMapCollision(&from, &down, hit, nullptr, passCT ? kSnapMaskPassCT : kSnapMask, nullptr) != 0;
}

// Drops the character onto the floor once: either grounded bit makes later calls return at once.
// From z 10 the probe starts at 10.5 and reaches down to -9989.5.
void SnapToGround(CCharMgr& c) {
  if ((c.motion.stateBits & kStateGrounded) != 0) return;
  const Vec4 at = *c.GetPos();
  const Vec4 from = Vec4::Vec4XYZ(at.x, at.y, at.z + kSnapRise);
  Vec4 hit{};
  if (FloorBelow(c, from, from.z + kSnapDepth, &hit)) c.motion.position.z = hit.z;
  // Set even when no floor was found; the height then stays as it was and the probe is not
  // repeated.
  c.motion.stateBits |= kStateGrounded;
}

// Nothing in the scene takes a hold on the memory effect, so a point
// always drives its own picture and wave.
int32_t IsMemoryEffectHeld() { return 0; }

// ---- warp points ----

int CWarpPt::Init() {
  CCharMgr::Init();
  startFlag = 0;
  healDelay = 0;
  checkPoint = -1;
  firstUpdatePending = 1;
  // The box is relative to the origin here; the first update moves it to the point's position.
  boxMin = Vec4::Vec4XYZ(-kWarpBoxHalf, -kWarpBoxHalf, -kWarpBoxHalf);
  boxMax = Vec4::Vec4XYZ(kWarpBoxHalf, kWarpBoxHalf, kWarpBoxHalf);
  markerWritten = 0;
  return 1;
}

int CWarpPt::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  startFlag = 1;
  const int result = CCharMgr::Update(think, lastTick, alwaysActive);
  // Must come before the box is placed below, so that the box is centred on the floor height.
  SnapToGround(*this);
  if (firstUpdatePending != 0) {
    const Vec4 at = *GetPos();
    // Added once only: at x 10 the box spans 7.5 to 12.5. A later move of the point does not carry
    // the box along.
    boxMin = Vec4::Vec4XYZ(boxMin.x + at.x, boxMin.y + at.y, boxMin.z + at.z);
    boxMax = Vec4::Vec4XYZ(boxMax.x + at.x, boxMax.y + at.y, boxMax.z + at.z);
    firstUpdatePending = 0;
    const GameMain* scene = GetGameMain();
    const bool recorded = scene != nullptr && scene->TestWorkBit(checkPoint) != 0;
    ChangeAnimationByName(recorded ? "ANI_STOP" : "ANI_FIRST", -1, 1);
  }
  return result;
}

int CWarpPt::AIStep(int32_t think) {
  Activate(0);
  return CCharMgr::AIStep(think);
}

// Heals the party when the leader stands in the box or the caller forces it. healDelay holds off
// repeats: it runs down to 0 outside the box, but inside it rests at 1 while nobody is hurt, so
// standing still does not heal again.
void CWarpPt::Activate(int32_t forced) {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (game == nullptr || scene == nullptr) return;
  if (forced == 0) {
    CCharMgr* leader = game->ControlledCharacter;
    if (firstUpdatePending != 0 || Paused(game) || leader == nullptr || !Inside(*leader->GetPos(), boxMin, boxMax)) {
      if (healDelay > 0) --healDelay;
      return;
    }
  }
  // Damage makes the delay run twice as fast, since the step below also counts, and lets it pass
  // from 1 to 0. From 60, an injured party in the box is healed on the 31st call.
  if (healDelay != 0 && SomebodyHurt(*scene)) --healDelay;
  if (forced == 0 && healDelay != 0) {
    if (healDelay > 1) --healDelay;
    return;
  }
  healDelay = kHealDelay;
  for (int32_t m = 0; m < kPartyMemberCount; ++m) HealMember(*game, *scene, m);
  // Stored after the loop, so that the healed values are the ones kept.
  scene->StorePartyMemberState();
  // The starting animation plays only when the check point is first recorded; -1 means the point
  // has none.
  if (checkPoint >= 0 && scene->TestWorkBit(checkPoint) == 0) {
    SetCheckPointBit(checkPoint);
    ChangeAnimationByName("ANI_START", -1, 1);
  }
  game->flags.words[kSnapshotRequestFlag] = 1;
  if (!Paused(game)) game->soundTable.PlaySEOrVoice(kWarpSound, 100, 0, 0, 0, 1);
}

void CWarpPt::OnSighted() {
  if (markerWritten != 0 || GetGameMain() == nullptr) return;
  AddObjectMarker(this, kWarpMarkerKind, 0, static_cast<uint32_t>(checkPoint));
  markerWritten = 1;
}

// ---- memory points ----

CMemoryPt::CMemoryPt() {
  CCharMgr::Init();
  ResetState();
}

// With radius 0 neither distance test in Update can succeed, so the point stays hidden and idle
// until a radius is set.
void CMemoryPt::ResetState() {
  startFlag = 0;
  markerWritten = 0;
  inRange = 0;
  revealed = 0;
  radius = 0.0f;
  variant = 0;
  pictureDelay = 0;
  waveDelay = 0;
  motion.easedValue = 0.0f;
  motion.alphaTarget = 0.0f;
  motion.alphaStep = kFadeRate;
}

int CMemoryPt::Init() {
  CCharMgr::Init();
  ResetState();
  return 1;
}

// Loads a numbered series by overwriting the character before the extension's dot with 0, 1, 2 and
// so on. The given path must therefore have a one-character number there.
void CMemoryPt::LoadTextures(const char* path, CTexMgr* textures) {
  std::fill(std::begin(pictures), std::end(pictures), -1);
  pictureCount = 0;
  if (textures == nullptr) {
    CGame* game = GetGame();
    textures = game != nullptr ? game->texMgr : nullptr;
  }
  char name[kPathChars] = {};
  std::snprintf(name, sizeof name, "%s", GetPathRing().MakeDataPath(path != nullptr ? path : ""));
  // Only the file name's extension counts: a dot in a folder is no place
  // for the number.
  char* slash = std::strrchr(name, '/');
  char* dot = std::strrchr(slash != nullptr ? slash : name, '.');
  // Without a dot, or with nothing before it in the file name, there is no character to replace
  // and no pictures are loaded.
  if (dot == nullptr || dot == name || dot[-1] == '/') return;
  for (int32_t i = 0; i < kMemoryPictures; ++i) {
    dot[-1] = static_cast<char>('0' + i);
    const int32_t slot = textures != nullptr ? textures->LoadFile(name, 0, 0) : -1;
    // The series ends at the first picture that fails, so the first pictureCount slots are filled
    // without gaps, as the random choice in Update needs.
    if (slot < 0) return;
    pictures[i] = slot;
    ++pictureCount;
  }
}

void CMemoryPt::Discover() {
  revealed = 1;
  motion.alphaTarget = 1.0f;
  motion.alphaStep = kFadeRate;
}

void CMemoryPt::SetPos(float x, float y, float z) {
  // A marker removed at the old place clears the flag, so OnSighted can add one at the new place.
  if (RemoveObjectMarker(this, MarkerKind())) markerWritten = 0;
  CObjCharMgr::SetPos(x, y, z);
}

int CMemoryPt::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  const int result = CObjCharMgr::Update(think, lastTick, alwaysActive);
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr;
  if (scene == nullptr || leader == nullptr) return result;
  const Vec4& a = *leader->GetPos();
  const Vec4& b = *GetPos();
  const float d2 = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
  motion.alphaStep = kFadeRate;
  // Revealing needs the leader within 5 units, or within the radius if that is smaller. Once set,
  // revealed is not cleared by walking away.
  const float reveal = std::min(radius, kRevealReach);
  if (d2 < reveal * reveal) revealed = 1;
  motion.alphaTarget = revealed != 0 ? 1.0f : 0.0f;
  if (pictureDelay > 0) --pictureDelay;
  if (waveDelay > 0) --waveDelay;
  if (IsMemoryEffectHeld() != 0) return result;
  // Leaving resets inRange, so the next entry counts as a first one. Past this test the radius is
  // not zero, which the division below relies on.
  if (!(d2 < radius * radius)) {
    inRange = 0;
    return result;
  }
  // Grows towards the centre with a little jitter: at radius 10 and distance 4, a random value of
  // 0.5 gives exactly 0.6.
  const float intensity =
      std::clamp(1.0f - std::sqrt(d2) / radius + RandFloat() * 0.05f - 0.025f, 0.01f, 1.0f);
  // Entry shows a picture at full strength for ten ticks. After that, two-tick noise without a
  // picture is restarted on each update, so it has no gap. Coming back before the ten ticks are
  // over shows no new picture.
  if (pictureDelay == 0) {
    if (inRange == 0) {
      const int32_t picture = pictureCount > 0 ? pictures[crt::rand() % pictureCount] : -1;
      StartScreenNoise(&scene->screenNoise, 1.0f, kPictureTicks, static_cast<uint32_t>(picture));
      pictureDelay = kPictureTicks;
    } else {
      StartScreenNoise(&scene->screenNoise, intensity, 2, static_cast<uint32_t>(-1));
      pictureDelay = 1;
    }
  }
  if (waveDelay == 0) {
    // Squared, so the wave weakens faster than the noise with distance: 0.6 becomes 0.36.
    StartScreenRoll(&scene->screenRoll, intensity * intensity, kWaveTicks);
    waveDelay = 1;
  }
  inRange = 1;
  return result;
}

void CMemoryPt::OnSighted() {
  if (markerWritten != 0 || GetGameMain() == nullptr) return;
  // The point must be nearly faded in and the leader in range before its marker is recorded.
  if (inRange == 0 || !(motion.easedValue > kMarkerOpacity)) return;
  AddObjectMarker(this, MarkerKind(), 1, static_cast<uint32_t>(-1));
  markerWritten = 1;
}
