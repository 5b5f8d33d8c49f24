// Focus, cursor and pointer input of the window base class. Least bodies
// until windows move their cursor and route pointer hits themselves: each
// notes its call, finds nothing and moves nothing.
#include "shell/stand_in_calls.h"
#include "ui/menu_window.h"

void CKrQuiWindowBase::TickSelection(int32_t recursive) {
  NoteStandInCall("CKrQuiWindowBase::TickSelection", static_cast<float>(recursive));
}

CKrQuiWindowBase* CKrQuiWindowBase::FindFocused() {
  NoteStandInCall("CKrQuiWindowBase::FindFocused");
  return nullptr;
}

int32_t CKrQuiWindowBase::FocusableCount() {
  NoteStandInCall("CKrQuiWindowBase::FocusableCount");
  return 0;
}

CKrQuiWindowBase* CKrQuiWindowBase::GetFocusable(int32_t n, int32_t*) {
  NoteStandInCall("CKrQuiWindowBase::GetFocusable", static_cast<float>(n));
  return nullptr;
}

// Until windows register regions of their own the base owns none: it notes
// the hit and answers null.
CKrQuiWindowBase* CKrQuiWindowBase::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  NoteStandInCall("CKrQuiWindowBase::OnPointer", static_cast<float>(regionId), static_cast<float>(event),
                  static_cast<float>(state), static_cast<float>(value));
  return nullptr;
}

void CKrQuiWindowBase::MoveCursor() { NoteStandInCall("CKrQuiWindowBase::MoveCursor"); }

void CKrQuiWindowBase::MoveFocusSpatial(float directionX, float directionY) {
  NoteStandInCall("CKrQuiWindowBase::MoveFocusSpatial", directionX, directionY);
}

void CKrQuiWindowBase::DrawFocusCursor() { NoteStandInCall("CKrQuiWindowBase::DrawFocusCursor"); }

void CKrQuiWindowBase::DrawCursor() { NoteStandInCall("CKrQuiWindowBase::DrawCursor"); }

void CKrQuiWindowBase::SetFocusByName(const char*) { NoteStandInCall("CKrQuiWindowBase::SetFocusByName"); }

void CKrQuiWindowBase::ClearFocus() { NoteStandInCall("CKrQuiWindowBase::ClearFocus"); }
