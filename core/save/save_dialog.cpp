#include "core/save/save_dialog.h"

#include <cstring>

namespace {

enum DialogState : int32_t { kDialogOpening = 0, kDialogClosing = 7 };

struct SaveDialog {
  int32_t kind;
  int32_t state;
  int32_t selected;  // slot index, -1 for none
  uint8_t autosave_view;
  char selected_folder[16];
};

SaveDialog g_dialog{kSaveDialogSave, kDialogClosing, -1, 0, {}};

}  // namespace

uint8_t TouchSuspended = 0;

void OpenSaveDialog(int32_t kind) {
  g_dialog.kind = kind;
  g_dialog.state = kDialogOpening;
  g_dialog.selected = -1;
  g_dialog.autosave_view = 0;
  g_dialog.selected_folder[0] = '\0';
}

int32_t RunSaveDialog(int32_t) {
  g_dialog.selected = -1;
  g_dialog.state = kDialogClosing;
  return 1;
}

void GetSelectedSlotFolder(char* dest, uint32_t size) {
  if (dest == nullptr || size == 0) return;
  const char* folder = g_dialog.selected >= 0 ? g_dialog.selected_folder : "";
  const size_t n = std::strlen(folder) < size ? std::strlen(folder) : size - 1;
  std::memcpy(dest, folder, n);
  dest[n] = '\0';
}

bool IsSaveDialogAutosaveView() { return g_dialog.autosave_view != 0; }
