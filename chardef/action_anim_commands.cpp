// The animation commands of the action scripts: the node motion a layer
// plays ("Animation", "StartAnimation", "StopAnimation"), switches to
// another animation and its script ("Next", "Change" and their two-layer
// forms, "CheckChange"), blocking changes, the Synchro link, and the
// animations registered for events.
#include <cctype>
#include <cstring>

#include "actor/char_mgr.h"
#include "chardef/action_installers.h"
#include "chardef/object_set.h"
#include "enemy/core/monster.h"
#include "model/node_anim.h"

namespace {

// Bit of the character's stateBits that lets SwitchesAtOnce answer a state event immediately, and
// a landing event for some monsters.
constexpr uint32_t kStateEventSwitch = 0x2000000;
constexpr int32_t kEventLanding = 9, kEventFalling = 11, kEventState = 12, kEventActFlag = 15;

// Gives -1 both for an unknown name and for a character without an object set table, so callers
// need only the one test.
int32_t FindAnime(CCharMgr* c, const char* name) {
  return c->objectSetTable != nullptr ? c->objectSetTable->FindAnimeSet(c->motion.objectSetIndex, name) : -1;
}

// Only the exact text "reverse" negates the speed; any other mode text leaves it as given.
// "reverse" with 1.5 gives -1.5, and with -1.5 it gives 1.5, which plays forward.
float SignedSpeed(const ActionContext* x, int32_t modeArg, int32_t speedArg) {
  const float speed = ActionArgFloat(x, speedArg);
  return std::strcmp(x->args[modeArg].text, "reverse") == 0 ? -speed : speed;
}

float LayerScale(const ActionContext* x) { return *(x->layer == 0 ? x->timeScale0 : x->timeScale1); }

// Arguments are motion name, mode, speed and blend length. The layer either jumps to the new
// motion's starting frame or, while blend time is left, hands the node a blend from the old frame
// to that starting frame.
int32_t Animation(CCharMgr* c, ActionContext* x) {
  AnimLayer& l = c->layers[x->layer];
  // Index and frame are saved before they are overwritten: the blend needs the old frame as its
  // start, and a layer that played nothing (-1) has no pose to blend from, so its blend is 0.
  const int32_t oldIndex = l.motionIndex;
  const float oldFrame = l.motionFrame;
  const int32_t blend = oldIndex != -1 ? ActionArgInt(x, 3) : 0;
  l.motionIndex = c->objectSetTable != nullptr
                      ? c->objectSetTable->FindMotionSet(c->motion.objectSetIndex, x->args[0].text)
                      : -1;
  l.motionSpeed = SignedSpeed(x, 1, 2);
  // Naming the motion that already plays starts no new blend, but blend time still left from an
  // earlier change is kept and takes the branch below.
  if (l.motionIndex != oldIndex) {
    l.blendFrames = blend;
    l.blendLeft = static_cast<float>(blend);
  }
  // Backward play starts at the last frame. With a range of 10 to 40, speed -1 starts at 40 and
  // speed 1 at 10. Without a frame range the old frame stays.
  int32_t first = 0, last = 0;
  if (c->objectSetTable != nullptr &&
      c->objectSetTable->GetMotionSetFrames(c->motion.objectSetIndex, l.motionIndex, &first, &last) != 0)
    l.motionFrame = static_cast<float>(l.motionSpeed < 0.0f ? last : first);
  // The starting frame is parked in blendFrame and motionFrame becomes -1 for the blend. This tick
  // already counts: a blend of 8 at time scale 1 leaves 7.
  if (l.blendLeft > 0.0f) {
    l.blendFrame = l.motionFrame;
    SetNodeMotion(c->motion.layerNode[x->layer], ActionNodeInt(oldFrame), ActionNodeInt(l.motionFrame),
                  ActionBlendTicks(l.blendLeft), c->motion.layerNode[x->other]);
    l.motionFrame = -1.0f;
    l.blendLeft -= LayerScale(x);
    // Written as a negated test so that a NaN ends at 0 as well as a negative rest.
    if (!(l.blendLeft > 0.0f)) l.blendLeft = 0.0f;
  }
  return kActionGoOn;
}

// Changes only the speed; motion and frame stay, so it resumes a layer held by StopAnimation where
// it stood.
int32_t StartAnimation(CCharMgr* c, ActionContext* x) {
  c->layers[x->layer].motionSpeed = SignedSpeed(x, 0, 1);
  return kActionGoOn;
}

int32_t StopAnimation(CCharMgr* c, ActionContext* x) {
  c->layers[x->layer].motionSpeed = 0.0f;
  return kActionGoOn;
}

// Switches the layer to the animation of the name and runs its script from
// the start in this tick. A name the kind does not hold only clears the
// request, and so does a change the character refuses: the script goes on.
int32_t SwitchLayer(CCharMgr* c, ActionContext* x, int32_t replace) {
  AnimLayer& l = c->layers[x->layer];
  l.requestAnim = FindAnime(c, x->args[0].text);
  // The jump target is read after ChangeAnimation has returned, so it is the layer's script base
  // as it stands after the change.
  if (l.requestAnim != -1 && c->ChangeAnimation(l.requestAnim, x->layer, replace) > 0) *x->next = l.scriptBase;
  return kActionGoOn;
}

// The other layer switches too when both run the same animation.
void SwitchOther(CCharMgr* c, ActionContext* x, bool same, int32_t replace) {
  if (!same) return;
  AnimLayer& o = c->layers[x->other];
  o.requestAnim = FindAnime(c, x->args[0].text);
  if (o.requestAnim == -1) return;
  c->ChangeAnimation(o.requestAnim, x->other, replace);
  // x->next moves only the running layer, so the other one is rewound through its own stored
  // position. Its wait is cleared too, or the old script's wait would delay the new start.
  o.scriptPos = o.scriptBase;
  o.waitTime = 0.0f;
}

int32_t Next(CCharMgr* c, ActionContext* x) { return SwitchLayer(c, x, 0); }
int32_t Change(CCharMgr* c, ActionContext* x) { return SwitchLayer(c, x, 1); }

// The layers are compared before either one switches, since the running layer's own change could
// make them differ. This form compares timedAnim, while Change2 compares curAnim.
int32_t Next2(CCharMgr* c, ActionContext* x) {
  SwitchOther(c, x, c->layers[x->layer].timedAnim == c->layers[x->other].timedAnim, 0);
  return SwitchLayer(c, x, 0);
}

int32_t Change2(CCharMgr* c, ActionContext* x) {
  SwitchOther(c, x, c->layers[x->layer].curAnim == c->layers[x->other].curAnim, 1);
  return SwitchLayer(c, x, 1);
}

// Tries the request already stored in the layer instead of looking up a name. A refused change
// leaves the request in place, so a later CheckChange can try it again.
int32_t CheckChange(CCharMgr* c, ActionContext* x) {
  AnimLayer& l = c->layers[x->layer];
  if (l.requestAnim >= 0 && c->ChangeAnimation(l.requestAnim, x->layer, 1) > 0) *x->next = l.scriptBase;
  return kActionGoOn;
}

// Two playable characters run every frame while their special attack
// plays, whatever "EnableChange" says.
bool PlaysSpecialAttack(CCharMgr* c) {
  // One byte longer than the name field and zeroed, so a name that fills the whole field is still
  // terminated.
  char name[sizeof c->name + 1] = {};
  for (size_t i = 0; i < sizeof c->name && c->name[i] != '\0'; ++i)
    name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c->name[i])));
  const char* attack = std::strcmp(name, "GARN") == 0 ? "ANI_SP_B2" : std::strcmp(name, "VARO") == 0 ? "ANI_SP_B3" : nullptr;
  // The null test comes first because strstr must not get a null pattern. Either layer playing the
  // attack is enough.
  return attack != nullptr &&
         (std::strstr(c->GetAnimationName(0), attack) != nullptr || std::strstr(c->GetAnimationName(1), attack) != nullptr);
}

