#include "ui/portrait.h"

#include <cstring>

#include "shell/global.h"

void PortraitTableInit(PortraitTable* table) {
  std::memset(table, 0, sizeof(*table));
  for (Portrait& p : table->portraits) p.picture = p.previousPicture = -1;
}

void PortraitReleaseAll(PortraitTable* table) {
  CGLOBAL* global = GetGlobalObject();
  for (Portrait& p : table->portraits) {
    if (global != nullptr) {
      global->AtodeReleaseTexture(p.picture);
      global->AtodeReleaseTexture(p.previousPicture);
    }
    p.picture = p.previousPicture = -1;
  }
}
