// The window base class: every in-game window, a whole menu or one of its
// parts, is a CKrQuiWindowBase. A menu is a tree of windows (each owns an
// array of child slots, not the children), and every window lives in the one
// window pool (ui/window_pool.h) from its construction to its deletion.
//
// Positions and sizes are in menu units (a 960 x 540 space); touch regions
// take half of them. Four wanted states (visible, active, enabled, the focus
// mark) each have a fade that trails them from 0 (off) up to 5 (fully on) and
// from 5 on to 10 (off again), one frame step per update.
#pragma once

#include <cstddef>
#include <cstdint>

class CGame;
class CKrQuiWindowBase;
class CTexMgr;
class GameMain;
struct GraphicSystem;
struct MenuLayout;
struct TextRenderer;

// The framework's work block inside the game scene, linked to the game.
struct WindowWork {
  static constexpr uint32_t kBytes = 4480;
  CGame* game;
  uint8_t bytes[kBytes - sizeof(CGame*)];
};
static_assert(sizeof(WindowWork) == WindowWork::kBytes);

// Kinds of drawing (WindowParams::drawKind).
enum WindowDrawKind : int32_t {
  kWindowDrawNone = 0,
  kWindowDrawImage = 1,
  kWindowDrawFrame3Vertical = 2,
  kWindowDrawFrame3Horizontal = 3,
  kWindowDrawFrame9 = 4,
  kWindowDrawOutlineBox = 5,
  kWindowDrawBand = 6,
};

// takeOverFlags.
constexpr uint32_t kTakeOverKeepSource = 0x1;  // a window taking over from this one leaves it alone
constexpr uint32_t kTakeOverNoSearch = 0x2;    // Show never looks for a window to take over from
constexpr uint32_t kTakeOverNever = 0x4;       // this window is never taken over

constexpr int32_t kWindowNameChars = 31;
constexpr int32_t kWindowTextChars = 255;
constexpr float kWindowFadeOn = 5.0f;
constexpr float kWindowFadeOff = 10.0f;
constexpr float kWindowMoveSteps = 7.0f;  // moveProgress of a finished take-over glide
constexpr float kWindowNoClip = 9999.0f;  // the whole plane: -9999 .. 9999

// The 128-word parameter block of a window, filled from the menu layout table
// and copied whole into the window by Create. Positions are relative to the
// parent's origin; the rectangles are relative to the position.
struct WindowParams {
  int32_t drawKind;        // WindowDrawKind
  int32_t appearEffect;    // 0 at once, 1 fade, 2..5 fade and slide from the left, right, above, below
  int32_t inactiveEffect;  // 1 colour darkened to half, 2 alpha halved
  uint32_t focusEffects;   // 1 glow, 2 pulse, 4 outline, 16/32/64/128 shift left/right/up/down
  uint32_t readyEffects;   // 1 dark, 2 half alpha, 4 invisible, 8 red, 16/32/64/128 shift left/right/up/down
  uint32_t takeOverFlags;  // kTakeOver...
  float x, y;
  float initialWidth, initialHeight;
  float scrollX, scrollY;  // added to the own drawing and the children's origin, not to clip or touch
  float width, height;
  float texLeft, texTop, texRight, texBottom;  // in texels, half a texel inside
  float hitLeft, hitTop, hitRight, hitBottom;  // the touch rectangle
  float anchorX, anchorY;                      // where the spatial cursor search measures from
  float cursorLeft, cursorTop, cursorRight, cursorBottom;
  float rotation;
  float textX, textY;
  float textBoxWidth;
  int32_t textStyle;
  int32_t textAlign;  // 0 left, 1 centred, 2 right
  float cut1X, cut1Y, cut2X, cut2Y;
  float clipLeft, clipTop, clipRight, clipBottom;  // handed to the children
  int32_t outlineWidth;
  int32_t blend;     // 1 additive, 2 multiplying, else alpha
  int32_t partId;    // above 0: the window has a touch region
  int32_t buttonNo;  // above 0: the cursor can focus it
  uint32_t fillColour;
  uint32_t outlineColour;
  uint32_t textColour;
  float textSize;
  float textScale;
  float textMaxWidth;
  int32_t menuWord;
  int32_t regionGroup;
  uint32_t nameHash;
  char name[kWindowNameChars + 1];
  char text[kWindowTextChars + 1];
  int32_t partValue;
};
static_assert(sizeof(WindowParams) == 128 * 4, "the parameter block is 128 words");