int32_t EnableChange(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(ActionArgInt(x, 0), x)) return kActionGoOn;
  const bool enable = ActionArgInt(x, 1) != 0;
  c->layers[x->layer].changeBlocked = enable ? 0 : 1;
  c->statementTicks = 0.0;
  c->statementFrameId = 0;
  c->tickLimited = enable ? 0 : 1;
  // Has to follow the assignment above, which would otherwise put the limit back. Only the tick
  // limit is lifted; changeBlocked keeps what the script asked for.
  if (PlaysSpecialAttack(c)) c->tickLimited = 0;
  return kActionGoOn;
}

// An unknown name stores -1 as the layer's link.
int32_t Synchro(CCharMgr* c, ActionContext* x) {
  if (ActsOnLayer(ActionArgInt(x, 0), x)) c->layers[x->layer].syncAnim = FindAnime(c, x->args[1].text);
  return kActionGoOn;
}

// Tells whether the event's condition already holds at registration, in which case RegisterEvent
// switches now instead of storing the event.
bool SwitchesAtOnce(CCharMgr* c, int32_t kind) {
  const CharMotion& m = c->motion;
  const bool stateSwitch = (m.stateBits & kStateEventSwitch) != 0;
  if (kind == kEventLanding && m.grounded != 0) return true;
  if (stateSwitch && kind == kEventState) return true;
  // A monster in move mode 1 or 2 counts as landed while the state bit is set, even if it is not
  // grounded.
  if (stateSwitch && kind == kEventLanding && c->kind == 4) {
    const auto* monster = dynamic_cast<const CMonster*>(c);
    if (monster != nullptr && (monster->aiMoveMode == 1 || monster->aiMoveMode == 2)) return true;
  }
  // Falling needs downward speed as well: a character still rising, or at speed 0 at the top of a
  // jump, gets the event stored.
  return kind == kEventFalling && m.grounded == 0 && m.verticalSpeed < 0.0f;
}

