// Map and object commands: the map change, script-loaded textures, map-model
// nodes, doors, levers and floor switches, minimap markers, the portal,
// event attacks and event damage, the weapon-kill record and harvesting.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_mgr.h"
#include "core/file/paths.h"
#include "core/file/read_request.h"
#include "core/file/safe_file.h"
#include "core/sys/str_format.h"
#include "field/field_objects.h"
#include "field/group_obj.h"
#include "field/map_explore.h"
#include "graphics/texture/tex_mgr.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"
#include "platform/crt.h"
#include "game/saves/save_snapshot.h"
#include "core/table/text_db.h"
#include "actor/object_factory.h"
#include "actor/actor_services.h"
#include "script/commands/command_installers.h"
#include "script/commands/map_commands.h"
#include "script/event_words.h"
#include "game/maps/engine_message.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/play_services.h"
#include "game/scene/update_passes.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "ui/arg_marker.h"
#include "ui/head_popup.h"

namespace {

// Script commands for the map and its objects: each handler reads its script arguments, finds its
// target anew on each call and acts on it through the scene, the game or the texture manager. The
// handlers keep no state of their own between calls, so what passes from one to another lives in
// those objects, as when an asynchronous texture load leaves a named read request for the wait
// command to find. They end through CommandDone even when there was nothing to act on, except that
// the texture wait can hold the script at its own command. The two harvest commands share the
// nearest-character search, the item popup and the sound. InstallMapCommands at the end ties the
// handlers to their event words.
constexpr uint32_t kAttrHiddenNode = 0x20;
constexpr uint32_t kFieldObjectKind = 0x8;
constexpr uint32_t kMonsterKind = 0x4;
constexpr int32_t kFumiSwitchCode = 268;
constexpr int32_t kGatherPointCode = 264;
constexpr int32_t kFumiDone = 3;
// Compared with a squared distance, so the reach is about 316 units: 300 units gives 90000 and is
// accepted, 320 gives 102400 and is not.
constexpr float kNearestLimit = 99999.0f;
// Written to a monster's harvestTimer after a harvest. The search takes only monsters whose timer
// is exactly 0, so this value keeps the body out of it.
constexpr float kHarvested = 9999.0f;
constexpr int32_t kHarvestSound = 10;
constexpr int32_t kPortalSound = 16;
constexpr int32_t kPortalAsk = 555;
constexpr int32_t kPortalStored = 556;
constexpr float kPortalRaise = 0.1f;
constexpr int32_t kHarvestPopupKind = 4;
constexpr int32_t kHarvestPopupFrames = 15;
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kTextureRequest = 1;

GameMain* Scene() { return GetGameMain(); }

// Every node of the current map's model that answers to the name.
template <class Visit>
void ForEachMapNode(const char* name, Visit&& visit) {
  GameMain* scene = Scene();
  // Only the first model of the map record is searched; without a scene or a model the visitor is
  // not called.
  ModelNode* model = scene != nullptr ? scene->mapRecord.models[0] : nullptr;
  if (model == nullptr) return;
  // The skip count selects the match: 0 asks for the first node of the name, 1 for the second,
  // until none is left. The search is made afresh for each match, so a visitor must not rename or
  // relink nodes, or matches could be missed or visited twice.
  for (int skip = 0;; ++skip) {
    ModelNode* node = FindModelNode(model, name, skip);
    if (node == nullptr) return;
    visit(node);
  }
}

// Every active field object of the name and type code.
template <class T, class Visit>
void ForEachFieldObject(const char* name, int32_t typeCode, Visit&& visit) {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* c = AsCharMgr(GetArrangeObject(i));
    if (c == nullptr || (c->kind & kFieldObjectKind) == 0 || c->typeCode != typeCode) continue;
    if (std::strcmp(c->name, name) != 0) continue;
    // The type code and the class must both agree, so the visitor gets a T without checking again.
    // The loop goes on after a match: objects that share a name are all visited.
    if (T* object = dynamic_cast<T*>(c)) visit(*object);
  }
}

// The file's base name as the texture manager names it.
void BaseName(const char* path, char (&out)[16]) {
  // Leaves a valid empty string should no name be written, which lets callers test the first
  // character.
  out[0] = '\0';
  GetBaseName(out, path);
}

