#include "ui/script_menu.h"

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
