/*
 * Reads a map's arrangement list and turns its entries into characters, field objects, trigger
 * volumes, prop groups, lights, sounds and markers. SpawnArgObjects pulls the entries in one at a
 * time through ReadArgEntry, sorts them with ArgThingOf and passes each to the spawner of its
 * family. An entry is a row of numbered slots whose meaning depends on its kind, so each spawner
 * knows its own slot numbers. On a new map the objects are made; on a refresh they are looked up
 * by a running id, so both passes must meet the same entries in the same order from the same
 * starting id. What yields an arranged object ends in FinishObject, which names it and uses up
 * that id.
 */
#include "field/arg_spawn.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "actor/arrange_base.h"
#include "actor/char_atari.h"
#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "actor/map_objects.h"
#include "chardef/object_set.h"
#include "core/math/point_light.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "core/sys/text_field.h"
#include "core/table/number.h"
#include "field/arrangement.h"
#include "field/event_box.h"
#include "field/event_chr.h"
#include "field/event_node.h"
#include "field/field_objects.h"
#include "field/group_obj.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/touch_region.h"
#include "model/hit_test.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/motion_clip.h"
#include "platform/crt.h"
#include "render/model_bounds.h"
#include "sound/env_se.h"
#include "ui/arg_marker.h"
#include "ui/hour_zone.h"
#include "ui/minimap_icon.h"

// One entry is reused for the whole list, so every slot goes back to its no-value mark here.
// Without that, a short entry would show fields of the one before it.
void ArgEntry::Clear() {
  kind = 0;
  for (int32_t k = 0; k < kArgSlots; ++k) {
    f[k] = kArgNoFloat;
    i[k] = kArgNoInt;
    s[k] = nullptr;
  }
}

// An entry is a 32-bit kind, a 32-bit field count, then a 16-bit type and a payload for each
// field. The three slot arrays share one numbering: a float in field 4 lands in f[4], while i[4]
// and s[4] keep their no-value marks. A type other than the three uses up its number with no
// payload read. False means the data ran out, and the entry is then only partly filled.
bool ReadArgEntry(ArbReader& in, ArgEntry& out) {
  out.Clear();
  uint32_t n = 0;
  if (!in.U32(out.kind) || !in.U32(n)) return false;
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t type = 0;
    if (!in.U16(type)) return false;
    // Fields past the slots are read over and not kept.
    const bool kept = k < static_cast<uint32_t>(kArgSlots);
    if (type == kArgFieldFloat) {
      float v = 0.0f;
      if (!in.F32(v)) return false;
      if (kept) out.f[k] = v;
    } else if (type == kArgFieldInt) {
      uint32_t v = 0;
      if (!in.U32(v)) return false;
      if (kept) out.i[k] = static_cast<int32_t>(v);
    } else if (type == kArgFieldString) {
      uint32_t length = 0;
      // The length comes from the data, so it is checked against what is left before a pointer is
      // formed or the position moves.
      if (!in.U32(length) || !in.Has(length)) return false;
      const uint8_t* bytes = in.data + in.pos;
      in.pos += length;
      // The slot points into the reader's own bytes, so that buffer has to outlive every use of
      // the entry. A string is kept only if its last byte is the terminator, since later code
      // reads it as a C string; otherwise the slot stays null.
      if (kept && length > 0 && bytes[length - 1] == 0) out.s[k] = reinterpret_cast<const char*>(bytes);
    }
  }
  return true;
}

// The order of the low-byte tests matters, because the bits overlap. 0x11 also has the 0x10 bit
// and would come out as a treasure box if the memory point were not asked for first. A low byte
// with none of the tested bits, such as 4, is a character.
ArgThing ArgThingOf(uint32_t kind) {
  if ((kind & 0xFF) != 0) {
    if ((kind & 0x11) == 0x11) return ArgThing::kMemoryPoint;
    if ((kind & 0x80) != 0) return ArgThing::kLightObject;
    if ((kind & 0x40) != 0) return ArgThing::kWarpPoint;
    if ((kind & 0x10) != 0) return ArgThing::kTreasureBox;
    if ((kind & 0x20) != 0) return ArgThing::kDoor;
    return ArgThing::kCharacter;
  }
  // Reached only with a low byte of 0. Past this test the kinds are whole values and no longer bit
  // sets.
  if ((kind & 0x7F00) != 0) return ArgThing::kTriggerVolume;
  switch (kind) {
    case 0x100000: case 0x200000: return ArgThing::kScatteredProps;
    case 0x300000: case 0xA00000: return ArgThing::kPropGroupPart;
    case 0x400000: case 0x500000: return ArgThing::kNodeMovement;
    case 0x600000: return ArgThing::kPointLight;
    case 0x700000: return ArgThing::kEventNode;
    case 0x800000: return ArgThing::kMinimapIcon;
    case 0x900000: return ArgThing::kEnvSound;
    case 0xB00000: return ArgThing::kMarker;
    case 0xC00000: return ArgThing::kHourZone;
    default: return ArgThing::kIgnored;
  }
}