CTexMgr_Y* Textures() {
  CGame* game = GetGame();
  return game != nullptr ? game->texMgr : nullptr;
}

const uint8_t* LoadArgHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  CGame* game = GetGame();
  // The path comes from a script: one that leaves the data folder or does
  // not fit queues nothing.
  const size_t length = strnlen(args[0].text, save_image::kMapPathBytes);
  // A length equal to the limit means no terminator was found within it, so such text is refused
  // along with an empty result from MakeDataPath.
  if (game != nullptr && game->global != nullptr && length < save_image::kMapPathBytes &&
      GetPathRing().MakeDataPath(args[0].text)[0] != '\0') {
    // The map change is queued rather than made here, so the path is copied to memory that does
    // not depend on the script's argument text. If the allocation fails, nothing is queued.
    if (auto* block = static_cast<char*>(game->global->AtodeTempAlloc(save_image::kMapPathBytes, 1))) {
      std::memset(block, 0, save_image::kMapPathBytes);
      // Copies without the terminator. The length is below the block size and the block was
      // zeroed, so at least one 0 byte follows the text.
      std::memcpy(block, args[0].text, length);
      game->global->AtodePush(kMsgLoadMap, reinterpret_cast<uintptr_t>(block), kAtodeDrainCues);
    }
  }
  return CommandDone(next, advance, context, 0);
}

void LoadTexture(const char* file) {
  CTexMgr_Y* textures = Textures();
  const char* path = GetPathRing().MakeDataPath(file);
  // An empty path means that MakeDataPath refused the name, and nothing is loaded.
  if (textures != nullptr && path[0] != '\0') textures->LoadFile(path, 0, 0);
}

const uint8_t* LoadTexHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  LoadTexture(args[0].text);
  return CommandDone(next, advance, context);
}

const uint8_t* LoadTexAsyncHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  char base[16];
  BaseName(args[0].text, base);
  CTexMgr_Y* textures = Textures();
  const char* path = GetPathRing().MakeDataPath(args[0].text);
  // A texture already registered under the base name is loaded again directly, through the same
  // route as the plain load command; only an unknown one becomes a read request.
  if (textures != nullptr && textures->FindByName(base) >= 0) {
    LoadTexture(args[0].text);
  } else if (CAsyncMgr* requests = GetAsyncMgr(); requests != nullptr && path[0] != '\0') {
    if (ReadRequest* request = requests->Add()) {
      // The request carries the base name because the wait command compares it with the base name
      // of its own argument. Both commands must therefore build the name in the same way.
      StrFormat(request->name, sizeof request->name, "%s", base);
      // The buffer is sized from the file before the read starts, and the read is started only
      // when the buffer was obtained.
      if (request->Alloc(GetFileSize(path)) != nullptr) request->Start(path, kTextureRequest);
    }
  }
  return CommandDone(next, advance, context);
}

const uint8_t* LoadTexWaitHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase*) {
  char base[16];
  BaseName(args[0].text, base);
  CTexMgr_Y* textures = Textures();
  // Registration is tested before the request list, so a texture that is already there ends the
  // wait even if a request of that name is still listed.
  if (textures != nullptr && textures->FindByName(base) >= 0) return CommandDone(next, advance, context);
  const CAsyncMgr* requests = GetAsyncMgr();
  for (uint32_t i = 0; requests != nullptr && i < requests->count; ++i) {
    const ReadRequest* request = requests->items[i];
    // A listed request of the name means the load is still under way: the handler zeroes the
    // advance and returns without CommandDone, so the script stays at this command and tests again
    // later.
    if (request != nullptr && strncmp(request->name, base, sizeof request->name) == 0) {
      *advance = 0;
      return next;
    }
  }
  // Neither registered nor requested: the wait ends, so a script that names a texture nobody asked
  // for is not held up.
  return CommandDone(next, advance, context);
}

const uint8_t* ReleaseTexHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  char base[16];
  BaseName(args[0].text, base);
  CGame* game = GetGame();
  // The texture index is handed to the global object instead of being released here. An empty base
  // name is kept away from the lookup.
  if (game != nullptr && game->global != nullptr && game->texMgr != nullptr && base[0] != '\0')
    game->global->AtodeReleaseTexture(game->texMgr->FindByName(base));
  return CommandDone(next, advance, context);
}

