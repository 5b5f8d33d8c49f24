#include "ui/head_popup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "actor/char_mgr.h"
#include "render/sjis_cut.h"
#include "render/text_renderer.h"
#include "shell/engine_message.h"
#include "shell/frame_step.h"
#include "shell/game.h"
#include "shell/global.h"
#include "ui/ui_pools.h"

namespace {

constexpr int32_t kBanner = 1;
constexpr int32_t kItemLabel = 4;
constexpr float kFadeStep = 0.1f;

HeadPopup* At(uint32_t i) { return static_cast<HeadPopup*>(HeadPopupPool.items[i]); }

TextRenderer* Text() {
  CGame* game = GetGame();
  return game != nullptr ? game->text : nullptr;
}

int32_t Width(const char* text, float scale) {
  int32_t width = 0;
  if (TextRenderer* renderer = Text(); renderer != nullptr) MeasureText(renderer, text, scale, &width, nullptr, 1.0f);
  return width;
}

// Released at once: the frame being drawn may still hold it, so the pool
// lets it go three frames on.
void Release(HeadPopup* p) {
  p->elapsed = static_cast<float>(p->duration);
  p->appear = 0.0f;
  // The owner may be freed before the release runs: nothing reads it again.
  p->owner = nullptr;
  p->headNode = nullptr;
  if (p->released != 0) return;
  p->released = 1;
  if (CGLOBAL* global = GetGlobalObject(); global != nullptr)
    global->AtodePush(kMsgHeadPopup, reinterpret_cast<uintptr_t>(p), kAtodeFrame);
}

HeadPopup* Reusable(int32_t kind, const CCharMgr* character) {
  for (uint32_t i = 0; i < HeadPopupPool.count; ++i) {
    HeadPopup* p = At(i);
    if (p->released != 0) continue;
    if (kind == kBanner) {
      if (p->kind == kBanner) p->elapsed = static_cast<float>(p->duration);
    } else if (kind != kItemLabel && p->kind == kind && p->owner == character) {
      return p;
    }
  }
  return nullptr;
}

}  // namespace

void HeadPopupShow(int32_t kind, CCharMgr* character, const char* text1, const char* text2, const char* text3,
                   int32_t duration) {
  if (character == nullptr || HeadPopupPool.items == nullptr) return;
  HeadPopup* p = Reusable(kind, character);
  if (p == nullptr) {
    p = static_cast<HeadPopup*>(HeadPopupPool.Add(sizeof(HeadPopup), "CBattlePopup"));
    if (p == nullptr) return;
    *p = HeadPopup{};
    p->owner = character;
    p->headNode = character->xform.headNode;
    p->appear = 0.0f;
  }
  p->line2[0] = p->line3[0] = '\0';
  p->released = 0;
  p->duration = duration;
  p->elapsed = 0.0f;
  SjisCopyCut(p->line1, sizeof p->line1, text1 != nullptr ? text1 : "");
  p->kind = kind;
  if (kind == kBanner) {
    p->rise = 20.0f;
    p->width = std::max(Width(p->line1, 1.0f) + 4, 4);
    if (text2 != nullptr) std::strcpy(p->line2, "1");
    p->posX = static_cast<float>(240 - ((p->width + 24) >> 1));
    p->posY = 26.0f;
    p->icon = text3 != nullptr ? static_cast<int32_t>(std::strtol(text3, nullptr, 10)) : -1;
  } else if (kind == kItemLabel) {
    p->rise = 0.0f;
    p->posX = p->posY = -1.0f;
    if (text2 != nullptr) std::strcpy(p->line2, "1");
    int32_t width = 0;
    if (TextRenderer* renderer = Text(); renderer != nullptr)
      MeasureTaggedText(renderer, p->line1, 10, 1.0f, &width, nullptr, nullptr);
    p->width = width;
  } else {
    p->rise = 38.0f;
    p->width = std::max(Width(p->line1, 0.625f), Width(character->typeName, 0.625f)) + 16;
    if (text2 != nullptr) {
      SjisCopyCut(p->line2, sizeof p->line2, text2);
      p->rise = 49.0f;
      p->width = std::max(p->width, Width(p->line2, 0.625f) + 16);
    }
    if (text3 != nullptr) {
      SjisCopyCut(p->line3, sizeof p->line3, text3);
      p->rise = 60.0f;
      p->width = std::max(p->width, Width(p->line3, 0.625f) + 16);
    }
  }
}

void HeadPopupExpire(int32_t kind, CCharMgr* owner) {
  for (uint32_t i = 0; i < HeadPopupPool.count; ++i) {
    HeadPopup* p = At(i);
    if (p->kind == kind && (owner == nullptr || p->owner == owner)) p->elapsed = static_cast<float>(p->duration);
  }
}

void HeadPopupDetach(CCharMgr* owner) {
  for (uint32_t i = 0; i < HeadPopupPool.count; ++i) {
    HeadPopup* p = At(i);
    if (p->owner == owner) Release(p);
  }
}

void HeadPopupExpireAll() {
  for (uint32_t i = HeadPopupPool.count; i > 0; --i) Release(At(i - 1));
}

void HeadPopupUpdate() {
  const float step = static_cast<float>(GetFrameStep());
  for (uint32_t i = 0; i < HeadPopupPool.count; ++i) {
    HeadPopup* p = At(i);
    if (p->kind == kItemLabel) p->rise -= step;
    if (p->elapsed == 0.0f) {
      if (p->appear < 1.0f)
        p->appear = std::min(p->appear + kFadeStep * step, 1.0f);
      else
        p->elapsed = 1.0f;
    } else if (p->elapsed < static_cast<float>(p->duration)) {
      p->elapsed += p->owner != nullptr ? step * p->owner->timeScale : step;
    } else if (p->appear > 0.0f) {
      p->appear = std::max(p->appear - kFadeStep * step, 0.0f);
    } else if (p->released == 0) {
      Release(p);
    }
  }
}
