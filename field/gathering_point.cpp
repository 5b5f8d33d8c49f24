// Gathering points: struck by the party they give one item a hit until
// their stock is used up, then lie broken until they grow back.
#include <algorithm>
#include <cmath>

#include "actor/actor_services.h"
#include "actor/char_light.h"
#include "actor/map_markers.h"
#include "combat/color_fade.h"
#include "core/table/item_table.h"
#include "effect/efx_library.h"
#include "field/field_object_calls.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_update.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "shell/system_data.h"

namespace {

constexpr uint32_t kKindParty = 0x1;
constexpr int32_t kHitSound = 20;
constexpr uint32_t kDropKind = 0x10000;
constexpr float kActivity = 10.0f;
constexpr float kPresenceFull = 10.0f;
constexpr float kFloorRise = 0.5f;
constexpr float kFloorDepth = -10000.0f;
constexpr float kFloorAbove = 0.01f;
constexpr uint32_t kStateAlwaysNear = 0x400;
constexpr uint32_t kStatePlaced = 0x1803;
constexpr uint32_t kGamePaused = 0x1;
constexpr int32_t kRareFindEffect = 32;  // the member's equipment value that raises rare finds
constexpr float kGlintReachSq = 64.0f;
constexpr float kHiddenX = 15.0f, kHiddenY = 15.0f, kHiddenZ = 8.0f;

// The clock is mixed with the display id so that points do not all pass a mask on the same tick:
// under the mask 63, id 0 passes when the clock's low six bits are 0, id 1 when they are 1.
int32_t Tick(const CGame& game, const CCharMgr& c) {
  return static_cast<int32_t>(game.GameTickClock()) ^ c.displayId;
}

}  // namespace

// Works in whole percent, and a base of 0 stays 0 whatever the bonus. With percent 20 and bonus
// 30, min(30*20/50, 30*80/100) = min(12, 24) gives 32; the boost then adds min(68/2, 2*32) = 34,
// giving 66.
int32_t GatherRareChance(int32_t percent, int32_t bonus, bool boosted) {
  int32_t c = percent;
  if (c == 0) return 0;
  c = std::min(c, 100);
  c += std::min(bonus * c / 50, bonus * (100 - c) / 100);
  if (boosted) c += std::min((100 - c) / 2, 2 * c);
  return c;
}

// A null gatherer, or one without a member block, yields 0, so the point's own rare percentage
// then stands without a bonus.
int32_t GathererRareFind(GameMain& scene, CCharMgr* gatherer) {
  const MemberBlock* block = gatherer != nullptr ? scene.MemberBlockOfChar(gatherer) : nullptr;
  return block != nullptr ? block->equipEffects[kRareFindEffect] : 0;
}

int CHagitoriObj_BreakVer::Init() {
  CCharMgr::Init();
  initialised = 0;
  // Holds OnSighted to a single item lookup per point.
  markerWritten = 0;
  remaining = 0;
  fullStock = 0;
  regrowTimer = 0.0f;
  // A flag of -1 means the stock lives in this object, in remaining; from 0 up it lives in the
  // scene flag of that number.
  countFlag = -1;
  regrowDelay = 0;
  normalItem = rareItem = 0;
  minStock = maxStock = rarePercent = 0;
  return 1;
}

int32_t CHagitoriObj_BreakVer::DrawStock() const {
  // A maximum below the minimum would divide by zero: the minimum stands.
  if (maxStock < minStock) return minStock;
  // Both ends can be drawn: 2 and 5 give rand % 4, which is 0 to 3, so 2 to 5. Equal bounds give
  // rand % 1 and return the minimum.
  return minStock + crt::rand() % (maxStock - minStock + 1);
}

