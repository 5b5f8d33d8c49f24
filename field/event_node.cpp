/*
 * Makes trigger volumes from type codes, ties event boxes to nodes of the map model and connects
 * characters to script routines. Bind looks up a node and a box by name in the current scene and
 * stores raw pointers to them, which Update reads on later ticks. Both must therefore outlive the
 * binding, or Bind has to run again. BindObjectScript splits the character's text and fills its
 * script handle once the routine is found.
 */
#include "field/event_node.h"

#include <cstring>

#include "actor/char_mgr.h"
#include "field/event_box.h"
#include "field/event_chr.h"
#include "field/group_obj.h"
#include "field/motion_scr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "script/script_file.h"
#include "script/script_release.h"

CEventChrMgr* CreateEventChr(uint32_t typeCode) {
  switch (typeCode) {
    case kEventBoxCode: return new CEventBox();
    case kEventCircleCode: return new CEventCircle();
    case kEventItemBoxCode: return new CEventItemBox();
    case kEventBox2Code: return new CEventBox2();
    case kEventPACircleCode: return new CEventPACircle();
    case kEventEnemyBoxCode: return new CEventEnemyBox();
    default: return new CEventChrMgr();
  }
}

ModelNode* FindMapModelNode(const char* name) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr || name == nullptr) return nullptr;
  for (ModelNode* model : scene->mapRecord.models) {
    if (model == nullptr) continue;
    if (ModelNode* found = FindModelNode(model, name, 0); found != nullptr) return found;
  }
  return nullptr;
}

namespace {

void Follow(const ModelNode& node, EventBoxRecord& box) {
  const float* t = node.m_world.GetTranslationPtr();
  box.centre[0] = t[0];
  box.centre[1] = t[1];
  box.centre[2] = t[2];
}

}  // namespace

int32_t CEvNode::Bind(const char* nodeName, const char* boxName) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) {
    node = nullptr;
    box = nullptr;
    return 0;
  }
  node = FindMapModelNode(nodeName);
  box = boxName != nullptr ? scene->evBox.FindByName(boxName) : nullptr;
  // One missing partner still leaves the other pointer set, so Update tests both before it copies.
  if (node == nullptr || box == nullptr) return 0;
  Follow(*node, *box);
  return 1;
}

int CEvNode::Update(int32_t, int32_t, int32_t) {
  if (node != nullptr && box != nullptr) Follow(*node, *box);
  return 0;
}

int32_t BindObjectScript(CCharMgr* character) {
  if (character == nullptr) return -1;
  const char* text = character->scriptFunc;
  // The length is bounded by the field because the text may fill it without a terminator.
  const size_t length = strnlen(text, sizeof character->scriptFunc);
  const char* colon = static_cast<const char*>(std::memchr(text, ':', length));
  if (colon == nullptr) return -1;
  // For "lift:start" the length is 10 and the colon sits at 4, so 4 bytes go to the file name and
  // 10 - 4 - 1 = 5 to the function name. Dropping the colon leaves a zero at the end of both
  // buffers even for a full field.
  char file[sizeof character->scriptFunc] = {};
  std::memcpy(file, text, static_cast<size_t>(colon - text));
  char function[sizeof character->scriptFunc] = {};
  std::memcpy(function, colon + 1, length - static_cast<size_t>(colon - text) - 1);

  ScriptHandle& bound = character->script;
  bound.scriptId = LoadScript(file);
  // A file that cannot be had binds nothing.
  if (bound.scriptId < 0) return 0;
  const int32_t index = FindScriptFunc(bound.scriptId, function);
  ScriptFunc* copy = index >= 0 ? getfunc(bound.scriptId, index) : nullptr;
  if (copy == nullptr) {
    // The release needs the id, so it comes before the -1 that marks the handle as unbound.
    ReleaseScript(bound.scriptId, -1);
    bound.scriptId = -1;
    return 0;
  }
  bound.entryId = index;
  bound.func = copy;
  bound.body = copy->body;
  bound.context = FreshStatementContext();
  return 1;
}

void* GroupObjPoolAdd(uint32_t size) { return GroupObjPool.Add(size, "GroupObj"); }

void MotionScrPoolRemove(void* element) { MotionScrPool.Remove(element); }
