/*
 * Builds tab rows, sliders, state-coloured labels, list-row defaults and background-read pictures
 * on the common window class. The Update, Show and OnPointer overrides call the base version first
 * and work on what it leaves behind. Tabs and sliders have nothing to act on until BindParts has
 * collected their children. A picture passes through one request holder: an update starts the read
 * under a new ticket, a later one turns the finished buffer into a texture, and the following ones
 * fade it in for Draw. A user_value of 0 marks the holder as idle, and by it Update chooses
 * between starting a read and taking one.
 */
#include "ui/menu_widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/file/file_cache.h"
#include "core/file/read_request.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/table/number.h"
#include "game/scene/game.h"
#include "graphics/texture/tex_mgr.h"
#include "input/touch_region.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "ui/window_draw.h"
#include "ui/window_game.h"

namespace {

constexpr int32_t kTabSound = 2;
// TakePictureRead clears this slot after each load, so it must not be used for cache entries that
// have to last.
constexpr uint32_t kPictureCacheSlot = 1;
// The part of a picture drawn, in texels and 1:1 in menu units.
constexpr float kPictureLeft = 12.0f;
constexpr float kPictureTop = 12.0f;
constexpr float kPictureRight = 728.0f;
constexpr float kPictureBottom = 475.0f;
constexpr float kHiddenAlpha = 0.0001f;

}  // namespace

CTexMgr* PictureTextures() {
  CGame* game = GetWindowGame();
  return game != nullptr ? game->menuLayout.tex : nullptr;
}

void ReleasePicture(int32_t slot) {
  CGame* game = GetWindowGame();
  // A slot of -1 is accepted, so callers can release without checking whether a picture was
  // loaded.
  if (slot >= 0 && game != nullptr && game->global != nullptr) game->global->AtodeReleaseTexture(slot);
}

// ---- tabs ------------------------------------------------------------------------

CKrQuiTab::~CKrQuiTab() { FreeTabs(); }

void CKrQuiTab::FreeTabs() {
  // The ids and enabled words lie in the same block as the pointers, so this one call frees all
  // three arrays.
  MemFree(tabs);
  tabs = nullptr;
  tabIds = nullptr;
  tabEnabled = nullptr;
  tabCount = 0;
  currentTab = 0;
  keepDisabledTabs = 0;
}

void CKrQuiTab::BindParts() {
  // FreeTabs also resets keepDisabledTabs, which is a setting and not part of the binding, so it
  // is carried across the call.
  const int32_t keep = keepDisabledTabs;
  FreeTabs();
  keepDisabledTabs = keep;
  int32_t count = 0;
  // Counts first to size the block; the filling loop below must use the same test, or it would
  // write past the arrays or leave null tabs.
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] != nullptr && children[i]->params.partId >= 1) ++count;
  }
  if (count > 0) {
    // With 8-byte pointers, three tabs take 3 * (8 + 8) = 48 bytes: pointers at 0, ids at 24,
    // enabled words at 36. The pointers come first because they need the strictest alignment.
    const size_t bytes = static_cast<size_t>(count) * (sizeof(CKrQuiWindowBase*) + 2 * sizeof(int32_t));
    void* block = MemAlloc(static_cast<uint32_t>(bytes), "TabBuf");
    // tabCount is still 0 here, so after a failed allocation the other methods see a row without
    // tabs.
    if (block == nullptr) return;
    std::memset(block, 0, bytes);
    tabs = static_cast<CKrQuiWindowBase**>(block);
    tabIds = reinterpret_cast<int32_t*>(tabs + count);
    tabEnabled = tabIds + count;
    tabCount = count;
    int32_t n = 0;
    for (int32_t i = 0; i < childCount; ++i) {
      CKrQuiWindowBase* c = children[i];
      if (c == nullptr || c->params.partId < 1) continue;
      tabs[n] = c;
      tabIds[n] = c->params.partId;
      tabEnabled[n] = 1;
      ++n;
    }
  }
  // A row already on screen is laid out again at once, since the new tabs have not been through
  // Show yet.
  if (IsVisible() != 0) Show(1, 0, 1);
}

