// A character's two animation layers: requests with their priority rule,
// changes with everything they reset, the act-flag words with their
// combined copies, the per-frame timer words and the small getters that
// combat, AI and events read every tick.
#include <algorithm>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "chardef/object_set.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "model/bone_setup.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"
#include "shell/frame_step.h"

namespace {

constexpr uint32_t kActChanged = 0x800;
// A change keeps 0x80000000, 0x800 and 0x1 of the act word and 0x7F0 of the
// second one.
constexpr uint32_t kActResetOnChange = 0x7FFFF7FE;
constexpr uint32_t kAct2ResetOnChange = 0xFFFFF80F;
constexpr float kFlashMoveKeep = 2.0f;
constexpr int32_t kTimerWords = 64;

// Layer -1 stands for both layers. Anything outside -1 to 1 must be turned away before it indexes
// the two-element array.
bool IsLayerArg(int32_t layer) { return layer >= -1 && layer <= 1; }

bool Affects(int32_t layer, int32_t l) { return layer == -1 || layer == l; }

}  // namespace

AnimeSet* CCharMgr::AnimEntry(int32_t index) {
  return objectSetTable != nullptr ? objectSetTable->GetAnimeSetEntry(motion.objectSetIndex, index) : nullptr;
}

// The list counts only while guardHold is above zero, and a negative index is never guarded, even
// if a slot holds the same value.
bool CCharMgr::IsGuarded(int32_t index) const {
  if (!(guardHold > 0.0f) || index < 0) return false;
  return std::find(std::begin(guardedAnims), std::end(guardedAnims), index) != std::end(guardedAnims);
}

// A nonzero force turns the priority test on; with 0 only the blocked and already-running tests
// remain. For a single layer, force is also handed on as replace, so 0 starts the script without
// changing curAnim or timedAnim.
int CCharMgr::RequestAnimation(int32_t index, int32_t layer, int32_t force) {
  if (!IsLayerArg(layer)) return 0;
  const AnimeSet* entry = AnimEntry(index);
  if (entry == nullptr || IsGuarded(index)) return 0;
  if (force != 0) {
    // Only a strictly lower priority is refused: an equal one replaces.
    auto refuses = [&](const AnimLayer& l) { return index == l.timedAnim || l.priority > entry->priority; };
    // For both layers one refusal refuses the pair, so neither changes alone. The index is stored
    // in requestAnim first and stays there as a record of the refused request.
    if (layer == -1) {
      layers[0].requestAnim = layers[1].requestAnim = index;
      if (refuses(layers[0]) || refuses(layers[1])) return 0;
    } else if (refuses(layers[layer])) {
      layers[layer].requestAnim = index;
      return 0;
    }
  }
  if (layer == -1) {
    int result = 0;
    for (int32_t l = 0; l < 2; ++l) {
      layers[l].requestAnim = index;
      // Without a second node, changing layer 0 also copies it to layer 1. The second pass then
      // normally finds the index already timed and skips it, and result keeps the first pass's 1.
      if (layers[l].changeBlocked == 0 && index != layers[l].timedAnim) result = ChangeAnimation(index, l, 1);
    }
    return result;
  }
  AnimLayer& l = layers[layer];
  l.requestAnim = index;
  // Asking for the animation already timed does not restart it; a restart needs ChangeAnimation
  // itself.
  if (l.changeBlocked != 0 || index == l.timedAnim) return 0;
  return ChangeAnimation(index, layer, force);
}

int CCharMgr::RequestAnimationByName(const char* name, int32_t layer, int32_t force) {
  return RequestAnimation(objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, name) : -1,
                          layer, force);
}