const uint8_t* ClearDebrisHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg*, CArrangeBase*) {
  if (Scene() != nullptr) ClearDebris();
  return CommandDone(next, advance, context);
}

const uint8_t* MapHideHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  // The argument says whether the node is shown, in spite of the command's name: 0 sets the hidden
  // bit and any other value clears it.
  const bool shown = GetArgInt(args[1].value) != 0;
  ForEachMapNode(args[0].text, [&](ModelNode* node) {
    if (shown) {
      ClearModelAttrFlags(node, kAttrHiddenNode);
    } else {
      SetModelAttrFlags(node, kAttrHiddenNode);
    }
  });
  return CommandDone(next, advance, context);
}

const uint8_t* MapDelPropHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  // The script passes the raw attribute bits. A mask of 0x20 here has the same effect as the hide
  // command with a nonzero value.
  const auto mask = static_cast<uint32_t>(GetArgInt(args[1].value));
  ForEachMapNode(args[0].text, [&](ModelNode* node) { ClearModelAttrFlags(node, mask); });
  return CommandDone(next, advance, context);
}

const uint8_t* MapSetPropHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  // The counterpart of the clearing command: with 0x20 it hides the nodes, as the hide command
  // does with 0.
  const auto mask = static_cast<uint32_t>(GetArgInt(args[1].value));
  ForEachMapNode(args[0].text, [&](ModelNode* node) { SetModelAttrFlags(node, mask); });
  return CommandDone(next, advance, context);
}

// The node's movement word: while it is not 0 the map's sphere contact
// test leaves the node out.
const uint8_t* MapNodeEventHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  const auto value = static_cast<uint32_t>(GetArgInt(args[1].value));
  ForEachMapNode(args[0].text, [&](ModelNode* node) { node->m_pass = value; });
  return CommandDone(next, advance, context);
}

const uint8_t* MapColorHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = Scene()) {
    // Each channel keeps only its low byte, so 256 becomes 0 and -1 becomes 255.
    const auto byte = [&](int32_t k) { return static_cast<uint32_t>(GetArgInt(args[k].value)) & 0xFFu; };
    // The top byte is fixed at full. Arguments 255, 128, 0 give 0xFFFF8000.
    scene->modelColour = 0xFF000000u | byte(0) << 16 | byte(1) << 8 | byte(2);
  }
  return CommandDone(next, advance, context);
}

const uint8_t* MapAnimeHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  GameMain* scene = Scene();
  const float time = scene != nullptr ? scene->mapAnimTime : 0.0f;
  ForEachMapNode(args[0].text, [&](ModelNode* node) {
    // A node already playing the clip is left alone, so a script can repeat the command without
    // starting the motion over. The start time is the map's animation time rounded to a whole
    // number.
    if (!NodePlaysMotion(node, args[1].text, time)) PlayModelMotion(node, args[1].text, RoundToInt(time), 0);
  });
  return CommandDone(next, advance, context);
}

const uint8_t* MapAnimeIndexHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  GameMain* scene = Scene();
  const float time = scene != nullptr ? scene->mapAnimTime : 0.0f;
  const int32_t position = GetArgInt(args[2].value);
  ForEachMapNode(args[0].text, [&](ModelNode* node) {
    // Asks what is queued at the requested position, not what is playing now, so repeating the
    // command does not queue the same clip there twice.
    if (!NodeQueuesMotion(node, args[1].text, position))
      PlayModelMotion(node, args[1].text, RoundToInt(time), position);
  });
  return CommandDone(next, advance, context);
}

const uint8_t* MapAnimeLastHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  GameMain* scene = Scene();
  const float time = scene != nullptr ? scene->mapAnimTime : 0.0f;
  ForEachMapNode(args[0].text, [&](ModelNode* node) {
    if (!NodeQueuesMotion(node, args[1].text, 0)) PlayModelMotion(node, args[1].text, RoundToInt(time), -1);
  });
  return CommandDone(next, advance, context);
}