int32_t CKrQuiTab::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                          float clipRight, float clipBottom, int32_t extra) {
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // The current tab keeps its focus mark and focus effects.
  if (tabCount > 0 && tabs[currentTab] != nullptr) tabs[currentTab]->SetFocused(1, 0);
  return r;
}

void CKrQuiTab::Show(int32_t on, int32_t immediate, int32_t recursive) {
  // This must come before the loop: a recursive show reaches the disabled tabs too, and the loop
  // then hides them or shows them as disabled.
  CKrQuiWindowBase::Show(on, immediate, recursive);
  int32_t shown = 0;
  for (int32_t i = 0; i < tabCount; ++i) {
    if (tabEnabled[i] != 0) {
      ++shown;
    } else if (keepDisabledTabs != 0) {
      tabs[i]->SetEnabled(0, 1, 1);
      ++shown;
    } else {
      tabs[i]->Show(0, 1, 1);
    }
  }
  // Three shown tabs start at 500 - 3 * 82 = 254 and stand at 254, 336 and 418, so the row grows
  // to the left while its right edge stays at 500.
  float x = kTabRight - kTabPitch * static_cast<float>(shown);
  for (int32_t i = 0; i < tabCount; ++i) {
    // Skips the tabs that were not counted above, so a hidden tab leaves no gap in the row.
    if (tabEnabled[i] == 0 && keepDisabledTabs == 0) continue;
    tabs[i]->params.x = x;
    x += kTabPitch;
  }
  CKrQuiWindowBase* left = FindByName("LBTN", 0);
  // With fewer than two tabs there is nothing to page through, so both arrows go. Otherwise only
  // the left arrow moves with the row, to 500 - 8 - 246 = 246 for three tabs; the right one keeps
  // its place.
  if (shown < 2) {
    if (left != nullptr) left->Show(0, 1, 1);
    if (CKrQuiWindowBase* right = FindByName("RBTN", 0)) right->Show(0, 1, 1);
  } else if (left != nullptr) {
    left->params.x = kTabRight - kArrowGap - kTabPitch * static_cast<float>(shown);
  }
}

CKrQuiWindowBase* CKrQuiTab::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  CKrQuiWindowBase* r = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  if (IsVisible() == 0 || r == nullptr || value != 0) return r;
  CGame* game = GetWindowGame();
  if (game == nullptr || game->global == nullptr || regionId != game->global->gesture.dragRegionId) return r;
  // The id is compared before and after the selection, so touching the current tab, a disabled one
  // or a part that is no tab makes no sound.
  const int32_t before = tabCount > 0 ? tabIds[currentTab] : 0;
  WindowTabSelect(r->params.partId);
  if (tabCount > 0 && tabIds[currentTab] != before) PlayWindowSound(kTabSound);
  return r;
}

void CKrQuiTab::WindowTabSelect(int32_t id) {
  for (int32_t i = 0; i < tabCount; ++i) {
    // A disabled tab is passed over rather than ending the search, so a later enabled tab with the
    // same id can still be chosen.
    if (tabEnabled[i] != 0 && tabIds[i] == id) {
      currentTab = i;
      return;
    }
  }
}

void CKrQuiTab::StepTab(int32_t direction) {
  if (tabCount <= 0) return;
  const int32_t start = currentTab;
  int32_t i = start;
  do {
    // Adding tabCount keeps the left operand of % from going negative: with four tabs, stepping
    // back from 0 gives (0 - 1 + 4) % 4 = 3.
    i = (i + direction + tabCount) % tabCount;
  } while (i != start && tabEnabled[i] == 0);
  // The search came full circle, so no other tab is enabled; the current one stays and no sound
  // plays.
  if (i == start) return;
  currentTab = i;
  PlayWindowSound(kTabSound);
}

void CKrQuiTab::WindowTabNext() { StepTab(1); }

void CKrQuiTab::WindowTabPrev() { StepTab(-1); }

