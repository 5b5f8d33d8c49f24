// The action-script executor: once a tick for each of a character's two
// layers it advances the motion and its blends, keeps a linked layer in
// step with the other, runs statements through the command table until
// one waits or ends the tick, turns a stored request into a change and
// tests the layer's event-change entries.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "actor/prompts.h"
#include "chardef/action_installers.h"
#include "chardef/action_script.h"
#include "chardef/object_set.h"
#include "combat/player_ai.h"
#include "graphics/device/graphic_system.h"
#include "input/key_binding.h"
#include "model/node_anim.h"
#include "platform/crt.h"
#include "core/table/number.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

// Statements are dispatched through this table, indexed by opcode minus kActionOpcodeFirst, which
// a static object fills before use. RunActionScript settles the time scales and whether statements
// are due, then takes layer 0 before layer 1: motion first, then the statement loop, then the
// event entries. Handlers steer the loop by their result and through the context, which carries
// the arguments, both time scales and the continuation pointer. The order matters because layer 1
// may copy or follow what layer 0 has just done. The small helpers before it are shared with the
// command families.
ActionCommandHandler ActionCommandTable[kActionCommandCount] = {};

// Because the result is a wait, the executor leaves scriptPos on such a statement unless a pending
// seek carries the layer past it.
int32_t ActionNoOp(CCharMgr*, ActionContext*) { return kActionWait; }

namespace {

// Cleared when a layer's turn starts, so in the statement loop it means that the animation changed
// during this run.
constexpr uint32_t kActChanged = 0x800;
// Re-runs started by event-change entries now running (main thread only).
int32_t triggerReRuns = 0;

// The shared no-op entries (the block header, 0xC05A and the labels) and
// the command families.
struct CommandInstaller {
  CommandInstaller() {
    // These go in first; a family that installs the same opcode afterwards replaces the entry.
    for (const uint16_t op : {uint16_t{kActCase}, uint16_t{kActDefault}, uint16_t{kActBlockOpen}, uint16_t{0xC05A}})
      ActionCommandTable[op - kActionOpcodeFirst] = &ActionNoOp;
    InstallBlockCommands(ActionCommandTable);
    InstallWaitCommands(ActionCommandTable);
    InstallAnimationCommands(ActionCommandTable);
    InstallMovementCommands(ActionCommandTable);
    InstallEffectCommands(ActionCommandTable);
    InstallPresentationCommands(ActionCommandTable);
    InstallSoundCommands(ActionCommandTable);
    InstallStateCommands(ActionCommandTable);
  }
} const kInstalled;

bool InRange(uint16_t c, uint16_t lo, uint16_t hi) { return c >= lo && c <= hi; }

// Opcodes that are still evaluated on calls where the pacing withholds statements.
bool RunsWhilePaced(uint16_t c) { return c == 0xC00B || c == 0xC00C || c == 0xC027 || c == 0xC028; }


}  // namespace

// The negated comparison also catches NaN, which then fails v < 0 and gives 0. The limits are
// applied before rounding so that the conversion cannot overflow.
int32_t ActionNodeInt(float v) {
  if (!(v > -1.0e6f)) return v < 0.0f ? -1000000 : 0;
  if (v > 1.0e6f) return 1000000;
  return RoundToInt(v);
}

// A blend of 4.2 has the ceiling 5, becomes 5.1 and is floored to 5; the 0.1 keeps the floor from
// dropping a whole number. 300 is held at 255 so that the cast cannot wrap.
uint8_t ActionBlendTicks(float blendLeft) {
  return static_cast<uint8_t>(std::clamp(ActionNodeInt(std::floor(std::ceil(blendLeft) + 0.1f)), 0, 255));
}

bool IsControlledChar(const CCharMgr* c) {
  const CGame* game = GetGame();
  return game != nullptr && game->ControlledCharacter == c;
}

bool IsAutoPlay() {
  const GameMain* scene = GetGameMain();
  return scene != nullptr && scene->autoPlay != 0;
}

void ShowActionPrompt(int32_t button) {
  if (GameMain* scene = GetGameMain(); scene != nullptr) SetKeyPrompt(scene->keyPrompts, button, 10, 20.0f);
}

