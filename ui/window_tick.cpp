// Least bodies of the window framework's per-tick services; each notes its
// call for the game scene's tests.
#include "ui/window_tick.h"

#include "shell/stand_in_calls.h"
#include "ui/enemy_gauge.h"
#include "ui/head_popup.h"
#include "ui/menu_window.h"
#include "ui/msg_window.h"
#include "ui/script_menu.h"

bool MsgWinIsActive(const MsgWindow* window) { return window != nullptr && window->active != 0; }

void MsgWinUpdate(MsgWindow*) { NoteStandInCall("MsgWinUpdate"); }

void EnemyGaugeListUpdate(EnemyGaugeList*, int32_t running) {
  NoteStandInCall("EnemyGaugeListUpdate", static_cast<float>(running));
}

void EnemyGaugeListEndFrame(EnemyGaugeList*) { NoteStandInCall("EnemyGaugeListEndFrame"); }

void HeadPopupUpdate() { NoteStandInCall("HeadPopupUpdate"); }

void ScriptMenuUpdate(ScriptMenu*) { NoteStandInCall("ScriptMenuUpdate"); }

void UpdateAllWindows() { NoteStandInCall("UpdateAllWindows"); }

void ResetWindowsForFrame() { NoteStandInCall("ResetWindowsForFrame"); }

void SubWindowStep() { NoteStandInCall("SubWindowStep"); }

void TalkWindowStep(GameMain*) { NoteStandInCall("TalkWindowStep"); }

void ArgMarkerUpdate() { NoteStandInCall("ArgMarkerUpdate"); }

int32_t MenuReturnWord = 0;

HourZoneResult HourZoneFound{-1.0f, 0.0f};

float HourZoneTargetHour() { return HourZoneFound.target; }
float HourZoneDistance() { return HourZoneFound.distance; }

int32_t HourZoneFindNearest(const Vec4*, float hour) {
  NoteStandInCall("HourZoneFindNearest", hour);
  return -1;
}

float MenuZoomAxis() { return 0.0f; }

int32_t CKrQuiWindowBase::Update(int32_t, int32_t, int32_t, float, float, float, float, int32_t) {
  NoteStandInCall("CKrQuiWindowBase::Update");
  return updateResult;
}

CKrQuiWindowBase* CKrQuiWindowBase::OnPointer(int32_t id, int32_t kind, uint32_t state, uint32_t moved) {
  NoteStandInCall("CKrQuiWindowBase::OnPointer", static_cast<float>(id), static_cast<float>(kind),
                  static_cast<float>(state), static_cast<float>(moved));
  return nullptr;
}