namespace {

// Stands for a label that is not there; FinishCharacter takes an event label starting with a dash
// as none.
constexpr const char* kNoLabel = "--------";
constexpr float kDegreesToRadians = 0.0174533f;
constexpr uint32_t kLightObjectBit = 0x20000000;
constexpr uint32_t kKindParty = 1;
constexpr uint32_t kKindCharacter = 2;
constexpr uint32_t kKindMonster = 4;
constexpr uint32_t kKindFieldObject = 8;
constexpr uint8_t kCreateAttributeKind = 23;
constexpr int32_t kTicksPerSecond = 30;

struct SpawnContext {
  CGame* game;
  GameMain* scene;
  bool newMap;
  // The id for the next object made or found. FinishObject moves it on, and SpawnArgObjects
  // carries it in from the scene and back.
  int32_t counter;
};

// Where a character or field object takes its fields from.
struct Layout {
  const char* madeFrom;
  int32_t pos;  // first of three float slots
  int32_t yaw;  // float slot, -1 none
  int32_t letters, model, event, script, talk;  // string slots, -1 a fixed text
  uint32_t finalKind;  // 0: the entry's own kind
};

// Gives the slot numbers for one kind of thing. A treasure box has its position in f[6] to f[8],
// its yaw in f[9], its state letters in s[10], its model in s[11] and its event in s[12]. The
// fixed final kinds all contain the field object bit 8, which FinishCharacter tests; a character
// keeps the kind of its entry.
Layout LayoutOf(ArgThing thing, const ArgEntry& e) {
  switch (thing) {
    case ArgThing::kMemoryPoint: return {"O_MEMPT", 2, -1, 6, 7, -1, -1, 8, 8};
    case ArgThing::kLightObject: return {"LIGHTOBJ", 2, -1, -1, -1, -1, -1, -1, 8};
    case ArgThing::kWarpPoint: return {"O_WARPPT", 2, 5, 6, 7, -1, -1, 8, 0x48};
    case ArgThing::kTreasureBox: return {"TBOX", 6, 9, 10, 11, 12, -1, -1, 0x18};
    case ArgThing::kDoor: return {"DOOR", 6, 9, 10, 11, 12, -1, -1, 0x28};
    default: return {e.s[2], 4, 7, 8, 9, 11, 10, 12, 0};
  }
}

// The fixed text replaces only a slot number of -1. A string the entry left out still comes back
// as null.
const char* Slot(const ArgEntry& e, int32_t slot, const char* fixed) { return slot >= 0 ? e.s[slot] : fixed; }

// The animation set the character is bound to, or null.
ObjectSet* AnimSetOf(CCharMgr* c) {
  return c->objectSetTable != nullptr ? c->objectSetTable->GetObjectSet(c->motion.objectSetIndex) : nullptr;
}

// Without an animation set, or without ANI_WAIT in it, the current animation goes on.
void StartWait(CCharMgr* c) {
  ObjectSet* set = AnimSetOf(c);
  if (set == nullptr) return;
  const int32_t index = set->FindAnimeSet("ANI_WAIT");
  if (index >= 0) c->ChangeAnimation(index, -1, 1);
}

// Levers, step switches, floor plates and gathering points keep the
// arrangement's group number; other objects have none.
void SetGroupNumber(CCharMgr* c, int32_t group) {
  if (auto* lever = dynamic_cast<CLeverD*>(c)) lever->groupNo = group;
  if (auto* step = dynamic_cast<CSwitchS*>(c)) step->groupNo = group;
  if (auto* plate = dynamic_cast<CObjFSwitch*>(c)) plate->groupNo = group;
  if (auto* point = dynamic_cast<CHagitoriObj_BreakVer*>(c)) point->groupNo = group;
}

// The entry gives the yaw in degrees. All three yaws get the same value, so the drawn and the
// target heading start out equal. A light object takes only its position and a fixed set of state
// letters from here.
void PlaceObject(CCharMgr* c, ArgThing thing, const Layout& l, const ArgEntry& e) {
  c->SetPos(e.f[l.pos], e.f[l.pos + 1], e.f[l.pos + 2]);
  if (thing != ArgThing::kLightObject) {
    c->position = *c->GetPos();
    const float yaw = l.yaw >= 0 ? e.f[l.yaw] * kDegreesToRadians : 0.0f;
    c->motion.yaw = c->motion.drawYaw = c->motion.targetYaw = yaw;
  }
  // This replaces the whole word, so bits added on top, like the one SetupObject sets on a light
  // object, have to come afterwards.
  c->motion.stateBits = SetStateLetters(thing == ArgThing::kLightObject ? "FHZGSNPCM" : e.s[l.letters]);
}

// A door has its talk event only when i[1] is 1. SetupObject calls this on a refresh as well,
// before it looks at its labels flag.
void DoorLabels(CCharMgr* c, const ArgEntry& e) {
  c->SetEventName(e.s[12]);
  c->SetScriptFunc(kNoLabel);
  c->SetTalkEventName(e.i[1] == 1 ? "DOOR" : kNoLabel);
}

// The per-thing setup with the entry's values; the labels on a new map.
void SetupObject(CCharMgr* c, ArgThing thing, const Layout& l, const ArgEntry& e, bool labels) {
  // With labels false, only memory points, warp points and treasure boxes keep their old texts:
  // light objects and characters switch the flag on, and doors write their own labels and leave
  // early.
  switch (thing) {
    case ArgThing::kMemoryPoint:
      if (auto* point = dynamic_cast<CMemoryPt*>(c)) {
        point->SetVariant(e.i[1]);
        point->SetRadius(e.f[5]);
        if (e.s[9] != nullptr) point->LoadTextures(e.s[9]);
      }
      break;
    case ArgThing::kLightObject:
      // The light object's labels come back on a refresh too.
      labels = true;
      c->motion.stateBits |= kLightObjectBit;
      break;
    case ArgThing::kWarpPoint:
      if (auto* warp = dynamic_cast<CWarpPt*>(c)) warp->SetCheckPoint(e.i[1]);
      break;
    case ArgThing::kTreasureBox:
      if (auto* box = dynamic_cast<CObjTBox*>(c)) box->Setup(e.i[1], e.i[2], e.i[3], e.i[4], e.i[5]);
      break;
    case ArgThing::kDoor:
      if (auto* door = dynamic_cast<CObjDoor*>(c)) door->Setup(e.i[1], e.i[2], e.i[3], e.i[4], e.i[5]);
      DoorLabels(c, e);
      return;
    case ArgThing::kCharacter:
      SetGroupNumber(c, e.i[3]);
      labels = true;
      break;
    default: break;
  }
  if (!labels) return;
  c->SetEventName(Slot(e, l.event, kNoLabel));
  c->SetScriptFunc(Slot(e, l.script, kNoLabel));
  // Light objects and treasure boxes have a talk slot of -1, so they must be caught here before it
  // is used as an index.
  const char* talk = thing == ArgThing::kLightObject ? "1" : thing == ArgThing::kTreasureBox ? "TBOX" : e.s[l.talk];
  c->SetTalkEventName(talk);
  // Characters reach this on a refresh too, which puts them back into their waiting animation.
  if (thing == ArgThing::kCharacter) StartWait(c);
}

// A refreshed character takes its level, attribute pairs and size class
// from its status record again.
void RefreshStatus(CCharMgr* c, const CGame* game) {
  // Has to run before FinishCharacter, which passes the level to InitCharStatus and searches the
  // attribute pairs. Without a record the status stays as it is.
  const StatusRecord* record = game != nullptr ? game->FindStatusRecord(static_cast<uint32_t>(c->typeCode)) : nullptr;
  if (record == nullptr) return;
  c->status.level = record->level;
  for (int32_t k = 0; k < 6; ++k) c->status.attrs[k] = AttributePair{record->attrKinds[k], record->attrValues[k]};
  c->status.sizeClass = record->sizeClass;
}

// The common end for new and refreshed characters and field objects. The kind passed in is the
// layout's final one where it has one, so a memory point read as 0x11 arrives here as 8.
void FinishCharacter(CCharMgr* c, uint32_t kind, SpawnContext& ctx) {
  c->CacheAnimIndices(AnimSetOf(c));
  c->kind = kind;
  if ((kind & kKindMonster) != 0) {
    CharStatus& s = c->status;
    const float scale = ctx.scene != nullptr ? ctx.scene->GetDifficultyEnemyHpScale() : 1.0f;
    // The floor keeps a small scale from leaving a monster with less than 1 HP: 50 HP at a scale
    // of 0.01 gives 1, not 0.5.
    s.maxHp = std::max(1.0f, s.maxHp * scale);
    s.hp = s.maxHp;
    // Only monsters without an event label and of size class 0 or 1 vary in size. A random draw of
    // 0.5 gives a scale of 1.0, and the night factor is added on top.
    if ((c->eventLabel[0] == '\0' || c->eventLabel[0] == '-') && s.sizeClass < 2) {
      const float night = ctx.scene != nullptr ? GetNightFactor(ctx.scene->GetDayHour()) : 0.0f;
      c->motion.modelScaleH = c->motion.modelScaleV = 0.75f + 0.5f * RandFloat() + night;
    }
  }
  if (kind != kKindParty) {
    InitCharStatus(c, c->status.level);
    for (const AttributePair& pair : c->status.attrs) {
      // The first pair of this kind decides; later ones are not looked at.
      if (pair.attr != kCreateAttributeKind) continue;
      c->createAttribute = pair.value;
      break;
    }
  }
  c->motion.tintColor = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  c->motion.tintOffset = Vec4{};
  BindObjectScript(c);
  // A refreshed character passes here again, so the old list is dropped before a new one is built.
  c->FreeAtariList();
  c->BuildAtariList(0x11);

  ModelNode* model = c->motion.model;
  int32_t attack = 0;
  // Party, monster and character have to match the kind exactly, while a field object needs only
  // its bit, so 0x18, 0x28 and 0x48 count too. The attack mask gets the one bit of the model's own
  // group; the defence mask takes in all four.
  if (kind == kKindParty) {
    if (ctx.game != nullptr) ctx.game->ControlledCharacter = c;
    attack = 1;
  } else if (kind == kKindMonster) {
    attack = 4;
  } else if (kind == kKindCharacter) {
    attack = 2;
  } else if ((kind & kKindFieldObject) != 0 && model != nullptr) {
    ClearCharAtariFlags(c, 0x10);
    SetCharAtariFlags(c, 0x11);
    attack = 8;
  }
  if (attack != 0 && model != nullptr) {
    SetModelAtkMask(model, attack, 0xFFFFFFFFu);
    SetModelDefMask(model, 0xF, 0xFFFFFFFFu);
  }
}

// On a new map the object is made, placed, given its model and set up. On a refresh it is found by
// the running id and only placed and set up again, keeping its model. Null means that no object
// came of the entry, and then no id is used up.
CArrangeBase* SpawnCharacter(ArgThing thing, const ArgEntry& e, SpawnContext& ctx) {
  const Layout l = LayoutOf(thing, e);
  CCharMgr* c = nullptr;
  if (ctx.newMap) {
    c = FindOrMakeArgObject(l.madeFrom);
    if (c == nullptr) return nullptr;
    PlaceObject(c, thing, l, e);
    c->BindModel(Slot(e, l.model, kNoLabel), 1);
    c->ApplyKindData();
    SetupObject(c, thing, l, e, true);
  } else {
    c = AsCharMgr(FindObjectByDisplayId(ctx.counter));
    if (c == nullptr) return nullptr;
    c->CacheAnimIndices(AnimSetOf(c));
    PlaceObject(c, thing, l, e);
    SetupObject(c, thing, l, e, false);
    if (thing == ArgThing::kCharacter) RefreshStatus(c, ctx.game);
  }
  FinishCharacter(c, l.finalKind != 0 ? l.finalKind : e.kind, ctx);
  return c;
}

// On a refresh the volume is only found again; its shape, parameter and talk event stay as the new
// map set them.
CArrangeBase* SpawnVolume(const ArgEntry& e, SpawnContext& ctx) {
  if (!ctx.newMap) return FindObjectByDisplayId(ctx.counter);
  CEventChrMgr* v = CreateEventChr(e.kind);
  if (v == nullptr) return nullptr;
  v->SetTypeName(e.s[1]);
  float shape[kShapeArgs] = {};
  uint32_t param = 0;
  const char* talk = nullptr;
  // Packs a run of float slots to the front of the shape: take(3, 7) copies f[3] to f[9] into
  // shape[0] to shape[6], and the rest stays 0. The longest run here is nine, so kShapeArgs must
  // not be smaller.
  const auto take = [&](int32_t first, int32_t n) {
    for (int32_t k = 0; k < n; ++k) shape[k] = e.f[first + k];
  };
  switch (e.kind) {
    case kEventBox2Code:
      take(2, 7);
      param = static_cast<uint32_t>(e.i[9]);
      talk = e.s[10];
      break;
    case kEventPACircleCode:
      take(2, 9);
      param = 1;
      talk = e.s[11];
      break;
    // Slot 2 holds the square mode here, so the shape starts one slot later than in the other
    // volumes. The parameter stays 0.
    case kEventEnemyBoxCode:
      if (auto* enemy = dynamic_cast<CEventEnemyBox*>(v)) {
        enemy->SetSquareMode(static_cast<uint32_t>(e.i[2]));
        enemy->SetTarget(e.s[10], e.f[11], e.f[12], e.f[13], e.s[14]);
      }
      take(3, 7);
      talk = "";
      break;
    default:
      take(2, 6);
      param = static_cast<uint32_t>(e.i[8]);
      talk = e.s[9];
      break;
  }
  v->SetShape(shape);
  v->SetParam(param);
  v->SetTalkEventName(talk);
  v->kind = e.kind;
  return v;
}

CArrangeBase* SpawnEventNode(const ArgEntry& e, SpawnContext& ctx) {
  if (!ctx.newMap) return FindObjectByDisplayId(ctx.counter);
  auto* node = new CEvNode();
  if (node == nullptr) return nullptr;
  node->Bind(e.s[2], e.s[3]);
  node->kind = kEvNodeKind;
  return node;
}

// The common end of an entry that made or found an object.
void FinishObject(CArrangeBase* o, const ArgEntry& e, SpawnContext& ctx) {
  // The name goes first because a missing type name falls back on it: an entry with neither ends
  // up with "noname" for both.
  CopyText(o->name, e.s[0] != nullptr ? e.s[0] : "noname");
  o->SetTypeName(e.s[1] != nullptr ? e.s[1] : o->name);
  // Each object made or found takes exactly one id. Starting from 1, the third object gets 3, and
  // a refresh finds it by that number.
  const int32_t id = ctx.counter++;
  o->arrangeId = id;
  if (CCharMgr* c = AsCharMgr(o)) c->displayId = id;
  // Only kinds with something in the low byte can be touched. Trigger volumes always have a low
  // byte of 0, so they stop here.
  if ((o->kind & 0xFF) == 0) return;
  const int32_t region = id + kTouchRegionIdBase;
  // A refreshed object has its region already: a second one of the id
  // would outlive the object, whose end removes only one.
  if (FindTouchRegion(region) == nullptr) AddTouchRegion(region);
  // The region starts without area, all four edges at -100. Its param is the object's address, so
  // it must not outlast the object.
  TouchRegionDesc desc{};
  desc.id = region;
  desc.group = -999;
  desc.x1 = desc.y1 = desc.x2 = desc.y2 = -100.0f;
  desc.gestures = 8;
  desc.param = reinterpret_cast<uintptr_t>(o);
  SetTouchRegion(region, desc);
}

// Adds one prop to a group that already exists under the entry's name; without such a group the
// entry is dropped. A full group grows by eight parts, and the search is repeated because growing
// may not yield a free one.
void SpawnPropGroupPart(const ArgEntry& e) {
  GroupObj* group = FindGroupObj(e.s[0]);
  if (group == nullptr) return;
  int32_t part = group->FindFreePart();
  if (part < 0) {
    group->GrowParts(8);
    part = group->FindFreePart();
    if (part < 0) return;
  }
  const float x = e.f[1], y = e.f[2];
  // The box reaches one instance width and depth to each side, from -5 to 10 in height: x of 100
  // with a width of 20 spans 80 to 120.
  const Vec4 lo{x - group->instanceWidth, y - group->instanceDepth, -5.0f, 1.0f};
  const Vec4 hi{x + group->instanceWidth, y + group->instanceDepth, 10.0f, 1.0f};
  const auto w = [&](int32_t k) { return static_cast<int16_t>(e.i[k]); };
  group->SetPart(part, lo, hi, 1, e.i[5], w(6), w(7), w(8), w(9), w(10), w(11), e.kind == 0xA00000 ? 1 : 0, w(4));
  group->SetInstance(part, 0, Vec4{x, y, e.f[3], 1.0f}, 0);
}

void SetNodeMovement(const ArgEntry& e) {
  ModelNode* node = FindMapModelNode(e.s[0]);
  if (node == nullptr) return;
  // Both kinds use the same slots, but 0x500000 turns the sign round: 3 is stored as -3 in the
  // unsigned word.
  const int32_t word = e.kind == 0x500000 ? -e.i[1] : e.i[1];
  node->m_pass = static_cast<uint32_t>(word);
  node->m_effectvalue = static_cast<uint32_t>(e.i[2]);
  // The clamp comes before the cast to 8 bits: 300 becomes 255 and 0 becomes 1, whereas a bare
  // cast would turn 256 into 0.
  node->m_stepinterval = static_cast<uint8_t>(std::clamp(e.i[3], 1, 255));
}

// The light takes its place from the named model node and keeps the address of that node's matrix.
// Without the node it sits at the origin with no matrix.
void SpawnPointLight(const ArgEntry& e, GameMain* scene) {
  if (scene == nullptr) return;
  ModelNode* node = FindMapModelNode(e.s[1]);
  Vec4 at{};
  if (node != nullptr) {
    const float* t = node->m_world.GetTranslationPtr();
    at = Vec4{t[0], t[1], t[2], 0.0f};
  }
  PointLightTable& lights = scene->pointLights;
  const int32_t index = lights.Add(e.s[0]);
  if (index < 0) return;
  lights.SetNode(index, node != nullptr ? &node->m_world : nullptr);
  lights.SetRadius(index, e.f[2]);
  lights.SetPos(index, at.x, at.y, at.z);
  lights.SetColor(index, Vec4{e.f[15], e.f[16], e.f[17], 1.0f});
  // The entry gives the period in seconds and all three pulses share it: 2 seconds are 60 ticks.
  const float period = e.f[19] * static_cast<float>(kTicksPerSecond);
  // A pulse keeps its low value and the range above it, not the high value: 0.5 and 2.0 are stored
  // as 0.5 and 1.5.
  const auto pulse = [&](int32_t active, int32_t low, int32_t high, int32_t fifth) {
    return LightPulse{static_cast<uint32_t>(e.i[active]), e.f[low], e.f[high] - e.f[low], period, e.f[fifth]};
  };
  lights.SetPulseA(index, pulse(5, 3, 4, 6));
  lights.SetPulseB(index, pulse(9, 7, 8, 10));
  lights.SetColorPulse(index, pulse(13, 11, 12, 14));
  const char* state = e.s[18] != nullptr ? e.s[18] : "";
  // The letters may stand in any order; each one found sets its own flag.
  const auto has = [&](const char* letter) -> uint32_t { return std::strstr(state, letter) != nullptr ? 1 : 0; };
  lights.SetState(index, has("M"), has("D"), has("E"), has("N"));
}

void SpawnEnvSound(const ArgEntry& e, CGame* game, GameMain* scene) {
  if (game == nullptr) return;
  ModelNode* node = FindMapModelNode(e.s[9]);
  // Without a scene or a box name the index is -1.
  const int32_t box = scene != nullptr && e.s[10] != nullptr ? scene->evBox.FindIndex(e.s[10]) : -1;
  const Vec4 at{e.f[6], e.f[7], e.f[8], 1.0f};
  game->envSe.AddEnvSE(e.i[0], e.i[2], e.i[1], e.i[3], e.i[4], e.f[5], &at, node, box);
}

// ---- scattered props ----

// One cell of the sampled area; the block of cells is "tmpsub".
struct PropCell {
  Vec4 lo, hi;
  // The number of samples that hit the model. The first pass fills it in, and the second gives it
  // to the group as the size of the part.
  int32_t count;
  uint8_t spare[28];
};
static_assert(sizeof(PropCell) == 64);

struct PropArea {
  ModelNode* node;
  float stepX, stepY, cellW, cellD;
  // 1 moves every second sample along y by half a step in x, 2 moves every second row along x by
  // half a step in y, and 0 leaves the grid straight.
  int32_t stagger;
};

// Cuts towards zero: 12.347 gives 12.34 and -1.239 gives -1.23.
float TruncHundredths(float v) { return std::trunc(v * 100.0f) / 100.0f; }

// Samples the cell's grid from above; calls hit(n, point) for each hit and
// answers the number of hits.
template <class Hit>
int32_t SampleCell(const PropArea& a, const PropCell& cell, Hit&& hit) {
  // Counts hits, not samples, so the numbers passed to hit run from 0 without gaps. The far edges
  // are left out: a cell of 40 with steps of 10 takes four samples each way, 16 in all.
  int32_t n = 0;
  const float x0 = cell.lo.x, y0 = cell.lo.y;
  int32_t r = 0;
  for (float x = x0; x < x0 + a.cellW; ++r) {
    int32_t c = 0;
    for (float y = y0; y < y0 + a.cellD; ++c) {
      float px = x, py = y;
      if (a.stagger == 1 && (c & 1) != 0) px += a.stepX / 2.0f;
      if (a.stagger == 2 && (r & 1) != 0) py += a.stepY / 2.0f;
      // The probe runs from 5000 down to -5000, so any part of the model beyond those heights is
      // missed.
      const Vec4 top{px, py, 5000.0f, 1.0f};
      const Vec4 bottom{px, py, -5000.0f, 1.0f};
      ModelHit found{};
      if (HitTestModelSegment(a.node, 4, &top, &bottom, &found, 0, 0) != 0) hit(n++, found.point);
      // A step too small to move the value would never end the row.
      const float next = y + a.stepY;
      if (!(next > y)) break;
      y = next;
    }
    const float next = x + a.stepX;
    if (!(next > x)) break;
    x = next;
  }
  return n;
}

// Covers the node's bounds with cells and samples each cell twice. The first pass counts the hits,
// so that the group can be built for the number of filled cells; the second places a prop at each
// hit.
void SpawnScatteredProps(const ArgEntry& e, GameMain* scene) {
  ModelNode* node = FindMapModelNode(e.s[0]);
  if (node == nullptr) return;
  const float stepX = e.f[4], stepY = e.f[5], cellW = e.f[7], cellD = e.f[8];
  // Steps or cells of 0 or below would sample without end or make no cells.
  if (!(stepX > 0.0f && stepY > 0.0f && cellW > 0.0f && cellD > 0.0f)) return;
  FlattenModelTree(node, nullptr, 0, 0, 0);
  InflateModelBounds(node);
  const Vec4 bmin = node->m_bbox[0], bmax = node->m_bbox[1];
  // Rounded up, so the last cell may reach past the model: a width of 95 with cells of 20 gives 5.
  const double nxd = std::ceil(static_cast<double>(bmax.x - bmin.x) / cellW);
  const double nyd = std::ceil(static_cast<double>(bmax.y - bmin.y) / cellD);
  // Both limits are tested in double before the casts, since a huge count would not fit the
  // integers. The negated form also refuses a NaN.
  if (!(nxd >= 1.0 && nyd >= 1.0) || nxd * nyd > static_cast<double>(kArgMaxPropCells)) return;
  const double samples = nxd * std::ceil(static_cast<double>(cellW) / stepX) * nyd *
                         std::ceil(static_cast<double>(cellD) / stepY);
  if (!(samples <= kArgMaxPropSamples)) return;
  const auto nx = static_cast<int32_t>(nxd), ny = static_cast<int32_t>(nyd);

  auto* group = static_cast<GroupObj*>(GroupObjPoolAdd(sizeof(GroupObj)));
  if (group == nullptr) return;
  new (group) GroupObj();
  const uint32_t cellCount = static_cast<uint32_t>(nx) * static_cast<uint32_t>(ny);
  auto* cells = static_cast<PropCell*>(MemAlloc(cellCount * static_cast<uint32_t>(sizeof(PropCell)), "tmpsub"));
  if (cells == nullptr) return;

  // Values from 3 on carry two settings in one: 4 means stagger 1 with the build flag set.
  int32_t stagger = e.i[6];
  int32_t buildFlag = 0;
  if (stagger > 2) {
    stagger -= 3;
    buildFlag = 1;
  }
  const PropArea area{node, stepX, stepY, cellW, cellD, stagger};
  const float* t = node->m_world.GetTranslationPtr();
  const float height = bmax.z - bmin.z;
  int32_t filled = 0;
  for (int32_t cx = 0; cx < nx; ++cx) {
    for (int32_t cy = 0; cy < ny; ++cy) {
      // Cells with the same cx lie together: with ny of 4, the cell at 2, 3 has index 11.
      PropCell& cell = cells[cx * ny + cy];
      const float x0 = TruncHundredths(t[0] + bmin.x + static_cast<float>(cx) * cellW);
      const float y0 = TruncHundredths(t[1] + bmin.y + static_cast<float>(cy) * cellD);
      cell.lo = Vec4{x0, y0, t[2] + bmin.z - 1.0f, 1.0f};
      // The height goes one more model height above the top, plus 1: a node from 0 to 10 gets a
      // box from -1 to 21. The heights matter only for the part's box, as SampleCell reads just x
      // and y of lo.
      cell.hi = Vec4{x0 + cellW, y0 + cellD, t[2] + bmax.z + height + 1.0f, 1.0f};
      cell.count = SampleCell(area, cell, [](int32_t, const Vec4&) {});
      if (cell.count > 0) ++filled;
    }
  }

  auto params = std::make_unique<GroupBuildParams>();
  char first[260] = {};
  const char* path = scene != nullptr ? scene->argPath : "";
  const char* slash = std::strchr(path, '/');
  // Takes the path up to its first slash, so "map/area/list" gives "map"; without a slash the
  // whole path counts. One byte of the zeroed buffer is held back for the terminator.
  const size_t firstLength = std::min(slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path),
                                      sizeof first - 1);
  std::memcpy(first, path, firstLength);
  for (int32_t k = 0; k < 3; ++k) {
    const char* model = e.s[1 + k] != nullptr ? e.s[1 + k] : "";
    StrFormat(params->modelPaths[k], "%s/%s", first, model);
  }
  params->stepX = stepX;
  params->stepY = stepY;
  float jitter = 0.0f;
  // The other kind has no slots for mode and damage and uses fixed values instead, so its words
  // begin at slot 9 and its jitter is in slot 13.
  if (e.kind == 0x100000) {
    params->mode = e.i[9];
    for (int32_t k = 0; k < 4; ++k) params->words[k] = e.i[10 + k];
    params->damage = e.f[14];
    params->pattern = (e.i[9] == -1 || e.i[9] == 1) ? 0 : 1;
    jitter = e.f[15];
  } else {
    params->mode = 1;
    for (int32_t k = 0; k < 4; ++k) params->words[k] = e.i[9 + k];
    params->damage = -1.0f;
    params->pattern = 1;
    jitter = e.f[13];
  }
  // Must equal the number of SetPart calls below, which skip the empty cells in the same way.
  params->cells = filled;
  group->Build(*params, buildFlag);