// IsControlledChar has to come first: it is false without a game, so the later reads through game
// are never reached with a null pointer.
bool AttackInputPressed(const CCharMgr* c) {
  const CGame* game = GetGame();
  return IsControlledChar(c) && !IsActionHeld("SkillTrg", 0) && IsActionTrigger("Attack", 0) &&
         game->flags.GetFlag(409) == 0 && !IsAutoPlay() && (game->EventStateBits & 0x401) == 0;
}

bool RefusesAttackInput(CCharMgr* c) {
  const auto* player = c->kind == 1 ? dynamic_cast<CPlayer*>(c) : nullptr;
  return player != nullptr && player->aiState == AI_CHANT;
}

// The index is not checked against kActionArgs, so the caller must keep it in range.
int32_t ActionArgInt(const ActionContext* x, int32_t index) {
  const ScriptValue& v = x->args[index].value;
  return v.isFloat != 0 ? RoundToInt(v.f) : v.i;
}

float ActionArgFloat(const ActionContext* x, int32_t index) {
  const ScriptValue& v = x->args[index].value;
  return v.isFloat != 0 ? v.f : static_cast<float>(v.i);
}

const uint8_t* ActionScriptEnd(const AnimLayer& l) {
  return l.scriptBase != nullptr ? l.scriptBase + l.scriptSize : nullptr;
}

// Opcodes whose wait is kept even while the layer is seeking the other layer's position. A wait of
// another opcode, such as 0xC008, is skipped during a seek.
bool IsCatchUpWait(uint16_t c) {
  return InRange(c, 0xC001, 0xC007) || InRange(c, 0xC009, 0xC00C) || InRange(c, 0xC01B, 0xC01F) ||
         InRange(c, 0xC026, 0xC028) || c == 0xC02C || c == 0xC02D || InRange(c, 0xC036, 0xC03A) ||
         InRange(c, 0xC03E, 0xC041) || InRange(c, 0xC052, 0xC055) || c == 0xC06A || c == 0xC06B;
}

