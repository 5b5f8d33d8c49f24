#include "actor/prompts.h"

#include <cstdio>

#include "input/button_assign.h"
#include "shell/game_main.h"

namespace {

// Copies at most size - 1 characters and always terminates.
template <size_t N>
void CopyText(char (&out)[N], const char* text) {
  std::snprintf(out, N, "%s", text != nullptr ? text : "");
}

// The entry the prompt goes into: the live match (renewed, fresh false) or
// the last free entry (fresh true); null when neither exists.
ActionPrompt* FindPromptEntry(ScenePrompts& prompts, CArrangeBase* object, CCharMgr* actor, bool* fresh) {
  ActionPrompt* lastFree = nullptr;
  for (ActionPrompt& entry : prompts.entries) {
    if (entry.state < 1) {
      lastFree = &entry;
    } else if (entry.actor == actor && entry.object == object) {
      entry.state = kPromptRenewed;
      *fresh = false;
      return &entry;
    }
  }
  *fresh = true;
  return lastFree;
}

ActionPrompt* RegisterPrompt(ScenePrompts& prompts, uint32_t value, const Vec4* position, const char* name,
                             const char* label, CArrangeBase* object, CCharMgr* actor, int32_t kind) {
  bool fresh = false;
  ActionPrompt* entry = FindPromptEntry(prompts, object, actor, &fresh);
  if (entry == nullptr || !fresh) return nullptr;
  entry->state = kPromptRegistered;
  entry->value = value;
  entry->actor = actor;
  entry->object = object;
  entry->kind = kind;
  CopyText(entry->label, label);
  CopyText(entry->name, name);
  entry->text[0] = '\0';
  entry->node = nullptr;
  entry->extra = 0.0f;
  entry->position = position != nullptr ? *position : Vec4{};
  return entry;
}

}  // namespace

void SetObjectActionPrompt(ScenePrompts& prompts, uint32_t value, const Vec4* position, const char* name,
                           const char* label, CArrangeBase* object, CCharMgr* actor) {
  RegisterPrompt(prompts, value, position, name, label, object, actor, 0);
}

void SetAreaActionPrompt(ScenePrompts& prompts, uint32_t value, const Vec4* position, const char* name,
                         const char* label, CArrangeBase* object, CCharMgr* actor) {
  RegisterPrompt(prompts, value, position, name, label, object, actor, 1);
}

void SetActionPrompt(ScenePrompts& prompts, uint32_t value, const Vec4* position, const char* name,
                     const char* label, CArrangeBase* object, const char* text, const ModelNode* node,
                     int32_t subkind, float extra, CCharMgr* actor) {
  bool fresh = false;
  ActionPrompt* entry = FindPromptEntry(prompts, object, actor, &fresh);
  if (entry == nullptr) return;
  if (!fresh) {
    entry->value = value;
    return;
  }
  entry = RegisterPrompt(prompts, value, position, name, label, object, actor, 2 + subkind);
  CopyText(entry->text, text);
  entry->node = node;
  entry->extra = extra;
}

void SetKeyPrompt(KeyPrompts& keys, int32_t index, int32_t time, float size) {
  // The face-button requests and the button of request 10, by logical button.
  int32_t logical = -1;
  switch (index) {
    case 4: logical = 0; break;
    case 5: logical = 1; break;
    case 6: logical = 3; break;
    case 7: logical = 2; break;
    case 10: logical = 6; break;
    default: break;
  }
  if (logical >= 0) {
    const int32_t value = GetButtonAssign(logical);
    if (value >= 0 && value <= 3) index = value + 4;
    else if (value == 6) return;
  }
  // Requests whose index has no icon would land past the table.
  if (index < 0 || index >= kKeyPrompts) return;
  keys.time[index] = static_cast<float>(time);
  keys.size[index] = size;
}

void RequestTimeScale(float scale, int32_t frames) {
  int32_t limit = frames;
  SlowMotionSlot* candidate = nullptr;
  for (SlowMotionSlot& slot : SlowMotionSlots) {
    if (slot.framesLeft <= 0.0f) {
      slot = {scale, static_cast<float>(frames)};
      return;
    }
    if (static_cast<float>(limit) > slot.framesLeft) {
      candidate = &slot;
      limit = static_cast<int32_t>(slot.framesLeft);
    }
  }
  if (candidate != nullptr) *candidate = {scale, static_cast<float>(frames)};
}
