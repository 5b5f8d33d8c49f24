// Party members' situational voice lines and the voice lines of any
// character, played at the speaker's position.
#pragma once

#include <cstdint>

#include "game/scene/play_services.h"

class CCharMgr;
class GameMain;

constexpr int32_t kVoiceMembers = 6;

// Per member and situation up to three lines; per situation whether it is
// exclusive, its cooldown in ticks and its chance per mille.
struct VoiceTable {
  struct Lines {
    int32_t count;
    int32_t ids[3];
  };
  struct Kind {
    int32_t exclusive;
    int32_t cooldown;
    int32_t chance;
  };
  Lines lines[kVoiceMembers][kVoiceKinds];
  Kind kinds[kVoiceKinds];
};

// GameMain::PlayMemberVoice with the line it played, -1 when silent.
int32_t PlayMemberVoiceLine(GameMain& scene, int32_t member, int32_t kind);
// Stops what still plays of the given lines (below 0 none) and plays one of
// them at the character; the line played, -1 none.
int32_t PlayCharVoice(CCharMgr* character, int32_t a, int32_t b, int32_t c, int32_t unused = 0);
