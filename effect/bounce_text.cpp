#include "effect/bounce_text.h"

#include <cstring>

namespace {

BounceTextPopup popups[kBounceTextCapacity];
int32_t popupCount = 0;

}  // namespace

void SpawnBounceText(const Vec4* followed, const void* owner, const Vec4* offset, const char* text,
                     uint32_t colour, float scale, uint32_t style) {
  if (text == nullptr || text[0] == '\0') return;
  if (followed != nullptr && owner != nullptr) {
    for (int32_t i = 0; i < popupCount; ++i) {
      const BounceTextPopup& p = popups[i];
      if (p.followed == followed && p.owner == owner && std::strcmp(p.text, text) == 0) return;
    }
  }
  if (popupCount >= kBounceTextCapacity) return;
  BounceTextPopup& p = popups[popupCount++];
  p = BounceTextPopup{};
  p.followed = followed;
  p.owner = owner;
  p.scale = scale * 0.75f;
  p.colour = colour | 0xFF000000u;
  p.style = style;
  if (offset != nullptr) p.offset = *offset;
  const size_t length = strnlen(text, kBounceTextLetters - 1);
  std::memcpy(p.text, text, length);
  p.letterCount = static_cast<int32_t>(length);
  for (float& alpha : p.letterAlpha) alpha = 255.0f;
}

void ClearBounceText() { popupCount = 0; }

int32_t GetBounceTextCount() { return popupCount; }

const BounceTextPopup* GetBounceText(int32_t index) {
  return index >= 0 && index < popupCount ? &popups[index] : nullptr;
}
