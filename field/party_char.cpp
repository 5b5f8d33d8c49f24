#include "field/party_char.h"

#include <cstring>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "actor/status_mgr.h"
#include "core/sys/str_format.h"
#include "core/table/char_table.h"
#include "effect/efx_library.h"
#include "field/arrangement.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/motion_clip.h"
#include "shell/global.h"
#include "shell/paths.h"

namespace {

// A record field as a terminated text, cut at its width.
template <size_t N>
void RecordText(char (&out)[N], const PartyCharacterSlot& record, uint32_t offset, uint32_t width) {
  const auto* src = reinterpret_cast<const char*>(record.params + offset);
  const size_t n = strnlen(src, width < N - 1 ? width : N - 1);
  std::memcpy(out, src, n);
  out[n] = '\0';
}

// The member's face picture "chr/pc/f_cNNN.itp", numbered by its type code
// from 0, held at level 1 so that a map's texture release keeps it.
void LoadPartyFace(CCharMgr& c) {
  CPlayer* p = AsPlayer(&c);
  CGLOBAL* global = GetGlobalObject();
  if (p == nullptr || global == nullptr || p->faceTexture != -1) return;
  char path[kPathChars];
  StrFormat(path, sizeof path, "%s/f_c%03d.itp", GetPathRing().MakeDataPath("chr/pc"), c.typeCode - 1);
  p->faceTexture = global->tex_mgr.LoadFile(path, 0, 0);
  if (p->faceTexture >= 0) global->tex_mgr.MarkLevel(p->faceTexture, 1);
}

}  // namespace

CCharMgr* CreatePartyChar(PartyCharacterSlot* record, int32_t reuse) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (record == nullptr || scene == nullptr) return nullptr;
  char definition[kPcDefinitionBytes + 1];
  RecordText(definition, *record, kPcDefinitionOffset, kPcDefinitionBytes);
  if (definition[0] == '\0') return nullptr;
  const bool made = reuse == 0 && record->character == nullptr;
  CCharMgr* c = made ? FindOrMakeArgObject(definition) : record->character;
  if (c == nullptr) return nullptr;

  c->kind = 1;
  if (made) LoadPartyFace(*c);
  RecordText(c->name, *record, kPcNameOffset, 32);
  RecordText(c->typeName, *record, kPcTypeNameOffset, 32);
  char model[kPcModelBytes + 1];
  RecordText(model, *record, kPcModelOffset, kPcModelBytes);
  if (model[0] != '\0') c->BindModel(model, 1);
  if (reuse == 0) {
    std::strcpy(c->scriptFunc, "--------");
    std::strcpy(c->talkLabel, "--------");
    std::strcpy(c->eventLabel, "--------");
  }
  c->motion.tintColor = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  c->motion.tintOffset = Vec4{};

  const auto slot = static_cast<int32_t>(record - game->partyChars.entries);
  const int32_t member = GetPartyMemberIndex(static_cast<uint32_t>(c->typeCode));
  if (CPlayer* p = AsPlayer(c); p != nullptr && slot >= 0 && slot < kPartyMemberCount)
    p->memberBlock = &scene->members[slot];
  if (member >= 0) {
    // The status block's first 40 bytes are the level record's layout.
    LevelRecord level{};
    std::memcpy(&level, &c->status, sizeof level);
    level.level = 0;
    scene->SetMemberLevel(&level, member, scene->MemberStatusStore.levelRecords[member].level);
    std::memcpy(&c->status, &level, sizeof level);
  }
  c->FreeAtariList();
  c->BuildAtariList(0x11);
  if (c->motion.model != nullptr) {
    SetModelAtkMask(c->motion.model, 1, 0xFFFFFFFFu);
    SetModelDefMask(c->motion.model, 14, 0xFFFFFFFFu);
    c->motion.grounded = 1;
    c->motion.falling = 0;
    c->ChangeAnimationByName("ANI_WAIT", -1, 1);
    // One run of its action script, so that the first animation statement
    // takes effect before the first frame.
    c->RunActionScript(1.0f, 1.0f, -1);
  }
  scene->RefreshPartyOrder();
  return c;
}

namespace {

// Releases the listed effect sets whose member has no character, and with
// offFieldToo those of members off the field, closing the gaps; the
// remaining textures are marked again.
void PurgeEffectSets(GameMain& scene, bool offFieldToo) {
  EfxLibrary* library = &scene.game->efx;
  EfxUnmarkTextures(library, 1);
  GameMain::PartyEffectSets& sets = scene.partyEffectSets;
  for (int32_t i = 0; i < sets.count;) {
    const int32_t member = sets.members[i];
    const bool valid = member >= 0 && member < kPartyMemberCount;
    const bool offField =
        valid && (scene.MemberState[member] == kMemberOffField || scene.MemberState[member] == kMemberParked);
    const bool gone =
        !valid || scene.game->partyChars.entries[member].character == nullptr || (offFieldToo && offField);
    if (!gone) {
      ++i;
      continue;
    }
    EfxReleaseFile(library, sets.names[i]);
    for (int32_t j = i + 1; j < sets.count; ++j) {
      sets.members[j - 1] = sets.members[j];
      std::memcpy(sets.names[j - 1], sets.names[j], sizeof sets.names[j]);
    }
    --sets.count;
    sets.members[sets.count] = -1;
    std::memset(sets.names[sets.count], 0, sizeof sets.names[sets.count]);
  }
  EfxMarkTextures(library, 1);
}

}  // namespace

void GameMain::PurgeCharEffectSets() { PurgeEffectSets(*this, true); }

void GameMain::PurgeOrphanEffectSets() { PurgeEffectSets(*this, false); }
