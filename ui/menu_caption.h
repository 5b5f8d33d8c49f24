// The help caption that the option menus show is a class of the camp's
// screens; the window framework reaches it through these calls, which the
// camp's side installs when it registers its classes. Without them, or on a
// window that is not a caption, the calls do nothing.
#pragma once

class CKrQuiWindowBase;

struct MenuCaptionCalls {
  // Two free lines (null: empty), shown.
  void (*setLines)(CKrQuiWindowBase* caption, const char* title, const char* body);
  // The item mode with an item id: -1 shows nothing.
  void (*setItem)(CKrQuiWindowBase* caption, int itemId);
};

// Null removes them.
void InstallMenuCaption(const MenuCaptionCalls* calls);

void SetCaptionLines(CKrQuiWindowBase* caption, const char* title, const char* body);
void SetCaptionItem(CKrQuiWindowBase* caption, int itemId);
