// The game scene's effect services for actors: footsteps by the ground
// underfoot, the general effect request and the monsters' effect sets of a
// newly loaded map.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/sys/str_format.h"
#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "field/motion_scr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "shell/paths.h"

namespace {

constexpr int32_t kNone = -1;

struct Footstep {
  int32_t soundBase;  // four sounds from here, one per step
  int32_t effect;
};
// By ground material 0 to 18.
constexpr Footstep kFootsteps[] = {
    {kNone, kNone},   {110, 103000},    {114, 103005}, {118, 103010}, {122, 103015}, {126, 103020}, {130, 103025},
    {134, 103030},    {138, 103035},    {142, 103040}, {110, kNone},  {kNone, kNone}, {150, 103045}, {118, 103050},
    {146, 103055},    {118, 103060},    {110, 103065}, {114, 103020}, {114, 103075},
};
constexpr GroundMaterial kMaterialWater = 8;
constexpr GroundMaterial kMaterialShallows = 14;
constexpr int32_t kAltFootstepSound = 704;
constexpr uint32_t kStateSwimming = 0x80000;

// A rotation angle counts only above this magnitude.
constexpr float kMinAngle = 0.0001f;

// Monster kinds whose effect sets a map loads.
constexpr int32_t kFirstMonsterCode = 0x100001;
constexpr int32_t kLastMonsterCode = 0x1000bf;
// A monster's set is named by the first five letters of its definition.
constexpr size_t kMonsterSetNameChars = 5;


}  // namespace

// Null when the character has no set table or its index lies outside it. The negative test must
// come before the unsigned comparison. The name is handed out uncopied.
const char* DefinitionName(const CCharMgr& character) {
  const ObjectSetTable* sets = character.objectSetTable;
  const int32_t index = character.motion.charSetIndex;
  if (sets == nullptr || sets->files == nullptr || sets->files->items == nullptr || index < 0 ||
      static_cast<uint32_t>(index) >= sets->files->count)
    return nullptr;
  return static_cast<const CMotionScr*>(sets->files->items[index])->name;
}

// One call does one half of a footstep: mode 0 plays the sound, any other mode requests the
// effect.
void GameMain::PlayFootstep(CCharMgr* character, int32_t mode) {
  if (character == nullptr) return;
  const GroundMaterial material = GetGroundKind(character);
  // Materials outside the table's 19 rows get neither sound nor effect from it.
  const bool known = material >= 0 && material < static_cast<GroundMaterial>(std::size(kFootsteps));
  Footstep step = known ? kFootsteps[material] : Footstep{kNone, kNone};
  // A swimmer leaves no splash behind.
  if (material == kMaterialWater && (character->motion.stateBits & kStateSwimming) != 0) step.effect = kNone;
  // While the mark is set this also gives a sound to materials that have none of their own, so the
  // kNone test below must come after it.
  if (areaItemMark != 0 && material != kMaterialWater) step.soundBase = kAltFootstepSound;

  const Vec4& at = *character->GetPos();
  if (mode == 0) {
    if (step.soundBase == kNone) return;
    const uint8_t counter = footstepCounter;
    // The counter belongs to the scene, so all characters share one cycle. On material 1, counters
    // 2, 3 and 0 play sounds 112, 113 and 110.
    footstepCounter = static_cast<uint8_t>((counter + 1) % 4);
    // The steps still count while the map-entry quiet timer runs.
    if (quietTimer == 0.0f) game->soundTable.PlaySEOrVoiceAt(step.soundBase + counter, &at.x, 100, 0, 0, 0, 1.0f, 0);
    return;
  }
  if (step.effect == kNone) return;
  // Copied because the shallows case moves the splash to the water surface, while the character's
  // own position stays as it is.
  Vec4 place = at;
  if (material == kMaterialShallows && character->kind == 1)
    if (const auto* player = dynamic_cast<const CPlayer*>(character)) place.z = player->waterSurface;
  const Vec4 rotation = Vec4::Vec4XYZ(0.0f, 0.0f, character->motion.yaw);
  RequestEffect(step.effect, &place, &rotation, nullptr, nullptr, nullptr, nullptr, nullptr, character, nullptr,
                nullptr);
}

