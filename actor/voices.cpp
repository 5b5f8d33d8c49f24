/*
 * Chooses a voice line at random and plays it at the speaker's position. A party member's line
 * comes from a table by member and situation, and must pass checks on the speaker, a chance roll
 * and a cooldown kept in the scene. Any other character's line comes from up to three ids given by
 * the caller, which are stopped before one of them plays. Both ways return the id played, or -1
 * for silence.
 */
#include "actor/voices.h"

#include "actor/char_mgr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"

namespace {

// Every instance of a line still playing.
constexpr int32_t kStopAllInstances = 64;
constexpr float kParkedX = -20000.0f;

// Lines go by member, then kind; the second block goes by kind alone. An entry's count comes
// first, and with a count of 2 the third id is left 0, so a pick must stay below the count.
constexpr VoiceTable kVoices = {
    {
        {{2, {58, 59}}, {2, {60, 61}}, {2, {62, 63}}, {2, {64, 65}}, {2, {66, 67}}, {2, {68, 69}},
         {2, {70, 71}}, {2, {72, 73}}, {2, {77, 78}}, {3, {14, 15, 25}}, {2, {1006, 1007}}, {2, {1008, 1009}}},
        {{2, {136, 137}}, {2, {138, 139}}, {2, {140, 141}}, {2, {142, 143}}, {2, {144, 145}}, {2, {146, 147}},
         {2, {148, 149}}, {2, {150, 151}}, {2, {175, 176}}, {3, {95, 96, 97}}, {2, {1010, 1011}},
         {2, {1012, 1013}}},
        {{2, {234, 235}}, {2, {236, 237}}, {2, {238, 239}}, {2, {240, 241}}, {2, {242, 243}}, {2, {244, 245}},
         {2, {246, 247}}, {2, {248, 249}}, {2, {275, 276}}, {3, {193, 194, 195}}, {2, {1014, 1015}},
         {2, {1016, 1017}}},
        {{2, {335, 336}}, {2, {337, 338}}, {2, {339, 340}}, {2, {341, 342}}, {2, {343, 344}}, {2, {345, 346}},
         {2, {347, 348}}, {2, {349, 350}}, {2, {374, 375}}, {3, {294, 295, 296}}, {2, {1018, 1019}},
         {2, {1020, 1021}}},
        {{2, {434, 435}}, {2, {436, 437}}, {2, {438, 439}}, {2, {440, 441}}, {2, {442, 443}}, {2, {444, 445}},
         {2, {446, 447}}, {2, {448, 449}}, {2, {474, 475}}, {3, {392, 393, 394}}, {2, {1022, 1023}},
         {2, {1024, 1025}}},
        {{2, {531, 532}}, {2, {533, 534}}, {2, {535, 536}}, {2, {537, 538}}, {2, {539, 540}}, {2, {541, 542}},
         {2, {543, 544}}, {2, {545, 546}}, {2, {572, 572}}, {3, {492, 493, 494}}, {2, {1026, 1027}},
         {2, {1028, 1029}}},
    },
    {{0, 30, 1000},
     {0, 30, 500},
     {1, 1800, 400},
     {1, 1800, 400},
     {0, 300, 650},
     {0, 0, 1000},
     {0, 0, 1000},
     {0, 0, 1000},
     {0, 300, 200},
     {0, 450, 1000},
     {0, 0, 1000},
     {0, 0, 1000}},
};

void PlayVoiceAt(CGame& game, CCharMgr& speaker, int32_t id) {
  game.soundTable.PlaySEOrVoiceAt(id, &speaker.GetPos()->x, 100, 0, 0, 0, 1.0f, 1);
}

}  // namespace

int32_t PlayMemberVoiceLine(GameMain& scene, int32_t member, int32_t kind) {
  // Members and kinds outside the tables have no lines.
  if (member < 0 || member >= kVoiceMembers || kind < 0 || kind >= kVoiceKinds || scene.game == nullptr) return -1;
  CGame& game = *scene.game;
  CCharMgr* speaker = game.partyChars.entries[member].character;
  if (speaker == nullptr || speaker->GetPos()->x < kParkedX || speaker->status.hp < 1.0f ||
      speaker->motion.ailments.timers[kAilmentHalt] > 0.0f)
    return -1;
  if (game.currentBoss != nullptr && (kind == 2 || kind == 3)) return -1;
  const VoiceTable::Lines& lines = kVoices.lines[member][kind];
  if (lines.count <= 0) return -1;
  // The roll is 0 to 999, so a chance of 1000 passes every time. It comes before the cooldown
  // test, so a call during a cooldown still uses up a random number.
  if (crt::rand() % 1000 > kVoices.kinds[kind].chance) return -1;
  int32_t& cooldown = scene.voiceCooldowns[member][kind];
  if (cooldown > 0) return -1;
  const int32_t id = lines.ids[crt::rand() % lines.count];
  PlayVoiceAt(game, *speaker, id);
  // Set only once a line has played: refused calls do not lengthen the wait. A kind with cooldown
  // 0 can speak again at once.
  cooldown = kVoices.kinds[kind].cooldown;
  return id;
}

void GameMain::PlayMemberVoice(int32_t member, int32_t kind) { PlayMemberVoiceLine(*this, member, kind); }

int32_t PlayCharVoice(CCharMgr* character, int32_t a, int32_t b, int32_t c, int32_t /*unused*/) {
  CGame* game = GetGame();
  if (character == nullptr || game == nullptr) return -1;
  if (character->kind == 1 && game->gameMain != nullptr && game->gameMain->areaItemMark != 0) return -1;
  int32_t ids[3];
  int32_t count = 0;
  // Packs the ids that are not negative to the front, so the pick below needs no gaps; an id given
  // twice is twice as likely.
  for (const int32_t id : {a, b, c}) {
    if (id < 0) continue;
    ids[count++] = id;
    game->soundTable.StopSEOrVoice(id, kStopAllInstances, 1);
  }
  // Also keeps the modulo below from dividing by zero.
  if (count == 0) return -1;
  const int32_t id = ids[crt::rand() % count];
  PlayVoiceAt(*game, *character, id);
  return id;
}