// Returns 1 when changed, 0 when refused and -1 for a sub part. Neither priority nor changeBlocked
// is tested here, so callers that must respect them go through RequestAnimation.
int CCharMgr::ChangeAnimation(int32_t index, int32_t layer, int32_t replace) {
  if (IsSubPart() != 0) return -1;  // a secondary hit area plays no animations
  if (!IsLayerArg(layer) || IsGuarded(index)) return 0;
  // The lock nests: a change made from inside the character's own update
  // goes on at once, other threads wait.
  SpinGuard lock(*this);

  CPlayer* player = kind == 1 ? dynamic_cast<CPlayer*>(this) : nullptr;
  // The stagger swap comes after the guard test and before the entry lookup, so the stagger index
  // is not checked against guardedAnims, and the layers get the stagger's own script and priority.
  if (player != nullptr) {
    // A staggered character that no monster holds staggers, whatever was asked.
    if (motion.ailments.timers[kAilmentHalt2] > 0.0f && captureWord <= 0)
      index = player->playerAnims[kPlayerAnimStagger];
    // An animation started during the flash-guard bonus keeps the mark for
    // every effect it starts.
    player->flashGuardLatch = player->flashGuardBonus > 0.0f ? 1 : 0;
    CGame* game = GetGame();
    if (GameMain* scene = GetGameMain(); game != nullptr && scene != nullptr && this == game->ControlledCharacter &&
                                         scene->flashMoveTime < kFlashMoveKeep)
      scene->flashMoveTime = 0.0f;
    player->attrOverride = 0;
  }
  const AnimeSet* entry = AnimEntry(index);
  // The layers are still untouched on this exit, but the player fields above have already been
  // written.
  if (entry == nullptr) return 0;

  for (int32_t l = 0; l < 2; ++l) {
    if (!Affects(layer, l)) continue;
    AnimLayer& s = layers[l];
    if (replace != 0) {
      // Replacing an animation with itself keeps animTime running, while waitTime below restarts
      // in either case.
      if (s.timedAnim != index) s.animTime = 0.0f;
      s.timedAnim = index;
    }
    s.scriptBase = s.scriptPos = entry->script;
    // A negative size must become 0 before the cast, since -1 would turn into 4294967295 as
    // unsigned.
    s.scriptSize = static_cast<uint32_t>(std::max(entry->scriptSize, 0));
    s.waitTime = 0.0f;
    s.label = -1;
    s.seekLabel = -1;
    s.seekPos = nullptr;
    s.syncAnim = -1;
    s.changeBlocked = 0;
    s.turnEnabled = 0;
    s.blockDepth = 0;
    s.attackFlag = 0;
    if (replace != 0) {
      // prevAnim has to be taken before curAnim is overwritten.
      s.prevAnim = s.curAnim;
      s.curAnim = index;
    }
    s.lastAnim = index;
    s.requestAnim = -1;
    if (s.pushRecord.endOnChange != 0) s.pushRecord.duration = 0;
    ResetActFlag(l, kActResetOnChange);
    ResetActFlag2(l, kAct2ResetOnChange);
    SetActFlag(l, kActChanged);
    // This is the value the next forced request is compared with: at priority 5, an entry of 4 is
    // refused and one of 5 gets through.
    s.priority = entry->priority;
    s.rSpd = 1.0f;
    s.spdMul = 1.0f;
    s.spdGain = 99999.0f;
    s.hitStopTime = 2;
    s.hitSlowTime = 0;
    s.hitFloatPow = 1.0f;
    s.inputWindow = 0;
    // -1 marks that nothing is saved. When both layers hold saved bits, layer 1's are written last
    // and stand.
    if (s.savedStateBits != -1) {
      motion.stateBits = static_cast<uint32_t>(s.savedStateBits);
      s.savedStateBits = -1;
    }
    for (int32_t e = 0; e < 4; ++e) {
      s.eventKind[e] = 0;
      s.eventKeep[e] = 0;
      s.eventAnim[e] = -1;
    }
    if (player != nullptr) s.stunMul = 1.0f;
  }

  if (Affects(layer, 0)) {
    // The whole copy keeps getters that combine both layers consistent on a model with one node.
    // It also carries the changed flag, which SetActFlag does not write to a layer without a node.
    if (motion.layerNode[1] == nullptr) layers[1] = layers[0];
    // What the scripts hid or showed goes back.
    for (NodeVisibility& slot : nodeVisibility) {
      if (slot.node != nullptr) {
        if (slot.restore != 0)
          SetModelAttrFlags(slot.node, kAttrHidden);
        else
          ClearModelAttrFlags(slot.node, kAttrHidden);
      }
      // Emptying the slot keeps a later change from applying the same restore again.
      slot = NodeVisibility{};
    }
  }
  // This must follow the loop and the layer copy, because both write layer fields directly and
  // would leave the combined words stale.
  StoreCombinedWords();
  motion.propWord3 = 0;  // the per-animation script word
  animChanged = 1;
  return 1;
}