// "SetEventChangeAnime" (keep 0) and "SetEventNextAnime" (keep 1).
int32_t RegisterEvent(CCharMgr* c, ActionContext* x, uint8_t keep) {
  const int32_t index = FindAnime(c, x->args[2].text);
  // The name is resolved before anything else, so an unknown one changes nothing, not even with
  // kind 0, which otherwise clears the slots.
  if (index == -1) return kActionGoOn;
  // Set before the layer test, so it takes effect even when the statement is meant for the other
  // layer.
  if (keep != 0) c->animChanged = 1;
  if (!ActsOnLayer(ActionArgInt(x, 0), x)) return kActionGoOn;
  AnimLayer& l = c->layers[x->layer];
  const int32_t kind = ActionArgInt(x, 1);
  if (SwitchesAtOnce(c, kind)) {
    // An immediate switch concerns both layers, whichever one the statement named. Keep 0 makes
    // one replacing change for layer -1; keep 1 changes each layer without replacing.
    c->layers[0].requestAnim = c->layers[1].requestAnim = index;
    if (keep == 0) {
      c->ChangeAnimation(index, -1, 1);
    } else {
      c->ChangeAnimation(index, 0, 0);
      c->ChangeAnimation(index, 1, 0);
    }
    *x->next = l.scriptBase;
    return kActionGoOn;
  }
  // Kind 0 empties the layer's four slots. It can't be registered as an event itself, because a
  // stored kind of 0 marks a free slot.
  if (kind == 0) {
    for (int32_t e = 0; e < 4; ++e) {
      l.eventKind[e] = 0;
      l.eventKeep[e] = 0;
      l.eventAnim[e] = -1;
    }
    return kActionGoOn;
  }
  if (kind == kEventActFlag) c->ResetActFlag(-1, 0x1);
  // Takes the first free slot. Kinds are not compared, so registering one twice uses two slots,
  // and with all four taken the new event is dropped.
  for (int32_t e = 0; e < 4; ++e) {
    if (l.eventKind[e] != 0) continue;
    l.eventKind[e] = static_cast<uint8_t>(kind);
    l.eventKeep[e] = keep;
    l.eventAnim[e] = static_cast<int16_t>(index);
    break;
  }
  return kActionGoOn;
}

int32_t SetEventChangeAnime(CCharMgr* c, ActionContext* x) { return RegisterEvent(c, x, 0); }
int32_t SetEventNextAnime(CCharMgr* c, ActionContext* x) { return RegisterEvent(c, x, 1); }

}  // namespace

void InstallAnimationCommands(ActionCommandHandler* table) {
  // Each handler reads its arguments by index, in the order the command table lists for that
  // opcode. 0xC000 has "TTFI", so Animation finds its blend length at index 3.
  const ActionEntry entries[] = {
      {0xC000, &Animation},    {0xC00E, &StartAnimation}, {0xC00D, &StopAnimation},       {0xC00B, &Next},
      {0xC00C, &Next2},        {0xC027, &Change},         {0xC028, &Change2},             {0xC026, &CheckChange},
      {0xC023, &EnableChange}, {0xC03C, &Synchro},        {0xC061, &SetEventChangeAnime}, {0xC063, &SetEventNextAnime},
  };
  InstallEntries(table, entries);
}