void CKrQuiTab::WindowTabEnable(int32_t id, int32_t on) {
  for (int32_t i = 0; i < tabCount; ++i) {
    if (tabIds[i] != id) continue;
    tabEnabled[i] = on != 0 ? 1 : 0;
    tabs[i]->SetEnabled(on, 0, 1);
    // Show recounts the tabs and moves them, because one more or one fewer may now take up room. A
    // hidden row is laid out when it is next shown.
    if (IsVisible() != 0) Show(1, 0, 1);
    return;
  }
}

// ---- the slider --------------------------------------------------------------------

void CKrQuiSlider::BindParts() {
  fill = FindByName("SLIDERBACK2", 0);
  knob = FindByName("SLIDER", 0);
  if (knob != nullptr) {
    // The knob's layout position is the start of the track and its partValue the end. Both must be
    // read before Update runs, because Update overwrites this x with the position of the value.
    trackStart = static_cast<int32_t>(knob->params.x);
    trackEnd = knob->params.partValue;
  } else {
    // Without a knob the track is 0..1 and the slider lives on.
    trackStart = 0;
    trackEnd = 1;
  }
}

int32_t CKrQuiSlider::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                             float clipTop, float clipRight, float clipBottom, int32_t extra) {
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Equal bounds would divide by zero below; the initial 0 and 0 also end here.
  if (minValue >= maxValue) return r;  // the knob stays where it is
  // The division is done in float, so fractions survive: value 3 in 0..10 on a track from 20 to
  // 220 gives 0.3 * 200 = 60 and puts the knob at 80.
  const float offset = static_cast<float>(value - minValue) / static_cast<float>(maxValue - minValue) *
                       static_cast<float>(trackEnd - trackStart);
  const float knobX = static_cast<float>(trackStart) + offset;
  if (knob != nullptr) knob->params.x = knobX;
  if (fill != nullptr) {
    // The fill shows more of its texture instead of stretching.
    fill->params.width = std::fabs(knobX - fill->params.x) + 8.0f;
    // The texture width follows the drawn width one to one: with the knob at 80 and the fill at
    // 16, both become 64 + 8 = 72.
    fill->params.texRight = fill->params.texLeft + fill->params.width;
  }
  return r;
}

CKrQuiWindowBase* CKrQuiSlider::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  CKrQuiWindowBase* r = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  // Only a touch that the base answers with the slider itself sets the value; any other result is
  // passed on unchanged.
  if (r != this) return r;
  CGame* game = GetWindowGame();
  if (game == nullptr || game->global == nullptr) return r;
  const TouchGesture& gesture = game->global->gesture;
  // An empty track gives no value: the value stays.
  if (gesture.GetDragState() == 0 || trackEnd == trackStart) return r;
  float touchX = 0.0f;
  float touchY = 0.0f;
  gesture.GetTouchPos(&touchX, &touchY);
  const float p = touchX * 2.0f;  // touch units to menu units
  // Takes the slider's screen position and the track start off the touch. A touch at 90 is 180 in
  // menu units; with the slider at 40 and a track from 20 to 220, that leaves 120 of 200, which is
  // value 6 in 0..10.
  const float along = p - (params.x + screenX + params.scrollX) - static_cast<float>(trackStart);
  const int32_t v = RoundToInt(static_cast<float>(minValue) + along / static_cast<float>(trackEnd - trackStart) *
                                                                   static_cast<float>(maxValue - minValue));
  // A touch beyond the track ends at the nearer bound. The bounds are sorted because std::clamp
  // needs the lower one first, and this-> is needed because the parameter value hides the member.
  this->value = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  return r;
}

// ---- text states ---------------------------------------------------------------------

void CKrQuiTextState::BindParts() { stateLimit = 5; }

int32_t CKrQuiTextState::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                float clipTop, float clipRight, float clipBottom, int32_t extra) {
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] == nullptr) continue;
    // The limit is tested first, so a current label at or beyond it still shows as unavailable.
    // With limit 5 and current 2, label 2 is lit, 0, 1, 3 and 4 are dim, and 5 onwards are
    // unavailable. Null children still use up an index.
    children[i]->params.textColour = i >= stateLimit ? kUnavailable : i == stateCurrent ? kCurrent : kOther;
  }
  return r;
}

CKrQuiWindowBase* CKrQuiTextState::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  return CKrQuiWindowBase::OnPointer(regionId, event, state, value);
}