int CCharMgr::ChangeAnimationByName(const char* name, int32_t layer, int32_t replace) {
  return ChangeAnimation(objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, name) : -1,
                         layer, replace);
}

void CCharMgr::StoreCombinedWords() {
  turnEnabledAny = static_cast<uint8_t>(GetLayerValueB());
  attackFlagAny = static_cast<uint8_t>(GetActValue());
  motion.actFlagsAll = GetActFlags();
  motion.actFlags2All = GetActFlags2();
  motion.speedScale = GetSpeedScale();
}

int32_t CCharMgr::HasAnimation(const char* name) {
  return objectSetTable != nullptr && objectSetTable->FindAnimeSet(motion.objectSetIndex, name) != -1 ? 1 : 0;
}

// Both -1 and 1 read layer 1 when its node exists; otherwise everything reads layer 0.
const AnimLayer& CCharMgr::ReadLayer(int32_t layer) const {
  return layers[(layer == -1 || layer == 1) && motion.layerNode[1] != nullptr ? 1 : 0];
}

int32_t CCharMgr::GetAnimation(int32_t layer) {
  return motion.objectSetIndex < 0 ? -1 : ReadLayer(layer).curAnim;
}

int32_t CCharMgr::GetLastAnimation(int32_t layer) {
  return motion.objectSetIndex < 0 ? -1 : ReadLayer(layer).lastAnim;
}

const char* CCharMgr::GetAnimationName(int32_t layer) {
  const AnimeSet* entry = AnimEntry(GetAnimation(layer));
  return entry != nullptr ? entry->name : "";
}

// Unlike ReadLayer, -1 means layer 0 here. While a blend is left, the blend's own frame is
// returned, which the script waits then test.
float CCharMgr::GetMotionFrame(int32_t layer) {
  const AnimLayer& l = layers[layer == 1 ? 1 : 0];
  return l.blendLeft == 0.0f ? l.motionFrame : l.blendFrame;
}

float CCharMgr::GetHitFloatPow() {
  const float p0 = layers[0].hitFloatPow;
  const float p1 = layers[1].hitFloatPow;
  if (p0 == 1.0f) return p1;
  if (p1 == 1.0f) return p0;
  return std::max(p0, p1);
}

float CCharMgr::GetMutekiTime() { return std::max(layers[0].mutekiTime, layers[1].mutekiTime); }

float CPlayer::GetMutekiTime() {
  // A Flash Move makes the party untouchable while it lasts.
  const GameMain* scene = GetGameMain();
  // The flash time replaces the layers' times even when shorter: 1 left against a layer's 5
  // returns 1.
  if (scene != nullptr && scene->flashMoveTime > 0.0f) return scene->flashMoveTime;
  return CCharMgr::GetMutekiTime();
}

