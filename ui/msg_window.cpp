#include "ui/msg_window.h"

#include "shell/global.h"
#include "shell/paths.h"

void MsgWinInit(MsgWindow* window, int32_t kind) {
  *window = MsgWindow{};
  window->kind = kind;
  CGLOBAL* global = GetGlobalObject();
  window->texture =
      global != nullptr ? global->tex_mgr.LoadFile(GetPathRing().MakeDataPath("system/message.itp"), 0, 0) : -1;
}

void MsgWinSetName(MsgWindow* window, const char* name) {
  if (window == nullptr) return;
  StrCopyTrunc(window->secondName, name != nullptr ? name : "", sizeof window->secondName);
}
