// Action prompts, the HUD's key-prompt flashes and the global slow-motion
// requests: small tables the game scene shows or applies each tick, filled
// here by characters and field objects.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class CArrangeBase;
class CCharMgr;
struct ModelNode;

// A prompt telling the player which nearby object the action button acts
// on. Free while its state is below 1; the scene lowers live states by one
// a tick, so a prompt not registered again lapses.
constexpr int32_t kActionPrompts = 10;
constexpr int32_t kPromptRegistered = 6;  // new this tick
constexpr int32_t kPromptRenewed = 5;     // registered again
struct ActionPrompt {
  int32_t state;
  char label[32];  // "PA_" and the object's name, or "PA_EvAtk"
  char name[32];
  char text[64];           // the general form only
  const ModelNode* node;   // the node the prompt follows; general form only
  Vec4 position;
  uint32_t value;
  int32_t kind;  // 0 field object, 1 area, 2 + subkind the general form
  float extra;   // general form only
  CCharMgr* actor;       // who can act
  CArrangeBase* object;  // what is acted on
};

// The four face-button icons are prompts 4 to 7.
constexpr int32_t kKeyPrompts = 8;
struct KeyPrompts {
  float time[kKeyPrompts];
  float size[kKeyPrompts];
};

struct ScenePrompts {
  ActionPrompt entries[kActionPrompts];
  KeyPrompts keys;
};

// Kind 0 (field objects) and kind 1 (treasure boxes and areas).
void SetObjectActionPrompt(ScenePrompts& prompts, uint32_t value, const Vec4* position, const char* name,
                           const char* label, CArrangeBase* object, CCharMgr* actor);
void SetAreaActionPrompt(ScenePrompts& prompts, uint32_t value, const Vec4* position, const char* name,
                         const char* label, CArrangeBase* object, CCharMgr* actor);
// The general form, kind 2 + subkind, with a text, a node and an extra
// value; a prompt registered again takes the new value.
void SetActionPrompt(ScenePrompts& prompts, uint32_t value, const Vec4* position, const char* name,
                     const char* label, CArrangeBase* object, const char* text, const ModelNode* node,
                     int32_t subkind, float extra, CCharMgr* actor);

// Flashes HUD prompt index for time ticks at the size. Requests 4 to 7 and
// 10 follow the player's face-button assignment; one whose button is
// assigned value 6, or whose final index has no entry, is dropped.
void SetKeyPrompt(KeyPrompts& keys, int32_t index, int32_t time, float size);

// Runs the game at the scale for the frames at most. A full table replaces
// the busy slot with the fewest frames left when that is fewer than the
// request's; otherwise the request is dropped.
void RequestTimeScale(float scale, int32_t frames);
