// The command families of the action-script table: each puts its handlers
// into the table, and the helpers they share read the statement's
// arguments and the layer's script bounds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chardef/action_commands.h"
#include "chardef/action_script.h"

class CCharMgr;
struct AnimLayer;

// One handler of a command family and the opcode it serves.
struct ActionEntry {
  uint16_t op;
  ActionCommandHandler handler;
};
template <size_t N>
void InstallEntries(ActionCommandHandler* table, const ActionEntry (&entries)[N]) {
  for (const ActionEntry& e : entries) table[e.op - kActionOpcodeFirst] = e.handler;
}

void InstallBlockCommands(ActionCommandHandler* table);      // if, else if, else, switch, break, close
void InstallWaitCommands(ActionCommandHandler* table);       // waits, labels, priority, input windows
void InstallAnimationCommands(ActionCommandHandler* table);  // animations, changes, links, event changes
void InstallMovementCommands(ActionCommandHandler* table);   // dashes, turns, speeds, jumps, pushes
void InstallEffectCommands(ActionCommandHandler* table);     // effects, containers, balloons
void InstallPresentationCommands(ActionCommandHandler* table);  // pulses, camera, nodes, lights
void InstallSoundCommands(ActionCommandHandler* table);         // sounds, footsteps, voices
void InstallStateCommands(ActionCommandHandler* table);         // hit values, act flags, properties, roar

// An integer argument; a float is rounded halves away from zero.
int32_t ActionArgInt(const ActionContext* context, int32_t index);
// A float argument; an integer is converted.
float ActionArgFloat(const ActionContext* context, int32_t index);
// True when a layer argument (-1 any layer) names the layer being run.
inline bool ActsOnLayer(int32_t layerArg, const ActionContext* context) {
  return layerArg == -1 || layerArg == context->layer;
}
// The end of the layer's compiled script (null without one).
const uint8_t* ActionScriptEnd(const AnimLayer& layer);

inline uint16_t ActionReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ActionReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The controlled character's fresh "Attack" press that an input window or
// "WaitKey" may take: "SkillTrg" not held, game flag 409 clear, no
// auto-play and game state bits 0x401 clear.
bool AttackInputPressed(const CCharMgr* character);
// A party character whose AI state (13) keeps it from taking the input.
bool RefusesAttackInput(CCharMgr* character);
bool IsControlledChar(const CCharMgr* character);
// A party character whose member an event has hidden: its own effects and
// sounds stay out.
bool HiddenMember(CCharMgr* character);
bool IsAutoPlay();
// Button prompt of the index with value 10 for 20 ticks.
void ShowActionPrompt(int32_t button);

// A frame or a length as an integer a node takes, whatever a script left
// in the float (no overflow, NaN as 0).
int32_t ActionNodeInt(float value);
// The blend ticks a node is given for the blend still to run: the integer
// part of its ceiling plus 0.1, within 0..255.
uint8_t ActionBlendTicks(float blendLeft);