  // Half a step for the prop and half the jitter for its shift: a jitter of 0.4 widens the box by
  // 0.7 of a step on each side.
  const float spread = jitter / 2.0f + 0.5f;
  int32_t k = 0;
  for (uint32_t index = 0; index < cellCount; ++index) {
    const PropCell& cell = cells[index];
    if (cell.count <= 0) continue;
    // Copies are widened, not the cell itself, because the sampling below starts from cell.lo and
    // must meet the same hits as the count did.
    Vec4 lo = cell.lo, hi = cell.hi;
    lo.x -= stepX * spread;
    hi.x += stepX * spread;
    lo.y -= stepY * spread;
    hi.y += stepY * spread;
    group->SetPart(k, lo, hi, cell.count, 0, 0, 0, -1, 0, -1, 0, 0, 1);
    SampleCell(area, cell, [&](int32_t n, const Vec4& point) {
      Vec4 at = point;
      at.x += stepX * (jitter * RandFloat() - jitter / 2.0f);
      at.y += stepY * (jitter * RandFloat() - jitter / 2.0f);
      // The remainder shifted by 5 lies between 0 and 31, and the last step brings it to 0, 1 or
      // 2, as many values as there are model paths. A remainder of 500 gives 15 and so variant 0.
      const auto variant = static_cast<int16_t>(((crt::rand() % 1000) >> 5) % 3);
      group->SetInstance(k, n, at, variant);
    });
    ++k;
  }
  MemFree(cells);
}

}  // namespace

