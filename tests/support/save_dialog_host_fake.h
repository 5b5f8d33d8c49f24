// A slot-dialog host that records what the dialog asks of it: textures
// loaded and given back, draws, sounds, and the input the test presses for
// the next run.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/save/save_dialog.h"

// Stands in for the real host by keeping everything in memory. Load, draw and sound calls append
// to public lists in call order, while the input and state queries answer from sets and flags that
// a test fills beforehand. Drawing looks up the name held for a slot, so a recorded draw can be
// checked by name instead of number. ClearInput empties only the input sets; the recordings keep
// growing across runs unless a test clears them itself.
class RecordingSaveDialogHost : public SaveDialogHost {
public:
  struct Draw {
    std::string what;  // "tex", "rect", "text", "icon"
    std::string text;  // the text, the action or the texture's name
    float x0, y0, x1, y1;
    // For "tex" entries this holds u1 and the next field v1, as DrawTexture fills them by
    // position.
    float size;
    float xscale;
    uint32_t colour;
  };

  int32_t LoadTexture(const char* path, const char* name) override {
    // A forced failure returns before anything is recorded, so neither the path list nor the slot
    // counter moves.
    if (failLoads) return -1;
    // Slots are not reused after a release: the first load gets 100, the next 101, even if 100 was
    // given back.
    const int32_t slot = nextSlot++;
    textures[slot] = name;
    loadedPaths.push_back(path);
    return slot;
  }
  bool HasTexture(const char* name) override {
    for (const auto& [slot, n] : textures)
      if (n == name) return true;
    return preloaded.count(name) != 0;
  }
  void ReleaseTexture(int32_t slot) override {
    released.push_back(slot);
    textures.erase(slot);
  }
  void DrawTexture(int32_t slot, float x0, float y0, float x1, float y1, float, float, float u1, float v1,
                   uint32_t colour) override {
    // The count check comes first because operator[] would insert an empty name for an unknown
    // slot; such a draw is recorded as "?".
    draws.push_back({"tex", textures.count(slot) != 0 ? textures[slot] : "?", x0, y0, x1, y1, u1, v1, colour});
  }
  void DrawRect(float x0, float y0, float x1, float y1, uint32_t colour) override {
    draws.push_back({"rect", "", x0, y0, x1, y1, 0, 0, colour});
  }
  void DrawText(const char* text, float x, float y, float size, float xscale, uint32_t colour) override {
    draws.push_back({"text", text, x, y, 0, 0, size, xscale, colour});
  }
  // Every character is half the size wide.
  float MeasureText(const char* text, float size) override {
    // Counts bytes, so "abcd" at size 20 measures 40, and a multi-byte character counts once per
    // byte.
    return static_cast<float>(std::string(text).size()) * size / 2.0f;
  }
  void DrawActionIcon(const char* action, float x, float y) override {
    draws.push_back({"icon", action, x, y, 0, 0, 0, 0, 0});
  }
  bool IsActionTrigger(const char* action) override { return triggers.count(action) != 0; }
  bool IsActionRepeat(const char* action) override {
    return repeats.count(action) != 0 || triggers.count(action) != 0;
  }
  bool IsPadButtonTrigger(int32_t button) override { return padTriggers.count(button) != 0; }
  bool IsPadButtonRepeat(int32_t button) override {
    return padRepeats.count(button) != 0 || padTriggers.count(button) != 0;
  }
  void RestoreInputStates() override { ++restores; }
  void PlaySound(int32_t id) override { sounds.push_back(id); }
  float GetFrameStep() override { return frameStep; }
  // The depth is back at 0 when pushes and pops balance, while the push total never drops.
  void PushHiResLayout() override { ++layoutDepth, ++pushes; }
  void PopHiResLayout() override { --layoutDepth; }
  bool IsEnglish() override { return english; }
  bool InGameScene() override { return inGame; }
  bool SaveToFirstFreeSlot() override { return firstFree; }
  void GetNewSaveIconPath(char* dest, uint32_t size) override {
    const std::string path = "system/icon_new.png";
    const size_t n = path.size() < size ? path.size() : size - 1;
    // copy() writes no terminator, hence the explicit one; a size of 8 yields "system/" plus the
    // null.
    path.copy(dest, n);
    dest[n] = '\0';
  }

  // Input of the next run: pressed (a trigger, also a repeat) or held (a
  // repeat only). Cleared after each run by the tests' helper.
  void Press(const std::string& action) { triggers.insert(action); }
  void Hold(const std::string& action) { repeats.insert(action); }
  void ClearInput() {
    triggers.clear();
    repeats.clear();
    padTriggers.clear();
    padRepeats.clear();
  }
  std::vector<Draw> Drawn(const std::string& what) const {
    std::vector<Draw> out;
    for (const Draw& d : draws)
      if (d.what == what) out.push_back(d);
    return out;
  }

  std::map<int32_t, std::string> textures;
  std::set<std::string> preloaded;
  std::vector<std::string> loadedPaths;
  std::vector<int32_t> released;
  std::vector<Draw> draws;
  std::vector<int32_t> sounds;
  std::set<std::string> triggers, repeats;
  std::set<int32_t> padTriggers, padRepeats;
  int32_t nextSlot = 100;
  int32_t restores = 0, pushes = 0, layoutDepth = 0;
  float frameStep = 1.0f;
  bool english = false, inGame = false, firstFree = false, failLoads = false;
};
