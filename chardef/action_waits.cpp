// The pacing commands of the action scripts: waits on time, on the layer's
// motion frame, on landing and jumping and on a layer's progress label, the
// commands that set the label and the priority, and the attack-input
// window with its "WaitKey".
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "actor/char_mgr.h"
#include "chardef/action_installers.h"
#include "chardef/object_set.h"
#include "core/table/number.h"

namespace {

constexpr float kFallbackTicks = 90.0f;
constexpr uint32_t kSwimming = 0x80000;

// The layer's motion as the frame tests see it.
struct Motion {
  int64_t first, last;
  float f;     // the frame now
  int64_t fr;  // rounded
  float s;
};

// False while the layer plays no motion the kind holds.
bool LayerMotion(CCharMgr* c, int32_t layer, Motion* m) {
  int32_t first = 0, last = 0;
  const AnimLayer& l = c->layers[layer];
  if (c->objectSetTable == nullptr ||
      c->objectSetTable->GetMotionSetFrames(c->motion.objectSetIndex, l.motionIndex, &first, &last) == 0)
    return false;
  m->first = first;
  m->last = last;
  m->f = c->GetMotionFrame(layer);
  m->fr = RoundToInt(m->f);
  m->s = l.motionSpeed;
  return true;
}

bool AtEnd(const Motion& m) { return (m.s < 0.0f && m.fr <= m.first) || (m.s > 0.0f && m.fr >= m.last) || m.s == 0.0f; }

// "Wait2" to frame n: reached at n or at the motion's end.
int32_t ReachedFrame(CCharMgr* c, const ActionContext* x, const Motion& m, int64_t n) {
  if (c->layers[x->layer].blendLeft != 0.0f) return kActionWait;
  const float first = static_cast<float>(m.first), last = static_cast<float>(m.last);
  const bool reached = (m.s < 0.0f && (first >= m.f || m.fr <= n)) || (m.s > 0.0f && (m.f >= last || m.fr >= n)) ||
                       m.s == 0.0f;
  return reached ? kActionDone : kActionWait;
}

int32_t Wait(CCharMgr* c, ActionContext* x) {
  return c->layers[x->layer].waitTime >= static_cast<float>(ActionArgInt(x, 0)) ? kActionDone : kActionWait;
}

int32_t WaitAnimation(CCharMgr* c, ActionContext* x) {
  Motion m{};
  if (!LayerMotion(c, x->layer, &m)) return kActionDone;
  const AnimLayer& l = c->layers[x->layer];
  if (l.blendLeft != 0.0f || !AtEnd(m)) return kActionWait;
  if (m.first != m.last) return kActionDone;
  // A motion of one frame ends only after more than a tick of both times.
  return l.animTime > 1.0f && l.waitTime > 1.0f ? kActionDone : kActionWait;
}

int32_t Wait2(CCharMgr* c, ActionContext* x) {
  Motion m{};
  if (!LayerMotion(c, x->layer, &m)) return kActionDone;
  return ReachedFrame(c, x, m, ActionArgInt(x, 0));
}

int32_t Wait3(CCharMgr* c, ActionContext* x) {
  Motion m{};
  if (!LayerMotion(c, x->layer, &m)) return kActionDone;
  const float share = static_cast<float>(std::llabs(m.last - m.first)) * (static_cast<float>(ActionArgInt(x, 0)) * 0.01f);
  return ReachedFrame(c, x, m, std::min(m.first, m.last) + RoundToInt(share));
}

// "Wait4" (from the start) and "Wait5" (from the end); a blend's frame
// counts while it runs.
int32_t FramesPlayed(CCharMgr* c, ActionContext* x, bool fromEnd) {
  Motion m{};
  if (!LayerMotion(c, x->layer, &m)) return kActionDone;
  const int64_t n = ActionArgInt(x, 0);
  bool reached;
  if (m.s < 0.0f)
    reached = m.fr <= (fromEnd ? std::min(m.last, m.first + n) : std::max(m.first, m.last - n));
  else
    reached = m.fr >= (fromEnd ? std::max(m.first, m.last - n) : std::min(m.last, m.first + n));
  return reached ? kActionDone : kActionWait;
}

int32_t Wait4(CCharMgr* c, ActionContext* x) { return FramesPlayed(c, x, false); }
int32_t Wait5(CCharMgr* c, ActionContext* x) { return FramesPlayed(c, x, true); }

int32_t WaitKey(CCharMgr* c, ActionContext* x) {
  AnimLayer& l = c->layers[x->layer];
  l.attackInput = 0;
  Motion m{};
  const bool done = !LayerMotion(c, x->layer, &m) || (l.blendLeft == 0.0f && AtEnd(m));
  const int32_t waiting = done ? kActionDone : kActionWait;
  if (!ActsOnLayer(ActionArgInt(x, 0), x)) return waiting;
  if (!AttackInputPressed(c) || RefusesAttackInput(c)) return waiting;
  ShowActionPrompt(4);
  l.attackInput = 1;
  return kActionGoOn;
}

int32_t Landed(CCharMgr* c, ActionContext* x, float limit) {
  if (c->motion.grounded != 0) return kActionGoOn;
  return c->layers[x->layer].waitTime > limit || (c->motion.stateBits & kSwimming) != 0 ? kActionGoOn : kActionWait;
}

int32_t Falling(CCharMgr* c, ActionContext* x, float limit) {
  if (c->motion.verticalSpeed < 0.0f || c->motion.grounded != 0) return kActionGoOn;
  return c->layers[x->layer].waitTime > limit ? kActionGoOn : kActionWait;
}

int32_t WaitFling(CCharMgr* c, ActionContext* x) { return Landed(c, x, kFallbackTicks); }
int32_t WaitFling2(CCharMgr* c, ActionContext* x) { return Landed(c, x, static_cast<float>(ActionArgInt(x, 0))); }
int32_t WaitJumping(CCharMgr* c, ActionContext* x) { return Falling(c, x, kFallbackTicks); }
int32_t WaitJumping2(CCharMgr* c, ActionContext* x) { return Falling(c, x, static_cast<float>(ActionArgInt(x, 0))); }

int32_t WaitProcess(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(ActionArgInt(x, 0), x)) return kActionGoOn;
  const int32_t value = ActionArgInt(x, 1);
  const int32_t label = c->layers[x->layer].label;
  bool holds;
  switch (static_cast<uint32_t>(ActionArgInt(x, 2))) {
    case 0: holds = label == value; break;
    case 1: holds = label < value; break;
    case 2: holds = label <= value; break;
    case 3: holds = label > value; break;
    case 4: holds = label >= value; break;
    default: return kActionWait;  // no test: held until the animation changes
  }
  return holds ? kActionGoOn : kActionWait;
}

