// Small window classes that many menus reuse as parts: a row of tabs with a
// current one, a slider, a column of text labels coloured by state, the base
// of list rows, and a picture read in the background and faded in.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

class CTexMgr;
struct ReadRequest;

// A row of tabs: every child with a part id of 1 or more is a tab, laid out
// from the right edge leftwards by how many are shown, with the page arrows
// "LBTN" and "RBTN".
class CKrQuiTab : public CKrQuiWindowBase {
public:
  static constexpr float kTabPitch = 82.0f;
  static constexpr float kTabRight = 500.0f;  // the first tab stands kTabPitch x shown left of it
  static constexpr float kArrowGap = 8.0f;

  ~CKrQuiTab() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Show(int32_t on, int32_t immediate, int32_t recursive) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  // The first enabled tab of the id becomes current; nothing when none is.
  void WindowTabSelect(int32_t id);
  // The next (previous) enabled tab, wrapping at the ends; the cursor sound
  // when the current tab changed.
  void WindowTabNext();
  void WindowTabPrev();
  // Enables or disables the first tab of the id and lays the tabs out anew.
  void WindowTabEnable(int32_t id, int32_t on);

  // One block "TabBuf": the tab pointers, then the ids, then the enabled words.
  CKrQuiWindowBase** tabs = nullptr;
  int32_t* tabIds = nullptr;
  int32_t* tabEnabled = nullptr;
  int32_t tabCount = 0;
  int32_t currentTab = 0;
  int32_t keepDisabledTabs = 0;  // disabled tabs stay on screen, shown disabled

private:
  void FreeTabs();
  void StepTab(int32_t direction);
};

// A value between two bounds shown by a knob ("SLIDER") sliding along a
// track and a fill ("SLIDERBACK2") growing behind it.
class CKrQuiSlider : public CKrQuiWindowBase {
public:
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  int32_t maxValue = 0;
  int32_t minValue = 0;
  int32_t value = 0;
  int32_t trackStart = 0;  // the knob's x at minValue and maxValue, relative to the slider
  int32_t trackEnd = 0;
  CKrQuiWindowBase* knob = nullptr;
  CKrQuiWindowBase* fill = nullptr;
};

// A column of labels: those at the limit or beyond are unavailable, the
// current one is lit, the rest dim.
class CKrQuiTextState : public CKrQuiWindowBase {
public:
  static constexpr uint32_t kUnavailable = 0xFF7F0000u;
  static constexpr uint32_t kCurrent = 0xFFFFFFFFu;
  static constexpr uint32_t kOther = 0xFF3F3F3Fu;

  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  int32_t stateLimit = 0;
  int32_t stateCurrent = 0;
};

// The base of list rows; the rows that derive from it give the operations
// their meaning.
class CKrQuiListBtn : public CKrQuiWindowBase {
public:
  virtual void DrawItem(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text, float x, float y, float opacity,
                        float scale);
  virtual void SetItem(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
  virtual void SetValue(int32_t value);
  virtual int32_t GetValue() const;
  virtual void SetState(int32_t state);
  virtual int32_t GetState() const;
};

// A picture below "visual/", read in the background into a texture and faded
// in over kFadeSteps frame steps once it arrives. Changing the name releases
// the old texture and starts over; pictureWanted -1 hides it.
class CKrQuiAsyncLoadDraw : public CKrQuiWindowBase {
public:
  static constexpr float kFadeSteps = 7.0f;
  static constexpr uint32_t kFirstTicket = 3;
  static constexpr int32_t kNameChars = 260;

  // Takes a read-request holder from the "CAsyncMgr" pool.
  CKrQuiAsyncLoadDraw();
  ~CKrQuiAsyncLoadDraw() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;

  // Copies the name (cut to the buffer).
  void SetPictureName(const char* name);

  int32_t pictureWanted = -1;  // 0 or more: show pictureName; -1 none
  int32_t loadedTexture = -1;
  char pictureName[kNameChars] = {};
  uint32_t readTicket = 0;  // the latest read started
  float pictureFade = 0.0f;
  ReadRequest* readRequest = nullptr;
  int32_t pictureWidth = 0;
  int32_t pictureHeight = 0;
  int32_t shownTexture = -1;

private:
  void StartRead(CTexMgr* tex);
  void TakeRead(CTexMgr* tex);
};

// The texture manager the pictures load through: the one the game's menu
// layout loads its textures with (null before the layout is loaded).
CTexMgr* PictureTextures();
// Hands a picture's texture slot (none below 0) to the deferred release.
void ReleasePicture(int32_t slot);
// Read-request holders of pictures. A holder is idle while its tag
// (user_value) is 0. Taken from the "CAsyncMgr" pool with its least buffer
// (null without a pool or room).
ReadRequest* TakePictureRequest();
// Abandons the holder and clears the pointer; a holder the registry no
// longer lists (freed with it) is only forgotten.
void DropPictureRequest(ReadRequest** request);
// Reads the whole file into the holder under the tag; without room for it,
// or when the start is refused, the holder is left idle.
void StartPictureRead(ReadRequest* request, const char* path, uint32_t tag);
// Once the read is over the holder goes idle; a finished read of the tag
// becomes a texture through the file cache. The texture, else -1.
int32_t TakePictureRead(ReadRequest* request, CTexMgr* tex, uint32_t tag);
