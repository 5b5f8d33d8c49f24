/*
 * Turns layout records into live window trees by mutual recursion: BuildMenu makes a block's
 * window and asks BuildPart for its children, and BuildPart goes back to BuildMenu when a part is
 * a nested menu. A BuildPath travels along the recursion to stop cycles and runaway depth. The
 * table of makers decides the class of a menu window, so classes have to be registered before the
 * menus that use them are built. A menu window is created from a filled WindowParams first, then
 * given its children, and bound last.
 */
#include "ui/menu_factory.h"

#include <cmath>
#include <cstring>

#include "game/scene/game.h"
#include "render/text_renderer.h"
#include "ui/menu_layout.h"
#include "ui/menu_window.h"
#include "ui/window_pool.h"

namespace {

MenuClassMaker g_makers[kMenuTypeIds] = {};

constexpr int32_t kPlainTypes[] = {0, 1, 9, 11, 47, 49, 51, 52, 78};

// The blocks being built on the way down to the current one.
struct BuildPath {
  // BuildPart refuses a nested menu once depth has reached the limit, so the write in BuildMenu
  // stays inside this array.
  const WndInfo* blocks[kMenuNestingLimit];
  int32_t depth = 0;

  // Compares record addresses, and looks at the open ancestors alone: block A inside B inside A is
  // caught, while A used twice side by side in B is built twice.
  bool Holds(const WndInfo* info) const {
    for (int32_t i = 0; i < depth; ++i) {
      if (blocks[i] == info) return true;
    }
    return false;
  }
};

// A type that is out of range or has no maker falls back to the plain class, so an unregistered
// layout type still shows its parts.
CKrQuiWindowBase* NewWindowOfType(int32_t type) {
  if (type >= 0 && type < kMenuTypeIds && g_makers[type] != nullptr) return g_makers[type]();
  return new CKrQuiWindowBase;
}

CKrQuiWindowBase* BuildPart(const MenuLayout* layout, const WndInfoItem* part, TextRenderer* text,
                            const WindowParams* parent, BuildPath* path);

CKrQuiWindowBase* BuildMenu(const MenuLayout* layout, const WndInfo* info, float x, float y, TextRenderer* text,
                            const WndInfoItem* part, BuildPath* path) {
  CKrQuiWindowBase* window = NewWindowOfType(info->menuWord);
  if (window == nullptr) return nullptr;

  WindowParams p;
  InitWndParams(&p);
  p.menuWord = info->menuWord;
  p.clipLeft = info->clipLeft;
  p.clipTop = info->clipTop;
  p.clipRight = info->clipRight;
  p.clipBottom = info->clipBottom;
  p.x = x;
  p.y = y;
  // The row that places a nested menu supplies its look, size, touch area and even its name; a
  // top-level window has no such row and goes by the block's name.
  if (part != nullptr) {
    const WndInfoSubMenu& body = part->sub;
    p.appearEffect = part->appearEffect;
    p.inactiveEffect = part->inactiveEffect;
    p.takeOverFlags = part->takeOverFlags;
    p.blend = part->blend;
    p.partValue = part->partValue;
    p.focusEffects = body.focusEffects;
    p.readyEffects = body.readyEffects;
    p.drawKind = kWindowDrawNone;
    SetName(&p, part->name);
    p.width = body.width;
    p.height = body.height;
    p.partId = body.partId;
    p.buttonNo = body.buttonNo;
    p.hitLeft = body.hitLeft;
    p.hitTop = body.hitTop;
    p.hitRight = body.hitRight;
    p.hitBottom = body.hitBottom;
    p.anchorX = body.anchorX;
    p.anchorY = body.anchorY;
    // The layout gives one cursor point, stored as a rectangle of no size: left equals right and
    // top equals bottom.
    p.cursorLeft = p.cursorRight = body.cursorX;
    p.cursorTop = p.cursorBottom = body.cursorY;
  } else {
    SetName(&p, info->name);
  }
  window->Create(&p);
  window->focusEnabled = info->focusEnabled;
  window->layoutWord = info->menuWord;
  window->SetUserState(info->userWord);

  if (info->itemCount > 0) {
    window->AllocChildren(info->itemCount);
    // A different count means that the child array could not be had; the half-built window is
    // destroyed here, so the caller gets null and has nothing to free.
    if (window->ChildCount() != info->itemCount) {
      DestroyWindowTree(window, 1);
      return nullptr;
    }
    // The block counts as open just while its children are built; taking it off again afterwards
    // lets a later sibling use the same block.
    path->blocks[path->depth++] = info;
    for (int32_t i = 0; i < info->itemCount; ++i)
      window->SetChild(i, BuildPart(layout, &info->items[i], text, &window->params, path));
    --path->depth;
  }
  // Nested menus have run their own BindParts inside the loop above, so binding goes from the
  // innermost menu outwards and a parent can look up its finished children.
  window->BindParts();
  return window;
}

// The fields common to the part windows and those of the kinds that draw a
// texture.
void FillTextured(WindowParams* p, float width, float height, const LayoutTexRect& tex) {
  p->initialWidth = p->width = width;
  p->initialHeight = p->height = height;
  // Pulls each edge in by half a texel so that filtering does not blend in the picture's
  // neighbours: edges 64 and 96 become 64.5 and 95.5. The window keeps its full size.
  p->texLeft = tex.left + 0.5f;
  p->texTop = tex.top + 0.5f;
  p->texRight = tex.right - 0.5f;
  p->texBottom = tex.bottom - 0.5f;
}

void FillButton(WindowParams* p, const WndInfoButton& b) {
  p->drawKind = kWindowDrawImage;
  FillTextured(p, b.width, b.height, b.tex);
  p->focusEffects = b.focusEffects;
  p->readyEffects = b.readyEffects;
  p->hitLeft = b.hitLeft;
  p->hitTop = b.hitTop;
  p->hitRight = b.hitRight;
  p->hitBottom = b.hitBottom;
  p->partId = b.partId;
  p->buttonNo = b.buttonNo;
  p->anchorX = b.anchorX;
  p->anchorY = b.anchorY;
}

// Clearing first fills the rest of a shorter text with zeros; strnlen bounds the copy at
// kLayoutTextChars even when the source has no terminator.
void CopyText(WindowParams* p, const char* text) {
  std::memset(p->text, 0, sizeof p->text);
  std::memcpy(p->text, text, strnlen(text, kLayoutTextChars));
}

CKrQuiWindowBase* BuildPart(const MenuLayout* layout, const WndInfoItem* part, TextRenderer* text,
                            const WindowParams* parent, BuildPath* path) {
  if (part->kind == kPartSubMenu) {
    const WndInfo* info = part->sub.menu;
    // A missing block, a cycle or a nesting too deep: a plain window that
    // is never created.
    if (info == nullptr || path->Holds(info) || path->depth >= kMenuNestingLimit) return new CKrQuiWindowBase;
    return BuildMenu(layout, info, part->sub.x, part->sub.y, text, part, path);
  }
  // A row with an unknown keyword has kind 0 and ends here as a null child, which still takes up
  // its index in the parent.
  if (part->kind < kPartImage || part->kind > kPartBelt) return nullptr;

  WindowParams p;
  InitWndParams(&p);
  p.menuWord = parent != nullptr ? parent->menuWord : 0;
  p.appearEffect = part->appearEffect;
  p.inactiveEffect = part->inactiveEffect;
  p.takeOverFlags = part->takeOverFlags;
  p.blend = part->blend;
  p.partValue = part->partValue;
  SetName(&p, part->name);
  // Stays -1 for texts and belts, which name no texture, so the SetTexture step at the end passes
  // them by.
  int32_t texture = -1;
  switch (part->kind) {
    case kPartImage: {
      const WndInfoImage& b = part->image;
      p.x = b.x;
      p.y = b.y;
      p.drawKind = kWindowDrawImage;
      FillTextured(&p, b.width, b.height, b.tex);
      p.rotation = b.rotation;
      p.focusEffects = b.focusEffects;
      p.readyEffects = b.readyEffects;
      texture = b.texture;
      break;
    }
    case kPartButton:
    case kPartSelectButton: {
      const WndInfoButton& b = part->button;
      p.x = b.x;
      p.y = b.y;
      FillButton(&p, b);
      if (part->kind == kPartSelectButton) p.buttonNo = 1;
      texture = b.texture;
      break;
    }
    case kPartWindow: {
      const WndInfoWindow& b = part->window;
      p.x = b.x;
      p.y = b.y;
      p.drawKind = b.drawKind;
      FillTextured(&p, b.width, b.height, b.tex);
      p.fillColour = b.fillColour;
      p.outlineWidth = b.outlineWidth;
      p.cut1X = b.cut1X;
      p.cut1Y = b.cut1Y;
      p.cut2X = b.cut2X;
      p.cut2Y = b.cut2Y;
      texture = b.texture;
      break;
    }
    case kPartText: {
      const WndInfoText& b = part->text;
      p.x = b.x;
      p.y = b.y;
      p.drawKind = kWindowDrawNone;
      int32_t width = 0;
      int32_t lineHeight = 0;
      // The layout gives a text a box width but no window size, so the window takes the measured
      // one. Measuring rounds the text size to a whole number, 17.5 to 18, while the params keep
      // the exact value.
      MeasureTaggedText(text, b.text, static_cast<int32_t>(std::lround(b.textSize)), b.textScale, &width, nullptr,
                        &lineHeight);
      p.initialWidth = p.width = static_cast<float>(width);
      p.initialHeight = p.height = static_cast<float>(lineHeight);
      CopyText(&p, b.text);
      p.textBoxWidth = b.textBoxWidth;
      p.textStyle = b.textStyle;
      p.textAlign = b.textAlign;
      p.textColour = b.textColour;
      p.textSize = b.textSize;
      p.textScale = b.textScale;
      p.textMaxWidth = b.textMaxWidth;
      p.textX = p.textY = 0.0f;
      break;
    }
    case kPartBelt: {
      const WndInfoBelt& b = part->belt;
      p.x = b.x;
      p.y = b.y;
      p.drawKind = kWindowDrawBand;
      p.initialWidth = p.width = b.width;
      p.initialHeight = p.height = b.height;
      CopyText(&p, b.text);
      p.textX = b.textX;
      p.textY = b.textY;
      p.cut1X = b.cut1X;
      p.cut1Y = 0.0f;
      p.cut2X = b.cut2X;
      p.cut2Y = 0.0f;
      p.fillColour = b.fillColour;
      p.textColour = b.textColour;
      p.textSize = b.textSize;
      p.textScale = b.textScale;
      p.textStyle = b.textStyle;
      p.textBoxWidth = 0.0f;
      p.textAlign = 0;
      p.textMaxWidth = 0.0f;
      break;
    }
    default:
      break;
  }
  auto* window = new CKrQuiWindowBase;
  if (window == nullptr) return nullptr;
  window->Create(&p);
  window->layoutWord = kPartLayoutWord;
  // The record holds an index into the layout's handles, not a handle; an index of -1 or past the
  // end leaves the window without a texture.
  if (layout != nullptr && texture >= 0 && texture < layout->textureCount) window->SetTexture(layout->textures[texture]);
  return window;
}

}  // namespace