// Returns false when the data ends before the closing code. What was made up to then stays in the
// world.
bool SpawnArgObjects(CGame* game, GameMain* scene, const char* /*mapName*/, ArbReader& in, bool newMap) {
  // The ids go on from the scene's counter, so before a refresh it must stand where it stood when
  // the new map was read. Without a scene they start at 1.
  SpawnContext ctx{game, scene, newMap, scene != nullptr ? scene->DisplayIdCounter : 1};
  ArgEntry e;
  bool fit = true;
  for (;;) {
    uint32_t code = 0;
    if (!in.U16(code)) {
      fit = false;
      break;
    }
    if (code != 0x4012) break;  // the code that ends the list is consumed with it
    if (!ReadArgEntry(in, e)) {
      fit = false;
      break;
    }
    const ArgThing thing = ArgThingOf(e.kind);
    CArrangeBase* made = nullptr;
    // Point lights, minimap icons, markers and hour zones are passed on again at a refresh; props,
    // node movements and sounds are for a new map only.
    switch (thing) {
      case ArgThing::kMemoryPoint:
      case ArgThing::kLightObject:
      case ArgThing::kWarpPoint:
      case ArgThing::kTreasureBox:
      case ArgThing::kDoor:
      case ArgThing::kCharacter: made = SpawnCharacter(thing, e, ctx); break;
      case ArgThing::kTriggerVolume: made = SpawnVolume(e, ctx); break;
      case ArgThing::kEventNode: made = SpawnEventNode(e, ctx); break;
      case ArgThing::kScatteredProps:
        if (newMap) SpawnScatteredProps(e, scene);
        break;
      case ArgThing::kPropGroupPart:
        if (newMap) SpawnPropGroupPart(e);
        break;
      case ArgThing::kNodeMovement:
        if (newMap) SetNodeMovement(e);
        break;
      case ArgThing::kPointLight: SpawnPointLight(e, scene); break;
      case ArgThing::kMinimapIcon: {
        const Vec4 at{e.f[1], e.f[2], e.f[3], 1.0f};
        // The top byte of the colour is forced to full, so 0x00336699 is passed on as 0xFF336699.
        MinimapIconCreate(e.i[0], &at, e.s[4], e.i[5], static_cast<uint32_t>(e.i[6]) | 0xFF000000u, e.i[7]);
        break;
      }
      case ArgThing::kEnvSound:
        if (newMap) SpawnEnvSound(e, game, scene);
        break;
      case ArgThing::kMarker: ArgMarkerCreate(e.i[0], e.i[1], e.f[2], e.f[3], e.f[4], e.f[5], e.i[6]); break;
      case ArgThing::kHourZone: HourZoneCreate(e.i[0], e.f[1], e.f[2], e.f[3], e.f[4], e.f[5], e.f[6]); break;
      case ArgThing::kIgnored: break;
    }
    if (made != nullptr) FinishObject(made, e, ctx);
  }
  // Written back after a failed read as well, so ids already given out are not used again.
  if (scene != nullptr) scene->DisplayIdCounter = ctx.counter;
  return fit;
}
