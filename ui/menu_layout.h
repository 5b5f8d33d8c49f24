// The menu layout table "text/menudef.csv": the menu textures and, in
// blocks, every menu window with its class and parts. So far the holder the
// game object keeps for the whole run and its load and release calls; the
// table's rows come with the window framework, and until then it is empty.
#pragma once

#include <cstdint>

class CGLOBAL;
class CTexMgr;
struct WndInfo;

struct MenuLayout {
  CGLOBAL* owner;   // for path making
  CTexMgr* tex;
  WndInfo* windows;  // "wndinfo"
  int32_t windowCount;
  int32_t* textures;  // "menutex": one texture slot per "TEX" row
  int32_t textureCount;

  // Loads the table at the path. Always true.
  bool Load(const char* path, CGLOBAL* global, CTexMgr* texMgr);
  // Hands every menu texture to the deferred-release queue and frees both
  // arrays.
  void Release();
};