const uint8_t* SetLeverStateHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  const int32_t on = GetArgInt(args[1].value);
  // Applies to all levers of the name, so one command can switch a group of them.
  ForEachFieldObject<CLever>(args[0].text, kLeverCode, [&](CLever& lever) { lever.SetState(on); });
  return CommandDone(next, advance, context);
}

const uint8_t* SetLeverNotChangeHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                        StatementContext* context, ScriptArg* args, CArrangeBase*) {
  const int32_t value = GetArgInt(args[1].value);
  ForEachFieldObject<CLever>(args[0].text, kLeverCode, [&](CLever& lever) { lever.SetNotChange(value); });
  return CommandDone(next, advance, context);
}

// The door of the name, found without an owner for "this"; null for
// anything else.
CObjDoor* FindDoor(const char* name) {
  GameMain* scene = Scene();
  CCharMgr* c = scene != nullptr ? scene->FindCharByName(name, nullptr) : nullptr;
  // Judges only the one character that the name search returned. If that is not a door, the result
  // is null and no door of the same name further on is looked for.
  return c != nullptr && c->IsDoor() != 0 ? dynamic_cast<CObjDoor*>(c) : nullptr;
}

const uint8_t* DoorOpenHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  if (CObjDoor* door = FindDoor(args[0].text)) {
    // The old lock is cleared before the door is moved and the script's value is stored after it,
    // so neither can influence the call between. The third argument is thus the lock the door is
    // left with, narrowed to 16 bits.
    door->lock = 0;
    // The second argument chooses the call: nonzero uses Open, 0 uses TryOpen.
    if (GetArgInt(args[1].value) != 0) {
      door->Open(1);
    } else {
      door->TryOpen(1);
    }
    door->lock = static_cast<int16_t>(GetArgInt(args[2].value));
  }
  return CommandDone(next, advance, context);
}

const uint8_t* DoorCloseHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  if (CObjDoor* door = FindDoor(args[0].text)) {
    // Same order as for opening: unlock, move, then store the lock the script wants.
    door->lock = 0;
    // A nonzero second argument sets the closed state through SetClosed, 0 goes through Close.
    if (GetArgInt(args[1].value) != 0) {
      door->SetClosed(1);
    } else {
      door->Close(1);
    }
    door->lock = static_cast<int16_t>(GetArgInt(args[2].value));
  }
  return CommandDone(next, advance, context);
}

const uint8_t* SetFumiSwitchHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  GameMain* scene = Scene();
  CCharMgr* c = scene != nullptr ? scene->FindCharByName(args[0].text, nullptr) : nullptr;
  // The cast gives null for a missing character as well as for one of another class, so a single
  // test covers both; the type code must also match.
  if (auto* plate = dynamic_cast<CObjFSwitch*>(c); plate != nullptr && plate->typeCode == kFumiSwitchCode) {
    // State and animation are changed together here, since the switch is put into this state by
    // the script and not by its own update.
    plate->state = kFumiDone;
    plate->ChangeAnimationByName("ANI_STOP2", -1, 1);
  }
  return CommandDone(next, advance, context);
}

const uint8_t* SetMapMarkerHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  int32_t px = 0, py = 0;
  GameMain* scene = Scene();
  const auto a = [&](int32_t k) { return GetArgInt(args[k].value); };
  // The script gives whole world coordinates. The marker is added only when the conversion reports
  // success, at the map position it produced.
  if (scene != nullptr && WorldToMapPos(static_cast<float>(a(3)), static_cast<float>(a(4)), &px, &py, 1) != 0)
    scene->AddMapMarker(a(0), static_cast<uint32_t>(a(1)), a(2), px, py, static_cast<float>(a(5)),
                        static_cast<float>(a(6)), static_cast<uint32_t>(a(7)), 1);
  return CommandDone(next, advance, context);
}

const uint8_t* DelMapMarkerHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  int32_t px = 0, py = 0;
  const auto a = [&](int32_t k) { return GetArgInt(args[k].value); };
  // Converts with the same function and arguments as the add command, because removal is given a
  // map position. A script must repeat the world coordinates it used when it added the marker.
  WorldToMapPos(static_cast<float>(a(3)), static_cast<float>(a(4)), &px, &py, 1);
  RemoveMinimapMarker(Scene(), a(0), static_cast<uint32_t>(a(1)), a(2), px, py);
  return CommandDone(next, advance, context);
}