// ---- list rows -------------------------------------------------------------------------

void CKrQuiListBtn::DrawItem(GraphicSystem*, CTexMgr*, TextRenderer*, float, float, float, float) {}
// The bodies are empty rather than pure virtual, so a derived row overrides only what it needs;
// the getters answer 0 by default.
void CKrQuiListBtn::SetItem(intptr_t, intptr_t, intptr_t, intptr_t) {}
void CKrQuiListBtn::SetValue(int32_t) {}
int32_t CKrQuiListBtn::GetValue() const { return 0; }
void CKrQuiListBtn::SetState(int32_t) {}
int32_t CKrQuiListBtn::GetState() const { return 0; }

// ---- the picture ---------------------------------------------------------------------------


ReadRequest* TakePictureRequest() {
  CAsyncMgr* requests = GetAsyncMgr();
  ReadRequest* request = requests != nullptr ? requests->Add() : nullptr;
  // The small buffer marks the holder as in use, since one without a buffer would go back to the
  // pool before its first read.
  if (request != nullptr) request->Alloc(16);
  return request;
}

void DropPictureRequest(ReadRequest** request) {
  if (*request == nullptr) return;
  // A holder the registry no longer lists went with it (the shut-down frees
  // the registry before the windows that hold requests): only forget it.
  const CAsyncMgr* requests = GetAsyncMgr();
  // The search compares addresses only. The holder must not be dereferenced until it is found in
  // the list, because its memory may already be gone.
  uint32_t at = 0;
  while (requests != nullptr && at < requests->count && requests->items[at] != *request) ++at;
  if (requests == nullptr || at == requests->count) {
    *request = nullptr;
    return;
  }
  // Abandoned; reads finish before their start returns, so none is in
  // flight here and the holder goes idle at once. The game object hands
  // an idle holder back to the pool.
  (*request)->done = 1;
  (*request)->user_value = 0;
  (*request)->Free();
  *request = nullptr;
}

void StartPictureRead(ReadRequest* request, const char* path, uint32_t tag) {
  request->Free();
  if (request->Alloc(GetFileSize(path)) == nullptr) {
    // A holder without a buffer counts as given up and goes back to the
    // pool: keep the least buffer and ask again at the next update.
    request->Alloc(16);
    request->user_value = 0;
    return;
  }
  // Both fields are set before Start because the read finishes before Start returns; setting
  // kReading afterwards would wipe out the result.
  request->done = 0;
  request->status = kReading;
  if (request->Start(path, tag) == 0) request->user_value = 0;
}

TexSlot TakePictureRead(ReadRequest* request, CTexMgr* tex, uint32_t tag) {
  // The tag is left alone here, so the holder stays busy and the caller asks again at its next
  // update.
  if (request->status == kReading) return -1;
  TexSlot slot = -1;
  if (request->status == kReadDone && request->user_value == tag) {
    char name[sizeof request->name + 8];
    std::snprintf(name, sizeof name, "%s.itp", request->name);
    FileCache::Register(name, request->capacity, request->buffer, kPictureCacheSlot);
    slot = tex->LoadFile(name, 0, 0);
    // The entry is cleared right after the load, before the next StartPictureRead frees the
    // holder's buffer.
    FileCache::ClearSlot(kPictureCacheSlot);
  }
  // A failed read, or one for an older tag, is dropped.
  request->user_value = 0;
  return slot;
}

// The holder may be null; then only pictures the texture manager already has can be shown, as
// StartRead looks there first.
CKrQuiAsyncLoadDraw::CKrQuiAsyncLoadDraw() { readRequest = TakePictureRequest(); }

CKrQuiAsyncLoadDraw::~CKrQuiAsyncLoadDraw() {
  DropPictureRequest(&readRequest);
  ReleasePicture(loadedTexture);
  loadedTexture = -1;
}

void CKrQuiAsyncLoadDraw::SetPictureName(const char* name) {
  std::snprintf(pictureName, sizeof pictureName, "%s", name != nullptr ? name : "");
}

