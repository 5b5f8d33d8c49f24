#include "ui/script_menu.h"

#include "shell/game.h"

void ScriptMenuInit(ScriptMenu* menu) {
  menu->fade = 0.0f;
  menu->fadeFrames = 0.0f;
  menu->count = 0;
  menu->open = 0;
  menu->resultVar = 0;
  for (int32_t i = 0; i < kScriptMenuItems; ++i) {
    menu->items[i][0] = i;
    menu->items[i][1] = i;
  }
}

void ScriptMenuReset(ScriptMenu* menu) {
  menu->count = 0;
  for (const char*& text : menu->texts) text = nullptr;
}

void ScriptMenuAdd(ScriptMenu* menu, const char* text, int32_t value) {
  if (menu->count < 0 || menu->count >= kScriptMenuItems) return;
  menu->texts[menu->count] = text;
  menu->items[menu->count][0] = menu->count;
  menu->items[menu->count][1] = value;
  ++menu->count;
}

void ScriptMenuOpen(ScriptMenu* menu, int32_t resultVar, float x, float y, int32_t, float height, int32_t fadeFrames,
                    int32_t cancelAllowed, uint32_t flags) {
  menu->resultVar = resultVar;
  menu->x = x;
  menu->y = y;
  menu->height = height;
  menu->fadeFrames = static_cast<float>(fadeFrames);
  menu->fade = 0.0f;
  menu->cancelAllowed = cancelAllowed;
  menu->flags = flags;
  menu->open = 1;
}

void ScriptMenuClose(ScriptMenu* menu, int32_t frames, int32_t value) {
  menu->open = 0;
  menu->fadeFrames = static_cast<float>(frames);
  if (value == kScriptMenuKeepResult) return;
  CGame* game = GetGame();
  if (game != nullptr && menu->resultVar >= 0 && static_cast<uint32_t>(menu->resultVar) < kGameFlagCount)
    game->flags.words[menu->resultVar] = static_cast<uint32_t>(value);
}

int32_t ScriptMenuIsBusy(const ScriptMenu* menu) { return menu->open != 0 ? 1 : 0; }