const uint8_t* DeleteArgMarkerHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                      ScriptArg* args, CArrangeBase*) {
  ArgMarkerDelete(GetArgInt(args[0].value));
  return CommandDone(next, advance, context);
}

const uint8_t* SetPortalHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  GameMain* scene = Scene();
  CGame* game = GetGame();
  if (scene == nullptr || game == nullptr) return CommandDone(next, advance, context);
  GameMain::PortalRecord& portal = scene->portal;
  // The question is asked only when the first argument is 0 and a portal is already recorded,
  // which a non-empty map name shows. An answer of 0 leaves the old record as it is; a nonzero
  // first argument overwrites without asking.
  if (GetArgInt(args[0].value) == 0 && portal.mapName[0] != '\0' &&
      scene->ShowSystemDialog(GetText(kPortalAsk), nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0) == 0) {
    scene->ShowSystemDialog(GetText(kPortalStored), nullptr, nullptr, 0, 0, 0, 1, 0, 0, 0, 0, 0);
    return CommandDone(next, advance, context);
  }
  // The whole record is reset first, so nothing of the previous portal survives in a field that is
  // not filled below, such as the position when there is no controlled character.
  portal = GameMain::PortalRecord{};
  StrFormat(portal.mapName, sizeof portal.mapName, "%s", scene->mapRecord.name);
  StrFormat(portal.placeName, sizeof portal.placeName, "%s", scene->placeName);
  if (CCharMgr* leader = game->ControlledCharacter) {
    portal.position = *leader->GetPos();
    // Stores the point slightly above the character's own height; only the copy in the record is
    // raised, the character stays where it is.
    portal.position.z += kPortalRaise;
  }
  portal.worldPos[0] = scene->worldMapPos[0];
  portal.worldPos[1] = scene->worldMapPos[1];
  game->soundTable.PlaySEOrVoice(kPortalSound, 100, 0, 0, 0, 1);
  scene->ShowSystemDialog(GetText(kPortalStored), nullptr, nullptr, 0, 0, 0, 1, 0, 0, 0, 0, 0);
  return CommandDone(next, advance, context);
}

const uint8_t* EventAttackHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = Scene()) {
    const auto a = [&](int32_t k) { return GetArgInt(args[k].value); };
    // The script's first two values are passed in swapped order: its second comes first in the
    // call. The others keep their order.
    SetEventAttack(*scene, a(1), a(0), static_cast<uint32_t>(a(2)), a(3), a(4));
  }
  return CommandDone(next, advance, context);
}

const uint8_t* EventDamageHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase* owner) {
  GameMain* scene = Scene();
  CGame* game = GetGame();
  // The owner goes into the search too, so the name can refer to the character that runs the
  // script.
  CCharMgr* c = scene != nullptr ? scene->FindCharByName(args[0].text, AsCharMgr(owner)) : nullptr;
  if (c != nullptr && game != nullptr) {
    const Vec4 from = *c->GetPos();
    // Both points of the hit are the target's own position, so they give no direction between
    // them.
    const Vec4 at = from;
    // Remembers whether the event bit was set and clears it, so that the damage is applied as it
    // would be outside an event.
    const uint32_t before = game->EventStateBits & kStateEvent;
    game->EventStateBits &= ~kStateEvent;
    c->ApplyDamage(from, at, GetArgFloat(args[1].value), -1, 0);
    // Puts back only the event bit. Changes that the damage made to other state bits are kept, and
    // an event bit set meanwhile is dropped if it was clear before.
    game->EventStateBits = (game->EventStateBits & ~kStateEvent) | before;
  }
  return CommandDone(next, advance, context);
}

// Cuts the group-object instances within the radius of the point; the
// power word asks for the cut effects and sounds.
const uint8_t* DestroyObjHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  const Vec4 at = Vec4::Vec4XYZ(GetArgFloat(args[0].value), GetArgFloat(args[1].value), GetArgFloat(args[2].value));
  GroupObjDamage(&at, GetArgFloat(args[3].value), GetArgInt(args[4].value), 0, 0);
  return CommandDone(next, advance, context);
}

const uint8_t* SetWeaponKillScriptHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                          StatementContext* context, ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = Scene())
    scene->SetKillTrigger(GetArgInt(args[0].value), GetArgInt(args[1].value), GetArgInt(args[2].value),
                          args[3].text);
  return CommandDone(next, advance, context);
}

// The nearest candidate by squared horizontal distance below 99999; ties
// keep the first in the object array.
template <class Accept>
CCharMgr* Nearest(const CCharMgr* from, Accept&& accept) {
  CCharMgr* best = nullptr;
  float bestDistance = kNearestLimit;
  // The cast is needed only because GetPos is not a const method; the position is copied and the
  // character is not changed.
  const Vec4 at = *const_cast<CCharMgr*>(from)->GetPos();
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* c = AsCharMgr(GetArrangeObject(i));
    // The starting character is not excluded here, so the accept test must reject it where it
    // could match itself at distance 0.
    if (c == nullptr || !c->IsActive() || !accept(*c)) continue;
    const Vec4 p = *c->GetPos();
    // Height is ignored, so a candidate far above or below counts as near. Squares order the
    // candidates just as true distances would, without a root.
    const float d = (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y);
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  return best;
}

// The popup over the controlled character, when the item has a record.
void ShowItemPopup(GameMain& scene, int32_t item, int32_t rare) {
  const ItemRecord* record = scene.GetItemRecord(item);
  if (record == nullptr || scene.game == nullptr) return;
  char text[96];
  // The text puts the icon number between # and I, followed by the name: icon 12 and the name Herb
  // give #12IHerb. A record without a name shows the icon part alone.
  StrFormat(text, sizeof text, "#%dI%s", static_cast<int32_t>(record->iconNo), record->name != nullptr ? record->name : "");
  // A non-null second line marks the item rare.
  HeadPopupShow(kHarvestPopupKind, scene.game->ControlledCharacter, text, rare != 0 ? "1" : nullptr, nullptr,
                kHarvestPopupFrames);
}

void PlayHarvestSound(CGame& game, CCharMgr& at) {
  const Vec4 p = *at.GetPos();
  const float position[3] = {p.x, p.y, p.z};
  game.soundTable.PlaySEOrVoiceAt(kHarvestSound, position, 100, 0, 0, 1, 1.0f, 0);
}

const uint8_t* HagitoriHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg*, CArrangeBase* owner) {
  GameMain* scene = Scene();
  CGame* game = GetGame();
  CCharMgr* harvester = AsCharMgr(owner);
  // A script without a character as owner harvests for the leader.
  if (harvester == nullptr) harvester = GetLeaderChar();
  if (scene == nullptr || game == nullptr || harvester == nullptr) return CommandDone(next, advance, context);
  // Accepts monsters with less than 1 hit point whose timer is still 0, which leaves out living
  // ones and bodies already harvested.
  CCharMgr* monster = Nearest(harvester, [](CCharMgr& c) {
    return (c.kind & kMonsterKind) != 0 && c.status.hp < 1.0f && c.harvestTimer == 0.0f;
  });
  // Only the nearest body is considered. If it has no harvest left, the command ends without
  // trying one farther away.
  if (monster == nullptr || monster->harvestCount <= 0) return CommandDone(next, advance, context);

  const Vec4 from = *harvester->GetPos();
  const Vec4 to = *monster->GetPos();
  // The arctangent takes x before y, so the angle is measured from the y axis. Half a turn is
  // added to get the matching draw yaw: a monster straight along +y needs a yaw of pi. Subtracting
  // the present yaw leaves the turn still to make.
  float d = std::atan2(to.x - from.x, to.y - from.y) + kPi - harvester->motion.drawYaw;
  // Brings the turn to the shorter way round: a raw 4.5 becomes about -1.78. The next line maps
  // exactly minus half a turn to plus half a turn, so the result lies above -pi and up to pi.
  d = std::remainder(d, 2.0f * kPi);
  if (d <= -kPi) d += 2.0f * kPi;
  // One harvest turns the character by ten times its turn speed at most, at once. With a turn
  // speed of 0.05 the limit is 0.5, so a needed -1.78 becomes -0.5 and the character does not
  // fully face the body.
  const float limit = harvester->motion.turnSpeed * 10.0f;
  if (std::fabs(d) > limit) d = std::copysign(limit, d);
  harvester->motion.drawYaw += d;
  harvester->ChangeAnimationByName("ANI_HAGIHAGI", -1, 1);

  // Stays -1 when both rolls miss, which means no item.
  int32_t item = -1;
  int32_t rare = 0;
  // Chances are in thousandths and the normal roll is made only after the rare one has missed.
  // With 50 and 300 that is about 5% for the rare item, 28.5% for the normal one and 66.5% for
  // nothing.
  if (crt::rand() % 1000 < monster->rareHarvestChance) {
    item = monster->rareHarvestItem;
    rare = 1;
  } else if (crt::rand() % 1000 < monster->harvestChance) {
    item = monster->harvestItem;
  }
  if (item >= 0) {
    scene->GainItem(item);
    // The item is given first; popup and sound follow only when it has a record.
    if (scene->GetItemRecord(item) != nullptr) {
      ShowItemPopup(*scene, item, rare);
      PlayHarvestSound(*game, *monster);
    }
  }
  // The body is used up whether or not an item came out. The timer matters as well as the count:
  // it takes the body out of the search, so the next harvest can reach another one nearby instead
  // of stopping at this one.
  monster->harvestCount = 0;
  monster->harvestTimer = kHarvested;
  return CommandDone(next, advance, context);
}

