// The party across the screen and its reordering: the party list (one
// portrait and status column per member), the mini list with its page dots
// and sideways scroll, the party menu that swaps two columns, and the three
// small windows of trio bonus, play time and money.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

class GameMain;

constexpr int32_t kPartyColumns = 6;
// Belt colours of a status column.
constexpr uint32_t kBeltFallen = 0x7F7F0000u;
constexpr uint32_t kBeltInParty = 0x7F007F7Fu;
constexpr uint32_t kBeltWaiting = 0x7F3F1F00u;

// The belt colour of a member: fallen, in the party, or waiting.
uint32_t PartyBeltColour(GameMain* scene, int32_t member, int32_t inParty);

class CKrQuiPartyList : public CKrQuiWindowBase {
public:
  static constexpr int32_t kPortraitKind = 9;
  static constexpr int32_t kStatusKind = 11;

  CKrQuiPartyList();
  void OnTakeOver(CKrQuiWindowBase* source) override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;

  // Mode 0 the camp strip, 1 the party menu; the columns glide from the
  // from-window's when one is given.
  void BuildPartyList(int32_t newMode, CKrQuiWindowBase* from);
  // Each column's portrait member, -1 without a view.
  void GetMembers(int32_t out[kPartyColumns]) const;

  GameMain* scene = nullptr;
  int32_t mode = 0;
  int32_t count = 0;
  int32_t members[kPartyColumns] = {-1, -1, -1, -1, -1, -1};
  int32_t inParty[kPartyColumns] = {};
  CKrQuiWindowBase* views[kPartyColumns] = {};
};

class CKrQuiPartyMiniList : public CKrQuiWindowBase {
public:
  CKrQuiPartyMiniList();
  void Refresh() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Show(int32_t on, int32_t immediate, int32_t recursive) override;
  void ScrollStep();

  GameMain* scene = nullptr;
  int32_t count = 0;
  int32_t page = 0;
  int32_t present[kPartyColumns] = {};
  float velocity = 0.0f;
  float position = 0.0f;
  float visibleWidth = 0.0f;
  float memberWidth = 0.0f;
  float dragLeft = 0.0f, dragTop = 0.0f, dragRight = 0.0f, dragBottom = 0.0f;
};

class CKrQuiPartyMenu : public CKrQuiWindowBase {
public:
  static constexpr int32_t kFirstColumnPart = 112;

  void Refresh() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  void OnExitBtn(int32_t state);
  // The first pick, or the swap with it.
  void PickColumn(int32_t partId);
  // Each window glides from the other's place into its own.
  static void SwapWindowPlaces(CKrQuiWindowBase* a, CKrQuiWindowBase* b);

  int32_t pendingPart = -1;
  int32_t pendingState = 0;
  CKrQuiWindowBase* picked = nullptr;

private:
  void ChangeLeader();
};

class CKrQuiPartyAbility : public CKrQuiWindowBase {
public:
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
};

class CKrQuiPlayTime : public CKrQuiWindowBase {
public:
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
};

class CKrQuiMoney : public CKrQuiWindowBase {
public:
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
};

// "%3d:%02d:%02d" of hours, minutes and seconds.
void FormatPlayTime(char* out, int32_t size, uint32_t hours, uint32_t minutes, uint32_t seconds);

void RegisterPartyClasses();