// Builds one world matrix from the optional scale, angles and position, then passes it on and
// returns the creator's answer. A null scale, angles or position leaves that part neutral.
int32_t GameMain::RequestEffect(int32_t id, const Vec4* position, const Vec4* angles, const Vec4* scale,
                                const Mat44* attachA, void* source, const Mat44* attachB, void* extra,
                                CArrangeBase* scaleOwner, float* timeScale, void* owner) {
  EffectParamBlock block{};
  block.scale[0] = block.scale[1] = 1.0f;
  block.owner = owner;
  block.source = source;
  block.extra = extra;

  Mat44 world;
  if (scale != nullptr)
    MatScaling(world, scale->x, scale->y, scale->z);
  else
    world.SetIdentity();
  if (angles != nullptr) {
    // Several turns apply about x, then y, then z.
    const float angle[3] = {angles->x, angles->y, angles->z};
    Mat44& (*const rotate[3])(Mat44&, float) = {MatRotationX, MatRotationY, MatRotationZ};
    bool turned = false;
    Mat44 rotation;
    rotation.SetIdentity();
    for (int axis = 0; axis < 3; ++axis) {
      // Written as a negated comparison so that a NaN angle is skipped too, as is one of 0.0001 or
      // less.
      if (!(std::fabs(angle[axis]) > kMinAngle)) continue;
      Mat44 turn;
      rotate[axis](turn, angle[axis]);
      rotation.Mul(rotation, turn);
      turned = true;
    }
    // The assignment overwrites the scaling matrix made above, which is why the scale is put in
    // again here. When no angle counts, that first matrix stands.
    if (turned) {
      world = rotation;
      // The scale applies before the turn.
      if (scale != nullptr) world.ScaleRows3(scale->x, scale->y, scale->z);
    }
  }
  if (position != nullptr) world.Translate(position->x, position->y, position->z);

  // The owner's clock is passed by address and wins over timeScale, which counts only when there
  // is no scaleOwner.
  float* clock = scaleOwner != nullptr ? &scaleOwner->timeScale : timeScale;
  // Only an owner of kind 1 shrinks its effects: at a partyEffectScale of 0.3 a party member's
  // footstep effect is drawn at 0.3, a monster's at 1.0.
  const float drawScale = scaleOwner != nullptr && scaleOwner->kind == 1 ? partyEffectScale : 1.0f;
  const Vec4 offset{};
  return game->CreateEffectObj(id, &offset, attachA, attachB, &world, 0.0f, &block,
                               static_cast<int32_t>(sizeof(block)), -1, 0, clock, owner, drawScale);
}

// Walks the object array and loads one effect set per monster kind until the scene's table is
// full, then loads the resources the sets name. Kinds already in the table from an earlier call
// are not loaded again.
void GameMain::LoadMapEffectSets() {
  EfxLibrary& library = game->efx;
  bool loaded = false;
  for (uint32_t i = 0; i < GetArrangeObjectCount() && monsterEffectCount < kMonsterEffectSets; ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    if (object == nullptr || object->kind == 0) continue;
    const CCharMgr* monster = AsCharMgr(object);
    if (monster == nullptr || monster->typeCode < kFirstMonsterCode || monster->typeCode > kLastMonsterCode) continue;
    const int32_t count = monsterEffectCount;
    // Searches only the counted entries, so a kind whose load failed is tried again at its next
    // object. The match is by type code: two kinds whose definitions share their first five
    // letters each take an entry.
    if (std::find(monsterEffectCodes, monsterEffectCodes + count, monster->typeCode) != monsterEffectCodes + count)
      continue;
    const char* definition = DefinitionName(*monster);
    if (definition == nullptr) continue;
    // A failed load leaves its entry to the next kind.
    monsterEffectCodes[count] = monster->typeCode;
    char* name = monsterEffectNames[count];
    // A shorter definition is used whole; a longer one is cut, so "abcdefg" gives "efx/abcde.ite".
    // With its terminator that path takes 14 bytes, within the 16 that relative has beyond the
    // name's own size.
    const size_t length = strnlen(definition, kMonsterSetNameChars);
    std::memcpy(name, definition, length);
    name[length] = '\0';
    char relative[kEffectSetNameBytes + 16];
    StrFormat(relative, "efx/%s.ite", name);
    // The count moves on only after a nonzero answer, which is what makes the entry written above
    // valid.
    if (EfxLoadFile(&library, GetPathRing().MakeDataPath(relative)) != 0) {
      ++monsterEffectCount;
      loaded = true;
    }
  }
  // A full table goes on to the resource step even when this call loaded nothing.
  if (!loaded && monsterEffectCount < kMonsterEffectSets) return;
  LoadEffectSetResources();
  EfxMarkTextures(&library, 1);
}

// Points the global texture and object folders at the effect folders for the length of the load.
// The earlier folders are not saved: both end at the base folder, so a caller that had set others
// must set them again.
void GameMain::LoadEffectSetResources() {
  EfxLibrary& library = game->efx;
  // The sets' textures and models lie in the effect folders.
  PathRing& ring = GetPathRing();
  // The game's own global comes first, the shared one second. With neither, the load still runs
  // but no folder is changed.
  CGLOBAL* global = game->global != nullptr ? game->global : GetGlobalObject();
  if (global != nullptr) {
    global->paths.SetTexDir(ring.MakeDataPath("efx/tex"));
    global->paths.SetObjDir(ring.MakeDataPath("efx/obj"));
  }
  EfxLoadDefResources(&library, 1, 0);
  if (global != nullptr) {
    global->paths.SetObjDir(ring.BaseFolder());
    global->paths.SetTexDir(ring.BaseFolder());
  }
}