// The defaults of a fresh block: zeros, the whole plane as clip rectangle,
// opaque white colours and a text size and scale of 1.
void InitWndParams(WindowParams* params);
// Stores at most 31 characters of the name and its hash.
void SetName(WindowParams* params, const char* name);
// Rotate left by 3, add each character as a signed byte.
uint32_t WindowNameHash(const char* name);

// One step of a fade towards its state; a fade-in or fade-out takes five
// steps of 1.0.
float StepWindowFade(float fade, bool on, float step);
// 0 at 0, 1 at 5, 0 again at 10.
float WindowFadeStrength(float fade);

// The window record. `parent` is never a marker value: a destroyed parent is
// the state `parentDestroyed`, with `parent` null.
struct WindowRecord {
  CKrQuiWindowBase* focus = nullptr;  // the focused descendant
  int32_t cursorShown = 0;
  int32_t focusEnabled = 0;  // the window keeps a focus of its own; Reset keeps it
  int32_t layoutWord = 0;
  int32_t created = 0;  // between Create and Release
  int32_t visible = 0;
  int32_t active = 0;
  int32_t focusCount = 0;  // the focus mark: 2 when marked, counted down by the parent
  int32_t enabled = 0;
  int32_t userWord = 0;  // Reset keeps it
  int32_t deleteMark = 0;
  int32_t closeRequest = 0;
  float visibleFade = 0.0f;
  float activeFade = 0.0f;
  float focusFade = 0.0f;
  float readyFade = 0.0f;
  int32_t texture = -1;
  int32_t drawPending = 0;  // updated and not yet drawn
  int32_t updateCount = 0;
  int32_t focusTick = 0;
  float pulsePhase = 0.0f;  // 0..31
  float screenX = 0.0f, screenY = 0.0f;
  float alpha = 0.0f;  // Reset keeps it; the next update computes it
  float scale = 1.0f;
  float outline = 0.0f;
  float glow = 0.0f;
  float flash = 0.0f;
  uint32_t colour = 0xFFFFFFFFu;
  int32_t childCount = 0;
  CKrQuiWindowBase** children = nullptr;  // "CKQWBchild"
  CKrQuiWindowBase* parent = nullptr;
  int32_t parentDestroyed = 0;  // the window whose slot held this one was destroyed
  WindowParams params{};
  float moveProgress = -1.0f;  // -1 no move; 0..7 while gliding from a taken-over rectangle
  float moveFrom[4] = {};      // left, top, right, bottom
  float moveFromAlpha = 0.0f;
};

class CKrQuiWindowBase : public WindowRecord {
public:
  // Windows live in the window pool: `new` takes their memory from it (null,
  // and nothing constructed, when the pool is full or the heap has no room)
  // and `delete` gives it back.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* memory);
  static void* operator new[](std::size_t) = delete;
  static void operator delete[](void*) = delete;

  CKrQuiWindowBase() = default;
  CKrQuiWindowBase(const CKrQuiWindowBase&) = delete;
  CKrQuiWindowBase& operator=(const CKrQuiWindowBase&) = delete;

  // The operations in slot order.