// rate and rate2 scale the time of layers 0 and 1. A negative layer runs both, 0 runs the first,
// and 1 or more the second.
int CCharMgr::RunActionScript(float rate, float rate2, int32_t layer) {
  // 1. Time scales: a frozen or held character's time stands.
  float t[2] = {rate, rate2};
  // Only the scaled time stops: motion, blends and waitTime. Statements can still be evaluated,
  // and animTime and mutekiTime go on by the unscaled step.
  if (motion.ailments.timers[kAilmentFreeze] > 0.0f || motion.ailments.timers[kAilmentHalt] > 0.0f) t[0] = t[1] = 0.0f;

  // 2. The argument records, reset once per call.
  ScriptArg args[kActionArgs];
  for (ScriptArg& a : args) {
    a.value = ScriptValue{};
    a.value.SetInt(0);
    a.text[0] = '\0';
  }

  // 3. and 4.
  const int32_t first = layer < 0 ? 0 : std::min(layer, 1);
  const int32_t last = layer < 0 ? 1 : first;
  StoreCombinedWords();

  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  // 5. The boss of a fight that the party's own action ends holds still
  // once beaten.
  if (game != nullptr && this == game->currentBoss && scene != nullptr &&
      scene->partyActionMode != 0 && !(motion.deathTimer > 0.0f) && GetParam(2) < 1.0f) {
    // This return skips the layer loop that normally clears the flag, so it is cleared here;
    // otherwise a change from an earlier run would still look new. The timers below do not step
    // either.
    layers[0].actFlags &= ~kActChanged;
    layers[1].actFlags &= ~kActChanged;
    return 1;
  }

  // 6. and 7.
  StepTimers();
  const float step = static_cast<float>(GetFrameStep());
  if (guardHold > 0.0f) guardHold = std::max(guardHold - step, 0.0f);

  // 8. Statement pacing.
  if (kind != 1) tickLimited = 1;  // all but party characters
  bool run = false;
  // An unlimited character runs statements on every call. A limited one runs them at once after an
  // animation change, and otherwise when a whole tick has built up.
  if (tickLimited == 0) {
    run = true;
  } else if (animChanged != 0) {
    animChanged = 0;
    statementTicks = 0.0;
    run = true;
  } else {
    // Without a kernel to supply a frame number, the fallback always differs from the stored one,
    // so every call counts as a new frame.
    const uint32_t frame =
        game != nullptr && game->kernel != nullptr ? game->kernel->frame_counter : statementFrameId + 1;
    // Further calls within the same frame add no time, so a re-run cannot earn a second tick.
    if (frame != statementFrameId) {
      statementTicks += GetFrameStepMeasured();
      statementFrameId = frame;
      if (statementTicks >= 1.0) {
        // The remainder is carried over: at 0.6 a frame the sum goes 0.6, 1.2 (runs, leaves 0.2),
        // 0.8, 1.4 (runs, leaves 0.4).
        statementTicks -= 1.0;
        run = true;
      }
    }
  }

  ActionContext context{};
  context.args = args;
  context.timeScale0 = &t[0];
  context.timeScale1 = &t[1];
  const uint8_t* next = nullptr;
  // Handlers get the address of next, so one that writes through it decides where the layer
  // continues.
  context.next = &next;

  // 9. Each layer.
  for (int32_t L = first; L <= last; ++L) {
    const int32_t O = 1 - L;
    AnimLayer& s = layers[L];
    AnimLayer& o = layers[O];
    // a.
    s.actFlags &= ~kActChanged;
    s.animTime += step;
    // b. Without its node layer 1 is a copy of layer 0.
    if (L == 1 && motion.layerNode[1] == nullptr) {
      // The whole state is copied, script position and requests included, and the layer's own
      // motion, statements and entries are skipped.
      layers[1] = layers[0];
      continue;
    }
    // c.
    if (s.mutekiTime > 0.0f) s.mutekiTime = std::max(s.mutekiTime - step, 0.0f);
    // d. The attack-input window.
    if (s.inputWindow != 0 && AttackInputPressed(this)) {
      // The prompt appears even when the character's AI state refuses the input.
      ShowActionPrompt(4);
      if (!RefusesAttackInput(this)) s.attackInput = 1;
    }
    // e. Motion.
    int32_t firstFrame = 0, lastFrame = 0;
    if (s.motionIndex >= 0 && !(motion.ailments.timers[kAilmentFreeze] > 0.0f) &&
        !(motion.ailments.timers[kAilmentHalt] > 0.0f) && objectSetTable != nullptr &&
        objectSetTable->GetMotionSetFrames(motion.objectSetIndex, s.motionIndex, &firstFrame, &lastFrame) != 0) {
      context.firstFrame = firstFrame;
      context.lastFrame = lastFrame;
      const float lo = static_cast<float>(firstFrame), hi = static_cast<float>(lastFrame);
      // While a blend runs, blendFrame holds the position; otherwise motionFrame does. The two
      // lines below pull it in at the end the motion starts from, and advance holds it at the
      // other end.
      float& advanced = s.blendLeft != 0.0f ? s.blendFrame : s.motionFrame;
      if (s.motionSpeed > 0.0f && advanced < lo) advanced = lo;
      if (s.motionSpeed < 0.0f && advanced > hi) advanced = hi;
      auto setNode = [&] {
        SetNodeMotion(motion.layerNode[L], -1, ActionNodeInt(s.blendFrame), ActionBlendTicks(s.blendLeft),
                      motion.layerNode[O]);
      };
      auto advance = [&] {
        // With a step of 1, a scale of 0.5 and a speed of 2 the motion moves one frame. A negative
        // speed plays it backwards.
        const float d = step * t[L] * s.motionSpeed;
        if (s.blendLeft != 0.0f) {
          s.blendFrame += d;
          if (s.motionSpeed > 0.0f && s.blendFrame > hi) s.blendFrame = hi;
          if (s.motionSpeed < 0.0f && s.blendFrame < lo) s.blendFrame = lo;
          // The blend runs down by scaled time alone; motionSpeed does not shorten it.
          s.blendLeft -= step * t[L];
          if (s.blendLeft > 0.0f) {
            // -1 marks motionFrame as unused during the blend. When the blend ends, blendFrame is
            // handed over to it, so playback goes on from the frame reached.
            s.motionFrame = -1.0f;
            setNode();
            return;
          }
          s.blendLeft = 0.0f;
          s.motionFrame = s.blendFrame;
          return;
        }
        if (s.motionSpeed > 0.0f && s.motionFrame < hi) s.motionFrame = std::min(s.motionFrame + d, hi);
        if (s.motionSpeed < 0.0f && s.motionFrame > lo) s.motionFrame = std::max(s.motionFrame + d, lo);
      };
      auto synchronise = [&] {
        // The link holds only while the other layer still plays the animation this one was told to
        // follow.
        if (s.syncAnim == -1 || s.syncAnim != o.curAnim) return;
        if (s.motionIndex == o.motionIndex) {
          const float of = o.blendLeft != 0.0f ? o.blendFrame : o.motionFrame;
          const float sf = s.blendLeft != 0.0f ? s.blendFrame : s.motionFrame;
          // More than a frame apart, the layer blends to the other's frame over at least 5 ticks
          // to avoid a visible jump. Within one frame it simply takes the other's values.
          if (std::fabs(of - sf) > 1.0f) {
            s.blendFrame = of;
            s.blendLeft = std::max(s.blendLeft, 5.0f);
            s.blendFrames = ActionNodeInt(std::floor(s.blendLeft));
            setNode();
            s.motionFrame = -1.0f;
            s.blendLeft = std::max(s.blendLeft - step * t[L], 0.0f);
          } else if (o.blendLeft != 0.0f) {
            s.blendFrame = o.blendFrame;
            s.blendLeft = o.blendLeft;
          } else {
            s.motionFrame = o.motionFrame;
            s.blendLeft = 0.0f;
          }
        }
        if (s.label != o.label) {
          // syncAnim is kept here, so the script positions are compared on a later call, once the
          // labels agree.
          s.seekLabel = o.label;
        } else if (s.syncAnim != s.curAnim) {
          s.syncAnim = -1;
        } else if (s.scriptPos > o.scriptPos) {
          // A layer that is ahead is set back. The block stack belongs to the script position, so
          // both must be copied together.
          s.scriptPos = o.scriptPos;
          s.blockDepth = o.blockDepth;
          std::memcpy(s.blockStack, o.blockStack, sizeof s.blockStack);
        } else if (s.scriptPos < o.scriptPos) {
          // A layer that is behind is not moved directly: the statement loop runs it forward to
          // this position, passing over waits that may be skipped.
          s.seekPos = o.scriptPos;
        } else {
          s.syncAnim = -1;
        }
      };
      // Layer 0 compares before it advances and layer 1 after. When both run, each comparison
      // therefore sees the two layers advanced equally often.
      if (L == 0) {
        synchronise();
        advance();
      } else {
        advance();
        synchronise();
      }
    }

    // f. Statements.
    const bool statements = run || RunsWhilePaced(GetStatementCode(&s));
    if (statements) {
      context.layer = L;
      context.other = O;
      const uint8_t* guardPos = nullptr;
      // The count bounds the statements of one tick, so a script that loops without waiting cannot
      // hang the frame.
      for (int32_t count = 0; count < kActionStatementGuard; ++count) {
        if (s.curAnim < 0 || s.scriptBase == nullptr) break;
        const auto c = static_cast<uint16_t>(EvalActionArgs(&s, &next, args));
        // An opcode outside the table or without a handler keeps this result: the statement is
        // passed and the tick ends.
        int32_t result = kActionDone;
        if (InRange(c, kActionOpcodeFirst, kActionOpcodeFirst + kActionCommandCount - 1)) {
          if (ActionCommandHandler h = ActionCommandTable[c - kActionOpcodeFirst]; h != nullptr)
            result = h(this, &context);
        }
        // Done after the handler, so an else branch can still read the chain before it is dropped.
        if (c != kActIf && c != kActElseIf) elseChain = 0;
        // The change guard: an animation that changed during this run and
        // brings the layer back to a position seen since stops the loop.
        bool guardFired = false;
        if ((s.actFlags & kActChanged) != 0) {
          if (guardPos == nullptr)
            guardPos = next;
          else if (guardPos == next)
            guardFired = true;
        }
        if (result != kActionWait) {
          s.scriptPos = next;
          s.waitTime = 0.0f;
        } else {
          // Scaled time is added, so a wait does not elapse while the character is frozen.
          s.waitTime += t[L];
        }
        if (s.requestAnim >= 0 && s.requestAnim != s.curAnim) RequestAnimation(s.requestAnim, L, 1);
        if (result == kActionWait && (s.seekLabel != -1 || s.seekPos != nullptr) && !IsCatchUpWait(c)) {
          s.waitTime = 0.0f;
          // With seekPos at 40, a next of 30 moves the layer on to 30, and a next of 40 lands on
          // the target and ends the seek. A next of 44 would overshoot: the seek is dropped, the
          // other layer's block stack is taken and the same statement is evaluated again.
          if (s.seekPos != nullptr && s.seekPos < next) {
            s.seekPos = nullptr;
            s.blockDepth = o.blockDepth;
            std::memcpy(s.blockStack, o.blockStack, sizeof s.blockStack);
          } else {
            s.scriptPos = next;
          }
          if (s.seekPos == s.scriptPos) s.seekPos = nullptr;
          if (!guardFired) continue;
        }
        // Only kActionGoOn leads to another statement in this tick; a finished or waiting one ends
        // it.
        if (guardFired || result != kActionGoOn) break;
      }
    }

    // g. Event-change entries.
    if (statements) {
      bool triggered = false;
      const bool player = IsControlledChar(this) && !IsAutoPlay();
      // The entries are tested in order and the first that fires wins; the rest are left untested.
      for (int32_t i = 0; i < 4 && !triggered; ++i) {
        const int32_t k = s.eventKind[i];
        if (k <= 0) continue;
        bool fire = false;
        if (player) {
          static const char* const kActions[] = {"Attack", "Avoid",      "Guard", "Action",
                                                 "PageR",  "ExtraSkill", "START", "SELECT"};
          if (k >= 1 && k <= 8) {
            fire = IsActionTrigger(kActions[k - 1], 0);
            if (fire && k <= 4) ShowActionPrompt(k == 1 ? 4 : k == 2 ? 7 : 5);
          } else if (k == 10) {
            // Fires on leaving the ground, not for as long as the character is in the air; kind 11
            // fires whenever it is falling.
            fire = motion.grounded != groundedSeen && motion.grounded == 0;
          } else if (k == 11) {
            fire = motion.grounded == 0 && motion.verticalSpeed < 0.0f;
          }
        } else if (k >= 1 && k <= 8 && (k != 1 || motion.target != nullptr)) {
          const float clock = game != nullptr ? game->GameTickClock() : 0.0f;
          // Without player input the buttons are rolled: only when the whole part of the clock
          // divides by 4, and then with a chance of 650 in 1000.
          if (static_cast<int32_t>(clock) % 4 == 0) fire = crt::rand() % 1000 < 650;
        }
        bool trig = fire;
        // Kinds 13 to 15 depend on the character's state, so they work with and without player
        // control.
        if (k == 13) {
          trig = motion.wallCounter > 1;
        } else if (k == 14) {
          trig = hitLanded != 0;
        } else if (k == 15) {
          trig = (motion.actFlagsAll & 0x1) != 0;
          // The flag is used up here, so one setting of it does not fire the entry again.
          if (trig) ResetActFlag(-1, 0x1);
        }
        if (!trig) continue;
        triggered = true;
        // Both values are read before the change, which acts on both layers and so on s itself.
        const int32_t a = s.eventAnim[i];
        const int32_t keep = s.eventKeep[i];
        // One change of both layers, so that prevAnim keeps the animation
        // from before it.
        layers[0].requestAnim = layers[1].requestAnim = a;
        ChangeAnimation(a, -1, keep == 0 ? 1 : 0);
        for (AnimLayer& each : layers) {
          each.scriptPos = each.scriptBase;
          each.waitTime = 0.0f;
        }
      }
      // Cleared whether or not an entry used it, so a landed hit counts only for the first pass
      // over entries that follows it.
      hitLanded = 0;
      // A trigger inside the re-run of an earlier one leaves its change to
      // that re-run's loop, so entries that keep firing (a wall held, a
      // monster's rolls) cannot nest re-runs without end.
      if (triggered && triggerReRuns == 0) {
        ++triggerReRuns;
        RunActionScriptNow();
        --triggerReRuns;
      }
    }
  }
  return 1;
}
