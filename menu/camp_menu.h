// The camp: the hub the player opens during play, a row of buttons over the
// party strip, and the character selector of the equipment and skill
// screens. The words of the menu flow that the camp shares with the map
// screen, the memory gallery and the script commands live here too.
#pragma once

#include <cstdint>

#include "game/scene/menu_words.h"
#include "ui/menu_window.h"

class CGame;
class GameMain;

// Set by the gallery and by the map screen when they hand back to the camp;
// the camp's Refresh consumes them.
extern int32_t CampFocusMemoryRequest;
extern int32_t CampFocusMapRequest;
// Set by the camp's map button; leaving the map screen then reopens the camp.
extern int32_t MapOpenedFromCamp;
// The difficulty (1..4) kept while the gallery replaces the camp.
void SetSavedDifficulty(int32_t level);
int32_t GetSavedDifficulty();

// Part ids of the camp's buttons.
enum CampPart : int32_t {
  kCampExit = 1,
  kCampEquip = 5,
  kCampSkill = 6,
  kCampParty = 7,
  kCampSystem = 8,
  kCampItem = 9,
  kCampMap = 10,
  kCampDiary = 11,
  kCampMemory = 12,
};

class CKrQuiCampMenu : public CKrQuiWindowBase {
public:
  CKrQuiCampMenu();
  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  // Each takes the input's state: 3 decides, any other value only marks.
  void OnExitBtn(int32_t state);
  void OnEquipBtn(int32_t state);
  void OnSkillBtn(int32_t state);
  void OnPartyBtn(int32_t state);
  void OnSystemBtn(int32_t state);
  void OnItemBtn(int32_t state);
  void OnMapBtn(int32_t state);
  void OnDiaryBtn(int32_t state);
  void OnMemoryBtn(int32_t state);

private:
  // The handler of a part id; false for an id without one.
  bool Dispatch(int32_t partId, int32_t state);
  // The button when it exists and takes input, marked; null otherwise.
  CKrQuiWindowBase* MarkButton(const char* name);
  // Opens a screen over the camp, keeping the frame and back image shown
  // when asked.
  void OpenScreen(const char* name, bool keepFrame);
};

class CKrQuiCampCharaSelect : public CKrQuiWindowBase {
public:
  static constexpr int32_t kMembers = 6;
  static constexpr int32_t kFirstButtonPart = 14;

  CKrQuiCampCharaSelect();
  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  void SelectNext();
  void SelectPrev();
  // The selected member index; -1 with an empty list.
  int32_t Selected() const { return count > 0 ? members[position] : -1; }

  GameMain* scene = nullptr;
  int32_t position = 0;
  int32_t count = 0;
  int32_t members[kMembers] = {-1, -1, -1, -1, -1, -1};
  CKrQuiWindowBase* buttons[kMembers] = {};

private:
  void Select(int32_t newPosition);
};

// The part the touch hit when the hit counts as a decision of the touch
// that began on it; -1 otherwise.
int32_t TouchedPartId(const CKrQuiWindowBase* hit, int32_t regionId, uint32_t value);

void RegisterCampClasses();