// Takes the hit points down and, for a party source, hands out one item from the stock. The stock
// decides whether an item drops, not the hit points; Update sets both from the same number when
// the point grows.
void CHagitoriObj_BreakVer::AddHP(float delta, int32_t revive, CCharMgr* source) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene != nullptr && scene->gameOverState != 0) return;
  const bool hit = delta < 0.0f;
  if (hit) {
    if (game != nullptr) game->soundTable.PlaySEOrVoiceAt(kHitSound, &GetPos()->x, 100, 0, 0, 0, 1.0f, 0);
    // Every hit counts one, whatever its damage.
    delta = -1.0f;
    motion.activityLevel = kActivity;
  }
  float& hp = status.hp;
  // A blow that would leave less than 1 lands on 0.5 instead: 1 - 1 becomes 1 - 0.5. Below 1 is
  // what counts as broken here and in Update.
  if (hp + delta < 1.0f) delta = -(hp - 0.5f);
  lastHpSource = source;
  // A broken point is not raised by a positive delta unless revive is set.
  if (revive != 0 || hp >= 1.0f || delta < 0.0f) hp = std::max(std::min(hp + delta, status.maxHp), 0.0f);

  if (scene != nullptr && source != nullptr && (source->kind & kKindParty) != 0) {
    const int32_t chance = GatherRareChance(rarePercent, GathererRareFind(*scene, source), scene->rareFindBoost == 1);
    const bool rare = crt::rand() % 100 < chance;
    const int32_t item = rare ? rareItem : normalItem;
    // The flag word packs the stock in its low byte and the regrow count in the bits above. Taking
    // an item rewrites the low byte alone, because Update reads a zero stock with a count above it
    // as still broken.
    const uint32_t word = countFlag >= 0 ? scene->GetFlag(static_cast<uint32_t>(countFlag)) : 0;
    const int32_t stock = countFlag >= 0 ? static_cast<int32_t>(word & 0xFF) : remaining;
    if (stock != 0) {
      if (countFlag >= 0)
        SetFlag(countFlag, (word & ~0xFFu) | static_cast<uint32_t>(stock - 1));
      else
        remaining = static_cast<int8_t>(stock - 1);
      scene->NoteGatheringMap(item);
      scene->RequestSpawnObject(item, GetPos(), kDropKind, 1.0f);
      MarkMapMarker(static_cast<uint32_t>(groupNo), rare ? 0 : 1, rare ? 1 : 0);
    }
  }
  // Chosen after the hit points have changed, so the blow that breaks the point plays the breaking
  // animation and not the flinch.
  if (hit) ChangeAnimationByName(hp < 1.0f ? "ANI_DEAD" : "ANI_DAMAGE", -1, 1);
}

void CHagitoriObj_BreakVer::OnSighted() {
  if (markerWritten != 0) return;
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  const ItemRecord* record = scene->GetItemRecord(normalItem);
  if (record != nullptr && record->kind >= 135 && record->kind <= 140) {
    const bool worldField = scene->mapRecord.areaPair[0] == 0;
    AddObjectMarker(this, record->kind <= 138 ? 2 : 3, worldField ? 1 : 0, static_cast<uint32_t>(groupNo));
  }
  // Set for items of other kinds too, so they are not looked up again. A missing scene returns
  // earlier and leaves the point to be tried later.
  markerWritten = 1;
}

int CHagitoriObj_BreakVer::ProcessDeath(int32_t) {
  CGame* game = GetGame();
  // The timer doubles as a phase mark: 0 means the break has not started, so the first call stops
  // the point's effects, plays ANI_DEAD and sets 1. Later calls advance it only while ANI_DEAD2 is
  // on top and no event runs.
  float& t = motion.deathTimer;
  if (t > 0.0f) {
    if (game != nullptr && (game->EventStateBits & kStateEvent) == 0 && PlaysOnTop(this, "ANI_DEAD2"))
      t += static_cast<float>(GetFrameStep()) * timeScale;
  } else {
    if (game != nullptr) EfxStopByOwner(&game->efx, this, 1, 0);
    ChangeAnimationByName("ANI_DEAD", -1, 1);
    t = 1.0f;
  }
  // Held at 1 on each call, because Update stops running the action script for a broken point
  // whose fade is 0.
  motion.deathFade = 1.0f;
  StepTimers();
  return 0;
}

