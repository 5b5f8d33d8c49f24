// Windows made by hand: a builder of parameter blocks from the defaults, and
// makers that create windows (or a menu with its parts) in the window pool as
// the factory would, without a layout table.
#pragma once

#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "game/scene/game.h"
#include "ui/menu_layout.h"
#include "ui/menu_window.h"

class WindowBlock {
public:
  explicit WindowBlock(const char* name = "") {
    InitWndParams(&params_);
    SetName(&params_, name);
  }

  WindowBlock& Name(const char* name) {
    SetName(&params_, name);
    return *this;
  }
  WindowBlock& At(float x, float y) {
    params_.x = x;
    params_.y = y;
    return *this;
  }
  // The size as loaded and as used.
  WindowBlock& Size(float width, float height) {
    params_.initialWidth = params_.width = width;
    params_.initialHeight = params_.height = height;
    return *this;
  }
  WindowBlock& Scroll(float x, float y) {
    params_.scrollX = x;
    params_.scrollY = y;
    return *this;
  }
  WindowBlock& Clip(float left, float top, float right, float bottom) {
    params_.clipLeft = left;
    params_.clipTop = top;
    params_.clipRight = right;
    params_.clipBottom = bottom;
    return *this;
  }
  WindowBlock& Appear(int32_t effect) {
    params_.appearEffect = effect;
    return *this;
  }
  WindowBlock& Inactive(int32_t effect) {
    params_.inactiveEffect = effect;
    return *this;
  }
  WindowBlock& FocusEffects(uint32_t flags) {
    params_.focusEffects = flags;
    return *this;
  }
  WindowBlock& ReadyEffects(uint32_t flags) {
    params_.readyEffects = flags;
    return *this;
  }
  WindowBlock& TakeOverFlags(uint32_t flags) {
    params_.takeOverFlags = flags;
    return *this;
  }
  // A touch region for the part (and a button the cursor can focus when
  // buttonNo is above 0), hit over the rectangle.
  WindowBlock& Part(int32_t partId, int32_t buttonNo = 0) {
    params_.partId = partId;
    params_.buttonNo = buttonNo;
    return *this;
  }
  WindowBlock& Hit(float left, float top, float right, float bottom) {
    params_.hitLeft = left;
    params_.hitTop = top;
    params_.hitRight = right;
    params_.hitBottom = bottom;
    return *this;
  }
  WindowBlock& Anchor(float x, float y) {
    params_.anchorX = x;
    params_.anchorY = y;
    return *this;
  }
  WindowBlock& Draw(int32_t kind) {
    params_.drawKind = kind;
    return *this;
  }
  WindowBlock& Text(const char* text) {
    std::strncpy(params_.text, text, kWindowTextChars);
    return *this;
  }

  const WindowParams& Params() const { return params_; }
  WindowParams& Params() { return params_; }
  operator const WindowParams*() const { return &params_; }

private:
  WindowParams params_;
};

// A window of class T made in the window pool and created with the block;
// null when the pool has no room.
template <class T = CKrQuiWindowBase, class... Args>
T* MakeWindow(const WindowBlock& block, Args&&... args) {
  T* window = new T(std::forward<Args>(args)...);
  if (window != nullptr) window->Create(block);
  return window;
}

// A window with one child slot per part, each part a plain window made from
// its block and stored in its slot in order (null where the pool had no
// room), then bound as the factory binds a menu.
template <class T = CKrQuiWindowBase>
T* MakeMenu(const WindowBlock& menu, const std::vector<WindowBlock>& parts) {
  T* window = MakeWindow<T>(menu);
  if (window == nullptr) return nullptr;
  window->AllocChildren(static_cast<int32_t>(parts.size()));
  for (size_t i = 0; i < parts.size(); ++i) window->SetChild(static_cast<int32_t>(i), MakeWindow(parts[i]));
  window->BindParts();
  return window;
}
template <class T = CKrQuiWindowBase>
T* MakeMenu(const WindowBlock& menu, std::initializer_list<WindowBlock> parts) {
  return MakeMenu<T>(menu, std::vector<WindowBlock>(parts));
}

// While it lives, the game's menus opened by name are what the function
// builds (null: no such menu) in place of its layout table; then the game
// opens them as before.
class ScopedMenuBlocks final : public MenuBlocks {
public:
  using Build = std::function<CKrQuiWindowBase*(const char* name, float x, float y)>;
  ScopedMenuBlocks(CGame& game, Build build) : game_(game), previous_(game.menuBlocks), build_(std::move(build)) {
    game.menuBlocks = this;
  }
  ~ScopedMenuBlocks() { game_.menuBlocks = previous_; }
  ScopedMenuBlocks(const ScopedMenuBlocks&) = delete;
  ScopedMenuBlocks& operator=(const ScopedMenuBlocks&) = delete;

  CKrQuiWindowBase* CreateMenuBlock(const char* name, float x, float y, TextRenderer*) override {
    return build_(name, x, y);
  }

private:
  CGame& game_;
  MenuBlocks* previous_;
  Build build_;
};

// While it lives, every menu the game opens by name is a plain created
// window of that name at the given place, with no layout table needed: for
// tests of the code that opens menus rather than of the menus themselves.
class ScopedPlainMenus {
public:
  explicit ScopedPlainMenus(CGame& game)
      : blocks_(game, [](const char* name, float x, float y) { return MakeWindow(WindowBlock(name).At(x, y)); }) {}

private:
  ScopedMenuBlocks blocks_;
};
