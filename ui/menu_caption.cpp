/*
 * Forwards caption requests to the installed callbacks, testing caption, table and entry for null
 * first; the table is held by pointer, so it must stay alive while installed.
 */
#include "ui/menu_caption.h"

namespace {
const MenuCaptionCalls* g_calls = nullptr;
}  // namespace

void InstallMenuCaption(const MenuCaptionCalls* calls) { g_calls = calls; }

void SetCaptionLines(CKrQuiWindowBase* caption, const char* title, const char* body) {
  if (caption != nullptr && g_calls != nullptr && g_calls->setLines != nullptr) g_calls->setLines(caption, title, body);
}

void SetCaptionItem(CKrQuiWindowBase* caption, int itemId) {
  if (caption != nullptr && g_calls != nullptr && g_calls->setItem != nullptr) g_calls->setItem(caption, itemId);
}