// Setting the label a following layer seeks ends its search, so that it
// runs on from here instead of skipping every wait to the next change.
int32_t Process(CCharMgr* c, ActionContext* x) {
  AnimLayer& l = c->layers[x->layer];
  l.label = ActionArgInt(x, 0);
  if (l.seekLabel != -1 && l.seekLabel == l.label) l.seekLabel = -1;
  return kActionGoOn;
}

int32_t Priority(CCharMgr* c, ActionContext* x) {
  c->layers[x->layer].priority = ActionArgInt(x, 0);
  return kActionGoOn;
}

int32_t InputStart(CCharMgr* c, ActionContext* x) {
  AnimLayer& l = c->layers[x->layer];
  l.attackInput = 0;
  if (ActsOnLayer(ActionArgInt(x, 0), x)) l.inputWindow = 1;
  return kActionGoOn;
}

int32_t InputEnd(CCharMgr* c, ActionContext* x) {
  if (ActsOnLayer(ActionArgInt(x, 0), x)) c->layers[x->layer].inputWindow = 0;
  return kActionGoOn;
}

}  // namespace

void InstallWaitCommands(ActionCommandHandler* table) {
  const ActionEntry entries[] = {
      {0xC001, &Wait},        {0xC002, &WaitAnimation}, {0xC003, &Wait2},       {0xC004, &Wait3},
      {0xC005, &Wait4},       {0xC006, &Wait5},         {0xC007, &WaitKey},     {0xC008, &WaitFling},
      {0xC009, &WaitJumping}, {0xC00A, &WaitProcess},   {0xC05E, &WaitFling2},  {0xC05F, &WaitJumping2},
      {0xC03A, &Process},     {0xC03B, &Priority},      {0xC02C, &InputStart},  {0xC02D, &InputEnd},
  };
  InstallEntries(table, entries);
}