const uint8_t* Hagitori2Handler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg*, CArrangeBase* owner) {
  GameMain* scene = Scene();
  CGame* game = GetGame();
  CCharMgr* harvester = AsCharMgr(owner);
  // The fallback here is the controlled character, while the monster harvest falls back to the
  // leader.
  if (harvester == nullptr && game != nullptr) harvester = game->ControlledCharacter;
  if (scene == nullptr || game == nullptr || harvester == nullptr) return CommandDone(next, advance, context);
  // The search goes by kind, hit points and type code; the cast follows on its result and also
  // passes a null through.
  auto* point = dynamic_cast<CHagitoriObj_BreakVer*>(Nearest(harvester, [](CCharMgr& c) {
    return (c.kind & kFieldObjectKind) != 0 && c.status.hp >= 1.0f && c.typeCode == kGatherPointCode;
  }));
  if (point == nullptr) return CommandDone(next, advance, context);

  // The point's own percentage is combined with what the harvester contributes to finding rare
  // items.
  const int32_t chance = GatherRareChance(point->rarePercent, GathererRareFind(*scene, harvester));
  // Unlike the monster harvest, a single roll in hundredths decides between two items, so there is
  // no empty result. It is made before the count is looked at, so an exhausted point still draws a
  // random number.
  const bool rare = crt::rand() % 100 < chance;
  const int32_t item = rare ? point->rareItem : point->normalItem;

  // A flag number of 0 or more means the remaining count is kept in the low byte of that flag; a
  // negative one means the object holds it itself.
  const bool flagged = point->countFlag >= 0;
  const uint32_t word = flagged ? scene->GetFlag(static_cast<uint32_t>(point->countFlag)) : 0;
  const int32_t count = flagged ? static_cast<int32_t>(word & 0xFFu) : point->remaining;
  // An exhausted point gives nothing, with no popup and no sound.
  if (count == 0) return CommandDone(next, advance, context);
  if (flagged) {
    // Only the low byte goes down and the rest of the flag word is written back unchanged: 0x1203
    // holds 3 harvests and becomes 0x1202. The count is not 0 here, so the subtraction does not
    // borrow from the upper bits.
    SetFlag(point->countFlag, (word & ~0xFFu) | (static_cast<uint32_t>(count - 1) & 0xFFu));
  } else {
    point->remaining = static_cast<int8_t>(count - 1);
  }
  // The popup shows itself only for an item with a record, while the item and the sound follow in
  // either case.
  ShowItemPopup(*scene, item, rare ? 1 : 0);
  scene->GainItem(item);
  PlayHarvestSound(*game, *point);
  return CommandDone(next, advance, context);
}

}  // namespace

