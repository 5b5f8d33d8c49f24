// The slot dialog's host on the global object's services: the texture
// manager for thumbnails and panels, the game font for texts, the input
// manager's actions and pad buttons, the game object's sound table and
// input icons, the frame step, the layout stack and the language.
#include "shell/save_dialog_host.h"

#include <algorithm>
#include <cstring>

#include "core/save/save_dialog.h"
#include "game/scene/game.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "render/font2.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/paths.h"

namespace {

// Passes the dialog's calls on to the global object and the shell's free functions. global_ is
// used without a null test, so the host may be called only while a live global object is set. The
// game object inside it can be missing and is tested wherever it is used.
class ShellSaveDialogHost final : public SaveDialogHost {
public:
  CGLOBAL* global_ = nullptr;

  int32_t LoadTexture(const char* path, const char* name) override {
    const int32_t slot = global_->tex_mgr.LoadFile(path, 0, 0);
    // The name is what HasTexture later searches for. A negative slot means the load failed; it is
    // returned as it is and nothing is renamed.
    if (slot >= 0) global_->tex_mgr.Rename(slot, name);
    return slot;
  }
  bool HasTexture(const char* name) override { return global_->tex_mgr.FindByName(name) >= 0; }
  void ReleaseTexture(int32_t slot) override { global_->AtodeReleaseTexture(slot); }
  void DrawTexture(int32_t slot, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                   uint32_t colour) override {
    // The source rectangle comes in pixels and the sprite call takes fractions of the texture: u0
    // = 64 on a texture 256 wide becomes 0.25. A texture without a size draws nothing, which also
    // avoids dividing by zero.
    const auto w = static_cast<float>(global_->tex_mgr.GetWidth(slot));
    const auto h = static_cast<float>(global_->tex_mgr.GetHeight(slot));
    if (w <= 0.0f || h <= 0.0f) return;
    // The colour's top byte is its alpha and goes in separately: 0x80FFFFFF gives an alpha of 128
    // / 255, about 0.5, and the colour 0xFFFFFF.
    global_->tex_mgr.DrawSprite(slot, x0, y0, x1, y1, u0 / w, v0 / h, u1 / w, v1 / h, 0.0f,
                                static_cast<float>(colour >> 24) / 255.0f, 0.0f, colour & 0xFFFFFFu);
  }
  void DrawRect(float x0, float y0, float x1, float y1, uint32_t colour) override {
    global_->tex_mgr.FillRectF(x0, y0, x1, y1, colour & 0xFFFFFFu, 0.0f, static_cast<float>(colour >> 24) / 255.0f,
                               0.0f);
  }
  void DrawText(const char* text, float x, float y, float size, float xscale, uint32_t colour) override {
    // The position loses its fraction, so x = 10.9 draws at 10.
    Font2DrawAuto(&global_->font, static_cast<int32_t>(x), static_cast<int32_t>(y), text, colour, 0.0f,
                  static_cast<float>(colour >> 24) / 255.0f, size, xscale, 0);
  }
  float MeasureText(const char* text, float size) override {
    int32_t width = 0;
    Font2MeasureAuto(&global_->font, text, size, &width, nullptr, nullptr, 1.0f);
    return static_cast<float>(width);
  }
  void DrawActionIcon(const char* action, float x, float y) override {
    if (CGame* game = global_->game; game != nullptr)
      game->DrawActionIcon(action, static_cast<int32_t>(x), static_cast<int32_t>(y), 1.0f, 1.0f, 0xFFFFFFFFu, 0);
  }
  bool IsActionTrigger(const char* action) override { return ::IsActionTrigger(action, 0); }
  bool IsActionRepeat(const char* action) override { return ::IsActionRepeat(action, 0); }
  bool IsPadButtonTrigger(int32_t button) override { return ::IsPadButtonTrigger(button, 0); }
  bool IsPadButtonRepeat(int32_t button) override { return ::IsPadButtonRepeat(button, 0); }
  // The leading :: matters here and in the methods like it: without it the name would find this
  // method again, which would call itself without end.
  void RestoreInputStates() override { ::RestoreInputStates(); }
  void PlaySound(int32_t id) override {
    if (CGame* game = global_->game; game != nullptr) game->soundTable.PlaySEOrVoice(id, 100, 0, 0, 0, 1);
  }
  float GetFrameStep() override { return static_cast<float>(::GetFrameStep()); }
  void PushHiResLayout() override { ::PushHiResLayout(); }
  void PopHiResLayout() override { ::PopHiResLayout(); }
  bool IsEnglish() override { return ::IsEnglish(); }
  bool InGameScene() override { return global_->game != nullptr && global_->game->gameMain != nullptr; }
  // The settings file names no byte for it: saves start at the last slot.
  bool SaveToFirstFreeSlot() override { return false; }
  void GetNewSaveIconPath(char* dest, uint32_t size) override {
    // The path is made in a buffer of the full path length, since the shell's function takes no
    // size, and is then cut to the caller's. The size includes the terminator and must be at least
    // 1.
    char path[kPathChars];
    ::GetNewSaveIconPath(path);
    const size_t n = std::min<size_t>(std::strlen(path), size - 1);
    std::memcpy(dest, path, n);
    dest[n] = '\0';
  }
};

}  // namespace

void InstallSaveDialogHost(CGLOBAL* global) {
  // The host is static, so the pointer handed over stays valid after this returns. A second call
  // sets the new global object on the same host.
  static ShellSaveDialogHost host;
  host.global_ = global;
  SetSaveTitles(global != nullptr ? &host : nullptr);
}
