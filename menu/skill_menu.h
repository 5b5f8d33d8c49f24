// The skill menu of the camp: a member is chosen with the page keys, one of
// the four skill shortcuts with the shortcut list, then a learned skill (or
// the remove entry) from the skill list; the info pane and the caption show
// the skill under the cursor.
#pragma once

#include <cstdint>

#include "ui/menu_widgets.h"
#include "ui/menu_window.h"

class CKrQuiCampCharaSelect;
class CKrQuiChara2DView;
class CKrQuiCharaStatus;
class CKrQuiEquipSkillList;
class CKrQuiItemCaption;
class CKrQuiItemListMenu;
class CKrQuiSkillInfo;
class CKrQuiSkillListBtn;
class GameMain;

constexpr int32_t kSkillRatings = 4;  // power, stun, range, area
constexpr int32_t kFirstShortcutPart = 108;

class CKrQuiSkillMenu : public CKrQuiWindowBase {
public:
  static constexpr int32_t kForceRefresh = -99999;

  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  void OnExit(int32_t code);
  void OpenSkillList(int32_t code, int32_t shortcut);
  void ReturnToShortcuts();
  void SelectMember(int32_t member);

  int32_t step = 0;  // 0 choosing a shortcut, 1 choosing the skill
  int32_t pageLatch = 0;
  int32_t member = 0;
  int32_t lastShown = -1;
  int32_t shortcut = 0;
  CKrQuiWindowBase* chosenButton = nullptr;

  CKrQuiChara2DView* view = nullptr;
  CKrQuiItemListMenu* skillList = nullptr;
  CKrQuiItemCaption* caption = nullptr;
  CKrQuiCharaStatus* status = nullptr;
  CKrQuiSkillInfo* info = nullptr;
  CKrQuiCampCharaSelect* select = nullptr;
  CKrQuiEquipSkillList* shortcuts = nullptr;
  CKrQuiSkillListBtn* equipped = nullptr;

private:
  int32_t SelectedMember() const;
};

// What a skill row shows, worked out from the member's skill slot.
struct SkillRowLook {
  static constexpr int32_t kLineBytes = 128;
  char tag[kLineBytes] = {};    // the shortcut's pad icons; empty without a shortcut
  char title[kLineBytes] = {};  // the remove entry's or the empty slot's text, or the skill's name
  bool details = false;         // a skill: the lines and bars below
  int32_t icon = 0;
  char level[kLineBytes] = {};
  char next[kLineBytes] = {};
  char power[kLineBytes] = {};
  int32_t ratings[kSkillRatings] = {};
};
void LookSkillRow(const GameMain& main, const CKrQuiSkillListBtn& row, int32_t padType, SkillRowLook* look);
// The four rating bars (power, stun, range, area), one under the other
// from (left, top), step apart: a black track of the length and, over it,
// the rating's tenth of it in red, yellow, cyan or green times the colour.
void DrawRatingBars(CTexMgr* tex, const int32_t* ratings, float left, float top, float length, float height,
                    float step, float alpha, uint32_t colour);

class CKrQuiSkillListBtn : public CKrQuiListBtn {
public:
  void BindParts() override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  void DrawItem(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text, float x, float y, float opacity,
                float scale) override;
  // (skill slot, mark, sub-data block, its size): the block's first word,
  // when given, is the member.
  void SetItem(intptr_t slot, intptr_t mark, intptr_t block, intptr_t size) override;
  void SetValue(int32_t value) override;
  int32_t GetValue() const override;
  void SetState(int32_t state) override;
  int32_t GetState() const override;

  int32_t member = 0;
  int32_t slot = -1;  // -1 no skill, -2 the remove entry
  int32_t markWord = 0;
  int32_t rowState = 0;
  int32_t shortcut = 0;  // 0..3, -1 none
  int32_t rowValue = 0;
  CKrQuiWindowBase* button = nullptr;  // "SKILLLISTBTN"
};

class CKrQuiSkillInfo : public CKrQuiWindowBase {
public:
  void BindParts() override;
  // The four rating bars under the texts.
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  // The slot's name, level, the amount to the next level and the power,
  // and its four ratings; dashes and zeros for no skill.
  void SetSkill(int32_t member, int32_t slot);

  int32_t member = 0;
  int32_t slot = -1;
  int32_t ratings[kSkillRatings] = {};
  CKrQuiWindowBase* name = nullptr;
  CKrQuiWindowBase* level = nullptr;
  CKrQuiWindowBase* next = nullptr;
  CKrQuiWindowBase* power = nullptr;
};

// Registers the skill screens' window classes with the window factory.
void RegisterSkillMenuClasses();