namespace {

// Down onto the highest floor below: each hit ends the next segment just
// above it, until nothing is hit.
void DropOntoFloor(CCharMgr& c) {
  const Vec4 at = *c.GetPos();
  const Vec4 from = Vec4::Vec4XYZ(at.x, at.y, at.z + kFloorRise);
  float end = from.z + kFloorDepth;
  Vec4 hit{};
  bool found = false;
  // With the point at z 2 the segment runs from 2.5 down to -9997.5. A hit at 0 raises the end to
  // 0.01, a hit at 1.2 raises it to 1.21, and when nothing more is hit the point is set to 1.2.
  // The first test ends the loop if a floor lies at the start height.
  while (end < from.z && FloorBelow(c, from, end, &hit)) {
    found = true;
    end = hit.z + kFloorAbove;
  }
  if (found) c.motion.position.z = end - kFloorAbove;
}

}  // namespace

// Sets the point up on its first run, regrows a stock held in the object, runs the animation, then
// works out visibility for UpdatePose. It returns 1 on each path, and ProcessDeath's result is not
// used.
int CHagitoriObj_BreakVer::Update(int32_t think, int32_t, int32_t) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return 1;
  const float step = static_cast<float>(GetFrameStep());

  if (status.hp >= 1.0f && (Tick(*game, *this) & 63) == 0 && game->ControlledCharacter != nullptr) {
    const Vec4& l = *game->ControlledCharacter->GetPos();
    const Vec4& p = *GetPos();
    const float dx = l.x - p.x, dy = l.y - p.y, dz = l.z - p.z;
    // The reach is squared: 64 means within 8 units of the controlled character.
    if (dx * dx + dy * dy + dz * dz < kGlintReachSq)
      SetColorFade(&motion.colourPulse2, 0.0f, 0.0f, 0.0f, 0.1f, 0.1f, 0.0f, 12.0f, 8.0f, 12.0f);
  }

  if (initialised == 0) {
    initialised = 1;
    if (GetAnimation(0) < 0) ChangeAnimationByName("ANI_STOP1", -1, 1);
    DropOntoFloor(*this);
    motion.stateBits = (motion.stateBits & ~kStateAlwaysNear) | kStatePlaced;
    ChangeAnimationByName("ANI_WAIT", -1, 1);
    motion.activityLevel = kActivity;
    // Both points are taken after the drop onto the floor, so they start at the settled height.
    motion.lastGroundPoint = motion.position;
    motion.previousPosition = motion.position;
    // Only a group number naming a record copies one: a point without one
    // keeps flag -1 and an empty record, and never drops anything.
    if (groupNo >= 0 && groupNo < game->itemPts.count) {
      const ItemPtRecord& r = game->itemPts.records[groupNo];
      countFlag = static_cast<int32_t>(r.valueA);
      regrowDelay = static_cast<int32_t>(r.valueB);
      normalItem = r.firstItem;
      rareItem = r.secondItem;
      minStock = r.countA;
      maxStock = r.countB;
      rarePercent = r.extra;
    }
    if (countFlag >= 0) {
      const uint32_t word = scene->GetFlag(static_cast<uint32_t>(countFlag));
      const auto s = static_cast<int32_t>(word & 0xFF);
      // Three cases: 0x0503 has 3 items left and is taken as it stands; 0 has neither stock nor
      // count and draws a new stock; 0x0500 is empty with a count of 5 and starts broken.
      if (s != 0) {
        fullStock = static_cast<int8_t>(s);
        status.maxHp = status.hp = static_cast<float>(std::max<int32_t>(fullStock, 1));
      } else if ((word >> 8) == 0) {
        const int32_t drawn = DrawStock();
        fullStock = static_cast<int8_t>(drawn);
        ChangeAnimationByName("ANI_RESURRECT", -1, 1);
        // Back to 0, so that ProcessDeath treats the next break as a new one.
        motion.deathTimer = motion.deathFade = 0.0f;
        status.maxHp = status.hp = static_cast<float>(std::max(drawn, 1));
        // A delay of 5 and a draw of 3 are stored as 0x0503.
        SetFlag(countFlag, static_cast<uint32_t>(regrowDelay) << 8 | static_cast<uint32_t>(drawn & 0xFF));
      } else {
        status.maxHp = static_cast<float>(std::max<int32_t>(fullStock, 1));
        status.hp = 0.0f;
        ChangeAnimationByName("ANI_DEAD2", -1, 1);
        // A timer above 0 keeps ProcessDeath from playing ANI_DEAD again on a point that was
        // already broken.
        motion.deathTimer = motion.deathFade = 1.0f;
      }
    }
  }

  // The timer starts at 0, so the first stock is drawn at once. Each draw loads the delay for the
  // next regrowth, and it runs down only while the stock is empty.
  if (countFlag < 0 && remaining == 0) {
    if (regrowTimer > 0.0f) regrowTimer = std::max(regrowTimer - step, 0.0f);
    if (regrowTimer <= 0.0f) {
      const int32_t drawn = DrawStock();
      remaining = fullStock = static_cast<int8_t>(drawn);
      regrowTimer = static_cast<float>(regrowDelay);
      ChangeAnimationByName("ANI_RESURRECT", -1, 1);
      status.maxHp = status.hp = static_cast<float>(std::max(drawn, 1));
    }
  }

  if ((game->EventStateBits & kGamePaused) != 0) ResetTimingWords(*this);

  const bool waiting = PlaysOnTop(this, "ANI_WAIT");
  // At zero presence the script is skipped only if the point is also waiting, so a hit animation
  // still plays to its end out of view.
  if ((presence <= 0.0f && waiting) || (status.hp < 1.0f && motion.deathFade <= 0.0f))
    StepTimers();
  else
    RunActionScript(timeScale, timeScale, -1);

  // A broken point never asks to be removed.
  if (status.hp < 1.0f) ProcessDeath(think);

  for (ColorFade* fade : {&motion.tintPulse, &motion.colourPulse, &motion.colourPulse2, &motion.specularPulse})
    UpdateColorFade(fade, 1.0f);
  motion.shadowPoint = motion.position;
  motion.shadowPoint.z += 0.05f;

  const Vec4 look = *scene->camera.GetLookAtPtr();
  const Vec4& p = *GetPos();
  // Presence runs from 0 to 10 in frame steps: it drains while a waiting point lies outside the
  // box around the camera's look-at point and refills otherwise. UpdatePose does no posing once it
  // reaches 0.
  if (waiting && (std::fabs(p.x - look.x) >= kHiddenX || std::fabs(p.y - look.y) >= kHiddenY ||
                  std::fabs(p.z - look.z) >= kHiddenZ)) {
    motion.outOfView = 1;
    presence = std::max(presence - step, 0.0f);
  } else {
    motion.outOfView = std::fabs(p.x - look.x) + std::fabs(p.y - look.y) >= GetObjViewRange() ? 1 : 0;
    if (presence < kPresenceFull) presence = std::min(presence + step, kPresenceFull);
  }
  return 1;
}

int CHagitoriObj_BreakVer::UpdatePose(int32_t force) {
  if (presence <= 0.0f) {
    motion.drawn = 1;
    return 1;
  }
  const bool waiting = PlaysOnTop(this, "ANI_WAIT");
  // One full pose with ANI_WAIT on top must come first; any other animation clears wasWaiting and
  // forces full poses again.
  if (wasWaiting != 0 && waiting) {
    // Still waiting: the pose stands, only colours and lights move.
    UpdateModelColourTracks(motion.model, layers[0].animTime);
    RunLightFlicker();
  } else {
    CCharMgr::UpdatePose(force);  // poses, then runs the light flicker
    wasWaiting = waiting ? 1 : 0;
  }
  motion.drawn = 1;
  CGame* game = GetGame();
  // The sight check is made on one tick in eight, staggered by display id.
  if (game != nullptr && (Tick(*game, *this) & 7) == 0 && WantsSightNotice() != 0 && ObjectOnScreen(this))
    OnSighted();
  return 1;
}
