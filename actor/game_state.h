// Game-state services that event scripts, field objects and menus call on
// the run's game object and game scene: check points, difficulty, the
// in-game hour, skill shortcuts and the sixteen shop records. Without a
// game object (or, where a scene is needed, a game scene) they do nothing.
#pragma once

#include <cstdint>

class CCharMgr;
class GameMain;
struct ItemRecord;

// Check point n (0 to 61): bit n of the first word below 31, else bit
// n - 31 of the second; bit 31 of either word is never used.
void SetCheckPointBit(int32_t n, int32_t unused = 0);
// 1 -> 0x4, 3 -> 0x1, 4 -> 0x2, any other level (2 included) clears them.
void SetDifficulty(int32_t level);
// Sets the field clock to the hour (24 and over wrap once); the clock
// value, 900 units an hour from 8:00.
int32_t SetGameHour(float hour);
// Member 0..9, shortcut 0..7; a negative slot clears the shortcut. A skill
// slot put on one of the four action shortcuts counts as learned.
void AssignSkillShortCut(int32_t member, int32_t shortcut, int32_t slot);
// The shop records 2000 to 2015 become free (all bytes one bits).
void ResetSpecialItemRecords();
// Copies the record into shop record 2000 + n, n below 16.
void SetSpecialItemRecord(int32_t n, const ItemRecord& record);

// Uses the item for the user (null: the leader). 1 when a scripted item was
// used; key items switch their field item on or off and answer 0, as does
// anything that cannot be used.
int32_t UseItem(GameMain& scene, int32_t item, CCharMgr* user);