bool NodePlaysMotion(const ModelNode* node, const char* name, float time) {
  // The node's own clock when it has one, else the map's.
  const float at = node->m_timesrc != nullptr ? *node->m_timesrc : time;
  // A node can have two motion controllers. The first one with a named clip at this time decides
  // the answer; the second is consulted only when the first is missing or yields no name.
  for (int k = 0; k < 2; ++k) {
    const uint8_t* controller = NodeMotionController(node, k);
    int clip = -1;
    if (controller == nullptr) continue;
    // Only the clip number is wanted, so no place is given for the other result. The number starts
    // at -1, which means no clip.
    MapMotionTime(controller, at, nullptr, &clip, false);
    const char* playing = clip >= 0 ? MotionClipName(controller, clip) : nullptr;
    // Compares at most the clip name's fixed length, so names that differ only beyond it count as
    // the same.
    if (playing != nullptr) return std::strncmp(playing, name, kMotionClipNameBytes) == 0;
  }
  // No controller plays a named clip, so the caller goes on to start the motion.
  return false;
}

bool NodeQueuesMotion(const ModelNode* node, const char* name, int32_t position) {
  for (int k = 0; k < 2; ++k) {
    const uint8_t* controller = NodeMotionController(node, k);
    if (controller == nullptr) continue;
    const int clip = QueuedClipAt(controller, position);
    const char* queued = clip >= 0 ? MotionClipName(controller, clip) : nullptr;
    // Here all controllers present must hold the clip at the position; one that holds another clip
    // or none makes the answer false, and the caller queues the motion.
    if (queued == nullptr || std::strncmp(queued, name, kMotionClipNameBytes) != 0) return false;
  }
  // A node without controllers also ends here, so the queueing commands leave it alone, while
  // NodePlaysMotion answers false for such a node.
  return true;
}

// The handlers are local to this source, so this table is the only way to reach them: a new
// command needs its line here as well as its handler. Each entry gives one event word, though the
// braces allow a list.
void InstallMapCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &LoadArgHandler, {kEvLoadArg});
  InstallHandler(table, &LoadTexHandler, {kEvLoadTex});
  InstallHandler(table, &LoadTexAsyncHandler, {kEvLoadTexAsync});
  InstallHandler(table, &LoadTexWaitHandler, {kEvLoadTexWait});
  InstallHandler(table, &ReleaseTexHandler, {kEvReleaseTex});
  InstallHandler(table, &ClearDebrisHandler, {kEvClearDebris});
  InstallHandler(table, &MapHideHandler, {kEvMapHide});
  InstallHandler(table, &MapDelPropHandler, {kEvMapDelProp});
  InstallHandler(table, &MapSetPropHandler, {kEvMapSetProp});
  InstallHandler(table, &MapNodeEventHandler, {kEvMapNodeEvent});
  InstallHandler(table, &MapColorHandler, {kEvMapColor});
  InstallHandler(table, &MapAnimeHandler, {kEvMapAnime});
  InstallHandler(table, &MapAnimeIndexHandler, {kEvMapAnimeIndex});
  InstallHandler(table, &MapAnimeLastHandler, {kEvMapAnimeLast});
  InstallHandler(table, &SetLeverStateHandler, {kEvSetLeverState});
  InstallHandler(table, &SetLeverNotChangeHandler, {kEvSetLeverNotChange});
  InstallHandler(table, &DoorOpenHandler, {kEvDoorOpen});
  InstallHandler(table, &DoorCloseHandler, {kEvDoorClose});
  InstallHandler(table, &SetFumiSwitchHandler, {kEvSetFumiSwitch});
  InstallHandler(table, &SetMapMarkerHandler, {kEvSetMapMarker});
  InstallHandler(table, &DelMapMarkerHandler, {kEvDelMapMarker});
  InstallHandler(table, &DeleteArgMarkerHandler, {kEvDeleteArgMarker});
  InstallHandler(table, &SetPortalHandler, {kEvSetPortal});
  InstallHandler(table, &EventAttackHandler, {kEvEventAttack});
  InstallHandler(table, &EventDamageHandler, {kEvEventDamage});
  InstallHandler(table, &SetWeaponKillScriptHandler, {kEvSetWeaponKillScript});
  InstallHandler(table, &HagitoriHandler, {kEvHagitori});
  InstallHandler(table, &Hagitori2Handler, {kEvHagitori2});
  // Not built yet: the prop groups' damage.
  InstallHandler(table, &DestroyObjHandler, {kEvDestroyObj});
}
