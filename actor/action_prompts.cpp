// Registering what the controlled character can act on this tick: field
// objects, boxes and areas, and the general form with a text, a node to
// follow and a radius. The game scene shows and plays them out.
#include <cstring>

#include "actor/char_mgr.h"
#include "game/scene/game_main.h"

namespace {

constexpr int32_t kNewPrompt = 6;
constexpr int32_t kRefreshedPrompt = 5;

void CopyText(char* dst, size_t size, const char* src) {
  dst[0] = '\0';
  if (src != nullptr) std::strncat(dst, src, size - 1);
}

// The entry of the actor and object, refreshed; else the last free one
// filled. Null when the entry was refreshed or none is free.
GameMain::ActionPrompt* Register(GameMain& scene, int32_t value, const Vec4* position, const char* name,
                                 const char* label, CCharMgr* object, CCharMgr* actor, int32_t kind, bool general) {
  GameMain::ActionPrompt* free = nullptr;
  for (GameMain::ActionPrompt& e : scene.actionMarkers) {
    if (e.countdown < 1) {
      free = &e;
    } else if (e.owner == actor && e.target == object) {
      e.countdown = kRefreshedPrompt;
      if (general) e.filter = value;
      return nullptr;
    }
  }
  if (free == nullptr) return nullptr;
  GameMain::ActionPrompt& e = *free;
  e.countdown = kNewPrompt;
  e.filter = value;
  e.owner = actor;
  e.target = object;
  e.kind = kind;
  CopyText(e.sightName, sizeof e.sightName, label);
  CopyText(e.secondName, sizeof e.secondName, name);
  e.detail[0] = '\0';
  e.node = nullptr;
  e.radius = 0.0f;
  e.position = position != nullptr ? *position : Vec4{};
  return &e;
}

}  // namespace

void GameMain::SetObjectActionPrompt(int32_t value, const Vec4* position, const char* name, const char* label,
                                     CCharMgr* object, CCharMgr* actor) {
  Register(*this, value, position, name, label, object, actor, 0, false);
}

void GameMain::SetAreaActionPrompt(int32_t value, const Vec4* position, const char* name, const char* label,
                                   CCharMgr* object, CCharMgr* actor) {
  Register(*this, value, position, name, label, object, actor, 1, false);
}

void GameMain::SetActionPrompt(int32_t value, const Vec4* position, const char* name, const char* label,
                               CCharMgr* object, const char* text, ModelNode* node, int32_t subkind, float extra,
                               CCharMgr* actor) {
  ActionPrompt* e = Register(*this, value, position, name, label, object, actor, 2 + subkind, true);
  if (e == nullptr) return;
  CopyText(e->detail, sizeof e->detail, text);
  e->node = node;
  e->radius = extra;
}
