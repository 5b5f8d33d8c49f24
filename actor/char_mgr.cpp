/*
 * Sets up, clears and frees the state a character carries, and reduces its two animation layers to
 * single values for the rest of the game. Reset takes the object back to an unbound character,
 * while Init restarts one that is already bound and keeps its model, parts and definition. Both
 * zero the motion block first, then let SetMotionDefaults and ResetColourPulses fill in the values
 * that do not rest at zero. Reset overwrites the parts and lights pointers without freeing them,
 * so Release and the destructor run FreeCharacterResources before it.
 */
#include "actor/char_mgr.h"

#include <algorithm>

#include "actor/char_atari.h"
#include "actor/move_common.h"
#include "actor/player.h"
#include "core/math/point_light.h"
#include "core/memory/mem_alloc.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "script/script_release.h"

namespace {

constexpr float kNoLookAt = 99999.0f;

// Null while no game exists. A character made that early gets its table at the next Init or Reset,
// since SetMotionDefaults asks again.
ObjectSetTable* GameObjectSets() {
  CGame* game = GetGame();
  return game != nullptr ? &game->objectSets : nullptr;
}

ScriptBase* GameScriptText() {
  CGame* game = GetGame();
  return game != nullptr ? &game->scriptText : nullptr;
}

}  // namespace

// A null object gives null, as dynamic_cast passes it through.
CCharMgr* AsCharMgr(CArrangeBase* object) { return dynamic_cast<CCharMgr*>(object); }

bool NeverLeavesView(const CCharMgr& character) {
  const int16_t size = character.status.sizeClass;
  return (character.kind & move::kKindMonster) != 0 && (size == 1 || size == 2);
}

CCharMgr::CCharMgr() {
  objectSetTable = GameObjectSets();
  // Has to precede the look-at point, because Reset replaces the whole motion block. The qualified
  // name shows that no derived Reset can run from a constructor.
  CCharMgr::Reset();
  // A new character looks at nothing near.
  motion.lookAt = Vec4{kNoLookAt, kNoLookAt, kNoLookAt, 0.0f};
}

CCharMgr::~CCharMgr() {
  DetachObjectEverywhere(this);
  // The slot goes back before Reset, which would overwrite its number with -1.
  if (motion.pointLightSlot >= 0) {
    if (GameMain* main = GetGameMain()) main->pointLights.Remove(motion.pointLightSlot);
    motion.pointLightSlot = -1;
  }
  FreeCharacterResources();
  // The object is a CCharMgr by now: this is its own Reset, which leaves
  // the snapshots of a playable class to that class's destructor.
  CCharMgr::Reset();
}

// Pointers and counts are cleared as they are freed, so the destructor can run this again after
// Release. Only the array of part pointers is freed here; the part characters themselves are not
// destroyed.
void CCharMgr::FreeCharacterResources() {
  MemFree(motion.parts);
  motion.parts = nullptr;
  motion.partCount = 0;
  MemFree(motion.lights);
  motion.lights = nullptr;
  motion.lightCount = 0;
  ::FreeAtariList(this);
  if (CGame* game = GetGame()) game->ReleaseCharSet(motion.charSetIndex, motion.objectSetIndex);
  ReleaseOwnScript();
}

// Script id 0 is valid and a negative id means nothing is held. The function record is freed only
// with a resolved entry, and the fresh handle at the end makes a second call do nothing.
void CCharMgr::ReleaseOwnScript() {
  if (script.scriptId < 0) return;
  if (script.entryId >= 0 && script.func != nullptr) MemFree(script.func);
  ReleaseScript(script.scriptId, -1);
  script = ScriptHandle{};
}