// Refusing the plain types keeps their g_makers entries null, which is what makes NewWindowOfType
// give the plain class for them. Registering a type again replaces its maker.
bool RegisterMenuClass(int32_t type, MenuClassMaker make) {
  if (type < 0 || type >= kMenuTypeIds) return false;
  for (int32_t plain : kPlainTypes) {
    if (type == plain) return false;
  }
  g_makers[type] = make;
  return true;
}

CKrQuiWindowBase* CreateMenuWindow(const MenuLayout* layout, const char* name, float x, float y, TextRenderer* text,
                                   const WndInfoItem* part) {
  if (name == nullptr) return new CKrQuiWindowBase;
  const WndInfo* info = FindWndInfo(layout, name);
  if (info == nullptr) return nullptr;
  BuildPath path;
  return BuildMenu(layout, info, x, y, text, part, &path);
}

CKrQuiWindowBase* CreatePartWindow(const MenuLayout* layout, const WndInfoItem* part, TextRenderer* text,
                                   const WindowParams* parent) {
  if (part == nullptr) return nullptr;
  // The path starts empty, so a nested menu named by this part is checked against the blocks
  // opened from here down, not against the menu the part belongs to.
  BuildPath path;
  return BuildPart(layout, part, text, parent, &path);
}

CKrQuiWindowBase* MenuLayout::CreateMenuBlock(const char* name, float x, float y, TextRenderer* text) {
  return CreateMenuWindow(this, name, x, y, text, nullptr);
}

CKrQuiWindowBase* CreateGameMenuWindow(CGame* game, const char* name, float x, float y) {
  if (game == nullptr || game->menuBlocks == nullptr) return nullptr;
  return game->menuBlocks->CreateMenuBlock(name, x, y, game->text);
}
