// The views of one party member: the portrait, the large status window of
// the party list, the status panel with its before/after comparison and the
// turning 3D preview of the equipment menu.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

class GameMain;
struct ObjectSetTable;
struct ReadRequest;

// The portrait ("CHARA2DVIEW"): the member's picture, read on demand and
// faded in over seven steps.
class CKrQuiChara2DView : public CKrQuiWindowBase {
public:
  static constexpr float kFadeSteps = 7.0f;
  static constexpr uint32_t kFirstGeneration = 3;

  // Takes a read request from the "CAsyncMgr" pool.
  CKrQuiChara2DView();
  // Abandons the read and hands the picture to the deferred release.
  ~CKrQuiChara2DView() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;

  // Nothing while the member's own picture is loaded; otherwise the picture
  // is released, the load generation moves on (at least 3) and the member and
  // greyed flag are kept.
  void SetChara(int32_t member, int32_t greyed);
  // Takes a loaded picture of the member's name at full strength, else
  // starts its read tagged with a new generation.
  void LoadPicture();
  // Draws the picture at 512 x 512 from its whole texture.
  void SetupPictureSprite();

  int32_t member = -1;
  int32_t pictureSlot = -1;
  int32_t pictureWidth = 0;
  int32_t pictureHeight = 0;
  int32_t greyed = 0;
  uint32_t generation = 0;
  float fade = 0.0f;
  ReadRequest* readRequest = nullptr;
};

// The portrait's tint: red for a fallen member (even when greyed), grey when
// greyed, else 0 (none).
uint32_t PortraitTint(float hp, int32_t greyed);

// The status panel ("CHARASTATUS") of the equipment and shop screens.
class CKrQuiCharaStatus : public CKrQuiWindowBase {
public:
  static constexpr int32_t kCompareWords = 6;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  // Kind 8: whether the member can use the item now (the first word).
  // Item -1 with kind 0: no comparison. Otherwise a change of item, kind or
  // accessory tries the item on the member: valid, the item's StrBase and
  // DefBase, and the strength, defence and maximum-HP differences.
  void SetCompare(int32_t item, int32_t slotKind, int32_t accessory);
  // The member shown (below 10) with no comparison.
  void SetMemberPlain(int32_t member);

  int32_t member = 0;
  int32_t item = -1;
  int32_t slotKind = 0;
  int32_t accessory = 0;
  int32_t compare[kCompareWords] = {};  // [0] valid, or for kind 8 usable
};

// What the status panel shows below the member's name.
struct CharaStatusLook {
  enum Mode : int32_t { kPlain, kWorn, kNotWearable, kRows };
  enum RowKind : int32_t { kStrengthRow, kDefenceRow, kHpRow };
  struct Row {
    int32_t kind;
    char total[16];
    char change[16];
    uint32_t changeColour;
  };
  Mode mode = kPlain;
  bool dimmed = false;  // a compared item the member cannot wear
  char level[16] = {};
  // Plain: the totals and the HP gauge.
  char strength[8] = {};
  char defence[8] = {};
  char hp[8] = {};
  char maxHp[8] = {};
  int32_t gaugeWidth = 0;
  uint32_t gaugeColour = 0;
  // Worn or not wearable: the system text and its colour.
  int32_t notice = -1;
  uint32_t noticeColour = 0;
  Row rows[2] = {};
  int32_t rowCount = 0;
};
void LookCharaStatus(GameMain& main, const CKrQuiCharaStatus& panel, CharaStatusLook* look);
// The HP gauge of the status panel: its width of 85 and its colour.
void StatusGauge(float hp, float maxHp, int32_t* width, uint32_t* colour);

// The 3D preview ("CHARAPREVIEW") of the equipment menu: the member's model
// in its wait motion, blinking, turned by the stick, keys or drags and
// zoomed by keys or pinches.
class CKrQuiCharaPreview : public CKrQuiWindowBase {
public:
  static constexpr float kZoomMin = 0.75f;
  static constexpr float kZoomMax = 3.0f;
  static constexpr float kPitchMin = -0.3f;
  static constexpr float kPitchMax = 0.75f;

  // Lights the models from above: the game scene's model light, the scene
  // light direction the model drawing reads, becomes (0, 0.5, 0, 0).
  CKrQuiCharaPreview();
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  // A new member, or force, restarts the blink and asks for the model to
  // be loaded again; the view angles and zoom stay. The member's model is
  // posed for the field at once, so it is ready to draw.
  void SetPreviewMember(int32_t member, int32_t force);
  // The eyes by the blink state and the mouth on the member's character.
  void SetPreviewFace();
  // The eye face texture of the blink state: 6 half shut, 8 shut, else 5.
  int32_t EyeFace() const;
  // The member's model in the wait motion, turned and zoomed, over the
  // window; the field's pose of the model is put back afterwards.
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;

  int32_t member = -1;
  int32_t reload = 1;
  float dragVelocityX = 0.0f;
  float dragVelocityY = 0.0f;
  float yaw = -0.5236f;
  float pitch = 0.12217f;
  float zoom = 1.5f;
  int32_t eyeState = 0;
  float eyeTimer = 0.0f;
  float blinkCounter = 0.0f;
  int32_t lastBlinkMarker = 0;
  float motionTime = 0.0f;

private:
  void StepBlink();
  void StepView();
};

// The frame of the kind's "MOT_EQWAIT" motion at the time: its first frame
// plus the time wrapped into its length (at least 1); 0 without it.
float EquipWaitFrame(ObjectSetTable& sets, int32_t kind, float time);

// The large status window ("STWINDOW") of the party list.
class CKrQuiLargeCharaStatusWnd : public CKrQuiWindowBase {
public:
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;

  int32_t member = -1;
};

// What the large status window shows.
struct LargeStatusLook {
  static constexpr int32_t kBarWidth = 94;
  char name[24] = {};
  char level[16] = {};
  char hp[24] = {};
  char exp[24] = {};
  char extraSkill[68] = {};
  int32_t hpBar = 0;
  int32_t expBar = -1;  // -1: no bar
  int32_t weaponAttribute = -1;
  int32_t ailmentIcons[12] = {};
  int32_t ailmentCount = 0;
};
void LookLargeStatus(GameMain& main, int32_t member, LargeStatusLook* look);

void RegisterCharaStatusClasses();