int CCharMgr::Init() {
  CArrangeBase::Init();
  ReleaseOwnScript();
  // Still needed after ReleaseOwnScript, which returns early without touching the handle when the
  // script id is negative.
  script = ScriptHandle{};
  // The lights are not among the kept fields, so their array must go before the motion block is
  // cleared or its pointer would be lost. The parts array is carried over instead.
  MemFree(motion.lights);
  motion.lights = nullptr;
  motion.lightCount = 0;

  // The model, its parts and the definition it was bound to outlive Init.
  const CharMotion kept = motion;
  xform = TransformWork{};
  motion = CharMotion{};
  motion.model = kept.model;
  motion.objectSetIndex = kept.objectSetIndex;
  motion.boundsSource = kept.boundsSource;
  motion.charSetIndex = kept.charSetIndex;
  motion.parts = kept.parts;
  motion.partCount = kept.partCount;
  motion.layerNode[0] = kept.layerNode[0];
  motion.layerNode[1] = kept.layerNode[1];
  motion.parent = kept.parent;

  ClearCalc();
  objFlags = ObjectFlagsBlock{};
  thinkState = ThinkBlock{};
  for (AnimLayer& layer : layers) layer = AnimLayer{};
  std::fill(std::begin(typeWork), std::end(typeWork), 0);
  SetMotionDefaults();
  ResetColourPulses();
  return 1;
}

void CCharMgr::ReleaseCharModel() {
  if (motion.model == nullptr) return;
  // Only a live playable class has snapshots; during destruction the
  // object is no longer one.
  if (kind == 1)
    if (auto* player = dynamic_cast<CPlayer*>(this)) player->FreeAfterimages();
  // The layer nodes point into the model, so they are let go while it still exists. The root is
  // freed last because the calls before it take it as their argument.
  UnbindLayerNodes();
  UnmarkModelTextures(motion.model, 0);
  ReleaseModel(motion.model, 0);
  MemFree(motion.model);
  motion.model = nullptr;
}

int CCharMgr::Reset() {
  ReleaseCharModel();
  status = CharStatus{};
  std::fill(std::begin(statusRates), std::end(statusRates), 0.0f);
  motion = CharMotion{};
  ClearCalc();
  objFlags = ObjectFlagsBlock{};
  thinkState = ThinkBlock{};
  for (AnimLayer& layer : layers) layer = AnimLayer{};
  std::fill(std::begin(typeWork), std::end(typeWork), 0);
  script = ScriptHandle{};
  // A cleared block holds 0 here, which would read as a real set; -1 means none.
  motion.charSetIndex = -1;
  typeCode = -1;
  guardHold = 0.0f;
  status.maxHp = 1.0f;
  status.hp = 1.0f;
  // A list still held goes back with its pool entries rather than leak.
  ::FreeAtariList(this);
  charIdText[0] = '\0';
  SetMotionDefaults();
  ResetColourPulses();
  return 1;
}

// Expects a motion block that was just zeroed: fields that rest at zero are not written here.
void CCharMgr::SetMotionDefaults() {
  motion.worldRows[0] = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
  motion.worldRows[1] = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  motion.worldRows[2] = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
  motion.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  motion.tintColor = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  motion.drawColour = motion.tintColor;
  motion.pointLightSlot = -1;
  motion.ridingIndex = -1;
  motion.activityLevel = 10.0f;
  motion.easedValue = 1.0f;
  motion.alphaTarget = 1.0f;
  motion.modelScaleH = 1.0f;
  motion.modelScaleV = 1.0f;
  motion.mapCollisionSize = 0.5f;
  motion.shadowSize = 0.65f;
  motion.speedFactor = 1.0f;
  combatRate = 1.0f;
  ResetLayers();
  objectSetTable = GameObjectSets();
  scriptContext = GameScriptText();
}

void CCharMgr::ResetLayers() {
  for (AnimLayer& layer : layers) {
    // Index 0 is a real animation, so -1 stands for none.
    layer.requestAnim = layer.lastAnim = layer.curAnim = layer.prevAnim = -1;
    layer.pendingAnim[0] = layer.pendingAnim[1] = -1;
    layer.timedAnim = -1;
    layer.motionIndex = -1;
    layer.inputWindow = 0;
    layer.savedStateBits = -1;
    layer.rSpd = 1.0f;
    layer.spdMul = 1.0f;
    layer.spdGain = 99999.0f;
  }
}