uint32_t CCharMgr::ChangeActWord(int32_t layer, uint32_t bits, bool set, bool second) {
  if (!IsLayerArg(layer)) return 0;
  uint32_t old = 0;
  for (int32_t l = 0; l < 2; ++l) {
    if (!Affects(layer, l)) continue;
    // Setting needs the layer's node; resetting clears the record anyway.
    if (set && motion.layerNode[l] == nullptr) continue;
    uint32_t& word = second ? layers[l].actFlags2 : layers[l].actFlags;
    // Collects the bits as they were before the change, joined over the layers touched; a reset of
    // both layers returns 0 instead.
    old |= word;
    word = set ? (word | bits) : (word & ~bits);
  }
  if (second)
    motion.actFlags2All = GetActFlags2();
  else
    motion.actFlagsAll = GetActFlags();
  return !set && layer == -1 ? 0 : old;
}

uint32_t CCharMgr::SetActFlag(int32_t layer, uint32_t bits) { return ChangeActWord(layer, bits, true, false); }
uint32_t CCharMgr::SetActFlag2(int32_t layer, uint32_t bits) { return ChangeActWord(layer, bits, true, true); }
uint32_t CCharMgr::ResetActFlag(int32_t layer, uint32_t bits) { return ChangeActWord(layer, bits, false, false); }
uint32_t CCharMgr::ResetActFlag2(int32_t layer, uint32_t bits) { return ChangeActWord(layer, bits, false, true); }

void CCharMgr::StepTimers() {
  // Without a graphics kernel every call is a frame of its own.
  const CGame* game = GetGame();
  const uint32_t frame =
      game != nullptr && game->kernel != nullptr ? game->kernel->frame_counter : timerFrameId + 1;
  // Further calls within the same frame do nothing, so several callers cannot run the timers down
  // faster.
  if (frame == timerFrameId) return;
  timerTicks += GetFrameStepMeasured();
  // The remainder carries over: 0.5 plus a step of 3 leaves 2.5 after one decrement, and later
  // frames work it off.
  if (timerTicks >= 1.0) {
    // One decrement a call, however many ticks the frame took.
    timerTicks -= 1.0;
    // Only the even words count down, and they stop at 0; the odd ones are left alone.
    for (int32_t w = 0; w < kTimerWords; w += 2)
      if (timerWords[w] > 0) --timerWords[w];
  }
  timerFrameId = frame;
}

int32_t CCharMgr::GetModelClipName(ModelNode* model, const char** name) {
  if (model == nullptr) return 0;
  // The frame comes from layer 0, then from the parent's time if there is a parent. A node listed
  // in the object set's GT entries overrides both with its own time.
  float frame = layers[0].motionFrame;
  if (model->m_parent != nullptr) frame = model->m_parent->m_time;
  // Index -1 with no output asks for the number of entries.
  const int32_t timers = objectSetTable != nullptr ? objectSetTable->GetGTSet(motion.objectSetIndex, -1, nullptr) : 0;
  for (int32_t t = 0; t < timers; ++t) {
    ModelNode* node = nullptr;
    objectSetTable->GetGTSet(motion.objectSetIndex, t, &node);
    if (node == model) frame = model->m_time;
  }
  const char* clip = nullptr;
  // On failure the caller's name is left as it was.
  if (GetModelClipAtTime(model, frame, &clip) < 0 || clip == nullptr) return 0;
  if (name != nullptr) *name = clip;
  return 1;
}

// Slot 6 is tried before 7, and the first controller with a named queued clip wins. A null name
// only asks whether there is one.
int32_t GetPlayingClipName(ModelNode* model, const char** name) {
  if (model == nullptr) return 0;
  for (int slot = 6; slot <= 7; ++slot) {
    if (model->m_plugtag[slot] != kMotionControllerTag) continue;
    const int clip = LastQueuedClip(model->m_plugdata[slot]);
    if (clip < 0) continue;
    const char* clipName = MotionClipName(model->m_plugdata[slot], clip);
    if (clipName == nullptr) continue;
    if (name != nullptr) *name = clipName;
    return 1;
  }
  return 0;
}