int32_t CKrQuiAsyncLoadDraw::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                    float clipTop, float clipRight, float clipBottom, int32_t extra) {
  // The base leaves updateCount unchanged when it skips a repeated call; without this check the
  // fade would advance twice in one tick.
  const int32_t updatesBefore = updateCount;
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  if (updateCount == updatesBefore) return r;  // already updated this tick
  CTexMgr* tex = PictureTextures();

  if (loadedTexture >= 0) {
    shownTexture = loadedTexture;
    pictureFade = std::min(pictureFade + static_cast<float>(GetFrameStep()), kFadeSteps);
    // Looking up the current name shows whether it still belongs to the loaded texture, so
    // SetPictureName need not signal a change.
    if (tex != nullptr && tex->FindByName(pictureName) == loadedTexture) return r;
    // The name was changed: the old picture goes.
    ReleasePicture(loadedTexture);
    loadedTexture = -1;
  }
  shownTexture = -1;
  if (pictureWanted < 0 || tex == nullptr) return r;
  // A null holder also goes to StartRead, which can still use a texture that is already loaded.
  if (readRequest == nullptr || readRequest->user_value == 0) {
    StartRead(tex);
    return r;
  }
  TakeRead(tex);
  return r;
}

void CKrQuiAsyncLoadDraw::StartRead(CTexMgr* tex) {
  char relative[kNameChars + 16];
  std::snprintf(relative, sizeof relative, "visual/%s.itp", pictureName);
  if (tex->FindByName(pictureName) >= 0) {
    // Already there: shown at full strength at once.
    loadedTexture = tex->LoadFile(relative, 0, 0);
    pictureWidth = tex->GetWidth(loadedTexture);
    pictureHeight = tex->GetHeight(loadedTexture);
    pictureFade = kFadeSteps;
    return;
  }
  if (readRequest == nullptr) return;
  // Tickets run 3, 4, 5 and so on, and after the 32-bit wrap they start at 3 again, so a ticket is
  // never 0, the idle mark.
  readTicket = std::max(readTicket + 1, kFirstTicket);
  pictureFade = 0.0f;
  PathRing& ring = GetPathRing();
  const char* path = std::strstr(pictureName, "topic_") != nullptr ? ring.MakeLangPath(relative)
                                                                    : ring.MakeDataPath(relative);
  StartPictureRead(readRequest, path, readTicket);
}

void CKrQuiAsyncLoadDraw::TakeRead(CTexMgr* tex) {
  // If the name changed since the read started, the old picture is still taken here; the next
  // update finds the mismatch and releases it before it is drawn.
  const TexSlot slot = TakePictureRead(readRequest, tex, readTicket);
  // This covers both a read still running and a failed one; after a failure the holder is idle, so
  // the next update starts over.
  if (slot < 0) return;
  loadedTexture = slot;
  pictureWidth = tex->GetWidth(loadedTexture);
  pictureHeight = tex->GetHeight(loadedTexture);
}

void CKrQuiAsyncLoadDraw::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  if (alpha < kHiddenAlpha) {
    drawPending = 0;
    return;
  }
  CKrQuiWindowBase::Draw(graphics, tex, text);
  // The size check also protects the divisions by width and height below.
  if (shownTexture < 0 || tex == nullptr || pictureWidth <= 0 || pictureHeight <= 0) return;
  const MenuUnitsScope units;
  const float left = params.x + screenX + params.scrollX;
  const float top = params.y + screenY + params.scrollY;
  const auto w = static_cast<float>(pictureWidth);
  const auto h = static_cast<float>(pictureHeight);
  // Texel edges are divided by the texture size: on a texture 1024 wide, left and right become 12
  // / 1024 and 728 / 1024. Opacity is the window's alpha scaled by the fade, so step 3 of 7 at
  // alpha 1 gives about 0.43.
  tex->DrawSpriteSnapped(shownTexture, left + kPictureLeft, top + kPictureTop, left + kPictureRight,
                         top + kPictureBottom, kPictureLeft / w, kPictureTop / h, kPictureRight / w,
                         kPictureBottom / h, 0.0f, pictureFade * alpha / kFadeSteps, 0.0f, colour);
}
