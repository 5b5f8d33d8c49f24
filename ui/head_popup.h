// Head popups: a speech balloon over a character (kind 0), the skill-name
// banner at the top of the screen (kind 1) and the rising item-get label
// (kind 4). Plain records in HeadPopupPool (at most 64), stepped once a tick
// and drawn by the game scene's 2D pass; a popup that has faded out is freed
// through the deferred-release queue (command 24) three frames later.
#pragma once

#include <cstdint>

class CCharMgr;
struct ModelNode;

constexpr int32_t kHeadPopupTextBytes = 64;

struct HeadPopup {
  CCharMgr* owner;      // not owned
  ModelNode* headNode;  // the owner's "@Bone_head" or "@Null_head"; null none
  char line1[kHeadPopupTextBytes];
  char line2[kHeadPopupTextBytes];  // kinds 1 and 4: "1" when rare
  char line3[kHeadPopupTextBytes];
  int32_t duration;  // life in ticks after the fade-in
  float elapsed;     // 0 while fading in, then 1 rising to duration
  uint32_t released;  // handed to the deferred-release queue
  int32_t width;
  float rise;    // balloon height; kind 4 the label's climb
  float appear;  // fade 0..1
  int32_t kind;
  float posX;  // kind 1: the banner's place; kind 4: the eased screen place, -1 before the first draw
  float posY;
  int32_t icon;  // kind 1: icon number, -1 none
};

// Shows a popup for the character (nothing for null or a full pool). Kind 1
// expires the older banners; kind 0 (and any other but 4) reuses the
// owner's popup of the kind, keeping its fade. Texts are cut to 63 bytes.
void HeadPopupShow(int32_t kind, CCharMgr* character, const char* text1, const char* text2, const char* text3,
                   int32_t duration);
// Every popup of the kind of the owner (null: of every owner) fades out.
void HeadPopupExpire(int32_t kind, CCharMgr* owner);
// The owner is going: its popups end at once, unseen, and are queued for
// release.
void HeadPopupDetach(CCharMgr* owner);
// Every popup ends at once and is queued for release (map loading).
void HeadPopupExpireAll();
// The popups' per-tick step: fades, lives, and release of faded ones.
void HeadPopupUpdate();
// Draws every popup that shows, at its fade times the HUD's.
void HeadPopupDraw();

// Where a balloon or item label lands for an anchor at (sx, sy) on the
// 480 x 270 screen: its top left, the balloon's tail offset from the left
// edge, and whether the balloon hangs below the anchor (tail up).
struct HeadPopupPlace {
  float left;
  float top;
  float tail;
  bool below;
};
HeadPopupPlace PlaceBalloon(const HeadPopup& p, float sx, float sy);
// The item label's place; updates the eased position the popup keeps.
HeadPopupPlace PlaceItemLabel(HeadPopup& p, float sx, float sy);