  // Every pooled window whose parent this was learns that its parent is
  // destroyed; the live parent's slot that held this window is cleared.
  virtual ~CKrQuiWindowBase();
  // The values of construction (focusEnabled, userWord and alpha stay).
  virtual void Reset();
  // Release first when created; Reset, copy the block, register the touch
  // region, created.
  virtual void Create(const WindowParams* params);
  // Frees the child array (the children stay in the pool; with the flag they
  // are released too), removes the touch region, clears the focus; the pool
  // deletes the window at its next pass.
  virtual void Release(int32_t recursive);
  virtual void RegisterTouchRegion();
  virtual void Refresh();
  virtual void BindParts();
  // Starts a glide from the source's rectangle; the source disappears at
  // once unless kept.
  virtual void TakeOver(CKrQuiWindowBase* source, int32_t keepSource, int32_t recursive);
  virtual void GetParams(WindowParams* out) const;
  virtual void SetParams(const WindowParams* params);
  virtual void SetText(const char* text);
  virtual void OnTakeOver(CKrQuiWindowBase* source);
  virtual void SetAlpha(float value);
  virtual void SetAlpha2(float value);
  virtual float GetX() const;
  virtual float GetY() const;
  virtual float GetAlpha() const;
  virtual int32_t IsCreated() const;
  virtual int32_t IsVisible() const;
  virtual int32_t IsActive() const;
  virtual int32_t GetFocusCount() const;
  // Active, enabled, fully shown and no message lock (game state 0x8).
  virtual bool CanAcceptInput() const;
  virtual bool IsShowing() const;
  virtual bool IsFullyShown() const;
  virtual int32_t GetUserState() const;
  virtual int32_t GetCloseRequest() const;
  virtual void ClearDrawn();
  // The per-tick step at the origin, through the given parent (null: the
  // pool or the game scene) and clipped by the rectangle. 1 when the window
  // is not created, else 0.
  virtual int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                         float clipTop, float clipRight, float clipBottom, int32_t extra);
  virtual void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text);
  virtual void TickSelection(int32_t recursive);
  virtual void DrawImage(GraphicSystem* graphics, CTexMgr* tex);
  virtual void DrawFrame3(GraphicSystem* graphics, CTexMgr* tex, int32_t horizontal);
  virtual void DrawFrame9(GraphicSystem* graphics, CTexMgr* tex);
  virtual void DrawOutlineBox(GraphicSystem* graphics, CTexMgr* tex);
  virtual void DrawBand(GraphicSystem* graphics, CTexMgr* tex);
  virtual void DrawText(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text);
  virtual void DrawOutline(GraphicSystem* graphics, CTexMgr* tex, float left, float top, float right,
                           float bottom, float intensity, uint32_t colour, uint32_t outlineColour,
                           int32_t halfWidth);
  virtual void DrawScrollBar(GraphicSystem* graphics, CTexMgr* tex, float x, float y, int32_t height,
                             float alpha, float startRatio, float endRatio);
  virtual void SetFocused(int32_t on, int32_t immediate);
  // Each (on, immediate, recursive): the state and its fade by the fade rule.
  virtual void SetActive(int32_t on, int32_t immediate, int32_t recursive);
  // Also looks for a visible pooled window of the same name to take over
  // from when it starts to fade in.
  virtual void Show(int32_t on, int32_t immediate, int32_t recursive);
  virtual void SetEnabled(int32_t on, int32_t immediate, int32_t recursive);
  virtual void MarkForDelete();
  virtual void SetUserState(int32_t value);
  virtual void RequestClose();
  virtual void SetTexture(int32_t slot);
  // Keeps the first min(old, new) children in their slots; 0 or less leaves
  // no array.
  virtual void AllocChildren(int32_t count);
  virtual void SetChild(int32_t index, CKrQuiWindowBase* window);
  virtual int32_t ChildCount() const;
  virtual CKrQuiWindowBase* GetChild(int32_t index) const;
  virtual CKrQuiWindowBase* FindById(int32_t partId);
  // The direct children first, then each child's search; hash 0 computes it.
  virtual CKrQuiWindowBase* FindByName(const char* name, uint32_t hash);
  virtual CKrQuiWindowBase* FindFocused();
  virtual int32_t FocusableCount();
  virtual CKrQuiWindowBase* GetFocusable(int32_t n, int32_t* counter);
  // (region id, event, state, value): the window that owns the region.
  virtual CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value);
  // Fades out with the whole tree; the pool deletes it.
  virtual void Close();
  virtual int32_t IsPoolUpdated() const;
  virtual void MoveCursor();
  virtual void MoveFocusSpatial(float directionX, float directionY);
  virtual void DrawFocusCursor();
  virtual void DrawCursor();
  virtual void SetFocusByName(const char* name);
  virtual void ClearFocus();
  virtual CKrQuiWindowBase* GetFocus() const;
  virtual int32_t GetTexture() const;

  // The id of the window's touch region.
  int32_t TouchRegionId() const;
  // The parent as a window (null for none and for a destroyed one).
  CKrQuiWindowBase* LiveParent() const { return parentDestroyed != 0 ? nullptr : parent; }

private:
  void ForgetChild(const CKrQuiWindowBase* child);
};

// The window system's region counter: groups 0..500 are handed out in turn.
extern int32_t WindowRegionCounter;
constexpr int32_t kWindowRegionGroups = 501;
constexpr int32_t kWindowRegionBase = 20000;
constexpr int32_t kWindowRegionStride = 338;
constexpr int32_t kWindowRegionLast = 920169;