void CCharMgr::ResetColourPulses() {
  // The tint rests at white with its flag set; the other pulses at zero.
  motion.colourPulse = ColorFade{};
  motion.colourPulse2 = ColorFade{};
  motion.specularPulse = ColorFade{};
  motion.tintPulse = ColorFade{};
  motion.tintPulse.current = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  motion.tintPulse.flag = 1;
}

int CCharMgr::Release() {
  FreeCharacterResources();
  return Reset();
}

void CCharMgr::ClearFrameFlags() {
  motion.drawn = 0;
  motion.frameFlag2 = 0;
  CArrangeBase::ClearFrameFlags();
}

// Leaves w alone, since the position is the translation row of the world transform and its w must
// stay 1.
void CCharMgr::SetPos(float x, float y, float z) {
  motion.position.x = x;
  motion.position.y = y;
  motion.position.z = z;
}

void CCharMgr::SetPosV(const Vec4* v) { SetPos(v->x, v->y, v->z); }

void CCharMgr::SetMoveVector(float x, float y, float z) { motion.moveVector = Vec4{x, y, z, 0.0f}; }
void CCharMgr::SetPushVector(float x, float y, float z) { motion.pushVector = Vec4{x, y, z, 0.0f}; }
void CCharMgr::SetExtraVelocity(float x, float y, float z) { motion.extraVelocity = Vec4{x, y, z, 0.0f}; }

int32_t CCharMgr::GetActValue() { return std::max(layers[0].attackFlag, layers[1].attackFlag); }
int32_t CCharMgr::GetLayerValueB() { return std::max(layers[0].turnEnabled, layers[1].turnEnabled); }
uint32_t CCharMgr::GetActFlags() { return layers[0].actFlags | layers[1].actFlags; }
uint32_t CCharMgr::GetActFlags2() { return layers[0].actFlags2 | layers[1].actFlags2; }
float CCharMgr::GetMoveSpeedFactor() { return std::max(layers[0].moveSpeed, layers[1].moveSpeed); }
// The smaller value wins: with layer 1 at its reset value of 1, a 0.5 on layer 0 gives 0.5 but a
// 1.5 gives 1.
float CCharMgr::GetLayerSpeedRate() { return std::min(layers[0].spdMul, layers[1].spdMul); }
// A layer at its reset value of 99999 in effect sets no cap, so the other layer decides.
float CCharMgr::GetLayerSpeedCap() { return std::min(layers[0].spdGain, layers[1].spdGain); }

// Layer 1 counts only while its node is set. With rates 1.5 and 0.5 and a speed factor of 0.8 the
// result is 1.2 without that node and 0.6 with it.
float CCharMgr::GetSpeedScale() {
  const float second = motion.layerNode[1] != nullptr ? layers[1].rSpd : 1.0f;
  return layers[0].rSpd * motion.speedFactor * second;
}

void CCharMgr::SetSpeedFactor(float factor) {
  // Stored first, because GetSpeedScale reads it.
  motion.speedFactor = factor;
  motion.speedScale = GetSpeedScale();
}

void CCharMgr::RunActionScriptNow() {
  // Whether the layer has seen its first animation is kept apart from the
  // animation itself: a layer that keeps its flag with no animation (-1)
  // must stop counting too.
  bool seen[2] = {false, false};
  int32_t firstSeen[2] = {-1, -1};
  int32_t repeats[2] = {0, 0};
  bool ran = true;
  while (ran) {
    ran = false;
    for (int32_t l = 0; l < 2; ++l) {
      if ((layers[l].actFlags & 0x800) == 0) continue;
      RunActionScript(timeScale, timeScale, l);
      if (!seen[l]) {
        seen[l] = true;
        // Taken after the run, so the reference is the animation the first run left behind, not
        // the one it began with.
        firstSeen[l] = layers[l].curAnim;
      } else if (layers[l].curAnim == firstSeen[l]) {
        ++repeats[l];
      }
      // If a layer's runs leave animations 5, 7, 5, 7, 5, the third run makes repeats 1 and the
      // fifth makes it 2, which no longer asks for another pass. A layer stuck on one animation
      // stops asking after its third run. It can still run in a pass the other layer asked for, as
      // long as its flag is set.
      if (repeats[l] <= 1) ran = true;
    }
  }
}
